// Fades a highlight in while the mouse is over something and out when it
// leaves: the effect drives its target's transparency towards 0 (in) or 1
// (out) at the rate of a full fade in `duration`, starting from the
// transparency the previous fade left, and leaves its target at the end.
// Constructions of the city and the trophies of the trophy room use it.
#pragma once

#include "objects/effect.h"

#include <memory>

class CMouseInOutEffect : public velmo::AEffect {
public:
    CMouseInOutEffect(float duration, float start, bool towards_opaque);
    CMouseInOutEffect(const CMouseInOutEffect&) = default;

    std::shared_ptr<velmo::AEffect> Clone() override;

    // The transparency after `elapsed` seconds of a fade of `duration`.
    static float Transparency(float elapsed, float duration, bool towards_opaque);

    float GetElapsed() const { return elapsed_; }

protected:
    void DoAttach() override;
    // Played again: the time that a full fade takes to reach the start value.
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;

private:
    float elapsed_ = 0.0f;
    float start_;
    bool towards_opaque_;
    float duration_;
};
