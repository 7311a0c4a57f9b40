// A player of the real game in its window under Xvfb, through SDL mouse
// and key events only: it looks at the scene and its state every frame and
// does what a player would do there next.  From the first start it names
// itself, skips the intro with a click, opens the epoch, plays adventure
// levels with real swaps (the developer key F9 ends a level that runs past
// its time budget), takes the result, wins the first construction's plan by
// its puzzle, builds it, looks at the city and goes on to the next level;
// once the level after the last one to win is open, it goes to the menu and
// plays the steps its owner queued there.  A start on a saved game picks up
// wherever the game resumes.  Each place is announced once a run by name (a
// "moment"), for screenshots, disk checks or a kill.
#pragma once

#include "../../level_hint.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "wait_limit.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/param.h"
#include "core/timers.h"
#include "game.h"
#include "game_types.h"
#include "gui/gui_button_group.h"
#include "gui/gui_page_control.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"
#include "objects/sprite.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/chips_field.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/puzzles/jigsaw_puzzle.h"
#include "scenes/puzzles/puzzle_widget.h"
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_scene.h"
#include "scenes/splash/splash_scene.h"
#include "systems/values.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

struct PlayerPlan {
    std::string name = "Zoe";
    // The adventure ends for the player once this many levels are won and
    // the next one is open.
    std::uint64_t levels_to_win = 1;
    // Real swaps for this long, then F9 (0: F9 at once).
    std::int64_t swap_budget_ms = 90000;
    // The whole run, in loop time (and as many frames at 60 a second).
    std::int64_t run_limit_ms = 6 * 60 * 1000;
    // The trophy room opened and closed once from a level and once from the
    // shop, as soon as the top panel's trophy button takes clicks there.
    bool visit_trophy_room = false;
    // The menu as the site edition shows it, with the more-games button.
    bool site_edition = false;
    // Put before the trophy room's screenshot names, so that tests running
    // side by side leave theirs apart.
    std::string trophy_shot_prefix;
};

class Player : public velmo::test::ForwardingRunnable {
public:
    using Step = velmo::test::Step;
    using Point = velmo::test::ScreenPoint;

    explicit Player(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        plan_ = next_plan;
        on_moment_ = next_moment;
        menu_script_ = next_menu_script;
        on_frame_ = next_frame;
        run_limit_ = velmo::test::WaitLimit(plan_.run_limit_ms);
    }

    // What the next player does and tells (set before RealGameRun::Run).
    static inline PlayerPlan next_plan;
    static inline std::function<void(Player&, const std::string&)> next_moment;
    static inline std::function<void(Player&)> next_menu_script;
    static inline std::function<void()> next_frame;

    // The developer keys, read by the game in its first frame; the site
    // edition's menu (with the more-games button) when the plan asks for it.
    void ProcessInput(float dt) override
    {
        if (!cheats_on_ && velmo::engine_values.is_available())
            if (velmo::CGameValue* cheats = velmo::engine_values->Find("use_cheats")) {
                cheats->SetValue(velmo::core::param(1));
                if (velmo::CGameValue* site = velmo::engine_values->Find("for_tarv_site"); site && plan_.site_edition)
                    site->SetValue(velmo::core::param(1));
                cheats_on_ = true;
            }
        ForwardingRunnable::ProcessInput(dt);
    }

    bool Update(float dt) override
    {
        if (!ForwardingRunnable::Update(dt))
            return false;
        if (on_frame_)
            on_frame_();
        if (run_limit_.Passed()) {
            ADD_FAILURE() << "the run took too long (" << run_limit_.Spent() << "); last moment: " << last_moment;
            return false;
        }
        if (!steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            if (!step())
                steps_.push_front(std::move(step));
            return !finished_;
        }
        Decide();
        return !finished_;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (shot_.empty() && !picture_check_)
            return;
        if (!velmo::test::DrawnForReading())
            return;
        if (picture_check_) {
            const std::function<void()> check = std::move(picture_check_);
            picture_check_ = nullptr;
            check();
        }
        if (shot_.empty())
            return;
        if (!look_.empty()) {
            EXPECT_GE(LitPoints(), 24) << look_ << " is (nearly) black: " << shot_;
            look_.clear();
        }
        velmo::test::SaveWindowPng(std::filesystem::path(VELMO_SCREENSHOT_DIR) / shot_);
        shot_.clear();
    }

