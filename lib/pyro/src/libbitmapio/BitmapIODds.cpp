// DDS reader: the top mip level of uncompressed (bit-mask) and DXT1 to DXT5
// (S3 texture compression) surfaces, volumes included.  Other compressions
// are refused.
#include "libbitmapio/BitmapIOReaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace bitmapio {

namespace {

// Decodes a DDS picture: ReadDds reads the 128-byte header, picks a Kind from the pixel-format
// flags and FourCC, sizes the pixel data and checks it against what the file holds, then reads it
// and allocates the picture. Bit-mask pixels go through DecodeUncompressed, which scales each
// Channel to a byte. Block data goes through DecodeBlocks, built on BlockColours and AlphaLevels,
// and DXT2 and DXT4 then pass through Unpremultiply.
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagLinearSize = 0x80000;
constexpr std::uint32_t kPixelAlpha = 0x1;
constexpr std::uint32_t kPixelFourCc = 0x4;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCaps2Volume = 0x200000;

enum class Kind { uncompressed, uncompressed_alpha, dxt1, dxt3, dxt5, undecodable };

// Packs four characters little-endian, the first in the low byte, so the result compares directly
// with the FourCC that Le32 reads at header byte 84.
constexpr std::uint32_t FourCc(const char (&code)[5])
{
    return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
           static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// Expands a 5-6-5 colour by shifting each field to the top of a byte without filling the low bits:
// 0xFFFF gives 248, 252, 248.
Rgba From565(unsigned colour)
{
    Rgba c;
    c.r = static_cast<int>((colour >> 11) & 0x1F) << 3;
    c.g = static_cast<int>((colour >> 5) & 0x3F) << 2;
    c.b = static_cast<int>(colour & 0x1F) << 3;
    return c;
}

// The four colours of a colour block; the DXT1 rule for colour 0 <= colour 1
// only for DXT1.
void BlockColours(const std::uint8_t* block, bool dxt1, Rgba (&colours)[4])
{
    const unsigned c0 = Le16(block);
    const unsigned c1 = Le16(block + 2);
    colours[0] = From565(c0);
    colours[1] = From565(c1);
    Rgba& c2 = colours[2];
    Rgba& c3 = colours[3];
    // Four-colour mode, always used for DXT3 and DXT5: colours 2 and 3 lie a third and two thirds
    // of the way from colour 0 to colour 1, rounded; red 248 and 0 give 165 and 83.
    if (!dxt1 || c0 > c1) {
        c2.r = (2 * colours[0].r + colours[1].r + 1) / 3;
        c2.g = (2 * colours[0].g + colours[1].g + 1) / 3;
        c2.b = (2 * colours[0].b + colours[1].b + 1) / 3;
        c3.r = (colours[0].r + 2 * colours[1].r + 1) / 3;
        c3.g = (colours[0].g + 2 * colours[1].g + 1) / 3;
        c3.b = (colours[0].b + 2 * colours[1].b + 1) / 3;
    } else {
        // Three-colour DXT1 mode: colour 2 is the truncated midpoint, and colour 3 gets alpha 0.
        c2.r = (colours[0].r + colours[1].r) / 2;
        c2.g = (colours[0].g + colours[1].g) / 2;
        c2.b = (colours[0].b + colours[1].b) / 2;
        c3.r = (colours[0].r + 2 * colours[1].r + 1) / 3;
        c3.g = (colours[0].g + 2 * colours[1].g + 1) / 3;
        c3.b = (colours[0].b + 2 * colours[1].b + 1) / 3;
        c3.a = 0;
    }
}

// The eight alpha levels of a DXT4/DXT5 alpha block.
void AlphaLevels(const std::uint8_t* block, int (&levels)[8])
{
    const int a0 = block[0];
    const int a1 = block[1];
    levels[0] = a0;
    levels[1] = a1;
    // With a0 above a1 there are six levels between them in sevenths, rounded, so 255 and 0 give
    // 219 first; otherwise there are four levels in fifths, then a fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            levels[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i <= 4; ++i)
            levels[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        levels[6] = 0;
        levels[7] = 255;
    }
}

// Decodes one slice of 4 x 4 blocks starting at `data` into the picture;
// blocks over the right or bottom edge write only the pixels inside it.
void DecodeBlocks(const std::uint8_t* data, Kind kind, CBitmapIO& picture)
{
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    // DXT1 blocks hold only 8 colour bytes; DXT3 and DXT5 put 8 alpha bytes first, so their colour
    // block starts at byte 8.
    const int block_bytes = kind == Kind::dxt1 ? 8 : 16;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4, data += block_bytes) {
            const std::uint8_t* colour_block = kind == Kind::dxt1 ? data : data + 8;
            Rgba colours[4];
            BlockColours(colour_block, kind == Kind::dxt1, colours);
            const std::uint32_t indices = Le32(colour_block + 4);
            int levels[8] = {};
            std::uint64_t alpha_bits = 0;
            if (kind == Kind::dxt5) {
                AlphaLevels(data, levels);
                // Bytes 2 to 7 form a 48-bit little-endian number with byte 2 lowest, so the 3-bit
                // level index of pixel i sits at bit 3 i.
                for (int i = 7; i >= 2; --i)
                    alpha_bits = alpha_bits << 8 | data[i];
            }
            for (int py = 0; py < 4 && by + py < height; ++py) {
                for (int px = 0; px < 4 && bx + px < width; ++px) {
                    const int i = py * 4 + px;
                    // Pixel i = py x 4 + px takes its 2-bit colour index from bit 2 i, so the
                    // block's first row is in the lowest byte of the indices.
                    const Rgba& c = colours[(indices >> (2 * i)) & 3];
                    int alpha = c.a;
                    // DXT3 stores 4 alpha bits per pixel, low nibble first; multiplying by 17 maps
                    // 0 to 15 onto 0 to 255 exactly (15 x 17 = 255).
                    if (kind == Kind::dxt3)
                        alpha = ((data[i / 2] >> (4 * (i & 1))) & 0xF) * 17;
                    else if (kind == Kind::dxt5)
                        alpha = levels[(alpha_bits >> (3 * i)) & 7];
                    picture.Put(picture.PixelAt(bx + px, by + py), c.r, c.g, c.b, alpha);
                }
            }
        }
    }
}

