// The adventure's rules: buying extra time, the reward for a completed
// level and the lives earned with score.  Read from "GameSettings/Adventure";
// extras mode plays by the same score tables.
#pragma once

#include "scenes/game/depots/game_mode_depot.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <map>
#include <string>

// The price of extra time from a level on: the first purchase costs the base
// price, each further one the increment more.
struct ExtraTimePrice {
    std::uint64_t index = 0;
    int base_price = 0;
    int increment = 0;
};

class CGameAdventureDepot : public CGameModeDepot {
public:
    explicit CGameAdventureDepot(const velmo::CXmlNode& element);

    // The price of purchase n (counted from 1) of extra time within a level:
    // by the price entry with the greatest index not above the level, or 500
    // and 100 more per purchase when there is none.
    int GetExtraTimePrice(std::uint64_t level, std::uint64_t n) const;

    float GetExtraTime() const { return _extra_time; }
    const std::string& GetLevelCompleteSound() const { return _level_complete_sound; }
    float GetTimeMultiplier() const { return _time_multiplier; }
    float GetLevelMultiplier() const { return _level_multiplier; }
    int GetScorePerLife() const { return _score_per_life; }
    const std::string& GetAddLifeSound() const { return _add_life_sound; }
    const std::string& GetLoseLifeSound() const { return _lose_life_sound; }

private:
    float _extra_time = 60.0f;
    std::map<std::uint64_t, ExtraTimePrice> _extra_time_prices;
    std::string _level_complete_sound;
    float _time_multiplier = 1.0f;
    float _level_multiplier = 1.0f;
    int _score_per_life = 10000;
    std::string _add_life_sound;
    std::string _lose_life_sound;
};

inline velmo::depot_provider<CGameAdventureDepot> adventure_depot("adventure depot");
