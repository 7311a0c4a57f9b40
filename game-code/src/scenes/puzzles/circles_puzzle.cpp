/*
 * Runs the rings puzzle: DoBuild makes one centred sprite per described ring, turned away by a
 * random number of whole steps, and a press turns the topmost ring under the pointer one step
 * through TurnRing. A ring's step is the logical state and changes at once, while its sprite's
 * rotate effect animates toward it. A sprite with effects counts as turning for presses, IsBusy
 * and solving. DoUpdate declares the puzzle solved once every ring rests at step 0, and finishes
 * it once all rings are placed and still. DoSolve turns every ring home in its own direction over
 * one shared duration.
 */
#include "scenes/puzzles/circles_puzzle.h"

#include "scenes/puzzles/rotate_effect.h"

#include "core/handles.h"
#include "core/random.h"
#include "kernel/input.h"
#include "objects/sprite.h"
#include "objects/xml.h"

#include <algorithm>

namespace {

// Even rings turn backwards (to smaller angles), odd rings forwards.
int Direction(std::size_t ring)
{
    return ring % 2 == 0 ? -1 : 1;
}

} // namespace

CCirclesPuzzleWidget::CCirclesPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : APuzzleWidget(node, listener), rotate_time_(node.GetFloat("rotate_time", 0.3f))
{
}

float CCirclesPuzzleWidget::GetRingAngle(std::size_t ring) const
{
    return static_cast<float>(rings_[ring].step) * min_angle_;
}

bool CCirclesPuzzleWidget::IsRingTurning(std::size_t ring) const
{
    return rings_[ring].sprite->GetEffectCount() > 0;
}

void CCirclesPuzzleWidget::DoBuild(const PuzzleDesc& desc)
{
    const velmo::core::size2f size = PuzzleKindSize(desc.solved_sprite);
    SetSize(size.width, size.height);
    min_angle_ = desc.min_angle;
    // A step that does not divide a full turn would leave the puzzle without
    // a start or without a solution: such a description is refused when it
    // is read, and here it has no rings.
    step_count_ = CircleStepCount(desc.min_angle);
    // With step_count_ zero or less no rings are made, and DoUpdate then finds all zero rings
    // home, so such a puzzle is solved and finished on its first update.
    rings_.assign(step_count_ > 0 ? desc.circles.size() : 0, Ring());
    const float cx = GetLeft() + size.width / 2.0f;
    const float cy = GetTop() + size.height / 2.0f;
    for (std::size_t i = 0; i < rings_.size(); ++i) {
        Ring& ring = rings_[i];
        ring.sprite = MakePuzzleSprite(desc.circles[i].sprite, cx, cy, true);
        // The draw lies in 1 to step_count_ - 1, so a loose ring never starts at home; a fixed
        // ring draws a number too but ignores it.
        const int r = velmo::core::random_int(1, step_count_ - 1);
        ring.placed = desc.circles[i].fixed;
        ring.step = ring.placed ? 0 : r;
        ring.sprite->SetRotation(GetRingAngle(i));
    }
}

void CCirclesPuzzleWidget::TurnRing(Ring& ring, int steps, float seconds)
{
    if (ring.sprite->GetEffectCount() > 0)
        return;
    const float start = static_cast<float>(ring.step) * min_angle_;
    ring.sprite->AttachEffect(CRotateEffect::OneShot(seconds, start, start + static_cast<float>(steps) * min_angle_));
    // The step wraps into [0, step_count_) even for negative turns: with 12 steps, step 0 turned
    // by -1 gives ((-1 % 12) + 12) % 12 = 11.
    ring.step = ((ring.step + steps) % step_count_ + step_count_) % step_count_;
}

void CCirclesPuzzleWidget::DoPressMainButton()
{
    if (!velmo::kernel_mouse.is_available())
        return;
    const velmo::core::point2f pointer = velmo::kernel_mouse->GetPos();
    // Rings are tested from last to first, the reverse of the drawing order, so the ring drawn on
    // top takes the press.
    for (std::size_t i = rings_.size(); i-- > 0;) {
        Ring& ring = rings_[i];
        if (!ring.sprite->HitTest(3, pointer.x, pointer.y))
            continue;
        // A hit on a ring that is turning or placed swallows the press instead of passing it to
        // the rings beneath.
        if (ring.sprite->GetEffectCount() > 0 || ring.placed)
            return;
        TurnRing(ring, Direction(i), rotate_time_);
        PlaySelectSound();
        return;
    }
}

bool CCirclesPuzzleWidget::DoUpdate(float dt)
{
    // Only rings at step 0 with no effect left count, so a ring whose step is 0 but whose sprite
    // is still turning does not.
    std::size_t home = 0;
    for (Ring& ring : rings_) {
        ring.sprite->Update(dt);
        if (ring.sprite->GetEffectCount() == 0 && ring.step == 0)
            ++home;
    }
    const int state = GetState();
    // Solving happens once, before any later state; marking every ring placed locks them all
    // against further presses.
    if (state != PUZZLE_SOLVED && state != PUZZLE_FINISHING && state != PUZZLE_DONE && home == rings_.size()) {
        for (Ring& ring : rings_)
            ring.placed = true;
        OnSolved();
    }
    // Finishing needs every ring placed and still, so a solve animation plays out before Finish is
    // called.
    if (GetState() != PUZZLE_FINISHING && GetState() != PUZZLE_DONE &&
        std::all_of(rings_.begin(), rings_.end(),
                    [](const Ring& ring) { return ring.placed && ring.sprite->GetEffectCount() == 0; }))
        Finish();
    return true;
}

bool CCirclesPuzzleWidget::IsBusy() const
{
    return std::any_of(rings_.begin(), rings_.end(), [](const Ring& ring) { return ring.sprite->GetEffectCount() > 0; });
}

void CCirclesPuzzleWidget::DoSolve()
{
    // Whole steps each ring still has to turn, in its own direction; an odd
    // ring at home turns a full circle.
    const auto remaining = [this](std::size_t i) {
        // Example with 12 steps: an even ring at step 4 turns back 4 steps, an odd ring at step 4
        // turns forward 8.
        return Direction(i) < 0 ? rings_[i].step : step_count_ - rings_[i].step;
    };
    int most = 0;
    for (std::size_t i = 0; i < rings_.size(); ++i)
        most = std::max(most, remaining(i));
    // All rings share the duration of the longest turn, 0.3 × 8 = 2.4 seconds in that example, so
    // they arrive together at different speeds.
    const float seconds = rotate_time_ * static_cast<float>(most);
    for (std::size_t i = rings_.size(); i-- > 0;)
        TurnRing(rings_[i], Direction(i) * remaining(i), seconds);
    PlaySelectSound();
}

void CCirclesPuzzleWidget::DoRender()
{
    // Rings in description order, with the colour picture over them.
    for (const Ring& ring : rings_)
        ring.sprite->Render();
    RenderColorPicture();
}
