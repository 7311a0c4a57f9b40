/*
 * Keeps the shared high-score tables in memory and moves them to and from an XML file. The
 * constructor loads the file, falling back to the shipped defaults or to the tourney depot's
 * automatic players. It then applies any names the profiles mended and registers itself in
 * progress_links, so level results reach SetAdventureTime, SetTourneyTime and AddBlitzResult.
 * Every change sets _changed; Save prints the whole document into a string, passes it to the save
 * hook and the writer, and clears _changed only when the write succeeds, and the destructor saves
 * whatever is still changed. Read damage, failed writes and followed names queue text in _notices
 * until TakeNotices drains it.
 */
#include "user/hiscores.h"

#include "core/handles.h"
#include "core/referrable.h"
#include "kernel/data.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "objects/xml.h"
#include "player_notices.h"
#include "resources/locale_cache.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "user/player_uuid.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// Returned by reference when a level or key has no row or table; their static lifetime outlives
// every caller that holds the reference.
const CHiscores::TimeRecord empty_time_record;
const CHiscores::TimeTable empty_time_table;
const CHiscores::BlitzTable empty_blitz_table;

template <class... Args>
void log_error(const char* format, Args... args)
{
    // Logging is skipped when the log service is not available, so reading and saving still go on
    // without it.
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Error(format, args...);
}

// The bytes of a printed document.
class TextSink final : public velmo::core::referrable_of<velmo::IWriteData> {
public:
    // Holds a reference to the caller's string, which must outlive the sink. Every write appends,
    // so size and position are both the text length, and seeking always fails.
    explicit TextSink(std::string& text) : text_(text) {}
    unsigned long GetSize() override { return static_cast<unsigned long>(text_.size()); }
    unsigned long GetPos() override { return static_cast<unsigned long>(text_.size()); }
    bool Seek(std::int32_t, int) override { return false; }
    unsigned long Write(const void* source, unsigned long count) override
    {
        text_.append(static_cast<const char*>(source), count);
        return count;
    }
    bool Flush() override { return true; }

private:
    std::string& text_;
};

// The adventure table has one row per level; a missing depot or a negative count gives zero rows.
std::int64_t total_levels()
{
    return common_depot.exists() ? std::max<std::int64_t>(common_depot->GetTotalLevels(), 0) : 0;
}

// A row's uuid: the standard form, without dashes, either case, in braces.
// A named row with a missing or bad uuid gets a fresh one (logged), so that
// it never matches another player; an empty row keeps the zero uuid.
boost::uuids::uuid read_uuid(const velmo::CXmlNode& node, const std::string& name)
{
    const std::string text = node.GetString("uuid", "");
    // string_generator throws on malformed text; the empty catch lets control fall through to the
    // fallback below.
    try {
        if (!text.empty())
            return boost::uuids::string_generator()(text);
    } catch (const std::exception&) {
    }
    // Only a row with no name and no uuid text keeps the nil uuid; for example name "Ann" with
    // uuid text "xyz" is logged and gets a new random uuid.
    if (name.empty() && text.empty())
        return boost::uuids::uuid{};
    log_error("CHiscores: bad uuid \"%s\" of \"%s\", the row gets a new one.", text.c_str(), name.c_str());
    return MakePlayerUuid();
}

