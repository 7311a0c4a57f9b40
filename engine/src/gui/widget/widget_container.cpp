/*
 * Keeps children sorted for drawing, a map from id to child, and pointers to the focused, hovered,
 * lock-holding, modal and stored-focus child, and routes keyboard and mouse input through them.
 * Children report their transitions through the OnWidget… calls, and the modal role passes up
 * through the parents. The highest keyboard and mouse wants of the children are cached, and mixed
 * with the container's own wants into the effective values. Walk visits children by index and
 * registers a Pass, so that widgets attached or detached during a visit shift its position instead
 * of being skipped or visited twice.
 */
#include "gui/widget_container.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/input.h"
#include "kernel/log.h"

#include <algorithm>

namespace velmo {

namespace {

// Input helpers report false when the service is missing.
bool any_button_pressed()
{
    return kernel_mouse.is_available() && kernel_mouse->IsAnyPressed();
}

bool any_button_held()
{
    return kernel_mouse.is_available() && kernel_mouse->IsAnyHeld();
}

bool key_pressed(int key)
{
    return kernel_keyboard.is_available() && kernel_keyboard->IsPressed(key);
}

template <class T>
T higher(T a, T b)
{
    // Relies on the input enums being ordered so that a larger value wants more. RecomputeMaxima
    // treats KEYBOARD_FOCUSABLE and MOUSE_TAKES as the top values.
    return a > b ? a : b;
}

// The file a report about the container's children names: the container's
// own, else (for one built in code) that of its nearest ancestor read from
// a file.
std::string origin_of(const AWidget& container)
{
    for (const AWidget* widget = &container; widget != nullptr; widget = widget->GetParent()) {
        if (!widget->GetFileName().empty())
            return core::format_string(" (file '%s')", widget->GetFileName().c_str());
    }
    return " (no file)";
}

} // namespace

void ReportWidgetCast(const AWidgetContainer& container, const std::string& id, const char* type)
{
    // Reported as a crash, and names the file the container or its nearest ancestor came from.
    core::report_assert(core::assert_kind::crash, false, __FILE__, __LINE__,
                        core::format_string("Widget '%s' can't be cast to type '%s'!", id.c_str(), type) +
                            origin_of(container));
}

AWidgetContainer::AWidgetContainer(KeyboardInputType keyboard, MouseInputType mouse, int open_state)
    : AWidget(keyboard, mouse, open_state), keyboard_effective_(keyboard), mouse_effective_(mouse)
{
}

AWidgetContainer::AWidgetContainer(const CXmlNode& node, KeyboardInputType keyboard, MouseInputType mouse,
                                   int open_state)
    : AWidget(node, keyboard, mouse, open_state), keyboard_effective_(keyboard), mouse_effective_(mouse)
{
}

AWidgetContainer::~AWidgetContainer()
{
    LogTrace("%s->AWidgetContainer::Destructor()", GetId().c_str());
    // Detaching here clears each child's parent_ before the container is gone.
    if (!children_.empty())
        RemoveAllWidgets();
}

std::ptrdiff_t AWidgetContainer::IndexOf(const AWidget* child) const
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<std::ptrdiff_t>(i);
    // A linear search, returning -1 for a widget that is not a child.
    return -1;
}

