// Lines, groups, parallel lines, cell values and bomb cells on boards drawn
// as ASCII.
#include "board_fixture.h"

#include <algorithm>
#include <set>

namespace gamefield_test {
namespace {

// Turns a cell list into a set, so comparisons ignore order and a cell listed twice shows up as a
// set smaller than its list, as the checks on groups and bombs below rely on.
std::set<std::uint64_t> Cells(const std::vector<std::uint64_t>& cells)
{
    return std::set<std::uint64_t>(cells.begin(), cells.end());
}

// The matched cells drawn over the board: '+' matched, '-' not.
std::vector<std::string> Matched(const CChipsField& field, const MatchResult& result)
{
    // Starts from the board's own drawing so the rows keep its width and height, then blanks every
    // cell before marking the matched ones by their row and column on the grid.
    std::vector<std::string> rows = Ascii(field);
    for (std::string& row : rows)
        std::fill(row.begin(), row.end(), '-');
    for (std::uint64_t cell : result.matched_cells)
        rows[std::size_t(field.GetGrid().Row(std::int64_t(cell)))][std::size_t(field.GetGrid().Column(std::int64_t(cell)))] = '+';
    return rows;
}

// Each case searches the whole board (no swapped cells) and compares the matched cells, drawn as
// '+' and '-', and the number of groups with the board's expectation.
TEST(Matching, WholeBoardLinesAsTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::vector<std::string> matched;
        std::size_t groups;
    };
    const Case cases[] = {
        {"three in a row", {"RRRG", "GBYB", "YGBY"}, {"+++-", "----", "----"}, 1},
        {"three in a column", {"RGB", "RBG", "RGY"}, {"+--", "+--", "+--"}, 1},
        {"two are not a line", {"RRGB", "GBYR", "YGBY"}, {"----", "----", "----"}, 0},
        {"three multi balls make a line of their own", {"***", "GBY", "YGB"}, {"+++", "---", "---"}, 1},
        {"multi balls take the colour that follows", {"***G", "GBYB", "YGBY"}, {"++++", "----", "----"}, 1},
        {"a multi ball joins a run", {"R*RG", "GBYB", "YGBY"}, {"+++-", "----", "----"}, 1},
        {"a multi ball at the end takes the colour", {"RR*G", "GBYB", "YGBY"}, {"+++-", "----", "----"}, 1},
        {"red, multi, blue is no line", {"R*BG", "GBYR", "YGRY"}, {"----", "----", "----"}, 0},
        {"red red multi blue blue is two lines", {"RR*BB", "GBYRG", "YGRYB"}, {"+++++", "-----", "-----"}, 2},
        {"a bomb ends every run", {"RR@RR", "GBYRG", "YGRYB"}, {"-----", "-----", "-----"}, 0},
        {"a frozen cell ends a run", {"RRRG", "GBYB", "YGBY"}, {"----", "----", "----"}, 0},
        {"an empty cell ends a run", {"RR.RR", "GBYBG", "YGBYB"}, {"-----", "-----", "-----"}, 0},
    };
    for (const Case& c : cases) {
        CChipsField field;
        Overlays overlays;
        // Only this case gets an overlay, chosen by its name: the freeze on cell (1, 0) splits
        // "RRR" so no three open reds stand together.
        if (std::string(c.name) == "a frozen cell ends a run") {
            overlays.freezes = {"-1--"};
        }
        Load(field, c.board, overlays, "RGBYP");
        MatchResult result;
        // Passing -1 for both swapped cells asks for every line on the board, unlike the swap
        // searches below that pass the two swapped cells.
        field.FindLines(-1, -1, result);
        EXPECT_EQ(Matched(field, result), c.matched) << c.name;
        // Only groups holding cells are counted, so a group entry left empty never adds to the
        // total.
        const auto groups = std::count_if(result.groups.begin(), result.groups.end(),
                                          [](const MatchGroup& g) { return !g.cells.empty(); });
        EXPECT_EQ(std::size_t(groups), c.groups) << c.name;
    }
}

// In "RR*BB" the multi ball at column 2 finishes the red pair on its left and the blue pair on its
// right, so its record holds two entries, red (type 1) and blue (type 3), and the red line, a row
// only, gives direction 1.
TEST(Matching, MultiBallBetweenTwoColoursHoldsBothTypes)
{
    CChipsField field;
    Load(field, {"RR*BB", "GBYRG", "YGRYB"});
    MatchResult result;
    field.FindLines(-1, -1, result);
    const CellMatchRecord& multi = result.records[CellAt(field, 2, 0)];
    ASSERT_EQ(multi.count, 2u);
    EXPECT_NE(multi.Entry(1), nullptr);
    EXPECT_NE(multi.Entry(3), nullptr);
    EXPECT_EQ(multi.Entry(1)->directions, 1u);
}

// The reds of column 0 and the greens of column 2 make two lines, but no cell of the bomb column
// between them gets a record.
TEST(Matching, BombBallIsNeverInARecord)
{
    CChipsField field;
    Load(field, {"R@G", "R@G", "R@G"});
    MatchResult result;
    field.FindLines(-1, -1, result);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(result.records[CellAt(field, 1, y)].count, 0u);
    // Two columns of three, 6 cells, with none of the bomb cells among them.
    EXPECT_EQ(result.matched_cells.size(), 6u);
}

// Each shape is one red group: L, T and plus join a row and a column of three through a shared
// cell (3 + 3 - 1 = 5); two rows joined by column 0 make 3 + 3 + 1 = 7.
TEST(Matching, ShapesOfOneColourFormOneGroupWithEveryCellOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::size_t size;
    };
    const Case cases[] = {
        {"L", {"RGBY", "RBYG", "RRRB", "GYBY"}, 5},
        {"T", {"RRRB", "GRYG", "BRGY", "GYBY"}, 5},
        {"plus", {"GRBY", "RRRG", "GRBY", "BYGB"}, 5},
        {"two rows joined by a column", {"RRRG", "RBYB", "RRRY", "GYBY"}, 7},
    };
    for (const Case& c : cases) {
        CChipsField field;
        Load(field, c.board);
        MatchResult result;
        field.FindLines(-1, -1, result);
        std::vector<const MatchGroup*> groups;
        for (const MatchGroup& g : result.groups)
            if (!g.cells.empty())
                groups.push_back(&g);
        ASSERT_EQ(groups.size(), 1u) << c.name;
        EXPECT_EQ(groups[0]->type, 1u) << c.name;
        EXPECT_EQ(groups[0]->cells.size(), c.size) << c.name;
        EXPECT_EQ(Cells(groups[0]->cells).size(), c.size) << c.name << ": a cell listed twice";
        // Every cell of the group is valued by the mode's table for its size.
        for (std::uint64_t cell : groups[0]->cells)
            EXPECT_EQ(result.records[cell].Entry(1)->value, c.size - 2) << c.name;
    }
}

