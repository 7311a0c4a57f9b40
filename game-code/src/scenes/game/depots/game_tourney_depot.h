// Tourney's rules: the levels offered, each with its medal times, and the
// automatic opponents that fill the default tourney high-score tables.
// Read from "GameSettings/Tourney".
#pragma once

#include "scenes/game/depots/game_mode_depot.h"
#include "user/hiscores.h"
#include "utils/depot_provider.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum TourneyMedal : int {
    TOURNEY_MEDAL_GOLD = 0,
    TOURNEY_MEDAL_SILVER = 1,
    TOURNEY_MEDAL_BRONZE = 2,
    TOURNEY_MEDAL_NONE = 3,
};

// A tourney level and the times (seconds) under which it earns each medal.
struct TourneyLevelDesc {
    std::int64_t level = 0;
    float gold_time = 0.0f;
    float silver_time = 0.0f;
    float bronze_time = 0.0f;
};

// An automatic opponent and how many medals of each kind it takes in the
// default tables.
struct AutoHiscoreItem {
    boost::uuids::uuid uuid{};
    std::string player;
    std::int64_t gold = 0;
    std::int64_t silver = 0;
    std::int64_t bronze = 0;
};

class CGameTourneyDepot : public CGameModeDepot {
public:
    // Rows per default table: at least the three medal rows, at most this.
    static constexpr std::int64_t max_results_per_level = 100;

    explicit CGameTourneyDepot(const velmo::CXmlNode& element);

    // The level of a level button, -1 for none.
    std::int64_t FindLevel(const std::string& button_id) const;
    bool HasLevel(std::int64_t level) const;
    // The medal of a time (whole seconds count) on a level; none for a level
    // not offered.
    int GetMedal(std::int64_t level, float time) const;

    // Fills the tourney tables with the automatic opponents: one table per
    // level, each headed by one named opponent above the empty rows that
    // stand for the lower places.  The opponents get new identities.
    void MakeAutoHiscores(CHiscores::TourneyTables& tables);

    // By button id: the order of every search.
    const std::map<std::string, TourneyLevelDesc>& GetLevels() const { return _levels; }
    std::size_t GetLevelCount() const { return _levels.size(); }
    const std::vector<AutoHiscoreItem>& GetAutoPlayers() const { return _auto_players; }
    std::int64_t GetResultsPerLevel() const { return _results_per_level; }

private:
    // The first row of a table: a named opponent from the pool (taking one of
    // its medals) or, with the pool empty, one placed below the medals.
    void PlaceOpponent(CHiscores::TimeTable& table, std::vector<AutoHiscoreItem>& pool, bool& reported) const;

    std::map<std::string, TourneyLevelDesc> _levels;
    std::vector<AutoHiscoreItem> _auto_players;
    std::int64_t _results_per_level = 10;
};

inline velmo::depot_provider<CGameTourneyDepot> tourney_depot("tourney depot");
