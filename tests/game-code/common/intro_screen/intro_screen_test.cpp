// The intro from the built package, in the real game's window under Xvfb:
// once the game has started, a watcher plays the intro in place of the
// game's frames, at three times the clock's pace.  The first run watches it
// to its end and leaves three screenshots (the village at dawn, the storm,
// the city); the second skips a scene with a click and closes the intro
// with Escape.  Both then let the game run on to the menu.
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "forwarding_runnable.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/window.h"
#include "scenes/common/intro_dialog.h"
#include "resources/sprite_cache.h"
#include "objects/object_container.h"
#include "scenes/common/intro_timeline.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::test::GameWindow;
using velmo::test::PushButton;
using velmo::test::PushKey;
using velmo::AWidget;
using velmo::test::Brightness;
using velmo::test::Rgb;

constexpr float pace = 5.0f;

// Plays the intro in place of the game's frames until it closes, then hands
// the frames back to the game.  `script` runs once a frame while the intro
// plays, with the number of frames played.
class IntroWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit IntroWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(std::move(game)) {}

    void ProcessInput(float dt) override
    {
        if (Playing())
            intro_->ProcessInput(dt * pace);
        else
            ForwardingRunnable::ProcessInput(dt);
    }
    bool Update(float dt) override
    {
        if (!started_) {
            started_ = true;
            intro_ = CIntroDialog::Load();
            intro_->Open();
        }
        if (!Playing())
            return ForwardingRunnable::Update(dt);
        ++frames;
        if (script)
            script(*this);
        intro_->Update(dt * pace);
        times.push_back(intro_->GetTimeline()->GetTime());
        return true;
    }
    void Render() override
    {
        // Frames are read here as they come: none is only probed.
        if (!velmo::test::DrawnForReading())
            return;
        if (!Playing()) {
            ForwardingRunnable::Render();
            return;
        }
        intro_->Render();
        for (auto& [time, name] : pending_shots_) {
            if (!name.empty() && intro_->GetTimeline()->GetTime() >= time) {
                velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
                velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / name);
                shots.push_back({name, velmo::test::WindowPixel(660, 420), velmo::test::WindowPixel(512, 120),
                                 velmo::test::WindowPixel(40, 700), LitAlong(690)});
                name.clear();
            }
        }
    }

    bool Playing() const { return intro_ && intro_->GetOpenState() != AWidget::CLOSED; }
    void ShootAt(float time, std::string name) { pending_shots_.push_back({time, std::move(name)}); }
    CIntroDialog& Intro() { return *intro_; }

    struct Shot {
        std::string name;
        Rgb sun;     // where the dawn's sun stands
        Rgb sky;     // high in the sky
        Rgb shore;   // the left shore, low
        int caption; // bright pixels along the caption's row
    };
    std::vector<Shot> shots;
    std::vector<float> times;
    int frames = 0;
    std::function<void(IntroWatcher&)> script;

private:
    static int LitAlong(int y)
    {
        int lit = 0;
        for (int x = 100; x < 924; ++x) {
            const Rgb p = velmo::test::WindowPixel(x, y);
            lit += p.r > 220 && p.g > 220 && p.b > 190 ? 1 : 0;
        }
        return lit;
    }

    bool started_ = false;
    std::shared_ptr<CIntroDialog> intro_;
    std::vector<std::pair<float, std::string>> pending_shots_;
};

// A watcher that runs `script` every frame the intro plays.
struct ScriptedWatcher : IntroWatcher {
    explicit ScriptedWatcher(std::shared_ptr<CGame> game) : IntroWatcher(std::move(game)) { script = next_script; }
    static inline std::function<void(IntroWatcher&)> next_script;
};

void RunWithScript(RealGameRun& run, std::shared_ptr<ScriptedWatcher>& watcher,
                   std::function<void(IntroWatcher&)> script)
{
    ScriptedWatcher::next_script = std::move(script);
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    ScriptedWatcher::next_script = nullptr;
}

TEST(IntroScreen, PlaysToItsEndFromThePackage)
{
    RealGameRun run;
    std::shared_ptr<ScriptedWatcher> watcher;
    RunWithScript(run, watcher, [](IntroWatcher& w) {
        if (w.frames == 1) {
            w.ShootAt(4.5f, "intro_dawn.png");
            w.ShootAt(10.0f, "intro_storm.png");
            w.ShootAt(21.0f, "intro_city.png");
        }
    });

    ASSERT_EQ(watcher->shots.size(), 3u);
    const auto& dawn = watcher->shots[0];
    const auto& storm = watcher->shots[1];
    const auto& city = watcher->shots[2];
    EXPECT_GT(dawn.sun.r, 200) << "the sun over the sea at dawn";
    EXPECT_LT(Brightness(dawn.shore), 200) << "the dark village on the shore";
    EXPECT_GT(dawn.caption, 40) << "the first caption is typed in";
    EXPECT_LT(Brightness(storm.sky), Brightness(dawn.sky)) << "storm clouds darken the sky";
    EXPECT_GT(storm.caption, 40);
    EXPECT_GT(city.caption, 40);
    EXPECT_FALSE(watcher->Playing()) << "the intro closed at its end";
    EXPECT_GT(watcher->times.back(), 22.0f) << "it played its whole script";
}

TEST(IntroScreen, AClickSkipsASceneAndEscapeCloses)
{
    RealGameRun run;
    std::shared_ptr<ScriptedWatcher> watcher;
    float before_click = 0.0f, after_click = 0.0f;
    // The click waits for the opening fade: a fader on show takes the clicks.
    int clicked_at = -1;
    RunWithScript(run, watcher, [&](IntroWatcher& w) {
        const int frame = w.frames;
        const float time = w.Intro().GetTimeline()->GetTime();
        if (frame == 5)
            SDL_WarpMouseInWindow(GameWindow(), 400, 300);
        if (clicked_at < 0 && time > 2.0f) {
            clicked_at = frame;
            before_click = time;
            PushButton(true, 400, 300);
        } else if (clicked_at > 0 && frame == clicked_at + 1) {
            PushButton(false, 400, 300);
        } else if (clicked_at > 0 && frame == clicked_at + 6) {
            after_click = time;
            PushKey(SDL_SCANCODE_ESCAPE, true);
        } else if (clicked_at > 0 && frame == clicked_at + 7) {
            PushKey(SDL_SCANCODE_ESCAPE, false);
        }
    });

    EXPECT_LT(before_click, 5.5f);
    EXPECT_GE(after_click, 5.5f) << "the click jumped to the storm's skip point";
    EXPECT_LT(after_click, 8.0f);
    EXPECT_FALSE(watcher->Playing());
    EXPECT_LE(watcher->frames, clicked_at + 9) << "Escape closed the intro at once";
}

} // namespace
