// The measure the window tests read texts with: the luminance of a pixel,
// the contrast of letters against the median of their box, the probes over
// a box and whether a box lies inside a frame.
#include "../../text_legibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmo::core::rect2f;
using velmo::test::Contrast;
using velmo::test::Inside;
using velmo::test::Luminance;
using velmo::test::ProbePoints;
using velmo::test::Rgb;

TEST(Legibility, LuminanceWeighsTheLinearChannels)
{
    struct Case {
        Rgb colour;
        double luminance;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.0},        {{255, 255, 255}, 1.0},  {{255, 0, 0}, 0.2126},
        {{0, 255, 0}, 0.7152},   {{0, 0, 255}, 0.0722},   {{128, 128, 128}, 0.2158605},
        {{10, 10, 10}, 0.0030353}, // below the sRGB knee: linear
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Luminance(c.colour), c.luminance, 1e-5) << velmo::test::Text(c.colour);
}

// The letters measured against the ground the box mostly shows.
std::vector<double> Box(const Rgb& ground, const Rgb& letters, int ground_pixels, int letter_pixels)
{
    std::vector<double> out(static_cast<std::size_t>(ground_pixels), Luminance(ground));
    out.insert(out.end(), static_cast<std::size_t>(letter_pixels), Luminance(letters));
    return out;
}

TEST(Legibility, ContrastOfTheLettersAgainstTheirGround)
{
    struct Case {
        const char* what;
        std::vector<double> box;
        double contrast;
    };
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    const Case cases[] = {
        {"white on black", Box(black, white, 60, 40), 21.0},
        {"black on white", Box(white, black, 60, 40), 21.0},
        {"no letters", Box(white, white, 60, 0), 1.0},
        // The usual pair at the edge of body text: #767676 passes, #777777 not.
        {"#767676 on white", Box(white, {0x76, 0x76, 0x76}, 70, 30), 4.54},
        {"#777777 on white", Box(white, {0x77, 0x77, 0x77}, 70, 30), 4.48},
        // The ground is the box's median, not its mean: bold letters do not
        // pull it towards themselves.
        {"bold white letters on black", Box(black, white, 51, 49), 21.0},
        {"nothing probed", {}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Contrast(c.box), c.contrast, 0.01) << c.what;
    EXPECT_LT(Contrast(Box(white, {0x77, 0x77, 0x77}, 70, 30)), velmo::test::body_text_contrast);
    EXPECT_GE(Contrast(Box(white, {0x76, 0x76, 0x76}, 70, 30)), velmo::test::body_text_contrast);
}

// A line of text: every third pixel; a box of a letter or two (under 24 px
// wide), whose thin strokes every third pixel could miss: every pixel.
TEST(Legibility, ProbesTakeEveryThirdPixelOfTheBoxInsideTheWindowAndEveryPixelOfALetter)
{
    const auto inside = ProbePoints(rect2f(10, 20, 40, 26), 100, 100);
    ASSERT_EQ(inside.size(), 20u) << "columns 10, 13 ... 37 of rows 20, 23";
    EXPECT_EQ(inside.front(), std::make_pair(10, 20));
    EXPECT_EQ(inside.back(), std::make_pair(37, 23));
    const auto letter = ProbePoints(rect2f(10, 20, 19, 26), 100, 100);
    ASSERT_EQ(letter.size(), 54u) << "columns 10 to 18 of rows 20 to 25";
    EXPECT_EQ(letter.front(), std::make_pair(10, 20));
    EXPECT_EQ(letter.back(), std::make_pair(18, 25));
    const auto clipped = ProbePoints(rect2f(-5, -5, 4, 4), 3, 100);
    for (const auto& [x, y] : clipped) {
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
        EXPECT_GE(y, 0);
    }
    EXPECT_EQ(clipped.size(), 12u) << "columns 0 to 2 of rows 0 to 3";
    EXPECT_TRUE(ProbePoints(rect2f(200, 200, 260, 230), 100, 100).empty()) << "a box off the window";
}

TEST(Legibility, ABoxLiesInsideItsFrameGiveOrTakeTheSlack)
{
    const rect2f frame(100, 100, 300, 200);
    struct Case {
        rect2f box;
        float slack;
        bool inside;
    };
    const Case cases[] = {
        {{120, 120, 280, 180}, 0, true},  {{100, 100, 300, 200}, 0, true}, {{99, 120, 280, 180}, 0, false},
        {{120, 120, 301, 180}, 0, false}, {{120, 99, 280, 180}, 0, false}, {{120, 120, 280, 201}, 0, false},
        {{99, 99, 301, 201}, 1, true},    {{97, 120, 280, 180}, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inside(c.box, frame, c.slack), c.inside) << velmo::test::Text(c.box) << " slack " << c.slack;
}

} // namespace
