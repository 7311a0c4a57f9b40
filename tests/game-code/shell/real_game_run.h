// Runs the real game on the built package: a fresh save folder, the dummy
// audio driver, the package copied beside the test program (the game opens
// it there), and a runnable of the test's own that wraps the game and sees
// every frame until the game ends.  Runs that look at what comes before the
// menu end as the menu shows, unless the test plays the menu itself.  Each of
// the game's frames counts as a 60th of a second at least, as on a player's
// 60 Hz display: the run gets through the game's fades and waits as fast as
// its frames are drawn, up to six times sooner than the wall clock; what the
// game waits for in wall time (a sound's end, the X server) takes as many
// times longer on its clock.
#pragma once

#include "forwarding_runnable.h"
#include "package_beside_program.h"
#include "temp_folder.h"

#include "core/handles.h"
#include "core/param.h"
#include "engine/engine.h"
#include "engine/ini.h"
#include "game.h"
#include "game_entry.h"
#include "loop/impl/loop_system_impl.h"
#include "systems/loop.h"
#include "systems/values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// Turns the developer keys on (the start-up option "use_cheats") once the
// game's options exist, which is before the game first reads its input when
// a watcher calls it from its ProcessInput; answers whether it could.
inline bool SwitchCheatsOn()
{
    if (!velmo::engine_values.is_available())
        return false;
    velmo::CGameValue* cheats = velmo::engine_values->Find("use_cheats");
    if (cheats == nullptr)
        return false;
    cheats->SetValue(velmo::core::param(1));
    return true;
}

class RealGameRun {
public:
    RealGameRun() { velmo::test::PlacePackageBesideProgram(VELMO_RESOURCES_PAK); }

    const std::string& Home() const { return home_.Path(); }

    // Starts the game, runs it through `Watcher` (made from the game) and
    // shuts the engine down; unless `through_menu`, the run ends on the
    // menu's first frame.  Wrap the call in ASSERT_NO_FATAL_FAILURE.
    template <class Watcher>
    void Run(std::shared_ptr<Watcher>& watcher, bool through_menu = false)
    {
        CInstanceLock lock;
        velmo::engine::ini description;
        auto game = StartMarvanta(description, lock);
        ASSERT_TRUE(game);
        watcher = std::make_shared<Watcher>(game);
        // Each of the game's frames a 60th of a second on its clock at
        // least, as on a player's 60 Hz display, while frames come at the
        // game's own rate (up to 360 a second).
        velmo::engine_impl::CLoopSystem::Instance()->SetLeastStepMs(1000.0f / 60.0f);
        std::shared_ptr<velmo::IRunnable> runnable = watcher;
        if (!through_menu)
            runnable = std::make_shared<EndInMenu>(runnable, *game);
        velmo::engine_loop->Run(runnable);
        game.reset();
        velmo::DestroyEngine();
    }

private:
    // Ends the run once the menu has had its first frame.
    class EndInMenu final : public velmo::test::ForwardingRunnable {
    public:
        EndInMenu(std::shared_ptr<velmo::IRunnable> watcher, const CGame& game)
            : ForwardingRunnable(std::move(watcher)), game_(game)
        {
        }
        bool Update(float dt) override
        {
            return ForwardingRunnable::Update(dt) && game_.GetCurrentSceneId() != SCENE_MENU;
        }

    private:
        const CGame& game_;
    };

    velmo::test::TempFolder home_;
    velmo::test::ScopedEnv data_home_{"XDG_DATA_HOME", home_.Path().c_str()};
    velmo::test::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    // Nothing the game asks the desktop to show is started.
    velmo::test::ScopedEnv no_desktop_{"VELMO_NO_DESKTOP", "1"};
};
