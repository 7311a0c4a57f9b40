// The processor the real game takes per second on the screens a player sits
// at, against a bare OpenGL window (clear and swap) that shows as many frames
// in as many seconds.  The screens: the first level as a new player meets it
// (from its first frame, its tutorials left standing as a player reads
// them), the shop, the city and the main menu left alone (no input); then,
// in runs of the game whose player skips the tutorials, the first level's
// opening (from its first frame until its board is in play) and that level
// in clean play (a run for each place of the pointer, below).
// Frames shown are counted as the window gets them, whole swaps and copies
// of a changed part alike; the bare window shows the same number, evenly
// spread over the same wall seconds, in a process of its own started right
// after each screen is measured (the game waits meanwhile), so game and bare
// window alternate screen by screen.  The whole run is repeated for several
// rounds (BENCH_SCREENS_ROUNDS, 5 unless set), each from a fresh save folder,
// and the medians are reported with their spread (where a second run's
// median is to be expected; see RerunSpreadOf).  A still screen is
// measured 20 s a round (BENCH_SCREENS_SECONDS).
// Two rates: BM_Screens/60 paces the loop as a 60 Hz display does (the
// loop's target set to 60 fps: a 17 ms period, since the loop's clock counts
// whole milliseconds); BM_Screens/0 leaves the loop's own target (360 fps,
// which a display that tells its refresh would lower to it).
// Process time is measured, so the software driver's threads count; the
// driver's threads are whatever the run has (LP_NUM_THREADS if set, else
// Mesa's default, one a processor the process may use): the output says.
// Goals at 60 Hz: at most 1.5x the bare window in the menu and the city, 2x
// in a level in play.
// A frame that changed a little is drawn and copied only where it changed,
// so what it costs follows where the pointer rests (the cursor's glint and
// trail are drawn there): the shop, the city, the menu and the level in play
// are each measured with the pointer left at a few places over the scene, as
// a player leaves it (the pointer warped there, as a player's mouse moves
// it), and the pixels copied to the window a frame shown are reported
// (`<screen>_pixels`; a frame swapped or copied whole counts the window).
// Counters and rows are named `<screen>@<place>`; BENCH_SCREENS_POINTERS=N
// takes the first N places only.
// BENCH_SCREENS_PATCH_LIMIT=N lets a patch take at most N boxes (1: the
// bounding box of its changes), to compare.
// Counters per screen (medians): `<screen>_cores` (processor seconds per
// second), `<screen>_shown_fps` (frames the window got), `<screen>_ratio`,
// `<screen>_pixels`.
// Needs a display and the built package (the program stands beside it): run
// xvfb-run -a -s '-screen 0 1024x768x24' build/game-code/bench_screens
// (BENCH_SCREENS=menu,city measures only the screens named).
#include "game.h"
#include "game_entry.h"
#include "scene_table.h"
#include "scenes/city/city_scene.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/splash/splash_scene.h"
#include "support/forwarding_runnable.h"
#include "support/median.h"
#include "support/sdl_input.h"
#include "support/temp_folder.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "engine/ini.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "systems/loop.h"
#include "user/user.h"
#include "user_event_depot.h"
#include "user/user_profiles.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Loop seconds a screen is given to settle (opening fades, first effects),
// then the seconds measured.  A level in play is measured longer: the light
// wave sweeps its board every 12 to 20 seconds and the move hint starts
// blinking after 6, and a player sitting at the board sees both.  The first
// level is measured from its first frame: its loading, its opening and the
// first tutorial standing over the board.
constexpr float settle_seconds = 3.0f;
// On the same screen with the pointer moved: its glint settles.
constexpr float moved_settle_seconds = 1.0f;
// A still screen's single rounds of 5 s swung by 25 to 60 % on a loaded
// machine: 20 s each (BENCH_SCREENS_SECONDS sets another length).
constexpr float measure_seconds = 20.0f;
constexpr float level_settle_seconds = 1.0f;
constexpr float level_measure_seconds = 25.0f;
constexpr float first_level_seconds = 30.0f;
// Frames the bare window draws before it is measured (its driver warms up).
constexpr int bare_warm_frames = 10;

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

