// Attribute value readers: splitting, pairs, rectangles and edges, alignment
// words and animation-mode flags.
#include "utils/parsers.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(Parsers, SplitStringDropsEmptyTokensAndTrimsNothing)
{
    // Only the listed separators split. A tab stays inside a token when just a space is listed,
    // and runs of separators never make empty tokens.
    const struct {
        const char* text;
        const char* separators;
        std::vector<std::string> expected;
    } cases[] = {
        {"", " ,", {}},
        {" ,, ,", " ,", {}},
        {"1, 2", " ,", {"1", "2"}},
        {"1 2", " ,", {"1", "2"}},
        {",1,,2,", " ,", {"1", "2"}},
        {"a\tb c", " ", {"a\tb", "c"}},
        {"LOOP|PINGPONG", " ,|", {"LOOP", "PINGPONG"}},
        {"a/b//c", "/", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        // out starts non-empty to show SplitString clears it before filling. The return value is
        // the token count.
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(SplitString(out, c.text, c.separators), c.expected.size()) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(Parsers, PairsByTokenCount)
{
    // With no token, every reader gives its default and margin is 0. One token fills both scale
    // components but leaves size at its default. Two or more tokens use the first two and ignore
    // the rest.
    const core::vector2f scale_default(7, 8);
    const struct {
        const char* text;
        core::vector2f scale;
        core::size2f size; // also what points and vectors read
        core::vector2f margin;
    } cases[] = {
        {"", scale_default, {7, 8}, {0, 0}},
        {"2", {2, 2}, {7, 8}, {0, 0}},
        {"2, 3", {2, 3}, {2, 3}, {2, 3}},
        {"2 3 4", {2, 3}, {2, 3}, {2, 3}},
        {"1.5,-2", {1.5f, -2}, {1.5f, -2}, {1.5f, -2}},
    };
    for (const auto& c : cases) {
        core::vector2f scale, vector, margin;
        core::size2f size;
        core::point2f point;
        EXPECT_EQ(ParseScale2f(scale, c.text, scale_default), c.scale) << c.text;
        EXPECT_EQ(ParseSize2f(size, c.text, {7, 8}), c.size) << c.text;
        // Point and vector read their text exactly as size does.
        EXPECT_EQ(ParsePoint2f(point, c.text, {7, 8}), core::point2f(c.size.width, c.size.height)) << c.text;
        EXPECT_EQ(ParseVector2f(vector, c.text, {7, 8}), core::vector2f(c.size.width, c.size.height)) << c.text;
        EXPECT_EQ(ParseMargin2f(c.text, margin), c.margin) << c.text;
    }
    core::vector2i scale;
    core::size2i size;
    core::point2i point;
    core::vector2i vector;
    EXPECT_EQ(ParseScale2i(scale, "3", {}), core::vector2i(3, 3));
    // Each token truncates, so 4.9 gives 4, and 0x10 reads as hexadecimal 16.
    EXPECT_EQ(ParseSize2i(size, "4.9, 0x10", {}), core::size2i(4, 16));
    // One token is too few for a point, which then keeps its default.
    EXPECT_EQ(ParsePoint2i(point, "1", {5, 6}), core::point2i(5, 6));
    EXPECT_EQ(ParseVector2i(vector, "-1 -2", {}), core::vector2i(-1, -2));
}

TEST(Parsers, RectanglesAndEdges)
{
    // Text is x, y, width, height. A rect gets x + width and y + height as its third and fourth
    // fields (10 + 30 = 40, 20 + 40 = 60), while edges keep the four numbers. A fifth number is
    // ignored, and fewer than four give an empty rectangle, not the old 9s.
    const struct {
        const char* text;
        core::rect2f rect;
        core::rect2f edges;
    } cases[] = {
        {"10, 20, 30, 40", {10, 20, 40, 60}, {10, 20, 30, 40}},
        {"10 20 30 40 50", {10, 20, 40, 60}, {10, 20, 30, 40}},
        {"10, 20, 30", {}, {}},
        {"", {}, {}},
        {"-1,-2,3,4", {-1, -2, 2, 2}, {-1, -2, 3, 4}},
    };
    for (const auto& c : cases) {
        core::rect2f rect(9, 9, 9, 9), edges(9, 9, 9, 9);
        EXPECT_EQ(ParseRect2f(rect, c.text), c.rect) << c.text;
        EXPECT_EQ(ParseEdges2f(edges, c.text), c.edges) << c.text;
    }
    core::rect2i rect, edges;
    EXPECT_EQ(ParseRect2i(rect, "1 2 3 4"), core::rect2i(1, 2, 4, 6));
    EXPECT_EQ(ParseEdges2i(edges, "1 2 3 4"), core::rect2i(1, 2, 3, 4));
}

TEST(Parsers, AlignmentWords)
{
    // A word matches only in all upper or all lower case. A mixed-case or unknown word gives 0,
    // and only the empty text gives the passed default, 3.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"LEFT", 0}, {"left", 0}, {"TOP", 1}, {"top", 1}, {"CENTER", 2}, {"center", 2}, {"RIGHT", 3},
        {"right", 3}, {"BOTTOM", 4}, {"bottom", 4}, {"Center", 0}, {"middle", 0}, {"", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAlign(c.text, 3), c.expected) << "Verify ParseAlign(\"" << c.text << "\", 3)";
}

TEST(Parsers, AnimationModes)
{
    // Worked from the cases: PINGPONG adds 2 to LOOP's 8. Between LOOP and FINITELOOP (4), and
    // between FIXEDSTART (16) and RANDOMSTART (32), the word read last wins. Lower-case and
    // unknown words add nothing, and space, comma and bar all separate words.
    const struct {
        const char* text;
        AnimationFlags expected;
    } cases[] = {
        {"", 0},
        {"LOOP|PINGPONG", 10},
        {"FINITELOOP LOOP", 8},
        {"LOOP,FINITELOOP", 4},
        {"loop", 0},
        {"BACKWARD AUTOSTART", 65},
        {"FIXEDSTART|RANDOMSTART", 32},
        {"RANDOMSTART FIXEDSTART", 16},
        {"LOOP, ,|SOMETHING", 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAniMode(c.text), c.expected) << "Verify ParseAniMode(\"" << c.text << "\")";
}

} // namespace
} // namespace velmo
