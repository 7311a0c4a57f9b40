// PSD reader: the merged picture of grey, indexed, RGB and CMYK documents of
// 8 or 16 bits per channel, raw or PackBits-compressed.  Layers are skipped.
#include "libbitmapio/BitmapIOReaders.h"

#include <cstring>
#include <vector>

namespace bitmapio {

namespace {

enum ColourMode { mode_grey = 1, mode_indexed = 2, mode_rgb = 3, mode_cmyk = 4 };

// Delivers channel values (the most significant byte of 16-bit ones), raw or
// through PackBits runs.  Runs go on across rows and channels.
class ValueSource {
public:
    ValueSource(CBitmapIO::CFile& file, int value_bytes, bool run_length)
        : file_(file), bytes_(value_bytes), run_length_(run_length)
    {
    }

    bool Next(std::uint8_t& value)
    {
        if (run_length_ && left_ == 0) {
            std::uint8_t header = 0;
            if (!ReadExact(file_, &header, 1))
                return false;
            // 128 counts as a run too (of 129 values).
            repeat_ = header >= 128;
            left_ = repeat_ ? 257 - header : header + 1;
            if (repeat_ && !ReadValue(repeated_))
                return false;
        }
        if (run_length_) {
            --left_;
            if (repeat_) {
                value = repeated_;
                return true;
            }
        }
        return ReadValue(value);
    }

private:
    bool ReadValue(std::uint8_t& value)
    {
        std::uint8_t bytes[2];
        if (!ReadExact(file_, bytes, bytes_))
            return false;
        value = bytes[0];
        return true;
    }

