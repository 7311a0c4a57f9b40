/*
 * Plays a theme read from XML: Load stores the music settings and one SampleDesc per environment
 * sample, and Play starts the music and arms each sample's timer with its first delay. Update,
 * called each frame, drops channels that ended, fades out those whose drawn play time is up, and
 * starts samples whose delay has passed, rearming them with a repeat delay. Samples that neither
 * loop nor have a play time are played and forgotten. All others get a SampleChannelData record in
 * channels_, which Pause, Play and Stop slide down, up or out. The media system and sound cache
 * come from the constructor or, when null, from the engine.
 */
#include "sound/sound_theme.h"

#include "core/handles.h"
#include "core/random.h"
#include "kernel/audio.h"
#include "objects/xml.h"
#include "resources/sound_cache.h"
#include "systems/media.h"

#include <algorithm>
#include <cstdlib>

using velmo::core::sys_timer;

namespace {

constexpr float ms_per_second = 1000.0f;
// A slide to this volume fades the channel out and stops it.
constexpr int fade_out_and_stop = -100;
constexpr int keep_pan = -101;
constexpr float keep_pitch = -1.0f;

// Only the leading number counts, and text without one reads as 0; "1.5" as a float with factor
// 1000 gives 1500, while as an int it reads 1, giving 1000.
int read_number(const std::string& text, bool as_float, float factor)
{
    if (as_float)
        return static_cast<int>(std::strtof(text.c_str(), nullptr) * factor);
    return static_cast<int>(static_cast<float>(std::strtol(text.c_str(), nullptr, 10)) * factor);
}

int draw_or(const RandomValueDesc& values, int fallback)
{
    return values.IsEmpty() ? fallback : values.Get();
}

// Frequencies are given in percent of the sample's own.
float draw_pitch(const RandomValueDesc& freq)
{
    // A freq of "150" gives a pitch of 1.5.
    return freq.IsEmpty() ? velmo::audio::default_pitch : static_cast<float>(freq.Get()) / 100.0f;
}

int seconds_to_ms(float seconds)
{
    // The result is truncated: 1.25 s gives 1250 ms.
    return static_cast<int>(seconds * ms_per_second);
}

float ms_to_seconds(int ms)
{
    return static_cast<float>(ms) / ms_per_second;
}

} // namespace

void RandomValueDesc::Parse(const std::string& text, bool as_float, float factor)
{
    // Resetting the count makes a second parse replace the ranges; empty or all-blank text leaves
    // the description empty.
    count_ = 0;
    std::size_t pos = 0;
    // Pieces after the fifth are ignored.
    while (count_ < max_ranges) {
        pos = text.find_first_not_of(" \t\r\n,", pos);
        if (pos == std::string::npos)
            break;
        // With no separator after the piece, npos is clamped to the text's end.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n,", pos), text.size());
        const std::string piece = text.substr(pos, end - pos);
        pos = end;
        const std::size_t slash = piece.find('/');
        Range& range = ranges_[count_++];
        range.min = read_number(piece.substr(0, slash), as_float, factor);
        // "80/50" gives min 80 and max 50, which the swap turns into 50 to 80; "5/" reads its
        // missing bound as 0, giving 0 to 5.
        range.max = slash == std::string::npos ? range.min : read_number(piece.substr(slash + 1), as_float, factor);
        if (range.max < range.min)
            std::swap(range.min, range.max);
    }
}

int RandomValueDesc::Get() const
{
    if (count_ == 0)
        return 0;
    // The range is chosen first, whatever its width, and the value is drawn inside it afterwards.
    const Range& range = ranges_[velmo::core::random_int(0, count_ - 1)];
    if (range.min == range.max)
        return range.min;
    return velmo::core::random_int(range.min, range.max);
}

void SampleDesc::Load(const velmo::CXmlNode& node)
{
    if (!node.IsValid()) {
        done = true;
        return;
    }
    alias = node.GetString("alias", "");
    volume.Parse(node.GetString("volume", ""), false, 1.0f);
    pan.Parse(node.GetString("pan", ""), false, 1.0f);
    freq.Parse(node.GetString("freq", ""), false, 1.0f);
    loop = node.GetBool("loop", false);
    // Times are written in seconds and stored in ms: "4/6" becomes 4000 to 6000.
    play_time.Parse(node.GetString("play_time", ""), true, ms_per_second);
    fade_time = seconds_to_ms(node.GetFloat("fade_time", 0.0f));
    start_delay.Parse(node.GetString("start_delay", ""), true, ms_per_second);
    repeat_delay.Parse(node.GetString("repeat_delay", ""), true, ms_per_second);
    music_fade = node.GetBool("music_fade", false);
}

