// What the board needs of the game scene that owns it: the level clock, the
// play timer, the flying chips, the top panel's targets, the rules of the
// current mode and the user-event rules.  The game scene implements it; the
// board reaches the scene through nothing else.
#pragma once

#include "scenes/game/gamefield/chip_kinds.h"
#include "scenes/game/gamefield/flying_chips.h"
#include "scenes/game/gamefield/level_desc.h"
#include "scenes/game/gamefield/match_rules.h"

#include "core/geometry.h"

#include <cstdint>
#include <vector>

struct LevelPlayStatistics;

// The record of one processing pass, handed to the user-event rules.
struct FieldMoveStats {
    enum Kind : int { kind_none = 0, kind_move = 1, kind_swap_back = 2, kind_cascade = 3, kind_no_moves = 4 };

    float time = 0.0f;
    int kind = kind_none;
    std::uint64_t cascade = 0;
    int gains[19] = {};
    std::uint64_t largest_group = 0;
    std::uint64_t groups = 0;
    // The number of parallel lines when at least two (a combo), else 0.
    std::uint64_t parallel_lines = 0;
    std::uint64_t puzzles_broken = 0;
};

// How a bonus ball flies to its bonus button.
struct ChipFlightDesc {
    float duration = 1.0f;
    // The middle point's factors; 0 gives 0 for its term.
    velmo::core::point2f mid_point_k;
    FlightTailDesc tail;
    // Seconds each further chip of one pass starts later.
    float cell_delay = 0.0f;
};

// The rules of the current mode as the board applies them.
struct FieldModeRules {
    ChipCatalog catalog;
    MatchRules match;
    ChipFlightDesc chip_flight;
    // Blitz seconds, already times the player's time factor: per matched
    // group (times the group's line multiplier), per point of a chip hit
    // without a match, per bomb ball set off, per bonus used.
    float blitz_match_time = 0.0f;
    float blitz_kill_time = 0.0f;
    float blitz_bomb_ball_time = 0.0f;
    float blitz_use_bonus_time = 0.0f;
};

class IGameFieldOwner {
public:
    // The level clock: stands still while the level's time does.
    virtual std::uint64_t GetLevelTimeMs() = 0;
    virtual const FieldModeRules& GetFieldRules() = 0;
    // The chip kinds a fresh level plays with.
    virtual std::vector<ChipDesc> ChooseChipTypes(const LevelDesc& level) = 0;
    // Adds to the play timer (clamped to its maximum) and refreshes the time display.
    virtual void AddLevelTime(float seconds) = 0;
    // The scene's flying chips; null while the scene has none.
    virtual CFlyingChipsWidget* GetFlyingChips() = 0;
    virtual velmo::core::point2f GetValueTargetPos(int game_variable) = 0;
    // The centre of a bonus button plus that bonus's destination offset.
    virtual velmo::core::point2f GetBonusTarget(int bonus_index) = 0;
    virtual velmo::core::point2f GetTimeWaterPos() = 0;
    virtual void StartTimeWater() = 0;
    virtual void StopTimeWater() = 0;
    virtual bool IsTimeWaterPlaying() = 0;
    virtual void OnBonusUsed(int bonus_index) = 0;
    // The user events: kind 2 a move hint was shown, 3 after a processing
    // pass (with its record), 5 the board is idle (with its statistics).
    virtual void FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics) = 0;

protected:
    ~IGameFieldOwner() = default;
};
