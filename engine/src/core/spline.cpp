// Piecewise polynomials and their builders.
#include "core/spline.h"

#include <algorithm>
#include <cmath>

namespace velmo::core {

namespace {

// Three header floats come before the knots: the table's total size, a fixed 3, and the knot count
// n.
constexpr int header = 3;

// Sizes the table for n knots and n-1 segments of four coefficients: 3 + n + 4(n-1) = 5n-1 floats,
// e.g. 14 for n = 3. All coefficients start at zero, so a builder that writes fewer than four
// leaves the higher terms zero.
void prepare_table(const std::vector<float>& xs, std::vector<float>& table)
{
    const std::size_t n = xs.size();
    table.assign(5 * n - 1, 0.0f);
    table[0] = static_cast<float>(5 * n - 1);
    table[1] = 3.0f;
    table[2] = static_cast<float>(n);
    std::copy(xs.begin(), xs.end(), table.begin() + header);
}

float* segment_coefficients(std::vector<float>& table, std::size_t n, std::size_t j)
{
    // Segment j's coefficients follow the knots; for n = 3, j = 1 starts at 3 + 3 + 4 = 10.
    return &table[header + n + 4 * j];
}

} // namespace

void build_linear_spline(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<float>& table)
{
    // Only as many knots as both vectors cover; fewer than two leaves the table untouched.
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n < 2)
        return;
    prepare_table(std::vector<float>(xs.begin(), xs.begin() + n), table);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        float* c = segment_coefficients(table, n, j);
        const float h = xs[j + 1] - xs[j];
        c[0] = ys[j];
        // c[2] and c[3] stay zero from prepare_table, so the cubic evaluation in value_at reduces
        // to the line through the two knots.
        c[1] = h > 0.0f ? (ys[j + 1] - ys[j]) / h : 0.0f;
    }
}

void build_hermite_spline(const std::vector<float>& xs, const std::vector<float>& ys,
                          const std::vector<float>& derivatives, std::vector<float>& table)
{
    const std::size_t n = std::min({xs.size(), ys.size(), derivatives.size()});
    if (n < 2)
        return;
    prepare_table(std::vector<float>(xs.begin(), xs.begin() + n), table);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        float* c = segment_coefficients(table, n, j);
        const float h = xs[j + 1] - xs[j];
        c[0] = ys[j];
        if (!(h > 0.0f))
            continue; // a degenerate segment stays constant
        const float d0 = derivatives[j];
        const float d1 = derivatives[j + 1];
        c[1] = d0;
        // These are the coefficients of the cubic in t = x - x(j) that meets ys[j] and ys[j+1]
        // with slopes d0 and d1; for ys 0 to 1, h = 1 and zero slopes they are 0, 0, 3, -2, giving
        // 3t^2 - 2t^3, which is 1 at t = 1.
        c[2] = (3.0f * (ys[j + 1] - ys[j]) - 2.0f * d0 * h - d1 * h) / (h * h);
        c[3] = (2.0f * (ys[j] - ys[j + 1]) + d0 * h + d1 * h) / (h * h * h);
    }
}

void build_cubic_spline(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<float>& table)
{
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n < 2)
        return;

    // Chord slope of segment i, zero for a non-positive spacing.
    auto slope = [&](std::size_t i) {
        const double h = static_cast<double>(xs[i + 1]) - xs[i];
        return h > 0.0 ? (static_cast<double>(ys[i + 1]) - ys[i]) / h : 0.0;
    };

    // Tridiagonal system for the knot derivatives.
    std::vector<double> lower(n, 0.0), diag(n, 0.0), upper(n, 0.0), rhs(n, 0.0);
    // Both rows then give d = slope(0): 2d0 + d1 = 3s and d0 + 2d1 = 3s.
    if (n == 2) {
        // Zero second derivative at both ends: the straight line.
        diag[0] = 2.0, upper[0] = 1.0, rhs[0] = 3.0 * slope(0);
        lower[1] = 1.0, diag[1] = 2.0, rhs[1] = 3.0 * slope(0);
    } else {
        // Parabolic ends.
        diag[0] = 1.0, upper[0] = 1.0, rhs[0] = 2.0 * slope(0);
        // The end rows say d(0) + d(1) = 2 slope(0), and the same for the last two knots with the
        // last slope.
        lower[n - 1] = 1.0, diag[n - 1] = 1.0, rhs[n - 1] = 2.0 * slope(n - 2);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h_before = static_cast<double>(xs[i]) - xs[i - 1];
            const double h_after = static_cast<double>(xs[i + 1]) - xs[i];
            // Row i ties d(i-1), d(i), d(i+1) with weights h_after, 2(h_before + h_after),
            // h_before, so the second derivatives of the two segments agree at knot i.
            lower[i] = h_after;
            diag[i] = 2.0 * (h_before + h_after);
            upper[i] = h_before;
            rhs[i] = 3.0 * slope(i - 1) * h_after + 3.0 * slope(i) * h_before;
        }
    }

    // Forward elimination and back substitution, no pivoting: the system is
    // diagonally dominant for increasing knots.  A zero pivot (only possible
    // with degenerate knots) gives a zero derivative instead of a division.
    for (std::size_t i = 1; i < n; ++i) {
        const double m = diag[i - 1] != 0.0 ? lower[i] / diag[i - 1] : 0.0;
        diag[i] -= m * upper[i - 1];
        rhs[i] -= m * rhs[i - 1];
    }
    std::vector<float> derivatives(n, 0.0f);
    double next = 0.0;
    // Counts k from n-1 down to 0; next holds the derivative just solved at k+1.
    for (std::size_t k = n; k-- > 0;) {
        const double value = k + 1 < n ? rhs[k] - upper[k] * next : rhs[k];
        next = diag[k] != 0.0 ? value / diag[k] : 0.0;
        derivatives[k] = static_cast<float>(next);
    }

    // The Hermite builder turns the solved derivatives into segment coefficients, with xs and ys
    // trimmed to the same n.
    build_hermite_spline(std::vector<float>(xs.begin(), xs.begin() + n), std::vector<float>(ys.begin(), ys.begin() + n),
                         derivatives, table);
}

