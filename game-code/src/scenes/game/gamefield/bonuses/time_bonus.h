// The Time bonus: a picture flies from the bonus's button to the level's
// time display, the display's water pours, the time is added, and the bonus
// ends once the water has stopped.  Ending it early (the board pauses or
// closes) grants the time at once if it was not yet granted.
#pragma once

#include "core/timers.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CSprite;
class CTransformEffect;
} // namespace velmo

struct TimeFlightDesc {
    velmo::core::vector2f start_offset;
    velmo::core::vector2f end_offset;
    std::string sprite;
    std::string emitter;
    velmo::core::vector2f emitter_offset;
    // Shared by the clones; cloned for every flight.
    std::shared_ptr<velmo::CTransformEffect> effect;
};

class CTimeBonus : public ABonus {
public:
    CTimeBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t) override { return true; }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override;
    void Deactivate() override;
    void Pause() override { Deactivate(); }
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

    enum Stage : unsigned long { flying = 0, before_pouring = 1, pouring = 2, finishing = 3 };
    unsigned long GetStage() const { return stage_; }

private:
    // Grants the time when not yet granted and stops the water.
    void Complete();
    bool FlightEnded() const;

    float bonus_time_ = 0.0f;
    TimeFlightDesc flight_;
    std::int64_t pour_delay_ms_ = 0;
    std::string pour_sound_;
    std::int64_t add_time_delay_ms_ = 0;
    unsigned long stage_ = flying;
    std::shared_ptr<velmo::CSprite> sprite_;
    std::shared_ptr<velmo::AEmitter> emitter_;
    velmo::core::loop_timer pour_timer_;
    velmo::core::loop_timer add_time_timer_;
};
