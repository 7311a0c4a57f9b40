// A smooth curve through control points, sampled by fraction of its arc
// length so that an object moves along it at even speed.  The curve is two
// splines over the chord-length parameter plus a piecewise-linear table that
// maps arc length back to that parameter.
#pragma once

#include <vector>

#include "core/geometry.h"
#include "core/spline.h"

namespace velmo::core {

class path {
public:
    // On its stretch (from `start` to the next node's start) the spline
    // parameter is intercept + slope * arc length.
    struct uniform_node {
        float start = 0.0f;
        float slope = 0.0f;
        float intercept = 0.0f;
    };

    explicit path(const point2<float>& point = point2<float>::zero);
    path(const std::vector<point2<float>>& points, spline::builder build, float tolerance = 0.05f);

    // The only control point becomes `point`, positioned at it.
    void reset(const point2<float>& point);
    // Nothing happens for an empty list (the previous curve stays); otherwise
    // the points replace the control points, the position becomes the first
    // point, angle 0, scale 1; tolerance is at least 0.001.  A null builder
    // builds straight segments.
    void reset(const std::vector<point2<float>>& points, spline::builder build, float tolerance);

    // Angle in degrees; the curve is rebuilt.
    void set_transform(float x, float y, float scale_x, float scale_y, float angle);
    void set_pivot(const point2<float>& pivot);

    // The point at `fraction` (0 to 1) of the arc length.
    point2<float> point_at(float fraction);

    float length() const { return length_; }
    const std::vector<point2<float>>& control_points() const { return points_; }

private:
    void rebuild();
    void find_node(float distance);
    void select_node(int node);

    std::vector<point2<float>> points_;
    point2<float> pivot_;
    float scale_x_ = 1.0f;
    float scale_y_ = 1.0f;
    float angle_ = 0.0f;
    float position_x_ = 0.0f;
    float position_y_ = 0.0f;
    spline::builder builder_ = nullptr;
    float tolerance_ = 0.05f;
    std::vector<uniform_node> nodes_;
    spline x_;
    spline y_;
    float length_ = 0.0f;
    int node_count_ = 0;
    int node_ = 0;
    float node_start_ = 0.0f;
    float node_end_ = 0.0f;
};

} // namespace velmo::core
