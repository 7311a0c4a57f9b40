// A scene that stands in for one a test leaves out (the game scene, the
// menu, a scene that opens another): it counts its entries by their codes
// and runs until told to stop with a result; entered again, it runs again.
#pragma once

#include "gui/scene.h"

#include <string>
#include <vector>

namespace velmo::test {

class StandInScene : public AScene {
public:
    explicit StandInScene(const std::string& name) : AScene(name) {}
    void PreRun() override
    {
        AScene::PreRun();
        entries.push_back(GetEntryCode());
        running = true;
    }
    bool Update(float) override { return running; }
    void Stop(int result)
    {
        SetResult(result);
        running = false;
    }

    bool running = true;
    std::vector<int> entries;

protected:
    bool DoLoad() override { return true; }
    void DoUnload() override {}
};

} // namespace velmo::test
