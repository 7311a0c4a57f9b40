// PNG reader over libpng 1.6.  libpng reports fatal errors by a long jump
// back into ReadPng; everything that must survive the jump lives in the
// context record, whose address libpng holds.
#include "libbitmapio/BitmapIOReaders.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace bitmapio {

namespace {

struct PngContext {
    CBitmapIO::CFile* file = nullptr;
    std::string message;
    std::vector<std::uint8_t> image;
    std::vector<png_bytep> rows;
};

void OnRead(png_structp png, png_bytep data, size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (!ReadExact(*context->file, data, static_cast<long long>(length)))
        png_error(png, "read Error");
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    context->message = message != nullptr ? message : "libpng error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The part of ReadPng under the long-jump target: no object with a destructor
// is made here.
bool Decode(png_structp png, png_infop info, PngContext& context, CBitmapIO& picture, int default_alpha,
            bool alpha_only)
{
    png_set_read_fn(png, &context, OnRead);
    png_set_user_limits(png, CBitmapIO::kMaxSide, CBitmapIO::kMaxSide);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC is still checked; zlib's own checksum over the
    // same bytes only costs time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<long long>(width) * height > CBitmapIO::kMaxPixels)
        return picture.Fail("picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (((colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_PALETTE) && bit_depth < 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    // 16-bit samples keep their most significant byte.
    if (bit_depth == 16)
        png_set_strip_16(png);
    const int passes = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);

    // After the transforms every sample is a byte: a palette index, grey,
    // grey and alpha, colour, or colour and alpha.
    const int type = png_get_color_type(png, info);
    int channels = 0;
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        return picture.Fail("colour type " + std::to_string(type) + " is not supported");
    }
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != static_cast<std::size_t>(width) * channels)
        return picture.Fail("unexpected row size");

    if (alpha_only) {
        if (picture.GetWidth() != static_cast<int>(width) || picture.GetHeight() != static_cast<int>(height))
            return picture.Fail("alpha picture of another size");
        // The samples go to memory of their own; the picture keeps its colours.
        context.image.resize(row_bytes * (passes > 1 ? height : 1));
    } else if (!picture.Allocate(width, height)) {
        return false;
    }

    std::uint8_t palette[256][4] = {};
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        // Indices past the palette give transparent black.
        for (int i = 0; i < count && i < 256; ++i)
            picture.Put(palette[i], entries[i].red, entries[i].green, entries[i].blue, default_alpha);
    }

    // Otherwise libpng writes each row's samples straight into the picture's
    // row, which then becomes pixels in place.
    const auto samples = [&](png_uint_32 y) -> png_bytep {
        if (!alpha_only)
            return picture.Row(static_cast<int>(y));
        return context.image.data() + (passes > 1 ? y * row_bytes : 0);
    };
    const auto make_pixels = [&](png_uint_32 y) {
        const std::uint8_t* in = samples(y);
        std::uint8_t* out = picture.Row(static_cast<int>(y));
        if (alpha_only && type == PNG_COLOR_TYPE_GRAY) {
            for (png_uint_32 x = 0; x < width; ++x)
                out[x * 4 + 3] = in[x];
        } else if (type == PNG_COLOR_TYPE_PALETTE) {
            for (png_uint_32 x = width; x-- > 0;)
                std::memcpy(out + x * 4, palette[in[x]], 4);
        } else {
            ExpandRow(picture, static_cast<int>(y), in, channels, static_cast<std::uint8_t>(default_alpha));
        }
    };
    if (passes > 1) {
        // Every pass adds to every row: the rows are made once all are read.
        context.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            context.rows[y] = samples(y);
        png_read_image(png, context.rows.data());
        for (png_uint_32 y = 0; y < height; ++y)
            make_pixels(y);
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, samples(y), nullptr);
            make_pixels(y);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool ReadPng(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha, bool alpha_only)
{
    PngContext context;
    context.file = &file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png == nullptr)
        return picture.Fail("libpng could not start");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return picture.Fail("libpng could not start");
    }
    volatile bool decoded = false;
    if (setjmp(png_jmpbuf(png)) == 0)
        decoded = Decode(png, info, context, picture, default_alpha, alpha_only);
    else
        picture.Fail(context.message);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

} // namespace bitmapio
