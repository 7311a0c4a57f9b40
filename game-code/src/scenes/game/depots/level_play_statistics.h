// What happened during one level: puzzle pieces, locks and freezes and how
// many were broken, the clock, resources credited, lives won and lost,
// matches, falls and bonuses.  The board and the game scene fill it; the
// player record books it when the level is completed; the user-event rules
// test it.  Fields are named after the keys they are saved under.
#pragma once

#include "game_types.h"
#include "scenes/game/gamefield/field_statistics.h"

#include <cstdint>
#include <vector>

// A bonus gained or used, with the level time at that moment.
struct BonusStatData {
    int bonus_type = 0;
    float time = 0.0f;
};

struct ChipsFieldStatistic {};

struct LevelPlayStatistics : TilesFieldStatistic, ChipsFieldStatistic {
    // Game mode x 1000 + level number (adventure level 5 is 1005); -1 none.
    explicit LevelPlayStatistics(int key = -1);

    // A fresh record for the key; the lives gained and lost carry over from
    // level to level unless the key is -1.
    void Reset(int key);

    void AddLivesLoss(int n) { n_lives_loss += n; }
    void AddMatch(std::uint64_t length);
    void AddBonusUse(const BonusStatData& use) { bonus_uses.push_back(use); }
    void AddBonusGain(const BonusStatData& gain) { bonus_gains.push_back(gain); }

    int level_key = -1;
    std::int64_t n_locks = 0;
    std::int64_t n_locked_chips = 0;
    std::int64_t n_freezes = 0;
    float time = 0.0f;
    float time_left = 0.0f;
    float time_max = 0.0f;
    std::int64_t n_locks_broke = 0;
    std::int64_t n_locked_chips_broke = 0;
    std::int64_t n_freezes_broke = 0;
    bool was_puzzle_ball = false;
    bool was_bomb_ball = false;
    // What the board gathered, by game variable.
    int resources[GV_COUNT] = {};
    // What the level was paid on top of that when it was booked: the yield
    // after every level of the constructions and milestones (the player
    // record's prize resources).  Kept apart so that the result can show
    // where each amount came from; not saved: the result that shows it
    // follows the booking at once.
    int prize_resources[GV_COUNT] = {};
    int bonus_res_type = 0;
    int bonus_res_amount = 0;
    int n_lives_gain = 0;
    int n_lives_loss = 0;
    bool was_time_alert = false;
    std::int64_t n_extra_time_used = 0;
    std::int64_t max_match_length = 0;
    std::int64_t max_match_score = 0;
    std::int64_t n_matches = 0;
    std::int64_t max_fall_len = 0;
    std::vector<BonusStatData> bonus_gains;
    std::vector<BonusStatData> bonus_uses;
};