// In the plus, (1, 1) lies in both the red row and the red column, so its directions are 3; (0, 1)
// lies only in the row, so 1.
TEST(Matching, CrossingLinesMarkBothDirections)
{
    CChipsField field;
    Load(field, {"GRBY", "RRRG", "GRBY", "BYGB"});
    MatchResult result;
    field.FindLines(-1, -1, result);
    EXPECT_EQ(result.records[CellAt(field, 1, 1)].Entry(1)->directions, 3u);
    EXPECT_EQ(result.records[CellAt(field, 0, 1)].Entry(1)->directions, 1u);
}

TEST(Matching, SwapSearchFindsOnlyLinesThroughTheSwappedCells)
{
    CChipsField field;
    // Row 3 holds a line of its own that a swap search must not report.
    Load(field, {"RGRR", "GBYB", "YGBY", "BBBG"});
    // Swapping turns row 0 into "GRRR": reds at indices 1, 2 and 3 of a board four wide.
    field.SwapChips(CellAt(field, 0, 0), CellAt(field, 1, 0));
    MatchResult result;
    field.FindLines(std::int64_t(CellAt(field, 0, 0)), std::int64_t(CellAt(field, 1, 0)), result);
    EXPECT_EQ(Cells(result.matched_cells), (std::set<std::uint64_t>{1, 2, 3}));
}

TEST(Matching, ParallelLinesOfASwapMultiplyTheirValues)
{
    // Swapping the two middle cells of row 1 makes a red column and a blue
    // column over the same three rows.
    CChipsField field;
    Load(field, {"GRBY", "YBRG", "GRBY"});
    // Row 1 becomes "YRBG": column 1 turns red and column 2 blue over rows 0 to 2.
    field.SwapChips(CellAt(field, 1, 1), CellAt(field, 2, 1));
    MatchResult result;
    field.FindLines(std::int64_t(CellAt(field, 1, 1)), std::int64_t(CellAt(field, 2, 1)), result);
    ASSERT_EQ(result.parallel_lines.size(), 2u);
    // Group of 3: multiplier 1, times the combo multiplier for 2 lines (20).
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(result.records[CellAt(field, 1, y)].Entry(1)->value, 20u);
        EXPECT_EQ(result.records[CellAt(field, 2, y)].Entry(3)->value, 20u);
    }
}

