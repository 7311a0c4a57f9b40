// What the game's small effects share.  ATimedEffect runs for a duration:
// it can start itself when attached, and at its end it stops and, if told
// so, leaves its target.  ATweenEffect moves one value linearly from `from`
// to `to` over the duration, after a delay, and gives the exact `to` at its
// end (also for a duration of 0), so a frame step that overshoots leaves no
// trace; its kinds say which value of the drawable it is.
#pragma once

#include "objects/effect.h"

#include <memory>

class ATimedEffect : public velmo::AEffect {
public:
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool play_on_attach = false;
    bool detach_at_end = false;

protected:
    ATimedEffect() = default;
    ATimedEffect(float duration_, bool play_on_attach_, bool detach_at_end_)
        : duration(duration_), play_on_attach(play_on_attach_), detach_at_end(detach_at_end_)
    {
    }

    void DoAttach() override;
    void DoReset(bool to_end) override;
    // The end: the clock back to 0, stopped, and detached if asked.
    void End();

    // A copy of `self` that has not run yet (the base's copy is detached and
    // not playing).
    template <class Effect>
    static std::shared_ptr<Effect> Fresh(const Effect& self)
    {
        auto copy = std::make_shared<Effect>(self);
        copy->elapsed = 0.0f;
        return copy;
    }
};

class ATweenEffect : public ATimedEffect {
public:
    ATweenEffect(float delay_, float duration_, float from_, float to_, bool play_on_attach_, bool detach_at_end_)
        : ATimedEffect(duration_, play_on_attach_, detach_at_end_), delay(delay_), from(from_), to(to_)
    {
    }

    float delay = 0.0f;
    float from = 0.0f;
    float to = 0.0f;

protected:
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
    // Writes the value reached into the values.
    virtual void Apply(velmo::EffectValues* values, float value) = 0;
};