enum class Kind {
    still, // settles, then measured for a while
    first_level, // from the game's first level frame, tutorials as they come
    opening, // from the switch until the board is in play, tutorials skipped
    level, // a level in play, tutorials skipped
};

struct Round {
    double seconds = 0;
    double cores = 0;
    double loop_fps = 0;
    double shown_fps = 0; // frames the window got: swaps and copies
    double patched_fps = 0; // of those, frames drawn and copied only where they changed
    double draws = 0; // OpenGL draw calls a frame shown
    double pixels = 0; // window pixels copied a frame shown
    double bare_cores = 0;
    double ratio = 0;
};

// Where the pointer is left on a screen, in window pixels.
struct Pointer {
    const char* name;
    int x;
    int y;
};

// The middle (where the splash pages are clicked through), and places a
// player leaves the pointer at after a click: low on the left, high on the
// right, low on the right.
const Pointer pointers[] = {
    {"middle", 512, 384},
    {"low left", 170, 610},
    {"high right", 860, 160},
    {"low right", 830, 650},
};

struct Screen {
    Screen(const char* name_, SceneId scene_, int entry_code_, Kind kind_ = Kind::still,
           float settle_ = settle_seconds, float measure_ = measure_seconds)
        : name(name_), scene(scene_), entry_code(entry_code_), kind(kind_), settle(settle_), measure(measure_)
    {
    }
    std::string Label() const { return pointer == nullptr ? name : std::string(name) + "@" + pointer->name; }
    const char* name;
    const Pointer* pointer = nullptr; // left where it was (the middle) when null
    SceneId scene;
    int entry_code;
    Kind kind;
    float settle;
    float measure;
    std::vector<Round> rounds;
};

// A bare window of the game's size, in a process of its own (this program
// started again with BENCH_SCREENS_BARE="frames seconds"): it clears and
// swaps `frames` times evenly over `seconds` and prints its processor seconds
// per second.  Answers 0 when it could not run.
double BareWindowCores(unsigned long frames, double seconds)
{
    if (frames == 0 || seconds <= 0)
        return 0;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "BENCH_SCREENS_BARE='" + std::to_string(frames) + " " + std::to_string(seconds) +
                                "' '" + self + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return 0;
    double cores = 0;
    if (std::fscanf(child, "bare %lf", &cores) != 1)
        cores = 0;
    ::pclose(child);
    return cores;
}

int RunBareWindow(const char* request)
{
    unsigned long frames = 0;
    double seconds = 0;
    if (std::sscanf(request, "%lu %lf", &frames, &seconds) != 2 || frames == 0 || seconds <= 0)
        return 1;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The game's window has no depth buffer, and a software driver shows a
    // window without one by a faster path: the bare window matches it.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
        return 1;
    SDL_GL_SetSwapInterval(0);
    const auto frame = [window] {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    };
    for (int i = 0; i < bare_warm_frames; ++i)
        frame();
    const auto period = std::chrono::duration<double>(seconds / static_cast<double>(frames));
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < frames; ++i) {
        frame();
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  period * static_cast<double>(i + 1)));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bare %.6f\n", (ProcessSeconds() - cpu) / wall);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// This program started again as the bare window runs only that.
const bool bare_child = [] {
    if (const char* request = std::getenv("BENCH_SCREENS_BARE"))
        std::exit(RunBareWindow(request));
    return false;
}();

// Skips the splash pages into the first level (the developers' start), then
// opens each screen in turn, lets it settle and measures it; each
// measurement is followed by the bare window's.
class ScreensRun final : public velmo::test::ForwardingRunnable {
public:
    ScreensRun(std::shared_ptr<CGame> game, std::vector<Screen*> screens, float target_fps)
        : ForwardingRunnable(game), game_(std::move(game)), screens_(std::move(screens)), target_fps_(target_fps)
    {
        game_->SetFirstScene(SCENE_GAME);
    }

