// The acoustic setting of a scene or dialog: one music track and an
// environment of samples that start after random delays, play for random
// times, repeat, and may lower the music while they play.
//
//   <SoundTheme>
//     <Music alias="menu" volume="80" fade_time="1.5"/>
//     <Environment>
//       <Sample alias="birds" volume="50/80, 100" play_time="4/6" fade_time="1"
//               start_delay="2" repeat_delay="10/20" music_fade="true"/>
//     </Environment>
//   </SoundTheme>
#pragma once

#include "core/referrable.h"
#include "core/timers.h"

#include <list>
#include <string>
#include <vector>

namespace velmo {
class CXmlNode;
class IChannel;
class IMedia;
class ISoundCache;
} // namespace velmo

// Up to five ranges of values; a draw picks one range, then a value in it.
// Text: pieces split at blanks and commas, each "a/b" (a to b) or "a" (a to a).
class RandomValueDesc {
public:
    static constexpr int max_ranges = 5;

    // Numbers are read as ints, or as floats when `as_float`, then multiplied
    // by `factor` (and truncated).
    void Parse(const std::string& text, bool as_float, float factor);
    int Get() const;
    int GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

private:
    struct Range {
        int min = 0;
        int max = 0;
    };
    Range ranges_[max_ranges];
    int count_ = 0;
};

struct SampleDesc {
    std::string alias;
    RandomValueDesc volume;
    RandomValueDesc pan;
    RandomValueDesc freq;
    bool loop = false;
    RandomValueDesc play_time; // ms
    int fade_time = 0;         // ms
    RandomValueDesc start_delay;
    RandomValueDesc repeat_delay;
    bool music_fade = false;
    bool first_start = false;
    bool done = false;
    velmo::core::sys_timer timer;
    int delay = 0; // ms

    // An invalid node leaves the sample done: it never starts.
    void Load(const velmo::CXmlNode& node);
};

struct SampleChannelData {
    velmo::core::dynamic_interface<velmo::IChannel> channel;
    int play_time = 0; // ms
    int volume = 0;
    int fade = 0; // ms
    velmo::core::sys_timer timer;
    bool active = false;
    bool looped = false;
};

// The default volume of a sample in the sound cache (the engine's when
// `sounds` is null), 100 when the cache does not know it.
int DefaultSampleVolume(velmo::ISoundCache* sounds, const std::string& alias);

// Plays `sample` on a channel of its own: draws its play time, volume, pan and
// pitch; a sample that fades in starts silent and slides to its volume.  The
// record is inactive, with no channel, when nothing could play.
SampleChannelData PlaySampleChannel(velmo::IMedia& media, const SampleDesc& sample, velmo::ISoundCache* sounds);

class SoundTheme {
public:
    // Without services the engine's media system and sound cache are used.
    explicit SoundTheme(velmo::IMedia* media = nullptr, velmo::ISoundCache* sounds = nullptr);

    void Load(const velmo::CXmlNode& node);

    void Play();
    void Restart();
    void Pause();
    void Stop();
    void SetMusic(const std::string& alias);
    // Once per frame: ends the samples whose time is up and starts the due ones.
    void Update();

    const std::string& GetMusic() const { return music_; }
    bool IsPaused() const { return paused_; }
    const std::vector<SampleDesc>& GetSamples() const { return samples_; }
    std::size_t GetChannelCount() const { return channels_.size(); }

private:
    velmo::IMedia* Media() const;
    void StartSample(SampleDesc& sample);

    velmo::IMedia* media_;
    velmo::ISoundCache* sounds_;
    std::string music_;
    int music_volume_ = 100;
    int music_pan_ = 0;
    int fade_time_ = 0; // ms
    bool paused_ = false;
    std::vector<SampleDesc> samples_;
    std::list<SampleChannelData> channels_;
};
