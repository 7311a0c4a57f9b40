// A construction's mini-puzzle as the epochs catalogue describes it: the
// `Puzzle` element under a construction's `PlanAccess`.  A plain value,
// copied whole; each kind of puzzle reads the parts that concern it.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

// One piece of a jigsaw: its picture, where its top-left corner lies at the
// start and where it belongs (both relative to the puzzle's "dest_pos"), and
// the effect shown when it has slid into place.
struct PuzzleJigsawItemDesc {
    std::string sprite;
    velmo::core::point2<float> initial_pos{0.0f, 0.0f};
    velmo::core::point2<float> dest_pos{0.0f, 0.0f};
    std::string emitter;
    velmo::core::vector2f emitter_offset{0.0f, 0.0f};
};

// One ring of the circles puzzle; a fixed ring starts at home and never turns.
struct PuzzleCircleDesc {
    std::string sprite;
    bool fixed = false;
};

struct PuzzleCardDesc {
    std::string sprite;
};

struct PuzzleCardsDesc {
    std::vector<PuzzleCardDesc> cards;
    std::string match_emitter;
    velmo::core::vector2f match_emitter_offset{0.0f, 0.0f};
    float match_emitter_scale = 0.0f;
    std::string grid_sprite;
    velmo::core::vector2f grid_offset{0.0f, 0.0f};
    velmo::core::vector2f card_offset{0.0f, 0.0f};
    velmo::core::vector2f card_size_mod{0.0f, 0.0f};
    velmo::core::vector2f card_step_mod{0.0f, 0.0f};
};

struct PuzzleSearchItemDesc {
    std::string sprite;
    velmo::core::vector2f offset{0.0f, 0.0f};
};

struct PuzzleDisappearDesc {
    std::string emitter;
    velmo::core::vector2f offset{0.0f, 0.0f};
};

struct PuzzleDesc {
    std::string type;
    std::string sprite;
    std::string solved_sprite;
    velmo::core::vector2f offset{0.0f, 0.0f};
    velmo::core::vector2f active_area_offset{0.0f, 0.0f};
    velmo::core::size2<int> parts{0, 0};
    int score = 0;
    std::string over_picture;
    velmo::core::vector2f over_picture_offset{0.0f, 0.0f};
    std::vector<PuzzleJigsawItemDesc> jigsaw_items;
    bool rotation = false;
    std::vector<PuzzleCircleDesc> circles;
    float min_angle = 30.0f;
    PuzzleCardsDesc cards;
    std::int64_t stages = 0;
    std::vector<PuzzleDisappearDesc> disappears;
    std::vector<PuzzleSearchItemDesc> search_items;
};

// The most parts a puzzle's grid has a side: the plan dialog holds no more.
constexpr int max_puzzle_parts = 16;

// Why the game cannot play the description, or empty when it can: parts
// negative or more than `max_puzzle_parts` a side, a cards grid with an odd
// number of cells or without faces, a circles step that is
// not above 0, at most 180 and a divisor of 360, a move board of fewer than
// two cells, a search with more stages than items or without a disappear
// effect.
std::string FindPuzzleFault(const PuzzleDesc& desc);

// The number of steps of `min_angle` degrees in a full turn, or 0 when
// `min_angle` is not above 0, at most 180 and a divisor of 360.
int CircleStepCount(float min_angle);
