// A level left from the pause and entered again, as a player does it in the
// real game's window under Xvfb with real mouse events, from an empty save
// folder: the first adventure level opened from the epoch page, its pause
// opened from the time panel, "Main menu" chosen; then in the menu Play and
// Play on the epoch page.  The level's panels must not stay over the menu,
// and the level must come back playing: its board open with its chips, its
// clock running and a swap played by two clicks.  The epoch page's city
// reaches the bottom edge of the screen (no panel covers it there).
// Screenshots: pause_return_{menu,epochs,level}.png.
#include "../real_game_run.h"
#include "player.h"
#include "window_pixels.h"

#include "scenes/common/epoch_selector_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using State = CMenuScene::MenuState;

struct Seen {
    int top_panel_in_menu = -1;
    int lit_bottom_of_epoch_page = -1;
    bool board_open = false;
    bool chips_shown = false;
    float clock_before = -1.0f;
    float clock_after = -1.0f;
    std::int64_t matches_before = -1;
    std::int64_t matches_after = -1;
    // The steps from the level's entry on (again after a hint).
    std::function<void()> open_level;
};

// How many of 32 points along the window's bottom row are lit (not black).
int LitBottomPoints()
{
    const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
    const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
    int lit = 0;
    for (int i = 0; i < 32; ++i)
        if (velmo::test::Brightness(velmo::test::WindowPixel(width * (2 * i + 1) / 64, height - 2)) > 30)
            ++lit;
    return lit;
}

// The swap the board offers first (cells a, b), or (-1, -1).
std::pair<std::int64_t, std::int64_t> AnySwap(CGameField& field)
{
    CChipsField& chips = field.GetModel().Chips();
    const CellGrid& grid = field.GetModel().GetGrid();
    chips.FindAvailMoves();
    for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell) {
        const std::uint64_t bits = chips.GetMoveBits(cell);
        if (bits & MOVE_RIGHT)
            return {std::int64_t(cell), grid.Step(std::int64_t(cell), 1, 0)};
        if (bits & MOVE_DOWN)
            return {std::int64_t(cell), grid.Step(std::int64_t(cell), 0, 1)};
    }
    return {-1, -1};
}

CGameScene* Level(Player& p)
{
    return p.SceneAs<CGameScene>();
}

// The level plays: no flow, its board open with its chips, no hint over it.
bool Playing(Player& p)
{
    CGameScene* scene = Level(p);
    if (scene == nullptr || !scene->GetField() || scene->GetState() != GAME_STATE_PLAYING)
        return false;
    CGameField& field = *scene->GetField();
    return field.GetOpenState() == velmo::AWidget::OPENED && !field.AreChipsHidden() && field.IsIdle() &&
           field.GetStopReason() == FIELD_PLAYING;
}

// A hint that comes up over the level is read and closed with its button,
// then `again`.
void CloseHintThen(Player& p, std::function<void()> again)
{
    p.WaitFor([&p] { return Level(p) && ShownLevelHint(*Level(p)); }, "the hint opens");
    p.Click([&p]() -> std::optional<Player::Point> {
        const auto hint = Level(p) ? ShownLevelHint(*Level(p)) : nullptr;
        if (!hint)
            return std::nullopt;
        return velmo::test::CentreOf(velmo::test::FindDeep(*hint, HintContinueId(*hint))->GetRect());
    });
    p.WaitFor([&p] { return Level(p) && Level(p)->GetState() != GAME_STATE_HINT; }, "the hint closes");
    p.Do(std::move(again));
}

