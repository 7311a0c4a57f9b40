// Tiles and puzzle layers, level files read and written, and the board
// model's fresh start, resume and save.
#include "board_fixture.h"

#include "scenes/game/gamefield/level_file.h"
#include "scenes/game/gamefield/tiles_field.h"

#include <clocale>
#include <locale>

namespace gamefield_test {
namespace {

// A saved board in the exact form the writer gives.
const char* const saved_board =
    "<?xml version=\"1.0\" ?>\n"
    "<Level>\n"
    "<Settings play_time=\"90.5\" allow_ball_types=\"4\" start_level_emitter_offset = \"12.5 -3\" "
    "use_ball_types=\"1 2 3 4 \" puzzle_ball_power=\"2\" puzzle_ball_probability=\"1.5\" "
    "puzzle_ball_probability_at_start=\"0.25\" />\n"
    "<Puzzles>\n"
    "<Puzzle tile=\"7\" angle=\"0\" />\n"
    "<Puzzle tile=\"8\" angle=\"90\" />\n"
    "<Puzzle tile=\"9\" angle=\"0\" />\n"
    "</Puzzles>\n"
    "<Field width=\"3\" height=\"3\" pos_x=\"100\" pos_y=\"50.25\" >\n"
    "<Cell x=\"0\" y=\"0\" >\n<Tile type=\"2\" puzzle_count=\"2\" />\n<Ball type=\"1\" generator=\"1\" active=\"1\"  /> </Cell>\n"
    "<Cell x=\"1\" y=\"0\" >\n<Tile type=\"2\" angle=\"45\" />\n<Ball type=\"2\" active=\"1\" lock=\"2\"  /> </Cell>\n"
    "<Cell x=\"2\" y=\"0\" >\n<Tile type=\"2\" />\n<Ball type=\"3\" active=\"1\" freeze=\"1\"  /> </Cell>\n"
    "<Cell x=\"0\" y=\"1\" >\n<Tile type=\"2\" puzzle_count=\"1\" />\n<Ball type=\"4\" active=\"1\"  /> </Cell>\n"
    "<Cell x=\"1\" y=\"1\" >\n<Tile type=\"2\" />\n<Ball active=\"1\" disable=\"1\" freeze=\"2\"  /> </Cell>\n"
    "<Cell x=\"2\" y=\"1\" >\n<Tile type=\"2\" />\n<Ball  /> </Cell>\n"
    "<Cell x=\"0\" y=\"2\" >\n<Tile type=\"2\" />\n<Ball type=\"2\" active=\"1\"  /> </Cell>\n"
    "<Cell x=\"1\" y=\"2\" >\n<Tile type=\"2\" />\n<Ball type=\"1\" active=\"1\"  /> </Cell>\n"
    "<Cell x=\"2\" y=\"2\" >\n<Tile type=\"2\" />\n<Ball type=\"4\" active=\"1\"  /> </Cell>\n"
    "</Field>\n"
    "</Level>";

// A parse failure fails the calling test with the reader's error text, but the level is still
// returned.
LevelDesc Read(const std::string& text)
{
    LevelDesc level;
    std::string error;
    EXPECT_TRUE(ReadLevelText(text, level, error)) << error;
    return level;
}

// Each test's model gets the test catalog, the rules and fast settings before it runs.
class BoardModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Chips().SetCatalog(TestCatalog());
        model.Chips().SetRules(TestRules());
        model.Chips().SetSettings(FastSettings());
    }

    CBoardModel model;
};

TEST_F(BoardModelTest, SavedBoardReadsAndWritesBackByteForByte)
{
    // Resuming and then saving must reproduce the text exactly, and so must a direct read and
    // write that skip the model.
    ASSERT_TRUE(model.ResumeLevel(saved_board, LevelDesc{}, {}));
    EXPECT_EQ(model.SaveLevel(), saved_board);
    EXPECT_EQ(WriteLevelText(Read(saved_board)), saved_board);
}

