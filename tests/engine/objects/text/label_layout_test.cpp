// What a label computes before it draws: parameter counts, formatting into
// the fixed buffer (cut at a code-point boundary, parameters converted to
// the kind their conversion takes), lines from "|" signs, word wrap in a
// box, alignments, shadows, and the letters of the visible part.
#include "capture_log.h"

#include "objects/text/label_layout.h"
#include "utils/parsers.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using label_impl::LetterData;

// Glyphs 10 texels square at texel x = 10 * index; a style of height 10
// draws every glyph 10 wide.
CBitmapFont SquareFont(const std::string& codes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789| %")
{
    CBitmapFont font;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        LetterDesc glyph;
        glyph.left = 10.0f * static_cast<float>(i);
        glyph.right = glyph.left + 10.0f;
        glyph.bottom = 10.0f;
        font.SetLetter(static_cast<unsigned char>(codes[i]), glyph);
    }
    return font;
}

LabelStyle Style(int h_align = align_left, int v_align = align_top)
{
    LabelStyle style;
    style.height = 10.0f;
    style.h_align = h_align;
    style.v_align = v_align;
    return style;
}

// The text of each line, and the rects in order.
struct Laid {
    label_impl::Layout layout;
    std::vector<LetterData> letters;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t end : layout.line_ends) {
            std::string line;
            for (std::size_t i = from; i < end; ++i)
                line += static_cast<char>(letters[i].code);
            lines.push_back(line);
            from = end;
        }
        return lines;
    }
};

Laid Lay(const std::string& text, const LabelStyle& style = Style(), bool fixed_box = false,
         core::size2f box = core::size2f())
{
    static const CBitmapFont font = SquareFont();
    Laid laid;
    laid.layout = label_impl::layout_text(text, font, style, fixed_box, box, "label", laid.letters);
    return laid;
}

