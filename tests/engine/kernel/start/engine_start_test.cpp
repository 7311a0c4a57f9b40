// Engine start and shutdown: the whole run as log.html records it, the
// stages, the ini-fill callback, a failure at each step, and a crash report
// ending the run in order.
#include "start_fixture.h"

#include "core/assert.h"
#include "core/handles.h"
#include "engine/engine.h"
#include "engine/engine_start.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/platform.h"
#include "systems/loop.h"
#include "systems/runnable.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

using velmo::CreateEngine;
using velmo::DestroyEngine;
using velmo::engine_impl::GetEngineStage;

class EngineStart : public velmo::test::StartFixture {
protected:
    EngineStart() { UseGameSaveFolder(description_); }

    bool Made(const std::string& step) const
    {
        return std::find(created_.begin(), created_.end(), step) != created_.end();
    }

    velmo::engine::ini description_;
};

TEST_F(EngineStart, StartAndShutdownAsTheLogRecordsThem)
{
    // A full start with no fill callback. The stage counters are read straight after it: engine
    // 12, particle 2 and kernel 8 are what a complete start leaves. The failure table below stops
    // short of these same numbers.
    CreateEngine(description_, nullptr);
    EXPECT_EQ(GetEngineStage(), 12);
    EXPECT_EQ(velmo::engine_impl::GetParticleStage(), 2);
    EXPECT_EQ(velmo::kernel_impl::GetKernelStage(), 8);
    // Each handle is paired with the fixture step that makes it. Several handles share one step:
    // six caches under "resources", two handles each under "media" and "cursor". So one step's
    // success must make all of its handles available together.
    const std::pair<const char*, bool> published[] = {
        {"text", velmo::engine_text.is_available()},
        {"values", velmo::engine_values.is_available()},
        {"resources", velmo::rm_xml_cache.is_available()},
        {"resources", velmo::rm_texture_cache.is_available()},
        {"resources", velmo::rm_sprite_cache.is_available()},
        {"resources", velmo::rm_sound_cache.is_available()},
        {"resources", velmo::rm_music_cache.is_available()},
        {"resources", velmo::rm_cursor_cache.is_available()},
        {"media", velmo::engine_media.is_available()},
        {"media", velmo::engine_media_internal.is_available()},
        {"observers", velmo::engine_observers.is_available()},
        {"pyro", velmo::particles_pyro.is_available()},
        {"magic", velmo::particles_magic.is_available()},
        {"particles", velmo::engine_particles.is_available()},
        {"cursor", velmo::engine_cursor.is_available()},
        {"cursor", velmo::engine_cursor_internal.is_available()},
        {"loop", velmo::engine_loop.is_available()},
    };
    // Availability is compared with Made rather than with true. A handle that is published without
    // its step being recorded fails, and so does a recorded step whose handle is missing.
    for (const auto& [step, available] : published)
        EXPECT_EQ(available, Made(step)) << "handle of " << step;
    // Shutdown must empty every handle checked below, down to kernel_log. It must also destroy
    // exactly the sequence ExpectedTeardown gives for what this run created.
    DestroyEngine();
    EXPECT_FALSE(velmo::engine_text.is_available());
    EXPECT_FALSE(velmo::engine_values.is_available());
    EXPECT_FALSE(velmo::engine_observers.is_available());
    EXPECT_FALSE(velmo::engine_loop.is_available());
    EXPECT_FALSE(velmo::engine_cursor.is_available());
    EXPECT_FALSE(velmo::engine_cursor_internal.is_available());
    EXPECT_FALSE(velmo::engine_particles.is_available());
    EXPECT_FALSE(velmo::engine_media.is_available());
    EXPECT_FALSE(velmo::rm_xml_cache.is_available());
    EXPECT_FALSE(velmo::rm_sprite_cache.is_available());
    EXPECT_FALSE(velmo::kernel_log.is_available());
    EXPECT_EQ(destroyed_, ExpectedTeardown());

    const std::string page = LogPage();
    // rfind with position 0 can only match at index 0, so this is a prefix check: the header must
    // be the first bytes of the page.
    EXPECT_EQ(page.rfind("<Title>Log File</Title>\n<Html> <Body BgColor = Cornsilk>\n", 0), 0u) << "header first";
    // "</Body>\n</Html>\n" is exactly 16 characters, so the last 16 bytes of the page must be the
    // footer and nothing may follow it.
    EXPECT_EQ(page.substr(page.size() - 16), "</Body>\n</Html>\n") << "footer last";

    // The engine's and the kernel's own lines, in this order, with the
    // services' lines between them.
    const std::vector<std::string> texts = LogTexts();
    // The entries ending in "in " stop before the elapsed time, which varies between runs. The
    // regex on the page checks that figure separately.
    const std::vector<std::string> milestones = {
        "Log on.",
        "Creating engine kernel...",
        "use open resources",
        "Save folder: " + SaveFolder(),
        "Kernel initialized in ",
        "Creating resource manager...",
        "Resource manager initialized in ",
        "Creating engine systems...",
        "Engine systems initialized in ",
        "Destroying engine systems...",
        "Destroying resource manager...",
        "Destroying engine kernel...",
        "All seems ok. Bye.",
        "Log off.",
    };
    // at is one past the last milestone found, and each search starts there. A milestone that
    // appears only before its predecessor counts as missing. For example, if "Log on." is row 0,
    // the search for "Creating engine kernel..." starts at row 1.
    std::size_t at = 0;
    for (const std::string& milestone : milestones) {
        const std::size_t found = Find(texts, milestone, at);
        // A missing row gives an index of texts.size() or more. ASSERT ends the test there, so at
        // never runs past the end.
        ASSERT_LT(found, texts.size()) << "missing or out of order: \"" << milestone << "\"\n" << Joined(texts);
        at = found + 1;
    }
    // at equals texts.size() only when the last milestone matched the final row, so nothing may be
    // logged after "Log off.".
    EXPECT_EQ(at, texts.size()) << "\"Log off.\" is the last row";
    EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.");
    // The figure is a leading space or digit, more digits, a point and exactly three decimals. It
    // matches " 0.012 seconds" as well as "12.345 seconds".
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(Kernel initialized in [ \d]\d*\.\d{3} seconds)"))) << page;

    // Every engine system logs its creation between the system markers and
    // its destruction between theirs.
    const std::size_t systems_begin = Find(texts, "Creating engine systems...");
    const std::size_t systems_end = Find(texts, "Engine systems initialized in ");
    const std::size_t teardown_begin = Find(texts, "Destroying engine systems...");
    const std::size_t teardown_end = Find(texts, "Destroying resource manager...");
    // Each entry maps a fixture step to the name its system logs. A step the fixture did not
    // create is skipped, since its system logs nothing.
    const std::pair<const char*, const char*> systems[] = {
        {"values", "Values system"},   {"media", "Media system"},   {"magic", "Magic particles system"},
        {"pyro", "Empty pyro particles system"}, {"particles", "Particles system"},
        {"observers", "Observers system"}, {"cursor", "Cursor system"},
        {"loop", "Loop system"}};
    for (const auto& [step, system] : systems) {
        if (!Made(step))
            continue;
        const std::size_t made = Find(texts, std::string(system) + " creating...");
        const std::size_t gone = Find(texts, std::string(system) + " destroying...");
        // Both bounds are strict, so a row that coincides with a marker fails. A missing row, at
        // texts.size() or beyond, fails the upper bound.
        EXPECT_TRUE(made > systems_begin && made < systems_end) << system << "\n" << Joined(texts);
        EXPECT_TRUE(gone > teardown_begin && gone < teardown_end) << system << "\n" << Joined(texts);
    }
    // The caches likewise, between the resource manager's markers.
    const std::size_t caches_begin = Find(texts, "Creating resource manager...");
    const std::size_t caches_end = Find(texts, "Resource manager initialized in ");
    // Caches are destroyed after "Destroying resource manager..." and before "Destroying engine
    // kernel...". The resource manager's teardown therefore sits wholly between the systems'
    // teardown and the kernel's.
    const std::size_t caches_gone_begin = teardown_end;
    const std::size_t caches_gone_end = Find(texts, "Destroying engine kernel...");
    // These names are the rows the caches log. They are checked without Made, so every listed
    // cache must log both rows in every full run.
    for (const char* cache : {"Render state cache", "Texture cache", "Sample cache", "Music cache",
                              "Sprite kind cache", "Cursor cache"}) {
        const std::size_t made = Find(texts, std::string(cache) + " creating...");
        const std::size_t gone = Find(texts, std::string(cache) + " destroying...");
        EXPECT_TRUE(made > caches_begin && made < caches_end) << cache << "\n" << Joined(texts);
        EXPECT_TRUE(gone > caches_gone_begin && gone < caches_gone_end) << cache << "\n" << Joined(texts);
    }
    ExpectMirroredServiceLines(texts);
}

