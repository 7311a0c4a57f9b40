// Makes its target blink: invisible at the start of each period, opaque at
// its middle and invisible again at its end, for as long as it plays.  The
// city's "click to continue" hint uses it.  A period of 0 keeps the target
// opaque.  The effect never ends by itself.
#pragma once

#include "objects/effect.h"

#include <memory>

class CBlinkEffect : public velmo::AEffect {
public:
    explicit CBlinkEffect(float period);

    // A blink belongs to its label: it is not copied with it.
    std::shared_ptr<velmo::AEffect> Clone() override { return nullptr; }

    // The transparency `time` seconds into a period (time within [0, period]).
    static float Transparency(float time, float period);

protected:
    void DoAttach() override { _time = 0.0f; }
    void DoReset(bool) override { _time = 0.0f; }
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;

private:
    float _time = 0.0f;
    float _period;
};
