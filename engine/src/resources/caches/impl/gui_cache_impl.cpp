/*
 * Keeps seven maps of GUI control descriptions by kind. ReadDocument fills them from one list
 * element per control type, and every entry is tagged with the id of the script loaded. LoadScript
 * registers the path in the script list and reads the script and its includes under that one id.
 * UnloadScriptById drops the id and every entry tagged with it. All getters share one lookup that
 * falls back to kind "0", and panel lookups also fetch the panel texture on a hit.
 */
#include "resources/caches/impl/gui_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "resources/caches/impl/script_cache.h"
#include "resources/gui_parsers.h"

#include <string>

namespace velmo::resources_impl {

namespace {

// Removes every entry defined by script `id`, moving on through erase's returned iterator so the
// loop stays valid while erasing.
template <class Map>
void purge(Map& map, unsigned long id)
{
    for (auto it = map.begin(); it != map.end();)
        it = it->second.script_id == id ? map.erase(it) : std::next(it);
}

// Reads every element of one kind list of a document: the kind is named by
// "kind", else by its position in the list.  A name defined already is
// replaced whole.
template <class Map, class Parse>
void read_kinds(const CXmlFile& document, const char* xpath, const char* trace, unsigned long id, Map& map,
                Parse parse)
{
    // Counts every element of the list, named or not, so an unnamed third element becomes kind "2"
    // even when the first two have names.
    unsigned position = 0;
    for_each_node(document, xpath, [&](const CXmlNode& node) {
        typename Map::mapped_type entry;
        entry.script_id = id;
        std::string kind = node.GetString("kind", "");
        if (kind.empty())
            kind = std::to_string(position);
        ++position;
        parse(node, entry.desc);
        LogTrace(trace, kind.c_str());
        // Assignment replaces an existing kind, so a later script or include overrides an earlier
        // definition of the same kind.
        map[kind] = std::move(entry);
    });
}

// The lookup every getter shares: null for a null or empty kind; an unknown
// kind logs `error` and falls back to kind "0".
template <class Map, class Found>
auto find_kind(Map& map, const char* kind, const char* error, Found found) -> decltype(&map.begin()->second.desc)
{
    // A null or empty kind returns null without logging.
    if (kind == nullptr || *kind == '\0')
        return nullptr;
    auto it = map.find(kind);
    if (it != map.end()) {
        // The callback runs only for an entry actually returned, including the "0" fallback.
        found(it->second.desc);
        return &it->second.desc;
    }
    if (kernel_log.is_available())
        kernel_log->Error(error, kind);
    // Stops the recursion: when "0" itself is missing, the error is logged for "0" as well and
    // null is returned. Example: "big" missing and "0" present returns kind "0"'s description.
    if (std::string(kind) == "0")
        return nullptr;
    return find_kind(map, "0", error, found);
}

template <class Map>
auto find_kind(Map& map, const char* kind, const char* error)
{
    // The getters without extra work pass a callback that does nothing.
    return find_kind(map, kind, error, [](const auto&) {});
}

} // namespace

CGuiCache::CGuiCache(core::static_interface<IXmlCache> xml, core::static_interface<ITextureCache> textures,
                     const std::string& script, bool /*precache*/)
    : xml_(xml), textures_(textures)
{
    log_debug("Gui control types cache creating...");
    if (!script.empty())
        LoadScript(script.c_str());
}

CGuiCache::~CGuiCache()
{
    log_debug("Gui control types cache destroying...");
}

unsigned long CGuiCache::LoadScript(const char* path)
{
    // Id 0 means the script list did not add the path; nothing is read then.
    const unsigned long id = scripts_.Add(path);
    if (id == 0)
        return 0;
    // The `true` makes includes followed. Every document read, the script and its includes alike,
    // is tagged with this one id, so unloading the script also removes entries from its includes.
    read_script(*xml_, scripts_.Get(id), true, [&](const CXmlFile& document) { ReadDocument(document, id); });
    return id;
}

bool CGuiCache::UnloadScript(const char* path)
{
    return UnloadScriptById(scripts_.Find(path));
}

bool CGuiCache::UnloadScriptById(unsigned long id)
{
    // Entries are purged only when the script list actually held the id.
    if (!scripts_.Remove(id))
        return false;
    purge(panels_, id);
    purge(glyphs_, id);
    purge(buttons_, id);
    purge(track_bars_, id);
    purge(progress_bars_, id);
    purge(check_boxes_, id);
    purge(indicators_, id);
    return true;
}

void CGuiCache::Clear()
{
    // Clears the script list together with the maps, so no entry is left tagged with an id the
    // list no longer knows.
    scripts_.Clear();
    panels_.clear();
    glyphs_.clear();
    buttons_.clear();
    track_bars_.clear();
    progress_bars_.clear();
    check_boxes_.clear();
    indicators_.clear();
}

bool CGuiCache::Precache(const char* /*path*/)
{
    return true;
}

unsigned long CGuiCache::PurgeUnused()
{
    return 1;
}

void CGuiCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    // Each control type has its own list path, its own map and its own parser; one document may
    // fill any subset of them.
    read_kinds(document, "//ResourceScript/Panels/Panel", "Caching gui panel type '%s'...", id, panels_,
               ParseGuiPanelDesc);
    read_kinds(document, "//ResourceScript/Glyphs/Glyph", "Caching gui glyph type '%s'...", id, glyphs_,
               ParseGuiGlyphDesc);
    read_kinds(document, "//ResourceScript/Buttons/Button", "Caching gui button type '%s'...", id, buttons_,
               ParseGuiButtonDesc);
    read_kinds(document, "//ResourceScript/TrackBars/TrackBar", "Caching gui track bar type '%s'...", id,
               track_bars_, ParseGuiTrackBarDesc);
    read_kinds(document, "//ResourceScript/ProgressBars/ProgressBar", "Caching gui progress bar type '%s'...", id,
               progress_bars_, ParseGuiProgressBarDesc);
    read_kinds(document, "//ResourceScript/CheckBoxes/CheckBox", "Caching gui check box type '%s'...", id,
               check_boxes_, ParseGuiCheckBoxDesc);
    read_kinds(document, "//ResourceScript/Indicators/Indicator", "Caching gui indicator type '%s'...", id,
               indicators_, ParseGuiIndicatorStates);
}

