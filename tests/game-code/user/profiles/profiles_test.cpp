// The profiles file and the saved game: profile operations, the binary round
// trip with and without the scramble, damaged files, damaged names mended
// with their progress and every name held to the name field, profiles whose
// data does not load, files that cannot be opened or are no regular file,
// the writer of the file, the stored uuid, the record versions and the chip counts.
#include "profiles_fixture.h"

#include "non_regular_files.h"
#include "without_file_override.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {
namespace {

TEST_F(Profiles, AddSelectDeleteAndTheCurrentProfile)
{
    CUserProfiles& p = Open();
    EXPECT_TRUE(p.GetCurUser().empty());
    EXPECT_FALSE(p.LoadCurProfile()) << "no current profile";
    EXPECT_TRUE(p.AddUser("Ann", false));
    EXPECT_FALSE(p.AddUser("Ann", false));
    EXPECT_TRUE(p.AddUser("ann", false)) << "names compare exactly";
    EXPECT_TRUE(p.SetCurUser("Ann"));
    EXPECT_EQ(read_file("profiles.xml").size(), 0u) << "the first selection has nothing to save";
    EXPECT_FALSE(p.SetCurUser("Nobody"));
    EXPECT_TRUE(log_.Contains("CUserProfiles::SetCurUser failed - no user \"Nobody\" found"));
    EXPECT_FALSE(p.SetCurUser(""));
    EXPECT_EQ(p.GetCurUser(), "Ann");
    std::vector<std::string> names;
    p.GetUsers(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "ann"}));
    EXPECT_EQ(p.GetUser(1), "ann");
    EXPECT_EQ(p.GetUser(2), "");
    EXPECT_FALSE(p.DeleteUser("Bob", true));
    EXPECT_TRUE(p.DeleteUser("Ann", true));
    EXPECT_TRUE(p.GetCurUser().empty());
    EXPECT_FALSE(p.SaveCurProfile());

    CUserProfiles again(0u, "profiles.xml", {}, {});
    again.GetUsers(names);
    EXPECT_EQ(names, (std::vector<std::string>{"ann"}));
    EXPECT_EQ(again.GetCurUser(), "ann") << "an empty stored name selects the first profile";
}

TEST_F(Profiles, SwitchingSavesTheProfileBeingLeft)
{
    CUserProfiles& p = Open();
    p.AddUser("A", false);
    p.AddUser("B", false);
    ASSERT_TRUE(p.SetCurUser("A"));
    user_record->_adv_level = 7;
    chips_depot->GetBallsToRestore()[1].adv_use_count = 5;
    ASSERT_TRUE(p.SetCurUser("B"));
    EXPECT_EQ(user_record->_adv_level, 1u) << "B is a new player";
    EXPECT_EQ(chips_depot->GetBalls()[1].adv_use_count, 0);
    ASSERT_TRUE(p.SetCurUser("A"));
    EXPECT_EQ(user_record->_adv_level, 7u);
    EXPECT_EQ(chips_depot->GetBalls()[1].adv_use_count, 5);
}

TEST_F(Profiles, BinaryRoundTripWithAndWithoutTheScramble)
{
    const DataHook hook = MakeScrambleHook(ScrambleKey());
    for (bool scrambled : {false, true}) {
        std::filesystem::remove("profiles.xml");
        user_record.Create();
        CUserProfiles& p = scrambled ? Open(hook, hook) : Open();
        p.AddUser("Kim", false);
        p.AddUser("Lee", false);
        p.SetCurUser("Lee");
        user_record->_trophies["gold"] = TrophyData{30, 1700000000};
        user_record->_city.constructions["tower"] = CUser::ConstructionState{true, false, 2};
        user_record->_adv_resources[3] = 1234;
        user_record->_blz_records[2].shown_cup = "cup_2";
        user_record->_media_history.push_back(CUser::MediaHistory{4, 2, "theme"});
        const boost::uuids::uuid uuid = user_record->_uuid;
        ASSERT_TRUE(p.SaveCurProfile());
        const bytes stored = read_file("profiles.xml");
        const std::string text(stored.begin(), stored.end());
        EXPECT_EQ(text.find("serialization::archive") == std::string::npos, scrambled);

        user_record.Create();
        CUserProfiles& again = scrambled ? Open(hook, hook) : Open();
        EXPECT_EQ(again.GetCurUser(), "Lee");
        ASSERT_TRUE(again.LoadCurProfile());
        EXPECT_EQ(user_record->_uuid, uuid);
        EXPECT_EQ(user_record->_trophies["gold"].time, 1700000000);
        EXPECT_EQ(user_record->_city.constructions["tower"].upgrade, 2u);
        EXPECT_EQ(user_record->_adv_resources[3], 1234);
        EXPECT_EQ(user_record->_blz_records[2].shown_cup, "cup_2");
        ASSERT_EQ(user_record->_media_history.size(), 1u);
        EXPECT_EQ(user_record->_media_history[0].music, "theme");
        EXPECT_FALSE(again.IsCurProfileLoadFailed());
    }
}

TEST_F(Profiles, ScrambleTurnsWordsAndTrailingBytes)
{
    ScrambleKey key;
    unsigned char block[10] = {};
    ScrambleBytes(block, sizeof block, key);
    const unsigned char expected[10] = {0x40, 0x7d, 0x2e, 0x6c, 0x40, 0x7d, 0x2e, 0x6c, key.tail[0], key.tail[1]};
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);
    ScrambleBytes(block, sizeof block, key);
    EXPECT_EQ(std::memcmp(block, std::array<unsigned char, 10>{}.data(), sizeof block), 0) << "twice restores";

    struct Case {
        const char* word;
        const char* table;
        std::uint32_t key;
        std::uint8_t first;
    } cases[] = {{"6c2e7d40", "a5 3c 96 e1", 0x6c2e7d40, 0xa5},
                 {"0x01020304", "1,2,3,4", 0x01020304, 1},
                 {"zz", "1 2 3", 0x6c2e7d40, 0xa5},
                 {"123456789", "1 2 3 100", 0x6c2e7d40, 0xa5}};
    for (const Case& c : cases) {
        const ScrambleKey parsed = ParseScrambleKey(c.word, c.table);
        EXPECT_EQ(parsed.word, c.key) << c.word;
        EXPECT_EQ(parsed.tail[0], c.first) << c.table;
    }
    EXPECT_TRUE(log_.Contains("scramble_table"));
}

