// Bitmap fonts by alias.  Fonts come from `Font` elements of the font script
// ("Settings/fonts.xml"): one `Line` per row of glyphs (its top and bottom,
// the right edge of its last glyph) and one `Letter` per glyph (its code and
// left edge; each glyph ends one texel before the next one starts).  A font
// fetches its texture on first use.  Reached through `velmo::rm_font_cache`.
#pragma once

#include "resources/bitmap_font.h"

namespace velmo {

class IFontCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual bool UnloadScriptById(unsigned long id) = 0;
    virtual void Clear() = 0;
    // Fetches the textures of the fonts of one script (null: of every
    // script) that have none; false only for a path that is not a loaded
    // script.
    virtual bool Precache(const char* path) = 0;
    // Fonts keep their textures: does nothing and returns true.
    virtual bool PurgeUnused() = 0;
    // The font, its texture fetched on first use (tried again on each call
    // while it cannot be had); a font without texture or glyphs for a null,
    // empty or undeclared alias.
    virtual const CBitmapFont& GetFont(const char* alias) = 0;

    virtual ~IFontCache() = default;
};

} // namespace velmo
