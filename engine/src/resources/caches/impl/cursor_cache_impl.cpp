/*
 * Reads each `Cursor` element of a resource script into a CursorDesc stored under its alias. The
 * mode attributes are turned from words into flag bits through the word tables. ReadDocument is
 * the only code here that writes the cache; it runs for each document the base class reads,
 * whether from the constructor's LoadScript or a later call. GetDesc gives the stored description,
 * or one shared default for an alias that is not cached.
 */
#include "resources/caches/impl/cursor_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "utils/parsers.h"

#include <vector>

namespace velmo::resources_impl {

namespace {

// Shared by the constructor and Precache so both log the same line.
const char* const precache_text = "CCursorCache::Precache() not implemented yet.";

// One row of a word table: the exact attribute word and the CursorDesc constant it stands for.
struct word_value {
    const char* word;
    std::int32_t value;
};

// Words allowed in "sprite_mode"; several may be combined, since words_to_flags ORs their values.
const word_value sprite_modes[] = {
    {"TAILED", CursorDesc::TAILED}, {"ANIMATE", CursorDesc::ANIMATE}, {"ANIMATEIDLE", CursorDesc::ANIMATEIDLE}};
const word_value emitter_modes[] = {{"ONTOP", CursorDesc::ONTOP}, {"MOVEASWHOLE", CursorDesc::MOVEASWHOLE}};
// Words for "system"; this attribute is matched as one word, so a list such as "ARROW,HAND"
// matches no row and gives 0.
const word_value system_kinds[] = {
    {"NONE", CursorDesc::NONE}, {"ARROW", CursorDesc::ARROW}, {"HELP", CursorDesc::HELP},
    {"IBEAM", CursorDesc::IBEAM}, {"WAIT", CursorDesc::WAIT}, {"HAND", CursorDesc::HAND},
    {"CROSS", CursorDesc::CROSS}};

// The value of a word of the table (compared exactly), 0 for any other word.
template <std::size_t N>
std::int32_t word_to_value(const std::string& word, const word_value (&table)[N])
{
    // The first matching row wins, and the match is case-sensitive, so "arrow" gives 0.
    for (const word_value& entry : table)
        if (word == entry.word)
            return entry.value;
    return 0;
}

// The flags of the words of a list split at blanks, commas and bars.
template <std::size_t N>
std::int32_t words_to_flags(const std::string& text, const word_value (&table)[N])
{
    std::vector<std::string> words;
    // An empty piece from adjacent separators matches no table word, so it adds 0 to the flags.
    SplitString(words, text, " ,|");
    std::int32_t flags = 0;
    // An unknown word adds nothing instead of failing, e.g. "TAILED|BOGUS" gives just TAILED.
    for (const std::string& word : words)
        flags |= word_to_value(word, table);
    return flags;
}

const CursorDesc& default_desc()
{
    // Built once on first call and returned by reference, so every caller of GetDesc for an
    // unknown alias shares this one object.
    static const CursorDesc desc;
    return desc;
}

} // namespace

CCursorCache::CCursorCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache)
    : CScriptCache(xml, false, "Cursor cache")
{
    // An empty script name starts the cache with no cursors; scripts can still be loaded later.
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        log_debug(precache_text);
}

void CCursorCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/Cursor", [&](const CXmlNode& node) {
        CursorCacheEntry entry;
        entry.script_id = id;
        CursorDesc& desc = entry.desc;
        // The alias is read first only to name the entry; an element without one is parsed and
        // traced but then dropped.
        const std::string alias = node.GetString("alias", "");
        desc.sprite = node.GetString("sprite", "");
        desc.sprite_mode = words_to_flags(node.GetString("sprite_mode", ""), sprite_modes);
        desc.ani_pause = node.GetFloat("ani_pause", 0.0f);
        desc.emitter = node.GetString("emitter", "");
        desc.emitter_mode = words_to_flags(node.GetString("emitter_mode", ""), emitter_modes);
        desc.emitter_offset = node.GetVector2f("emitter_offset", core::vector2f::zero);
        // Any word not in system_kinds, or a missing attribute, gives 0.
        desc.system = word_to_value(node.GetString("system", ""), system_kinds);
        LogTrace("Caching cursor '%s'...", alias.c_str());
        // No entry is stored under an empty alias.
        if (!alias.empty())
            cache_.put(alias, std::move(entry));
    });
}

bool CCursorCache::Precache(const char* /*path*/)
{
    log_debug(precache_text);
    return true;
}

unsigned long CCursorCache::PurgeUnused()
{
    log_debug("CCursorCache::PurgeUnused() not implemented yet.");
    return 0;
}

const CursorDesc& CCursorCache::GetDesc(const char* alias)
{
    // The reference returned points into the cache entry, so it stays tied to that entry while it
    // is cached.
    const CursorCacheEntry* entry = cache_.find(alias);
    return entry != nullptr ? entry->desc : default_desc();
}

} // namespace velmo::resources_impl
