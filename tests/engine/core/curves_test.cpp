// Polygons, splines and paths.
#include "core/path.h"
#include "core/polygon.h"
#include "core/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using velmo::core::path;
using velmo::core::point2;
using velmo::core::polygon;
using velmo::core::spline;
using pt = point2<float>;

// Float value of pi used to build the quarter-circle points and the expected arc lengths and
// angles; the tolerances in those tests absorb its rounding.
constexpr float pi = 3.14159265f;

// Every case runs against the square twice: once as four points, and once with the first point
// repeated at the end. A closing duplicate must therefore not change any answer. Points on an edge
// or on a vertex count as inside, while y = 10.5 lies past the edge at y = 10 and does not.
TEST(Polygon, InsideTestOnASquare)
{
    struct Case {
        float x, y;
        bool inside;
        const char* what;
    };
    const Case cases[] = {
        {5, 5, true, "centre"},
        {15, 5, false, "right of it"},
        {-3, 7, false, "left of it"},
        {10, 5, true, "on the right edge"},
        {5, 0, true, "on the top edge"},
        {0, 5, true, "on the left edge"},
        {0, 0, true, "on a vertex"},
        {10, 10, true, "on the opposite vertex"},
        {5, 10.5f, false, "just below"},
        {20, 20, false, "far on the diagonal"},
    };
    const std::vector<pt> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<pt> closed = square;
    closed.push_back({0, 0});
    // The braced list copies both outlines, so `outline.size()` in the message tells the 4-point
    // run from the 5-point run.
    for (const auto& outline : {square, closed}) {
        const polygon shape(outline, pt::zero);
        for (const auto& c : cases)
            EXPECT_EQ(shape.contains(c.x, c.y), c.inside)
                << c.what << " (" << c.x << ", " << c.y << "), outline of " << outline.size() << " points";
    }
}

// The same L is tested in both point orders, so the inside test must not depend on winding. (3, 3)
// falls in the missing top-right quarter, and (3, 2) lies on the inner edge from (4, 2) to (2, 2),
// which counts as inside like the outer edges.
TEST(Polygon, ConcaveShapeAndWindingDirection)
{
    // An L: the notch at the top right is outside.
    std::vector<pt> l_shape = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    const polygon clockwise(l_shape, pt::zero);
    // The reversed copy is built from reverse iterators, so only the order of the points differs.
    const polygon counter(std::vector<pt>(l_shape.rbegin(), l_shape.rend()), pt::zero);
    for (const polygon* shape : {&clockwise, &counter}) {
        EXPECT_TRUE(shape->contains(1, 1));
        EXPECT_TRUE(shape->contains(3, 1));
        EXPECT_TRUE(shape->contains(1, 3));
        EXPECT_FALSE(shape->contains(3, 3)) << "the notch";
        EXPECT_TRUE(shape->contains(3, 2)) << "on the inner edge";
    }
}

// With no points nothing is inside. A single point contains only itself, and `clear` removes it
// again.
TEST(Polygon, EmptyAndDegenerate)
{
    polygon empty;
    EXPECT_FALSE(empty.contains(0, 0));
    polygon one({{5, 5}}, pt::zero);
    EXPECT_FALSE(one.contains(0, 0));
    EXPECT_TRUE(one.contains(5, 5));
    one.clear();
    EXPECT_FALSE(one.contains(5, 5));
}

