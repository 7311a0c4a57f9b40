/*
 * Keeps glyph descriptions in a vector indexed by code below table_size and in a map above it,
 * with unknown_letter_ as the fallback. Table slots marked undefined hold copies of it and are
 * refreshed whenever SetUnknownLetter replaces it.
 */
#include "resources/bitmap_font.h"

namespace velmo {

float glyph_aspect(const LetterDesc& desc)
{
    const float height = desc.bottom - desc.top;
    // Width over height: left 0, right 8, top 0, bottom 16 gives 0.5; zero height gives 0.
    return height != 0.0f ? (desc.right - desc.left) / height : 0.0f;
}

CBitmapFont::CBitmapFont() : letters_(table_size) {}

void CBitmapFont::SetLetter(unsigned code, const LetterDesc& desc)
{
    const bool valid = desc.right >= desc.left && desc.bottom >= desc.top && desc.bottom > 0.0f;
    if (!valid) {
        if (code < table_size)
            letters_[code] = unknown_letter_;
        else
            letter_map_.erase(code);
        return;
    }
    LetterDesc stored = desc;
    stored.undefined = 0;
    stored.aspect = glyph_aspect(desc);
    if (code < table_size)
        letters_[code] = stored;
    else
        letter_map_[code] = stored;
}

void CBitmapFont::SetUnknownLetter(const LetterDesc& desc)
{
    unknown_letter_ = desc;
    unknown_letter_.undefined = 1;
    unknown_letter_.aspect = glyph_aspect(desc);
    for (LetterDesc& slot : letters_)
        if (slot.undefined != 0)
            slot = unknown_letter_;
}

const LetterDesc& CBitmapFont::GetLetter(unsigned code) const
{
    if (code < table_size)
        return letters_[code];
    const auto it = letter_map_.find(code);
    return it != letter_map_.end() ? it->second : unknown_letter_;
}

bool CBitmapFont::HasLetter(unsigned code) const
{
    // A map entry exists only for a letter SetLetter accepted, so membership means defined.
    return code < table_size ? letters_[code].undefined == 0 : letter_map_.count(code) != 0;
}

} // namespace velmo
