// Transformable outline with a winding-count inside test.
#include "core/polygon.h"

#include <cmath>
#include <cstdlib>

namespace velmo::core {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

// This is the tolerance that lets octant put points lying on a boundary line into one of the two
// neighbouring octants.
bool about_zero(float v)
{
    return std::fabs(v) < 0.00001f;
}

// The eighth of a turn in which the vertex lies, seen from the test point;
// 0 when the vertex is the test point.
int octant(float dx, float dy)
{
    // Octants run counterclockwise from the positive x axis in 45-degree steps, bounded by the
    // axes and diagonals. For example, (1, 0.5) is 1, (0.5, 1) is 2, (-1, 0.5) is 4 and (1, -0.5)
    // is 8.
    if (dx > dy && (dy > 0.0f || about_zero(dy)))
        return 1;
    if (dx > 0.0f && (dy > dx || about_zero(dy - dx)))
        return 2;
    if (dx > -dy && (dx < 0.0f || about_zero(dx)))
        return 3;
    if (dy > 0.0f && (-dx > dy || about_zero(-dx - dy)))
        return 4;
    if (dy > dx && (dy < 0.0f || about_zero(dy)))
        return 5;
    if (dx >= dy && dx < 0.0f)
        return 6;
    if (-dy > dx && (dx > 0.0f || about_zero(dx)))
        return 7;
    if (dy >= -dx && dy < 0.0f)
        return 8;
    return 0;
}

} // namespace

polygon::polygon(const std::vector<point2<float>>& points, const point2<float>& pivot)
    : points_(points), pivot_(pivot)
{
    // Transforms every point so that contains works right away.
    update(0);
}

polygon::polygon(const std::vector<point2<float>>& points, const point2<float>& pivot, float x, float y,
                 float scale_x, float scale_y, float angle)
    : points_(points), pivot_(pivot), scale_x_(scale_x), scale_y_(scale_y), angle_(angle), position_x_(x),
      position_y_(y)
{
    update(0);
}

void polygon::set_transform(float x, float y, float scale_x, float scale_y, float angle)
{
    position_x_ = x;
    position_y_ = y;
    scale_x_ = scale_x;
    scale_y_ = scale_y;
    angle_ = angle;
    update(0);
}

void polygon::set_pivot(const point2<float>& pivot)
{
    pivot_ = pivot;
    update(0);
}

void polygon::assign(const std::vector<point2<float>>& points, const point2<float>& pivot,
                     const point2<float>& position, const point2<float>& scale, float angle)
{
    points_ = points;
    pivot_ = pivot;
    position_x_ = position.x;
    position_y_ = position.y;
    scale_x_ = scale.x;
    scale_y_ = scale.y;
    angle_ = angle;
    update(0);
}

void polygon::assign(const std::vector<point2<float>>& points, const point2<float>& pivot)
{
    points_ = points;
    pivot_ = pivot;
    update(0);
}

void polygon::add_point(const point2<float>& point)
{
    points_.push_back(point);
    // Only the new point is transformed; the earlier points keep their cached positions, because
    // the transform has not changed.
    update(points_.size() - 1);
}

void polygon::clear()
{
    // With both lists empty, contains returns false.
    points_.clear();
    transformed_.clear();
}

void polygon::update(std::size_t first)
{
    // The resize keeps transformed_ as long as points_; when first is above 0, only the tail is
    // recomputed.
    transformed_.resize(points_.size());
    const bool rotate = angle_ != 0.0f;
    const float radians = angle_ * degrees_to_radians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    for (std::size_t i = first; i < points_.size(); ++i) {
        // Scales about the pivot, rotates by angle degrees (counterclockwise with y up), then
        // moves by the position. For example, pivot (1,1), scale 2, angle 0 and position (10,0)
        // put (2,1) at (12,0).
        float tx = (points_[i].x - pivot_.x) * scale_x_;
        float ty = (points_[i].y - pivot_.y) * scale_y_;
        if (rotate) {
            const float rx = tx * cosine - ty * sine;
            const float ry = ty * cosine + tx * sine;
            tx = rx;
            ty = ry;
        }
        transformed_[i] = point2<float>(tx + position_x_, ty + position_y_);
    }
}

bool polygon::contains(float x, float y) const
{
    const std::size_t n = transformed_.size();
    if (n == 0)
        return false;
    const point2<float>* prev = &transformed_[0];
    int prev_octant = octant(prev->x - x, prev->y - y);
    if (prev_octant == 0)
        return true;
    // The sum adds the signed octant steps between successive vertices as seen from (x, y). One
    // full turn around the point adds up to ±8, so a sum other than 0 means the outline winds
    // around it.
    int sum = 0;
    // The loop runs up to i == n so that the closing edge, from the last vertex back to vertex 0,
    // is counted.
    for (std::size_t i = 1; i <= n; ++i) {
        const point2<float>& v = transformed_[i % n];
        const int o = octant(v.x - x, v.y - y);
        if (o == 0)
            return true;
        int d = o - prev_octant;
        if (std::abs(d) == 4) {
            // Half a turn in one edge: the side of the edge decides the sign,
            // and a point on the edge is inside.
            const float a = (x - prev->x) * (v.y - prev->y);
            const float b = (y - prev->y) * (v.x - prev->x);
            const double cross = static_cast<double>(a) - static_cast<double>(b);
            if (std::fabs(cross) < 0.001)
                return true;
            d = cross > 0.0 ? -4 : 4;
        } else if (d > 4) {
            d -= 8;
        } else if (d < -4) {
            d += 8;
        }
        sum += d;
        prev = &v;
        prev_octant = o;
    }
    return sum != 0;
}

} // namespace velmo::core
