// A level left from the pause and entered again, as a player does it in the
// real game's window under Xvfb with real mouse events, from an empty save
// folder: the first adventure level opened from the epoch page, its pause
// opened from the time panel, "Main menu" chosen; then in the menu Play and
// Play on the epoch page.  The level's panels must not stay over the menu,
// and the level must come back playing: its board open with its chips, its
// clock running and a swap played by two clicks.  The epoch page's city
// reaches the bottom edge of the screen (no panel covers it there).
// Screenshots: pause_return_{menu,epochs,level}.png.
//
// A player who has finished the adventure plays the bonus levels from the
// menu's extras; in the level a full hammer is taken up and the pause
// opened over it, and one click on "Extras menu" leaves for the extras
// window; its Play enters the level again, which plays (its clock runs, a
// swap by two clicks is played).  Screenshots: pause_return_extras_*.png.
#include "../../menu/menu_watcher.h"
#include "../real_game_run.h"
#include "player.h"
#include "window_pixels.h"

#include "gui/gui_button.h"
#include "objects/label.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/menu/extras_dialogs.h"
#include "systems/cursor.h"

#include <tuple>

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

// What the run through the bonus levels saw.
struct ExtrasSeen {
    int mode = -1;
    bool hammer_held = false;
    bool pause_open = false;
    // The first click on "Extras menu" started the way out of the pause.
    bool first_click_acted = false;
    // The caption of the pause's way out.
    std::string menu_caption;
    int cursor_is_default = -1;
    int menu_state = -1;
    int mode_again = -1;
    bool board_open = false;
    bool chips_shown = false;
    float clock_before = -1.0f;
    float clock_after = -1.0f;
    std::int64_t matches_before = -1;
    std::int64_t matches_after = -1;
};

CGameScene* LevelScene(MenuWatcher& w)
{
    return dynamic_cast<CGameScene*>(w.Game().GetCurrentScene().get());
}

// The level plays: no flow, its board open with its chips, at rest.
bool LevelPlays(MenuWatcher& w)
{
    CGameScene* scene = LevelScene(w);
    if (scene == nullptr || scene->GetFlow().IsRunning() || scene->GetState() != GAME_STATE_PLAYING ||
        !scene->GetField())
        return false;
    CGameField& field = *scene->GetField();
    return field.GetOpenState() == velmo::AWidget::OPENED && !field.AreChipsHidden() && field.IsIdle() &&
           field.GetStopReason() == FIELD_PLAYING;
}

// The main menu at rest, its hints read and closed by their OK.
void AtRestInTheMenu(MenuWatcher& w)
{
    w.Then("the main menu", [&w] {
        CMenuScene& menu = w.Menu();
        if (menu.IsFlowRunning())
            return false;
        if (menu.GetState() == State::STATE_HINT) {
            w.First([&w] {
                w.Click([&w] { return w.Menu().GetHintDialog().get(); }, "ID_OK");
                w.Then("the hint closes", [&w] { return w.Menu().GetState() != State::STATE_HINT; });
            });
            return false;
        }
        return menu.GetState() == State::STATE_MAIN;
    });
}

// The player's adventure played to its end: every construction of every
// epoch built and decorated, the adventure completed.
void FinishTheAdventure()
{
    if (!epochs_depot.exists())
        CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    user._was_intro_shown = true;
    user._was_adv_first_epoch_opened = true;
    for (const auto& epoch : epochs_depot->GetEpochs())
        for (const auto& construction : epoch.constructions) {
            user.SetHasPlan(construction.id);
            user.BuyConstruction(construction.id);
            user.SetConstructionUpgrade(construction.id, 2);
        }
    user._adv_level = 100;
    user._adv_n_completed_levels = 100;
    user.SetAdventureCompleted();
    user._trn_is_enabled = user._was_menu_tourney_button_shown = true;
    user._blz_is_enabled = user._was_menu_blitz_button_shown = true;
    user._was_menu_trophy_button_shown = true;
    user.SetGameMode(GAME_MODE_NONE, 0);
}