// Two clicks swap two chips; the board plays the swap.
void PlayASwap(Player& p, Seen& seen)
{
    auto cells = std::make_shared<std::pair<std::int64_t, std::int64_t>>(-1, -1);
    const auto retry = [&p, &seen] { CloseHintThen(p, [&p, &seen] { PlayASwap(p, seen); }); };
    p.WaitFor([&p] { return Playing(p); }, "play, before the swap", 20000, retry);
    p.Do([&p, &seen, cells] {
        CGameField& field = *Level(p)->GetField();
        *cells = AnySwap(field);
        seen.matches_before = field.GetStatistics().n_matches;
    });
    const auto centre = [&p, cells](bool first) -> std::optional<Player::Point> {
        const std::int64_t cell = first ? cells->first : cells->second;
        if (cell < 0 || Level(p) == nullptr)
            return std::nullopt;
        const velmo::core::point2f c = Level(p)->GetField()->GetModel().GetGrid().Center(cell);
        return Player::Point{int(std::lround(c.x)), int(std::lround(c.y))};
    };
    p.Click([centre] { return centre(true); });
    p.Click([centre] { return centre(false); });
    p.WaitFor(
        [&p, &seen] {
            seen.matches_after = Level(p) ? Level(p)->GetField()->GetStatistics().n_matches : -1;
            return seen.matches_after > seen.matches_before;
        },
        "the swap is played", 10000, retry);
    p.Do([&p] { p.Finish(); });
}

void ComeBack(Player& p, Seen& seen)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto selector = [&p]() -> velmo::CGuiDialog* { return p.Common().GetEpochSelector().get(); };
    p.WaitMs(1000);
    p.Do([&p, &seen] {
        const auto& top = p.Common().GetTopPanel();
        seen.top_panel_in_menu = top ? top->GetOpenState() : -1;
    });
    p.Look("pause_return_menu", "the menu after the pause");
    p.ClickOn(bottom, "ID_PLAY");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_EPOCHS); }, "the epoch page");
    p.WaitMs(1500);
    p.Look("pause_return_epochs", "the epoch page");
    p.OnPicture([&seen] { seen.lit_bottom_of_epoch_page = LitBottomPoints(); });
    p.ClickOn(selector, "ID_PLAY");
    p.WaitFor([&p] { return p.Game().GetCurrentSceneId() == SCENE_GAME; }, "the level's scene");
    // The board opens again (a hint may come first and is closed).
    seen.open_level = [&p, &seen] {
        p.WaitFor([&p] { return Playing(p); }, "the board opens again", 20000,
                  [&p, &seen] { CloseHintThen(p, seen.open_level); });
        p.Do([&p, &seen] {
            CGameField& field = *Level(p)->GetField();
            seen.board_open = field.GetOpenState() == velmo::AWidget::OPENED;
            seen.chips_shown = !field.AreChipsHidden();
            seen.clock_before = Level(p)->GetCurrentLevel()->play_timer._play_time;
        });
        p.WaitMs(1500);
        p.Do([&p, &seen] { seen.clock_after = Level(p)->GetCurrentLevel()->play_timer._play_time; });
        p.Look("pause_return_level", "the level entered again");
        PlayASwap(p, seen);
    };
    seen.open_level();
}

TEST(PauseReturn, ALevelLeftFromThePauseForTheMenuIsEnteredAgainAndPlays)
{
    RealGameRun run;
    PlayerPlan plan;
    plan.levels_to_win = 0; // the first level is left at once, from its pause
    plan.run_limit_ms = 4 * 60 * 1000;
    Player::next_plan = plan;
    Seen seen;
    Player::next_menu_script = [&seen](Player& p) { ComeBack(p, seen); };
    std::shared_ptr<Player> player;
    ASSERT_NO_FATAL_FAILURE(run.Run(player, true));
    Player::next_menu_script = nullptr;

    EXPECT_EQ(seen.top_panel_in_menu, velmo::AWidget::CLOSED) << "the level's top panel stays over the menu";
    EXPECT_GE(seen.lit_bottom_of_epoch_page, 30) << "a black band along the epoch page's bottom";
    EXPECT_TRUE(seen.board_open) << "the board opens again";
    EXPECT_TRUE(seen.chips_shown);
    EXPECT_GT(seen.clock_after, seen.clock_before + 1.0f) << "the clock runs";
    EXPECT_GE(seen.clock_before, 0.0f);
    EXPECT_GT(seen.matches_after, seen.matches_before) << "a swap is played";
    EXPECT_GE(seen.matches_before, 0);
}

} // namespace
