// Scripted mouse and keyboard for widget tests: while it lives it is the
// engine's mouse and keyboard (velmo::kernel_mouse, velmo::kernel_keyboard).
// A test sets the states of the next frame, runs the frame, then calls
// NextFrame, which keeps held buttons held and clears the edges.
#pragma once

#include "core/handles.h"
#include "kernel/input.h"

#include <cstdint>
#include <deque>
#include <set>

namespace velmo::test {

// Holds its own Mouse and Keyboard and points the engine's input handles at them. State set
// through its methods is what the engine reads until NextFrame clears the per-frame parts.
class FakeInput {
public:
    // Saves the current handles before replacing them, so the destructor can put back whatever was
    // installed before, including another FakeInput's.
    FakeInput() : mouse_handle_(kernel_mouse), keyboard_handle_(kernel_keyboard)
    {
        kernel_mouse = core::static_interface<IMouse>(&mouse_);
        kernel_keyboard = core::static_interface<IKeyboard>(&keyboard_);
    }
    // The destructor body runs before mouse_ and keyboard_ are destroyed, so the handles point
    // back to the saved ones before those members go.
    ~FakeInput()
    {
        kernel_mouse = mouse_handle_;
        kernel_keyboard = keyboard_handle_;
    }
    // Copying is deleted because the installed handles point at this object's members, which a
    // copy would not update.
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // Deltas are measured from the last position, not summed over a frame: MoveTo(10, 0) then
    // MoveTo(15, 0) leaves dx at 5. The first move is measured from (0, 0).
    void MoveTo(int x, int y)
    {
        mouse_.dx = x - mouse_.x;
        mouse_.dy = y - mouse_.y;
        mouse_.x = x;
        mouse_.y = y;
    }
    // Press and Release in one frame leave both edges set and the button not held.
    void Press(int button)
    {
        mouse_.pressed[button] = true;
        mouse_.held[button] = true;
    }
    void Release(int button)
    {
        mouse_.released[button] = true;
        mouse_.held[button] = false;
    }
    // Each call replaces the frame's scroll rather than adding to it.
    void Wheel(int delta) { mouse_.wheel = delta; }
    // A key counts as pressed for one frame only, since NextFrame clears it. A held key must
    // therefore be pressed again each frame.
    void PressKey(int key) { keyboard_.keys.insert(key); }
    // Typed characters stay queued until popped; NextFrame does not clear them.
    void Type(std::uint32_t c) { keyboard_.chars.push_back(c); }
    // Held buttons stay held; the edges, deltas and keys are cleared.
    void NextFrame()
    {
        for (int b = 0; b < MB_COUNT; ++b)
            mouse_.pressed[b] = mouse_.released[b] = false;
        mouse_.dx = mouse_.dy = mouse_.wheel = 0;
        keyboard_.keys.clear();
    }

private:
    struct Mouse final : IMouse {
        void SetSpeed(int) override {}
        int GetSpeed() const override { return 0; }
        bool InClient() const override { return true; }
        void SwapButton(bool) override {}
        // Sets the position without touching dx and dy, unlike MoveTo.
        void SetPos(int nx, int ny) override
        {
            x = nx;
            y = ny;
        }
        void GetPos(int& ox, int& oy) const override
        {
            ox = x;
            oy = y;
        }
        core::point2<float> GetPos() const override { return {static_cast<float>(x), static_cast<float>(y)}; }
        int GetPosX() const override { return x; }
        int GetPosY() const override { return y; }
        void GetDelta(int& ox, int& oy) const override
        {
            ox = dx;
            oy = dy;
        }
        int GetDeltaX() const override { return dx; }
        int GetDeltaY() const override { return dy; }
        int GetDeltaScroll() const override { return wheel; }
        // Out-of-range buttons answer false instead of indexing the arrays.
        bool IsPressed(int b) override { return valid(b) && pressed[b]; }
        bool IsAnyPressed() override { return pressed[0] || pressed[1] || pressed[2]; }
        bool IsReleased(int b) override { return valid(b) && released[b]; }
        bool IsAnyReleased() override { return released[0] || released[1] || released[2]; }
        bool IsHeld(int b) override { return valid(b) && held[b]; }
        bool IsAnyHeld() override { return held[0] || held[1] || held[2]; }
        static bool valid(int b) { return b >= 0 && b < MB_COUNT; }

        int x = 0, y = 0, dx = 0, dy = 0, wheel = 0;
        bool pressed[MB_COUNT] = {};
        bool released[MB_COUNT] = {};
        bool held[MB_COUNT] = {};
    };
    struct Keyboard final : IKeyboard {
        bool IsPressed(int key) override
        {
            // Either shift key answers for KEY_SHIFT, so a test pressing KEY_LSHIFT satisfies
            // checks on the generic key.
            if (key == KEY_SHIFT)
                return keys.count(KEY_LSHIFT) != 0 || keys.count(KEY_RSHIFT) != 0;
            return keys.count(key) != 0;
        }
        bool IsAnyPressed() override { return !keys.empty(); }
        // No key release is ever reported, and IsHeld below equals IsPressed, because keys last
        // one frame.
        bool IsReleased(int) override { return false; }
        bool IsAnyReleased() override { return false; }
        bool IsHeld(int key) override { return IsPressed(key); }
        bool IsAnyHeld() override { return !keys.empty(); }
        bool HasChars() override { return !chars.empty(); }
        std::uint32_t PopChar() override
        {
            // An empty queue gives 0. Characters come out in the order Type queued them.
            if (chars.empty())
                return 0;
            const std::uint32_t c = chars.front();
            chars.pop_front();
            return c;
        }

        std::set<int> keys;
        std::deque<std::uint32_t> chars;
    };

    core::static_interface<IMouse> mouse_handle_;
    core::static_interface<IKeyboard> keyboard_handle_;
    Mouse mouse_;
    Keyboard keyboard_;
};

} // namespace velmo::test