    bool Update(float dt) override
    {
        ++frames_;
        if (const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get())) {
            if (splash->GetPhase() == CSplashScene::PHASE_PAGES && frames_ % 30 == 0)
                Click();
            return ForwardingRunnable::Update(dt);
        }
        if (release_) {
            velmo::test::PushButton(false, 512, 384);
            release_ = false;
        }
        if (next_ >= screens_.size())
            return false;
        Screen& screen = *screens_[next_];
        if (!entered_) {
            // The game's options may set the loop's target as they load.
            if (target_fps_ > 0 && velmo::engine_loop->GetTargetFps() != target_fps_)
                velmo::engine_loop->SetTargetFps(target_fps_);
            if (screen.kind == Kind::opening || screen.kind == Kind::level)
                SkipTutorials();
            // The same screen again with the pointer moved on settles less.
            settle_ = screen.settle;
            if (game_->GetCurrentSceneId() != screen.scene)
                game_->SwitchScene(screen.scene, screen.entry_code);
            else if (screen.kind == Kind::still)
                settle_ = std::min(screen.settle, moved_settle_seconds);
            PlacePointer(screen);
            entered_ = true;
            since_ = 0;
            if (screen.kind == Kind::opening || screen.kind == Kind::first_level)
                Begin();
        }
        switch (screen.kind) {
        case Kind::opening:
            SkipTutorials();
            if (InPlay())
                End(screen);
            return ForwardingRunnable::Update(dt);
        case Kind::first_level:
            since_ += dt;
            if (since_ >= screen.measure)
                End(screen);
            return ForwardingRunnable::Update(dt);
        case Kind::level:
            SkipTutorials();
            if (!measuring_ && !InPlay()) {
                since_ = 0;
                return ForwardingRunnable::Update(dt);
            }
            break;
        case Kind::still:
            break;
        }
        since_ += dt;
        if (!measuring_ && since_ >= settle_)
            Begin();
        else if (measuring_ && since_ >= settle_ + screen.measure)
            End(screen);
        return ForwardingRunnable::Update(dt);
    }

private:
    // The pointer left where the screen wants it, as a player's mouse moves
    // it there.
    static void PlacePointer(const Screen& screen)
    {
        const Pointer& at = screen.pointer != nullptr ? *screen.pointer : pointers[0];
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
            SDL_WarpMouseInWindow(window, at.x, at.y);
    }

    static void SkipTutorials()
    {
        if (user_event_depot.exists())
            user_event_depot->SkipTutorials();
    }

    // The board is in play: the level's opening is over.
    bool InPlay() const
    {
        const auto* level = dynamic_cast<const CGameScene*>(game_->GetCurrentScene().get());
        return level != nullptr && level->GetState() == GAME_STATE_PLAYING && level->GetField() &&
               level->GetField()->IsIdle();
    }

    void Begin()
    {
        measuring_ = true;
        cpu_ = ProcessSeconds();
        wall_ = WallSeconds();
        frame_ = velmo::engine_loop->GetFrame();
        presented_ = Graphics()->GetPresentedFrames();
        patched_ = Graphics()->GetPatchedFrames();
        draws_ = Graphics()->GetDrawCalls();
        pixels_ = Graphics()->GetShownPixels();
    }

    void End(Screen& screen)
    {
        Round round;
        round.seconds = WallSeconds() - wall_;
        round.cores = (ProcessSeconds() - cpu_) / round.seconds;
        round.loop_fps = static_cast<double>(velmo::engine_loop->GetFrame() - frame_) / round.seconds;
        const unsigned long presented = Graphics()->GetPresentedFrames() - presented_;
        round.shown_fps = static_cast<double>(presented) / round.seconds;
        round.patched_fps = static_cast<double>(Graphics()->GetPatchedFrames() - patched_) / round.seconds;
        round.draws = presented != 0 ? static_cast<double>(Graphics()->GetDrawCalls() - draws_) /
                                           static_cast<double>(presented)
                                     : 0;
        round.pixels = presented != 0 ? static_cast<double>(Graphics()->GetShownPixels() - pixels_) /
                                            static_cast<double>(presented)
                                      : 0;
        // The game waits while the bare window shows as many frames.
        round.bare_cores = BareWindowCores(presented, round.seconds);
        // A round without its bare window has no ratio: the run is void
        // rather than a median taken over a zero.
        if (round.bare_cores <= 0) {
            std::fprintf(stderr, "bench_screens: the bare window did not run after %s; the run is void\n",
                         screen.Label().c_str());
            std::exit(1);
        }
        // The bare window took the focus (a display without a window manager
        // gives it to the window under the pointer): the game's loop idles
        // until its window has it again.
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
            SDL_RaiseWindow(window);
            SDL_SetWindowInputFocus(window);
        }
        round.ratio = round.bare_cores > 0 ? round.cores / round.bare_cores : 0;
        screen.rounds.push_back(round);
        measuring_ = entered_ = false;
        ++next_;
    }

    static velmo::kernel_impl::COglGraphics* Graphics() { return velmo::kernel_impl::COglGraphics::Instance(); }
    void Click()
    {
        velmo::test::PushButton(true, 512, 384);
        release_ = true;
    }

    std::shared_ptr<CGame> game_;
    std::vector<Screen*> screens_;
    float target_fps_;
    std::size_t next_ = 0;
    bool entered_ = false;
    bool measuring_ = false;
    bool release_ = false;
    long frames_ = 0;
    float since_ = 0;
    float settle_ = 0;
    double cpu_ = 0, wall_ = 0;
    std::uint64_t frame_ = 0;
    unsigned long presented_ = 0, patched_ = 0, draws_ = 0;
    unsigned long long pixels_ = 0;
};

