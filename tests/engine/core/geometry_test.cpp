// Geometry value types and colour packings.
#include "core/color.h"
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using velmo::core::color4f;
using velmo::core::point2;
using velmo::core::rect2;
using velmo::core::vector3f;

// A 3-4-5 triangle gives exactly 5, and a point is at distance 0 from itself.
TEST(Geometry, DistanceIsEuclidean)
{
    EXPECT_FLOAT_EQ(point2<float>(0, 0).distance_to(point2<float>(3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(point2<float>(-1, -1).distance_to(point2<float>(-1, -1)), 0.0f);
}

// `from_xywh` turns width and height into edges (right = 10 + 30 = 40, bottom = 20 + 40 = 60), and
// the four-value constructor takes left, top, right, bottom.
TEST(Geometry, RectIsStoredByEdges)
{
    const auto r = rect2<int>::from_xywh(10, 20, 30, 40);
    EXPECT_EQ(r, rect2<int>(10, 20, 40, 60));
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(r.height(), 40);
}

TEST(Geometry, RectIntersection)
{
    struct Case {
        rect2<float> other;
        bool expected;
    };
    const rect2<float> base(0, 0, 10, 10);
    // The edge and corner cases show that touching rectangles intersect: edges are included, while
    // a gap of 0.5 or 0.1 is not.
    const Case cases[] = {
        {{5, 5, 15, 15}, true},     // overlap
        {{10, 0, 20, 10}, true},    // shares the right edge
        {{0, 10, 10, 20}, true},    // shares the bottom edge
        {{10, 10, 20, 20}, true},   // touches at a corner
        {{10.5f, 0, 20, 10}, false},
        {{-5, -5, -0.1f, 3}, false},
        {{2, 2, 3, 3}, true},       // inside
        {{-5, -5, 15, 15}, true},   // around
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.intersects(c.other), c.expected)
            << "rect {" << c.other.left << "," << c.other.top << "," << c.other.right << "," << c.other.bottom << "}";
        // Each case is also checked with the arguments swapped, so `intersects` must not depend on
        // which rectangle it is called on.
        EXPECT_EQ(c.other.intersects(base), c.expected) << "symmetric case";
    }
}

TEST(Geometry, IncorporateOnlyMovesEdgesOutward)
{
    rect2<float> r(0, 0, 10, 10);
    // A point already inside changes nothing. (-2, 12) then moves the left and bottom edges out,
    // and the rectangle step moves the top and right edges.
    r.incorporate(point2<float>(5, 5));
    EXPECT_EQ(r, rect2<float>(0, 0, 10, 10));
    r.incorporate(point2<float>(-2, 12));
    EXPECT_EQ(r, rect2<float>(-2, 0, 10, 12));
    r.incorporate(rect2<float>(1, -3, 20, 2));
    EXPECT_EQ(r, rect2<float>(-2, -3, 20, 12));
}

// A default rectangle has no area, so `join` replaces it outright instead of stretching from the
// origin. Joining (1, 7, 3, 12) then takes the smaller left and top and the larger right and
// bottom: (1, 5, 8, 12).
TEST(Geometry, JoinReplacesARectangleWithoutAreaElseGrowsIt)
{
    rect2<float> r;
    r.join(rect2<float>(5, 5, 8, 9));
    EXPECT_EQ(r, rect2<float>(5, 5, 8, 9)) << "an empty rectangle does not keep the origin";
    r.join(rect2<float>(1, 7, 3, 12));
    EXPECT_EQ(r, rect2<float>(1, 5, 8, 12));
    // Zero height alone counts as empty, even though the width is 10.
    rect2<float> line(0, 0, 10, 0);
    line.join(rect2<float>(4, 4, 6, 6));
    EXPECT_EQ(line, rect2<float>(4, 4, 6, 6)) << "a rectangle of no height counts as empty";
}

TEST(Geometry, ProjectWithIdentityAndPerspective)
{
    // Model: identity.  Projection: a perspective whose fourth row is (0,0,-1,0).
    const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The arrays are read by columns: element 11 is row 4, column 3, which gives the stated fourth
    // row. Clip w is then minus the eye z.
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    // The viewport is given as x, y, width, height.
    const int viewport[4] = {10, 20, 200, 100};

    vector3f out;
    ASSERT_TRUE(vector3f::project(vector3f(0, 0, -2), model, projection, viewport, out));
    EXPECT_FLOAT_EQ(out.x, 110.0f); // centre of the viewport
    EXPECT_FLOAT_EQ(out.y, 70.0f);
    // clip z = -1 * -2 + -2 = 0; w = 2 -> (0 / 2 + 1) / 2
    EXPECT_FLOAT_EQ(out.z, 0.5f);

    // Clip x = 1 and w = 2 give a normalised 0.5, so window x = 10 + 200 * (0.5 + 1) / 2 = 160. y
    // is treated the same way: 20 + 75 = 95.
    ASSERT_TRUE(vector3f::project(vector3f(1, 1, -2), model, projection, viewport, out));
    EXPECT_FLOAT_EQ(out.x, 10.0f + 200.0f * 0.75f);
    EXPECT_FLOAT_EQ(out.y, 20.0f + 100.0f * 0.75f) << "y is not flipped";

    const vector3f untouched(7, 8, 9);
    out = untouched;
    // An eye depth of 0 makes w = 0. The call then returns false and must leave `out` as it was.
    EXPECT_FALSE(vector3f::project(vector3f(1, 1, 0), model, projection, viewport, out)) << "eye depth 0";
    EXPECT_EQ(out, untouched);
}

TEST(Color, PackingsBothWays)
{
    struct Case {
        color4f colour;
        std::uint32_t argb;
        std::uint32_t abgr;
    };
    // Each channel is multiplied by 255 and truncated. For example, 0.999 * 255 = 254.745 gives
    // 0xFE, and alpha 0.5 gives 0x7F. The ABGR packing swaps the red and blue bytes.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u, 0xFF007FFFu}, // 127.5 truncates to 127
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u, 0x00000000u},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {{1.0f, 0.0f, 0.0f, 0.5f}, 0x7FFF0000u, 0x7F0000FFu},
        {{0.999f, 0.0f, 0.0f, 0.0f}, 0x00FE0000u, 0x000000FEu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.colour.to_argb(), c.argb) << std::hex << "expected argb " << c.argb;
        EXPECT_EQ(c.colour.to_abgr(), c.abgr) << std::hex << "expected abgr " << c.abgr;
    }

    // The constructor taking a 32-bit value reads it as ARGB: 0x80 alpha becomes 128 / 255 and
    // 0xFF lands in red.
    const color4f red(0x80FF0000u);
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_FLOAT_EQ(red.g, 0.0f);
    EXPECT_FLOAT_EQ(red.b, 0.0f);
    EXPECT_FLOAT_EQ(red.a, 128.0f / 255.0f);

    // The same bits read as ABGR put 0xFF in blue instead.
    const color4f blue = color4f::from_abgr(0x80FF0000u);
    EXPECT_FLOAT_EQ(blue.b, 1.0f);
    EXPECT_FLOAT_EQ(blue.r, 0.0f);
    EXPECT_FLOAT_EQ(blue.a, 128.0f / 255.0f);
}

