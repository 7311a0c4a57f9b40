// The window service over SDL2.  Creation brings SDL's video part up, makes
// the one OpenGL-capable window fitted to the usable screen area, and
// installs the window as the receiver of every event the OS pump takes.
#include "kernel/window/impl/sdl_window.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "kernel/window/impl/sdl_keys.h"
#include "os/platform.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace velmo::kernel_impl {
namespace {

// The windowed origin, remembered across mode switches for the whole process.
struct WindowedOrigin {
    // Stored as double, but always filled from whole pixel values.
    double x = 0.0;
    double y = 0.0;
    // False until the first mode switch, which centres the origin in the available area.
    bool computed = false;
};
// Shared by every switch in the process, so a return to windowed mode reuses the last saved
// position.
WindowedOrigin g_origin;

// The area a decorated window's content may take: the usable screen area
// less the window frame.
SDL_Rect g_available{0, 0, 0, 0};

// Null when the log service is not up, so every caller checks before writing.
ILog* Log()
{
    return kernel_log.is_available() ? kernel_log.get() : nullptr;
}

// Every line of a text file, cut into pieces of at most 511 characters.
template <class Fn>
bool ForEachLine(const char* path, Fn&& fn)
{
    // Answers false only when the file cannot be opened; a file with no lines still answers true.
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    // A line longer than 511 characters reaches fn in several pieces, and only the last piece had
    // the line break.
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::size_t length = std::strlen(line);
        // Strips both LF and CRLF endings, so values never carry a trailing '\r'.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        fn(line);
    }
    std::fclose(file);
    return true;
}

// The value part of a "key : value" line of /proc/cpuinfo or /proc/meminfo.
std::string ValueOf(const char* line)
{
    // For "model name\t: Foo" this gives "Foo": text after the first colon, with leading spaces
    // and tabs skipped. A line with no colon gives an empty string.
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr)
        return std::string();
    ++colon;
    while (*colon == ' ' || *colon == '\t')
        ++colon;
    return colon;
}

