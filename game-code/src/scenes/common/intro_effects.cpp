/*
 * The intro's tween type passes cloning and updating through to the engine's transform effect. The
 * sound type plays one description as a sample or as music and keeps the record of its channel.
 * Later calls fade, mute, seek or query that channel and do nothing once it is gone. Services
 * passed to the constructor take precedence over the engine's, and with neither a play call does
 * nothing.
 */
#include "scenes/common/intro_effects.h"

#include "core/handles.h"
#include "kernel/audio.h"
#include "resources/music_cache.h"
#include "systems/media.h"

#include <algorithm>

namespace {

constexpr int keep_pan = -101;
constexpr float keep_pitch = -1.0f;
// A drawn volume equal to this marker stands for the music's own default volume.
constexpr int default_volume_marker = -200;

float ms_to_seconds(int ms)
{
    return static_cast<float>(ms) / 1000.0f;
}

} // namespace

std::shared_ptr<velmo::AEffect> CIntroTransformEffect::Clone()
{
    return std::make_shared<CIntroTransformEffect>(*this);
}

void CIntroTransformEffect::DoUpdate(int mask, velmo::EffectValues* values, float dt)
{
    velmo::CTransformEffect::DoUpdate(mask, values, dt);
}

CSoundEffect::CSoundEffect(const velmo::CXmlNode& node, velmo::IMedia* media, velmo::IMusicCache* musics,
                           velmo::ISoundCache* sounds)
    : media_(media), musics_(musics), sounds_(sounds)
{
    // The volume before any play call; each play replaces the whole record.
    channel_.volume = 100;
    description_.Load(node);
}

velmo::IMedia* CSoundEffect::Media() const
{
    if (media_ != nullptr)
        return media_;
    return velmo::engine_media.is_available() ? velmo::engine_media.get() : nullptr;
}

velmo::IMusicCache* CSoundEffect::Musics() const
{
    if (musics_ != nullptr)
        return musics_;
    return velmo::rm_music_cache.is_available() ? velmo::rm_music_cache.get() : nullptr;
}

bool CSoundEffect::IsActive() const
{
    return channel_.channel && channel_.channel->IsActive();
}

void CSoundEffect::PlaySample()
{
    velmo::IMedia* media = Media();
    // A description marked done is not played again.
    if (media == nullptr || description_.done)
        return;
    channel_ = PlaySampleChannel(*media, description_, sounds_);
    // A new channel forgets any volume saved by an earlier mute.
    muted_volume_ = -1;
}

void CSoundEffect::PlayMusic()
{
    velmo::IMusicCache* musics = Musics();
    if (musics == nullptr || description_.done)
        return;
    velmo::core::dynamic_interface<velmo::IMusic> music = musics->GetMusic(description_.alias.c_str());
    if (!music)
        return;
    const int play_time = description_.play_time.Get();
    // The fade never outlasts the play time: a fade of 500 ms with a play time of 300 ms gives
    // 300.
    const int fade = std::min(description_.fade_time, play_time);
    int volume = music->GetDefaultVolume();
    if (!description_.volume.IsEmpty()) {
        const int drawn = description_.volume.Get();
        // The music's default is used when no volume is given or the marker is drawn; a negative
        // drawn volume becomes 0.
        volume = drawn == default_volume_marker ? music->GetDefaultVolume() : std::max(drawn, 0);
    }
    SampleChannelData data;
    data.play_time = play_time;
    data.fade = fade;
    data.volume = volume;
    data.looped = description_.loop;
    // With a fade the music starts silent and slides to its volume: a fade of 1500 ms slides over
    // 1.5 s.
    data.channel = music->PlayEx(fade > 0 ? 0 : volume, description_.loop, true);
    data.active = static_cast<bool>(data.channel);
    if (data.channel && fade > 0)
        data.channel->Slide(volume, keep_pan, ms_to_seconds(fade), keep_pitch);
    data.timer.restart();
    channel_ = std::move(data);
    muted_volume_ = -1;
}

void CSoundEffect::FadeOut()
{
    if (IsActive())
        channel_.channel->Slide(0, keep_pan, ms_to_seconds(channel_.fade), keep_pitch);
}

void CSoundEffect::SetMuted(bool muted)
{
    if (!IsActive())
        return;
    if (muted) {
        // Muting twice keeps the volume saved by the first mute.
        if (muted_volume_ < 0)
            muted_volume_ = channel_.channel->GetVolume();
        channel_.channel->SetVolume(0);
    } else if (muted_volume_ >= 0) {
        channel_.channel->SetVolume(muted_volume_);
        muted_volume_ = -1;
    }
}

void CSoundEffect::AdvancePosition(float seconds)
{
    // The seek is relative to the current position; an inactive channel is left alone.
    if (IsActive())
        channel_.channel->SetPosition(channel_.channel->GetPosition() + seconds);
}

float CSoundEffect::GetPosition()
{
    return IsActive() ? channel_.channel->GetPosition() : 0.0f;
}