std::uint64_t read_u64(const velmo::CXmlNode& node, const char* attribute)
{
    // A missing attribute reads as "0". Text that does not start with a digit, or that overflows
    // 64 bits, yields 0; characters after the digits are ignored, so "12x" reads 12.
    const std::string text = node.GetString(attribute, "0");
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

void read_row(const velmo::CXmlNode& node, CHiscores::TimeRecord& row)
{
    row.name = node.GetString("name", "");
    row.time = node.GetFloat("time", 0.0f);
    // Read after the name, since read_uuid uses the name to decide whether an empty row keeps the
    // nil uuid.
    row.uuid = read_uuid(node, row.name);
}

void read_row(const velmo::CXmlNode& node, CHiscores::BlitzRecord& row)
{
    row.name = node.GetString("name", "");
    row.score = node.GetInt("score", 0);
    // Read as text rather than through GetInt so the full 64-bit range of wins is kept, matching
    // the decimal string write_row stores.
    row.wins = read_u64(node, "n_wins");
    row.uuid = read_uuid(node, row.name);
}

void write_row(velmo::CXmlNode node, const CHiscores::TimeRecord& row)
{
    node.SetString("name", row.name);
    node.SetFloat("time", row.time);
    node.SetString("uuid", boost::uuids::to_string(row.uuid));
}

void write_row(velmo::CXmlNode node, const CHiscores::BlitzRecord& row)
{
    node.SetString("name", row.name);
    node.SetInt("score", row.score);
    node.SetString("n_wins", std::to_string(row.wins));
    node.SetString("uuid", boost::uuids::to_string(row.uuid));
}

// Element children of `node` not named `name`: the reader steps over them.
unsigned others(const velmo::CXmlNode& node, const char* name)
{
    if (!node.IsValid())
        return 0;
    // All element children minus those named `name`; for example, 5 children of which 3 are "User"
    // gives 2 stepped over. An invalid node, such as a missing section, counts as none.
    return node.SelectNodes("*").GetCount() - node.SelectNodes(name).GetCount();
}

// Reads every "<group>" child of `section` into the table of its "id",
// sorted by `order` when one is given; returns the number of elements
// stepped over (rows or tables the reader could not take).
template <class Tables, class Key, class Order>
unsigned read_tables(const velmo::CXmlNode& section, const char* group, Tables& tables, Key, Order order)
{
    unsigned skipped = others(section, group);
    const velmo::CXmlNodeList groups = section.SelectNodes(group);
    for (unsigned g = 0; g < groups.GetCount(); ++g) {
        const velmo::CXmlNode node = groups.GetNode(g);
        // A group without "id" lands in key 0. Two groups with the same id share one table, and
        // the later group's rows replace the earlier ones through assign.
        auto& table = tables[static_cast<Key>(node.GetInt("id", 0))];
        const velmo::CXmlNodeList users = node.SelectNodes("User");
        // Resets the table to one default row per "User" element, which read_row then fills in
        // file order.
        table.assign(users.GetCount(), typename Tables::mapped_type::value_type{});
        for (unsigned u = 0; u < users.GetCount(); ++u)
            read_row(users.GetNode(u), table[u]);
        // A null order keeps the rows in file order, which is how LoadFrom reads the save-folder
        // file. stable_sort keeps tied rows in file order.
        if (order)
            std::stable_sort(table.begin(), table.end(), order);
        skipped += others(node, "User");
    }
    return skipped;
}

template <class Tables>
void write_tables(velmo::CXmlFile& file, velmo::CXmlNode section, const char* group, const Tables& tables)
{
    for (const auto& entry : tables) {
        // One group element per map entry, in ascending key order as std::map iterates, each
        // holding its rows as "User" children in table order.
        velmo::CXmlNode node = file.AppendNode(section, group);
        node.SetString("id", std::to_string(entry.first));
        for (const auto& row : entry.second)
            write_row(file.AppendNode(node, "User"), row);
    }
}

bool blitz_better(const CHiscores::BlitzRecord& a, std::uint64_t wins, int score)
{
    // More wins ranks higher, and equal wins fall back to the higher score. An equal result is not
    // better, so a new result goes after existing ties.
    return a.wins > wins || (a.wins == wins && a.score > score);
}

std::size_t blitz_place(const CHiscores::BlitzTable& table, std::uint64_t wins, int score)
{
    // Linear scan to the first row that is not strictly better. Example: rows (5,_), (3,10), (3,4)
    // and a new (3,7): the first two are better, (3,4) is not, so the place is 2.
    std::size_t i = 0;
    while (i < table.size() && blitz_better(table[i], wins, score))
        ++i;
    return i;
}

} // namespace

std::string GetHiscoresPath()
{
    // The file name is appended to the folder text as it is, with no separator added.
    return std::string(velmo::kernel_store->GetFolder()) + "hiscores.xml";
}