const GuiPanelDesc* CGuiCache::GetPanelDesc(const char* kind)
{
    // The texture is fetched once, on the first successful lookup, and only while the texture
    // cache is available; otherwise texture_object stays empty.
    return find_kind(panels_, kind, "Error: invalid panel kind: %s!", [this](GuiPanelDesc& desc) {
        if (!desc.texture_object && textures_.is_available())
            desc.texture_object = textures_->GetTexture(desc.texture.c_str(), 0);
    });
}

const GuiGlyphDesc* CGuiCache::GetGlyphDesc(const char* kind)
{
    return find_kind(glyphs_, kind, "Error: invalid glyph kind: %s!");
}

const GuiButtonDesc* CGuiCache::GetButtonDesc(const char* kind)
{
    return find_kind(buttons_, kind, "Error: invalid button kind: %s!");
}

const GuiTrackBarDesc* CGuiCache::GetTrackBarDesc(const char* kind)
{
    return find_kind(track_bars_, kind, "Error: invalid track bar kind: %s!");
}

const GuiProgressBarDesc* CGuiCache::GetProgressBarDesc(const char* kind)
{
    return find_kind(progress_bars_, kind, "Error: invalid progress bar kind: %s!");
}

const GuiCheckBoxDesc* CGuiCache::GetCheckBoxDesc(const char* kind)
{
    return find_kind(check_boxes_, kind, "Error: invalid check box kind: %s!");
}

const GuiIndicatorStates* CGuiCache::GetIndicatorDesc(const char* kind)
{
    return find_kind(indicators_, kind, "Error: invalid indicator kind: %s!");
}

} // namespace velmo::resources_impl
