/*
 * Prepares a label's text and places its glyph quads. layout_text decodes the UTF-8 text and
 * drives a local Placer. The Placer keeps the pen, the number of quads written, the first quad of
 * the current line and the quad of the last space. place writes quads through put and calls wrap
 * after every drawn glyph; end_line records line ends and the widest line, and align runs once,
 * after every line end and the height are known. Both formatted and plain texts are cut with
 * cut_at_code_point, so a cut never splits a UTF-8 sequence.
 */
#include "objects/text/label_layout.h"

#include "core/handles.h"
#include "core/text.h"
#include "core/ustring.h"
#include "kernel/log.h"
#include "utils/parsers.h"

#include <algorithm>
#include <cmath>

namespace velmo::label_impl {

// A "%" right after a "%" undoes the one before it: "%d" gives 1, "%%" gives 0, and "%%%d" gives 1
// (+1, -1, +1).
int count_params(const std::string& text)
{
    int count = 0;
    bool after_percent = false;
    for (const char c : text) {
        if (c == '%') {
            count += after_percent ? -1 : 1;
            after_percent = !after_percent;
        } else {
            after_percent = false;
        }
    }
    return count;
}

std::size_t cut_at_code_point(const char* text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    // The last sequence starting before the limit (at most 3 bytes back)
    // stays when it ends there; otherwise the cut goes before it.  Only
    // bytes before the limit are read.
    std::size_t lead = limit;
    while (lead > 0 && limit - lead < 4) {
        --lead;
        if ((static_cast<unsigned char>(text[lead]) & 0xC0u) != 0x80u)
            break;
    }
    const auto byte = static_cast<unsigned char>(text[lead]);
    // The length comes from the lead byte: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF
    // three, 0xF0 and up four; a continuation byte counts as one.
    const std::size_t size = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // With limit 10 and a three-byte sequence starting at 8, 8 + 3 = 11 is past the limit, so the
    // cut is at 8; a sequence starting at 7 ends exactly at 10, so all 10 bytes stay.
    return lead + size <= limit ? limit : lead;
}

std::string format_text(const std::string& text, int count, const core::param& p1, const core::param& p2)
{
    const std::size_t limit = format_buffer_size - 1;
    // Any count other than 1 or 2 leaves the text unformatted and only cuts it to limit bytes.
    if (count != 1 && count != 2)
        return text.substr(0, cut_at_code_point(text.data(), text.size(), limit));
    char buffer[format_buffer_size];
    const int written = count == 1 ? core::parametric_snprintf(buffer, sizeof buffer, text.c_str(), p1)
                                   : core::parametric_snprintf(buffer, sizeof buffer, text.c_str(), p1, p2);
    buffer[format_buffer_size - 1] = '\0';
    // snprintf gives the length it would have written; the buffer holds at
    // most `limit` bytes of it.
    const std::size_t length = written > 0 ? std::min<std::size_t>(static_cast<std::size_t>(written), limit) : 0;
    // When the output was cut, passing limit + 1 keeps cut_at_code_point from returning early, so
    // it steps back off a partial sequence; for example, written 3000 leaves 2047 buffered bytes,
    // trimmed to a boundary.
    return std::string(buffer, written > static_cast<int>(limit) ? cut_at_code_point(buffer, limit + 1, limit) : length);
}

namespace {

// State of one layout run. Each glyph takes q consecutive quads in the caller's letters, with the
// shadow quad before the glyph quad; wrap and align read the glyph quad as the later one of the
// pair.
struct Placer {
    const CBitmapFont& font;
    const LabelStyle& style;
    bool fixed_box;
    core::size2f box;
    const std::string& alias;
    std::vector<LetterData>& letters;

    std::size_t q; // quads per glyph
    float pen_x;
    float pen_y;
    std::size_t c; // quads placed
    std::size_t s; // first quad of the line
    bool has_break;
    std::size_t b; // the quad of the last space
    Layout out;

    float line_step() const { return style.spacing * style.height; }

    // `at` is exclusive and must be above 0. The width is the right edge of the line's last quad
    // before alignment.
    void end_line(std::size_t at)
    {
        out.line_ends.push_back(at);
        out.width = std::max(out.width, letters[at - 1].rect.right);
        s = at;
    }

    void put(std::uint32_t code, const LetterDesc& glyph, const core::rect2f& rect)
    {
        // letters is reused across layouts, so it grows only when needed; layout_text trims the
        // stale tail.
        if (letters.size() <= c)
            letters.resize(c + 1);
        LetterData& letter = letters[c++];
        letter.code = code;
        letter.tex = core::rect2f(glyph.left, glyph.top, glyph.right, glyph.bottom);
        letter.rect = rect;
    }

