// Time keeping of the core library.
//
// Profiling timers: a process-wide table of processor-time stamps (clock()),
// by number, for measuring start-up steps.  Processor time, not wall time.
//
// elapse_timer: a millisecond stopwatch (running, stopped, paused) over a
// clock policy with a static now():
//   sys_time  - the engine's millisecond clock, which keeps running while the
//               window is inactive;
//   loop_time - the loop clock: the run loop publishes its own millisecond
//               count here each frame and does not advance it while the
//               window is inactive, so loop-clock timers freeze with it.
// Both clocks can be driven by hand, which is what tests do.
#pragma once

#include <chrono>
#include <cstdint>

namespace velmo::core {

bool start_timer(unsigned n);
// Seconds since the timer's last stamp, which moves to now; 0 when the timer
// does not exist or is not running.
float lap_timer(unsigned n);
void restart_timer(unsigned n);
void stop_timer(unsigned n);
void clear_timers();

// Milliseconds since the first call, on a monotonic clock; the OS services'
// clock (velmo::os_impl::GetClockMs) reads it too.
std::uint64_t monotonic_ms();
// The moment monotonic_ms counts from, for waits that end at one of its readings.
std::chrono::steady_clock::time_point monotonic_start();

struct sys_time {
    using source = std::uint64_t (*)();

    // Milliseconds from the installed source; by default monotonic_ms.
    static std::uint64_t now();
    // Installs another source (the OS services' clock, or a test's); nullptr
    // restores the default.
    static void set_source(source s);
};

struct loop_time {
    // The loop's time in milliseconds, as last published.
    static std::uint64_t now();
    // Publishing by the run loop: set the time outright, or move it forward
    // by a frame's step.  reset() returns it to 0.
    static void set(std::uint64_t ms);
    static void advance(std::uint64_t ms);
    static void reset();
};

template <class Clock>
class elapse_timer {
public:
    enum state_type : int { running = 0, stopped = 1, paused = 2 };

    // Milliseconds measured: up to now while running, up to the stop or pause
    // otherwise.  A new timer is stopped at 0.
    std::int64_t time() const { return (state_ == running ? now() : stop_) - start_; }

    int state() const { return state_; }
    bool is_running() const { return state_ == running; }
    bool is_stopped() const { return state_ == stopped; }
    bool is_paused() const { return state_ == paused; }

    // Stopped: begins a measurement at now.  Paused: resumes.  Running: nothing.
    void start()
    {
        if (state_ == paused) {
            unpause();
        } else if (state_ == stopped) {
            state_ = running;
            start_ = now();
            stop_ = 0;
        }
    }

    // Begins a fresh measurement at now, whatever the state.
    void restart()
    {
        if (state_ != stopped) {
            state_ = stopped;
            stop_ = now();
        }
        start();
    }

    // The paused span is not counted.
    void unpause()
    {
        if (state_ == paused) {
            state_ = running;
            start_ += now() - stop_;
        }
    }

    void pause()
    {
        if (state_ == running) {
            state_ = paused;
            stop_ = now();
        }
    }

    void stop()
    {
        if (state_ != stopped) {
            state_ = stopped;
            stop_ = now();
        }
    }

private:
    static std::int64_t now() { return static_cast<std::int64_t>(Clock::now()); }

    int state_ = stopped;
    std::int64_t start_ = 0;
    std::int64_t stop_ = 0;
};

using sys_timer = elapse_timer<sys_time>;
using loop_timer = elapse_timer<loop_time>;

} // namespace velmo::core
