// The run loop system.  It runs one runnable at a time; while one is attached,
// window activation, deactivation, close requests and graphics restores reach
// it through callbacks that the loop registers once and removes when it goes.
#pragma once

#include "core/singleton.h"
#include "systems/loop.h"
#include "loop/impl/loop_host.h"
#include "loop/impl/status_overlay.h"
#include "loop/impl/timing_counter.h"
#include "loop/loop_provider.h"

#include <cstdint>
#include <memory>

namespace velmo::engine_impl {

class CLoopSystem : public ILoop,
                    public ILoopProvider,
                    public IDesignModeProvider,
                    public core::singleton<CLoopSystem> {
public:
    // While the window is inactive the loop sleeps this long between event
    // pumps, so a game in the background costs next to nothing.
    static constexpr unsigned inactive_sleep_ms = 10;
    // Waiting for a frame, the loop still looks at the window's events at
    // least this often (a very low target rate must not freeze the window).
    static constexpr unsigned max_frame_wait_ms = 50;

    CLoopSystem(const Ini& ini, std::unique_ptr<ILoopHost> host);
    ~CLoopSystem() override;

    int Run(IRunnable* runnable) override;
    int Run(const std::shared_ptr<IRunnable>& runnable) override;
    int RunFrame(IRunnable* runnable) override;
    int RunFrame(const std::shared_ptr<IRunnable>& runnable) override;

    void SetTargetFps(float fps) override;
    float GetTargetFps() const override { return target_; }
    float GetFps() const override { return counter_.fps(); }
    std::uint64_t GetFrame() const override { return counter_.ticks(); }
    std::uint64_t GetTimeMs() const override { return time_ms_; }
    float GetTime() const override { return time_; }
    float GetTimeDelta() const override { return time_delta_; }
    float GetFrameDelta() const override;

    void ShowStatus(bool show) override;
    bool IsStatusShown() const override { return overlay_.shown(); }

    void EnableDesignMode(bool enable) override;
    bool IsDesignModeEnabled() const override;

    void ProcessDesignMode() override;

    VELMO_SINGLETON_LIFE(CLoopSystem)
    core::static_interface<ILoop> GetLoopSystem() override;

    // Milliseconds between frames; 0 means no pacing.
    float GetPeriod() const { return period_; }
    // Each frame counted on the loop clock as at least `ms` (a frame that
    // took longer counts as long as it took); 0 returns to the wall clock.
    // Frames keep their pacing: with a target rate above 1000 / `ms`, the
    // game meets the steps of a display of that period and gets through its
    // fades and waits up to that many times sooner than the wall clock; what
    // it waits for in wall time (a sound's end, the window system) lasts as
    // many times longer on its clock.  For runs that only watch the game,
    // its tests.
    void SetLeastStepMs(float ms) { least_step_ms_ = ms > 0.0f ? ms : 0.0f; }
    float GetLeastStepMs() const { return least_step_ms_; }
    const status_overlay& GetStatus() const { return overlay_; }

private:
    void Attach(IRunnable* runnable);
    void Detach();
    // Counts the frame and advances the loop clock.
    void AdvanceTime();
    // One full frame of Run; false when the runnable's Update ended the loop.
    bool RunFullFrame();
    // A frame's work in its one order, for Run and RunFrame alike: input,
    // the runnable's input and update, 3D, media, cursor, drawing, the end
    // of the input frame.  A runnable that ends in its update ends the frame
    // there when `stop_on_end` is set, else the frame runs to its end.
    // False when the runnable ended.
    bool StepFrame(bool stop_on_end);
    void RenderFrame();
    // Draws and presents one scene: clear, the runnable, overlay, cursor.
    void DrawScene();
    // The period for a target rate, the display's refresh (when it is known)
    // the highest rate when frames are paced to it.
    void SetPeriod(float fps);

    static bool OnActivated();
    static bool OnDeactivated();
    static bool OnCloseRequested();
    static bool OnRestored();
    static bool OnExposed();
    // The window was uncovered while inactive: the last frame is shown again.
    void ShowAgainIfExposed();

    std::unique_ptr<ILoopHost> host_;
    IRunnable* runnable_ = nullptr;
    int result_ = loop_result::running;
    bool need_clear_ = true;
    float target_ = 0.0f;
    bool no_wait_ = false;
    bool pace_to_display_ = false;
    float period_ = 0.0f;
    // The least step of a frame on the loop clock; 0: the wall clock's.
    float least_step_ms_ = 0.0f;
    std::uint64_t time_ms_ = 0;
    float time_ = 0.0f;
    float whole_seconds_ = 0.0f;
    float fraction_ = 0.0f;
    float time_delta_ = 0.0f;
    timing_counter counter_;
    status_overlay overlay_;
    bool callbacks_registered_ = false;
    // The window was uncovered since the last frame.
    bool exposed_ = false;
};

} // namespace velmo::engine_impl
