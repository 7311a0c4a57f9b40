// Steps that window tests play one a frame, each saying when it is done:
// waits, and the real mouse warped onto a place and clicked there; and a
// watcher that plays them on a stage of its own once the watched game's
// part is over.
#pragma once

#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "wait_limit.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/geometry.h"
#include "core/handles.h"
#include "core/timers.h"
#include "gui/gui_dialog.h"
#include "gui/widget_container.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::test {

using Step = std::function<bool()>;
using ScreenPoint = std::pair<int, int>;

inline ScreenPoint CentreOf(const core::rect2f& r)
{
    return {static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
}

// The dialog's own control `id`, or one of its pages' (a page is a dialog
// among its widgets).
inline std::shared_ptr<AWidget> FindDeep(CGuiDialog& dialog, const std::string& id)
{
    if (auto found = dialog.FindWidget(id))
        return found;
    std::shared_ptr<AWidget> inside;
    dialog.ForEachWidget([&](const WidgetPtr& child) {
        if (auto page = std::dynamic_pointer_cast<CGuiDialog>(child); page && !inside)
            inside = page->FindWidget(id);
    });
    return inside;
}

inline void PushWait(std::deque<Step>& steps, int frames)
{
    for (int i = 0; i < frames; ++i)
        steps.push_back([] { return true; });
}

// A pause of `ms` of loop time.
inline void PushWaitMs(std::deque<Step>& steps, std::int64_t ms)
{
    auto clock = std::make_shared<core::loop_timer>();
    steps.push_back([=] {
        clock->start();
        return clock->time() >= ms;
    });
}

// Done once `done` holds; a failure naming `what` once `limit_ms` of loop
// time and as many frames at 60 a second have passed (see WaitLimit).
inline void PushWaitFor(std::deque<Step>& steps, std::function<bool()> done, std::string what, std::int64_t limit_ms)
{
    auto limit = std::make_shared<WaitLimit>(limit_ms);
    steps.push_back([=] {
        if (done())
            return true;
        if (!limit->Passed())
            return false;
        ADD_FAILURE() << "waited in vain: " << what << " (" << limit->Spent() << ")";
        return true;
    });
}

// The real mouse warped to where `where` says (asked every frame; nothing
// ends the move where the mouse is) until the engine sees it there; gives
// the point it was moved to.
inline std::shared_ptr<ScreenPoint> PushMove(std::deque<Step>& steps,
                                             std::function<std::optional<ScreenPoint>()> where, std::string what)
{
    auto point = std::make_shared<ScreenPoint>();
    auto frames = std::make_shared<int>(0);
    auto limit = std::make_shared<WaitLimit>(5000);
    steps.push_back([=] {
        const std::optional<ScreenPoint> at = where();
        if (!at)
            return true;
        *point = *at;
        if (*frames % 10 == 0)
            SDL_WarpMouseInWindow(GameWindow(), point->first, point->second);
        const bool over = limit->Passed();
        if (++*frames > 2 && over) {
            ADD_FAILURE() << "the mouse never reached " << what;
            return true;
        }
        return kernel_mouse->GetPosX() == point->first && kernel_mouse->GetPosY() == point->second && *frames > 2;
    });
    return point;
}

// The move above, then a left click where it ended.
inline void PushClick(std::deque<Step>& steps, std::function<std::optional<ScreenPoint>()> where, std::string what)
{
    const std::shared_ptr<ScreenPoint> point = PushMove(steps, std::move(where), std::move(what));
    for (bool down : {true, false})
        steps.push_back([=] {
            PushButton(down, point->first, point->second);
            return true;
        });
    PushWait(steps, 3);
}

// A click on the control `id` of the dialog `dialog()` gives; nothing while
// that dialog is gone.
inline void PushClickOn(std::deque<Step>& steps, std::function<std::shared_ptr<CGuiDialog>()> dialog,
                        const std::string& id)
{
    PushClick(
        steps,
        [=]() -> std::optional<ScreenPoint> {
            const std::shared_ptr<CGuiDialog> owner = dialog();
            if (!owner)
                return std::nullopt;
            const auto control = FindDeep(*owner, id);
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                return std::nullopt;
            }
            return CentreOf(control->GetRect());
        },
        id);
}

