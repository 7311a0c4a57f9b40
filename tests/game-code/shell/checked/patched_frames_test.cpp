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
// a hammer taken from the bonus panel and struck on the board, the pause
// again on the way to the menu; then the main menu with the
// pointer sweeping its buttons, the options and the players dialogs opened
// and closed.
//
// The software driver's linear fast paths are off (LP_PERF): they round a
// draw over the whole window and the same draw scissored to a box a level
// or a few apart, which no eye sees but a comparison of every pixel does.
#include "../playthrough/player.h"
#include "../real_game_run.h"

#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using State = CMenuScene::MenuState;
using velmo::kernel_impl::COglGraphics;

// The frames checked, by the part of the walk they were drawn in, and the
// wall seconds each part took.
struct Checked {
    std::string part = "start";
    std::map<std::string, unsigned long> frames;
    std::map<std::string, double> seconds;
    unsigned long counted = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    void Frame()
    {
        const auto now = std::chrono::steady_clock::now();
        seconds[part] += std::chrono::duration<double>(now - last).count();
        last = now;
        const COglGraphics* graphics = COglGraphics::Instance();
        if (graphics == nullptr)
            return;
        const unsigned long checked = graphics->GetCheckedFrames();
        frames[part] += checked - counted;
        counted = checked;
    }

