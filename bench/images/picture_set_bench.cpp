// First loads of many different pictures (picture_set.h: photos and art,
// PNG and JPEG, up to 2100 x 2100) into textures through the engine, against
// in the same run:
//   - plain libpng / libjpeg decoding into fresh memory (goal: the engine's
//     decode and upload at 0.7 of its throughput or better), and the same
//     followed by a plain OpenGL upload of the picture at its own size;
//   - SDL2_image loading into a surface plus an SDL_Renderer texture made
//     from it (goal: the engine at least as fast).
// Unlike png_upload_bench.cpp, which loads a few small pictures again and
// again, every picture here is loaded once per round and way, large ones
// included, so the cost of memory met for the first time (page faults,
// clearing) counts as it does when a game loads its scenes.
//
// Each round reads every file and takes it through every way, in an order
// that turns from picture to picture and round to round, so a machine whose
// load changes slows all ways alike; the medians of the rounds' ratios are
// reported, over the whole set and over its large and small pictures.
// Needs a display: run under xvfb-run -a -s '-screen 0 1024x768x24'.
#include "picture_set.h"
#include "support/median.h"
#include "upload_ways.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench_images;

// Pictures of this many pixels or more count as large.
constexpr long kLargePixels = 1500L * 1000L;

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Plain decoding into fresh memory, optionally followed by a plain upload of
// the picture at its own size into a texture of the engine's context.
bool PlainLoad(const Bytes& file, bool upload)
{
    Bytes pixels;
    int width = 0, height = 0;
    if (!PlainDecodeAny(file, pixels, width, height))
        return false;
    benchmark::DoNotOptimize(pixels.data());
    if (!upload)
        return true;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glDeleteTextures(1, &texture);
    return glGetError() == GL_NO_ERROR;
}

void BM_PictureSetFirstLoads(benchmark::State& state)
{
    Engine* engine = EngineFor(state);
    SdlImage* sdl = SdlImageFor(state);
    if (engine == nullptr || sdl == nullptr)
        return;
    const PictureFiles files;
    if (!files.Made()) {
        state.SkipWithError("the pictures could not be written to a temporary folder");
        return;
    }
    constexpr int kRounds = 5;
    enum { kPlain, kPlainGl, kDecode, kEngine, kSdl, kWays };
    const char* const names[kWays] = {"plain decode", "plain decode + GL upload", "engine decode",
                                      "engine decode + upload", "SDL_image + SDL texture"};
    bool ok = true;
    auto run = [&](int way, const Bytes& file) {
        switch (way) {
        case kPlain:
            return bench::Seconds([&] { return PlainLoad(file, false); }, ok);
        case kPlainGl:
            engine->MakeCurrent();
            return bench::Seconds([&] { return PlainLoad(file, true); }, ok);
        case kDecode:
            return bench::Seconds([&] { return EngineDecode(file); }, ok);
        case kEngine:
            engine->MakeCurrent();
            return bench::Seconds([&] { return EngineLoad(file); }, ok);
        default:
            sdl->MakeCurrent();
            return bench::Seconds([&] { return sdl->Load(file); }, ok);
        }
    };
    // Wake the drivers with the smallest picture, so the first large load
    // of a round does not pay for it.
    const Bytes smallest = files.Read(kSetCount - 1);
    for (int way = 0; way < kWays; ++way)
        run(way, smallest);

    // Per round: seconds of each way over all, large and small pictures.
    enum { kAll, kLarge, kSmall, kParts };
    std::vector<double> ratios[kParts][kWays];
    double faults[kWays] = {};
    double total_seconds[kWays] = {};
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double seconds[kParts][kWays] = {};
            for (int p = 0; p < kSetCount; ++p) {
                const Bytes file = files.Read(p);
                const bool large = static_cast<long>(kSet[p].width) * kSet[p].height >= kLargePixels;
                for (int i = 0; i < kWays; ++i) {
                    const int way = (round + p + i) % kWays;
                    const long faults_before = MinorFaults();
                    const double s = run(way, file);
                    faults[way] += static_cast<double>(MinorFaults() - faults_before);
                    seconds[kAll][way] += s;
                    seconds[large ? kLarge : kSmall][way] += s;
                    total_seconds[way] += s;
                }
            }
            // The same bytes go through each way: the ratio of throughputs
            // is the inverse ratio of times.
            for (int part = 0; part < kParts; ++part)
                for (int way = 0; way < kWays; ++way)
                    ratios[part][way].push_back(seconds[part][way] / seconds[part][kEngine]);
        }
    }
    if (!ok) {
        state.SkipWithError("a picture did not decode or load");
        return;
    }
    long pixels = 0, large_count = 0;
    for (const SetPicture& p : kSet) {
        pixels += static_cast<long>(p.width) * p.height;
        large_count += static_cast<long>(p.width) * p.height >= kLargePixels;
    }
    state.counters["engine_vs_plain_decode"] = bench::Median(ratios[kAll][kPlain]);
    state.counters["engine_vs_sdl_image"] = bench::Median(ratios[kAll][kSdl]);
    std::printf("Picture set: %d pictures (%ld of %.1f megapixels or more), %.1f megapixels, %.1f MB of files;\n"
                "median of %d rounds of first loads; the engine's decode + upload speed relative to each way\n"
                "(that way's time over the engine's; against plain decode: goal >= 0.7, against SDL_image: goal >= 1.0):\n",
                kSetCount, large_count, kLargePixels / 1e6, pixels / 1e6, files.TotalBytes() / 1e6, kRounds);
    std::printf("  %-26s %10s %10s %10s %12s %14s\n", "way", "all", "large", "small", "ms a round",
                "faults a round");
    for (int way = 0; way < kWays; ++way)
        std::printf("  %-26s %10.3f %10.3f %10.3f %12.1f %14.0f\n", names[way], bench::Median(ratios[kAll][way]),
                    bench::Median(ratios[kLarge][way]), bench::Median(ratios[kSmall][way]),
                    total_seconds[way] * 1000 / kRounds, faults[way] / kRounds);
}

BENCHMARK(BM_PictureSetFirstLoads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
