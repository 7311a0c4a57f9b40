// A colour of four floats and its two packed forms: 0xAARRGGBB (texture
// pixels, colours written in XML) and 0xAABBGGRR (vertex, material and clear
// colours).  Nothing keeps the channels in [0, 1] but clamp(); packing does
// not clamp either, so callers clamp first.
#pragma once

#include <cstdint>

namespace velmo::core {

struct color4f {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr color4f() = default;
    constexpr color4f(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // From 0xAARRGGBB: each byte divided by 255.
    explicit color4f(std::uint32_t argb);

    static color4f from_argb(std::uint32_t argb) { return color4f(argb); }
    static color4f from_abgr(std::uint32_t abgr);

    // Each channel times 255, truncated toward zero, shifted into place and
    // added: 1.0 gives 255, 0.999 gives 254, and a channel outside [0, 1]
    // carries into its neighbours.
    std::uint32_t to_argb() const;
    std::uint32_t to_abgr() const;

    // In place; a channel that is not a number stays as it is.
    color4f& clamp();

    color4f& operator+=(const color4f& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
    color4f& operator-=(const color4f& o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
    color4f& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    friend color4f operator+(const color4f& x, const color4f& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend color4f operator-(const color4f& x, const color4f& y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    friend color4f operator*(const color4f& x, const color4f& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend color4f operator/(const color4f& x, const color4f& y) { return {x.r / y.r, x.g / y.g, x.b / y.b, x.a / y.a}; }

    friend color4f operator+(const color4f& x, float s) { return {x.r + s, x.g + s, x.b + s, x.a + s}; }
    friend color4f operator-(const color4f& x, float s) { return {x.r - s, x.g - s, x.b - s, x.a - s}; }
    friend color4f operator*(const color4f& x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    friend color4f operator/(const color4f& x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }

    friend color4f operator+(float s, const color4f& x) { return {s + x.r, s + x.g, s + x.b, s + x.a}; }
    friend color4f operator-(float s, const color4f& x) { return {s - x.r, s - x.g, s - x.b, s - x.a}; }
    friend color4f operator*(float s, const color4f& x) { return {s * x.r, s * x.g, s * x.b, s * x.a}; }
    friend color4f operator/(float s, const color4f& x) { return {s / x.r, s / x.g, s / x.b, s / x.a}; }

    friend color4f operator-(const color4f& x) { return {-x.r, -x.g, -x.b, -x.a}; }

    friend bool operator==(const color4f& x, const color4f& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    friend bool operator!=(const color4f& x, const color4f& y) { return !(x == y); }
};

} // namespace velmo::core
