// Textured, alpha-blended 64 x 64 sprites per second through the engine's
// batch, against SDL2's own renderer (batching on) and plain OpenGL client
// arrays drawing the same 1000 sprites per frame in the same run.  Each
// frame is cleared, drawn and shown.  The engine filters textures linearly,
// so the SDL renderer's main entry does too; SDL's default (nearest) is
// measured beside it.  Needs a display: run under xvfb-run.  The last two
// entries report the ratios: from the runs above, and from interleaved
// rounds (the robust figure on a busy machine).
#include "support/median.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/window_manager.h"
#include "core/handles.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace velmo;

constexpr int kSpritesPerFrame = 1000;
constexpr int kSpriteSize = 64;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Sprite {
    float x, y;
};

// The same sprites for every renderer: fixed positions, one soft round
// picture with alpha falling to 0 at its rim.
struct Scene {
    std::vector<Sprite> sprites;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB

    Scene()
    {
        std::srand(12345);
        for (int i = 0; i < kSpritesPerFrame; ++i)
            sprites.push_back({static_cast<float>(std::rand() % (kWidth - kSpriteSize)),
                               static_cast<float>(std::rand() % (kHeight - kSpriteSize))});
        for (int y = 0; y < kSpriteSize; ++y) {
            for (int x = 0; x < kSpriteSize; ++x) {
                const float dx = (x + 0.5f) / kSpriteSize * 2 - 1;
                const float dy = (y + 0.5f) / kSpriteSize * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                const auto alpha = static_cast<std::uint32_t>(d >= 1.0f ? 0.0f : (1.0f - d) * 255.0f);
                pixels.push_back((alpha << 24) | (static_cast<std::uint32_t>(x * 4) << 16) |
                                 (static_cast<std::uint32_t>(y * 4) << 8) | 0x80);
            }
        }
    }
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// Sprites per second measured by each renderer in this run.
double g_engine_rate = 0;
double g_sdl_rate = 0;
double g_sdl_nearest_rate = 0;
double g_gl_rate = 0;

struct Engine {
    core::static_interface<kernel_impl::IWindowManager> window;
    core::static_interface<kernel_impl::IGraphicsManager> graphics;
    core::dynamic_interface<ITexture> texture;
    SDL_Window* sdl_window = nullptr;
    SDL_GLContext context = nullptr;

    Engine()
    {
        kernel_impl::IWindowManager::Ini window_ini;
        window_ini.window_title = "engine batch";
        window = kernel_impl::CreateWindowManager(window_ini);
        kernel_window = window->GetWindow();
        kernel_window_internal = window->GetWindowInternal();
        graphics = kernel_impl::CreateGraphicsManager(kernel_impl::IGraphicsManager::Ini());
        kernel_graphics = graphics->GetGraphics();
        sdl_window = static_cast<SDL_Window*>(kernel_window->GetHandle());
        context = SDL_GL_GetCurrentContext();

        // Sprites come from image files: load the picture as a 32-bit TGA
        // (bottom-up rows, blue-green-red-alpha), as the texture cache would.
        std::vector<unsigned char> tga(18, 0);
        tga[2] = 2;                  // uncompressed true colour
        tga[12] = kSpriteSize;       // width
        tga[14] = kSpriteSize;       // height
        tga[16] = 32;                // bits per pixel
        tga[17] = 8;                 // 8 alpha bits, rows bottom-up
        for (int y = kSpriteSize - 1; y >= 0; --y) {
            for (int x = 0; x < kSpriteSize; ++x) {
                const std::uint32_t p = TheScene().pixels[static_cast<std::size_t>(y * kSpriteSize + x)];
                tga.push_back(static_cast<unsigned char>(p));
                tga.push_back(static_cast<unsigned char>(p >> 8));
                tga.push_back(static_cast<unsigned char>(p >> 16));
                tga.push_back(static_cast<unsigned char>(p >> 24));
            }
        }
        texture = kernel_graphics->LoadTexture(reinterpret_cast<const char*>(tga.data()),
                                               static_cast<unsigned>(tga.size()), 0, "sprite");
        if (!texture)
            std::fprintf(stderr, "the sprite picture did not load\n");
    }

