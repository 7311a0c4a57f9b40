// Stopwatches on hand-driven clocks, and the profiling timer table.
#include "core/timers.h"
#include "os/platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using velmo::core::elapse_timer;
using velmo::core::loop_time;
using velmo::core::sys_time;

// fake_now is the time fake_clock reports; the tests move it by hand.
std::uint64_t fake_now = 0;
std::uint64_t fake_clock()
{
    return fake_now;
}

// Before each test the fake clock is installed at 1000; after it, the source is reset to nullptr.
// This puts sys_time back on the OS clock so other tests are not affected.
class SysClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 1000;
        sys_time::set_source(&fake_clock);
    }
    void TearDown() override { sys_time::set_source(nullptr); }
};

// A stopped timer reads 0 whatever the clock does.
TEST_F(SysClock, NewTimerIsStoppedAtZero)
{
    elapse_timer<sys_time> t;
    EXPECT_TRUE(t.is_stopped());
    EXPECT_EQ(t.time(), 0);
    fake_now += 500;
    EXPECT_EQ(t.time(), 0);
}

// In order: running counts 100, pausing freezes it at 100, unpausing adds only the 30 after
// unpause, giving 130. Stopping freezes it at 130, and starting again begins from 0.
TEST_F(SysClock, RunningPausedStopped)
{
    elapse_timer<sys_time> t;
    t.start();
    EXPECT_TRUE(t.is_running());
    fake_now += 100;
    EXPECT_EQ(t.time(), 100);

    t.pause();
    EXPECT_TRUE(t.is_paused());
    fake_now += 50;
    EXPECT_EQ(t.time(), 100) << "a paused timer does not advance";

    t.unpause();
    fake_now += 30;
    EXPECT_EQ(t.time(), 130) << "the paused span is not counted";

    t.stop();
    EXPECT_TRUE(t.is_stopped());
    fake_now += 1000;
    EXPECT_EQ(t.time(), 130) << "a stopped timer keeps its time";

    t.start();
    fake_now += 5;
    EXPECT_EQ(t.time(), 5) << "start after stop begins a fresh measurement";
}

// start on a running timer keeps counting (10 + 10 = 20). start on a paused timer resumes without
// counting the paused 100, so 20 + 1 = 21.
TEST_F(SysClock, StartOnPausedResumesAndOnRunningDoesNothing)
{
    elapse_timer<sys_time> t;
    t.start();
    fake_now += 10;
    t.start();
    fake_now += 10;
    EXPECT_EQ(t.time(), 20);
    t.pause();
    fake_now += 100;
    t.start();
    fake_now += 1;
    EXPECT_EQ(t.time(), 21);
}

// State 0 leaves the timer running, 1 stops it and 2 pauses it. In every case restart after 80 ms
// reads 0 at once and then counts only the 7 ms that follow.
TEST_F(SysClock, RestartBeginsAtNowFromEveryState)
{
    for (int state = 0; state < 3; ++state) {
        elapse_timer<sys_time> t;
        t.start();
        fake_now += 40;
        if (state == 1)
            t.stop();
        if (state == 2)
            t.pause();
        fake_now += 40;
        t.restart();
        EXPECT_TRUE(t.is_running()) << "state " << state;
        EXPECT_EQ(t.time(), 0) << "state " << state;
        fake_now += 7;
        EXPECT_EQ(t.time(), 7) << "state " << state;
    }
}

// pause on a stopped timer keeps it stopped. unpause on a running timer changes nothing, so it
// still reads 3.
TEST_F(SysClock, PauseAndUnpauseOutsideTheirStatesDoNothing)
{
    elapse_timer<sys_time> t;
    t.pause();
    EXPECT_TRUE(t.is_stopped());
    t.unpause();
    EXPECT_TRUE(t.is_stopped());
    t.start();
    fake_now += 3;
    t.unpause();
    EXPECT_EQ(t.time(), 3);
}

// The OS-clock reading is bracketed by two GetClockMs calls. The final check relies on the OS
// clock reading below 123456789 ms.
TEST(SysTime, SourceCanBeReplacedAndRestored)
{
    sys_time::set_source(&fake_clock);
    fake_now = 123456789;
    EXPECT_EQ(sys_time::now(), 123456789u);

    // Without a source of its own the clock is the OS services' clock.
    sys_time::set_source(nullptr);
    const std::uint64_t before = velmo::os_impl::GetClockMs();
    const std::uint64_t now = sys_time::now();
    const std::uint64_t after = velmo::os_impl::GetClockMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_LT(now, 123456789u) << "the replaced source is gone";
}

// loop_time moves only through set and advance. Two frames give 16 + 17 = 33, and a later 10 gives
// 43. Between calls the timer stands still; reset puts the clock back to 0.
TEST(LoopTime, TimersFreezeWhileTheLoopClockStands)
{
    loop_time::set(5000);
    elapse_timer<loop_time> t;
    t.start();
    loop_time::advance(16);
    loop_time::advance(17);
    EXPECT_EQ(t.time(), 33);
    // Window inactive: the loop publishes nothing, the timer stands.
    EXPECT_EQ(t.time(), 33);
    loop_time::advance(10);
    EXPECT_EQ(t.time(), 43);
    loop_time::reset();
    EXPECT_EQ(loop_time::now(), 0u);
}

// Profiling timers are addressed by index. lap_timer gives 0 for a slot that is not running.
// start_timer(3) grows the table, so slot 1 exists but is idle. A second start on a running slot
// returns false. Index 40 lies outside the grown table, and restart and stop ignore it.
// clear_timers drops every slot.
TEST(ProfilingTimers, StartLapStop)
{
    velmo::core::clear_timers();
    EXPECT_EQ(velmo::core::lap_timer(3), 0.0f) << "never started";
    EXPECT_TRUE(velmo::core::start_timer(3));
    EXPECT_FALSE(velmo::core::start_timer(3)) << "already running";
    EXPECT_EQ(velmo::core::lap_timer(1), 0.0f) << "grown slot, not running";
    EXPECT_GE(velmo::core::lap_timer(3), 0.0f);
    velmo::core::stop_timer(3);
    EXPECT_EQ(velmo::core::lap_timer(3), 0.0f);
    EXPECT_TRUE(velmo::core::start_timer(3));
    velmo::core::restart_timer(3);
    velmo::core::restart_timer(40); // out of range: nothing
    velmo::core::stop_timer(40);
    velmo::core::clear_timers();
    EXPECT_EQ(velmo::core::lap_timer(3), 0.0f);
}

} // namespace
