/*
 * Builds fades of transparency: OneShot plays at once and leaves its target at its end, Clone
 * gives an unrun copy, and Apply marks transparency changed.
 */
#include "controls/transparency_effect.h"

#include <memory>

std::shared_ptr<CTransparencyEffect> CTransparencyEffect::OneShot(float duration, float from, float to)
{
    return std::make_shared<CTransparencyEffect>(0.0f, duration, from, to, true, true);
}

std::shared_ptr<velmo::AEffect> CTransparencyEffect::Clone()
{
    return Fresh(*this);
}

void CTransparencyEffect::Apply(velmo::EffectValues* values, float value)
{
    values->mask |= velmo::EffectChangeMask::TRANSPARENT;
    values->base_transparency = value;
}