SampleChannelData PlaySampleChannel(velmo::IMedia& media, const SampleDesc& sample, velmo::ISoundCache* sounds)
{
    SampleChannelData data;
    const int volume = draw_or(sample.volume, velmo::audio::default_volume);
    const int pan = draw_or(sample.pan, velmo::audio::default_pan);
    const float pitch = draw_pitch(sample.freq);
    // An empty play time draws 0.
    data.play_time = sample.play_time.Get();
    // The fade is clamped to the play time: a 1000 ms fade with an 800 ms play time becomes 800. A
    // looped sample with no play time draws 0 and so never fades in.
    data.fade = std::min(sample.fade_time, data.play_time);
    data.volume = volume;
    const bool fades_in = data.fade > 0;
    // A fading sample starts silent and slides to its volume below.
    data.channel = media.PlaySound(sample.alias, fades_in ? 0 : volume, sample.loop, pan, pitch, nullptr, false);
    if (!data.channel)
        return data;
    data.looped = sample.loop;
    data.timer.start();
    data.active = true;
    if (fades_in) {
        // When the drawn volume equals the engine default, for example because no volume was
        // given, the slide aims at the sample's default volume from the cache instead.
        if (data.volume == velmo::audio::default_volume)
            data.volume = DefaultSampleVolume(sounds, sample.alias);
        data.channel->Slide(data.volume, keep_pan, ms_to_seconds(data.fade), keep_pitch);
    }
    return data;
}

SoundTheme::SoundTheme(velmo::IMedia* media, velmo::ISoundCache* sounds) : media_(media), sounds_(sounds) {}

velmo::IMedia* SoundTheme::Media() const
{
    // A service given to the constructor wins; with neither, null is returned and every caller
    // checks for it.
    if (media_ != nullptr)
        return media_;
    return velmo::engine_media.is_available() ? velmo::engine_media.get() : nullptr;
}

int DefaultSampleVolume(velmo::ISoundCache* sounds, const std::string& alias)
{
    if (sounds == nullptr && velmo::rm_sound_cache.is_available())
        sounds = velmo::rm_sound_cache.get();
    if (sounds != nullptr) {
        if (auto sound = sounds->GetSound(alias.c_str(), nullptr))
            return sound->GetDefaultVolume();
    }
    return 100;
}

void SoundTheme::Load(const velmo::CXmlNode& node)
{
    const velmo::CXmlNode music = node.SelectNode("Music");
    music_ = music.GetString("alias", "");
    music_volume_ = music.GetInt("volume", velmo::audio::default_volume);
    music_pan_ = music.GetInt("pan", 0);
    fade_time_ = seconds_to_ms(music.GetFloat("fade_time", 0.0f));

    const velmo::CXmlNodeList nodes = node.SelectNodes("Environment/Sample");
    samples_.clear();
    // Sized first and loaded in place, so samples_ keeps the nodes' order; clearing drops the
    // timers and delays of an earlier theme.
    samples_.resize(nodes.GetCount());
    for (unsigned i = 0; i < nodes.GetCount(); ++i)
        samples_[i].Load(nodes.GetNode(i));
}

void SoundTheme::Play()
{
    velmo::IMedia* media = Media();
    // Resuming after Pause slides the music back to 100 over the theme's fade time and each
    // tracked channel back to its stored volume.
    if (paused_) {
        if (media != nullptr)
            media->ChangeMusicVolume(music_, fade_time_, 100, 0);
        for (SampleChannelData& data : channels_) {
            if (!data.active)
                continue;
            data.channel->Slide(data.volume, keep_pan, ms_to_seconds(data.fade), keep_pitch);
            data.timer.restart();
        }
        paused_ = false;
        return;
    }
    // A fresh start forgets the channel records of an earlier run.
    channels_.clear();
    if (media != nullptr)
        media->PlayMusic(music_, fade_time_, music_volume_);
    for (SampleDesc& sample : samples_) {
        sample.first_start = true;
        sample.done = false;
        // The first delay is the start delay if one is given, otherwise a repeat delay, otherwise
        // 0, which makes the sample start on the next Update.
        if (!sample.start_delay.IsEmpty())
            sample.delay = sample.start_delay.Get();
        else
            sample.delay = draw_or(sample.repeat_delay, 0);
        sample.timer.restart();
    }
}

