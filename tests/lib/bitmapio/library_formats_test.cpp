// PNG, JPEG and JPEG 2000: pictures written with each format's own library.
#include "decoder_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace fixtures;

namespace {

// Builds a spec with no palette, no tRNS and no interlacing. `rows` must already be packed at
// `bit_depth`, because EncodePng splits it into `height` equal rows by dividing its size by the
// height.
PngSpec Png(int width, int height, int colour_type, int bit_depth, Bytes rows)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colour_type = colour_type;
    spec.bit_depth = bit_depth;
    spec.rows = std::move(rows);
    return spec;
}

// One decoding case: the spec to encode, the default alpha handed to Load, and the expected pixels
// as ((x, y), "rrggbbaa") as Px formats them.
struct PngCase {
    const char* name;
    PngSpec spec;
    int default_alpha;
    std::vector<std::pair<std::pair<int, int>, const char*>> pixels;
};

TEST(PngReader, DecodesEachColourType)
{
    // Indices 1 then 0 into the entries (10, 20, 30) and (40, 50, 60), so pixel 0 reads 28323c and
    // pixel 1 reads 0a141e. Without tRNS both take the default alpha 99 (0x63). With tRNS {0x80},
    // entry 0 gets alpha 80 and entry 1, which has no tRNS value, stays ff.
    PngSpec palette = Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
    palette.palette = {10, 20, 30, 40, 50, 60};
    PngSpec palette_trns = palette;
    palette_trns.transparency = {0x80};
    // 4-bit palette: index 1 then index 3, which lies past the 2 entries.
    PngSpec palette4 = Png(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x13});
    palette4.palette = {10, 20, 30, 40, 50, 60};
    // The transparency bytes {0, 9} form the big-endian 16-bit grey value 9. The sample 9
    // therefore becomes fully transparent, while 5 keeps alpha ff.
    PngSpec grey_trns = Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 9});
    grey_trns.transparency = {0, 9};
    // A 9 x 9 picture gives every one of the seven Adam7 passes some pixels. Red is x * 20 and
    // green is y * 20, so (8, 3) is a0 3c 07 and (5, 8) is 64 a0 07.
    Bytes interlaced_rows;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            Append(interlaced_rows, {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 20), 7});
    PngSpec interlaced = Png(9, 9, PNG_COLOR_TYPE_RGB, 8, interlaced_rows);
    interlaced.interlaced = true;

    // Files without alpha take the default alpha, e.g. 200 gives c8 and 17 gives 11. In the 1-bit
    // case, 0xA0 is bits 1 0 1, which read as white, black, white. For 16-bit RGB, the high bytes
    // 12, 56 and 9a survive.
    const PngCase cases[] = {
        {"RGB", Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), 200, {{{0, 0}, "010203c8"}, {{1, 0}, "040506c8"}}},
        {"RGBA", Png(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}), 255,
         {{{0, 0}, "01020304"}, {{0, 1}, "05060708"}}},
        {"grey", Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x42}), 17, {{{0, 0}, "42424211"}}},
        {"grey 1-bit", Png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), 255,
         {{{0, 0}, "ffffffff"}, {{1, 0}, "000000ff"}, {{2, 0}, "ffffffff"}}},
        {"grey and alpha", Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x42, 0x24}), 255, {{{0, 0}, "42424224"}}},
        {"grey with transparency", grey_trns, 255, {{{0, 0}, "050505ff"}, {{1, 0}, "09090900"}}},
        // 16-bit samples keep their high byte.
        {"RGB 16-bit", Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), 255,
         {{{0, 0}, "12569aff"}}},
        {"palette without transparency", palette, 99, {{{0, 0}, "28323c63"}, {{1, 0}, "0a141e63"}}},
        {"palette with transparency", palette_trns, 99, {{{0, 0}, "28323cff"}, {{1, 0}, "0a141e80"}}},
        {"4-bit palette", palette4, 255, {{{0, 0}, "28323cff"}, {{1, 0}, "000000ff"}}},
        {"interlaced", interlaced, 255, {{{0, 0}, "000007ff"}, {{8, 3}, "a03c07ff"}, {{5, 8}, "64a007ff"}}},
    };
    // Each case is encoded, loaded with its own default alpha, and checked for size and for the
    // listed pixels. SCOPED_TRACE names the failing case.
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = EncodePng(c.spec);
        // EncodePng returns nothing when libpng reports an error, so an empty result means the
        // spec itself was rejected.
        ASSERT_FALSE(bytes.empty());
        CBitmapIO picture;
        ASSERT_TRUE(Load(picture, bytes, c.default_alpha)) << picture.GetError();
        EXPECT_EQ(picture.GetWidth(), c.spec.width);
        EXPECT_EQ(picture.GetHeight(), c.spec.height);
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(Px(picture, at.first, at.second), expected) << "at " << at.first << ", " << at.second;
    }
}

