/*
 * Reads the adventure's extra-time prices, level-complete multipliers and lives-per-score settings
 * on top of the shared score tables. It prices a purchase by finding the price entry that covers a
 * level.
 */
#include "scenes/game/depots/game_adventure_depot.h"

#include "objects/xml.h"
#include "scenes/game/depots/record_readers.h"

#include <algorithm>
#include <climits>
#include <iterator>

CGameAdventureDepot::CGameAdventureDepot(const velmo::CXmlNode& element) : CGameModeDepot(element)
{
    const velmo::CXmlNode extra_time = element.SelectNode("BuyExtraTime");
    _extra_time = extra_time.GetFloat("add_time", 60.0f);
    for (const velmo::CXmlNode& level : SelectPath(element, "BuyExtraTime/Level")) {
        ExtraTimePrice price;
        price.index = static_cast<std::uint64_t>(level.GetInt("index", 0));
        price.base_price = level.GetInt("base_price", 0);
        price.increment = level.GetInt("increment", 0);
        // A repeated index keeps the first entry.
        _extra_time_prices.emplace(price.index, price);
    }
    const velmo::CXmlNode complete = element.SelectNode("LevelComplete");
    _level_complete_sound = complete.GetString("level_complete_sound", "");
    _time_multiplier = complete.GetFloat("time_multiplier", 1.0f);
    _level_multiplier = complete.GetFloat("level_multiplier", 1.0f);
    const velmo::CXmlNode lives = element.SelectNode("Lives");
    _score_per_life = lives.GetInt("score_per_life", 10000);
    _add_life_sound = lives.GetString("add_life_sound", "");
    _lose_life_sound = lives.GetString("lose_life_sound", "");
}

// upper_bound finds the first entry above the level, so the entry before it has the greatest index
// not above it. With indices 1 and 10, level 7 takes entry 1 and level 10 takes entry 10; below
// every index, the built-in 500/100 stays.
int CGameAdventureDepot::GetExtraTimePrice(std::uint64_t level, std::uint64_t n) const
{
    ExtraTimePrice price{0, 500, 100};
    auto above = _extra_time_prices.upper_bound(level);
    if (above != _extra_time_prices.begin())
        price = std::prev(above)->second;
    // Purchase 0 is charged like the first. For example, base 300 and increment 50 give 300 + 50 *
    // 3 = 450 for n 4.
    if (n <= 1)
        return price.base_price;
    // Worked in double so that absurd purchase counts saturate instead of
    // overflowing.
    const double total = static_cast<double>(price.base_price) +
                         static_cast<double>(price.increment) * static_cast<double>(n - 1);
    return static_cast<int>(std::clamp(total, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