TEST_F(EngineStart, FillCallbackRefreshesTheDescriptionBeforeTheStore)
{
    int calls = 0;
    velmo::engine::ini* seen = nullptr;
    // The callback receives the description by reference. It rewrites three fields and returns
    // true, which tells the engine to keep what it read.
    CreateEngine(description_, [&](velmo::engine::ini& description) {
        ++calls;
        seen = &description;
        description.folder_in_work = "Tarv/FromIni";
        description.version = "1.2";
        description.target_fps = 360.0f;
        return true;
    });
    EXPECT_EQ(calls, 1);
    // The address check shows the callback edits description_ itself, not a copy. That is why
    // target_fps changes on the caller's object.
    EXPECT_EQ(seen, &description_) << "the callback fills the entry's own description";
    EXPECT_EQ(description_.target_fps, 360.0f);
    // The name joins the fixture's id with the version the callback set, giving "Marvanta2 v.1.2".
    EXPECT_EQ(velmo::kernel_impl::GetApplicationName(), "Marvanta2 v.1.2");
    // The store's folder is the temporary root plus the callback's folder_in_work and a trailing
    // slash. This shows the store was created after the callback ran.
    EXPECT_EQ(std::string(velmo::kernel_store->GetFolder()), temp_.Path() + "/Tarv/FromIni/");
    DestroyEngine();

    // A callback that read nothing: the kernel keeps the entry's settings.
    description_.folder_in_work = "Tarv/Marvanta2";
    // Returning false means the callback read nothing. Its edit to folder_in_work is ignored, and
    // the folder is never created on disk, as the check below the shutdown confirms.
    CreateEngine(description_, [](velmo::engine::ini& description) {
        description.folder_in_work = "Tarv/Ignored";
        return false;
    });
    EXPECT_EQ(std::string(velmo::kernel_store->GetFolder()), SaveFolder());
    DestroyEngine();
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() + "/Tarv/Ignored"));
}