    CGame& Game() { return *game_; }
    template <class Scene>
    Scene* SceneAs() const
    {
        return dynamic_cast<Scene*>(game_->GetCurrentScene().get());
    }
    CMenuScene& Menu() { return *SceneAs<CMenuScene>(); }
    CCommonDialogs& Common() { return *game_->GetCommonDialogs(); }
    bool InMenuState(int state)
    {
        const auto* menu = SceneAs<CMenuScene>();
        return menu && !menu->IsFlowRunning() && menu->GetState() == state;
    }

    // ---- steps (the owner's script uses them too) ----------------------
    void Then(Step step) { steps_.push_back(std::move(step)); }
    // The steps `queue` adds come before those queued already (a moment's
    // owner acting before the player goes on).
    void Before(const std::function<void()>& queue)
    {
        std::deque<Step> later;
        later.swap(steps_);
        queue();
        for (Step& step : later)
            steps_.push_back(std::move(step));
    }
    void Do(std::function<void()> action)
    {
        Then([action = std::move(action)] {
            action();
            return true;
        });
    }
    void WaitMs(std::int64_t ms)
    {
        auto timer = std::make_shared<velmo::core::loop_timer>();
        Then([timer, ms] {
            timer->start();
            return timer->time() >= ms;
        });
    }
    // Until `done` holds; a failure naming `what` after `limit_ms` of loop
    // time and as many frames at 60 a second (see WaitLimit).
    // With `called_off`: a hint that comes up first (modal, it took the click
    // meant to bring `done`) calls off the steps queued and `called_off`
    // runs; the player then closes the hint and decides again.
    void WaitFor(std::function<bool()> done, std::string what, std::int64_t limit_ms = 20000,
                 std::function<void()> called_off = nullptr)
    {
        auto limit = std::make_shared<velmo::test::WaitLimit>(limit_ms);
        Then([=] {
            if (done())
                return true;
            if (called_off && AnyHintUp(*game_->GetCommonDialogs())) {
                steps_.clear();
                called_off();
                return true;
            }
            if (!limit->Passed())
                return false;
            ADD_FAILURE() << "waited in vain: " << what << " (" << limit->Spent() << ")";
            finished_ = true;
            return true;
        });
    }
    // The real mouse moved where `where` says (asked again each try) until
    // the engine sees it there.
    void MoveTo(std::function<std::optional<Point>()> where)
    {
        auto limit = std::make_shared<velmo::test::WaitLimit>(5000);
        auto tries = std::make_shared<int>(0);
        Then([=] {
            const std::optional<Point> at = where();
            if (!at)
                return true;
            if ((*tries)++ % 10 == 0)
                SDL_WarpMouseInWindow(velmo::test::GameWindow(), at->first, at->second);
            if (limit->Passed()) {
                ADD_FAILURE() << "the mouse never reached " << at->first << "," << at->second;
                return true;
            }
            return velmo::kernel_mouse->GetPosX() == at->first && velmo::kernel_mouse->GetPosY() == at->second &&
                   *tries > 2;
        });
    }
    void Button(bool down)
    {
        Do([down] { velmo::test::PushButton(down, velmo::kernel_mouse->GetPosX(), velmo::kernel_mouse->GetPosY()); });
        WaitMs(40);
    }
    void Click(std::function<std::optional<Point>()> where)
    {
        MoveTo(std::move(where));
        Button(true);
        Button(false);
        WaitMs(120);
    }
    void ClickAt(Point p)
    {
        Click([p] { return std::optional<Point>(p); });
    }
    // A click on the control `id` of the dialog `dialog()` gives (or of one
    // of its pages); nothing while that dialog or control is gone.
    void ClickOn(std::function<velmo::CGuiDialog*()> dialog, const std::string& id)
    {
        Click([=]() -> std::optional<Point> {
            velmo::CGuiDialog* owner = dialog();
            if (owner == nullptr)
                return std::nullopt;
            const auto control = velmo::test::FindDeep(*owner, id);
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                return std::nullopt;
            }
            return velmo::test::CentreOf(control->GetRect());
        });
    }
    void Key(SDL_Scancode key)
    {
        Do([key] { velmo::test::PushKey(key, true); });
        WaitMs(40);
        Do([key] { velmo::test::PushKey(key, false); });
        WaitMs(80);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const std::string letter(1, c);
            Do([letter] {
                const SDL_Scancode key = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(letter[0] | 0x20));
                velmo::test::PushKey(key, true);
                velmo::test::PushText(letter.c_str());
                velmo::test::PushKey(key, false);
            });
            WaitMs(60);
        }
    }
    // Announces `name` once a run (a step, so it comes after what is queued).
    void Moment(const std::string& name)
    {
        Do([this, name] {
            if (!seen_.insert(name).second)
                return;
            last_moment = name;
            if (on_moment_)
                on_moment_(*this, name);
        });
    }
    // The window's picture at the end of the next frame.
    void Shoot(const std::string& name) { shot_ = name; }
    // A step: `check` reads the window's picture (velmo::test::WindowPixel)
    // at the end of this frame, once it is drawn.
    void OnPicture(std::function<void()> check)
    {
        Do([this, check = std::move(check)] { picture_check_ = check; });
    }
    // A step: the window's picture at the end of this frame, left as `name`
    // (.png added), which must show `what` (no black screen).
    void Look(const std::string& name, const std::string& what)
    {
        Do([this, name, what] {
            shot_ = name + ".png";
            look_ = what;
        });
    }

    // A full-screen window opened by the control `button` of `panel()`,
    // seen drawn (no black screen), closed by its back button, and the scene
    // seen again once `back()` says it has taken over.  `window()` gives the
    // window, nothing while it is not loaded.  Shots: `name`.png in the
    // window, `name`_closed.png after it.  With `called_off`: a hint coming
    // up before the window takes the click, and the visit is called off (see
    // WaitFor).
    void VisitWindow(std::function<velmo::CGuiDialog*()> panel, const std::string& button,
                     std::function<velmo::CGuiDialog*()> window, const std::string& what, const std::string& name,
                     std::function<bool()> back, std::function<void()> called_off = nullptr)
    {
        ClickOn(std::move(panel), button);
        WaitFor(
            [window] {
                const velmo::CGuiDialog* open = window();
                return open != nullptr && open->GetOpenState() == velmo::AWidget::OPENED;
            },
            what + " opens", 20000, std::move(called_off));
        WaitMs(600);
        Look(name, what);
        ClickOn(window, "ID_BACK");
        WaitFor(
            [window, back] {
                const velmo::CGuiDialog* open = window();
                return (open == nullptr || open->GetOpenState() == velmo::AWidget::CLOSED) && back();
            },
            what + " gives the scene back");
        WaitMs(600);
        Look(name + "_closed", "the scene after " + what);
    }
    // The trophy room from the trophy button of `panel()` (the scene's top
    // panel), as VisitWindow.
    void VisitTrophyRoom(std::function<velmo::CGuiDialog*()> panel, const std::string& name, std::function<bool()> back,
                         std::function<void()> called_off = nullptr)
    {
        const auto room = game_->GetCommonDialogs()->GetTrophyRoom();
        VisitWindow(std::move(panel), "ID_TROPHY_ROOM", [room]() -> velmo::CGuiDialog* { return room.get(); },
                    "the trophy room", name, std::move(back), std::move(called_off));
    }
    // Ends the run (the game is not asked).
    void Finish() { finished_ = true; }

    std::string last_moment;

