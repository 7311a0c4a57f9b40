// The run loop against a recording host: frame order, how runs end, frame
// pacing, the clamped time step, idling while the window is inactive, the
// window callbacks, and the host-driven RunFrame.
#include "loop_fakes.h"

#include "capture_log.h"
#include "core/timers.h"
#include "kernel/window.h"
#include "loop/impl/loop_system_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using velmo::engine_impl::CLoopSystem;
using velmo::test::FakeLoopHost;
using velmo::test::FakeRunnable;
using velmo::test::Journal;
namespace result = velmo::loop_result;

class LoopTest : public ::testing::Test {
protected:
    // A negative target never waits: one frame per iteration, no clock polling.
    CLoopSystem& MakeLoop(float target_fps = -1.0f, bool need_clear = true)
    {
        auto host = std::make_unique<FakeLoopHost>(journal_);
        host_ = host.get();
        velmo::engine_impl::ILoopProvider::Ini ini;
        ini.target_fps = target_fps;
        ini.need_clear = need_clear;
        loop_ = std::make_unique<CLoopSystem>(ini, std::move(host));
        return *loop_;
    }

    long Count(const std::string& entry) const { return std::count(journal_.begin(), journal_.end(), entry); }

    Journal journal_;
    FakeRunnable runnable_{journal_};
    FakeLoopHost* host_ = nullptr;
    std::unique_ptr<CLoopSystem> loop_;
};

const Journal one_frame = {
    "input.update", "runnable.input", "3d.update", "runnable.update", "media.update", "cursor.update",
    "begin",        "clear",          "runnable.render", "cursor.render", "end", "input.end",
};

TEST_F(LoopTest, FramesRunInOrderAndUpdateFalseEndsTheRun)
{
    auto& loop = MakeLoop();
    runnable_.end_at_update = 3;
    EXPECT_EQ(loop.Run(&runnable_), result::ended);

    Journal expected = {"prerun"};
    for (int frame = 0; frame < 2; ++frame)
        expected.insert(expected.end(), one_frame.begin(), one_frame.end());
    // The third frame stops right after the runnable's Update.
    expected.insert(expected.end(), {"input.update", "runnable.input", "3d.update", "runnable.update", "postrun"});
    EXPECT_EQ(journal_, expected);
    EXPECT_EQ(loop.GetFrame(), 3u);
}

TEST_F(LoopTest, NoClearWhenTheDescriptionSaysSo)
{
    auto& loop = MakeLoop(-1.0f, false);
    runnable_.end_at_update = 2;
    loop.Run(&runnable_);
    EXPECT_EQ(Count("clear"), 0);
    EXPECT_EQ(Count("begin"), 1);
}

TEST_F(LoopTest, QuitFlagEndsTheRunAfterTheCurrentFrames)
{
    auto& loop = MakeLoop();
    host_->on_pump = [&](int pump) {
        if (pump == 6)
            host_->quit = true;
    };
    EXPECT_EQ(loop.Run(&runnable_), result::quit);
    EXPECT_EQ(runnable_.updates, 5);
    EXPECT_EQ(journal_.back(), "postrun");
    EXPECT_EQ(Count("postrun"), 1);
}

TEST_F(LoopTest, CrashReportEndsTheRunWithoutPostRun)
{
    struct Case {
        const char* what;
        int crash_at_update;
        bool crash_in_prerun;
        int expected_updates;
    };
    const Case cases[] = {
        {"crash in the third frame", 3, false, 3},
        {"crash in PreRun", 0, true, 0},
    };
    for (const Case& c : cases) {
        journal_.clear();
        FakeRunnable runnable(journal_);
        runnable.crash_at_update = c.crash_at_update;
        runnable.crash_in_prerun = c.crash_in_prerun;
        auto& loop = MakeLoop();
        EXPECT_EQ(loop.Run(&runnable), result::crashed) << c.what;
        EXPECT_EQ(Count("postrun"), 0) << c.what;
        EXPECT_EQ(runnable.updates, c.expected_updates) << c.what;

        // Detached: the window callbacks no longer reach the runnable.
        ASSERT_TRUE(host_->window_callbacks.count(velmo::WCB_ACTIVATED)) << c.what;
        EXPECT_TRUE(host_->window_callbacks[velmo::WCB_ACTIVATED]()) << c.what;
        EXPECT_EQ(Count("awake"), 0) << c.what;
    }
}

