// Moves the transparency of the drawable it is attached to from one value to
// another over a duration (0 opaque, 1 invisible).
#pragma once

#include "controls/timed_effect.h"

#include <memory>

class CTransparencyEffect : public ATweenEffect {
public:
    using ATweenEffect::ATweenEffect;
    // A fade that plays once from `from` to `to` and then leaves its target.
    static std::shared_ptr<CTransparencyEffect> OneShot(float duration, float from, float to);

    std::shared_ptr<velmo::AEffect> Clone() override;

protected:
    void Apply(velmo::EffectValues* values, float value) override;
};
