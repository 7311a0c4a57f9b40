/*
 * Walks a point from `from` to `to` at a constant speed and hands each point reached to the
 * subclass's Apply, which writes it into the effect values as an offset or as a position. The
 * constructor turns the speed into a duration and per-second steps. DoUpdate advances elapsed,
 * clamps it to the duration and ends the effect on arrival.
 */
#include "controls/offset_effect.h"

#include <algorithm>
#include <cmath>

using Mask = velmo::EffectChangeMask;

ALineEffect::ALineEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool detach_at_end_,
                         bool play_on_attach_, float speed)
    : ATimedEffect(0.0f, play_on_attach_, detach_at_end_), from(from_)
{
    if (speed == 0.0f)
        return;
    const float dx = to_.x - from_.x;
    const float dy = to_.y - from_.y;
    // Example: from (0,0) to (30.7,-10) at 60 px/s gives truncated axes of 30 and 10, a duration
    // of 0.5 s, and steps of 61.4 and -20 per second. The steps use the untruncated distance, so
    // the end lands on `to` exactly.
    duration = std::max(std::fabs(std::trunc(dx)), std::fabs(std::trunc(dy))) / speed;
    if (duration > 0.0f) {
        step_x = dx / duration;
        step_y = dy / duration;
    }
}

void ALineEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    elapsed += dt;
    // Zero steps, from no speed or no distance, end the effect on the first update at `from`.
    if (elapsed >= duration || (step_x == 0.0f && step_y == 0.0f))
        elapsed = duration;
    Apply(values, velmo::core::point2f(from.x + elapsed * step_x, from.y + elapsed * step_y));
    if (elapsed == duration)
        End();
}

COffsetEffect::COffsetEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool detach_at_end_,
                             bool play_on_attach_, float speed)
    : ALineEffect(from_, to_, detach_at_end_, play_on_attach_, speed), to(to_)
{
}

std::shared_ptr<velmo::AEffect> COffsetEffect::Clone()
{
    auto copy = Fresh(*this);
    copy->from = copy->to = velmo::core::point2f();
    return copy;
}

void COffsetEffect::Apply(velmo::EffectValues* values, const velmo::core::point2f& point)
{
    values->add_x += point.x;
    values->add_y += point.y;
    values->mask |= Mask::MOVE | Mask::OFFSET;
}

CMoveEffect::CMoveEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool relative_,
                         bool detach_at_end_, bool play_on_attach_, float speed)
    : ALineEffect(from_, to_, detach_at_end_, play_on_attach_, speed), relative(relative_)
{
}

std::shared_ptr<velmo::AEffect> CMoveEffect::Clone()
{
    auto copy = Fresh(*this);
    copy->from = velmo::core::point2f();
    return copy;
}

void CMoveEffect::Apply(velmo::EffectValues* values, const velmo::core::point2f& point)
{
    // Relative mode adds the point to whatever offset is already in the values; absolute mode
    // overwrites the base position.
    if (relative) {
        values->add_x += point.x;
        values->add_y += point.y;
    } else {
        values->base_x = point.x;
        values->base_y = point.y;
    }
    values->mask |= Mask::MOVE;
}
