// The high-score tables' record types, as the tourney settings fill the
// default tourney tables with automatic players.
#pragma once

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CHiscores {
public:
    // A row of the adventure and tourney tables; an empty name is an empty row.
    struct TimeRecord {
        boost::uuids::uuid uuid{};
        std::string name;
        float time = -1.0f;
    };
    using TimeTable = std::vector<TimeRecord>;
    // The tourney tables by level, each sorted by ascending time.
    using TourneyTables = std::map<std::int64_t, TimeTable>;
};
