// PNG decoding through the engine's decoder against plain libpng decoding of
// the same files in the same run.  The engine's throughput over plain libpng's
// is the figure to watch (goal: 0.8 or better); the pictures are made here, a
// photo-like gradient with noise at sizes the game's textures have.
#include "libbitmapio/BitmapIO.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakePng(int width, int height, bool alpha)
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

const Bytes& Picture(int index)
{
    static const Bytes pictures[] = {MakePng(256, 256, true), MakePng(1024, 768, false), MakePng(1024, 1024, true)};
    return pictures[index];
}

void EngineDecoder(benchmark::State& state)
{
    const Bytes& png = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CBitmapIO picture;
        if (!picture.LoadFromMemory(png.data(), static_cast<long>(png.size())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(picture.GetPixels());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

// Plain libpng, straight to RGBA bytes: the baseline.
void PlainLibpng(benchmark::State& state)
{
    const Bytes& png = Picture(static_cast<int>(state.range(0)));
    Bytes pixels;
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
            state.SkipWithError("decode failed");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

BENCHMARK(EngineDecoder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLibpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
