#include "loop/impl/loop_system_impl.h"

#include "loop/impl/frame_pacing.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/timers.h"
#include "kernel/graphics.h"
#include "kernel/log.h"
#include "kernel/window.h"
#include "systems/runnable.h"

#include <algorithm>
#include <cmath>

namespace velmo::engine_impl {

namespace {

// The loop whose runnable the window and graphics callbacks reach; callbacks
// are plain functions, so this is process-wide.
CLoopSystem* g_attached_loop = nullptr;
IRunnable* g_runnable = nullptr;
ILoopHost* g_host = nullptr;

// A step longer than this (a pause, a debugger, a dragged window) is replaced
// by the nominal period so the game does not jump.
constexpr float max_step = 0.2f;
constexpr float step_without_period = 0.01f;
// The counter's ring covers two seconds of frames at the target rate; a
// pathological target must not ask for an absurd ring.
constexpr float max_ring = 100000.0f;

} // namespace

CLoopSystem::CLoopSystem(const Ini& ini, std::unique_ptr<ILoopHost> host)
    : host_(std::move(host)),
      target_(ini.target_fps > 0.0f ? ini.target_fps : 0.0f),
      no_wait_(ini.target_fps < 0.0f),
      pace_to_display_(ini.pace_to_display),
      counter_(100)
{
    SetPeriod(target_);
    if (kernel_log.is_available())
        kernel_log->Debug("Loop system creating...");
    need_clear_ = ini.need_clear;
    core::loop_time::set(time_ms_);
    counter_.resize(target_ > 0.0f ? static_cast<std::uint64_t>(std::min(target_ * 2.0f, max_ring)) : 1000);
    overlay_.set_style(ini.style_alias);
    ShowStatus(ini.show_status);
}

CLoopSystem::~CLoopSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Loop system destroying...");
    if (g_attached_loop == this) {
        g_attached_loop = nullptr;
        g_runnable = nullptr;
        g_host = nullptr;
    }
    if (callbacks_registered_) {
        host_->OffWindowCallback(WCB_ACTIVATED, &OnActivated);
        host_->OffWindowCallback(WCB_DEACTIVATED, &OnDeactivated);
        host_->OffWindowCallback(WCB_CLOSE, &OnCloseRequested);
        host_->OffWindowCallback(WCB_EXPOSED, &OnExposed);
        host_->OffRestoreCallback(&OnRestored);
    }
}

void CLoopSystem::Attach(IRunnable* runnable)
{
    runnable_ = runnable;
    g_attached_loop = this;
    g_runnable = runnable;
    g_host = host_.get();
    // Once per loop: registering on every attach would call the runnable
    // once per earlier run.
    if (!callbacks_registered_) {
        host_->SetWindowCallback(WCB_ACTIVATED, &OnActivated);
        host_->SetWindowCallback(WCB_DEACTIVATED, &OnDeactivated);
        host_->SetWindowCallback(WCB_CLOSE, &OnCloseRequested);
        host_->SetWindowCallback(WCB_EXPOSED, &OnExposed);
        host_->SetRestoreCallback(&OnRestored);
        callbacks_registered_ = true;
    }
}

void CLoopSystem::Detach()
{
    runnable_ = nullptr;
    if (g_attached_loop == this) {
        g_attached_loop = nullptr;
        g_runnable = nullptr;
        g_host = nullptr;
    }
}

bool CLoopSystem::OnActivated()
{
    if (g_runnable == nullptr)
        return true;
    g_host->InputReset();
    return g_runnable->Awake();
}

bool CLoopSystem::OnDeactivated()
{
    return g_runnable == nullptr || g_runnable->Hibernate();
}

bool CLoopSystem::OnCloseRequested()
{
    return g_runnable == nullptr || g_runnable->Terminate();
}

bool CLoopSystem::OnExposed()
{
    // Recorded only: callbacks never act (kernel/window.h).
    if (g_attached_loop != nullptr)
        g_attached_loop->exposed_ = true;
    return false;
}

void CLoopSystem::ShowAgainIfExposed()
{
    if (!exposed_)
        return;
    exposed_ = false;
    // The frame as it stands, drawn again: nothing is updated and the clock
    // stays where it stopped.
    DrawScene();
}

bool CLoopSystem::OnRestored()
{
    return g_runnable == nullptr || g_runnable->Restore();
}

int CLoopSystem::Run(IRunnable* runnable)
{
    if (runnable == nullptr)
        return loop_result::ended;
    if (host_->HasParentWindow()) {
        if (kernel_log.is_available())
            kernel_log->Error("For run in child window use RunFrame()");
        return loop_result::ended;
    }
    try {
        result_ = loop_result::running;
        Attach(runnable);
        runnable->PreRun();
        for (;;) {
            host_->PumpEvents();
            if (host_->IsQuitRequested()) {
                result_ = loop_result::quit;
                break;
            }
            if (!host_->IsWindowActive()) {
                // Uncovered in the background: without a compositor the
                // window would show whatever lay over it.
                ShowAgainIfExposed();
                host_->IdleSleep(inactive_sleep_ms);
                continue;
            }
            // An active frame is drawn whole after an exposure anyway.
            exposed_ = false;
            if (!no_wait_) {
                // Sleep until the frame is due, then look at the events again
                // before running it.
                const std::uint64_t now = host_->ClockMs();
                const std::uint32_t wait = frame_wait_ms(period_, counter_.elapsed(now));
                if (wait > 0) {
                    host_->SleepUntil(now + std::min(wait, max_frame_wait_ms));
                    continue;
                }
            }
            if (!RunFullFrame())
                break;
        }
        runnable->PostRun();
        Detach();
        return result_;
    } catch (const core::crush_exception&) {
        // Nothing may be saved after a crash report: no PostRun.
        result_ = loop_result::crashed;
        Detach();
        return result_;
    } catch (...) {
        // The caller may free the runnable once the exception reaches it;
        // the window callbacks must not reach it any more.
        Detach();
        throw;
    }
}

