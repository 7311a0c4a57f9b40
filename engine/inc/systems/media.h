// Music and sounds by alias, through the music and sound caches: linear
// volume fades on the engine clock, temporary volume changes that undo
// themselves, louder music lowered while certain samples play, and samples
// asked for several times in one frame played once.  Reached through
// `velmo::engine_media`; the run loop calls `velmo::engine_media_internal`
// once per frame.
//
// Volumes are percent; volume -200, pan -201 and pitch -202.0 stand for the
// music's or sample's own default (kernel/audio.h).  Times are milliseconds.
// An empty alias makes every operation do nothing.
#pragma once

#include "core/referrable.h"
#include "kernel/audio.h"
#include "resources/sound_cache.h"

#include <string>

namespace velmo {

class IMedia {
public:
    // Starts the music, looped from its beginning, or moves a playing one to
    // the new volume; several musics may play at once.
    virtual void PlayMusic(const std::string& alias, int fade_ms, int volume) = 0;
    // Stops a playing music, after a fade to 0 when fade_ms is not 0.
    virtual void StopMusic(const std::string& alias, int fade_ms) = 0;
    // As StopMusic, then forgets the music (at the end of the fade).
    virtual void ReleaseMusic(const std::string& alias, int fade_ms) = 0;
    // Moves a music's volume; with a positive duration the volume from before
    // comes back afterwards (the fade back ends at about duration_ms).  A
    // stopped music starts again only when duration_ms is 0.
    virtual void ChangeMusicVolume(const std::string& alias, int fade_ms, int volume, int duration_ms) = 0;
    virtual bool HasMusic(const std::string& alias) = 0;
    virtual bool IsMusicPlaying(const std::string& alias) = 0;
    virtual bool IsMusicFading(const std::string& alias) = 0;
    // 0 unless the music plays.
    virtual int GetMusicVolume(const std::string& alias) = 0;
    // Freezes (true) or continues (false) every fade in progress; the
    // channels play on either way.
    virtual void PauseMusic(bool pause) = 0;
    // Plays a sample and returns its channel.  `override` lets the play take
    // over the sample's longest-playing channel when all are busy; a null
    // `fade` means the sample's own music fade.
    virtual core::dynamic_interface<IChannel> PlaySound(const std::string& alias, int volume, bool loop, int pan,
                                                        float pitch, const MusicFade* fade, bool override) = 0;
    // Once, with the sample's defaults.
    virtual void PlaySound(const std::string& alias) = 0;
    // Once, without a channel.
    virtual void PlaySound(const std::string& alias, int volume, int pan, float pitch, const MusicFade* fade,
                           bool override) = 0;
    // One playback at the next update, however often it is asked for in a frame.
    virtual void RegisterSample(const std::string& alias) = 0;

    virtual ~IMedia() = default;
};

class IMediaInternal {
public:
    // Advances the fades and plays the registered samples; once per frame.
    virtual void Update() = 0;

    virtual ~IMediaInternal() = default;
};

} // namespace velmo
