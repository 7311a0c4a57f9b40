// The game started as the player starts it, up to the first frame of the
// splash scene that shows a page: once that frame has been presented, it
// prints the monotonic clock in nanoseconds and ends at once (no shutdown,
// so the process's peak memory is the start's).
#include "game.h"
#include "game_entry.h"
#include "support/forwarding_runnable.h"

#include "core/handles.h"
#include "engine/ini.h"
#include "gui/widget.h"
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

// Passes everything to the game; ends the run on the frame after the first
// drawn splash page, that is once the page's frame was presented.
class FirstSplashFrame final : public velmo::test::ForwardingRunnable {
public:
    explicit FirstSplashFrame(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    bool Update(float dt) override
    {
        if (drawn_) {
            std::printf("%lld\n", monotonic_ns());
            std::fflush(stdout);
            ::_exit(0);
        }
        return ForwardingRunnable::Update(dt);
    }
    void Render() override
    {
        ForwardingRunnable::Render();
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        drawn_ = splash != nullptr && splash->GetSplashDialog()->GetOpenState() != velmo::AWidget::CLOSED;
    }
private:
    std::shared_ptr<CGame> game_;
    bool drawn_ = false;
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
    velmo::engine_loop->Run(std::make_shared<FirstSplashFrame>(game));
    return 1; // the splash never showed a page
}
