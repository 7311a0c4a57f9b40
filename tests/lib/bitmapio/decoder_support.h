// Small helpers shared by the decoder tests.
#pragma once

#include "libbitmapio/BitmapIO.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fixtures {

// Pixel (x, y) as "rrggbbaa", or a note when outside the picture.
inline std::string Px(const CBitmapIO& picture, int x, int y)
{
    if (picture.IsEmpty() || x < 0 || y < 0 || x >= picture.GetWidth() || y >= picture.GetHeight())
        return "outside";
    const std::uint8_t* p = picture.GetPixels() + (static_cast<std::size_t>(y) * picture.GetWidth() + x) * 4;
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return text;
}

inline bool Load(CBitmapIO& picture, const Bytes& bytes, int default_alpha = 255)
{
    return picture.LoadFromMemory(bytes.data(), static_cast<long>(bytes.size()), default_alpha);
}

// The load fails cleanly: no picture, and the reason `error` (any reason
// when empty).
inline void ExpectRefused(const Bytes& bytes, const std::string& error = "")
{
    CBitmapIO picture;
    EXPECT_FALSE(Load(picture, bytes));
    EXPECT_TRUE(picture.IsEmpty());
    if (error.empty())
        EXPECT_FALSE(picture.GetError().empty());
    else
        EXPECT_EQ(picture.GetError(), error);
}

} // namespace fixtures