TEST_F(LoopTest, OtherExceptionsPassToTheCallerAndDetachTheRunnable)
{
    auto& loop = MakeLoop();
    runnable_.throw_at_update = 2;
    EXPECT_THROW(loop.Run(&runnable_), std::runtime_error);
    EXPECT_EQ(Count("postrun"), 0);
    // The caller may free the runnable now: callbacks must not reach it.
    journal_.clear();
    EXPECT_TRUE(host_->window_callbacks[velmo::WCB_DEACTIVATED]());
    EXPECT_TRUE(journal_.empty());
}

TEST_F(LoopTest, RefusesNoRunnableAndAChildWindow)
{
    velmo::test::CaptureLog log;
    auto& loop = MakeLoop();
    EXPECT_EQ(loop.Run(nullptr), result::ended);
    EXPECT_TRUE(log.Entries().size() == 1 && log.Contains("Loop system creating...")) << log.Dump();

    host_->parent = true;
    EXPECT_EQ(loop.Run(&runnable_), result::ended);
    EXPECT_TRUE(journal_.empty()) << "nothing of the runnable may run";
    EXPECT_TRUE(log.Contains("For run in child window use RunFrame()")) << log.Dump();
}

TEST_F(LoopTest, InactiveWindowSleepsAndStopsTheLoopClock)
{
    auto& loop = MakeLoop(60.0f);
    host_->read_step = 1;
    const int inactive_from = 40, inactive_to = 540, quit_at = 600;
    std::uint64_t clock_at_pause = 0, clock_at_resume = 0;
    host_->on_pump = [&](int pump) {
        host_->active = pump < inactive_from || pump >= inactive_to;
        host_->quit = pump == quit_at;
        if (pump == inactive_from) {
            journal_.push_back("--inactive--");
            clock_at_pause = velmo::core::loop_time::now();
        }
        if (pump == inactive_to)
            clock_at_resume = velmo::core::loop_time::now();
    };
    ASSERT_EQ(loop.Run(&runnable_), result::quit);
    ASSERT_FALSE(host_->runaway);

    // Every inactive iteration gave the processor away, and no frame ran.
    const long inactive_sleeps = std::count(host_->sleeps.begin(), host_->sleeps.end(), CLoopSystem::inactive_sleep_ms);
    EXPECT_EQ(inactive_sleeps, inactive_to - inactive_from);
    const auto pause = std::find(journal_.begin(), journal_.end(), "--inactive--");
    ASSERT_NE(pause, journal_.end());
    const int updates_before = static_cast<int>(std::count(journal_.begin(), pause, "runnable.update"));

    // The first frame after the pause (5 s of simulated time) moves the clock by
    // the nominal period only.
    ASSERT_GT(runnable_.steps.size(), static_cast<std::size_t>(updates_before));
    EXPECT_FLOAT_EQ(runnable_.steps[updates_before], loop.GetPeriod() / 1000.0f);
    for (float step : runnable_.steps)
        EXPECT_LE(step, 0.2f);
    float total = 0.0f;
    for (float step : runnable_.steps)
        total += step;
    EXPECT_NEAR(loop.GetTime(), total, 1e-4f) << "the loop clock is the sum of the steps";
    EXPECT_LT(loop.GetTime(), 2.0f) << "the pause must not count";

    // The published loop clock stood still during the pause and ends at the
    // loop's own time.
    EXPECT_GT(clock_at_pause, 0u);
    EXPECT_EQ(clock_at_resume, clock_at_pause);
    EXPECT_EQ(velmo::core::loop_time::now(), loop.GetTimeMs());
    EXPECT_NEAR(static_cast<double>(loop.GetTimeMs()), loop.GetTime() * 1000.0, 1.0);
}