// The median of one figure over a screen's rounds.
template <class Field>
double MedianOf(const Screen& screen, Field field)
{
    std::vector<double> values;
    for (const Round& round : screen.rounds)
        values.push_back(round.*field);
    return bench::Median(values);
}

constexpr int default_rounds = 5;

int RoundsWanted()
{
    const char* text = std::getenv("BENCH_SCREENS_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : default_rounds;
    return rounds > 0 ? rounds : default_rounds;
}

// The seconds a still screen is measured a round.
float StillSecondsWanted()
{
    const char* text = std::getenv("BENCH_SCREENS_SECONDS");
    const float seconds = text != nullptr ? static_cast<float>(std::atof(text)) : measure_seconds;
    return seconds > 0.0f ? seconds : measure_seconds;
}

// Where a second run's median ratio is to be expected, for every screen:
// the median times e^(+-h), h = z sqrt(2) sqrt(pi/2) sigma / sqrt(n).
// sigma is the spread of one round's log ratio around its screen's mean,
// pooled over every screen of the run (each screen alone has too few
// rounds to tell its own); sqrt(pi/2) sigma / sqrt(n) is how far a median
// of n rounds strays, sqrt(2) that of two runs' medians apart, and z = 2.576
// leaves a second run outside once in a hundred screens.  The middle
// rounds' band this replaced held a second run's median only every other
// time.  Round-to-round swings are mostly the machine's (game and bare
// window swing together, but not in step), so the band shrinks only with
// more rounds.  It speaks of a second run under the same load only: the
// swing it is worked out from is this run's, and a second run on a machine
// much busier than the first falls outside it (at a load of about 20, 17 of
// 18 screens fell above a quiet run's band).
struct RerunSpread {
    double sigma = 0; // of one round's log ratio

    // In log ratio, for a median of `rounds` rounds.
    double HalfWidth(std::size_t rounds) const
    {
        constexpr double z = 2.576;
        constexpr double pi = 3.14159265358979323846;
        // sqrt(2) sqrt(pi/2) = sqrt(pi)
        return rounds == 0 ? 0.0 : z * std::sqrt(pi) * sigma / std::sqrt(static_cast<double>(rounds));
    }
};

RerunSpread RerunSpreadOf(const std::vector<Screen>& screens)
{
    double squares = 0;
    int freedom = 0;
    for (const Screen& screen : screens) {
        std::vector<double> logs;
        for (const Round& round : screen.rounds)
            if (round.ratio > 0)
                logs.push_back(std::log(round.ratio));
        if (logs.size() < 2)
            continue;
        double mean = 0;
        for (double value : logs)
            mean += value;
        mean /= static_cast<double>(logs.size());
        for (double value : logs)
            squares += (value - mean) * (value - mean);
        freedom += static_cast<int>(logs.size()) - 1;
    }
    RerunSpread spread;
    if (freedom > 0)
        spread.sigma = std::sqrt(squares / freedom);
    return spread;
}

// What the software driver runs on, said with the figures.
void PrintSetting(float target_fps, int rounds)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("loop target: %s; rounds: %d; processors usable: %d of %u; LP_NUM_THREADS: %s\n",
                target_fps > 0 ? (std::to_string(static_cast<int>(target_fps)) + " fps").c_str()
                               : "the game's own",
                rounds, usable, std::thread::hardware_concurrency(),
                threads != nullptr ? threads : "unset (the driver's default)");
}