// DXT2 and DXT4 hold colours multiplied by alpha: divide it out again,
// clamped, since a channel may exceed its alpha after compression.
void Unpremultiply(CBitmapIO& picture)
{
    for (int y = 0; y < picture.GetHeight(); ++y) {
        std::uint8_t* pixel = picture.Row(y);
        for (int x = 0; x < picture.GetWidth(); ++x, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha == 0)
                continue;
            // All three colour bytes are divided the same way, so the order of red and blue does
            // not matter; 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(std::min(255, (pixel[c] * 255 + alpha / 2) / alpha));
        }
    }
}

// One channel of an uncompressed pixel: the mask's bits scaled to a byte.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask == 0)
            return;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // bits counts only the run of set bits starting at shift: 0xF800 gives shift 11 and bits
        // 5.
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0)
            ++bits;
    }

    int Value(std::uint32_t pixel) const
    {
        if (mask == 0)
            return 0;
        const std::uint32_t value = (pixel & mask) >> shift;
        // Wider channels keep their top eight bits, and narrower ones move up to the top of a
        // byte: 5-bit 31 becomes 248.
        return static_cast<int>(bits > 8 ? value >> (bits - 8) : value << (8 - bits)) & 0xFF;
    }
};

void DecodeUncompressed(const std::uint8_t* data, const std::uint8_t* header, bool alpha, int bytes_per_pixel,
                        CBitmapIO& picture)
{
    const Channel red(Le32(header + 92));
    const Channel green(Le32(header + 96));
    const Channel blue(Le32(header + 100));
    const Channel alpha_channel(Le32(header + 104));
    for (int y = 0; y < picture.GetHeight(); ++y) {
        std::uint8_t* out = picture.Row(y);
        // Source rows are taken tightly packed, width x bytes_per_pixel bytes each, with no pitch
        // between them; ReadDds checks beforehand that this much data is present.
        for (int x = 0; x < picture.GetWidth(); ++x, data += bytes_per_pixel, out += 4) {
            std::uint32_t pixel = 0;
            for (int b = bytes_per_pixel - 1; b >= 0; --b)
                pixel = pixel << 8 | data[b];
            int a = 255;
            if (alpha) {
                a = alpha_channel.Value(pixel);
                // A 1-bit alpha becomes 0 or 255; 2 to 4 bits copy the high nibble into the low
                // one, so a 4-bit 15, scaled to 0xF0, becomes 0xFF.
                if (alpha_channel.bits == 1)
                    a = a != 0 ? 255 : 0;
                else if (alpha_channel.bits >= 2 && alpha_channel.bits <= 4)
                    a |= a >> 4;
            }
            picture.Put(out, red.Value(pixel), green.Value(pixel), blue.Value(pixel), a);
        }
    }
}

} // namespace

