// A runnable that passes every call to another one: a test or benchmark that
// watches a game object's frames derives from it, overrides what it watches
// and calls the base there.
//
// VELMO_TEST_FRAME_DELAY_MS=<n> in the environment stretches every frame a
// watcher sees by n ms (more where watchers wrap one another), as a loaded
// machine does: a window test run so shows whether its waits follow the
// game's frames and states or race with them.  Past 200 ms a frame the loop
// takes its nominal step instead, and the game all but stands still.
#pragma once

#include "systems/runnable.h"

#include <SDL_timer.h>

#include <cstdlib>
#include <memory>

namespace velmo::test {

class ForwardingRunnable : public IRunnable {
public:
    explicit ForwardingRunnable(std::shared_ptr<IRunnable> target) : target_(std::move(target)) {}

    void ProcessInput(float dt) override { target_->ProcessInput(dt); }
    bool Update(float dt) override
    {
        if (const Uint32 delay = FrameDelayMs(); delay > 0)
            SDL_Delay(delay);
        return target_->Update(dt);
    }
    void Render() override { target_->Render(); }
    void PreRun() override { target_->PreRun(); }
    void PostRun() override { target_->PostRun(); }
    bool Awake() override { return target_->Awake(); }
    bool Hibernate() override { return target_->Hibernate(); }
    bool Terminate() override { return target_->Terminate(); }
    bool Restore() override { return target_->Restore(); }

private:
    static Uint32 FrameDelayMs()
    {
        static const Uint32 delay = [] {
            const char* value = std::getenv("VELMO_TEST_FRAME_DELAY_MS");
            return value != nullptr ? static_cast<Uint32>(std::strtoul(value, nullptr, 10)) : 0u;
        }();
        return delay;
    }

    std::shared_ptr<IRunnable> target_;
};

} // namespace velmo::test
