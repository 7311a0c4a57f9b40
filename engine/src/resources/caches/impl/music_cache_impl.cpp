/*
 * Maps music aliases to a file name and a volume, read from `Music` elements, and loads each track
 * through the audio kernel on first request. The loaded handle is kept in the entry. GetMusic also
 * accepts an undeclared alias as a file name, and caches that track only when it loads.
 */
#include "resources/caches/impl/music_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"

namespace velmo::resources_impl {

namespace {

const char* const precache_text = "CMusicCache::Precache() not implemented yet.";

core::dynamic_interface<IMusic> load_music(const char* file)
{
    // Without the audio kernel no track can be loaded, and an empty handle is returned.
    if (!kernel_audio.is_available())
        return {};
    return kernel_audio->LoadMusic(file);
}

} // namespace

CMusicCache::CMusicCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache)
    : CScriptCache(xml, false, "Music cache")
{
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        log_debug(precache_text);
}

void CMusicCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/Music", [&](const CXmlNode& node) {
        MusicCacheEntry entry;
        const std::string alias = node.GetString("alias", "");
        entry.file = node.GetString("file", "");
        // The volume defaults to 0 here, not to the entry's member default.
        entry.volume = node.GetInt("volume", 0);
        LogTrace("Caching music '%s'...", alias.c_str());
        // An element without an alias is traced and then dropped.
        if (alias.empty())
            return;
        entry.script_id = id;
        cache_.put(alias, std::move(entry));
    });
}

bool CMusicCache::Precache(const char* /*path*/)
{
    log_debug(precache_text);
    return true;
}

unsigned long CMusicCache::PurgeUnused()
{
    log_debug("CMusicCache::PurgeUnused() not implemented yet.");
    return 0;
}

core::dynamic_interface<IMusic> CMusicCache::GetMusic(const char* alias)
{
    // A null or empty alias gives an empty handle and caches nothing.
    if (alias == nullptr || *alias == '\0')
        return {};
    if (MusicCacheEntry* entry = cache_.find(alias)) {
        // A failed load leaves the handle empty, so the next call tries the file again.
        if (!entry->music) {
            entry->music = load_music(entry->file.c_str());
            // The script's volume is applied only to a track that loaded.
            if (entry->music)
                entry->music->SetDefaultVolume(entry->volume);
        }
        return entry->music;
    }
    // An undeclared alias is loaded as a file name. The entry is kept with script id 0, no file
    // name and no volume applied.
    MusicCacheEntry made;
    made.music = load_music(alias);
    // Only a track that loaded is cached; a failed name is tried again on every call.
    if (made.music)
        return cache_.put(alias, std::move(made)).music;
    return {};
}

} // namespace velmo::resources_impl
