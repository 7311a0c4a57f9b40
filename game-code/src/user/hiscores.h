// The high-score tables: the best time of every adventure level, a ranked
// time table per tourney level and a ranked table of wins and score per
// blitz difficulty, shared by every profile (rows name a player by uuid and
// profile name; the rows follow a profile's name the profiles mend).  Kept
// in "hiscores.xml" in the save folder; a missing or
// empty file starts from the shipped "Settings/hiscores.xml".  A file the
// game cannot read is set aside and the defaults take its place; the player
// is told where the copy is (TakeNotices).
#pragma once

#include "user/file_writer.h"
#include "user/progress_links.h"
#include "user/scramble.h"
#include "utils/depot_provider.h"

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A row of the overall tourney ranking.
struct TourneyStandingData {
    boost::uuids::uuid uuid{};
    std::string name;
    std::int64_t gold = 0;
    std::int64_t silver = 0;
    std::int64_t bronze = 0;
    float total_time = 0.0f;
};

class CHiscores final : public IHiscoresBook {
public:
    // A row of the adventure and tourney tables; an empty name is an empty row.
    struct TimeRecord {
        boost::uuids::uuid uuid{};
        std::string name;
        float time = -1.0f;
    };
    struct BlitzRecord {
        boost::uuids::uuid uuid{};
        std::string name;
        std::uint64_t wins = 0;
        int score = 0;
    };
    using TimeTable = std::vector<TimeRecord>;
    using BlitzTable = std::vector<BlitzRecord>;
    // The tourney tables by level, each sorted by ascending time.
    using TourneyTables = std::map<std::int64_t, TimeTable>;
    // By difficulty, each sorted by descending wins, then descending score.
    using BlitzTables = std::map<unsigned, BlitzTable>;
    // The text of a locale alias; empty when there is none.
    using NameLookup = std::function<std::string(const std::string& alias)>;

    static constexpr std::size_t max_blitz_rows = 500;
    static constexpr const char* defaults_file = "Settings/hiscores.xml";

    // Reads `file_path` (the save folder's "hiscores.xml" when empty).  The
    // hooks transform the bytes of the save-folder file after reading and
    // before writing (either may be empty); `names` maps the player names of
    // the defaults through the locale (empty: names stay); `writer` writes
    // the file (empty: whole and flushed to the disk).
    CHiscores(DataHook save_hook, DataHook load_hook, NameLookup names = {}, std::string file_path = {},
              FileWriter writer = {});
    // Writes the file when a table changed.
    ~CHiscores();
    CHiscores(const CHiscores&) = delete;
    CHiscores& operator=(const CHiscores&) = delete;

    // Level counted from 1; the shared empty record outside 1 .. total levels.
    const TimeRecord& GetAdventureRecord(std::uint64_t level) const;
    void SetAdventureTime(std::uint64_t level, float time) override;

    const TimeTable& GetTourneyTable(std::int64_t level) const;
    void SetTourneyTime(std::int64_t level, float time) override;
    std::int64_t FindCurUserInTourney(const TimeTable& table) const;
    void GetTourneyStandings(std::vector<TourneyStandingData>& out) const;

    const BlitzTable& GetBlitzTable(unsigned difficulty) const;
    // Where such a result would be inserted; a missing table is created empty.
    std::int64_t GetBlitzPlace(unsigned difficulty, std::uint64_t wins, int score);
    // Difficulties 1 to 3 only.
    void AddBlitzResult(unsigned difficulty, std::uint64_t wins, int score) override;
    // The insertion and cut on the caller's table: the row's index, -1 when
    // the cut removed it.
    std::int64_t AddBlitzRecord(BlitzTable& table, std::uint64_t wins, int score) const;
    std::int64_t FindCurUserInBlitz(const BlitzTable& table) const;

    // The rows of a profile whose stored name was mended (the player's
    // uuid, under the stored name or the name the player had before, which
    // no other profile holds) take the mended name, and the file is written
    // at once (whole or not at all; a failed write stays changed, as Save).
    // Rows of another uuid, or under another profile's name, stay.  The
    // player is told whose rows followed a name mended at an earlier start
    // (the start that mended it told the mend).
    // The profiles hand the names over whichever of the two files is read
    // first: these tables take them from the profiles when they are made,
    // the profiles give them here when the tables are there before them.
    // True when no row had to follow, or the rows that did are written.
    bool FollowMendedNames(const std::vector<MendedName>& names) override;

    // The row names the current player: the player record's uuid and the
    // current profile's name.
    bool IsCurUser(const TimeRecord& record) const;
    bool IsCurUser(const BlitzRecord& record) const;
    bool IsCurUser(const TourneyStandingData& record) const;

    void Load();
    // Writes the file whole or not at all.  False on failure (logged), and
    // the tables stay marked changed so the next save tries again.
    bool Save();

    bool IsChanged() const { return _changed; }
    const TimeTable& GetAdventureTable() const { return _adventure; }
    const TourneyTables& GetTourneyTables() const { return _tourney; }
    const BlitzTables& GetBlitzTables() const { return _blitz; }
    const std::string& GetFilePath() const { return _file_path; }
    // What the player must be told since the last call, each thing once: the
    // file was damaged and where its copy is, or that it could not be moved
    // and new scores are not saved, or that it could not be written, or
    // whose rows followed a name mended at an earlier start.  The game
    // shows them.
    std::vector<std::string> TakeNotices();

private:
    bool IsCurPlayer(const boost::uuids::uuid& uuid, const std::string& name) const;
    bool LoadFrom(const std::string& name, bool from_save_folder);
    // Sets the save folder's damaged file aside (logged, and kept for the
    // player's notice); `read_kept`: what did read stays in the tables.
    void SetDamagedAside(const std::string& name, const char* damage, bool read_kept);
    void LoadDefaults();
    void MapDefaultNames();

    TimeTable _adventure;
    TourneyTables _tourney;
    BlitzTables _blitz;
    bool _changed = false;
    DataHook _save_hook;
    DataHook _load_hook;
    NameLookup _names;
    // The tourney tables are the tourney settings' automatic players, whose
    // names are shown as they are (no locale aliases).
    bool _tourney_automatic = false;
    std::string _file_path;
    FileWriter _writer;
    std::vector<std::string> _notices;
    // The last write failed and the player was told: the failures that
    // follow it in a row are not told again.
    bool _write_failure_told = false;
};

// The save folder's "hiscores.xml".
std::string GetHiscoresPath();

// The names of the defaults as the game maps them: through the string
// aliases of the locale cache (a name with no text there stays).
CHiscores::NameLookup LocaleNames();

inline velmo::depot_provider<CHiscores> hiscores_depot("high scores");
