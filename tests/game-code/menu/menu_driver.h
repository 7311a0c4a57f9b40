// The real game run to its menu on the built package, every frame with the
// same fixed step, then the menu handed to the test's script, which steps
// the scene itself and presses its dialogs' buttons by their results.  The
// run ends when the script returns.
#pragma once

#include "../shell/real_game_run.h"

#include "game.h"
#include "scenes/menu/menu_scene.h"

#include <functional>
#include <memory>

class MenuDriver : public velmo::test::ForwardingRunnable {
public:
    static constexpr float step = 1.0f / 60.0f;
    using Script = std::function<void(MenuDriver&)>;

    explicit MenuDriver(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    // The script the next driver runs (set before RealGameRun::Run).
    static inline Script next_script;

    bool Update(float) override
    {
        if (game_->GetCurrentSceneId() != SCENE_MENU)
            return ForwardingRunnable::Update(step);
        menu_ = dynamic_cast<CMenuScene*>(game_->GetCurrentScene().get());
        if (menu_ != nullptr && next_script)
            next_script(*this);
        reached_menu = menu_ != nullptr;
        return false;
    }

    CMenuScene& Menu() { return *menu_; }
    CGame& Game() { return *game_; }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            menu_->Update(step);
    }

    // Steps until `done` holds, at most `limit` frames; whether it held.
    bool RunUntil(const std::function<bool()>& done, int limit = 3000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            menu_->Update(step);
        }
        return done();
    }

    // Until no flow runs and the state is `state`.
    bool RunToState(int state)
    {
        return RunUntil([&] { return !menu_->IsFlowRunning() && menu_->GetState() == state; });
    }

    // Until the menu stops; its result, or -1 when it never stopped.
    int RunToResult()
    {
        if (!RunUntil([&] { return menu_->GetRunState() == velmo::AScene::STOPPING; }))
            return -1;
        return menu_->GetResult();
    }

    // Leaves and enters again with `entry`, as the game switches scenes.
    void Enter(int entry)
    {
        menu_->PostRun();
        menu_->SetEntryCode(entry);
        menu_->PreRun();
        menu_->Update(0.0f);
    }

    bool reached_menu = false;

private:
    std::shared_ptr<CGame> game_;
    CMenuScene* menu_ = nullptr;
};

// Runs the game to its menu and `script` there; wrap in ASSERT_NO_FATAL_FAILURE.
inline void RunMenuScript(RealGameRun& run, MenuDriver::Script script)
{
    MenuDriver::next_script = std::move(script);
    std::shared_ptr<MenuDriver> driver;
    run.Run(driver, true);
    MenuDriver::next_script = nullptr;
    ASSERT_TRUE(driver && driver->reached_menu);
}