bool StartsWith(const char* text, const char* prefix)
{
    // Compares only the prefix's length, so "processor" matches "processor\t: 0".
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Full screen on the window's display.  The window is first laid over the
// whole display: on X11 the full-screen request is carried out by the window
// manager, and without one (a bare X server) the window would keep its
// windowed size while the game draws for the display's.
void EnterFullScreen(SDL_Window* window)
{
    SDL_Rect display{0, 0, 0, 0};
    // If the display bounds cannot be read, the window keeps its size and position, but desktop
    // full screen is still requested.
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0 && display.w > 0 && display.h > 0) {
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace

// Example: a 1024 x 768 size in a 512 x 600 area gives ratio_x 0.5 and ratio_y 0.78125. The
// smaller ratio, 0.5, is applied to both sides, giving 512 x 384. A non-positive size is left
// untouched.
void FitToArea(int available_width, int available_height, int& width, int& height)
{
    if (width <= 0 || height <= 0 || (available_width >= width && available_height >= height))
        return;
    const float ratio_x = static_cast<float>(available_width) / static_cast<float>(width);
    const float ratio_y = static_cast<float>(available_height) / static_cast<float>(height);
    const float ratio = ratio_x < ratio_y ? ratio_x : ratio_y;
    width = static_cast<int>(static_cast<float>(width) * ratio);
    height = static_cast<int>(static_cast<float>(height) * ratio);
}

CSdlWindow::CSdlWindow(const IWindowManager::Ini& ini) : title_(ini.window_title)
{
    if (ILog* log = Log())
        log->Debug("Window system (SDL) creating...");
    LogSystemInformation();

    // Any other mode keeps the 800 x 600 defaults from the member initialisers.
    switch (ini.video_mode) {
    case 3:
    case 4:
        windowed_size_[0] = fullscreen_size_[0] = 1024;
        windowed_size_[1] = fullscreen_size_[1] = 768;
        break;
    case 1:
    case 2:
        windowed_size_[0] = fullscreen_size_[0] = 800;
        windowed_size_[1] = fullscreen_size_[1] = 600;
        break;
    default:
        break;
    }
    windowed_ = ini.windowed;

    // "0" lets the X11 compositor keep running while the window is full screen.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Closing the window is a close request like any other, not an extra quit event.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window also counts as a click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // On failure window_ stays null and video_initialised_ false, so the destructor undoes nothing
    // and the other methods skip the window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (ILog* log = Log())
            log->Error("CSdlWindow: %s", SDL_GetError());
        VELMO_REPORT(crash, "Can't create window");
        return;
    }
    video_initialised_ = true;

    // The pixel format of the OpenGL context is chosen with the window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // Created hidden at the mode's size, then shown only after its size, position or full screen
    // state has been set.
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, windowed_size_[0],
                               windowed_size_[1], SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        if (ILog* log = Log())
            log->Error("CSdlWindow: %s", SDL_GetError());
        // The video part is shut down here because the destructor only does so when
        // video_initialised_ is set.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_initialised_ = false;
        VELMO_REPORT(crash, "Can't create window");
        return;
    }

    // The usable area of the first display less the frame a window manager
    // puts around the window (nothing without a window manager).
    SDL_Rect usable{0, 0, windowed_size_[0], windowed_size_[1]};
    // Falls back to the full bounds of display 0. If both calls fail, the area stays at the origin
    // with the mode's size.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        SDL_GetDisplayBounds(0, &usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    // When the frame cannot be measured it counts as zero, leaving the usable area whole.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    // Example: usable 0,0,1920,1040 with borders top 30 and left, right and bottom 1 gives
    // 1,30,1918,1009.
    g_available = SDL_Rect{usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
    if (ILog* log = Log()) {
        log->Write(ILog::color_red, true, "width %i", g_available.w);
        log->Write(ILog::color_red, true, "height %i", g_available.h);
    }

    // Only the windowed size is shrunk; the full screen size keeps the mode's size or the
    // display's own size.
    FitToArea(g_available.w, g_available.h, windowed_size_[0], windowed_size_[1]);

    if (ini.keep_native_resolution) {
        SDL_DisplayMode mode;
        // Uses the desktop mode of display 0 rather than the window's display.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            fullscreen_size_[0] = mode.w;
            fullscreen_size_[1] = mode.h;
        }
    }

    const int* pair = windowed_ ? windowed_size_ : fullscreen_size_;
    current_size_[0] = pair[0];
    current_size_[1] = pair[1];

    if (windowed_) {
        SDL_SetWindowSize(window_, windowed_size_[0], windowed_size_[1]);
        // Centres in the available area: a 1024 wide window in the area above gets x = 1 + (1918 -
        // 1024) / 2 = 448.
        SDL_SetWindowPosition(window_, g_available.x + (g_available.w - windowed_size_[0]) / 2,
                              g_available.y + (g_available.h - windowed_size_[1]) / 2);
    } else {
        EnterFullScreen(window_);
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    // Turns on SDL_TEXTINPUT events, which HandleText turns into character records.
    SDL_StartTextInput();

    // The sink captures this, so it must be cleared before the object goes away; the destructor
    // does that first.
    os_impl::SetEventSink([this](const SDL_Event& event) { HandleEvent(event); });
    // Without a window manager nobody announces focus: start active.
    active_ = true;
}

CSdlWindow::~CSdlWindow()
{
    if (ILog* log = Log())
        log->Debug("Window system (SDL) destroying...");
    // Cleared before the window is destroyed, so no event reaches a half-torn-down object.
    os_impl::SetEventSink(nullptr);
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (video_initialised_) {
        // SDL_WasInit(SDL_INIT_EVERYTHING) answers 0 only when no SDL part is still up.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last part of SDL to go takes SDL's own services (D-Bus and the
        // like) with it.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

void CSdlWindow::LogSystemInformation()
{
    ILog* log = Log();
    if (log == nullptr)
        return;
    bool gathered = false;
    // Each line is cut to 511 characters. gathered records whether any line was written at all.
    auto write = [log, &gathered](const std::string& text) {
        log->Write(ILog::color_blue, true, "%s", text.substr(0, 511).c_str());
        gathered = true;
    };

    struct utsname names;
    if (uname(&names) == 0) {
        write(std::string("System: ") + names.sysname + " " + names.release + " " + names.machine);
        write(std::string("Version: ") + names.version);
        write(std::string("Host: ") + names.nodename);
    }

    std::string cpu_model;
    int cpu_count = 0;
    // Counts every "processor" line as one core and keeps only the first "model name" value.
    ForEachLine("/proc/cpuinfo", [&](const char* line) {
        if (StartsWith(line, "processor"))
            ++cpu_count;
        else if (cpu_model.empty() && StartsWith(line, "model name"))
            cpu_model = ValueOf(line);
    });
    if (cpu_count > 0)
        write("Processor: " + (cpu_model.empty() ? std::string("unknown") : cpu_model) + ", " +
              std::to_string(cpu_count) + " cores");

    ForEachLine("/proc/meminfo", [&](const char* line) {
        // Writes the name before the colon, then ": " and the value, e.g. "MemTotal: 16318480 kB".
        if (StartsWith(line, "MemTotal") || StartsWith(line, "MemAvailable"))
            write(std::string(line, static_cast<std::size_t>(std::strchr(line, ':') - line)) + ": " + ValueOf(line));
    });

    if (!gathered)
        log->Write(ILog::color_blue, true, "%s", "Can't gather system information.");
}

void CSdlWindow::SetWindowed(bool windowed)
{
    // A request for the mode already in effect, or with no window, does nothing and fires no
    // callback.
    if (window_ == nullptr || windowed == windowed_)
        return;

    windowed_ = windowed;
    // current_size_ takes the new mode's size before the origin below is computed from it.
    const int* pair = windowed_ ? windowed_size_ : fullscreen_size_;
    current_size_[0] = pair[0];
    current_size_[1] = pair[1];
    if (ILog* log = Log())
        log->Info("Application toggling to %s mode...", windowed_ ? "windowed" : "full screen");

    // On the first switch the origin centres current_size_ in the available area. Going to full
    // screen, it is overwritten at once by the live position.
    if (!g_origin.computed) {
        g_origin.x = static_cast<int>(static_cast<float>(g_available.x) +
                                      static_cast<float>(g_available.w - current_size_[0]) * 0.5f);
        g_origin.y = static_cast<int>(static_cast<float>(g_available.y) +
                                      static_cast<float>(g_available.h - current_size_[1]) * 0.5f);
        g_origin.computed = true;
    }

    if (windowed_) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, current_size_[0], current_size_[1]);
        SDL_SetWindowPosition(window_, static_cast<int>(g_origin.x), static_cast<int>(g_origin.y));
    } else {
        // The windowed position is saved before full screen moves the window, so the next return
        // to windowed puts it back there.
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        g_origin.x = x;
        g_origin.y = y;
        EnterFullScreen(window_);
    }
    SDL_RaiseWindow(window_);

    // The OS pump runs once after the switch, and only then is the mode-switched list called.
    os_impl::PumpEvents();
    if (!callbacks_[WCB_MODE_SWITCHED].IsEmpty())
        callbacks_[WCB_MODE_SWITCHED].Call();
}

// For an unknown state this makes a crash report and answers nullptr, which GetWidth and GetHeight
// turn into 0.
int* CSdlWindow::SizePair(WindowState state, const char* message)
{
    switch (state) {
    case WS_CURRENT:
        return current_size_;
    case WS_WINDOWED:
        return windowed_size_;
    case WS_FULLSCREEN:
        return fullscreen_size_;
    }
    VELMO_REPORT(crash, message);
    return nullptr;
}

int CSdlWindow::GetWidth(WindowState state)
{
    const int* pair = SizePair(state, "CSdlWindow: unknown window state encountered.");
    return pair != nullptr ? pair[0] : 0;
}

int CSdlWindow::GetHeight(WindowState state)
{
    const int* pair = SizePair(state, "CSdlWindow: unknown window state encountered.");
    return pair != nullptr ? pair[1] : 0;
}

core::static_interface<IWindow> CSdlWindow::GetWindow()
{
    return core::interface_of<IWindow>(this);
}

core::static_interface<IWindowInternal> CSdlWindow::GetWindowInternal()
{
    return core::interface_of<IWindowInternal>(this);
}

// Does nothing: sizes change only through the constructor and SetWindowed.
void CSdlWindow::ResetClientSize(WindowState, int, int) {}

// WS_CURRENT is first mapped to the active mode. Only the flag is stored here; the window itself
// is not changed.
void CSdlWindow::SetVSync(WindowState state, bool vsync)
{
    if (state == WS_CURRENT)
        state = windowed_ ? WS_WINDOWED : WS_FULLSCREEN;
    if (state == WS_WINDOWED)
        vsync_windowed_ = vsync;
    else if (state == WS_FULLSCREEN)
        vsync_fullscreen_ = vsync;
    else
        VELMO_REPORT(crash, "CSdlWindow: unknown window state encountered.");
}

bool CSdlWindow::IsVSync(WindowState state)
{
    if (state == WS_CURRENT)
        state = windowed_ ? WS_WINDOWED : WS_FULLSCREEN;
    if (state == WS_WINDOWED)
        return vsync_windowed_;
    if (state == WS_FULLSCREEN)
        return vsync_fullscreen_;
    VELMO_REPORT(crash, "CSdlWindow: unknown window state encountered.");
    return false;
}

void CSdlWindow::SetCallback(int kind, WndCallback callback)
{
    // An out-of-range kind is logged and ignored rather than indexing past callbacks_.
    if (kind < 0 || kind >= WCB_KIND_COUNT) {
        if (ILog* log = Log())
            log->Error("CSdlWindow: try set unrecognized callback.");
        return;
    }
    callbacks_[kind].Add(callback);
}

void CSdlWindow::SetCallback(MouseCallback callback)
{
    mouse_callbacks_.Add(callback);
}

void CSdlWindow::SetCallback(KeyboardCallback callback)
{
    keyboard_callbacks_.Add(callback);
}

void CSdlWindow::OffCallback(int kind, WndCallback callback)
{
    if (kind < 0 || kind >= WCB_KIND_COUNT) {
        if (ILog* log = Log())
            log->Error("CSdlWindow: try off unrecognized callback.");
        return;
    }
    callbacks_[kind].Remove(callback);
}

void CSdlWindow::OffCallback(MouseCallback callback)
{
    mouse_callbacks_.Remove(callback);
}

void CSdlWindow::OffCallback(KeyboardCallback callback)
{
    keyboard_callbacks_.Remove(callback);
}

void CSdlWindow::Activate(bool active)
{
    // Returning on an unchanged state keeps focus-gained and restored events from firing the
    // activated list twice.
    if (active == active_)
        return;
    active_ = active;
    WndCallbackVector& list = callbacks_[active ? WCB_ACTIVATED : WCB_DEACTIVATED];
    if (!list.IsEmpty())
        list.Call();
}

bool CSdlWindow::CloseRequest()
{
    WndCallbackVector& list = callbacks_[WCB_CLOSE];
    // A non-empty close list whose Call answers false refuses the close; an empty list always
    // grants it.
    if (!list.IsEmpty() && !list.Call())
        return false;
    if (ILog* log = Log())
        log->Info("Close application...");
    // Marked inactive before the quit request so nothing treats the window as active while it
    // closes.
    active_ = false;
    os_impl::RequestQuit();
    return true;
}

void CSdlWindow::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    // Quit from the platform takes the same path as closing the window, so the close list can
    // refuse it too.
    case SDL_QUIT:
        CloseRequest();
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event);
        break;
    case SDL_MOUSEMOTION: {
        MouseEvent record;
        record.type = MET_MOVE;
        record.x = static_cast<float>(event.motion.x);
        record.y = static_cast<float>(event.motion.y);
        mouse_callbacks_.Call(record);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event);
        break;
    case SDL_TEXTINPUT:
        HandleText(event);
        break;
    default:
        break;
    }
}

