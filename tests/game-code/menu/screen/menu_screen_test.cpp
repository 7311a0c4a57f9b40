// The first start as a new player makes it, in the real game's window under
// Xvfb on the built package, from an empty save folder: the splash and the
// loading give way to the menu, which asks for a name; the name is typed
// with real key events and confirmed with Enter; PLAY (a real click) shows
// the intro, Escape skips it, the epoch selector opens; its BACK returns to
// the menu, EXIT and OK end the game.  A second start lands in the menu
// with that player.  Each step leaves a screenshot (menu_*.png) in
// screenshots/.
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "temp_folder.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "user/user_profiles.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::GameWindow;
using velmo::test::PushButton;
using velmo::test::PushKey;
using velmo::test::Rgb;
using State = CMenuScene::MenuState;

// Lets the game run and, once the menu shows, plays its steps one after
// the other, a step being tried once a frame until it says it is done.
class MenuWatcher : public velmo::test::ForwardingRunnable {
public:
    using Step = std::function<bool()>;

    explicit MenuWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        if (next_script)
            next_script(*this);
    }

    static inline std::function<void(MenuWatcher&)> next_script;

    bool Update(float dt) override
    {
        const bool running = ForwardingRunnable::Update(dt);
        if (running && game_->GetCurrentSceneId() == SCENE_MENU && !steps_.empty()) {
            ++frames_in_step_;
            if (frames_in_step_ > 3000) {
                ADD_FAILURE() << "a step never ended: " << names_.front();
                return false;
            }
            if (steps_.front()()) {
                steps_.pop_front();
                names_.pop_front();
                frames_in_step_ = 0;
            }
        }
        return running;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (pending_shot_.empty())
            return;
        velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
        velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / pending_shot_);
        shots.push_back({pending_shot_, Brightness(0, 0, 1024, 768), velmo::test::WindowPixel(512, 384)});
        pending_shot_.clear();
    }

    CMenuScene& Menu() { return *dynamic_cast<CMenuScene*>(game_->GetCurrentScene().get()); }
    CCommonDialogs& Dialogs() { return *game_->GetCommonDialogs(); }

    void Then(const std::string& name, Step step)
    {
        names_.push_back(name);
        steps_.push_back(std::move(step));
    }
    void WaitFor(const std::string& name, std::function<bool()> done) { Then(name, std::move(done)); }
    void WaitForState(int state)
    {
        WaitFor("state " + std::to_string(state), [this, state] {
            return !Menu().IsFlowRunning() && Menu().GetState() == state;
        });
    }
    void Wait(int frames)
    {
        auto left = std::make_shared<int>(frames);
        Then("wait", [left] { return --*left <= 0; });
    }
    // Taken at the next frame's end.
    void Shoot(const std::string& name)
    {
        Then("shot " + name, [this, name] {
            pending_shot_ = name;
            return true;
        });
        Wait(2);
    }
    void Key(SDL_Scancode key)
    {
        for (bool down : {true, false})
            Then("key", [key, down] {
                PushKey(key, down);
                return true;
            });
        Wait(2);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const std::string letter(1, c);
            Then("type " + letter, [letter] {
                PushKey(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(letter[0] | 0x20)), true);
                velmo::test::PushText(letter.c_str());
                PushKey(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(letter[0] | 0x20)), false);
                return true;
            });
            Wait(2);
        }
    }
    // The real mouse moved onto the control and clicked.
    void Click(std::function<AWidget*()> dialog, const std::string& id)
    {
        auto point = std::make_shared<std::pair<int, int>>();
        auto frames = std::make_shared<int>(0);
        Then("click " + id, [=] {
            const auto control = FindDeep(*dialog(), id);
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                return true;
            }
            const velmo::core::rect2f r = control->GetRect();
            *point = {static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
            if (*frames % 10 == 0)
                SDL_WarpMouseInWindow(GameWindow(), point->first, point->second);
            ++*frames;
            return velmo::kernel_mouse->GetPosX() == point->first && velmo::kernel_mouse->GetPosY() == point->second &&
                   *frames > 2;
        });
        for (bool down : {true, false})
            Then("button", [=] {
                PushButton(down, point->first, point->second);
                return true;
            });
        Wait(3);
    }

    struct Shot {
        std::string name;
        int brightness; // mean of r + g + b over the window
        Rgb centre;
    };
    std::vector<Shot> shots;

private:
    static std::shared_ptr<AWidget> FindDeep(AWidget& widget, const std::string& id)
    {
        auto* container = dynamic_cast<velmo::AWidgetContainer*>(&widget);
        if (container == nullptr)
            return nullptr;
        if (auto found = container->FindWidget(id))
            return found;
        std::shared_ptr<AWidget> inside;
        container->ForEachWidget([&](const velmo::WidgetPtr& child) {
            if (!inside && child->GetOpenState() == AWidget::OPENED)
                inside = FindDeep(*child, id);
        });
        return inside;
    }

    static int Brightness(int left, int top, int right, int bottom)
    {
        long sum = 0, count = 0;
        for (int y = top; y < bottom; y += 16)
            for (int x = left; x < right; x += 16) {
                const Rgb p = velmo::test::WindowPixel(x, y);
                sum += p.r + p.g + p.b;
                ++count;
            }
        return static_cast<int>(sum / count);
    }

    std::shared_ptr<CGame> game_;
    std::deque<Step> steps_;
    std::deque<std::string> names_;
    int frames_in_step_ = 0;
    std::string pending_shot_;
};

