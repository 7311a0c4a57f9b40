#include "core/random.h"
#include "objects/animation.h"
#include "objects/sprite.h"

#include <algorithm>

namespace velmo {

namespace {
constexpr int custom_start = ani_fixed_start | ani_random_start;
} // namespace

void FrameSteps::ChooseStart(bool draw)
{
    if (count == 0)
        return;
    if (mode & ani_random_start) {
        if (draw)
            start = static_cast<unsigned long>(core::random_int(0, static_cast<int>(count - 1)));
        frame = start % count;
    } else if (mode & ani_fixed_start) {
        frame = start % count;
    } else {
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
        if (frame == count - 1 && pingpong)
            direction = -1;
        const unsigned long last = custom ? (start + count - 1) % count : count - 1;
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
    frame = static_cast<unsigned long>((static_cast<long long>(frame) + static_cast<long long>(count) + direction) %
                                       static_cast<long long>(count));
    return true;
}

unsigned long FrameSteps::LoopSize() const
{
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

CSpriteFrameAnimation::CSpriteFrameAnimation(const SpriteDesc& desc) : frames_(desc.frames)
{
    steps_.count = frames_.size();
    steps_.mode = desc.ani_mode;
    steps_.loops = static_cast<unsigned long>(std::max<std::int64_t>(desc.loops, 0));
    steps_.start = static_cast<unsigned long>(std::max<std::int64_t>(desc.start_frame, 0));
}

CSpriteFrameAnimation::CSpriteFrameAnimation(const CSpriteFrameAnimation& other)
    : AAnimation<CSprite>(other), frames_(other.frames_), steps_(other.steps_)
{
}

bool CSpriteFrameAnimation::IsPlayable() const
{
    return !frames_.empty() && ((steps_.mode & ani_loop) || steps_.loops > 0);
}

AAnimation<CSprite>* CSpriteFrameAnimation::Clone() const { return new (std::nothrow) CSpriteFrameAnimation(*this); }

void CSpriteFrameAnimation::ShowFrame()
{
    if (frames_.empty())
        return;
    const SpriteDesc::Frame& frame = frames_[steps_.frame % frames_.size()];
    frame_time_ = frame.duration;
    if (owner_ != nullptr)
        owner_->SetTextureRect(frame.rect);
}

void CSpriteFrameAnimation::DoBind() { StartOrReset(steps_.mode); }

void CSpriteFrameAnimation::DoReset()
{
    steps_.Restart(true);
    ShowFrame();
}

bool CSpriteFrameAnimation::DoNextFrame()
{
    if (!steps_.Step(break_requested_))
        return false;
    ShowFrame();
    return true;
}

void CSpriteFrameAnimation::SetMode(int mode)
{
    steps_.ChangeMode(mode, playing_);
    if (!playing_)
        StartOrReset(mode);
}

void CSpriteFrameAnimation::SetFrame(unsigned long frame)
{
    if (frames_.empty())
        return;
    steps_.frame = frame % steps_.count;
    ShowFrame();
}

void CSpriteFrameAnimation::SetStartFrame(unsigned long frame)
{
    if (frames_.empty())
        return;
    steps_.start = frame % steps_.count;
    if (!playing_ && (steps_.mode & custom_start)) {
        steps_.frame = steps_.start;
        ShowFrame();
    }
}

float CSpriteFrameAnimation::GetLoopTime() const
{
    float total = 0.0f;
    for (const SpriteDesc::Frame& frame : frames_)
        total += frame.duration * speed_;
    if ((steps_.mode & ani_pingpong) && !frames_.empty())
        total = 2.0f * total - frames_.front().duration * speed_ - frames_.back().duration * speed_;
    return total;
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
    if (steps_.mode & custom_start)
        steps_.frame = steps_.start;
}

void FrameSequencer::SetMode(int mode)
{
    steps_.ChangeMode(mode, playing_);
    if (!playing_)
        steps_.ChooseStart(true);
}

void FrameSequencer::Play()
{
    if (steps_.count == 0 || ((steps_.mode & ani_finite_loop) && steps_.loops == 0))
        return;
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
    const float pass = static_cast<float>(steps_.count) * frame_time_ * speed_;
    if (steps_.mode & ani_pingpong)
        return 2.0f * pass - 2.0f * frame_time_ * speed_;
    return pass;
}

} // namespace velmo