CHiscores::CHiscores(DataHook save_hook, DataHook load_hook, NameLookup names, std::string file_path,
                     FileWriter writer)
    : _save_hook(std::move(save_hook)),
      _load_hook(std::move(load_hook)),
      _names(std::move(names)),
      _file_path(file_path.empty() ? GetHiscoresPath() : std::move(file_path)),
      _writer(WriterOrDurable(std::move(writer)))
{
    // Load runs first, so the mended names handed over next are applied to the rows it read rather
    // than overwritten by it.
    Load();
    // Names the profiles mended before these tables were read.
    if (user_profiles.exists())
        user_profiles->HandMendedNamesTo(*this);
    // The player's results of the levels are booked here.
    progress_links.hiscores = this;
}

CHiscores::~CHiscores()
{
    // Unregisters only while still registered as this object, so another instance registered
    // meanwhile is left in place.
    if (progress_links.hiscores == this)
        progress_links.hiscores = nullptr;
    // The final save's result is not checked; a failure here is only logged and noticed.
    if (_changed)
        Save();
}

const CHiscores::TimeRecord& CHiscores::GetAdventureRecord(std::uint64_t level) const
{
    // Level 0, and any level past the adventure table, give the shared empty record.
    if (level < 1 || level > _adventure.size())
        return empty_time_record;
    return _adventure[level - 1];
}

bool CHiscores::FollowMendedNames(const std::vector<MendedName>& names)
{
    std::size_t rows = 0;
    std::vector<std::string> followed;
    // The first mended name with a matching uuid and a different name renames the row, but only if
    // the row holds the stored name or a name no other profile holds. Example: uuid U, stored
    // "Bob", mended "Bob2", others {"Ann"}: rows (U,"Bob") and (U,"Robert") become "Bob2", while
    // (U,"Ann") stays.
    auto follow = [&names, &rows, &followed](auto& row) {
        for (const MendedName& name : names) {
            const bool other_profile =
                std::find(name.others.begin(), name.others.end(), row.name) != name.others.end();
            if (row.uuid == name.uuid && !row.name.empty() && row.name != name.mended &&
                (row.name == name.stored || !other_profile)) {
                row.name = name.mended;
                ++rows;
                // Only names flagged as earlier are gathered for the notice, each name once.
                if (name.earlier && std::find(followed.begin(), followed.end(), name.mended) == followed.end())
                    followed.push_back(name.mended);
                // A row follows at most one mended name.
                return;
            }
        }
    };
    for (TimeRecord& row : _adventure)
        follow(row);
    for (auto& entry : _tourney)
        for (TimeRecord& row : entry.second)
            follow(row);
    for (auto& entry : _blitz)
        for (BlitzRecord& row : entry.second)
            follow(row);
    // Nothing was renamed: no save and no notice, and the result is true.
    if (rows == 0)
        return true;
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info("CHiscores: %u rows follow the mended names of their players.",
                                static_cast<unsigned>(rows));
    const std::string which = QuotedNames(followed);
    // Mends made at this start rename rows but add no notice here; the file is still saved.
    if (followed.size() == 1)
        _notices.push_back("The high scores of player " + which +
                           " now stand under that name too: the name was mended at an earlier start, and the "
                           "scores follow it now.");
    else if (!followed.empty())
        _notices.push_back("The high scores of players " + which +
                           " now stand under those names too: the names were mended at an earlier start, and the "
                           "scores follow them now.");
    _changed = true;
    // The profiles are written with the mended names already: the rows
    // follow them on the disk as soon as they can.
    return Save();
}

bool CHiscores::IsCurPlayer(const boost::uuids::uuid& uuid, const std::string& name) const
{
    if (!user_record.exists())
        return false;
    // Without the profiles service the current name is empty. Both uuid and name must match, so
    // the same uuid under another profile name is not the current player.
    const std::string& current = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    return uuid == user_record->_uuid && name == current;
}

bool CHiscores::IsCurUser(const TimeRecord& record) const
{
    return IsCurPlayer(record.uuid, record.name);
}

bool CHiscores::IsCurUser(const BlitzRecord& record) const
{
    return IsCurPlayer(record.uuid, record.name);
}

