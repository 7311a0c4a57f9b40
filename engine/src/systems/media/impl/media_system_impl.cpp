/*
 * Plays named music and sound samples through the music and sound caches. Each music alias keeps a
 * MusicPlayData in music_. PlayMusic, StopMusic, ReleaseMusic and ChangeMusicVolume only set its
 * state, target and fade data. Update, called each frame, moves fading volumes along fade_timer,
 * reaches end states, undoes temporary changes when their delay runs out and erases released
 * entries. Samples with a music fade lower louder music through DuckMusic, and samples queued by
 * RegisterSample are played once in the next Update.
 */
#include "systems/media/impl/media_system_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "resources/music_cache.h"
#include "resources/sound_cache.h"

namespace velmo::engine_impl {

using Music = CMediaSystem::MusicPlayData;

CMediaSystem::CMediaSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Media system creating...");
}

CMediaSystem::~CMediaSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Media system destroying...");
    // Channels of entries that are neither released nor stopped are stopped before the map is
    // cleared.
    for (auto& [alias, music] : music_)
        if (music.state != Music::state_released && music.state != Music::state_stopped && music.channel)
            music.channel->Stop();
    music_.clear();
    samples_.clear();
}

CMediaSystem::MusicPlayData* CMediaSystem::Find(const std::string& alias)
{
    auto it = music_.find(alias);
    return it != music_.end() ? &it->second : nullptr;
}

void CMediaSystem::SetVolume(MusicPlayData& music, int volume, int fade_ms)
{
    // The step is a signed volume change per millisecond: from 20 to 80 over 1000 ms it is 0.06.
    // Update derives the volume from it each frame, and the channel is not touched here.
    if (fade_ms != 0 && music.volume != volume) {
        music.state = music.volume < volume ? Music::state_fading_up : Music::state_fading_down;
        music.step = static_cast<float>(volume - music.volume) / static_cast<float>(fade_ms);
        music.fade_timer.restart();
        music.fade_time = fade_ms;
    } else {
        music.state = Music::state_playing;
        music.volume = volume;
        music.step = 0.0f;
    }
    music.end_state = Music::state_playing;
    music.target_volume = volume;
}

void CMediaSystem::FadeOut(MusicPlayData& music, int fade_ms, int end_state)
{
    // A pending restore is dropped first; otherwise Update could later call ChangeMusicVolume and
    // bring the music back.
    CancelTemporary(music);
    music.end_state = end_state;
    music.target_volume = 0;
    if (fade_ms != 0 && music.volume != 0) {
        music.state = Music::state_fading_down;
        music.step = -static_cast<float>(music.volume) / static_cast<float>(fade_ms);
        music.fade_timer.restart();
        music.fade_time = fade_ms;
        return;
    }
    // Without a fade, or when already silent, the end state is taken at once and the channel is
    // stopped and dropped.
    music.state = end_state;
    music.volume = 0;
    music.step = 0.0f;
    if (music.channel)
        music.channel->Stop();
    music.channel.reset();
}

void CMediaSystem::CancelTemporary(MusicPlayData& music)
{
    if (!music.temporary)
        return;
    music.temporary = false;
    music.restore_timer.stop();
}

void CMediaSystem::Start(MusicPlayData& music)
{
    music.channel = music.music->PlayEx(music.volume, true, true);
}

void CMediaSystem::PlayMusic(const std::string& alias, int fade_ms, int volume)
{
    if (alias.empty())
        return;
    MusicPlayData* music = Find(alias);
    if (music == nullptr) {
        core::dynamic_interface<IMusic> loaded;
        if (rm_music_cache.is_available())
            loaded = rm_music_cache->GetMusic(alias.c_str());
        if (!loaded)
            return;
        music = &music_[alias];
        music->music = loaded;
    }
    if (volume == audio::default_volume)
        volume = music->music->GetDefaultVolume();
    // This is taken before SetVolume, which always leaves the state playing or fading, so
    // IsPlaying afterwards would be true even for music that has no channel yet.
    const bool must_start = !music->IsPlaying();
    CancelTemporary(*music);
    SetVolume(*music, volume, fade_ms);
    // A fading volume reaches the channel through Update, so only a settled volume is set here
    // directly.
    if (must_start)
        Start(*music);
    else if (!music->IsFading() && music->channel)
        music->channel->SetVolume(music->volume);
}