    CBitmapIO::CFile& file_;
    int bytes_;
    bool run_length_;
    int left_ = 0;
    bool repeat_ = false;
    std::uint8_t repeated_ = 0;
};

bool SkipSection(CBitmapIO& picture, CBitmapIO::CFile& file, const char* what)
{
    std::uint8_t length[4];
    if (!ReadExact(file, length, 4) || !Skip(file, Be32(length)))
        return picture.Fail(std::string("truncated ") + what);
    return true;
}

} // namespace

bool ReadPsd(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha)
{
    std::uint8_t header[26];
    if (!ReadExact(file, header, sizeof header))
        return picture.Fail("truncated header");
    const int version = Be16(header + 4);
    const int channels = Be16(header + 12);
    const long long height = Be32(header + 14);
    const long long width = Be32(header + 18);
    const int depth = Be16(header + 22);
    const int mode = Be16(header + 24);
    if (version != 1 || channels < 1 || channels > 24 || width == 0 || height == 0 ||
        (depth != 1 && depth != 8 && depth != 16))
        return picture.Fail("bad header");

    // Colour mode data: the palette of indexed pictures, nothing the other
    // modes use (skipped whatever its length).
    std::uint8_t length_bytes[4];
    if (!ReadExact(file, length_bytes, 4))
        return picture.Fail("truncated colour mode data");
    const long long palette_length = Be32(length_bytes);
    std::uint8_t palette[256][4] = {};
    if (mode == mode_indexed) {
        if (palette_length % 3 != 0)
            return picture.Fail("palette length not a multiple of 3");
        if (palette_length > Remaining(file))
            return picture.Fail("truncated palette");
        std::vector<std::uint8_t> planes(static_cast<std::size_t>(palette_length));
        ReadExact(file, planes.data(), palette_length);
        const long long entries = palette_length / 3;
        // Indices are bytes: entries past 256 can never be used, entries
        // missing from a short palette stay transparent black.
        for (long long i = 0; i < entries && i < 256; ++i) {
            picture.Put(palette[i], planes[static_cast<std::size_t>(i)], planes[static_cast<std::size_t>(entries + i)],
                        planes[static_cast<std::size_t>(2 * entries + i)], default_alpha);
        }
    } else if (!Skip(file, palette_length)) {
        return picture.Fail("truncated colour mode data");
    }
    if (!SkipSection(picture, file, "image resources") || !SkipSection(picture, file, "layer and mask section"))
        return false;

    std::uint8_t compression_bytes[2];
    if (!ReadExact(file, compression_bytes, 2))
        return picture.Fail("truncated pixel data");
    const bool run_length = Be16(compression_bytes) != 0;
    if (run_length && !Skip(file, 2LL * channels * height))
        return picture.Fail("truncated row lengths");
    if (depth == 1)
        return picture.Fail("1-bit pictures are not supported");

    int used_channels = 0;
    switch (mode) {
    case mode_grey:
    case mode_indexed:
        if (channels != 1 && depth != 8)
            return picture.Fail("grey or indexed picture of several 16-bit channels");
        used_channels = 1;
        break;
    case mode_rgb:
        if (channels < 3)
            return picture.Fail("RGB picture of fewer than 3 channels");
        used_channels = channels >= 4 ? 4 : 3;
        break;
    case mode_cmyk:
        if (channels < 4)
            return picture.Fail("CMYK picture of fewer than 4 channels");
        used_channels = channels >= 5 ? 5 : 4;
        break;
    default:
        return picture.Fail("colour mode " + std::to_string(mode) + " is not supported");
    }

    // Runs give at most 129 values from 2 bytes (4 for 16-bit values): the
    // data bounds the size before anything is allocated.
    const int value_bytes = depth / 8;
    const long long values = SizeProduct({width, height, used_channels});
    const long long least_bytes = run_length ? SizeProduct({values / 129 + (values % 129 != 0), 1 + value_bytes})
                                             : SizeProduct({values, value_bytes});
    if (width > CBitmapIO::kMaxSide || height > CBitmapIO::kMaxSide || least_bytes > Remaining(file))
        return picture.Fail(least_bytes > Remaining(file) ? "truncated pixel data" : "picture is too large");
    if (!picture.Allocate(width, height))
        return false;

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const auto for_each_pixel = [&](auto&& work) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* pixel = picture.Row(y);
            for (int x = 0; x < w; ++x, pixel += 4)
                if (!work(pixel))
                    return false;
        }
        return true;
    };
    for_each_pixel([&](std::uint8_t* pixel) {
        pixel[3] = static_cast<std::uint8_t>(default_alpha);
        return true;
    });

    // The data is planar: all of channel 0, then channel 1, ...  Channels 0
    // to 3 go to the red, green, blue and alpha bytes of each pixel (grey
    // values and palette indices to red); a fifth CMYK channel is the alpha
    // and replaces the alpha byte once the colours are made.
    ValueSource source(file, value_bytes, run_length);
    const int offsets[4] = {picture.RedIndex(), 1, picture.BlueIndex(), 3};
    const auto read_channel = [&](int target) {
        return for_each_pixel([&](std::uint8_t* pixel) { return source.Next(pixel[offsets[target]]); });
    };
    for (int channel = 0; channel < used_channels && channel < 4; ++channel) {
        if (!read_channel(channel))
            return picture.Fail("truncated pixel data");
    }

    const int red = picture.RedIndex();
    for_each_pixel([&](std::uint8_t* pixel) {
        switch (mode) {
        case mode_grey:
            pixel[0] = pixel[1] = pixel[2] = pixel[red];
            break;
        case mode_indexed:
            std::memcpy(pixel, palette[pixel[red]], 4);
            break;
        case mode_cmyk: {
            // CMYK is stored inverted, so these products are the colour.
            const int k = pixel[3];
            pixel[0] = static_cast<std::uint8_t>(pixel[0] * k >> 8);
            pixel[1] = static_cast<std::uint8_t>(pixel[1] * k >> 8);
            pixel[2] = static_cast<std::uint8_t>(pixel[2] * k >> 8);
            pixel[3] = static_cast<std::uint8_t>(default_alpha);
            break;
        }
        default:
            break;
        }
        return true;
    });
    if (used_channels == 5 && !read_channel(3))
        return picture.Fail("truncated pixel data");
    return true;
}

} // namespace bitmapio