// Where a watcher shows its dialogs: the whole window, open, taking the
// keyboard and the mouse.
class Stage final : public AWidgetContainer {
public:
    Stage() : AWidgetContainer(KEYBOARD_KEYS, MOUSE_TAKES, OPENED) { SetSize(1024.0f, 768.0f); }

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

// Passes the game's frames on until its part is over (GameDone after a
// frame, or the game ends), then plays its own steps on a stage in place of
// the game's frames, one step tried once a frame until it says it is done.
// The running step is out of the list, so that it may put steps before the
// rest.  A shot is the window's picture at the end of a frame, written into
// the folder given, with the pixels asked for read back as "<shot> <probe>".
// The script is bounded by loop time and frames both (see WaitLimit): an
// idle machine runs several hundred frames a second through the same steps,
// a loaded one a few.
class StageWatcher : public ForwardingRunnable {
public:
    using Step = test::Step;
    using Probes = std::map<std::string, ScreenPoint>;
    static constexpr std::int64_t script_limit_ms = 240 * 1000;

    // `wait_limit_ms`: the loop time a WaitFor waits unless told otherwise.
    StageWatcher(std::shared_ptr<IRunnable> game, std::filesystem::path shot_folder, std::int64_t wait_limit_ms)
        : ForwardingRunnable(std::move(game)), shot_folder_(std::move(shot_folder)), wait_limit_ms_(wait_limit_ms)
    {
    }

    void ProcessInput(float dt) override
    {
        if (showing_)
            stage_->ProcessInput(dt);
        else
            ForwardingRunnable::ProcessInput(dt);
    }
    bool Update(float dt) override
    {
        if (!showing_) {
            if (ForwardingRunnable::Update(dt) && !GameDone())
                return true;
            reached_end = true;
            stage_ = std::make_shared<Stage>();
            if (!Begin())
                return false;
            showing_ = true;
        }
        stage_->Update(dt);
        if (script_limit_.Passed()) {
            ADD_FAILURE() << "the script did not end (" << script_limit_.Spent() << ")";
            steps_.clear();
        }
        if (steps_.empty()) {
            End();
            return false;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step())
            steps_.push_front(std::move(step));
        return true;
    }
    void Render() override
    {
        if (!showing_) {
            ForwardingRunnable::Render();
            return;
        }
        DrawBackdrop();
        stage_->Render();
        if (shot_.empty())
            return;
        kernel_impl::COglGraphics::Instance()->FlushBatch();
        SaveWindowPng(shot_folder_ / shot_);
        for (const auto& [name, point] : probes_)
            pixels[shot_ + " " + name] = WindowPixel(point.first, point.second);
        shots.push_back(shot_);
        probes_.clear();
        shot_.clear();
    }

    // The game's part came to its end and the stage took over.
    bool reached_end = false;
    std::vector<std::string> shots;
    std::map<std::string, Rgb> pixels;

protected:
    // After each of the game's frames: whether its part is over.
    virtual bool GameDone() const = 0;
    // The stage's turn begins (the stage is there, still empty); false ends
    // the run.
    virtual bool Begin() { return true; }
    // The steps are done (or the script was cut short).
    virtual void End() {}
    // Drawn before the stage each frame.
    virtual void DrawBackdrop() {}

    // The picture of this frame, once drawn, as `name`.
    void TakeShot(const std::string& name, Probes probes = {})
    {
        shot_ = name;
        probes_ = std::move(probes);
    }

    void Do(std::function<void()> action)
    {
        into_->push_back([action = std::move(action)] {
            action();
            return true;
        });
    }
    void Wait(int frames) { PushWait(*into_, frames); }
    void WaitFor(std::function<bool()> done, std::string what) { WaitFor(std::move(done), std::move(what), wait_limit_ms_); }
    void WaitFor(std::function<bool()> done, std::string what, std::int64_t limit_ms)
    {
        PushWaitFor(*into_, std::move(done), std::move(what), limit_ms);
    }
    // A step that takes the picture, then two frames for it to be written.
    void Shoot(const std::string& name, Probes probes = {})
    {
        Do([this, name, probes] { TakeShot(name, probes); });
        Wait(2);
    }
    // The real mouse moved over the control `id` of the dialog `dialog()`
    // gives, and clicked.
    void ClickOn(std::function<std::shared_ptr<CGuiDialog>()> dialog, const std::string& id)
    {
        PushClickOn(*into_, std::move(dialog), id);
    }

    std::shared_ptr<Stage> stage_;
    std::deque<Step> steps_;
    // Where the script's helpers put their steps: a step may gather steps
    // of its own there to put before the rest.
    std::deque<Step>* into_ = &steps_;

private:
    std::filesystem::path shot_folder_;
    std::int64_t wait_limit_ms_;
    bool showing_ = false;
    WaitLimit script_limit_{script_limit_ms};
    std::string shot_;
    Probes probes_;
};

} // namespace velmo::test