TEST_F(BoardModelTest, SavedBoardResumesItsCellsAndCountsNothing)
{
    ASSERT_TRUE(model.ResumeLevel(saved_board, LevelDesc{}, {}));
    const CChipsField& chips = model.Chips();
    // The four use_ball_types values become the level's chip types.
    EXPECT_EQ(chips.GetLevelChipTypes().size(), 4u);
    EXPECT_EQ(chips.GetChipType(0), 1u);
    EXPECT_TRUE(chips.GetCell(0)->generator);
    EXPECT_EQ(chips.GetCell(1)->chip->lock_level, 2u);
    EXPECT_EQ(chips.GetCell(2)->freeze_level, 1u);
    EXPECT_FALSE(chips.GetCell(4)->enabled);
    // Cell 5's Ball element has no attributes, so the cell is outside the board.
    EXPECT_EQ(chips.GetCell(5)->state, CELL_OUTSIDE);
    EXPECT_EQ(model.Tiles().GetPuzzleCount(0), 2u);
    // A resumed board starts its counters at zero; only a fresh start counts.
    EXPECT_EQ(model.ChipCounts().n_locks, 0);
    EXPECT_EQ(model.TileCounts().n_puzzles, 0);
    EXPECT_EQ(model.GetStartEmitterOffset(), velmo::core::point2f(12.5f, -3.0f));
}

TEST_F(BoardModelTest, FreshStartCountsPuzzlesFreezesAndLocks)
{
    model.StartLevel(Read(saved_board), LevelTypes("RGBY"));
    // The counts add up per layer: 2 + 1 puzzle layers over 2 cells, 1 + 2 freeze layers, and one
    // chip with a lock of 2.
    EXPECT_EQ(model.TileCounts().n_puzzles, 3);
    EXPECT_EQ(model.TileCounts().n_puzzle_cells, 2);
    EXPECT_EQ(model.ChipCounts().n_freezes, 3);
    EXPECT_EQ(model.ChipCounts().n_locks, 2);
    EXPECT_EQ(model.ChipCounts().n_locked_chips, 1);
}

TEST_F(BoardModelTest, TheEmitterOffsetIsWrittenBackAsReadOverSavesAndResumes)
{
    ASSERT_TRUE(model.ResumeLevel(saved_board, LevelDesc{}, {}));
    std::string text = model.SaveLevel();
    // Three further resume-and-save rounds must leave the offset attribute, spaces and all,
    // exactly as first read.
    for (int round = 0; round < 3; ++round) {
        CBoardModel again;
        again.Chips().SetCatalog(TestCatalog());
        ASSERT_TRUE(again.ResumeLevel(text, LevelDesc{}, {}));
        text = again.SaveLevel();
    }
    EXPECT_NE(text.find("start_level_emitter_offset = \"12.5 -3\""), std::string::npos) << text;
}

TEST_F(BoardModelTest, ADamagedSavedBoardIsDroppedAndTheLevelStartsFresh)
{
    const LevelDesc fresh = MakeLevel({"RGB", "GBY", "YRG"});
    // Empty text, unclosed or wrong root elements, odd or oversized fields, stray bytes, and a
    // puzzle layer of the base tile type.
    const std::string damaged[] = {
        "",
        "<Level><Settings/>",
        "<Level><Settings/></Level>",
        "<Other><Field width=\"3\" height=\"3\"/></Other>",
        "<Level><Field width=\"2\" height=\"9\"/></Level>",
        "<Level><Field width=\"3\" height=\"100000\"/></Level>",
        "\x01\xff<Level",
        "<Level><Puzzles><Puzzle tile=\"2\"/></Puzzles><Field width=\"3\" height=\"3\">"
        "<Cell><Tile type=\"2\" puzzle_count=\"1\"/></Cell></Field></Level>",
    };
    for (const std::string& text : damaged) {
        velmo::test::ReportCapture reports;
        CBoardModel board;
        board.Chips().SetCatalog(TestCatalog());
        // Each resume fails and exactly one report, mentioning "starts fresh", is made. The board
        // is then loaded from the fresh level instead.
        EXPECT_FALSE(board.ResumeLevel(text, fresh, LevelTypes("RGBY"))) << text;
        EXPECT_EQ(reports.All().size(), 1u) << text << "\n" << reports.Dump();
        EXPECT_TRUE(reports.Contains("starts fresh")) << reports.Dump();
        EXPECT_TRUE(board.IsLoaded());
        EXPECT_EQ(Ascii(board.Chips()), (std::vector<std::string>{"RGB", "GBY", "YRG"})) << text;
    }
}

