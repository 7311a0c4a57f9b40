// Motion paths with arc-length lookup.
#include "core/path.h"

#include <algorithm>
#include <cmath>

namespace velmo::core {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

// The most parameter steps a rebuild takes.  Curves up to 8 x this long keep
// the usual step of at most 8; longer ones take longer steps, so a rebuild
// always ends and its table stays small.
constexpr unsigned max_samples = 1u << 16;

// Scratch lists of every rebuild: chord length, x and y per kept point.  The
// game thread is the only user, so one set serves all paths.
struct scratch_lists {
    std::vector<float> chord;
    std::vector<float> xs;
    std::vector<float> ys;
};

scratch_lists& scratch()
{
    static scratch_lists lists;
    return lists;
}

path::uniform_node make_node(float from_u, float from_arc, float to_u, float to_arc)
{
    path::uniform_node node;
    node.start = from_arc;
    const float stretch = to_arc - from_arc;
    node.slope = stretch > 0.0f ? (to_u - from_u) / stretch : 0.0f;
    node.intercept = from_u - node.slope * from_arc;
    return node;
}

} // namespace

path::path(const point2<float>& point)
{
    reset(point);
}

path::path(const std::vector<point2<float>>& points, spline::builder build, float tolerance) : tolerance_(tolerance)
{
    reset(points, build, tolerance);
}

void path::reset(const point2<float>& point)
{
    points_.assign(1, point);
    position_x_ = point.x;
    position_y_ = point.y;
    angle_ = 0.0f;
    scale_x_ = 1.0f;
    scale_y_ = 1.0f;
    rebuild();
}

void path::reset(const std::vector<point2<float>>& points, spline::builder build, float tolerance)
{
    if (points.empty())
        return;
    points_ = points;
    position_x_ = points.front().x;
    position_y_ = points.front().y;
    angle_ = 0.0f;
    scale_x_ = 1.0f;
    scale_y_ = 1.0f;
    tolerance_ = std::max(tolerance, 0.001f);
    builder_ = build;
    rebuild();
}

void path::set_transform(float x, float y, float scale_x, float scale_y, float angle)
{
    position_x_ = x;
    position_y_ = y;
    scale_x_ = scale_x;
    scale_y_ = scale_y;
    angle_ = angle;
    rebuild();
}

void path::set_pivot(const point2<float>& pivot)
{
    pivot_ = pivot;
    rebuild();
}

void path::rebuild()
{
    if (points_.empty())
        return;

    scratch_lists& lists = scratch();
    lists.chord.clear();
    lists.xs.clear();
    lists.ys.clear();

    const point2<float> reference = points_.front() + pivot_;
    const bool rotate = angle_ != 0.0f;
    const float cosine = std::cos(angle_ * degrees_to_radians);
    const float sine = std::sin(angle_ * degrees_to_radians);
    float chord = 0.0f;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (i > 0 && points_[i] == points_[i - 1])
            continue;
        float tx = (points_[i].x - reference.x) * scale_x_;
        float ty = (points_[i].y - reference.y) * scale_y_;
        if (rotate) {
            const float rx = tx * cosine - ty * sine;
            const float ry = ty * cosine + tx * sine;
            tx = rx;
            ty = ry;
        }
        tx += position_x_;
        ty += position_y_;
        if (!lists.xs.empty())
            chord += point2<float>(tx, ty).distance_to(point2<float>(lists.xs.back(), lists.ys.back()));
        lists.chord.push_back(chord);
        lists.xs.push_back(tx);
        lists.ys.push_back(ty);
    }

    nodes_.clear();
    node_count_ = 0;
    node_ = 0;
    const float total_chord = chord;
    if (!(total_chord > 0.0f) || !std::isfinite(total_chord)) {
        x_.reset(lists.xs.front());
        y_.reset(lists.ys.front());
        length_ = 0.0f;
        node_start_ = 0.0f;
        node_end_ = 0.0f;
        return;
    }

    x_.reset(lists.chord, lists.xs, builder_);
    y_.reset(lists.chord, lists.ys, builder_);

    // Walk the curve in even parameter steps; where the sampled segment
    // lengths start to differ by more than the tolerance, close a linear
    // stretch of the arc-length table.  Each parameter comes from the step
    // count, not from adding the step: on a long curve u + step stops
    // growing once the step is below the spacing of floats at u.
    const float step =
        std::max(std::clamp(total_chord / 100.0f, 2.0f, 8.0f), total_chord / static_cast<float>(max_samples));
    float u = 0.0f;
    point2<float> at(x_.value_at(0.0f), y_.value_at(0.0f));
    float arc = 0.0f;
    float entry_u = 0.0f;
    float entry_arc = 0.0f;
    float smallest = 0.0f;
    float largest = 0.0f;
    bool fresh = true;
    float next_u = 0.0f;
    float segment = 0.0f;
    unsigned samples = 0;
    do {
        ++samples;
        next_u = static_cast<float>(samples) * step;
        const point2<float> next(x_.value_at(next_u), y_.value_at(next_u));
        segment = next.distance_to(at);
        if (fresh) {
            smallest = largest = segment;
            fresh = false;
        } else {
            smallest = std::min(smallest, segment);
            largest = std::max(largest, segment);
        }
        const float spread = largest + smallest > 0.0f ? (largest - smallest) * 2.0f / (largest + smallest) : 0.0f;
        // A stretch of no arc length can't be mapped; it joins the next one.
        if (spread > tolerance_ && arc > entry_arc) {
            nodes_.push_back(make_node(entry_u, entry_arc, u, arc));
            entry_u = u;
            entry_arc = arc;
            smallest = largest = segment;
        }
        arc += segment;
        u = next_u;
        at = next;
    } while (next_u < total_chord && samples <= max_samples);

    length_ = arc - ((next_u - total_chord) / step) * segment;
    nodes_.push_back(make_node(entry_u, entry_arc, total_chord, length_));
    node_count_ = static_cast<int>(nodes_.size());
    select_node(0);
}

void path::select_node(int node)
{
    node_ = node;
    node_start_ = nodes_[static_cast<std::size_t>(node)].start;
    node_end_ = node + 1 < node_count_ ? nodes_[static_cast<std::size_t>(node) + 1].start : length_;
}

void path::find_node(float distance)
{
    if (distance >= node_start_ && distance < node_end_)
        return;
    const int last = node_count_ - 1;
    auto start_of = [&](int i) { return i <= last ? nodes_[static_cast<std::size_t>(i)].start : length_; };

    if (distance < node_start_) {
        if (node_ == 0)
            return;
        if (distance >= start_of(node_ - 1)) {
            select_node(node_ - 1);
            return;
        }
    } else {
        if (node_ == last)
            return;
        if (distance < start_of(node_ + 2)) {
            select_node(node_ + 1);
            return;
        }
    }
    // The last node whose start is at or below the distance (node 0 below all).
    int lo = 0;
    int hi = last;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (nodes_[static_cast<std::size_t>(mid)].start <= distance)
            lo = mid;
        else
            hi = mid - 1;
    }
    select_node(lo);
}

point2<float> path::point_at(float fraction)
{
    if (nodes_.empty())
        return point2<float>(x_.value_at(0.0f), y_.value_at(0.0f));
    const float distance = fraction * length_;
    find_node(distance);
    const uniform_node& node = nodes_[static_cast<std::size_t>(node_)];
    const float u = node.intercept + node.slope * distance;
    return point2<float>(x_.value_at(u), y_.value_at(u));
}

} // namespace velmo::core
