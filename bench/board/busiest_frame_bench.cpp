// The processor time of the board's busiest frame: a full 12 x 12 board
// whose every chip is in a line, so that one pass kills all 144 at once,
// with their bursts, the score numbers drawn one emitter per digit, and the
// bonus balls flying to their buttons with their trails.  The frame that is
// measured comes a few frames into that pass (every burst alive), and is a
// whole frame as the run loop makes it: the board's update, its drawing, the
// flying chips, the swap, and the wait for the driver to finish drawing.
// Beside it, in the same run and window, frame by frame in turn:
// - the floor: the same frame's OpenGL draw calls (recorded once, with their
//   vertices, indices, programs, textures, blending and matrices) played back
//   by plain OpenGL, with a clear, the swap and the wait: the same quads drawn
//   again with no engine in between (`floor_ms`, `ratio`: busiest / floor);
// - the engine's empty frame: clear and swap (`empty_ms`), the window's own
//   cost.  No ratio to it is reported: a clear and a swap cost little
//   beside the busiest frame and move with the machine's load far more than
//   the frame and its floor do, so busiest / empty did not reproduce
//   (between 11 and 25 in runs on one machine).
// The ratio is the median of the per-iteration ratios; `draw_calls` are the
// busiest frame's OpenGL draw calls.  Goal: under 16.7 ms (a 60 Hz frame).
// Process time is measured, so the software driver's own threads count; the
// driver runs on whatever the run has (LP_NUM_THREADS if set, else Mesa's
// default of one thread a processor): `driver_threads` says what was set (0:
// the default) and `processors` how many the process may use.
// Needs a display and the built package: the program stands beside the
// game's package and writes only a temporary save folder.  Run under
// xvfb-run -a -s '-screen 0 1024x768x24' build/game-code/bench_board
// With BENCH_BOARD_SHOT=FILE.png the busiest frame is also saved as a
// picture, and its floor's replay as FILE.png.floor.png, to compare by eye.
#include "game.h"
#include "game_entry.h"
#include "support/forwarding_runnable.h"
#include "support/window_screenshot.h"

#include "core/handles.h"
#include "core/random.h"
#include "engine/engine.h"
#include "engine/ini.h"
#include "kernel/graphics.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"
#include "systems/loop.h"
#include "user/user.h"
#include "user_event_depot.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "board/gl_floor.h"
#include "support/median.h"

#include <sched.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int side = 12;
constexpr float cell = 56.0f;
constexpr float frame_time = 1.0f / 60.0f;
constexpr int iterations = 30;

class BenchOwner final : public IGameFieldOwner {
public:
    BenchOwner() : flying(std::make_shared<CFlyingChipsWidget>(0))
    {
        for (std::int64_t type = 1; type <= 5; ++type)
            rules.catalog.known.push_back({type, CHIP_KIND_BALL, 10, {GV_RESOURCE_1, 1}});
        rules.catalog.known.push_back({20, CHIP_KIND_BONUS_BALL, 15, {GV_BONUS_HAMMER, 1}});
        rules.match.min_line_for_match = 3;
        rules.match.line_multiplier = [](std::uint64_t) { return 1; };
        rules.match.combo_multiplier = [](std::uint64_t lines) { return int(lines); };
        rules.chip_flight.duration = 1.0f;
        rules.chip_flight.mid_point_k = {3.0f, 5.0f};
        rules.chip_flight.tail = {0.4f, 1.0f, 0.0f, -1.0f, 0.35f, 14.0f};
        rules.chip_flight.cell_delay = 0.02f;
    }
    std::uint64_t GetLevelTimeMs() override { return time_ms; }
    const FieldModeRules& GetFieldRules() override { return rules; }
    std::vector<ChipDesc> ChooseChipTypes(const LevelDesc&) override { return rules.catalog.known; }
    void AddLevelTime(float) override {}
    CFlyingChipsWidget* GetFlyingChips() override { return flying.get(); }
    velmo::core::point2f GetValueTargetPos(int) override { return {980.0f, 40.0f}; }
    velmo::core::point2f GetBonusTarget(int) override { return {980.0f, 40.0f}; }
    velmo::core::point2f GetTimeWaterPos() override { return {}; }
    void StartTimeWater() override {}
    void StopTimeWater() override {}
    bool IsTimeWaterPlaying() override { return false; }
    void OnBonusUsed(int) override {}
    void FireFieldEvents(int, const FieldMoveStats*, const LevelPlayStatistics*) override {}

