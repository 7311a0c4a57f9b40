// A piecewise-polynomial function of one variable whose coefficients come from
// a chosen builder (linear or cubic).  Lookups keep the last segment and try
// its neighbour before searching, since effects sample them every frame with
// slowly growing arguments.  Values outside the knots extend the first or
// last segment.
#pragma once

#include <vector>

namespace velmo::core {

class spline {
public:
    // Fills `table` from knots xs (strictly increasing, at least two) and ys.
    // Table layout: [0] length 5n - 1, [1] 3, [2] n, [3..n+2] the knots, then
    // four coefficients a, b, c, d per segment.
    using builder = void (*)(const std::vector<float>& xs, const std::vector<float>& ys,
                             std::vector<float>& table);

    explicit spline(float value = 0.0f) : constant_(value) {}
    spline(const std::vector<float>& xs, const std::vector<float>& ys, builder build);

    // The spline yields `value` everywhere.
    void reset(float value);
    // No knots keeps the previous constant; one knot yields its y; more call
    // the builder.  Knots whose x is not above the previous kept knot's are
    // dropped (equal knots would divide by zero), as are the knots past the
    // shorter of the two lists.
    void reset(const std::vector<float>& xs, const std::vector<float>& ys, builder build);

    float value_at(float x);

    bool is_constant() const { return table_.empty(); }
    int knot_count() const { return count_; }

private:
    void find_segment(float x);
    void select_segment(int segment);

    std::vector<float> table_;
    float constant_ = 0.0f;
    int count_ = 0;
    int segment_ = 0;
    float segment_start_ = 0.0f;
    float segment_end_ = 0.0f;
    int offset_ = 0;
};

void build_linear_spline(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<float>& table);
void build_cubic_spline(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<float>& table);
void build_hermite_spline(const std::vector<float>& xs, const std::vector<float>& ys,
                          const std::vector<float>& derivatives, std::vector<float>& table);

} // namespace velmo::core
