// The 2D mapping of the graphics service.  Everything is single precision,
// as OpenGL receives it.
#include "kernel/graphics/impl/screen_transform.h"

#include <cmath>

namespace velmo::kernel_impl {
namespace {

// A column-major orthographic projection in the form of glOrtho, whose diagonal maps each axis
// onto -1..1 and whose entries 12 to 14 hold the translation; Projection2d passes near 1 and far
// -1, which gives m[10] = 1 and m[14] = 0, so z passes through.
Matrix4 Ortho(float left, float right, float bottom, float top, float near_plane, float far_plane)
{
    Matrix4 m;
    m.m[0] = 2.0f / (right - left);
    m.m[5] = 2.0f / (top - bottom);
    m.m[10] = -2.0f / (far_plane - near_plane);
    m.m[12] = -(right + left) / (right - left);
    m.m[13] = -(top + bottom) / (top - bottom);
    m.m[14] = -(far_plane + near_plane) / (far_plane - near_plane);
    return m;
}

Matrix4 Translate(float x, float y)
{
    Matrix4 m;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

Matrix4 Scale(float x, float y)
{
    Matrix4 m;
    m.m[0] = x;
    m.m[5] = y;
    return m;
}

// Rotation about z by `radians` (counter-clockwise in OpenGL's y-up sense).
Matrix4 Rotate(float radians)
{
    Matrix4 m;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

} // namespace

// Entry (row, column) sits at column * 4 + row, so a.m[k * 4 + row] walks a row of a and
// b.m[column * 4 + k] a column of b; applied to a vertex, b acts first.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    }
    return r;
}

ScreenTransform ComputeFitTransform(int screen_width, int screen_height, int world_width, int world_height)
{
    ScreenTransform t;
    // Any zero or negative size gives the identity, with no bars.
    if (screen_width <= 0 || screen_height <= 0 || world_width <= 0 || world_height <= 0)
        return t;
    // Example: a 1920 x 1080 screen (0.5625) and an 800 x 600 world (0.75) take the first branch:
    // scale_x = 0.75, k = 1.8, offset_x = (1920 - 1440) x 0.5 x 0.75 / 1.8 = 100, and
    // WorldToScreen then puts world x 0 at pixel 240 and x 800 at 1680.
    const float screen_ratio = static_cast<float>(screen_height) / static_cast<float>(screen_width);
    const float world_ratio = static_cast<float>(world_height) / static_cast<float>(world_width);
    if (world_ratio > screen_ratio) {
        // The world is relatively taller: bars left and right.
        t.scale_x = screen_ratio / world_ratio;
        const float k = static_cast<float>(screen_height) / static_cast<float>(world_height);
        t.offset_x = (static_cast<float>(screen_width) - static_cast<float>(world_width) * k) * 0.5f * t.scale_x / k;
    } else if (world_ratio < screen_ratio) {
        // Bars above and below.
        t.scale_y = world_ratio / screen_ratio;
        const float k = static_cast<float>(screen_width) / static_cast<float>(world_width);
        t.offset_y = (static_cast<float>(screen_height) - static_cast<float>(world_height) * k) * 0.5f * t.scale_y / k;
    }
    return t;
}

core::point2<float> ScreenToWorld(const ScreenTransform& t, int window_width, int window_height, int world_width,
                                  int world_height, const core::point2<float>& screen)
{
    // With scale_x 0.75 and offset_x 100, a 1920-pixel window and an 800-wide world, pixel 240
    // gives (800 x 240 / 1920 - 100) / 0.75 = 0.
    if (window_width <= 0 || window_height <= 0)
        return screen;
    return core::point2<float>(
        (static_cast<float>(world_width) * screen.x / static_cast<float>(window_width) - t.offset_x) / t.scale_x,
        (static_cast<float>(world_height) * screen.y / static_cast<float>(window_height) - t.offset_y) / t.scale_y);
}

core::point2<float> WorldToScreen(const ScreenTransform& t, int window_width, int window_height, int world_width,
                                  int world_height, const core::point2<float>& world)
{
    if (world_width <= 0 || world_height <= 0)
        return world;
    return core::point2<float>(
        static_cast<float>(window_width) * (world.x * t.scale_x + t.offset_x) / static_cast<float>(world_width),
        static_cast<float>(window_height) * (world.y * t.scale_y + t.offset_y) / static_cast<float>(world_height));
}

VertexMap VertexToWindow(const ScreenTransform& screen, const WorldTransform& world, int window_width,
                         int window_height, int world_width, int world_height)
{
    // The world transform: scale and turn about the centre, then move.
    const float cosine = world.angle == 0.0f ? 1.0f : std::cos(-world.angle);
    // Angle 0 is tested so that an unrotated transform gets exact 1 and 0; the entries equal
    // ModelView2d's Rotate(-angle) x Scale.
    const float sine = world.angle == 0.0f ? 0.0f : std::sin(-world.angle);
    VertexMap to_world;
    to_world.a = world.scale_x * cosine;
    to_world.b = -world.scale_y * sine;
    to_world.c = world.scale_x * sine;
    to_world.d = world.scale_y * cosine;
    // e and f make the centre land on centre + offset: a cx + b cy + e = cx + offset_x.
    to_world.e = world.center_x + world.offset_x - to_world.a * world.center_x - to_world.b * world.center_y;
    to_world.f = world.center_y + world.offset_y - to_world.c * world.center_x - to_world.d * world.center_y;
    if (world_width <= 0 || world_height <= 0)
        return to_world;
    // Then WorldToScreen: window = size x (world x scale + offset) / world size.
    const float kx = static_cast<float>(window_width) * screen.scale_x / static_cast<float>(world_width);
    const float ky = static_cast<float>(window_height) * screen.scale_y / static_cast<float>(world_height);
    const float move_x = static_cast<float>(window_width) * screen.offset_x / static_cast<float>(world_width);
    const float move_y = static_cast<float>(window_height) * screen.offset_y / static_cast<float>(world_height);
    // Composing with WorldToScreen scales the x row by kx and adds move_x to e, and the y row
    // likewise with ky and move_y.
    VertexMap map;
    map.a = kx * to_world.a;
    map.b = kx * to_world.b;
    map.e = kx * to_world.e + move_x;
    map.c = ky * to_world.c;
    map.d = ky * to_world.d;
    map.f = ky * to_world.f + move_y;
    return map;
}

Matrix4 Projection2d(const ScreenTransform* screen, float x, float y, float width, float height)
{
    Matrix4 m = Ortho(x, x + width, y, y + height, 1.0f, -1.0f);
    if (screen == nullptr)
        return m;
    // Example: an 800 x 600 window and an 800 x 400 world give scale_y 2/3 and offset_y 66.67;
    // with height 400, world y 0 ends at 333.33 and y 400 at 66.67, window rows 100 and 500, as
    // WorldToScreen gives.
    if (screen->scale_y != 0.0f) {
        // The bars are equal, so the space below the picture is the offset
        // too: move up by it, measured from the bottom after the flip.
        m = Multiply(m, Translate(screen->offset_x, height - height * screen->scale_y - screen->offset_y));
        m = Multiply(m, Scale(screen->scale_x, screen->scale_y));
    }
    // These act on a vertex first: y becomes height - y, so world y 0 is the top of the viewport.
    m = Multiply(m, Translate(0.0f, height));
    return Multiply(m, Scale(1.0f, -1.0f));
}

Matrix4 ModelView2d(const WorldTransform& t)
{
    // For a vertex, read right to left: the centre moves to the origin, then scale, rotation by
    // -angle and a move to centre + offset.
    Matrix4 m = Translate(t.center_x + t.offset_x, t.center_y + t.offset_y);
    m = Multiply(m, Rotate(-t.angle));
    m = Multiply(m, Scale(t.scale_x, t.scale_y));
    return Multiply(m, Translate(-t.center_x, -t.center_y));
}

} // namespace velmo::kernel_impl
