// High scores: the default load with names through the locale, insertion in
// each table kind, the blitz cut, the tourney standings, the scrambled round
// trip, bad uuids, damaged files (unreadable, no regular file, rows the
// reader skips, no room to set them aside), the automatic tables of a first
// start, failed writes and the writer of the file.
#include "../user_files_fixture.h"
#include "user/progress_links.h"

#include "non_regular_files.h"

#include "fake_resources.h"
#include "resources/caches/impl/font_cache_impl.h"
#include "resources/caches/impl/locale_cache_impl.h"
#include "resources/caches/impl/xml_cache_impl.h"

#include <boost/uuid/uuid_io.hpp>

#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {
namespace {

const char* const defaults = R"(<?xml version="1.0"?>
<Hiscores>
    <Adventure>
        <Level id="1" name="hs_anna" time="50" uuid="11111111-1111-1111-1111-111111111111"/>
        <Level id="2" name="Bo" time="70" uuid="{22222222-2222-2222-2222-222222222222}"/>
    </Adventure>
    <Tourney>
        <Level id="1">
            <User name="hs_anna" time="90" uuid="11111111111111111111111111111111"/>
            <User name="" time="10" uuid="00000000-0000-0000-0000-000000000000"/>
        </Level>
    </Tourney>
    <Blitz>
        <Difficulty id="1">
            <User name="Bo" score="5" n_wins="2" uuid="22222222-2222-2222-2222-222222222222"/>
            <User name="hs_anna" score="9" n_wins="3" uuid="AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"/>
        </Difficulty>
    </Blitz>
</Hiscores>)";

class Hiscores : public UserFilesFixture {
protected:
    void SetUp() override
    {
        UserFilesFixture::SetUp();
        WriteFile("Settings/hiscores.xml", defaults);
    }

    CHiscores& Make(DataHook save = {}, DataHook load = {})
    {
        const std::map<std::string, std::string> strings = {{"hs_anna", "Anna"}};
        auto names = [strings](const std::string& alias) {
            const auto found = strings.find(alias);
            return found != strings.end() ? found->second : std::string();
        };
        hiscores_depot.Create(save, load, names, "hiscores.xml");
        return *hiscores_depot;
    }

    // The profiles and the high scores, in either order a start may read
    // them.
    void OpenBoth(bool profiles_first);
};

TEST_F(Hiscores, DefaultLoadMapsNamesSortsAndMarksChanged)
{
    CHiscores& h = Make();
    ASSERT_EQ(h.GetAdventureTable().size(), 5u) << "one row per level of the campaign";
    EXPECT_EQ(h.GetAdventureRecord(1).name, "Anna");
    EXPECT_EQ(h.GetAdventureRecord(2).name, "Bo") << "a name that is no alias stays";
    EXPECT_EQ(boost::uuids::to_string(h.GetAdventureRecord(2).uuid), "22222222-2222-2222-2222-222222222222");
    EXPECT_TRUE(h.GetAdventureRecord(3).name.empty());
    EXPECT_EQ(h.GetAdventureRecord(0).time, -1.0f);
    EXPECT_EQ(h.GetAdventureRecord(6).time, -1.0f);
    const CHiscores::TimeTable& t = h.GetTourneyTable(1);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].time, 10.0f) << "a default table is sorted by time";
    EXPECT_EQ(t[1].name, "Anna");
    const CHiscores::BlitzTable& b = h.GetBlitzTable(1);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].name, "Anna") << "sorted by wins";
    EXPECT_EQ(boost::uuids::to_string(b[0].uuid), "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa");
    EXPECT_TRUE(h.IsChanged()) << log_.Dump();
}

// The names the game passes come from the locale's strings.
TEST_F(Hiscores, DefaultNamesComeFromTheLocaleCache)
{
    WriteFile("fonts.xml", "<?xml version=\"1.0\"?><ResourceScript/>");
    WriteFile("locale.xml", R"(<?xml version="1.0"?><ResourceScript>
        <Locale language="de"><Strings><String alias="hs_anna">Anke</String></Strings></Locale>
        <Locale language="en"><Strings><String alias="hs_anna">Anna Lind</String>
            <String alias="Bo"></String></Strings></Locale></ResourceScript>)");
    resources_impl::CXmlCache xml(false);
    OnePictureTextures textures(16, 16);
    DefaultRenderStates states;
    resources_impl::CFontCache fonts(core::static_interface<IXmlCache>(&xml),
                                     core::static_interface<ITextureCache>(&textures), "fonts.xml", false);
    resources_impl::CLocaleCache locale(core::static_interface<IXmlCache>(&xml),
                                        core::static_interface<IRenderStateCache>(&states),
                                        core::static_interface<IFontCache>(&fonts), "locale.xml", "en");
    rm_locale_cache = core::static_interface<ILocaleCache>(&locale);
    hiscores_depot.Create(DataHook(), DataHook(), LocaleNames(), "hiscores.xml");
    rm_locale_cache = {};
    const CHiscores& h = *hiscores_depot;
    EXPECT_EQ(h.GetAdventureRecord(1).name, "Anna Lind");
    EXPECT_EQ(h.GetAdventureRecord(2).name, "Bo") << "an empty text keeps the name";
    EXPECT_EQ(h.GetTourneyTable(1)[1].name, "Anna Lind");
    EXPECT_EQ(h.GetBlitzTable(1)[0].name, "Anna Lind");
    EXPECT_EQ(h.GetBlitzTable(1)[1].name, "Bo");

    // Without a locale cache the names stay.
    hiscores_depot.Destroy();
    std::filesystem::remove("hiscores.xml");
    hiscores_depot.Create(DataHook(), DataHook(), LocaleNames(), "hiscores.xml");
    EXPECT_EQ(hiscores_depot->GetAdventureRecord(1).name, "hs_anna");
}