TEST_F(Profiles, DamagedFilesAreSetAsideAndTheGameStartsEmpty)
{
    {
        CUserProfiles& p = Open();
        p.AddUser("A", false);
        p.AddUser("B", true);
        user_profiles.Destroy();
    }
    const bytes good = read_file("profiles.xml");
    bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    bytes flipped = good;
    const std::string text(good.begin(), good.end());
    const std::size_t name = text.find(std::string("\x01\0\0\0\0\0\0\0A", 9));
    ASSERT_NE(name, std::string::npos);
    flipped[name + 5] ^= 0x80;  // the first profile's name length: far beyond the file
    bytes header = good;
    header[5] ^= 0x20;  // the archive's signature
    for (const bytes& damaged : {truncated, flipped, header}) {
        std::filesystem::remove("profiles.xml.damaged");
        write_bytes("profiles.xml", damaged);
        CUserProfiles& p = Open();
        std::vector<std::string> names;
        p.GetUsers(names);
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(p.GetCurUser().empty());
        EXPECT_TRUE(log_.Contains("CUserProfiles: user profiles file corrupted"));
        EXPECT_EQ(read_file("profiles.xml.damaged"), damaged) << "the damaged copy is kept";
        EXPECT_TRUE(p.AddUser("C", true));
        EXPECT_EQ(read_file("profiles.xml.damaged"), damaged) << "a new file never replaces it";
        user_profiles.Destroy();
    }
    // The game never leaves an empty file: a first start makes none, and
    // one found lost its bytes.
    std::filesystem::remove("profiles.xml");
    std::filesystem::remove("profiles.xml.damaged");
    Open();
    EXPECT_FALSE(Exists("profiles.xml")) << "nothing to write before the first player";
    EXPECT_TRUE(user_profiles->TakeNotices().empty());
    user_profiles.Destroy();
    write_bytes("profiles.xml", bytes());
    CUserProfiles& p = Open();
    EXPECT_EQ(p.GetUser(0), "");
    EXPECT_TRUE(p.CanSave());
    EXPECT_EQ(read_file("profiles.xml.damaged"), bytes()) << "an empty file is set aside";
    const std::vector<std::string> notices = p.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("profiles.xml.damaged"), std::string::npos) << notices[0];
}

// A disk that fills, is freed and fills again: failed saves in a row are
// told once; a save that is written ends the run, and the next failure is
// told again.  For the profiles and for the high scores alike.
TEST_F(Profiles, SavesThatFailInARowAreToldOnceAndAgainAfterOneIsWritten)
{
    bool fail = true;
    const auto writer = [&fail](const std::string& path, const void* data, std::size_t size) {
        return !fail && velmo::WriteFileWhole(path, data, size);
    };
    const auto told = [](const std::vector<std::string>& notices) {
        return std::count_if(notices.begin(), notices.end(), [](const std::string& notice) {
            return notice.find("could not be saved") != std::string::npos;
        });
    };
    {
        user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook(), writer);
        CUserProfiles& p = *user_profiles;
        InstallSavedGame(p);
        EXPECT_FALSE(p.AddUser("Ann", true));
        EXPECT_FALSE(p.AddUser("Bo", true));
        ASSERT_TRUE(p.SetCurUser("Ann"));
        EXPECT_FALSE(p.SaveCurProfile());
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u) << "told once";
        EXPECT_EQ(told(notices), 1) << notices[0];
        EXPECT_FALSE(p.SaveCurProfile());
        EXPECT_TRUE(p.TakeNotices().empty()) << "and not again";
        fail = false;
        ASSERT_TRUE(p.SetCurUser("Bo")) << "a save that is written";
        EXPECT_TRUE(p.TakeNotices().empty());
        fail = true;
        ASSERT_TRUE(p.SetCurUser("Ann")) << "chosen, though the save of the profile left fails";
        EXPECT_EQ(told(p.TakeNotices()), 1) << "a failure after a written save is told again";
        EXPECT_FALSE(p.SaveCurProfile());
        EXPECT_TRUE(p.TakeNotices().empty()) << "once for the new run";
    }
    {
        fail = true;
        hiscores_depot.Create(DataHook(), DataHook(), CHiscores::NameLookup(), "hiscores.xml", writer);
        CHiscores& h = *hiscores_depot;
        EXPECT_FALSE(h.Save());
        EXPECT_FALSE(h.Save());
        const std::vector<std::string> notices = h.TakeNotices();
        ASSERT_EQ(notices.size(), 1u) << "told once";
        EXPECT_EQ(told(notices), 1) << notices[0];
        EXPECT_FALSE(h.Save());
        EXPECT_TRUE(h.TakeNotices().empty()) << "and not again";
        fail = false;
        EXPECT_TRUE(h.Save()) << "a save that is written";
        fail = true;
        h.SetAdventureTime(1, 1.0f);
        EXPECT_FALSE(h.Save());
        EXPECT_EQ(told(h.TakeNotices()), 1) << "a failure after a written save is told again";
        EXPECT_FALSE(h.Save());
        EXPECT_TRUE(h.TakeNotices().empty()) << "once for the new run";
        fail = false;
    }
}

TEST_F(Profiles, AProfileThatDoesNotLoadKeepsItsStoredData)
{
    // A's data breaks: a newer record version than the program knows.
    bytes record;
    ASSERT_NO_FATAL_FAILURE(StoreBrokenProfile({"A", "B"}, record));
    const std::vector<char> broken(record.begin(), record.end());

    user_record.Create();
    CUserProfiles& p = Open();
    p.LoadCurProfile();
    EXPECT_TRUE(p.IsCurProfileLoadFailed());
    EXPECT_EQ(user_record->_adv_level, 1u) << "the game holds a new player";
    EXPECT_TRUE(p.SetCurUser("B")) << "leaving A saves it in passing";
    EXPECT_EQ(p.GetProfileData("A"), broken) << "and keeps A's stored data";
    CUserProfiles stored(0u, "profiles.xml", {}, {});
    EXPECT_EQ(stored.GetProfileData("A"), broken);

    p.SetCurUser("A");
    EXPECT_TRUE(p.SaveCurProfile(CUserProfiles::SaveKind::passing));
    EXPECT_EQ(p.GetProfileData("A"), broken);
    user_record->_adv_level = 3;
    EXPECT_TRUE(p.SaveCurProfile()) << "the player's progress is a real save";
    EXPECT_FALSE(p.IsCurProfileLoadFailed());
    EXPECT_NE(p.GetProfileData("A"), broken);
}

