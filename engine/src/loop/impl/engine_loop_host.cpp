// The loop's host in the running engine: the OS functions and the global
// service handles.  A service that is missing (a tool that starts only part
// of the engine) is skipped rather than called through an empty handle.
#include "loop/impl/loop_host.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "kernel/window.h"
#include "systems/cursor.h"
#include "systems/media.h"
#include "os/platform.h"

#include <SDL.h>

namespace velmo::engine_impl {

namespace {

// The host the running engine gives its loop; every method reads or drives a global service handle
// or an os_impl function at the moment of the call, so it keeps no state of its own.
class CEngineLoopHost : public ILoopHost {
public:
    std::uint64_t ClockMs() override { return os_impl::GetClockMs(); }
    void PumpEvents() override { os_impl::PumpEvents(); }
    bool IsQuitRequested() override { return os_impl::IsQuitRequested(); }
    // Run calls this with inactive_sleep_ms between event pumps for as long as the window is
    // inactive.
    void IdleSleep(unsigned ms) override { os_impl::IdleSleep(ms); }
    void SleepUntil(std::uint64_t clock_ms) override { os_impl::SleepUntilClockMs(clock_ms); }

    // With no window service the window counts as active, so Run keeps running frames instead of
    // idling.
    bool IsWindowActive() override { return !kernel_window.is_available() || kernel_window->IsActive(); }
    bool HasParentWindow() override
    {
        // Without a window service there is no parent, so Run is not refused as it would be for a
        // child window.
        return kernel_window.is_available() && kernel_window->GetParentHandle() != nullptr;
    }
    void SetWindowCallback(int kind, Callback callback) override
    {
        // Attach registers the loop's callbacks once and the loop's destructor removes them; a
        // service missing at registration gets nothing, and removal skips it the same way.
        if (kernel_window_internal.is_available())
            kernel_window_internal->SetCallback(kind, callback);
    }
    void OffWindowCallback(int kind, Callback callback) override
    {
        if (kernel_window_internal.is_available())
            kernel_window_internal->OffCallback(kind, callback);
    }
    void SetRestoreCallback(Callback callback) override
    {
        if (kernel_graphics_internal.is_available())
            kernel_graphics_internal->SetCallback(GCB_RESTORED, callback);
    }
    void OffRestoreCallback(Callback callback) override
    {
        if (kernel_graphics_internal.is_available())
            kernel_graphics_internal->OffCallback(GCB_RESTORED, callback);
    }

    void InputReset() override
    {
        if (kernel_input_internal.is_available())
            kernel_input_internal->Reset();
    }
    void InputUpdate() override
    {
        if (kernel_input_internal.is_available())
            kernel_input_internal->Update();
    }
    void Update3d() override
    {
        if (kernel_graphics3d.is_available())
            kernel_graphics3d->Update();
    }
    void UpdateMedia() override
    {
        if (engine_media_internal.is_available())
            engine_media_internal->Update();
    }
    void UpdateCursor(float dt) override
    {
        if (engine_cursor_internal.is_available())
            engine_cursor_internal->Update(dt);
    }
    void BeginScene() override
    {
        if (kernel_graphics.is_available())
            kernel_graphics->BeginScene(core::dynamic_interface<ITarget>());
    }
    void ClearScene() override
    {
        if (kernel_graphics.is_available())
            kernel_graphics->Clear(0, CLEAR_COLOR | CLEAR_DEPTH);
    }
    void RenderCursor() override
    {
        if (engine_cursor_internal.is_available())
            engine_cursor_internal->Render();
    }
    void EndScene() override
    {
        if (kernel_graphics.is_available())
            kernel_graphics->EndScene();
    }
    bool BeginProbeScene() override
    {
        // Without graphics this is false, so RenderFrame skips the probe and draws one ordinary
        // scene.
        return kernel_graphics_internal.is_available() && kernel_graphics_internal->BeginProbe();
    }
    bool EndProbeScene() override
    {
        return kernel_graphics_internal.is_available() && kernel_graphics_internal->EndProbe();
    }
    float DisplayRefreshHz() override
    {
        // Only the window current for OpenGL on this thread is asked; with none, or when SDL
        // cannot read its display mode, 0 reports the rate as unknown.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        SDL_DisplayMode mode{};
        if (window == nullptr || SDL_GetWindowDisplayMode(window, &mode) != 0)
            return 0.0f;
        // SDL gives a refresh_rate of 0 when the mode does not specify one, which SetPeriod
        // ignores as unknown; a 60 Hz display with a target of 144 gives a period of 1000 / 60 =
        // 16.7 ms.
        return static_cast<float>(mode.refresh_rate);
    }
    void InputEndFrame() override
    {
        if (kernel_input_internal.is_available())
            kernel_input_internal->EndFrame();
    }

    void GetMousePos(int& x, int& y) override
    {
        // Without a mouse the overlay shows (0, 0).
        x = kernel_mouse.is_available() ? kernel_mouse->GetPosX() : 0;
        y = kernel_mouse.is_available() ? kernel_mouse->GetPosY() : 0;
    }
    std::uint64_t GetLogCount(int kind) override
    {
        return kernel_log.is_available() ? kernel_log->GetCount(kind) : 0;
    }
};

} // namespace

// The caller owns the host; CreateLoopSystem hands it to the loop, which keeps it in host_.
std::unique_ptr<ILoopHost> MakeEngineLoopHost()
{
    return std::make_unique<CEngineLoopHost>();
}

} // namespace velmo::engine_impl
