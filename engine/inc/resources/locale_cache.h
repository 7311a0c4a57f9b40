// The texts of one language and the means to draw them: a numbered table of
// bitmap fonts, named text styles and named strings, read from the `Locale`
// elements of the chosen language in the locale script
// ("Settings/locale.xml") and the files it includes.  Included files are read
// first and the first definition of a font slot, style or string wins.
// Reached through `velmo::rm_locale_cache`.
#pragma once

#include "core/geometry.h"
#include "resources/bitmap_font.h"

#include <cstdint>
#include <string>

namespace velmo {

// A text style.  Colours are vertex colours: red in the low byte, alpha in
// the high one (0xAABBGGRR).
struct LabelStyle {
    std::uint64_t font = 0; // index into the locale's font table
    float height = 12.0f;
    std::uint32_t color = 0xFFFFFFFF;
    std::uint64_t render_state = 1;
    float z_order = 0.5f;
    float tracking = 0.0f;
    float spacing = 1.0f;
    int h_align = 0; // Align of utils/parsers.h
    int v_align = 1;
    bool shadow = false;
    std::uint32_t shadow_color = 0xFFFFFFFF;
    core::vector2f shadow_offset{1.0f, 1.0f};
};

// Where a localised string is placed.
struct StringLayout {
    core::vector2f offset;
    core::size2f size;
    float height = 0.0f;
};

// A localised string (UTF-8) with its layout.
struct StringDesc : StringLayout {
    std::string text;
};

// A label description: its alias, text, offset and style.
struct LabelDesc {
    std::string alias;
    std::string text;
    core::vector2f offset;
    LabelStyle style;
};

class ILocaleCache {
public:
    // The id the script got; 0 for a null or empty path.
    virtual unsigned long LoadScript(const char* path) = 0;
    // Forgets the scripts, the language, the fonts, styles and strings; the
    // default style and default string text stay.
    virtual void Clear() = 0;
    // Nothing to do: both return true.
    virtual bool Precache(const char* path) = 0;
    virtual bool PurgeUnused() = 0;
    virtual const std::string& GetLanguage() = 0;
    // The font of the slot; for an index beyond the table an error line and
    // the first font (a font without glyphs when the table is empty).
    virtual const CBitmapFont& GetFont(unsigned long index) = 0;
    // The style; the default style (and an error line) for an undeclared one.
    virtual const LabelStyle& GetStyle(const std::string& alias) = 0;
    // The string; the default string text at offset 0, 0 (and an error line)
    // for an undeclared one.
    virtual const StringDesc& GetStringDesc(const std::string& alias) = 0;
    // The string's layout; all zero for the empty alias (silently) and for
    // an undeclared one (with an error line).
    virtual const StringLayout& GetStringOffset(const std::string& alias) = 0;
    virtual const LabelStyle& GetDefaultStyle() = 0;

    virtual ~ILocaleCache() = default;
};

} // namespace velmo