    std::string Text() const
    {
        std::string text;
        for (const auto& [name, count] : frames) {
            char line[96];
            std::snprintf(line, sizeof line, "%s %lu (%.1f s); ", name.c_str(), count,
                          seconds.count(name) != 0 ? seconds.at(name) : 0.0);
            text += line;
        }
        return text;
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

// The page a hint shows (-1 without pages).
int HintPage(velmo::CGuiDialog& hint)
{
    const auto pages = hint.GetWidget<velmo::CGuiPageControl>("ID_HINTS");
    return pages ? static_cast<int>(pages->GetActiveIndex()) : -1;
}

// Waits until `done` holds; a hint the level shows meanwhile (a bonus
// ready, the clock running low, a break after a while) is closed by its
// button first, but the one on `keep_page`, which `done` looks for.  Once
// a click is done the hints are looked at again: with long frames the hint
// clicked may close and the next open in its dialog within the click's
// frames, and a hint that still stands is clicked in turn.
void PastHints(Player& p, std::function<bool()> done, const std::string& what, int keep_page = -2)
{
    auto limit = std::make_shared<velmo::test::WaitLimit>(120000);
    p.Then([&p, done, what, keep_page, limit] {
        const auto* scene = p.SceneAs<CGameScene>();
        const auto hint = scene != nullptr ? ShownLevelHint(*scene) : nullptr;
        if (hint && HintPage(*hint) != keep_page) {
            p.Before([&p, hint, done, what, keep_page] {
                p.ClickOn([hint]() -> velmo::CGuiDialog* { return hint.get(); }, HintContinueId(*hint));
                PastHints(p, done, what, keep_page);
            });
            return true;
        }
        if (done())
            return true;
        if (limit->Passed())
            ADD_FAILURE() << "waited in vain: " << what << " (" << limit->Spent() << ")";
        return limit->Passed();
    });
}

// A full hammer: its button lights in the bonus panel, is taken, the
// pointer carries it over the board and it strikes a cell.
void Hammer(Player& p, Checked& checked)
{
    const auto grid = [&p]() -> const CellGrid& { return p.SceneAs<CGameScene>()->GetField()->GetModel().GetGrid(); };
    const auto button = [&p]() -> std::shared_ptr<velmo::AWidget> {
        const auto* scene = p.SceneAs<CGameScene>();
        return scene != nullptr ? scene->GetBonusPanel()->GetWidget("ID_BTN_01") : nullptr;
    };
    p.Do([&checked] {
        checked.part = "bonus";
        user_record->SetValueAvailable(GV_BONUS_HAMMER);
        user_record->AddValue(GV_BONUS_HAMMER, 1000);
    });
    PastHints(
        p,
        [&p, button] {
            const auto b = button();
            return InPlay(p) && b && b->GetOpenState() == velmo::AWidget::OPENED;
        },
        "the hammer's button");
    p.WaitMs(300);
    PastHints(p, [&p] { return InPlay(p); }, "play with the hammer ready");
    p.Click([button]() -> std::optional<Player::Point> { return velmo::test::CentreOf(button()->GetRect()); });
    p.WaitFor([&p] { return p.SceneAs<CGameScene>()->GetField()->GetHeldBonus() == 0; }, "the hammer is held");
    for (int i = 0; i < 4; ++i) {
        p.MoveTo([grid, i] {
            const velmo::core::point2f at = grid().Center(grid().Index(1 + i, 1 + i));
            return At(static_cast<int>(at.x), static_cast<int>(at.y));
        });
        p.WaitMs(120);
    }
    p.Click([grid] {
        const velmo::core::point2f at = grid().Center(grid().Index(2, 2));
        return At(static_cast<int>(at.x), static_cast<int>(at.y));
    });
    p.WaitFor([&p] { return p.SceneAs<CGameScene>()->GetField()->GetStatistics().bonus_uses.size() > 0; },
              "the hammer strikes");
    PastHints(p, [&p] { return InPlay(p) && p.SceneAs<CGameScene>()->GetField()->IsIdle(); }, "the board at rest");
}

// The second level: the pause by Escape and back, the player idle until the
// board has shown its moves and the "Stuck?" hint dims the level, the
// pointer over the dim, the hint closed, the pointer over the board (the
// cursor's trail), a hammer used.
void SecondLevel(Player& p, Checked& checked, int& hint_page)
{
    constexpr int stuck_page = 10;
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
    PastHints(p, [&p] { return InPlay(p); }, "the pause closes");
    p.Do([&checked] { checked.part = "idle"; });
    PastHints(
        p,
        [&p] {
            const auto* scene = p.SceneAs<CGameScene>();
            const auto hint = scene != nullptr ? ShownLevelHint(*scene) : nullptr;
            return hint && HintPage(*hint) == stuck_page;
        },
        "the \"Stuck?\" hint over the idle board", stuck_page);
    p.Do([&p, &checked, &hint_page] {
        checked.part = "hint";
        const auto hint = ShownLevelHint(*p.SceneAs<CGameScene>());
        hint_page = hint ? HintPage(*hint) : -1;
    });
    for (int i = 0; i < 8; ++i) {
        p.MoveTo([i] { return At(260 + 70 * i, 220 + 60 * (i % 4)); });
        p.WaitMs(60);
    }
    PastHints(p, [&p] { return InPlay(p); }, "the hint closes");
    p.Do([&checked] { checked.part = "trail"; });
    for (int i = 0; i < 12; ++i) {
        p.MoveTo([i] { return At(340 + 40 * i, 180 + 35 * i); });
        p.WaitMs(30);
    }
    p.WaitMs(500);
    Hammer(p, checked);
    p.Do([&checked] { checked.part = "level_2_leaving"; });
}

// The main menu: the pointer over each of its buttons in turn, the options
// and the players dialogs opened and closed.
void MenuWalk(Player& p, Checked& checked)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto top = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetTopPanel().get(); };
    p.Do([&checked] { checked.part = "menu_buttons"; });
    for (const char* id : {"ID_PLAY", "ID_OPTIONS", "ID_TOURNEY", "ID_BLITZ", "ID_EXTRAS", "ID_EXIT"}) {
        p.MoveTo([bottom, id] { return Centre(bottom(), id); });
        p.WaitMs(150);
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
    plan.swap_budget_ms = 5000;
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
    std::printf("patched frames checked by part of the walk: %s\n", checked.Text().c_str());
    SCOPED_TRACE("checked frames by part: " + checked.Text());
    ASSERT_TRUE(player != nullptr);
    EXPECT_GT(player->swaps, 0) << "swaps played";
    // The first level's parts are named after its hints and swaps as they
    // come: counted together.
    unsigned long first_level = 0;
    for (const auto& [part, frames] : checked.frames)
        first_level += part.rfind("level_1", 0) == 0 ? frames : 0;
    EXPECT_GT(first_level, 0u) << "the first level: no patched frame checked";
    for (const char* part : {"menu", "epochs", "result", "shop", "plan", "built", "city", "pause", "bonus", "idle",
                             "hint", "trail", "menu_buttons", "options", "players"})
        EXPECT_GT(checked.frames[part], 0u) << part << ": no patched frame checked";
    EXPECT_EQ(hint_page, 10) << "the hint over the idle board is the one that asks \"Stuck?\"";
}

} // namespace
