// The window's frame buffer as a PNG file, for a person to look at what a
// window test drew (flush the graphics service's batch first).
#pragma once

#include "../lib/bitmapio/picture_fixtures.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/window.h"

#include <SDL_opengl.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace velmo::test {

// Whether the frame being drawn is in the window's buffer, its batch
// flushed, so that reading the window now reads it.  A frame the run loop
// only probes (one like the frame on screen draws nothing) is not: this asks
// for it drawn, which the loop does at once, calling Render again.
inline bool DrawnForReading()
{
    if (kernel_graphics_internal.is_available() && kernel_graphics_internal->IsProbing()) {
        kernel_graphics_internal->ForceRedraw();
        return false;
    }
    kernel_impl::COglGraphics::Instance()->FlushBatch();
    return true;
}

inline void SaveWindowPng(const std::filesystem::path& path)
{
    const int width = kernel_window->GetWidth(WS_CURRENT), height = kernel_window->GetHeight(WS_CURRENT);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    fixtures::PngSpec shot;
    shot.width = width;
    shot.height = height;
    // OpenGL rows run from the bottom.
    for (int y = height - 1; y >= 0; --y)
        shot.rows.insert(shot.rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 3,
                         pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 3);
    const fixtures::Bytes png = fixtures::EncodePng(shot);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

} // namespace velmo::test
