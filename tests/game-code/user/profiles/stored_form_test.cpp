// The stored form of a profile pinned byte by byte: the known answer is
// built here by hand from the documented order and types of the items and
// from the encoding of Boost's binary archive, never by the program's
// writer.  The current form must be written exactly so and read back into
// the right fields; the older forms still read (player record version 98,
// chip records without counts) are built the same way.
//
// Boost's binary archive without header: a class's first object is preceded
// by its class information (a tracking flag of one byte, 0 here, and the
// class version as 4 bytes); bool 1 byte, int and float 4, 64-bit integers
// 8, little-endian; a string is its length (8 bytes) and its bytes; a fixed
// array its count (8 bytes) and the elements; a vector of int or float its
// count and the elements; other collections (maps, vectors of records or
// strings) are classes of version 0 themselves, then their count, the item
// version (4 bytes) and the items, a map's items being pairs (a class of
// version 0 too).
#include "profiles_fixture.h"

#include "user_event_depot.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Pins a profile's stored bytes against an answer built independently of the program's writer.
// StoredBytes appends raw values to a string, and KnownProfile uses it to spell out the fixture's
// profile item by item. FillRecord and FillGame put the same fixture values into the live player
// record, chips depot and user event depot. The first test fills the game, compares the fixture's
// Snapshot with the known bytes, then loads those bytes back; the second test loads bytes built
// for older versions. Load rebuilds the record and depots before reading, so the checks in
// ExpectGame rest on the loaded bytes, not on values FillGame left behind.
class StoredBytes {
public:
    // Each writer copies the value's bytes as they lie in memory, so the result has the archive's
    // little-endian form on a little-endian host; a bool goes in as its single in-memory byte.
    StoredBytes& Bool(bool value) { return Raw(&value, 1); }
    StoredBytes& Int(std::int32_t value) { return Raw(&value, 4); }
    StoredBytes& U32(std::uint32_t value) { return Raw(&value, 4); }
    StoredBytes& U64(std::uint64_t value) { return Raw(&value, 8); }
    StoredBytes& Float(float value) { return Raw(&value, 4); }
    StoredBytes& Str(const std::string& text)
    {
        // The length comes first as 8 bytes, then the characters with no terminator; "cup2" gives
        // 4 as a U64 and then 4 bytes, 12 bytes in all.
        U64(text.size());
        return Raw(text.data(), text.size());
    }
    // The class information before a class's first object.
    StoredBytes& Class(std::uint32_t version) { return Bool(false).U32(version); }
    // A collection of records or strings: the count and the item version.
    StoredBytes& Collection(std::uint64_t count, std::uint32_t item_version) { return U64(count).U32(item_version); }
    // Every fixed array in this profile holds 19 elements: the count 19 as 8 bytes, then each
    // element at its own size. An int array therefore takes 8 + 76 = 84 bytes and a bool array 8 +
    // 19 = 27.
    template <class T>
    StoredBytes& Array(const std::array<T, 19>& values)
    {
        U64(19);
        for (const T& value : values)
            Raw(&value, sizeof value);
        return *this;
    }
    // Appends to the growing string, so the order of the chained calls is the order of the stored
    // form.
    StoredBytes& Raw(const void* data, std::size_t size)
    {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }
    // std::string keeps embedded zero bytes, so the whole profile survives the comparison intact.
    const std::string& Text() const { return bytes_; }

private:
    std::string bytes_;
};

// An arithmetic run of 19 values: Series(1000, 1) is 1000, 1001, up to 1018. Writing
// Series<std::uint64_t> makes each element 8 bytes in the stored form instead of 4.
template <class T>
std::array<T, 19> Series(T first, T step)
{
    std::array<T, 19> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<T>(first + static_cast<T>(i) * step);
    return values;
}

// True where i + offset is a multiple of every: Pattern(3, 0) is true at 0, 3, 6 up to 18, and
// Pattern(2, 1) is true at the odd indices.
std::array<bool, 19> Pattern(std::size_t every, std::size_t offset)
{
    std::array<bool, 19> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (i + offset) % every == 0;
    return values;
}

// The fixture's values: every item differs from its neighbours of the same
// type, so two items stored in each other's place show.
struct BlitzValues {
    bool help;
    std::uint64_t start, level, wins;
    std::string cup;
    float rate;
    std::array<int, 19> resources;
    std::array<bool, 19> avails;
    std::array<int, 19> restart;
    std::uint64_t save_point;
    int save_score;
};