    void MakeCurrent() const { SDL_GL_MakeCurrent(sdl_window, context); }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

struct SdlRenderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;         // filtered linearly, as the engine filters
    SDL_Texture* nearest_texture = nullptr; // SDL's default filtering

    SdlRenderer()
    {
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        window = SDL_CreateWindow("SDL renderer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) {
            std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
            return;
        }
        texture = MakeTexture(SDL_ScaleModeLinear);
        nearest_texture = MakeTexture(SDL_ScaleModeNearest);
    }

    SDL_Texture* MakeTexture(SDL_ScaleMode mode) const
    {
        SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                              kSpriteSize, kSpriteSize);
        SDL_UpdateTexture(made, nullptr, TheScene().pixels.data(), kSpriteSize * 4);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made, mode);
        return made;
    }
};

SdlRenderer& TheSdlRenderer()
{
    static SdlRenderer renderer;
    return renderer;
}

template <class Frame>
double Measure(benchmark::State& state, Frame frame)
{
    double seconds = 0;
    std::int64_t sprites = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sprites += kSpritesPerFrame;
    }
    state.counters["sprites_per_second"] = benchmark::Counter(static_cast<double>(sprites), benchmark::Counter::kIsRate);
    return seconds > 0 ? static_cast<double>(sprites) / seconds : 0;
}

void EngineFrame()
{
    static const float us[4] = {0, 1, 1, 0};
    static const float vs[4] = {0, 0, 1, 1};
    IGraphics& graphics = *kernel_graphics;
    Quad quad(TheEngine().texture, RS_DEFAULT);
    graphics.BeginScene(core::dynamic_interface<ITarget>());
    graphics.Clear(0xFF202020, CLEAR_COLOR);
    for (const Sprite& s : TheScene().sprites) {
        const float xs[4] = {s.x, s.x + kSpriteSize, s.x + kSpriteSize, s.x};
        const float ys[4] = {s.y, s.y, s.y + kSpriteSize, s.y + kSpriteSize};
        for (int i = 0; i < 4; ++i)
            quad.v[i] = Vertex{xs[i], ys[i], 0.5f, 0xFFFFFFFF, us[i], vs[i]};
        graphics.RenderQuad(quad);
    }
    graphics.EndScene();
}

void BM_EngineBatch(benchmark::State& state)
{
    TheEngine().MakeCurrent();
    g_engine_rate = Measure(state, EngineFrame);
}

