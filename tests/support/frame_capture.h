// Reading back a whole frame the window tests drew, as RGB rows top row
// first, and writing it to a PNG under the build tree's screenshots.
#pragma once

#include "../lib/bitmapio/picture_fixtures.h"

#include "kernel/graphics/impl/ogl_graphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmo::test {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    bool Lit(int x, int y) const
    {
        const std::uint8_t* p = At(x, y);
        return p[0] + p[1] + p[2] > 96;
    }
};

// A pixel rectangle: left and top inside, right and bottom outside.
struct Box {
    int left, top, right, bottom;
};

// The pixels (x, y) inside the box, clipped to the frame, that `test` takes.
template <typename Test>
int CountIn(const Frame& frame, const Box& box, Test test)
{
    int count = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, frame.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, frame.width); ++x)
            count += test(x, y) ? 1 : 0;
    return count;
}

// The lit pixels of the frame inside the box.
inline int LitIn(const Frame& frame, const Box& box)
{
    return CountIn(frame, box, [&frame](int x, int y) { return frame.Lit(x, y); });
}

// The pixels inside the box that differ between two frames of one size.
inline int ChangedIn(const Frame& a, const Frame& b, const Box& box)
{
    return CountIn(a, box, [&a, &b](int x, int y) { return std::memcmp(a.At(x, y), b.At(x, y), 3) != 0; });
}

// What has been drawn so far into the current viewport (the batch flushed).
inline Frame ReadFrame()
{
    kernel_impl::COglGraphics::Instance()->FlushBatch();
    Frame frame;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.width = viewport[2];
    frame.height = viewport[3];
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width) * frame.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    frame.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c) // OpenGL's rows run bottom up
                frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3 + c] =
                    rgba[(static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4 + c];
    return frame;
}

// Writes the frame as `name` into `folder`, which is made when missing.
inline void SaveFrame(const Frame& frame, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    fixtures::PngSpec spec;
    spec.width = frame.width;
    spec.height = frame.height;
    spec.rows.assign(frame.rgb.begin(), frame.rgb.end());
    const fixtures::Bytes png = fixtures::EncodePng(spec);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

} // namespace velmo::test