// Every value is derived from d, so the three records differ. For d = 2: help true, start 20,
// level 21, wins 2, cup "cup2", rate 1.5, resources 200 to 218, avails true at even indices,
// restart 400 to 418, save point 7, score 2000.
BlitzValues Blitz(int d)
{
    return {d == 2,
            10u * static_cast<unsigned>(d),
            10u * static_cast<unsigned>(d) + 1,
            static_cast<std::uint64_t>(d),
            "cup" + std::to_string(d),
            1.0f + static_cast<float>(d) / 4.0f,
            Series(100 * d, 1),
            Pattern(2, static_cast<std::size_t>(d)),
            Series(200 * d, 1),
            static_cast<std::uint64_t>(d) + 5,
            1000 * d};
}

// Sixteen distinct bytes, written raw with no length, so any reordering inside the identifier
// shows.
const boost::uuids::uuid fixture_uuid = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                         0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
// Listed in the order that FillRecord assigns the flags and KnownProfile writes them; the uneven
// patterns make a shifted or swapped flag show.
const bool intro_flags[4] = {true, false, true, false};
const bool adventure_flags[6] = {true, true, false, false, true, false};
const bool extras_flags[6] = {false, true, true, false, false, true};

// The chips depot's records (three balls, one bonus ball): credit, avail,
// urgency, use count, bonus-time level, bonus-time uses.
struct ChipValues {
    int credit;
    bool avail;
    bool urgency;
    int uses;
    std::uint64_t bt_level;
    int bt_uses;
};
// Indices 0 to 2 are the three balls and 3 is the bonus ball. The tens digit of every number names
// its record, so a record read into the wrong chip shows.
const ChipValues chip_values[4] = {
    {11, true, false, 12, 13, 14}, {21, false, true, 22, 23, 24}, {31, true, true, 32, 33, 34}, {41, false, false, 42, 43, 44}};