// The real mouse onto the centre of a board cell, then a click.
void ClickCell(MenuWatcher& w, std::shared_ptr<std::int64_t> cell)
{
    auto frames = std::make_shared<int>(0);
    const auto point = [&w, cell]() -> std::pair<int, int> {
        const velmo::core::point2f c = LevelScene(w)->GetField()->GetModel().GetGrid().Center(*cell);
        return {int(std::lround(c.x)), int(std::lround(c.y))};
    };
    w.Then("the mouse on a cell", [point, frames] {
        const auto [x, y] = point();
        if ((*frames)++ % 10 == 0)
            SDL_WarpMouseInWindow(velmo::test::GameWindow(), x, y);
        return velmo::kernel_mouse->GetPosX() == x && velmo::kernel_mouse->GetPosY() == y && *frames > 2;
    });
    for (bool down : {true, false}) {
        w.Do("button", [point, down] {
            const auto [x, y] = point();
            velmo::test::PushButton(down, x, y);
        });
        w.Wait(3);
    }
}

TEST(PauseReturn, ABonusLevelLeftFromThePauseWithAHammerHeldIsEnteredAgainAndPlays)
{
    RealGameRun run;
    ExtrasSeen seen;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [&seen](MenuWatcher& w) {
        const auto extras = [&w] { return w.Menu().GetExtrasDialog().get(); };
        const auto pause = [&w] { return w.Game().GetCommonDialogs()->GetPauseDialog().get(); };
        w.WaitForState(State::STATE_FIRST_USER);
        w.Wait(10);
        w.Type("Ada");
        w.Key(SDL_SCANCODE_RETURN);
        AtRestInTheMenu(w);
        w.Do("the adventure finished", [] { FinishTheAdventure(); });
        w.Click([&w] { return w.Menu().GetTopPanel().get(); }, "ID_EXTRAS");
        w.WaitForState(State::STATE_EXTRAS);
        w.Click(extras, "ID_PLAY");
        w.In(SCENE_GAME);
        w.CloseLevelHints();
        w.Then("the bonus level plays", [&w] { return LevelPlays(w); });
        w.Do("a full hammer", [&seen] {
            seen.mode = user_record->_game_mode;
            user_record->SetValueAvailable(GV_BONUS_HAMMER);
            user_record->AddValue(GV_BONUS_HAMMER, 1000);
        });
        const auto panel = [&w] { return LevelScene(w)->GetBonusPanel().get(); };
        w.Then("the hammer ready", [&w] {
            const auto button = LevelScene(w)->GetBonusPanel()->GetWidget("ID_BTN_01");
            return button->GetOpenState() == velmo::AWidget::OPENED;
        });
        // The ready hammer clicked (again after a hint that came with the
        // click and took it, read and closed).
        auto tries = std::make_shared<int>(0);
        w.Then("the hammer held", [&w, &seen, panel, tries] {
            seen.hammer_held = LevelScene(w)->GetField()->GetHeldBonus() == 0;
            if (seen.hammer_held)
                return true;
            if (const auto hint = ShownLevelHint(*LevelScene(w))) {
                w.First([&w, hint] {
                    w.Click([hint] { return hint.get(); }, HintContinueId(*hint));
                    w.Then("the hint closes", [&w] { return !ShownLevelHint(*LevelScene(w)); });
                });
                return false;
            }
            if (LevelPlays(w) && (*tries)++ % 120 == 0)
                w.First([&w, panel] { w.Click(panel, "ID_BTN_01"); });
            return false;
        });
        w.Shoot("pause_return_extras_hammer.png");
        w.Key(SDL_SCANCODE_ESCAPE);
        w.Then("the pause", [&w, &seen] {
            seen.pause_open = LevelScene(w)->GetState() == GAME_STATE_PAUSE &&
                              w.Game().GetCommonDialogs()->GetPauseDialog()->GetOpenState() ==
                                  velmo::AWidget::OPENED;
            return seen.pause_open;
        });
        w.Shoot("pause_return_extras_pause.png", [&w, &seen](const std::string&) {
            const auto button =
                w.Game().GetCommonDialogs()->GetPauseDialog()->GetWidget<velmo::CGuiButton>("ID_MENU");
            if (button->GetOpenState() == velmo::AWidget::OPENED && button->GetCaption())
                seen.menu_caption = button->GetCaption()->GetText();
            seen.cursor_is_default =
                velmo::engine_cursor->GetDesc().sprite == velmo::engine_cursor->GetDefaultDesc().sprite ? 1 : 0;
        });
        // One click on "Extras menu", and time for the game to take it.
        w.Click(pause, "ID_MENU");
        w.In(MenuWatcher::any_scene);
        w.Wait(30);
        w.Do("the click acted", [&w, &seen] {
            const CGameScene* scene = LevelScene(w);
            seen.first_click_acted = scene == nullptr || scene->GetState() != GAME_STATE_PAUSE;
        });
        // Had it not, the player clicks once more and goes on.
        auto again = std::make_shared<bool>(false);
        w.Then("the menu", [&w, pause, again] {
            const CGameScene* scene = LevelScene(w);
            if (scene != nullptr && scene->GetState() == GAME_STATE_PAUSE && !*again) {
                *again = true;
                w.First([&w, pause] { w.Click(pause, "ID_MENU"); });
                return false;
            }
            return w.Game().GetCurrentSceneId() == SCENE_MENU;
        });
        w.In(SCENE_MENU);
        w.Then("the extras window", [&w, &seen] {
            seen.menu_state = w.Menu().GetState();
            return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_EXTRAS;
        });
        w.Shoot("pause_return_extras_menu.png");
        w.Click(extras, "ID_PLAY");
        w.In(SCENE_GAME);
        w.CloseLevelHints();
        w.Then("the bonus level again", [&w] { return LevelPlays(w); });
        w.Do("the level", [&w, &seen] {
            CGameField& field = *LevelScene(w)->GetField();
            seen.mode_again = user_record->_game_mode;
            seen.board_open = field.GetOpenState() == velmo::AWidget::OPENED;
            seen.chips_shown = !field.AreChipsHidden();
            seen.clock_before = LevelScene(w)->GetCurrentLevel()->play_timer._play_time;
        });
        auto clock = std::make_shared<velmo::core::loop_timer>();
        w.Then("a second and a half of play", [clock] {
            if (!clock->is_running())
                clock->start();
            return clock->time() >= 1500;
        });
        w.Do("the clock", [&w, &seen] { seen.clock_after = LevelScene(w)->GetCurrentLevel()->play_timer._play_time; });
        w.Shoot("pause_return_extras_level.png");
        auto a = std::make_shared<std::int64_t>(-1);
        auto b = std::make_shared<std::int64_t>(-1);
        w.Then("a swap to play", [&w, &seen, a, b] {
            if (!LevelPlays(w))
                return false;
            CGameField& field = *LevelScene(w)->GetField();
            std::tie(*a, *b) = AnySwap(field);
            seen.matches_before = field.GetStatistics().n_matches;
            return *a >= 0;
        });
        ClickCell(w, a);
        ClickCell(w, b);
        w.Then("the swap is played", [&w, &seen] {
            seen.matches_after = LevelScene(w)->GetField()->GetStatistics().n_matches;
            return seen.matches_after > seen.matches_before;
        });
    }));

    EXPECT_EQ(seen.mode, GAME_MODE_EXTRAS) << "the extras' Play opens a bonus level";
    EXPECT_TRUE(seen.hammer_held);
    EXPECT_TRUE(seen.pause_open);
    EXPECT_EQ(seen.cursor_is_default, 1) << "the pause is worked with the plain pointer, not the hammer";
    EXPECT_EQ(seen.menu_caption, "Extras menu") << "the pause's way out names the extras window it leads to";
    EXPECT_TRUE(seen.first_click_acted) << "the first click on \"Extras menu\" went to the hammer held";
    EXPECT_EQ(seen.mode_again, GAME_MODE_EXTRAS);
    EXPECT_TRUE(seen.board_open) << "the board opens again";
    EXPECT_TRUE(seen.chips_shown);
    EXPECT_GE(seen.clock_before, 0.0f);
    EXPECT_GT(seen.clock_after, seen.clock_before + 1.0f) << "the clock runs";
    EXPECT_GT(seen.matches_after, seen.matches_before) << "a swap is played";
    EXPECT_GE(seen.matches_before, 0);
}

} // namespace