// A window uncovered while the game is in the background shows the frame
// it had again, drawn as it stands: nothing is updated, the clock stays
// stopped, and an exposure while active waits for the next frame.
TEST_F(LoopTest, AnExposureWhileInactiveDrawsTheFrameAgainWithTheClockStopped)
{
    const Journal drawn_again = {"begin", "clear", "runnable.render", "cursor.render", "end"};
    for (const bool run_frame : {false, true}) {
        SCOPED_TRACE(run_frame ? "RunFrame" : "Run");
        journal_.clear();
        runnable_.updates = 0;
        auto& loop = MakeLoop();
        const auto expose = [this] {
            const auto cb = host_->window_callbacks[velmo::WCB_EXPOSED];
            ASSERT_NE(cb, nullptr);
            cb();
        };
        std::uint64_t clock_at_pause = 0;
        int updates_at_pause = 0;
        Journal while_inactive;
        const auto step = [&](int pump) {
            host_->active = pump < 3 || pump > 8;
            if (pump == 3) {
                clock_at_pause = loop.GetTimeMs();
                updates_at_pause = runnable_.updates;
                journal_.clear();
            }
            if (pump == 4 || pump == 6)
                expose();
            if (pump == 9) {
                while_inactive = journal_;
                EXPECT_EQ(loop.GetTimeMs(), clock_at_pause) << "the clock stays stopped";
                EXPECT_EQ(runnable_.updates, updates_at_pause) << "nothing is updated";
            }
            host_->quit = pump == 9;
        };
        if (run_frame) {
            for (int pump = 1; pump <= 9; ++pump) {
                step(pump);
                loop.RunFrame(&runnable_);
            }
        } else {
            host_->on_pump = step;
            ASSERT_EQ(loop.Run(&runnable_), result::quit);
        }
        Journal expected = drawn_again;
        expected.insert(expected.end(), drawn_again.begin(), drawn_again.end());
        EXPECT_EQ(while_inactive, expected) << "each exposure drew the frame once";
        loop_.reset();
    }
}

TEST_F(LoopTest, LoopClockCarriesWholeHundredsOfSeconds)
{
    // 601 frames 190 ms apart: 114 s, kept as 100 whole seconds plus a
    // fraction so the float keeps its millisecond precision.
    auto& loop = MakeLoop();
    host_->frame_cost = 190;
    runnable_.end_at_update = 601;
    ASSERT_EQ(loop.Run(&runnable_), result::ended);
    EXPECT_NEAR(loop.GetTime(), 114.0f, 0.01f);
    EXPECT_NEAR(static_cast<double>(loop.GetTimeMs()), 114000.0, 10.0);
    EXPECT_FLOAT_EQ(loop.GetTimeDelta(), 0.19f);
}

TEST_F(LoopTest, LongStepIsReplacedByTheNominalPeriod)
{
    struct Case {
        float target;
        float expected_step;
    };
    const Case cases[] = {{-1.0f, 0.01f}, {50.0f, 0.02f}};
    for (const Case& c : cases) {
        journal_.clear();
        FakeRunnable runnable(journal_);
        runnable.end_at_update = 4;
        auto& loop = MakeLoop(c.target);
        host_->read_step = 1;
        host_->on_pump = [&](int) {
            // The second frame takes 5 s, which the third frame's step sees;
            // the others take 3 ms.
            host_->frame_cost = runnable.updates == 1 ? 5000 : 3;
        };
        ASSERT_EQ(loop.Run(&runnable), result::ended);
        ASSERT_EQ(runnable.steps.size(), 4u);
        EXPECT_EQ(runnable.steps[0], 0.0f) << "the first frame has no step";
        EXPECT_FLOAT_EQ(runnable.steps[2], c.expected_step) << "target " << c.target;
        EXPECT_GT(loop.GetFrameDelta(), 0.0f);
        EXPECT_LE(runnable.steps[3], 0.2f);
    }
}

