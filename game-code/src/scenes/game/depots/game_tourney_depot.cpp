/*
 * Loads the tourney's levels keyed by button id, the automatic players with their medal quotas,
 * and the number of high-score rows per level, then builds starting high-score tables from them.
 * MakeAutoHiscores writes one time table per level: medal rows just under each medal time, then
 * lower rows spread up to the play time read from the level's file. It then hands each table to
 * PlaceOpponent, which names one row after an automatic player and drops the rows above it.
 * PlaceOpponent draws from a shared pool that shrinks as medal quotas run out.
 */
#include "scenes/game/depots/game_tourney_depot.h"

#include "core/assert.h"
#include "core/random.h"
#include "core/text.h"
#include "game_types.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/record_readers.h"
#include "user/player_uuid.h"

#include "core/handles.h"
#include "kernel/file_system.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A medal count read from the file; a negative count means none.
std::int64_t MedalCount(const velmo::CXmlNode& node, const char* name)
{
    return std::max(0, node.GetInt(name, 0));
}

// The play time of a level as its file gives it (0 when it gives none);
// nothing when the file cannot be read.
std::optional<float> LevelPlayTime(std::int64_t level)
{
    const std::string name =
        common_depot->GetLevelFileName(static_cast<std::uint64_t>(level), GAME_MODE_TOURNEY);
    // Every failure along the way yields nullopt, so a caller can tell an unreadable file apart
    // from a stated play time of 0.
    if (!velmo::kernel_file_system.is_available() || !velmo::kernel_file_system->IsFileExist(name.c_str()))
        return std::nullopt;
    velmo::CXmlFile file;
    if (!file.TryOpen(name.c_str()))
        return std::nullopt;
    const velmo::CXmlNode root = file.SelectNode("Level");
    if (!root.IsValid())
        return std::nullopt;
    return root.SelectNode("Settings").GetFloat("play_time", 0.0f);
}

} // namespace

CGameTourneyDepot::CGameTourneyDepot(const velmo::CXmlNode& element) : CGameModeDepot(element)
{
    for (const velmo::CXmlNode& node : SelectPath(element, "Levels/Level")) {
        TourneyLevelDesc desc;
        desc.level = node.GetInt("level", 0);
        desc.gold_time = node.GetFloat("gold_time", 0.0f);
        desc.silver_time = node.GetFloat("silver_time", 0.0f);
        desc.bronze_time = node.GetFloat("bronze_time", 0.0f);
        // A repeated button id: the later element wins.
        _levels[node.GetString("button_id", "")] = desc;
    }
    for (const velmo::CXmlNode& node : SelectPath(element, "AutoHiscores/Item")) {
        AutoHiscoreItem item;
        item.player = node.GetString("player", "");
        item.gold = MedalCount(node, "gold");
        item.silver = MedalCount(node, "silver");
        item.bronze = MedalCount(node, "bronze");
        _auto_players.push_back(item);
    }
    const std::int64_t results = element.SelectNode("AutoHiscores").GetInt("results_per_level", 10);
    // Counts below three are raised to three, one row per medal; MakeAutoHiscores and
    // PlaceOpponent index those rows directly.
    _results_per_level = std::max<std::int64_t>(results, 3);
    if (_results_per_level > max_results_per_level) {
        VELMO_REPORT(error, velmo::core::format_string("CGameTourneyDepot: %lld results per level cut to %lld.",
                                                       static_cast<long long>(_results_per_level),
                                                       static_cast<long long>(max_results_per_level)));
        _results_per_level = max_results_per_level;
    }
}

std::int64_t CGameTourneyDepot::FindLevel(const std::string& button_id) const
{
    const auto found = _levels.find(button_id);
    return found != _levels.end() ? found->second.level : -1;
}

bool CGameTourneyDepot::HasLevel(std::int64_t level) const
{
    return std::any_of(_levels.begin(), _levels.end(),
                       [level](const auto& entry) { return entry.second.level == level; });
}

int CGameTourneyDepot::GetMedal(std::int64_t level, float time) const
{
    // Levels are keyed by button id, so this scans by level number and takes the first match in
    // button-id order.
    const auto entry = std::find_if(_levels.begin(), _levels.end(),
                                    [level](const auto& e) { return e.second.level == level; });
    if (entry == _levels.end())
        return TOURNEY_MEDAL_NONE;
    const TourneyLevelDesc& desc = entry->second;
    // Only whole seconds count, and each bound is strict. With gold 30, a time of 29.9 floors to
    // 29 and earns gold; 30.5 floors to 30 and does not.
    const float seconds = std::floor(time);
    if (seconds < desc.gold_time)
        return TOURNEY_MEDAL_GOLD;
    if (seconds < desc.silver_time)
        return TOURNEY_MEDAL_SILVER;
    if (seconds < desc.bronze_time)
        return TOURNEY_MEDAL_BRONZE;
    return TOURNEY_MEDAL_NONE;
}