TEST_F(Hiscores, MissingDefaultsWithoutTourneyBuildTheAutomaticTables)
{
    std::filesystem::remove("Settings/hiscores.xml");
    CHiscores& h = Make();
    EXPECT_EQ(h.GetAdventureTable().size(), 5u);
    ASSERT_EQ(tourney_depot->GetLevelCount(), 3u);
    EXPECT_EQ(h.GetTourneyTables().size(), 3u);
    EXPECT_EQ(h.GetTourneyTable(2).size(), 3u);
}

// The tourney settings name their automatic players; those names are shown
// as they are and never looked up as locale aliases (a missing alias would
// log a line and give the locale's default text), whether the defaults file
// has no tourney tables or is missing.
TEST_F(Hiscores, AutomaticTourneyPlayersKeepTheirNames)
{
    CreateTourneyDepot(Element(R"(<GameSettings><Tourney><Levels>
        <Level button_id="T1" level="1" gold_time="60" silver_time="90" bronze_time="120"/>
    </Levels><AutoHiscores results_per_level="2"><Item player="Elin" gold="1"/>
    </AutoHiscores></Tourney></GameSettings>)",
                               "Tourney"));
    for (const bool with_defaults : {true, false}) {
        SCOPED_TRACE(with_defaults ? "defaults without tourney tables" : "no defaults file");
        if (with_defaults)
            WriteFile("Settings/hiscores.xml", R"(<Hiscores><Adventure>
                <Level id="1" name="hs_anna" time="50" uuid="11111111-1111-1111-1111-111111111111"/>
                </Adventure></Hiscores>)");
        else
            std::filesystem::remove("Settings/hiscores.xml");
        std::filesystem::remove("hiscores.xml");
        std::vector<std::string> asked;
        hiscores_depot.Create(DataHook(), DataHook(),
                              [&asked](const std::string& alias) {
                                  asked.push_back(alias);
                                  return std::string("???");
                              },
                              "hiscores.xml");
        std::vector<std::string> names;
        for (const CHiscores::TimeRecord& row : hiscores_depot->GetTourneyTable(1))
            if (!row.name.empty())
                names.push_back(row.name);
        EXPECT_EQ(names, std::vector<std::string>{"Elin"}) << "the gold of the only level";
        EXPECT_EQ(asked, with_defaults ? std::vector<std::string>{"hs_anna"} : std::vector<std::string>{})
            << "only the defaults file's names are aliases";
        hiscores_depot.Destroy();
    }
}

TEST_F(Hiscores, AdventureKeepsTheBestTime)
{
    BePlayer("Eve", 0x42);
    CHiscores& h = Make();
    struct Case {
        std::uint64_t level;
        float time;
        float stored;
        const char* name;
    } cases[] = {{5, 80, 80, "Eve"}, {5, 90, 80, "Eve"}, {5, 70, 70, "Eve"}, {1, 60, 50, "Anna"},
                 {1, 40, 40, "Eve"}, {6, 1, -1, ""}};
    for (const Case& c : cases) {
        h.SetAdventureTime(c.level, c.time);
        EXPECT_EQ(h.GetAdventureRecord(c.level).time, c.stored) << c.level << " " << c.time;
        EXPECT_EQ(h.GetAdventureRecord(c.level).name, c.name) << c.level << " " << c.time;
    }
    EXPECT_TRUE(h.IsCurUser(h.GetAdventureRecord(1)));
}

TEST_F(Hiscores, TourneyBooksOnlyImprovementsBeforeEqualTimes)
{
    BePlayer("Eve", 0x42);
    CHiscores& h = Make();
    h.SetTourneyTime(7, 1.0f);
    EXPECT_TRUE(h.GetTourneyTable(7).empty()) << "a level the tourney does not offer";
    h.SetTourneyTime(1, 90.0f);
    ASSERT_EQ(h.GetTourneyTable(1).size(), 3u);
    EXPECT_EQ(h.FindCurUserInTourney(h.GetTourneyTable(1)), 1) << "lands before the equal time";
    h.SetTourneyTime(1, 95.0f);
    h.SetTourneyTime(1, 90.0f);
    EXPECT_EQ(h.GetTourneyTable(1).size(), 3u) << "an equal or worse time changes nothing";
    h.SetTourneyTime(1, 5.0f);
    ASSERT_EQ(h.GetTourneyTable(1).size(), 3u) << "the old row goes";
    EXPECT_EQ(h.FindCurUserInTourney(h.GetTourneyTable(1)), 0);
}