void AWidgetContainer::Walk(bool backwards, const std::function<bool(const WidgetPtr&)>& visit)
{
    Pass pass;
    pass.backwards = backwards;
    // A backward walk starts at the last child. An empty list starts at -1 and visits nothing.
    pass.position = backwards ? static_cast<std::ptrdiff_t>(children_.size()) - 1 : 0;
    // The pass leaves the list however the walk ends: a crash report thrown
    // by a child must not leave a pointer into this frame behind.
    struct Registration {
        std::vector<Pass*>& passes;
        Pass* pass;
        Registration(std::vector<Pass*>& list, Pass* p) : passes(list), pass(p) { passes.push_back(pass); }
        ~Registration() { passes.erase(std::find(passes.begin(), passes.end(), pass)); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
    } registration(passes_, &pass);
    // The walk stops when a visit returns false, when RemoveAllWidgets ends the pass, or when the
    // position leaves the list.
    while (!pass.ended && pass.position >= 0 && pass.position < static_cast<std::ptrdiff_t>(children_.size())) {
        // The copy keeps the child alive through its own step.
        const WidgetPtr child = children_[static_cast<std::size_t>(pass.position)];
        if (!visit(child))
            break;
        pass.position += backwards ? -1 : 1;
    }
}

void AWidgetContainer::AddWidget(const WidgetPtr& widget)
{
    // A null widget is ignored. A widget attached elsewhere first detaches from its old parent.
    if (widget)
        widget->AttachToContainer(this);
}

void AWidgetContainer::RemoveWidget(AWidget* widget)
{
    // Widgets of other containers are left alone.
    if (widget != nullptr && widget->GetParent() == this)
        widget->DetachFromContainer();
}

void AWidgetContainer::RemoveWidget(const std::string& id)
{
    const WidgetPtr widget = FindWidget(id);
    // An unknown id finds nothing, and nothing is removed.
    RemoveWidget(widget.get());
}

void AWidgetContainer::RemoveAllWidgets()
{
    if (children_.empty())
        return;
    // removing_all_ makes each child's OnWidgetDetach return early, and all bookkeeping is reset
    // once below. Running walks are ended because the list they index is going away.
    removing_all_ = true;
    for (Pass* pass : passes_)
        pass->ended = true;
    // Detached from a copy: the children stay alive until the end.
    const std::vector<WidgetPtr> children = children_;
    for (const WidgetPtr& child : children)
        child->DetachFromContainer();
    modal_child_ = nullptr;
    // Each pointer is cleared before its widget is told. The children are already detached, so
    // they no longer report back here.
    if (focused_child_ != nullptr) {
        AWidget* focused = focused_child_;
        focused_child_ = nullptr;
        focused->LoseFocus();
    }
    if (lock_holder_ != nullptr) {
        AWidget* holder = lock_holder_;
        lock_holder_ = nullptr;
        holder->LoseLock();
    }
    if (mouse_over_child_ != nullptr) {
        AWidget* over = mouse_over_child_;
        mouse_over_child_ = nullptr;
        over->LeaveMouse();
    }
    stored_focus_ = nullptr;
    hover_time_ = 0.0f;
    keyboard_children_ = KEYBOARD_NONE;
    mouse_children_ = MOUSE_NONE;
    // With no children left, the effective wants fall back to the container's own.
    keyboard_effective_ = GetOwnKeyboard();
    mouse_effective_ = GetOwnMouse();
    children_.clear();
    by_id_.clear();
    removing_all_ = false;
}

WidgetPtr AWidgetContainer::GetWidget(const std::string& id)
{
    WidgetPtr widget = FindWidget(id);
    // Unlike FindWidget, a missing id is reported as a crash.
    if (!widget)
        core::report_assert(core::assert_kind::crash, false, __FILE__, __LINE__,
                            core::format_string("Widget '%s' not found in container '%s'!", id.c_str(),
                                                GetId().c_str()) +
                                origin_of(*this));
    return widget;
}

WidgetPtr AWidgetContainer::FindWidget(const std::string& id) const
{
    auto it = by_id_.find(id);
    // Only children with a non-empty id are in the map. For a repeated id, the first child
    // attached keeps the entry.
    return it != by_id_.end() ? it->second : WidgetPtr();
}

void AWidgetContainer::ForEachWidget(const std::function<void(const WidgetPtr&)>& visit)
{
    Walk(false, [&](const WidgetPtr& child) {
        visit(child);
        return true;
    });
}

void AWidgetContainer::OnWidgetAttach(const WidgetPtr& child)
{
    std::size_t at = children_.size();
    // A child whose order is greater than the last child's is appended without a search. For
    // orders [0, 5] and a new 7, at is 2. Otherwise upper_bound places it after the children that
    // do not sort after it.
    if (!children_.empty() && children_.back()->GetOrder() >= child->GetOrder())
        at = static_cast<std::size_t>(
            std::upper_bound(children_.begin(), children_.end(), child, widget_order_less()) - children_.begin());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), child);
    // An insert at or before a pass's position moves that position up, so the pass stays on the
    // same child. For a forward pass at 2 and an insert at 1, the position becomes 3.
    for (Pass* pass : passes_)
        if (static_cast<std::ptrdiff_t>(at) <= pass->position)
            ++pass->position;
    if (!child->GetId().empty())
        by_id_.emplace(child->GetId(), child);
    // Attaching can only raise the cached wants, so the maxima grow without a full scan.
    keyboard_children_ = higher(keyboard_children_, child->WantKeyboard());
    keyboard_effective_ = higher(keyboard_effective_, keyboard_children_);
    mouse_children_ = higher(mouse_children_, child->WantMouse());
    mouse_effective_ = higher(mouse_effective_, mouse_children_);
    // A modal child attached while not closed takes the modal role at once.
    if (child->IsModal() && child->GetOpenState() != CLOSED)
        SetModalWidget(child.get());
}

