// PNG pictures decoded and uploaded into textures through the engine
// (IGraphics::LoadTexture from memory: the engine's decoder, the texture's
// 32-bit copy and the OpenGL upload), against what a user would pick
// instead and against plain libpng decoding, in the same run:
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
#include "core/assert.h"
#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/window_manager.h"
#include "libbitmapio/BitmapIO.h"
#include "png_pictures.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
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
using bench_images::kPictureSpecs;
using bench_images::Picture;

const char* const kRunUnderXvfb = "; run under xvfb-run -a -s '-screen 0 1024x768x24'";

// The engine's window and graphics service, opened once for the process and
// closed at its end.
class Engine {
public:
    Engine()
    {
        // The window service reports a missing display as a crash; ask SDL
        // first so the usual case gets a plain message.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            unavailable_ = std::string("no display for the engine's window (") + SDL_GetError() + ")" + kRunUnderXvfb;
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
            sdl_window_ = static_cast<SDL_Window*>(kernel_window->GetHandle());
            context_ = SDL_GL_GetCurrentContext();
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::printf("png upload benchmarks: SDL video driver %s, OpenGL renderer %s\n",
                        SDL_GetCurrentVideoDriver(), renderer != nullptr ? renderer : "unknown");
        } catch (const core::crush_exception& e) {
            unavailable_ = std::string("the engine's window or OpenGL context could not be made: ") + e.what() +
                           " (" + SDL_GetError() + ")" + kRunUnderXvfb;
            std::fprintf(stderr, "png upload benchmarks skipped: %s\n", unavailable_.c_str());
            Close();
        }
    }

    ~Engine() { Close(); }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Empty when the service is up; otherwise why it is not.
    const std::string& Unavailable() const { return unavailable_; }
    // The engine's OpenGL context, current again after SDL's renderer used its own.
    void MakeCurrent() const { SDL_GL_MakeCurrent(sdl_window_, context_); }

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
    SDL_Window* sdl_window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string unavailable_;
};

// SDL2_image and an OpenGL SDL_Renderer on a hidden window of their own,
// made after the engine's (whose window service brings SDL's video up).
class SdlImage {
public:
    SdlImage()
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        window_ = SDL_CreateWindow("SDL_image", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        renderer_ = window_ != nullptr ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (renderer_ == nullptr || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
            unavailable_ = std::string("SDL renderer or SDL_image: ") + SDL_GetError();
            return;
        }
        context_ = SDL_GL_GetCurrentContext();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        std::printf("SDL reference: renderer %s, SDL_image %d.%d.%d\n", info.name, IMG_Linked_Version()->major,
                    IMG_Linked_Version()->minor, IMG_Linked_Version()->patch);
    }

    ~SdlImage()
    {
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        IMG_Quit();
    }

    SdlImage(const SdlImage&) = delete;
    SdlImage& operator=(const SdlImage&) = delete;

    const std::string& Unavailable() const { return unavailable_; }
    void MakeCurrent() const { SDL_GL_MakeCurrent(window_, context_); }

    // One picture loaded into a surface, made a texture, waited for and
    // dropped; false when either step failed.
    bool Load(const Bytes& png) const
    {
        SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
        if (surface == nullptr)
            return false;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        SDL_FreeSurface(surface);
        if (texture == nullptr)
            return false;
        glFinish();
        SDL_DestroyTexture(texture);
        return true;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_GLContext context_ = nullptr;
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

// SDL's reference (after the engine), or null after skipping `state`.
SdlImage* SdlImageFor(benchmark::State& state)
{
    if (EngineFor(state) == nullptr)
        return nullptr;
    static SdlImage sdl;
    if (!sdl.Unavailable().empty()) {
        state.SkipWithError(sdl.Unavailable().c_str());
        return nullptr;
    }
    return &sdl;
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

template <class Work>
double Seconds(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
            return Seconds([&] { return bench_images::PlainDecode(png, pixels); }, ok);
        case kDecode:
            return Seconds([&] { return EngineDecode(png); }, ok);
        case kUpload:
            engine->MakeCurrent();
            return Seconds([&] { return EngineLoad(png); }, ok);
        default:
            sdl->MakeCurrent();
            return Seconds([&] { return sdl->Load(png); }, ok);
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