TEST_F(LoopTest, PacingSleepsUntilEachFrameIsDue)
{
    struct Case {
        float target;
        std::uint64_t read_step; // ms each clock read costs
        std::uint64_t frame_cost;
        float min_step, max_step;
    };
    const Case cases[] = {
        {50.0f, 1, 0, 0.020f, 0.021f},  // 20 ms: due at 20; the frame's own clock read costs 1
        {50.0f, 0, 7, 0.020f, 0.020f},  // a 7 ms frame leaves 13 ms to sleep
        {360.0f, 0, 0, 0.003f, 0.003f}, // 2.78 ms on a millisecond clock: every 3 ms
        {0.0f, 0, 0, 0.001f, 0.001f},   // no target: one frame a millisecond
        {50.0f, 0, 25, 0.025f, 0.025f}, // frames longer than the period run back to back
    };
    for (const Case& c : cases) {
        journal_.clear();
        FakeRunnable runnable(journal_);
        runnable.end_at_update = 30;
        auto& loop = MakeLoop(c.target);
        host_->read_step = c.read_step;
        host_->frame_cost = c.frame_cost;
        ASSERT_EQ(loop.Run(&runnable), result::ended) << "target " << c.target;
        ASSERT_FALSE(host_->runaway) << "target " << c.target << ": the loop waited by polling";
        for (std::size_t i = 1; i < runnable.steps.size(); ++i) {
            EXPECT_GE(runnable.steps[i], c.min_step) << "target " << c.target << ", frame " << i << " came early";
            EXPECT_LE(runnable.steps[i], c.max_step) << "target " << c.target << ", frame " << i << " came late";
        }
        // No polling: between two frames the loop sleeps at most once, until
        // the frame is due, and looks at the events once more before it.
        EXPECT_LE(host_->pumps, 2 * 30) << "target " << c.target;
        EXPECT_LE(host_->sleeps_until.size(), 29u) << "target " << c.target;
        EXPECT_TRUE(host_->sleeps.empty()) << "target " << c.target << ": no naps while active";
    }
}

// With a least step, each frame moves the loop clock by the step, or by
// what it took when it took longer, while frames keep the pacing of their
// target (the game's options set one as it runs); a least step of 0 brings
// the wall clock's steps back.
TEST_F(LoopTest, ALeastStepCountsEachFrameAsAtLeastTheStepAndKeepsThePacing)
{
    struct Case {
        float target;
        std::uint64_t frame_cost; // ms
        std::uint64_t wall_step;  // ms between frames on the wall clock
        float expected_step;      // s, of every frame
    };
    const Case cases[] = {
        {360.0f, 1, 3, 1.0f / 60.0f},  // paced at 3 ms, each counted as the step
        {360.0f, 4, 4, 1.0f / 60.0f},  // quick frames back to back, as the step
        {360.0f, 25, 25, 0.025f},      // a slower frame counts as long as it took
        {-1.0f, 4, 4, 1.0f / 60.0f},   // a loop that never waits: the same
    };
    for (const Case& c : cases) {
        journal_.clear();
        FakeRunnable runnable(journal_);
        runnable.end_at_update = 31;
        auto& loop = MakeLoop(c.target);
        loop.SetLeastStepMs(1000.0f / 60.0f);
        EXPECT_FLOAT_EQ(loop.GetLeastStepMs(), 1000.0f / 60.0f);
        host_->frame_cost = c.frame_cost;
        host_->on_pump = [&](int pump) {
            // The game's options set their rate as the run starts.
            if (pump == 1 && c.target > 0.0f)
                loop.SetTargetFps(c.target);
        };
        ASSERT_EQ(loop.Run(&runnable), result::ended) << "target " << c.target;
        ASSERT_EQ(runnable.steps.size(), 31u);
        // The first frame, with none before it, counts as the step.
        EXPECT_NEAR(runnable.steps[0], 1.0f / 60.0f, 1e-6f) << "target " << c.target;
        for (std::size_t i = 1; i < runnable.steps.size(); ++i)
            EXPECT_NEAR(runnable.steps[i], c.expected_step, 1e-6f) << "target " << c.target << ", frame " << i;
        EXPECT_NEAR(double(loop.GetTimeMs()), 1000.0 / 60.0 + 30.0 * c.expected_step * 1000.0, 1.0)
            << "target " << c.target;
        EXPECT_NEAR(double(loop.GetFrameDelta()), double(c.wall_step) / 1000.0, 1e-6) << "target " << c.target;
    }

    // Back to the wall clock: a 60 fps target's frames step by their period.
    journal_.clear();
    FakeRunnable runnable(journal_);
    runnable.end_at_update = 10;
    auto& loop = MakeLoop(60.0f);
    loop.SetLeastStepMs(1000.0f / 60.0f);
    loop.SetLeastStepMs(0.0f);
    ASSERT_EQ(loop.Run(&runnable), result::ended);
    EXPECT_EQ(runnable.steps[0], 0.0f) << "the first frame has no step";
    for (std::size_t i = 1; i < runnable.steps.size(); ++i)
        EXPECT_NEAR(runnable.steps[i], 0.017f, 0.0015f) << "frame " << i;
}

