// The 4:2:0 to 32-bit conversion of video frames: known colours within the
// conversion's rounding, clamping, chroma shared by 2 x 2 blocks, rows that
// follow the strides, and frames too small to write.
#include "objects/sprite_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmo::test {
namespace {

// The colour a YUV triple stands for, with the conversion's coefficients.
std::uint32_t Expected(int y, int u, int v)
{
    const auto channel = [](double c) {
        return static_cast<std::uint32_t>(std::lround(std::min(255.0, std::max(0.0, c))));
    };
    const double r = y + 1.7310 * (v - 127.7);
    const double g = y - 0.6980 * (v - 127.3) - 0.3360 * (u - 126.5);
    const double b = y + 1.7320 * (u - 127.7);
    return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    for (int shift : {0, 8, 16, 24}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, tolerance) << std::hex << actual << " vs " << expected << " at bit " << std::dec << shift;
    }
}

TEST(YuvConversion, KnownColoursWithinRounding)
{
    struct Case {
        int y, u, v;
        std::uint32_t colour; // an independent rough value
    };
    const Case cases[] = {
        {128, 128, 128, 0xFF808080u}, // grey
        {0, 128, 128, 0xFF000000u},   // black
        {255, 128, 128, 0xFFFFFFFFu}, // white
        {76, 85, 255, 0xFFFF0000u},   // strong red
        {29, 255, 107, 0xFF0000FFu},  // strong blue, red clamped at 0
        {150, 44, 21, 0xFF00FF00u},   // strong green
    };
    for (const Case& c : cases) {
        const unsigned char y[2] = {static_cast<unsigned char>(c.y), static_cast<unsigned char>(c.y)};
        const unsigned char u = static_cast<unsigned char>(c.u);
        const unsigned char v = static_cast<unsigned char>(c.v);
        std::uint32_t out[2] = {0, 0};
        CSpriteVideoAnimation::ConvertYuv(y, 2, &u, &v, 1, 2, 1, out, 2);
        ExpectNear(out[0], Expected(c.y, c.u, c.v), 2);
        EXPECT_EQ(out[0], out[1]);
        ExpectNear(out[0], c.colour, 48);
    }
}

TEST(YuvConversion, ChromaCoversTwoByTwoBlocksAndRowsFollowTheStrides)
{
    // 4 x 2 luma in rows of 6, 2 x 1 chroma in rows of 3; output rows of 5.
    // (Rounding: each table entry floors, so green may be 2 off.)
    const unsigned char y[12] = {10, 20, 30, 40, 0, 0, 50, 60, 70, 80, 0, 0};
    const unsigned char u[3] = {128, 200, 0};
    const unsigned char v[3] = {128, 60, 0};
    std::vector<std::uint32_t> out(10, 0xDEADBEEFu);
    CSpriteVideoAnimation::ConvertYuv(y, 6, u, v, 3, 4, 2, out.data(), 5);
    const int lumas[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x)
            ExpectNear(out[row * 5 + x], Expected(lumas[row * 4 + x], u[x / 2], v[x / 2]), 2);
    EXPECT_EQ(out[4], 0xDEADBEEFu) << "the pitch padding is left alone";
    EXPECT_EQ(out[9], 0xDEADBEEFu);
}

TEST(YuvConversion, TooSmallFramesWriteNothing)
{
    const unsigned char plane[4] = {128, 128, 128, 128};
    std::uint32_t out[4] = {1, 2, 3, 4};
    for (const auto& size : {std::make_pair(1, 2), std::make_pair(2, 0), std::make_pair(0, 2)}) {
        CSpriteVideoAnimation::ConvertYuv(plane, 2, plane, plane, 1, size.first, size.second, out, 2);
        EXPECT_EQ(out[0], 1u);
    }
}

} // namespace
} // namespace velmo::test
