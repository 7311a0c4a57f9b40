/*
 * One file-wide millisecond counter that the four static calls read, replace, add to or zero.
 */
#include "scenes/game/level_clock.h"

namespace {
std::uint64_t level_ms = 0;
} // namespace

std::uint64_t level_time::now()
{
    return level_ms;
}

void level_time::set(std::uint64_t ms)
{
    level_ms = ms;
}

void level_time::advance(std::uint64_t ms)
{
    level_ms += ms;
}

void level_time::reset()
{
    level_ms = 0;
}
