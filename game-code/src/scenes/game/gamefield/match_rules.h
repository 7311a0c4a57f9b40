// The rules of the current game mode that the matcher applies: the shortest
// line, and the score tables by group size (line multiplier, bombs made)
// and by the number of parallel lines of one swap (combo multiplier).  A
// table that is not set answers 0, as when no mode is chosen.
#pragma once

#include <cstdint>
#include <functional>

struct MatchRules {
    std::uint64_t min_line_for_match = 3;
    std::function<int(std::uint64_t size)> line_multiplier;
    std::function<int(std::uint64_t size)> bomb_ball_count;
    std::function<int(std::uint64_t lines)> combo_multiplier;

    int LineMultiplier(std::uint64_t size) const { return line_multiplier ? line_multiplier(size) : 0; }
    int BombBallCount(std::uint64_t size) const { return bomb_ball_count ? bomb_ball_count(size) : 0; }
    int ComboMultiplier(std::uint64_t lines) const { return combo_multiplier ? combo_multiplier(lines) : 0; }
};
