// Steps that window tests play one a frame, each saying when it is done:
// waits, and the real mouse warped onto a place and clicked there.
#pragma once

#include "sdl_input.h"

#include "core/geometry.h"
#include "core/handles.h"
#include "core/timers.h"
#include "gui/gui_dialog.h"
#include "kernel/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// Done once `done` holds; a failure naming `what` after `limit_ms` of loop
// time (never frames: an idle machine runs hundreds of frames a second
// through the same timed fades).
inline void PushWaitFor(std::deque<Step>& steps, std::function<bool()> done, std::string what, std::int64_t limit_ms)
{
    auto clock = std::make_shared<core::loop_timer>();
    steps.push_back([=] {
        clock->start();
        if (done())
            return true;
        if (clock->time() < limit_ms)
            return false;
        ADD_FAILURE() << "waited in vain: " << what;
        return true;
    });
}

// The real mouse warped to where `where` says (asked every frame; nothing
// ends the move where the mouse is) until the engine sees it there, then a
// left click.
inline void PushClick(std::deque<Step>& steps, std::function<std::optional<ScreenPoint>()> where, std::string what)
{
    auto point = std::make_shared<ScreenPoint>();
    auto frames = std::make_shared<int>(0);
    auto clock = std::make_shared<core::loop_timer>();
    steps.push_back([=] {
        clock->start();
        const std::optional<ScreenPoint> at = where();
        if (!at)
            return true;
        *point = *at;
        if (*frames % 10 == 0)
            SDL_WarpMouseInWindow(GameWindow(), point->first, point->second);
        if (++*frames > 2 && clock->time() > 5000) {
            ADD_FAILURE() << "the mouse never reached " << what;
            return true;
        }
        return kernel_mouse->GetPosX() == point->first && kernel_mouse->GetPosY() == point->second && *frames > 2;
    });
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

} // namespace velmo::test