// Sets the player record's fields to exactly the values KnownProfile writes, so the writer's
// output can be compared byte for byte.
void FillRecord(CUser& u)
{
    u._uuid = fixture_uuid;
    // Pointers to the flags let one loop per group assign them in the order of the flag tables.
    bool* intro[4] = {&u._was_intro_shown, &u._was_menu_trophy_button_shown, &u._was_menu_tourney_button_shown,
                      &u._was_menu_blitz_button_shown};
    bool* adventure[6] = {&u._adv_is_enabled, &u._adv_is_started, &u._adv_is_finished,
                          &u._adv_is_completed, &u._adv_was_finished, &u._adv_was_completed};
    bool* extras[6] = {&u._ext_is_enabled, &u._ext_is_started, &u._ext_is_finished,
                       &u._ext_is_completed, &u._ext_was_finished, &u._ext_was_completed};
    for (int i = 0; i < 4; ++i)
        *intro[i] = intro_flags[i];
    for (int i = 0; i < 6; ++i) {
        *adventure[i] = adventure_flags[i];
        *extras[i] = extras_flags[i];
    }
    // Every playing-level state stays 0, matching the Int(0) that KnownProfile writes before each
    // level.
    u._adv_playing_level_state = 0;
    u._adv_level = 7;
    u._adv_resources = Series(1000, 1);
    u._adv_resource_avails = Pattern(3, 0);
    u._adv_prize_resources = Series(2000, 1);
    u._adv_level_bonus_resources = Series(3000, 1);
    u._adv_n_completed_levels = 6;
    u._adv_cur_scene = 1;
    u._adv_n_lives_delta = -3;
    u._trn_is_enabled = true;
    u._trn_max_avail_level = 9;
    u._blz_is_enabled = false;
    u._blz_difficulty = 2;
    // Only difficulties 1 to 3 are filled; these are the three blitz records KnownProfile writes.
    for (int d = 1; d <= 3; ++d) {
        const BlitzValues v = Blitz(d);
        CUser::BlitzData& b = u._blz_records[d];
        b.was_help_shown = v.help;
        b.playing_level_state = 0;
        b.start_level = v.start;
        b.level = v.level;
        b.n_wins = v.wins;
        b.shown_cup = v.cup;
        b.time_rate = v.rate;
        b.resources = v.resources;
        b.resource_avails = v.avails;
        b.restart_resources = v.restart;
        b.save_point = v.save_point;
        b.save_score = v.save_score;
    }
    u._ext_playing_level_state = 0;
    u._ext_level = 103;
    u._ext_resources = Series(4000, 1);
    u._ext_resource_avails = Pattern(2, 0);
    u._ext_cur_scene = 2;
    u._was_resource_avail_levels = Series<std::uint64_t>(100, 1);
    // One-entry maps and vectors keep the known bytes short, yet each collection still carries its
    // count, item version and one item.
    u._trophies = {{"T1", TrophyData{5, 1700000000}}};
    u._trophies_send_login = "ann";
    u._trophies_send_password = "digest";
    u._city.constructions = {{"house", CUser::ConstructionState{true, false, 2}}};
    u._i_epoch = 3;
    u._best_city.constructions = {{"tower", CUser::ConstructionState{false, true, 1}}};
    u._media_history = {CUser::MediaHistory{1, 2, "m1"}};
    u._media_level = 4;
    u._adv_start_epoch_level = 5;
    u._adv_start_epoch_finished_levels = 6;
    u._adv_start_epoch_lives_delta = -2;
    u._adv_start_epoch_resources = Series(5000, 1);
    u._adv_start_epoch_resource_avails = Pattern(4, 1);
    u._adv_start_epoch_prize_resources = Series(6000, 1);
    // Cleared so the start-epoch city is written with count 0, matching Collection(0, 0) in
    // KnownProfile.
    u._adv_start_epoch_city.constructions.clear();
    u._adv_start_epoch_chips = {ChipStateData{21, 3, true, false, 2}};
    u._adv_start_epoch_trophies = {{"T2", TrophyData{7, 1700000001}}};
    UserEventStateData event;
    event.id = "ev";
    event.available = true;
    event.acquired = false;
    event.counter = 9;
    event.flag = true;
    event.timestamps = {1.5f};
    event.pending = {1, 0, 1, 0};
    u._adv_start_epoch_user_events = {event};
    u._adv_start_epoch_media_level = 8;
    // False here. The first test checks that false survives the round trip, while a version 98
    // record has no such item and is expected to read as true.
    u._was_adv_first_epoch_opened = false;
}

