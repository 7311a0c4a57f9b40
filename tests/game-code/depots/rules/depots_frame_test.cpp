// The depot frame: the creation functions read their files, missing files
// give depots of defaults, and every holder read outside its depot's life is
// a crash report naming it.
#include "../depots_fixture.h"

#include <functional>

namespace velmo::test {
namespace {

using DepotsFrameTest = DepotsFixture;

TEST_F(DepotsFrameTest, FieldObjectDepotsReadTheirRootAndItems)
{
    // Only Lock elements under a Locks root become objects, so the Tile element is not counted and
    // the depot holds one object.
    WriteFile("Settings/Scenes/Game/field_locks.xml",
              R"(<Locks><Lock type="1"><State name="DEFAULT"><Sprite alias="lock_1"/></State></Lock>
                 <Tile type="2"/></Locks>)");
    // The wrong root: an empty depot.
    WriteFile("Settings/Scenes/Game/field_freezes.xml", R"(<Locks><Freeze type="1"/></Locks>)");
    CreateFieldLocksDepot("Settings/Scenes/Game/field_locks.xml");
    CreateFieldFreezesDepot("Settings/Scenes/Game/field_freezes.xml");
    // A missing file is logged and leaves an empty depot rather than failing the creation.
    CreateFieldTilesDepot("Settings/Scenes/Game/missing.xml");
    ASSERT_EQ(field_locks_depot->GetObjects().size(), 1u);
    // The Sprite alias of the DEFAULT state of type 1 lands as the first sprite of that state.
    EXPECT_EQ(field_locks_depot->GetStateDesc(1, FIELD_OBJECT_STATE_DEFAULT).sprites[0], "lock_1");
    EXPECT_TRUE(field_freezes_depot->GetObjects().empty());
    EXPECT_TRUE(field_tiles_depot->GetObjects().empty());
    EXPECT_TRUE(log_.Contains("failed to open xml file 'Settings/Scenes/Game/missing.xml'")) << log_.Dump();
}

TEST_F(DepotsFrameTest, MissingSettingsGiveDefaults)
{
    // With false the name is read as a file, where the fixture's Root parses the text with true.
    // Nothing was written at this path, so every node selected below is empty.
    const CXmlFile missing("Settings/Scenes/Game/game_settings.xml", false);
    const CXmlNode root = missing.SelectNode("GameSettings");
    CreateCommonDepot(root.SelectNode("Common"));
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CreateBlitzDepot(root.SelectNode("Blitz"));
    CreateTourneyDepot(root.SelectNode("Tourney"));
    CreateChipsDepot("Settings/Scenes/Game/game_balls.xml");
    // Every depot built from empty nodes or a missing file falls back to its defaults: 100 levels,
    // 10000 score per life, no cups, no tourney levels, no balls.
    EXPECT_EQ(common_depot->GetTotalLevels(), 100);
    EXPECT_EQ(adventure_depot->GetScorePerLife(), 10000);
    EXPECT_TRUE(blitz_depot->GetCups().empty());
    EXPECT_EQ(tourney_depot->GetLevelCount(), 0u);
    EXPECT_TRUE(chips_depot->GetBalls().empty());
    EXPECT_EQ(chips_depot->FindChip(1), nullptr);
}

TEST_F(DepotsFrameTest, EveryHolderReadOutsideItsLifeIsACrashReport)
{
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"common depot", [] { (void)common_depot->GetCellWidth(); }},
        {"adventure depot", [] { (void)adventure_depot->GetExtraTime(); }},
        {"blitz depot", [] { (void)blitz_depot->GetStartTime(1); }},
        {"tourney depot", [] { (void)tourney_depot->GetLevelCount(); }},
        {"chips depot", [] { (void)chips_depot->FindChip(1); }},
        {"field balls depot", [] { (void)field_balls_depot->GetStateDesc(1, 0); }},
        {"field tiles depot", [] { (void)field_tiles_depot->GetStateDesc(1, 0); }},
        {"field locks depot", [] { (void)field_locks_depot->GetStateDesc(1, 0); }},
        {"field freezes depot", [] { (void)field_freezes_depot->GetStateDesc(1, 0); }},
        {"level depot", [] { (void)level_depot->GetCellAt(0, 0); }},
        // Depots that read others: the common depot's lookups by the current
        // mode, without the mode depots.
        {"adventure depot",
         [] {
             // Extras takes the adventure depot's tables. With only the common depot created, the
             // report names the adventure depot rather than the common one.
             CreateCommonDepot(CXmlFile("<GameSettings><Common/></GameSettings>", true).SelectNode("GameSettings/Common"));
             user_record->_game_mode = GAME_MODE_EXTRAS;
             (void)common_depot->GetLineMultiplier(3);
         }},
        {"player record",
         [] {
             // This case relies on the common depot created by the previous case still being held.
             // Mode none makes GetLevelFileName read the player record, which is gone.
             user_record.Destroy();
             (void)common_depot->GetLevelFileName(1, GAME_MODE_NONE);
         }},
    };
    for (const Case& c : cases) {
        // Clearing before each case lets the count check that each read makes exactly one report.
        reports_.Clear();
        EXPECT_THROW(c.read(), core::crush_exception) << c.name;
        ASSERT_EQ(reports_.All().size(), 1u) << c.name << "\n" << reports_.Dump();
        EXPECT_TRUE(reports_.Contains(c.name)) << c.name << "\n" << reports_.Dump();
    }
}

