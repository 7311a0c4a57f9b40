// The Mixer re-mixes the board one chip type per stage: every free chip of
// the stage's type goes through the board's mix, and the stages follow each
// other at a fixed delay (also after the last one).
#pragma once

#include "core/timers.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <set>
#include <string>

class CMixerBonus : public ABonus {
public:
    CMixerBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t) override { return true; }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override {}
    bool IsRunning() const override { return IsActive(); }
    void Pause() override;
    void Resume() override;
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

private:
    // Mixes the next level type that has chips to mix; false past the last.
    bool NextStage();

    std::string stage_sound_;
    std::int64_t stage_delay_ms_ = 0;
    std::int64_t stage_ = -1;
    std::set<std::int64_t> mixed_;
    velmo::core::loop_timer timer_;
};