void AWidgetContainer::RecomputeMaxima()
{
    keyboard_children_ = KEYBOARD_NONE;
    mouse_children_ = MOUSE_NONE;
    for (const WidgetPtr& child : children_) {
        keyboard_children_ = higher(keyboard_children_, child->WantKeyboard());
        mouse_children_ = higher(mouse_children_, child->WantMouse());
        // Both values are at their top, so no later child can raise them.
        if (keyboard_children_ == KEYBOARD_FOCUSABLE && mouse_children_ == MOUSE_TAKES)
            break;
    }
    keyboard_effective_ = higher(GetOwnKeyboard(), keyboard_children_);
    mouse_effective_ = higher(GetOwnMouse(), mouse_children_);
}

void AWidgetContainer::OnWidgetDetach(AWidget* child)
{
    if (removing_all_)
        return;
    const std::ptrdiff_t index = IndexOf(child);
    if (index < 0)
        return;
    // Alive until the bookkeeping is done.
    const WidgetPtr keep = children_[static_cast<std::size_t>(index)];
    ReleaseModalWidget(child);
    // The maxima are recomputed only if the leaving child held one of them. It is taken out of the
    // list for the scan and put back, because MoveFocus below still needs it at its index.
    if ((child->WantKeyboard() == keyboard_children_ && keyboard_children_ > KEYBOARD_NONE) ||
        (child->WantMouse() == mouse_children_ && mouse_children_ > MOUSE_NONE)) {
        children_.erase(children_.begin() + index);
        RecomputeMaxima();
        children_.insert(children_.begin() + index, keep);
    }
    if (focused_child_ == child) {
        // Focus moves to the next focusable child. If none is found, the child drops focus itself,
        // and the pointer is cleared if it still points to the child.
        MoveFocus(+1);
        if (focused_child_ == child)
            child->LoseFocus();
        if (focused_child_ == child)
            focused_child_ = nullptr;
    }
    if (mouse_over_child_ == child)
        child->LeaveMouse();
    if (lock_holder_ == child)
        child->LoseLock();
    if (stored_focus_ == child)
        stored_focus_ = nullptr;
    if (mouse_over_child_ == child)
        mouse_over_child_ = nullptr;
    if (lock_holder_ == child)
        lock_holder_ = nullptr;

    // The index is looked up again in case the calls above changed the list.
    const std::ptrdiff_t at = IndexOf(child);
    if (at >= 0) {
        children_.erase(children_.begin() + at);
        // A removal at or before the visited child moves the pass back by
        // one; a forward pass then goes on with the child that followed, a
        // backward pass with the one before.
        for (Pass* pass : passes_)
            if (at < pass->position || (at == pass->position && !pass->backwards))
                --pass->position;
    }
    if (!child->GetId().empty()) {
        auto it = by_id_.find(child->GetId());
        if (it != by_id_.end())
            by_id_.erase(it);
    }
}

void AWidgetContainer::OnWidgetIdChange(AWidget* child, const std::string& old_id)
{
    const std::ptrdiff_t index = IndexOf(child);
    // The old key is removed, and the new one is added only for a child of this container with a
    // non-empty id.
    if (!old_id.empty())
        by_id_.erase(old_id);
    if (index >= 0 && !child->GetId().empty())
        by_id_.emplace(child->GetId(), children_[static_cast<std::size_t>(index)]);
}

void AWidgetContainer::SortWidgets()
{
    // stable_sort keeps children of equal order in their current order.
    std::stable_sort(children_.begin(), children_.end(), widget_order_less());
}

