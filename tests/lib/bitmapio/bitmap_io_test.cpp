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
    // 8 x 8 pixels of 3 bytes each make 192 bytes. The cast wraps i * 7 modulo 256.
    Bytes rgb;
    for (int i = 0; i < 8 * 8 * 3; ++i)
        rgb.push_back(static_cast<std::uint8_t>(i * 7));
    PngSpec png;
    png.width = png.height = 8;
    png.rows = rgb;
    // 4 x 2 with 8 index bytes. The nine palette bytes are three RGB entries, and the two
    // transparency values cover the first two entries, as PNG's tRNS chunk does.
    PngSpec palette;
    palette.width = 4;
    palette.height = 2;
    palette.colour_type = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0, 1, 2, 1, 2, 1, 0, 0};
    palette.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    palette.transparency = {0, 128};

    // Fields go in TgaSpec's order. As the depth-12 and height-0 cases below show, the second to
    // fourth are width, height and bits per pixel, so tga is 4 x 2 at 24 bits and mapped is 2 x 1
    // at 8 bits.
    TgaSpec tga{10, 4, 2, 24, 0x20, {}, 0, 0, {}, {0x83, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6}};
    TgaSpec mapped{1, 2, 1, 8, 0x20, {}, 2, 24, {1, 2, 3, 4, 5, 6}, {0, 1}};

    // 6 x 5 needs 2 x 2 blocks of 4 x 4 pixels, and a DXT5 block takes 16 bytes, hence 4 * 16.
    // dxt1 keeps DdsSpec's default size and gets one 8-byte block.
    DdsSpec dxt5;
    dxt5.four_cc = "DXT5";
    dxt5.width = 6;
    dxt5.height = 5;
    dxt5.data.assign(4 * 16, 0x5A);
    DdsSpec dxt1;
    dxt1.data.assign(8, 0xA5);

    // PSD's RLE data begins with a 2-byte count per row per channel: 4 channels x 2 rows x 2 bytes
    // = 16. The runs then give 3 + 21 = 24 values, which is 4 channels x 3 x 2 pixels.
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

    // A 6 x 6 single-channel grey picture of value 100 for the JPEG 2000 sample.
    Bytes grey(6 * 6, 100);
    // Order matters: DetectsFormatsByContent matches its expected table to this list by index, and
    // other tests take element 0 as the plain 8 x 8 PNG.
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
        // Success alone is not enough; the error text must also be left empty.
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
        // Each sample is checked twice: for the format detected and for the position staying at 0
        // afterwards.
        CBitmapIO::CMemoryFile file(samples[i].second.data(), static_cast<long>(samples[i].second.size()));
        file.Seek(0, 0);
        EXPECT_EQ(CBitmapIO::DetectFormat(file), expected[i].second) << expected[i].first;
        EXPECT_EQ(file.Tell(), 0) << "detection keeps the position";
    }
    EXPECT_STREQ(CBitmapIO::GetFormatName(CBitmapIO::FORMAT_J2K), "j2k");
    EXPECT_STREQ(CBitmapIO::GetFormatName(CBitmapIO::FORMAT_PSD), "psd");
    // 42 is not a format constant, so its name is the empty string.
    EXPECT_STREQ(CBitmapIO::GetFormatName(42), "");
}

TEST(BitmapIO, UndetectedDataLeavesThePictureAsItWas)
{
    CBitmapIO picture;
    // An 8 x 8 picture is loaded first, so each refused case can check that width 8 and the pixels
    // stay put.
    ASSERT_TRUE(Load(picture, Samples()[0].second));
    // Every case is either too short to hold a signature or a header that detection rejects, such
    // as a TGA depth of 12 or a height of 0.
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
        // The message is the generic one because no reader was chosen.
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
        // length stops one short of the full size, so every proper prefix is tried, including the
        // empty one. For a JPEG of N bytes, lengths N - 2 and N - 1 are skipped; a 300-byte JPEG
        // is tried only from 0 to 297.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // A JPEG that only lacks (part of) its end marker loads whole.
            if (name.rfind("jpeg", 0) == 0 && length + 2 >= bytes.size())
                continue;
            CBitmapIO picture;
            // Here the length, not the vector's size, bounds what the reader is given.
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
    // The fixed seed makes every run produce the same corruptions, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (const auto& [name, bytes] : Samples()) {
        for (int round = 0; round < 300; ++round) {
            Bytes copy = bytes;
            // Rounds cycle through 1 to 4 replaced bytes. A random byte may equal the old one, so
            // some copies are unchanged.
            const int flips = 1 + round % 4;
            for (int f = 0; f < flips; ++f)
                copy[random() % copy.size()] = static_cast<std::uint8_t>(random());
            CBitmapIO picture;
            // Both outcomes are allowed; only the agreement between the result and the picture's
            // state is checked.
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
    // After the 8-byte signature come IHDR's length and type, so the big-endian width sits at
    // offset 16 and the height at 20.
    Bytes size;
    PutBe32(size, width);
    PutBe32(size, height);
    std::copy(size.begin(), size.end(), png.begin() + 16);
    // The CRC covers the 4-byte chunk type and 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 12 + 17 = 29.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    Bytes crc_bytes;
    PutBe32(crc_bytes, crc);
    std::copy(crc_bytes.begin(), crc_bytes.end(), png.begin() + 29);
    return png;
}

TEST(BitmapIO, AbsurdDimensionsAreRefusedBeforeDecoding)
{
    // Only rows are set, so the other fields keep PngSpec's defaults until WithPngSize overwrites
    // the size.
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
    // Each size must be refused from the header alone: 30000 x 30000 at 4 bytes a pixel would need
    // 3.6 billion bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes);
    }
}

