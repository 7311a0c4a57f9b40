// A recording host and runnable for the run loop: every call lands in one
// journal, the clock is simulated (it moves only when the loop sleeps, reads
// it, or a frame "costs" time), and a script run at each event pump plays the
// window's part (activation, quit).
#pragma once

#include "core/assert.h"
#include "loop/impl/loop_host.h"
#include "systems/runnable.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::test {

using Journal = std::vector<std::string>;

class FakeLoopHost : public engine_impl::ILoopHost {
public:
    explicit FakeLoopHost(Journal& journal) : journal_(journal) {}

    // Simulated clock.
    std::uint64_t now = 1000;
    std::uint64_t read_step = 0;   // added after every clock read
    std::uint64_t frame_cost = 0;  // added at every EndScene

    bool active = true;
    bool quit = false;
    bool parent = false;
    // Runs at every pump with the pump's number (from 1).
    std::function<void(int)> on_pump;
    int pumps = 0;
    // A loop that never ends would hang the test: give up after this many pumps.
    int max_pumps = 100000;
    bool runaway = false;

    std::vector<unsigned> sleeps;
    std::vector<std::uint64_t> sleeps_until; // the clock reading each SleepUntil waited for
    std::map<int, Callback> window_callbacks;
    Callback restore_callback = nullptr;
    int callback_registrations = 0;

    // The graphics' answers on frames like the one on screen: whether a
    // scene is probed, and whether the probed one repeated the screen.
    bool probe = false;
    bool probe_repeats = false;
    float refresh_hz = 0.0f;

    int mouse_x = 0, mouse_y = 0;
    std::map<int, std::uint64_t> log_counts;

    std::uint64_t ClockMs() override
    {
        const std::uint64_t t = now;
        now += read_step;
        return t;
    }
    void PumpEvents() override
    {
        ++pumps;
        if (pumps > max_pumps) {
            runaway = true;
            quit = true;
        }
        if (on_pump)
            on_pump(pumps);
    }
    bool IsQuitRequested() override { return quit; }
    void IdleSleep(unsigned ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
    void SleepUntil(std::uint64_t clock_ms) override
    {
        sleeps_until.push_back(clock_ms);
        now = std::max(now, clock_ms);
    }

    bool IsWindowActive() override { return active; }
    bool HasParentWindow() override { return parent; }
    void SetWindowCallback(int kind, Callback callback) override
    {
        window_callbacks[kind] = callback;
        ++callback_registrations;
    }
    void OffWindowCallback(int kind, Callback callback) override
    {
        if (window_callbacks[kind] == callback)
            window_callbacks.erase(kind);
    }
    void SetRestoreCallback(Callback callback) override
    {
        restore_callback = callback;
        ++callback_registrations;
    }
    void OffRestoreCallback(Callback callback) override
    {
        if (restore_callback == callback)
            restore_callback = nullptr;
    }

    void InputReset() override { journal_.push_back("input.reset"); }
    void InputUpdate() override { journal_.push_back("input.update"); }
    void Update3d() override { journal_.push_back("3d.update"); }
    void UpdateMedia() override { journal_.push_back("media.update"); }
    void UpdateCursor(float) override { journal_.push_back("cursor.update"); }
    void BeginScene() override { journal_.push_back("begin"); }
    void ClearScene() override { journal_.push_back("clear"); }
    void RenderCursor() override { journal_.push_back("cursor.render"); }
    void EndScene() override
    {
        journal_.push_back("end");
        now += frame_cost;
    }
    void InputEndFrame() override { journal_.push_back("input.end"); }
    bool BeginProbeScene() override
    {
        if (probe)
            journal_.push_back("probe");
        return probe;
    }
    bool EndProbeScene() override
    {
        journal_.push_back(probe_repeats ? "probe.same" : "probe.new");
        return probe_repeats;
    }
    float DisplayRefreshHz() override { return refresh_hz; }

    void GetMousePos(int& x, int& y) override
    {
        x = mouse_x;
        y = mouse_y;
    }
    std::uint64_t GetLogCount(int kind) override { return log_counts[kind]; }

private:
    Journal& journal_;
};

class FakeRunnable : public IRunnable {
public:
    explicit FakeRunnable(Journal& journal) : journal_(journal) {}

    // Update returns false on this update (counting from 1); 0 never.
    int end_at_update = 0;
    // A crash report is thrown from this update; 0 never.
    int crash_at_update = 0;
    bool crash_in_prerun = false;
    // Another exception is thrown from this update; 0 never.
    int throw_at_update = 0;

    int updates = 0;
    std::vector<float> steps; // dt of each Update
    bool hook_result = true;

    void ProcessInput(float) override { journal_.push_back("runnable.input"); }
    bool Update(float dt) override
    {
        journal_.push_back("runnable.update");
        ++updates;
        steps.push_back(dt);
        if (updates == crash_at_update)
            VELMO_REPORT(crash, "frame crash");
        if (updates == throw_at_update)
            throw std::runtime_error("frame failure");
        return updates != end_at_update;
    }
    void Render() override { journal_.push_back("runnable.render"); }
    void PreRun() override
    {
        journal_.push_back("prerun");
        if (crash_in_prerun)
            VELMO_REPORT(crash, "prerun crash");
    }
    void PostRun() override { journal_.push_back("postrun"); }
    bool Awake() override { journal_.push_back("awake"); return hook_result; }
    bool Hibernate() override { journal_.push_back("hibernate"); return hook_result; }
    bool Terminate() override { journal_.push_back("terminate"); return hook_result; }
    bool Restore() override { journal_.push_back("restore"); return hook_result; }

private:
    Journal& journal_;
};

} // namespace velmo::test