    FieldModeRules rules;
    std::shared_ptr<CFlyingChipsWidget> flying;
    std::uint64_t time_ms = 0;
};

// Every row is made of lines of three; every third line is of bonus balls.
std::string BusyLevelText()
{
    LevelDesc level;
    level.width = side;
    level.height = side;
    level.pos_x = (1024.0f - side * cell) / 2.0f;
    level.pos_y = (768.0f - side * cell) / 2.0f;
    level.settings.play_time = 300.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            CellDesc c;
            c.x = x;
            c.y = y;
            c.tile.type = 1;
            c.ball.active = true;
            c.ball.generator = y == 0;
            const int line = x / 3 + y;
            c.ball.type = line % 3 == 2 ? 20 : 1 + (line + y % 2) % 5;
            level.cells.push_back(c);
        }
    return WriteLevelText(level);
}

// Runs the game until its settings and particles are loaded (the splash's
// loading stages), then hands the
// frames over to `work`, which draws frames of its own; the run ends when
// it returns.
class BenchRun final : public velmo::test::ForwardingRunnable {
public:
    BenchRun(std::shared_ptr<CGame> game, std::function<void()> work)
        : ForwardingRunnable(std::move(game)), work_(std::move(work))
    {
    }
    bool Update(float dt) override
    {
        if (done_)
            return false;
        // The last settings are read a few stages before the splash ends.
        if (user_event_depot.exists() && ++frames_ > 4) {
            work_();
            done_ = true;
            return false;
        }
        return ForwardingRunnable::Update(dt);
    }

private:
    std::function<void()> work_;
    bool done_ = false;
    int frames_ = 0;
};

// Starts the game on the built package (a fresh save folder, no sound) and
// runs `work` once it is ready.
void WithGame(benchmark::State& state, const std::function<void()>& work)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display; run under xvfb-run -a -s '-screen 0 1024x768x24'");
        return;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const fs::path home = fs::temp_directory_path() / ("bench_board_" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        CInstanceLock lock;
        velmo::engine::ini description;
        std::shared_ptr<CGame> game = StartMarvanta(description, lock);
        if (!game) {
            state.SkipWithError("the game did not start");
        } else {
            velmo::engine_loop->Run(std::make_shared<BenchRun>(game, work));
            game.reset();
        }
        velmo::DestroyEngine();
    }
    fs::remove_all(home);
}

void Present()
{
    velmo::kernel_graphics->EndScene();
    glFinish();
}

// The process's processor seconds so far (every thread, the driver's too).
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BeginFrame()
{
    velmo::kernel_graphics->BeginScene();
    velmo::kernel_graphics->Clear(0xff42301c, velmo::CLEAR_COLOR);
}