TEST_F(Hiscores, BlitzInsertionAndTheCut)
{
    BePlayer("Eve", 0x42);
    CHiscores& h = Make();
    EXPECT_EQ(h.GetBlitzPlace(1, 9, 0), 0);
    EXPECT_EQ(h.GetBlitzPlace(1, 2, 5), 1) << "an equal result goes before the older row";
    h.AddBlitzResult(1, 2, 5);
    EXPECT_EQ(h.FindCurUserInBlitz(h.GetBlitzTable(1)), 1);
    h.AddBlitzResult(4, 1, 1);
    EXPECT_TRUE(h.GetBlitzTable(4).empty()) << "only difficulties 1 to 3";

    CHiscores::BlitzTable full(CHiscores::max_blitz_rows);
    for (auto& row : full)
        row.wins = 10;
    EXPECT_EQ(h.AddBlitzRecord(full, 1, 0), -1);
    EXPECT_EQ(full.size(), CHiscores::max_blitz_rows);
    EXPECT_EQ(h.AddBlitzRecord(full, 11, 0), 0);
    EXPECT_EQ(full.size(), CHiscores::max_blitz_rows);
    for (int i = 0; i < 600; ++i)
        h.AddBlitzResult(2, static_cast<std::uint64_t>(i), i);
    EXPECT_EQ(h.GetBlitzTable(2).size(), CHiscores::max_blitz_rows);
    EXPECT_EQ(h.GetBlitzTable(2).front().wins, 599u);
}

// The open tables book what the player record reports (a finished blitz
// run here) until they are closed.
TEST_F(Hiscores, TheOpenTablesBookThePlayersResults)
{
    BePlayer("Eve", 0x42);
    CHiscores& h = Make();
    EXPECT_EQ(progress_links.hiscores, &h);
    user_record->SetBlitzDifficulty(1);
    user_record->StartBlitz(false, 1);
    user_record->_blz_records[1].n_wins = 3;
    user_record->FinishBlitz(1);
    const std::int64_t row = h.FindCurUserInBlitz(h.GetBlitzTable(1));
    ASSERT_GE(row, 0) << "the run is in the table";
    EXPECT_EQ(h.GetBlitzTable(1)[static_cast<std::size_t>(row)].wins, 3u);
    hiscores_depot.Destroy();
    EXPECT_EQ(progress_links.hiscores, nullptr) << "closed tables book nothing";
}

TEST_F(Hiscores, StandingsCountAnHourForALevelNotPlayed)
{
    std::filesystem::remove("Settings/hiscores.xml");
    WriteFile("hiscores.xml", R"(<Hiscores><Tourney>
        <Level id="1"><User name="A" time="50" uuid="01010101-0101-0101-0101-010101010101"/>
                      <User name="B" time="55" uuid="02020202-0202-0202-0202-020202020202"/></Level>
        <Level id="2"><User name="B" time="40" uuid="02020202-0202-0202-0202-020202020202"/>
                      <User name="" time="41" uuid="00000000-0000-0000-0000-000000000000"/></Level>
        <Level id="3"><User name="C" time="100" uuid="03030303-0303-0303-0303-030303030303"/>
                      <User name="A" time="99" uuid="01010101-0101-0101-0101-010101010101"/></Level>
    </Tourney></Hiscores>)");
    CHiscores& h = Make();
    std::vector<TourneyStandingData> s;
    h.GetTourneyStandings(s);
    ASSERT_EQ(s.size(), 3u) << "empty names are no players";
    EXPECT_EQ(s[0].name, "A");  // gold 2 (50 on 1, 99 on 3)
    EXPECT_EQ(s[0].gold, 2);
    EXPECT_FLOAT_EQ(s[0].total_time, 50 + 99 + 3600);
    EXPECT_EQ(s[1].name, "B");  // gold 1, silver 1 (40 on 2)
    EXPECT_EQ(s[1].silver, 1);
    EXPECT_EQ(s[2].name, "C");
    EXPECT_FLOAT_EQ(s[2].total_time, 100 + 2 * 3600);
}

TEST_F(Hiscores, ScrambledRoundTripAndTheFileForm)
{
    const DataHook hook = MakeScrambleHook(ScrambleKey());
    BePlayer("Eve", 0x42);
    {
        CHiscores& h = Make(hook, hook);
        h.AddBlitzResult(3, 7, 700);
        h.SetAdventureTime(4, 33.5f);
        EXPECT_TRUE(h.Save());
        EXPECT_FALSE(h.IsChanged());
    }
    const std::string stored = ReadText("hiscores.xml");
    EXPECT_EQ(stored.find("Hiscores"), std::string::npos) << "the file is scrambled";
    std::string plain = stored;
    hook(reinterpret_cast<unsigned char*>(plain.data()), plain.size());
    EXPECT_NE(plain.find(R"(<Level id="4" name="Eve" time="33.500000" uuid="42424242-4242-4242-4242-424242424242" />)"),
              std::string::npos)
        << plain;
    EXPECT_NE(plain.find(R"(name="Eve" score="700" n_wins="7")"), std::string::npos);

    CHiscores& again = Make(hook, hook);
    EXPECT_FALSE(again.IsChanged()) << "read from the save folder, not the defaults";
    EXPECT_EQ(again.GetAdventureRecord(4).time, 33.5f);
    EXPECT_EQ(again.FindCurUserInBlitz(again.GetBlitzTable(3)), 0);
    EXPECT_EQ(again.GetAdventureRecord(1).name, "Anna");
}

TEST_F(Hiscores, BadUuidGetsAFreshOneAndIsLogged)
{
    std::filesystem::remove("Settings/hiscores.xml");
    WriteFile("hiscores.xml", R"(<Hiscores><Adventure>
        <Level id="1" name="A" time="5" uuid="not-a-uuid"/>
        <Level id="2" name="B" time="6"/>
        <Level id="3" name="" time="-1"/>
    </Adventure></Hiscores>)");
    CHiscores& h = Make();
    EXPECT_FALSE(h.GetAdventureRecord(1).uuid.is_nil());
    EXPECT_FALSE(h.GetAdventureRecord(2).uuid.is_nil());
    EXPECT_NE(h.GetAdventureRecord(1).uuid, h.GetAdventureRecord(2).uuid);
    EXPECT_TRUE(h.GetAdventureRecord(3).uuid.is_nil()) << "an empty row keeps the zero uuid";
    EXPECT_EQ(h.GetAdventureRecord(2).time, 6.0f) << "the row itself stays";
    EXPECT_TRUE(log_.Contains("bad uuid \"not-a-uuid\""));
}

