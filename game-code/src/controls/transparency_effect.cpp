#include "controls/transparency_effect.h"

#include <memory>

std::shared_ptr<CTransparencyEffect> CTransparencyEffect::OneShot(float duration, float from, float to)
{
    auto effect = std::make_shared<CTransparencyEffect>();
    effect->duration = duration;
    effect->from = from;
    effect->to = to;
    effect->play_on_attach = true;
    effect->detach_at_end = true;
    return effect;
}

std::shared_ptr<velmo::AEffect> CTransparencyEffect::Clone()
{
    // The base's copy is detached and not playing.
    auto copy = std::make_shared<CTransparencyEffect>(*this);
    copy->elapsed = 0.0f;
    return copy;
}

void CTransparencyEffect::DoAttach()
{
    if (play_on_attach)
        Play();
}

void CTransparencyEffect::DoReset(bool to_end)
{
    elapsed = to_end ? duration : 0.0f;
}

void CTransparencyEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    elapsed += dt;
    values->mask |= velmo::EffectChangeMask::TRANSPARENT;
    if (elapsed < duration) {
        values->base_transparency = from + (to - from) * elapsed / duration;
        return;
    }
    // The end: exactly `to`, also for a duration of 0.
    elapsed = 0.0f;
    values->base_transparency = to;
    Stop();
    if (detach_at_end)
        Detach();
}
