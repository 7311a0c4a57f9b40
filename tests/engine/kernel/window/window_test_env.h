// Opens the real SDL window (and, on request, the graphics service) for the
// window, input and graphics tests, and fills the kernel handles the services
// reach each other through.  Needs a display: run under xvfb-run.
#pragma once

#include "core/handles.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/impl/sdl_window.h"
#include "kernel/window/window_manager.h"
#include "os/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace velmo::test {

// A static-only helper whose window and graphics managers live in function-local statics, while
// the kernel handle globals are filled when a service opens and emptied when it closes. The event
// builders read the window's SDL id from kernel_window, so OpenWindow must come before them to get
// a nonzero windowID.
class WindowEnv {
public:
    static kernel_impl::IWindowManager::Ini DefaultWindowIni()
    {
        kernel_impl::IWindowManager::Ini ini;
        ini.video_mode = 4;
        ini.windowed = true;
        ini.window_title = "velmo test window";
        return ini;
    }

    // The new manager replaces whatever the static held, and the window handles are copied from it
    // into kernel_window and kernel_window_internal.
    static void OpenWindow(const kernel_impl::IWindowManager::Ini& ini = DefaultWindowIni())
    {
        window_manager() = kernel_impl::CreateWindowManager(ini);
        kernel_window = window_manager()->GetWindow();
        kernel_window_internal = window_manager()->GetWindowInternal();
    }

    // GraphicsSuite calls this right after OpenWindow. The three graphics handles are copied from
    // the new manager.
    static void OpenGraphics(const kernel_impl::IGraphicsManager::Ini& ini = kernel_impl::IGraphicsManager::Ini())
    {
        graphics_manager() = kernel_impl::CreateGraphicsManager(ini);
        kernel_graphics = graphics_manager()->GetGraphics();
        kernel_graphics_internal = graphics_manager()->GetGraphicsInternal();
        kernel_graphics3d = graphics_manager()->GetGraphics3d();
    }

    // Can be called when graphics was never opened, because Destroy runs only if the handle is
    // available. The manager and all three handles are emptied either way.
    static void CloseGraphics()
    {
        if (graphics_manager().is_available())
            graphics_manager()->Destroy();
        graphics_manager() = {};
        kernel_graphics = {};
        kernel_graphics_internal = {};
        kernel_graphics3d = {};
    }

    static void CloseWindow()
    {
        // Graphics is closed before the window manager is destroyed, so this one call ends both
        // services.
        CloseGraphics();
        if (window_manager().is_available())
            window_manager()->Destroy();
        window_manager() = {};
        kernel_window = {};
        kernel_window_internal = {};
    }

    static kernel_impl::CSdlWindow* Window() { return kernel_impl::CSdlWindow::Instance(); }

    // Pushes one event and pumps it through the window, as the run loop does.
    static void Inject(SDL_Event event)
    {
        // SDL_PushEvent copies the event into SDL's queue, and the pump then hands it to the
        // window as a real event would be.
        SDL_PushEvent(&event);
        os_impl::PumpEvents();
    }

    static SDL_Event Key(bool down, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // Set to 0 when no window is open (see WindowId).
        event.key.windowID = WindowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        // The keycode comes from the scancode through SDL's current layout, so sym and scancode
        // agree as they would for a real key.
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        event.key.keysym.mod = mod;
        return event;
    }

    // Defaults give a single click at (10, 20).
    static SDL_Event Button(bool down, Uint8 button, Uint8 clicks = 1, int x = 10, int y = 20)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = WindowId();
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    static SDL_Event Text(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = WindowId();
        // Text longer than the event's buffer is cut, and the copy always ends with a terminator
        // inside sizeof event.text.text.
        SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
        return event;
    }

    static SDL_Event WindowEvent(SDL_WindowEventID id)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = WindowId();
        // The window event field is a Uint8, hence the narrowing cast.
        event.window.event = static_cast<Uint8>(id);
        return event;
    }

private:
    static Uint32 WindowId()
    {
        // GetHandle's void* is taken as the SDL_Window*. With no window the result is 0.
        auto* window = kernel_window.is_available() ? static_cast<SDL_Window*>(kernel_window->GetHandle()) : nullptr;
        return window != nullptr ? SDL_GetWindowID(window) : 0;
    }

    static core::static_interface<kernel_impl::IWindowManager>& window_manager()
    {
        // Created on first use and shared by every test in the process, so a suite that opens the
        // window must close it for the next one.
        static core::static_interface<kernel_impl::IWindowManager> manager;
        return manager;
    }
    static core::static_interface<kernel_impl::IGraphicsManager>& graphics_manager()
    {
        static core::static_interface<kernel_impl::IGraphicsManager> manager;
        return manager;
    }
};

// The base of a fixture whose suite draws: the window and the graphics
// service open for the whole suite.
template <class Base = ::testing::Test>
class GraphicsSuite : public Base {
public:
    static void SetUpTestSuite()
    {
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    // CloseWindow also closes graphics, so one call undoes both opens.
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }
};

} // namespace velmo::test