TEST_F(Hiscores, DamagedFilesAreSetAsideAndTheDefaultsServe)
{
    const std::string good = R"(<Hiscores><Adventure><Level id="1" name="Z" time="1" uuid="01010101-0101-0101-0101-010101010101"/></Adventure></Hiscores>)";
    const std::string cases[] = {good.substr(0, good.size() / 2), "", "<Other/>", std::string("\0\1\2", 3)};
    std::string flipped = good;
    flipped[1] ^= 0x40;
    for (const std::string& text : {cases[0], cases[1], cases[2], cases[3], flipped}) {
        std::filesystem::remove("hiscores.xml.damaged");
        WriteFile("hiscores.xml", text);
        CHiscores& h = Make();
        EXPECT_EQ(h.GetAdventureRecord(1).name, "Anna") << "defaults for: " << text;
        EXPECT_TRUE(h.IsChanged());
        const std::vector<std::string> notices = h.TakeNotices();
        if (!text.empty()) {
            EXPECT_EQ(ReadText("hiscores.xml.damaged"), text) << "the damaged copy is kept";
            EXPECT_FALSE(Exists("hiscores.xml"));
            // The player is told where, the path on a line of its own.
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find("high scores was damaged"), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find("\nhiscores.xml.damaged\n"), std::string::npos) << notices[0];
            EXPECT_TRUE(h.TakeNotices().empty()) << "told once";
        } else {
            EXPECT_TRUE(notices.empty()) << "an empty file is no damage";
        }
        hiscores_depot.Destroy();
        EXPECT_TRUE(Exists("hiscores.xml")) << "the destructor writes the changed tables";
    }
}

TEST_F(Hiscores, FailedWriteIsReportedAndStaysChanged)
{
    hiscores_depot.Create(DataHook(), DataHook(), CHiscores::NameLookup(), "missing/hiscores.xml");
    CHiscores& h = *hiscores_depot;
    EXPECT_FALSE(h.Save()) << "its folder does not exist";
    EXPECT_TRUE(h.IsChanged());
    EXPECT_TRUE(log_.Contains("CHiscores: failed to write"));
    std::filesystem::create_directory("missing");
    EXPECT_TRUE(h.Save());
    EXPECT_FALSE(h.IsChanged());
    EXPECT_TRUE(Exists("missing/hiscores.xml"));
}

// The tables of a default load are sorted; the automatic tables are taken
// as the tourney depot makes them, and a level whose file cannot be read
// gets no rows made up from a play time of 0 (said once).
TEST_F(Hiscores, AFirstStartWithoutLevelFilesMakesNoRowsUp)
{
    CreateTourneyDepot(Element(R"(<GameSettings><Tourney><Levels>
        <Level button_id="T1" level="1" gold_time="60" silver_time="90" bronze_time="120"/>
        <Level button_id="T2" level="2" gold_time="30" silver_time="45" bronze_time="60"/>
        <Level button_id="T3" level="3" gold_time="100" silver_time="150" bronze_time="200"/>
    </Levels><AutoHiscores results_per_level="5"/></Tourney></GameSettings>)",
                               "Tourney"));
    // Level 1 is quicker to play through than its bronze time: its lower
    // places run downwards, as the depot builds them.
    WriteFile("Settings/Scenes/Game/Levels/level_1.xml", R"(<Level><Settings play_time="60"/></Level>)");
    WriteFile("Settings/Scenes/Game/Levels/level_2.xml", "<Level><Settings play_time=\"");
    WriteFile("Settings/hiscores.xml", R"(<Hiscores><Adventure/></Hiscores>)");
    CHiscores& h = Make();
    auto times = [&h](std::int64_t level) {
        std::vector<float> out;
        for (const CHiscores::TimeRecord& row : h.GetTourneyTable(level))
            out.push_back(row.time);
        return out;
    };
    struct Case {
        std::int64_t level;
        std::vector<float> times;
        const char* what;
    };
    const Case cases[] = {{1, {59.9f, 89.9f, 119.9f, 100.0f, 80.0f}, "a level file"},
                          {2, {29.9f, 44.9f, 59.9f}, "a damaged level file"},
                          {3, {99.9f, 149.9f, 199.9f}, "no level file"}};
    for (const Case& c : cases) {
        const std::vector<float> actual = times(c.level);
        ASSERT_EQ(actual.size(), c.times.size()) << c.what;
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], c.times[i], 1e-3f) << c.what << ", row " << i;
    }
    EXPECT_TRUE(reports_.Contains("the files of 2 tourney levels (the first level 2) cannot be read"))
        << reports_.Dump();
    EXPECT_TRUE(h.IsChanged());
}

