// The animation base every owner's animations derive from (AAnimation, bound
// to its owner through IAnimationBinder), and the frame stepping that the
// sprite's frame animations (objects/sprite_animation.h), FrameSequencer and
// the 3D meshes share.  Their behaviour comes from AnimationFlags
// (ParseAniMode in utils/parsers.h): backward, ping-pong, finite loops or
// endless looping, a fixed or random start frame, automatic start.  Nothing
// here knows a drawable object.
#pragma once

#include "core/referrable.h"
#include "utils/parsers.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {

template <class T>
class AAnimation;

// The owner's side of the binding: the address of its animation pointer.
template <class T>
class IAnimationBinder {
public:
    virtual AAnimation<T>** GetOwnerAniPtr() = 0;
    virtual ~IAnimationBinder() = default;
};

template <class T>
class AAnimation {
public:
    static constexpr unsigned long unbounded = static_cast<unsigned long>(-1);

    virtual bool IsPlayable() const = 0;
    virtual ~AAnimation() = default;
    // A new animation of the same kind, not bound; null when it cannot be copied.
    virtual AAnimation* Clone() const = 0;
    virtual void SetSpeedFactor(float factor) { speed_ = factor; }
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetLoops(unsigned long loops) { (void)loops; }
    virtual void SetFrame(unsigned long frame) { (void)frame; }
    virtual void SetStartFrame(unsigned long frame) { (void)frame; }
    virtual int GetMode() const { return 0; }
    virtual unsigned long GetLoops() const { return 1; }
    virtual unsigned long GetFrame() const { return 0; }
    virtual unsigned long GetFrameCount() const { return unbounded; }
    virtual unsigned long GetLoopSize() const { return unbounded; }
    virtual float GetLoopTime() const { return 0.0f; }

    void Update(float dt);
    void Play();
    // Stops and goes back to the start.
    void Break();
    // Back to the start frame with no time spent, playing or not.
    void Rewind()
    {
        accumulator_ = 0.0f;
        DoReset();
    }
    // Stops where it is.
    void Freeze();
    // Null gives false; an animation already bound answers whether it is
    // bound to `owner`.
    bool BindTo(T* owner);

    T* GetOwner() const { return owner_; }
    float GetSpeedFactor() const { return speed_; }
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    // Ends the animation at the end of its current pass.
    void RequestBreak(bool request = true) { break_requested_ = request; }
    bool IsBreakRequested() const { return break_requested_; }
    // Seconds the current frame lasts.
    float GetFrameTime() const { return frame_time_; }
    void ResetTime() { accumulator_ = 0.0f; }

protected:
    AAnimation() = default;
    AAnimation(const AAnimation& other)
        : continuous_(other.continuous_), speed_(other.speed_), frame_time_(other.frame_time_)
    {
    }
    AAnimation& operator=(const AAnimation&) = delete;

    virtual void DoBind() = 0;
    virtual void DoReset() = 0;
    virtual void ResetToFreeze() = 0;
    // False when the animation ends.
    virtual bool DoNextFrame() = 0;
    virtual void UpdateFrame(float partial) { (void)partial; }
    // Clears the three flags; false when it was not playing.
    bool StopPlaying();
    // Plays with AUTOSTART in `mode` (when playable), else goes to the start.
    void StartOrReset(int mode);

    T* owner_ = nullptr;
    bool continuous_ = false;
    float speed_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    bool break_requested_ = false;
    float accumulator_ = 0.0f;
    float frame_time_ = 0.0f;
};

template <class T>
void AAnimation<T>::Update(float dt)
{
    if (!playing_ || paused_)
        return;
    accumulator_ += speed_ * dt;
    if (continuous_)
        UpdateFrame(accumulator_ >= frame_time_ ? dt - (accumulator_ - frame_time_) : dt);
    // A frame that lasts no time would step forever: such a frame advances
    // one step per update instead.
    while (playing_) {
        const bool timeless = frame_time_ <= 0.0f;
        if (timeless)
            accumulator_ = 0.0f;
        else if (accumulator_ < frame_time_)
            return;
        else
            accumulator_ -= frame_time_;
        if (!DoNextFrame()) {
            Freeze();
            return;
        }
        if (continuous_)
            UpdateFrame(accumulator_ < frame_time_ ? accumulator_ : frame_time_);
        if (timeless)
            return;
    }
}

template <class T>
void AAnimation<T>::Play()
{
    if (!IsPlayable())
        return;
    playing_ = true;
    paused_ = false;
    break_requested_ = false;
    accumulator_ = 0.0f;
    DoReset();
}

template <class T>
void AAnimation<T>::Break()
{
    if (StopPlaying())
        DoReset();
}

template <class T>
void AAnimation<T>::Freeze()
{
    if (StopPlaying())
        ResetToFreeze();
}

template <class T>
bool AAnimation<T>::StopPlaying()
{
    if (!playing_)
        return false;
    playing_ = paused_ = break_requested_ = false;
    return true;
}

template <class T>
void AAnimation<T>::StartOrReset(int mode)
{
    if ((mode & ani_autostart) && IsPlayable())
        Play();
    else
        DoReset();
}

template <class T>
bool AAnimation<T>::BindTo(T* owner)
{
    if (owner == nullptr)
        return false;
    if (owner_ != nullptr)
        return owner_ == owner;
    owner_ = owner;
    DoBind();
    return true;
}

// The frame stepping that frame animations and the sequencer share.
struct FrameSteps {
    // The modes whose start frame is not the first one.
    static constexpr int custom_start = ani_fixed_start | ani_random_start;

    unsigned long count = 0;
    int mode = 0;
    unsigned long loops = 1;
    unsigned long start = 0;
    unsigned long loops_done = 0;
    int direction = 0;
    unsigned long frame = 0;

    // The start frame by the mode; a random start is drawn only when `draw`.
    void ChooseStart(bool draw);
    // Loops done 0, the direction from the mode, the start frame.
    void Restart(bool draw);
    // One step; false when the animation ends (the frame then stays).
    bool Step(bool break_requested);
    unsigned long LoopSize() const;
    // Reverses the direction when a new mode toggles BACKWARD.
    void ChangeMode(int new_mode, bool playing);
};

// Frame stepping at a fixed rate without a sprite (3D mesh frames, game code).
class FrameSequencer {
public:
    FrameSequencer(unsigned long frame_count, unsigned long fps);

    void SetFrame(unsigned long frame);
    void SetStartFrame(unsigned long frame);
    void SetMode(int mode);
    void SetLoops(unsigned long loops) { steps_.loops = loops; }
    void SetSpeed(float speed) { speed_ = speed; }
    void Play();
    void Update(float dt);
    // Stops and goes back to the start frame.
    void Stop();

    unsigned long GetFrame() const { return steps_.frame; }
    unsigned long GetFrameCount() const { return steps_.count; }
    int GetMode() const { return steps_.mode; }
    unsigned long GetLoopSize() const { return steps_.LoopSize(); }
    float GetLoopTime() const;
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    void RequestBreak(bool request = true) { break_requested_ = request; }

private:
    FrameSteps steps_;
    float speed_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    bool break_requested_ = false;
    float accumulator_ = 0.0f;
    float frame_time_ = 0.0f;
};

} // namespace velmo
