// The run loop: paces frames to a target rate on a millisecond clock, keeps the
// loop clock (time, deltas, frame count, measured rate) and calls input, the
// runnable, media, cursor and graphics in a fixed order each frame.
// The loop clock advances only while frames run: it stops while the window is
// inactive, and a step longer than 0.2 s is replaced by the nominal period.
#pragma once

#include <cstdint>
#include <memory>

namespace velmo {

class IRunnable;

// Result codes of ILoop::Run and ILoop::RunFrame.
namespace loop_result {
enum : int {
    running = 0,
    ended = 1,    // the runnable ended (Update returned false) or cannot run
    quit = 2,     // a quit was requested
    crashed = 3,  // a crash report stopped the loop; PostRun was not called
};
}

class ILoop {
public:
    // Runs until the quit flag is set, the runnable's Update returns false or a
    // crash report is thrown.  PreRun before, PostRun after (not after a crash).
    virtual int Run(IRunnable* runnable) = 0;
    virtual int Run(const std::shared_ptr<IRunnable>& runnable) = 0;

    // One step for a host that owns the loop: the first call attaches the
    // runnable, a null runnable detaches it (with PostRun).  Never waits.
    virtual int RunFrame(IRunnable* runnable) = 0;
    virtual int RunFrame(const std::shared_ptr<IRunnable>& runnable) = 0;

    virtual void SetTargetFps(float fps) = 0;
    virtual float GetTargetFps() const = 0;
    // The rate measured over the recent frames.
    virtual float GetFps() const = 0;
    // Frames run so far.
    virtual std::uint64_t GetFrame() const = 0;
    // The loop clock.
    virtual std::uint64_t GetTimeMs() const = 0;
    virtual float GetTime() const = 0;
    // The step of the current frame in seconds, after clamping.
    virtual float GetTimeDelta() const = 0;
    // Seconds between the last two frames, unclamped.
    virtual float GetFrameDelta() const = 0;

    // The status overlay: frame rate, mouse position, logged error, warning
    // and debug counts.
    virtual void ShowStatus(bool show) = 0;
    virtual bool IsStatusShown() const = 0;

    virtual void EnableDesignMode(bool enable) = 0;
    virtual bool IsDesignModeEnabled() const = 0;

    virtual ~ILoop() = default;
};

class IDesignModeProvider {
public:
    virtual void ProcessDesignMode() = 0;
    virtual ~IDesignModeProvider() = default;
};

} // namespace velmo
