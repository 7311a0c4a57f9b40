/*
 * Table-driven tests of the PSD reader. Each case builds a PsdSpec through Psd and encodes it with
 * EncodePsd. It is then loaded with a default alpha, and the size and chosen pixels are checked as
 * rrggbbaa strings. The second test hands byte strings the reader must refuse to ExpectRefused.
 * Channel data is planar: each channel's whole plane follows the previous one, so an RGB 2x1 of
 * bytes 1..6 reads as red {1, 2}, green {3, 4} and blue {5, 6}, giving 010305 and 020406.
 */
#include "decoder_support.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Sets only the fields most cases vary; colour data and compression stay as PsdSpec leaves them
// unless a case assigns them afterwards.
PsdSpec Psd(int mode, int channels, std::uint32_t width, std::uint32_t height, Bytes data, int depth = 8)
{
    PsdSpec spec;
    spec.mode = mode;
    spec.channels = channels;
    spec.width = width;
    spec.height = height;
    spec.depth = depth;
    spec.data = std::move(data);
    return spec;
}

// One decoding case: each entry of pixels pairs an (x, y) position with the colour Px is expected
// to give for it.
struct Case {
    const char* name;
    PsdSpec spec;
    int default_alpha;
    std::vector<std::pair<std::pair<int, int>, const char*>> pixels;
};