void BM_Screens(benchmark::State& state)
{
    const auto target_fps = static_cast<float>(state.range(0));
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display; run under xvfb-run -a -s '-screen 0 1024x768x24'");
        return;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::vector<Screen> screens = {
        {"first_level", SCENE_GAME, 0, Kind::first_level, 0.0f, first_level_seconds},
        {"shop", SCENE_SHOP, 0, Kind::still, settle_seconds, StillSecondsWanted()},
        {"city", SCENE_CITY, CCityScene::ENTRY_AT_ONCE, Kind::still, settle_seconds, StillSecondsWanted()},
        {"menu", SCENE_MENU, 1, Kind::still, settle_seconds, StillSecondsWanted()},
        {"opening", SCENE_GAME, 0, Kind::opening, 0.0f, 0.0f},
        {"level", SCENE_GAME, 0, Kind::level, level_settle_seconds, level_measure_seconds},
    };
    // BENCH_SCREENS=menu,city measures only those.
    if (const char* only = std::getenv("BENCH_SCREENS")) {
        const std::string wanted = std::string(",") + only + ",";
        screens.erase(std::remove_if(screens.begin(), screens.end(),
                                     [&wanted](const Screen& s) {
                                         return wanted.find(std::string(",") + s.name + ",") == std::string::npos;
                                     }),
                      screens.end());
    }
    // The screens a player sits at, with the pointer at each place
    // (BENCH_SCREENS_POINTERS=N: the first N places only).
    std::size_t places = std::size(pointers);
    if (const char* text = std::getenv("BENCH_SCREENS_POINTERS"))
        places = std::clamp<std::size_t>(static_cast<std::size_t>(std::atoi(text)), 1, places);
    std::vector<Screen> placed;
    for (const Screen& screen : screens) {
        if (screen.kind != Kind::still && screen.kind != Kind::level) {
            placed.push_back(screen);
            continue;
        }
        for (std::size_t i = 0; i < places; ++i) {
            placed.push_back(screen);
            placed.back().pointer = &pointers[i];
        }
    }
    screens.swap(placed);
    const int rounds = RoundsWanted();
    const char* limit_text = std::getenv("BENCH_SCREENS_PATCH_LIMIT");
    const std::size_t patch_limit = limit_text != nullptr ? static_cast<std::size_t>(std::atoi(limit_text)) : 0;
    PrintSetting(target_fps, rounds);
    std::printf("a patch's boxes at most: %zu%s\n",
                patch_limit > 0 ? patch_limit : velmo::kernel_impl::DamageRegion::kDefaultLimit,
                patch_limit > 0 ? " (BENCH_SCREENS_PATCH_LIMIT)" : " (the engine's)");
    // Runs of the game a round, each from a fresh save folder and its first
    // level: a new player's (the first level with its tutorials, then the
    // other screens), and for each place of the pointer a player's who skips
    // the tutorials (the first level's opening in the first, then clean
    // play).  A level in play gets a run of its own for each place: a player
    // sitting idle at the board for half a minute is shown a hint, which
    // would stand over the next place's board.
    std::vector<std::vector<Screen*>> runs(1);
    std::vector<Screen*> openings;
    for (Screen& screen : screens) {
        if (screen.kind == Kind::opening) {
            openings.push_back(&screen);
        } else if (screen.kind == Kind::level) {
            runs.push_back(openings);
            openings.clear();
            runs.back().push_back(&screen);
        } else {
            runs.front().push_back(&screen);
        }
    }
    if (!openings.empty())
        runs.push_back(openings);
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (const std::vector<Screen*>& run : runs) {
                if (run.empty())
                    continue;
                velmo::test::TempFolder home;
                ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
                CInstanceLock lock;
                velmo::engine::ini description;
                std::shared_ptr<CGame> game = StartMarvanta(description, lock);
                if (!game) {
                    state.SkipWithError("the game did not start");
                    velmo::DestroyEngine();
                    return;
                }
                if (patch_limit > 0)
                    velmo::kernel_impl::COglGraphics::Instance()->SetPatchLimit(patch_limit);
                velmo::engine_loop->Run(std::make_shared<ScreensRun>(game, run, target_fps));
                game.reset();
                velmo::DestroyEngine();
            }
        }
    }
    const RerunSpread rerun = RerunSpreadOf(screens);
    std::printf("medians of %d rounds; one round's log ratio strays by %.3f (pooled over the screens); the "
                "ratio's spread: where a second run under the same load puts its median 99 times in 100, the median "
                "times e^(+-%.3f)\n",
                rounds, rerun.sigma, rerun.HalfWidth(static_cast<std::size_t>(rounds)));
    std::printf("screen@pointer          seconds  cores  loop fps  shown fps  patched fps  draws/shown  "
                "pixels/shown  bare cores  ratio  spread       (ratio each round)\n");
    for (const Screen& screen : screens) {
        const std::string name = screen.Label();
        const double ratio = MedianOf(screen, &Round::ratio);
        state.counters[name + "_cores"] = MedianOf(screen, &Round::cores);
        state.counters[name + "_shown_fps"] = MedianOf(screen, &Round::shown_fps);
        state.counters[name + "_ratio"] = ratio;
        const double half_width = rerun.HalfWidth(screen.rounds.size());
        const std::pair<double, double> spread{ratio * std::exp(-half_width), ratio * std::exp(half_width)};
        state.counters[name + "_ratio_low"] = spread.first;
        state.counters[name + "_ratio_high"] = spread.second;
        state.counters[name + "_pixels"] = MedianOf(screen, &Round::pixels);
        std::string each;
        for (const Round& round : screen.rounds) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%.2f", each.empty() ? "" : " ", round.ratio);
            each += text;
        }
        std::printf("%-22s %8.1f %6.3f %9.1f %10.1f %12.1f %12.1f %13.0f %11.3f %6.2f  %.2f-%.2f  (%s)\n",
                    name.c_str(), MedianOf(screen, &Round::seconds), MedianOf(screen, &Round::cores),
                    MedianOf(screen, &Round::loop_fps), MedianOf(screen, &Round::shown_fps),
                    MedianOf(screen, &Round::patched_fps), MedianOf(screen, &Round::draws),
                    MedianOf(screen, &Round::pixels), MedianOf(screen, &Round::bare_cores), ratio, spread.first,
                    spread.second, each.c_str());
    }
    // What each ratio is made of: the game's and the bare window's
    // processor per second, round by round.
    std::printf("each round's cores, game / bare window\n");
    for (const Screen& screen : screens) {
        std::printf("%-22s", screen.Label().c_str());
        for (const Round& round : screen.rounds)
            std::printf(" %.3f/%.3f", round.cores, round.bare_cores);
        std::printf("\n");
    }
}
BENCHMARK(BM_Screens)->Arg(60)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
