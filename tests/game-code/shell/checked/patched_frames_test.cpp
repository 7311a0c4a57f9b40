// Every patched frame of the real game drawn whole too and compared with
// what its boxes left in the window's back buffer, pixel by pixel (the
// graphics service's check, VELMO_CHECK_PATCHED_FRAMES): the first frame
// that differs ends the program, naming the frame, the box and the pixel.
// A player of the real game in its window (player.h, real mouse and keys)
// walks the screens a player meets from an empty save folder: the first
// start, the intro, the epoch page, the first level with its tutorial hints
// and real swaps (lines burst, chips fall), its result, the shop with its
// hints, the first plan's jigsaw, the construction built, the city, the
// second level: its pause opened and closed again, the player idle until
// the board has shown its moves and the "Stuck?" hint dims the level, the
// pointer swept over the dim and then over the board (the cursor's trail),
// the pause again on the way to the menu; then the main menu with the
// pointer sweeping its buttons, the options and the players dialogs opened
// and closed.  The bonuses on the board have a walk of their own
// (BonusWindow, run checked as a test of its own).
//
// The software driver's linear fast paths are off (LP_PERF): they round a
// draw over the whole window and the same draw scissored to a box a level
// or a few apart, which no eye sees but a comparison of every pixel does.
#include "../playthrough/player.h"
#include "../real_game_run.h"

#include "kernel/graphics/impl/ogl_graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using State = CMenuScene::MenuState;
using velmo::kernel_impl::COglGraphics;

// The frames checked, by the part of the walk they were drawn in.
struct Checked {
    std::string part = "start";
    std::map<std::string, unsigned long> frames;
    unsigned long counted = 0;

    void Frame()
    {
        const COglGraphics* graphics = COglGraphics::Instance();
        if (graphics == nullptr)
            return;
        const unsigned long now = graphics->GetCheckedFrames();
        frames[part] += now - counted;
        counted = now;
    }
};

std::optional<Player::Point> Centre(velmo::CGuiDialog* owner, const std::string& id)
{
    if (owner == nullptr)
        return std::nullopt;
    const auto control = velmo::test::FindDeep(*owner, id);
    if (!control || control->GetOpenState() != velmo::AWidget::OPENED)
        return std::nullopt;
    return velmo::test::CentreOf(control->GetRect());
}

std::optional<Player::Point> At(int x, int y)
{
    return Player::Point{x, y};
}

bool InPlay(Player& p)
{
    const auto* scene = p.SceneAs<CGameScene>();
    return scene != nullptr && !scene->GetFlow().IsRunning() && scene->GetState() == GAME_STATE_PLAYING &&
           !ShownLevelHint(*scene);
}

// The second level: the pause by Escape and back, the player idle until a
// hint dims the level (the board shows its moves first, then asks
// "Stuck?"), the pointer over the dim, the hint closed, the pointer over
// the board.
void SecondLevel(Player& p, Checked& checked, int& hint_page)
{
    p.Do([&checked] { checked.part = "pause"; });
    p.Key(SDL_SCANCODE_ESCAPE);
    p.WaitFor(
        [&p] {
            const auto* scene = p.SceneAs<CGameScene>();
            const auto& pause = p.Common().GetPauseDialog();
            return scene != nullptr && scene->GetState() == GAME_STATE_PAUSE && pause &&
                   pause->GetOpenState() == velmo::AWidget::OPENED;
        },
        "the pause opens");
    p.WaitMs(600);
    p.Key(SDL_SCANCODE_ESCAPE);
    p.WaitFor([&p] { return InPlay(p); }, "the pause closes");
    p.Do([&checked] { checked.part = "idle"; });
    p.WaitFor(
        [&p] {
            const auto* scene = p.SceneAs<CGameScene>();
            return scene != nullptr && ShownLevelHint(*scene) != nullptr;
        },
        "a hint over the idle board", 120000);
    p.Do([&p, &checked, &hint_page] {
        checked.part = "hint";
        const auto hint = ShownLevelHint(*p.SceneAs<CGameScene>());
        const auto pages = hint ? hint->GetWidget<velmo::CGuiPageControl>("ID_HINTS") : nullptr;
        hint_page = pages ? static_cast<int>(pages->GetActiveIndex()) : -1;
    });
    for (int i = 0; i < 8; ++i) {
        p.MoveTo([i] { return At(260 + 70 * i, 220 + 60 * (i % 4)); });
        p.WaitMs(60);
    }
    p.Click([&p] {
        const auto* scene = p.SceneAs<CGameScene>();
        const auto hint = scene != nullptr ? ShownLevelHint(*scene) : nullptr;
        return hint ? Centre(hint.get(), HintContinueId(*hint)) : std::nullopt;
    });
    p.WaitFor([&p] { return InPlay(p); }, "the hint closes");
    p.Do([&checked] { checked.part = "trail"; });
    for (int i = 0; i < 12; ++i) {
        p.MoveTo([i] { return At(340 + 40 * i, 180 + 35 * i); });
        p.WaitMs(30);
    }
    p.WaitMs(500);
    p.Do([&checked] { checked.part = "level_2_leaving"; });
}

