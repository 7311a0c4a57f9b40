// The named looks ("kinds") of the GUI controls: panels, glyphs, buttons,
// track bars, progress bars, check boxes and indicators, read from the kind
// lists of resource scripts.  Reached through `velmo::rm_gui_cache`.
//
// A kind is named by its element's "kind" attribute, or by its position in
// its list ("0", "1", ...) when it has none; so the first unnamed element of
// a list is kind "0", the kind every lookup of an unknown name falls back to.
// A later definition of a name replaces the earlier one whole.
#pragma once

#include "resources/gui_descs.h"

namespace velmo {

class IGuiCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual bool UnloadScriptById(unsigned long id) = 0;
    virtual void Clear() = 0;
    // Nothing to do: true.
    virtual bool Precache(const char* path) = 0;
    // Nothing to do: 1.
    virtual unsigned long PurgeUnused() = 0;

    // The kind of that name.  Null for a null or empty name, without a
    // message; an unknown name logs "Error: invalid <type> kind: %s!" and
    // gives kind "0" (null, after a second line, when "0" is missing too).
    // A pointer stays valid while the kind is defined.  A panel kind loads
    // its texture on its first lookup.
    virtual const GuiPanelDesc* GetPanelDesc(const char* kind) = 0;
    virtual const GuiGlyphDesc* GetGlyphDesc(const char* kind) = 0;
    virtual const GuiButtonDesc* GetButtonDesc(const char* kind) = 0;
    virtual const GuiTrackBarDesc* GetTrackBarDesc(const char* kind) = 0;
    virtual const GuiProgressBarDesc* GetProgressBarDesc(const char* kind) = 0;
    virtual const GuiCheckBoxDesc* GetCheckBoxDesc(const char* kind) = 0;
    virtual const GuiIndicatorStates* GetIndicatorDesc(const char* kind) = 0;

    virtual ~IGuiCache() = default;
};

} // namespace velmo