bool AWidgetContainer::Move(float x, float y)
{
    if (!DoMove(x, y))
        return false;
    // DoMove may adjust x and y. Children move by the change of the container's position. A
    // container at (10, 10) moved to (30, 15) moves a child at (12, 20) to (32, 25). The loop runs
    // over a copy of the list.
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    for (const WidgetPtr& child : std::vector<WidgetPtr>(children_))
        child->Move(child->GetLeft() + dx, child->GetTop() + dy);
    SetPosition(x, y);
    return true;
}

bool AWidgetContainer::Contains(float x, float y)
{
    // Children may lie outside the container, so any child that is not closed extends its area.
    if (ContainsBySelf(x, y))
        return true;
    for (const WidgetPtr& child : children_)
        if (child->GetOpenState() != CLOSED && child->Contains(x, y))
            return true;
    return false;
}

bool AWidgetContainer::TestMouseOver(const core::point2f& p)
{
    if (!IsActive())
        return false;
    // A modal container takes the mouse wherever the pointer is.
    if (IsModal() || ContainsBySelf(p))
        return true;
    for (const WidgetPtr& child : children_)
        if (child->TestMouseOver(p))
            return true;
    return false;
}

bool AWidgetContainer::Update(float dt)
{
    // If DoUpdate fails, the children are not updated. Otherwise the result comes from
    // DoUpdateAfterWidgets.
    if (GetOpenState() == CLOSED || !DoUpdate(dt))
        return false;
    UpdateWidgets(dt);
    return DoUpdateAfterWidgets(dt);
}

void AWidgetContainer::UpdateWidgets(float dt)
{
    Walk(false, [dt](const WidgetPtr& child) {
        child->Update(dt);
        return true;
    });
}

void AWidgetContainer::RenderChildren()
{
    RenderWidgets([](const WidgetPtr& child) { child->Render(); });
}

void AWidgetContainer::RenderWidgets(const std::function<void(const WidgetPtr&)>& render)
{
    Walk(false, [&render](const WidgetPtr& child) {
        render(child);
        return true;
    });
}

void AWidgetContainer::Render()
{
    if (GetOpenState() == CLOSED)
        return;
    DoPreRender();
    // DoPreRender may close the container, and then nothing is drawn.
    if (GetOpenState() == CLOSED)
        return;
    DoRender();
    RenderChildren();
    DoRenderAfterWidgets();
    DoPostRender();
}

void AWidgetContainer::MoveFocus(int direction)
{
    if (direction == 0)
        return;
    const auto candidate = [](const WidgetPtr& w) {
        return w->WantKeyboard() == KEYBOARD_FOCUSABLE && w->IsActive();
    };
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(children_.size());
    const std::ptrdiff_t current = focused_child_ != nullptr ? IndexOf(focused_child_) : -1;
    AWidget* found = nullptr;
    // Wraps around from the focused child. With 4 children, focus at 3 and direction +1, it tries
    // 0, 1 and 2, and stops on reaching 3. With no focus it scans from the first child forward, or
    // from the last child back.
    for (std::ptrdiff_t step = 1; step <= n && found == nullptr; ++step) {
        std::ptrdiff_t i;
        if (current >= 0)
            i = ((current + direction * step) % n + n) % n;
        else
            i = direction > 0 ? step - 1 : n - step;
        if (i == current)
            break;
        if (candidate(children_[static_cast<std::size_t>(i)]))
            found = children_[static_cast<std::size_t>(i)].get();
    }
    // If no other candidate is found, focus stays on the current child when it is active, and is
    // cleared otherwise.
    if (found == nullptr)
        found = focused_child_ != nullptr && focused_child_->IsActive() ? focused_child_ : nullptr;
    if (found == focused_child_)
        return;
    if (focused_child_ != nullptr)
        focused_child_->LoseFocus();
    if (found != nullptr)
        found->GainFocus();
}