// A save-folder file that cannot be read (a folder, a pipe) is set aside
// like a damaged one before the defaults are written; a pipe is never
// waited on.
TEST_F(Hiscores, AFileThatIsNoRegularFileIsSetAside)
{
    for (const NonRegularFile& thing : NonRegularFiles()) {
        const std::string label = thing.label;
        if (label != "a folder" && label != "a named pipe")
            continue;
        SCOPED_TRACE(label);
        std::filesystem::remove_all("hiscores.xml");
        std::filesystem::remove_all("hiscores.xml.damaged");
        ASSERT_TRUE(thing.make("hiscores.xml"));
        ExpectNoWaitOnPipe("hiscores.xml", [this] { Make(); });
        EXPECT_EQ(hiscores_depot->GetAdventureRecord(1).name, "Anna");
        EXPECT_TRUE(log_.Contains("set aside as \"hiscores.xml.damaged\"")) << log_.Dump();
        EXPECT_EQ(std::filesystem::is_directory("hiscores.xml.damaged"), label == "a folder");
        hiscores_depot.Destroy();
        EXPECT_TRUE(std::filesystem::is_regular_file("hiscores.xml"));
    }
}

// With no free name left to set a damaged file aside, it is kept: never
// written over, and the log says so.
TEST_F(Hiscores, AFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    WriteFile("hiscores.xml.damaged", "older");
    for (int copy = 2; copy <= 100; ++copy)
        WriteFile("hiscores.xml.damaged-" + std::to_string(copy), "older");
    const std::string damaged = "<Hiscores><Adventure><Level";
    WriteFile("hiscores.xml", damaged);
    CHiscores& h = Make();
    EXPECT_EQ(h.GetAdventureRecord(1).name, "Anna") << "the defaults serve the run";
    EXPECT_TRUE(log_.Contains("could not be set aside and is kept")) << log_.Dump();
    EXPECT_FALSE(log_.Contains("set aside as \"\"")) << log_.Dump();
    const std::vector<std::string> notices = h.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\nhiscores.xml\n"), std::string::npos) << "where it is left: " << notices[0];
    EXPECT_NE(notices[0].find("not saved this time"), std::string::npos) << notices[0];
    h.SetAdventureTime(3, 10.0f);
    EXPECT_FALSE(h.Save());
    hiscores_depot.Destroy();
    EXPECT_EQ(ReadText("hiscores.xml"), damaged);
}

// Elements the reader cannot take in a well-formed file (a flipped bit in a
// name) are reported; the file is set aside so that the next save cannot
// lose them, and the rows that did read serve.
TEST_F(Hiscores, ElementsTheReaderSkipsAreReportedAndKept)
{
    const std::string good = R"(<Hiscores><Tourney><Level id="1">
        <User name="A" time="50" uuid="01010101-0101-0101-0101-010101010101"/>
        <User name="B" time="70" uuid="02020202-0202-0202-0202-020202020202"/>
    </Level></Tourney></Hiscores>)";
    struct Case {
        const char* what;
        std::string from, to;
        std::size_t rows;
    };
    const Case cases[] = {{"a row", "<User name=\"B\"", "<Tser name=\"B\"", 1},
                          {"a section", "<Tourney>", "<Tourner>", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("hiscores.xml.damaged");
        std::string text = good;
        text.replace(text.find(c.from), c.from.size(), c.to);
        if (c.to == "<Tourner>")
            text.replace(text.find("</Tourney>"), 10, "</Tourner>");
        WriteFile("hiscores.xml", text);
        log_.Clear();
        CHiscores& h = Make();
        std::size_t named = 0;
        for (const CHiscores::TimeRecord& row : h.GetTourneyTable(1))
            named += row.name == "A" || row.name == "B" ? 1 : 0;
        EXPECT_EQ(named, c.rows);
        EXPECT_TRUE(log_.Contains("has 1 elements the high scores cannot read")) << log_.Dump();
        EXPECT_EQ(ReadText("hiscores.xml.damaged"), text) << "the file as it was is kept";
        EXPECT_TRUE(h.IsChanged()) << "the rows read are written in its place";
        const std::vector<std::string> notices = h.TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("\nhiscores.xml.damaged\nThe game keeps the scores that could be read."),
                  std::string::npos)
            << notices[0];
        hiscores_depot.Destroy();
        EXPECT_EQ(ReadText("hiscores.xml").find("name=\"A\"") != std::string::npos, c.rows == 1);
    }
}

// The players of the mended names: each books a row in every table under
// the name as stored, with a uuid of its own byte.
struct StoredPlayer {
    std::string name;
    unsigned char uuid_byte;
    std::uint64_t level;
};

boost::uuids::uuid UuidOf(unsigned char byte)
{
    boost::uuids::uuid uuid;
    for (auto& b : uuid)
        b = byte;
    return uuid;
}

// The profiles as a start opens them, with the saved game that reads the
// players' progress.
void OpenProfiles()
{
    user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook());
    InstallSavedGame(*user_profiles);
}

void Hiscores::OpenBoth(bool profiles_first)
{
    if (profiles_first)
        OpenProfiles();
    Make();
    if (!profiles_first)
        OpenProfiles();
}