TEST(LabelText, ParametersAreCountedWithDoubledPercentSignsLeftOut)
{
    // Signs pair off from the left, so an odd run is its pairs and one
    // placeholder: "%%%d" is a valid format with one parameter.
    const std::pair<const char*, int> cases[] = {
        {"plain", 0}, {"%d", 1}, {"%d of %d", 2}, {"100%%", 0}, {"%d%%", 1}, {"%%%d", 1},
        {"%d %d %d", 3}, {"%%%%", 0}, {"%%%", 1}, {"%%%%%d", 1}, {"%d%%%d", 2},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(label_impl::count_params(text), count) << text;
}

TEST(LabelText, FormattingFillsConvertsAndCuts)
{
    struct Case {
        const char* text;
        int count;
        core::param p1, p2;
        std::string expected;
    };
    const Case cases[] = {
        {"Score: %d", 1, 42, {}, "Score: 42"},
        {"Level %d of %d", 2, 3, 10, "Level 3 of 10"},
        {"100%%", 0, {}, {}, "100%%"}, // no parameter: shown as written
        {"%d%%", 1, 7, {}, "7%"},
        {"%d", 1, "12", {}, "12"},        // a string converted for %d
        {"%s", 1, 5, {}, "5"},            // an int converted for %s
        {"%.1f", 1, 2, {}, "2.0"},        // an int converted for %f
        {"%ld and %s", 2, 1.5f, 9, "1 and 9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label_impl::format_text(c.text, c.count, c.p1, c.p2), c.expected) << c.text;

    CaptureLog log;
    EXPECT_EQ(label_impl::format_text("%n", 1, 1, {}), "") << "refused, never passed to printf";
    EXPECT_EQ(log.GetCount(ILog::kind_error), 1u);
}

TEST(LabelText, LongTextsAreCutAtACodePointBoundary)
{
    const std::size_t limit = label_impl::format_buffer_size - 1;
    const std::string euro = "\xE2\x82\xAC";
    // (letters before the euro sign, bytes shown)
    const std::pair<std::size_t, std::size_t> cases[] = {
        {limit - 3, limit}, // the sign ends at the limit
        {limit - 2, limit - 2}, {limit - 1, limit - 1}, {limit, limit},
    };
    for (const auto& [before, shown] : cases) {
        const std::string text = std::string(before, 'a') + euro + "tail";
        SCOPED_TRACE(before);
        const std::string as_written = label_impl::format_text(text, 0, {}, {});
        const std::string filled = label_impl::format_text("%s", 1, text, {});
        EXPECT_EQ(as_written.size(), shown);
        EXPECT_EQ(filled, as_written);
        EXPECT_EQ(text.compare(0, shown, as_written), 0);
    }
    EXPECT_EQ(label_impl::cut_at_code_point("ab", 2, 5), 2u);
    EXPECT_EQ(label_impl::cut_at_code_point("a\xC3\xA9", 3, 2), 1u);
    EXPECT_EQ(label_impl::cut_at_code_point("a\xC3\xA9z", 4, 3), 3u);
    EXPECT_EQ(label_impl::cut_at_code_point("\xF0\x9F\x98\x80z", 5, 3), 0u);
}

TEST(LabelLayout, BreakSignsMakeLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        float height;
    };
    const Case cases[] = {
        {"AB", {"AB"}, 10.0f},
        {"A|B", {"A", "B"}, 20.0f},
        {"A||B", {"A|B"}, 10.0f},
        {"A||", {"A|"}, 10.0f},
        {"A|||B", {"A|", "B"}, 20.0f},
        {"A|", {"A"}, 20.0f}, // a break at the very end still adds a line
        {"A||||B", {"A||B"}, 10.0f},
        {"A| |B", {"A", " ", "B"}, 30.0f},
        {"A|||||B", {"A||", "B"}, 20.0f},
    };
    for (const Case& c : cases) {
        const Laid laid = Lay(c.text);
        EXPECT_EQ(laid.Lines(), c.lines) << c.text;
        EXPECT_FLOAT_EQ(laid.layout.height, c.height) << c.text;
    }
    const Laid two = Lay("AB|C");
    EXPECT_EQ(two.letters[2].rect, core::rect2f(0, 10, 10, 20)) << "the second line starts at the left";
    EXPECT_FLOAT_EQ(two.layout.width, 20.0f);
}

TEST(LabelLayout, WordsWrapInAFixedBoxKeepingTheirTrailingSpace)
{
    const Laid laid = Lay("abcd efgh ijkl", Style(), true, core::size2f(100, 50));
    EXPECT_EQ(laid.Lines(), (std::vector<std::string>{"abcd efgh ", "ijkl"}));
    EXPECT_FLOAT_EQ(laid.layout.width, 100.0f) << "the trailing space counts";
    EXPECT_EQ(laid.letters[10].rect, core::rect2f(0, 10, 10, 20));
    EXPECT_FLOAT_EQ(laid.layout.height, 20.0f);

    const Laid long_word = Lay("abcdefghijkl", Style(), true, core::size2f(100, 50));
    EXPECT_EQ(long_word.Lines(), (std::vector<std::string>{"abcdefghijkl"})) << "never split";
    EXPECT_FLOAT_EQ(long_word.layout.width, 120.0f);

    // The pen reaching the edge is enough: a word that ends exactly there
    // goes to the next line.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case edges[] = {
        {"abcd efghi jk", {"abcd ", "efghi jk"}},
        {"abcd efgh jk", {"abcd efgh ", "jk"}},
        {"abcd efg jk", {"abcd efg ", "jk"}},
    };
    for (const Case& c : edges)
        EXPECT_EQ(Lay(c.text, Style(), true, core::size2f(100, 50)).Lines(), c.lines) << c.text;

    const Laid no_box = Lay("abcd efgh ijkl");
    EXPECT_EQ(no_box.Lines().size(), 1u) << "without a box nothing wraps";

    // The box fills inside a word: the word moves down to a line of its own.
    const Laid inside = Lay("ab cdefghijk", Style(), true, core::size2f(100, 50));
    EXPECT_EQ(inside.Lines(), (std::vector<std::string>{"ab ", "cdefghijk"}));
    EXPECT_EQ(inside.letters[3].rect, core::rect2f(0, 10, 10, 20));
    EXPECT_EQ(inside.letters[11].rect, core::rect2f(80, 10, 90, 20));
    EXPECT_FLOAT_EQ(inside.layout.width, 90.0f);
}

TEST(LabelLayout, LinesAreAlignedInTheBoxOrAroundTheOrigin)
{
    struct Case {
        int h, v;
        bool box;
        core::rect2f first; // rect of the "A" of "AB|C"
        core::rect2f last;  // rect of the "C"
    };
    // Box 100 x 50; text 20 wide (line 1), 10 wide (line 2), 20 high.
    const Case cases[] = {
        {align_left, align_top, true, {0, 0, 10, 10}, {0, 10, 10, 20}},
        {align_right, align_top, true, {80, 0, 90, 10}, {90, 10, 100, 20}},
        {align_center, align_top, true, {40, 0, 50, 10}, {45, 10, 55, 20}},
        {align_left, align_bottom, true, {0, 30, 10, 40}, {0, 40, 10, 50}},
        {align_left, align_center, true, {0, 15, 10, 25}, {0, 25, 10, 35}},
        {align_right, align_bottom, false, {-20, -20, -10, -10}, {-10, -10, 0, 0}},
        {align_center, align_center, false, {-10, -10, 0, 0}, {-5, 0, 5, 10}},
        {align_bottom, align_right, false, {-20, -20, -10, -10}, {-10, -10, 0, 0}}, // other values: right, bottom
        {align_top, align_left, true, {80, 30, 90, 40}, {90, 40, 100, 50}},
    };
    for (const Case& c : cases) {
        const Laid laid = Lay("AB|C", Style(c.h, c.v), c.box, core::size2f(100, 50));
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v << " box " << c.box);
        EXPECT_EQ(laid.letters[0].rect, c.first);
        EXPECT_EQ(laid.letters[2].rect, c.last);
    }
}

