/*
 * Tests the DDS reader on pictures built in memory from DdsSpec values. Small helpers make DXT
 * colour blocks, specs and joined byte runs. A table of cases gives the expected size and some
 * expected pixels for each compressed kind, for a volume and for the uncompressed mask layouts; a
 * second table lists headers the reader must refuse. Each case goes through EncodeDds and then
 * Load. Px gives a pixel as red, green, blue and alpha hex pairs, so a full red opaque pixel reads
 * "f80000ff" after 5-bit expansion.
 */
#include "decoder_support.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A colour block: colours c0, c1 and 2-bit indices, first row 0, 1, 2, 3 and
// every other pixel index 0.
Bytes ColourBlock(unsigned c0, unsigned c1)
{
    // The colours are little-endian 16-bit 565 values. Read two bits at a time from the bottom,
    // 0xE4 gives indices 0, 1, 2, 3 for the first row, and its higher zero bytes give index 0 to
    // the other rows.
    Bytes b;
    PutLe16(b, c0);
    PutLe16(b, c1);
    PutLe32(b, 0xE4); // 0b11100100
    return b;
}

// The 4 x 4 defaults make exactly one block.
DdsSpec Dxt(const char* code, Bytes data, std::uint32_t width = 4, std::uint32_t height = 4)
{
    DdsSpec spec;
    spec.four_cc = code;
    spec.width = width;
    spec.height = height;
    spec.data = std::move(data);
    return spec;
}

