// The timings of the cell grid, read once from the board settings; times in
// seconds.  Each value keeps its default when the settings do not name it.
#pragma once

#include <cstdint>
#include <string>

struct ChipsFieldSettings {
    // Straight falls onto a frozen cell that break one freeze layer.
    std::uint64_t n_falls_for_kill_freeze = 3;
    float ball_fall_time_per_cell = 1.0f;
    float ball_grow_time = 1.0f;
    float ball_mix_time = 1.0f;
    float delay_before_fall = 0.1f;
    float swap_time = 1.0f;
    float swap_back_time = 1.0f;
    std::string mismatch_sound;
    float delay_after_break_freeze = 0.1f;
    float delay_after_break_lock = 0.1f;
    // The landing bounce: squash, rise and fall, later by a row delay per
    // row above the lowest chip landing in the same step.
    float bounce_time = 0.5f;
    float bounce_row_delay = 0.1f;
    float bounce_flattening_time = 1.5f;
};