// The main menu: the pointer over each of its buttons in turn, the options
// and the players dialogs opened and closed.
void MenuWalk(Player& p, Checked& checked)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto top = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetTopPanel().get(); };
    p.Do([&checked] { checked.part = "menu_buttons"; });
    for (int round = 0; round < 2; ++round)
        for (const char* id : {"ID_PLAY", "ID_OPTIONS", "ID_TOURNEY", "ID_BLITZ", "ID_EXTRAS", "ID_EXIT"}) {
            p.MoveTo([bottom, id] { return Centre(bottom(), id); });
            p.WaitMs(120);
            p.MoveTo([] { return At(512, 420); });
            p.WaitMs(60);
        }
    p.MoveTo([top] { return Centre(top(), "ID_CHANGE_USER"); });
    p.WaitMs(150);
    p.Do([&checked] { checked.part = "options"; });
    p.ClickOn(bottom, "ID_OPTIONS");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_OPTIONS); }, "the options open");
    p.WaitMs(600);
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetOptionsDialog().get(); }, "ID_BACK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the options close");
    p.Do([&checked] { checked.part = "players"; });
    p.ClickOn(top, "ID_CHANGE_USER");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_USER_SELECT); }, "the players open");
    p.WaitMs(600);
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetUserSelectDialog().get(); }, "ID_OK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the players close");
    p.WaitMs(300);
    p.Do([&p] { p.Finish(); });
}

TEST(PatchedFramesChecked, EveryScreenOfAFirstStartShowsWhatWholeFramesShow)
{
    setenv("VELMO_CHECK_PATCHED_FRAMES", "1", 1);
    setenv("LP_PERF", "no_rast_linear,no_linear", 1);
    Checked checked;
    std::vector<std::string> moments;
    int hint_page = -2;
    PlayerPlan plan;
    plan.levels_to_win = 1;
    plan.swap_budget_ms = 8000;
    plan.run_limit_ms = 4 * 60 * 1000;
    Player::next_plan = plan;
    Player::next_moment = [&](Player& p, const std::string& moment) {
        checked.part = moment;
        moments.push_back(moment);
        if (moment == "level_2")
            p.Before([&p, &checked, &hint_page] { SecondLevel(p, checked, hint_page); });
    };
    Player::next_menu_script = [&checked](Player& p) { MenuWalk(p, checked); };
    Player::next_frame = [&checked] { checked.Frame(); };
    RealGameRun run;
    std::shared_ptr<Player> player;
    run.Run(player, true);
    Player::next_moment = nullptr;
    Player::next_menu_script = nullptr;
    Player::next_frame = nullptr;

    // A frame that differed has ended the program; here every part of the
    // walk must have had patched frames to check.
    std::string seen;
    for (const std::string& moment : moments)
        seen += moment + " ";
    SCOPED_TRACE("moments: " + seen);
    std::string counts;
    for (const auto& [part, frames] : checked.frames)
        counts += part + " " + std::to_string(frames) + "; ";
    SCOPED_TRACE("checked frames by part: " + counts);
    ASSERT_TRUE(player != nullptr);
    EXPECT_GT(player->swaps, 0) << "swaps played";
    for (const char* part : {"menu", "epochs", "level_1", "level_1_swapped", "result", "shop", "plan", "built",
                             "city", "pause", "idle", "hint", "trail", "menu_buttons", "options", "players"})
        EXPECT_GT(checked.frames[part], 0u) << part << ": no patched frame checked";
    EXPECT_EQ(hint_page, 10) << "the hint over the idle board is the one that asks \"Stuck?\"";
}

} // namespace
