// The FireBall: hits the chip it is aimed at with its power and sends four
// balls from there, left, right, up and down; each flies to the last cell of
// its open stretch (stopping at the field's edge and at the end of its row),
// hits every chip it passes and bursts at its end.
#pragma once

#include "core/referrable.h"
#include "kernel/audio.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <array>
#include <memory>
#include <set>
#include <string>

namespace velmo {
class AEmitter;
}

struct FireBallDirection {
    std::string tail;
    std::string ball;
    velmo::core::vector2f tail_offset;
    velmo::core::vector2f ball_offset;
};

struct FireBallLine {
    std::shared_ptr<velmo::AEmitter> tail;
    std::shared_ptr<velmo::AEmitter> ball;
    std::set<std::int64_t> hit_cells;
    velmo::core::vector2f kill_offset;
    velmo::core::point2f end;
};

class CFireBallBonus : public ABonus {
public:
    enum Direction : int { left = 0, right = 1, up = 2, down = 3 };

    CFireBallBonus(const velmo::CXmlNode& node, int type);
    bool CanTargetCell(std::int64_t cell) override { return IsFreeChip(cell); }
    bool Launch(std::int64_t cell) override;
    void Update(float dt) override;
    void Render() override;
    void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells) override;
    bool IsRunning() const override { return IsActive(); }
    std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const override { return CloneOf(*this, source); }

    // The open stretch from a cell in a direction, in walking order: active,
    // filled, unfrozen cells up to the field's edge or the row's end.
    std::vector<std::int64_t> Walk(std::int64_t from, int direction);
    const std::vector<FireBallLine>& GetBalls() const { return balls_; }

private:
    void LaunchBall(int direction);
    void HitCell(std::int64_t cell);

    std::int64_t target_ = -1;
    std::string explosion_;
    int power_ = 10;
    std::string move_sound_;
    float move_speed_ = 250.0f;
    std::array<FireBallDirection, 4> directions_;
    float kill_distance_ = 0.0f;
    std::string finish_;
    velmo::core::vector2f finish_offset_;
    std::vector<FireBallLine> balls_;
    velmo::core::dynamic_interface<velmo::IChannel> move_channel_;
};
