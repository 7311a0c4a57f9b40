// The counters of a level's play that the board's model keeps: puzzle
// layers (saved with the level's statistics under these names) and the
// freezes and locks counted when a level starts fresh.
#pragma once

#include <cstdint>

struct TilesFieldStatistic {
    std::int64_t n_puzzles = 0;
    std::int64_t n_puzzle_cells = 0;
    std::int64_t n_puzzles_broke = 0;
    std::int64_t n_puzzle_cells_broke = 0;
};

struct ChipsFieldCounts {
    std::int64_t n_freezes = 0;
    std::int64_t n_locks = 0;
    std::int64_t n_locked_chips = 0;
};