// A player's name the profiles mend as they read the file (longer than the
// name field; the second of two profiles of one name, as a file changed by
// hand has them): the player's rows in every table follow the mended name,
// and the file of the high scores is written with it at once; rows under
// the same stored name of another uuid (a player of that name deleted
// before) and the first profile's of a name stay.  Whichever of the two
// files is read first.
TEST_F(Hiscores, ThePlayersRowsFollowTheNameTheProfilesMend)
{
    const std::string long_name = "Annabelle Lindqvist-Ek";
    const std::string long_mended = "Annabelle Lindqv";
    const std::vector<StoredPlayer> players = {{long_name, 0xa1, 3}, {"Bo", 0xb1, 4}, {"Bq", 0xb2, 5}};
    {
        OpenProfiles();
        CHiscores& h = Make();
        // A player of the long name played and was deleted: their row is
        // theirs, not the new player's.
        user_profiles->AddUser(long_name, false);
        ASSERT_TRUE(user_profiles->SetCurUser(long_name));
        user_record->_uuid = UuidOf(0xa0);
        h.AddBlitzResult(2, 1, 10);
        ASSERT_TRUE(user_profiles->DeleteUser(long_name, false));
        for (const StoredPlayer& p : players) {
            user_profiles->AddUser(p.name, false);
            ASSERT_TRUE(user_profiles->SetCurUser(p.name));
            user_record->_uuid = UuidOf(p.uuid_byte);
            h.SetAdventureTime(p.level, 10.0f + float(p.level));
            h.SetTourneyTime(2, 20.0f + float(p.level));
            h.AddBlitzResult(2, p.level, 100);
            ASSERT_TRUE(user_profiles->SaveCurProfile());
        }
        hiscores_depot.Destroy();
        user_profiles.Destroy();
    }
    // "Bq" (the profile, and the last player's name) becomes a second
    // "Bo", as a file changed by hand has it.
    bytes profiles = read_file("profiles.xml");
    const std::string text(profiles.begin(), profiles.end());
    const std::string stored_bq("\x02\0\0\0\0\0\0\0Bq", 10);
    std::size_t renamed = 0;
    for (std::size_t at = text.find(stored_bq); at != std::string::npos; at = text.find(stored_bq, at + 1)) {
        profiles[at + 9] = 'o';
        ++renamed;
    }
    ASSERT_EQ(renamed, 2u);
    // Its rows were booked under its name as it stood.
    std::string hiscores_text = ReadText("hiscores.xml");
    renamed = 0;
    for (std::size_t at = hiscores_text.find("name=\"Bq\""); at != std::string::npos;
         at = hiscores_text.find("name=\"Bq\"", at + 1)) {
        hiscores_text[at + 7] = 'o';
        ++renamed;
    }
    ASSERT_EQ(renamed, 3u) << "a row in each table";
    const bytes hiscores = to_bytes(hiscores_text);

    // The name each row is under after the mend, by uuid byte.
    const std::map<unsigned char, std::string> mended = {
        {0xa0, long_name}, {0xa1, long_mended}, {0xb1, "Bo"}, {0xb2, "Bo 2"}};
    for (const bool profiles_first : {true, false}) {
        SCOPED_TRACE(profiles_first ? "the profiles read first" : "the high scores read first");
        std::filesystem::remove("profiles.xml.damaged");
        write_bytes("profiles.xml", profiles);
        write_bytes("hiscores.xml", hiscores);
        OpenBoth(profiles_first);
        std::vector<std::string> names;
        user_profiles->GetUsers(names);
        ASSERT_EQ(names, (std::vector<std::string>{long_mended, "Bo", "Bo 2"})) << "the names are mended";
        const CHiscores& h = *hiscores_depot;
        EXPECT_FALSE(h.IsChanged()) << "written at once";
        for (const StoredPlayer& p : players) {
            const std::string& name = mended.at(p.uuid_byte);
            SCOPED_TRACE(name);
            const CHiscores::TimeRecord& adventure = h.GetAdventureRecord(p.level);
            EXPECT_EQ(adventure.uuid, UuidOf(p.uuid_byte));
            EXPECT_EQ(adventure.name, name);
            const CHiscores::TimeTable& tourney = h.GetTourneyTable(2);
            EXPECT_EQ(std::count_if(tourney.begin(), tourney.end(),
                                    [&](const CHiscores::TimeRecord& r) {
                                        return r.uuid == UuidOf(p.uuid_byte) && r.name == name;
                                    }),
                      1);
            ASSERT_TRUE(user_profiles->SetCurUser(name));
            EXPECT_EQ(user_record->_uuid, UuidOf(p.uuid_byte)) << "the player's progress";
            const std::int64_t row = h.FindCurUserInBlitz(h.GetBlitzTable(2));
            ASSERT_GE(row, 0) << "the player's blitz row is theirs";
            EXPECT_EQ(h.GetBlitzTable(2)[std::size_t(row)].wins, p.level);
        }
        const CHiscores::BlitzTable& blitz = h.GetBlitzTable(2);
        EXPECT_EQ(std::count_if(blitz.begin(), blitz.end(),
                                [&](const CHiscores::BlitzRecord& r) {
                                    return r.uuid == UuidOf(0xa0) && r.name == long_name;
                                }),
                  1)
            << "the deleted player's row keeps its name";
        const std::string written = ReadText("hiscores.xml");
        EXPECT_NE(written.find("name=\"Bo 2\""), std::string::npos) << written;
        EXPECT_NE(written.find("name=\"" + long_mended + "\""), std::string::npos) << written;
        hiscores_depot.Destroy();
        user_profiles.Destroy();
    }
}

