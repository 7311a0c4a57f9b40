// A point list with a pivot, scale, rotation and position, used as a sprite's
// outline and hit-test shape.  The transformed points are kept up to date by
// every setter; contains() tests against them, and points on an edge or a
// vertex count as inside.
#pragma once

#include <vector>

#include "core/geometry.h"

namespace velmo::core {

class polygon {
public:
    polygon() = default;
    polygon(const std::vector<point2<float>>& points, const point2<float>& pivot);
    polygon(const std::vector<point2<float>>& points, const point2<float>& pivot, float x, float y,
            float scale_x, float scale_y, float angle);

    // Angle in degrees.
    void set_transform(float x, float y, float scale_x, float scale_y, float angle);
    void set_pivot(const point2<float>& pivot);

    void assign(const std::vector<point2<float>>& points, const point2<float>& pivot, const point2<float>& position,
                const point2<float>& scale, float angle);
    // Keeps the transform.
    void assign(const std::vector<point2<float>>& points, const point2<float>& pivot);

    void add_point(const point2<float>& point);
    void clear();

    // Winding test over the transformed outline; an empty polygon holds nothing.
    bool contains(float x, float y) const;

    const std::vector<point2<float>>& points() const { return points_; }
    const std::vector<point2<float>>& transformed_points() const { return transformed_; }
    const point2<float>& pivot() const { return pivot_; }

private:
    void update(std::size_t first);

    std::vector<point2<float>> points_;
    point2<float> pivot_;
    float scale_x_ = 1.0f;
    float scale_y_ = 1.0f;
    float angle_ = 0.0f;
    float position_x_ = 0.0f;
    float position_y_ = 0.0f;
    std::vector<point2<float>> transformed_;
};

} // namespace velmo::core