void BM_BusiestBoardFrame(benchmark::State& state)
{
    WithGame(state, [&state] {
        BenchOwner owner;
        if (user_record.exists()) {
            user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
            // Room for every bonus ball, so that all of them fly.
            user_record->SetValueLimits(GV_BONUS_HAMMER, 0, 1 << 24);
        }
        CGameField field(&owner);
        const std::string text = BusyLevelText();
        // The board opened, then the pass that kills the whole board and a
        // few frames until every burst is alive: the same each time.
        const auto prepare = [&] {
            velmo::core::seed_random(5);
            owner.flying->LandAll();
            field.LoadLevel(1001, text);
            field.GetStatistics().time_left = 300.0f;
            field.Show();
            for (int i = 0; i < 100 && field.GetOpenState() != velmo::AWidget::OPENED; ++i)
                field.Update(0.25f);
            for (int i = 0; i < 8; ++i) {
                owner.flying->Update(frame_time);
                field.Update(frame_time);
            }
        };
        const auto draw = [&] {
            BeginFrame();
            owner.flying->Update(frame_time);
            field.Update(frame_time);
            field.Render();
            owner.flying->Render();
        };
        auto* graphics = velmo::kernel_impl::COglGraphics::Instance();
        std::size_t explosions = 0;
        std::size_t flying = 0;
        unsigned long draw_calls = 0;
        // The busiest frame's draw calls, recorded once (the frame is the
        // same each time: the same seed, the same level).
        std::vector<bench::GlDraw> recorded;
        prepare();
        bench::StartRecordingGl(&recorded);
        draw();
        graphics->FlushBatch();
        bench::StopRecordingGl();
        Present();
        const auto floor = [&recorded] {
            glClearColor(0.11f, 0.19f, 0.26f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            bench::ReplayGl(recorded);
            SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
            glFinish();
        };
        std::vector<double> busy, empty, floors, ratios;
        for (auto _ : state) {
            state.PauseTiming();
            prepare();
            explosions = field.GetExplosions().GetSprites().size() + field.GetExplosions().GetEmitters().size();
            flying = owner.flying->GetChips().size();
            // The empty frame and the floor beside each busy one, so a
            // machine whose load changes slows all alike.
            double start = ProcessSeconds();
            BeginFrame();
            Present();
            empty.push_back(ProcessSeconds() - start);
            start = ProcessSeconds();
            floor();
            floors.push_back(ProcessSeconds() - start);
            const unsigned long calls_before = graphics->GetDrawCalls();
            start = ProcessSeconds();
            state.ResumeTiming();
            draw();
            Present();
            state.PauseTiming();
            busy.push_back(ProcessSeconds() - start);
            draw_calls = graphics->GetDrawCalls() - calls_before;
            ratios.push_back(floors.back() > 0 ? busy.back() / floors.back() : 0);
            state.ResumeTiming();
        }
        cpu_set_t usable;
        CPU_ZERO(&usable);
        const char* threads = std::getenv("LP_NUM_THREADS");
        state.counters["explosions"] = double(explosions);
        state.counters["flying_chips"] = double(flying);
        state.counters["draw_calls"] = double(draw_calls);
        state.counters["recorded_calls"] = double(recorded.size());
        state.counters["busy_ms"] = bench::Median(busy) * 1000.0;
        state.counters["floor_ms"] = bench::Median(floors) * 1000.0;
        state.counters["empty_ms"] = bench::Median(empty) * 1000.0;
        state.counters["ratio"] = bench::Median(ratios);
        state.counters["driver_threads"] = threads != nullptr ? std::atof(threads) : 0.0;
        state.counters["processors"] =
            sched_getaffinity(0, sizeof(usable), &usable) == 0 ? double(CPU_COUNT(&usable)) : 0.0;
        // The measured frame once more, into a picture, to compare by eye;
        // and its floor.
        if (const char* shot = std::getenv("BENCH_BOARD_SHOT")) {
            prepare();
            draw();
            graphics->FlushBatch();
            velmo::test::SaveWindowPng(shot);
            Present();
            glClearColor(0.11f, 0.19f, 0.26f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            bench::ReplayGl(recorded);
            velmo::test::SaveWindowPng(std::string(shot) + ".floor.png");
            SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
        }
    });
}
BENCHMARK(BM_BusiestBoardFrame)->Iterations(iterations)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state)
{
    WithGame(state, [&state] {
        for (auto _ : state) {
            BeginFrame();
            Present();
        }
    });
}
BENCHMARK(BM_EmptyFrame)->Iterations(iterations)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
