// The sound cache: `Sample` elements of resource scripts, each a sample file
// with its playback defaults, a group for loading sets ahead of use and the
// music fade the media system applies while it plays.  An alias no script
// declares is loaded as a file name and kept under that alias.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/sound_cache.h"

#include <cstdint>
#include <string>

namespace velmo::resources_impl {

// The defaults are those of an entry made on demand; a script's Sample
// element starts from other ones (4 channels, volume 100, pan 0, pitch 1).
struct SoundCacheEntry {
    unsigned long script_id = 0;
    core::dynamic_interface<ISound> sound; // empty until loaded
    std::string file;
    std::int32_t max_channels = 0; // applied when above 0
    std::int32_t volume = audio::default_volume;
    std::int32_t pan = audio::default_pan;
    float pitch = audio::default_pitch;
    std::int64_t group = -1; // -1: no group
    MusicFade music_fade;
};

class CSoundCache final : public CScriptCache<ISoundCache, SoundCacheEntry> {
public:
    CSoundCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache);

    bool Precache(const char* path) override;
    bool PrecacheById(long group) override;
    unsigned long PurgeUnused() override;
    core::dynamic_interface<ISound> GetSound(const char* alias, MusicFade* fade) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
    // Loads the entry's sample and gives it the entry's channels and defaults.
    static void Load(SoundCacheEntry& entry);
};

// "volume, duration[, fade]" with the times in seconds; fewer than two
// numbers give the default record.
MusicFade ParseMusicFade(const std::string& text);

} // namespace velmo::resources_impl