TEST_F(DepotsFrameTest, ChipsDepotNeedsThePlayerRecordForBonusLimits)
{
    WriteFile("Settings/Scenes/Game/game_balls.xml",
              R"(<Balls><BonusBall type="20"><ResCredit type="10" amount="1"/></BonusBall></Balls>)");
    user_record.Destroy();
    // A bonus ball's limits are written into the player record when the depot is created. Without
    // the record, creation throws and the holder stays empty.
    EXPECT_THROW(CreateChipsDepot("Settings/Scenes/Game/game_balls.xml"), core::crush_exception);
    EXPECT_FALSE(chips_depot.exists());
    EXPECT_TRUE(reports_.Contains("player record"));
}

TEST_F(DepotsFrameTest, ExitLeavesOnlyTheLevelDepot)
{
    const CXmlNode root = Root(R"(<GameSettings><Common/><Adventure/><Blitz/><Tourney/></GameSettings>)");
    CreateCommonDepot(root.SelectNode("Common"));
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CreateBlitzDepot(root.SelectNode("Blitz"));
    CreateTourneyDepot(root.SelectNode("Tourney"));
    // The four field creators share one signature. Each gets a missing file and so an empty depot.
    for (auto create : {CreateFieldBallsDepot, CreateFieldTilesDepot, CreateFieldLocksDepot, CreateFieldFreezesDepot})
        create("none.xml");
    CreateChipsDepot("none.xml");
    CreateBonusDepot("none.xml");
    CreateLevelDepot(Root(R"(<Level><Field width="3" height="3"/></Level>)"), "level_1.xml");

    // Only the settings holders are emptied here. The level depot is left for DestroyLevelDepot,
    // which the fixture's TearDown calls.
    DestroyGameSettingsDepots();
    for (bool held : {bonus_depot.exists(), chips_depot.exists(), field_locks_depot.exists(), field_freezes_depot.exists(),
                      field_tiles_depot.exists(), field_balls_depot.exists(), common_depot.exists(),
                      adventure_depot.exists(), blitz_depot.exists(), tourney_depot.exists()})
        EXPECT_FALSE(held);
    // The level depot keeps its settings until the holder goes.
    ASSERT_TRUE(level_depot.exists());
    // The 3 by 3 field gives 9 cells.
    EXPECT_EQ(level_depot->GetCellCount(), 9);
}

} // namespace
} // namespace velmo::test