// The second constructor argument is a reference point taken off before scaling and rotation. Here
// (6, 5) - (5, 5) = (1, 0), scaled by 2 gives (2, 0), and rotating by 90 degrees gives (0, 2) at
// position (0, 0).
TEST(Polygon, TransformMapsPoints)
{
    polygon shape({{6, 5}}, pt(5, 5));
    shape.set_transform(0, 0, 2, 2, 90);
    ASSERT_EQ(shape.transformed_points().size(), 1u);
    EXPECT_NEAR(shape.transformed_points()[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(shape.transformed_points()[0].y, 2.0f, 1e-5f);

    // The square moved and scaled: inside test follows the transform.
    polygon square({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, pt::zero, 100, 50, 0.5f, 0.5f, 0);
    // With scale 0.5 and position (100, 50), the square covers 100..105 by 50..55. (102, 52) is
    // inside it, and the untransformed (5, 5) no longer is.
    EXPECT_TRUE(square.contains(102, 52));
    EXPECT_FALSE(square.contains(5, 5));
    square.add_point({-10, 10});
    // A point added after the transform is mapped at once: -10 * 0.5 + 100 = 95.
    EXPECT_FLOAT_EQ(square.transformed_points().back().x, 95.0f);
}

// The knots are (0, 0), (1, 2) and (3, 2). Halfway along the first segment gives 1. Beyond the
// knots each end segment continues as a line: slope 2 gives 2 * -2 = -4 on the left, and slope 0
// stays at 2 on the right.
TEST(Spline, LinearBuilderExtendsEndSegments)
{
    spline s({0, 1, 3}, {0, 2, 2}, velmo::core::build_linear_spline);
    EXPECT_FLOAT_EQ(s.value_at(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(s.value_at(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(s.value_at(-2.0f), -4.0f);
    EXPECT_FLOAT_EQ(s.value_at(10.0f), 2.0f);
}

// With only two knots the cubic builder must give the straight line through (1, 10) and (3, 20),
// slope 5, including outside the knots.
TEST(Spline, CubicOnTwoKnotsIsTheLine)
{
    spline s({1, 3}, {10, 20}, velmo::core::build_cubic_spline);
    for (float x : {-1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f})
        EXPECT_NEAR(s.value_at(x), 10.0f + 5.0f * (x - 1.0f), 1e-4f) << "x = " << x;
}

// Samples run from -1 to 8, beyond both end knots, so the extrapolation must stay on x^2 - 2x as
// well.
TEST(Spline, CubicReproducesAParabola)
{
    // Parabolic ends make the cubic builder exact for quadratics, even with
    // uneven knot spacing.
    const std::vector<float> xs = {0, 1, 3, 4, 7};
    std::vector<float> ys;
    for (float x : xs)
        ys.push_back(x * x - 2 * x);
    spline s(xs, ys, velmo::core::build_cubic_spline);
    for (float x = -1.0f; x <= 8.0f; x += 0.25f)
        EXPECT_NEAR(s.value_at(x), x * x - 2 * x, 1e-3f) << "x = " << x;
}

// The probes jump back and forth, including below and above the knots, to exercise any lookup
// state the cached spline keeps between calls. A fresh spline is built for each probe so it has no
// such state, and the two answers must match to float precision.
TEST(Spline, CachedLookupAgreesWithAFreshOne)
{
    const std::vector<float> xs = {0, 1, 2, 4, 5, 8, 9, 12, 13, 20};
    const std::vector<float> ys = {3, -1, 4, 1, -5, 9, 2, 6, -5, 3};
    spline cached(xs, ys, velmo::core::build_cubic_spline);
    const float probes[] = {0.5f, 0.7f, 1.2f, 2.5f, 19.0f, 0.1f, 8.0f, 9.0f, 8.99f, 4.0f, -3.0f, 25.0f, 12.5f, 1.0f};
    for (float x : probes) {
        spline fresh(xs, ys, velmo::core::build_cubic_spline);
        EXPECT_FLOAT_EQ(cached.value_at(x), fresh.value_at(x)) << "x = " << x;
    }
    // Every knot must be reproduced at its own x.
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(cached.value_at(xs[i]), ys[i], 1e-4f) << "knot " << i;
}

// A spline built from one value is constant everywhere. A reset with no knots keeps that constant,
// a reset with one knot gives that knot's y at any x, and reset with a value replaces even a
// linear spline.
TEST(Spline, ConstantCases)
{
    spline s(7.0f);
    EXPECT_FLOAT_EQ(s.value_at(123.0f), 7.0f);
    s.reset({}, {}, velmo::core::build_cubic_spline);
    EXPECT_FLOAT_EQ(s.value_at(0.0f), 7.0f) << "no knots keep the constant";
    s.reset({2}, {9}, velmo::core::build_cubic_spline);
    EXPECT_FLOAT_EQ(s.value_at(-50.0f), 9.0f) << "one knot gives its y";
    s.reset({0, 1}, {0, 1}, velmo::core::build_linear_spline);
    s.reset(4.0f);
    EXPECT_FLOAT_EQ(s.value_at(0.5f), 4.0f);
}

// Knots repeat at x = 1 and x = 2 with different y values. Both builders must keep every value
// finite, and at a repeated x the first knot's y wins: 1 rather than 5.
TEST(Spline, EqualKnotsStayFinite)
{
    const std::vector<float> xs = {0, 1, 1, 2, 2, 2, 3};
    const std::vector<float> ys = {0, 1, 5, 2, 8, 9, 3};
    for (spline::builder build : {velmo::core::build_linear_spline, velmo::core::build_cubic_spline}) {
        spline s(xs, ys, build);
        for (float x = -1.0f; x <= 4.0f; x += 0.125f)
            ASSERT_TRUE(std::isfinite(s.value_at(x))) << "x = " << x;
        EXPECT_NEAR(s.value_at(1.0f), 1.0f, 1e-5f) << "the first of equal knots is kept";
        EXPECT_NEAR(s.value_at(3.0f), 3.0f, 1e-5f);

        // The builders themselves tolerate equal knots too.
        std::vector<float> table;
        // The builder fills a caller-owned table from the knots; it is called directly here to
        // check that its output is finite too.
        build(xs, ys, table);
        for (float v : table)
            ASSERT_TRUE(std::isfinite(v));
    }
    // When every knot shares one x, the first y (4) is used even left of it.
    spline all_equal({1, 1, 1}, {4, 5, 6}, velmo::core::build_cubic_spline);
    EXPECT_FLOAT_EQ(all_equal.value_at(0.0f), 4.0f);
}

// The segments are 100 and 200 long, so the length is 300 and fraction f lands at x = 300 * f. The
// fraction therefore measures arc length, not knot index.
TEST(Path, StraightLineHasItsLength)
{
    path line({{0, 0}, {100, 0}, {300, 0}}, velmo::core::build_linear_spline, 0.05f);
    EXPECT_NEAR(line.length(), 300.0f, 0.01f);
    for (float f : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f}) {
        const pt p = line.point_at(f);
        EXPECT_NEAR(p.x, 300.0f * f, 0.05f) << "fraction " << f;
        EXPECT_NEAR(p.y, 0.0f, 1e-4f) << "fraction " << f;
    }
}

// Nine points on a circle of radius 200, from angle 0 to pi/2. The expected length is pi/2 * 200 ≈
// 314.16, within 0.5 % (about 1.57).
TEST(Path, QuarterCircleArcLengthAndEvenSpeed)
{
    const float radius = 200.0f;
    std::vector<pt> points;
    for (int i = 0; i <= 8; ++i) {
        const float a = pi / 2.0f * static_cast<float>(i) / 8.0f;
        points.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    path arc(points, velmo::core::build_cubic_spline, 0.05f);
    const float expected = pi / 2.0f * radius;
    EXPECT_NEAR(arc.length(), expected, expected * 0.005f);

    // An angle equal to f * pi/2 means equal steps in fraction cover equal arc, so the path moves
    // at even speed rather than evenly per control point.
    for (float f = 0.0f; f <= 1.0f; f += 0.125f) {
        const pt p = arc.point_at(f);
        const float angle = std::atan2(p.y, p.x);
        EXPECT_NEAR(std::hypot(p.x, p.y), radius, radius * 0.002f) << "stays on the circle at " << f;
        EXPECT_NEAR(angle, f * pi / 2.0f, 0.01f) << "even speed: fraction " << f;
    }
    // Sampling backward gives the same points as forward (lookup cache).
    const pt forward = arc.point_at(0.3f);
    // A far sample between two identical requests must not change the second answer, even when the
    // lookup moves backward.
    arc.point_at(0.95f);
    const pt again = arc.point_at(0.3f);
    EXPECT_FLOAT_EQ(forward.x, again.x);
    EXPECT_FLOAT_EQ(forward.y, again.y);
}

// The start must hit the first point closely, while the end is allowed half a unit.
TEST(Path, EndsAreTheFirstAndLastPoints)
{
    path curve({{10, 10}, {60, 80}, {140, 20}, {200, 90}}, velmo::core::build_cubic_spline, 0.05f);
    const pt first = curve.point_at(0.0f);
    const pt last = curve.point_at(1.0f);
    EXPECT_NEAR(first.x, 10.0f, 0.01f);
    EXPECT_NEAR(first.y, 10.0f, 0.01f);
    EXPECT_NEAR(last.x, 200.0f, 0.5f);
    EXPECT_NEAR(last.y, 90.0f, 0.5f);
}

// Three identical points give zero length, and every fraction returns that point exactly.
TEST(Path, DegenerateInputs)
{
    path same({{4, 5}, {4, 5}, {4, 5}}, velmo::core::build_cubic_spline, 0.05f);
    for (float f : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(same.point_at(f), pt(4, 5)) << "fraction " << f;
    }
    EXPECT_EQ(same.length(), 0.0f);

    path kept({{0, 0}, {50, 0}}, velmo::core::build_linear_spline, 0.05f);
    // Resetting with no points leaves the earlier line in place, so fraction 1 still reaches x =
    // 50.
    kept.reset({}, velmo::core::build_linear_spline, 0.05f);
    EXPECT_NEAR(kept.point_at(1.0f).x, 50.0f, 0.05f) << "an empty reset keeps the curve";

    // A path made from one point returns it for any fraction.
    path single(pt(3, 4));
    EXPECT_EQ(single.point_at(0.7f), pt(3, 4));

    // A zero scale on one axis collapses distinct points onto each other.
    path squashed({{0, 0}, {0, 10}, {10, 10}}, velmo::core::build_cubic_spline, 0.05f);
    // A y scale of zero maps (0, 0) and (0, 10) to the same point, so the first segment has zero
    // length; the lookups must still give finite points.
    squashed.set_transform(0, 0, 1, 0, 0);
    for (float f : {0.0f, 0.5f, 1.0f}) {
        const pt p = squashed.point_at(f);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "fraction " << f;
    }
}

TEST(Path, TransformMovesTheCurve)
{
    path line({{0, 0}, {100, 0}}, velmo::core::build_linear_spline, 0.05f);
    // The reference is the first point (0, 0). The end (100, 0) is scaled to (200, 0), rotated 90
    // degrees to (0, 200), and moved by (10, 20) to (10, 220). Only x is scaled, so the length is
    // 200.
    line.set_transform(10, 20, 2, 1, 90);
    const pt end = line.point_at(1.0f);
    EXPECT_NEAR(end.x, 10.0f, 0.05f);
    EXPECT_NEAR(end.y, 220.0f, 0.1f);
    EXPECT_NEAR(line.length(), 200.0f, 0.05f);
}

// Curves far longer than any screen: far enough that a float parameter
// stepped by a few units stops growing.  The rebuild ends and the lookups
// keep their accuracy relative to the size of the curve.
TEST(Path, HugeCurvesRebuildAndStayEven)
{
    // At 2e8, adjacent floats are already 16 apart, so an added step under 8 leaves a float
    // unchanged. Every check here uses a tolerance relative to the length.
    for (const float length : {2.0e8f, 3.0e9f, 1.0e18f}) {
        path line({{0, 0}, {length / 4.0f, 0}, {length, 0}}, velmo::core::build_linear_spline, 0.05f);
        EXPECT_NEAR(line.length(), length, length * 1e-4f);
        for (float f : {0.0f, 0.25f, 0.5f, 1.0f}) {
            const pt p = line.point_at(f);
            EXPECT_NEAR(p.x, length * f, length * 1e-4f) << "length " << length << ", fraction " << f;
            EXPECT_NEAR(p.y, 0.0f, length * 1e-6f) << "length " << length << ", fraction " << f;
        }
    }

    // A quarter circle blown up by its transform.
    std::vector<pt> points;
    for (int i = 0; i <= 8; ++i) {
        const float a = pi / 2.0f * static_cast<float>(i) / 8.0f;
        points.emplace_back(200.0f * std::cos(a), 200.0f * std::sin(a));
    }
    path arc(points, velmo::core::build_cubic_spline, 0.05f);
    const float scale = 1.0e7f;
    const float radius = 200.0f * scale;
    // The reference point (the first control point) moves to the position.
    arc.set_transform(radius, 0.0f, scale, scale, 0.0f);
    EXPECT_NEAR(arc.length(), pi / 2.0f * radius, pi / 2.0f * radius * 0.005f);
    for (float f = 0.0f; f <= 1.0f; f += 0.25f) {
        const pt p = arc.point_at(f);
        EXPECT_NEAR(std::hypot(p.x, p.y), radius, radius * 0.002f) << "stays on the circle at " << f;
        EXPECT_NEAR(std::atan2(p.y, p.x), f * pi / 2.0f, 0.01f) << "even speed: fraction " << f;
    }
}

} // namespace
