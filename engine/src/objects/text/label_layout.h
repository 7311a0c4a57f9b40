// What a label computes from its text, font and style, kept apart from the
// drawable object: the count of text parameters, the formatting into the
// fixed buffer, the placing of glyph quads in lines (breaks, word wrap,
// alignment) and the alpha of a letter at the edge of the visible part.
#pragma once

#include "core/geometry.h"
#include "core/param.h"
#include "resources/bitmap_font.h"
#include "resources/locale_cache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::label_impl {

// The formatting buffer's size; results are cut to one byte less.
inline constexpr std::size_t format_buffer_size = 2048;

// One quad of a label (a glyph, or the shadow under one).
struct LetterData {
    std::uint32_t code = 0;
    core::rect2f tex;    // the glyph in the font texture, texels
    core::rect2f rect;   // laid out, label space
    core::rect2f scaled; // rect times the scale factors
    // The rotated (left, top), (right, bottom), (left, bottom), (right, top)
    // corners of the scaled rect.
    core::point2f corners[4];
};

// Every "%" adds one, a "%" right after a "%" takes one away ("%%" counts
// nothing).  Counts of 3 or more and below 0 are not usable.
int count_params(const std::string& text);

// The length of the longest prefix of `text` (`length` bytes) that fits
// `limit` bytes without cutting a UTF-8 sequence.
std::size_t cut_at_code_point(const char* text, std::size_t length, std::size_t limit);

// The text with its `count` (1 or 2) parameters filled in by the checked
// formatter (each converted to the kind its conversion takes; a format it
// refuses gives the empty text and its error line), or as it is written for
// any other count; cut to the buffer at a code-point boundary.
std::string format_text(const std::string& text, int count, const core::param& p1, const core::param& p2);

struct Layout {
    std::size_t count = 0; // quads placed (shadow quads included)
    float width = 0.0f;    // widest line
    float height = 0.0f;   // pen y + height
    std::vector<std::size_t> line_ends;
};

// Lays `text` out into `letters` (grown as needed, cut to the quads placed):
// "|" breaks the line and "||" is a "|"; with a box, words wrap at spaces
// (a word longer than the box is not split); lines are aligned by the
// style's alignments (in the box, or around the origin without one).  Code
// points without a drawable glyph are logged as a warning with `alias` and
// take no space.
Layout layout_text(const std::string& text, const CBitmapFont& font, const LabelStyle& style, bool fixed_box,
                   const core::size2f& box, const std::string& alias, std::vector<LetterData>& letters);

// The alpha of the quads of the `ordinal`-th letter (1-based) of `letters`
// letters with the visible part `part`.  A space or "|" takes the ordinal of
// the letter before it; before the first letter (0) the alpha is kept.
unsigned visible_alpha(unsigned alpha, std::size_t ordinal, std::size_t letters, float part, bool smooth);

// Counts as a letter for the visible part: neither a space nor "|".
inline bool is_letter(std::uint32_t code)
{
    return code != ' ' && code != '|';
}

} // namespace velmo::label_impl
