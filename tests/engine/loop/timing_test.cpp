// The frame counter's measured rate, the wait for the next frame and the
// status overlay's state.
#include "loop_fakes.h"

#include "kernel/log.h"
#include "loop/impl/frame_pacing.h"
#include "loop/impl/status_overlay.h"
#include "loop/impl/timing_counter.h"

#include <gtest/gtest.h>

namespace {

using velmo::engine_impl::counter_fade;
using velmo::engine_impl::frame_wait_ms;
using velmo::engine_impl::status_overlay;
using velmo::engine_impl::timing_counter;

// Each case ticks a new counter at a steady interval from 5000 ms. A steady interval of d ms must
// read as 1000/d fps whether the ring has wrapped or not, for example 20 ms gives 50.
TEST(TimingCounter, RateOverTheRing)
{
    struct Case {
        const char* what;
        std::uint64_t capacity;
        std::uint64_t interval_ms;
        int ticks;
        float expected_fps;
    };
    const Case cases[] = {
        {"ring not yet full", 100, 10, 20, 100.0f},
        {"ring wrapped many times", 10, 10, 95, 100.0f},
        {"capacity below 10 is raised to 10", 3, 20, 40, 50.0f},
        {"a single tick measures nothing", 10, 10, 1, 0.0f},
    };
    for (const Case& c : cases) {
        timing_counter counter(c.capacity);
        std::uint64_t now = 5000;
        // The tick comes before now advances, so the ticks fall at 5000, 5000+d, and so on, and n
        // ticks give n-1 intervals.
        for (int i = 0; i < c.ticks; ++i, now += c.interval_ms)
            counter.tick(now);
        // With 20 ticks at 10 ms, 19 intervals fit a ring of 100, while 95 ticks wrap a ring of 10
        // more than nine times. Both must read 100.
        EXPECT_FLOAT_EQ(counter.fps(), c.expected_fps) << c.what;
        // The count includes every tick, even those whose intervals have already left the ring.
        EXPECT_EQ(counter.ticks(), static_cast<std::uint64_t>(c.ticks)) << c.what;
        // The case with capacity 3 is included here; every counter reports at least 10.
        EXPECT_GE(counter.capacity(), 10u) << c.what;
    }
}

TEST(TimingCounter, RateFollowsARecentChange)
{
    // 10 intervals of 10 ms, then the ring fills with 20 ms intervals.
    timing_counter counter(10);
    std::uint64_t now = 0;
    // Ticks at 0 to 100 ms give 10 intervals of 10 ms.
    for (int i = 0; i < 11; ++i, now += 10)
        counter.tick(now);
    EXPECT_FLOAT_EQ(counter.fps(), 100.0f);
    // The loop left now at 110, one step past the last tick. Adding 10 puts the next tick at 120,
    // 20 ms after it, so every new interval is 20 ms.
    now += 10;
    for (int i = 0; i < 10; ++i, now += 20)
        counter.tick(now);
    // Ten intervals of 20 ms fill the ring of 10 and push out every 10 ms interval.
    EXPECT_FLOAT_EQ(counter.fps(), 50.0f);
}

TEST(TimingCounter, ElapsedAndIntervals)
{
    timing_counter counter(10);
    // Before any tick, the last interval reads 0.
    EXPECT_EQ(counter.last_interval(), 0u);
    counter.tick(1000);
    EXPECT_EQ(counter.last_interval(), 0u) << "the first tick has no interval";
    // The elapsed time is measured from the last tick: 1007 - 1000 = 7.
    EXPECT_EQ(counter.elapsed(1007), 7u);
    counter.tick(1016);
    EXPECT_EQ(counter.last_interval(), 16u);
    // 1020 - 1016 = 4, counted from the second tick.
    EXPECT_EQ(counter.elapsed(1020), 4u);
    counter.tick(1016);
    EXPECT_EQ(counter.last_interval(), 0u);
    // The ticks at 1000, 1016 and 1016 give two intervals totalling 16 ms, so the rate is 2 * 1000
    // / 16 = 125 fps. The zero interval adds a frame but no time.
    EXPECT_FLOAT_EQ(counter.fps(), 2 * 1000.0f / 16.0f);
}

// The cases pin down the rule. A frame is due once the period, rounded up to whole ms and at least
// 1, has passed. The wait is that due time minus the elapsed time, never below 0 and capped at the
// largest 32-bit count. For example, 16.666666 rounds up to 17, so 16 ms elapsed leaves 1.
TEST(FramePacing, WaitUntilTheNextFrameIsDue)
{
    struct Case {
        float period_ms;
        std::uint32_t elapsed_ms;
        std::uint32_t expected_wait_ms;
    };
    const Case cases[] = {
        {2.7777777f, 0, 3},  // 360 per second: due when 3 whole ms have passed
        {2.7777777f, 2, 1},
        {2.7777777f, 3, 0},
        {3.0f, 2, 1},        // a whole period is due at itself, not a ms later
        {3.0f, 3, 0},
        {20.0f, 1, 19},
        {20.0f, 25, 0},      // late: at once
        {16.666666f, 16, 1},
        {0.0f, 0, 1},        // no period: still never twice in one ms
        {0.0f, 1, 0},
        {0.4f, 0, 1},
        {1e12f, 0, 4294967295u}, // a vanishing rate waits as long as the count holds
        {1000.0f, 4294967295u, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_wait_ms(c.period_ms, c.elapsed_ms), c.expected_wait_ms)
            << "period " << c.period_ms << " ms, " << c.elapsed_ms << " ms elapsed";
}

TEST(StatusOverlay, CounterFades)
{
    struct Case {
        const char* what;
        counter_fade fade;
        std::uint64_t at_ms; // since the count grew
        float expected;
        bool expected_running;
    };
    // In these cases the label stays opaque until the second argument's ms. It then fades linearly
    // to the third argument's transparency at the first argument's ms. For example, 0.8 * (1500 -
    // 1000) / (2000 - 1000) = 0.4.
    const Case cases[] = {
        {"errors: opaque for a second", counter_fade(2000, 1000, 0.8f), 999, 0.0f, true},
        {"errors: halfway through the fade", counter_fade(2000, 1000, 0.8f), 1500, 0.4f, true},
        {"errors: faded to 0.8 and stopped", counter_fade(2000, 1000, 0.8f), 2000, 0.8f, false},
        {"debug: opaque for half a second", counter_fade(1000, 500, 1.0f), 499, 0.0f, true},
        {"debug: halfway", counter_fade(1000, 500, 1.0f), 750, 0.5f, true},
        {"debug: gone", counter_fade(1000, 500, 1.0f), 1000, 1.0f, false},
    };
    // Each case is taken by copy, because update changes the fade and the cases array is const.
    for (Case c : cases) {
        EXPECT_FALSE(c.fade.visible()) << c.what;
        // Raising the count at 10000 ms starts the fade timer. The next update keeps the same
        // count and only moves time on, so at_ms counts from 10000.
        c.fade.update(1, 10000);
        c.fade.update(1, 10000 + c.at_ms);
        EXPECT_FLOAT_EQ(c.fade.transparency(), c.expected) << c.what;
        // A fade stops running once its end time is reached, as the 2000 and 1000 ms cases show.
        EXPECT_EQ(c.fade.running(), c.expected_running) << c.what;
        EXPECT_TRUE(c.fade.visible()) << c.what;
    }
}

TEST(StatusOverlay, CounterKeepsItsFadeUntilTheCountGrows)
{
    counter_fade fade(2000, 1000, 0.8f);
    fade.update(2, 0);
    // 2500 ms is past the 2000 ms end, so the label holds the fade's final 0.8.
    fade.update(2, 2500);
    EXPECT_FLOAT_EQ(fade.transparency(), 0.8f);
    fade.update(2, 9000);
    EXPECT_FLOAT_EQ(fade.transparency(), 0.8f) << "an unchanged count keeps the label faded";
    // Growing the count restarts the timer, and 100 ms after that the label is back in its opaque
    // phase.
    fade.update(3, 9100);
    EXPECT_FLOAT_EQ(fade.transparency(), 0.0f) << "a new record shows the label again";
    EXPECT_EQ(fade.count(), 3u);
}

TEST(StatusOverlay, FrameRateColourAndSources)
{
    velmo::test::Journal journal;
    velmo::test::FakeLoopHost host(journal);
    host.mouse_x = 12;
    host.mouse_y = 34;
    host.log_counts[velmo::ILog::kind_error] = 1;
    host.log_counts[velmo::ILog::kind_warning] = 0;
    host.log_counts[velmo::ILog::kind_debug] = 4;
    // The debug label's expected 5 is kind_debug's 4 plus kind_count's 1.
    host.log_counts[velmo::ILog::kind_count] = 1;

    status_overlay overlay;
    overlay.update(host, 25.0f);
    // An update before show leaves the rate at 0, even though 25 is passed.
    EXPECT_EQ(overlay.fps(), 0) << "nothing is refreshed while hidden";

    overlay.show(true, 60.0f);
    EXPECT_TRUE(overlay.shown());
    EXPECT_EQ(overlay.fps(), 60) << "shows the target until the first frame";

    struct Case {
        float fps;
        int shown;
        unsigned colour;
    };
    // 30.0 gets the low colour, but 30.5 shows as 30 with the ok colour. The colour uses the
    // unrounded rate, and a rate of 30 or less counts as low. The shown number drops the fraction,
    // so 59.9 shows as 59.
    const Case cases[] = {{30.0f, 30, status_overlay::fps_low_color},
                          {30.5f, 30, status_overlay::fps_ok_color},
                          {59.9f, 59, status_overlay::fps_ok_color},
                          {12.0f, 12, status_overlay::fps_low_color}};
    for (const Case& c : cases) {
        overlay.update(host, c.fps);
        EXPECT_EQ(overlay.fps(), c.shown) << "fps " << c.fps;
        EXPECT_EQ(overlay.fps_color(), c.colour) << "fps " << c.fps;
    }
    // The mouse position and log counts come from the same host on the updates made after show.
    EXPECT_EQ(overlay.mouse_x(), 12);
    EXPECT_EQ(overlay.mouse_y(), 34);
    EXPECT_EQ(overlay.errors().count(), 1u);
    // The warning count is 0, so the warning label stays hidden.
    EXPECT_FALSE(overlay.warnings().visible()) << "a zero count is not drawn";
    EXPECT_EQ(overlay.debug().count(), 5u) << "debug counts kinds 5 and 6";
}

} // namespace