bool CHiscores::IsCurUser(const TourneyStandingData& record) const
{
    return IsCurPlayer(record.uuid, record.name);
}

void CHiscores::SetAdventureTime(std::uint64_t level, float time)
{
    // An out-of-range level is ignored without a change.
    if (level < 1 || level > _adventure.size())
        return;
    TimeRecord& row = _adventure[level - 1];
    // An empty row takes any time, and a filled row takes only a strictly smaller one. A NaN time
    // never replaces a filled row, since the comparison is false.
    if (!row.name.empty() && !(time < row.time))
        return;
    // The player record is read without an existence check: it must exist when a result is set.
    row.uuid = user_record->_uuid;
    row.name = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    row.time = time;
    _changed = true;
}

const CHiscores::TimeTable& CHiscores::GetTourneyTable(std::int64_t level) const
{
    // find rather than operator[], so a const lookup never adds a table.
    const auto found = _tourney.find(level);
    return found != _tourney.end() ? found->second : empty_time_table;
}

void CHiscores::SetTourneyTime(std::int64_t level, float time)
{
    // Only levels the tourney depot knows get a table; without the depot nothing is recorded.
    if (!tourney_depot.exists() || !tourney_depot->HasLevel(level))
        return;
    TimeTable& table = _tourney[level];
    // The current player keeps at most one row per level. An equal or slower time leaves that row;
    // a faster one removes it before the new row is placed.
    const std::int64_t mine = FindCurUserInTourney(table);
    if (mine >= 0) {
        if (table[static_cast<std::size_t>(mine)].time <= time)
            return;
        table.erase(table.begin() + mine);
    }
    // The new row goes before the first row with an equal or greater time, so it ranks ahead of
    // equal times. Times {10,12,12,15} with a new 12 give index 1.
    const auto place =
        std::find_if(table.begin(), table.end(), [time](const TimeRecord& row) { return row.time >= time; });
    TimeRecord row;
    row.uuid = user_record->_uuid;
    row.name = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    row.time = time;
    table.insert(place, row);
    _changed = true;
}

std::int64_t CHiscores::FindCurUserInTourney(const TimeTable& table) const
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (IsCurUser(table[i]))
            return static_cast<std::int64_t>(i);
    return -1;
}

void CHiscores::GetTourneyStandings(std::vector<TourneyStandingData>& out) const
{
    out.clear();
    // Maps (uuid, name) to a position in `out`, so each player gets one standing across all
    // levels.
    std::map<std::pair<boost::uuids::uuid, std::string>, std::size_t> index;
    const float levels = tourney_depot.exists() ? static_cast<float>(tourney_depot->GetLevelCount()) : 0.0f;
    for (const auto& entry : _tourney) {
        for (const TimeRecord& row : entry.second) {
            if (row.name.empty())
                continue;
            const auto key = std::make_pair(row.uuid, row.name);
            auto found = index.find(key);
            if (found == index.end()) {
                TourneyStandingData standing;
                standing.uuid = row.uuid;
                standing.name = row.name;
                // Each player starts at an hour per level, and every row replaces one hour with
                // its actual time. With 3 levels and rows of 100 and 200: 10800 + (100-3600) +
                // (200-3600) = 3900, so a level never played counts as an hour.
                standing.total_time = levels * 3600.0f;
                found = index.emplace(key, out.size()).first;
                out.push_back(standing);
            }
            TourneyStandingData& standing = out[found->second];
            const int medal = tourney_depot.exists() ? tourney_depot->GetMedal(entry.first, row.time) : TOURNEY_MEDAL_NONE;
            if (medal == TOURNEY_MEDAL_GOLD)
                ++standing.gold;
            else if (medal == TOURNEY_MEDAL_SILVER)
                ++standing.silver;
            else if (medal == TOURNEY_MEDAL_BRONZE)
                ++standing.bronze;
            standing.total_time += row.time - 3600.0f;
        }
    }
    // Ranks by more gold, then silver, then bronze, then lower total time; negating the counts
    // makes larger ones sort first. std::sort is not stable, so equal standings may come in either
    // order.
    std::sort(out.begin(), out.end(), [](const TourneyStandingData& a, const TourneyStandingData& b) {
        return std::make_tuple(-a.gold, -a.silver, -a.bronze, a.total_time) <
               std::make_tuple(-b.gold, -b.silver, -b.bronze, b.total_time);
    });
}