// The profile of the fixture, item by item.
std::string KnownProfile(std::uint32_t user_version, std::uint32_t chips_version)
{
    StoredBytes b;
    b.Class(99);  // the game object
    // "UserData"
    b.Class(user_version).Raw(fixture_uuid.data, 16);
    for (bool flag : intro_flags)
        b.Bool(flag);
    for (bool flag : adventure_flags)
        b.Bool(flag);
    // Adventure items follow the flags: the playing state as an int, level 7 as 8 bytes, four
    // arrays, then completed levels 6 (8 bytes), scene 1 and lives delta -3.
    b.Int(0).U64(7);
    b.Array(Series(1000, 1)).Array(Pattern(3, 0)).Array(Series(2000, 1)).Array(Series(3000, 1));
    b.U64(6).Int(1).Int(-3);
    // Tournament: enabled flag and max level 9. Blitz: enabled flag false and difficulty 2.
    b.Bool(true).U64(9);
    b.Bool(false).Int(2);
    for (int d = 1; d <= 3; ++d) {
        const BlitzValues v = Blitz(d);
        // The blitz record's class information goes only before the first of the three records,
        // because the archive writes it once per class.
        if (d == 1)
            b.Class(99);
        b.Bool(v.help).Int(0).U64(v.start).U64(v.level).U64(v.wins).Str(v.cup).Float(v.rate);
        b.Array(v.resources).Array(v.avails).Array(v.restart).U64(v.save_point).Int(v.save_score);
    }
    for (bool flag : extras_flags)
        b.Bool(flag);
    b.Int(0).U64(103).Array(Series(4000, 1)).Array(Pattern(2, 0)).Int(2);
    b.Array(Series<std::uint64_t>(100, 1));
    // Map class 0, count 1 with item version 0, pair class 0, the key "T1", then the trophy
    // record's class 99 with points 5 and time 1700000000.
    b.Class(0).Collection(1, 0).Class(0).Str("T1").Class(99).Int(5).U64(1700000000);  // _trophies
    b.Str("ann").Str("digest");
    // Class 99 for the city record, then its constructions map laid out like the trophies. The
    // construction record's class information appears here for the first time.
    b.Class(99).Class(0).Collection(1, 0).Class(0).Str("house").Class(99).Bool(true).Bool(false).U32(2);  // _city
    b.U64(3);
    // Every class in the best city already appeared in _city, so only the count, item version and
    // items follow.
    b.Collection(1, 0).Str("tower").Bool(false).Bool(true).U32(1);  // _best_city
    // A vector of records: vector class 0, count 1, item version 99, then the record class 99 with
    // level 1, background 2 and music "m1".
    b.Class(0).Collection(1, 99).Class(99).U64(1).U64(2).Str("m1");  // _media_history
    b.U64(4);
    // The start-epoch level, finished levels and lives delta are 4-byte ints here, while
    // _adv_level above is 8 bytes.
    b.Int(5).Int(6).Int(-2);
    b.Array(Series(5000, 1)).Array(Pattern(4, 1)).Array(Series(6000, 1));
    // The map and city classes are already known, so an empty map is just count 0 and item version
    // 0.
    b.Collection(0, 0);                                                            // _adv_start_epoch_city
    // Vector class 0, count 1, item version 99, chip state class 99, then type 21, amount 3, avail
    // true, urgency false and use count 2.
    b.Class(0).Collection(1, 99).Class(99).U64(21).Int(3).Bool(true).Bool(false).Int(2);  // _adv_start_epoch_chips
    // Both the map and pair classes already appeared with _trophies, so only count, item version
    // and the pair "T2", 7, 1700000001 remain.
    b.Collection(1, 0).Str("T2").Int(7).U64(1700000001);                           // _adv_start_epoch_trophies
    b.Class(0).Collection(1, 99).Class(99).Str("ev").Bool(true).Bool(false).Int(9).Bool(true);  // ..._user_events
    // Timestamps as a float vector (count 1, then 1.5), followed by the four pending values one
    // byte each.
    b.U64(1).Float(1.5f).Bool(true).Bool(false).Bool(true).Bool(false);
    b.U64(8);
    // Version 99 appends the first-epoch-opened flag. Version 98 lacks it, and ExpectGame then
    // expects true.
    if (user_version >= 99)
        b.Bool(false);
    // "ChipsData"
    b.Class(chips_version);
    // Two lists: the three balls (records 0 to 2), then the single bonus ball (record 3).
    for (int list = 0; list < 2; ++list) {
        const int first = list == 0 ? 0 : 3;
        const int count = list == 0 ? 3 : 1;
        // Chips version 100 prefixes each list with its count; version 99 writes the records with
        // no counts at all.
        if (chips_version >= 100)
            b.U64(static_cast<std::uint64_t>(count));
        for (int i = first; i < first + count; ++i) {
            const ChipValues& c = chip_values[i];
            // Class information goes only before the very first chip record, and the two lists
            // share it.
            if (i == 0)
                b.Class(99);
            b.Int(c.credit).Bool(c.avail).Bool(c.urgency).Int(c.uses).U64(c.bt_level).Int(c.bt_uses);
        }
    }
    b.U64(21);  // _last_used_bonus
    // "UserEvents": one rule, no hint slot.
    b.Class(99).U64(1).Str("e1");
    // The rule's state: class 99, available, acquired, counter 4, flag, then timestamps with count
    // 1 and value 2.5, as FillGame sets them.
    b.Class(99).Bool(true).Bool(true).Int(4).Bool(true).U64(1).Float(2.5f);
    // The four pending values 0, 1, 0, 1, which is i % 2 as FillGame assigns them.
    b.Bool(false).Bool(true).Bool(false).Bool(true);
    b.U64(0);
    // "TrophyRoom": an empty room.
    b.Class(99).Class(0).Collection(0, 0).U64(0).Class(0).Collection(0, 0).Bool(false);
    // "GameScene": five slots, none in play, no hints.
    b.Class(99).Class(99).U64(0);
    return b.Text();
}

