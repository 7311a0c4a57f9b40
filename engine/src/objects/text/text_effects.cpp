/*
 * Effects that write object changes into a shared EffectValues or drive a label. The scroll effect
 * keeps its own accumulated offset, adds it to add_x and add_y on each update, and wraps it around
 * a rectangle. The typing effect advances its elapsed time, passes elapsed over duration to the
 * label's SetVisiblePart, and stops at the end. Label effects find their label with a dynamic cast
 * when the target is reset.
 */
#include "objects/text_effects.h"

#include "objects/label.h"
#include "objects/xml.h"

namespace velmo {

CScrollEffect::CScrollEffect(const CXmlNode& node)
    : CScrollEffect(node.GetVector2f("speed", core::vector2f()),
                    node.GetRect2f("rect", core::rect2f()),
                    node.GetBool("offset", false), node.GetVector2f("start_pos", core::vector2f()))
{
}

CScrollEffect::CScrollEffect(const core::vector2f& speed, const core::rect2f& rect, bool offset,
                             const core::vector2f& start)
    : speed_(speed),
      rect_(rect),
      change_mask_(offset ? EffectChangeMask::MOVE | EffectChangeMask::OFFSET : EffectChangeMask::MOVE),
      start_(start)
{
}

std::shared_ptr<AEffect> CScrollEffect::Clone()
{
    // The offset flag is recovered by comparing the change mask with MOVE alone.
    return std::shared_ptr<AEffect>(new CScrollEffect(speed_, rect_, change_mask_ != EffectChangeMask::MOVE));
}

void CScrollEffect::DoReset(bool /*to_end*/)
{
    offset_x_ = start_.x;
    offset_y_ = start_.y;
}

void CScrollEffect::DoUpdate(int /*mask*/, EffectValues* values, float dt)
{
    offset_x_ += static_cast<double>(speed_.x) * dt;
    offset_y_ += static_cast<double>(speed_.y) * dt;
    values->add_x += static_cast<float>(offset_x_);
    values->add_y += static_cast<float>(offset_y_);
    values->mask |= change_mask_;
    const float x = values->base_x + values->add_x;
    const float y = values->base_y + values->add_y;
    const float w = values->width;
    const float h = values->height;
    float shift_x = 0.0f;
    float shift_y = 0.0f;
    // Crossing the far side in the direction of motion re-enters just out of view on the other
    // side: with rect 0 to 100, w 20 and x 101, the shift is -120, giving x -19.
    if (speed_.x > 0.0f && x > rect_.right)
        shift_x = -(rect_.right - rect_.left + w);
    else if (speed_.x < 0.0f && x + w < rect_.left)
        shift_x = rect_.right - rect_.left + w;
    if (speed_.y > 0.0f && y > rect_.bottom)
        shift_y = -(rect_.bottom - rect_.top + h);
    else if (speed_.y < 0.0f && y + h < rect_.top)
        shift_y = rect_.bottom - rect_.top + h;
    values->add_x += shift_x;
    values->add_y += shift_y;
    // The shift also goes into the stored offset, so the wrap carries over to later frames.
    offset_x_ += shift_x;
    offset_y_ += shift_y;
}

void ALabelEffect::DoResetTarget()
{
    // Null when the target is not a CLabel, which is why each use checks Label().
    label_ = dynamic_cast<CLabel*>(GetTarget());
}

CLabelTypingEffect::CLabelTypingEffect(float duration, bool smooth, bool detach_when_done)
    : duration_(duration), smooth_(smooth), detach_when_done_(detach_when_done)
{
}

std::shared_ptr<AEffect> CLabelTypingEffect::Clone()
{
    return std::shared_ptr<AEffect>(new CLabelTypingEffect(duration_, smooth_, detach_when_done_));
}

void CLabelTypingEffect::DoReset(bool to_end)
{
    elapsed_ = to_end ? duration_ : 0.0f;
}

void CLabelTypingEffect::DoUpdate(int /*mask*/, EffectValues* /*values*/, float dt)
{
    elapsed_ += dt;
    // With duration 2 and elapsed 0.5, a quarter of the label is shown.
    if (elapsed_ < duration_) {
        if (Label() != nullptr)
            Label()->SetVisiblePart(elapsed_ / duration_, smooth_);
        return;
    }
    if (Label() != nullptr)
        Label()->SetVisiblePart(1.0f, smooth_);
    Stop();
    if (detach_when_done_)
        Detach();
}

} // namespace velmo
