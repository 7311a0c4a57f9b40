// PNG pictures decoded and uploaded into textures through the engine
// (upload_ways.h), again and again, against what a user would pick instead
// and against plain libpng decoding, in the same run:
//   - SDL2_image loading the picture into a surface plus an SDL_Renderer
//     texture made from the surface (goal: the engine at least as fast);
//   - plain libpng decoding alone (goal: the engine's decode and upload at
//     0.7 of its throughput or better).
// The ratios come from rounds that interleave the ways, picture by picture,
// so that a machine whose load changes during the run slows all alike
// (BM_UploadRatio); the pictures are the art-like set of png_pictures.h.
//
// Every load waits for OpenGL (glFinish) and drops the texture again, so a
// load is timed whole.  Needs a display: run under
//     xvfb-run -a -s '-screen 0 1024x768x24' bench_images
// (the video driver and OpenGL renderer in use are printed first).  Where
// no window and OpenGL context can be made these benchmarks are skipped with
// a message; the decode-only ones of png_decode_bench.cpp run regardless.
#include "support/median.h"
#include "png_pictures.h"
#include "upload_ways.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench_images;

// Loads picture `range(0)` over and over, `load` answering whether it worked.
template <class Load>
void LoadRepeatedly(benchmark::State& state, Load load)
{
    const int index = static_cast<int>(state.range(0));
    const Bytes& png = Picture(index);
    for (auto _ : state) {
        if (!load(png)) {
            state.SkipWithError("the picture did not load");
            break;
        }
    }
    const auto& spec = kPictureSpecs[index];
    state.SetLabel(std::to_string(spec.width) + "x" + std::to_string(spec.height) + (spec.alpha ? " alpha" : ""));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

void BM_EngineDecodeUpload(benchmark::State& state)
{
    if (Engine* engine = EngineFor(state)) {
        engine->MakeCurrent();
        LoadRepeatedly(state, EngineLoad);
    }
}

void BM_SdlImageTexture(benchmark::State& state)
{
    if (SdlImage* sdl = SdlImageFor(state)) {
        sdl->MakeCurrent();
        LoadRepeatedly(state, [sdl](const Bytes& png) { return sdl->Load(png); });
    }
}

// Throughput ratios over the whole set, from interleaved rounds: each round
// takes every picture through plain libpng, the engine's decoder, the
// engine's decode and upload, and SDL_image with an SDL texture (in an order
// that turns from round to round); the ratio of a round is the other way's
// time for the set over the engine's.  The medians of the rounds are
// reported.
void BM_UploadRatio(benchmark::State& state)
{
    Engine* engine = EngineFor(state);
    SdlImage* sdl = SdlImageFor(state);
    if (engine == nullptr || sdl == nullptr)
        return;
    constexpr int kRounds = 21;
    enum { kPlain, kDecode, kUpload, kSdl, kWays };
    Bytes pixels;
    bool ok = true;
    auto run = [&](int way, const Bytes& png) {
        switch (way) {
        case kPlain:
            return bench::Seconds([&] { return bench_images::PlainDecode(png, pixels); }, ok);
        case kDecode:
            return bench::Seconds([&] { return EngineDecode(png); }, ok);
        case kUpload:
            engine->MakeCurrent();
            return bench::Seconds([&] { return EngineLoad(png); }, ok);
        default:
            sdl->MakeCurrent();
            return bench::Seconds([&] { return sdl->Load(png); }, ok);
        }
    };
    // Unmeasured passes: the first uploads wake the drivers up and the
    // allocators settle.
    for (int pass = 0; pass < 3; ++pass)
        for (int p = 0; p < kPictureCount; ++p)
            for (int way = 0; way < kWays; ++way)
                run(way, Picture(p));

    std::vector<double> vs_plain, vs_sdl, decode_vs_plain;
    std::vector<double> picture_vs_plain[kPictureCount], picture_vs_sdl[kPictureCount];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double total[kWays] = {};
            for (int p = 0; p < kPictureCount; ++p) {
                double seconds[kWays] = {};
                for (int i = 0; i < kWays; ++i) {
                    const int way = (round + i) % kWays;
                    seconds[way] = run(way, Picture(p));
                    total[way] += seconds[way];
                }
                picture_vs_plain[p].push_back(seconds[kPlain] / seconds[kUpload]);
                picture_vs_sdl[p].push_back(seconds[kSdl] / seconds[kUpload]);
            }
            // The same bytes go through each way: the ratio of throughputs
            // is the inverse ratio of times.
            vs_plain.push_back(total[kPlain] / total[kUpload]);
            vs_sdl.push_back(total[kSdl] / total[kUpload]);
            decode_vs_plain.push_back(total[kPlain] / total[kDecode]);
        }
    }
    if (!ok) {
        state.SkipWithError("a picture did not decode or load");
        return;
    }
    state.counters["engine_upload_vs_sdl_image"] = bench::Median(vs_sdl);
    state.counters["engine_upload_vs_libpng"] = bench::Median(vs_plain);
    state.counters["engine_decode_vs_libpng"] = bench::Median(decode_vs_plain);
    std::printf("PNG set (%.3f bytes per pixel), median of %d interleaved rounds, engine decode+upload against:\n"
                "  SDL_image + SDL_Renderer texture %.3f (goal >= 1.0)\n"
                "  plain libpng decode %.3f (goal >= 0.7); engine decode alone against it %.3f\n",
                bench_images::BytesPerPixel(), kRounds, bench::Median(vs_sdl), bench::Median(vs_plain),
                bench::Median(decode_vs_plain));
    for (int p = 0; p < kPictureCount; ++p) {
        const auto& spec = kPictureSpecs[p];
        std::printf("  picture %d, %d x %d%s (%zu bytes): against SDL %.3f, against libpng %.3f\n", p, spec.width,
                    spec.height, spec.alpha ? " with alpha" : "", Picture(p).size(),
                    bench::Median(picture_vs_sdl[p]), bench::Median(picture_vs_plain[p]));
    }
}

// Longer than the default: the first few dozen uploads run slower while the
// driver and the allocator settle.
BENCHMARK(BM_EngineDecodeUpload)
    ->DenseRange(0, kPictureCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_SdlImageTexture)
    ->DenseRange(0, kPictureCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_UploadRatio)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
