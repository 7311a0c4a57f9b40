// Process-wide platform functions: clock, sleep, event pump and quit flag.
#include "os/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using velmo::os_impl::GetClockMs;

// GetClockMs counts from the first reading in the process, so that first reading must be below
// 1000 ms. The 1000 readings that follow must each be no smaller than the one before.
TEST(Clock, StartsNearZeroAndNeverGoesBack)
{
    const std::uint64_t first = GetClockMs();
    EXPECT_LT(first, 1000u) << "the clock counts from its first reading";
    std::uint64_t previous = first;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = GetClockMs();
        // ASSERT rather than EXPECT, so the first backward step ends the test instead of logging
        // up to a thousand failures.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// The sleep is timed twice: once against std::chrono::steady_clock, which does not depend on the
// engine, and once against GetClockMs. Both must show at least 30 ms, so IdleSleep(30) must
// neither return early nor leave the engine clock behind.
TEST(IdleSleep, GivesAwayAtLeastTheTimeAsked)
{
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t clock_start = GetClockMs();
    velmo::os_impl::IdleSleep(30);
    const auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(30)) << "IdleSleep(30) returned early: it must really sleep";
    EXPECT_GE(GetClockMs() - clock_start, 30u);
}

TEST(SleepUntilClockMs, WakesOnlyOnceTheClockReadsTheTime)
{
    const std::uint64_t start = GetClockMs();
    // Every target is measured from the same start, so each wake also moves the clock toward the
    // next target. A target of 0 ahead is already due, while 20 ahead lies about 13 ms past the
    // wake for 7.
    for (const std::uint64_t ahead : {0u, 1u, 7u, 20u}) {
        const std::uint64_t until = start + ahead;
        velmo::os_impl::SleepUntilClockMs(until);
        EXPECT_GE(GetClockMs(), until) << ahead << " ms ahead";
    }
    velmo::os_impl::SleepUntilClockMs(0); // long past: returns at once
}

// Video is not initialised in this process. ShowSystemCursor must therefore do nothing, and
// GetSystemCursor must hand back each kind from 0 to 6 unchanged.
TEST(Cursor, WithoutVideoNothingHappens)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    velmo::os_impl::ShowSystemCursor(false);
    velmo::os_impl::ShowSystemCursor(true);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the cursor must not bring video up";
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(velmo::os_impl::GetSystemCursor(kind), kind);
}

// One test, because the quit flag stays set once set.
TEST(PumpEvents, HandsEventsToTheSinkAndQuitsWithout)
{
    // Before the events subsystem is up, PumpEvents returns false. With the subsystem up and an
    // empty queue it also returns false.
    EXPECT_FALSE(velmo::os_impl::PumpEvents()) << "nothing to pump before SDL's events are up";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();

    EXPECT_FALSE(velmo::os_impl::PumpEvents());
    std::vector<Uint32> received;
    // The sink records event types in the order they are delivered. Both pushed events must
    // arrive, user event first and quit second.
    velmo::os_impl::SetEventSink([&received](const SDL_Event& event) { received.push_back(event.type); });
    SDL_Event user {};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(velmo::os_impl::PumpEvents());
    EXPECT_EQ(received, (std::vector<Uint32> {SDL_USEREVENT, SDL_QUIT}));
    // A sink receives SDL_QUIT like any other event, and the engine's quit flag stays clear.
    EXPECT_FALSE(velmo::os_impl::IsQuitRequested()) << "with a sink, the sink decides about quitting";

    // With the sink cleared, the next SDL_QUIT sets the quit flag itself. After that, RequestQuit
    // leaves the flag set.
    velmo::os_impl::SetEventSink(nullptr);
    SDL_PushEvent(&quit);
    EXPECT_TRUE(velmo::os_impl::PumpEvents());
    EXPECT_TRUE(velmo::os_impl::IsQuitRequested());
    velmo::os_impl::RequestQuit();
    EXPECT_TRUE(velmo::os_impl::IsQuitRequested());

    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    // Shutting the events subsystem down must leave video uninitialised as well.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

} // namespace
