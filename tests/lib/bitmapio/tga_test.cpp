/*
 * Table-driven tests of the TGA reader. Each TgaSpec lists, in order, the image type, width,
 * height, bits per pixel, descriptor byte, identification bytes, colour-map entry count, entry
 * bits, map bytes and pixel bytes. EncodeTga turns the spec into a file, Load reads it with a
 * default alpha, and chosen pixels are checked as rrggbbaa. Stored colour bytes run blue, green,
 * red, so bytes 1, 2, 3 read back as 030201. The second test checks files the reader must refuse.
 */
#include "decoder_support.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

struct Case {
    const char* name;
    TgaSpec spec;
    int default_alpha;
    int width, height;
    std::vector<std::pair<std::pair<int, int>, const char*>> pixels; // (x, y) -> rrggbbaa
};

// Descriptor 0x20 keeps file rows top-down, and 0x30 also mirrors each row, so the first stored
// pixel lands at x = 1. In the 32-bit case the fourth byte of each pixel is its alpha: 4 and 8.
// The identification bytes 9, 9, 9 are passed over before the pixel data.
TEST(TgaReader, DecodesEachKindAndOrientation)
{
    // A packet header with the top bit set repeats one pixel (low bits + 1) times. So 0x82 gives
    // three 0x55 greys, and 0x83 gives four copies of 1, 2, 3, filling row 0 and (0, 1). Header
    // 0x01 is a raw packet of two pixels. The 16-bit pair 0x1F, 0x7C is 0x7C1F, split 5-5-5 into
    // red 31, green 0, blue 31, each times 8 to give f8. Its alpha is the default 200 (c8).
    const Case cases[] = {
        {"24-bit top-down", {2, 2, 2, 24, 0x20, {}, 0, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, 255, 2, 2,
         {{{0, 0}, "030201ff"}, {{1, 0}, "060504ff"}, {{0, 1}, "090807ff"}, {{1, 1}, "0c0b0aff"}}},
        // Bottom-up: the last file row is the picture's top row.
        {"32-bit bottom-up", {2, 1, 2, 32, 0x08, {}, 0, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8}}, 255, 1, 2,
         {{{0, 0}, "07060508"}, {{0, 1}, "03020104"}}},
        {"24-bit right-to-left top-down", {2, 2, 1, 24, 0x30, {}, 0, 0, {}, {1, 2, 3, 4, 5, 6}}, 255, 2, 1,
         {{{0, 0}, "060504ff"}, {{1, 0}, "030201ff"}}},
        {"8-bit grey with default alpha 128", {3, 2, 1, 8, 0x20, {}, 0, 0, {}, {0x10, 0xF0}}, 128, 2, 1,
         {{{0, 0}, "10101080"}, {{1, 0}, "f0f0f080"}}},
        {"8-bit run-length grey", {11, 3, 1, 8, 0x20, {}, 0, 0, {}, {0x82, 0x55}}, 255, 3, 1,
         {{{0, 0}, "555555ff"}, {{2, 0}, "555555ff"}}},
        {"16-bit", {2, 1, 1, 16, 0x20, {}, 0, 0, {}, {0x1F, 0x7C}}, 200, 1, 1, {{{0, 0}, "f800f8c8"}}},
        // A repeat packet of 4 runs over the end of the first row.
        {"run-length repeat across rows",
         {10, 3, 2, 24, 0x20, {}, 0, 0, {}, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}}, 255, 3, 2,
         {{{0, 0}, "030201ff"}, {{2, 0}, "030201ff"}, {{0, 1}, "030201ff"}, {{1, 1}, "060504ff"},
          {{2, 1}, "090807ff"}}},
        {"image identification skipped", {2, 1, 1, 24, 0x20, {9, 9, 9}, 0, 0, {}, {1, 2, 3}}, 255, 1, 1,
         {{{0, 0}, "030201ff"}}},
        {"colour map of 24-bit entries", {1, 3, 1, 8, 0x20, {}, 2, 24, {1, 2, 3, 4, 5, 6}, {1, 0, 7}}, 99, 3, 1,
         // Index 7 lies past the map: transparent black.
         {{{0, 0}, "06050463"}, {{1, 0}, "03020163"}, {{2, 0}, "00000000"}}},
        {"colour map of 32-bit entries", {1, 1, 1, 8, 0x20, {}, 1, 32, {1, 2, 3, 4}, {0}}, 255, 1, 1,
         {{{0, 0}, "03020104"}}},
        {"colour map of 16-bit entries", {1, 1, 1, 8, 0x20, {}, 1, 16, {0xE0, 0x03}, {0}}, 255, 1, 1,
         {{{0, 0}, "00f800ff"}}},
        // A map that the pixels do not use is skipped, not read as pixels.
        {"unused colour map on a 24-bit picture", {2, 1, 1, 24, 0x20, {}, 1, 24, {9, 9, 9}, {1, 2, 3}}, 255, 1, 1,
         {{{0, 0}, "030201ff"}}},
    };
    // Map index 1 gives 060504 and index 0 gives 030201, both with default alpha 99 (63). A 32-bit
    // entry brings its own alpha 04, and the 16-bit entry 0x03E0 gives green 31, read as f8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapIO picture;
        // The third argument is the default alpha for pixels without their own. A failed load ends
        // the whole test, leaving later cases unchecked.
        ASSERT_TRUE(Load(picture, EncodeTga(c.spec), c.default_alpha)) << picture.GetError();
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(Px(picture, at.first, at.second), expected) << "at " << at.first << ", " << at.second;
    }
}

TEST(TgaReader, RefusesWhatItCannotRead)
{
    struct Refusal {
        const char* name;
        TgaSpec spec;
    };
    // Short pixel data gives 3 bytes where 2 x 2 pixels of 3 bytes need 12. In the short
    // run-length case, raw header 0x01 asks for two pixels but only one follows, in a row of four.
    // The huge case declares 32767 x 32767 pixels of 4 bytes, about 4.29e9 bytes, with none
    // present.
    const Refusal cases[] = {
        {"colour map entries of 8 bits", {1, 1, 1, 8, 0x20, {}, 1, 8, {1}, {0}}},
        {"short pixel data", {2, 2, 2, 24, 0x20, {}, 0, 0, {}, {1, 2, 3}}},
        {"short run-length data", {10, 4, 1, 24, 0x20, {}, 0, 0, {}, {0x01, 1, 2, 3}}},
        {"huge size and no data", {2, 32767, 32767, 32, 0x20, {}, 0, 0, {}, {}}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(EncodeTga(c.spec));
    }

    // More than 256 map entries cannot be indexed by bytes.
    TgaSpec big{1, 1, 1, 8, 0x20, {}, 300, 24, Bytes(900, 1), {0}};
    CBitmapIO picture;
    // Three hundred 3-byte entries fill 900 map bytes. Load is called here without a default alpha
    // and must fail.
    EXPECT_FALSE(Load(picture, EncodeTga(big)));
}

} // namespace