// The profiles are what got damaged: the high scores still hold the
// player's real name, which the stored name no longer is.  The player's
// rows (their uuid, under the real name) follow the mended name; the rows
// of another uuid under that name (a player of it deleted before), the rows
// of another player, and a row of the uuid under another profile's name
// stay as they are.
TEST_F(Hiscores, RowsUnderTheRealNameFollowTheMendAndNoOtherRowsDo)
{
    {
        OpenProfiles();
        CHiscores& h = Make();
        const auto book = [&h](const std::string& name, unsigned char byte, std::uint64_t level) {
            ASSERT_TRUE(user_profiles->SetCurUser(name));
            user_record->_uuid = UuidOf(byte);
            h.SetAdventureTime(level, 10.0f + float(level));
            h.SetTourneyTime(2, 20.0f + float(level));
            h.AddBlitzResult(2, level, 100);
        };
        user_profiles->AddUser("Lee", false);
        ASSERT_NO_FATAL_FAILURE(book("Lee", 0xc3, 1));
        ASSERT_TRUE(user_profiles->DeleteUser("Lee", false));
        user_profiles->AddUser("Kim", false);
        // A row of Lee's uuid under Kim's name (booked while Kim played on
        // Lee's machine state): Kim's profile's name, not Lee's.
        ASSERT_NO_FATAL_FAILURE(book("Kim", 0xc1, 4));
        ASSERT_NO_FATAL_FAILURE(book("Kim", 0xc2, 3));
        ASSERT_TRUE(user_profiles->SaveCurProfile());
        user_profiles->AddUser("Lee", false);
        ASSERT_NO_FATAL_FAILURE(book("Lee", 0xc1, 2));
        ASSERT_TRUE(user_profiles->SaveCurProfile());
        hiscores_depot.Destroy();
        user_profiles.Destroy();
    }
    // One byte of "Lee" in the profiles (the list and the last player's
    // name) is no UTF-8 any more; the high scores are whole.
    bytes profiles = read_file("profiles.xml");
    const std::string text(profiles.begin(), profiles.end());
    const std::string stored_lee("\x03\0\0\0\0\0\0\0Lee", 11);
    std::size_t damaged = 0;
    for (std::size_t at = text.find(stored_lee); at != std::string::npos; at = text.find(stored_lee, at + 1)) {
        profiles[at + 9] = '\xff';
        ++damaged;
    }
    ASSERT_EQ(damaged, 2u);
    const bytes hiscores = read_file("hiscores.xml");

    struct Row {
        unsigned char uuid_byte;
        std::uint64_t level; // the adventure level its player booked
        const char* name;    // after the mend
    };
    const Row rows[] = {{0xc1, 2, "L?e"}, {0xc2, 3, "Kim"}, {0xc1, 4, "Kim"}, {0xc3, 1, "Lee"}};
    for (const bool profiles_first : {true, false}) {
        SCOPED_TRACE(profiles_first ? "the profiles read first" : "the high scores read first");
        std::filesystem::remove("profiles.xml.damaged");
        write_bytes("profiles.xml", profiles);
        write_bytes("hiscores.xml", hiscores);
        OpenBoth(profiles_first);
        std::vector<std::string> names;
        user_profiles->GetUsers(names);
        ASSERT_EQ(names, (std::vector<std::string>{"Kim", "L?e"}));
        const CHiscores& h = *hiscores_depot;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " of level " + std::to_string(row.level));
            const CHiscores::TimeRecord& adventure = h.GetAdventureRecord(row.level);
            EXPECT_EQ(adventure.uuid, UuidOf(row.uuid_byte));
            EXPECT_EQ(adventure.name, row.name);
            const auto same = [&](const auto& r) {
                return r.uuid == UuidOf(row.uuid_byte) && r.name == row.name;
            };
            const CHiscores::TimeTable& tourney = h.GetTourneyTable(2);
            EXPECT_EQ(std::count_if(tourney.begin(), tourney.end(), same), 1);
            const CHiscores::BlitzTable& blitz = h.GetBlitzTable(2);
            EXPECT_EQ(std::count_if(blitz.begin(), blitz.end(), same), 1);
        }
        ASSERT_TRUE(user_profiles->SetCurUser("L?e"));
        EXPECT_EQ(user_record->_uuid, UuidOf(0xc1));
        EXPECT_GE(h.FindCurUserInTourney(h.GetTourneyTable(2)), 0) << "the player's tourney row is theirs";
        EXPECT_NE(ReadText("hiscores.xml").find("name=\"L?e\""), std::string::npos) << "written at once";
        hiscores_depot.Destroy();
        user_profiles.Destroy();
    }
}