int CLoopSystem::Run(const std::shared_ptr<IRunnable>& runnable)
{
    return Run(runnable.get());
}

bool CLoopSystem::RunFullFrame()
{
    AdvanceTime();
    if (!StepFrame(true)) {
        result_ = loop_result::ended;
        return false;
    }
    return true;
}

bool CLoopSystem::StepFrame(bool stop_on_end)
{
    host_->InputUpdate();
    runnable_->ProcessInput(time_delta_);
    host_->Update3d();
    const bool running = runnable_->Update(time_delta_);
    if (!running && stop_on_end)
        return false;
    host_->UpdateMedia();
    host_->UpdateCursor(time_delta_);
    RenderFrame();
    host_->InputEndFrame();
    return running;
}

void CLoopSystem::RenderFrame()
{
    // A frame like the one on screen costs its drawing calls but no pixels.
    if (pace_to_display_ && host_->BeginProbeScene()) {
        DrawScene();
        if (host_->EndProbeScene())
            return;
    }
    DrawScene();
}

void CLoopSystem::DrawScene()
{
    host_->BeginScene();
    if (need_clear_)
        host_->ClearScene();
    runnable_->Render();
    overlay_.update(*host_, counter_.fps());
    host_->RenderCursor();
    host_->EndScene();
}

int CLoopSystem::RunFrame(IRunnable* runnable)
{
    if (runnable_ != nullptr && runnable != nullptr && runnable != runnable_)
        return loop_result::ended;
    if (runnable_ == nullptr) {
        if (runnable == nullptr)
            return loop_result::ended;
        Attach(runnable);
        runnable->PreRun();
        result_ = loop_result::running;
    } else if (runnable == nullptr) {
        IRunnable* attached = runnable_;
        attached->PostRun();
        Detach();
        return loop_result::ended;
    }
    try {
        if (!host_->IsWindowActive()) {
            if (result_ != loop_result::crashed)
                ShowAgainIfExposed();
            return result_;
        }
        if (static_cast<float>(counter_.elapsed(host_->ClockMs())) < period_)
            return result_;
        AdvanceTime();
        if (result_ == loop_result::running) {
            if (!StepFrame(false))
                result_ = loop_result::ended;
            return result_;
        }
        // A runnable that ended goes on being drawn until it is detached.
        if (result_ != loop_result::crashed)
            RenderFrame();
        host_->InputEndFrame();
        return result_;
    } catch (const core::crush_exception&) {
        result_ = loop_result::crashed;
        return result_;
    }
}

int CLoopSystem::RunFrame(const std::shared_ptr<IRunnable>& runnable)
{
    return RunFrame(runnable.get());
}

void CLoopSystem::AdvanceTime()
{
    counter_.tick(host_->ClockMs());
    float delta = static_cast<float>(counter_.last_interval()) / 1000.0f;
    if (delta > max_step)
        delta = period_ > 0.0f ? period_ / 1000.0f : step_without_period;
    delta = std::max(delta, least_step_ms_ / 1000.0f);
    time_delta_ = delta;
    fraction_ += delta;
    if (fraction_ > 100.0f) {
        whole_seconds_ += 100.0f;
        fraction_ -= 100.0f;
    }
    time_ = fraction_ + whole_seconds_;
    time_ms_ = static_cast<std::uint64_t>(std::rint(whole_seconds_ + 0.1f)) * 1000 +
               static_cast<std::uint64_t>(std::rint(fraction_ * 1000.0f + 0.5f));
    // Loop-clock stopwatches read this; it stands still between frames and
    // while the window is inactive.
    core::loop_time::set(time_ms_);
}

float CLoopSystem::GetFrameDelta() const
{
    return static_cast<float>(counter_.last_interval()) / 1000.0f;
}

void CLoopSystem::SetTargetFps(float fps)
{
    target_ = fps;
    if (fps > 0.0f) {
        SetPeriod(fps);
        period_ = static_cast<float>(static_cast<std::uint64_t>(period_ + 0.5f));
        // A rate asked for later means pacing is wanted again.
        no_wait_ = false;
    } else {
        period_ = 0.0f;
    }
}

void CLoopSystem::SetPeriod(float fps)
{
    // A display that does not tell its rate (a virtual one, which has no
    // refresh to wait for either) leaves the target's own sleeping pace.
    if (fps > 0.0f && pace_to_display_) {
        const float refresh = host_->DisplayRefreshHz();
        if (refresh > 0.0f)
            fps = std::min(fps, refresh);
    }
    period_ = fps > 0.0f ? 1000.0f / fps : 0.0f;
}

void CLoopSystem::ShowStatus(bool show)
{
    overlay_.show(show, target_);
}

// The GUI toolkit has no design mode in this engine.
void CLoopSystem::EnableDesignMode(bool /*enable*/) {}

bool CLoopSystem::IsDesignModeEnabled() const
{
    return false;
}

void CLoopSystem::ProcessDesignMode() {}

core::static_interface<ILoop> CLoopSystem::GetLoopSystem()
{
    return core::interface_of<ILoop>(Instance());
}

core::static_interface<ILoopProvider> CreateLoopSystem(const ILoopProvider::Ini& ini)
{
    auto* instance = new CLoopSystem(ini, MakeEngineLoopHost());
    CLoopSystem::Reset(instance);
    return core::interface_of<ILoopProvider>(instance);
}

} // namespace velmo::engine_impl
