/*
 * Base effect lifecycle: binding to one target and slot, play, stop and reset, with each change
 * reported to the target through OnEffectChanged as a was-playing and now-playing pair plus the
 * fields touched; subclasses supply the Do* hooks.
 */
#include "objects/effect.h"

namespace velmo {

void AEffect::Update(int mask, EffectValues* values, float dt)
{
    // A paused effect still updates with dt 0, so it keeps writing its held values each pass.
    if (playing_)
        DoUpdate(mask, values, paused_ ? 0.0f : dt);
}

void AEffect::SetTarget(IEffectTarget* target, unsigned long slot)
{
    // An effect binds to only one target and must be released before another can take it.
    if (target_ != nullptr || target == nullptr)
        return;
    target_ = target;
    slot_ = slot;
    DoResetTarget();
    DoAttach();
}

void AEffect::ReleaseTarget()
{
    if (target_ == nullptr)
        return;
    // Stopped while still bound so the target hears it.
    Stop();
    DoDetach();
    target_ = nullptr;
    slot_ = no_slot;
    DoResetTarget();
}

void AEffect::Detach()
{
    if (target_ != nullptr)
        target_->DetachEffect(shared_from_this());
}

void AEffect::Play()
{
    if (target_ == nullptr)
        return;
    const bool was_playing = playing_;
    DoReset(false);
    playing_ = true;
    paused_ = false;
    stop_requested_ = false;
    target_->OnEffectChanged(was_playing, true, EffectChangeMask::ALL);
}

void AEffect::Stop()
{
    if (!playing_)
        return;
    playing_ = false;
    paused_ = false;
    stop_requested_ = false;
    if (target_ != nullptr)
        target_->OnEffectChanged(true, false, EffectChangeMask::ALL);
}

void AEffect::Rewind() { Reset(false); }

void AEffect::Finish() { Reset(true); }

void AEffect::Reset(bool to_end)
{
    if (!playing_)
        return;
    DoReset(to_end);
    if (target_ != nullptr)
        target_->OnEffectChanged(true, true, EffectChangeMask::ALL);
}

void AEffect::UpdateTarget(int mask)
{
    if (playing_ && target_ != nullptr)
        target_->OnEffectChanged(true, true, mask);
}

} // namespace velmo
