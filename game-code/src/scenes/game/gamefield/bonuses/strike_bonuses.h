// The bonuses that strike at once or after a delay, without flights: the
// Hammer (one hit on one cell), the Bomb (a shape around the target), the
// Star (every chip of the target's type), the Lightning and the LastChance
// (random chips, puzzle cells first, each after its own delay).
#pragma once

#include "core/timers.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEmitter;
}

class CHammerBonus : public ABonus {
public:
    CHammerBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t cell) override { return IsFreeChip(cell); }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override {}
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

private:
    std::int64_t target_ = -1;
    std::string explosion_;
};

class CBombBonus : public ABonus {
public:
    CBombBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t cell) override { return IsFreeChip(cell); }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override {}
    void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells) override;
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

private:
    std::int64_t target_ = -1;
    std::string explosion_;
    std::vector<CellOffset> shape_;
};

class CStarBonus : public ABonus {
public:
    CStarBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t cell) override { return IsFreePlainChip(cell); }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override {}
    void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells) override;
    bool IsRunning() const override { return IsActive(); }
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

private:
    // The cells of the target's chip type that the Star may hit, in index order.
    std::vector<std::int64_t> SameTypeCells(std::int64_t target);

    std::string explosion_;
    std::int64_t delay_ms_ = 1000;
    std::int64_t target_ = -1;
    velmo::core::loop_timer timer_;
    std::vector<std::int64_t> cells_;
};

// One chosen chip of a Lightning or LastChance: waits for its delay, hits,
// plays its emitter, is done.
struct LightningStrike {
    enum StrikeState : int { idle = 0, waiting = 1, hit = 2, done = 3 };

    std::int64_t cell = -1;
    int state = idle;
    std::shared_ptr<velmo::AEmitter> emitter;
    velmo::core::loop_timer timer;
    std::int64_t delay_ms = 0;
};

// What the Lightning and the LastChance share: the choice of the strikes and
// their course.
class AStrikesBonus : public ABonus {
public:
    bool CanTargetCell(std::int64_t) override { return true; }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override;

    const std::vector<LightningStrike>& GetStrikes() const { return strikes_; }

protected:
    AStrikesBonus(const velmo::CXmlNode& node, int type);
    bool CanStrike(std::int64_t cell) const { return IsFreePlainChip(cell); }
    // The strike's blow on its cell.
    virtual void Strike(std::int64_t cell) = 0;
    // Whether the strikes wait; false once they run.
    virtual bool Holds(float) { return false; }
    // Whether the strike timers start paused.
    virtual bool StartsPaused() const { return false; }

    std::vector<LightningStrike> strikes_;

private:
    void ChooseStrikes();
    void SetupStrike(LightningStrike& strike, std::int64_t cell);

    std::string explosion_;
    std::uint64_t total_kills_ = 10;
    std::uint64_t puzzle_kills_ = 1;
    float start_disperse_ = 1.0f;
    velmo::core::vector2f explosion_offset_;
};

class CLightningBonus : public AStrikesBonus {
public:
    CLightningBonus(const velmo::CXmlNode& node, int type) : AStrikesBonus(node, type) {}
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

protected:
    void Strike(std::int64_t cell) override;
};

class CLastChanceBonus : public AStrikesBonus {
public:
    CLastChanceBonus(const velmo::CXmlNode& node, int type);
    bool Launch(std::int64_t cell) override;
    void Render() override;
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

protected:
    void Strike(std::int64_t cell) override;
    bool Holds(float dt) override;
    bool StartsPaused() const override { return true; }

private:
    std::string splash_name_;
    velmo::core::vector2f splash_position_;
    std::vector<CellOffset> shape_;
    std::shared_ptr<velmo::AEmitter> splash_;
};
