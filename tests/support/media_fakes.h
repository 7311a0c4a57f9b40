// Fakes for the media tests: music, samples and channels that record what is
// asked of them, caches that hand them out by alias, a media service that
// records its requests, and the engine clock driven by hand.
#pragma once

#include "cache_stub.h"

#include "core/handles.h"
#include "core/timers.h"
#include "kernel/audio.h"
#include "resources/music_cache.h"
#include "resources/sound_cache.h"
#include "systems/media.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo::test {

// A channel that records its volume changes and slides; a slide to -100
// (fade out and stop) stops it.
class FakeChannel : public core::referrable_of<IChannel> {
public:
    struct SlideCall {
        int volume;
        float seconds;
    };

    explicit FakeChannel(int volume = 0) : volume_(volume) {}

    void SetVolume(int percent) override
    {
        volume_ = percent;
        volume_changes.push_back(percent);
    }
    void SetPan(int) override {}
    void SetPitch(float) override {}
    int GetVolume() override { return volume_; }
    int GetPan() override { return 0; }
    float GetPitch() override { return 1.0f; }
    float GetPosition() override { return position; }
    void SetPosition(float seconds) override { position = seconds; }
    void Pause() override {}
    void Resume() override {}
    void Stop() override { stopped = true; }
    bool IsActive() override { return !stopped; }
    bool IsPlaying() override { return !stopped; }
    void Slide(int volume, int, float seconds, float) override
    {
        slides.push_back({volume, seconds});
        if (volume == -100)
            stopped = true;
    }
    bool IsSliding() override { return false; }

    bool stopped = false;
    float position = 0.0f;
    std::vector<int> volume_changes;
    std::vector<SlideCall> slides;

private:
    int volume_;
};

class FakeMusic : public core::referrable_of<IMusic> {
public:
    struct PlayCall {
        int volume;
        bool loop;
        bool restart;
    };

    explicit FakeMusic(int default_volume) : default_volume_(default_volume) {}

    void SetDefaultVolume(int percent) override { default_volume_ = percent; }
    int GetDefaultVolume() override { return default_volume_; }
    void Play(int volume, bool restart) override { plays.push_back({volume, false, restart}); }
    core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, bool restart) override
    {
        plays.push_back({volume, loop, restart});
        channel = new FakeChannel(volume);
        return core::dynamic_interface<IChannel>(channel.get());
    }

    std::vector<PlayCall> plays;
    // The channel of the latest play (the test keeps it alive to look at it).
    core::dynamic_interface<FakeChannel> channel;

private:
    int default_volume_;
};

class FakeSound : public core::referrable_of<ISound> {
public:
    struct PlayCall {
        int volume;
        int pan;
        bool override;
        float pitch;
        bool loop;
        bool with_channel;
    };

    void SetMaxChannels(int) override {}
    int GetMaxChannels() override { return 1; }
    void SetDefaults(int, int, float) override {}
    int GetDefaultVolume() override { return 100; }
    int GetDefaultPan() override { return 0; }
    float GetDefaultPitch() override { return 1.0f; }
    unsigned Play(int volume, int pan, bool override, float pitch) override
    {
        plays.push_back({volume, pan, override, pitch, false, false});
        return 1;
    }
    core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, int pan, bool override, float pitch) override
    {
        plays.push_back({volume, pan, override, pitch, loop, true});
        channels.emplace_back(new FakeChannel(volume));
        return core::dynamic_interface<IChannel>(channels.back().get());
    }

    std::vector<PlayCall> plays;
    std::vector<core::dynamic_interface<FakeChannel>> channels;
};

// Hands out one FakeMusic per alias, with the default volume set for it.
class FakeMusicCache : public NoScriptCache<IMusicCache> {
public:
    unsigned long PurgeUnused() override { return 0; }
    core::dynamic_interface<IMusic> GetMusic(const char* alias) override
    {
        ++loads;
        auto& music = music_[alias];
        if (!music)
            music = new FakeMusic(default_volume);
        return core::dynamic_interface<IMusic>(music.get());
    }

    FakeMusic& Music(const std::string& alias) { return *music_.at(alias); }

    int default_volume = 100;
    int loads = 0;

private:
    std::map<std::string, core::dynamic_interface<FakeMusic>> music_;
};

// Hands out one FakeSound per alias; declared aliases copy their music fade.
class FakeSoundCache : public NoScriptCache<ISoundCache> {
public:
    bool PrecacheById(long) override { return false; }
    unsigned long PurgeUnused() override { return 0; }
    core::dynamic_interface<ISound> GetSound(const char* alias, MusicFade* fade) override
    {
        if (alias == nullptr || *alias == '\0')
            return {};
        if (auto declared = fades.find(alias); declared != fades.end() && fade != nullptr)
            *fade = declared->second;
        auto& sound = sounds_[alias];
        if (!sound)
            sound = new FakeSound();
        return core::dynamic_interface<ISound>(sound.get());
    }

    FakeSound& Sound(const std::string& alias) { return *sounds_.at(alias); }
    bool Has(const std::string& alias) const { return sounds_.count(alias) != 0; }

    std::map<std::string, MusicFade> fades;

private:
    std::map<std::string, core::dynamic_interface<FakeSound>> sounds_;
};

