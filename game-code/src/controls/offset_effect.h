// Adds an offset to the position of the drawable it is attached to, running
// from one offset to another at a speed in pixels per second; it can start
// itself when attached and detach itself at its end.  The duration is the
// larger whole-pixel axis distance over the speed; a speed of 0 ends the
// effect after one update, at the start offset.
#pragma once

#include "core/geometry.h"
#include "objects/effect.h"

#include <memory>

class COffsetEffect : public velmo::AEffect {
public:
    COffsetEffect(const velmo::core::vector2f& from, const velmo::core::vector2f& to, bool detach_at_end,
                  bool play_on_attach, float speed);
    COffsetEffect(const COffsetEffect&) = default;

    std::shared_ptr<velmo::AEffect> Clone() override;
    float GetDuration() const { return duration_; }

protected:
    void DoAttach() override;
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;

private:
    velmo::core::vector2f from_;
    velmo::core::vector2f to_;
    bool detach_at_end_;
    bool play_on_attach_;
    float duration_ = 0.0f;
    float elapsed_ = 0.0f;
};
