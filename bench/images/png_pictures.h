// The pictures the image benchmarks decode, and the plain libpng decoding
// they are measured against.  The pictures are made here: photo-like
// gradients with noise at sizes the game's textures have (a small sprite
// sheet with alpha, a background without, a large sheet with alpha).
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench_images {

using Bytes = std::vector<std::uint8_t>;

inline Bytes MakePng(int width, int height, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    Bytes pixels(static_cast<std::size_t>(width) * height * channels);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>((x * (c + 1) + y * 2 + static_cast<int>(random() % 8)) & 0xFF);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

constexpr int kPictureCount = 3;

// Picture `index` of the set, 0 to kPictureCount - 1; made once per process.
inline const Bytes& Picture(int index)
{
    static const Bytes pictures[kPictureCount] = {MakePng(256, 256, true), MakePng(1024, 768, false),
                                                  MakePng(1024, 1024, true)};
    return pictures[index];
}

// Plain libpng, straight to RGBA bytes in `pixels`: the baseline.
inline bool PlainDecode(const Bytes& png, Bytes& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

} // namespace bench_images
