// Moves the transparency of the drawable it is attached to from one value to
// another over a duration (0 opaque, 1 invisible); it can start itself when
// attached and detach itself at its end.  Its creator sets the fields.
#pragma once

#include "objects/effect.h"

class CTransparencyEffect : public velmo::AEffect {
public:
    CTransparencyEffect() = default;
    CTransparencyEffect(const CTransparencyEffect&) = default;
    // A fade that plays once from `from` to `to` and then leaves its target.
    static std::shared_ptr<CTransparencyEffect> OneShot(float duration, float from, float to);

    std::shared_ptr<velmo::AEffect> Clone() override;

    float elapsed = 0.0f;
    float duration = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    bool play_on_attach = false;
    bool detach_at_end = false;

protected:
    void DoAttach() override;
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
};
