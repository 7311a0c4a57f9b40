// The wide-screen bars: their rectangles for common displays, their
// agreement with the graphics service's own fit of the world into the
// display, and the part of a decoration picture a bar shows.
#include "kernel/graphics/impl/screen_transform.h"
#include "wide_screen_decorator.h"

#include <gtest/gtest.h>

namespace {

using velmo::core::rect2f;

std::string describe(const rect2f& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

void expect_near(const rect2f& actual, const rect2f& expected, const std::string& context)
{
    const float tolerance = 0.01f;
    EXPECT_NEAR(actual.left, expected.left, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.top, expected.top, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.right, expected.right, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance) << context << ": " << describe(actual);
}

TEST(WideScreenBars, RectanglesForCommonDisplays)
{
    struct Case {
        float width, height;
        bool active;
        bool side_bars;
        rect2f first, second;
    };
    const Case cases[] = {
        // 800 / 768 display pixels per unit: 1280 - 1066.67 leaves 106.67 px, 102.4 units, a side.
        {1280, 800, true, true, {-102.4f, 0, 0, 768}, {1024, 0, 1126.4f, 768}},
        {1920, 1080, true, true, {-170.667f, 0, 0, 768}, {1024, 0, 1194.667f, 768}},
        // 1.25 px per unit: the world is 960 px tall, 32 px (25.6 units) above and below.
        {1280, 1024, true, false, {0, -25.6f, 1024, 0}, {0, 768, 1024, 793.6f}},
        // A display smaller than the world: 0.78125 px per unit, 50 px (64 units) bars.
        {800, 700, true, false, {0, -64, 1024, 0}, {0, 768, 1024, 832}},
        {1024, 768, false, true, {}, {}},
        {800, 600, false, true, {}, {}},
        {0, 0, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        const std::string context = std::to_string(static_cast<int>(c.width)) + "x" +
                                    std::to_string(static_cast<int>(c.height));
        const WideScreenBars bars = ComputeWideScreenBars(c.width, c.height, 1024, 768);
        EXPECT_EQ(bars.active, c.active) << context;
        EXPECT_EQ(bars.side_bars, c.side_bars) << context;
        expect_near(bars.first, c.first, context + " first bar");
        expect_near(bars.second, c.second, context + " second bar");
    }
}

// The bars must cover exactly what the graphics service leaves around the
// world: from the display's edge to the world's, in world units on both axes.
TEST(WideScreenBars, CoverWhatTheGraphicsFitLeaves)
{
    const int displays[][2] = {{1280, 800}, {1280, 1024}, {1920, 1080}, {1440, 900}, {2560, 1080},
                               {1024, 1280}, {800, 700},  {640, 480},   {1366, 768}, {3840, 2160}};
    const int worlds[][2] = {{1024, 768}, {800, 600}, {1280, 720}};
    for (const auto& world : worlds) {
        for (const auto& display : displays) {
            const std::string context = std::to_string(display[0]) + "x" + std::to_string(display[1]) +
                                        " showing " + std::to_string(world[0]) + "x" + std::to_string(world[1]);
            const velmo::kernel_impl::ScreenTransform fit =
                velmo::kernel_impl::ComputeFitTransform(display[0], display[1], world[0], world[1]);
            const WideScreenBars bars = ComputeWideScreenBars(static_cast<float>(display[0]),
                                                              static_cast<float>(display[1]),
                                                              static_cast<float>(world[0]),
                                                              static_cast<float>(world[1]));
            const float w = static_cast<float>(world[0]);
            const float h = static_cast<float>(world[1]);
            // The world point shown at the display's top-left corner.
            const velmo::core::point2<float> corner = velmo::kernel_impl::ScreenToWorld(
                fit, display[0], display[1], world[0], world[1], velmo::core::point2<float>(0, 0));
            if (!bars.active) {
                EXPECT_NEAR(corner.x, 0.0f, 0.01f) << context;
                EXPECT_NEAR(corner.y, 0.0f, 0.01f) << context;
            } else if (bars.side_bars) {
                expect_near(bars.first, rect2f(corner.x, 0, 0, h), context);
                expect_near(bars.second, rect2f(w, 0, w - corner.x, h), context);
            } else {
                expect_near(bars.first, rect2f(0, corner.y, w, 0), context);
                expect_near(bars.second, rect2f(0, h, w, h - corner.y), context);
            }
        }
    }
}

TEST(WideScreenBars, DecorationPicturesAreCutOrStretched)
{
    struct Case {
        rect2f texture;
        float bar_width;
        rect2f expected;
    };
    const Case cases[] = {
        {{0, 0, 300, 768}, 102.4f, {0, 0, 102.4f, 768}},     // wider than the bar: its left 102.4 texels
        {{0, 0, 64, 768}, 102.4f, {0, 0, 64, 768}},          // narrower: all of it, stretched
        {{10, 5, 310, 69}, 102.4f, {10, 5, 112.4f, 69}},     // cut from its own left edge
        {{0, 0, 170.5f, 768}, 170.5f, {0, 0, 170.5f, 768}},  // exactly as wide
    };
    for (const Case& c : cases)
        expect_near(FitDecorationTexture(c.texture, c.bar_width), c.expected, describe(c.texture));
}

} // namespace
