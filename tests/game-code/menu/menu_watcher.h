// The real game on its built package, in its window under Xvfb, watched
// once its menu shows: the watcher plays a list of steps, one step tried
// once a frame until it says it is done.  A step is tried while the game
// shows its scene (the menu, unless the script said otherwise with In);
// meanwhile the game plays on.  The steps that press keys and buttons, and
// the frames they leave to the game after, run in whatever scene shows: a
// click may end its scene before those frames have passed (on a loaded
// machine, with long frames, a fade of a fixed time takes fewer frames), and
// a button pressed must be let go wherever the game went.  It may step the game with a fixed frame
// time, and may hold the menu itself (the scene's own update, so a result
// it leaves with is read by the steps instead of switching the scene).  The
// run ends when the steps are done, or when the game ends; a step that does
// not end within its loop time fails the test.
#pragma once

#include "../level_hint.h"
#include "../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "wait_limit.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/timers.h"
#include "game.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"
#include "scene_table.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/menu/menu_scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct MenuWatchOptions {
    float fixed_step = 0.0f; // 0: the loop's own frame time
    bool hold_menu = false;  // the menu's result stays with the steps
};

class MenuWatcher : public velmo::test::ForwardingRunnable {
public:
    using Step = std::function<bool()>;
    // Loop time in milliseconds a step may take (and as many frames at 60
    // a second, see WaitLimit).
    static constexpr std::int64_t step_limit_ms = 60 * 1000;

    using Options = MenuWatchOptions;

    explicit MenuWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        options_ = next_options;
        if (next_script)
            next_script(*this);
    }

    // What the next watcher does (set before RealGameRun::Run).
    static inline std::function<void(MenuWatcher&)> next_script;
    static inline Options next_options;

    bool Update(float dt) override
    {
        if (options_.fixed_step > 0.0f)
            dt = options_.fixed_step;
        const int scene = game_->GetCurrentSceneId();
        if (!reached_menu && scene != SCENE_MENU)
            return ForwardingRunnable::Update(dt);
        reached_menu = true;
        const bool hold = options_.hold_menu && scene == SCENE_MENU;
        const bool running = hold ? (Menu().Update(dt), true) : ForwardingRunnable::Update(dt);
        if (!running || steps_.empty())
            return running && !steps_.empty();
        const Entry& step = steps_.front();
        const bool in_its_scene = step.scene == any_scene || game_->GetCurrentSceneId() == step.scene;
        if (step_limit_.Passed()) {
            ADD_FAILURE() << "this step never ended: " << step.name << " (" << step_limit_.Spent()
                          << (in_its_scene ? std::string(")")
                                           : ", waiting for scene " + std::to_string(step.scene) + " while scene " +
                                                 std::to_string(game_->GetCurrentSceneId()) + " shows)");
            return false;
        }
        if (in_its_scene && steps_.front().done()) {
            steps_.pop_front();
            step_limit_.Restart();
        }
        return true;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (pending_shot_.empty())
            return;
        if (!velmo::test::DrawnForReading())
            return;
        velmo::test::SaveWindowPng(std::filesystem::path(VELMO_SCREENSHOT_DIR) / pending_shot_);
        if (on_shot_)
            on_shot_(pending_shot_);
        pending_shot_.clear();
    }

    CMenuScene& Menu() { return Scene<CMenuScene>(); }
    // The scene shown; the steps that call it run while it is shown.
    template <class SceneType>
    SceneType& Scene()
    {
        return *dynamic_cast<SceneType*>(game_->GetCurrentScene().get());
    }
    CGame& Game() { return *game_; }

    // A step's scene that stands for any.
    static constexpr int any_scene = -1;

    // The steps added from now on are tried while the game shows `scene`.
    void In(int scene) { scene_ = scene; }

    void Then(const std::string& name, Step step) { into_->push_back({name, scene_, std::move(step)}); }
    // The steps `queue` adds go before the waiting ones, tried in the scene
    // of the step that runs (which stays where it is; it must not say it is
    // done in the same call).
    void First(const std::function<void()>& queue)
    {
        std::deque<Entry> added;
        const int scene = scene_;
        scene_ = steps_.front().scene;
        into_ = &added;
        queue();
        into_ = &steps_;
        scene_ = scene;
        steps_.insert(steps_.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }
    // The level's hints (its tutorials) read and closed as a player does,
    // each by its continue button, until the level plays with none queued.
    // Once a click is done this looks again: in the frames the click takes
    // (a second of the game's time on a slow machine) the hint may have
    // closed and the next opened, and a hint shown then, that next one or
    // this one when the click was lost, is clicked in turn.
    void CloseLevelHints()
    {
        Then("the level's hints", [this] {
            CGameScene& scene = Scene<CGameScene>();
            if (scene.GetFlow().IsRunning())
                return false;
            if (const auto hint = ShownLevelHint(scene)) {
                First([this, hint] { Click([hint] { return hint.get(); }, HintContinueId(*hint)); });
                return false;
            }
            return scene.GetState() == GAME_STATE_PLAYING && scene.GetHintsToShow().empty();
        });
    }
    // A step that acts once.
    void Do(const std::string& name, std::function<void()> action)
    {
        Then(name, [action = std::move(action)] {
            action();
            return true;
        });
    }
    void WaitForState(int state)
    {
        Then("state " + std::to_string(state),
             [this, state] { return !Menu().IsFlowRunning() && Menu().GetState() == state; });
    }
    void Wait(int frames)
    {
        auto left = std::make_shared<int>(frames);
        Then("wait " + std::to_string(frames), [left] { return --*left <= 0; });
    }
    // Until the held menu stops; then `check` gets its result.
    void WaitForResult(std::function<void(int)> check)
    {
        Then("result", [this, check = std::move(check)] {
            if (Menu().GetRunState() != velmo::AScene::STOPPING)
                return false;
            check(Menu().GetResult());
            return true;
        });
    }
    // Leaves the held menu and enters it again, as the game switches scenes.
    void Enter(int entry)
    {
        Do("enter " + std::to_string(entry), [this, entry] {
            CMenuScene& menu = Menu();
            menu.PostRun();
            menu.SetEntryCode(entry);
            menu.PreRun();
            menu.Update(0.0f);
        });
    }
    // The window's picture at the end of the next frame, handed to `look`;
    // with `when`, at the end of the first frame after which `when` holds
    // (the same frame: a moment that lasts a frame is not missed however
    // long the frames are).
    void Shoot(const std::string& name, std::function<void(const std::string&)> look = nullptr,
               Step when = nullptr)
    {
        Then("shot " + name, [this, name, look, when] {
            if (when && !when())
                return false;
            pending_shot_ = name;
            on_shot_ = look;
            return true;
        });
        Anywhere([this] { Wait(2); });
    }
    // A key pressed and let go, and two frames for the game to take it.
    void Key(SDL_Scancode key)
    {
        Anywhere([this, key] {
            for (bool down : {true, false})
                Do("key", [key, down] { velmo::test::PushKey(key, down); });
            Wait(2);
        });
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const std::string letter(1, c);
            Do("type " + letter, [letter] {
                const SDL_Scancode key = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(letter[0] | 0x20));
                velmo::test::PushKey(key, true);
                velmo::test::PushText(letter.c_str());
                velmo::test::PushKey(key, false);
            });
            Wait(2);
        }
    }
    // The real mouse moved onto the control of the widget `owner` gives
    // (searched in its open children too), then a click.
    void Click(std::function<velmo::AWidget*()> owner, const std::string& id)
    {
        auto point = std::make_shared<std::pair<int, int>>();
        auto frames = std::make_shared<int>(0);
        Then("click " + id, [=] {
            const auto control = FindDeep(*owner(), id);
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                return true;
            }
            const velmo::core::rect2f r = control->GetRect();
            *point = {static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
            if ((*frames)++ % 10 == 0)
                SDL_WarpMouseInWindow(velmo::test::GameWindow(), point->first, point->second);
            return velmo::kernel_mouse->GetPosX() == point->first &&
                   velmo::kernel_mouse->GetPosY() == point->second && *frames > 2;
        });
        Press(point);
    }
    // The real mouse brought to (x, y) on the scene, until the engine sees
    // the pointer there.
    void MoveMouse(int x, int y)
    {
        auto frames = std::make_shared<int>(0);
        Then("the mouse at " + std::to_string(x) + "," + std::to_string(y), [=] {
            if ((*frames)++ % 10 == 0)
                SDL_WarpMouseInWindow(velmo::test::GameWindow(), x, y);
            return velmo::kernel_mouse->GetPosX() == x && velmo::kernel_mouse->GetPosY() == y && *frames > 2;
        });
    }
    // A click of the real mouse on the scene at (x, y).
    void ClickAt(int x, int y)
    {
        MoveMouse(x, y);
        Press(std::make_shared<std::pair<int, int>>(x, y));
    }

    bool reached_menu = false;

