// Peak memory of the whole game played through: the playthrough test
// (tests/game-code/shell/playthrough) runs as a child process on the same
// display, and the kernel's record of its largest resident set is the
// figure (with Mesa's software driver, textures count as the game's own
// memory).  Goal: under 250 MB.  Each moment of the playthrough is listed
// too, with the resident set then and the largest one on the way to it.
// Run under `xvfb-run -a -s '-screen 0 1024x768x24'` when there is no
// display.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The child's memory log (see the playthrough test), as a table on stdout.
void PrintMoments(const std::string& path)
{
    std::ifstream log(path);
    std::string moment;
    long rss_kb = 0;
    long largest_kb = 0;
    long peak_kb = 0;
    std::printf("%-36s %10s %14s %10s\n", "moment", "rss_MB", "on_the_way_MB", "peak_MB");
    while (log >> moment >> rss_kb >> largest_kb >> peak_kb)
        std::printf("%-36s %10.1f %14.1f %10.1f\n", moment.c_str(), rss_kb / 1024.0, largest_kb / 1024.0,
                    peak_kb / 1024.0);
}

void BM_PlaythroughPeakMemory(benchmark::State& state)
{
    const std::string log =
        (std::filesystem::temp_directory_path() / ("playthrough_memory_" + std::to_string(::getpid()) + ".txt"))
            .string();
    for (auto _ : state) {
        std::filesystem::remove(log);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("PLAYTHROUGH_MEMORY_LOG", log.c_str(), 1);
            ::execl(PLAYTHROUGH_PROGRAM, PLAYTHROUGH_PROGRAM, "--gtest_filter=Playthrough.*", nullptr);
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the playthrough did not pass");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // ru_maxrss is in kilobytes on Linux.
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["goal_MB"] = 250.0;
    }
    PrintMoments(log);
    std::filesystem::remove(log);
}
BENCHMARK(BM_PlaythroughPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
