// The base of every time-driven effect.  An effect acts on one target (in
// practice a drawable object), which holds it in one of its three effect
// slots and drives it once per frame through Update; the effect writes its
// contribution into the target's EffectValues record.  Effects are always
// held by std::shared_ptr; the slot owns the effect, the effect points back
// to its target with a plain pointer.
#pragma once

#include "objects/gfx_object.h"

#include <memory>

namespace velmo {

class AEffect : public std::enable_shared_from_this<AEffect> {
public:
    static constexpr unsigned long no_slot = static_cast<unsigned long>(-1);

    // The frame step, called by the target's effect pass: DoUpdate while
    // playing (with dt 0 while paused).
    virtual void Update(int mask, EffectValues* values, float dt);

    virtual ~AEffect() = default;
    // A new effect of the same kind and settings, detached and not playing.
    virtual std::shared_ptr<AEffect> Clone() = 0;

    // Called by the target's AttachEffect: only when detached and target is set.
    void SetTarget(IEffectTarget* target, unsigned long slot);
    // Called by the target when the effect leaves its slot: stops it first.
    void ReleaseTarget();
    // Asks the target to remove this effect.
    void Detach();

    void Play();
    void Stop();
    void Rewind();
    // Puts the effect at its end; it keeps playing from there.
    void Finish();
    // Re-applies the target's effects for the given bits while playing.
    void UpdateTarget(int mask);

    IEffectTarget* GetTarget() const { return target_; }
    unsigned long GetSlot() const { return slot_; }
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    bool IsStopRequested() const { return stop_requested_; }
    // A looping effect honouring it stops at the end of its current pass.
    void RequestStop(bool stop = true) { stop_requested_ = stop; }

protected:
    explicit AEffect(IEffectTarget* target = nullptr) : target_(target) {}
    AEffect(const AEffect&) : std::enable_shared_from_this<AEffect>() {}
    AEffect& operator=(const AEffect&) = delete;

    virtual void DoAttach() {}
    virtual void DoDetach() {}
    virtual void DoResetTarget() {}
    virtual void DoReset(bool to_end) = 0;
    virtual void DoUpdate(int mask, EffectValues* values, float dt) = 0;

private:
    void Reset(bool to_end);

    IEffectTarget* target_ = nullptr;
    unsigned long slot_ = no_slot;
    bool playing_ = false;
    bool paused_ = false;
    bool stop_requested_ = false;
};

} // namespace velmo
