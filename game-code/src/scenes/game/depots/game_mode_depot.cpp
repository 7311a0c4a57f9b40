/*
 * Parses a mode's match and combo score tables into ordered maps, keyed by line size and by match
 * count. A lookup with a key above every key in a table gets that table's top entry.
 */
#include "scenes/game/depots/game_mode_depot.h"

#include "scenes/game/depots/record_readers.h"

namespace {

// With keys 3, 4 and 5, key 4 returns its own entry and 7 returns the entry of 5; key 2 and an
// empty table return the fallback. The fallback is returned by reference, so it must outlive the
// call, which the static defaults below do.
template <class Value>
const Value& LookUp(const std::map<std::uint64_t, Value>& table, std::uint64_t key, const Value& fallback)
{
    const auto exact = table.find(key);
    if (exact != table.end())
        return exact->second;
    if (!table.empty() && key > table.rbegin()->first)
        return table.rbegin()->second;
    return fallback;
}

const CGameModeDepot::LineScore default_line_score{};
const int default_combo_multiplier = 1;

} // namespace

CGameModeDepot::CGameModeDepot(const velmo::CXmlNode& mode_element)
{
    LoadScore(mode_element);
}

void CGameModeDepot::LoadScore(const velmo::CXmlNode& mode_element)
{
    // Clearing first makes a second call replace the tables rather than merge into them.
    _line_table.clear();
    _combo_table.clear();
    for (const velmo::CXmlNode& line : SelectPath(mode_element, "Score/Match/Line")) {
        LineScore& score = _line_table[static_cast<std::uint64_t>(line.GetInt("size", 0))];
        score.multiplier = line.GetInt("multiplier", 1);
        score.bomb_ball_count = line.GetInt("bomb_ball_count", 0);
    }
    for (const velmo::CXmlNode& combo : SelectPath(mode_element, "Score/Combo/Line")) {
        _combo_table[static_cast<std::uint64_t>(combo.GetInt("count", 0))] = combo.GetInt("multiplier", 1);
    }
}

int CGameModeDepot::GetLineMultiplier(std::uint64_t size) const
{
    return LookUp(_line_table, size, default_line_score).multiplier;
}

int CGameModeDepot::GetBombBallCount(std::uint64_t size) const
{
    return LookUp(_line_table, size, default_line_score).bomb_ball_count;
}

int CGameModeDepot::GetComboMultiplier(std::uint64_t count) const
{
    return LookUp(_combo_table, count, default_combo_multiplier);
}