// The chips the stored game was saved with: each kind credits what its
// record stores, as a game saved now stores it (a load gives the chips the
// content's credits).
const char* const stored_balls = R"(<Balls>
    <Ball type="1" available="1" score="10"><ResCredit type="1" amount="11"/></Ball>
    <Ball type="2" available="1" score="11"><ResCredit type="1" amount="21"/></Ball>
    <Ball type="3" available="1"><ResCredit type="2" amount="31"/></Ball>
    <BonusBall type="21" available="1" score="20"><ResCredit type="10" amount="41"/></BonusBall>
</Balls>)";

// Adds to Profiles the chips and user-event depots that the profile stores, plus helpers to fill,
// load and check the fixture's game.
class StoredForm : public Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        // Three balls and one bonus ball, matching the four records in chip_values and
        // KnownProfile.
        chips_depot.Create(Root(stored_balls));
        // A single rule "e1", so the stored UserEvents section has count 1.
        WriteFile("Settings/user_events.xml", R"(<UserEvents>
            <UserEvent id="e1" available_by_default="1"><If type="IF_TEST"/></UserEvent></UserEvents>)");
        user_event_depot.Create();
    }

    void TearDown() override
    {
        // Undoes the event depot created in SetUp before the base teardown runs.
        user_event_depot.Destroy();
        Profiles::TearDown();
    }

    static void FillGame()
    {
        FillRecord(*user_record);
        // The depot keeps the balls in the order of stored_balls, so index i pairs with
        // chip_values[i].
        auto& balls = chips_depot->GetBallsToRestore();
        auto& bonus = chips_depot->GetBonusBallsToRestore();
        for (int i = 0; i < 4; ++i) {
            ChipDescEx& chip = i < 3 ? balls[static_cast<std::size_t>(i)] : bonus[0];
            const ChipValues& c = chip_values[i];
            chip.credit.amount = c.credit;
            chip.adv_is_avail = c.avail;
            chip.adv_urgency = c.urgency;
            chip.adv_use_count = c.uses;
            chip.bt_avail_at_level = c.bt_level;
            chip.bt_use_count = c.bt_uses;
        }
        // Matches the U64(21) written after the chip lists; 21 is the bonus ball's type in
        // stored_balls.
        chips_depot->SetLastUsedBonus(21);
        UserEventData& event = user_event_depot->GetEvents()[0];
        event.available = true;
        event.acquired = true;
        event.counter = 4;
        event.flag = true;
        event.timestamps = {2.5f};
        // Gives 0, 1, 0, 1 for actions 0 to 3.
        for (int i = 0; i < 4; ++i)
            event.actions[static_cast<std::size_t>(i)].pending = i % 2;
    }

    // Loads `bytes` as the profile of a new player.
    void Load(const std::string& bytes)
    {
        // Recreating the record and depots first means nothing set by FillGame survives, so
        // ExpectGame can only pass on values read from the bytes.
        user_record.Destroy();
        user_record.Create();
        user_event_depot.Create();
        chips_depot.Create(Root(stored_balls));
        user_profiles.Destroy();
        CUserProfiles& p = Open();
        p.AddUser("A", false);
        p.SetCurUser("A");
        // GetProfileData returns a const reference; the cast places the bytes directly in player
        // A's slot so that LoadCurProfile reads them.
        const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(bytes.begin(), bytes.end());
        // A failed ASSERT returns only from Load, not from the calling test, so ExpectGame still
        // runs afterwards.
        ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
        ASSERT_FALSE(p.IsCurProfileLoadFailed()) << log_.Dump();
    }

    // Every stored field holds the fixture's value.
    static void ExpectGame(bool first_epoch_opened)
    {
        const CUser& u = *user_record;
        EXPECT_EQ(u._uuid, fixture_uuid);
        const bool intro[4] = {u._was_intro_shown, u._was_menu_trophy_button_shown, u._was_menu_tourney_button_shown,
                               u._was_menu_blitz_button_shown};
        const bool adventure[6] = {u._adv_is_enabled,   u._adv_is_started,   u._adv_is_finished,
                                   u._adv_is_completed, u._adv_was_finished, u._adv_was_completed};
        const bool extras[6] = {u._ext_is_enabled,   u._ext_is_started,   u._ext_is_finished,
                                u._ext_is_completed, u._ext_was_finished, u._ext_was_completed};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(intro[i], intro_flags[i]) << "menu flag " << i;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(adventure[i], adventure_flags[i]) << "adventure flag " << i;
            EXPECT_EQ(extras[i], extras_flags[i]) << "extras flag " << i;
        }
        EXPECT_EQ(u._adv_level, 7u);
        EXPECT_EQ(u._adv_resources, Series(1000, 1));
        EXPECT_EQ(u._adv_resource_avails, Pattern(3, 0));
        EXPECT_EQ(u._adv_prize_resources, Series(2000, 1));
        EXPECT_EQ(u._adv_level_bonus_resources, Series(3000, 1));
        EXPECT_EQ(u._adv_n_completed_levels, 6u);
        EXPECT_EQ(u._adv_cur_scene, 1);
        EXPECT_EQ(u._adv_n_lives_delta, -3);
        EXPECT_TRUE(u._trn_is_enabled);
        EXPECT_EQ(u._trn_max_avail_level, 9u);
        EXPECT_FALSE(u._blz_is_enabled);
        EXPECT_EQ(u._blz_difficulty, 2);
        // SCOPED_TRACE tags each failure with its difficulty, because all three records share the
        // same checks.
        for (int d = 1; d <= 3; ++d) {
            SCOPED_TRACE("blitz difficulty " + std::to_string(d));
            const BlitzValues v = Blitz(d);
            const CUser::BlitzData& b = u._blz_records[d];
            EXPECT_EQ(b.was_help_shown, v.help);
            EXPECT_EQ(b.start_level, v.start);
            EXPECT_EQ(b.level, v.level);
            EXPECT_EQ(b.n_wins, v.wins);
            EXPECT_EQ(b.shown_cup, v.cup);
            EXPECT_EQ(b.time_rate, v.rate);
            EXPECT_EQ(b.resources, v.resources);
            EXPECT_EQ(b.resource_avails, v.avails);
            EXPECT_EQ(b.restart_resources, v.restart);
            EXPECT_EQ(b.save_point, v.save_point);
            EXPECT_EQ(b.save_score, v.save_score);
        }
        EXPECT_EQ(u._ext_level, 103u);
        EXPECT_EQ(u._ext_resources, Series(4000, 1));
        EXPECT_EQ(u._ext_resource_avails, Pattern(2, 0));
        EXPECT_EQ(u._ext_cur_scene, 2);
        EXPECT_EQ(u._was_resource_avail_levels, Series<std::uint64_t>(100, 1));
        ASSERT_EQ(u._trophies.count("T1"), 1u);
        EXPECT_EQ(u._trophies.at("T1").points, 5);
        EXPECT_EQ(u._trophies.at("T1").time, 1700000000);
        EXPECT_EQ(u._trophies_send_login, "ann");
        EXPECT_EQ(u._trophies_send_password, "digest");
        ASSERT_EQ(u._city.constructions.count("house"), 1u);
        EXPECT_TRUE(u._city.constructions.at("house").has_plan);
        EXPECT_FALSE(u._city.constructions.at("house").bought);
        EXPECT_EQ(u._city.constructions.at("house").upgrade, 2u);
        EXPECT_EQ(u._i_epoch, 3u);
        ASSERT_EQ(u._best_city.constructions.count("tower"), 1u);
        EXPECT_TRUE(u._best_city.constructions.at("tower").bought);
        EXPECT_EQ(u._best_city.constructions.at("tower").upgrade, 1u);
        ASSERT_EQ(u._media_history.size(), 1u);
        EXPECT_EQ(u._media_history[0].level, 1u);
        EXPECT_EQ(u._media_history[0].background, 2);
        EXPECT_EQ(u._media_history[0].music, "m1");
        EXPECT_EQ(u._media_level, 4u);
        EXPECT_EQ(u._adv_start_epoch_level, 5);
        EXPECT_EQ(u._adv_start_epoch_finished_levels, 6);
        EXPECT_EQ(u._adv_start_epoch_lives_delta, -2);
        EXPECT_EQ(u._adv_start_epoch_resources, Series(5000, 1));
        EXPECT_EQ(u._adv_start_epoch_resource_avails, Pattern(4, 1));
        EXPECT_EQ(u._adv_start_epoch_prize_resources, Series(6000, 1));
        EXPECT_TRUE(u._adv_start_epoch_city.constructions.empty());
        ASSERT_EQ(u._adv_start_epoch_chips.size(), 1u);
        const ChipStateData& chip = u._adv_start_epoch_chips[0];
        EXPECT_EQ(chip.type, 21);
        EXPECT_EQ(chip.adv_amount, 3);
        EXPECT_TRUE(chip.adv_is_avail);
        EXPECT_FALSE(chip.adv_urgency);
        EXPECT_EQ(chip.adv_use_count, 2);
        ASSERT_EQ(u._adv_start_epoch_trophies.count("T2"), 1u);
        EXPECT_EQ(u._adv_start_epoch_trophies.at("T2").points, 7);
        EXPECT_EQ(u._adv_start_epoch_trophies.at("T2").time, 1700000001);
        ASSERT_EQ(u._adv_start_epoch_user_events.size(), 1u);
        const UserEventStateData& event = u._adv_start_epoch_user_events[0];
        EXPECT_EQ(event.id, "ev");
        EXPECT_TRUE(event.available);
        EXPECT_FALSE(event.acquired);
        EXPECT_EQ(event.counter, 9);
        EXPECT_TRUE(event.flag);
        EXPECT_EQ(event.timestamps, std::vector<float>{1.5f});
        EXPECT_EQ(event.pending, (std::array<int, 4>{1, 0, 1, 0}));
        EXPECT_EQ(u._adv_start_epoch_media_level, 8u);
        EXPECT_EQ(u._was_adv_first_epoch_opened, first_epoch_opened);

        // The credits in stored_balls (11, 21, 31, 41) equal the stored ones, so this check passes
        // whether a credit comes from the record or from the content.
        const auto& balls = chips_depot->GetBalls();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("chip record " + std::to_string(i));
            const ChipDescEx& c = i < 3 ? balls[static_cast<std::size_t>(i)] : chips_depot->GetBonusBalls()[0];
            const ChipValues& v = chip_values[i];
            EXPECT_EQ(c.credit.amount, v.credit);
            EXPECT_EQ(c.adv_is_avail, v.avail);
            EXPECT_EQ(c.adv_urgency, v.urgency);
            EXPECT_EQ(c.adv_use_count, v.uses);
            EXPECT_EQ(c.bt_avail_at_level, v.bt_level);
            EXPECT_EQ(c.bt_use_count, v.bt_uses);
        }
        EXPECT_EQ(chips_depot->GetLastUsedBonus(), 21);

        // These values come from the UserEvents section, not from the start-epoch event checked
        // above.
        const UserEventData& e = user_event_depot->GetEvents()[0];
        EXPECT_TRUE(e.available);
        EXPECT_TRUE(e.acquired);
        EXPECT_EQ(e.counter, 4);
        EXPECT_TRUE(e.flag);
        EXPECT_EQ(e.timestamps, std::vector<float>{2.5f});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(e.actions[static_cast<std::size_t>(i)].pending, i % 2) << "action " << i;
    }
};

