// The bound of a window test's wait: it has passed once both `ms` of loop
// time and as many frames as `ms` holds at 60 frames a second have gone by.
// The game's fades and flights run on its clock, its dialogs' openings and
// some effects count frames: an idle machine draws hundreds of frames a
// second through the former, a loaded one may take a second for a handful
// of the latter.  Either alone would fail a wait that is merely slow.
#pragma once

#include "core/timers.h"

#include <cstdint>
#include <string>

namespace velmo::test {

class WaitLimit {
public:
    explicit WaitLimit(std::int64_t ms) : ms_(ms) {}

    // Counts a frame of the wait (the first starts it); whether the bound
    // has passed.
    bool Passed()
    {
        clock_.start();
        ++frames_;
        return clock_.time() > ms_ && frames_ > ms_ * 60 / 1000;
    }
    // A fresh wait from the next frame on.
    void Restart()
    {
        clock_.stop();
        frames_ = 0;
    }
    // What the wait took, for a failure's message.
    std::string Spent() const
    {
        return std::to_string(frames_) + " frames, " + std::to_string(clock_.time()) + " ms of loop time";
    }

private:
    std::int64_t ms_;
    std::int64_t frames_ = 0;
    core::loop_timer clock_;
};

} // namespace velmo::test