TEST_F(LoopTest, VeryLowTargetStillLooksAtEventsWhileWaiting)
{
    auto& loop = MakeLoop(0.5f); // a frame every 2 s
    int quit_at = 0;
    host_->on_pump = [&](int pump) {
        if (runnable_.updates == 1 && quit_at == 0)
            quit_at = pump + 5;
        host_->quit = pump == quit_at;
    };
    ASSERT_EQ(loop.Run(&runnable_), result::quit);
    EXPECT_EQ(runnable_.updates, 1) << "the quit came long before the second frame was due";
    ASSERT_GE(host_->sleeps_until.size(), 5u);
    std::uint64_t woke = 1000;
    for (std::uint64_t until : host_->sleeps_until) {
        EXPECT_LE(until - woke, CLoopSystem::max_frame_wait_ms) << "slept past the events for " << until - woke << " ms";
        woke = until;
    }
}

TEST_F(LoopTest, WindowCallbacksReachTheAttachedRunnable)
{
    auto& loop = MakeLoop();
    using Callback = velmo::engine_impl::ILoopHost::Callback;
    struct Case {
        int kind; // -1: the graphics restore callback
        const char* expected;
    };
    const Case cases[] = {
        {velmo::WCB_ACTIVATED, "awake"},
        {velmo::WCB_DEACTIVATED, "hibernate"},
        {velmo::WCB_CLOSE, "terminate"},
        {-1, "restore"},
    };
    auto callback = [&](int kind) -> Callback {
        return kind < 0 ? host_->restore_callback : host_->window_callbacks[kind];
    };

    runnable_.hook_result = false;
    host_->on_pump = [&](int pump) {
        if (pump != 1)
            return;
        for (const Case& c : cases) {
            journal_.clear();
            Callback cb = callback(c.kind);
            ASSERT_NE(cb, nullptr) << c.expected;
            EXPECT_FALSE(cb()) << c.expected << ": the runnable's answer";
            Journal expected = {c.expected};
            if (c.kind == velmo::WCB_ACTIVATED)
                expected.insert(expected.begin(), "input.reset");
            EXPECT_EQ(journal_, expected);
        }
        host_->quit = true;
    };
    EXPECT_EQ(loop.Run(&runnable_), result::quit);

    // Without a runnable every callback answers true and calls nothing.
    journal_.clear();
    for (const Case& c : cases)
        EXPECT_TRUE(callback(c.kind)()) << c.expected;
    EXPECT_TRUE(journal_.empty());

    // A second run does not register the callbacks again.
    host_->quit = false;
    runnable_.end_at_update = runnable_.updates + 1;
    loop.Run(&runnable_);
    EXPECT_EQ(host_->callback_registrations, 5) << "four window kinds and the restore";
}

