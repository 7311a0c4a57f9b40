// PNG pictures decoded and uploaded into textures through the engine
// (IGraphics::LoadTexture from memory: the engine's decoder, the conversion
// to the texture's 32-bit copy and the OpenGL upload), against plain libpng
// decoding of the same files in the same run.  The figure to watch is the
// engine's decode-and-upload throughput over plain libpng's decode
// throughput (goal: 0.8 or better), reported by BM_UploadRatio from rounds
// that interleave the two, picture by picture, so that a machine whose load
// changes during the run slows both alike.
//
// Every load waits for OpenGL (glFinish) and drops the texture again, so a
// load is timed whole.  Needs a display: run under
//     xvfb-run -a -s '-screen 0 1024x768x24' bench_images
// (SDL may fall back to its off-screen driver without one; the video driver
// and OpenGL renderer in use are printed first).  Where no window and OpenGL
// context can be made these benchmarks are skipped with a message; the
// decode-only ones of png_decode_bench.cpp run regardless.
#include "support/median.h"
#include "core/assert.h"
#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/window_manager.h"
#include "libbitmapio/BitmapIO.h"
#include "png_pictures.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace velmo;
using bench_images::Bytes;
using bench_images::kPictureCount;
using bench_images::Picture;

// The engine's window and graphics service, opened once for the process and
// closed at its end.
class Engine {
public:
    Engine()
    {
        // The window service reports a missing display as a crash; ask SDL
        // first so the usual case gets a plain message.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            unavailable_ = std::string("no display for the engine's window (") + SDL_GetError() +
                           "); run under xvfb-run -a -s '-screen 0 1024x768x24'";
            std::fprintf(stderr, "png upload benchmarks skipped: %s\n", unavailable_.c_str());
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO); // the window service opens it itself
        try {
            kernel_impl::IWindowManager::Ini window_ini;
            window_ini.window_title = "png upload";
            window_ = kernel_impl::CreateWindowManager(window_ini);
            kernel_window = window_->GetWindow();
            kernel_window_internal = window_->GetWindowInternal();
            graphics_ = kernel_impl::CreateGraphicsManager(kernel_impl::IGraphicsManager::Ini());
            kernel_graphics = graphics_->GetGraphics();
            kernel_graphics_internal = graphics_->GetGraphicsInternal();
            kernel_graphics3d = graphics_->GetGraphics3d();
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::printf("png upload benchmarks: SDL video driver %s, OpenGL renderer %s\n",
                        SDL_GetCurrentVideoDriver(), renderer != nullptr ? renderer : "unknown");
        } catch (const core::crush_exception& e) {
            unavailable_ = std::string("the engine's window or OpenGL context could not be made: ") + e.what() +
                           " (" + SDL_GetError() + "); run under xvfb-run -a -s '-screen 0 1024x768x24'";
            std::fprintf(stderr, "png upload benchmarks skipped: %s\n", unavailable_.c_str());
            Close();
        }
    }

    ~Engine() { Close(); }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Empty when the service is up; otherwise why it is not.
    const std::string& Unavailable() const { return unavailable_; }

private:
    void Close()
    {
        if (graphics_.is_available())
            graphics_->Destroy();
        graphics_ = {};
        kernel_graphics = {};
        kernel_graphics_internal = {};
        kernel_graphics3d = {};
        if (window_.is_available())
            window_->Destroy();
        window_ = {};
        kernel_window = {};
        kernel_window_internal = {};
    }

    core::static_interface<kernel_impl::IWindowManager> window_;
    core::static_interface<kernel_impl::IGraphicsManager> graphics_;
    std::string unavailable_;
};

// The engine, or null after skipping `state` with the reason.
Engine* EngineFor(benchmark::State& state)
{
    static Engine engine;
    if (!engine.Unavailable().empty()) {
        state.SkipWithError(engine.Unavailable().c_str());
        return nullptr;
    }
    return &engine;
}

// One picture decoded and uploaded through the engine, waited for and
// dropped; false when the engine refused it.
bool EngineLoad(const Bytes& png)
{
    core::dynamic_interface<ITexture> texture = kernel_graphics->LoadTexture(
        reinterpret_cast<const char*>(png.data()), static_cast<unsigned>(png.size()), 0, "bench");
    if (!texture)
        return false;
    glFinish();
    return true;
}

// The engine's decoder alone, as png_decode_bench.cpp measures it.
bool EngineDecode(const Bytes& png)
{
    CBitmapIO picture;
    const bool decoded = picture.LoadFromMemory(png.data(), static_cast<long>(png.size()));
    benchmark::DoNotOptimize(picture.GetPixels());
    return decoded;
}

void BM_EngineDecodeUpload(benchmark::State& state)
{
    if (EngineFor(state) == nullptr)
        return;
    const Bytes& png = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!EngineLoad(png)) {
            state.SkipWithError("the engine did not load the picture");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

template <class Work>
double Seconds(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Throughput ratios over the whole set, from interleaved rounds: each round
// takes every picture through plain libpng, the engine's decoder and the
// engine's decode and upload (in an order that turns from round to round),
// and the ratio of a round is plain libpng's time for the set over the
// engine's.  The median of the rounds is reported.
void BM_UploadRatio(benchmark::State& state)
{
    if (EngineFor(state) == nullptr)
        return;
    constexpr int kRounds = 21;
    enum { kPlain, kDecode, kUpload, kWays };
    Bytes pixels;
    bool ok = true;
    auto run = [&](int way, const Bytes& png) {
        switch (way) {
        case kPlain:
            return Seconds([&] { return bench_images::PlainDecode(png, pixels); }, ok);
        case kDecode:
            return Seconds([&] { return EngineDecode(png); }, ok);
        default:
            return Seconds([&] { return EngineLoad(png); }, ok);
        }
    };
    // One unmeasured pass: the first upload wakes the driver up.
    for (int p = 0; p < kPictureCount; ++p)
        for (int way = 0; way < kWays; ++way)
            run(way, Picture(p));

    std::vector<double> upload_ratios, decode_ratios;
    std::vector<double> picture_ratios[kPictureCount];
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
                picture_ratios[p].push_back(seconds[kPlain] / seconds[kUpload]);
            }
            // The same bytes go through each way: the ratio of throughputs
            // is the inverse ratio of times.
            upload_ratios.push_back(total[kPlain] / total[kUpload]);
            decode_ratios.push_back(total[kPlain] / total[kDecode]);
        }
    }
    if (!ok) {
        state.SkipWithError("a picture did not decode or load");
        return;
    }
    const double upload = bench::Median(upload_ratios);
    const double decode = bench::Median(decode_ratios);
    state.counters["engine_upload_vs_libpng"] = upload;
    state.counters["engine_decode_vs_libpng"] = decode;
    std::printf("PNG set, median of %d interleaved rounds: engine decode+upload / plain libpng decode %.3f "
                "(goal >= 0.8); engine decode alone %.3f\n",
                kRounds, upload, decode);
    for (int p = 0; p < kPictureCount; ++p)
        std::printf("  picture %d (%zu bytes): engine decode+upload / plain libpng %.3f\n", p, Picture(p).size(),
                    bench::Median(picture_ratios[p]));
}

// Longer than the default: the first few dozen uploads run slower while the
// driver and the allocator settle.
BENCHMARK(BM_EngineDecodeUpload)
    ->DenseRange(0, kPictureCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_UploadRatio)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
