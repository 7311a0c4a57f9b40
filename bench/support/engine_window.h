// The engine's window and graphics service for benchmarks that need them,
// opened once for the process and closed at its end.  Where no window and
// OpenGL context can be made (no display: run under
// xvfb-run -a -s '-screen 0 1024x768x24') it says why, and the benchmarks
// that need it skip themselves with that reason.
#pragma once

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window.h"
#include "kernel/window/window_manager.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <string>

namespace bench {

const char* const kRunUnderXvfb = "; run under xvfb-run -a -s '-screen 0 1024x768x24'";

// The window service brings SDL's video up; other windows are made after it.
class EngineWindow {
public:
    explicit EngineWindow(const char* title)
    {
        // The window service reports a missing display as a crash; ask SDL
        // first so the usual case gets a plain message.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            unavailable_ = std::string("no display for the engine's window (") + SDL_GetError() + ")" + kRunUnderXvfb;
            std::fprintf(stderr, "%s benchmarks skipped: %s\n", title, unavailable_.c_str());
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO); // the window service opens it itself
        try {
            velmo::kernel_impl::IWindowManager::Ini window_ini;
            window_ini.window_title = title;
            window_ = velmo::kernel_impl::CreateWindowManager(window_ini);
            velmo::kernel_window = window_->GetWindow();
            velmo::kernel_window_internal = window_->GetWindowInternal();
            graphics_ = velmo::kernel_impl::CreateGraphicsManager(velmo::kernel_impl::IGraphicsManager::Ini());
            velmo::kernel_graphics = graphics_->GetGraphics();
            velmo::kernel_graphics_internal = graphics_->GetGraphicsInternal();
            velmo::kernel_graphics3d = graphics_->GetGraphics3d();
            sdl_window_ = static_cast<SDL_Window*>(velmo::kernel_window->GetHandle());
            context_ = SDL_GL_GetCurrentContext();
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::printf("%s benchmarks: SDL video driver %s, OpenGL renderer %s\n", title,
                        SDL_GetCurrentVideoDriver(), renderer != nullptr ? renderer : "unknown");
        } catch (const velmo::core::crush_exception& e) {
            unavailable_ = std::string("the engine's window or OpenGL context could not be made: ") + e.what() +
                           " (" + SDL_GetError() + ")" + kRunUnderXvfb;
            std::fprintf(stderr, "%s benchmarks skipped: %s\n", title, unavailable_.c_str());
            Close();
        }
    }

    ~EngineWindow() { Close(); }

    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;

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
        velmo::kernel_graphics = {};
        velmo::kernel_graphics_internal = {};
        velmo::kernel_graphics3d = {};
        if (window_.is_available())
            window_->Destroy();
        window_ = {};
        velmo::kernel_window = {};
        velmo::kernel_window_internal = {};
    }

    velmo::core::static_interface<velmo::kernel_impl::IWindowManager> window_;
    velmo::core::static_interface<velmo::kernel_impl::IGraphicsManager> graphics_;
    SDL_Window* sdl_window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string unavailable_;
};

} // namespace bench
