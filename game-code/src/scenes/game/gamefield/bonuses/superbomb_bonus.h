// The SuperBomb: explodes a primary shape around its target at once, then,
// after a delay, throws balls from the target to cells at fixed offsets;
// when every ball has arrived and its finish effect has died out, a
// secondary shape explodes around each ball's cell.  A ball's cell that has
// lost its chip by then is no target, so the bonus always ends.
#pragma once

#include "core/timers.h"
#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <memory>
#include <string>
#include <vector>

class CFlyingChip;

namespace velmo {
class AEmitter;
class CTransformEffect;
} // namespace velmo

// One thrown ball: it flies with a fading trail (a flying chip that carries
// nothing).
struct SuperBombFlight {
    std::int64_t target = -1;
    std::shared_ptr<CFlyingChip> ball;
    std::shared_ptr<velmo::AEmitter> flight_emitter;
    std::shared_ptr<velmo::AEmitter> finish_emitter;
    bool flying = false;
};

class CSuperBombBonus : public ABonus {
public:
    CSuperBombBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t cell) override { return IsFreeChip(cell); }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override;
    void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells) override;
    bool IsRunning() const override { return IsActive(); }
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

    const std::vector<SuperBombFlight>& GetFlights() const { return flights_; }

private:
    // The shape's cells around a centre that the SuperBomb may hit; none
    // when the centre itself may not be hit.
    void CollectShape(std::int64_t centre, const std::vector<CellOffset>& shape, std::vector<std::int64_t>& cells);
    void StartFlights();
    void StartFlight(std::int64_t cell);
    // Every record done and every remaining target ready.
    bool AllLanded();

    std::int64_t target_ = -1;
    std::string explosion_;
    std::string secondary_explosion_;
    std::vector<CellOffset> primary_;
    std::vector<CellOffset> secondary_;
    std::vector<CellOffset> flight_targets_;
    std::int64_t flying_ball_ = 0;
    float delay_ = 0.0f;
    FlightDesc flight_;
    std::shared_ptr<velmo::CTransformEffect> flight_effect_;
    std::vector<SuperBombFlight> flights_;
    velmo::core::loop_timer start_timer_;
    std::shared_ptr<velmo::AEmitter> explosion_emitter_;
};
