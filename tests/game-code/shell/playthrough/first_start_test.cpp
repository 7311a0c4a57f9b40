// What a new player meets in the first minutes, in the real game's window
// under Xvfb with real mouse and key events, from an empty save folder: the
// trophy room opened with the top panel's trophy button from a level, from
// the shop and from the menu, and the menu's more-games window, each drawn
// over the darkened scene, closed by its back button, and the scene playing
// on; two clicks whose presses and releases all come within one frame (a
// touchpad's taps) each move the options' music bar; a click on the menu
// 0.3 s after the trophy room's Back is acted on; and the log of the
// whole start names no string, style or other content as not found.
// Screenshots: trophy_room_from_{level,shop,menu}[_closed].png,
// more_games_from_menu[_closed].png.
#include "../real_game_run.h"
#include "player.h"

#include "gui/gui_track_bar.h"
#include "scenes/common/more_games_dialog.h"
#include "scenes/menu/options_dialogs.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using State = CMenuScene::MenuState;

// The lines of the game's log (log.html in the save folder) that say
// something was not found.
std::vector<std::string> NotFoundLines(const std::string& home)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.path().filename() != "log.html")
            continue;
        const std::string log = velmo::test::ReadWholeFile(entry.path().string());
        for (std::size_t at = log.find("not found"); at != std::string::npos; at = log.find("not found", at + 1)) {
            const std::size_t begin = log.rfind('\n', at);
            const std::size_t end = log.find('\n', at);
            const std::string html = log.substr(begin == std::string::npos ? 0 : begin + 1,
                                                end == std::string::npos ? std::string::npos : end - begin - 1);
            // The text of the line, without its markup.
            std::string text;
            bool in_tag = false;
            for (const char c : html) {
                if (c == '<' || c == '>')
                    in_tag = c == '<';
                else if (!in_tag)
                    text += c;
            }
            lines.push_back(text);
        }
    }
    return lines;
}

void MenuSteps(Player& p, int& music_before, int& music_after)
{
    const auto top = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetTopPanel().get(); };
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };

    // The trophies won in the first level and the shop bring the menu's button.
    p.WaitFor(
        [&p] {
            const auto button = velmo::test::FindDeep(*p.Menu().GetTopPanel(), "ID_TROPHY_ROOM");
            return button && button->GetOpenState() == velmo::AWidget::OPENED && p.InMenuState(State::STATE_MAIN);
        },
        "the menu's trophy button");
    p.WaitMs(1500);
    p.VisitTrophyRoom(top, "trophy_room_from_menu", [&p] { return p.InMenuState(State::STATE_MAIN); });
    // The site edition's more-games window opens through the same fade to black.
    p.VisitWindow(
        bottom, "ID_MORE_GAMES", [&p]() -> velmo::CGuiDialog* { return p.Common().GetMoreGamesDialog().get(); },
        "the more-games window", "more_games_from_menu", [&p] { return p.InMenuState(State::STATE_MAIN); });

    // The trophy room again: the options' button clicked 0.3 s after the
    // room's Back, as the menu fades back in, opens the options.
    const auto room = [&p]() -> velmo::CGuiDialog* { return p.Common().GetTrophyRoom().get(); };
    p.ClickOn(top, "ID_TROPHY_ROOM");
    p.WaitFor([room] { return room()->GetOpenState() == velmo::AWidget::OPENED; }, "the trophy room opens again");
    p.WaitMs(600);
    p.ClickOn(room, "ID_BACK");
    p.WaitMs(180); // with the click's own 120 ms
    // Two quick clicks on the music bar's "+", each press and release within one frame.
    const auto music = [&p] { return p.Menu().GetOptionsDialog()->GetWidget<velmo::CGuiTrackBar>("ID_MUSIC"); };
    p.ClickOn(bottom, "ID_OPTIONS");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_OPTIONS); },
              "the options open (clicked 0.3 s after the trophy room's Back)", 4000);
    p.Do([music] { music()->SetValue(50); });
    p.MoveTo([music]() -> std::optional<Player::Point> {
        return velmo::test::CentreOf(music()->GetGlyph(1)->GetRect());
    });
    p.Do([music, &music_before] {
        music_before = music()->GetValue();
        const int x = velmo::kernel_mouse->GetPosX();
        const int y = velmo::kernel_mouse->GetPosY();
        for (int click = 0; click < 2; ++click) {
            velmo::test::PushButton(true, x, y);
            velmo::test::PushButton(false, x, y);
        }
    });
    p.WaitMs(500);
    p.Do([music, &music_after] { music_after = music()->GetValue(); });
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetOptionsDialog().get(); }, "ID_BACK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the options close");
    p.Do([&p] { p.Finish(); });
}

TEST(FirstStart, TheTrophyRoomFromEverySceneMoreGamesQuickClicksAndNoContentNotFound)
{
    RealGameRun run;
    PlayerPlan plan;
    plan.levels_to_win = 1;
    plan.swap_budget_ms = 10000; // a few matches win the first trophy, then F9
    plan.visit_trophy_room = true;
    plan.site_edition = true;
    Player::next_plan = plan;
    std::vector<std::string> moments;
    Player::next_moment = [&moments](Player&, const std::string& moment) { moments.push_back(moment); };
    int music_before = -1;
    int music_after = -1;
    Player::next_menu_script = [&](Player& p) { MenuSteps(p, music_before, music_after); };
    std::shared_ptr<Player> player;
    ASSERT_NO_FATAL_FAILURE(run.Run(player, true));
    Player::next_moment = nullptr;
    Player::next_menu_script = nullptr;

    for (const char* moment : {"level_trophy_room", "shop_trophy_room", "menu_after_adventure"})
        EXPECT_NE(std::find(moments.begin(), moments.end(), moment), moments.end()) << "never seen: " << moment;
    EXPECT_EQ(music_before, 50);
    EXPECT_EQ(music_after, 60) << "each of the two quick clicks raises the music by a step";
    for (const std::string& line : NotFoundLines(run.Home()))
        ADD_FAILURE() << "the log: " << line;
}

} // namespace
