// The game's one application window: its size in windowed and full-screen
// mode, the switch between the two, and the lists of callbacks through which
// activation, mode switches, close requests and the view's mouse and key
// events reach the engine.  Callbacks run only while window events are pumped
// (between frames, on the main thread); they record state, never act.
#pragma once

#include "core/ustring.h"

#include <cstdint>
#include <vector>

namespace velmo {

// Selects a size pair of the window.
enum WindowState : int {
    WS_CURRENT = 0,
    WS_WINDOWED = 1,
    WS_FULLSCREEN = 2,
};

// Kinds of the plain window callbacks.
enum WindowCallbackKind : int {
    WCB_ACTIVATED = 0,     // the window became active
    WCB_DEACTIVATED = 1,   // the window became inactive
    WCB_MODE_SWITCHED = 2, // a windowed / full-screen switch has finished
    WCB_RESERVED = 3,      // never fired
    WCB_CURSOR = 4,        // never fired by this window (the cursor system registers one)
    WCB_CLOSE = 5,         // the user asks to close or quit; false refuses
    WCB_EXPOSED = 6,       // part of the window was uncovered and must be shown again
    WCB_KIND_COUNT = 7,
};

// Mouse event types.
enum MouseEventType : std::int32_t {
    MET_MOVE = 0,
    MET_RIGHT_DOWN = 1,
    MET_MIDDLE_DOWN = 2,
    MET_LEFT_DOWN = 3,
    MET_RIGHT_UP = 4,
    MET_MIDDLE_UP = 5,
    MET_LEFT_UP = 6,
    MET_RIGHT_DOUBLE_UP = 7,  // right up ending a double click
    MET_MIDDLE_DOUBLE_UP = 8, // middle up ending a double click
    MET_LEFT_DOUBLE_UP = 9,   // left up ending a double click
};

// One mouse event of the window's view; x and y in view points from the
// view's top-left corner, y downwards.
struct MouseEvent {
    std::int32_t type = MET_MOVE;
    float x = 0.0f;
    float y = 0.0f;
};

enum KeyboardEventType : std::int32_t {
    KET_DOWN = 0,
    KET_UP = 1,
};

// One key event: the engine key code (kernel/input.h), the character the key
// produces (8 for backspace, 0 for modifiers) and whether the key-down is an
// automatic repeat.
struct KeyboardEvent {
    std::int32_t type = KET_DOWN;
    std::int32_t key = 0;
    std::uint32_t character = 0;
    std::uint32_t repeat = 0;
};

using WndCallback = bool (*)();
using MouseCallback = bool (*)(const MouseEvent&);
using KeyboardCallback = bool (*)(const KeyboardEvent&);

class IWindow {
public:
    virtual void* GetParentHandle() = 0;
    // The platform window object (an SDL_Window*), null if creation failed.
    virtual void* GetHandle() = 0;
    virtual const core::ustring& GetTitle() = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsWindowed() const = 0;
    virtual void SetWindowed(bool windowed) = 0;
    virtual int GetWidth(WindowState state = WS_CURRENT) = 0;
    virtual int GetHeight(WindowState state = WS_CURRENT) = 0;
    virtual ~IWindow() = default;
};

// Used only inside the engine.
class IWindowInternal {
public:
    virtual void ResetClientSize(WindowState state, int width, int height) = 0;
    virtual void SetVSync(WindowState state, bool vsync) = 0;
    virtual bool IsVSync(WindowState state) = 0;
    virtual void SetCallback(int kind, WndCallback callback) = 0;
    virtual void SetCallback(MouseCallback callback) = 0;
    virtual void SetCallback(KeyboardCallback callback) = 0;
    virtual void OffCallback(int kind, WndCallback callback) = 0;
    virtual void OffCallback(MouseCallback callback) = 0;
    virtual void OffCallback(KeyboardCallback callback) = 0;
    virtual ~IWindowInternal() = default;
};

namespace kernel_impl {

// An ordered list of callbacks.  Calling it stops at the first callback that
// returns true and answers whether one did (an empty list answers false).
template <class... Args>
class GenericCallbackVector {
public:
    using callback = bool (*)(Args...);

    // Appends; a null pointer is ignored, the same pointer may be added twice.
    void Add(callback cb)
    {
        if (cb != nullptr)
            callbacks_.push_back(cb);
    }

    // Removes the first equal entry, keeping the order of the rest.
    void Remove(callback cb)
    {
        if (cb == nullptr)
            return;
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
            if (*it == cb) {
                callbacks_.erase(it);
                return;
            }
        }
    }

    bool Call(Args... args) const
    {
        // A callback may add or remove callbacks: walk a copy.
        const std::vector<callback> snapshot = callbacks_;
        for (callback cb : snapshot) {
            if (cb(args...))
                return true;
        }
        return false;
    }

    bool IsEmpty() const { return callbacks_.empty(); }
    std::size_t Size() const { return callbacks_.size(); }
    void Clear() { callbacks_.clear(); }

private:
    std::vector<callback> callbacks_;
};

using WndCallbackVector = GenericCallbackVector<>;
using MouseCallbackVector = GenericCallbackVector<const MouseEvent&>;
using KeyboardCallbackVector = GenericCallbackVector<const KeyboardEvent&>;

} // namespace kernel_impl
} // namespace velmo
