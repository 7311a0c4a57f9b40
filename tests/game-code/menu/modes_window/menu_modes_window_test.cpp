// The tourney and blitz menus in the real game's window under Xvfb, from the
// built package, played through the menu with the real mouse and keys: the
// first player is named, the developer keys F3 and F4 unlock both modes (their
// buttons are clicked once the locks over them have faded away), a blitz run
// starts from its menu (its rules first), is left from its pause for the
// blitz menu and continued from there (the level opens again, its
// clock runs, a swap by two clicks is played), wins a level by the developer
// key F9, loses the next on time (F8 empties the clock), and back in the blitz
// menu the player's row stands in the records; then a tourney level is chosen
// with a bonus, won by F9, and back in the tourney menu its medal appears.
// Every wait is bounded by loop time; a failed step ends the script.  Screenshots: menu_modes_blitz, menu_modes_blitz_rules,
// menu_modes_blitz_records, menu_modes_tourney, menu_modes_tourney_chooser
// (the bonus chooser as it opens), menu_modes_tourney_bonus,
// menu_modes_tourney_medal.
#include "../../gamefield/board_fixture.h"
#include "../../level_hint.h"
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/timers.h"
#include "game.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_page_control.h"
#include "gui/gui_text_edit.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::PushClickOn;
using velmo::test::PushWait;
using velmo::test::PushWaitMs;
using velmo::test::PushWaitFor;
using velmo::test::Step;

// Loop time, never frames: an idle machine runs hundreds of frames a second
// through the same timed fades.
constexpr std::int64_t wait_limit_ms = 20000;

bool IsOpen(const AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == AWidget::OPENED;
}

class ModesWatcher final : public velmo::test::ForwardingRunnable {
public:
    explicit ModesWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        Script();
    }

    // Cheats on (the developer keys) before the game reads the option.
    void ProcessInput(float dt) override
    {
        if (!cheats_on_)
            cheats_on_ = SwitchCheatsOn();
        ForwardingRunnable::ProcessInput(dt);
    }

    bool Update(float dt) override
    {
        if (!ForwardingRunnable::Update(dt))
            return false;
        if (const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get())) {
            if (splash->GetPhase() == CSplashScene::PHASE_PAGES && ++splash_frames_ % 30 == 0) {
                velmo::test::PushButton(true, 512, 384);
                velmo::test::PushButton(false, 512, 384);
            }
            return true;
        }
        // Bounded by loop time and frames both (see WaitLimit): an idle
        // machine runs hundreds of frames a second, a loaded one a few.
        if (script_limit_.Passed()) {
            ADD_FAILURE() << "the script did not end (" << steps_.size() << " steps left; " << script_limit_.Spent()
                          << ")";
            return false;
        }
        // A step that failed ends the script: the next ones would look for
        // dialogs of a scene that is not there.
        if (steps_.empty() || ::testing::Test::HasFailure())
            return false;
        CloseLevelHint();
        if (steps_.front()())
            steps_.pop_front();
        return true;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (shot_.empty())
            return;
        if (!velmo::test::DrawnForReading())
            return;
        velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot_);
        shots.push_back(shot_);
        shot_.clear();
        if (on_shot_)
            on_shot_();
        on_shot_ = nullptr;
    }

    std::vector<std::string> shots;
    bool blitz_clock_ran = false;
    bool blitz_swap_played = false;
    bool blitz_lost = false;
    std::uint64_t blitz_wins = 0;
    bool row_shown = false;
    bool bonus_taken = false;
    bool medal_shown = false;
    // The hammer's box as the chooser opens, and once it is clicked: its
    // mean brightness and its bright pixels; what the chooser had chosen.
    std::pair<int, int> hammer_box_offered{-1, -1};
    std::pair<int, int> hammer_box_chosen{-1, -1};
    int hammer_chosen_offered = -1;