// Loads an RGB picture, then loads a grey PNG of the same size with the alpha-only flag and
// component 0. The grey values 0x10 and 0x20 land in alpha while 010203 and 040506 stay.
TEST(PngReader, AlphaOnlyLoadWritesGreyIntoTheAlphaOfThePictureHeld)
{
    CBitmapIO picture;
    ASSERT_TRUE(Load(picture, EncodePng(Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}))));
    const Bytes mask = EncodePng(Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x10, 0x20}));
    ASSERT_TRUE(picture.LoadFromMemory(mask.data(), static_cast<long>(mask.size()), 255, true, 0)) << picture.GetError();
    EXPECT_EQ(Px(picture, 0, 0), "01020310");
    EXPECT_EQ(Px(picture, 1, 0), "04050620");

    // A mask of another size empties the picture and fails.
    const Bytes other = EncodePng(Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x10}));
    EXPECT_FALSE(picture.LoadFromMemory(other.data(), static_cast<long>(other.size()), 255, true, 0));
    EXPECT_TRUE(picture.IsEmpty());
}

// Repeats the first `components` values of `colour` width * height times, so `colour` needs at
// least that many values.
Bytes Solid(int width, int height, int components, std::initializer_list<std::uint8_t> colour)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), colour.begin(), colour.begin() + components);
    return pixels;
}

// Every chunk's CRC guards the data; zlib's own checksum is not checked.
TEST(PngReader, ChunkChecksumsGuardTheCompressedData)
{
    // A 4 x 4 grey ramp 0, 15, ..., 225. Its clean decode `whole` is the reference for the
    // tampered copies.
    PngSpec spec = Png(4, 4, PNG_COLOR_TYPE_GRAY, 8, Bytes(16, 0));
    for (int i = 0; i < 16; ++i)
        spec.rows[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 15);
    const Bytes png = EncodePng(spec);
    CBitmapIO whole;
    ASSERT_TRUE(Load(whole, png)) << whole.GetError();

    // The single IDAT chunk: length, type, data, CRC.
    std::size_t idat = 8;
    // Walks the chunks from just after the 8-byte signature. Each chunk takes 4 length bytes + 4
    // type bytes + data + 4 CRC bytes, so the next one starts 12 + length further on.
    while (idat + 8 < png.size() && std::memcmp(png.data() + idat + 4, "IDAT", 4) != 0)
        idat += 12 + (png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3]);
    // Stops the test if the walk ran off the end without meeting IDAT.
    ASSERT_LT(idat + 8, png.size());
    const std::size_t length = png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3];
    // Recomputes the CRC over type and data (length + 4 bytes from idat + 4) and writes it
    // big-endian right after the data. A changed data byte then still passes the chunk check.
    const auto with_crc = [&](Bytes bytes) {
        const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + idat + 4, static_cast<uInt>(length + 4)));
        Bytes crc_bytes;
        PutBe32(crc_bytes, crc);
        std::copy(crc_bytes.begin(), crc_bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length));
        return bytes;
    };

    // With a single IDAT, its data ends with the zlib Adler-32 trailer, so flipping the last byte
    // spoils only that checksum.
    Bytes wrong_adler = png; // the zlib stream's last four bytes
    wrong_adler[idat + 8 + length - 1] ^= 0x5A;
    CBitmapIO picture;
    // With a matching CRC the load succeeds and the pixels equal the reference, which shows the
    // Adler-32 trailer is not enforced.
    ASSERT_TRUE(Load(picture, with_crc(wrong_adler))) << picture.GetError();
    EXPECT_EQ(std::memcmp(picture.GetPixels(), whole.GetPixels(), 4 * 4 * 4), 0);

    // Keeps the old CRC, which no longer matches the flipped byte. The refused load must also
    // empty `picture`, which still held the previous picture.
    Bytes wrong_crc = wrong_adler;
    EXPECT_FALSE(Load(picture, wrong_crc));
    EXPECT_TRUE(picture.IsEmpty());
}

