/*
 * Base widget: position, size, XML attributes, open state and input wants, with transitions for
 * focus, mouse hover, hold, lock and opening or closing. Each transition changes its flag, calls a
 * virtual Do… hook and notifies the parent container, whose pointers to its focused, hovered,
 * locked and modal children stay in step that way. Opening and closing pass through OPENING or
 * CLOSING only when DoOpening or DoClosing returns true, and end through FinishOpening or
 * FinishClosing. Widgets are owned by shared pointers, and parent_ is a raw back-pointer.
 */
#include "gui/widget.h"

#include "core/handles.h"
#include "gui/widget_container.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/xml.h"

namespace velmo {

namespace {

bool any_button_pressed()
{
    return kernel_mouse.is_available() && kernel_mouse->IsAnyPressed();
}

} // namespace

// Returns the origin when there is no mouse service.
core::point2f AWidget::PointerPosition()
{
    if (!kernel_mouse.is_available())
        return {};
    return {static_cast<float>(kernel_mouse->GetPosX()), static_cast<float>(kernel_mouse->GetPosY())};
}

bool AWidget::PointerOn()
{
    return kernel_mouse.is_available() && Contains(PointerPosition());
}

AWidget::AWidget(KeyboardInputType keyboard, MouseInputType mouse, int open_state)
    : keyboard_(keyboard), mouse_(mouse), open_state_(open_state)
{
}

AWidget::AWidget(const CXmlNode& node, KeyboardInputType keyboard, MouseInputType mouse, int open_state)
    : AWidget(keyboard, mouse, open_state)
{
    Load(node, open_state);
}

// id_, order_, parent_, focus and hover are not copied. The enable_shared_from_this base copies no
// ownership, so a copy starts detached and unowned.
AWidget::AWidget(const AWidget& other)
    : IRunnable(other), std::enable_shared_from_this<AWidget>(other), keyboard_(other.keyboard_),
      mouse_(other.mouse_), file_name_(other.file_name_), left_(other.left_), top_(other.top_),
      width_(other.width_), height_(other.height_),
      open_state_(other.open_state_), enabled_(other.enabled_), modal_(other.modal_),
      mouse_hold_delay_(other.mouse_hold_delay_)
{
}

AWidget::~AWidget()
{
    // A parent drops its children before they die; this is for a widget
    // destroyed by other means while attached.
    if (parent_ != nullptr)
        parent_->OnWidgetDetach(this);
}

void AWidget::Load(const CXmlNode& node, int open_state)
{
    if (!node.IsValid())
        return;
    id_ = node.GetString("id", "");
    file_name_ = node.GetFileName();
    order_ = node.GetInt("order", 0);
    left_ = node.GetFloat("left", 0.0f);
    top_ = node.GetFloat("top", 0.0f);
    width_ = node.GetFloat("width", 0.0f);
    height_ = node.GetFloat("height", 0.0f);
    enabled_ = node.GetBool("enabled", true);
    modal_ = node.GetBool("modal", false);
    mouse_hold_delay_ = node.GetFloat("mouse_hold_delay", 0.6f);
    // "visible" overrides the open_state argument. When it is missing, the widget is OPENED only
    // if the argument was OPENED, so OPENING or CLOSING become CLOSED. An invalid node changes
    // nothing.
    open_state_ = node.GetBool("visible", open_state == OPENED) ? OPENED : CLOSED;
}

// The keyboard goes first, then hover and focus, then the mouse. A press while over the widget
// gains focus, and a press elsewhere loses it. A widget holding the mouse lock still gets mouse
// events with the pointer outside.
void AWidget::ProcessInput(float dt)
{
    if (!IsActive())
        return;
    if (WantKeyboard() > KEYBOARD_NONE)
        ProcessKeyboard();
    if (WantMouse() == MOUSE_NONE)
        return;
    const core::point2f position = PointerPosition();
    if (TestMouseOver(position)) {
        if (!mouse_over_)
            EnterMouse();
        if (mouse_over_ && !focused_ && any_button_pressed())
            GainFocus();
        ProcessMouse(dt);
    } else {
        if (mouse_over_)
            LeaveMouse();
        if (!mouse_over_ && focused_ && any_button_pressed())
            LoseFocus();
        if (HasMouseLock())
            ProcessMouse(dt);
    }
}

bool AWidget::IsActiveWithParents() const
{
    return IsActive() && (parent_ == nullptr || parent_->IsActiveWithParents());
}

bool AWidget::DoContains(float x, float y)
{
    // Edges count as inside: a 10x10 widget at (0, 0) contains (10, 10).
    return x >= left_ && x <= left_ + width_ && y >= top_ && y <= top_ + height_;
}

bool AWidget::TestMouseOver(const core::point2f& p)
{
    // Widgets that are opening or closing are never under the mouse.
    return open_state_ == OPENED && Contains(p);
}

bool AWidget::Move(float x, float y)
{
    if (x == left_ && y == top_)
        return true;
    // DoMove takes x and y by reference and may change them or refuse. The position stored is what
    // DoMove leaves.
    if (!DoMove(x, y))
        return false;
    left_ = x;
    top_ = y;
    return true;
}

bool AWidget::ProcessKeyboard()
{
    return ProcessOwnKeyboard();
}

bool AWidget::ProcessOwnKeyboard()
{
    if (!IsActive() || keyboard_ == KEYBOARD_NONE)
        return false;
    DoUseKeys();
    // Characters reach only a focused widget. The loop drains the queue until PopChar returns 0.
    if (focused_ && kernel_keyboard.is_available() && kernel_keyboard->HasChars())
        while (const std::uint32_t c = kernel_keyboard->PopChar())
            DoPressChar(c);
    DoExtraProcessKeyboard();
    return true;
}

bool AWidget::ProcessMouse(float /*dt*/)
{
    return ProcessOwnMouse();
}

bool AWidget::ProcessOwnMouse()
{
    if (!IsActive() || mouse_ == MOUSE_NONE)
        return false;
    // Without a mouse service, the call counts as handled but sends no events.
    if (!kernel_mouse.is_available())
        return true;
    IMouse& mouse = *kernel_mouse;
    // For each button, a press wins over a release in the same frame.
    if (mouse.IsPressed(MB_LEFT))
        DoPressMainButton();
    else if (mouse.IsReleased(MB_LEFT))
        DoReleaseMainButton();
    if (mouse.IsPressed(MB_RIGHT))
        DoPressOtherButton();
    else if (mouse.IsReleased(MB_RIGHT))
        DoReleaseOtherButton();
    if (const int wheel = mouse.GetDeltaScroll())
        DoScrollWheelButton(wheel);
    int dx = 0;
    int dy = 0;
    mouse.GetDelta(dx, dy);
    if (dx != 0 || dy != 0)
        DoMoveMouse(PointerPosition(), core::vector2f(static_cast<float>(dx), static_cast<float>(dy)));
    DoExtraProcessMouse();
    return true;
}

void AWidget::GainFocus()
{
    LogTrace("%s->AWidget::GainFocus()", id_.c_str());
    // Only an active KEYBOARD_FOCUSABLE widget can take focus. The parent is told before
    // DoGainFocus, so it takes focus from the previous child first.
    if (focused_ || WantKeyboard() != KEYBOARD_FOCUSABLE || !IsActive())
        return;
    focused_ = true;
    if (parent_ != nullptr)
        parent_->OnWidgetGainFocus(this);
    DoGainFocus();
}

void AWidget::LoseFocus()
{
    LogTrace("%s->AWidget::LoseFocus()", id_.c_str());
    if (!focused_)
        return;
    // The reverse of GainFocus: the hook runs first, then the parent clears its pointer.
    focused_ = false;
    DoLoseFocus();
    if (parent_ != nullptr)
        parent_->OnWidgetLoseFocus(this);
}

void AWidget::EnterMouse()
{
    LogTrace("%s->AWidget::EnterMouse()", id_.c_str());
    if (mouse_over_ || WantMouse() == MOUSE_NONE || !IsActive())
        return;
    mouse_over_ = true;
    if (parent_ != nullptr)
        parent_->OnWidgetEnterMouse(this);
    DoEnterMouse();
}

void AWidget::LeaveMouse()
{
    LogTrace("%s->AWidget::LeaveMouse()", id_.c_str());
    if (!mouse_over_)
        return;
    mouse_over_ = false;
    DoLeaveMouse();
    if (parent_ != nullptr)
        parent_->OnWidgetLeaveMouse(this);
}

void AWidget::HoldMouse()
{
    LogTrace("%s->AWidget::HoldMouse()", id_.c_str());
    // Holding is only reported while the mouse is over the widget.
    if (!mouse_over_)
        return;
    DoHoldMouse();
    if (parent_ != nullptr)
        parent_->OnWidgetHoldMouse(this);
}

void AWidget::LoseLock()
{
    LogTrace("%s->AWidget::LoseLock()", id_.c_str());
    // A top-level widget always runs its hook. An attached one reacts only if it is its parent's
    // lock holder.
    if (parent_ == nullptr) {
        DoLoseLock();
        return;
    }
    if (parent_->GetLockHolder() != this)
        return;
    DoLoseLock();
    parent_->OnWidgetLoseLock(this);
}

bool AWidget::Update(float dt)
{
    return open_state_ != CLOSED && DoUpdate(dt);
}

void AWidget::Render()
{
    if (open_state_ == CLOSED)
        return;
    DoPreRender();
    // DoPreRender can end a closing and set CLOSED, and then nothing is drawn.
    if (open_state_ == CLOSED)
        return;
    DoRender();
    DoPostRender();
}

void AWidget::Open()
{
    // Opening is allowed from CLOSED and from CLOSING, so a closing widget can reopen.
    if (open_state_ != CLOSED && open_state_ != CLOSING)
        return;
    open_state_ = DoOpening() ? OPENING : OPENED;
    DoOpen();
    if (parent_ != nullptr) {
        if (open_state_ == OPENING)
            parent_->OnWidgetOpening(this);
        else
            parent_->OnWidgetOpen(this);
    }
}

void AWidget::OpenImmediately()
{
    // Skips DoOpening. From OPENING it jumps to OPENED and runs DoOpen again.
    if (open_state_ == OPENED)
        return;
    open_state_ = OPENED;
    DoOpen();
    if (parent_ != nullptr)
        parent_->OnWidgetOpen(this);
}

void AWidget::FinishOpening()
{
    if (open_state_ != OPENING)
        return;
    open_state_ = OPENED;
    if (parent_ != nullptr)
        parent_->OnWidgetOpen(this);
}

void AWidget::Close()
{
    // Only an open widget closes, so a widget still opening is left as it is. With an animation
    // and a parent, focus is stored now and the parent is told in FinishClosing. Otherwise
    // AfterClosed runs.
    if (open_state_ != OPENED)
        return;
    open_state_ = DoClosing() ? CLOSING : CLOSED;
    DoClose();
    if (open_state_ == CLOSING && parent_ != nullptr)
        StoreFocus();
    else
        AfterClosed();
}

void AWidget::CloseImmediately()
{
    // Works from OPENING and CLOSING too, and never calls DoClosing.
    if (open_state_ == CLOSED)
        return;
    open_state_ = CLOSED;
    DoClose();
    AfterClosed();
}

void AWidget::FinishClosing()
{
    if (open_state_ != CLOSING)
        return;
    open_state_ = CLOSED;
    if (parent_ != nullptr)
        parent_->OnWidgetClose(this);
}

void AWidget::AfterClosed()
{
    // Reached when the widget is CLOSED, or CLOSING with no parent. An attached widget leaves the
    // rest to its parent. A detached one drops its own focus and hover.
    if (parent_ != nullptr) {
        if (open_state_ == CLOSED)
            parent_->OnWidgetClose(this);
        return;
    }
    if (focused_)
        LoseFocus();
    if (mouse_over_)
        LeaveMouse();
}

void AWidget::Enable()
{
    if (enabled_)
        return;
    enabled_ = true;
    DoEnable();
}

void AWidget::Disable()
{
    if (!enabled_)
        return;
    enabled_ = false;
    DoDisable();
    // Only a top-level widget drops focus and hover here. An attached one keeps them in this call.
    if (parent_ == nullptr) {
        if (focused_)
            LoseFocus();
        if (mouse_over_)
            LeaveMouse();
    }
}

void AWidget::SetModal(bool modal)
{
    if (modal == modal_)
        return;
    modal_ = modal;
    // The order is mirrored: when becoming modal the parent is told before the hook, and when
    // leaving it after the hook.
    if (modal) {
        if (parent_ != nullptr)
            parent_->OnWidgetSetModal(this);
        DoSetModal();
    } else {
        DoSetModal();
        if (parent_ != nullptr)
            parent_->OnWidgetSetModal(this);
    }
}

void AWidget::SetOrder(int order)
{
    order_ = order;
    // Re-sorts the siblings so the new order takes effect in the parent.
    if (parent_ != nullptr)
        parent_->SortWidgets();
}

void AWidget::SetId(const std::string& id)
{
    const std::string old_id = id_;
    id_ = id;
    // The old id is passed so the parent can re-key its id map.
    if (parent_ != nullptr)
        parent_->OnWidgetIdChange(this, old_id);
}

void AWidget::AttachToContainer(AWidgetContainer* container)
{
    LogTrace("%s->AWidget::AttachToContainer()", id_.c_str());
    if (container == parent_)
        return;
    // Keeps the widget alive while it moves from one parent to the other.
    const WidgetPtr self = container != nullptr ? shared_from_this() : GetSharedPtr();
    if (parent_ != nullptr) {
        // Leaving an old parent goes through its bookkeeping. A widget without a parent drops its
        // own focus and hover instead.
        DetachFromContainer();
    } else {
        if (focused_)
            LoseFocus();
        if (mouse_over_)
            LeaveMouse();
    }
    parent_ = container;
    if (container != nullptr)
        container->OnWidgetAttach(self);
    DoAttach();
}

void AWidget::DetachFromContainer()
{
    LogTrace("%s->AWidget::DetachFromContainer()", id_.c_str());
    if (parent_ == nullptr)
        return;
    const WidgetPtr self = shared_from_this();
    // The parent is told while parent_ is still set, so the child's LoseFocus and LeaveMouse calls
    // during detaching still reach it.
    parent_->OnWidgetDetach(this);
    parent_ = nullptr;
    DoDetach();
}

WidgetPtr AWidget::GetSharedPtr()
{
    // Empty when the widget is not owned by a shared pointer.
    return weak_from_this().lock();
}

} // namespace velmo
