// A level file as plain data: the level's settings, its puzzle layers, the
// field's size and place, and every cell named in the file with its chip
// ("Ball") and tile ("Tile").  The same form is the saved board of a level
// in play.  Values are as read; the board's model decides what they mean.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <vector>

// A puzzle layer's picture: its tile type and rotation.
struct LevelPuzzleDesc {
    int tile = 0;
    float angle = 0.0f;
};

struct LevelSettingsDesc {
    float play_time = 0.0f;
    std::int64_t allow_ball_types = 4;
    velmo::core::point2f start_level_emitter_offset;
    std::vector<std::int64_t> use_ball_types;
    std::int64_t puzzle_ball_power = 0;
    float puzzle_ball_probability = 0.0f;
    float puzzle_ball_probability_at_start = 0.0f;
};

struct BallDesc {
    bool active = false;
    bool disable = false;
    bool generator = false;
    std::int64_t freeze = 0;
    std::int64_t type = -1;
    std::int64_t lock = 0;
};

struct TileDesc {
    std::int64_t type = 0;
    float angle = 0.0f;
    std::int64_t puzzle_count = 0;
};

// A missing "Ball" or "Tile" child reads every default.
struct CellDesc {
    int x = 0;
    int y = 0;
    BallDesc ball;
    TileDesc tile;
};

struct LevelDesc {
    LevelSettingsDesc settings;
    std::vector<LevelPuzzleDesc> puzzles;
    int width = 0;
    int height = 0;
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    // In document order, as many as the file names (also outside the field).
    std::vector<CellDesc> cells;
};
