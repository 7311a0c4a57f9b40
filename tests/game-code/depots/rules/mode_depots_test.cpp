// Mode settings: extra-time prices of the adventure; blitz clocks, time
// rates and cups; tourney levels, medals and the automatic high scores.
#include "../depots_fixture.h"

#include "core/random.h"
#include "core/text.h"

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace velmo::test {
namespace {

using ModeDepotsTest = DepotsFixture;

// ---- Adventure --------------------------------------------------------------

TEST_F(ModeDepotsTest, AdventureDefaultsWithoutElement)
{
    // The settings have no Adventure element, so every value is a default: 60 seconds of extra
    // time, multipliers of 1, 10000 points per life and empty sound names.
    const CGameAdventureDepot depot(Element("<GameSettings/>", "Adventure"));
    EXPECT_FLOAT_EQ(depot.GetExtraTime(), 60.0f);
    EXPECT_FLOAT_EQ(depot.GetTimeMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(depot.GetLevelMultiplier(), 1.0f);
    EXPECT_EQ(depot.GetScorePerLife(), 10000);
    EXPECT_EQ(depot.GetLevelCompleteSound(), "");
    EXPECT_EQ(depot.GetAddLifeSound(), "");
    EXPECT_EQ(depot.GetLoseLifeSound(), "");
    for (std::uint64_t level : {0u, 1u, 57u}) {
        // Purchases 0 and 1 both cost 500. From the second purchase on, each one costs 100 more.
        EXPECT_EQ(depot.GetExtraTimePrice(level, 0), 500);
        EXPECT_EQ(depot.GetExtraTimePrice(level, 1), 500);
        EXPECT_EQ(depot.GetExtraTimePrice(level, 2), 600);
        EXPECT_EQ(depot.GetExtraTimePrice(level, 3), 700);
    }
}

TEST_F(ModeDepotsTest, AdventureExtraTimePricesByLevel)
{
    // Two price entries share index 10, and the first one is kept.
    const CGameAdventureDepot depot(Element(R"(<GameSettings><Adventure>
        <BuyExtraTime add_time="45">
            <Level index="1" base_price="200" increment="50"/>
            <Level index="10" base_price="1000" increment="250"/>
            <Level index="10" base_price="9" increment="9"/>
        </BuyExtraTime>
        <LevelComplete level_complete_sound="level_done" time_multiplier="2.5" level_multiplier="0.5"/>
        <Lives score_per_life="25000" add_life_sound="life_up" lose_life_sound="life_down"/>
    </Adventure></GameSettings>)",
                                            "Adventure"));
    struct Case {
        std::uint64_t level;
        std::uint64_t n;
        int price;
    };
    // A level uses the entry with the highest index not above it; below every index, the default
    // prices apply. The price is base + increment × (n - 1). For level 5, purchase 3: 200 + 50 × 2
    // = 300. For level 99, purchase 2: 1000 + 250 = 1250.
    const Case cases[] = {
        {0, 1, 500},   {0, 2, 600},    // below every index: 500 and 100 more each
        {1, 1, 200},   {5, 3, 300},    // the entry of index 1
        {10, 1, 1000}, {99, 2, 1250},  // index 10: the first of the two entries
        {10, std::uint64_t(1) << 40, INT_MAX}, // an absurd count saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(depot.GetExtraTimePrice(c.level, c.n), c.price) << "level " << c.level << ", purchase " << c.n;
    EXPECT_FLOAT_EQ(depot.GetExtraTime(), 45.0f);
    EXPECT_EQ(depot.GetLevelCompleteSound(), "level_done");
    EXPECT_FLOAT_EQ(depot.GetTimeMultiplier(), 2.5f);
    EXPECT_FLOAT_EQ(depot.GetLevelMultiplier(), 0.5f);
    EXPECT_EQ(depot.GetScorePerLife(), 25000);
    EXPECT_EQ(depot.GetAddLifeSound(), "life_up");
    EXPECT_EQ(depot.GetLoseLifeSound(), "life_down");
}

// ---- Blitz ------------------------------------------------------------------

const char* const blitz_settings = R"(<GameSettings><Blitz>
    <Difficulty>
        <Easy start_time="90" max_time="120" match_time="2" kill_time="0.05" bomb_ball_time="3"
              use_bonus_time="4" slow_time="20" slow_time_coeff="3"/>
        <Normal start_time="75" max_time="100" slow_time_coeff="2"/>
        <Hard start_time="60" max_time="80">
            <TimeRate at_1="7" at_20="0.9" at_50="0.8" at_100="0.7" at_200="0.6" at_300="0.5"/>
        </Hard>
    </Difficulty>
    <Cups>
        <Cup id="BRONZE" n_wins="5" ready_bonuses="1" start_level="6"/>
        <Cup id="SILVER" n_wins="10" ready_bonuses="2" start_level="11"/>
        <Cup id="GOLD" n_wins="20" ready_bonuses="3" start_level="21"/>
        <Cup id="SILVER" n_wins="40"/>
    </Cups>
    <FullTimeAchieve score="1000" base_emitter="full_time" sound="full_time_sound" offset="10, 20"
                     first_digit_offset="-30 0" next_digit_offset="15,0" scale="0.5">
        <DigitEmitters digit0="d0" digit5="d5" digit9="d9"/>
    </FullTimeAchieve>
</Blitz></GameSettings>)";

// Each Blitz getter takes a difficulty, and its values come from that difficulty's element.
TEST_F(ModeDepotsTest, BlitzClockByDifficulty)
{
    const CGameBlitzDepot depot(Element(blitz_settings, "Blitz"));
    struct Case {
        int difficulty;
        float start, max, match, kill, bomb, use_bonus, slow, coeff;
    };
    // An attribute a difficulty element omits reads as 0. The slowdown coefficient is the
    // exception: outside the known difficulties it is 1, while Hard, which lists none, gets 0.
    const Case cases[] = {
        {BLITZ_DIFFICULTY_EASY, 90, 120, 2, 0.05f, 3, 4, 20, 3},
        {BLITZ_DIFFICULTY_NORMAL, 75, 100, 0, 0, 0, 0, 0, 2},
        {BLITZ_DIFFICULTY_HARD, 60, 80, 0, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0, 0, 0, 0, 1}, // outside the difficulties
        {-1, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(depot.GetStartTime(c.difficulty), c.start) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetMaxTime(c.difficulty), c.max) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetMatchTime(c.difficulty), c.match) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetKillTime(c.difficulty), c.kill) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetBombBallTime(c.difficulty), c.bomb) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetUseBonusTime(c.difficulty), c.use_bonus) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetSlowTime(c.difficulty), c.slow) << c.difficulty;
        EXPECT_FLOAT_EQ(depot.GetSlowTimeCoeff(c.difficulty), c.coeff) << c.difficulty;
    }
    // Difficulty 0 is the player's current one.
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_NORMAL;
    // Difficulty 0 reads user_record->_blz_difficulty at each call, so changing the player's
    // difficulty changes the result without rebuilding the depot.
    EXPECT_FLOAT_EQ(depot.GetStartTime(0), 75.0f);
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_EASY;
    EXPECT_FLOAT_EQ(depot.GetMatchTime(0), 2.0f);
}