// JPEG is lossy: flat colours come back within a few levels.
void ExpectNear(const CBitmapIO& picture, int x, int y, int r, int g, int b, int a)
{
    // An ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_FALSE(picture.IsEmpty());
    const std::uint8_t* p = picture.GetPixels() + (static_cast<std::size_t>(y) * picture.GetWidth() + x) * 4;
    EXPECT_LE(std::abs(p[0] - r), 3) << "red at " << x << ", " << y << ": expected " << r << ", got " << int(p[0]);
    EXPECT_LE(std::abs(p[1] - g), 3) << "green: expected " << g << ", got " << int(p[1]);
    EXPECT_LE(std::abs(p[2] - b), 3) << "blue: expected " << b << ", got " << int(p[2]);
    // Alpha is not coded in JPEG; it comes from the default alpha, so it must match exactly.
    EXPECT_EQ(p[3], a);
}

TEST(JpegReader, DecodesColourGreyAndProgressivePictures)
{
    CBitmapIO picture;
    // 16 x 8 colour with default alpha 150, checked at two opposite corners.
    ASSERT_TRUE(Load(picture, EncodeJpeg(16, 8, 3, Solid(16, 8, 3, {200, 100, 50})), 150)) << picture.GetError();
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(picture.GetHeight(), 8);
    ExpectNear(picture, 0, 0, 200, 100, 50, 150);
    ExpectNear(picture, 15, 7, 200, 100, 50, 150);

    // 5 x 3 grey, not a whole number of 8 x 8 blocks. Grey spreads to equal red, green and blue,
    // and alpha falls back to 255.
    ASSERT_TRUE(Load(picture, EncodeJpeg(5, 3, 1, Solid(5, 3, 1, {90})))) << picture.GetError();
    EXPECT_EQ(picture.GetWidth(), 5);
    ExpectNear(picture, 4, 2, 90, 90, 90, 255);

    ASSERT_TRUE(Load(picture, EncodeJpeg(32, 32, 3, Solid(32, 32, 3, {10, 220, 30}), true))) << picture.GetError();
    ExpectNear(picture, 31, 31, 10, 220, 30, 255);
}

// Component 1 of the mask is green (160), which must land in alpha, while the first picture's
// colour {1, 2, 3} stays within the lossy tolerance.
TEST(JpegReader, AlphaOnlyLoadTakesTheChosenComponent)
{
    CBitmapIO picture;
    ASSERT_TRUE(Load(picture, EncodeJpeg(8, 8, 3, Solid(8, 8, 3, {1, 2, 3}))));
    const Bytes mask = EncodeJpeg(8, 8, 3, Solid(8, 8, 3, {30, 160, 240}));
    ASSERT_TRUE(picture.LoadFromMemory(mask.data(), static_cast<long>(mask.size()), 255, true, 1));
    const std::uint8_t* p = picture.GetPixels();
    EXPECT_LE(std::abs(p[3] - 160), 3) << "alpha from the green component, got " << int(p[3]);
    EXPECT_LE(p[0], 4) << "the colour stays";

    // Only components 0 to 2 exist.
    EXPECT_FALSE(picture.LoadFromMemory(mask.data(), static_cast<long>(mask.size()), 255, true, 3));
    EXPECT_TRUE(picture.IsEmpty());
}

TEST(JpegReader, OnlyJfifFilesAreRecognised)
{
    // In a libjpeg file, byte 3 is the code of the APP0 (JFIF) marker right after SOI. Turning it
    // into APP1 must make the file unrecognised.
    Bytes exif = EncodeJpeg(8, 8, 3, Solid(8, 8, 3, {1, 2, 3}));
    ASSERT_EQ(exif[3], 0xE0);
    exif[3] = 0xE1;
    CBitmapIO picture;
    EXPECT_FALSE(Load(picture, exif));
    EXPECT_EQ(picture.GetError(), "unknown picture format");
}

// A picture with detail in every block, so every block has scan data.
Bytes Detailed(int width, int height, int components)
{
    // Each value mixes x, y and the component, and the XOR with x * y keeps blocks from being
    // flat; the cast wraps it mod 256. For example x = 1, y = 2, c = 0 gives (7 + 26) ^ 2 = 35.
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + c * 50) ^ (x * y)));
    return pixels;
}

