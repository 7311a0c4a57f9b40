// Bitmap fonts: one texture with the glyph images and, for each code point,
// where its glyph lies in it.  Code points 0-255 are looked up in a table,
// higher ones in a map; a code point without a glyph answers the font's
// unknown letter.  Fonts come from the font cache (`velmo::rm_font_cache`).
#pragma once

#include "core/referrable.h"
#include "kernel/graphics_resources.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velmo {

// One glyph.
struct LetterDesc {
    std::int32_t undefined = 1; // 1: the code point has no glyph of its own
    // The glyph's rectangle in the font texture, texels.
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // (right - left) / (bottom - top); 0 for a glyph without height, which
    // is not drawable.
    float aspect = 0.0f;
    float lead = 0.0f;    // added to the pen before the glyph, world units
    float advance = 0.0f; // added to the pen after the glyph, world units
};

class CBitmapFont {
public:
    static constexpr unsigned table_size = 256;

    CBitmapFont();

    // A glyph with right >= left, bottom >= top and bottom > 0 is stored,
    // defined, with its aspect; any other erases the code (from 256 up) or
    // gives its table slot the unknown letter.
    void SetLetter(unsigned code, const LetterDesc& desc);
    // The unknown letter becomes `desc` (flagged undefined) and fills every
    // table slot that is undefined now.
    void SetUnknownLetter(const LetterDesc& desc);
    const LetterDesc& GetLetter(unsigned code) const;
    bool HasLetter(unsigned code) const;

    // Every defined glyph in code order.
    template <class Visit>
    void ForEachLetter(Visit&& visit) const
    {
        for (unsigned code = 0; code < table_size; ++code)
            if (letters_[code].undefined == 0)
                visit(code, letters_[code]);
        for (const auto& [code, desc] : letter_map_)
            visit(code, desc);
    }

    const LetterDesc& GetUnknownLetter() const { return unknown_letter_; }

    core::dynamic_interface<ITexture> texture;
    float tracking = 0.0f;
    float spacing = 1.0f;

private:
    std::vector<LetterDesc> letters_;
    std::map<unsigned, LetterDesc> letter_map_;
    LetterDesc unknown_letter_;
};

// (right - left) / (bottom - top), 0 when the glyph has no height.
float glyph_aspect(const LetterDesc& desc);

} // namespace velmo
