// Sound samples by alias, with their playback defaults, a group by which the
// game loads sets of samples ahead of use, and the music fade the media
// system applies while the sample plays.  Reached through
// `velmo::rm_sound_cache`.
#pragma once

#include "core/referrable.h"
#include "kernel/audio.h"

namespace velmo {

// How louder music is lowered while a sample plays.
struct MusicFade {
    int volume = audio::default_volume; // percent the music goes down to
    int duration = 0;                   // ms the lowering lasts; 0 or less: none
    int fade = 0;                       // ms of the fade down and of the fade back
};

class ISoundCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual void Clear() = 0;
    // Writes a debug line and returns true: samples load by group instead.
    virtual bool Precache(const char* path) = 0;
    // Loads the samples of one group (-1: every sample) that are not loaded
    // yet; true when it loaded any.
    virtual bool PrecacheById(long group) = 0;
    // Empties the loaded samples that belong to no group; returns how many.
    virtual unsigned long PurgeUnused() = 0;
    // The sample of an alias, loaded on first use; an alias no script
    // declares is loaded as a file name.  A declared alias copies its music
    // fade into `fade` when that is not null.  Empty only for a null or empty
    // alias; a file that cannot be loaded gives a sample that plays nothing.
    virtual core::dynamic_interface<ISound> GetSound(const char* alias, MusicFade* fade) = 0;

    virtual ~ISoundCache() = default;
};

} // namespace velmo
