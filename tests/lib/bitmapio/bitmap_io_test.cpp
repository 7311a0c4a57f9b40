// Format detection, the memory byte source, and hostile input across all
// readers.
#include "decoder_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

using namespace fixtures;

namespace {

// One small valid picture of each format and kind.
std::vector<std::pair<std::string, Bytes>> Samples()
{
    Bytes rgb;
    for (int i = 0; i < 8 * 8 * 3; ++i)
        rgb.push_back(static_cast<std::uint8_t>(i * 7));
    PngSpec png;
    png.width = png.height = 8;
    png.rows = rgb;
    PngSpec palette;
    palette.width = 4;
    palette.height = 2;
    palette.colour_type = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0, 1, 2, 1, 2, 1, 0, 0};
    palette.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    palette.transparency = {0, 128};

    TgaSpec tga{10, 4, 2, 24, 0x20, {}, 0, 0, {}, {0x83, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6}};
    TgaSpec mapped{1, 2, 1, 8, 0x20, {}, 2, 24, {1, 2, 3, 4, 5, 6}, {0, 1}};

    DdsSpec dxt5;
    dxt5.four_cc = "DXT5";
    dxt5.width = 6;
    dxt5.height = 5;
    dxt5.data.assign(4 * 16, 0x5A);
    DdsSpec dxt1;
    dxt1.data.assign(8, 0xA5);

    PsdSpec psd;
    psd.channels = 4;
    psd.width = 3;
    psd.height = 2;
    psd.compression = 1;
    psd.data.assign(16, 0);
    Append(psd.data, {2, 1, 2, 3, 0xEC, 9}); // 3 literal values, then 21 repeated
    PsdSpec cmyk;
    cmyk.mode = 4;
    cmyk.channels = 4;
    cmyk.data = {1, 2, 3, 4};

    Bytes grey(6 * 6, 100);
    return {
        {"png", EncodePng(png)},
        {"png palette", EncodePng(palette)},
        {"jpeg", EncodeJpeg(8, 8, 3, rgb)},
        {"jpeg progressive", EncodeJpeg(8, 8, 3, rgb, true)},
        {"jp2", EncodeJp2(6, 6, 1, grey)},
        {"tga", EncodeTga(tga)},
        {"tga mapped", EncodeTga(mapped)},
        {"dds dxt5", EncodeDds(dxt5)},
        {"dds dxt1", EncodeDds(dxt1)},
        {"psd", EncodePsd(psd)},
        {"psd cmyk", EncodePsd(cmyk)},
    };
}

TEST(BitmapIO, SamplesDecode)
{
    for (const auto& [name, bytes] : Samples()) {
        SCOPED_TRACE(name);
        CBitmapIO picture;
        EXPECT_TRUE(Load(picture, bytes)) << picture.GetError();
        EXPECT_TRUE(picture.GetError().empty());
    }
}

TEST(BitmapIO, DetectsFormatsByContent)
{
    const std::pair<const char*, int> expected[] = {
        {"png", CBitmapIO::FORMAT_PNG}, {"png palette", CBitmapIO::FORMAT_PNG}, {"jpeg", CBitmapIO::FORMAT_JPG},
        {"jpeg progressive", CBitmapIO::FORMAT_JPG}, {"jp2", CBitmapIO::FORMAT_J2K}, {"tga", CBitmapIO::FORMAT_TGA},
        {"tga mapped", CBitmapIO::FORMAT_TGA}, {"dds dxt5", CBitmapIO::FORMAT_DDS}, {"dds dxt1", CBitmapIO::FORMAT_DDS},
        {"psd", CBitmapIO::FORMAT_PSD}, {"psd cmyk", CBitmapIO::FORMAT_PSD},
    };
    const auto samples = Samples();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        CBitmapIO::CMemoryFile file(samples[i].second.data(), static_cast<long>(samples[i].second.size()));
        file.Seek(0, 0);
        EXPECT_EQ(CBitmapIO::DetectFormat(file), expected[i].second) << expected[i].first;
        EXPECT_EQ(file.Tell(), 0) << "detection keeps the position";
    }
    EXPECT_STREQ(CBitmapIO::GetFormatName(CBitmapIO::FORMAT_J2K), "j2k");
    EXPECT_STREQ(CBitmapIO::GetFormatName(CBitmapIO::FORMAT_PSD), "psd");
    EXPECT_STREQ(CBitmapIO::GetFormatName(42), "");
}

