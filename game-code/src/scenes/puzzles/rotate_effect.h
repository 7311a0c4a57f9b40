// Turns the drawable it is attached to linearly from one absolute angle to
// another over a duration (degrees, seconds); it can start itself when
// attached and detach itself at its end.  Its creator sets the fields.
#pragma once

#include "objects/effect.h"

#include <memory>

class CRotateEffect : public velmo::AEffect {
public:
    CRotateEffect() = default;
    CRotateEffect(const CRotateEffect&) = default;
    // A turn that plays once from `start` to `end` and then leaves its target.
    static std::shared_ptr<CRotateEffect> OneShot(float duration, float start, float end);

    std::shared_ptr<velmo::AEffect> Clone() override;

    float elapsed = 0.0f;
    float duration = 0.0f;
    float start_angle = 0.0f;
    float end_angle = 0.0f;
    bool play_on_attach = false;
    bool detach_when_done = false;

protected:
    void DoAttach() override;
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
};
