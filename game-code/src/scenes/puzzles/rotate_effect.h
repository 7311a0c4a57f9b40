// Turns the drawable it is attached to linearly from one absolute angle to
// another over a duration (degrees, seconds).
#pragma once

#include "controls/timed_effect.h"

#include <memory>

class CRotateEffect : public ATweenEffect {
public:
    using ATweenEffect::ATweenEffect;
    // A turn that plays once from `start` to `end` and then leaves its target.
    static std::shared_ptr<CRotateEffect> OneShot(float duration, float start, float end);

    std::shared_ptr<velmo::AEffect> Clone() override;

protected:
    void Apply(velmo::EffectValues* values, float value) override;
};
