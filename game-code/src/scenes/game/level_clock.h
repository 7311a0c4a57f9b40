// The level clock: the play time of the running level in milliseconds.  The
// game scene publishes it each frame and holds it still while the level is
// paused, so stopwatches on it (level_timer) stand still with the level.
#pragma once

#include "core/timers.h"

#include <cstdint>

struct level_time {
    static std::uint64_t now();
    static void set(std::uint64_t ms);
    static void advance(std::uint64_t ms);
    static void reset();
};

using level_timer = velmo::core::elapse_timer<level_time>;
