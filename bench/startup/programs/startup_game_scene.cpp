// The game started as the player starts it, straight into an adventure
// level (the developers' start): it prints the monotonic clock in
// nanoseconds when the first splash page has been presented, when the game
// scene is entered and when the first frame of the opened board has been
// presented, then ends at once.
#include "game.h"
#include "game_entry.h"
#include "support/forwarding_runnable.h"

#include "core/handles.h"
#include "engine/ini.h"
#include "gui/widget.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/loop.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class OpenBoardFrame final : public velmo::test::ForwardingRunnable {
public:
    explicit OpenBoardFrame(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        game_->SetFirstScene(SCENE_GAME);
    }

    bool Update(float dt) override
    {
        if (board_drawn_) {
            std::printf("%lld %lld %lld\n", splash_ns_, enter_ns_, monotonic_ns());
            std::fflush(stdout);
            ::_exit(0);
        }
        if (splash_drawn_ && splash_ns_ == 0)
            splash_ns_ = monotonic_ns();
        const bool going = ForwardingRunnable::Update(dt);
        if (enter_ns_ == 0 && game_->GetCurrentSceneId() == SCENE_GAME)
            enter_ns_ = monotonic_ns();
        return going;
    }
    void Render() override
    {
        ForwardingRunnable::Render();
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        if (splash != nullptr && splash->GetSplashDialog()->GetOpenState() != velmo::AWidget::CLOSED)
            splash_drawn_ = true;
        const auto* scene = dynamic_cast<const CGameScene*>(game_->GetCurrentScene().get());
        board_drawn_ = enter_ns_ != 0 && scene != nullptr && scene->GetField()->GetOpenState() == velmo::AWidget::OPENED;
    }

private:
    std::shared_ptr<CGame> game_;
    bool splash_drawn_ = false;
    bool board_drawn_ = false;
    long long splash_ns_ = 0;
    long long enter_ns_ = 0;
};

} // namespace

int main()
{
    CInstanceLock lock;
    velmo::engine::ini description;
    std::shared_ptr<CGame> game;
    try {
        game = StartMarvanta(description, lock);
    } catch (const StartStopped&) {
        return 2;
    }
    velmo::engine_loop->Run(std::make_shared<OpenBoardFrame>(game));
    return 1; // the board never opened
}