TEST_F(LoopTest, DestroyingTheLoopRemovesItsCallbacks)
{
    // The host goes with the loop, so watch through a host that outlives it.
    struct Watch : FakeLoopHost {
        using FakeLoopHost::FakeLoopHost;
        ~Watch() override { *removed = window_callbacks.empty() && restore_callback == nullptr; }
        bool* removed = nullptr;
    };
    bool removed = false;
    {
        auto host = std::make_unique<Watch>(journal_);
        host->removed = &removed;
        host->quit = true;
        CLoopSystem loop(velmo::engine_impl::ILoopProvider::Ini{}, std::move(host));
        EXPECT_EQ(loop.Run(&runnable_), result::quit);
    }
    EXPECT_TRUE(removed);
}

// Paced to the display, the target rate is only an upper bound: frames come
// at most as often as the display refreshes.  A display that cannot tell its
// rate (a virtual one, without a refresh to wait for) keeps the target's pace.
TEST(LoopSettings, PacedToTheDisplayTheRefreshBoundsTheRate)
{
    struct Case {
        float target;
        float refresh_hz;
        bool paced;
        float expected_period;
    };
    const Case cases[] = {
        {360.0f, 60.0f, true, 1000.0f / 60.0f},
        {360.0f, 144.0f, true, 1000.0f / 144.0f},
        {360.0f, 0.0f, true, 1000.0f / 360.0f}, // unknown refresh (a virtual display)
        {30.0f, 60.0f, true, 1000.0f / 30.0f}, // a lower target still holds
        {0.0f, 60.0f, true, 0.0f},             // no pacing stays no pacing
        {360.0f, 60.0f, false, 1000.0f / 360.0f},
    };
    for (const Case& c : cases) {
        velmo::engine_impl::ILoopProvider::Ini ini;
        ini.target_fps = c.target;
        ini.pace_to_display = c.paced;
        Journal journal;
        auto host = std::make_unique<FakeLoopHost>(journal);
        host->refresh_hz = c.refresh_hz;
        CLoopSystem loop(ini, std::move(host));
        EXPECT_FLOAT_EQ(loop.GetPeriod(), c.expected_period) << "target " << c.target << ", " << c.refresh_hz << " Hz";
        EXPECT_EQ(loop.GetTargetFps(), c.target > 0.0f ? c.target : 0.0f) << "the target itself is kept";
        loop.SetTargetFps(c.target);
        EXPECT_FLOAT_EQ(loop.GetPeriod(), std::round(c.expected_period)) << "SetTargetFps " << c.target;
    }
}

// A frame the graphics find to repeat the screen is probed only (its scene
// drawn once, without pixels); a probed frame that turns out new is drawn
// again for real in the same frame.  Without display pacing nothing is probed.
TEST(LoopSettings, FramesLikeTheScreenAreProbedNotDrawn)
{
    using velmo::engine_impl::ILoopProvider;
    const Journal probed_same = {"begin", "clear", "runnable.render", "cursor.render", "end", "probe.same"};
    struct Case {
        bool paced;
        bool probe;
        bool repeats;
        int scenes;
        bool probed;
    };
    const Case cases[] = {
        {true, true, true, 1, true},   // unchanged: the probe is all
        {true, true, false, 2, true},  // changed: probe, then drawn
        {true, false, false, 1, false}, // graphics not sure yet: drawn
        {false, true, true, 1, false}, // not paced: never probed
    };
    for (const Case& c : cases) {
        Journal journal;
        FakeRunnable runnable{journal};
        runnable.end_at_update = 2;
        auto host = std::make_unique<FakeLoopHost>(journal);
        host->probe = c.probe;
        host->probe_repeats = c.repeats;
        ILoopProvider::Ini ini;
        ini.target_fps = -1.0f;
        ini.pace_to_display = c.paced;
        CLoopSystem loop(ini, std::move(host));
        loop.Run(&runnable);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin"), c.scenes) << c.paced << c.probe << c.repeats;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "probe"), c.probed ? 1 : 0);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "runnable.render"), c.scenes);
        if (c.probed && c.repeats) {
            EXPECT_NE(std::search(journal.begin(), journal.end(), probed_same.begin(), probed_same.end()), journal.end())
                << "the probe runs the whole scene and ends it before asking";
        }
    }
}