private:
    // The steps `add` adds are tried in any scene.
    void Anywhere(const std::function<void()>& add)
    {
        const int scene = scene_;
        scene_ = any_scene;
        add();
        scene_ = scene;
    }
    // The left button pressed and let go where the mouse was brought, and
    // three frames for the game to take the click.
    void Press(const std::shared_ptr<std::pair<int, int>>& point)
    {
        Anywhere([this, point] {
            for (bool down : {true, false})
                Do("button", [=] { velmo::test::PushButton(down, point->first, point->second); });
            Wait(3);
        });
    }

    static std::shared_ptr<velmo::AWidget> FindDeep(velmo::AWidget& widget, const std::string& id)
    {
        auto* container = dynamic_cast<velmo::AWidgetContainer*>(&widget);
        if (container == nullptr)
            return nullptr;
        if (auto found = container->FindWidget(id))
            return found;
        std::shared_ptr<velmo::AWidget> inside;
        container->ForEachWidget([&](const velmo::WidgetPtr& child) {
            if (!inside && child->GetOpenState() == velmo::AWidget::OPENED)
                inside = FindDeep(*child, id);
        });
        return inside;
    }

    struct Entry {
        std::string name;
        int scene;
        Step done;
    };

    std::shared_ptr<CGame> game_;
    Options options_;
    int scene_ = SCENE_MENU;
    std::deque<Entry> steps_;
    std::deque<Entry>* into_ = &steps_; // where Then adds
    velmo::test::WaitLimit step_limit_{step_limit_ms};
    std::string pending_shot_;
    std::function<void(const std::string&)> on_shot_;
};

// Runs the game through its menu with `script`'s steps; wrap the call in
// ASSERT_NO_FATAL_FAILURE.
inline void RunMenuSteps(RealGameRun& run, std::shared_ptr<MenuWatcher>& watcher,
                         std::function<void(MenuWatcher&)> script, MenuWatcher::Options options = {})
{
    MenuWatcher::next_script = std::move(script);
    MenuWatcher::next_options = options;
    run.Run(watcher, true);
    MenuWatcher::next_script = nullptr;
    MenuWatcher::next_options = {};
    ASSERT_TRUE(watcher && watcher->reached_menu) << "the menu never showed";
}