    void place(std::uint32_t code)
    {
        const LetterDesc& glyph = font.GetLetter(code);
        // A zero aspect marks a code point the font cannot draw: it is logged and takes no pen
        // space.
        if (glyph.aspect == 0.0f) {
            if (kernel_log.is_available())
                kernel_log->Warning("CLabel: unicode symbol %u in label '%s' not valid or not present.", code,
                                    alias.c_str());
            return;
        }
        pen_x += glyph.lead;
        const float w = glyph.aspect * style.height;
        const float h = style.height;
        if (style.shadow) {
            const float sx = style.shadow_offset.x;
            const float sy = style.shadow_offset.y;
            put(code, glyph, core::rect2f(pen_x + sx, pen_y + sy, pen_x + w + sx, pen_y + h + sy));
        }
        put(code, glyph, core::rect2f(pen_x, pen_y, pen_x + w, pen_y + h));
        pen_x = pen_x + w + glyph.advance + style.tracking;
        wrap(glyph);
    }

    void wrap(const LetterDesc& glyph)
    {
        // Wrapping needs a box, a pen at or past its width and a space on this line; otherwise a
        // word longer than the box overflows.
        if (!fixed_box || pen_x < box.width || !has_break)
            return;
        // The space was placed as a glyph at b, so it stays at the end of the old line, and the
        // quads from t onward move down one line.
        const std::size_t t = b + q;
        pen_y += line_step();
        if (t < c) {
            // d is the left edge of the first moved glyph quad (index t + q - 1), so that glyph
            // lands at x = 0 and its shadow keeps its offset.
            const float d = letters[t + q - 1].rect.left;
            for (std::size_t i = t; i < c; ++i) {
                core::rect2f& r = letters[i].rect;
                r = core::rect2f(r.left - d, r.top + line_step(), r.right - d, r.bottom + line_step());
            }
            pen_x = letters[c - 1].rect.right + glyph.advance + style.tracking;
        } else {
            pen_x = 0.0f;
        }
        end_line(t);
        // The moved word has no space, so it is not wrapped again until another space arrives.
        has_break = false;
    }

    void align()
    {
        const int h_align = style.h_align;
        const int v_align = style.v_align;
        if (h_align == align_left && v_align == align_top)
            return;
        float dy = 0.0f;
        if (v_align != align_top) {
            // Without a box, bottom alignment puts the text's bottom on y = 0 and centre alignment
            // puts its middle there. In a box of height 100 with text height 40, centre alignment
            // gives dy 30.
            dy = fixed_box ? box.height - out.height : -out.height;
            if (v_align == align_center)
                dy *= 0.5f;
        }
        std::size_t from = 0;
        for (const std::size_t end : out.line_ends) {
            float dx = 0.0f;
            if (h_align != align_left) {
                const float line_width = letters[end - 1].rect.right;
                // For example, with a box width of 200 and a line ending at 120, centre alignment
                // gives dx 40 and right alignment gives 80.
                dx = fixed_box ? box.width - line_width : -line_width;
                if (h_align == align_center)
                    dx *= 0.5f;
            }
            for (std::size_t i = from; i < end; ++i) {
                core::rect2f& r = letters[i].rect;
                r = core::rect2f(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
            }
            from = end;
        }
    }
};

} // namespace

Layout layout_text(const std::string& text, const CBitmapFont& font, const LabelStyle& style, bool fixed_box,
                   const core::size2f& box, const std::string& alias, std::vector<LetterData>& letters)
{
    Placer placer{font, style, fixed_box, box, alias, letters, style.shadow ? 2u : 1u, 0.0f, 0.0f, 0, 0, false, 0, {}};
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        std::size_t used = 0;
        const std::uint32_t code = core::decode_utf8(p, end, &used);
        p += used;
        if (code == ' ') {
            placer.has_break = true;
            placer.b = placer.c;
        } else if (code == '|') {
            if (p < end && *p == '|') {
                ++p; // "||" is one "|", placed as a glyph
            } else {
                // A break on a line with no quads records no line end, but the pen still moves
                // down.
                if (placer.c != placer.s)
                    placer.end_line(placer.c);
                placer.pen_y += placer.line_step();
                placer.pen_x = 0.0f;
                placer.has_break = false;
                continue;
            }
        }
        placer.place(code);
    }
    letters.resize(placer.c);
    if (placer.c != placer.s)
        placer.end_line(placer.c);
    placer.out.count = placer.c;
    // The height is the last line's top plus one glyph height, with no spacing below it.
    placer.out.height = placer.pen_y + style.height;
    placer.align();
    return placer.out;
}

unsigned visible_alpha(unsigned alpha, std::size_t ordinal, std::size_t letters, float part, bool smooth)
{
    // Ordinal 0 (before the first letter) and an empty label keep full alpha.
    if (ordinal == 0 || letters == 0)
        return alpha;
    const float n = static_cast<float>(letters);
    const float shown_before = static_cast<float>(ordinal - 1) / n;
    if (static_cast<float>(ordinal) / n <= part)
        return alpha;
    // Each letter owns a 1/n slice of part. With n = 4, ordinal 2 and part 0.375, the slice 0.25
    // to 0.5 is half covered, so alpha 200 becomes 100.
    if (smooth && part > shown_before)
        return static_cast<unsigned>(static_cast<float>(alpha) * (part - shown_before) * n);
    return 0;
}

} // namespace velmo::label_impl