// A list that ends before the file does (a damaged count or length that
// still reads) is damage like any other: set aside, and the player told once
// where the copy is.
TEST_F(Profiles, AListThatEndsEarlyOrLeavesBytesIsSetAsideAndSaid)
{
    {
        CUserProfiles& p = Open();
        p.AddUser("A", false);
        p.AddUser("B", false);
        p.SetCurUser("B");
        p.SaveCurProfile();
        user_profiles.Destroy();
    }
    const bytes good = read_file("profiles.xml");
    const std::string text(good.begin(), good.end());
    const std::size_t cur_name = text.find(std::string("\x01\0\0\0\0\0\0\0B", 9));
    ASSERT_NE(cur_name, std::string::npos);
    // The list's count follows the current name and the list's class record.
    const std::size_t count = text.find(std::string("\x02\0\0\0\0\0\0\0", 8), cur_name + 9);
    ASSERT_EQ(count, cur_name + 14);
    bytes fewer = good;
    fewer[count] = 1;  // one profile read, the other left over
    bytes longer_name = good;
    longer_name[cur_name] = 0x21;  // the current name's length: it eats into the list
    bytes trailing = good;
    trailing.insert(trailing.end(), {'x', 'y', 'z'});
    struct Case {
        const char* what;
        bytes damaged;
    };
    for (const Case& c : {Case{"a count too small", fewer}, Case{"a name too long", longer_name},
                          Case{"bytes after the list", trailing}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("profiles.xml.damaged");
        write_bytes("profiles.xml", c.damaged);
        CUserProfiles& p = Open();
        EXPECT_EQ(p.GetUser(0), "") << "no profile of a damaged list is trusted";
        EXPECT_EQ(read_file("profiles.xml.damaged"), c.damaged) << "the damaged copy is kept";
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("profiles.xml.damaged"), std::string::npos) << notices[0];
        EXPECT_TRUE(p.TakeNotices().empty()) << "said once";
        user_profiles.Destroy();
    }
}

// One damaged byte in the stored name of the last player: the file reads,
// but the name names nobody.  The only player is taken and the session
// saved as usual; among several the player is asked.  Told once either way;
// nothing is set aside (the profiles are whole).
TEST_F(Profiles, ACurrentNameThatNamesNobodyTakesTheOnlyPlayerOrAsks)
{
    struct Case {
        const char* what;
        std::vector<std::string> names; // the last one is current
        char damage;                    // the byte put in the stored current name
        std::string current;            // after reading
        const char* told;
    };
    const Case cases[] = {
        {"the only player, a letter changed", {"Lee"}, 'f', "Lee", "goes on with \"Lee\""},
        {"the only player, no text any more", {"Lee"}, '\xff', "Lee", "goes on with \"Lee\""},
        {"one of two", {"Kim", "Lee"}, '\x01', "", "choose your name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("profiles.xml");
        std::filesystem::remove("profiles.xml.damaged");
        user_record.Create();
        {
            CUserProfiles& p = Open();
            for (const std::string& name : c.names)
                p.AddUser(name, false);
            p.SetCurUser(c.names.back());
            user_record->_adv_level = 9;
            ASSERT_TRUE(p.SaveCurProfile());
            user_profiles.Destroy();
        }
        bytes file = read_file("profiles.xml");
        const std::string text(file.begin(), file.end());
        // The current name comes first, before the list.
        const std::size_t cur = text.find(std::string("\x03\0\0\0\0\0\0\0", 8) + c.names.back());
        ASSERT_NE(cur, std::string::npos);
        file[cur + 9] = c.damage;
        write_bytes("profiles.xml", file);

        user_record.Create();
        CUserProfiles& p = Open();
        EXPECT_EQ(p.GetCurUser(), c.current);
        std::vector<std::string> names;
        p.GetUsers(names);
        EXPECT_EQ(names, c.names) << "every profile is kept";
        EXPECT_FALSE(Exists("profiles.xml.damaged"));
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.told), std::string::npos) << notices[0];
        EXPECT_TRUE(log_.Contains("names no profile")) << log_.Dump();
        if (c.current.empty()) {
            EXPECT_FALSE(p.SaveCurProfile()) << "nobody to save before the player chose";
            user_profiles.Destroy();
            continue;
        }
        ASSERT_TRUE(p.LoadCurProfile());
        EXPECT_EQ(user_record->_adv_level, 9u) << "the player's progress is the game's";
        user_record->_adv_level = 10;
        ASSERT_TRUE(p.SaveCurProfile(CUserProfiles::SaveKind::passing)) << "the exit saves the session";
        user_profiles.Destroy();

        user_record.Create();
        CUserProfiles& again = Open();
        EXPECT_EQ(again.GetCurUser(), c.current);
        EXPECT_TRUE(again.TakeNotices().empty()) << "the name is whole again";
        ASSERT_TRUE(again.LoadCurProfile());
        EXPECT_EQ(user_record->_adv_level, 10u);
        user_profiles.Destroy();
    }
}

