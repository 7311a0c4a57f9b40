// The base of every GUI element: a rectangle in world units with an id, an
// order among its siblings, an open state that may be animated, enabled and
// modal flags, keyboard focus and mouse hover, and the Do... hooks through
// which derived classes react.  Widgets form a tree: a container owns its
// children through shared pointers, a child keeps a plain pointer to its
// parent.  A widget must be owned by a shared pointer before it is attached.
//
// Events follow one pattern: the public operation checks the state, changes
// it, runs the hook of the same name with Do in front and tells the parent;
// gaining focus or hover tells the parent before the hook, losing it after.
#pragma once

#include "core/geometry.h"
#include "systems/runnable.h"

#include <memory>
#include <string>

namespace velmo {

class CXmlNode;
class AWidgetContainer;

enum KeyboardInputType : int {
    KEYBOARD_NONE = 0,
    KEYBOARD_KEYS = 1,      // key hooks while no sibling holds the focus
    KEYBOARD_FOCUSABLE = 2, // can gain focus; typed characters while focused
};

enum MouseInputType : int {
    MOUSE_NONE = 0,
    MOUSE_TAKES = 1,
};

class AWidget : public IRunnable, public std::enable_shared_from_this<AWidget> {
public:
    enum OpenState : int { CLOSED = 0, CLOSING = 1, OPENING = 2, OPENED = 3 };

    AWidget(KeyboardInputType keyboard, MouseInputType mouse, int open_state);
    AWidget(const CXmlNode& node, KeyboardInputType keyboard, MouseInputType mouse, int open_state);
    // Copies the input types, the file name, the rectangle, the open state,
    // the enabled and modal flags and the hold delay; no id, order 0, no
    // focus, hover or parent.
    AWidget(const AWidget& other);
    AWidget& operator=(const AWidget&) = delete;
    ~AWidget() override;

    // The root's per-frame input (the owner calls it on its scene).
    void ProcessInput(float dt) override;
    void PreRun() override {}
    void PostRun() override {}
    bool Awake() override { return true; }
    bool Hibernate() override { return true; }
    bool Terminate() override { return true; }
    bool Restore() override { return true; }

    virtual bool ContainsBySelf(float x, float y) { return DoContains(x, y); }
    bool ContainsBySelf(const core::point2f& p) { return ContainsBySelf(p.x, p.y); }

    virtual bool Move(float x, float y);
    virtual bool IsModal() const { return modal_; }
    bool IsActive() const { return open_state_ == OPENED && enabled_; }
    bool IsActiveWithParents() const;
    virtual KeyboardInputType WantKeyboard() const { return keyboard_; }
    virtual MouseInputType WantMouse() const { return mouse_; }
    virtual bool TestMouseOver(const core::point2f& p);
    virtual bool HasMouseLock() const { return false; }
    virtual bool ProcessKeyboard();
    virtual void GainFocus();
    virtual void LoseFocus();
    virtual bool ProcessMouse(float dt);
    virtual void EnterMouse();
    virtual void LeaveMouse();
    virtual void HoldMouse();
    virtual void LoseLock();
    virtual void StoreFocus() {}
    virtual bool Contains(float x, float y) { return DoContains(x, y); }
    bool Contains(const core::point2f& p) { return Contains(p.x, p.y); }
    // The mouse pointer in world units, as the input read it this frame;
    // (0, 0) without a mouse.
    static core::point2f PointerPosition();
    // True when there is a mouse and its pointer is on the widget now.
    bool PointerOn();
    bool Update(float dt) override;
    void Render() override;
    virtual core::rect2f GetRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

    // Reads the common attributes without running hooks or telling a parent.
    void Load(const CXmlNode& node, int open_state);

    void Open();
    void OpenImmediately();
    void FinishOpening();
    void Close();
    void CloseImmediately();
    void FinishClosing();
    void Enable();
    void Disable();
    void SetEnabled(bool enabled) { enabled ? Enable() : Disable(); }
    void SetOpened(bool opened) { opened ? Open() : Close(); }
    void SetModal(bool modal);
    void SetOrder(int order);
    void SetId(const std::string& id);
    void SetPosition(float x, float y)
    {
        left_ = x;
        top_ = y;
    }
    void SetSize(float width, float height)
    {
        width_ = width;
        height_ = height;
    }
    void SetMouseHoldDelay(float seconds) { mouse_hold_delay_ = seconds; }

