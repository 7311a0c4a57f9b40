// The ways of loading a picture into a texture that the image benchmarks
// compare: the engine's window and graphics service (IGraphics::LoadTexture
// from memory: the engine's decoder, the texture's 32-bit copy and the
// OpenGL upload) and SDL2_image with an OpenGL SDL_Renderer texture, each
// load waited for (glFinish) and the texture dropped again, so a load is
// timed whole.  Both need a display; where none is, the benchmarks that ask
// for them are skipped with the reason.
#pragma once

#include "core/handles.h"
#include "kernel/graphics.h"
#include "libbitmapio/BitmapIO.h"
#include "support/engine_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_images {

using namespace velmo;
using Bytes = std::vector<std::uint8_t>;

using Engine = bench::EngineWindow;

// SDL2_image and an OpenGL SDL_Renderer on a hidden window of their own,
// made after the engine's (whose window service brings SDL's video up).
class SdlImage {
public:
    static constexpr int kFormats = IMG_INIT_PNG | IMG_INIT_JPG;

    SdlImage()
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        window_ = SDL_CreateWindow("SDL_image", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        renderer_ = window_ != nullptr ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (renderer_ == nullptr || (IMG_Init(kFormats) & kFormats) != kFormats) {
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
    bool Load(const Bytes& encoded) const
    {
        SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size())), 1);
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
inline Engine* EngineFor(benchmark::State& state)
{
    static Engine engine("image upload");
    if (!engine.Unavailable().empty()) {
        state.SkipWithError(engine.Unavailable().c_str());
        return nullptr;
    }
    return &engine;
}

// SDL's reference (after the engine), or null after skipping `state`.
inline SdlImage* SdlImageFor(benchmark::State& state)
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
inline bool EngineLoad(const Bytes& encoded)
{
    core::dynamic_interface<ITexture> texture = kernel_graphics->LoadTexture(
        reinterpret_cast<const char*>(encoded.data()), static_cast<unsigned>(encoded.size()), 0, "bench");
    if (!texture)
        return false;
    glFinish();
    return true;
}

// The engine's decoder alone, as png_decode_bench.cpp measures it.
inline bool EngineDecode(const Bytes& encoded)
{
    CBitmapIO picture;
    const bool decoded = picture.LoadFromMemory(encoded.data(), static_cast<long>(encoded.size()));
    benchmark::DoNotOptimize(picture.GetPixels());
    return decoded;
}

} // namespace bench_images
