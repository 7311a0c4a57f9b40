// The level clock, the blink value and the adventure's time-over decision,
// as tables.
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/ping_pong_value.h"
#include "scenes/game/game_scene/play_timer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

TEST(PlayTimer, StartsFullOrAtTheStartTime)
{
    struct Case {
        float time_max, start_time, time_left;
    };
    // The expected values show that a start time of zero or below starts the clock full at
    // time_max, and a positive start time becomes the time left; with a zero maximum, both are 0.
    const Case cases[] = {{100.0f, 0.0f, 100.0f}, {100.0f, -5.0f, 100.0f}, {100.0f, 40.0f, 40.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        CPlayTimer timer;
        // The play time is set to a nonzero value first, so the check below shows that Start
        // resets it to 0.
        timer._play_time = 12.0f;
        timer.Start(c.time_max, c.start_time);
        EXPECT_EQ(timer._time_max, c.time_max);
        EXPECT_EQ(timer._time_left, c.time_left) << "max " << c.time_max << ", start " << c.start_time;
        EXPECT_EQ(timer._play_time, 0.0f);
        EXPECT_TRUE(timer._is_started);
    }
}

TEST(PlayTimer, AddedTimeIsClampedAtTheMaximumOnly)
{
    struct Case {
        float left, added, expected;
    };
    const Case cases[] = {{50.0f, 20.0f, 70.0f}, {90.0f, 20.0f, 100.0f}, {10.0f, -20.0f, -10.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        CPlayTimer timer;
        // Start needs a positive start time, so 100 stands in for the cases with no time left;
        // _time_left is then overwritten directly to place the clock at the case's value.
        timer.Start(100.0f, c.left > 0.0f ? c.left : 100.0f);
        timer._time_left = c.left;
        // Only the upper bound is enforced here: 90 + 20 clamps to 100, but 10 - 20 stays at -10
        // until the next Update.
        timer.AddTime(c.added);
        EXPECT_FLOAT_EQ(timer._time_left, c.expected) << c.left << " + " << c.added;
    }
    // The next frame stops the countdown at 0.
    CPlayTimer timer;
    timer.Start(100.0f, 10.0f);
    timer.AddTime(-20.0f);
    // Update returns the time left, which has fallen below zero and comes back as exactly 0.
    EXPECT_EQ(timer.Update(0.1f), 0.0f);
}

TEST(PlayTimer, TheSlowDownStartsAtACoefficientOfTheSpeedAndWearsOff)
{
    CPlayTimer timer;
    timer.Start(100.0f, 100.0f);
    timer.SetSlowDown(10.0f, 2.0f);
    // k = (2 - 1) / 10; the first frame runs at 1 / (k x 10 + 1) = half speed.
    struct Frame {
        float dt, factor;
    };
    // On the second frame, 9 of the 10 seconds of slow-down remain, so the factor is 1 / (0.1 x 9
    // + 1) = 1 / 1.9, which is about 0.526.
    const std::vector<Frame> frames = {{1.0f, 0.5f}, {1.0f, 1.0f / (0.1f * 9.0f + 1.0f)}};
    float left = 100.0f;
    float played = 0.0f;
    for (const Frame& f : frames) {
        left -= f.factor * f.dt;
        played += f.factor * f.dt;
        EXPECT_FLOAT_EQ(timer.Update(f.dt), left);
        EXPECT_FLOAT_EQ(timer._play_time, played);
    }
    // Ten seconds later the clock runs at its full speed.
    for (int i = 0; i < 8; ++i)
        timer.Update(1.0f);
    // Measuring a single frame's drop gives an exact 1.0 only if the slow-down factor has fully
    // worn off.
    const float before = timer._time_left;
    timer.Update(1.0f);
    EXPECT_FLOAT_EQ(before - timer._time_left, 1.0f);
}

TEST(PlayTimer, ASlowDownWithoutDurationLeavesTheClockAtFullSpeed)
{
    CPlayTimer timer;
    timer.Start(100.0f, 100.0f);
    // A zero duration would divide by zero when k is computed, so the test checks that k stays
    // finite and the clock loses the full second.
    timer.SetSlowDown(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(timer.Update(1.0f), 99.0f);
    EXPECT_TRUE(std::isfinite(timer._slow_k));
}

TEST(PlayTimer, TheFractionOfAClockWithoutMaximumIsZero)
{
    struct Case {
        float time_max, left, fraction;
    };
    // The fraction is time left over time max, so 25 / 100 gives 0.25; a maximum of zero or below
    // gives 0 instead of dividing.
    const Case cases[] = {{100.0f, 25.0f, 0.25f}, {0.0f, 0.0f, 0.0f}, {-1.0f, 5.0f, 0.0f}, {60.0f, 60.0f, 1.0f}};
    for (const Case& c : cases) {
        CPlayTimer timer;
        timer._time_max = c.time_max;
        timer._time_left = c.left;
        EXPECT_FLOAT_EQ(timer.GetFraction(), c.fraction);
    }
}

TEST(PingPongValue, RunsBetweenItsBoundsAtItsSpeed)
{
    struct Step {
        float dt;
        float returned;
        float value;
    };
    struct Case {
        int from, to;
        float period;
        std::vector<Step> steps;
    };
    // In the first case the speed is 255 / 2 = 127.5 per second: 127.5 + 1.5 x 127.5 = 318.75
    // passes 255, so the value clamps there and turns back, and 127.5 - 3 x 127.5 = -255 clamps at
    // 0.
    const std::vector<Case> cases = {
        // 0 to 255 in 2 s and back in 2 s.
        {0, 255, 2.0f, {{1.0f, 127.5f, 127.5f}, {1.5f, 318.75f, 255.0f}, {1.0f, 127.5f, 127.5f}, {3.0f, -255.0f, 0.0f}}},
        // Started from above it moves down first.
        {200, 100, 1.0f, {{0.5f, 150.0f, 150.0f}, {1.0f, 50.0f, 100.0f}, {0.5f, 150.0f, 150.0f}}},
        // A period of 0 leaves the value where it started.
        {10, 20, 0.0f, {{1.0f, 10.0f, 10.0f}}},
    };
    for (const Case& c : cases) {
        PingPongValue blink;
        blink.Start(c.from, c.to, c.period);
        EXPECT_TRUE(blink.active);
        EXPECT_EQ(blink.value, static_cast<float>(c.from));
        for (const Step& s : c.steps) {
            // Update returns the value computed before clamping, while the stored value stays
            // within the bounds.
            EXPECT_FLOAT_EQ(blink.Update(s.dt), s.returned) << c.from << " to " << c.to;
            EXPECT_FLOAT_EQ(blink.value, s.value) << c.from << " to " << c.to;
        }
    }
}

TEST(PingPongValue, AnInactiveValueStaysAndRoundsHalvesToEven)
{
    // A default-built value is inactive, so Update returns its value unchanged, however long the
    // step.
    PingPongValue still;
    still.value = 3.0f;
    EXPECT_EQ(still.Update(10.0f), 3.0f);
    // GetInt rounds halves to the nearest even integer: 2.5 gives 2 and 3.5 gives 4, while 0.49
    // gives 0.
    const std::pair<float, int> roundings[] = {{2.5f, 2}, {3.5f, 4}, {127.5f, 128}, {126.5f, 126}, {0.49f, 0}};
    for (const auto& [value, expected] : roundings) {
        PingPongValue v;
        v.value = value;
        EXPECT_EQ(v.GetInt(), expected) << value;
    }
}

TEST(AdventureTimeOver, OffersTimeInTheRichestResourceElseALifeElseTheEnd)
{
    struct Case {
        std::array<int, 3> resources;
        int lives;
        int price;
        TimeOverChoice choice;
        int resource;
    };
    // The resource index is 1-based and goes to the first of the richest resources; a price equal
    // to that amount still buys time. When the price is too high, a life is lost only if more than
    // one remains; otherwise the game is over, and the richest resource is still reported.
    const Case cases[] = {
        {{100, 300, 300}, 3, 200, TimeOverChoice::offer_extra_time, 2},
        {{100, 300, 300}, 3, 300, TimeOverChoice::offer_extra_time, 2},
        {{500, 300, 600}, 1, 600, TimeOverChoice::offer_extra_time, 3},
        {{0, 0, 0}, 3, 0, TimeOverChoice::offer_extra_time, 1},
        {{0, 0, 0}, 3, 10, TimeOverChoice::lose_life, 1},
        {{100, 300, 300}, 2, 301, TimeOverChoice::lose_life, 2},
        {{100, 300, 300}, 1, 301, TimeOverChoice::game_over, 2},
        {{0, 0, 0}, 0, 10, TimeOverChoice::game_over, 1},
    };
    for (const Case& c : cases) {
        const TimeOverDecision d = DecideAdventureTimeOver(c.resources, c.lives, c.price);
        EXPECT_EQ(d.choice, c.choice) << c.resources[0] << "," << c.resources[1] << "," << c.resources[2] << " lives "
                                      << c.lives << " price " << c.price;
        EXPECT_EQ(d.resource, c.resource);
        // The decision carries the price back unchanged in every case.
        EXPECT_EQ(d.price, c.price);
    }
}

} // namespace