// Where each marker of a JPEG file stands (its 0xFF), with its code: the
// headers are walked by their lengths, scan data is searched for restart
// markers and for the marker after the scan.
std::vector<std::pair<std::size_t, int>> Markers(const Bytes& jpeg)
{
    // Starts at SOI and stops at the first header position that does not hold 0xFF.
    std::vector<std::pair<std::size_t, int>> markers;
    std::size_t at = 0;
    while (at + 1 < jpeg.size() && jpeg[at] == 0xFF) {
        const int code = jpeg[at + 1];
        markers.emplace_back(at, code);
        // SOI and EOI have no length field.
        if (code == 0xD8 || code == 0xD9) {
            at += 2;
            continue;
        }
        // Both length bytes must be present before they are read.
        if (at + 3 >= jpeg.size())
            break;
        // The big-endian length counts its own two bytes but not the marker, hence 2 + length.
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (code != 0xDA)
            continue;
        // After SOS, FF 00 is a stuffed data byte and FF D0 to D7 are restart markers, which are
        // recorded before the search goes on. Any other marker ends the scan and is recorded by
        // the outer loop.
        for (; at + 1 < jpeg.size(); ++at) {
            if (jpeg[at] != 0xFF || jpeg[at + 1] == 0)
                continue;
            if (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)
                break;
            markers.emplace_back(at, jpeg[at + 1]);
        }
    }
    return markers;
}

// The offset of the n-th segment with `code` (n from 0); the file size when
// there is none.
std::size_t MarkerAt(const Bytes& jpeg, int code, int n = 0)
{
    // `n-- == 0` counts down over matches, so n = 1 returns the second segment with `code`.
    for (const auto& [offset, found] : Markers(jpeg))
        if (found == code && n-- == 0)
            return offset;
    return jpeg.size();
}

Bytes Cut(const Bytes& bytes, std::size_t length, bool end_marker)
{
    // `length` must not exceed the size of `bytes`. With `end_marker`, FF D9 is added after the
    // cut.
    Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    if (end_marker)
        Append(out, {0xFF, 0xD9});
    return out;
}

// Three sequential scans, one component each, over the full spectral range 0 to 63 with no
// successive approximation.
const std::vector<jpeg_scan_info> kComponentScans = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0},
                                                     {1, {2}, 0, 63, 0, 0}};

TEST(JpegReader, AFileLackingOnlyItsEndMarkerLoadsWhole)
{
    const struct {
        const char* name;
        Bytes jpeg;
    } cases[] = {
        {"baseline colour", EncodeJpeg(40, 24, 3, Detailed(40, 24, 3))},
        {"grey", EncodeJpeg(33, 17, 1, Detailed(33, 17, 1))},
        {"progressive", EncodeJpeg(40, 24, 3, Detailed(40, 24, 3), true)},
        {"a scan per component", EncodeJpeg(24, 16, 3, Detailed(24, 16, 3), false, kComponentScans)},
        {"restart markers", EncodeJpeg(40, 24, 3, Detailed(40, 24, 3), false, {}, 1)},
    };
    for (const auto& c : cases) {
        // The end marker must be the file's last two bytes, so cutting 1 or 2 bytes removes part
        // or all of it and nothing else.
        ASSERT_EQ(MarkerAt(c.jpeg, 0xD9), c.jpeg.size() - 2) << c.name;
        CBitmapIO whole;
        ASSERT_TRUE(Load(whole, c.jpeg)) << c.name << ": " << whole.GetError();
        // Byte count of the 4-byte-per-pixel buffer compared by memcmp.
        const std::size_t bytes = static_cast<std::size_t>(whole.GetWidth()) * whole.GetHeight() * 4;
        for (std::size_t missing : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", the last " + std::to_string(missing) + " bytes missing");
            CBitmapIO picture;
            // Cutting 1 byte leaves a lone FF; cutting 2 leaves no end marker at all. Both must
            // decode exactly like the whole file.
            ASSERT_TRUE(Load(picture, Cut(c.jpeg, c.jpeg.size() - missing, false))) << picture.GetError();
            ASSERT_EQ(picture.GetWidth(), whole.GetWidth());
            ASSERT_EQ(picture.GetHeight(), whole.GetHeight());
            EXPECT_EQ(std::memcmp(picture.GetPixels(), whole.GetPixels(), bytes), 0);
        }
    }
}