// The media service for the tests of its users: every sound asked for is
// written to a journal as "<prefix><alias>"; the channel form hands out a
// new channel of type C each time and keeps the latest.  Music is ignored.
template <class C = FakeChannel>
class RecordingMedia final : public IMedia {
public:
    RecordingMedia() : played(own_) {}
    RecordingMedia(std::vector<std::string>& journal, std::string prefix) : played(journal), prefix_(std::move(prefix))
    {
    }

    void PlayMusic(const std::string&, int, int) override {}
    void StopMusic(const std::string&, int) override {}
    void ReleaseMusic(const std::string&, int) override {}
    void ChangeMusicVolume(const std::string&, int, int, int) override {}
    bool HasMusic(const std::string&) override { return false; }
    bool IsMusicPlaying(const std::string&) override { return false; }
    bool IsMusicFading(const std::string&) override { return false; }
    int GetMusicVolume(const std::string&) override { return 0; }
    void PauseMusic(bool) override {}
    core::dynamic_interface<IChannel> PlaySound(const std::string& alias, int, bool, int, float, const MusicFade*,
                                                bool) override
    {
        PlaySound(alias);
        channel = new C();
        return core::dynamic_interface<IChannel>(channel.get());
    }
    void PlaySound(const std::string& alias) override { played.push_back(prefix_ + alias); }
    void PlaySound(const std::string& alias, int, int, float, const MusicFade*, bool) override { PlaySound(alias); }
    void RegisterSample(const std::string&) override {}

    std::vector<std::string>& played;
    // The channel of the latest play with a channel.
    core::dynamic_interface<C> channel;

private:
    std::vector<std::string> own_;
    std::string prefix_;
};

// The audio service's loading: the files named in `sounds` load as
// recording samples, any other file as a sample that has no channel to play
// on (the empty object of a file that cannot be read).
class FakeAudio : public IAudio {
public:
    class EmptySound : public FakeSound {
    public:
        int GetMaxChannels() override { return 0; }
    };

    core::dynamic_interface<IMusic> LoadMusic(const char*) override { return core::dynamic_interface<IMusic>(new FakeMusic(0)); }
    core::dynamic_interface<ISound> LoadSound(const char* file) override
    {
        loads.push_back(file);
        const auto found = sounds.find(file);
        if (found == sounds.end())
            return core::dynamic_interface<ISound>(new EmptySound());
        return core::dynamic_interface<ISound>(found->second.get());
    }
    void SetMusicVolume(int) override {}
    void SetSoundVolume(int) override {}
    int GetMusicVolume() override { return 100; }
    int GetSoundVolume() override { return 100; }
    void Resume() override {}
    void Pause() override {}
    void Restart() override {}

    std::map<std::string, core::dynamic_interface<FakeSound>> sounds;
    std::vector<std::string> loads;
};

// A media service that records every request with its arguments, music
// included; sound plays hand out recording channels.
class MediaCallJournal : public IMedia {
public:
    struct MusicCall {
        std::string what;
        std::string alias;
        int fade;
        int volume;
        int duration;
    };
    struct SoundCall {
        std::string alias;
        int volume;
        int pan;
        float pitch;
        bool loop;
        bool kept;
    };

    void PlayMusic(const std::string& alias, int fade_ms, int volume) override
    {
        music.push_back({"play", alias, fade_ms, volume, 0});
        playing.insert(alias);
    }
    void StopMusic(const std::string& alias, int fade_ms) override
    {
        music.push_back({"stop", alias, fade_ms, 0, 0});
        playing.erase(alias);
    }
    void ReleaseMusic(const std::string& alias, int fade_ms) override
    {
        music.push_back({"release", alias, fade_ms, 0, 0});
        playing.erase(alias);
    }
    void ChangeMusicVolume(const std::string& alias, int fade_ms, int volume, int duration_ms) override
    {
        music.push_back({"change", alias, fade_ms, volume, duration_ms});
    }
    bool HasMusic(const std::string& alias) override { return playing.count(alias) != 0; }
    bool IsMusicPlaying(const std::string& alias) override { return playing.count(alias) != 0; }
    bool IsMusicFading(const std::string&) override { return false; }
    int GetMusicVolume(const std::string&) override { return 100; }
    void PauseMusic(bool) override {}
    core::dynamic_interface<IChannel> PlaySound(const std::string& alias, int volume, bool loop,
                                                              int pan, float pitch, const MusicFade*,
                                                              bool) override
    {
        sounds.push_back({alias, volume, pan, pitch, loop, true});
        channels.emplace_back(new FakeChannel());
        return core::dynamic_interface<IChannel>(channels.back().get());
    }
    void PlaySound(const std::string& alias) override { sounds.push_back({alias, -200, -201, -202.0f, false, false}); }
    void PlaySound(const std::string& alias, int volume, int pan, float pitch, const MusicFade*,
                   bool) override
    {
        sounds.push_back({alias, volume, pan, pitch, false, false});
    }
    void RegisterSample(const std::string&) override {}

    std::vector<MusicCall> music;
    std::vector<SoundCall> sounds;
    std::set<std::string> playing;
    std::vector<core::dynamic_interface<FakeChannel>> channels;
};

// The engine clock, driven by hand while it lives.
class ManualClock {
public:
    ManualClock() { core::sys_time::set_source(&Now); }
    ~ManualClock() { core::sys_time::set_source(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(std::uint64_t ms) { now_ms() += ms; }

private:
    static std::uint64_t& now_ms()
    {
        static std::uint64_t ms = 1000;
        return ms;
    }
    static std::uint64_t Now() { return now_ms(); }
};

} // namespace velmo::test
