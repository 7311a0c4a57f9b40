#include "controls/offset_effect.h"

#include <algorithm>
#include <cmath>

COffsetEffect::COffsetEffect(const velmo::core::vector2f& from, const velmo::core::vector2f& to, bool detach_at_end,
                             bool play_on_attach, float speed)
    : from_(from), to_(to), detach_at_end_(detach_at_end), play_on_attach_(play_on_attach)
{
    const float distance = std::max(std::fabs(std::trunc(to.x - from.x)), std::fabs(std::trunc(to.y - from.y)));
    duration_ = speed > 0.0f ? distance / speed : 0.0f;
}

std::shared_ptr<velmo::AEffect> COffsetEffect::Clone()
{
    // The base's copy is detached and not playing.
    auto copy = std::make_shared<COffsetEffect>(*this);
    copy->elapsed_ = 0.0f;
    return copy;
}

void COffsetEffect::DoAttach()
{
    if (play_on_attach_)
        Play();
}

void COffsetEffect::DoReset(bool to_end)
{
    elapsed_ = to_end ? duration_ : 0.0f;
}

void COffsetEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    elapsed_ += dt;
    const bool ended = elapsed_ >= duration_;
    const float part = duration_ > 0.0f ? std::min(1.0f, elapsed_ / duration_) : 0.0f;
    values->add_x += from_.x + (to_.x - from_.x) * part;
    values->add_y += from_.y + (to_.y - from_.y) * part;
    values->mask |= velmo::EffectChangeMask::MOVE;
    if (!ended)
        return;
    elapsed_ = 0.0f;
    Stop();
    if (detach_at_end_)
        Detach();
}