const CHiscores::BlitzTable& CHiscores::GetBlitzTable(unsigned difficulty) const
{
    const auto found = _blitz.find(difficulty);
    return found != _blitz.end() ? found->second : empty_blitz_table;
}

std::int64_t CHiscores::GetBlitzPlace(unsigned difficulty, std::uint64_t wins, int score)
{
    // operator[] creates an empty table for an unknown difficulty, which is why this is not const;
    // that table is written at a later save.
    return static_cast<std::int64_t>(blitz_place(_blitz[difficulty], wins, score));
}

void CHiscores::AddBlitzResult(unsigned difficulty, std::uint64_t wins, int score)
{
    // Only difficulties 1 to 3 are recorded; others are dropped without marking a change.
    if (difficulty < 1 || difficulty > 3)
        return;
    // The place AddBlitzRecord returns is not needed here.
    AddBlitzRecord(_blitz[difficulty], wins, score);
    _changed = true;
}

std::int64_t CHiscores::AddBlitzRecord(BlitzTable& table, std::uint64_t wins, int score) const
{
    // The place is found before insertion, so the row goes after equal results.
    const std::size_t place = blitz_place(table, wins, score);
    BlitzRecord row;
    row.uuid = user_record->_uuid;
    row.name = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    row.wins = wins;
    row.score = score;
    table.insert(table.begin() + static_cast<std::ptrdiff_t>(place), row);
    // Trimmed to max_blitz_rows. A result placed at 500 is inserted, then cut, and the call
    // returns -1.
    if (table.size() > max_blitz_rows)
        table.resize(max_blitz_rows);
    return place < max_blitz_rows ? static_cast<std::int64_t>(place) : -1;
}

std::int64_t CHiscores::FindCurUserInBlitz(const BlitzTable& table) const
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (IsCurUser(table[i]))
            return static_cast<std::int64_t>(i);
    return -1;
}

void CHiscores::Load()
{
    // Resets everything first. The adventure rows are sized from the depot's level count, so a
    // file with more levels loses the extra rows and a file with fewer leaves trailing empty rows.
    _adventure.assign(static_cast<std::size_t>(total_levels()), TimeRecord{});
    _tourney.clear();
    _blitz.clear();
    _changed = false;
    const bool present = velmo::kernel_file_system.is_available() &&
                         velmo::kernel_file_system->IsFileExist(_file_path.c_str());
    // A missing file system, a missing file, or a file LoadFrom rejects all fall to the defaults.
    if (!present || !LoadFrom(_file_path, true))
        LoadDefaults();
}

// Moves the save-folder file out of the way so that the next save cannot
// lose what it holds; a file that cannot be moved is kept and never written
// over this run (kernel/store.h).
void CHiscores::SetDamagedAside(const std::string& name, const char* damage, bool read_kept)
{
    // The new name of the moved file, or empty when the move failed.
    const std::string aside = velmo::SetFileAside(name);
    const std::string goes_on = read_kept ? "The game keeps the scores that could be read."
                                          : "The game goes on with the high scores it comes with.";
    // The file stays in place, so later saves are refused and the player is told why new scores
    // are lost.
    if (aside.empty()) {
        log_error("CHiscores: %s %s; it could not be set aside and is kept, the high scores are not saved this run.",
                  name.c_str(), damage);
        _notices.push_back("The file of high scores\n" + name +
                           "\nis damaged, and could not be moved aside. It is left as it is: " + goes_on +
                           " New scores are not saved this time.");
        return;
    }
    log_error("CHiscores: %s %s; set aside as \"%s\".", name.c_str(), damage, aside.c_str());
    _notices.push_back("The file of high scores was damaged and could not be read" +
                       std::string(read_kept ? " whole" : "") + ". The file as it was is kept as\n" + aside + "\n" +
                       goes_on);
}