TEST(BitmapIO, UndetectedDataLeavesThePictureAsItWas)
{
    CBitmapIO picture;
    ASSERT_TRUE(Load(picture, Samples()[0].second));
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"a PNG signature of 4 bytes", {0x89, 'P', 'N', 'G'}},
        {"7 bytes", {'D', 'D', 'S', ' ', 0, 0, 0}},
        {"text", Bytes(40, 'x')},
        {"TGA header with depth 12", EncodeTga(TgaSpec{2, 1, 1, 12, 0, {}, 0, 0, {}, {1, 2}})},
        {"TGA header with height 0", EncodeTga(TgaSpec{2, 1, 0, 24, 0, {}, 0, 0, {}, {1, 2, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(picture, c.bytes));
        EXPECT_EQ(picture.GetError(), "unknown picture format");
        EXPECT_EQ(picture.GetWidth(), 8);
        EXPECT_FALSE(picture.IsEmpty());
    }
}

// Every prefix of every sample is refused cleanly: false, a reason, no
// picture.  (Run under the sanitizers, this also shows that nothing reads
// outside its buffers.)
TEST(BitmapIO, TruncatedPicturesAreRefused)
{
    for (const auto& [name, bytes] : Samples()) {
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // A JPEG that only lacks (part of) its end marker loads whole.
            if (name.rfind("jpeg", 0) == 0 && length + 2 >= bytes.size())
                continue;
            CBitmapIO picture;
            const bool loaded = picture.LoadFromMemory(bytes.data(), static_cast<long>(length));
            EXPECT_FALSE(loaded) << name << " cut to " << length << " of " << bytes.size() << " bytes";
            EXPECT_TRUE(picture.IsEmpty());
            EXPECT_FALSE(picture.GetError().empty());
        }
    }
}

// Corrupted copies never crash; whatever the result, the picture agrees with it.
TEST(BitmapIO, CorruptedPicturesLeaveAConsistentPicture)
{
    std::mt19937 random(12345);
    for (const auto& [name, bytes] : Samples()) {
        for (int round = 0; round < 300; ++round) {
            Bytes copy = bytes;
            const int flips = 1 + round % 4;
            for (int f = 0; f < flips; ++f)
                copy[random() % copy.size()] = static_cast<std::uint8_t>(random());
            CBitmapIO picture;
            if (Load(picture, copy)) {
                EXPECT_FALSE(picture.IsEmpty()) << name;
                EXPECT_GT(picture.GetWidth(), 0) << name;
            } else {
                EXPECT_FALSE(picture.GetError().empty()) << name;
            }
        }
    }
}

// Replaces the width and height of a PNG's header and mends its CRC.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height)
{
    Bytes size;
    PutBe32(size, width);
    PutBe32(size, height);
    std::copy(size.begin(), size.end(), png.begin() + 16);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    Bytes crc_bytes;
    PutBe32(crc_bytes, crc);
    std::copy(crc_bytes.begin(), crc_bytes.end(), png.begin() + 29);
    return png;
}

TEST(BitmapIO, AbsurdDimensionsAreRefusedBeforeDecoding)
{
    PngSpec small;
    small.rows = {1, 2, 3};
    const Bytes png = EncodePng(small);
    Bytes jpeg = EncodeJpeg(8, 8, 1, Bytes(64, 9));
    // The frame header's height and width follow its marker, length and precision.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
            break;
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"PNG 100000 x 1", WithPngSize(png, 100000, 1)},
        {"PNG 30000 x 30000", WithPngSize(png, 30000, 30000)},
        {"JPEG 65535 x 65535", jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapIO picture;
        EXPECT_FALSE(Load(picture, c.bytes));
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_FALSE(picture.GetError().empty());
    }
}

TEST(MemoryFile, ReadsSeeksAndGrowsOnWrite)
{
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    CBitmapIO::CMemoryFile file(data, 5);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_EQ(file.Read(buffer, 8), 2) << "a read stops at the end";
    EXPECT_EQ(buffer[1], 5);
    EXPECT_EQ(file.Read(buffer, 8), 0);
    EXPECT_EQ(file.Seek(1, 0), 1);
    EXPECT_EQ(file.Seek(2, 1), 3);
    EXPECT_EQ(file.Seek(-100, 2), 5) << "origin 2 ignores the offset";
    EXPECT_EQ(file.Seek(0, 7), 5) << "an unknown origin keeps the position";
    EXPECT_EQ(file.Seek(100, 0), 100);
    EXPECT_EQ(file.Read(buffer, 8), 0);

    // Writing copies the caller's bytes first and never touches them.
    file.Seek(4, 0);
    const std::uint8_t more[300] = {9};
    EXPECT_EQ(file.Write(more, 300), 300);
    EXPECT_EQ(file.GetSize(), 304);
    EXPECT_EQ(data[4], 5);
    file.Seek(3, 0);
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], 9);
}

} // namespace