TEST_F(EngineStart, AFailureAtEachStepUndoesExactlyTheStagesReached)
{
    struct Case {
        const char* step;
        int stage;          // engine stage the start reached
        int particle_stage;
    };
    // Kernel steps fail at engine stage 0. Failures at pyro and magic both leave engine stage 6,
    // and only the particle stage tells them apart (0 versus 1). From particles onward the
    // particle stage stays at 2.
    const Case cases[] = {
        {"os", 0, 0},        {"store", 0, 0},      {"log", 0, 0},       {"input", 0, 0},
        {"resources", 1, 0}, {"text", 3, 0},       {"values", 4, 0},    {"media", 5, 0},
        {"pyro", 6, 0},      {"magic", 6, 1},      {"particles", 7, 2}, {"controls", 8, 2},
        {"observers", 9, 2}, {"cursor", 10, 2},    {"loop", 11, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from empty recordings and a new injection point. Removing the save
        // folder deletes the previous case's log.html, so LogTexts reads only this case's run.
        creating_.clear();
        created_.clear();
        destroyed_.clear();
        fail_at_ = c.step;
        std::filesystem::remove_all(SaveFolder());
        // The fixture throws InjectedFailure at the step named in fail_at_. The exception must
        // leave CreateEngine with the stage counters showing how far the start got.
        EXPECT_THROW(CreateEngine(description_, nullptr), InjectedFailure) << c.step;
        EXPECT_EQ(GetEngineStage(), c.stage) << "failure at " << c.step;
        EXPECT_EQ(velmo::engine_impl::GetParticleStage(), c.particle_stage) << "failure at " << c.step;
        // Shutdown after a partial start must undo exactly what was created, in the order
        // ExpectedTeardown derives from created_.
        DestroyEngine();
        EXPECT_EQ(destroyed_, ExpectedTeardown()) << "failure at " << c.step << "\ncreated:\n"
                                        << Joined(created_) << "destroyed:\n"
                                        << Joined(destroyed_);
        EXPECT_FALSE(velmo::engine_values.is_available()) << c.step;
        EXPECT_FALSE(velmo::os_io.is_available()) << c.step;

        const std::vector<std::string> texts = LogTexts();
        // Without a created log there is no page to read, so the remaining checks apply only to
        // cases where the log step succeeded.
        if (std::find(created_.begin(), created_.end(), "log") == created_.end())
            continue;
        ASSERT_GE(texts.size(), 2u) << c.step;
        EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.") << "failure at " << c.step;
        const bool systems_logged = Find(texts, "Destroying engine systems...") < texts.size();
        // A failure in a kernel step leaves engine stage 0. The engine then logs no "Destroying
        // engine systems..." row, yet the kernel's own farewell still appears.
        EXPECT_EQ(systems_logged, c.stage > 0) << "a kernel failure leaves the engine's shutdown silent; " << c.step;
        ExpectMirroredServiceLines(texts);
    }
}

TEST_F(EngineStart, ACrashReportIsLoggedAndTheRunEndsInOrder)
{
    // alerts_to_log sends the alert into the log instead of onto the screen. alerts_ therefore
    // stays empty below.
    description_.alerts_to_log = true;
    CreateEngine(description_, nullptr);
    // The report throws crush_exception out of the macro. The engine must still shut down normally
    // afterwards.
    EXPECT_THROW(VELMO_REPORT(crash, "Try to obtain uncreated game value GV_LIVES."), velmo::core::crush_exception);
    DestroyEngine();

    EXPECT_TRUE(alerts_.Shown().empty()) << "unattended runs show no alert";
    const std::string page = LogPage();
    // The crash row is red and bold. It is followed by a gray bracket holding the reporting file's
    // path, matched loosely with [^\]]* up to this file's name, and its line number.
    EXPECT_TRUE(std::regex_search(page, std::regex("Color = RED Face = Verdana><B>Crash: Try to obtain uncreated game "
                                                   "value GV_LIVES.</B><Font Color = GRAY>  \\[[^\\]]*engine_start_test.cpp, "
                                                   "line \\d+\\]</Font>")))
        << page;
    const std::vector<std::string> texts = LogTexts();
    // With alerts in the log, the alert shows as its own row carrying the caption "Crash
    // Marvanta2".
    const std::size_t alert = Find(texts, "Alert \"Crash Marvanta2\": Try to obtain uncreated game value GV_LIVES.");
    EXPECT_LT(alert, texts.size()) << Joined(texts);
    EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.");
}

// The step times are processor time: a step that waits adds nothing to its
// figure, a step that computes adds what it used.
TEST_F(EngineStart, StepTimesAreProcessorTime)
{
    struct Case {
        const char* what;
        bool busy;        // computes for the time, else sleeps through it
        double at_least;  // bounds of the logged figure, seconds
        double below;
    };
    // Sleeping for half a second must log below 0.25 s, since waiting uses no processor time.
    // Computing for 0.3 s must log at least 0.29 s. The 1e9 bound leaves the upper end open.
    const Case cases[] = {
        {"sleeping 0.5 s", false, 0.0, 0.25},
        {"computing 0.3 s", true, 0.29, 1e9},
    };
    for (const Case& c : cases) {
        // The hook acts only on the "resources" step, so its sleep or work falls inside the span
        // timed by "Resource manager initialized in". It captures c by reference and is replaced
        // on every iteration.
        while_creating_ = [&c](const std::string& step) {
            if (step != "resources")
                return;
            if (!c.busy) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return;
            }
            const std::clock_t begin = std::clock();
            volatile unsigned sink = 0;
            // The loop spins until std::clock shows 0.3 s of processor time. With CLOCKS_PER_SEC
            // at 1,000,000 that is 300,000 ticks. volatile makes every increment a real access, so
            // the loop actually consumes the time.
            while (std::clock() - begin < CLOCKS_PER_SEC * 3 / 10)
                sink = sink + 1;
        };
        // Each case gets a fresh save folder, so the regex finds this run's figure rather than the
        // previous case's.
        std::filesystem::remove_all(SaveFolder());
        CreateEngine(description_, nullptr);
        DestroyEngine();
        std::smatch figure;
        const std::string page = LogPage();
        // ` +` allows any padding before the figure, and the capture holds the number alone for
        // stod.
        ASSERT_TRUE(std::regex_search(page, figure, std::regex(R"(Resource manager initialized in +(\d+\.\d{3}) seconds)")))
            << c.what;
        const double seconds = std::stod(figure[1]);
        EXPECT_GE(seconds, c.at_least) << c.what;
        EXPECT_LT(seconds, c.below) << c.what;
    }
}

