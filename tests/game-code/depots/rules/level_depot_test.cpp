// Level settings: what the level file gives, the cell geometry, chip types by
// number, and the reports for impossible fields.
#include "../depots_fixture.h"

#include <cmath>
#include <limits>
#include <set>

namespace velmo::test {
namespace {

// Several tests share this level: an 8-by-8 field at (100, 50). With the 36-pixel cells of SetUp
// it covers x from 100 up to 388 and y from 50 up to 338. The second Puzzle element has no
// attributes.
const char* const level_file = R"(<Level>
    <Settings play_time="240" allow_ball_types="5" use_ball_types="12, 13 ,14"
              puzzle_ball_probability_at_start="2.5" puzzle_ball_probability="1.5" puzzle_ball_power="3"/>
    <Puzzles><Puzzle tile="7" angle="90"/><Puzzle/></Puzzles>
    <Field width="8" height="8" pos_x="100" pos_y="50"><Cell x="0" y="0"><Ball active="1"/></Cell></Field>
</Level>)";

// Every test here gets the same settings: 36-by-36 cells from the common depot, and a chips depot
// that offers types 12 to 17. A level depot reads both.
class LevelDepotTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        // The level depot takes the cell size from here. A zero side is an error, as
        // ZeroCellSizeIsACrashReport shows.
        CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="36" cell_h="36"/></GameSettings>)", "Common"));
        // Six available types. use_ball_types keeps only the types listed here, and
        // SelectChipTypes draws from them.
        chips_depot.Create(Root(R"(<Balls>
            <Ball type="12" available="1"/><Ball type="13" available="1"/><Ball type="14" available="1"/>
            <Ball type="15" available="1"/><Ball type="16" available="1"/><Ball type="17" available="1"/>
        </Balls>)"));
    }

    // The default 4-by-3 field passes the check that both sides are at least 3, so these levels
    // load without a report.
    std::string LevelWith(const std::string& settings, const std::string& field = R"(width="4" height="3")")
    {
        return "<Level><Settings " + settings + "/><Field " + field + "/></Level>";
    }

    // Keeps the order of the chip list, so a comparison also checks that the depot keeps the
    // file's order.
    static std::vector<std::int64_t> Types(const std::vector<ChipDesc>& chips)
    {
        std::vector<std::int64_t> types;
        for (const ChipDesc& chip : chips)
            types.push_back(chip.type);
        return types;
    }
};

