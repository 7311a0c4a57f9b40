// The player record: the current game mode, the level of every mode and the
// limits of the game variables, as the game data reads them.  There is one
// record per process, held by `user_record`.
#pragma once

#include "game_types.h"
#include "utils/depot_provider.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <utility>

class CUser {
public:
    static constexpr std::uint64_t no_level = ~std::uint64_t(0);

    // One blitz run per difficulty.
    struct BlitzData {
        std::uint64_t level = no_level;
    };

    CUser();

    // Selects the current mode; for blitz a non-zero difficulty also becomes
    // the current difficulty.  Selecting the current mode again does nothing.
    void SetGameMode(int mode, int difficulty);
    // 0 becomes easy.
    void SetBlitzDifficulty(int difficulty);

    // The level of a mode (0: the current one) and, for blitz, of a
    // difficulty (0: the current one); -1 for no mode.
    std::int64_t GetLevel(int mode, int difficulty) const;
    // Writes the same field; no mode writes nothing.
    void SetLevel(std::int64_t level, int mode, int difficulty);

    // The bonus variable taken into the next tourney level.
    void SetTourneyBonus(int variable) { _trn_bonus = variable; }

    // The limits of a game variable, shared by every mode.  An index outside
    // the variables reads (0, 0) and writes nothing; both are reported.
    void GetValueLimits(int variable, int& minimum, int& maximum) const;
    void SetValueLimits(int variable, int minimum, int maximum);

    boost::uuids::uuid _uuid{};
    std::uint64_t _adv_level = 1;
    std::uint64_t _adv_n_completed_levels = 0;
    std::uint64_t _trn_level = no_level;
    int _trn_bonus = 0;
    int _blz_difficulty = BLITZ_DIFFICULTY_NONE;
    BlitzData _blz_records[BLITZ_DIFFICULTY_COUNT];
    std::uint64_t _ext_level = no_level;
    int _game_mode = GAME_MODE_NONE;
    std::pair<int, int> _resource_limits[GV_COUNT];

private:
    // The level field of a mode and difficulty; null for no mode.
    std::uint64_t* LevelField(int mode, int difficulty);
    const std::uint64_t* LevelField(int mode, int difficulty) const;
};

inline velmo::depot_provider<CUser> user_record("player record");
