// The input service: one mouse and one keyboard whose button and key changes
// the window's callbacks queue while events are pumped, and which the run loop
// steps once per frame (Update before the frame, EndFrame after it).
#pragma once

#include "core/singleton.h"
#include "kernel/input/input_manager.h"
#include "kernel/window.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace velmo::kernel_impl {

// The states of `N` buttons (or keys) over frames, fed by their downs and ups
// in the order they came.  A frame takes the queued changes in order, at most
// one change of each button: a press and its release that came between two
// frames show as pressed in one frame and released in the next, and what
// follows a held-back change waits with it, so the order is kept.
template <int N>
class CButtonStates {
public:
    // Changes beyond this many untaken ones are dropped (frames stop while
    // the window is inactive; the events pumped then must not pile up).
    static constexpr std::size_t kMaxQueued = 256;

    void Queue(int button, bool down)
    {
        if (button >= 0 && button < N && pending_.size() < kMaxQueued)
            pending_.push_back({button, down});
    }
    // Takes what the frame may take; again within the frame, nothing more.
    void Apply()
    {
        while (!pending_.empty()) {
            const Change change = pending_.front();
            if (current_[change.button] == change.down) {
                pending_.pop_front();
                continue;
            }
            if (current_[change.button] != previous_[change.button])
                return;
            current_[change.button] = change.down;
            pending_.pop_front();
        }
    }
    void EndFrame()
    {
        for (int i = 0; i < N; ++i)
            previous_[i] = current_[i];
    }
    void Reset()
    {
        pending_.clear();
        for (int i = 0; i < N; ++i)
            previous_[i] = current_[i] = false;
    }
    bool Pressed(int i) const { return current_[i] && !previous_[i]; }
    bool Released(int i) const { return !current_[i] && previous_[i]; }
    bool Held(int i) const { return current_[i]; }

private:
    struct Change {
        int button;
        bool down;
    };
    std::deque<Change> pending_;
    bool previous_[N] = {};
    bool current_[N] = {};
};

class CSdlMouse : public IMouse {
public:
    CSdlMouse();
    ~CSdlMouse() override;
    CSdlMouse(const CSdlMouse&) = delete;
    CSdlMouse& operator=(const CSdlMouse&) = delete;

    void SetSpeed(int speed) override;
    int GetSpeed() const override { return speed_; }
    bool InClient() const override { return in_client_; }
    void SwapButton(bool) override {}
    void SetPos(int x, int y) override;
    void GetPos(int& x, int& y) const override;
    core::point2<float> GetPos() const override;
    int GetPosX() const override { return x_; }
    int GetPosY() const override { return y_; }
    void GetDelta(int& dx, int& dy) const override;
    int GetDeltaX() const override { return delta_x_; }
    int GetDeltaY() const override { return delta_y_; }
    int GetDeltaScroll() const override { return delta_scroll_; }
    bool IsPressed(int button) override;
    bool IsAnyPressed() override;
    bool IsReleased(int button) override;
    bool IsAnyReleased() override;
    bool IsHeld(int button) override;
    bool IsAnyHeld() override;

    // Polls the cursor, converts it to world coordinates and takes the
    // frame's button changes.
    void Update();
    void EndFrame();

    // The window's mouse callback: queues button changes of the live mouse.
    static bool OnMouseEvent(const MouseEvent& event);

private:
    // Reads the cursor; false when the OS mouse is not there.
    bool Poll(int& x, int& y, bool& inside) const;

    int x_ = 0;
    int y_ = 0;
    int speed_ = 10;
    int system_speed_ = 10;
    bool in_client_ = false;
    int delta_x_ = 0;
    int delta_y_ = 0;
    int delta_scroll_ = 0;
    CButtonStates<MB_COUNT> buttons_;
};

class CSdlKeyboard : public IKeyboard {
public:
    // Characters beyond this many unread ones are dropped: nothing but a text
    // field drains the queue, and typing elsewhere must not grow it forever.
    static constexpr std::size_t kMaxQueuedChars = 256;

    CSdlKeyboard();
    ~CSdlKeyboard() override;
    CSdlKeyboard(const CSdlKeyboard&) = delete;
    CSdlKeyboard& operator=(const CSdlKeyboard&) = delete;

    bool IsPressed(int key) override;
    bool IsAnyPressed() override;
    bool IsReleased(int key) override;
    bool IsAnyReleased() override;
    bool IsHeld(int key) override;
    bool IsAnyHeld() override;
    bool HasChars() override { return !chars_.empty(); }
    std::uint32_t PopChar() override;

    void Reset();
    // Takes the frame's key changes.
    void Update();
    void EndFrame();

    // The window's keyboard callback: queues a key-down's character and the
    // key's change on the live keyboard.
    static bool OnKeyboardEvent(const KeyboardEvent& event);

private:
    // The state of one key or of a combined code; false for anything else.
    template <class Test>
    bool Query(int key, Test test) const;

    std::deque<std::uint32_t> chars_;
    CButtonStates<KEY_COUNT> keys_;
};

class CSdlInput : public IInput,
                  public IInputInternal,
                  public IInputManager,
                  public core::singleton<CSdlInput> {
public:
    explicit CSdlInput(const IInputManager::Ini& ini);
    ~CSdlInput() override;

    // IInput
    bool IsAnyPressed() const override;
    bool IsAnyHeld() const override;

    // IInputManager
    VELMO_SINGLETON_LIFE(CSdlInput)
    core::static_interface<IInput> GetInput() override;
    core::static_interface<IInputInternal> GetInputInternal() override;
    core::static_interface<IMouse> GetMouse() override;
    core::static_interface<IKeyboard> GetKeyboard() override;

    // IInputInternal
    void Reset() override;
    void Update() override;
    void EndFrame() override;

private:
    CSdlMouse* mouse_;
    CSdlKeyboard* keyboard_;
};

} // namespace velmo::kernel_impl
