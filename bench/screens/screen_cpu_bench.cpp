// The processor the real game takes per second on the screens a player sits
// at: a level in play, the shop, the city and the main menu, each left alone
// (no input) for a while, and a level's opening (from its first frame until
// its board is in play: the board and the clock fill in), against a bare OpenGL window (clear and swap) kept at
// the same frame rate for as long, in the same run.  Process time is
// measured, so the software driver's threads count; the software driver is
// held to 2 threads (LP_NUM_THREADS, unless set already).
// Goals: at most 1.5x the bare window in the menu and the city, 2x in a level.
// Counters per screen: `<screen>_cores` (processor seconds per second),
// `<screen>_fps`, `<screen>_drawn_fps` (frames drawn; the others repeated the
// screen and were only probed), `<screen>_patched_fps` (of the frames drawn,
// those drawn and shown only where they changed), `<screen>_bare_cores` and
// `<screen>_ratio`.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Loop seconds a screen is given to settle (opening fades, first effects),
// then the seconds measured.  A level settles from the moment its board is
// in play (its opening, the clock filling and the chips falling in, is
// over) and is measured longer: the light wave sweeps its board every 12 to
// 20 seconds and the move hint starts blinking after 6, and a player sitting
// at the board sees both.
constexpr float settle_seconds = 3.0f;
constexpr float measure_seconds = 5.0f;
constexpr float level_settle_seconds = 1.0f;
constexpr float level_measure_seconds = 25.0f;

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

struct Screen {
    const char* name;
    SceneId scene;
    int entry_code;
    float settle = settle_seconds;
    float measure = measure_seconds; // the wall seconds measured, once done
    bool opening = false; // measured from the first frame until the board is in play
    double cores = 0;
    double fps = 0;
    double bare_cores = 0;
    double drawn_fps = 0; // frames drawn, the rest repeated the screen
    double patched_fps = 0; // of those, frames drawn only where they changed
    unsigned long draw_calls = 0; // per drawn frame
};

// Skips the splash pages into the level (the developers' start), then opens
// each screen in turn, lets it settle and measures it.
class ScreensRun final : public velmo::test::ForwardingRunnable {
public:
    ScreensRun(std::shared_ptr<CGame> game, std::vector<Screen>& screens)
        : ForwardingRunnable(game), game_(std::move(game)), screens_(screens)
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
        Screen& screen = screens_[next_];
        if (!entered_) {
            if (game_->GetCurrentSceneId() != screen.scene)
                game_->SwitchScene(screen.scene, screen.entry_code);
            entered_ = true;
            since_ = 0;
            if (screen.opening)
                Begin();
        }
        if (screen.opening) {
            // From the level's first frame until its board is in play.
            if (InPlay())
                End(screen);
            return ForwardingRunnable::Update(dt);
        }
        if (screen.scene == SCENE_GAME && !measuring_ && !InPlay()) {
            since_ = 0;
            return ForwardingRunnable::Update(dt);
        }
        since_ += dt;
        if (!measuring_ && since_ >= screen.settle)
            Begin();
        else if (measuring_ && since_ >= screen.settle + screen.measure)
            End(screen);
        return ForwardingRunnable::Update(dt);
    }

private:
    // A level counts once its board is in play; the first level's tutorials
    // are skipped (as a player may), so no hint stands over the board.
    bool InPlay() const
    {
        if (user_event_depot.exists())
            user_event_depot->SkipTutorials();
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
    }

    void End(Screen& screen)
    {
        const double wall = WallSeconds() - wall_;
        screen.measure = static_cast<float>(wall);
        screen.cores = (ProcessSeconds() - cpu_) / wall;
        screen.fps = static_cast<double>(velmo::engine_loop->GetFrame() - frame_) / wall;
        const unsigned long presented = Graphics()->GetPresentedFrames() - presented_;
        screen.drawn_fps = static_cast<double>(presented) / wall;
        screen.patched_fps = static_cast<double>(Graphics()->GetPatchedFrames() - patched_) / wall;
        screen.draw_calls = presented != 0 ? (Graphics()->GetDrawCalls() - draws_) / presented : 0;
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
    std::vector<Screen>& screens_;
    std::size_t next_ = 0;
    bool entered_ = false;
    bool measuring_ = false;
    bool release_ = false;
    long frames_ = 0;
    float since_ = 0;
    double cpu_ = 0, wall_ = 0;
    std::uint64_t frame_ = 0;
    unsigned long presented_ = 0, patched_ = 0, draws_ = 0;
};

// Processor seconds per second of a bare window of the game's size that
// clears and swaps `fps` times a second for `seconds`.
double BareWindowCores(double fps, double seconds)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr)
        return 0;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    const auto period = std::chrono::duration<double>(1.0 / fps);
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto due = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(due);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cores = (ProcessSeconds() - cpu) / wall;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return cores;
}

void BM_ScreenCpu(benchmark::State& state)
{
    ::setenv("LP_NUM_THREADS", "2", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display; run under xvfb-run -a -s '-screen 0 1024x768x24'");
        return;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::vector<Screen> screens = {
        {"opening", SCENE_GAME, 0, 0.0f, 0.0f, true},
        {"level", SCENE_GAME, 0, level_settle_seconds, level_measure_seconds},
        {"shop", SCENE_SHOP, 0},
        {"city", SCENE_CITY, CCityScene::ENTRY_AT_ONCE},
        {"menu", SCENE_MENU, 1},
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
    for (auto _ : state) {
        velmo::test::TempFolder home;
        ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
        {
            CInstanceLock lock;
            velmo::engine::ini description;
            std::shared_ptr<CGame> game = StartMarvanta(description, lock);
            if (!game) {
                state.SkipWithError("the game did not start");
                velmo::DestroyEngine();
                return;
            }
            velmo::engine_loop->Run(std::make_shared<ScreensRun>(game, screens));
            game.reset();
            velmo::DestroyEngine();
        }
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        for (Screen& screen : screens)
            screen.bare_cores = screen.fps > 0 ? BareWindowCores(screen.fps, screen.measure) : 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::printf("screen   seconds  cores   fps  drawn fps  patched fps  draws/frame  bare cores  ratio\n");
    for (const Screen& screen : screens) {
        const double ratio = screen.bare_cores > 0 ? screen.cores / screen.bare_cores : 0;
        const std::string name = screen.name;
        state.counters[name + "_cores"] = screen.cores;
        state.counters[name + "_fps"] = screen.fps;
        state.counters[name + "_bare_cores"] = screen.bare_cores;
        state.counters[name + "_ratio"] = ratio;
        state.counters[name + "_drawn_fps"] = screen.drawn_fps;
        state.counters[name + "_patched_fps"] = screen.patched_fps;
        std::printf("%-8s %7.1f %6.3f %6.1f %9.1f %12.1f %12lu %11.3f %6.2f\n", screen.name, screen.measure,
                    screen.cores, screen.fps,
                    screen.drawn_fps, screen.patched_fps, screen.draw_calls, screen.bare_cores, ratio);
    }
}
BENCHMARK(BM_ScreenCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
