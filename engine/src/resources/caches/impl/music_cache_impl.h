// The music cache: `Music` elements of resource scripts (includes are not
// followed), each a file with a default volume.  An alias no script declares
// is loaded as a file name and kept under that alias.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/music_cache.h"

#include <cstdint>
#include <string>

namespace velmo::resources_impl {

struct MusicCacheEntry {
    unsigned long script_id = 0;
    core::dynamic_interface<IMusic> music; // empty until loaded
    std::string file;
    // Given to the track when a script entry is loaded; a script's Music
    // element without "volume" gives 0.
    std::int32_t volume = 100;
};

class CMusicCache final : public CScriptCache<IMusicCache, MusicCacheEntry> {
public:
    CMusicCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache);

    bool Precache(const char* path) override;
    unsigned long PurgeUnused() override;
    core::dynamic_interface<IMusic> GetMusic(const char* alias) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
};

} // namespace velmo::resources_impl
