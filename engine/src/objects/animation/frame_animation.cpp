// The frame stepping shared by the sprite's frame animations and the
// sequencer, and the sequencer itself.
#include "core/random.h"
#include "objects/animation.h"

#include <algorithm>

namespace velmo {

void FrameSteps::ChooseStart(bool draw)
{
    if (count == 0)
        return;
    // With random start, a draw picks a new start frame; with draw false the start kept from the
    // last draw is reused.
    if (mode & ani_random_start) {
        if (draw)
            start = static_cast<unsigned long>(core::random_int(0, static_cast<int>(count - 1)));
        frame = start % count;
    } else if (mode & ani_fixed_start) {
        frame = start % count;
    } else {
        // Without a fixed or random start, a backward animation begins on its last frame.
        frame = (mode & ani_backward) ? count - 1 : 0;
    }
}

void FrameSteps::Restart(bool draw)
{
    loops_done = 0;
    direction = (mode & ani_backward) ? -1 : 1;
    ChooseStart(draw);
}

bool FrameSteps::Step(bool break_requested)
{
    if (count == 0)
        return false;
    const bool custom = (mode & custom_start) != 0;
    const bool pingpong = (mode & ani_pingpong) != 0;
    const bool backward = (mode & ani_backward) != 0;
    bool counted = false;
    if (direction > 0) {
        // Pingpong turns at the far end before the move below, so frame count-1 is shown once, not
        // twice.
        if (frame == count - 1 && pingpong)
            direction = -1;
        // The loop closes on the frame just before the start: count 5 with start 2 gives last 1,
        // so frames 2,3,4,0,1 make one loop.
        const unsigned long last = custom ? (start + count - 1) % count : count - 1;
        // In pingpong the end reached halfway is not counted; with count 4 forward the frames run
        // 0,1,2,3,2,1,0 and the loop counts once, back at 0.
        counted = frame == last && !(pingpong && !backward);
    } else {
        if (frame == 0 && pingpong)
            direction = 1;
        const unsigned long last = custom ? (start + 1) % count : 0;
        counted = frame == last && !(pingpong && backward);
    }
    if (counted) {
        ++loops_done;
        const bool finite = (mode & ani_finite_loop) != 0;
        if (break_requested || !(mode & (ani_loop | ani_finite_loop)) || (finite && loops_done >= loops))
            return false;
    }
    // Adding count keeps the operand non-negative, so frame 0 stepping by -1 becomes count-1.
    frame = static_cast<unsigned long>((static_cast<long long>(frame) + static_cast<long long>(count) + direction) %
                                       static_cast<long long>(count));
    return true;
}

unsigned long FrameSteps::LoopSize() const
{
    // Pingpong visits each end frame once per loop: count 4 gives 6 steps.
    if (count > 0 && (mode & ani_pingpong))
        return 2 * count - 2;
    return count;
}

void FrameSteps::ChangeMode(int new_mode, bool playing)
{
    const int old = mode;
    mode = new_mode;
    if (playing && ((old ^ new_mode) & ani_backward))
        direction = -direction;
}

FrameSequencer::FrameSequencer(unsigned long frame_count, unsigned long fps)
    : frame_time_(fps > 0 ? 1.0f / static_cast<float>(fps) : 0.0f)
{
    steps_.count = frame_count;
}

void FrameSequencer::SetFrame(unsigned long frame)
{
    if (steps_.count > 0)
        steps_.frame = frame % steps_.count;
}

void FrameSequencer::SetStartFrame(unsigned long frame)
{
    if (steps_.count == 0)
        return;
    steps_.start = frame % steps_.count;
    if (steps_.mode & FrameSteps::custom_start)
        steps_.frame = steps_.start;
}

void FrameSequencer::SetMode(int mode)
{
    steps_.ChangeMode(mode, playing_);
    // A stopped sequencer moves at once to the start the new mode selects, drawing a new random
    // start.
    if (!playing_)
        steps_.ChooseStart(true);
}

void FrameSequencer::Play()
{
    if (steps_.count == 0 || ((steps_.mode & ani_finite_loop) && steps_.loops == 0))
        return;
    // Restart keeps the drawn start, so Play after Stop begins on the frame Stop showed.
    steps_.Restart(false);
    accumulator_ = 0.0f;
    playing_ = true;
    paused_ = false;
    break_requested_ = false;
}

void FrameSequencer::Update(float dt)
{
    if (!playing_ || paused_)
        return;
    // A large dt can run several steps in one call, and the remainder carries over to the next.
    accumulator_ += speed_ * dt;
    // Without a frame rate the sequencer steps once per update.
    while (frame_time_ <= 0.0f || accumulator_ >= frame_time_) {
        if (frame_time_ > 0.0f)
            accumulator_ -= frame_time_;
        else
            accumulator_ = 0.0f;
        if (!steps_.Step(break_requested_)) {
            playing_ = paused_ = break_requested_ = false;
            return;
        }
        if (frame_time_ <= 0.0f)
            return;
    }
}

void FrameSequencer::Stop()
{
    if (!playing_)
        return;
    playing_ = paused_ = break_requested_ = false;
    steps_.ChooseStart(false);
}

float FrameSequencer::GetLoopTime() const
{
    // Pingpong loops take 2*count-2 frames: count 4 at 10 fps and speed 1 gives 0.4 one way and
    // 0.6 for a pingpong loop.
    const float pass = static_cast<float>(steps_.count) * frame_time_ * speed_;
    if (steps_.mode & ani_pingpong)
        return 2.0f * pass - 2.0f * frame_time_ * speed_;
    return pass;
}

} // namespace velmo
