// Process-wide platform functions.  Nothing here initialises SDL: the pump
// and the cursor only act once the window has brought SDL's video and event
// parts up, so headless programs never touch a display.
#include "os/platform.h"

#include "core/text.h"
#include "core/timers.h"
#include "os/platform_internal.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <thread>

namespace velmo::os_impl {

namespace {

bool g_quit_requested = false;

EventSink& event_sink()
{
    static EventSink sink;
    return sink;
}

AlertHook& alert_hook()
{
    static AlertHook hook;
    return hook;
}

} // namespace

void RequestQuit()
{
    g_quit_requested = true;
}

bool IsQuitRequested()
{
    return g_quit_requested;
}

void SetEventSink(EventSink sink)
{
    event_sink() = std::move(sink);
}

bool PumpEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    bool dispatched = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        dispatched = true;
        if (event_sink())
            event_sink()(event);
        else if (event.type == SDL_QUIT)
            RequestQuit();
    }
    return dispatched;
}

void IdleSleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t GetClockMs()
{
    return core::monotonic_ms();
}

std::string GetProgramFolder()
{
    std::string target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(length));
    return target.substr(0, target.rfind('/') + 1);
}

void SleepUntilClockMs(std::uint64_t clock_ms)
{
    std::this_thread::sleep_until(core::monotonic_start() + std::chrono::milliseconds(clock_ms));
}

void ShowSystemCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int GetSystemCursor(int kind)
{
    return kind;
}

AlertHook SetAlertHook(AlertHook hook)
{
    AlertHook previous = std::move(alert_hook());
    alert_hook() = std::move(hook);
    return previous;
}

std::size_t AlertColumns()
{
    // The system's box shows each line of its text as one line: about half
    // the screen's width leaves its button on the screen.  Some 7 pixels a
    // character; a screen that is not known is taken as 1024 wide.
    constexpr int pixels_per_char = 7;
    int width = 1024;
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0)
        width = mode.w;
    return static_cast<std::size_t>(std::clamp(width / 2 / pixels_per_char, 40, 80));
}

int ShowAlertOrHook(int kind, const char* text, const char* caption)
{
    if (alert_hook())
        return alert_hook()(kind, text, caption);
    const Uint32 flags = kind == 2 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    const std::string lines = core::wrap_lines(text, AlertColumns());
    return SDL_ShowSimpleMessageBox(flags, caption, lines.c_str(), nullptr) == 0 ? 0 : -1;
}

} // namespace velmo::os_impl
