// The chip kinds as the board's rules see them, and the states every picture
// of the board (chip, lock, freeze, tile) shares.  Plain data: the chips
// depot fills these records from the game's files, the board's model only
// reads them.
#pragma once

#include <cstdint>
#include <vector>

enum ChipKind : int {
    CHIP_KIND_BALL = 0,
    CHIP_KIND_BONUS_BALL = 1,
    CHIP_KIND_PUZZLE_BALL = 2,
    CHIP_KIND_MULTI_BALL = 3,
    CHIP_KIND_BOMB_BALL = 4,
};

// States of the board's pictures, numbered as in the field object files.
enum FieldObjectState : int {
    FIELD_OBJECT_STATE_DEFAULT = 0,
    FIELD_OBJECT_STATE_CREATE = 1,
    FIELD_OBJECT_STATE_MOVE = 2,
    FIELD_OBJECT_STATE_DEAD = 3,
    FIELD_OBJECT_STATE_FLIGHT = 4,
    FIELD_OBJECT_STATE_EXPLOSION = 5,
    FIELD_OBJECT_STATE_STOP = 6,
    FIELD_OBJECT_STATE_SELECT = 7,
    FIELD_OBJECT_STATE_MOUSE_OVER = 8,
    FIELD_OBJECT_STATE_LIGHTWAVE = 9,
    FIELD_OBJECT_STATE_GLOW = 10,
    FIELD_OBJECT_STATE_CHANGING = 11,
    FIELD_OBJECT_STATE_COUNT = 12,
};

// What one matched chip credits: an amount of a game variable; type 0
// credits nothing.
struct ResCredit {
    std::int64_t type = 0;
    int amount = 0;
};

// A chip kind as a level uses it.
struct ChipDesc {
    std::int64_t type = -1;
    int kind = CHIP_KIND_BALL;
    int score = 0;
    ResCredit credit;
};

// Every chip kind the game knows, for the board's model: the balls and bonus
// balls (to map a level's chip onto the chosen kinds by its credit, and to
// resolve a saved board's kinds) and the three special balls.
struct ChipCatalog {
    std::vector<ChipDesc> known;
    ChipDesc puzzle_ball;
    ChipDesc multi_ball;
    ChipDesc bomb_ball;

    // The puzzle or bomb ball when the type is one of those, else the known
    // kind of that type; null for none (and always for -1).
    const ChipDesc* Find(std::int64_t type) const;
};
