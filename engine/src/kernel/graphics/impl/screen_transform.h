// The arithmetic of the graphics service's 2D mapping, kept free of OpenGL so
// that it can be checked on its own: the full-screen fit transform, the
// world <-> window conversions and the two 2D matrices the service loads.
#pragma once

#include "core/geometry.h"
#include "kernel/graphics.h"

namespace velmo::kernel_impl {

// World to window: window = size x (world x scale + offset) / world size.
// Offsets are in world units (the width of one letterbox bar).
struct ScreenTransform {
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};

// The model transform of 2D drawing: scale and rotate about the centre, then
// move by the offset.
struct WorldTransform {
    float center_x = 0.0f;
    float center_y = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float angle = 0.0f; // radians
};

// Fits a world_width x world_height world into a screen, keeping its aspect
// ratio: bars left and right when the screen is relatively wider, above and
// below when it is relatively taller, the identity when the ratios agree.
ScreenTransform ComputeFitTransform(int screen_width, int screen_height, int world_width, int world_height);

// A window pixel position to the world and back, for a window_width x
// window_height window.
core::point2<float> ScreenToWorld(const ScreenTransform& t, int window_width, int window_height, int world_width,
                                  int world_height, const core::point2<float>& screen);
core::point2<float> WorldToScreen(const ScreenTransform& t, int window_width, int window_height, int world_width,
                                  int world_height, const core::point2<float>& world);

// Where a vertex drawn under a world transform lands in the window, as one
// affine map: window = (a x + b y + e, c x + d y + f).  The same as the
// world transform followed by WorldToScreen, worked out once for many
// vertices.
struct VertexMap {
    float a = 1.0f, b = 0.0f, e = 0.0f;
    float c = 0.0f, d = 1.0f, f = 0.0f;

    core::point2<float> operator()(float x, float y) const { return {a * x + b * y + e, c * x + d * y + f}; }
};
VertexMap VertexToWindow(const ScreenTransform& screen, const WorldTransform& world, int window_width,
                         int window_height, int world_width, int world_height);

// The 2D projection for the viewport (x, y, width, height) in world units.
// With a screen transform (drawing into the window) y grows downward and the
// world lands where WorldToScreen says; without one (a render target) the
// orthographic matrix stands alone.
Matrix4 Projection2d(const ScreenTransform* screen, float x, float y, float width, float height);

// The 2D model-view matrix of a world transform.
Matrix4 ModelView2d(const WorldTransform& t);

// a x b (column-major, as OpenGL multiplies).
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);

} // namespace velmo::kernel_impl
