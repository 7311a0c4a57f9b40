// Peak memory of the whole game played through: the playthrough test
// (tests/game-code/shell/playthrough) runs as a child process on the same
// display, and the kernel's record of its largest resident set is the
// figure (with Mesa's software driver, textures count as the game's own
// memory).  Goal: under 250 MB.  Run under
// `xvfb-run -a -s '-screen 0 1024x768x24'` when there is no display.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

void BM_PlaythroughPeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(PLAYTHROUGH_PROGRAM, PLAYTHROUGH_PROGRAM, "--gtest_filter=Playthrough.*", nullptr);
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the playthrough did not pass");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // ru_maxrss is in kilobytes on Linux.
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["goal_MB"] = 250.0;
    }
}
BENCHMARK(BM_PlaythroughPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