spline::spline(const std::vector<float>& xs, const std::vector<float>& ys, builder build)
{
    reset(xs, ys, build);
}

void spline::reset(float value)
{
    table_.clear();
    count_ = 0;
    constant_ = value;
}

void spline::reset(const std::vector<float>& xs, const std::vector<float>& ys, builder build)
{
    table_.clear();
    count_ = 0;

    // Keep a strictly increasing run of finite knots: a repeated or falling x
    // would make the builders divide by a zero or negative spacing.
    std::vector<float> kx;
    std::vector<float> ky;
    const std::size_t n = std::min(xs.size(), ys.size());
    kx.reserve(n);
    ky.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // For xs {0, 0, 1, NaN, 2} the kept knots are 0, 1 and 2; ys are not checked.
        if (!std::isfinite(xs[i]) || (!kx.empty() && !(xs[i] > kx.back())))
            continue;
        kx.push_back(xs[i]);
        ky.push_back(ys[i]);
    }

    // With no usable knot, constant_ keeps its earlier value and value_at returns it.
    if (kx.empty())
        return;
    if (kx.size() == 1) {
        constant_ = ky[0];
        return;
    }
    (build != nullptr ? build : build_linear_spline)(kx, ky, table_);
    // A builder that wrote no table leaves a constant at the first kept y.
    if (table_.size() < static_cast<std::size_t>(header)) {
        table_.clear();
        constant_ = ky[0];
        return;
    }
    // The knot count comes from the header the builder wrote.
    count_ = static_cast<int>(table_[2]);
    select_segment(0);
}

// Caches the segment's bounds and where its coefficients start, so value_at needn't search while x
// stays in it.
void spline::select_segment(int segment)
{
    segment_ = segment;
    segment_start_ = table_[header + segment];
    segment_end_ = table_[header + segment + 1];
    offset_ = header + count_ + 4 * segment;
}

void spline::find_segment(float x)
{
    // Fast path: x within the cached segment, taken as half-open.
    if (x >= segment_start_ && x < segment_end_)
        return;
    const int last = count_ - 2;
    auto knot = [&](int i) { return table_[header + i]; };

    if (x < segment_start_) {
        // Left of the first knot the first segment extends its polynomial.
        if (segment_ == 0)
            return;
        // The neighbouring segment is tried first, which covers x moving slowly along the curve.
        if (x > knot(segment_ - 1)) {
            select_segment(segment_ - 1);
            return;
        }
    } else {
        if (segment_ == last)
            return;
        if (!(x > knot(segment_ + 2))) {
            select_segment(segment_ + 1);
            return;
        }
    }
    // The segment j with x(j) < x <= x(j+1); the end segments take the rest.
    int lo = 0;
    int hi = last;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Finds the smallest j in [0, last] with x <= x(j+1); for knots 0, 1, 2, 3 and x = 2.5,
        // mid = 1 fails (2.5 > 2), so lo = 2.
        if (x <= knot(mid + 1))
            hi = mid;
        else
            lo = mid + 1;
    }
    select_segment(lo);
}

// Moves the cached segment, so it changes the spline although it only reads a value.
float spline::value_at(float x)
{
    if (table_.empty())
        return constant_;
    find_segment(x);
    const float t = x - segment_start_;
    const float* c = &table_[static_cast<std::size_t>(offset_)];
    // Horner form of c0 + c1 t + c2 t^2 + c3 t^3, with t measured from the segment's first knot.
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

} // namespace velmo::core