// Memory of a caller's, as a texture's pixel copy is: rows `gap` bytes
// further apart than the picture is wide, pixel bytes zero, every other byte
// a canary that no reader may touch.
class PaddedDestination : public CBitmapIO::CDestination {
public:
    // Every byte that is not a pixel of a row holds this value.
    static constexpr std::uint8_t kCanary = 0xA7;

    explicit PaddedDestination(std::size_t gap, bool refuse = false) : gap_(gap), refuse_(refuse) {}

    std::uint8_t* Allocate(int width, int height, std::size_t& stride) override
    {
        // Counted before the refusal check, so a refused call still shows that the load asked
        // exactly once.
        ++calls;
        if (refuse_)
            return nullptr;
        width_ = width;
        // For example, width 8 with gap 12 gives a stride of 44.
        stride = static_cast<std::size_t>(width) * 4 + gap_;
        // 16 spare canary bytes follow the last row, so writes past the final row's end show up.
        memory.assign(stride * static_cast<std::size_t>(height) + 16, kCanary);
        for (int y = 0; y < height; ++y)
            std::fill_n(memory.begin() + static_cast<std::ptrdiff_t>(stride * y), width * 4, 0);
        return memory.data();
    }

    // Whether every byte outside the picture's rows still holds the canary.
    bool CanariesIntact(std::size_t stride) const
    {
        // A byte is outside when its column is past width * 4, or when its stride-long row does
        // not fit whole in memory, which is the 16-byte tail. With width 2, stride 20 and height
        // 2, memory holds 56 bytes; byte 45 has column 5, but its row would end at 60, so it
        // counts as outside.
        for (std::size_t i = 0; i < memory.size(); ++i)
            if (i % stride >= static_cast<std::size_t>(width_) * 4 || i / stride * stride + stride > memory.size())
                if (memory[i] != kCanary)
                    return false;
        return true;
    }

    // Public so tests can check that the picture's pixels point into it.
    std::vector<std::uint8_t> memory;
    int calls = 0;

private:
    std::size_t gap_;
    bool refuse_;
    int width_ = 0;
};

