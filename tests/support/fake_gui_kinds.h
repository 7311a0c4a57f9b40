// Control kinds held in code for the control tests: a GUI cache that answers
// the kinds the test puts in it.
#pragma once

#include "cache_stub.h"

#include "core/handles.h"
#include "resources/gui_cache.h"

#include <map>
#include <string>

namespace velmo::test {

// Kinds by name; an empty name gives none, an unknown one the kind named
// `fallback` (none when that is empty or missing too).  While it lives it is
// the engine's GUI cache.
class FakeGuiCache final : public NoScriptCache<IGuiCache> {
public:
    FakeGuiCache() { rm_gui_cache = core::static_interface<IGuiCache>(this); }
    ~FakeGuiCache() override { rm_gui_cache = {}; }
    FakeGuiCache(const FakeGuiCache&) = delete;
    FakeGuiCache& operator=(const FakeGuiCache&) = delete;

    bool UnloadScriptById(unsigned long) override { return false; }
    unsigned long PurgeUnused() override { return 1; }
    const GuiPanelDesc* GetPanelDesc(const char* kind) override { return Find(panels, kind); }
    const GuiGlyphDesc* GetGlyphDesc(const char* kind) override { return Find(glyphs, kind); }
    const GuiButtonDesc* GetButtonDesc(const char* kind) override { return Find(buttons, kind); }
    const GuiTrackBarDesc* GetTrackBarDesc(const char* kind) override { return Find(track_bars, kind); }
    const GuiProgressBarDesc* GetProgressBarDesc(const char* kind) override { return Find(progress_bars, kind); }
    const GuiCheckBoxDesc* GetCheckBoxDesc(const char* kind) override { return Find(check_boxes, kind); }
    const GuiIndicatorStates* GetIndicatorDesc(const char* kind) override { return Find(indicators, kind); }

    std::map<std::string, GuiPanelDesc> panels;
    std::map<std::string, GuiGlyphDesc> glyphs;
    std::map<std::string, GuiButtonDesc> buttons;
    std::map<std::string, GuiTrackBarDesc> track_bars;
    std::map<std::string, GuiProgressBarDesc> progress_bars;
    std::map<std::string, GuiCheckBoxDesc> check_boxes;
    std::map<std::string, GuiIndicatorStates> indicators;
    std::string fallback;

private:
    template <class T>
    const T* Find(const std::map<std::string, T>& kinds, const char* name) const
    {
        if (name == nullptr || *name == '\0')
            return nullptr;
        auto it = kinds.find(name);
        if (it == kinds.end() && !fallback.empty())
            it = kinds.find(fallback);
        return it != kinds.end() ? &it->second : nullptr;
    }
};

} // namespace velmo::test
