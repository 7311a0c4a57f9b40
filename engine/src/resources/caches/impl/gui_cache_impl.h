// The GUI cache: seven kind maps, each entry remembering the script that
// defined it.  Includes are followed.
#pragma once

#include "core/static_interface.h"
#include "resources/caches/impl/script_list.h"
#include "resources/gui_cache.h"
#include "resources/texture_cache.h"
#include "resources/xml_cache.h"

#include <map>
#include <string>

namespace velmo {
// Forward declaration; the header only names the document type in ReadDocument's signature.
class CXmlFile;
}

namespace velmo::resources_impl {

// One stored description together with the id of the script that defined it.
template <class Desc>
struct GuiCacheEntry {
    // Compared by UnloadScriptById to decide which entries to erase; every document read from one
    // script gives its entries the same id.
    unsigned long script_id = 0;
    Desc desc;
};

using GuiPanelCacheEntry = GuiCacheEntry<GuiPanelDesc>;
using GuiGlyphCacheEntry = GuiCacheEntry<GuiGlyphDesc>;
using GuiButtonCacheEntry = GuiCacheEntry<GuiButtonDesc>;
using GuiTrackBarCacheEntry = GuiCacheEntry<GuiTrackBarDesc>;
using GuiProgressBarCacheEntry = GuiCacheEntry<GuiProgressBarDesc>;
using GuiCheckBoxCacheEntry = GuiCacheEntry<GuiCheckBoxDesc>;
using GuiIndicatorCacheEntry = GuiCacheEntry<GuiIndicatorStates>;

// Implements IGuiCache directly rather than through a single-map script cache, because it holds
// seven maps that all have to be purged by script.
class CGuiCache final : public IGuiCache {
public:
    // The precache argument is accepted but does nothing.
    CGuiCache(core::static_interface<IXmlCache> xml, core::static_interface<ITextureCache> textures,
              const std::string& script, bool precache);
    ~CGuiCache() override;

    // Returns the new script id, or 0 when the path was not added.
    unsigned long LoadScript(const char* path) override;
    bool UnloadScript(const char* path) override;
    // Returns false when the id is not in the script list, leaving every map unchanged.
    bool UnloadScriptById(unsigned long id) override;
    // Empties the script list and all seven maps.
    void Clear() override;
    bool Precache(const char* path) override;
    unsigned long PurgeUnused() override;

    // Getters return null for a null or empty kind; an unknown kind logs an error and falls back
    // to kind "0".
    const GuiPanelDesc* GetPanelDesc(const char* kind) override;
    const GuiGlyphDesc* GetGlyphDesc(const char* kind) override;
    const GuiButtonDesc* GetButtonDesc(const char* kind) override;
    const GuiTrackBarDesc* GetTrackBarDesc(const char* kind) override;
    const GuiProgressBarDesc* GetProgressBarDesc(const char* kind) override;
    const GuiCheckBoxDesc* GetCheckBoxDesc(const char* kind) override;
    const GuiIndicatorStates* GetIndicatorDesc(const char* kind) override;

private:
    // The transparent std::less<> lets find take a const char* kind without building a
    // std::string.
    template <class Entry>
    using kind_map = std::map<std::string, Entry, std::less<>>;

    // Called once per document, for the loaded script and each of its includes, with the id of the
    // loaded script.
    void ReadDocument(const CXmlFile& document, unsigned long id);

    // Hands out the ids stored in every entry's script_id.
    CScriptList scripts_;
    kind_map<GuiPanelCacheEntry> panels_;
    kind_map<GuiGlyphCacheEntry> glyphs_;
    kind_map<GuiButtonCacheEntry> buttons_;
    kind_map<GuiTrackBarCacheEntry> track_bars_;
    kind_map<GuiProgressBarCacheEntry> progress_bars_;
    kind_map<GuiCheckBoxCacheEntry> check_boxes_;
    kind_map<GuiIndicatorCacheEntry> indicators_;
    core::static_interface<IXmlCache> xml_;
    // Used only by panel lookups, and only while available.
    core::static_interface<ITextureCache> textures_;
};

} // namespace velmo::resources_impl
