// PNG decoding through the engine's decoder against plain libpng decoding of
// the same files in the same run, picture by picture; the pictures are the
// art-like set of png_pictures.h.  png_upload_bench.cpp adds the upload into
// textures and the ratios.
#include "libbitmapio/BitmapIO.h"
#include "png_pictures.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using bench_images::Bytes;
using bench_images::Picture;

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
        if (!bench_images::PlainDecode(png, pixels)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

BENCHMARK(EngineDecoder)->DenseRange(0, bench_images::kPictureCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLibpng)->DenseRange(0, bench_images::kPictureCount - 1)->Unit(benchmark::kMillisecond);

} // namespace