// Every reader decodes into a caller's memory with its row length and the
// bytes of a pixel in blue, green, red, alpha order, giving the pixels it
// gives in its own memory.
TEST(BitmapIO, DecodesIntoACallersMemoryInEitherByteOrder)
{
    auto samples = Samples();
    Bytes grey_alpha_rows, rgba_rows;
    for (int i = 0; i < 3 * 2; ++i) {
        Append(grey_alpha_rows, {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i * 30)});
        Append(rgba_rows, {static_cast<std::uint8_t>(i * 9), static_cast<std::uint8_t>(i * 30),
                           static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(i * 40)});
    }
    // Fields in PngSpec's order: width, height, colour type, bit depth, interlace, rows. rgba is
    // the interlaced one.
    PngSpec grey_alpha{3, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, grey_alpha_rows, {}, {}};
    PngSpec rgba{3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, rgba_rows, {}, {}};
    PngSpec grey{6, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 50, 100, 150, 200, 250}, {}, {}};
    const DdsSpec argb{0x1007, 2, 2, 0, 0, 0x41, "", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x1000, 0,
                       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    DdsSpec dxt2;
    dxt2.four_cc = "DXT2";
    dxt2.data = {0x88, 0x88, 0x44, 0x44, 0xFF, 0xFF, 0, 0, 0x1F, 0xF8, 0xE0, 0x07, 0xE4, 0, 0, 0};
    PsdSpec grey_psd;
    grey_psd.mode = 1;
    grey_psd.channels = 1;
    grey_psd.width = 3;
    grey_psd.data = {10, 20, 30};
    PsdSpec rgb_psd;
    rgb_psd.width = 2;
    rgb_psd.data = {1, 2, 3, 4, 5, 6};
    // Three planes of 12 values for the 4 x 3 colour JPEG 2000 picture, each plane offset by 80.
    Bytes planar;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 12; ++i)
            planar.push_back(static_cast<std::uint8_t>(c * 80 + i * 3));
    samples.insert(samples.end(), {
                                      {"png grey and alpha", EncodePng(grey_alpha)},
                                      {"png colour and alpha, interlaced", EncodePng(rgba)},
                                      {"png grey", EncodePng(grey)},
                                      {"jpeg grey", EncodeJpeg(5, 3, 1, Bytes(15, 90))},
                                      {"jp2 colour", EncodeJp2(4, 3, 3, planar)},
                                      {"tga 16-bit", EncodeTga(TgaSpec{2, 2, 1, 16, 0x20, {}, 0, 0, {}, {0x1F, 0x7C, 0xE0, 0x03}})},
                                      {"tga 32-bit", EncodeTga(TgaSpec{2, 1, 1, 32, 0x28, {}, 0, 0, {}, {1, 2, 3, 4}})},
                                      {"dds 32-bit with alpha", EncodeDds(argb)},
                                      {"dds dxt2", EncodeDds(dxt2)},
                                      {"psd grey", EncodePsd(grey_psd)},
                                      {"psd colour", EncodePsd(rgb_psd)},
                                  });
    for (const auto& [name, bytes] : samples) {
        CBitmapIO own;
        // The picture decoded into its own memory is the reference, and its rows must be packed at
        // exactly width * 4.
        ASSERT_TRUE(Load(own, bytes)) << name << ": " << own.GetError();
        ASSERT_EQ(own.GetStride(), static_cast<std::size_t>(own.GetWidth()) * 4) << name;
        for (const auto order : {CBitmapIO::ORDER_RGBA, CBitmapIO::ORDER_BGRA}) {
            SCOPED_TRACE(name + (order == CBitmapIO::ORDER_BGRA ? " into BGRA" : " into RGBA"));
            // A gap of 12 makes the stride differ from width * 4, so a reader that assumes packed
            // rows writes into the canaries.
            PaddedDestination destination(12);
            CBitmapIO picture;
            picture.SetDestination(&destination, order);
            ASSERT_TRUE(Load(picture, bytes)) << picture.GetError();
            EXPECT_EQ(destination.calls, 1);
            ASSERT_EQ(picture.GetPixels(), destination.memory.data());
            ASSERT_EQ(picture.GetWidth(), own.GetWidth());
            ASSERT_EQ(picture.GetHeight(), own.GetHeight());
            const std::size_t stride = picture.GetStride();
            ASSERT_EQ(stride, static_cast<std::size_t>(own.GetWidth()) * 4 + 12);
            const int swap = order == CBitmapIO::ORDER_BGRA ? 2 : 0;
            // Mismatched bytes are summed over the whole picture rather than reported one by one.
            int wrong = 0;
            for (int y = 0; y < own.GetHeight(); ++y) {
                for (int x = 0; x < own.GetWidth(); ++x) {
                    const std::uint8_t* expected = own.GetPixels() + own.GetStride() * y + x * 4;
                    const std::uint8_t* got = picture.GetPixels() + stride * y + x * 4;
                    // In BGRA, c ^ 2 swaps byte 0 with byte 2, while green (1) and alpha (3) keep
                    // their places.
                    for (int c = 0; c < 4; ++c)
                        wrong += got[c == 1 || c == 3 ? c : c ^ swap] != expected[c];
                }
            }
            EXPECT_EQ(wrong, 0) << "bytes unlike the picture decoded into its own memory";
            EXPECT_TRUE(destination.CanariesIntact(stride)) << "bytes written outside the picture's rows";

            // Clearing forgets the caller's memory without freeing it.
            picture.Clear();
            EXPECT_TRUE(picture.IsEmpty());
            // After Clear the stride also drops back to 0.
            EXPECT_EQ(picture.GetStride(), 0u);
        }
    }
}

TEST(BitmapIO, ADestinationWithoutMemoryFailsTheLoad)
{
    // With refuse set the gap plays no part, because Allocate returns before using it.
    PaddedDestination refusing(0, true);
    CBitmapIO picture;
    picture.SetDestination(&refusing);
    EXPECT_FALSE(Load(picture, Samples()[0].second));
    EXPECT_EQ(refusing.calls, 1);
    EXPECT_TRUE(picture.IsEmpty());
    // The error carries the reader's name as a prefix.
    EXPECT_EQ(picture.GetError(), "png: out of memory");

    // Back to the picture's own memory.
    picture.SetDestination(nullptr);
    // With a null destination the picture allocates for itself again, so the refusing
    // destination's count stays at 1.
    EXPECT_TRUE(Load(picture, Samples()[0].second)) << picture.GetError();
    EXPECT_EQ(refusing.calls, 1);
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
    // Origin 0 is absolute and origin 1 is relative: 1, then + 2, gives 3.
    EXPECT_EQ(file.Seek(1, 0), 1);
    EXPECT_EQ(file.Seek(2, 1), 3);
    EXPECT_EQ(file.Seek(-100, 2), 5) << "origin 2 ignores the offset";
    EXPECT_EQ(file.Seek(0, 7), 5) << "an unknown origin keeps the position";
    // Seeking past the end is allowed; reads there return 0 bytes.
    EXPECT_EQ(file.Seek(100, 0), 100);
    EXPECT_EQ(file.Read(buffer, 8), 0);

    // Writing copies the caller's bytes first and never touches them.
    file.Seek(4, 0);
    // Only the first byte is 9 and the rest are zero. Writing 300 bytes at 4 makes the size 304,
    // while the caller's data[4] stays 5. Reading from 3 then gives the copy's 4 and the written
    // 9.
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