TEST(LabelLayout, AShadowQuadGoesUnderEachGlyph)
{
    LabelStyle style = Style();
    style.shadow = true;
    style.shadow_offset = core::vector2f(2.0f, 3.0f);
    const Laid laid = Lay("AB", style);
    ASSERT_EQ(laid.layout.count, 4u);
    EXPECT_EQ(laid.letters[0].rect, core::rect2f(2, 3, 12, 13));
    EXPECT_EQ(laid.letters[1].rect, core::rect2f(0, 0, 10, 10));
    EXPECT_EQ(laid.letters[2].rect, core::rect2f(12, 3, 22, 13));
    EXPECT_EQ(laid.letters[3].code, static_cast<std::uint32_t>('B'));
    EXPECT_EQ(laid.letters[3].tex, laid.letters[2].tex);
    EXPECT_FLOAT_EQ(laid.layout.width, 20.0f) << "the glyph's edge, not its shadow's";
}

TEST(LabelLayout, TrackingAndUnknownCodePoints)
{
    LabelStyle style = Style();
    style.tracking = 2.0f;
    CaptureLog log;
    const Laid laid = Lay("A\xE2\x82\xAC" "B", style);
    ASSERT_EQ(laid.layout.count, 2u) << "the euro sign has no glyph and takes no space";
    EXPECT_EQ(laid.letters[1].rect, core::rect2f(12, 0, 22, 10));
    EXPECT_TRUE(log.Contains("CLabel: unicode symbol 8364 in label 'label' not valid or not present."));
    EXPECT_EQ(log.GetCount(ILog::kind_warning), 1u);
}

TEST(LabelLayout, TheVisiblePartShowsLettersInOrder)
{
    struct Case {
        float part;
        bool smooth;
        std::vector<unsigned> alphas; // of letters 1..4
    };
    const Case cases[] = {
        {1.0f, false, {255, 255, 255, 255}}, {0.5f, false, {255, 255, 0, 0}}, {0.6f, true, {255, 255, 102, 0}},
        {0.0f, true, {0, 0, 0, 0}},          {0.6f, false, {255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> alphas;
        for (std::size_t ordinal = 1; ordinal <= 4; ++ordinal)
            alphas.push_back(label_impl::visible_alpha(255, ordinal, 4, c.part, c.smooth));
        EXPECT_EQ(alphas, c.alphas) << c.part << (c.smooth ? " smooth" : "");
    }
    EXPECT_EQ(label_impl::visible_alpha(200, 0, 4, 0.0f, false), 200u) << "before the first letter the alpha is kept";
    EXPECT_EQ(label_impl::visible_alpha(200, 1, 0, 0.0f, false), 200u);
}

} // namespace
} // namespace velmo::test