void SdlFrame(SDL_Texture* texture)
{
    SDL_Renderer* renderer = TheSdlRenderer().renderer;
    SDL_SetRenderDrawColor(renderer, 0x20, 0x20, 0x20, 0xFF);
    SDL_RenderClear(renderer);
    for (const Sprite& s : TheScene().sprites) {
        const SDL_FRect target{s.x, s.y, static_cast<float>(kSpriteSize), static_cast<float>(kSpriteSize)};
        SDL_RenderCopyF(renderer, texture, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

double SdlFrames(benchmark::State& state, SDL_Texture* texture)
{
    if (texture == nullptr) {
        state.SkipWithError("no SDL renderer");
        return 0;
    }
    return Measure(state, [texture] { SdlFrame(texture); });
}

void BM_SdlRenderer(benchmark::State& state)
{
    g_sdl_rate = SdlFrames(state, TheSdlRenderer().texture);
}

void BM_SdlRendererNearest(benchmark::State& state)
{
    g_sdl_nearest_rate = SdlFrames(state, TheSdlRenderer().nearest_texture);
}

// Plain fixed-function OpenGL on the engine's context: one interleaved
// client array rebuilt per frame and one indexed draw.  It sets only what
// the engine's own state already holds (same blending, same texture on the
// same target), so engine frames may follow it.
struct GlClientArrays {
    struct GlVertex {
        float x, y, u, v;
        std::uint32_t color;
    };
    std::vector<GlVertex> vertices;
    std::vector<std::uint16_t> indices;

    GlClientArrays() : vertices(kSpritesPerFrame * 4)
    {
        for (int q = 0; q < kSpritesPerFrame; ++q) {
            const auto b = static_cast<std::uint16_t>(q * 4);
            for (std::uint16_t i : {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                    static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3), b})
                indices.push_back(i);
        }
    }

    void Setup() const
    {
        TheEngine().MakeCurrent();
        const GLenum target = GL_TEXTURE_2D; // loaded pictures are 2D textures
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, 1, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glEnable(target);
        glBindTexture(target, TheEngine().texture->GetOglTexture());
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
    }

    void Frame()
    {
        const float size = static_cast<float>(kSpriteSize);
        const float one = 1.0f; // 2D textures take coordinates 0 to 1
        glClearColor(0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GlVertex* v = vertices.data();
        for (const Sprite& s : TheScene().sprites) {
            v[0] = {s.x, s.y, 0, 0, 0xFFFFFFFF};
            v[1] = {s.x + size, s.y, one, 0, 0xFFFFFFFF};
            v[2] = {s.x + size, s.y + size, one, one, 0xFFFFFFFF};
            v[3] = {s.x, s.y + size, 0, one, 0xFFFFFFFF};
            v += 4;
        }
        glVertexPointer(2, GL_FLOAT, sizeof(GlVertex), &vertices[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &vertices[0].u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), &vertices[0].color);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        SDL_GL_SwapWindow(TheEngine().sdl_window);
    }
};

void BM_GlClientArrays(benchmark::State& state)
{
    TheEngine();
    GlClientArrays gl;
    gl.Setup();
    g_gl_rate = Measure(state, [&gl] { gl.Frame(); });
}

// The ratios from rounds that alternate the renderers: each round times a
// few frames of each, and the median of the per-round ratios is reported, so
// that a machine whose load changes during the run slows all of them alike.
void BM_InterleavedRatios(benchmark::State& state)
{
    constexpr int kRounds = 25;
    constexpr int kFramesPerRound = 8;
    SdlRenderer& sdl = TheSdlRenderer();
    GlClientArrays gl;
    std::vector<double> vs_sdl, vs_sdl_nearest, vs_gl;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            gl.Setup();
            const double plain = bench::Time(kFramesPerRound, [&] { gl.Frame(); });
            TheEngine().MakeCurrent();
            const double engine = bench::Time(kFramesPerRound, EngineFrame);
            vs_gl.push_back(plain / engine);
            if (sdl.texture != nullptr) {
                // Equal frame counts: the ratio of rates is the inverse ratio of times.
                vs_sdl.push_back(bench::Time(kFramesPerRound, [&] { SdlFrame(sdl.texture); }) / engine);
                vs_sdl_nearest.push_back(bench::Time(kFramesPerRound, [&] { SdlFrame(sdl.nearest_texture); }) / engine);
            }
        }
    }
    state.counters["engine_vs_sdl"] = bench::Median(vs_sdl);
    state.counters["engine_vs_sdl_nearest"] = bench::Median(vs_sdl_nearest);
    state.counters["engine_vs_gl"] = bench::Median(vs_gl);
    std::printf("interleaved medians: engine/SDL %.3f (goal >= 1.0; %.3f against SDL's nearest filtering), "
                "engine/GL %.3f (goal >= 0.9)\n",
                bench::Median(vs_sdl), bench::Median(vs_sdl_nearest), bench::Median(vs_gl));
}

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const double vs_sdl = g_sdl_rate > 0 ? g_engine_rate / g_sdl_rate : 0;
    const double vs_sdl_nearest = g_sdl_nearest_rate > 0 ? g_engine_rate / g_sdl_nearest_rate : 0;
    const double vs_gl = g_gl_rate > 0 ? g_engine_rate / g_gl_rate : 0;
    state.counters["engine_vs_sdl"] = vs_sdl;
    state.counters["engine_vs_sdl_nearest"] = vs_sdl_nearest;
    state.counters["engine_vs_gl"] = vs_gl;
    std::printf("sprites/s: engine %.0f, SDL renderer %.0f (nearest filtering %.0f), GL client arrays %.0f\n"
                "engine/SDL %.3f (goal >= 1.0; %.3f against SDL's nearest filtering), engine/GL %.3f (goal >= 0.9)\n",
                g_engine_rate, g_sdl_rate, g_sdl_nearest_rate, g_gl_rate, vs_sdl, vs_sdl_nearest, vs_gl);
}

BENCHMARK(BM_EngineBatch)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SdlRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SdlRendererNearest)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GlClientArrays)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Ratios)->Iterations(1);
BENCHMARK(BM_InterleavedRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
