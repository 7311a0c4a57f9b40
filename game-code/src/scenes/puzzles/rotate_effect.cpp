#include "scenes/puzzles/rotate_effect.h"

std::shared_ptr<CRotateEffect> CRotateEffect::OneShot(float duration, float start, float end)
{
    auto effect = std::make_shared<CRotateEffect>();
    effect->duration = duration;
    effect->start_angle = start;
    effect->end_angle = end;
    effect->play_on_attach = true;
    effect->detach_when_done = true;
    return effect;
}

std::shared_ptr<velmo::AEffect> CRotateEffect::Clone()
{
    // The base's copy is detached and not playing.
    auto copy = std::make_shared<CRotateEffect>(*this);
    copy->elapsed = 0.0f;
    return copy;
}

void CRotateEffect::DoAttach()
{
    if (play_on_attach)
        Play();
}

void CRotateEffect::DoReset(bool to_end)
{
    elapsed = to_end ? duration : 0.0f;
}

void CRotateEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    elapsed += dt;
    values->mask |= velmo::EffectChangeMask::ROTATE;
    if (elapsed < duration) {
        values->base_rotation = start_angle + (end_angle - start_angle) * elapsed / duration;
        return;
    }
    // The end: exactly the end angle, also for a duration of 0.
    elapsed = 0.0f;
    values->base_rotation = end_angle;
    Stop();
    if (detach_when_done)
        Detach();
}
