// The circles puzzle: the picture cut into concentric rings, all centred on
// the widget, each turned away by a random number of steps.  A press on a
// ring turns it one step (even rings one way, odd rings the other); solved
// when every ring stands at 0 and none turns.
//
//     <CirclesPuzzle rotate_time="0.3"/>
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include <cstddef>
#include <vector>

class CCirclesPuzzleWidget : public APuzzleWidget {
public:
    CCirclesPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);

    // For tests and hints: a ring's angle in degrees, in [0, 360), and whether it is home for good.
    std::size_t GetRingCount() const { return rings_.size(); }
    float GetRingAngle(std::size_t ring) const;
    bool IsRingPlaced(std::size_t ring) const { return rings_[ring].placed; }
    bool IsRingTurning(std::size_t ring) const;
    const std::shared_ptr<velmo::CSprite>& GetRingSprite(std::size_t ring) const { return rings_[ring].sprite; }

protected:
    void DoBuild(const PuzzleDesc& desc) override;
    bool IsBusy() const override;
    void DoColorPictureAppear() override {}
    bool IsFinishing() const override { return false; }
    void DoSolve() override;

    void DoPressMainButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    struct Ring {
        std::shared_ptr<velmo::CSprite> sprite;
        // The angle in whole steps of min_angle, so that home is exactly 0.
        int step = 0;
        bool placed = false;
    };

    // Turns the ring by `steps` steps over `seconds`, unless it is turning.
    void TurnRing(Ring& ring, int steps, float seconds);

    float rotate_time_ = 0.3f;
    float min_angle_ = 30.0f;
    int step_count_ = 0;
    std::vector<Ring> rings_;
};