TEST(Color, EveryByteSurvivesTheRoundTrip)
{
    for (std::uint32_t k = 0; k < 256; ++k) {
        // Each of the four bytes is built from k differently, so every byte value 0..255 passes
        // through every channel over the loop.
        const std::uint32_t argb = (k << 24) | ((255 - k) << 16) | (k << 8) | (k ^ 0x5A);
        EXPECT_EQ(color4f::from_argb(argb).to_argb(), argb) << "byte " << k;
        EXPECT_EQ(color4f::from_abgr(argb).to_abgr(), argb) << "byte " << k;
        // Converting from ARGB to ABGR must swap bytes 0 and 2 and keep alpha and green in place.
        EXPECT_EQ(color4f::from_argb(argb).to_abgr(),
                  (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16))
            << "red and blue exchange between the packings";
    }
}

TEST(Color, OutOfRangeChannelsCarryUnlessClamped)
{
    // 1.5 * 255 = 382.5 truncates to 382 = 0x17E. Packed, it overflows the red byte and sets the
    // lowest alpha bit, which gives 0x017E0000.
    color4f c(1.5f, 0.0f, 0.0f, 0.0f);
    // 382 = 0x17E: the carry reaches the alpha byte.
    EXPECT_EQ(c.to_argb(), 0x017E0000u);
    c.clamp();
    EXPECT_EQ(c.to_argb(), 0x00FF0000u);

    // `clamp` limits each channel to 0..1 and leaves NaN as it is.
    color4f n(-0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f);
    n.clamp();
    EXPECT_EQ(n.r, 0.0f);
    EXPECT_EQ(n.g, 1.0f);
    EXPECT_TRUE(std::isnan(n.b)) << "clamp leaves NaN alone";
    EXPECT_EQ(n.a, 0.25f);
}

TEST(Color, Arithmetic)
{
    const color4f a(0.2f, 0.4f, 0.6f, 0.8f);
    // The operations work channel by channel, including a scalar on the left of `-`.
    EXPECT_EQ(a + a, color4f(0.4f, 0.8f, 1.2f, 1.6f));
    EXPECT_EQ(1.0f - a, color4f(1.0f - 0.2f, 1.0f - 0.4f, 1.0f - 0.6f, 1.0f - 0.8f));
    // Doubling and halving are exact in float, so these pairs compare exactly equal.
    EXPECT_EQ(a * 2.0f, a + a);
    EXPECT_EQ(-a, color4f(-0.2f, -0.4f, -0.6f, -0.8f));
    color4f b = a;
    b *= 0.5f;
    EXPECT_EQ(b, a / 2.0f);
    EXPECT_NE(a, b);
}

} // namespace