// Records what the loop calls.  Update ends the run after `frames` frames,
// or, with `close` set, pushes a quit event (the window's close button) at
// that frame so the run ends through the window and the quit flag.
class RecordingRunnable : public velmo::IRunnable {
public:
    RecordingRunnable(int frames, bool close) : frames_(frames), close_(close) {}

    void PreRun() override { calls.push_back("PreRun"); }
    void PostRun() override { calls.push_back("PostRun"); }
    void ProcessInput(float) override { calls.push_back("ProcessInput"); }
    // With frames 3, the first two calls return true. On the third, a plain runnable returns
    // false. A closing runnable instead pushes one SDL_QUIT event and returns true, so frame 3
    // still renders and the quit is seen afterwards.
    bool Update(float dt) override
    {
        calls.push_back("Update");
        steps.push_back(dt);
        if (++updates_ < frames_)
            return true;
        if (!close_)
            return false;
        // The equality test posts exactly one quit event, even if Update is called again after
        // frame 3.
        if (updates_ == frames_) {
            SDL_Event quit {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return true;
    }
    void Render() override { calls.push_back("Render"); }
    bool Awake() override { return true; }
    // Losing the window would stall the loop; end the run instead (the
    // journal then shows it).
    bool Hibernate() override
    {
        calls.push_back("Hibernate");
        velmo::os_impl::RequestQuit();
        return true;
    }
    bool Terminate() override
    {
        calls.push_back("Terminate");
        return true;
    }
    bool Restore() override { return true; }

    // calls and steps are public so the test can compare the exact call sequence and every dt the
    // loop passed.
    std::vector<std::string> calls;
    std::vector<float> steps;

private:
    int frames_;
    bool close_;
    // Counts Update calls and is compared against frames_ to choose the frame that ends the run.
    int updates_ = 0;
};

// The real loop in a started engine: frames run through the real window,
// input and graphics until the runnable ends the run, then the engine shuts
// down in order.  The close case comes last: the quit flag it sets stays set
// for the rest of the process.
TEST_F(EngineStart, TheLoopRunsFramesUntilTheRunEnds)
{
    CreateEngine(description_, nullptr);
    ASSERT_TRUE(velmo::engine_loop.is_available());
    ASSERT_TRUE(velmo::kernel_window.is_available());
    velmo::engine_loop->SetTargetFps(200.0f);

    struct Case {
        const char* what;
        bool close;
        int result;
        std::vector<std::string> calls;
    };
    // PreRun followed by three frames of ProcessInput, Update and Render is the shared prefix of
    // both expected sequences.
    const std::vector<std::string> frame = {"ProcessInput", "Update", "Render"};
    std::vector<std::string> three_frames = {"PreRun"};
    for (int i = 0; i < 3; ++i)
        three_frames.insert(three_frames.end(), frame.begin(), frame.end());
    std::vector<std::string> ended = three_frames;
    ended.pop_back(); // no Render once Update has said no
    ended.push_back("PostRun");
    // The graphics service grants a close before the loop is asked, so the
    // runnable's Terminate is not called.
    std::vector<std::string> closed = three_frames;
    closed.push_back("PostRun");
    const Case cases[] = {
        {"Update returns false", false, velmo::loop_result::ended, ended},
        {"the window is closed", true, velmo::loop_result::quit, closed},
    };
    // The frame counter runs on across cases. Each case must add exactly 3, and the baseline is
    // moved after each one.
    std::uint64_t frames_before = velmo::engine_loop->GetFrame();
    for (const Case& c : cases) {
        // A fresh runnable per case, so the recorded calls and the update count start empty.
        RecordingRunnable runnable(3, c.close);
        EXPECT_EQ(velmo::engine_loop->Run(&runnable), c.result) << c.what;
        EXPECT_EQ(runnable.calls, c.calls) << c.what << "\n" << Joined(runnable.calls);
        EXPECT_EQ(velmo::engine_loop->GetFrame() - frames_before, 3u) << c.what;
        frames_before = velmo::engine_loop->GetFrame();
        for (const float dt : runnable.steps)
            EXPECT_TRUE(dt >= 0.0f && dt <= 0.2f) << c.what << ": step " << dt;
        EXPECT_GT(velmo::engine_loop->GetTimeMs(), 0u) << c.what << ": the loop clock moved";
    }
    // The close case leaves the process-wide quit flag set. That is why it runs last.
    EXPECT_TRUE(velmo::os_impl::IsQuitRequested());

    DestroyEngine();
    EXPECT_FALSE(velmo::engine_loop.is_available());
    EXPECT_FALSE(velmo::kernel_window.is_available());
    EXPECT_EQ(destroyed_, ExpectedTeardown());
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.") << Joined(texts);
    EXPECT_EQ(texts.back(), "Log off.");
    // The window's "Close application..." row shows the close went through the window's quit path.
    EXPECT_LT(Find(texts, "Close application..."), texts.size()) << "the window logged the close\n" << Joined(texts);
    ExpectMirroredServiceLines(texts);
}

TEST_F(EngineStart, MarkupInLoggedTextShowsAsText)
{
    CreateEngine(description_, nullptr);
    velmo::kernel_log->Info("Hello <script>alert(1)</script>");
    DestroyEngine();
    const std::string page = LogPage();
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    // < and > are written as &lt; and &gt;, so logged text cannot add tags to the page.
    EXPECT_NE(page.find("Hello &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

} // namespace