std::vector<std::string> CHiscores::TakeNotices()
{
    // Hands the queue over and leaves it empty, so each notice is returned once.
    return std::exchange(_notices, {});
}

// Reads the tables of one file; false when it holds nothing to read (empty)
// or cannot be read (the save folder's is then set aside, and logged).
// Tables read from the defaults are sorted, as they are written by hand.
bool CHiscores::LoadFrom(const std::string& name, bool from_save_folder)
{
    velmo::core::dynamic_interface<velmo::IReadData> stream = velmo::kernel_file_system->ReadFile(name.c_str());
    // An empty file counts as nothing to read. It returns false without being set aside, and Load
    // falls to the defaults.
    if (stream && stream->GetSize() == 0)
        return false;
    velmo::CXmlFile file;
    bool parsed = false;
    // The save-folder file is read into memory so the load hook can transform its bytes before
    // parsing. An empty result or a zero byte anywhere counts as unreadable.
    if (stream && from_save_folder) {
        std::vector<unsigned char> bytes(stream->GetSize());
        const unsigned long read = stream->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
        // Shrinks to the count Read returned when fewer bytes arrive than GetSize reported.
        bytes.resize(read);
        if (_load_hook)
            _load_hook(bytes.data(), bytes.size());
        parsed = !bytes.empty() && std::find(bytes.begin(), bytes.end(), 0) == bytes.end() &&
                 file.TryRead(velmo::kernel_file_system->ReadMemory(bytes.data(),
                                                                    static_cast<unsigned long>(bytes.size()), nullptr));
    } else if (stream) {
        // The defaults are parsed straight from the stream, without the hook.
        parsed = file.Read(stream);
    }
    // "//Hiscores" finds the element anywhere in the document. A parse failure, a missing root or
    // a null stream all end here.
    const velmo::CXmlNode root = file.SelectNode("//Hiscores");
    if (!parsed || !root.IsValid()) {
        if (from_save_folder)
            SetDamagedAside(name, "cannot be read; the default high scores are used", false);
        return false;
    }

    const velmo::CXmlNode adventure = root.SelectNode("Adventure");
    const velmo::CXmlNodeList levels = adventure.SelectNodes("Level");
    // Level rows are read by position, not by "id"; Level rows beyond the table are dropped
    // without counting as stepped over.
    const std::size_t rows = std::min<std::size_t>(levels.GetCount(), _adventure.size());
    for (std::size_t i = 0; i < rows; ++i)
        read_row(levels.GetNode(static_cast<unsigned>(i)), _adventure[i]);
    unsigned skipped = others(adventure, "Level");
    // Root children other than the three known sections count as stepped over.
    skipped += root.SelectNodes("*").GetCount() - root.SelectNodes("Adventure").GetCount() -
               root.SelectNodes("Tourney").GetCount() - root.SelectNodes("Blitz").GetCount();

    const bool by_default = !from_save_folder;
    const velmo::CXmlNode tourney = root.SelectNode("Tourney");
    using TimeOrder = bool (*)(const TimeRecord&, const TimeRecord&);
    using BlitzOrder = bool (*)(const BlitzRecord&, const BlitzRecord&);
    // Captureless lambdas become function pointers, so both branches of the conditional below
    // share one type and nullptr can stand for no order.
    const TimeOrder by_time = [](const TimeRecord& a, const TimeRecord& b) { return a.time < b.time; };
    const BlitzOrder by_result = [](const BlitzRecord& a, const BlitzRecord& b) {
        return blitz_better(a, b.wins, b.score);
    };
    // Without a Tourney section the tables come from the depot's automatic players, whose names
    // MapDefaultNames leaves alone.
    _tourney_automatic = !tourney.IsValid();
    if (tourney.IsValid())
        skipped += read_tables(tourney, "Level", _tourney, std::int64_t(), by_default ? by_time : nullptr);
    else if (tourney_depot.exists())
        tourney_depot->MakeAutoHiscores(_tourney);
    skipped += read_tables(root.SelectNode("Blitz"), "Difficulty", _blitz, unsigned(),
                           by_default ? by_result : nullptr);
    // The save-folder file is set aside with the read tables kept; for the defaults the damage is
    // only logged.
    if (skipped != 0) {
        const std::string damage = "has " + std::to_string(skipped) + " elements the high scores cannot read";
        if (from_save_folder) {
            SetDamagedAside(name, damage.c_str(), true);
            // What did read takes the moved file's place at the next save.
            _changed = true;
        } else {
            log_error("CHiscores: %s %s.", name.c_str(), damage.c_str());
        }
    }
    return true;
}