    void AttachToContainer(AWidgetContainer* container);
    void DetachFromContainer();
    // Empty when no shared pointer owns the widget.
    std::shared_ptr<AWidget> GetSharedPtr();

    const std::string& GetId() const { return id_; }
    // The file of the element the widget was read from (CXmlNode::GetFileName);
    // empty for a widget built in code.  Crash reports name it.
    const std::string& GetFileName() const { return file_name_; }
    int GetOrder() const { return order_; }
    KeyboardInputType GetOwnKeyboard() const { return keyboard_; }
    MouseInputType GetOwnMouse() const { return mouse_; }
    float GetLeft() const { return left_; }
    float GetTop() const { return top_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    int GetOpenState() const { return open_state_; }
    bool IsEnabled() const { return enabled_; }
    bool IsFocused() const { return focused_; }
    bool IsOwnModal() const { return modal_; }
    bool IsMouseOver() const { return mouse_over_; }
    float GetMouseHoldDelay() const { return mouse_hold_delay_; }
    AWidgetContainer* GetParent() const { return parent_; }

    // Design mode is not part of this engine.
    static void EnableDesignMode(bool) {}
    static bool IsDesignModeEnabled() { return false; }

protected:
    virtual bool DoMove(float& /*x*/, float& /*y*/) { return true; }
    virtual bool DoContains(float x, float y);
    virtual void DoAttach() {}
    virtual void DoDetach() {}
    virtual bool DoOpening() { return false; }
    virtual void DoOpen() {}
    virtual bool DoClosing() { return false; }
    virtual void DoClose() {}
    virtual void DoEnable() {}
    virtual void DoDisable() {}
    virtual void DoSetModal() {}
    virtual void DoGainFocus() {}
    virtual void DoLoseFocus() {}
    virtual void DoEnterMouse() {}
    virtual void DoLeaveMouse() {}
    virtual void DoHoldMouse() {}
    virtual void DoLoseLock() {}
    virtual void DoUseKeys() {}
    virtual void DoPressChar(unsigned /*character*/) {}
    virtual void DoExtraProcessKeyboard() {}
    virtual void DoPressMainButton() {}
    virtual void DoReleaseMainButton() {}
    virtual void DoPressOtherButton() {}
    virtual void DoReleaseOtherButton() {}
    virtual void DoScrollWheelButton(int /*delta*/) {}
    virtual void DoMoveMouse(const core::point2f& /*position*/, const core::vector2f& /*delta*/) {}
    virtual void DoExtraProcessMouse() {}
    virtual bool DoUpdate(float dt) = 0;
    virtual void DoPreRender() {}
    virtual void DoRender() = 0;
    virtual void DoPostRender() {}

    // The plain widget's versions, for containers that serve themselves.
    bool ProcessOwnKeyboard();
    bool ProcessOwnMouse();
    void SetMouseOverFlag(bool over) { mouse_over_ = over; }
    void SetFocusedFlag(bool focused) { focused_ = focused; }
    // For widgets that read their element without Load.
    void SetFileName(const std::string& file_name) { file_name_ = file_name; }

private:
    friend class AWidgetContainer;

    // Closing without a parent drops focus and hover; with one, tells it.
    void AfterClosed();

    std::string id_;
    int order_ = 0;
    KeyboardInputType keyboard_;
    MouseInputType mouse_;
    std::string file_name_;
    float left_ = 0.0f;
    float top_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    int open_state_;
    bool enabled_ = true;
    bool focused_ = false;
    bool modal_ = false;
    bool mouse_over_ = false;
    float mouse_hold_delay_ = 0.6f;
    AWidgetContainer* parent_ = nullptr;
};

using WidgetPtr = std::shared_ptr<AWidget>;

} // namespace velmo
