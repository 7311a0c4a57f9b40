// The input service: one mouse and one keyboard whose current states the
// window's callbacks write while events are pumped, and which the run loop
// steps once per frame (Update before the frame, EndFrame after it).
#pragma once

#include "core/singleton.h"
#include "kernel/input/input_manager.h"
#include "kernel/window.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace velmo::kernel_impl {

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

    // Polls the cursor and converts it to world coordinates.
    void Update();
    void EndFrame();

    // The window's mouse callback: records button changes of the live mouse.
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
    bool previous_[MB_COUNT] = {};
    bool current_[MB_COUNT] = {};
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
    void EndFrame();

    // The window's keyboard callback: queues a key-down's character and
    // records the key's state on the live keyboard.
    static bool OnKeyboardEvent(const KeyboardEvent& event);

private:
    // The state of one key or of a combined code; false for anything else.
    template <class Test>
    bool Query(int key, Test test) const;

    std::deque<std::uint32_t> chars_;
    bool previous_[KEY_COUNT] = {};
    bool current_[KEY_COUNT] = {};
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
