// Music tracks by alias, loaded on first use and kept until their script is
// unloaded.  Reached through `velmo::rm_music_cache`.
#pragma once

#include "core/referrable.h"
#include "kernel/audio.h"

namespace velmo {

class IMusicCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual void Clear() = 0;
    // Neither is done for music: each writes a debug line (true, 0).
    virtual bool Precache(const char* path) = 0;
    virtual unsigned long PurgeUnused() = 0;
    // The track of an alias; an alias no script declares is loaded as a file
    // name.  Empty only for a null or empty alias; a file that cannot be
    // loaded gives a music that plays nothing.
    virtual core::dynamic_interface<IMusic> GetMusic(const char* alias) = 0;

    virtual ~IMusicCache() = default;
};

} // namespace velmo