bool ReadDds(CBitmapIO& picture, CBitmapIO::CFile& file)
{
    std::uint8_t header[128];
    // The 128 bytes are a 4-byte lead, not examined here, followed by the 124-byte header; all
    // later offsets count from the start of the lead.
    if (!ReadExact(file, header, sizeof header))
        return picture.Fail("truncated header");
    std::uint32_t flags = Le32(header + 8);
    const long long height = Le32(header + 12);
    const long long width = Le32(header + 16);
    long long data_size = Le32(header + 20);
    long long depth = Le32(header + 24);
    const std::uint32_t pixel_flags = Le32(header + 80);
    const std::uint32_t four_cc = Le32(header + 84);
    const std::uint32_t bits = Le32(header + 88);
    const std::uint32_t caps = Le32(header + 108);
    const std::uint32_t caps2 = Le32(header + 112);
    if (Le32(header + 4) != 124 || Le32(header + 76) != 32 || width == 0 || height == 0)
        return picture.Fail("bad header");
    // Width and height are tested before their product so that it cannot overflow: 8192 x 8192 is
    // exactly kMaxPixels and passes, while 8192 x 8193 does not.
    if (width > CBitmapIO::kMaxSide || height > CBitmapIO::kMaxSide || width * height > CBitmapIO::kMaxPixels)
        return picture.Fail("picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    if (depth == 0)
        depth = 1;

    Kind kind = Kind::undecodable;
    bool premultiplied = false;
    int bytes_per_pixel = 0;
    long long computed_size = 0;
    // Counts 4 x 4 blocks per slice times the depth in groups of four: a flat 10 x 6 DXT1 surface
    // has 3 x 2 x 1 blocks, which is 48 bytes.
    const long long blocks = (width + 3) / 4 * ((height + 3) / 4) * ((depth + 3) / 4);
    if (pixel_flags & kPixelFourCc) {
        if (four_cc == FourCc("DXT1"))
            kind = Kind::dxt1;
        else if (four_cc == FourCc("DXT2") || four_cc == FourCc("DXT3"))
            kind = Kind::dxt3;
        else if (four_cc == FourCc("DXT4") || four_cc == FourCc("DXT5"))
            kind = Kind::dxt5;
        premultiplied = four_cc == FourCc("DXT2") || four_cc == FourCc("DXT4");
        computed_size = blocks * (kind == Kind::dxt1 ? 8 : 16);
    } else {
        kind = (pixel_flags & kPixelAlpha) ? Kind::uncompressed_alpha : Kind::uncompressed;
        bytes_per_pixel = static_cast<int>(bits / 8);
        computed_size = SizeProduct({width, height, depth, bytes_per_pixel});
    }
    if (kind == Kind::undecodable)
        return picture.Fail("unsupported compression");
    const bool uncompressed = kind == Kind::uncompressed || kind == Kind::uncompressed_alpha;
    if (uncompressed && (bits % 8 != 0 || bytes_per_pixel < 1 || bytes_per_pixel > 4))
        return picture.Fail("unsupported pixel size of " + std::to_string(bits) + " bits");
    if (depth > CBitmapIO::kMaxSide)
        return picture.Fail("too many slices");

    // With neither a pitch flag nor a linear-size flag, the header's size field is replaced by the
    // computed size and the data is read as linear.
    if ((flags & (kFlagPitch | kFlagLinearSize)) == 0) {
        flags |= kFlagLinearSize;
        data_size = computed_size;
    }
    if (depth > 1) {
        // Depth counts only for a complex volume; otherwise only the first slice is read. The
        // slice size is derived from the width and height alone: a 16 x 16 DXT1 slice is 32 x 4 =
        // 128 bytes.
        if ((caps & kCapsComplex) && (caps2 & kCaps2Volume)) {
            long long slice = 0;
            if (kind == Kind::dxt1)
                slice = std::max(8LL, width * 2 / 8 * 8) * std::max(1LL, height / 4);
            else if (kind == Kind::dxt3 || kind == Kind::dxt5)
                slice = std::max(16LL, width * 4 / 16 * 16) * std::max(1LL, height / 4);
            else
                slice = width * height * bytes_per_pixel;
            data_size = slice * depth;
            flags |= kFlagLinearSize;
        } else {
            depth = 1;
        }
    }

    // The sizes come from the header: compare them with what the file holds
    // before allocating for them.
    // Compressed surfaces carry no meaningful bit count: bound it for the sum.
    const long long pitch_slice = height * (width * std::min<long long>(bits, 64) / 8);
    // Linear data is read at its stated size, and pitched data as rows of width x bits / 8 bytes
    // per slice, with the header's own pitch unused: 100 pixels of 24 bits give 300 bytes a row.
    const long long to_read = (flags & kFlagLinearSize) ? data_size : pitch_slice * depth;
    if (to_read > Remaining(file))
        return picture.Fail("truncated pixel data");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(to_read));
    if (!ReadExact(file, data.data(), to_read))
        return picture.Fail("truncated pixel data");

    if (!picture.Allocate(width, height))
        return false;
    if (uncompressed) {
        if (static_cast<long long>(data.size()) < width * height * bytes_per_pixel)
            return picture.Fail("pixel data smaller than the picture");
        DecodeUncompressed(data.data(), header, kind == Kind::uncompressed_alpha, bytes_per_pixel, picture);
        return true;
    }
    // Slices follow one another; each overwrites the picture, so the last one
    // is what remains.
    const long long slice_bytes = (width + 3) / 4 * ((height + 3) / 4) * (kind == Kind::dxt1 ? 8 : 16);
    if (static_cast<long long>(data.size()) < slice_bytes * depth)
        return picture.Fail("pixel data smaller than the picture");
    // Only the last slice is decoded, which gives the same result as decoding every slice in turn.
    DecodeBlocks(data.data() + slice_bytes * (depth - 1), kind, picture);
    if (premultiplied)
        Unpremultiply(picture);
    return true;
}

} // namespace bitmapio