// The first difference, for a message that helps.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    // Stops at the first unequal byte, or at the shorter length when one string is a prefix of the
    // other; for "abc" and "abd" it reports byte 2.
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at byte " + std::to_string(at);
}

TEST_F(StoredForm, TheCurrentFormIsWrittenAndReadAsDocumented)
{
    // FillGame must run before Snapshot, so that the written profile holds the fixture values.
    FillGame();
    const std::string known = KnownProfile(99, 100);
    const std::string written = Snapshot();
    EXPECT_EQ(written, known) << "Verify the writer follows the documented items, " << FirstDifference(known, written);

    // Loads the known bytes rather than the written ones, so a reader fault cannot hide behind a
    // matching writer fault.
    Load(known);
    ExpectGame(false);
}

TEST_F(StoredForm, TheOlderFormsStillRead)
{
    struct Case {
        const char* what;
        std::uint32_t user_version;
        std::uint32_t chips_version;
        bool first_epoch_opened;
    };
    // Version 98 with chips 100 lacks the trailing flag and reads it as true. Chips 99 with record
    // 99 lacks the list counts and keeps the flag false. The last case combines both.
    const Case cases[] = {{"player record of version 98", 98, 100, true},
                          {"chip records without counts", 99, 99, false},
                          {"both", 98, 99, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(KnownProfile(c.user_version, c.chips_version));
        ExpectGame(c.first_epoch_opened);
    }
}

} // namespace
} // namespace velmo::test
