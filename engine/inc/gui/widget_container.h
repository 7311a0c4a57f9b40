// A widget that owns children: kept in ascending order (equal orders in the
// order of attachment), found by id, updated and drawn in list order, and
// served the keyboard and the mouse: the container tracks, among its own
// children, the modal one, the focused one, the one under the mouse, the one
// that holds the mouse lock (it took a press) and a focus to restore, and
// fires the hold event when the mouse rests on a child for its hold delay.
//
// Children may be attached and detached from inside any pass over them (an
// update, a render, an input step, ForEachWidget): the pass neither skips nor
// repeats a child, and a child stays alive until its own step returns.
#pragma once

#include "gui/widget.h"

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace velmo {

struct widget_order_less {
    bool operator()(const WidgetPtr& a, const WidgetPtr& b) const { return a->GetOrder() < b->GetOrder(); }
};

class AWidgetContainer : public AWidget {
public:
    AWidgetContainer(KeyboardInputType keyboard, MouseInputType mouse, int open_state);
    AWidgetContainer(const CXmlNode& node, KeyboardInputType keyboard, MouseInputType mouse, int open_state);
    ~AWidgetContainer() override;

    bool IsModal() const override { return IsOwnModal() || modal_child_ != nullptr; }
    KeyboardInputType WantKeyboard() const override { return keyboard_effective_; }
    MouseInputType WantMouse() const override { return mouse_effective_; }
    bool HasMouseLock() const override { return lock_holder_ != nullptr; }
    bool TestMouseOver(const core::point2f& p) override;
    bool Move(float x, float y) override;
    bool Update(float dt) override;
    void Render() override;
    bool ProcessKeyboard() override;
    bool ProcessMouse(float dt) override;
    void LoseFocus() override;
    void LeaveMouse() override;
    void LoseLock() override;
    void StoreFocus() override;
    bool Contains(float x, float y) override;

    void AddWidget(const WidgetPtr& widget);
    void RemoveWidget(AWidget* widget);
    void RemoveWidget(const std::string& id);
    void RemoveAllWidgets();
    // A missing id is a crash report naming the id, the container and the
    // file the container (or its nearest ancestor) was read from.
    WidgetPtr GetWidget(const std::string& id);
    template <class T>
    std::shared_ptr<T> GetWidget(const std::string& id);
    // The quiet lookup: empty when missing.
    WidgetPtr FindWidget(const std::string& id) const;
    void ForEachWidget(const std::function<void(const WidgetPtr&)>& visit);

    const std::vector<WidgetPtr>& GetWidgets() const { return children_; }
    AWidget* GetModalWidget() const { return modal_child_; }
    AWidget* GetFocusedWidget() const { return focused_child_; }
    AWidget* GetMouseOverWidget() const { return mouse_over_child_; }
    AWidget* GetLockHolder() const { return lock_holder_; }
    // 1 Tab (default), 2 Left/Right, 3 Up/Down, anything else none.
    void SetFocusNavigationKeys(int keys) { navigation_keys_ = keys; }
    int GetFocusNavigationKeys() const { return navigation_keys_; }

    // From the children.
    void OnWidgetGainFocus(AWidget* child);
    void OnWidgetLoseFocus(AWidget* child);
    void OnWidgetEnterMouse(AWidget* child);
    void OnWidgetLeaveMouse(AWidget* child);
    void OnWidgetHoldMouse(AWidget* child);
    void OnWidgetLoseLock(AWidget* child);
    void OnWidgetSetModal(AWidget* child);
    void OnWidgetOpening(AWidget* child);
    void OnWidgetOpen(AWidget* child);
    void OnWidgetClose(AWidget* child);
    void OnWidgetAttach(const WidgetPtr& child);
    void OnWidgetDetach(AWidget* child);
    void OnWidgetIdChange(AWidget* child, const std::string& old_id);
    void SortWidgets();

protected:
    virtual bool DoUpdateAfterWidgets(float /*dt*/) { return true; }
    virtual void DoRenderAfterWidgets() {}

    // The children's part of Update and Render, for containers that step or
    // draw their children in their own way; children may come and go meanwhile.
    void UpdateWidgets(float dt);
    void RenderWidgets(const std::function<void(const WidgetPtr&)>& render);
    // Render's pass over the children: each child's Render, in order.
    virtual void RenderChildren();

    void MoveFocus(int direction);
    void SetModalWidget(AWidget* child);
    void ReleaseModalWidget(AWidget* child);

private:
    // A running pass over the children; attaching and detaching move its
    // position so that it still points at the child being visited.
    struct Pass {
        std::ptrdiff_t position = -1;
        bool backwards = false;
        bool ended = false;
    };

    // Visits the children in list order (backwards when `backwards`), until
    // `visit` returns false; the pass ends early when RemoveAllWidgets runs.
    void Walk(bool backwards, const std::function<bool(const WidgetPtr&)>& visit);
    void RecomputeMaxima();
    void HoldCheck(float dt);
    std::ptrdiff_t IndexOf(const AWidget* child) const;

    std::vector<WidgetPtr> children_;
    std::map<std::string, WidgetPtr> by_id_;
    KeyboardInputType keyboard_children_ = KEYBOARD_NONE;
    MouseInputType mouse_children_ = MOUSE_NONE;
    KeyboardInputType keyboard_effective_;
    MouseInputType mouse_effective_;
    int navigation_keys_ = 1;
    bool removing_all_ = false;
    AWidget* modal_child_ = nullptr;
    AWidget* focused_child_ = nullptr;
    AWidget* mouse_over_child_ = nullptr;
    AWidget* lock_holder_ = nullptr;
    AWidget* stored_focus_ = nullptr;
    float hover_time_ = 0.0f;
    // Every pass running over the children, nested ones included.
    std::vector<Pass*> passes_;
};

// The crash report of GetWidget<T> for a child of another type.
void ReportWidgetCast(const AWidgetContainer& container, const std::string& id, const char* type);

template <class T>
std::shared_ptr<T> AWidgetContainer::GetWidget(const std::string& id)
{
    const WidgetPtr found = GetWidget(id);
    std::shared_ptr<T> widget = std::dynamic_pointer_cast<T>(found);
    if (found && !widget)
        ReportWidgetCast(*this, id, typeid(T).name());
    return widget;
}

} // namespace velmo