bool AWidgetContainer::ProcessKeyboard()
{
    // A modal child gets all keys, and gains focus first if it can take it. Nothing else is tried,
    // even when it does not use them.
    if (modal_child_ != nullptr) {
        AWidget* modal = modal_child_;
        if (!modal->IsActive())
            return false;
        if (focused_child_ != modal && modal->WantKeyboard() == KEYBOARD_FOCUSABLE)
            modal->GainFocus();
        return modal->WantKeyboard() > KEYBOARD_NONE ? modal->ProcessKeyboard() : false;
    }
    // Focus stored when a modal or closing child took over is given back once, on the first
    // keyboard pass after.
    if (stored_focus_ != nullptr) {
        AWidget* stored = stored_focus_;
        stored_focus_ = nullptr;
        if (stored->IsActive())
            stored->GainFocus();
    }
    if (keyboard_children_ == KEYBOARD_FOCUSABLE) {
        // 1 is Tab (with Shift going backward), 2 is Left and Right, 3 is Up and Down. Any other
        // value turns navigation off.
        switch (navigation_keys_) {
        case 1:
            if (key_pressed(KEY_TAB))
                MoveFocus(key_pressed(KEY_SHIFT) ? -1 : +1);
            break;
        case 2:
            if (key_pressed(KEY_LEFT))
                MoveFocus(-1);
            else if (key_pressed(KEY_RIGHT))
                MoveFocus(+1);
            break;
        case 3:
            if (key_pressed(KEY_UP))
                MoveFocus(-1);
            else if (key_pressed(KEY_DOWN))
                MoveFocus(+1);
            break;
        default:
            break;
        }
    }
    if (focused_child_ != nullptr) {
        if (!focused_child_->IsActive())
            MoveFocus(+1);
        if (focused_child_ != nullptr) {
            const WidgetPtr focused = focused_child_->GetSharedPtr();
            // A focused child's result is returned as it is, so other children and the container
            // itself get no keys while a child has focus.
            return focused->ProcessKeyboard();
        }
    }
    if (keyboard_children_ > KEYBOARD_NONE) {
        bool taken = false;
        // Without focus, the KEYBOARD_KEYS children are offered the keys from the last child back,
        // until one takes them.
        Walk(true, [&taken](const WidgetPtr& child) {
            taken = child->WantKeyboard() == KEYBOARD_KEYS && child->IsActive() && child->ProcessKeyboard();
            return !taken;
        });
        if (taken)
            return true;
    }
    return GetOwnKeyboard() > KEYBOARD_NONE ? ProcessOwnKeyboard() : false;
}

void AWidgetContainer::HoldCheck(float dt)
{
    // With the default delay of 0.6 and frames of 0.25, the hover time runs 0.25, 0.5, 0.75, and
    // HoldMouse fires on the third frame only. The time is reset whenever the hovered child
    // changes.
    const float before = hover_time_;
    hover_time_ += dt;
    if (mouse_over_child_ == nullptr)
        return;
    // Once, on the frame the hover time reaches the delay (exactly too).
    const float delay = mouse_over_child_->GetMouseHoldDelay();
    if (before < delay && hover_time_ >= delay)
        mouse_over_child_->HoldMouse();
}