// A name in the list that no player could have typed is a damaged record:
// the profile keeps its progress under a mended name, the file as it was is
// set aside, the mended list written back at once, and the player told the
// new name and where the copy is.  The stored name of the last player names
// nobody now, so among two the player is asked who they are.
TEST_F(Profiles, ADamagedNameInTheListIsMendedKeepingItsProgressSetAsideAndSaid)
{
    struct Case {
        const char* what;
        std::size_t at; // in "Lee", the second profile's name
        char damage;
        const char* mended;
    };
    const Case cases[] = {
        {"no UTF-8", 1, '\xe5', "L?e"},
        {"a control character", 2, '\x05', "Le?"},
        {"a line break of the labels", 0, '|', "?ee"},
        {"the name of the other player, \"Kee\"", 0, 'K', "Kee 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("profiles.xml");
        std::filesystem::remove("profiles.xml.damaged");
        user_record.Create();
        const bool twice = c.damage == 'K';
        const std::string other = twice ? "Kee" : "Kim";
        {
            CUserProfiles& p = Open();
            p.AddUser(other, false);
            p.AddUser("Lee", false);
            p.SetCurUser("Lee");
            user_record->_adv_level = 9;
            ASSERT_TRUE(p.SaveCurProfile());
            user_profiles.Destroy();
        }
        bytes file = read_file("profiles.xml");
        const std::string text(file.begin(), file.end());
        const std::string lee = std::string("\x03\0\0\0\0\0\0\0", 8) + "Lee";
        const std::size_t cur = text.find(lee);
        const std::size_t listed = text.find(lee, cur + 1);
        ASSERT_NE(listed, std::string::npos);
        file[listed + 8 + c.at] = c.damage;
        write_bytes("profiles.xml", file);

        user_record.Create();
        CUserProfiles& p = Open();
        std::vector<std::string> names;
        p.GetUsers(names);
        EXPECT_EQ(names, (std::vector<std::string>{other, c.mended})) << "no profile is left out";
        EXPECT_EQ(p.GetCurUser(), "") << "the stored last name names nobody now: the player chooses";
        EXPECT_EQ(read_file("profiles.xml.damaged"), file) << "the file as it was is kept";
        {
            CUserProfiles stored(0u, "profiles.xml", {}, {});
            stored.GetUsers(names);
            EXPECT_EQ(names, (std::vector<std::string>{other, c.mended})) << "written back at once";
        }
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_NE(notices[0].find("kept, with its progress, as \"" + std::string(c.mended) + "\""), std::string::npos)
            << notices[0];
        EXPECT_NE(notices[0].find("\nprofiles.xml.damaged"), std::string::npos)
            << "the path on a line of its own: " << notices[0];
        EXPECT_NE(notices[1].find("choose your name"), std::string::npos) << notices[1];
        EXPECT_TRUE(p.TakeNotices().empty()) << "said once";
        ASSERT_TRUE(p.SetCurUser(c.mended));
        EXPECT_FALSE(p.IsCurProfileLoadFailed());
        EXPECT_EQ(user_record->_adv_level, 9u) << "the progress is the mended name's";
        user_profiles.Destroy();
    }
}

// The only player's name with a byte that is no UTF-8, in the list alone
// or in the stored last name too: the profile loads with its progress under
// the mended name, which is the current one, and the player is told.
TEST_F(Profiles, TheOnlyPlayersNameWithoutUtf8KeepsTheProfileAndItsProgress)
{
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "the last name too" : "the list alone");
        std::filesystem::remove("profiles.xml");
        std::filesystem::remove("profiles.xml.damaged");
        user_record.Create();
        {
            CUserProfiles& p = Open();
            p.AddUser("Lee", false);
            p.SetCurUser("Lee");
            user_record->_adv_level = 9;
            ASSERT_TRUE(p.SaveCurProfile());
            user_profiles.Destroy();
        }
        bytes file = read_file("profiles.xml");
        const std::string text(file.begin(), file.end());
        const std::string lee = std::string("\x03\0\0\0\0\0\0\0", 8) + "Lee";
        const std::size_t cur = text.find(lee);
        const std::size_t listed = text.find(lee, cur + 1);
        ASSERT_NE(listed, std::string::npos);
        file[listed + 9] = '\xff';
        if (both)
            file[cur + 9] = '\xff';
        write_bytes("profiles.xml", file);

        user_record.Create();
        CUserProfiles& p = Open();
        EXPECT_EQ(p.GetCurUser(), "L?e");
        ASSERT_TRUE(p.LoadCurProfile());
        EXPECT_EQ(user_record->_adv_level, 9u) << "the progress is kept";
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices[0].find("as \"L?e\""), std::string::npos) << notices[0];
        EXPECT_EQ(read_file("profiles.xml.damaged"), file);
        user_profiles.Destroy();

        user_record.Create();
        CUserProfiles& again = Open();
        EXPECT_EQ(again.GetCurUser(), "L?e") << "the mended file reads as it is";
        EXPECT_TRUE(again.TakeNotices().empty());
        ASSERT_TRUE(again.LoadCurProfile());
        EXPECT_EQ(user_record->_adv_level, 9u);
        user_profiles.Destroy();
    }
}

// The only player, "Lee" at level 9, saved; then one byte of the name, in
// the list and as the last player's, made no UTF-8.  The file as it is now.
bytes StoreDamagedName(const std::function<CUserProfiles&()>& open)
{
    std::filesystem::remove("profiles.xml");
    user_record.Create();
    {
        CUserProfiles& p = open();
        p.AddUser("Lee", false);
        p.SetCurUser("Lee");
        user_record->_adv_level = 9;
        EXPECT_TRUE(p.SaveCurProfile());
        user_profiles.Destroy();
    }
    std::ifstream in("profiles.xml", std::ios::binary);
    bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text(file.begin(), file.end());
    const std::string lee = std::string("\x03\0\0\0\0\0\0\0", 8) + "Lee";
    for (std::size_t at = text.find(lee); at != std::string::npos; at = text.find(lee, at + 1))
        file[at + 9] = '\xff';
    std::ofstream("profiles.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return file;
}

// A damaged name is mended with the file copied aside first and the mended
// file put in its place in one rename.  The write of the mended file fails:
// the file stays as it was (with its copy beside it), the player is told,
// and the next start still has the player with their progress, under the
// mended name, with no second copy.
TEST_F(Profiles, AMendedFileThatCannotBeWrittenLeavesTheFileAsItWas)
{
    const bytes damaged = StoreDamagedName([this]() -> CUserProfiles& { return Open(); });
    int writes = 0;
    user_record.Create();
    user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook(),
                         [&writes](const std::string& path, const void*, std::size_t) {
                             writes += path == "profiles.xml";
                             return false;
                         });
    InstallSavedGame(*user_profiles);
    EXPECT_EQ(writes, 1) << "the mended file is written at once";
    EXPECT_EQ(user_profiles->GetCurUser(), "L?e");
    EXPECT_EQ(read_file("profiles.xml"), damaged) << "the file as it was stays in place";
    EXPECT_EQ(read_file("profiles.xml.damaged"), damaged) << "and its copy beside it";
    const std::vector<std::string> notices = user_profiles->TakeNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("as \"L?e\""), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("could not be saved"), std::string::npos) << notices[1];
    EXPECT_NE(notices[1].find("stays as it was"), std::string::npos) << notices[1];
    user_profiles.Destroy();

    user_record.Create();
    CUserProfiles& again = Open();
    EXPECT_EQ(again.GetCurUser(), "L?e");
    ASSERT_TRUE(again.LoadCurProfile());
    EXPECT_EQ(user_record->_adv_level, 9u) << "the player's progress";
    EXPECT_EQ(read_file("profiles.xml.damaged"), damaged);
    EXPECT_FALSE(Exists("profiles.xml.damaged-2")) << "the copy of the same bytes serves";
    user_profiles.Destroy();

    CUserProfiles mended(0u, "profiles.xml", {}, {});
    EXPECT_EQ(mended.GetCurUser(), "L?e") << "written now";
    EXPECT_TRUE(mended.TakeNotices().empty());
}

