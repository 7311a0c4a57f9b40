/*
 * Computes a straight-line fade from elapsed time, writes it into the effect values on each
 * update, then stops and detaches once the end value is reached.
 */
#include "scenes/city/mouse_in_out_effect.h"

CMouseInOutEffect::CMouseInOutEffect(float duration, float start, bool towards_opaque)
    : start_(start), towards_opaque_(towards_opaque), duration_(duration)
{
}

std::shared_ptr<velmo::AEffect> CMouseInOutEffect::Clone()
{
    return std::make_shared<CMouseInOutEffect>(*this);
}

float CMouseInOutEffect::Transparency(float elapsed, float duration, bool towards_opaque)
{
    if (duration <= 0.0f)
        return towards_opaque ? 0.0f : 1.0f;
    // For example, duration 0.5 and elapsed 0.2 give 0.6 fading in and 0.4 fading out; a zero or
    // negative duration returns the end value at once.
    return towards_opaque ? (duration - elapsed) / duration : elapsed / duration;
}

void CMouseInOutEffect::DoAttach()
{
    elapsed_ = 0.0f;
    Play();
}

void CMouseInOutEffect::DoReset(bool to_end)
{
    // The else branch inverts Transparency so the next update resumes at start_: duration 0.4 and
    // start 0.25 fading in give elapsed 0.3, and (0.4 - 0.3) / 0.4 = 0.25.
    if (to_end)
        elapsed_ = duration_;
    else
        elapsed_ = towards_opaque_ ? (1.0f - start_) * duration_ : start_ * duration_;
}

void CMouseInOutEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    elapsed_ += dt;
    float value = Transparency(elapsed_, duration_, towards_opaque_);
    const bool done = towards_opaque_ ? value <= 0.0f : value >= 1.0f;
    // A step can carry elapsed past duration, so the last value written is clamped to exactly 0 or
    // 1.
    if (done)
        value = towards_opaque_ ? 0.0f : 1.0f;
    values->base_transparency = value;
    values->mask |= velmo::EffectChangeMask::TRANSPARENT;
    if (!done)
        return;
    Stop();
    Detach();
}
