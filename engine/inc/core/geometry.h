// Plain two- and three-dimensional value types shared by every layer: points,
// sizes, rectangles (stored by their four edges) and vectors.  All members are
// public data; the types are copied freely and own nothing.
#pragma once

#include <cmath>

namespace velmo::core {

template <class T>
struct point2 {
    T x{};
    T y{};

    constexpr point2() = default;
    constexpr point2(T x_, T y_) : x(x_), y(y_) {}

    static const point2 zero;

    // Euclidean distance, computed in the point's own precision.
    T distance_to(const point2& other) const
    {
        const T dx = x - other.x;
        const T dy = y - other.y;
        return static_cast<T>(std::sqrt(dx * dx + dy * dy));
    }

    point2& operator+=(const point2& o) { x += o.x; y += o.y; return *this; }
    point2& operator-=(const point2& o) { x -= o.x; y -= o.y; return *this; }
    point2& operator*=(T s) { x *= s; y *= s; return *this; }
    point2& operator/=(T s) { x /= s; y /= s; return *this; }

    friend point2 operator+(point2 a, const point2& b) { return a += b; }
    friend point2 operator-(point2 a, const point2& b) { return a -= b; }
    friend point2 operator-(const point2& a) { return point2(-a.x, -a.y); }
    friend point2 operator*(point2 a, T s) { return a *= s; }
    friend point2 operator*(T s, point2 a) { return a *= s; }
    friend point2 operator/(point2 a, T s) { return a /= s; }
    friend bool operator==(const point2& a, const point2& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const point2& a, const point2& b) { return !(a == b); }
};
template <class T>
const point2<T> point2<T>::zero{};

template <class T>
struct size2 {
    T width{};
    T height{};

    constexpr size2() = default;
    constexpr size2(T w, T h) : width(w), height(h) {}

    static const size2 zero;

    friend bool operator==(const size2& a, const size2& b) { return a.width == b.width && a.height == b.height; }
    friend bool operator!=(const size2& a, const size2& b) { return !(a == b); }
};
template <class T>
const size2<T> size2<T>::zero{};

// A rectangle by its edges.  Texts that give x, y, width, height become
// {x, y, x + width, y + height}: use from_xywh for that.
template <class T>
struct rect2 {
    T left{};
    T top{};
    T right{};
    T bottom{};

    constexpr rect2() = default;
    constexpr rect2(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    static constexpr rect2 from_xywh(T x, T y, T w, T h) { return rect2(x, y, x + w, y + h); }

    static const rect2 zero;

    T width() const { return right - left; }
    T height() const { return bottom - top; }
    point2<T> left_top() const { return point2<T>(left, top); }
    size2<T> size() const { return size2<T>(right - left, bottom - top); }

    // Edges count as inside.
    bool contains(T px, T py) const { return px >= left && px <= right && py >= top && py <= bottom; }
    bool contains(const point2<T>& p) const { return contains(p.x, p.y); }

    // Rectangles that only touch intersect.
    bool intersects(const rect2& r) const
    {
        return r.right >= left && right >= r.left && r.bottom >= top && bottom >= r.top;
    }

    // Grows the rectangle to hold p; edges only ever move outward.
    void incorporate(const point2<T>& p)
    {
        if (p.x > right) right = p.x;
        if (p.y > bottom) bottom = p.y;
        if (p.x < left) left = p.x;
        if (p.y < top) top = p.y;
    }
    void incorporate(const rect2& r)
    {
        if (r.right > right) right = r.right;
        if (r.bottom > bottom) bottom = r.bottom;
        if (r.left < left) left = r.left;
        if (r.top < top) top = r.top;
    }
    // A rectangle with no area yet becomes r; any other grows to hold r.
    void join(const rect2& r)
    {
        if (right > left && bottom > top)
            incorporate(r);
        else
            *this = r;
    }

    void offset(T dx, T dy) { left += dx; right += dx; top += dy; bottom += dy; }

    friend bool operator==(const rect2& a, const rect2& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const rect2& a, const rect2& b) { return !(a == b); }
};
template <class T>
const rect2<T> rect2<T>::zero{};

template <class T>
struct vector2 {
    T x{};
    T y{};

    constexpr vector2() = default;
    constexpr vector2(T x_, T y_) : x(x_), y(y_) {}

    static const vector2 zero;

    vector2& operator+=(const vector2& o) { x += o.x; y += o.y; return *this; }
    vector2& operator-=(const vector2& o) { x -= o.x; y -= o.y; return *this; }
    vector2& operator*=(T s) { x *= s; y *= s; return *this; }

    friend vector2 operator+(vector2 a, const vector2& b) { return a += b; }
    friend vector2 operator-(vector2 a, const vector2& b) { return a -= b; }
    friend vector2 operator*(vector2 a, T s) { return a *= s; }
    friend bool operator==(const vector2& a, const vector2& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const vector2& a, const vector2& b) { return !(a == b); }
};
template <class T>
const vector2<T> vector2<T>::zero{};

// A pivot or offset of zero given as a vector compares with a point.
template <class T>
bool operator==(const point2<T>& p, const vector2<T>& v) { return p.x == v.x && p.y == v.y; }
template <class T>
bool operator!=(const point2<T>& p, const vector2<T>& v) { return !(p == v); }

// The engine's float vector (mouse deltas, offsets, speeds).
struct vector2f {
    float x = 0.0f;
    float y = 0.0f;

    constexpr vector2f() = default;
    constexpr vector2f(float x_, float y_) : x(x_), y(y_) {}

    static const vector2f zero;

    float length() const { return std::sqrt(x * x + y * y); }
    float dot(const vector2f& o) const { return x * o.x + y * o.y; }
    // A zero vector stays zero.
    vector2f normalized() const
    {
        const float len = length();
        return len > 0.0f ? vector2f(x / len, y / len) : vector2f();
    }

    vector2f& operator+=(const vector2f& o) { x += o.x; y += o.y; return *this; }
    vector2f& operator-=(const vector2f& o) { x -= o.x; y -= o.y; return *this; }
    vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    friend vector2f operator+(vector2f a, const vector2f& b) { return a += b; }
    friend vector2f operator-(vector2f a, const vector2f& b) { return a -= b; }
    friend vector2f operator-(const vector2f& a) { return vector2f(-a.x, -a.y); }
    friend vector2f operator*(vector2f a, float s) { return a *= s; }
    friend vector2f operator*(float s, vector2f a) { return a *= s; }
    friend vector2f operator/(vector2f a, float s) { return a /= s; }
    friend bool operator==(const vector2f& a, const vector2f& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const vector2f& a, const vector2f& b) { return !(a == b); }
};
inline constexpr vector2f vector2f::zero{};

struct vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vector3f() = default;
    constexpr vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Maps p to window coordinates.  Matrices are column-major (row i, column
    // j at 4j + i); viewport is {x, y, width, height}.  The divisor is the
    // negated eye-space depth; at depth 0 the result is false and `out` is
    // left alone.  The y axis is not flipped.
    static bool project(const vector3f& p, const float model[16], const float projection[16],
                        const int viewport[4], vector3f& out);

    friend vector3f operator+(const vector3f& a, const vector3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend vector3f operator-(const vector3f& a, const vector3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend vector3f operator*(const vector3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(const vector3f& a, const vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend bool operator!=(const vector3f& a, const vector3f& b) { return !(a == b); }
};

using point2i = point2<int>;
using point2f = point2<float>;
using size2i = size2<int>;
using size2f = size2<float>;
using rect2i = rect2<int>;
using rect2f = rect2<float>;
using vector2i = vector2<int>;

} // namespace velmo::core