struct Case {
    const char* name;
    DdsSpec spec;
    int width, height;
    // Each entry pairs an (x, y) with the Px string expected there.
    std::vector<std::pair<std::pair<int, int>, const char*>> pixels;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    // Parts are joined in order, such as an alpha block followed by its colour block.
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

TEST(DdsReader, DecodesCompressedAndUncompressedSurfaces)
{
    // DXT3 alpha: pixel 0 -> 0, 1 -> 15, 2 -> 8, 3 -> 0.
    const Bytes dxt3_alpha = {0xF0, 0x08, 0, 0, 0, 0, 0, 0};
    // DXT5 alpha with a0 > a1: indices 0, 1, 2, 7 for the first row.
    const Bytes dxt5_alpha = {255, 0, 0x88, 0x0E, 0, 0, 0, 0};
    // DXT5 alpha with a0 <= a1: indices 2, 6, 7 for pixels 0, 1, 2.
    const Bytes dxt5_alpha_low = {0, 255, 0xF2, 0x01, 0, 0, 0, 0};

    // The masks take blue from bits 0 to 7, green from 8 to 15, red from 16 to 23 and alpha from
    // 24 to 31. Bytes 1, 2, 3, 4 read little-endian as 0x04030201, so the first pixel is
    // "03020104".
    DdsSpec argb;
    argb.pixel_flags = 0x41; // RGB | ALPHAPIXELS
    argb.four_cc = "";
    argb.bits = 32;
    argb.width = 2;
    argb.height = 1;
    argb.flags |= 0x8; // PITCH
    argb.masks[0] = 0x00FF0000;
    argb.masks[1] = 0x0000FF00;
    argb.masks[2] = 0x000000FF;
    argb.masks[3] = 0xFF000000;
    argb.data = {1, 2, 3, 4, 5, 6, 7, 8};

    // 0xF800 stored as 00 F8 is full red, "f80000ff"; 0x07E0 is full green, whose 6 bits expand to
    // fc.
    DdsSpec rgb565 = argb;
    rgb565.pixel_flags = 0x40;
    rgb565.bits = 16;
    rgb565.masks[0] = 0xF800;
    rgb565.masks[1] = 0x07E0;
    rgb565.masks[2] = 0x001F;
    rgb565.masks[3] = 0;
    rgb565.data = {0x00, 0xF8, 0xE0, 0x07};

    // 0xFC00 has the alpha bit and all red bits set, "f80000ff". 0x001F is full blue with alpha 0,
    // "0000f800".
    DdsSpec argb1555 = rgb565;
    argb1555.pixel_flags = 0x41;
    argb1555.masks[0] = 0x7C00;
    argb1555.masks[1] = 0x03E0;
    argb1555.masks[2] = 0x001F;
    argb1555.masks[3] = 0x8000;
    argb1555.data = {0x00, 0xFC, 0x1F, 0x00};

    // 0xAF00 has alpha nibble A, which repeats to aa, and red F, which gives f0. 0x500F has alpha
    // 5, giving 55, and blue F.
    DdsSpec argb4444 = rgb565;
    argb4444.pixel_flags = 0x41;
    argb4444.masks[0] = 0x0F00;
    argb4444.masks[1] = 0x00F0;
    argb4444.masks[2] = 0x000F;
    argb4444.masks[3] = 0xF000;
    argb4444.data = {0x00, 0xAF, 0x0F, 0x50};

    // Two slices of a volume: the last one stays.
    DdsSpec volume = Dxt("DXT1", Concat({ColourBlock(0xF800, 0x001F), ColourBlock(0x07E0, 0x001F)}));
    // Two DXT1 blocks, one per slice. The second block's first colour, 0x07E0, is green, and the
    // expected 00fc00ff shows that the last slice is the one kept.
    volume.depth = 2;
    volume.caps = 0x1008;
    volume.caps2 = 0x200000;

    // With c0 > c1, index 2 is (2 * c0 + c1) / 3, so red f8 becomes a5; with c0 <= c1, index 2 is
    // the average, 7c. In DXT5, index 2 of 255 and 0 gives 6 * 255 / 7, or db. In DXT2, a5 at
    // alpha 0x88 un-premultiplies to 165 * 255 / 136 = 309, which clamps to ff.
    const Case cases[] = {
        {"DXT1 four colours", Dxt("DXT1", ColourBlock(0xF800, 0x001F)), 4, 4,
         {{{0, 0}, "f80000ff"}, {{1, 0}, "0000f8ff"}, {{2, 0}, "a50053ff"}, {{3, 0}, "5300a5ff"}, {{3, 3}, "f80000ff"}}},
        {"DXT1 three colours and transparent", Dxt("DXT1", ColourBlock(0x001F, 0xF800)), 4, 4,
         {{{0, 0}, "0000f8ff"}, {{1, 0}, "f80000ff"}, {{2, 0}, "7c007cff"}, {{3, 0}, "a5005300"}}},
        {"DXT3", Dxt("DXT3", Concat({dxt3_alpha, ColourBlock(0xF800, 0x001F)})), 4, 4,
         {{{0, 0}, "f8000000"}, {{1, 0}, "0000f8ff"}, {{2, 0}, "a5005388"}}},
        // Premultiplied: a channel above its alpha clamps at 255.
        {"DXT2 un-premultiplied with clamping", Dxt("DXT2", Concat({dxt3_alpha, ColourBlock(0xF800, 0x001F)})), 4,
         4, {{{0, 0}, "f8000000"}, {{1, 0}, "0000f8ff"}, {{2, 0}, "ff009c88"}}},
        {"DXT5 eight levels", Dxt("DXT5", Concat({dxt5_alpha, ColourBlock(0xF800, 0x001F)})), 4, 4,
         {{{0, 0}, "f80000ff"}, {{1, 0}, "0000f800"}, {{2, 0}, "a50053db"}, {{3, 0}, "5300a524"}}},
        {"DXT5 six levels with 0 and 255", Dxt("DXT5", Concat({dxt5_alpha_low, ColourBlock(0xF800, 0x001F)})), 4, 4,
         {{{0, 0}, "f8000033"}, {{1, 0}, "0000f800"}, {{2, 0}, "a50053ff"}}},
        {"DXT4 un-premultiplied", Dxt("DXT4", Concat({dxt5_alpha, ColourBlock(0xF800, 0x001F)})), 4, 4,
         {{{2, 0}, "c00061db"}, {{3, 0}, "ff00ff24"}}},
        // 5 x 3: two blocks across, one down; the edges write only inside.
        {"DXT1 partial blocks", Dxt("DXT1", Concat({ColourBlock(0xF800, 0x001F), ColourBlock(0x07E0, 0x001F)}), 5, 3),
         5, 3, {{{3, 2}, "f80000ff"}, {{4, 0}, "00fc00ff"}, {{4, 2}, "00fc00ff"}}},
        {"volume keeps the last slice", volume, 4, 4, {{{0, 0}, "00fc00ff"}}},
        {"32-bit ARGB", argb, 2, 1, {{{0, 0}, "03020104"}, {{1, 0}, "07060508"}}},
        {"16-bit 565 without alpha", rgb565, 2, 1, {{{0, 0}, "f80000ff"}, {{1, 0}, "00fc00ff"}}},
        {"1-bit alpha", argb1555, 2, 1, {{{0, 0}, "f80000ff"}, {{1, 0}, "0000f800"}}},
        {"4-bit alpha repeats its nibble", argb4444, 2, 1, {{{0, 0}, "f00000aa"}, {{1, 0}, "0000f055"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapIO picture;
        ASSERT_TRUE(Load(picture, EncodeDds(c.spec))) << picture.GetError();
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        // Only the listed pixels are checked, not whole pictures.
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(Px(picture, at.first, at.second), expected) << "at " << at.first << ", " << at.second;
    }
}

TEST(DdsReader, RefusesWhatItCannotRead)
{
    DdsSpec bad_size = Dxt("DXT1", ColourBlock(0, 0));
    bad_size.width = 0;
    DdsSpec linear_too_big = Dxt("DXT1", ColourBlock(0, 0));
    linear_too_big.flags |= 0x80000;
    // A linear size of 0x7FFFFFFF is far beyond the 8 data bytes given.
    linear_too_big.pitch_or_size = 0x7FFFFFFF;
    DdsSpec linear_too_small = Dxt("DXT1", ColourBlock(0, 0));
    linear_too_small.flags |= 0x80000;
    // 4 is less than the 8 bytes one DXT1 block takes.
    linear_too_small.pitch_or_size = 4;
    DdsSpec odd_bits = Dxt("", Bytes(12, 0), 2, 2);
    odd_bits.pixel_flags = 0x40;
    odd_bits.bits = 12;
    // Width x height x depth x bytes per pixel overflows 64 bits before the
    // pixel size is refused.
    DdsSpec deep = Dxt("", {}, 8192, 8192);
    deep.pixel_flags = 0x40;
    deep.bits = 0xFFFFFFF8;
    deep.depth = 0xFFFFFFFF;
    struct Refusal {
        const char* name;
        DdsSpec spec;
    };
    // A 4 x 4 DXT5 picture needs 16 bytes, so 8 is short. 30000 x 30000 DXT1 needs 7500 x 7500
    // blocks of 8 bytes, 450 million bytes, and none are present.
    const Refusal cases[] = {
        {"unknown compression", Dxt("ATI2", Bytes(16, 0))},
        {"zero width", bad_size},
        {"missing blocks", Dxt("DXT5", Bytes(8, 0))},
        {"linear size beyond the file", linear_too_big},
        {"linear size smaller than the picture", linear_too_small},
        {"12 bits per pixel", odd_bits},
        {"huge surface without data", Dxt("DXT1", {}, 30000, 30000)},
        {"4G slices of 512M-byte pixels", deep},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(EncodeDds(c.spec));
    }
}

} // namespace