TEST(Matching, LinesOverlappingByLessThanALineAreNotParallel)
{
    // The red column covers rows 0-2, the blue one rows 1-3: they share two rows.
    CChipsField field;
    Load(field, {"GRGY", "YBRG", "GRBY", "YGBY"});
    // After the swap column 1 is red in rows 0-2 and column 2 blue in rows 1-3: both are lines, 6
    // cells in all, but they overlap by only two rows.
    field.SwapChips(CellAt(field, 1, 1), CellAt(field, 2, 1));
    MatchResult result;
    field.FindLines(std::int64_t(CellAt(field, 1, 1)), std::int64_t(CellAt(field, 2, 1)), result);
    EXPECT_EQ(result.matched_cells.size(), 6u);
    EXPECT_EQ(result.parallel_lines.size(), 0u);
    // Without the parallel multiplier the red group of three keeps value 1, where the parallel
    // pair above reached 20.
    EXPECT_EQ(result.records[CellAt(field, 1, 0)].Entry(1)->value, 1u);
}

TEST(Matching, BombCellsFollowTheModeTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::size_t bombs;
    };
    // Each swap brings a red chip up into row 0.
    const Case cases[] = {
        {"a line of exactly three makes no bomb", {"RGRY", "GRYB", "YGBY"}, 0},
        {"a line of four makes one bomb in the swapped cell", {"RGRRY", "GRYBG", "YGBYB"}, 1},
        {"a line of five makes two", {"RRGRR", "GYRBY", "YGBYG"}, 2},
    };
    for (const Case& c : cases) {
        // The seed is fixed so each case draws the same random numbers every run.
        velmo::core::seed_random(7);
        CChipsField field;
        Load(field, c.board);
        // The five case swaps column 2 ("RRGRR" over "GYRBY" gives "RRRRR"); the others swap
        // column 1, giving "RRRY" (three) and "RRRRY" (four).
        const std::int64_t col = std::string(c.name).find("five") != std::string::npos ? 2 : 1;
        const auto a = std::int64_t(CellAt(field, int(col), 0));
        const auto b = std::int64_t(CellAt(field, int(col), 1));
        field.SwapChips(std::uint64_t(a), std::uint64_t(b));
        MatchResult result;
        field.FindLines(a, b, result);
        std::vector<std::uint64_t> bombs;
        field.SelectBombCells(a, b, result, bombs);
        ASSERT_EQ(bombs.size(), c.bombs) << c.name;
        if (!bombs.empty()) {
            // The first bomb always goes to the swapped cell that brought the red up.
            EXPECT_EQ(bombs.front(), std::uint64_t(a)) << c.name;
        }
        // No cell is chosen twice, and every bomb lies in a matched cell, one with a record.
        EXPECT_EQ(Cells(bombs).size(), bombs.size()) << c.name;
        for (std::uint64_t cell : bombs)
            EXPECT_NE(result.records[cell].count, 0u) << c.name << ": a bomb outside the group";
    }
}

TEST(Matching, ExtraBombsAvoidLockedChips)
{
    CChipsField field;
    Overlays overlays;
    // Four of the five cells of the coming red row are locked; only the middle one, the swapped
    // cell, is free.
    overlays.locks = {"11-11", "-----", "-----"};
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        velmo::core::seed_random(seed);
        // The field is loaded afresh for each seed, so every seed starts from the same board.
        Load(field, {"RRGRR", "GYRBY", "YGBYG"}, overlays);
        const auto a = std::int64_t(CellAt(field, 2, 0));
        const auto b = std::int64_t(CellAt(field, 2, 1));
        field.SwapChips(std::uint64_t(a), std::uint64_t(b));
        MatchResult result;
        field.FindLines(a, b, result);
        std::vector<std::uint64_t> bombs;
        field.SelectBombCells(a, b, result, bombs);
        // Every other cell of the line is locked: only the swapped cell.
        EXPECT_EQ(bombs, std::vector<std::uint64_t>{std::uint64_t(a)});
    }
}

TEST(Matching, RowEndsAreNeverJoined)
{
    // Two reds end row 0, a red starts row 1: in index order they are
    // neighbours, on the board they are not.
    CChipsField field;
    // Board four wide: the reds at indices 2 and 3 end row 0 and the red at index 4 starts row 1.
    Load(field, {"GBRR", "RGBY", "YBGB"});
    MatchResult result;
    field.FindLines(-1, -1, result);
    EXPECT_TRUE(result.matched_cells.empty());
    EXPECT_FALSE(field.CompletesLine(CellAt(field, 3, 0)));
    EXPECT_FALSE(field.CompletesLine(CellAt(field, 0, 1)));
    std::uint64_t type = 0;
    // Counting right from (3, 0) and left from (0, 1) stops at the board's edge instead of
    // wrapping into the next or previous row, so both runs count 0.
    EXPECT_EQ(field.CountRun(CellAt(field, 3, 0), 1, 0, type, true), 0u);
    EXPECT_EQ(field.CountRun(CellAt(field, 0, 1), -1, 0, type, true), 0u);
}

} // namespace
} // namespace gamefield_test
