/*
 * Label-based controls: a base that lays out one text label from an element or a description, a
 * plain label that ticks it, and a winder that counts the shown number from an old value to a new
 * one over time. SetValue plans each wind as a signed speed and a duration, and DoUpdate steps the
 * shown number along that plan. Whenever the shown number moves, DoChangeValue rewrites the label
 * text. Changing the wind speed or the maximum wind time re-plans a wind that is already under
 * way.
 */
#include "gui/gui_label.h"

#include "core/handles.h"
#include "objects/xml.h"
#include "resources/gui_parsers.h"

#include <algorithm>
#include <cmath>

namespace velmo {

const LabelStyle& GuiLabelStyle(const std::string& alias)
{
    // The fallback is static, so the reference returned without a locale cache stays valid.
    static const LabelStyle plain;
    if (!rm_locale_cache.is_available())
        return plain;
    // A control that names no style takes the default one: nothing to look up.
    return alias.empty() ? rm_locale_cache->GetDefaultStyle() : rm_locale_cache->GetStyle(alias);
}

namespace {

void set_up_label(CLabel& label, const GuiLabelDesc& text)
{
    label.SetStyle(GuiLabelStyle(text.style));
    label.SetText(text.text);
}

GuiLabelDesc read_label_desc(const CXmlNode& node)
{
    GuiLabelDesc text;
    ParseGuiLabelDesc(node, text);
    return text;
}

} // namespace

AGuiLabelControl::AGuiLabelControl(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_NONE)
{
    const GuiLabelDesc text = read_label_desc(node);
    const float width = node.GetFloat("width", 0.0f);
    const float height = node.GetFloat("height", 0.0f);
    set_up_label(label_, text);
    // Only when both width and height are positive is the label fitted into that rectangle;
    // otherwise it is just placed at the control corner.
    if (width > 0.0f && height > 0.0f)
        label_.SetRect({GetLeft(), GetTop(), GetLeft() + width, GetTop() + height}, 0.0f);
    else
        label_.Move(GetLeft(), GetTop());
    if (text.angle != 0.0f)
        label_.SetRotation(text.angle);
}

AGuiLabelControl::AGuiLabelControl(const GuiLabelDesc& text, unsigned mouse_transparency, float x, float y)
    : CGuiControl(static_cast<std::int32_t>(mouse_transparency))
{
    set_up_label(label_, text);
    // This constructor has no element, so the label is positioned through the control's Move.
    Move(x, y);
    if (text.angle != 0.0f)
        label_.SetRotation(text.angle);
}

bool AGuiLabelControl::DoMove(float& x, float& y)
{
    label_.Move(x, y);
    return true;
}

bool AGuiLabelControl::DoContains(float x, float y)
{
    return label_.HitTest(GetMouseTransparency(), x, y);
}

void AGuiLabelControl::DoRender()
{
    label_.Render();
}

core::rect2f AGuiLabelControl::GetRect() const
{
    label_.UpdateBoundRect();
    return label_.GetBoundRect();
}

bool CGuiLabel::DoUpdate(float dt)
{
    label_.Update(dt);
    return true;
}

CGuiWinder::CGuiWinder(const CXmlNode& node, IGuiEventReceiver* receiver) : AGuiLabelControl(node, receiver)
{
    // Missing attributes give a speed of 1 and no time limit; negative values are raised to 0.
    wind_speed_ = std::max(node.GetFloat("wind_speed", 1.0f), 0.0f);
    wind_max_time_ = std::max(node.GetFloat("wind_max_time", 0.0f), 0.0f);
}

CGuiWinder::CGuiWinder(const GuiLabelDesc& text, unsigned mouse_transparency, float x, float y, float wind_speed,
                       float wind_max_time)
    : AGuiLabelControl(text, mouse_transparency, x, y)
{
    SetWindSpeed(wind_speed);
    SetWindMaxTime(wind_max_time);
}

void CGuiWinder::SetValue(const core::param& value, bool wind, bool notify)
{
    // A string value is ignored and leaves the current target and plan unchanged.
    if (value.type() == core::param::string_type)
        return;
    target_ = value.type() == core::param::empty_type ? 0.0f : value.as_float();
    float_value_ = value.type() == core::param::float_type;
    // Once set, changed_ stays set until DoChangeValue runs, here or in DoUpdate.
    changed_ = changed_ || target_ != current_;
    if (wind && (wind_speed_ != 0.0f || wind_max_time_ != 0.0f)) {
        const float delta = target_ - current_;
        // The speed is raised so a wind never outlasts wind_max_time_: going from 0 to 100 with
        // speed 10 and max time 2 needs 50 per second, so it takes 2 s instead of 10 s.
        const float needed = wind_max_time_ > 0.0f ? std::fabs(delta) / wind_max_time_ : 0.0f;
        const float speed = std::max(needed, wind_speed_);
        winding_speed_ = delta > 0.0f ? speed : (delta < 0.0f ? -speed : 0.0f);
        elapsed_ = 0.0f;
        // delta and winding_speed_ share a sign, so the duration is never negative.
        duration_ = winding_speed_ != 0.0f ? delta / winding_speed_ : 0.0f;
    } else {
        current_ = target_;
        winding_speed_ = 0.0f;
        elapsed_ = 0.0f;
        duration_ = 0.0f;
    }
    if (notify && changed_) {
        DoChangeValue();
        changed_ = false;
    }
}

core::param CGuiWinder::GetValue() const
{
    // This returns the target, not the number currently shown mid-wind; int values are rounded, so
    // a target of 3.6 gives 4.
    if (float_value_)
        return core::param(target_);
    return core::param(static_cast<std::int32_t>(std::nearbyint(target_)));
}

void CGuiWinder::Replan()
{
    // Only a wind in progress is re-planned, from the current shown number at the new speed.
    if (current_ != target_)
        SetValue(GetValue(), true, false);
}

void CGuiWinder::SetWindSpeed(float speed)
{
    wind_speed_ = speed > 0.0f ? speed : 0.0f;
    Replan();
}

void CGuiWinder::SetWindMaxTime(float seconds)
{
    wind_max_time_ = seconds > 0.0f ? seconds : 0.0f;
    Replan();
}

void CGuiWinder::DoChangeValue()
{
    if (float_value_)
        label_.SetParam(current_);
    else
        label_.SetParam(static_cast<int>(std::nearbyint(current_)));
}

bool CGuiWinder::DoUpdate(float dt)
{
    if (current_ != target_) {
        const float before = current_;
        elapsed_ += dt;
        // When elapsed_ reaches duration_ the number snaps to the target, which keeps the last
        // step from overshooting it.
        if (elapsed_ < duration_)
            current_ += winding_speed_ * dt;
        else
            current_ = target_;
        changed_ = changed_ || current_ != before;
    }
    if (changed_) {
        DoChangeValue();
        changed_ = false;
    }
    label_.Update(dt);
    return true;
}

} // namespace velmo