void RunWith(RealGameRun& run, std::shared_ptr<MenuWatcher>& watcher, std::function<void(MenuWatcher&)> script)
{
    MenuWatcher::next_script = std::move(script);
    run.Run(watcher, true);
    MenuWatcher::next_script = nullptr;
}

fs::path FindFile(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

const MenuWatcher::Shot* FindShot(const MenuWatcher& watcher, const std::string& name)
{
    for (const auto& shot : watcher.shots)
        if (shot.name == name)
            return &shot;
    return nullptr;
}

// The exit: EXIT, a look at the dialog, OK.
void ExitSteps(MenuWatcher& w, const std::string& shot)
{
    w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_EXIT");
    w.WaitFor("exit dialog", [&w] { return w.Menu().GetExitDialog()->GetOpenState() == AWidget::OPENED; });
    w.Wait(20);
    if (!shot.empty())
        w.Shoot(shot);
    w.Click([&w] { return w.Menu().GetExitDialog().get(); }, "ID_OK");
}

TEST(MenuScreen, AFirstStartNamesThePlayerPlaysAndExitsAndTheSecondStartKnowsThem)
{
    RealGameRun run;
    std::string player_after_enter;
    int mode_in_epochs = -1;
    std::shared_ptr<MenuWatcher> first;
    ASSERT_NO_FATAL_FAILURE(RunWith(run, first, [&](MenuWatcher& w) {
        w.WaitForState(State::STATE_FIRST_USER);
        w.WaitFor("dimmed", [&w] { return !w.Menu().GetDimFader()->IsFading(); });
        w.Wait(20);
        w.Shoot("menu_first_player.png");
        w.Type("Zoe");
        w.Wait(10);
        w.Shoot("menu_name_typed.png");
        w.Key(SDL_SCANCODE_RETURN);
        w.WaitForState(State::STATE_MAIN);
        w.Then("player", [&] {
            player_after_enter = user_profiles->GetCurUser();
            return true;
        });
        w.Wait(30);
        w.Shoot("menu_main.png");
        w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_PLAY");
        w.WaitFor("intro", [&w] {
            const auto& intro = w.Dialogs().GetIntroDialog();
            return intro && intro->GetOpenState() == AWidget::OPENED;
        });
        w.Wait(240);
        w.Shoot("menu_intro.png");
        w.Key(SDL_SCANCODE_ESCAPE);
        w.WaitForState(State::STATE_EPOCHS);
        w.Wait(60);
        w.Then("mode", [&] {
            mode_in_epochs = user_record->_game_mode;
            return true;
        });
        w.Shoot("menu_epochs.png");
        w.Click([&w] { return w.Dialogs().GetEpochSelector().get(); }, "ID_BACK");
        w.WaitForState(State::STATE_MAIN);
        w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_OPTIONS");
        w.WaitForState(State::STATE_OPTIONS);
        w.Wait(20);
        w.Shoot("menu_options.png");
        w.Click([&w] { return w.Menu().GetOptionsDialog().get(); }, "ID_BACK");
        w.WaitForState(State::STATE_MAIN);
        ExitSteps(w, "menu_exit.png");
    }));

    EXPECT_EQ(player_after_enter, "Zoe") << "the name typed, confirmed with Enter";
    EXPECT_EQ(mode_in_epochs, GAME_MODE_ADVENTURE);
    for (const char* name : {"menu_first_player.png", "menu_name_typed.png", "menu_main.png", "menu_intro.png",
                             "menu_epochs.png", "menu_options.png", "menu_exit.png"})
        EXPECT_NE(FindShot(*first, name), nullptr) << name;
    const auto* asking = FindShot(*first, "menu_first_player.png");
    const auto* main = FindShot(*first, "menu_main.png");
    ASSERT_TRUE(asking && main);
    EXPECT_GT(main->brightness, 60) << "the city at dusk behind the panels";
    EXPECT_GT(main->brightness, asking->brightness) << "the name is asked over a dimmed menu";

    const fs::path log = FindFile(run.Home(), "log.html");
    ASSERT_FALSE(log.empty());
    std::string text = velmo::test::ReadWholeFile(log.string());
    EXPECT_NE(text.find("Switch to scene Menu"), std::string::npos);
    const auto bye = text.rfind("All seems ok. Bye.");
    ASSERT_NE(bye, std::string::npos);
    EXPECT_EQ(text.find("Switch to scene", bye), std::string::npos);
    const fs::path profiles = FindFile(run.Home(), "profiles.xml");
    ASSERT_FALSE(profiles.empty());
    EXPECT_GT(fs::file_size(profiles), 0u) << "the new player is saved at the exit";
    const fs::path config = FindFile(run.Home(), "config.xml");
    ASSERT_FALSE(config.empty());
    EXPECT_NE(velmo::test::ReadWholeFile(config.string()).find("mus_vol"), std::string::npos);

    // The second start: straight into the menu, with the player of the first.
    std::string player_second;
    bool asked_again = false;
    std::shared_ptr<MenuWatcher> second;
    ASSERT_NO_FATAL_FAILURE(RunWith(run, second, [&](MenuWatcher& w) {
        w.WaitFor("main menu", [&] {
            asked_again = asked_again || w.Menu().GetState() == State::STATE_FIRST_USER;
            return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_MAIN;
        });
        w.Then("player", [&] {
            player_second = user_profiles->GetCurUser();
            return true;
        });
        w.Wait(30);
        w.Shoot("menu_second_start.png");
        ExitSteps(w, "");
    }));
    EXPECT_FALSE(asked_again);
    EXPECT_EQ(player_second, "Zoe");
    EXPECT_NE(FindShot(*second, "menu_second_start.png"), nullptr);
}

} // namespace
