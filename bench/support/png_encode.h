// PNG files made in memory from pixels, for benchmarks that need pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// RGBA pixels (4 bytes each, rows without padding) encoded as a PNG file,
// with alpha or without (then the alpha bytes are left out).
inline std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height, bool alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels;
    const std::vector<std::uint8_t>* source = &rgba;
    if (!alpha) {
        const std::size_t count = static_cast<std::size_t>(width) * height;
        pixels.resize(count * 3);
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&pixels[i * 3], &rgba[i * 4], 3);
        source = &pixels;
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, source->data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, source->data(), 0, nullptr))
        std::abort();
    out.resize(size);
    return out;
}

} // namespace bench