// The mend runs in a child process that is stopped at each of its steps
// (as a kill or a power cut would stop it): after the copy aside, after the
// record of the mended names, with the mended file written to its
// temporary name, and after the rename.  From each folder left the next
// start has the player with their progress, and the file as it was is kept.
TEST_F(Profiles, AMendStoppedAtAnyStepLeavesAFolderThatReadsWithThePlayer)
{
    using Writer = std::function<bool(const std::string&, const void*, std::size_t)>;
    struct Case {
        const char* what;
        const char* file; // the write stopped; the others are written
        Writer stop;      // runs in the child, which ends in it
    };
    const Writer stop_now = [](const std::string&, const void*, std::size_t) -> bool { ::_exit(42); };
    const Case cases[] = {
        {"after the copy aside", "profiles.xml.mended", stop_now},
        {"after the record of the mended names", "profiles.xml", stop_now},
        {"with the mended file at its temporary name", "profiles.xml",
         [](const std::string& path, const void* data, std::size_t size) -> bool {
             std::ofstream(path + ".tmp", std::ios::binary).write(static_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
             ::_exit(42);
         }},
        {"half the mended file at its temporary name", "profiles.xml",
         [](const std::string& path, const void* data, std::size_t size) -> bool {
             std::ofstream(path + ".tmp", std::ios::binary).write(static_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size / 2));
             ::_exit(42);
         }},
        {"after the rename", "profiles.xml",
         [](const std::string& path, const void* data, std::size_t size) -> bool {
             if (!velmo::WriteFileWhole(path, data, size))
                 ::_exit(1);
             ::_exit(42);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml.damaged", "profiles.xml.tmp", "profiles.xml.mended"})
            std::filesystem::remove(name);
        const bytes damaged = StoreDamagedName([this]() -> CUserProfiles& { return Open(); });
        user_record.Create();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook(),
                                 [&c](const std::string& path, const void* data, std::size_t size) {
                                     return path == c.file ? c.stop(path, data, size)
                                                           : velmo::WriteFileWhole(path, data, size);
                                 });
            ::_exit(1); // the mend never wrote
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the child stopped in the writer";

        user_record.Create();
        CUserProfiles& p = Open();
        EXPECT_EQ(p.GetCurUser(), "L?e");
        ASSERT_TRUE(p.LoadCurProfile());
        EXPECT_EQ(user_record->_adv_level, 9u) << "the player's progress";
        EXPECT_EQ(read_file("profiles.xml.damaged"), damaged) << "the file as it was is kept";
        EXPECT_FALSE(Exists("profiles.xml.damaged-2")) << "once";
        user_profiles.Destroy();
    }
}

// The record of the names a start mended, kept until the high scores
// follow them, is a file the player's machine keeps: one that does not read
// (empty, cut short, with a byte after its end, a folder, a named pipe) is
// set aside at once, the player told, and the profiles read as they are;
// the names it held are handed to nobody.
TEST_F(Profiles, ARecordOfMendedNamesThatDoesNotReadIsSetAsideAndSaid)
{
    StoreDamagedName([this]() -> CUserProfiles& { return Open(); });
    user_record.Create();
    Open();
    ASSERT_EQ(user_profiles->GetCurUser(), "L?e");
    user_profiles.Destroy();
    const bytes mended = read_file("profiles.xml");
    const bytes record = read_file("profiles.xml.mended");
    ASSERT_FALSE(record.empty()) << "the mend keeps its names until the high scores follow them";
    {
        user_record.Create();
        CUserProfiles& p = Open();
        const std::vector<MendedName> names = p.TakeMendedNames();
        ASSERT_EQ(names.size(), 1u) << "a record that reads is handed on at the next start";
        EXPECT_EQ(names[0].mended, "L?e");
        EXPECT_EQ(names[0].stored, "L\xff" "e");
        EXPECT_TRUE(p.TakeNotices().empty());
        user_profiles.Destroy();
    }

    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
    };
    const auto bytes_of = [](bytes content) {
        return [content](const std::string& path) {
            write_bytes(path, content);
            return true;
        };
    };
    bytes longer = record;
    longer.push_back(0);
    std::vector<Case> cases = {
        {"empty", bytes_of({})},
        {"cut short", bytes_of(bytes(record.begin(), record.end() - 1))},
        {"a byte after its end", bytes_of(longer)},
    };
    for (const NonRegularFile& thing : NonRegularFiles())
        if (std::string(thing.label) == "a folder" || std::string(thing.label) == "a named pipe")
            cases.push_back({thing.label, thing.make});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml.mended", "profiles.xml.mended.damaged"})
            std::filesystem::remove_all(name);
        write_bytes("profiles.xml", mended);
        ASSERT_TRUE(c.make("profiles.xml.mended"));
        user_record.Create();
        ExpectNoWaitOnPipe("profiles.xml.mended", [this] { Open(); });
        CUserProfiles& p = *user_profiles;
        std::vector<std::string> users;
        p.GetUsers(users);
        EXPECT_EQ(users, std::vector<std::string>{"L?e"}) << "the profiles read as they are";
        EXPECT_TRUE(p.TakeMendedNames().empty());
        EXPECT_FALSE(Exists("profiles.xml.mended"));
        EXPECT_TRUE(Exists("profiles.xml.mended.damaged"));
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("could not be read"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("\nprofiles.xml.mended.damaged\n"), std::string::npos) << notices[0];
        user_profiles.Destroy();
    }
}

