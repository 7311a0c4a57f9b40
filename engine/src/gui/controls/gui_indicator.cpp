/*
 * Shows one game value through a set of visual states, each a mix of a background sprite, an icon,
 * a plain label or a winding counter, and a progress bar, with the state picked by the value's
 * state number. The constructor resolves the kind's state records, and SetDesc builds one State
 * per record, using an empty placeholder for an undefined record so that list indices match state
 * numbers. On each DoUpdate the control reads the value's change bits and switches the current
 * state when the state number changed. It hands the bits to every state through GatherUpdates, and
 * then only the current state applies them in Update and ticks its parts. Rendering, hit tests and
 * bounds go through the current state, while moves are applied to all states.
 */
#include "gui/gui_indicator.h"

#include "core/assert.h"
#include "core/handles.h"
#include "gui/controls/control_looks.h"
#include "core/text.h"
#include "gui/gui_label.h"
#include "gui/gui_progress_bar.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/sprite_cache.h"
#include "systems/loop.h"
#include "systems/values.h"

#include <algorithm>

namespace velmo {

namespace {

// A bound in the type of the number: another type reads as 0.
float bound_as(const core::param& bound, const core::param& number)
{
    // Example: a float value with an int maximum gives 0 for that bound, as does an empty or
    // string value with any bound.
    if (number.type() != bound.type())
        return 0.0f;
    if (number.type() == core::param::float_type)
        return bound.float_value();
    if (number.type() == core::param::int_type)
        return static_cast<float>(bound.int_value());
    return 0.0f;
}

// An int or float value is read as a float; any other type reads as 0, which the bar's SetValue
// then clamps into its range.
float number_of(const core::param& value)
{
    if (value.type() == core::param::float_type)
        return value.float_value();
    if (value.type() == core::param::int_type)
        return static_cast<float>(value.int_value());
    return 0.0f;
}

// A picture part of a state, placed from the state's corner (x, y).
std::shared_ptr<CSprite> picture(const std::string& sprite, const core::vector2f& offset, const core::size2f& size,
                                 float x, float y)
{
    return std::make_shared<CSprite>(gui_impl::SpriteKind(sprite), x + offset.x, y + offset.y, size.width,
                                     size.height, 0.0f);
}

} // namespace

// A default State has no parts, so it draws, hits and moves nothing.
CGuiIndicator::State::State() = default;

CGuiIndicator::State::State(const GuiIndicatorStateDesc& record, unsigned mouse_transparency, float x, float y)
    : visible_when_zero_(record.visible_when_zero)
{
    // Every part is placed from the control corner (x, y) plus the record's offset, and each part
    // then adds its own offset on top.
    const float px = x + record.offset.x;
    const float py = y + record.offset.y;
    if (record.has_back)
        back_ = picture(record.back_sprite, record.back_offset, record.back_size, px, py);
    if (record.has_icon)
        icon_ = picture(record.icon_sprite, record.icon_offset, record.icon_size, px, py);
    if (record.text.enabled) {
        const GuiIndicatorStateDesc::TextDesc& text = record.text;
        const float tx = px + text.offset.x;
        const float ty = py + text.offset.y;
        // A nonzero wind speed or wind time makes the text a winder that counts toward each new
        // value; otherwise it is a plain label that shows the value at once.
        if (text.wind_speed != 0.0f || text.wind_time != 0.0f)
            winder_ = std::make_shared<CGuiWinder>(text.label, mouse_transparency, tx, ty, text.wind_speed,
                                                   text.wind_time);
        else
            text_label_ = std::make_shared<CLabel>(text.label.text, GuiLabelStyle(text.label.style), tx, ty, 0.0f,
                                                   0.0f, text.label.angle);
    }
    if (record.has_progress_bar) {
        // Without the GUI cache the bar gets a null kind: its SetDesc logs this and keeps no kind,
        // so DoUpdate never builds a fill and the bar draws nothing.
        const GuiProgressBarDesc* kind =
            rm_gui_cache.is_available() ? rm_gui_cache->GetProgressBarDesc(record.progress_bar_kind.c_str())
                                        : nullptr;
        bar_ = std::make_shared<CGuiProgressBar>(kind, mouse_transparency, px + record.progress_bar_offset.x,
                                                 py + record.progress_bar_offset.y,
                                                 record.progress_bar_size.width, record.progress_bar_size.height);
    }
}

void CGuiIndicator::State::Update(const CGameValue& value, float dt)
{
    const core::param& number = value.GetValue();
    // The range is applied before the value because the bar's SetValue clamps to the bar's current
    // range; in the other order a new value would be clamped into the old range.
    if ((pending_ & pending_range) && bar_)
        bar_->SetRange(bound_as(value.GetMin(), number), bound_as(value.GetMax(), number));
    if (pending_ & pending_value) {
        if (text_label_)
            text_label_->SetParam(number);
        if (winder_)
            winder_->SetValue(number, true, false);
        if (bar_)
            bar_->SetValue(number_of(number), true);
        zero_ = number.is_empty();
    }
    // Clearing the bits means each change is applied once; later frames only tick the parts until
    // new bits arrive.
    pending_ = 0;
    if (back_)
        back_->Update(dt);
    if (text_label_)
        text_label_->Update(dt);
    if (winder_)
        winder_->Update(dt);
    if (bar_)
        bar_->Update(dt);
    if (icon_)
        icon_->Update(dt);
}

void CGuiIndicator::State::Render()
{
    if (!IsShown())
        return;
    if (back_)
        back_->Render();
    if (text_label_)
        text_label_->Render();
    if (winder_)
        winder_->Render();
    if (bar_)
        bar_->Render();
    if (icon_)
        icon_->Render();
}

bool CGuiIndicator::State::Contains(unsigned mouse_transparency, float x, float y)
{
    return (text_label_ && text_label_->HitTest(mouse_transparency, x, y)) || (winder_ && winder_->Contains(x, y)) ||
           (bar_ && bar_->Contains(x, y)) || (icon_ && icon_->HitTest(mouse_transparency, x, y));
}

void CGuiIndicator::State::Move(float dx, float dy)
{
    if (back_)
        back_->MoveBy(dx, dy);
    if (icon_)
        icon_->MoveBy(dx, dy);
    if (text_label_)
        text_label_->MoveBy(dx, dy);
    // Sprites and labels take a relative MoveBy, but the winder and bar are controls and are moved
    // to an absolute corner computed from their own.
    if (winder_)
        winder_->Move(winder_->GetLeft() + dx, winder_->GetTop() + dy);
    if (bar_)
        bar_->Move(bar_->GetLeft() + dx, bar_->GetTop() + dy);
}

core::rect2f CGuiIndicator::State::GetRect() const
{
    core::rect2f rect;
    // A hidden state reports an empty rect, so it adds nothing to the control's bounds.
    if (!IsShown())
        return rect;
    if (text_label_) {
        text_label_->UpdateBoundRect();
        rect.join(text_label_->GetBoundRect());
    }
    if (back_)
        rect.join(back_->UpdateBoundRect());
    if (icon_)
        rect.join(icon_->UpdateBoundRect());
    if (winder_)
        rect.join(winder_->GetRect());
    if (bar_)
        rect.join(bar_->GetRect());
    return rect;
}

void CGuiIndicator::State::Complete()
{
    if (bar_)
        bar_->Complete();
    // Setting the winder to its own target with wind off makes the shown count jump straight to
    // it.
    if (winder_)
        winder_->SetValue(winder_->GetValue(), false, false);
}

CGuiIndicator::CGuiIndicator(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_NONE)
{
    gui_impl::ApplyKind(node, &IGuiCache::GetIndicatorDesc, &ParseGuiIndicatorStates,
                        [this, &node](const GuiIndicatorStates* states) { SetDesc(states, node); });
}

CGuiIndicator::~CGuiIndicator() = default;

void CGuiIndicator::SetDesc(const GuiIndicatorStates* states, const CXmlNode& node)
{
    // With no state list the control keeps no states, so rendering and hit tests find no current
    // state.
    if (states == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Indicator '%s': kind not set. Control ignored.", GetId().c_str());
        return;
    }
    const std::string name = node.GetString("value", "");
    // Without the values system value_ stays null but the states are still built; DoUpdate then
    // returns false each frame.
    value_ = engine_values.is_available() ? engine_values->Find(name) : nullptr;
    if (value_ == nullptr && engine_values.is_available()) {
        // The game's layouts name only values the game publishes.
        VELMO_REPORT(crash, core::format_string("Indicator '%s': unknown game value '%s' in %s.", GetId().c_str(),
                                                name.c_str(), node.GetFileName().c_str()));
        return;
    }
    for (const GuiIndicatorStateDesc& record : *states) {
        // The placeholder keeps each state's index equal to its state number.
        if (!record.defined) {
            states_.push_back(std::make_shared<State>());
            continue;
        }
        states_.push_back(std::make_shared<State>(record, GetMouseTransparency(), GetLeft(), GetTop()));
        // The first defined state is shown until the value names a state.
        if (!current_)
            current_ = states_.back();
    }
    // A zero-length update right away brings the new states in line with the value.
    Update(0.0f);
}

bool CGuiIndicator::DoUpdate(float dt)
{
    if (value_ == nullptr)
        return false;
    int bits = value_->Get();
    const std::uint64_t frame = engine_loop.is_available() ? engine_loop->GetFrame() : 0;
    // The first update, or any gap in frames (last_frame_ 10, frame 12), forces every pending bit,
    // so changes made during skipped frames are not lost.
    if (!updated_ || frame != last_frame_ + 1)
        bits |= State::pending_all;
    updated_ = true;
    last_frame_ = frame;
    if ((bits & CGameValue::changed_state) && !states_.empty()) {
        // A state the kind does not have shows the nearest one.
        const std::int64_t last = static_cast<std::int64_t>(states_.size()) - 1;
        // The state number is clamped into the list: with 3 states, -2 shows state 0 and 7 shows
        // state 2.
        current_ = states_[static_cast<std::size_t>(std::min(std::max<std::int64_t>(value_->GetState(), 0), last))];
    }
    // Every state receives the bits, not just the current one, because only the current state's
    // Update runs and clears its pending_.
    for (const auto& state : states_)
        state->GatherUpdates(bits);
    if (current_)
        current_->Update(*value_, dt);
    return true;
}

void CGuiIndicator::DoRender()
{
    if (current_)
        current_->Render();
}

bool CGuiIndicator::DoContains(float x, float y)
{
    return current_ && current_->Contains(GetMouseTransparency(), x, y);
}

core::rect2f CGuiIndicator::GetRect() const
{
    return current_ ? current_->GetRect() : CGuiControl::GetRect();
}

bool CGuiIndicator::DoMove(float& x, float& y)
{
    // Each state moves by the change from the old corner, so every part keeps its offset.
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    for (const auto& state : states_)
        state->Move(dx, dy);
    return true;
}

} // namespace velmo