TEST_F(BoardModelTest, AResumedBoardWithoutChipTypesIsReportedAndLeavesCellsEmpty)
{
    velmo::test::ReportCapture reports;
    std::string text = saved_board;
    // Removes the eight characters of the type list, leaving use_ball_types empty.
    text.replace(text.find("1 2 3 4 "), 8, "");
    // The resume still succeeds; the missing types are reported and the cells get no chips.
    ASSERT_TRUE(model.ResumeLevel(text, LevelDesc{}, {}));
    EXPECT_TRUE(reports.Contains("!used_chip_types.empty()")) << reports.Dump();
    EXPECT_FALSE(model.Chips().GetCell(0)->HasChip());
}

TEST_F(BoardModelTest, SaveBeforeAnyLevelIsEmpty)
{
    EXPECT_EQ(model.SaveLevel(), "");
}

TEST(LevelFile, NumbersFollowTheClassicLocaleWhateverTheProcessUses)
{
    // A locale that writes a decimal comma and groups thousands.
    struct CommaPunct : std::numpunct<char> {
        // This facet writes a comma as the decimal point and groups thousands in threes with '.'.
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The global locale takes ownership of the facet; it is restored before any expectation is
    // checked, so no later code runs under commas.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    LevelDesc level = Read(saved_board);
    const std::string text = WriteLevelText(level);
    std::locale::global(previous);
    EXPECT_EQ(text, saved_board);
    EXPECT_FLOAT_EQ(level.settings.play_time, 90.5f);
    EXPECT_FLOAT_EQ(level.pos_y, 50.25f);
}

TEST(LevelFile, ValuesAsTheGameWritesThem)
{
    struct Case {
        const char* attribute;
        float play_time;
    };
    LevelDesc level;
    level.width = 3;
    level.height = 3;
    // Values are written with six significant digits, as the default stream format gives, so
    // 1234567 becomes 1.23457e+06.
    const Case cases[] = {{"play_time=\"0.5\"", 0.5f}, {"play_time=\"100\"", 100.0f}, {"play_time=\"1.23457e+06\"", 1234567.0f}};
    for (const Case& c : cases) {
        level.settings.play_time = c.play_time;
        EXPECT_NE(WriteLevelText(level).find(c.attribute), std::string::npos) << c.attribute;
    }
}

TEST(LevelFile, ShippedFormReadsDefaultsListsAndHexadecimal)
{
    const LevelDesc level = Read(R"(<?xml version="1.0"?>
<!-- a level -->
<Level>
  <Settings use_ball_types="1, 2,,3" start_level_emitter_offset="4,5" allow_ball_types="0x10"/>
  <Field width="4" height="3">
    <Cell x="1" y="2"><Ball active="true" generator="TRUE" type="3"/><Tile/></Cell>
    <Cell><Ball active="0" type="3"/></Cell>
    <Cell x="9" y="9"/>
  </Field>
</Level>)");
    // Lists accept commas and spaces and skip empty items; "0x10" is read as hexadecimal 16.
    EXPECT_EQ(level.settings.use_ball_types, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(level.settings.start_level_emitter_offset, velmo::core::point2f(4.0f, 5.0f));
    EXPECT_EQ(level.settings.allow_ball_types, 16);
    // The cell at (9, 9), outside the 4 x 3 field, is still kept in the list.
    ASSERT_EQ(level.cells.size(), 3u);
    EXPECT_TRUE(level.cells[0].ball.active);
    EXPECT_TRUE(level.cells[0].ball.generator);
    // A Tile element without attributes has type 0.
    EXPECT_EQ(level.cells[0].tile.type, 0);
    EXPECT_FALSE(level.cells[1].ball.active);
}

TEST(LevelFile, AnInactiveCellWithATypeGetsNoChip)
{
    CChipsField field;
    LevelDesc level = MakeLevel({"RGB", "GBY", "YRG"});
    // The middle cell keeps its chip type but is marked inactive.
    level.cells[4].ball.active = false;
    field.SetCatalog(TestCatalog());
    field.SetLevelChipTypes(LevelTypes());
    field.LoadFromLevel(GridOf(level), level, nullptr);
    EXPECT_EQ(field.GetCell(4)->state, CELL_OUTSIDE);
    EXPECT_FALSE(field.GetCell(4)->HasChip());
}

TEST(LevelFile, ALevelTypeNotChosenMapsOntoTheChosenOnes)
{
    velmo::core::seed_random(1);
    CChipsField field;
    field.SetCatalog(TestCatalog());
    // Only G and B are chosen, so R and Y chips must be remapped.
    field.SetLevelChipTypes(LevelTypes("GB"));
    LevelDesc level = MakeLevel({"RR$", "YY@", "GBG"});
    field.LoadFromLevel(GridOf(level), level, nullptr);
    // R maps to G (type 2).
    EXPECT_EQ(field.GetChipType(0), 2u) << "the first chosen type with the same credit";
    EXPECT_EQ(field.GetChipType(2), std::uint64_t(puzzle_type)) << "puzzle balls are kept";
    EXPECT_EQ(field.GetChipType(5), std::uint64_t(bomb_type)) << "bomb balls are kept";
}

// ---- tiles -----------------------------------------------------------------

class TilesTest : public ::testing::Test {
protected:
    // Every cell gets base tile 2, and the puzzle list holds types 7, 8, 9 at 0, 90 and 180
    // degrees. Only cell 4 gets puzzle layers.
    void Load(std::int64_t puzzle_count, std::size_t puzzles = 3)
    {
        LevelDesc level = MakeLevel({"...", "...", "..."});
        for (std::size_t k = 0; k < puzzles; ++k)
            level.puzzles.push_back({int(7 + k), float(k) * 90.0f});
        for (CellDesc& cell : level.cells)
            cell.tile.type = 2;
        level.cells[4].tile.puzzle_count = puzzle_count;
        tiles.SetStatistic(&counts);
        tiles.LoadFromLevel(GridOf(level), level, true);
    }

    CTilesField tiles;
    TilesFieldStatistic counts;
};

TEST_F(TilesTest, LayersBreakInOrderAndAreCounted)
{
    Load(2);
    EXPECT_EQ(tiles.GetPuzzleCount(4), 2u);
    // Three entries: the base tile plus two puzzle layers.
    EXPECT_EQ(tiles.GetCell(4)->_tiles.size(), 3u);
    EXPECT_EQ(tiles.GetCell(4)->_tiles[2].type, 8) << "layer 2 is the list's second entry";
    EXPECT_EQ(counts.n_puzzles, 2);
    EXPECT_EQ(counts.n_puzzle_cells, 1);
    TileDesc written;
    ASSERT_TRUE(tiles.WriteTile(4, written));
    EXPECT_EQ(written.type, 2);
    EXPECT_EQ(written.puzzle_count, 2);

    // Each break kills the top layer and lowers current_layer. The cell counts as broken only once
    // its last layer goes, and a third break is refused.
    EXPECT_TRUE(tiles.BreakPuzzleLayer(4, true));
    EXPECT_EQ(tiles.GetCell(4)->current_layer, 1u);
    EXPECT_EQ(tiles.GetCell(4)->_tiles[2].state, FIELD_OBJECT_STATE_DEAD);
    EXPECT_EQ(counts.n_puzzle_cells_broke, 0);
    EXPECT_TRUE(tiles.BreakPuzzleLayer(4, true));
    EXPECT_EQ(tiles.GetTileState(4), FIELD_OBJECT_STATE_DEFAULT);
    EXPECT_FALSE(tiles.BreakPuzzleLayer(4, true));
    EXPECT_EQ(counts.n_puzzles_broke, 2);
    EXPECT_EQ(counts.n_puzzle_cells_broke, 1);
    // Bit 0 of the change flags is expected to be set after the breaks.
    EXPECT_EQ(tiles.GetChangeFlags() & 1, 1);

    // Raised again past the list's length: capped at three, the two old
    // layers reused and a third added from the list.
    EXPECT_EQ(tiles.SetPuzzleCount(4, 5), 3);
    EXPECT_EQ(tiles.GetCell(4)->_tiles.size(), 4u);
    EXPECT_EQ(tiles.GetCell(4)->_tiles[3].type, 9);
    // The counters only grow: the 2 earlier layers plus the 3 new ones make 5, and the cell is
    // counted as a puzzle cell a second time.
    EXPECT_EQ(counts.n_puzzles, 5);
    EXPECT_EQ(counts.n_puzzle_cells, 2);
    EXPECT_FALSE(tiles.BreakPuzzleLayer(99, true));
}

TEST_F(TilesTest, PuzzleCountsThatCouldNeverBreakAreCappedAndReported)
{
    struct Case {
        std::int64_t puzzle_count;
        std::size_t list;
        std::uint64_t kept;
    };
    // Asking for 3 layers from a list of 2 keeps 2, a negative count keeps 0, and 2 from a list of
    // 3 keeps 2 without a report.
    const Case cases[] = {{3, 2, 2}, {-4, 3, 0}, {2, 3, 2}};
    for (const Case& c : cases) {
        velmo::test::ReportCapture reports;
        counts = TilesFieldStatistic{};
        Load(c.puzzle_count, c.list);
        EXPECT_EQ(tiles.GetPuzzleCount(4), c.kept) << c.puzzle_count;
        EXPECT_EQ(counts.n_puzzles, std::int64_t(c.kept)) << c.puzzle_count;
        // A report is expected only when the count had to be changed.
        EXPECT_EQ(reports.All().size(), c.kept == std::uint64_t(c.puzzle_count) ? 0u : 1u) << reports.Dump();
        for (std::uint64_t k = 0; k < c.kept; ++k)
            EXPECT_TRUE(tiles.BreakPuzzleLayer(4, false));
        EXPECT_EQ(counts.n_puzzles_broke, counts.n_puzzles) << "every counted layer can be broken";
    }
}

TEST_F(TilesTest, ACellNamedTwiceCountsOnce)
{
    velmo::test::ReportCapture reports;
    LevelDesc level = MakeLevel({"...", "...", "..."});
    level.puzzles = {{7, 0.0f}, {8, 0.0f}};
    // The fields are type, angle and puzzle count; the duplicate that follows asks for one layer.
    level.cells[4].tile = {2, 0.0f, 2};
    CellDesc twice = level.cells[4];
    twice.tile.puzzle_count = 1;
    level.cells.push_back(twice);
    tiles.SetStatistic(&counts);
    tiles.LoadFromLevel(GridOf(level), level, true);
    // The later entry wins: one layer, counted once, with a "named twice" report.
    EXPECT_EQ(tiles.GetPuzzleCount(4), 1u);
    EXPECT_EQ(counts.n_puzzles, 1);
    EXPECT_EQ(counts.n_puzzle_cells, 1);
    EXPECT_TRUE(reports.Contains("named twice"));
}

TEST_F(TilesTest, LayersWithoutAPictureAreNotCounted)
{
    velmo::test::ReportCapture reports;
    // Hiding type 8 leaves a layer without a picture, so the puzzle is dropped. The base tile
    // stays and a "no picture" report is made.
    tiles.SetShowsPredicate([](std::int64_t type, int) { return type != 8; });
    Load(2);
    EXPECT_EQ(tiles.GetPuzzleCount(4), 0u);
    EXPECT_EQ(counts.n_puzzles, 0);
    EXPECT_TRUE(tiles.HasTile(4));
    EXPECT_TRUE(reports.Contains("no picture"));
}

TEST_F(TilesTest, APuzzleLayerOfTheBaseTypeIsAContentFault)
{
    velmo::test::ReportCapture reports;
    LevelDesc level = MakeLevel({"...", "...", "..."});
    level.puzzles = {{2, 0.0f}};
    level.cells[0].tile = {2, 0.0f, 1};
    // A puzzle layer of type 2, the cell's base type, throws crush_exception after reporting the
    // layer and the cell.
    EXPECT_THROW(tiles.LoadFromLevel(GridOf(level), level, true), velmo::core::crush_exception);
    EXPECT_TRUE(reports.Contains("Game field: invalid puzzle layer 1 in cell (0, 0)"));
}

} // namespace
} // namespace gamefield_test