// A name is held to what the name field makes: UTF-8 text of at most its
// sixteen characters, no control character (C0, DEL, C1), no "|", no line
// separator, no space first, last or after another.  What it does not take
// becomes "?"; nothing usable gives the name a new player starts with.
TEST(ProfileNames, AStoredNameIsHeldToWhatTheNameFieldTakes)
{
    const auto Repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    struct Case {
        const char* what;
        std::string stored;
        std::string held;
    };
    const Case cases[] = {
        {"typed", "Ann Lee", "Ann Lee"},
        {"letters beyond ASCII", "Zo\xc3\xab \xe6\x9d\x8e", "Zo\xc3\xab \xe6\x9d\x8e"},
        {"sixteen characters", std::string(16, 'a'), std::string(16, 'a')},
        {"sixteen of two bytes", Repeat("\xc3\xa9", 16), Repeat("\xc3\xa9", 16)},
        {"seventeen of two bytes", Repeat("\xc3\xa9", 17), Repeat("\xc3\xa9", 16)},
        {"five thousand characters", std::string(5000, 'b'), std::string(16, 'b')},
        {"a C1 control, U+0085", "Ann\xc2\x85", "Ann?"},
        {"DEL", "A\x7f" "b", "A?b"},
        {"a tab", "A\tb", "A?b"},
        {"a line break of the labels", "A|b", "A?b"},
        {"a line separator", "A\xe2\x80\xa8" "b", "A?b"},
        {"a byte that is no UTF-8", "L\xff" "e", "L?e"},
        {"a sequence cut short", "Le\xe6\x9d", "Le?"},
        {"a surrogate", "A\xed\xa0\x80", "A?"},
        {"spaces the field drops", "  Bo   b ", "Bo b"},
        {"nothing", "", "Player"},
        {"only spaces", "   ", "Player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CUserProfiles::RepairName(c.stored), c.held);
        EXPECT_EQ(CUserProfiles::IsTypedName(c.stored), c.stored == c.held);
        EXPECT_TRUE(CUserProfiles::IsTypedName(c.held)) << "held once is held";
    }
}

// The length the profiles hold a name to is the name fields' own, in both
// dialogs that make a player.
TEST(ProfileNames, TheLimitIsTheNameFieldsMaxLength)
{
    std::ifstream in(std::string(VELMO_CONTENT_DIR) + "/Settings/Scenes/Menu/menu.xml");
    const std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t fields = 0;
    for (std::size_t at = layout.find("id=\"ID_USER_NAME\""); at != std::string::npos;
         at = layout.find("id=\"ID_USER_NAME\"", at + 1)) {
        const std::size_t limit = layout.find("max_length=\"", at);
        ASSERT_LT(limit, layout.find('>', at)) << "the field gives its limit";
        EXPECT_EQ(std::stoul(layout.substr(limit + 12)), CUserProfiles::name_max_chars);
        ++fields;
    }
    EXPECT_EQ(fields, 2u) << "the new player's dialog and the first player's";
}

// Names stored that the game could never have made (written by another
// program, or by an earlier build that held nothing to the field's rules)
// are mended as the file is read, each made unique, and the player told.
TEST_F(Profiles, StoredNamesTheFieldCouldNotMakeAreMendedUniqueAndSaid)
{
    {
        CUserProfiles& p = Open();
        for (const std::string& name :
             {std::string("Ann\xc2\x85"), std::string("Ann?"), std::string(5000, 'b'), std::string(16, 'b'),
              std::string("Zoe")})
            p.AddUser(name, false);
        p.SetCurUser("Ann\xc2\x85");
        user_record->_adv_level = 7;
        ASSERT_TRUE(p.SaveCurProfile());
        user_profiles.Destroy();
    }
    user_record.Create();
    CUserProfiles& p = Open();
    std::vector<std::string> names;
    p.GetUsers(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann? 2", "Ann?", std::string(14, 'b') + " 2", std::string(16, 'b'),
                                               "Zoe"}))
        << "a typed name keeps its spelling; a mended one takes a number within the limit";
    EXPECT_EQ(p.GetCurUser(), "Ann? 2") << "the last player's name follows their profile";
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_EQ(user_record->_adv_level, 7u);
    const std::vector<std::string> notices = p.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("2 players' names"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("\"Ann? 2\" and \"" + std::string(14, 'b') + " 2\""), std::string::npos) << notices[0];
    EXPECT_TRUE(Exists("profiles.xml.damaged"));
    user_profiles.Destroy();
}

// The names mended are handed to the high scores with the uuid each
// player's stored progress holds, read in either archive form without
// loading it; once, and only once the game's serialiser is there to read
// it.  A player never played (no uuid stored yet) has no rows to follow.
TEST_F(Profiles, TheMendedNamesCarryThePlayersUuidInBothArchiveForms)
{
    for (const unsigned type : {CUserProfiles::archive_binary, CUserProfiles::archive_xml}) {
        SCOPED_TRACE(type == CUserProfiles::archive_binary ? "binary" : "XML");
        std::filesystem::remove("profiles.xml");
        std::filesystem::remove("profiles.xml.damaged");
        boost::uuids::uuid played;
        {
            user_record.Create();
            CUserProfiles& p = Open({}, {}, type);
            p.AddUser("Never played|", false);
            p.AddUser(std::string("Played\t"), false);
            ASSERT_TRUE(p.SetCurUser("Played\t"));
            played = user_record->_uuid;
            ASSERT_FALSE(played.is_nil());
            ASSERT_TRUE(p.SaveCurProfile());
            user_profiles.Destroy();
        }
        user_record.Create();
        user_profiles.Create(type, "profiles.xml", DataHook(), DataHook());
        EXPECT_TRUE(user_profiles->TakeMendedNames().empty()) << "no serialiser to read the uuid with yet";
        InstallSavedGame(*user_profiles);
        const std::vector<MendedName> names = user_profiles->TakeMendedNames();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].uuid, played);
        EXPECT_EQ(names[0].stored, "Played\t");
        EXPECT_EQ(names[0].mended, "Played?");
        EXPECT_TRUE(user_profiles->TakeMendedNames().empty()) << "handed over once";
        ASSERT_TRUE(user_profiles->SetCurUser("Played?"));
        EXPECT_EQ(user_record->_uuid, played) << "the uuid the progress loads with";
        user_profiles.Destroy();
    }
}

// A profile whose progress does not read: its stored bytes are copied before
// anything may write over them (an earlier copy of the same bytes serves),
// and the player is told once where the copy is.
TEST_F(Profiles, AProfileThatDoesNotLoadIsCopiedAsideAndSaid)
{
    bytes broken;
    ASSERT_NO_FATAL_FAILURE(StoreBrokenProfile({"A"}, broken));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        CUserProfiles& p = Open();
        p.LoadCurProfile();
        ASSERT_TRUE(p.IsCurProfileLoadFailed());
        EXPECT_EQ(read_file("profiles.xml.unread"), broken) << "the stored progress is copied";
        EXPECT_FALSE(Exists("profiles.xml.unread-2")) << "the same bytes are copied once";
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("\"A\" could not be read"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("profiles.xml.unread"), std::string::npos) << notices[0];
        EXPECT_TRUE(p.TakeNotices().empty());
        user_profiles.Destroy();
    }
    CUserProfiles& p = Open();
    p.LoadCurProfile();
    user_record->_adv_level = 3;
    EXPECT_TRUE(p.SaveCurProfile()) << "the player's progress is written";
    EXPECT_NE(p.GetProfileData("A"), std::vector<char>(broken.begin(), broken.end()));
    EXPECT_EQ(read_file("profiles.xml.unread"), broken) << "and the copy stays";
}

