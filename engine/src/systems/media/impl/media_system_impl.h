// The media system: a small state machine per music alias with linear fades
// on the engine clock, temporary volume changes that restore themselves,
// louder music lowered while samples with a music fade play, and a table of
// the samples asked for in the current frame.
#pragma once

#include "core/singleton.h"
#include "core/timers.h"
#include "systems/media.h"
#include "systems/media/media_provider.h"

#include <cstdint>
#include <map>
#include <string>

namespace velmo::engine_impl {

class CMediaSystem final : public IMedia,
                           public IMediaInternal,
                           public IMediaProvider,
                           public core::singleton<CMediaSystem> {
public:
    struct MusicPlayData {
        enum : int { state_new = 0, state_released = 1, state_stopped = 2, state_playing = 3, state_fading_down = 4,
                     state_fading_up = 5 };

        core::dynamic_interface<IMusic> music;
        core::dynamic_interface<IChannel> channel; // empty while not playing
        int state = state_new;
        int volume = 0;
        int target_volume = 0;
        int end_state = state_new; // taken when the fade ends
        float step = 0.0f;         // volume change per millisecond of the fade
        core::sys_timer fade_timer;
        std::int64_t fade_time = 0;
        // A temporary volume change waiting to be undone.
        bool temporary = false;
        int restore_volume = 0;
        int restore_fade_time = 0;
        core::sys_timer restore_timer;
        std::int64_t restore_delay = 0;

        bool IsPlaying() const { return state >= state_playing; }
        bool IsFading() const { return state == state_fading_down || state == state_fading_up; }
    };

    CMediaSystem();
    ~CMediaSystem() override;

    void PlayMusic(const std::string& alias, int fade_ms, int volume) override;
    void StopMusic(const std::string& alias, int fade_ms) override;
    void ReleaseMusic(const std::string& alias, int fade_ms) override;
    void ChangeMusicVolume(const std::string& alias, int fade_ms, int volume, int duration_ms) override;
    bool HasMusic(const std::string& alias) override;
    bool IsMusicPlaying(const std::string& alias) override;
    bool IsMusicFading(const std::string& alias) override;
    int GetMusicVolume(const std::string& alias) override;
    void PauseMusic(bool pause) override;
    core::dynamic_interface<IChannel> PlaySound(const std::string& alias, int volume, bool loop, int pan, float pitch,
                                                const MusicFade* fade, bool override) override;
    void PlaySound(const std::string& alias) override;
    void PlaySound(const std::string& alias, int volume, int pan, float pitch, const MusicFade* fade,
                   bool override) override;
    void RegisterSample(const std::string& alias) override;

    void Update() override;

    VELMO_SINGLETON_LIFE(CMediaSystem)
    core::static_interface<IMedia> GetMediaSystem() override;
    core::static_interface<IMediaInternal> GetMediaInternalSystem() override;

    // Lowers every playing music louder than fade.volume for fade.duration.
    void DuckMusic(const MusicFade& fade);

private:
    MusicPlayData* Find(const std::string& alias);
    // Moves the music to `volume`, over `fade_ms` when that is not 0 and the
    // volume changes; the fade ends playing.
    static void SetVolume(MusicPlayData& music, int volume, int fade_ms);
    // Begins a fade from the current volume to 0 that ends in `end_state`,
    // or, without a fade, stops the channel at once.
    static void FadeOut(MusicPlayData& music, int fade_ms, int end_state);
    static void CancelTemporary(MusicPlayData& music);
    static void Start(MusicPlayData& music);
    // The sample and its music fade; the caller's fade record wins when given.
    core::dynamic_interface<ISound> SampleFor(const std::string& alias, const MusicFade* fade);

    std::map<std::string, MusicPlayData> music_;
    std::map<std::string, int> samples_;
};

} // namespace velmo::engine_impl
