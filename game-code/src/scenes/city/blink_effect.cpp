#include "scenes/city/blink_effect.h"

#include <cmath>

CBlinkEffect::CBlinkEffect(float period) : _period(period) {}

float CBlinkEffect::Transparency(float time, float period)
{
    return period <= 0.0f ? 0.0f : std::fabs(1.0f - time / (period / 2.0f));
}

void CBlinkEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    _time += dt;
    // A long frame (the window was dragged, the machine slept) may span
    // several periods: stay within one, or the transparency leaves [0, 1].
    if (_period > 0.0f && _time > _period)
        _time = std::fmod(_time, _period);
    values->base_transparency = Transparency(_time, _period);
    values->mask |= velmo::EffectChangeMask::TRANSPARENT;
}