TEST(LoopSettings, TargetAndPeriod)
{
    struct Case {
        float target;
        float expected_target;
        float expected_period;
    };
    const Case cases[] = {
        {360.0f, 360.0f, 1000.0f / 360.0f},
        {60.0f, 60.0f, 1000.0f / 60.0f},
        {0.0f, 0.0f, 0.0f},
        {-5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        velmo::engine_impl::ILoopProvider::Ini ini;
        ini.target_fps = c.target;
        Journal journal;
        CLoopSystem loop(ini, std::make_unique<FakeLoopHost>(journal));
        EXPECT_EQ(loop.GetTargetFps(), c.expected_target) << "target " << c.target;
        EXPECT_FLOAT_EQ(loop.GetPeriod(), c.expected_period) << "target " << c.target;
    }

    Journal journal;
    CLoopSystem loop(velmo::engine_impl::ILoopProvider::Ini{}, std::make_unique<FakeLoopHost>(journal));
    loop.SetTargetFps(360.0f);
    EXPECT_EQ(loop.GetPeriod(), 3.0f) << "SetTargetFps rounds the period to whole milliseconds";
    loop.SetTargetFps(0.0f);
    EXPECT_EQ(loop.GetPeriod(), 0.0f);
    EXPECT_FALSE(loop.IsStatusShown()) << "no overlay by default";
    EXPECT_FALSE(loop.IsDesignModeEnabled());
}

// RunFrame: the host owns the loop and calls one step at a time.
TEST_F(LoopTest, RunFrameAttachesStepsAndDetaches)
{
    auto& loop = MakeLoop(-1.0f);
    FakeRunnable other(journal_);

    EXPECT_EQ(loop.RunFrame(static_cast<velmo::IRunnable*>(nullptr)), result::ended) << "nothing attached";
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    Journal expected = {"prerun"};
    expected.insert(expected.end(), one_frame.begin(), one_frame.end());
    EXPECT_EQ(journal_, expected);

    journal_.clear();
    EXPECT_EQ(loop.RunFrame(&other), result::ended) << "a second runnable is refused";
    EXPECT_TRUE(journal_.empty());

    host_->active = false;
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    EXPECT_TRUE(journal_.empty()) << "no frame while inactive";
    host_->active = true;

    runnable_.end_at_update = runnable_.updates + 1;
    EXPECT_EQ(loop.RunFrame(&runnable_), result::ended);
    EXPECT_EQ(journal_, one_frame) << "the frame goes on after Update returned false";

    journal_.clear();
    EXPECT_EQ(loop.RunFrame(&runnable_), result::ended);
    EXPECT_EQ(journal_, (Journal{"begin", "clear", "runnable.render", "cursor.render", "end", "input.end"}))
        << "an ended runnable is still drawn";

    journal_.clear();
    EXPECT_EQ(loop.RunFrame(static_cast<velmo::IRunnable*>(nullptr)), result::ended);
    EXPECT_EQ(journal_, (Journal{"postrun"}));
    EXPECT_EQ(loop.RunFrame(&other), result::running) << "free again after detaching";
}

TEST_F(LoopTest, RunFrameDoesNotWaitForThePeriod)
{
    auto& loop = MakeLoop(50.0f);
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    EXPECT_EQ(runnable_.updates, 1) << "the first step is due at once";
    host_->now += 5;
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    EXPECT_EQ(runnable_.updates, 1) << "5 ms into a 20 ms period";
    host_->now += 15;
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    EXPECT_EQ(runnable_.updates, 2);
    EXPECT_TRUE(host_->sleeps.empty());
}

TEST_F(LoopTest, RunFrameCrashStopsUpdatesAndDrawing)
{
    auto& loop = MakeLoop(-1.0f);
    runnable_.crash_at_update = 2;
    EXPECT_EQ(loop.RunFrame(&runnable_), result::running);
    EXPECT_EQ(loop.RunFrame(&runnable_), result::crashed);
    journal_.clear();
    EXPECT_EQ(loop.RunFrame(&runnable_), result::crashed);
    EXPECT_EQ(journal_, (Journal{"input.end"}));
}

} // namespace
