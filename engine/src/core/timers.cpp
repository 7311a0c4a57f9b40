// Profiling timers and the two millisecond clocks.
#include "core/timers.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <vector>

namespace velmo::core {

namespace {

// Marks a timer slot that isn't running.
constexpr std::uint64_t not_running = std::numeric_limits<std::uint64_t>::max();

std::vector<std::uint64_t>& timer_table()
{
    // Grows on demand in start_timer; slots never started hold not_running.
    static std::vector<std::uint64_t> table;
    return table;
}

std::uint64_t processor_clock()
{
    // Processor time the program has used, per std::clock, not wall time.
    return static_cast<std::uint64_t>(std::clock());
}

sys_time::source g_sys_source = nullptr;
std::uint64_t g_loop_ms = 0;

} // namespace

// Returns false, keeping the old start, when timer n is already running.
bool start_timer(unsigned n)
{
    auto& table = timer_table();
    if (table.size() <= n)
        table.resize(static_cast<std::size_t>(n) + 1, not_running);
    if (table[n] != not_running)
        return false;
    table[n] = processor_clock();
    return true;
}

// Seconds since the start or the previous lap, and the lap restarts the timer; unknown or stopped
// timers give 0.
float lap_timer(unsigned n)
{
    auto& table = timer_table();
    if (n >= table.size() || table[n] == not_running)
        return 0.0f;
    const std::uint64_t old_stamp = table[n];
    const std::uint64_t new_stamp = processor_clock();
    table[n] = new_stamp;
    return (static_cast<float>(new_stamp) - static_cast<float>(old_stamp)) / static_cast<float>(CLOCKS_PER_SEC);
}

void restart_timer(unsigned n)
{
    auto& table = timer_table();
    // Restarts only a running timer.
    if (n < table.size() && table[n] != not_running)
        table[n] = processor_clock();
}

void stop_timer(unsigned n)
{
    auto& table = timer_table();
    if (n < table.size())
        table[n] = not_running;
}

void clear_timers()
{
    timer_table().clear();
}

std::chrono::steady_clock::time_point monotonic_start()
{
    // Set on the first call, so monotonic_ms counts from its first use and returns 0 then.
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

std::uint64_t monotonic_ms()
{
    const auto elapsed = std::chrono::steady_clock::now() - monotonic_start();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint64_t sys_time::now()
{
    // A set source overrides the steady clock.
    return g_sys_source != nullptr ? g_sys_source() : monotonic_ms();
}

void sys_time::set_source(source s)
{
    g_sys_source = s;
}

std::uint64_t loop_time::now()
{
    // Changes only through set, advance and reset; it follows no real clock.
    return g_loop_ms;
}

void loop_time::set(std::uint64_t ms)
{
    g_loop_ms = ms;
}

void loop_time::advance(std::uint64_t ms)
{
    g_loop_ms += ms;
}

void loop_time::reset()
{
    g_loop_ms = 0;
}

} // namespace velmo::core
