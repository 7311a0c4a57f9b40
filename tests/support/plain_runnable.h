// A runnable whose calls around the frame do nothing and whose life-cycle
// calls all succeed: a test scene derives from it and gives the frame's
// update and drawing (and input where it reads any).
#pragma once

#include "systems/runnable.h"

namespace velmo::test {

class PlainRunnable : public IRunnable {
public:
    void PreRun() override {}
    void PostRun() override {}
    void ProcessInput(float) override {}
    bool Awake() override { return true; }
    bool Hibernate() override { return true; }
    bool Terminate() override { return true; }
    bool Restore() override { return true; }
};

} // namespace velmo::test