void CMediaSystem::StopMusic(const std::string& alias, int fade_ms)
{
    MusicPlayData* music = Find(alias);
    if (music != nullptr && music->IsPlaying())
        FadeOut(*music, fade_ms, Music::state_stopped);
}

void CMediaSystem::ReleaseMusic(const std::string& alias, int fade_ms)
{
    auto it = music_.find(alias);
    if (it == music_.end())
        return;
    // Without a fade (or from a stopped state) the entry goes at once; a
    // fade out ends in the update that removes it.
    if (it->second.IsPlaying())
        FadeOut(it->second, fade_ms, Music::state_released);
    if (!it->second.IsPlaying())
        music_.erase(it);
}

void CMediaSystem::ChangeMusicVolume(const std::string& alias, int fade_ms, int volume, int duration_ms)
{
    MusicPlayData* music = Find(alias);
    if (music == nullptr)
        return;
    // Stopped music starts again only through a lasting change (duration 0). Music still in
    // state_new is left alone.
    const bool restart = music->state == Music::state_stopped && duration_ms == 0;
    if (!music->IsPlaying() && !restart)
        return;
    if (duration_ms > 0) {
        // Nested changes come back to the level from before the first one.
        if (!music->temporary) {
            music->temporary = true;
            music->restore_volume = music->target_volume;
        }
        music->restore_fade_time = fade_ms;
        // The restore begins once the change has lasted its duration minus its fade. With duration
        // 3000 and fade 500, it begins after 2500 ms and ends near 3000 ms. A fade longer than the
        // duration restores at the next Update.
        music->restore_delay = duration_ms > fade_ms ? duration_ms - fade_ms : 0;
        music->restore_timer.restart();
    } else {
        CancelTemporary(*music);
    }
    SetVolume(*music, volume, fade_ms);
    if (restart)
        Start(*music);
    else if (!music->IsFading() && music->channel)
        music->channel->SetVolume(music->volume);
}

bool CMediaSystem::HasMusic(const std::string& alias)
{
    return Find(alias) != nullptr;
}

bool CMediaSystem::IsMusicPlaying(const std::string& alias)
{
    const MusicPlayData* music = Find(alias);
    return music != nullptr && music->IsPlaying();
}

bool CMediaSystem::IsMusicFading(const std::string& alias)
{
    const MusicPlayData* music = Find(alias);
    return music != nullptr && music->IsFading();
}

int CMediaSystem::GetMusicVolume(const std::string& alias)
{
    const MusicPlayData* music = Find(alias);
    return music != nullptr && music->IsPlaying() ? music->volume : 0;
}

void CMediaSystem::PauseMusic(bool pause)
{
    for (auto& [alias, music] : music_) {
        // Only the fade timers of fading entries are paused; restore timers and settled music are
        // left as they are.
        if (!music.IsFading())
            continue;
        if (pause)
            music.fade_timer.pause();
        else
            music.fade_timer.unpause();
    }
}

void CMediaSystem::DuckMusic(const MusicFade& fade)
{
    // A zero or negative duration means the sample asks for no lowering of music.
    if (fade.duration <= 0)
        return;
    // Each louder playing music gets a temporary change, so it returns to its earlier level by
    // itself when the duration ends.
    for (auto& [alias, music] : music_)
        if (music.IsPlaying() && music.volume > fade.volume)
            ChangeMusicVolume(alias, fade.fade, fade.volume, fade.duration);
}

core::dynamic_interface<ISound> CMediaSystem::SampleFor(const std::string& alias, const MusicFade* fade)
{
    MusicFade own;
    core::dynamic_interface<ISound> sound;
    if (rm_sound_cache.is_available())
        sound = rm_sound_cache->GetSound(alias.c_str(), &own);
    // The lowering runs whether or not the cache returned a sound. It uses the fade the cache
    // filled in unless the caller passed one.
    DuckMusic(fade != nullptr ? *fade : own);
    return sound;
}

