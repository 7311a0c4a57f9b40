// The real game watched once it has loaded (the high scores open, the
// common city built): the watcher puts its stand-in scenes in, then plays a
// list of steps, each before the game's frame once its seconds have passed
// since the step before (and, for a step that names one, once its state
// holds); the run ends with the last step.  A shot is the window's picture
// at the end of the frame, written to screenshots/.
#pragma once

#include "real_game_run.h"
#include "window_screenshot.h"

#include "game.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "user/hiscores.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A step of the script: runs once `after` seconds have passed since the
// step before and `when`, if given, holds; a state that does not come
// within `when_limit` seconds more (and as many frames at 60 a second: some
// of the game's effects count frames, which a loaded machine draws few of)
// fails the test, and the step runs then.
struct TimedStep {
    static constexpr float when_limit = 30.0f;

    float after;
    std::function<void()> action;
    std::function<bool()> when = {};
};

class TimedWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit TimedWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    bool Update(float dt) override
    {
        if (!ready_ && hiscores_depot.exists() && game_->GetCommonCity()) {
            ready_ = true;
            Ready();
            since_ = 0.0f;
            frames_since_ = 0;
        }
        since_ += dt;
        ++frames_since_;
        if (ready_ && next_ < steps.size() && Due(steps[next_])) {
            since_ = 0.0f;
            frames_since_ = 0;
            // A step may put steps after itself.
            const std::function<void()> action = steps[next_++].action;
            action();
        }
        if (ready_ && next_ >= steps.size())
            return false;
        return ForwardingRunnable::Update(dt);
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (shot_.empty())
            return;
        if (!velmo::test::DrawnForReading())
            return;
        velmo::test::SaveWindowPng(std::filesystem::path(VELMO_SCREENSHOT_DIR) / shot_);
        Shot(shot_);
        shots.push_back(shot_);
        shot_.clear();
    }

    // The picture at the end of this frame, as `name`.
    void Shoot(const std::string& name) { shot_ = name; }
    // Steps to play next, before the rest.
    void PlayNext(std::vector<TimedStep> next)
    {
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(next_), next.begin(), next.end());
    }
    CGame& Game() { return *game_; }

    std::vector<TimedStep> steps;
    std::vector<std::string> shots;

protected:
    // The game has loaded: the stand-ins go in.
    virtual void Ready() = 0;
    // The picture `name` was just written; the frame buffer still holds it.
    virtual void Shot(const std::string&) {}

    std::shared_ptr<CGame> game_;

private:
    bool Due(const TimedStep& step) const
    {
        if (since_ < step.after || !step.when || step.when())
            return since_ >= step.after;
        if (since_ < step.after + TimedStep::when_limit ||
            frames_since_ < static_cast<long>((step.after + TimedStep::when_limit) * 60.0f))
            return false;
        ADD_FAILURE() << "a step's state never came (step " << next_ + 1 << " of " << steps.size() << ", due "
                      << step.after << " s after the one before; " << frames_since_ << " frames, " << since_
                      << " s)";
        return true;
    }

    bool ready_ = false;
    std::size_t next_ = 0;
    float since_ = 0.0f;
    long frames_since_ = 0;
    std::string shot_;
};
