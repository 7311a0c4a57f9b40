/*
 * Reads `Sample` elements of resource scripts, with includes followed, into entries by alias, and
 * loads their sounds from the audio service on demand. GetSound loads on first request and passes
 * back the entry's music fade. PrecacheById loads the unloaded entries of a group ahead of use.
 * PurgeUnused drops the sounds of ungrouped entries, which GetSound reloads on the next request.
 */
#include "resources/caches/impl/sound_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "utils/convert.h"
#include "utils/parsers.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velmo::resources_impl {

namespace {

const char* const precache_text = "CSoundCache::Precache() not implemented yet.";

// Seconds to whole milliseconds, truncated; kept within an int.
int seconds_to_ms(const std::string& text)
{
    // For example "1.5" gives 1500 and "0.0019" gives 1; values beyond int are clamped and
    // non-finite ones give 0 before the cast.
    const double ms = static_cast<double>(convert::to_float(text)) * 1000.0;
    if (!std::isfinite(ms))
        return 0;
    if (ms >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (ms <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(ms);
}

core::dynamic_interface<ISound> load_sound(const std::string& file)
{
    if (!kernel_audio.is_available())
        return {};
    return kernel_audio->LoadSound(file.c_str());
}

} // namespace

MusicFade ParseMusicFade(const std::string& text)
{
    MusicFade fade;
    std::vector<std::string> tokens;
    // For "80,2,0.5": volume 80, duration 2000 ms and fade 500 ms; the third number is optional.
    if (SplitString(tokens, text, " ,") < 2)
        return fade;
    fade.volume = convert::to_int(tokens[0]);
    fade.duration = seconds_to_ms(tokens[1]);
    if (tokens.size() > 2)
        fade.fade = seconds_to_ms(tokens[2]);
    return fade;
}

CSoundCache::CSoundCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache)
    : CScriptCache(xml, true, "Sample cache")
{
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        log_debug(precache_text);
}

void CSoundCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/Sample", [&](const CXmlNode& node) {
        SoundCacheEntry entry;
        const std::string alias = node.GetString("alias", "");
        entry.file = node.GetString("file", "");
        entry.max_channels = node.GetInt("max_channels", 4);
        entry.volume = node.GetInt("volume", 100);
        entry.pan = node.GetInt("pan", 0);
        // The freq attribute is a percentage, so 100 gives pitch 1.0 and 150 gives 1.5.
        entry.pitch = static_cast<float>(node.GetInt("freq", 100)) / 100.0f;
        entry.group = node.GetInt("group", -1);
        entry.music_fade = ParseMusicFade(node.GetString("music_fade", ""));
        LogTrace("Caching sample '%s'...", alias.c_str());
        // An element without an alias is traced but not stored.
        if (alias.empty())
            return;
        entry.script_id = id;
        cache_.put(alias, std::move(entry));
    });
}

bool CSoundCache::Precache(const char* /*path*/)
{
    log_debug(precache_text);
    return true;
}

void CSoundCache::Load(SoundCacheEntry& entry)
{
    entry.sound = load_sound(entry.file);
    if (!entry.sound)
        return;
    if (entry.max_channels > 0)
        entry.sound->SetMaxChannels(entry.max_channels);
    entry.sound->SetDefaults(entry.volume, entry.pan, entry.pitch);
}

bool CSoundCache::PrecacheById(long group)
{
    bool loaded = false;
    for (auto& [alias, entry] : cache_.entries()) {
        // Group -1 selects every entry. Entries already holding a sound are skipped, so the result
        // is true whenever a load was attempted, whether or not it succeeded.
        if ((group != -1 && entry.group != group) || entry.sound)
            continue;
        Load(entry);
        loaded = true;
    }
    return loaded;
}

unsigned long CSoundCache::PurgeUnused()
{
    unsigned long emptied = 0;
    for (auto& [alias, entry] : cache_.entries()) {
        // Only ungrouped sounds are released; grouped ones stay until Clear or an unload removes
        // their entries.
        if (entry.sound && entry.group == -1) {
            entry.sound.reset();
            ++emptied;
        }
    }
    return emptied;
}

core::dynamic_interface<ISound> CSoundCache::GetSound(const char* alias, MusicFade* fade)
{
    if (alias == nullptr || *alias == '\0')
        return {};
    if (SoundCacheEntry* entry = cache_.find(alias)) {
        if (!entry->sound)
            Load(*entry);
        if (fade != nullptr)
            *fade = entry->music_fade;
        return entry->sound;
    }
    // An alias no script declares is tried as a file, and only a successful load is kept. Its
    // script id is 0, so no unload by script removes it, though Clear does.
    SoundCacheEntry made;
    made.file = alias;
    made.sound = load_sound(made.file);
    if (made.sound)
        return cache_.put(alias, std::move(made)).sound;
    return {};
}

} // namespace velmo::resources_impl