bool AWidgetContainer::ProcessMouse(float dt)
{
    const core::point2f position = AWidget::PointerPosition();

    // An active lock holder gets all mouse input, even with the pointer outside. A press outside
    // ends the lock, and so does letting go of every button after its turn.
    if (lock_holder_ != nullptr && lock_holder_->IsActive()) {
        const WidgetPtr holder = lock_holder_->GetSharedPtr();
        const bool over = holder->TestMouseOver(position);
        if (over) {
            if (mouse_over_child_ != holder.get())
                holder->EnterMouse();
        } else if (mouse_over_child_ == holder.get()) {
            holder->LeaveMouse();
        }
        if (any_button_pressed() && !over)
            holder->LoseLock();
        if (lock_holder_ == nullptr)
            return true;
        const bool result = holder->ProcessMouse(dt);
        if (lock_holder_ != nullptr && !any_button_held())
            lock_holder_->LoseLock();
        return result;
    }
    // A lock holder that is no longer active is dropped.
    if (lock_holder_ != nullptr) {
        const WidgetPtr holder = lock_holder_->GetSharedPtr();
        if (mouse_over_child_ == holder.get())
            holder->LeaveMouse();
        holder->LoseLock();
        lock_holder_ = nullptr;
    }

    // While a modal child exists, only it gets the mouse. With the pointer off it, hover is
    // cleared and the container itself gets nothing.
    if (modal_child_ != nullptr) {
        const WidgetPtr modal = modal_child_->GetSharedPtr();
        if (modal->WantMouse() > MOUSE_NONE && modal->TestMouseOver(position) && modal->IsActive()) {
            if (mouse_over_child_ != modal.get())
                modal->EnterMouse();
            if (any_button_pressed())
                lock_holder_ = modal.get();
            HoldCheck(dt);
            return modal->ProcessMouse(dt);
        }
        if (mouse_over_child_ != nullptr)
            mouse_over_child_->LeaveMouse();
        return false;
    }

    WidgetPtr served;
    // The last child under the pointer wins. One that is inactive or not MOUSE_TAKES still stops
    // the walk, so children beneath it get nothing.
    Walk(true, [&](const WidgetPtr& child) {
        if (!child->TestMouseOver(position))
            return true;
        if (!child->IsActive() || child->WantMouse() != MOUSE_TAKES)
            return false;
        served = child;
        if (mouse_over_child_ != child.get()) {
            if (mouse_over_child_ != nullptr)
                mouse_over_child_->LeaveMouse();
            child->EnterMouse();
        }
        // A press locks the mouse to the hovered child. Focus moves to it when it wants the
        // keyboard, and a KEYBOARD_KEYS child takes focus from others without gaining focus
        // itself.
        if (any_button_pressed()) {
            if (lock_holder_ != nullptr && lock_holder_ != mouse_over_child_)
                lock_holder_->LoseLock();
            lock_holder_ = mouse_over_child_;
            if (mouse_over_child_ != nullptr && focused_child_ != mouse_over_child_ &&
                mouse_over_child_->WantKeyboard() > KEYBOARD_NONE) {
                if (focused_child_ != nullptr)
                    focused_child_->LoseFocus();
                if (mouse_over_child_->WantKeyboard() == KEYBOARD_FOCUSABLE)
                    mouse_over_child_->GainFocus();
            }
        }
        HoldCheck(dt);
        return false;
    });
    if (served)
        return served->ProcessMouse(dt);

    if (mouse_over_child_ != nullptr)
        mouse_over_child_->LeaveMouse();
    // The container's own mouse handling runs only when it is modal itself, or open, enabled and
    // under the pointer.
    if (GetOwnMouse() > MOUSE_NONE &&
        (IsOwnModal() || (GetOpenState() == OPENED && ContainsBySelf(position) && IsEnabled())))
        return ProcessOwnMouse();
    return false;
}

void AWidgetContainer::LoseFocus()
{
    LogTrace("%s->AWidgetContainer::LoseFocus()", GetId().c_str());
    if (!IsFocused())
        return;
    // The focused child loses focus first, so focus leaves from the deepest widget up.
    if (focused_child_ != nullptr)
        focused_child_->LoseFocus();
    AWidget::LoseFocus();
}

void AWidgetContainer::LeaveMouse()
{
    LogTrace("%s->AWidgetContainer::LeaveMouse()", GetId().c_str());
    if (!IsMouseOver())
        return;
    if (mouse_over_child_ != nullptr)
        mouse_over_child_->LeaveMouse();
    AWidget::LeaveMouse();
}

void AWidgetContainer::LoseLock()
{
    LogTrace("%s->AWidgetContainer::LoseLock()", GetId().c_str());
    // A child holding the lock is told first. Its OnWidgetLoseLock clears lock_holder_ and calls
    // this method again, which then runs the hook and tells the parent, so the lock unwinds from
    // the innermost holder outward.
    if (lock_holder_ != nullptr) {
        lock_holder_->LoseLock();
        return;
    }
    DoLoseLock();
    if (GetParent() != nullptr)
        GetParent()->OnWidgetLoseLock(this);
}

void AWidgetContainer::StoreFocus()
{
    LogTrace("%s->AWidgetContainer::StoreFocus()", GetId().c_str());
    if (focused_child_ == nullptr)
        return;
    // A focus stored earlier is kept. Each level down stores its own, to be given back by
    // ProcessKeyboard.
    if (stored_focus_ == nullptr)
        stored_focus_ = focused_child_;
    focused_child_->StoreFocus();
}

void AWidgetContainer::OnWidgetGainFocus(AWidget* child)
{
    LogTrace("%s->OnWidgetGainFocus(%s)", GetId().c_str(), child->GetId().c_str());
    // The previous focused child loses focus, and the container then takes focus in its own
    // parent, so focus follows the whole chain up.
    if (focused_child_ != nullptr && focused_child_ != child)
        focused_child_->LoseFocus();
    focused_child_ = child;
    GainFocus();
}

