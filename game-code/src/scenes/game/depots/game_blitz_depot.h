// Blitz's rules: the level clock of each difficulty, the time rate that
// changes with the levels won, the cups won at fixed numbers of wins and the
// award shown when the clock is full.  Read from "GameSettings/Blitz".
#pragma once

#include "core/geometry.h"
#include "game_types.h"
#include "scenes/game/depots/game_mode_depot.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <string>
#include <vector>

// The level clock of one difficulty, in seconds.
struct BlitzDifficultyDesc {
    float start_time = 0.0f;
    float max_time = 0.0f;
    float match_time = 0.0f;
    float kill_time = 0.0f;
    float bomb_ball_time = 0.0f;
    float use_bonus_time = 0.0f;
    float slow_time = 0.0f;
    float slow_time_coeff = 0.0f;
    // The time rate after 1, 20, 50, 100, 200 and 300 won levels; the rate
    // after one level is always 1.
    float rate_at_1 = 1.0f;
    float rate_at_20 = 1.0f;
    float rate_at_50 = 1.0f;
    float rate_at_100 = 1.0f;
    float rate_at_200 = 1.0f;
    float rate_at_300 = 1.0f;
};

struct BlitzCupDesc {
    std::string id;
    std::int64_t n_wins = 0;
    std::int64_t ready_bonuses = 0;
    std::int64_t start_level = 0;
};

// The award shown when the blitz clock is full: a base emitter and the
// score written in digit emitters.
struct FullTimeAchieveDesc {
    std::string digit_emitters[10];
    int score = 0;
    std::string base_emitter;
    std::string sound;
    velmo::core::vector2f offset;
    velmo::core::vector2f first_digit_offset;
    velmo::core::vector2f next_digit_offset;
    float scale = 0.0f;
};

class CGameBlitzDepot : public CGameModeDepot {
public:
    explicit CGameBlitzDepot(const velmo::CXmlNode& element);

    // Clock settings of a difficulty (0: the player's current one); a
    // difficulty outside easy..hard reads 0 (the slow-down coefficient 1).
    float GetStartTime(int difficulty) const;
    float GetMaxTime(int difficulty) const;
    float GetMatchTime(int difficulty) const;
    float GetKillTime(int difficulty) const;
    float GetBombBallTime(int difficulty) const;
    float GetUseBonusTime(int difficulty) const;
    float GetSlowTime(int difficulty) const;
    float GetSlowTimeCoeff(int difficulty) const;
    // The rate after `wins` won levels, between the rates listed for 1, 20,
    // 50, 100, 200 and 300 wins; 1 outside easy..hard.
    float GetTimeRate(std::uint64_t wins, int difficulty) const;

    // Cups are kept in file order, expected by ascending wins; lookups take
    // the last cup that fits.
    // The index of the last cup won with `wins`, -1 for none.
    std::int64_t GetCupByWins(std::uint64_t wins) const;
    bool IsCupWins(std::int64_t wins) const;
    // The id of the last cup won with `wins`; empty for none and for -1.
    const std::string& GetCupId(std::int64_t wins) const;
    // 1-based position of the last cup with the id; 0 for none or empty.
    std::int64_t GetCupNumber(const std::string& id) const;
    // The start level (1) and ready bonuses (0) of the cup at an index.
    std::int64_t GetCupStartLevel(std::uint64_t index) const;
    std::int64_t GetCupReadyBonuses(std::uint64_t index) const;
    const std::vector<BlitzCupDesc>& GetCups() const { return _cups; }

    const FullTimeAchieveDesc& GetFullTimeAchieve() const { return _full_time_achieve; }

private:
    // The settings of a difficulty (0: the current one); null outside easy..hard.
    const BlitzDifficultyDesc* Difficulty(int difficulty) const;
    float Value(int difficulty, float BlitzDifficultyDesc::*field, float fallback) const;
    // The last cup reached with `wins`; null for none.
    const BlitzCupDesc* CupFor(std::int64_t wins) const;

    BlitzDifficultyDesc _difficulties[BLITZ_DIFFICULTY_COUNT];
    std::vector<BlitzCupDesc> _cups;
    FullTimeAchieveDesc _full_time_achieve;
};

inline velmo::depot_provider<CGameBlitzDepot> blitz_depot("blitz depot");
