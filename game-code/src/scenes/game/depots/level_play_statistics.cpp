/*
 * Starts and updates the record of one level. Reset rebuilds the whole record from defaults,
 * carrying over only the lives counts.
 */
#include "scenes/game/depots/level_play_statistics.h"

#include <algorithm>
#include <utility>

LevelPlayStatistics::LevelPlayStatistics(int key) : level_key(key) {}

void LevelPlayStatistics::Reset(int key)
{
    // A fresh record empties the bonus lists and zeroes the resources; the move below replaces
    // every field at once.
    LevelPlayStatistics fresh(key);
    if (key != -1) {
        fresh.n_lives_gain = n_lives_gain;
        fresh.n_lives_loss = n_lives_loss;
    }
    *this = std::move(fresh);
}

void LevelPlayStatistics::AddMatch(std::uint64_t length)
{
    // Keeps the longest match seen and counts every match.
    max_match_length = std::max(max_match_length, static_cast<std::int64_t>(length));
    ++n_matches;
}