private:
    // ---- what a player does next ----------------------------------------
    void Decide()
    {
        switch (game_->GetCurrentSceneId()) {
        case SCENE_SPLASH:
            InSplash();
            break;
        case SCENE_MENU:
            InMenu();
            break;
        case SCENE_GAME:
            InLevel();
            break;
        case SCENE_SHOP:
            InShop();
            break;
        case SCENE_CITY:
            Moment("city");
            WaitMs(1500);
            ClickAt({300, 120});
            WaitFor([this] { return game_->GetCurrentSceneId() != SCENE_CITY; }, "back from the city");
            break;
        default:
            break;
        }
    }

    void InSplash()
    {
        const auto* splash = SceneAs<CSplashScene>();
        if (splash == nullptr)
            return;
        if (splash->GetPhase() == CSplashScene::PHASE_PAGES) {
            Moment("splash");
            WaitMs(300);
            ClickAt({512, 384});
            WaitMs(400);
        } else {
            Moment("loading");
        }
    }

    void InMenu()
    {
        CMenuScene& menu = Menu();
        CCommonDialogs& dialogs = *game_->GetCommonDialogs();
        if (const auto& intro = dialogs.GetIntroDialog(); intro && intro->GetOpenState() == velmo::AWidget::OPENED) {
            Moment("intro");
            WaitMs(1500);
            ClickOn([&dialogs]() -> velmo::CGuiDialog* { return dialogs.GetIntroDialog().get(); }, "ID_SKIP");
            WaitMs(800);
            return;
        }
        if (menu.IsFlowRunning())
            return;
        switch (menu.GetState()) {
        case CMenuScene::STATE_FIRST_USER:
            Moment("new_player");
            WaitMs(500);
            Type(plan_.name);
            Moment("name_typed");
            Key(SDL_SCANCODE_RETURN);
            WaitFor([this] { return !InMenuState(CMenuScene::STATE_FIRST_USER); }, "the name is taken");
            break;
        case CMenuScene::STATE_HINT:
            Moment("menu_hint");
            ClickOn([&menu]() -> velmo::CGuiDialog* { return menu.GetHintDialog().get(); }, "ID_OK");
            WaitFor([this] { return !InMenuState(CMenuScene::STATE_HINT); }, "the hint closes");
            break;
        case CMenuScene::STATE_EPOCHS: {
            Moment("epochs");
            WaitMs(2000);
            const auto& selector = dialogs.GetEpochSelector();
            const bool completed = selector->GetMode() == CEpochSelectorDialog::MODE_COMPLETED;
            ClickOn([&selector]() -> velmo::CGuiDialog* { return selector.get(); }, completed ? "ID_CONTINUE" : "ID_PLAY");
            WaitFor([this] { return !InMenuState(CMenuScene::STATE_EPOCHS); }, "the epoch opens");
            break;
        }
        case CMenuScene::STATE_MAIN:
            if (!adventure_done_) {
                Moment("menu");
                WaitMs(800);
                ClickOn([&menu]() -> velmo::CGuiDialog* { return menu.GetBottomPanel().get(); }, "ID_PLAY");
                WaitFor([this] { return !InMenuState(CMenuScene::STATE_MAIN); }, "PLAY leaves the main menu");
            } else if (menu_script_) {
                Moment("menu_after_adventure");
                const auto script = std::move(menu_script_);
                menu_script_ = nullptr;
                script(*this);
            } else {
                Finish();
            }
            break;
        default:
            break;
        }
    }

    void InLevel()
    {
        const auto top_panel = [this]() -> velmo::CGuiDialog* { return game_->GetCommonDialogs()->GetTopPanel().get(); };
        auto* scene = SceneAs<CGameScene>();
        if (scene == nullptr || !scene->GetField())
            return;
        CGameField& field = *scene->GetField();
        if (const auto hint = ShownLevelHint(*scene)) {
            // "level_1_hint_3": the hint page the level shows.
            const auto pages = hint->GetWidget<velmo::CGuiPageControl>("ID_HINTS");
            Moment("level_" + std::to_string(user_record->_adv_n_completed_levels + 1) + "_hint_" +
                   (pages ? std::to_string(pages->GetActiveIndex()) : std::string("none")));
            ClickOn([hint]() -> velmo::CGuiDialog* { return hint.get(); }, HintContinueId(*hint));
            // This hint is gone once the level is out of its hints, or once
            // another shows (the arrow's dialog serves every arrow hint, at
            // its own page and place): with long frames, the hint's closing
            // and the next one's opening may both pass within the click's
            // own wait.
            const auto page = [hint] {
                const auto control = hint->GetWidget<velmo::CGuiPageControl>("ID_HINTS");
                return control ? static_cast<long>(control->GetActiveIndex()) : -1L;
            };
            const long shown_page = page();
            const velmo::core::point2f shown_at(hint->GetLeft(), hint->GetTop());
            WaitFor(
                [scene, hint, page, shown_page, shown_at] {
                    const auto now = ShownLevelHint(*scene);
                    return scene->GetState() != GAME_STATE_HINT || (now && now != hint) || page() != shown_page ||
                           hint->GetLeft() != shown_at.x || hint->GetTop() != shown_at.y;
                },
                "the level's hint closes");
            return;
        }
        if (const auto result = scene->GetModeDialog("AdventureLevelCompleteDialog");
            result && result->GetOpenState() == velmo::AWidget::OPENED) {
            WaitMs(2500);
            Moment("result");
            ClickOn([result]() -> velmo::CGuiDialog* { return result.get(); }, "ID_OK");
            WaitFor([this, result] { return result->GetOpenState() == velmo::AWidget::CLOSED ||
                                            game_->GetCurrentSceneId() != SCENE_GAME; },
                    "the result closes", 30000);
            return;
        }
        const bool playing = scene->GetState() == GAME_STATE_PLAYING && field.IsIdle() &&
                             field.GetPendingSwap(0).IsEmpty() && field.GetStopReason() == FIELD_PLAYING;
        if (!playing)
            return;
        if (plan_.visit_trophy_room && !room_seen_in_level_ && TrophyButtonTakesClicks()) {
            room_seen_in_level_ = true;
            Moment("level_trophy_room");
            VisitTrophyRoom(
                top_panel, plan_.trophy_shot_prefix + "trophy_room_from_level",
                [scene] { return scene->GetState() == GAME_STATE_PLAYING; },
                [this] { room_seen_in_level_ = false; });
            return;
        }
        const std::uint64_t won = user_record->_adv_n_completed_levels;
        if (won >= plan_.levels_to_win) {
            Moment("level_" + std::to_string(won + 1));
            WaitMs(1000);
            LeaveLevelForMenu(*scene);
            return;
        }
        if (level_won_before_ != won || !level_clock_.is_running()) {
            level_won_before_ = won;
            level_clock_.restart();
            Moment("level_" + std::to_string(won + 1));
            WaitMs(1000);
            return;
        }
        if (level_clock_.time() > plan_.swap_budget_ms) {
            Moment("level_" + std::to_string(won + 1) + "_cheat");
            // A flow of the scene (a hint coming) may take the key: pressed
            // in play only, and again after a while when it did not count.
            // Not waited for: a hint that comes first waits for the player,
            // who closes it when deciding again.
            Do([scene] {
                if (scene->GetState() == GAME_STATE_PLAYING)
                    velmo::test::PushKey(SDL_SCANCODE_F9, true);
            });
            WaitMs(40);
            Do([] { velmo::test::PushKey(SDL_SCANCODE_F9, false); });
            WaitMs(500);
            return;
        }
        const auto [a, b] = BestSwap(field);
        if (a < 0)
            return;
        const CellGrid& grid = field.GetModel().GetGrid();
        const auto centre = [](const velmo::core::point2f& p) {
            return std::optional<Point>(Point{int(std::lround(p.x)), int(std::lround(p.y))});
        };
        Click([=, &grid] { return centre(grid.Center(a)); });
        Click([=, &grid] { return centre(grid.Center(b)); });
        ++swaps;
        if (swaps == 1)
            Moment("level_" + std::to_string(won + 1) + "_swapped");
        WaitMs(150);
    }

    // The adventure's top panel (in a level and in the shop) shows its trophy
    // button enabled once the player owns a trophy.
    bool TrophyButtonTakesClicks() const
    {
        const auto& panel = game_->GetCommonDialogs()->GetTopPanel();
        const auto button = panel ? panel->FindWidget("ID_TROPHY_ROOM") : nullptr;
        return button && button->GetOpenState() == velmo::AWidget::OPENED && button->IsEnabled() &&
               panel->GetOpenState() == velmo::AWidget::OPENED;
    }

    // How many points of a 10 x 8 grid over the window are lit (not black).
    static int LitPoints()
    {
        int lit = 0;
        const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
        const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 8; ++j)
                if (velmo::test::Brightness(velmo::test::WindowPixel(width * (2 * i + 1) / 20,
                                                                     height * (2 * j + 1) / 16)) > 40)
                    ++lit;
        return lit;
    }

    // The swap whose line breaks the most puzzle layers, then any line near them.
    static std::pair<std::int64_t, std::int64_t> BestSwap(CGameField& field)
    {
        CBoardModel& model = field.GetModel();
        CChipsField& chips = model.Chips();
        const CellGrid& grid = model.GetGrid();
        chips.FindAvailMoves();
        std::pair<std::int64_t, std::int64_t> best{-1, -1};
        double best_worth = -1.0;
        MatchResult trial;
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell) {
            const std::uint64_t bits = chips.GetMoveBits(cell);
            for (const auto& [bit, dx, dy] : {std::make_tuple(MOVE_RIGHT, 1, 0), std::make_tuple(MOVE_DOWN, 0, 1)}) {
                const std::int64_t other = grid.Step(std::int64_t(cell), dx, dy);
                if (!(bits & bit) || other == CellGrid::no_cell)
                    continue;
                chips.SwapChips(cell, std::uint64_t(other));
                chips.FindLines(std::int64_t(cell), other, trial);
                chips.SwapChips(cell, std::uint64_t(other));
                double worth = 0.0;
                for (std::uint64_t hit : trial.matched_cells)
                    worth += model.Tiles().HasPuzzle(hit) ? 10.0 : 0.5;
                if (worth > best_worth) {
                    best_worth = worth;
                    best = {std::int64_t(cell), other};
                }
            }
        }
        return best;
    }

    void LeaveLevelForMenu(CGameScene& scene)
    {
        ClickOn([&scene]() -> velmo::CGuiDialog* { return scene.GetTimePanel().get(); }, "ID_MENU");
        WaitFor([&scene] { return scene.GetState() == GAME_STATE_PAUSE; }, "the pause opens", 20000, [] {});
        Moment("pause");
        WaitMs(800);
        const auto dialogs = scene.GetCommonDialogs();
        ClickOn([dialogs]() -> velmo::CGuiDialog* { return dialogs->GetPauseDialog().get(); }, "ID_MENU");
        Do([this] { adventure_done_ = true; });
        WaitFor([this] { return game_->GetCurrentSceneId() == SCENE_MENU; }, "the pause's menu button", 30000);
    }

    void InShop()
    {
        auto* shop = SceneAs<CShopScene>();
        if (shop == nullptr)
            return;
        const auto panel = [shop]() -> velmo::CGuiDialog* { return shop->GetBottomPanel().get(); };
        const auto top_panel = [this]() -> velmo::CGuiDialog* { return game_->GetCommonDialogs()->GetTopPanel().get(); };
        switch (shop->GetState()) {
        case CShopScene::STATE_PLAN:
            PlayPlan(*shop);
            return;
        case CShopScene::STATE_HINT:
            if (shop->GetHintDialog() && shop->GetHintDialog()->GetOpenState() == velmo::AWidget::OPENED) {
                Moment("shop_hint");
                ClickOn([shop]() -> velmo::CGuiDialog* { return shop->GetHintDialog().get(); },
                        HintContinueId(*shop->GetHintDialog()));
                WaitFor([shop] { return shop->GetState() != CShopScene::STATE_HINT; }, "the shop's hint closes");
            }
            return;
        case CShopScene::STATE_IDLE:
            break;
        default:
            return;
        }
        const std::string& first = epochs_depot->GetCurrentConstructionId(0);
        Moment("shop");
        WaitMs(800);
        if (plan_.visit_trophy_room && !room_seen_in_shop_ && TrophyButtonTakesClicks()) {
            room_seen_in_shop_ = true;
            Moment("shop_trophy_room");
            VisitTrophyRoom(
                top_panel, plan_.trophy_shot_prefix + "trophy_room_from_shop",
                [shop] { return shop->GetState() == CShopScene::STATE_IDLE; },
                [this] { room_seen_in_shop_ = false; });
        } else if (!user_record->HasConstructionPlan(first)) {
            ClickOn(panel, "ID_GET_PLAN_0");
            WaitFor([shop] { return shop->GetState() != CShopScene::STATE_IDLE; }, "the plan dialog opens");
        } else if (!user_record->IsConstructionBought(first) && shop->GetBottomPanel()->FindWidget("ID_BUY_0") &&
                   shop->GetBottomPanel()->FindWidget("ID_BUY_0")->GetOpenState() == velmo::AWidget::OPENED) {
            ClickOn(panel, "ID_BUY_0");
            WaitFor([first] { return user_record->IsConstructionBought(first); }, "the construction is bought");
            WaitMs(2500);
            Moment("built");
        } else if (!city_seen_) {
            city_seen_ = true;
            ClickAt({300, 160});
            WaitFor([this] { return game_->GetCurrentSceneId() == SCENE_CITY; }, "the city opens");
        } else {
            Moment("shop_before_next_level");
            ClickOn(panel, "ID_NEXT_LEVEL");
            WaitFor([this] { return game_->GetCurrentSceneId() != SCENE_SHOP; }, "the next level", 30000);
        }
    }

    // The jigsaw played piece by piece with the mouse, then the plan taken.
    void PlayPlan(CShopScene& shop)
    {
        const auto dialog = shop.GetPlanDialog();
        if (dialog->GetOpenState() != velmo::AWidget::OPENED)
            return;
        auto* puzzle = dynamic_cast<CJigsawPuzzleWidget*>(dialog->GetPuzzle().get());
        if (puzzle == nullptr) {
            ADD_FAILURE() << "the first construction's puzzle is a jigsaw";
            Finish();
            return;
        }
        Moment("plan");
        if (puzzle->GetState() == PUZZLE_DONE) {
            Moment("plan_won");
            WaitMs(600);
            ClickOn([dialog]() -> velmo::CGuiDialog* { return dialog.get(); }, "ID_OK");
            WaitFor([&shop] { return shop.GetState() != CShopScene::STATE_PLAN; }, "the plan is taken", 30000);
            return;
        }
        if (puzzle->GetState() != PUZZLE_PLAYING || puzzle->GetHeldItem() >= 0)
            return;
        for (std::size_t i = 0; i < puzzle->GetPieceCount(); ++i) {
            if (puzzle->IsPiecePlaced(i))
                continue;
            const velmo::core::rect2f r = puzzle->GetPieceSprite(i)->UpdateBoundRect();
            const velmo::core::point2f grip((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
            const velmo::core::point2f at = puzzle->GetPieceSprite(i)->GetPosition();
            const velmo::core::point2f to = puzzle->GetPieceDestination(i);
            const velmo::core::point2f drop(to.x + grip.x - at.x + 3.0f, to.y + grip.y - at.y - 2.0f);
            const auto point = [](float x, float y) {
                return std::optional<Point>(Point{int(std::lround(x)), int(std::lround(y))});
            };
            MoveTo([=] { return point(grip.x, grip.y); });
            Button(true);
            MoveTo([=] { return point((grip.x + drop.x) / 2.0f, (grip.y + drop.y) / 2.0f); });
            MoveTo([=] { return point(drop.x, drop.y); });
            Button(false);
            WaitMs(300);
            return;
        }
    }

public:
    int swaps = 0;

private:
    std::shared_ptr<CGame> game_;
    PlayerPlan plan_;
    std::function<void(Player&, const std::string&)> on_moment_;
    std::function<void(Player&)> menu_script_;
    std::function<void()> on_frame_;
    std::deque<Step> steps_;
    std::set<std::string> seen_;
    velmo::test::WaitLimit run_limit_{0};
    velmo::core::loop_timer level_clock_;
    std::uint64_t level_won_before_ = 0;
    std::string shot_;
    std::string look_;
    std::function<void()> picture_check_;
    bool cheats_on_ = false;
    bool room_seen_in_level_ = false;
    bool room_seen_in_shop_ = false;
    bool adventure_done_ = false;
    bool city_seen_ = false;
    bool finished_ = false;
};