void AWidgetContainer::OnWidgetLoseFocus(AWidget* child)
{
    LogTrace("%s->OnWidgetLoseFocus(%s)", GetId().c_str(), child->GetId().c_str());
    if (focused_child_ == child)
        focused_child_ = nullptr;
}

void AWidgetContainer::OnWidgetEnterMouse(AWidget* child)
{
    LogTrace("%s->OnWidgetEnterMouse(%s)", GetId().c_str(), child->GetId().c_str());
    if (mouse_over_child_ != nullptr && mouse_over_child_ != child)
        mouse_over_child_->LeaveMouse();
    mouse_over_child_ = child;
    // A new hovered child restarts the hold timer. The container also enters the mouse in its own
    // parent.
    hover_time_ = 0.0f;
    EnterMouse();
}

void AWidgetContainer::OnWidgetLeaveMouse(AWidget* child)
{
    LogTrace("%s->OnWidgetLeaveMouse(%s)", GetId().c_str(), child->GetId().c_str());
    if (mouse_over_child_ == child) {
        mouse_over_child_ = nullptr;
        hover_time_ = 0.0f;
    }
}

void AWidgetContainer::OnWidgetHoldMouse(AWidget* child)
{
    LogTrace("%s->OnWidgetHoldMouse(%s)", GetId().c_str(), child->GetId().c_str());
}

void AWidgetContainer::OnWidgetLoseLock(AWidget* child)
{
    LogTrace("%s->OnWidgetLoseLock(%s)", GetId().c_str(), child->GetId().c_str());
    if (lock_holder_ != child)
        return;
    lock_holder_ = nullptr;
    LoseLock();
}

void AWidgetContainer::OnWidgetSetModal(AWidget* child)
{
    LogTrace("%s->OnWidgetSetModal(%s)", GetId().c_str(), child->GetId().c_str());
    if (child->IsModal()) {
        if (child->GetOpenState() != CLOSED)
            SetModalWidget(child);
    } else {
        ReleaseModalWidget(child);
    }
}

void AWidgetContainer::OnWidgetOpening(AWidget* child)
{
    // An opening modal child takes the modal role before its animation ends.
    if (child->IsModal() && child->GetOpenState() != CLOSED)
        SetModalWidget(child);
}

void AWidgetContainer::OnWidgetOpen(AWidget* child)
{
    OnWidgetOpening(child);
}

void AWidgetContainer::OnWidgetClose(AWidget* child)
{
    // The closing child's focus is stored, and it gives up the modal role if it held it.
    child->StoreFocus();
    if (child->IsModal())
        ReleaseModalWidget(child);
}

void AWidgetContainer::SetModalWidget(AWidget* child)
{
    // A current modal child of equal or higher order keeps the role.
    if (modal_child_ != nullptr && modal_child_->GetOrder() >= child->GetOrder())
        return;
    if (modal_child_ != nullptr)
        modal_child_->StoreFocus();
    else
        StoreFocus();
    // Read before modal_child_ changes. If the container was not modal, it takes the modal role in
    // its parent (when open and attached) and runs its hook.
    const bool was_modal = IsModal();
    modal_child_ = child;
    if (!was_modal) {
        if (GetOpenState() != CLOSED && GetParent() != nullptr)
            GetParent()->SetModalWidget(this);
        DoSetModal();
    }
    // Lock, hover and focus held by other children are dropped, so only the modal child keeps
    // input.
    if (lock_holder_ != nullptr)
        lock_holder_->LoseLock();
    if (mouse_over_child_ != nullptr && mouse_over_child_ != child)
        mouse_over_child_->LeaveMouse();
    if (focused_child_ != nullptr && focused_child_ != child)
        focused_child_->LoseFocus();
}

void AWidgetContainer::ReleaseModalWidget(AWidget* child)
{
    if (child == nullptr || child != modal_child_)
        return;
    modal_child_ = nullptr;
    // The role passes to the last modal child in the list that is not closed.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->IsModal() && (*it)->GetOpenState() != CLOSED && it->get() != child) {
            modal_child_ = it->get();
            break;
        }
    // When no modal child is left, the container gives up its own modal role in its parent.
    if (!IsModal()) {
        if (GetOpenState() != CLOSED && GetParent() != nullptr)
            GetParent()->ReleaseModalWidget(this);
        DoSetModal();
    }
    if (focused_child_ == child)
        child->LoseFocus();
}

} // namespace velmo
