// Common settings: defaults, the level files of each mode, level mapping
// between modes, score-table lookups and the lookups by the current mode.
#include "../depots_fixture.h"

namespace velmo::test {
namespace {

using CommonDepotTest = DepotsFixture;

// GetLevelFileName puts this folder before each file it names. The empty-level fallback
// "level_empty.xml" comes without it.
const char* const level_folder = "Settings/Scenes/Game/Levels/";

TEST_F(CommonDepotTest, DefaultsWithoutAttributes)
{
    const CGameCommonDepot depot(Element("<GameSettings><Common/></GameSettings>", "Common"));
    EXPECT_EQ(depot.GetTotalLevels(), 100);
    // The loop assumes the modes from adventure to extras are consecutive values. Mode none lies
    // outside that range and gets 0 for both bounds instead of 1 and 100.
    for (int mode = GAME_MODE_ADVENTURE; mode <= GAME_MODE_EXTRAS; ++mode) {
        EXPECT_EQ(depot.GetFirstLevel(mode), 1) << mode;
        EXPECT_EQ(depot.GetLastLevel(mode), 100) << mode;
    }
    EXPECT_EQ(depot.GetFirstLevel(GAME_MODE_NONE), 0);
    EXPECT_EQ(depot.GetLastLevel(GAME_MODE_NONE), 0);
    EXPECT_FLOAT_EQ(depot.GetCellWidth(), 36.0f);
    EXPECT_FLOAT_EQ(depot.GetCellHeight(), 36.0f);
    EXPECT_FLOAT_EQ(depot.GetBallWidth(), 36.0f);
    EXPECT_FLOAT_EQ(depot.GetBallHeight(), 36.0f);
    EXPECT_EQ(depot.GetStartLives(), 3);
    EXPECT_EQ(depot.GetMinLine(), 3);
    EXPECT_EQ(depot.GetBackgroundCount(), 0);
}

TEST_F(CommonDepotTest, LastLevelsDefaultToTheTotalAndBallHeightStays)
{
    const CGameCommonDepot depot(
        Element(R"(<GameSettings><Common n_total_levels="60" ball_w="40"/></GameSettings>)", "Common"));
    for (int mode = GAME_MODE_ADVENTURE; mode <= GAME_MODE_EXTRAS; ++mode)
        EXPECT_EQ(depot.GetLevelRange(mode), 60u) << mode;
    // A mode's level past its range wraps back into it. Level 61 of a 60-level range is level 1
    // again, so the file is level_1.xml.
    EXPECT_EQ(depot.GetLevelFileName(61, GAME_MODE_ADVENTURE), std::string(level_folder) + "level_1.xml");
    EXPECT_FLOAT_EQ(depot.GetBallWidth(), 40.0f);
    EXPECT_FLOAT_EQ(depot.GetBallHeight(), 36.0f);
}

TEST_F(CommonDepotTest, LevelFilesOfEachMode)
{
    const CGameCommonDepot depot(Element(common_settings, "Common"));
    struct Case {
        std::uint64_t level;
        int mode;
        const char* file; // without the folder; null for "level_empty.xml"
    };
    // Levels are counted from 1 within their mode and added to the mode's start. Extras level 3 is
    // 101 + 3 - 1 = 103. Extras runs 101..120, a range of 20, so level 21 wraps to 101. Blitz runs
    // 3..52, a range of 50, so level 51 wraps to 3.
    const Case cases[] = {
        {3, GAME_MODE_EXTRAS, "level_103.xml"},   {20, GAME_MODE_EXTRAS, "level_120.xml"},
        {21, GAME_MODE_EXTRAS, "level_101.xml"},  {1, GAME_MODE_ADVENTURE, "level_1.xml"},
        {101, GAME_MODE_ADVENTURE, "level_1.xml"}, {1, GAME_MODE_BLITZ, "level_3.xml"},
        {50, GAME_MODE_BLITZ, "level_52.xml"},    {51, GAME_MODE_BLITZ, "level_3.xml"},
        {120, GAME_MODE_TOURNEY, "level_120.xml"}, {0, GAME_MODE_ADVENTURE, nullptr},
        {0, GAME_MODE_EXTRAS, nullptr},
    };
    for (const Case& c : cases) {
        // Level 0 has no file of its own and falls back to the folderless empty-level name.
        const std::string expected = c.file != nullptr ? std::string(level_folder) + c.file : "level_empty.xml";
        EXPECT_EQ(depot.GetLevelFileName(c.level, c.mode), expected) << c.level << " of mode " << c.mode;
    }
    // Mode 0 is the player's current mode.
    user_record->_game_mode = GAME_MODE_EXTRAS;
    EXPECT_EQ(depot.GetLevelFileName(3, GAME_MODE_NONE), std::string(level_folder) + "level_103.xml");
    // Neither the wrapping nor level 0 counts as an error: none of these lookups reports anything.
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(CommonDepotTest, MapLevelBetweenModes)
{
    // MapLevel turns a level of one mode into an absolute level and counts it again from the
    // target mode's start. When the result falls below 1, it returns -1.
    const CGameCommonDepot depot(Element(common_settings, "Common"));
    const CGameCommonDepot late_blitz(
        Element(R"(<GameSettings><Common start_blitz_level="10"/></GameSettings>)", "Common"));
    struct Case {
        const CGameCommonDepot* depot;
        std::uint64_t level;
        int from;
        int to;
        std::int64_t expected;
    };
    // Adventure level 5 is absolute 5, which is blitz level 5 - 3 + 1 = 3. With blitz starting at
    // 10, absolute 5 lies before it, giving -1. The same happens for adventure level 1 in extras,
    // which starts at 101.
    const Case cases[] = {
        {&depot, 3, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE, 103},
        {&depot, 3, GAME_MODE_EXTRAS, GAME_MODE_TOURNEY, 103},
        {&depot, 5, GAME_MODE_ADVENTURE, GAME_MODE_BLITZ, 3},
        {&late_blitz, 5, GAME_MODE_ADVENTURE, GAME_MODE_BLITZ, -1},
        {&depot, 1, GAME_MODE_ADVENTURE, GAME_MODE_EXTRAS, -1},
        {&depot, 0, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE, -1},
        // No upper bound: past the adventure's last level.
        {&depot, 20, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.depot->MapLevel(c.level, c.from, c.to), c.expected)
            << c.level << " from " << c.from << " to " << c.to;
}

TEST_F(CommonDepotTest, EmptyLevelRangeIsOneLevelAndReported)
{
    // Adventure ends the level before it starts (a range of 0); extras ends
    // far before.
    const CGameCommonDepot depot(Element(R"(<GameSettings><Common start_adventure_level="5"
        finish_adventure_level="4" start_extras_level="30" finish_extras_level="2"/></GameSettings>)",
                                         "Common"));
    // Each of the two inverted ranges makes one report. The depot still builds, taking a range of
    // 1 for each.
    EXPECT_EQ(reports_.All().size(), 2u) << reports_.Dump();
    EXPECT_EQ(depot.GetLevelRange(GAME_MODE_ADVENTURE), 1u);
    EXPECT_EQ(depot.GetLevelRange(GAME_MODE_EXTRAS), 1u);
    // With a one-level range, every adventure level wraps to level 1, which is absolute level 5.
    for (std::uint64_t level : {1u, 2u, 9u})
        EXPECT_EQ(depot.GetLevelFileName(level, GAME_MODE_ADVENTURE), std::string(level_folder) + "level_5.xml");
    // The source level wraps too. Extras level 7 in a one-level range becomes extras level 1,
    // which is absolute 30. That is adventure level 30 - 5 + 1 = 26.
    EXPECT_EQ(depot.MapLevel(7, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE), 26);

    // A value that is no mode has no levels: one level, reported.
    reports_.Clear();
    // Mode 9 gets first level 0 and a range of 1, so level 4 wraps to absolute 0. A source mode of
    // -1 maps to -1. Each of the two calls reports once.
    EXPECT_EQ(depot.GetLevelFileName(4, 9), std::string(level_folder) + "level_0.xml");
    EXPECT_EQ(depot.MapLevel(4, -1, GAME_MODE_ADVENTURE), -1);
    EXPECT_EQ(reports_.All().size(), 2u) << reports_.Dump();
}

TEST_F(CommonDepotTest, ScoreTableLookups)
{
    const CGameAdventureDepot tables(Element(R"(<GameSettings><Adventure><Score>
        <Match><Line size="3" multiplier="1"/><Line size="5" multiplier="4" bomb_ball_count="1"/>
               <Line size="6" multiplier="6" bomb_ball_count="2"/><Line size="3" multiplier="2"/></Match>
        <Combo><Line count="2" multiplier="2"/><Line count="4"/><Line count="5" multiplier="8"/></Combo>
    </Score></Adventure></GameSettings>)",
                                             "Adventure"));
    const CGameAdventureDepot empty(Element("<GameSettings><Adventure/></GameSettings>", "Adventure"));
    struct Case {
        // The cases go through the mode-depot base, the interface the common depot forwards to in
        // the next test.
        const CGameModeDepot* depot;
        std::uint64_t key;
        int line_multiplier;
        int bomb_balls;
        int combo_multiplier;
    };
    // Where a lookup finds no line, the multiplier is 1 and the bomb count is 0. The same defaults
    // apply to an empty table and to a Line without the attribute.
    const Case cases[] = {
        {&tables, 3, 2, 0, 1},  // exact (the later Line of size 3 wins); combo between 2 and 4
        {&tables, 4, 1, 0, 1},  // line between 3 and 5; combo 4 exact with the default multiplier
        {&tables, 5, 4, 1, 8},  // exact
        {&tables, 6, 6, 2, 8},  // line exact; combo above every key takes the greatest
        {&tables, 40, 6, 2, 8}, // above every key
        {&tables, 2, 1, 0, 2},  // line below the smallest key; combo exact
        {&tables, 1, 1, 0, 1},  // below both
        {&empty, 3, 1, 0, 1},   // no tables
        {&empty, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.depot->GetLineMultiplier(c.key), c.line_multiplier) << c.key;
        EXPECT_EQ(c.depot->GetBombBallCount(c.key), c.bomb_balls) << c.key;
        EXPECT_EQ(c.depot->GetComboMultiplier(c.key), c.combo_multiplier) << c.key;
    }
}

TEST_F(CommonDepotTest, LookupsFollowTheCurrentMode)
{
    const CXmlNode root = Root(R"(<GameSettings><Common/>
        <Adventure><Score><Match><Line size="3" multiplier="10" bomb_ball_count="1"/></Match>
                          <Combo><Line count="1" multiplier="11"/></Combo></Score></Adventure>
        <Blitz><Score><Match><Line size="3" multiplier="30" bomb_ball_count="3"/></Match>
                      <Combo><Line count="1" multiplier="31"/></Combo></Score></Blitz>
        <Tourney><Score><Match><Line size="3" multiplier="20" bomb_ball_count="2"/></Match>
                        <Combo><Line count="1" multiplier="21"/></Combo></Score></Tourney>
    </GameSettings>)");
    // All four depots must exist before the lookups. Without the mode depot that the current mode
    // picks, the frame test shows a crash report.
    CreateCommonDepot(root.SelectNode("Common"));
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CreateBlitzDepot(root.SelectNode("Blitz"));
    CreateTourneyDepot(root.SelectNode("Tourney"));
    struct Case {
        int mode;
        int line_multiplier;
        int bomb_balls;
        int combo_multiplier;
    };
    // Mode none gives 0 for every lookup, unlike the 1 of an empty table. Extras borrows the
    // adventure's tables.
    const Case cases[] = {
        {GAME_MODE_NONE, 0, 0, 0},       {GAME_MODE_ADVENTURE, 10, 1, 11}, {GAME_MODE_TOURNEY, 20, 2, 21},
        {GAME_MODE_BLITZ, 30, 3, 31},    {GAME_MODE_EXTRAS, 10, 1, 11},
    };
    for (const Case& c : cases) {
        user_record->_game_mode = c.mode;
        EXPECT_EQ(common_depot->GetLineMultiplier(3), c.line_multiplier) << c.mode;
        EXPECT_EQ(common_depot->GetBombBallCount(3), c.bomb_balls) << c.mode;
        EXPECT_EQ(common_depot->GetComboMultiplier(1), c.combo_multiplier) << c.mode;
    }
}

} // namespace
} // namespace velmo::test
