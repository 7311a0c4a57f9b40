// A run loop that only tells a frame number the test sets, for code that
// refreshes once per frame (the named game values).
#pragma once

#include "systems/loop.h"

#include <cstdint>
#include <memory>

namespace velmo::test {

class FrameLoop : public velmo::ILoop {
public:
    int Run(velmo::IRunnable*) override { return 1; }
    int Run(const std::shared_ptr<velmo::IRunnable>&) override { return 1; }
    int RunFrame(velmo::IRunnable*) override { return 1; }
    int RunFrame(const std::shared_ptr<velmo::IRunnable>&) override { return 1; }
    void SetTargetFps(float) override {}
    float GetTargetFps() const override { return 60.0f; }
    float GetFps() const override { return 60.0f; }
    std::uint64_t GetFrame() const override { return frame; }
    std::uint64_t GetTimeMs() const override { return 0; }
    float GetTime() const override { return 0.0f; }
    float GetTimeDelta() const override { return 0.0f; }
    float GetFrameDelta() const override { return 0.0f; }
    void ShowStatus(bool) override {}
    bool IsStatusShown() const override { return false; }
    void EnableDesignMode(bool) override {}
    bool IsDesignModeEnabled() const override { return false; }

    std::uint64_t frame = 1;
};

// Frames of 1/60 s for tests that run their frames by hand and draw each
// once.  The frame number moves on at every question, so what moves once a
// frame (a dialog's transformation) moves at every drawing; `frame` still
// moves it on by hand.
class SixtiethLoop : public FrameLoop {
public:
    static constexpr float frame_seconds = 1.0f / 60.0f;
    float GetTimeDelta() const override { return frame_seconds; }
    std::uint64_t GetFrame() const override { return frame + asked_++; }

private:
    mutable std::uint64_t asked_ = 0;
};

} // namespace velmo::test
