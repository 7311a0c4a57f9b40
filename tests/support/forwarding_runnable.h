// A runnable that passes every call to another one: a test or benchmark that
// watches a game object's frames derives from it, overrides what it watches
// and calls the base there.
#pragma once

#include "systems/runnable.h"

#include <memory>

namespace velmo::test {

class ForwardingRunnable : public IRunnable {
public:
    explicit ForwardingRunnable(std::shared_ptr<IRunnable> target) : target_(std::move(target)) {}

    void ProcessInput(float dt) override { target_->ProcessInput(dt); }
    bool Update(float dt) override { return target_->Update(dt); }
    void Render() override { target_->Render(); }
    void PreRun() override { target_->PreRun(); }
    void PostRun() override { target_->PostRun(); }
    bool Awake() override { return target_->Awake(); }
    bool Hibernate() override { return target_->Hibernate(); }
    bool Terminate() override { return target_->Terminate(); }
    bool Restore() override { return target_->Restore(); }

private:
    std::shared_ptr<IRunnable> target_;
};

} // namespace velmo::test