void CGameTourneyDepot::MakeAutoHiscores(CHiscores::TourneyTables& tables)
{
    tables.clear();
    const std::int64_t n = _results_per_level;
    std::vector<std::int64_t> unreadable;
    for (const auto& entry : _levels) {
        const TourneyLevelDesc& desc = entry.second;
        // Two button ids with the same level share one table, and the later one in button-id order
        // rewrites it.
        CHiscores::TimeTable& table = tables[desc.level];
        table.assign(3, CHiscores::TimeRecord{});
        // Each medal row sits 0.1 under its medal time, so that row's time still earns the medal.
        table[0].time = desc.gold_time - 0.1f;
        table[1].time = desc.silver_time - 0.1f;
        table[2].time = desc.bronze_time - 0.1f;
        if (n == 3)
            continue;
        // The lower places spread evenly from the bronze time to the level's
        // play time.  A level whose file cannot be read keeps the medal rows
        // alone rather than rows made up from a play time of 0.
        const std::optional<float> play_time = LevelPlayTime(desc.level);
        if (!play_time) {
            unreadable.push_back(desc.level);
            continue;
        }
        table.resize(static_cast<std::size_t>(n));
        // Example: n 10, bronze 60 and play time 180 give row 3 the time 60 + 120 / 8 = 75 and row
        // 9 the time 60 + 7 * 15 = 165.
        for (std::int64_t k = 3; k < n; ++k)
            table[static_cast<std::size_t>(k)].time =
                desc.bronze_time + static_cast<float>(k - 2) * (*play_time - desc.bronze_time) / static_cast<float>(n - 2);
    }

    if (!unreadable.empty())
        VELMO_REPORT(error, velmo::core::format_string("CGameTourneyDepot: the files of %u tourney levels (the first "
                                                       "level %lld) cannot be read; their automatic high scores "
                                                       "hold the medal times only.",
                                                       static_cast<unsigned>(unreadable.size()),
                                                       static_cast<long long>(unreadable.front())));
    // New uuids are made on every call, so a player's uuid differs from one build of the tables to
    // the next.
    for (AutoHiscoreItem& player : _auto_players)
        player.uuid = MakePlayerUuid();
    std::vector<AutoHiscoreItem> pool;
    // The pool holds copies, so handing out medals below leaves the counts in _auto_players intact
    // for the next call.
    std::copy_if(_auto_players.begin(), _auto_players.end(), std::back_inserter(pool),
                 [](const AutoHiscoreItem& p) { return p.gold + p.silver + p.bronze != 0; });

    bool reported = false;
    // Tables are visited in ascending level order, so the medal quotas are used up on the lowest
    // levels first.
    for (auto& entry : tables)
        PlaceOpponent(entry.second, pool, reported);
}

void CGameTourneyDepot::PlaceOpponent(CHiscores::TimeTable& table, std::vector<AutoHiscoreItem>& pool,
                                      bool& reported) const
{
    if (!pool.empty()) {
        // Every pool member has a medal left, because members with none are never added and are
        // removed once spent. The loop below therefore always names one row.
        const auto index = static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(pool.size()) - 1));
        AutoHiscoreItem& member = pool[index];
        std::int64_t* const counts[] = {&member.gold, &member.silver, &member.bronze};
        for (std::size_t medal = 0; medal < 3; ++medal) {
            if (*counts[medal] == 0)
                continue;
            table[medal].name = member.player;
            table[medal].uuid = member.uuid;
            --*counts[medal];
            // Erasing the rows above the named one makes it the table's first row; a silver
            // holder's table starts at the silver row.
            table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(medal));
            break;
        }
        if (member.gold == 0 && member.silver == 0 && member.bronze == 0)
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    // No medals left to hand out: an opponent takes the place just below
    // bronze.  With no opponents at all, or with no row below bronze to take
    // the place's time from, the table is built as far as it can be.
    if (_auto_players.empty() || table.size() < 5) {
        // The flag is shared across all tables of one build, so each build reports at most once.
        if (!reported)
            VELMO_REPORT(error, _auto_players.empty()
                                    ? "CGameTourneyDepot: no automatic players; the tourney tables stay unnamed."
                                    : "CGameTourneyDepot: no row below the bronze time; automatic players are "
                                      "placed right after it.");
        reported = true;
        if (_auto_players.empty())
            return;
    }
    const AutoHiscoreItem& player =
        _auto_players[static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(_auto_players.size()) - 1))];
    // When the table is too short, t3 falls back to the bronze row and t4 to t3. A three-row table
    // thus gives the bronze row's time plus 0.1, which is the bronze time itself.
    const float t3 = table.size() > 3 ? table[3].time : table[2].time;
    const float t4 = table.size() > 4 ? table[4].time : t3;
    if (table.size() < 4)
        table.resize(4);
    // For example, t3 75 and t4 90 give 75 + 1.5 + 0.1 = 76.6, a time just behind row 3.
    table[3] = {player.uuid, player.player, t3 + (t4 - t3) / 10.0f + 0.1f};
    // Dropping the three medal rows leaves the opponent's row first, followed by the rest.
    table.erase(table.begin(), table.begin() + 3);
}