// Scan data that stops early, at an end marker or at the end of the file,
// would leave libjpeg inventing the rest of the picture.
TEST(JpegReader, ScanDataEndingBeforeThePictureIsRefused)
{
    const Bytes baseline = EncodeJpeg(64, 64, 3, Detailed(64, 64, 3));
    const Bytes progressive = EncodeJpeg(64, 64, 3, Detailed(64, 64, 3), true);
    const Bytes per_component = EncodeJpeg(64, 64, 3, Detailed(64, 64, 3), false, kComponentScans);
    const Bytes restarts = EncodeJpeg(64, 64, 3, Detailed(64, 64, 3), false, {}, 2);
    // Halfway between the first and the second SOS, i.e. inside the first scan's data.
    const auto middle_of_first_scan = [](const Bytes& jpeg) {
        return (MarkerAt(jpeg, 0xDA) + MarkerAt(jpeg, 0xDA, 1)) / 2;
    };
    // A small picture whose frame header claims 4096 x 4096: its scan data
    // covers a few blocks, then its own end marker comes.
    Bytes enlarged = EncodeJpeg(16, 16, 3, Detailed(16, 16, 3));
    // After FF C0 come the length (2 bytes), the precision (1), then the height and the width as
    // big-endian 16-bit values. Writing 10 00 into both sets them to 4096.
    const std::size_t frame = MarkerAt(enlarged, 0xC0);
    // MarkerAt returns the file size when no SOF0 exists.
    ASSERT_LT(frame, enlarged.size());
    enlarged[frame + 5] = enlarged[frame + 7] = 0x10;
    enlarged[frame + 6] = enlarged[frame + 8] = 0x00;

    const struct {
        const char* name;
        Bytes jpeg;
    } cases[] = {
        {"baseline cut in its scan, end marker", Cut(baseline, (MarkerAt(baseline, 0xDA) + baseline.size()) / 2, true)},
        {"baseline cut in its scan", Cut(baseline, (MarkerAt(baseline, 0xDA) + baseline.size()) / 2, false)},
        {"baseline cut 3 bytes before its end marker", Cut(baseline, baseline.size() - 5, true)},
        {"progressive cut in its first scan", Cut(progressive, middle_of_first_scan(progressive), true)},
        {"progressive cut between scans", Cut(progressive, MarkerAt(progressive, 0xDA, 1), false)},
        {"one scan of three components", Cut(per_component, MarkerAt(per_component, 0xDA, 1), true)},
        {"two scans of three components", Cut(per_component, MarkerAt(per_component, 0xDA, 2), true)},
        {"restart intervals cut at a restart marker", Cut(restarts, MarkerAt(restarts, 0xD3), true)},
        {"frame header enlarged to 4096 x 4096", enlarged},
    };
    // Every case must fail with exactly this message and leave no picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.jpeg, "jpg: truncated data");
    }

    // A progressive file whose end marker comes between its scans has every
    // block, coarser: that loads.
    CBitmapIO coarse;
    EXPECT_TRUE(Load(coarse, Cut(progressive, MarkerAt(progressive, 0xDA, 1), true))) << coarse.GetError();
}

TEST(Jpeg2000Reader, DecodesColourAndGreyLosslessly)
{
    // Component c, sample i holds c * 80 + i * 3. Pixel (0, 0) is 0, 80, 160, which reads 00 50
    // a0. Pixel (3, 2) is sample 11, i.e. 33, 113, 193, which reads 21 71 c1. Alpha 66 is 42.
    Bytes planar;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 12; ++i)
            planar.push_back(static_cast<std::uint8_t>(c * 80 + i * 3));
    const Bytes colour = EncodeJp2(4, 3, 3, planar);
    ASSERT_FALSE(colour.empty());
    CBitmapIO picture;
    ASSERT_TRUE(Load(picture, colour, 66)) << picture.GetError();
    EXPECT_EQ(picture.GetWidth(), 4);
    EXPECT_EQ(picture.GetHeight(), 3);
    EXPECT_EQ(Px(picture, 0, 0), "0050a042");
    EXPECT_EQ(Px(picture, 3, 2), "2171c142");

    // Sample 3 of the 2 x 2 grey plane is 250, i.e. fa.
    const Bytes grey = EncodeJp2(2, 2, 1, {0, 50, 100, 250});
    ASSERT_TRUE(Load(picture, grey)) << picture.GetError();
    EXPECT_EQ(Px(picture, 1, 1), "fafafaff");

    // Any count but three reads component 0 as grey.
    Bytes four(4 * 4, 0);
    four[0] = 77;
    four[4] = 200;
    ASSERT_TRUE(Load(picture, EncodeJp2(2, 2, 4, four))) << picture.GetError();
    EXPECT_EQ(Px(picture, 0, 0), "4d4d4dff");
}

} // namespace
