// Process-wide platform functions.  Nothing here initialises SDL: the pump
// and the cursor only act once the window has brought SDL's video and event
// parts up, so headless programs never touch a display.
#include "os/platform.h"

#include "core/timers.h"
#include "os/platform_internal.h"

#include <SDL.h>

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

int ShowAlertOrHook(int kind, const char* text, const char* caption)
{
    if (alert_hook())
        return alert_hook()(kind, text, caption);
    const Uint32 flags = kind == 2 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    return 0;
}

} // namespace velmo::os_impl
