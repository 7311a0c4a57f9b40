// Two small effects that slide an object in a straight line at a constant
// speed: COffsetEffect moves its position offset (a held bonus's cursor
// picture sliding onto the mouse, a jigsaw piece sliding into its place),
// CMoveEffect its position (a fireball's tail), either added to the base
// position (relative) or replacing it.  The duration is the larger
// whole-pixel axis distance over the speed; a speed of 0 ends the effect
// after one update, at its start.
#pragma once

#include "controls/timed_effect.h"
#include "core/geometry.h"

#include <memory>

// What the two effects share: the straight line from `from` to `to` walked
// at `speed` pixels per second.
class ALineEffect : public ATimedEffect {
public:
    float step_x = 0.0f;
    float step_y = 0.0f;
    velmo::core::point2f from;

protected:
    ALineEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool detach_at_end_,
                bool play_on_attach_, float speed);

    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
    // Writes the point reached into the values.
    virtual void Apply(velmo::EffectValues* values, const velmo::core::point2f& point) = 0;
};

class COffsetEffect : public ALineEffect {
public:
    COffsetEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool detach_at_end_,
                  bool play_on_attach_, float speed);
    std::shared_ptr<velmo::AEffect> Clone() override;

    velmo::core::point2f to;

protected:
    void Apply(velmo::EffectValues* values, const velmo::core::point2f& point) override;
};

class CMoveEffect : public ALineEffect {
public:
    CMoveEffect(const velmo::core::point2f& from_, const velmo::core::point2f& to_, bool relative_,
                bool detach_at_end_, bool play_on_attach_, float speed);
    std::shared_ptr<velmo::AEffect> Clone() override;

    bool relative = false;

protected:
    void Apply(velmo::EffectValues* values, const velmo::core::point2f& point) override;
};
