// One screen of the game: the root of a widget tree that the game object
// drives as a runnable, with a run state (load, reset, start, stop), an entry
// code the owner sets before starting it, and a result it leaves when it
// ends.  Derived scenes build themselves in DoLoad and free that in DoUnload.
#pragma once

#include "gui/widget_container.h"

#include <cstdint>
#include <string>

namespace velmo {

// One result code; 0 means none.  Owners poll and clear it.
class AResultable {
public:
    std::int32_t GetResult() const { return result_; }
    void SetResult(std::int32_t result) { result_ = result; }
    void ClearResult() { result_ = 0; }

private:
    std::int32_t result_ = 0;
};

class AScene : public AWidgetContainer, public AResultable {
public:
    enum RunState : int { NOT_LOADED = 0, LOADED = 1, STARTING = 2, RUNNING = 3, STOPPING = 4 };

    // Closed, as large as the graphics world, with the name as id.
    explicit AScene(const std::string& name);

    // Loads, or reloads; false when loading failed or the scene is starting
    // or stopping.
    bool Reset();
    // Only a loaded scene that is not running.
    void Unload();
    void PreRun() override;
    void PostRun() override;

    int GetEntryCode() const { return entry_code_; }
    void SetEntryCode(int code) { entry_code_ = code; }
    int GetRunState() const { return run_state_; }

protected:
    virtual bool DoLoad() = 0;
    virtual void DoUnload() = 0;
    virtual void DoPreReset() {}
    virtual void DoPostReset() {}
    virtual void DoPreRun() {}
    virtual void DoPostRun() {}

    bool DoUpdate(float) override { return run_state_ == RUNNING; }
    bool DoUpdateAfterWidgets(float) override { return run_state_ == RUNNING; }
    void DoRender() override {}
    // A scene that ends itself sets its result and this to STOPPING.
    void SetRunState(int state) { run_state_ = state; }

private:
    int entry_code_ = 0;
    int run_state_ = NOT_LOADED;
};

} // namespace velmo
