// Reading back what the window tests drew: one pixel of the window's frame
// buffer as red, green and blue, compared channel by channel.
#pragma once

#include "core/handles.h"
#include "kernel/window.h"

#include <SDL_opengl.h>

#include <cstdlib>
#include <string>

namespace velmo::test {

struct Rgb {
    int r, g, b;
};

inline std::string Text(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The sum of the channels: 0 for black, 765 for white.
inline int Brightness(const Rgb& c)
{
    return c.r + c.g + c.b;
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 0)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The pixel at window position (x, y), y from the top, of what OpenGL has
// drawn so far (flush the graphics service's batch first).
inline Rgb WindowPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, kernel_window->GetHeight(WS_CURRENT) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

} // namespace velmo::test