private:
    CMenuScene* Menu() const { return dynamic_cast<CMenuScene*>(game_->GetCurrentScene().get()); }
    // A hint the level shows is read and closed as a player does before the
    // script goes on: the board's reminders come after a while without a
    // move, which a slow machine's longer waits between the keys reach.
    void CloseLevelHint()
    {
        const CGameScene* scene = Game();
        const auto hint = scene != nullptr && !closing_hint_ ? ShownLevelHint(*scene) : nullptr;
        if (!hint)
            return;
        closing_hint_ = true;
        std::deque<Step> close;
        PushClickOn(close, [hint] { return hint; }, HintContinueId(*hint));
        PushWaitFor(
            close, [this] { return !Game() || Game()->GetState() != GAME_STATE_HINT; }, "the hint closes",
            wait_limit_ms);
        close.push_back([this] {
            closing_hint_ = false;
            return true;
        });
        steps_.insert(steps_.begin(), close.begin(), close.end());
    }
    CGameScene* Game() const { return dynamic_cast<CGameScene*>(game_->GetCurrentScene().get()); }

    void Do(std::function<void()> action)
    {
        steps_.push_back([action = std::move(action)] {
            action();
            return true;
        });
    }
    void WaitFor(std::function<bool()> done, const std::string& what)
    {
        PushWaitFor(steps_, std::move(done), what, wait_limit_ms);
    }
    void MenuState(int state)
    {
        WaitFor([this, state] { return Menu() && !Menu()->IsFlowRunning() && Menu()->GetState() == state; },
                "menu state " + std::to_string(state));
    }
    void ClickOn(std::function<std::shared_ptr<velmo::CGuiDialog>()> dialog, const std::string& id)
    {
        PushClickOn(steps_, std::move(dialog), id);
    }
    void Key(SDL_Scancode key)
    {
        for (bool down : {true, false}) {
            Do([key, down] { velmo::test::PushKey(key, down); });
            PushWait(steps_, 3);
        }
    }
    // The key pressed once a second while the board is at rest, until
    // `done` holds (a blitz run takes its last chance before it ends); in
    // vain after the wait's limit of loop time and frames both (each round
    // passes dialogs that open over frames).
    void KeyUntil(SDL_Scancode key, std::function<bool()> done, const std::string& what)
    {
        auto clock = std::make_shared<velmo::core::loop_timer>();
        auto limit = std::make_shared<velmo::test::WaitLimit>(60 * 1000);
        auto down = std::make_shared<bool>(false);
        steps_.push_back([=] {
            if (*down) {
                velmo::test::PushKey(key, false);
                *down = false;
            }
            if (done())
                return true;
            if (!clock->is_running())
                clock->start();
            if (limit->Passed()) {
                ADD_FAILURE() << "waited in vain: " << what << " (" << limit->Spent() << ")";
                return true;
            }
            const CGameScene* scene = Game();
            if (clock->time() > 1000 && scene != nullptr && scene->GetState() == GAME_STATE_PLAYING &&
                scene->GetField()->IsIdle()) {
                velmo::test::PushKey(key, true);
                *down = true;
                clock->restart();
            }
            return false;
        });
    }
    // The picture at the end of the next frame; `look` looks further at it.
    void Shoot(const std::string& name, std::function<void()> look = nullptr)
    {
        Do([this, name, look] {
            shot_ = name;
            on_shot_ = look;
        });
        PushWait(steps_, 2);
    }
    // The brightness (channels summed) of the hammer button's box, at its
    // left end: the mean over its inside and the count of its bright
    // (ticked) pixels.
    std::pair<int, int> HammerBox() const
    {
        const velmo::core::rect2f r = Menu()->GetTourneyStartDialog()->GetWidget("ID_HAMMER")->GetRect();
        int sum = 0, n = 0, bright = 0;
        for (int y = int(r.top) + 14; y < int(r.top) + 25; ++y)
            for (int x = int(r.left) + 16; x < int(r.left) + 26; ++x) {
                const int b = velmo::test::Brightness(velmo::test::WindowPixel(x, y));
                sum += b;
                ++n;
                bright += b > 450 ? 1 : 0;
            }
        return {sum / std::max(n, 1), bright};
    }
    // A level of the game scene in play, the board at rest.
    void Playing(const std::string& what)
    {
        WaitFor(
            [this] {
                const CGameScene* scene = Game();
                return scene != nullptr && scene->GetState() == GAME_STATE_PLAYING && scene->GetField() &&
                       scene->GetField()->IsIdle();
            },
            what);
        PushWaitMs(steps_, 500);
    }
    // Two clicks swap two chips the board offers; the board plays the swap.
    void PlayASwap()
    {
        auto cells = std::make_shared<std::pair<std::int64_t, std::int64_t>>(-1, -1);
        auto matches = std::make_shared<std::int64_t>(-1);
        Do([this, cells, matches] {
            CGameField& field = *Game()->GetField();
            *cells = gamefield_test::ValidMove(field.GetModel());
            *matches = field.GetStatistics().n_matches;
        });
        for (const bool first : {true, false})
            velmo::test::PushClick(
                steps_,
                [this, cells, first]() -> std::optional<velmo::test::ScreenPoint> {
                    const std::int64_t cell = first ? cells->first : cells->second;
                    if (cell < 0 || Game() == nullptr)
                        return std::nullopt;
                    const velmo::core::point2f c = Game()->GetField()->GetModel().GetGrid().Center(cell);
                    return velmo::test::ScreenPoint{int(std::lround(c.x)), int(std::lround(c.y))};
                },
                "a chip of the swap");
        WaitFor(
            [this, matches] {
                blitz_swap_played = Game() && Game()->GetField()->GetStatistics().n_matches > *matches;
                return blitz_swap_played;
            },
            "the swap is played");
        PushWaitMs(steps_, 500);
    }
    // A dialog of the game scene's mode, once open.
    std::function<std::shared_ptr<velmo::CGuiDialog>()> ModeDialog(const std::string& name)
    {
        return [this, name]() -> std::shared_ptr<velmo::CGuiDialog> {
            const CGameScene* scene = Game();
            return scene ? scene->GetModeDialog(name) : nullptr;
        };
    }

    void Script()
    {
        // The menu's dialogs; none while another scene runs.
        auto menu_dialog = [this](auto get) {
            return [this, get]() -> std::shared_ptr<velmo::CGuiDialog> {
                return Menu() ? std::static_pointer_cast<velmo::CGuiDialog>((Menu()->*get)()) : nullptr;
            };
        };
        auto bottom = menu_dialog(&CMenuScene::GetBottomPanel);
        auto blitz = menu_dialog(&CMenuScene::GetBlitzDialog);
        auto chooser = menu_dialog(&CMenuScene::GetTourneyStartDialog);

        // The first player, then both modes unlocked by the developer keys.
        MenuState(CMenuScene::STATE_FIRST_USER);
        Do([this] {
            CAddUserDialog& first = *Menu()->GetNewUserDialog();
            first.GetContent().GetWidget<velmo::CGuiTextEdit>("ID_USER_NAME")->SetText("Ann");
            first.SetResult(CAddUserDialog::RESULT_OK);
        });
        MenuState(CMenuScene::STATE_MAIN);
        Key(SDL_SCANCODE_F3);
        Key(SDL_SCANCODE_F4);
        // The buttons take clicks once their locks have faded away.
        WaitFor(
            [this] {
                const auto panel = Menu() ? Menu()->GetBottomPanel() : nullptr;
                return panel && panel->GetWidget("ID_BLITZ")->IsEnabled() &&
                       panel->GetWidget("ID_BLITZ_LOCK_IMG")->GetOpenState() == AWidget::CLOSED &&
                       panel->GetWidget("ID_TOURNEY_LOCK_IMG")->GetOpenState() == AWidget::CLOSED;
            },
            "both modes unlocked");

        // Blitz at the normal difficulty: its rules, then the level.
        ClickOn(bottom, "ID_BLITZ");
        MenuState(CMenuScene::STATE_BLITZ);
        Shoot("menu_modes_blitz.png");
        ClickOn(blitz, "ID_PLAY_MEDIUM");
        WaitFor([this] { return Menu() && IsOpen(Menu()->GetBlitzHelpDialog().get()); }, "blitz rules");
        Shoot("menu_modes_blitz_rules.png");
        ClickOn(menu_dialog(&CMenuScene::GetBlitzHelpDialog), "ID_PLAY");
        Playing("the first blitz level");
        Do([] { EXPECT_EQ(user_record->_game_mode, GAME_MODE_BLITZ); });
        // The pause's way to the blitz menu, and back into the run with the
        // same button (now "Continue"): the level opens again and plays.
        Key(SDL_SCANCODE_ESCAPE);
        WaitFor([this] { return Game() && Game()->GetState() == GAME_STATE_PAUSE; }, "the pause");
        ClickOn([this]() -> std::shared_ptr<velmo::CGuiDialog> { return game_->GetCommonDialogs()->GetPauseDialog(); },
                "ID_BLITZ");
        MenuState(CMenuScene::STATE_BLITZ);
        ClickOn(blitz, "ID_PLAY_MEDIUM");
        WaitFor([this] { return Menu() && IsOpen(Menu()->GetBlitzContinueDialog().get()); }, "continue or again");
        ClickOn(menu_dialog(&CMenuScene::GetBlitzContinueDialog), "ID_CONTINUE");
        Playing("the blitz level entered again after the pause");
        Do([this] { clock_before_ = Game()->GetCurrentLevel()->play_timer._play_time; });
        PushWaitMs(steps_, 1500);
        // Slowed down for a while after the entry (the blitz's grace), but running.
        Do([this] { blitz_clock_ran = Game()->GetCurrentLevel()->play_timer._play_time > clock_before_ + 0.2f; });
        PlayASwap();
        Key(SDL_SCANCODE_F9);
        Playing("the second blitz level");
        Do([this] { blitz_wins = user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].n_wins; });
        KeyUntil(SDL_SCANCODE_F8, [this] { return IsOpen(ModeDialog("BlitzGameOverDialog")().get()); },
                 "blitz game over");
        Do([this] { blitz_lost = true; });
        PushWaitMs(steps_, 500);
        ClickOn(ModeDialog("BlitzGameOverDialog"), "ID_MENU");
        MenuState(CMenuScene::STATE_BLITZ);
        PushWaitMs(steps_, 1500);
        Shoot("menu_modes_blitz_records.png");
        Do([this] {
            const CHiscores::BlitzTable& table = hiscores_depot->GetBlitzTable(BLITZ_DIFFICULTY_NORMAL);
            for (const CHiscores::BlitzRecord& row : table)
                row_shown = row_shown || (hiscores_depot->IsCurUser(row) && row.wins >= blitz_wins);
            const auto records = Menu()->GetBlitzDialog()->FindWidget("ID_RECORDS_NORMAL");
            row_shown = row_shown && IsOpen(records.get());
        });
        ClickOn(blitz, "ID_BACK");
        MenuState(CMenuScene::STATE_MAIN);

        // Tourney: the first level, with the hammer the player once had.
        Do([] {
            user_record->_trn_max_avail_level = 1;
            user_record->_was_resource_avail_levels[GV_BONUS_HAMMER] = 1;
        });
        ClickOn(bottom, "ID_TOURNEY");
        MenuState(CMenuScene::STATE_TOURNEY);
        Shoot("menu_modes_tourney.png");
        velmo::test::PushClick(
            steps_,
            [this]() -> std::optional<velmo::test::ScreenPoint> {
                const auto levels = Menu()->GetTourneyDialog()->GetWidget<velmo::CGuiPageControl>("ID_LEVELS");
                return velmo::test::CentreOf(levels->GetActivePage()->GetWidget("TOURNEY_LEVEL_0_00")->GetRect());
            },
            "the first level");
        WaitFor([this] { return Menu() && IsOpen(Menu()->GetTourneyStartDialog().get()); }, "bonus chooser");
        // The only bonus on offer looks as it is: not taken until clicked,
        // its box empty; clicked, its box ticked, and it is taken along.
        Do([] { SDL_WarpMouseInWindow(velmo::test::GameWindow(), 900, 120); });
        PushWaitMs(steps_, 500);
        Shoot("menu_modes_tourney_chooser.png", [this] { hammer_box_offered = HammerBox(); });
        Do([this] { hammer_chosen_offered = Menu()->GetTourneyStartDialog()->GetSelectedBonus(); });
        ClickOn(chooser, "ID_HAMMER");
        Do([] { SDL_WarpMouseInWindow(velmo::test::GameWindow(), 900, 120); });
        PushWaitMs(steps_, 500);
        Shoot("menu_modes_tourney_bonus.png", [this] { hammer_box_chosen = HammerBox(); });
        ClickOn(chooser, "ID_OK");
        Playing("the tourney level");
        Do([this] {
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_TOURNEY);
            bonus_taken = user_record->_trn_bonus == GV_BONUS_HAMMER;
        });
        Key(SDL_SCANCODE_F9);
        WaitFor([this] { return IsOpen(ModeDialog("TourneyLevelCompleteDialog")().get()); }, "tourney result");
        PushWaitMs(steps_, 500);
        ClickOn(ModeDialog("TourneyLevelCompleteDialog"), "ID_MENU");
        MenuState(CMenuScene::STATE_TOURNEY);
        WaitFor(
            [this] {
                const auto dialog = Menu()->GetTourneyDialog();
                for (const char* medal : {"ID_GOLD_00", "ID_SILVER_00", "ID_BRONZE_00"})
                    if (IsOpen(dialog->GetWidget(medal).get()))
                        return medal_shown = true;
                return false;
            },
            "the medal");
        PushWaitMs(steps_, 1000);
        Shoot("menu_modes_tourney_medal.png");
    }

    std::shared_ptr<CGame> game_;
    std::deque<Step> steps_;
    velmo::test::WaitLimit script_limit_{300 * 1000};
    bool cheats_on_ = false;
    bool closing_hint_ = false;
    float clock_before_ = -1.0f;
    int splash_frames_ = 0;
    std::string shot_;
    std::function<void()> on_shot_;
};

