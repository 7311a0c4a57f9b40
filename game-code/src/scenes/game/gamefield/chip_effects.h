// The two effects the board plays on its field objects: the shrink of a
// dying or changing chip (CScaleEffect) and the squash and hop of a chip
// that lands (CBounceEffect).  Both leave their object at its end with the
// exact final values, so a frame step that overshoots leaves no trace.
#pragma once

#include "controls/timed_effect.h"

#include <cstdint>
#include <memory>

namespace velmo {
class CXmlNode;
}

// Scales both axes from one scale factor to another over a duration, after
// a delay.
class CScaleEffect : public ATweenEffect {
public:
    using ATweenEffect::ATweenEffect;

    std::shared_ptr<velmo::AEffect> Clone() override;

protected:
    void Apply(velmo::EffectValues* values, float value) override;
};

// A landing chip squashes, hops up and falls back; chips in higher rows
// start later than the lowest one that landed in the same step.
class CBounceEffect : public ATimedEffect {
public:
    // The settings every bounce shares.
    struct Settings {
        float height = 10.0f;           // pixels
        float time = 0.5f;              // seconds of the rise, and again of the fall
        float row_delay = 0.1f;         // seconds per row above the base row
        float flattening_time = 1.5f;   // seconds of the squash
        float flattening_scale = -0.8f; // vertical scale factor at the deepest squash
    };

    // `cell` is a cell index of the running level; `base_row` the row of the
    // lowest chip landing in the same step.
    CBounceEffect(std::int64_t cell, std::int64_t base_row);
    CBounceEffect(const CBounceEffect&) = default;

    // Reads the BounceEffect child of the board settings; a missing value
    // keeps the current one.
    static void LoadSettings(const velmo::CXmlNode& settings);
    static Settings& GetSettings();

    std::shared_ptr<velmo::AEffect> Clone() override;

    float start_delay = 0.0f;

protected:
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
};