// Copies of other bytes beside the file (the progress of another player or
// of an earlier damage) are never written over: the new copy takes the
// first free name after them.
TEST_F(Profiles, AnUnreadProfileIsCopiedBesideEarlierCopiesOfOtherBytes)
{
    bytes broken;
    ASSERT_NO_FATAL_FAILURE(StoreBrokenProfile({"A"}, broken));
    const auto copy_name = [](int n) {
        return std::string("profiles.xml.unread") + (n == 1 ? "" : "-" + std::to_string(n));
    };
    struct Case {
        int earlier; // copies of other bytes already there
        int copy;    // the number of the copy made
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 4}}) {
        SCOPED_TRACE(std::to_string(c.earlier) + " earlier copies");
        for (int n = 1; n <= 5; ++n)
            std::filesystem::remove(copy_name(n));
        for (int n = 1; n <= c.earlier; ++n)
            write_bytes(copy_name(n), to_bytes("other progress " + std::to_string(n)));
        CUserProfiles& p = Open();
        p.LoadCurProfile();
        ASSERT_TRUE(p.IsCurProfileLoadFailed());
        for (int n = 1; n <= c.earlier; ++n)
            EXPECT_EQ(read_file(copy_name(n)), to_bytes("other progress " + std::to_string(n))) << copy_name(n);
        EXPECT_EQ(read_file(copy_name(c.copy)), broken) << copy_name(c.copy);
        EXPECT_FALSE(Exists(copy_name(c.copy + 1)));
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        // The path stands on a line of its own: the copy named is this one,
        // not an earlier one whose name begins the same.
        const std::string name = copy_name(c.copy);
        std::istringstream lines(notices[0]);
        bool named = false;
        for (std::string line; std::getline(lines, line);) {
            const bool ends_with_name =
                line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
            const std::size_t before = line.size() - name.size();
            named = named || (ends_with_name && (before == 0 || line[before - 1] == '/'));
        }
        EXPECT_TRUE(named) << notices[0];
        user_profiles.Destroy();
    }
}

// A whole file the game may not read is no damage: it stays where and as it
// is, the player is told, and nothing is saved over it.
TEST_F(Profiles, AFileThatMayNotBeReadIsLeftAsItIs)
{
    {
        CUserProfiles& p = Open();
        p.AddUser("A", true);
        user_profiles.Destroy();
    }
    const bytes stored = read_file("profiles.xml");
    ASSERT_EQ(::chmod("profiles.xml", 0), 0);
    // Root may read any file: the game is run by a thread without that power.
    RunWithoutFileOverride([this] {
        ASSERT_NE(::access("profiles.xml", R_OK), 0) << "the file is not readable here";
        CUserProfiles& p = Open();
        EXPECT_FALSE(p.CanSave());
        EXPECT_FALSE(Exists("profiles.xml.damaged")) << "an intact file is not set aside";
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("no permission"), std::string::npos) << notices[0];
        EXPECT_TRUE(p.AddUser("B", false));
        EXPECT_FALSE(p.Save());
    });
    ::chmod("profiles.xml", 0644);
    EXPECT_EQ(read_file("profiles.xml"), stored) << "nothing was written over it";
}

TEST_F(Profiles, AZeroUuidIsRenewedAndStored)
{
    CUserProfiles& p = Open();
    p.AddUser("A", false);
    ASSERT_TRUE(p.SetCurUser("A"));
    EXPECT_FALSE(user_record->_uuid.is_nil()) << "the new-player state was saved with a zero uuid";
    const boost::uuids::uuid first = user_record->_uuid;
    p.SaveCurProfile();
    user_record->_uuid = boost::uuids::uuid{};
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_EQ(user_record->_uuid, first);
}

TEST_F(Profiles, ARecordOfVersion98OpensTheFirstEpochAsShown)
{
    user_record->_was_adv_first_epoch_opened = false;
    user_record->_adv_level = 4;
    std::string bytes = Snapshot();
    ASSERT_EQ(static_cast<unsigned char>(bytes[6]), 99u) << "the player record's class version";
    // The record's last item is the flag; the chips record's class
    // information and count follow it.
    std::string chips_info("\0\x64\0\0\0\x03\0\0\0\0\0\0\0", 13);
    const std::size_t chips = bytes.find(chips_info);
    ASSERT_NE(chips, std::string::npos);
    std::string old = bytes.substr(0, chips - 1) + bytes.substr(chips);
    Put(old, 6, 98);

    CUserProfiles& p = Open();
    p.AddUser("A", false);
    p.SetCurUser("A");
    user_record->_adv_level = 1;
    std::istringstream in(old);
    std::vector<char> data(old.begin(), old.end());
    const_cast<std::vector<char>&>(p.GetProfileData("A")) = data;
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_TRUE(user_record->_was_adv_first_epoch_opened);
    EXPECT_EQ(user_record->_adv_level, 4u);
}

TEST_F(Profiles, ChipCountsAreStoredAndTheOldFormStillReads)
{
    auto& balls = chips_depot->GetBallsToRestore();
    for (std::size_t i = 0; i < balls.size(); ++i)
        balls[i].adv_use_count = static_cast<int>(10 + i);
    chips_depot->GetBonusBallsToRestore()[0].bt_use_count = 77;
    chips_depot->SetLastUsedBonus(21);
    const std::string stored = Snapshot();

    // The form without counts: the chips record at version 99, no counts.
    std::string chips_info("\0\x64\0\0\0\x03\0\0\0\0\0\0\0", 13);
    const std::size_t chips = stored.find(chips_info);
    ASSERT_NE(chips, std::string::npos);
    const std::size_t item = 22;
    const std::size_t items = chips + 13 + 5;  // the chip records' class information
    std::string old = stored.substr(0, chips + 5) + stored.substr(chips + 13, 5 + 3 * item) +
                      stored.substr(items + 3 * item + 8);
    Put(old, chips + 1, 99);

    struct Case {
        const char* what;
        std::string data;
        const char* balls;
    } cases[] = {
        {"counted, same list", stored, game_balls},
        {"old form, same list", old, game_balls},
        {"counted, a ball removed since", stored,
         R"(<Balls><Ball type="1" available="1"/><Ball type="2" available="1"/>
            <BonusBall type="21" available="1"/></Balls>)"},
        {"counted, a ball added since", stored,
         R"(<Balls><Ball type="1" available="1"/><Ball type="2" available="1"/><Ball type="3" available="1"/>
            <Ball type="4" available="1"/><BonusBall type="21" available="1"/></Balls>)"},
    };
    for (const Case& c : cases) {
        chips_depot.Create(Root(c.balls));
        user_profiles.Destroy();
        CUserProfiles& p = Open();
        p.AddUser("A", false);
        p.SetCurUser("A");
        const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(c.data.begin(), c.data.end());
        ASSERT_TRUE(p.LoadCurProfile()) << c.what;
        const auto& loaded = chips_depot->GetBalls();
        for (std::size_t i = 0; i < std::min<std::size_t>(loaded.size(), 3); ++i)
            EXPECT_EQ(loaded[i].adv_use_count, static_cast<int>(10 + i)) << c.what;
        if (loaded.size() > 3) {
            EXPECT_EQ(loaded[3].adv_use_count, 0) << c.what;
        }
        EXPECT_EQ(chips_depot->GetBonusBalls()[0].bt_use_count, 77) << c.what;
        EXPECT_EQ(chips_depot->GetLastUsedBonus(), 21) << c.what;
    }
}