TEST(PsdReader, DecodesEachColourMode)
{
    PsdSpec indexed = Psd(2, 1, 2, 1, {2, 200});
    // The 768 bytes hold the palette as three planes of 256: all reds, then all greens, then all
    // blues. Entry 2's colour therefore sits at offsets 2, 258 and 514.
    indexed.colour_data.assign(768, 0);
    indexed.colour_data[2] = 0x11;         // red of entry 2
    indexed.colour_data[256 + 2] = 0x22;   // green
    indexed.colour_data[512 + 2] = 0x33;   // blue
    // A short palette: index 200 lies past its 4 entries.
    PsdSpec short_palette = Psd(2, 1, 1, 1, {200});
    // Twelve bytes make four entries, and the expected pixel for index 200 is 00000000, alpha
    // included, rather than the default alpha.
    short_palette.colour_data.assign(12, 7);

    // Run-length: row counts (3 channels x 2 rows x 2 bytes), then one run of
    // 12 values that crosses rows and channels, then nothing more.
    Bytes packed(12, 0);
    // The header 245 read as a signed byte is -11, a repeat of 1 - (-11) = 12 copies of 0x40. That
    // is exactly 2 x 2 pixels x 3 channels, so every pixel reads 404040.
    Append(packed, {257 - 12, 0x40});
    PsdSpec rle = Psd(3, 3, 2, 2, packed);
    rle.compression = 1;
    // A literal packet of 2 and a run of 129 (header 128) in one channel.
    Bytes mixed(2, 0);
    // After the two zero count bytes, header 1 copies the next 2 bytes literally. Header 128,
    // signed -128, then repeats 0x0C 129 times: 2 + 129 = 131, the row width.
    Append(mixed, {1, 0x0A, 0x0B, 128, 0x0C});
    PsdSpec rle_grey = Psd(1, 1, 131, 1, mixed);
    rle_grey.compression = 1;

    // Grey 0x20 with default alpha 77 becomes 2020204d. Indexed pixels take the default alpha 99
    // (63), while index 200 reads the zeroed palette as black. In CMYK, C 255, M 0, Y 128 under K
    // 255 come out as fe, 00, 7f. K 0 gives black whatever the inks, and a fifth channel supplies
    // alpha.
    const Case cases[] = {
        {"RGB", Psd(3, 3, 2, 1, {1, 2, 3, 4, 5, 6}), 255, {{{0, 0}, "010305ff"}, {{1, 0}, "020406ff"}}},
        {"RGB with alpha and an extra channel", Psd(3, 5, 1, 1, {1, 2, 3, 4, 5}), 255, {{{0, 0}, "01020304"}}},
        {"grey with default alpha", Psd(1, 1, 2, 1, {0x20, 0xE0}), 77, {{{0, 0}, "2020204d"}, {{1, 0}, "e0e0e04d"}}},
        // 16-bit values keep their most significant byte.
        {"grey 16-bit", Psd(1, 1, 1, 1, {0xAB, 0xCD}, 16), 255, {{{0, 0}, "abababff"}}},
        {"RGB 16-bit", Psd(3, 3, 1, 1, {1, 0xFF, 2, 0xFF, 3, 0xFF}, 16), 255, {{{0, 0}, "010203ff"}}},
        {"indexed", indexed, 99, {{{0, 0}, "11223363"}, {{1, 0}, "00000063"}}},
        {"index past a short palette", short_palette, 255, {{{0, 0}, "00000000"}}},
        // Stored inverted: 255 is no ink.  C 255, M 0, Y 128 with K 255.
        {"CMYK", Psd(4, 4, 1, 1, {255, 0, 128, 255}), 255, {{{0, 0}, "fe007fff"}}},
        {"CMYK with full black", Psd(4, 4, 1, 1, {255, 255, 255, 0}), 255, {{{0, 0}, "000000ff"}}},
        {"CMYK with alpha", Psd(4, 5, 1, 1, {255, 255, 255, 255, 0x40}), 255, {{{0, 0}, "fefefe40"}}},
        {"run-length across rows and channels", rle, 255, {{{0, 0}, "404040ff"}, {{1, 1}, "404040ff"}}},
        {"run-length literal and 129-value run", rle_grey, 255,
         {{{0, 0}, "0a0a0aff"}, {{1, 0}, "0b0b0bff"}, {{2, 0}, "0c0c0cff"}, {{130, 0}, "0c0c0cff"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapIO picture;
        // A failed load returns from the whole test, so later cases go unchecked until it passes.
        // GetError supplies the reader's message.
        ASSERT_TRUE(Load(picture, EncodePsd(c.spec), c.default_alpha)) << picture.GetError();
        // The spec holds unsigned sizes, compared here as the int the picture reports.
        EXPECT_EQ(picture.GetWidth(), static_cast<int>(c.spec.width));
        EXPECT_EQ(picture.GetHeight(), static_cast<int>(c.spec.height));
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(Px(picture, at.first, at.second), expected) << "at " << at.first << ", " << at.second;
    }
}

TEST(PsdReader, RefusesWhatItCannotRead)
{
    PsdSpec bad_palette = Psd(2, 1, 1, 1, {0});
    // Ten bytes cannot split into three equal colour planes.
    bad_palette.colour_data.assign(10, 0);
    PsdSpec version2 = Psd(3, 3, 1, 1, {1, 2, 3});
    Bytes version2_bytes = EncodePsd(version2);
    // Psd takes no version, so one encoded byte is overwritten afterwards; the case name calls the
    // result version 2.
    version2_bytes[5] = 2;
    struct Refusal {
        const char* name;
        Bytes bytes;
    };
    // The short-data case needs 2 x 2 x 3 = 12 bytes and gets 3. For the overflow cases,
    // 0xFFFFFFFF squared is 2^64 - 2^33 + 1, which still fits in 64 bits until the 3 channels
    // multiply it. Likewise 0xFFFFFFFF x 0x80000001 is 2^63 + 2^31 - 1, which 5 channels overflow.
    const Refusal cases[] = {
        {"version 2", version2_bytes},
        {"1-bit picture", EncodePsd(Psd(1, 1, 8, 1, {0xFF}, 1))},
        {"Lab mode", EncodePsd(Psd(9, 3, 1, 1, {1, 2, 3}))},
        {"RGB of two channels", EncodePsd(Psd(3, 2, 1, 1, {1, 2}))},
        {"CMYK of three channels", EncodePsd(Psd(4, 3, 1, 1, {1, 2, 3}))},
        {"grey of two 16-bit channels", EncodePsd(Psd(1, 2, 1, 1, {1, 2, 3, 4}, 16))},
        {"palette length not a multiple of 3", EncodePsd(bad_palette)},
        {"no channels", EncodePsd(Psd(3, 0, 1, 1, {}))},
        {"short pixel data", EncodePsd(Psd(3, 3, 2, 2, {1, 2, 3}))},
        {"huge size and no data", EncodePsd(Psd(3, 3, 30000, 30000, {}))},
        // Sizes whose product overflows 64 bits.
        {"4G x 4G", EncodePsd(Psd(3, 3, 0xFFFFFFFF, 0xFFFFFFFF, {}))},
        {"4G x 2G of 5 channels", EncodePsd(Psd(4, 5, 0xFFFFFFFF, 0x80000001, {}))},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes);
    }
}

} // namespace
