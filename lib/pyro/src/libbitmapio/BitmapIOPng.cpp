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
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // 16-bit samples keep their most significant byte.
    if (bit_depth == 16)
        png_set_strip_16(png);
    png_read_update_info(png, info);

    const int type = png_get_color_type(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    context.image.resize(row_bytes * height);
    context.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        context.rows[y] = context.image.data() + y * row_bytes;
    png_read_image(png, context.rows.data());
    png_read_end(png, nullptr);

    if (alpha_only) {
        if (picture.GetWidth() != static_cast<int>(width) || picture.GetHeight() != static_cast<int>(height))
            return picture.Fail("alpha picture of another size");
    } else if (!picture.Allocate(width, height)) {
        return false;
    }

    std::uint8_t palette[256][4] = {};
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        // Indices past the palette give transparent black.
        for (int i = 0; i < count && i < 256; ++i) {
            palette[i][0] = entries[i].red;
            palette[i][1] = entries[i].green;
            palette[i][2] = entries[i].blue;
            palette[i][3] = static_cast<std::uint8_t>(default_alpha);
        }
    }

    std::uint8_t* out = picture.GetPixels();
    const auto alpha = static_cast<std::uint8_t>(default_alpha);
    for (png_uint_32 y = 0; y < height; ++y) {
        const std::uint8_t* in = context.rows[y];
        for (png_uint_32 x = 0; x < width; ++x, out += 4) {
            switch (type) {
            case PNG_COLOR_TYPE_GRAY:
                if (alpha_only) {
                    out[3] = in[x];
                } else {
                    out[0] = out[1] = out[2] = in[x];
                    out[3] = alpha;
                }
                break;
            case PNG_COLOR_TYPE_RGB:
                out[0] = in[x * 3];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3 + 2];
                out[3] = alpha;
                break;
            case PNG_COLOR_TYPE_PALETTE:
                std::memcpy(out, palette[in[x]], 4);
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                out[0] = out[1] = out[2] = in[x * 2];
                out[3] = in[x * 2 + 1];
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                std::memcpy(out, in + x * 4, 4);
                break;
            default:
                return picture.Fail("colour type " + std::to_string(type) + " is not supported");
            }
        }
    }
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
