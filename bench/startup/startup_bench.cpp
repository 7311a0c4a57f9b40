// The game's start, from the process's launch to the first presented frame
// of a splash page, and its peak memory up to then, against a plain SDL2
// program that only opens an OpenGL window of the same size and clears it,
// launched alternately in the same run.  Both print the monotonic clock when
// their frame is presented and end at once; the launcher reads it and the
// child's peak resident memory.  Needs a display (run under xvfb-run) and
// uses SDL's dummy audio driver and a fresh save folder per launch.
#include "support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Launch {
    bool ok = false;
    double seconds = 0.0;
    double peak_mb = 0.0;
    // What the program printed; its first number gives `seconds`.
    std::string text;
};

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

Launch LaunchOnce(const char* program)
{
    velmo::test::TempFolder home;
    std::vector<std::string> variables = {"XDG_DATA_HOME=" + home.Path(), "HOME=" + home.Path(),
                                          "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
            entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
            variables.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const long long start = monotonic_ns();
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Launch launch;
    launch.ok = !text.empty();
    launch.seconds = static_cast<double>(std::atoll(text.c_str()) - start) / 1e9;
    launch.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    launch.text = text;
    return launch;
}

// The game and the reference alternately; the game's time is the iteration
// time, the reference's figures and the ratios are counters.
void GameStartToFirstSplashFrame(benchmark::State& state)
{
    double game_total = 0.0, plain_total = 0.0, game_peak = 0.0, plain_peak = 0.0;
    for (auto _ : state) {
        const Launch plain = LaunchOnce(STARTUP_GL_CLEAR);
        const Launch game = LaunchOnce(STARTUP_GAME);
        if (!game.ok || !plain.ok) {
            state.SkipWithError("a launch failed (is there a display?)");
            return;
        }
        state.SetIterationTime(game.seconds);
        game_total += game.seconds;
        plain_total += plain.seconds;
        game_peak = std::max(game_peak, game.peak_mb);
        plain_peak = std::max(plain_peak, plain.peak_mb);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain_total / n * 1000.0;
    state.counters["time_ratio"] = game_total / plain_total;
    state.counters["peak_MB"] = game_peak;
    state.counters["plain_peak_MB"] = plain_peak;
    state.counters["extra_MB"] = game_peak - plain_peak;
}

void PlainGlWindowClear(benchmark::State& state)
{
    double peak = 0.0;
    for (auto _ : state) {
        const Launch plain = LaunchOnce(STARTUP_GL_CLEAR);
        if (!plain.ok) {
            state.SkipWithError("the launch failed (is there a display?)");
            return;
        }
        state.SetIterationTime(plain.seconds);
        peak = std::max(peak, plain.peak_mb);
    }
    state.counters["peak_MB"] = peak;
}

// A click on the epoch selector's PLAY in the menu up to the first presented
// frame of the opened board (the menu's fade to black, the game scene's
// entry, its fade from black and the board's opening), against the same
// launch's start up to its first splash frame.  The counter
// `to_scene_frame_ms` is the part up to the game scene's first frame.
void PlayClickToOpenBoard(benchmark::State& state)
{
    double board_total = 0.0, scene_total = 0.0, start_total = 0.0;
    for (auto _ : state) {
        const Launch game = LaunchOnce(STARTUP_GAME_SCENE);
        long long splash = 0, click = 0, scene = 0, board = 0;
        if (!game.ok ||
            std::sscanf(game.text.c_str(), "%lld %lld %lld %lld", &splash, &click, &scene, &board) != 4) {
            state.SkipWithError("the launch failed (is there a display?)");
            return;
        }
        const double opened = static_cast<double>(board - click) / 1e9;
        state.SetIterationTime(opened);
        board_total += opened;
        scene_total += static_cast<double>(scene - click) / 1e9;
        start_total += game.seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["to_scene_frame_ms"] = scene_total / n * 1000.0;
    state.counters["start_to_splash_ms"] = start_total / n * 1000.0;
    state.counters["ratio"] = board_total / start_total;
}

BENCHMARK(PlayClickToOpenBoard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(GameStartToFirstSplashFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGlWindowClear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