core::dynamic_interface<IChannel> CMediaSystem::PlaySound(const std::string& alias, int volume, bool loop, int pan,
                                                          float pitch, const MusicFade* fade, bool override)
{
    if (alias.empty())
        return {};
    const core::dynamic_interface<ISound> sound = SampleFor(alias, fade);
    if (!sound)
        return {};
    return sound->PlayEx(volume, loop, pan, override, pitch);
}

void CMediaSystem::PlaySound(const std::string& alias)
{
    // Plays once with the default volume, pan and pitch, no caller fade and override set.
    PlaySound(alias, audio::default_volume, audio::default_pan, audio::default_pitch, nullptr, true);
}

void CMediaSystem::PlaySound(const std::string& alias, int volume, int pan, float pitch, const MusicFade* fade,
                             bool override)
{
    if (alias.empty())
        return;
    if (const core::dynamic_interface<ISound> sound = SampleFor(alias, fade))
        sound->Play(volume, pan, override, pitch);
}

void CMediaSystem::RegisterSample(const std::string& alias)
{
    if (alias.empty())
        return;
    // A repeated request only raises the count; Update plays each alias once however many requests
    // came in the frame.
    const auto [it, added] = samples_.emplace(alias, 0);
    if (!added)
        ++it->second;
}

void CMediaSystem::Update()
{
    for (auto it = music_.begin(); it != music_.end();) {
        MusicPlayData& music = it->second;
        if (music.IsFading()) {
            const int before = music.volume;
            // A paused timer answers the time of its pause: the fade holds.
            const std::int64_t elapsed = music.fade_timer.time();
            if (elapsed >= music.fade_time) {
                music.state = music.end_state;
                music.volume = music.target_volume;
                if (music.state == Music::state_released || music.state == Music::state_stopped) {
                    if (music.channel)
                        music.channel->Stop();
                    music.channel.reset();
                }
            } else {
                // The volume counts back from the target by the time left. Target 80, step 0.06,
                // fade_time 1000 and elapsed 250 give 80 − 750 × 0.06 = 35, the same as 20 + 250 ×
                // 0.06.
                music.volume = music.target_volume -
                               static_cast<int>(static_cast<float>(music.fade_time - elapsed) * music.step);
            }
            if (music.volume != before && music.channel)
                music.channel->SetVolume(music.volume);
        }
        // A temporary change ends with a lasting change back to restore_volume, which also clears
        // temporary and so stops this check.
        if (music.temporary && music.restore_timer.is_running() &&
            music.restore_timer.time() >= music.restore_delay)
            ChangeMusicVolume(it->first, music.restore_fade_time, music.restore_volume, 0);
        // erase returns the next iterator, so removing released entries skips none of the others.
        it = music.state == Music::state_released ? music_.erase(it) : std::next(it);
    }
    // Samples are looked up with no caller fade, so the cache's own fade decides the lowering. The
    // table is cleared so each request plays in one frame only.
    for (const auto& [alias, requests] : samples_)
        if (const core::dynamic_interface<ISound> sound = SampleFor(alias, nullptr))
            sound->Play(audio::default_volume, audio::default_pan, true, audio::default_pitch);
    samples_.clear();
}

core::static_interface<IMedia> CMediaSystem::GetMediaSystem()
{
    return core::interface_of<IMedia>(Instance());
}

core::static_interface<IMediaInternal> CMediaSystem::GetMediaInternalSystem()
{
    return core::interface_of<IMediaInternal>(Instance());
}

core::static_interface<IMediaProvider> CreateMediaSystem()
{
    auto* instance = new CMediaSystem();
    // Reset installs the new instance as the singleton, and the returned provider interface refers
    // to that same object.
    CMediaSystem::Reset(instance);
    return core::interface_of<IMediaProvider>(instance);
}

} // namespace velmo::engine_impl
