/*
 * Builds rotation tweens: each apply marks rotation as changed and writes the tweened value, in
 * degrees, as the drawable's base rotation.
 */
#include "scenes/puzzles/rotate_effect.h"

std::shared_ptr<CRotateEffect> CRotateEffect::OneShot(float duration, float start, float end)
{
    return std::make_shared<CRotateEffect>(0.0f, duration, start, end, true, true);
}

std::shared_ptr<velmo::AEffect> CRotateEffect::Clone()
{
    return Fresh(*this);
}

void CRotateEffect::Apply(velmo::EffectValues* values, float value)
{
    values->mask |= velmo::EffectChangeMask::ROTATE;
    values->base_rotation = value;
}