void CSdlWindow::HandleWindowEvent(const SDL_Event& event)
{
    // Events for other windows are dropped; an ID of 0 is still handled.
    if (window_ == nullptr || (event.window.windowID != 0 && event.window.windowID != SDL_GetWindowID(window_)))
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Full screen comes to the front again whenever it gets the keyboard.
        if (!windowed_)
            SDL_RaiseWindow(window_);
        Activate(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Activate(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        Activate(false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        CloseRequest();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (!callbacks_[WCB_EXPOSED].IsEmpty())
            callbacks_[WCB_EXPOSED].Call();
        break;
    default:
        break;
    }
}

void CSdlWindow::HandleMouseButton(const SDL_Event& event)
{
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // The double flag is set only on a release whose click count is exactly 2; a third click
    // reports a plain release.
    const bool double_click = !down && event.button.clicks == 2;
    MouseEvent record;
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        record.type = down ? MET_LEFT_DOWN : double_click ? MET_LEFT_DOUBLE_UP : MET_LEFT_UP;
        break;
    case SDL_BUTTON_RIGHT:
        record.type = down ? MET_RIGHT_DOWN : double_click ? MET_RIGHT_DOUBLE_UP : MET_RIGHT_UP;
        break;
    default: // middle and every further button
        record.type = down ? MET_MIDDLE_DOWN : double_click ? MET_MIDDLE_DOUBLE_UP : MET_MIDDLE_UP;
        break;
    }
    record.x = static_cast<float>(event.button.x);
    record.y = static_cast<float>(event.button.y);
    mouse_callbacks_.Call(record);
}

void CSdlWindow::HandleKey(const SDL_Event& event)
{
    const bool down = event.type == SDL_KEYDOWN;
    // The scancode is translated before the Alt+Return test, so that test uses the engine's key
    // code.
    const int key = TranslateSdlKey(event.key.keysym.scancode);
    if (down && key == KEY_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
        // Alt+Return switches the mode; the key-down itself is swallowed (its
        // key-up is delivered), and a held combination switches only once.
        if (event.key.repeat == 0)
            SetWindowed(!IsWindowed());
        return;
    }
    // Keys the table does not know are dropped rather than passed on under a wrong code.
    if (key == 0)
        return;
    KeyboardEvent record;
    record.type = down ? KET_DOWN : KET_UP;
    record.key = key;
    record.character = ControlCharacter(key);
    // Only a key-down can be marked as a repeat; key-ups always carry 0.
    record.repeat = down && event.key.repeat != 0 ? 1 : 0;
    keyboard_callbacks_.Call(record);
}

void CSdlWindow::HandleText(const SDL_Event& event)
{
    const char* text = event.text.text;
    // strnlen keeps the scan inside SDL's fixed text buffer.
    const char* end = text + strnlen(text, sizeof event.text.text);
    while (text < end) {
        std::size_t used = 0;
        const std::uint32_t code = core::decode_utf8(text, end, &used);
        // A decode that uses no bytes stops the loop, so a malformed sequence cannot spin forever.
        if (used == 0)
            break;
        text += used;
        if (code < 0x20 || code == 0x7F)
            continue; // control characters come from key presses
        KeyboardEvent record;
        record.type = KET_DOWN;
        record.key = 0; // a character alone, no key
        record.character = code;
        keyboard_callbacks_.Call(record);
    }
}

core::static_interface<IWindowManager> CreateWindowManager(const IWindowManager::Ini& ini)
{
    auto* window = new CSdlWindow(ini);
    // The window becomes the singleton before its manager interface is handed out.
    core::singleton<CSdlWindow>::Reset(window);
    return core::interface_of<IWindowManager>(window);
}

} // namespace velmo::kernel_impl