TEST(MenuModesWindow, ABlitzRunAndATourneyLevelPlayedFromTheirMenus)
{
    RealGameRun run;
    std::shared_ptr<ModesWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    EXPECT_TRUE(watcher->blitz_clock_ran) << "the blitz level left from the pause came back with a running clock";
    EXPECT_TRUE(watcher->blitz_swap_played) << "and took a swap";
    EXPECT_TRUE(watcher->blitz_lost) << "the blitz run ended on time";
    EXPECT_EQ(watcher->blitz_wins, 1u) << "one level won before";
    EXPECT_TRUE(watcher->row_shown) << "the run's row (its wins, the last chance's included) is in the normal "
                                       "records, shown in the blitz menu";
    EXPECT_TRUE(watcher->bonus_taken) << "the hammer went into the tourney level";
    // Offered, the hammer is not taken and looks it: its box dark and empty.
    EXPECT_EQ(watcher->hammer_chosen_offered, 0) << "a bonus taken before the player chose it";
    EXPECT_LT(watcher->hammer_box_offered.first, 250) << "the hammer on offer looks taken: no empty box";
    EXPECT_LT(watcher->hammer_box_offered.second, 8) << "the hammer on offer looks taken";
    // Taken, it looks taken: a bright tick in its box.
    EXPECT_GE(watcher->hammer_box_chosen.second, 20) << "the hammer taken shows no tick";
    EXPECT_TRUE(watcher->medal_shown) << "the level's medal appeared on return";
    const std::vector<std::string> expected = {"menu_modes_blitz.png",         "menu_modes_blitz_rules.png",
                                               "menu_modes_blitz_records.png", "menu_modes_tourney.png",
                                               "menu_modes_tourney_chooser.png", "menu_modes_tourney_bonus.png",
                                               "menu_modes_tourney_medal.png"};
    EXPECT_EQ(watcher->shots, expected);
}

} // namespace
