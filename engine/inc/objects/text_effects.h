// Two small effects: a scroll that moves its target at a constant speed and
// brings it back in from the opposite side of a rectangle once it has left
// it, so pictures scroll endlessly; and typing, which reveals a label's
// letters over a duration.
#pragma once

#include "core/geometry.h"
#include "objects/effect.h"

namespace velmo {

class CLabel;
class CXmlNode;

class CScrollEffect : public AEffect {
public:
    // Attributes "offset" (bool: report the movement as an offset too),
    // "speed" (x, y per second), "start_pos" (x, y), "rect" (x, y, width,
    // height).
    explicit CScrollEffect(const CXmlNode& node);
    CScrollEffect(const core::vector2f& speed, const core::rect2f& rect, bool offset,
                  const core::vector2f& start = core::vector2f());

    std::shared_ptr<AEffect> Clone() override;

protected:
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, EffectValues* values, float dt) override;

private:
    core::vector2f speed_;
    core::rect2f rect_;
    int change_mask_ = EffectChangeMask::MOVE;
    double offset_x_ = 0.0;
    double offset_y_ = 0.0;
    core::vector2f start_;
};

// An effect whose target is a label (null for any other target).
class ALabelEffect : public AEffect {
protected:
    void DoResetTarget() override;
    CLabel* Label() const { return label_; }

private:
    CLabel* label_ = nullptr;
};

class CLabelTypingEffect : public ALabelEffect {
public:
    CLabelTypingEffect(float duration, bool smooth, bool detach_when_done);

    std::shared_ptr<AEffect> Clone() override;
    float GetElapsed() const { return elapsed_; }

protected:
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, EffectValues* values, float dt) override;

private:
    float duration_;
    bool smooth_;
    bool detach_when_done_;
    float elapsed_ = 0.0f;
};

} // namespace velmo
