// The window service over SDL2: one OpenGL-capable window, windowed or full
// screen (SDL's desktop full screen), whose events the OS pump hands to
// HandleEvent.  Events only update the active flag and call the callback
// lists; nothing acts where an event arrives.
#pragma once

#include "core/singleton.h"
#include "kernel/window/window_manager.h"

union SDL_Event;
struct SDL_Window;

namespace velmo::kernel_impl {

// Shrinks a windowed size to fit the available area, keeping its aspect
// ratio (single precision, truncated); a size that fits stays.
void FitToArea(int available_width, int available_height, int& width, int& height);

class CSdlWindow : public IWindow,
                   public IWindowInternal,
                   public IWindowManager,
                   public core::singleton<CSdlWindow> {
public:
    explicit CSdlWindow(const IWindowManager::Ini& ini);
    ~CSdlWindow() override;

    // IWindow
    void* GetParentHandle() override { return nullptr; }
    void* GetHandle() override { return window_; }
    const core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return active_; }
    bool IsWindowed() const override { return windowed_; }
    void SetWindowed(bool windowed) override;
    int GetWidth(WindowState state = WS_CURRENT) override;
    int GetHeight(WindowState state = WS_CURRENT) override;

    // IWindowManager
    VELMO_SINGLETON_LIFE(CSdlWindow)
    core::static_interface<IWindow> GetWindow() override;
    core::static_interface<IWindowInternal> GetWindowInternal() override;

    // IWindowInternal
    void ResetClientSize(WindowState state, int width, int height) override;
    void SetVSync(WindowState state, bool vsync) override;
    bool IsVSync(WindowState state) override;
    void SetCallback(int kind, WndCallback callback) override;
    void SetCallback(MouseCallback callback) override;
    void SetCallback(KeyboardCallback callback) override;
    void OffCallback(int kind, WndCallback callback) override;
    void OffCallback(MouseCallback callback) override;
    void OffCallback(KeyboardCallback callback) override;

    // One event taken off SDL's queue by the OS pump.
    void HandleEvent(const SDL_Event& event);

    // Activation as the platform announces it; a repeated announcement of the
    // same state fires nothing.
    void Activate(bool active);
    // The user asks to close the window or quit: the kind-5 list decides.
    // True when granted (the quit flag is then set).
    bool CloseRequest();

private:
    void LogSystemInformation();
    void HandleWindowEvent(const SDL_Event& event);
    void HandleMouseButton(const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void HandleText(const SDL_Event& event);
    // The size pair a state names; a crash report for an unknown state.
    int* SizePair(WindowState state, const char* message);

    bool vsync_windowed_ = false;
    bool vsync_fullscreen_ = false;
    SDL_Window* window_ = nullptr;
    core::ustring title_;
    int windowed_size_[2] = {800, 600};
    int fullscreen_size_[2] = {800, 600};
    int current_size_[2] = {800, 600};
    bool windowed_ = true;
    bool active_ = false;
    WndCallbackVector callbacks_[WCB_KIND_COUNT];
    MouseCallbackVector mouse_callbacks_;
    KeyboardCallbackVector keyboard_callbacks_;
    bool video_initialised_ = false;
};

} // namespace velmo::kernel_impl