void CHiscores::LoadDefaults()
{
    // The defaults start from empty rows while keeping the adventure size Load set.
    _adventure.assign(_adventure.size(), TimeRecord{});
    _tourney.clear();
    _blitz.clear();
    // With no readable defaults file, the tourney tables come from the automatic players, and the
    // adventure and blitz tables stay empty.
    if (!velmo::kernel_file_system->IsFileExist(defaults_file) || !LoadFrom(defaults_file, false)) {
        _tourney_automatic = true;
        if (tourney_depot.exists())
            tourney_depot->MakeAutoHiscores(_tourney);
    }
    MapDefaultNames();
    // Marked changed so the defaults are written to the file path by the next save or the
    // destructor.
    _changed = true;
}

CHiscores::NameLookup LocaleNames()
{
    return [](const std::string& alias) {
        // Without the locale cache the text is empty, and MapDefaultNames then keeps the name.
        return velmo::rm_locale_cache.is_available() ? velmo::rm_locale_cache->GetStringDesc(alias).text
                                                      : std::string();
    };
}

void CHiscores::MapDefaultNames()
{
    // With no lookup, every name stays as read.
    if (!_names)
        return;
    auto map = [this](std::string& name) {
        if (name.empty())
            return;
        std::string text = _names(name);
        if (!text.empty())
            name = std::move(text);
    };
    for (TimeRecord& row : _adventure)
        map(row.name);
    // The automatic players' names are not aliases, so they are not looked up.
    if (!_tourney_automatic)
        for (auto& entry : _tourney)
            for (TimeRecord& row : entry.second)
                map(row.name);
    for (auto& entry : _blitz)
        for (BlitzRecord& row : entry.second)
            map(row.name);
}

bool CHiscores::Save()
{
    std::string text;
    try {
        text.reserve(65536);
        velmo::CXmlFile file;
        velmo::CXmlNode root = file.CreateRoot("Hiscores");
        velmo::CXmlNode adventure = file.AppendNode(root, "Adventure");
        for (std::size_t i = 0; i < _adventure.size(); ++i) {
            velmo::CXmlNode node = file.AppendNode(adventure, "Level");
            node.SetString("id", std::to_string(i + 1));
            write_row(node, _adventure[i]);
        }
        write_tables(file, file.AppendNode(root, "Tourney"), "Level", _tourney);
        write_tables(file, file.AppendNode(root, "Blitz"), "Difficulty", _blitz);
        // A failed print leaves the text empty, which counts below as a failed save.
        if (!file.Write(new TextSink(text)))
            text.clear();
    } catch (const std::exception&) {
        // Any exception while building or printing also ends as a failed save.
        text.clear();
    }
    // The save hook gets the printed bytes just before the write, as the load hook gets the read
    // bytes before parsing.
    if (!text.empty() && _save_hook)
        _save_hook(reinterpret_cast<unsigned char*>(text.data()), text.size());
    if (text.empty() || !_writer(_file_path, text.data(), text.size())) {
        log_error("CHiscores: failed to write %s; the high scores stay unsaved.", _file_path.c_str());
        // Told once for failures in a row (a later save that is written
        // holds it all); a damaged file kept in place was told as it was
        // read.
        if (!_write_failure_told && !velmo::IsFileKept(_file_path)) {
            _write_failure_told = true;
            _notices.push_back(UnsavedFileNotice("The high scores", _file_path,
                                                 "The high scores saved before are kept as they were."));
        }
        return false;
    }
    // Only a written file clears the change mark; every failure path above returns with it still
    // set.
    _changed = false;
    // A failure after this one is news again.
    _write_failure_told = false;
    return true;
}