void SoundTheme::Restart()
{
    paused_ = false;
    velmo::IMedia* media = Media();
    // Releasing with fade 0 removes the old track at once, so Play starts the music again from the
    // start.
    if (media != nullptr && media->HasMusic(music_))
        media->ReleaseMusic(music_, 0);
    Play();
}

void SoundTheme::Pause()
{
    // Without a music alias Pause does nothing, not even to the samples.
    if (paused_ || music_.empty())
        return;
    if (velmo::IMedia* media = Media())
        media->ChangeMusicVolume(music_, fade_time_, 0, 0);
    for (SampleChannelData& data : channels_) {
        if (!data.active)
            continue;
        data.channel->Slide(0, keep_pan, ms_to_seconds(data.fade), keep_pitch);
        // Stopping the timer keeps paused time out of the channel's play time.
        data.timer.stop();
    }
    paused_ = true;
}

void SoundTheme::Stop()
{
    if (velmo::IMedia* media = Media())
        media->StopMusic(music_, fade_time_);
    for (SampleChannelData& data : channels_) {
        if (!data.active)
            continue;
        // The record becomes inactive so Update no longer ends it; it is erased once the channel
        // stops being active.
        data.channel->Slide(fade_out_and_stop, keep_pan, ms_to_seconds(data.fade), keep_pitch);
        data.active = false;
    }
}

void SoundTheme::SetMusic(const std::string& alias)
{
    if (alias == music_)
        return;
    velmo::IMedia* media = Media();
    // Checked before the release, so the new track only starts when the old one was playing; that
    // also guarantees media is non-null below.
    const bool playing = media != nullptr && media->IsMusicPlaying(music_);
    if (media != nullptr && media->HasMusic(music_))
        media->ReleaseMusic(music_, fade_time_);
    music_ = alias;
    if (playing)
        media->PlayMusic(music_, fade_time_, music_volume_);
}

void SoundTheme::Update()
{
    if (paused_)
        return;
    for (auto it = channels_.begin(); it != channels_.end();) {
        // Records whose channel never started or has finished are erased; erase yields the next
        // element.
        if (!it->channel || !it->channel->IsActive()) {
            it = channels_.erase(it);
            continue;
        }
        // A looped sample without a play time plays until the theme stops.
        const bool endless = it->play_time <= 0 && it->looped;
        // The fade-out starts early enough to end at the play time: with 5000 ms and a 1000 ms
        // fade it starts at 4000 ms.
        if (it->active && !endless && it->timer.time() >= it->play_time - it->fade) {
            if (it->fade > 0)
                it->channel->Slide(fade_out_and_stop, keep_pan, ms_to_seconds(it->fade), keep_pitch);
            else
                it->channel->Stop();
            it->active = false;
        }
        ++it;
    }
    for (SampleDesc& sample : samples_) {
        // Samples that are done, whose timer is stopped, or whose delay has not yet passed are
        // left alone.
        if (sample.done || !sample.timer.is_running() || sample.timer.time() < sample.delay)
            continue;
        StartSample(sample);
        sample.first_start = false;
        // Without a repeat delay the sample plays once per Play.
        if (sample.repeat_delay.IsEmpty()) {
            sample.done = true;
            sample.timer.stop();
        } else {
            sample.delay = sample.repeat_delay.Get();
            sample.timer.restart();
        }
    }
}

void SoundTheme::StartSample(SampleDesc& sample)
{
    velmo::IMedia* media = Media();
    if (media == nullptr)
        return;
    // This one-shot sound gets no channel record, so Pause, Stop and Update never touch it.
    if (!sample.loop && sample.play_time.IsEmpty()) {
        const int volume = draw_or(sample.volume, velmo::audio::default_volume);
        const int pan = draw_or(sample.pan, velmo::audio::default_pan);
        media->PlaySound(sample.alias, volume, pan, draw_pitch(sample.freq), nullptr, false);
        return;
    }
    SampleChannelData data = PlaySampleChannel(*media, sample, sounds_);
    if (!data.channel)
        return;
    // For a music_fade sample, the music volume change gets target 0, the sample's fade and its
    // drawn play time.
    if (sample.music_fade)
        media->ChangeMusicVolume(music_, data.fade, 0, data.play_time);
    channels_.push_back(std::move(data));
}
