// The intro's animations and sounds.  The intro drives its transform effects
// itself, without attaching them to a drawable, and applies what they compute
// to pictures or to the renderer; its sounds are sample descriptions with the
// record of the one channel each plays on.
#pragma once

#include "kernel/audio.h"
#include "objects/transform_effect.h"
#include "sound/sound_theme.h"

#include <memory>

namespace velmo {
class IMedia;
class IMusicCache;
class ISoundCache;
} // namespace velmo

class CIntroTransformEffect : public velmo::CTransformEffect {
public:
    using velmo::CTransformEffect::CTransformEffect;

    std::shared_ptr<velmo::AEffect> Clone() override;
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;
};

class CSoundEffect {
public:
    // Services default to the engine's; tests pass their own.
    explicit CSoundEffect(const velmo::CXmlNode& node, velmo::IMedia* media = nullptr,
                          velmo::IMusicCache* musics = nullptr, velmo::ISoundCache* sounds = nullptr);
    CSoundEffect(const CSoundEffect&) = delete;
    CSoundEffect& operator=(const CSoundEffect&) = delete;

    void PlaySample();
    void PlayMusic();
    // Slides the channel to silence over the fade time; it is not stopped.
    void FadeOut();
    // Unmuting gives the channel back the volume it had when it was muted.
    void SetMuted(bool muted);
    void AdvancePosition(float seconds);
    float GetPosition();

    // Whether the channel exists and still plays.
    bool IsActive() const;
    // The play time drawn at the start, in milliseconds.
    int GetPlayTime() const { return channel_.play_time; }
    bool HasPlayTime() const { return !description_.play_time.IsEmpty(); }
    const SampleDesc& GetDescription() const { return description_; }

private:
    velmo::IMedia* Media() const;
    velmo::IMusicCache* Musics() const;

    SampleDesc description_;
    SampleChannelData channel_;
    velmo::IMedia* media_;
    velmo::IMusicCache* musics_;
    velmo::ISoundCache* sounds_;
    int muted_volume_ = -1;
};