// A start mends a player's name and is killed right after the mended
// profiles take the file's place, before the high scores are read.  The
// next start reads the profiles whole, and still the player's rows (their
// uuid, under the name before) follow the mended name, on the disk too,
// and the player is told once: a start after it finds nothing to follow.
// The rows of the other player stay.  Whichever of the two files is read
// first.
TEST_F(Hiscores, RowsFollowAMendAtTheNextStartWhenTheMendingOneStoppedBetweenTheFiles)
{
    struct Case {
        const char* what;
        std::string other;   // the first player, whose rows stay
        std::string player;  // the second, as the rows were booked
        std::string stored;  // the second's name in the profiles, damaged
        std::string in_rows; // the second's rows' name in the high scores
        std::string mended;
    };
    const Case cases[] = {
        {"a name without UTF-8", "Kim", "Lee", "L\xff" "e", "Lee", "L?e"},
        {"the name of the other player", "Bo", "Bq", "Bo", "Bo", "Bo 2"},
    };
    const auto followed = [](const std::vector<std::string>& notices) {
        return std::count_if(notices.begin(), notices.end(), [](const std::string& notice) {
            return notice.find("high scores") != std::string::npos && notice.find("now stand") != std::string::npos;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml", "profiles.xml.damaged", "profiles.xml.mended", "hiscores.xml"})
            std::filesystem::remove(name);
        {
            OpenProfiles();
            CHiscores& h = Make();
            unsigned char byte = 0xd1;
            for (const std::string& name : {c.other, c.player}) {
                user_profiles->AddUser(name, false);
                ASSERT_TRUE(user_profiles->SetCurUser(name));
                user_record->_uuid = UuidOf(byte);
                h.SetAdventureTime(byte - 0xd0, 10.0f);
                h.SetTourneyTime(2, 20.0f + float(byte - 0xd0));
                h.AddBlitzResult(2, byte - 0xd0, 100);
                ASSERT_TRUE(user_profiles->SaveCurProfile());
                ++byte;
            }
            hiscores_depot.Destroy();
            user_profiles.Destroy();
        }
        // The second player's name damaged in the profiles (the list and
        // the last player's name), their rows under the name before.
        bytes profiles = read_file("profiles.xml");
        const std::string text(profiles.begin(), profiles.end());
        // A stored string: its length in eight bytes, then its bytes.
        std::string stored_player(8, '\0');
        stored_player[0] = static_cast<char>(c.player.size());
        stored_player += c.player;
        std::size_t damaged = 0;
        for (std::size_t at = text.find(stored_player); at != std::string::npos;
             at = text.find(stored_player, at + 1)) {
            ASSERT_EQ(c.stored.size(), c.player.size());
            std::copy(c.stored.begin(), c.stored.end(), profiles.begin() + std::ptrdiff_t(at + 8));
            ++damaged;
        }
        ASSERT_EQ(damaged, 2u);
        write_bytes("profiles.xml", profiles);
        std::string rows = ReadText("hiscores.xml");
        for (std::size_t at = rows.find("name=\"" + c.player + "\""); at != std::string::npos;
             at = rows.find("name=\"" + c.player + "\"", at + 1))
            rows.replace(at + 6, c.player.size(), c.in_rows);
        write_bytes("hiscores.xml", to_bytes(rows));

        // The mending start, killed once the mended profiles are in place.
        user_record.Create();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook(),
                                 [](const std::string& path, const void* data, std::size_t size) {
                                     const bool written = velmo::WriteFileWhole(path, data, size);
                                     if (path == "profiles.xml")
                                         ::_exit(written ? 42 : 1);
                                     return written;
                                 });
            ::_exit(1); // the mend never wrote
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the child stopped after the profiles";
        ASSERT_EQ(ReadText("hiscores.xml"), rows) << "the high scores as they were";
        const bytes left_profiles = read_file("profiles.xml");
        const bytes left_record = read_file("profiles.xml.mended");

        for (const bool profiles_first : {true, false}) {
            SCOPED_TRACE(profiles_first ? "the profiles read first" : "the high scores read first");
            write_bytes("profiles.xml", left_profiles);
            write_bytes("profiles.xml.mended", left_record);
            write_bytes("hiscores.xml", to_bytes(rows));
            user_record.Create();
            OpenBoth(profiles_first);
            std::vector<std::string> names;
            user_profiles->GetUsers(names);
            ASSERT_EQ(names, (std::vector<std::string>{c.other, c.mended})) << "the profiles read as mended";
            EXPECT_TRUE(user_profiles->TakeNotices().empty()) << "nothing in the profiles is damaged now";
            EXPECT_EQ(followed(hiscores_depot->TakeNotices()), 1) << "the player is told the scores followed";
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(start == 0 ? "that start" : "the start after");
                const CHiscores& h = *hiscores_depot;
                for (const auto& [byte, name] : {std::make_pair(0xd1, c.other), std::make_pair(0xd2, c.mended)}) {
                    SCOPED_TRACE(name);
                    const auto same = [&, byte = byte, &name = name](const auto& r) {
                        return r.uuid == UuidOf(static_cast<unsigned char>(byte)) && r.name == name;
                    };
                    EXPECT_TRUE(same(h.GetAdventureRecord(std::uint64_t(byte - 0xd0))));
                    const CHiscores::TimeTable& tourney = h.GetTourneyTable(2);
                    EXPECT_EQ(std::count_if(tourney.begin(), tourney.end(), same), 1);
                    const CHiscores::BlitzTable& blitz = h.GetBlitzTable(2);
                    EXPECT_EQ(std::count_if(blitz.begin(), blitz.end(), same), 1);
                }
                EXPECT_FALSE(h.IsChanged()) << "written";
                EXPECT_FALSE(Exists("profiles.xml.mended")) << "nothing is left to follow";
                hiscores_depot.Destroy();
                user_profiles.Destroy();
                if (start == 1)
                    break;
                user_record.Create();
                OpenProfiles();
                Make();
                EXPECT_EQ(followed(hiscores_depot->TakeNotices()), 0) << "told once";
            }
        }
    }
}

// The file goes through the writer given (the fuzz target writes without
// flushing to the disk).
TEST_F(Hiscores, TheFileGoesThroughTheWriterGiven)
{
    std::vector<std::string> paths;
    auto writer = [&paths](const std::string& path, const void*, std::size_t size) {
        paths.push_back(path);
        return size != 0;
    };
    {
        CHiscores h(DataHook(), DataHook(), CHiscores::NameLookup(), "hiscores.xml", writer);
        EXPECT_TRUE(h.Save());
        h.SetAdventureTime(1, 1.0f);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"hiscores.xml", "hiscores.xml"})) << "a save and the one at the end";
    EXPECT_FALSE(Exists("hiscores.xml"));
}

} // namespace
} // namespace velmo::test
