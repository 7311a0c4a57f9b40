// What waiting for frames costs: the engine's run loop at its 360 frames a
// second target with an idle scene of cheap frames (the loop's own clear, an
// empty Render), against a bare SDL OpenGL program (clear, swap, sleep to the
// next frame) at the same frame rate, in the same run.  Goal: the main
// thread's processor time per frame at most 1.5 times the bare program's.
//
// Rounds interleave the two, each a fixed number of frames; in each round the
// bare program paces itself to the rate the engine's loop has just reached.
// Reported: the medians of the rounds' ratios of main-thread processor time
// per frame, and of whole-process time (which includes the OpenGL driver's
// own threads), with the frame rates reached.
// Needs a display: run under xvfb-run -a -s '-screen 0 1024x768x24'.
#include "support/engine_window.h"
#include "support/median.h"
#include "loop/impl/loop_host.h"
#include "loop/impl/loop_system_impl.h"
#include "systems/runnable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

namespace {

using velmo::engine_impl::CLoopSystem;

constexpr float kTargetFps = 360.0f;
constexpr int kFramesPerRound = 720;
constexpr int kRounds = 7;

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time of the main thread and of the process, and the wall clock,
// over one stretch of frames.
struct Cost {
    double thread = 0, process = 0, wall = 0;
};

template <class Work>
Cost Measure(Work work)
{
    const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    work();
    return {CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread, CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// An idle scene: nothing to update or draw; ends after a number of frames.
class IdleScene : public velmo::IRunnable {
public:
    explicit IdleScene(int frames) : frames_(frames) {}
    void ProcessInput(float) override {}
    bool Update(float) override { return --frames_ > 0; }
    void Render() override {}
    void PreRun() override {}
    void PostRun() override {}
    bool Awake() override { return true; }
    bool Hibernate() override { return true; }
    bool Terminate() override { return true; }
    bool Restore() override { return true; }

private:
    int frames_;
};

// The bare program: a window of the engine's size with an OpenGL context of
// its own, cleared and swapped each frame, sleeping until the next.
class BareGl {
public:
    BareGl()
    {
        int width = 1024, height = 768;
        if (velmo::kernel_window.is_available())
            SDL_GetWindowSize(static_cast<SDL_Window*>(velmo::kernel_window->GetHandle()), &width, &height);
        window_ = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_OPENGL);
        context_ = window_ != nullptr ? SDL_GL_CreateContext(window_) : nullptr;
        if (context_ == nullptr)
            unavailable_ = std::string("bare OpenGL window: ") + SDL_GetError();
    }
    ~BareGl()
    {
        if (context_ != nullptr)
            SDL_GL_DeleteContext(context_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    BareGl(const BareGl&) = delete;
    BareGl& operator=(const BareGl&) = delete;

    const std::string& Unavailable() const { return unavailable_; }

    void Run(int frames, double period_seconds)
    {
        SDL_GL_MakeCurrent(window_, context_);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(period_seconds));
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
            }
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(window_);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string unavailable_;
};

void BM_IdleFrameCost(benchmark::State& state)
{
    static bench::EngineWindow engine("frame pacing");
    if (!engine.Unavailable().empty()) {
        state.SkipWithError(engine.Unavailable().c_str());
        return;
    }
    BareGl bare;
    if (!bare.Unavailable().empty()) {
        state.SkipWithError(bare.Unavailable().c_str());
        return;
    }
    velmo::engine_impl::ILoopProvider::Ini ini;
    ini.target_fps = kTargetFps;
    CLoopSystem loop(ini, velmo::engine_impl::MakeEngineLoopHost());

    // The bare window took the focus, and the loop idles while its window
    // has none: give it back before each of the loop's rounds.
    auto engine_round = [&](int frames) {
        SDL_SetWindowInputFocus(static_cast<SDL_Window*>(velmo::kernel_window->GetHandle()));
        engine.MakeCurrent();
        IdleScene scene(frames);
        const std::uint64_t first = loop.GetFrame();
        const Cost cost = Measure([&] { loop.Run(&scene); });
        return std::pair{cost, static_cast<double>(loop.GetFrame() - first)};
    };
    // One unmeasured round each: the first frames wake the drivers up.
    double engine_period = 1.0 / kTargetFps;
    engine_round(kFramesPerRound / 4);
    bare.Run(kFramesPerRound / 4, engine_period);
    std::vector<double> thread_ratio, process_ratio, engine_fps, bare_fps, engine_thread_us, bare_thread_us;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const auto [engine_cost, frames] = engine_round(kFramesPerRound);
            engine_period = engine_cost.wall / frames;
            const Cost bare_cost = Measure([&] { bare.Run(kFramesPerRound, engine_period); });
            thread_ratio.push_back((engine_cost.thread / frames) / (bare_cost.thread / kFramesPerRound));
            process_ratio.push_back((engine_cost.process / frames) / (bare_cost.process / kFramesPerRound));
            engine_fps.push_back(frames / engine_cost.wall);
            bare_fps.push_back(kFramesPerRound / bare_cost.wall);
            engine_thread_us.push_back(engine_cost.thread / frames * 1e6);
            bare_thread_us.push_back(bare_cost.thread / kFramesPerRound * 1e6);
        }
    }
    state.counters["main_thread_ratio"] = bench::Median(thread_ratio);
    state.counters["process_ratio"] = bench::Median(process_ratio);
    std::printf("Idle frames at a %.0f fps target, median of %d rounds of %d frames:\n"
                "  engine loop %.0f fps, main thread %.0f us a frame (%.1f %% of a core)\n"
                "  bare SDL GL %.0f fps, main thread %.0f us a frame (%.1f %% of a core)\n"
                "  engine over bare, per frame: main thread %.2f (goal <= 1.5), whole process %.2f\n",
                kTargetFps, kRounds, kFramesPerRound, bench::Median(engine_fps), bench::Median(engine_thread_us),
                bench::Median(engine_thread_us) * bench::Median(engine_fps) / 1e4, bench::Median(bare_fps),
                bench::Median(bare_thread_us), bench::Median(bare_thread_us) * bench::Median(bare_fps) / 1e4,
                bench::Median(thread_ratio), bench::Median(process_ratio));
}

BENCHMARK(BM_IdleFrameCost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