TEST_F(ModeDepotsTest, BlitzTimeRateKeepsItsDivisors)
{
    // Hard's TimeRate gives rates at 20, 50, 100, 200 and 300 wins. One win always means rate 1.
    const CGameBlitzDepot depot(Element(blitz_settings, "Blitz"));
    struct Case {
        std::uint64_t wins;
        float rate;
    };
    // Between two listed points the rate falls by 0.1 over a fixed divisor, not over the width of
    // the span. From 1 to 20 the divisor is 19, from 20 to 50 it is 50, and above that it is 100.
    // Traced: 21 wins gives 0.8 + 0.1 × (50 - 21) / 50 = 0.858, and 150 wins gives 0.6 + 0.1 × 50
    // / 100 = 0.65. Zero wins runs the first span backwards to a little over 1. From 300 wins on,
    // the rate stays 0.5.
    const Case cases[] = {
        {1, 1.0f},                                // always 1, whatever "at_1" says
        {0, 0.9f + 0.1f * 20.0f / 19.0f},         // past the rate of one win
        {10, 0.9f + 0.1f * 10.0f / 19.0f},
        {20, 0.9f},
        {21, 0.8f + 0.1f * 29.0f / 50.0f},        // divisor 50: a step after 20
        {50, 0.8f},
        {51, 0.7f + 0.1f * 49.0f / 100.0f},       // divisor 100: a step after 50
        {100, 0.7f},
        {150, 0.65f},
        {200, 0.6f},
        {250, 0.55f},
        {300, 0.5f},
        {301, 0.5f},
        {std::uint64_t(1) << 50, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(depot.GetTimeRate(c.wins, BLITZ_DIFFICULTY_HARD), c.rate, 1e-5f) << c.wins << " wins";
    // Easy lists no rates: 1 everywhere; a difficulty outside the table: 1.
    for (std::uint64_t wins : {0u, 1u, 35u, 400u}) {
        // A difficulty without a TimeRate element has no slowdown.
        EXPECT_FLOAT_EQ(depot.GetTimeRate(wins, BLITZ_DIFFICULTY_EASY), 1.0f) << wins;
        EXPECT_FLOAT_EQ(depot.GetTimeRate(wins, 9), 1.0f) << wins;
    }
}

// The cups need 5, 10, 20 and 40 wins. The fourth cup reuses the id SILVER and has no start level
// or bonuses.
TEST_F(ModeDepotsTest, BlitzCups)
{
    const CGameBlitzDepot depot(Element(blitz_settings, "Blitz"));
    struct Case {
        std::int64_t wins;
        std::int64_t cup;
        const char* id;
        bool exact;
    };
    // A win count maps to the last cup whose n_wins it reaches. Below 5 wins there is no cup:
    // index -1 and an empty id. "exact" holds only when the count equals a cup's n_wins.
    const Case cases[] = {
        {-1, -1, "", false}, {0, -1, "", false},      {4, -1, "", false},      {5, 0, "BRONZE", true},
        {9, 0, "BRONZE", false}, {10, 1, "SILVER", true}, {12, 1, "SILVER", false}, {20, 2, "GOLD", true},
        {39, 2, "GOLD", false}, {40, 3, "SILVER", true},  {1000, 3, "SILVER", false},
    };
    for (const Case& c : cases) {
        if (c.wins >= 0) {
            // GetCupByWins takes an unsigned count, so the case with -1 wins is checked only
            // through GetCupId and IsCupWins.
            EXPECT_EQ(depot.GetCupByWins(static_cast<std::uint64_t>(c.wins)), c.cup) << c.wins;
        }
        EXPECT_EQ(depot.GetCupId(c.wins), c.id) << c.wins;
        EXPECT_EQ(depot.IsCupWins(c.wins), c.exact) << c.wins;
    }
    // Cup numbers count from 1 and give the last cup with the id, so SILVER is 4. An unknown id or
    // an empty one gives 0.
    EXPECT_EQ(depot.GetCupNumber("BRONZE"), 1);
    EXPECT_EQ(depot.GetCupNumber("SILVER"), 4); // the last cup with the id
    EXPECT_EQ(depot.GetCupNumber("GOLD"), 3);
    EXPECT_EQ(depot.GetCupNumber("PLATINUM"), 0);
    EXPECT_EQ(depot.GetCupNumber(""), 0);
    // Cup indices here count from 0: index 1 is the first SILVER, which starts at level 11. The
    // fourth cup has no start_level, so it gives 0. Index 4 is past the table and gives 1.
    EXPECT_EQ(depot.GetCupStartLevel(1), 11);
    EXPECT_EQ(depot.GetCupStartLevel(3), 0);
    EXPECT_EQ(depot.GetCupStartLevel(4), 1);
    EXPECT_EQ(depot.GetCupReadyBonuses(2), 3);
    EXPECT_EQ(depot.GetCupReadyBonuses(4), 0);
}

TEST_F(ModeDepotsTest, BlitzFullTimeAchieve)
{
    const CGameBlitzDepot depot(Element(blitz_settings, "Blitz"));
    // Offsets are parsed whether they are separated by a comma with a space, by a blank, or by a
    // bare comma.
    const FullTimeAchieveDesc& award = depot.GetFullTimeAchieve();
    EXPECT_EQ(award.score, 1000);
    EXPECT_EQ(award.base_emitter, "full_time");
    EXPECT_EQ(award.sound, "full_time_sound");
    EXPECT_EQ(award.offset, core::vector2f(10, 20));
    EXPECT_EQ(award.first_digit_offset, core::vector2f(-30, 0));
    EXPECT_EQ(award.next_digit_offset, core::vector2f(15, 0));
    EXPECT_FLOAT_EQ(award.scale, 0.5f);
    EXPECT_EQ(award.digit_emitters[0], "d0");
    EXPECT_EQ(award.digit_emitters[5], "d5");
    EXPECT_EQ(award.digit_emitters[9], "d9");
    // Digits without an attribute keep empty emitter names.
    EXPECT_EQ(award.digit_emitters[1], "");
}

TEST_F(ModeDepotsTest, BlitzWithoutElementHoldsDefaults)
{
    // With no Blitz element every value keeps its default: zero times and coefficients, rate 1, no
    // cups and a line multiplier of 1.
    const CGameBlitzDepot depot(Element("<GameSettings><Adventure/></GameSettings>", "Blitz"));
    EXPECT_FLOAT_EQ(depot.GetStartTime(BLITZ_DIFFICULTY_EASY), 0.0f);
    EXPECT_FLOAT_EQ(depot.GetSlowTimeCoeff(BLITZ_DIFFICULTY_HARD), 0.0f);
    EXPECT_FLOAT_EQ(depot.GetTimeRate(77, BLITZ_DIFFICULTY_NORMAL), 1.0f);
    EXPECT_TRUE(depot.GetCups().empty());
    EXPECT_EQ(depot.GetCupByWins(100), -1);
    EXPECT_EQ(depot.GetFullTimeAchieve().score, 0);
    EXPECT_EQ(depot.GetLineMultiplier(3), 1);
}

// ---- Tourney ----------------------------------------------------------------

const char* const tourney_levels = R"(
    <Levels>
        <Level button_id="TOURNEY_LEVEL_0_00" level="1" gold_time="60" silver_time="90" bronze_time="120"/>
        <Level button_id="TOURNEY_LEVEL_0_01" level="2" gold_time="30" silver_time="45" bronze_time="60"/>
        <Level button_id="TOURNEY_LEVEL_0_02" level="3" gold_time="100" silver_time="150" bronze_time="200"/>
        <Level button_id="TOURNEY_LEVEL_0_02" level="3" gold_time="100" silver_time="150" bronze_time="200"/>
    </Levels>)";

// Builds one settings tree with a Common element, whose tourney levels run from 1 to 120, and the
// Tourney element, which holds the level list followed by the given extra text. The list names
// button 0_02 twice with the same values.
std::string TourneySettings(const std::string& auto_hiscores)
{
    return std::string(R"(<GameSettings><Common start_tourney_level="1" finish_tourney_level="120"/><Tourney>)") +
           tourney_levels + auto_hiscores + "</Tourney></GameSettings>";
}

TEST_F(ModeDepotsTest, TourneyLevelsAndMedals)
{
    // A second Levels element remaps button 0_01 to level 7. The list then holds three buttons,
    // mapped to levels 1, 7 and 3, and level 2 drops out.
    const CGameTourneyDepot depot(Element(TourneySettings(R"(<AutoHiscores results_per_level="1"/>
        <Levels><Level button_id="TOURNEY_LEVEL_0_01" level="7" gold_time="10"/></Levels>)"),
                                          "Tourney"));
    EXPECT_EQ(depot.GetLevelCount(), 3u);
    EXPECT_EQ(depot.FindLevel("TOURNEY_LEVEL_0_00"), 1);
    EXPECT_EQ(depot.FindLevel("TOURNEY_LEVEL_0_01"), 7); // a repeated button id: the later element
    EXPECT_EQ(depot.FindLevel("TOURNEY_LEVEL_9_09"), -1);
    EXPECT_TRUE(depot.HasLevel(3));
    EXPECT_FALSE(depot.HasLevel(2));
    // One result per level is raised to 3.
    EXPECT_EQ(depot.GetResultsPerLevel(), 3); // 1 counts as 3

    struct Case {
        std::int64_t level;
        float time;
        int medal;
    };
    // A medal is earned while the time is below that medal's time. Reaching it drops the result
    // one medal: level 1 gives gold below 60, silver below 90 and bronze below 120. Level 2 and
    // unknown levels give no medal.
    const Case cases[] = {
        {1, 0.0f, TOURNEY_MEDAL_GOLD},    {1, 59.9f, TOURNEY_MEDAL_GOLD},     // whole seconds count
        {1, 60.0f, TOURNEY_MEDAL_SILVER}, {1, 89.99f, TOURNEY_MEDAL_SILVER},
        {1, 90.0f, TOURNEY_MEDAL_BRONZE}, {1, 119.5f, TOURNEY_MEDAL_BRONZE},
        {1, 120.0f, TOURNEY_MEDAL_NONE},  {3, 149.0f, TOURNEY_MEDAL_SILVER},
        {2, 1.0f, TOURNEY_MEDAL_NONE},    // no longer offered
        {42, 1.0f, TOURNEY_MEDAL_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(depot.GetMedal(c.level, c.time), c.medal) << "level " << c.level << " in " << c.time << " s";
}

TEST_F(ModeDepotsTest, TourneyResultsPerLevelAreBounded)
{
    // 100000 is capped at the class's maximum and reported. Without an AutoHiscores element the
    // depot keeps 10 results per level.
    const CGameTourneyDepot many(Element(TourneySettings(R"(<AutoHiscores results_per_level="100000"/>)"), "Tourney"));
    EXPECT_EQ(many.GetResultsPerLevel(), CGameTourneyDepot::max_results_per_level);
    EXPECT_TRUE(reports_.Contains("results per level")) << reports_.Dump();
    const CGameTourneyDepot plain(Element(TourneySettings(""), "Tourney"));
    EXPECT_EQ(plain.GetResultsPerLevel(), 10);
}

// Level files exist only for levels 1 and 2, so building the tables for level 3 takes the path for
// an unreadable file.
class AutoHiscoresTest : public ModeDepotsTest {
protected:
    void SetUp() override
    {
        ModeDepotsTest::SetUp();
        // Seeds the random numbers with a fixed value before every test.
        core::seed_random(20240611);
        WriteFile("Settings/Scenes/Game/Levels/level_1.xml", R"(<Level><Settings play_time="300"/></Level>)");
        WriteFile("Settings/Scenes/Game/Levels/level_2.xml", R"(<Level><Settings play_time="180"/></Level>)");
        // level 3 has no file: its table keeps the medal rows only.
    }

    // Rebuilds the common and tourney depots from one settings tree, then fills a map that already
    // holds a stale table for level 99. The tests use that entry to see that MakeAutoHiscores
    // empties the map before filling it.
    CHiscores::TourneyTables Make(const std::string& auto_hiscores)
    {
        const CXmlNode root = Root(TourneySettings(auto_hiscores));
        CreateCommonDepot(root.SelectNode("Common"));
        CreateTourneyDepot(root.SelectNode("Tourney"));
        CHiscores::TourneyTables tables{{99, {}}};
        tourney_depot->MakeAutoHiscores(tables);
        return tables;
    }

    // Version-4 identities: random-number based, with the RFC 4122 variant.
    static bool IsRandomUuid(const boost::uuids::uuid& id)
    {
        return id.version() == boost::uuids::uuid::version_random_number_based &&
               id.variant() == boost::uuids::uuid::variant_rfc_4122;
    }

    static std::vector<float> Times(const CHiscores::TimeTable& table)
    {
        std::vector<float> times;
        for (const CHiscores::TimeRecord& r : table)
            times.push_back(r.time);
        return times;
    }
};

// Compares the sizes first, then each time within 1e-3.
void ExpectTimes(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << ", row " << i;
}

TEST_F(AutoHiscoresTest, EveryTableGetsOneNamedOpponentAtItsHead)
{
    // Six rows per level. Ada holds a gold, Bo holds a bronze, and Cy has no medal.
    const CHiscores::TourneyTables tables = Make(R"(<AutoHiscores results_per_level="6">
        <Item player="Ada" gold="1"/>
        <Item player="Bo" bronze="1"/>
        <Item player="Cy"/>
    </AutoHiscores>)");
    // One table for each of levels 1, 2 and 3. The duplicate button 0_02 gives a single level 3.
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables.count(99), 0u); // the tables were emptied first

    // The players carry fresh, distinct version 4 identities.
    const std::vector<AutoHiscoreItem>& players = tourney_depot->GetAutoPlayers();
    // One player per Item element.
    ASSERT_EQ(players.size(), 3u);
    std::set<boost::uuids::uuid> ids;
    for (const AutoHiscoreItem& p : players) {
        EXPECT_TRUE(IsRandomUuid(p.uuid)) << p.player;
        ids.insert(p.uuid);
    }
    EXPECT_EQ(ids.size(), 3u);

    // Ada's gold and Bo's bronze go to levels 1 and 2 in some order; level 3
    // finds the medals gone and gets a player below bronze.
    std::map<std::string, std::int64_t> levels_of;
    // In each table only the head row has a name, and that name belongs to a player whose identity
    // the row carries.
    for (const auto& entry : tables) {
        const CHiscores::TimeTable& table = entry.second;
        ASSERT_FALSE(table.empty());
        EXPECT_FALSE(table[0].name.empty()) << "level " << entry.first;
        for (std::size_t i = 1; i < table.size(); ++i)
            EXPECT_TRUE(table[i].name.empty()) << "level " << entry.first << ", row " << i;
        const auto player = std::find_if(players.begin(), players.end(),
                                          [&](const AutoHiscoreItem& p) { return p.player == table[0].name; });
        ASSERT_NE(player, players.end());
        EXPECT_EQ(table[0].uuid, player->uuid);
        levels_of[table[0].name] = entry.first;
    }
    ASSERT_EQ(levels_of.count("Ada"), 1u);
    ASSERT_EQ(levels_of.count("Bo"), 1u);
    const std::int64_t ada_level = levels_of["Ada"];
    const std::int64_t bo_level = levels_of["Bo"];
    EXPECT_NE(ada_level, 3);
    EXPECT_NE(bo_level, 3);

    // Level 1: medal rows at each medal time less 0.1, then the lower places
    // spread from bronze (120) to the play time (300).
    const std::vector<float> level1 = {59.9f, 89.9f, 119.9f, 165.0f, 210.0f, 255.0f};
    // For six rows, the three places below bronze are spaced by (play time - bronze) / 4. On level
    // 1 that is (300 - 120) / 4 = 45, giving 165, 210 and 255. On level 2 it is (180 - 60) / 4 =
    // 30, giving 90, 120 and 150.
    const std::vector<float> level2 = {29.9f, 44.9f, 59.9f, 90.0f, 120.0f, 150.0f};
    const std::vector<float>& ada_full = ada_level == 1 ? level1 : level2;
    const std::vector<float>& bo_full = bo_level == 1 ? level1 : level2;
    ExpectTimes(Times(tables.at(ada_level)), ada_full, "Ada's gold level");
    // A player with a bronze takes the bronze row, and the gold and silver rows above it are
    // removed. Bo's table therefore starts at the bronze row.
    ExpectTimes(Times(tables.at(bo_level)), std::vector<float>(bo_full.begin() + 2, bo_full.end()), "Bo's bronze level");
    // Level 3 has no file to take the lower places' times from: no rows are
    // made up, the opponent takes the place right after bronze (199.9 + 0.1)
    // and the medal rows go.  Both are reported once.
    ExpectTimes(Times(tables.at(3)), {200.0f}, "level 3");
    // Two reports in all.
    EXPECT_EQ(reports_.All().size(), 2u) << reports_.Dump();
    EXPECT_TRUE(reports_.Contains("the files of 1 tourney levels (the first level 3) cannot be read"))
        << reports_.Dump();

    // Another run renews the identities.
    const boost::uuids::uuid first = players[0].uuid;
    CHiscores::TourneyTables again;
    // The second run starts from an empty map.
    tourney_depot->MakeAutoHiscores(again);
    EXPECT_NE(tourney_depot->GetAutoPlayers()[0].uuid, first);
    EXPECT_TRUE(IsRandomUuid(tourney_depot->GetAutoPlayers()[0].uuid));
}

TEST_F(AutoHiscoresTest, WithoutPlayersTheTablesStayUnnamed)
{
    // Four rows and no Item elements.
    const CHiscores::TourneyTables tables = Make(R"(<AutoHiscores results_per_level="4"/>)");
    ASSERT_EQ(tables.size(), 3u);
    // With four rows, one place lies below bronze: 120 + (300 - 120) / 2 = 210.
    ExpectTimes(Times(tables.at(1)), {59.9f, 89.9f, 119.9f, 210.0f}, "level 1");
    // Without a file, only the three medal rows stay: 0.1 below each medal time of level 3.
    ExpectTimes(Times(tables.at(3)), {99.9f, 149.9f, 199.9f}, "level 3, without a file");
    for (const auto& entry : tables)
        for (const CHiscores::TimeRecord& r : entry.second)
            EXPECT_TRUE(r.name.empty());
    // One report because no player is listed, and one because level 3's file cannot be read.
    EXPECT_EQ(reports_.All().size(), 2u) << "no players; level 3 cannot be read: " << reports_.Dump();
}

TEST_F(AutoHiscoresTest, FewRowsWithAnEmptyPoolPlaceThePlayerAfterBronze)
{
    struct Case {
        int results;
        float head_time; // of level 1
    };
    // Three rows: no row below bronze, the player takes the bronze time
    // itself (119.9 + 0.1); four rows: row 3 (210) is both t3 and t4.
    const Case cases[] = {{3, 120.0f}, {4, 210.1f}};
    for (const Case& c : cases) {
        // Clearing the reports per case keeps the count for a single Make call.
        reports_.Clear();
        // The same settings as before, each time with one Item for Dee and the case's number of
        // rows.
        const CHiscores::TourneyTables tables = Make(core::format_string(
            R"(<AutoHiscores results_per_level="%d"><Item player="Dee"/></AutoHiscores>)", c.results));
        ASSERT_EQ(tables.size(), 3u);
        for (const auto& entry : tables) {
            ASSERT_EQ(entry.second.size(), 1u) << c.results << " rows, level " << entry.first;
            EXPECT_EQ(entry.second[0].name, "Dee");
        }
        // Level 1's head time: 119.9 + 0.1 with three rows, and 210 + 0.1 with four.
        EXPECT_NEAR(tables.at(1)[0].time, c.head_time, 1e-3f) << c.results << " rows";
        // With three rows no level file is needed; with four, level 3's
        // missing file is reported too.
        EXPECT_EQ(reports_.All().size(), c.results == 3 ? 1u : 2u) << reports_.Dump();
    }
}

} // namespace
} // namespace velmo::test