TEST_F(LevelDepotTest, ReadsTheLevelSettings)
{
    const CLevelDepot depot(Root(level_file), "level_1.xml");
    EXPECT_EQ(depot.GetWidth(), 8);
    EXPECT_EQ(depot.GetHeight(), 8);
    // 8 columns times 8 rows.
    EXPECT_EQ(depot.GetCellCount(), 64);
    EXPECT_FLOAT_EQ(depot.GetFieldX(), 100.0f);
    EXPECT_FLOAT_EQ(depot.GetFieldY(), 50.0f);
    EXPECT_FLOAT_EQ(depot.GetPlayTime(), 240.0f);
    EXPECT_EQ(depot.GetAllowedChipTypes(), 5);
    // The level file has no attribute for bonus types, and the depot still gives 1.
    EXPECT_EQ(depot.GetAllowedBonusTypes(), 1);
    EXPECT_FLOAT_EQ(depot.GetPuzzleBallProbabilityAtStart(), 2.5f);
    EXPECT_FLOAT_EQ(depot.GetPuzzleBallProbability(), 1.5f);
    EXPECT_EQ(depot.GetPuzzleBallPower(), 3);
    // Taken from the common depot, not from the level file.
    EXPECT_FLOAT_EQ(depot.GetCellWidth(), 36.0f);
    // Blanks and commas mixed.
    EXPECT_EQ(Types(depot.GetChipTypes()), (std::vector<std::int64_t>{12, 13, 14}));

    ASSERT_EQ(depot.GetPuzzles().size(), 2u);
    EXPECT_EQ(depot.GetPuzzle(0).tile, 7);
    EXPECT_FLOAT_EQ(depot.GetPuzzle(0).angle, 90.0f);
    // An empty Puzzle element reads as tile 0.
    EXPECT_EQ(depot.GetPuzzle(1).tile, 0);
    // An index past the list gives a record with tile -1 and angle 0 instead of failing.
    EXPECT_EQ(depot.GetPuzzle(2).tile, -1);
    EXPECT_FLOAT_EQ(depot.GetPuzzle(2).angle, 0.0f);
    // Nothing in this file is reported: every chip type is known and the field is 8 by 8.
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(LevelDepotTest, SettingsDefaults)
{
    const CLevelDepot depot(Root(LevelWith("")));
    EXPECT_FLOAT_EQ(depot.GetPlayTime(), 0.0f);
    // Without allow_ball_types the depot allows 4 chip types. The other values read as zero or
    // empty.
    EXPECT_EQ(depot.GetAllowedChipTypes(), 4);
    EXPECT_EQ(depot.GetPuzzleBallPower(), 0);
    EXPECT_TRUE(depot.GetChipTypes().empty());
    EXPECT_TRUE(depot.GetPuzzles().empty());
    EXPECT_FLOAT_EQ(depot.GetFieldX(), 0.0f);
}

TEST_F(LevelDepotTest, CellUnderAPoint)
{
    const CLevelDepot depot(Root(level_file));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        float y;
        std::int64_t cell;
    };
    // The column is (x - 100) / 36 and the row is (y - 50) / 36, both rounded down, and the index
    // is row * 8 + column. For example, (173, 159) gives column 2 and row 3, so the index is 26.
    // The right and bottom edges, 388 and 338, are outside the field. So is a NaN on either axis.
    const Case cases[] = {
        {100.0f, 50.0f, 0},    {387.9f, 50.0f, 7},    {388.0f, 50.0f, -1},   {99.9f, 50.0f, -1},
        {100.0f, 49.9f, -1},   {173.0f, 159.0f, 26},  {387.9f, 337.9f, 63},  {100.0f, 338.0f, -1},
        {nan, 60.0f, -1},      {120.0f, nan, -1},
        {std::nextafter(388.0f, 0.0f), std::nextafter(338.0f, 0.0f), 63}, // a hair inside the far corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(depot.GetCellAt(c.x, c.y), c.cell) << "(" << c.x << ", " << c.y << ")";
}

TEST_F(LevelDepotTest, CellIndicesAndPositions)
{
    CLevelDepot depot(Root(level_file));
    struct IndexCase {
        int column;
        int row;
        std::int64_t index;
    };
    // Index = row * 8 + column. A column or row outside 0 to 7 gives -1.
    const IndexCase indices[] = {{0, 0, 0}, {1, 1, 9}, {7, 7, 63}, {8, 0, -1}, {-1, 0, -1}, {0, 8, -1}, {0, -1, -1}};
    for (const IndexCase& c : indices)
        EXPECT_EQ(depot.GetCellIndex(c.column, c.row), c.index) << c.column << ", " << c.row;

    int column = -5;
    int row = -5;
    // On success both outputs are written. Index 9 is column 1, row 1.
    ASSERT_TRUE(depot.GetCellColRow(9, column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    column = row = -5;
    // A failed lookup leaves the outputs untouched, so the -5 sentinels survive.
    EXPECT_FALSE(depot.GetCellColRow(64, column, row));
    EXPECT_EQ(column, -5);
    EXPECT_EQ(row, -5);

    float x = 0.0f;
    float y = 0.0f;
    // Cell 9 starts at (100 + 36, 50 + 36) = (136, 86), and its center adds half a cell: (154,
    // 104).
    ASSERT_TRUE(depot.GetCellCenterXY(9, x, y));
    EXPECT_FLOAT_EQ(x, 154.0f);
    EXPECT_FLOAT_EQ(y, 104.0f);
    EXPECT_EQ(depot.GetCellCenter(9), core::point2f(154.0f, 104.0f));
    EXPECT_EQ(depot.GetCellPos(9), core::point2f(136.0f, 86.0f));
    EXPECT_EQ(depot.GetCellCoords(63), core::point2i(7, 7));

    // The hint anchor of a cell has no width.
    for (std::uint64_t cell : {0u, 9u, 63u}) {
        // The rect is the cell's vertical center line. left = right = center x, and it runs from
        // the cell's top for one cell height.
        const core::rect2f rect = depot.GetCellRect(cell);
        EXPECT_FLOAT_EQ(rect.left, rect.right) << cell;
        EXPECT_FLOAT_EQ(rect.left, depot.GetCellCenter(cell).x) << cell;
        EXPECT_FLOAT_EQ(rect.top, depot.GetCellPos(cell).y) << cell;
        EXPECT_FLOAT_EQ(rect.bottom - rect.top, 36.0f) << cell;
    }

    // Outside the field: zeros.
    EXPECT_FALSE(depot.GetCellCenterXY(64, x, y));
    // Each geometry getter returns zero for an index outside the field instead of failing.
    EXPECT_EQ(depot.GetCellCenter(64), core::point2f::zero);
    EXPECT_EQ(depot.GetCellPos(64), core::point2f::zero);
    EXPECT_EQ(depot.GetCellRect(64), core::rect2f::zero);
    EXPECT_EQ(depot.GetCellCoords(64), core::point2i(0, 0));

    // MoveField shifts the field's origin by the given offset: (100, 50) becomes (0, 60). The
    // point (0, 60) is then cell 0, and cell 9 starts at (36, 96).
    depot.MoveField(-100.0f, 10.0f);
    EXPECT_EQ(depot.GetCellAt(0.0f, 60.0f), 0);
    EXPECT_EQ(depot.GetCellPos(9), core::point2f(36.0f, 96.0f));
}

TEST_F(LevelDepotTest, UnknownChipTypesAreLeftOut)
{
    // Each token that is not a type known to the chips depot is reported: 99, abc, 14x and -1,
    // four reports in all. The report text names the token and the file. Only 12 and 13 stay, in
    // file order.
    const CLevelDepot depot(Root(LevelWith(R"(use_ball_types="12 99,abc 13 14x -1")")), "level_7.xml");
    EXPECT_EQ(Types(depot.GetChipTypes()), (std::vector<std::int64_t>{12, 13}));
    EXPECT_EQ(reports_.All().size(), 4u) << reports_.Dump();
    EXPECT_TRUE(reports_.Contains("'99' in level_7.xml")) << reports_.Dump();
}

TEST_F(LevelDepotTest, SelectChipTypesReplacesTheKinds)
{
    // The test runs in adventure mode for this call.
    user_record->_game_mode = GAME_MODE_ADVENTURE;
    CLevelDepot depot(Root(LevelWith(R"(allow_ball_types="5" use_ball_types="12")")));
    // Replaces the list from use_ball_types with allow_ball_types = 5 distinct types, drawn from
    // the six the chips depot offers.
    depot.SelectChipTypes();
    const std::vector<std::int64_t> types = Types(depot.GetChipTypes());
    EXPECT_EQ(types.size(), 5u);
    EXPECT_EQ(std::set<std::int64_t>(types.begin(), types.end()).size(), 5u);
}

TEST_F(LevelDepotTest, ImpossibleFieldOfAShippedLevelIsACrashReportNamingTheFile)
{
    struct Case {
        const char* level;
    };
    // The cases: a level without a Field element, a field too narrow (2 wide), and a field with a
    // negative height.
    const Case cases[] = {
        {"<Level><Settings/></Level>"},
        {R"(<Level><Field width="2" height="9"/></Level>)"},
        {R"(<Level><Field width="9" height="-3"/></Level>)"},
    };
    for (const Case& c : cases) {
        try {
            // A path under the game's level folder. For such a file an impossible field throws,
            // and the report names the file.
            CreateLevelDepot(Root(c.level), "Settings/Scenes/Game/Levels/level_4.xml");
            ADD_FAILURE() << "Verify an impossible field stops the run: " << c.level;
        } catch (const core::crush_exception& report) {
            const std::string text = report.what();
            EXPECT_NE(text.find("_field_width >= 3 && _field_height >= 3"), std::string::npos) << text;
            EXPECT_NE(text.find("level_4.xml"), std::string::npos) << text;
        }
        // A constructor that throws leaves no level depot behind.
        EXPECT_FALSE(level_depot.exists());
    }
}

TEST_F(LevelDepotTest, ImpossibleFieldOfASavedBoardIsReportedAndEmpty)
{
    // Without a file name the same bad field is only reported, as a saved board. The depot exists
    // but has no cells.
    CreateLevelDepot(Root(R"(<Level><Field width="2" height="5"/></Level>)"));
    ASSERT_TRUE(level_depot.exists());
    EXPECT_TRUE(reports_.Contains("saved board")) << reports_.Dump();
    // With no cells, every lookup fails the way a point outside the field does.
    EXPECT_EQ(level_depot->GetCellCount(), 0);
    EXPECT_EQ(level_depot->GetCellAt(10.0f, 10.0f), -1);
    EXPECT_EQ(level_depot->GetCellIndex(0, 0), -1);
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_FALSE(level_depot->GetCellCenterXY(0, x, y));
}

TEST_F(LevelDepotTest, ZeroCellSizeIsACrashReport)
{
    // Only the cell height is zero here, and that alone is enough to throw.
    CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="36" cell_h="0"/></GameSettings>)", "Common"));
    EXPECT_THROW(CreateLevelDepot(Root(LevelWith("")), "level_2.xml"), core::crush_exception);
    EXPECT_TRUE(reports_.Contains("_cell_width != 0 && _cell_height != 0 in level_2.xml")) << reports_.Dump();
    // It throws without a file name too, unlike an impossible field.
    EXPECT_THROW(CreateLevelDepot(Root(LevelWith(""))), core::crush_exception);
}

TEST_F(LevelDepotTest, LevelReadWithoutTheSettingsDepotsIsACrashReport)
{
    // With the chips depot gone, chip types cannot be checked, so reading use_ball_types throws.
    DestroyChipsDepot();
    EXPECT_THROW(CreateLevelDepot(Root(LevelWith(R"(use_ball_types="12")"))), core::crush_exception);
    EXPECT_TRUE(reports_.Contains("chips depot")) << reports_.Dump();
}

} // namespace
} // namespace velmo::test
