// The sprite's frame animation: the frames of its sprite kind, stepped by
// the shared frame stepping, each shown as the sprite's texture and rectangle.
#include "objects/sprite.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace velmo {

CSpriteFrameAnimation::CSpriteFrameAnimation(const SpriteDesc& desc) : frames_(desc.frames)
{
    steps_.count = frames_.size();
    steps_.mode = desc.ani_mode;
    // Negative loop counts and start frames are clamped to 0.
    steps_.loops = static_cast<unsigned long>(std::max<std::int64_t>(desc.loops, 0));
    steps_.start = static_cast<unsigned long>(std::max<std::int64_t>(desc.start_frame, 0));
}

CSpriteFrameAnimation::CSpriteFrameAnimation(const CSpriteFrameAnimation& other)
    : AAnimation<CSprite>(other), frames_(other.frames_), steps_(other.steps_)
{
}

bool CSpriteFrameAnimation::IsPlayable() const
{
    // Playable only with frames and either looping or a positive loop count.
    return !frames_.empty() && ((steps_.mode & ani_loop) || steps_.loops > 0);
}

AAnimation<CSprite>* CSpriteFrameAnimation::Clone() const { return new (std::nothrow) CSpriteFrameAnimation(*this); }

void CSpriteFrameAnimation::ShowFrame()
{
    if (frames_.empty())
        return;
    // The frame index wraps modulo the frame count, and each frame sets its own display time
    // before the rectangle is shown.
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
    // When stopped, the animation restarts with the new mode.
    steps_.ChangeMode(mode, playing_);
    if (!playing_)
        StartOrReset(mode);
}

void CSpriteFrameAnimation::SetFrame(unsigned long frame)
{
    if (frames_.empty())
        return;
    // The frame wraps modulo the count. Example: frame 7 of 5 frames shows frame 2.
    steps_.frame = frame % steps_.count;
    ShowFrame();
}

void CSpriteFrameAnimation::SetStartFrame(unsigned long frame)
{
    if (frames_.empty())
        return;
    steps_.start = frame % steps_.count;
    // When the animation is stopped and uses a custom start, the start frame is shown at once.
    if (!playing_ && (steps_.mode & FrameSteps::custom_start)) {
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

} // namespace velmo
