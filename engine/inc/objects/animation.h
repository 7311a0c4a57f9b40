// Animations that change a sprite's picture over time: frame animations step
// through the frames of a sprite kind, video animations decode a Theora video
// into a texture the sprite shows.  FrameSequencer is the same frame stepping
// without a sprite.  Their behaviour comes from AnimationFlags (ParseAniMode
// in utils/parsers.h): backward, ping-pong, finite loops or endless looping,
// a fixed or random start frame, automatic start.
#pragma once

#include "core/referrable.h"
#include "kernel/graphics_resources.h"
#include "resources/sprite_cache.h"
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

class CSprite;

class CSpriteFrameAnimation : public AAnimation<CSprite> {
public:
    CSpriteFrameAnimation() = default;
    explicit CSpriteFrameAnimation(const SpriteDesc& desc);
    CSpriteFrameAnimation(const CSpriteFrameAnimation& other);

    bool IsPlayable() const override;
    AAnimation* Clone() const override;
    void SetMode(int mode) override;
    void SetLoops(unsigned long loops) override { steps_.loops = loops; }
    void SetFrame(unsigned long frame) override;
    void SetStartFrame(unsigned long frame) override;
    int GetMode() const override { return steps_.mode; }
    unsigned long GetLoops() const override { return steps_.loops; }
    unsigned long GetFrame() const override { return steps_.frame; }
    unsigned long GetFrameCount() const override { return steps_.count; }
    unsigned long GetLoopSize() const override { return steps_.LoopSize(); }
    float GetLoopTime() const override;

protected:
    void DoBind() override;
    void DoReset() override;
    void ResetToFreeze() override {}
    bool DoNextFrame() override;

private:
    void ShowFrame();

    std::vector<SpriteDesc::Frame> frames_;
    FrameSteps steps_;
};

// Decodes a Theora video (Ogg container, a plain file outside the resource
// package) frame by frame into a texture that the bound sprite shows.  A
// missing, damaged or non-Theora file is logged once and never shown.
class CSpriteVideoAnimation : public AAnimation<CSprite> {
public:
    CSpriteVideoAnimation(const std::string& path, int mode);
    ~CSpriteVideoAnimation() override;

    bool IsPlayable() const override { return !path_.empty(); }
    // A video animation is never copied.
    AAnimation* Clone() const override { return nullptr; }
    void SetMode(int mode) override;
    int GetMode() const override { return mode_; }
    // Frames decoded after the first one.
    unsigned long GetFrame() const override { return frames_; }

    void SetFlips(bool horizontal, bool vertical);
    bool IsOpen() const;
    const core::dynamic_interface<ITexture>& GetTexture() const { return texture_; }

    // Converts a 4:2:0 frame into 0xFFRRGGBB pixels, two at a time; rows
    // advance by the strides and by `out_pitch` words.  A width below 2 or a
    // height below 1 writes nothing.
    static void ConvertYuv(const unsigned char* y, int y_stride, const unsigned char* u, const unsigned char* v,
                           int uv_stride, int width, int height, std::uint32_t* out, int out_pitch);

protected:
    void DoBind() override;
    void DoReset() override;
    void ResetToFreeze() override;
    bool DoNextFrame() override;

private:
    struct Stream;

    bool Open();
    void Close();
    bool ShowFrame();
    void Fail(const char* what);

    std::string path_;
    bool h_flip_ = false;
    // Decoded rows arrive top first, as textures hold them: no flip is needed.
    bool v_flip_ = false;
    bool saved_ = false;
    core::dynamic_interface<ITexture> saved_texture_;
    core::rect2f saved_rect_;
    unsigned saved_flips_ = 0;
    core::dynamic_interface<ITexture> texture_;
    int mode_ = 0;
    std::unique_ptr<Stream> stream_;
    unsigned long frames_ = 0;
    bool failure_logged_ = false;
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