// The number of log records holding `part`.
std::size_t CountLines(const CaptureLog& log, const std::string& part)
{
    return static_cast<std::size_t>(std::count_if(log.Entries().begin(), log.Entries().end(), [&part](const auto& e) {
        return e.text.find(part) != std::string::npos;
    }));
}

// A file that can neither be opened nor made: the game goes on with no
// profiles, says once that progress cannot be saved, and writes nothing.
TEST_F(Profiles, AFileThatCannotBeOpenedLetsTheGameGoOnWithoutSaving)
{
    WriteFile("plain", "a file, not a folder");
    struct Case {
        const char* what;
        std::string path;
        std::function<bool(const std::string&)> make;
    };
    std::vector<Case> cases = {{"a path through a file", "plain/profiles.xml", [](const std::string&) { return true; }}};
    for (const NonRegularFile& thing : NonRegularFiles())
        if (std::string(thing.label).find("link") != std::string::npos)
            cases.push_back({thing.label, "profiles.xml", thing.make});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("profiles.xml");
        ASSERT_TRUE(c.make(c.path));
        log_.Clear();
        user_profiles.Create(0u, c.path, DataHook(), DataHook());
        CUserProfiles& p = *user_profiles;
        InstallSavedGame(p);
        EXPECT_FALSE(p.CanSave());
        std::vector<std::string> names;
        p.GetUsers(names);
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(p.AddUser("A", false));
        EXPECT_TRUE(p.SetCurUser("A")) << "the player plays on as a new player";
        EXPECT_FALSE(p.SaveCurProfile());
        EXPECT_FALSE(p.AddUser("B", true));
        EXPECT_EQ(CountLines(log_, "CUserProfiles: can not open user profiles file: " + c.path), 1u) << log_.Dump();
        EXPECT_TRUE(log_.Contains("progress cannot be saved")) << log_.Dump();
        user_profiles.Destroy();
        if (c.path == "profiles.xml") {
            EXPECT_TRUE(std::filesystem::is_symlink("profiles.xml")) << "the link stays as it was";
        }
    }
}

// A folder or a pipe named profiles.xml is a damaged file: set aside at
// once (a pipe never waits for a writer), and the new file is written.
TEST_F(Profiles, AFileThatIsNoRegularFileIsSetAside)
{
    for (const NonRegularFile& thing : NonRegularFiles()) {
        const std::string label = thing.label;
        if (label != "a folder" && label != "a named pipe")
            continue;
        SCOPED_TRACE(label);
        std::filesystem::remove_all("profiles.xml");
        std::filesystem::remove_all("profiles.xml.damaged");
        ASSERT_TRUE(thing.make("profiles.xml"));
        log_.Clear();
        ExpectNoWaitOnPipe("profiles.xml", [this] { Open(); });
        CUserProfiles& p = *user_profiles;
        EXPECT_TRUE(p.CanSave());
        EXPECT_TRUE(log_.Contains("set aside as profiles.xml.damaged")) << log_.Dump();
        EXPECT_EQ(std::filesystem::is_directory("profiles.xml.damaged"), label == "a folder");
        EXPECT_TRUE(p.AddUser("A", true));
        EXPECT_TRUE(std::filesystem::is_regular_file("profiles.xml"));
        user_profiles.Destroy();
    }
}

// The profiles file is a link the player made (to a folder kept in sync,
// say): it stays a link, and the saves go whole to the file it names, in
// that file's folder.  Relative or absolute, through a second link, or to a
// file the first save makes.
TEST_F(Profiles, AFileThatIsALinkStaysOneAndTheSavesGoWhereItLeads)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::string link; // what "profiles.xml" names
        const char* second; // a link between, or none
        bool made;          // the file is there before the game
    };
    const std::string target = "kept/players.dat";
    const Case cases[] = {
        {"relative", target, nullptr, true},
        {"absolute", (fs::current_path() / target).string(), nullptr, true},
        {"through a second link", "second.lnk", "kept/players.dat", true},
        {"to a file not made yet", target, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml", "second.lnk", "kept"})
            fs::remove_all(name);
        fs::create_directory("kept");
        if (c.made) {
            CUserProfiles first(0u, target, {}, {});
            ASSERT_TRUE(first.AddUser("Ann", true));
        }
        if (c.second != nullptr)
            fs::create_symlink(c.second, "second.lnk");
        fs::create_symlink(c.link, "profiles.xml");
        {
            CUserProfiles& p = Open();
            std::vector<std::string> names;
            p.GetUsers(names);
            EXPECT_EQ(names.size(), c.made ? 1u : 0u) << "read through the link";
            EXPECT_TRUE(p.AddUser("Bo", true));
            EXPECT_TRUE(p.TakeNotices().empty());
            user_profiles.Destroy();
        }
        EXPECT_TRUE(fs::is_symlink("profiles.xml")) << "the link stays";
        std::error_code no_link;
        EXPECT_EQ(fs::read_symlink("profiles.xml", no_link).string(), c.link);
        EXPECT_FALSE(Exists("profiles.xml.tmp"));
        EXPECT_FALSE(Exists("kept/players.dat.tmp"));
        CUserProfiles written(0u, target, {}, {});
        std::vector<std::string> names;
        written.GetUsers(names);
        EXPECT_EQ(names, c.made ? (std::vector<std::string>{"Ann", "Bo"}) : std::vector<std::string>{"Bo"})
            << "the file the link names holds the save";
    }
}

// The file goes through the writer given (the fuzz targets write without
// flushing to the disk); without one it is written whole and flushed.
TEST_F(Profiles, TheFileGoesThroughTheWriterGiven)
{
    std::vector<std::string> written;
    auto writer = [&written](const std::string& path, const void* data, std::size_t size) {
        written.push_back(path + ":" + std::string(static_cast<const char*>(data), size));
        return true;
    };
    {
        CUserProfiles p(0u, "profiles.xml", {}, {}, writer);
        ASSERT_TRUE(p.AddUser("Ann", true));
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("profiles.xml:", 0), 0u);
    EXPECT_NE(written[0].find("Ann"), std::string::npos);
    EXPECT_EQ(read_file("profiles.xml").size(), 0u) << "the disk file stays as it was made";
}

} // namespace
} // namespace velmo::test
