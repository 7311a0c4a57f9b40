// A dialog under the real loop, played from a script the way a player plays
// it: the pointer warped over the window, SDL button, key and text events
// pushed into its queue, one step a frame until the step says it is done.
// A step may ask for the frame to be read back once it is drawn.
#pragma once

#include "frame_capture.h"
#include "plain_runnable.h"
#include "sdl_input.h"

#include "core/geometry.h"
#include "core/handles.h"
#include "gui/gui_dialog.h"
#include "kernel/input.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace velmo::test {

inline Box BoxOf(const core::rect2f& r)
{
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

inline core::point2f Centre(const core::rect2f& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class ScriptedDialog final : public PlainRunnable {
public:
    explicit ScriptedDialog(CGuiDialog& dialog) : dialog_(dialog) {}

    // The pointer warped to p behind the engine's back, as a player moves
    // it; done once the input service reads it there.
    void MoveTo(core::point2f p)
    {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        auto frames = std::make_shared<int>(0);
        script_.push_back([=] {
            if (*frames > 0 && kernel_mouse->GetPosX() == x && kernel_mouse->GetPosY() == y)
                return true;
            if (*frames % 20 == 0)
                SDL_WarpMouseInWindow(GameWindow(), x, y);
            if (++*frames < 200)
                return false;
            ADD_FAILURE() << "the mouse never reached " << x << ", " << y;
            return true;
        });
        Wait(1);
    }
    // The left button, where the pointer is.
    void Press(bool down)
    {
        Step([down] {
            PushButton(down, kernel_mouse->GetPosX(), kernel_mouse->GetPosY());
        });
    }
    void Click(core::point2f p)
    {
        MoveTo(p);
        Press(true);
        Press(false);
    }
    void Key(SDL_Scancode key)
    {
        Step([key] { PushKey(key, true); });
        Step([key] { PushKey(key, false); });
    }
    void Type(const char* text)
    {
        Step([text] { PushText(text); });
    }
    void Wait(int frames)
    {
        for (int i = 0; i < frames; ++i)
            script_.push_back([] { return true; });
    }
    // Done once `done` holds, at most some hundreds of frames later.
    void Until(std::function<bool()> done)
    {
        auto frames = std::make_shared<int>(0);
        script_.push_back([=] {
            if (done())
                return true;
            if (++*frames < 900)
                return false;
            ADD_FAILURE() << "waited in vain";
            return true;
        });
    }
    void Do(std::function<void()> action)
    {
        script_.push_back([action = std::move(action)] {
            action();
            return true;
        });
    }
    // The frame read back once drawn, after `action` when one is given, in
    // the same frame.
    void Capture(Frame& frame, std::function<void()> action = {})
    {
        script_.push_back([this, &frame, action = std::move(action)] {
            if (action)
                action();
            capture_ = &frame;
            return true;
        });
    }
    // The frame read back in the frame `shown` first holds.
    void CaptureWhen(Frame& frame, std::function<bool()> shown)
    {
        Until(std::move(shown));
        script_.back() = [this, &frame, wait = std::move(script_.back())] {
            if (!wait())
                return false;
            capture_ = &frame;
            return true;
        };
    }

    void ProcessInput(float dt) override { dialog_.ProcessInput(dt); }
    bool Update(float dt) override
    {
        dialog_.Update(dt);
        if (script_.empty())
            return false;
        if (script_.front()())
            script_.pop_front();
        return true;
    }
    void Render() override
    {
        dialog_.Render();
        if (capture_ != nullptr)
            *capture_ = ReadFrame();
        capture_ = nullptr;
    }

private:
    // An action, then a frame for the window to take what it pushed.
    void Step(std::function<void()> action)
    {
        Do(std::move(action));
        Wait(1);
    }

    CGuiDialog& dialog_;
    std::deque<std::function<bool()>> script_;
    Frame* capture_ = nullptr;
};

} // namespace velmo::test
