// Process-wide platform functions beside the OS service interfaces: the quit
// flag, the event pump, the millisecond clock, idle sleeping, the system
// cursor and the alert hook.  Usable before and after the OS services exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;

namespace velmo::os_impl {

void RequestQuit();
bool IsQuitRequested();

// Receives every event the pump takes off the queue; the window installs one.
using EventSink = std::function<void(const SDL_Event&)>;
void SetEventSink(EventSink sink);

// Takes every pending event without waiting and hands each to the sink (a
// quit event with no sink sets the quit flag).  True when there was one.
// Does nothing while SDL's event queue is not initialised.
bool PumpEvents();

// Gives the processor away for `ms` milliseconds.
void IdleSleep(unsigned ms);

// Milliseconds since the first call (a monotonic clock).
std::uint64_t GetClockMs();

// The folder of the running program, ending with '/'; empty when the system
// does not say.
std::string GetProgramFolder();

// Gives the processor away until GetClockMs() reads at least `clock_ms`:
// it wakes at the start of that millisecond, not a whole sleep later.
void SleepUntilClockMs(std::uint64_t clock_ms);

// True shows the arrow, false hides the system cursor.  Needs the video part
// of SDL; does nothing without it.
void ShowSystemCursor(bool show);
// Every kind shows the arrow here, so the kind is returned unchanged.
int GetSystemCursor(int kind);

// Alerts go to the hook instead of a modal box while one is installed; tests
// and headless runs use it so nothing waits for a click.  Returns the
// previous hook.
using AlertHook = std::function<int(int kind, const char* text, const char* caption)>;
AlertHook SetAlertHook(AlertHook hook);

// The characters of a line of the system's alert box: lines no wider than
// about half the screen (of the desktop, when SDL's video part is up).
std::size_t AlertColumns();

} // namespace velmo::os_impl
