// Available moves: the move bits against a plain trial of every swap, the
// special balls, the nearest-first order of the hint's set, and the limits
// of the start top-up.
#include "board_fixture.h"

#include <algorithm>
#include <set>

namespace gamefield_test {
namespace {

// A full board of `width` x `height` from the seeded start fill, with some
// multi and bomb balls sprinkled in.
void RandomBoard(CChipsField& field, int width, int height, std::uint32_t seed, bool specials = true)
{
    // Seeding first makes the start fill and the special ball positions repeat for each seed, so a
    // failing seed can be run again as it was.
    velmo::core::seed_random(seed);
    // Every cell starts empty, so FillEmptyCells below chooses every colour from the seeded
    // sequence.
    Load(field, std::vector<std::string>(std::size_t(height), std::string(std::size_t(width), '.')),
         Overlays{{}, {}, {std::string(std::size_t(width), 'g')}}, "RGBYP");
    field.FillEmptyCells();
    if (specials) {
        // Three rounds, each placing a multi ball and a bomb at a random cell index from 0 to
        // width*height-1; picks can repeat, so a board may end up with fewer than three of each.
        for (int k = 0; k < 3; ++k) {
            field.CreateChipAt(std::uint64_t(velmo::core::random_int(0, width * height - 1)), multi_type, 0,
                               FIELD_OBJECT_STATE_DEFAULT);
            field.CreateChipAt(std::uint64_t(velmo::core::random_int(0, width * height - 1)), bomb_type, 0,
                               FIELD_OBJECT_STATE_DEFAULT);
        }
    }
}

// The plain rule: swap the two chips, search the whole board, and see
// whether a line passes through either of them.
std::vector<std::uint64_t> TrialBits(const CChipsField& original)
{
    // The swaps run on a copy, which lets the original stay const and keeps the trial away from
    // the board under test.
    CChipsField field = original;
    const CellGrid& grid = field.GetGrid();
    std::vector<std::uint64_t> bits(field.GetCellCount(), 0);
    MatchResult result;
    for (std::int64_t i = 0; i < grid.CellCount(); ++i) {
        for (int down = 0; down < 2; ++down) {
            // down=0 pairs a cell with its right neighbour and down=1 with the one below, so each
            // neighbouring pair is tried once; Step gives no_cell past an edge, so no pair wraps
            // round a row end.
            const std::int64_t p = grid.Step(i, down ? 0 : 1, down ? 1 : 0);
            // Pairs with an unswappable chip, and pairs of two chips of one type, are skipped; the
            // bits under test are expected to follow the same rule.
            if (p == CellGrid::no_cell || !field.IsChipSwappable(std::uint64_t(i)) ||
                !field.IsChipSwappable(std::uint64_t(p)) || field.GetChipType(std::uint64_t(i)) == field.GetChipType(std::uint64_t(p)))
                continue;
            field.SwapChips(std::uint64_t(i), std::uint64_t(p));
            field.FindLines(-1, -1, result);
            // Only a line through one of the two swapped cells counts, so a line elsewhere on the
            // board does not make this pair a move.
            const bool line = result.records[std::size_t(i)].count != 0 || result.records[std::size_t(p)].count != 0;
            // Swapping back before the next pair means every trial starts from the unchanged
            // board.
            field.SwapChips(std::uint64_t(i), std::uint64_t(p));
            if (line) {
                // Both cells of a move get a bit: the left or upper one RIGHT or DOWN, its partner
                // LEFT or UP.
                bits[std::size_t(i)] |= down ? MOVE_DOWN : MOVE_RIGHT;
                bits[std::size_t(p)] |= down ? MOVE_UP : MOVE_LEFT;
            }
        }
    }
    return bits;
}

TEST(Moves, BitsAgreeWithATrialOfEverySwapOnSeededBoards)
{
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        CChipsField field;
        // Widths run from 8 to 12 and heights from 7 to 9 as the seed changes.
        RandomBoard(field, 8 + int(seed % 5), 7 + int(seed % 3), seed);
        const std::vector<std::uint64_t> expected = TrialBits(field);
        std::uint64_t moves = 0;
        // Only RIGHT and DOWN bits are counted, so each move counts once although it sets two
        // bits: a swap of cells 0 and 1 sets RIGHT on 0 and LEFT on 1 and adds 1.
        for (std::uint64_t bits : expected)
            moves += ((bits & MOVE_RIGHT) != 0) + ((bits & MOVE_DOWN) != 0);
        EXPECT_EQ(field.GetAvailMovesCount(), moves) << "seed " << seed;
        for (std::uint64_t i = 0; i < field.GetCellCount(); ++i)
            ASSERT_EQ(field.GetMoveBits(i), expected[i]) << "seed " << seed << " cell " << i;
    }
}

TEST(Moves, NoMoveReachesAcrossARowEnd)
{
    // Index arithmetic would swap the last cell of row 0 with the first of
    // row 1 and see a red line of three.
    CChipsField field;
    Load(field, {"GBRR", "RGBY", "YBGB"});
    EXPECT_EQ(field.GetMoveBits(CellAt(field, 3, 0)) & MOVE_RIGHT, 0u);
    // The result is discarded; the call is made so the move search has run before the loop reads
    // the bits.
    field.GetAvailMovesCount();
    for (std::uint64_t i = 0; i < field.GetCellCount(); ++i) {
        const int column = field.GetGrid().Column(std::int64_t(i));
        // A cell in column 0 has no left neighbour, and one in column 3 (the last of four) has no
        // right neighbour, so neither may carry a bit across the edge.
        if (column == 0) {
            EXPECT_EQ(field.GetMoveBits(i) & MOVE_LEFT, 0u) << i;
        }
        if (column == 3) {
            EXPECT_EQ(field.GetMoveBits(i) & MOVE_RIGHT, 0u) << i;
        }
    }
}

TEST(Moves, SpecialBallsAsTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> board;
        int ax, ay, bx, by;
        bool move;
    };
    const Case cases[] = {
        {"a multi ball beside a pair is a move", {"RR*G", "GBYB", "YGBY"}, 2, 0, 2, 1, true},
        {"two multi balls are never tried", {"RR**", "GBYB", "YGBY"}, 2, 0, 3, 0, false},
        {"a bomb moves when the other chip completes a line", {"RR@R", "GBYB", "YGBY"}, 2, 0, 3, 0, true},
        {"two chips of one type are never tried", {"RRGG", "GBYB", "YGBY"}, 2, 0, 3, 0, false},
    };
    for (const Case& c : cases) {
        CChipsField field;
        Load(field, c.board);
        field.GetAvailMovesCount();
        const std::uint64_t a = CellAt(field, c.ax, c.ay);
        // Cells on one row make a horizontal pair, read as the RIGHT bit of the first cell,
        // otherwise the DOWN bit; bx is never read and by only picks the direction.
        const std::uint64_t bit = c.ay == c.by ? MOVE_RIGHT : MOVE_DOWN;
        EXPECT_EQ((field.GetMoveBits(a) & bit) != 0, c.move) << c.name;
    }
}

TEST(Moves, LockedAndFrozenBoardsHaveNone)
{
    CChipsField field;
    Overlays overlays;
    // Rows 0 and 2 are locked and row 1 is frozen, so every cell is covered and no swap may count.
    overlays.locks = {"1111", "----", "2222"};
    overlays.freezes = {"----", "1111", "----"};
    Load(field, {"RRGR", "GBRB", "YGRY"}, overlays);
    EXPECT_EQ(field.GetAvailMovesCount(), 0u);
    // The hint set of a board without moves is empty rather than missing.
    EXPECT_TRUE(field.GetAvailMoves(5)->empty());
}

TEST(Moves, HintSetHoldsTheNearestMovesFirstByRealDistance)
{
    // Boards 13 cells wide, where reading a cell offset as an index puts a
    // move one row up and one column right twelve cells away.
    int off_axis = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        CChipsField field;
        RandomBoard(field, 13, 9, seed, false);
        const CellGrid& grid = field.GetGrid();
        // The centre of the 13 x 9 board, so moves lie all round it.
        const std::int64_t centre = grid.Index(6, 4);
        const auto moves = field.GetAvailMoves(centre);
        const std::uint64_t count = field.GetAvailMovesCount();
        // The set holds at least ten moves, or all of them when the board has fewer.
        ASSERT_GE(moves->size(), std::min<std::uint64_t>(count, 10)) << "seed " << seed;
        // All bits set marks "no move seen yet"; any real distance replaces it.
        std::uint64_t nearest = ~std::uint64_t(0);
        for (std::int64_t i = 0; i < grid.CellCount(); ++i) {
            // A RIGHT bit on i stands for the pair i, i+1 and a DOWN bit for i, i+width; a move is
            // as far away as the nearer of its two cells.
            if ((field.GetMoveBits(std::uint64_t(i)) & MOVE_RIGHT) != 0)
                nearest = std::min<std::uint64_t>(nearest, std::uint64_t(std::min(grid.Distance(centre, i), grid.Distance(centre, i + 1))));
            if ((field.GetMoveBits(std::uint64_t(i)) & MOVE_DOWN) != 0)
                nearest = std::min<std::uint64_t>(nearest, std::uint64_t(std::min(grid.Distance(centre, i), grid.Distance(centre, i + grid.width))));
        }
        for (const AvailMoveDesc& move : *moves) {
            const std::int64_t first = std::int64_t(move.first_cell);
            const std::int64_t second = std::int64_t(move.second_cell);
            EXPECT_TRUE(grid.AreNeighbours(first, second)) << "seed " << seed;
            EXPECT_EQ(move.distance, std::uint64_t(std::min(grid.Distance(centre, first), grid.Distance(centre, second))))
                << "seed " << seed << " move " << first << "-" << second;
        }
        ASSERT_FALSE(moves->empty());
        // The first entry must be the nearest move of the whole board, which shows the set is
        // ordered by distance.
        EXPECT_EQ(moves->begin()->distance, nearest) << "seed " << seed;
        // Building the hint set must not mark the board as changed.
        EXPECT_FALSE(field.IsFieldChanged());
        for (const AvailMoveDesc& move : *moves) {
            const std::int64_t first = std::int64_t(move.first_cell);
            const std::int64_t second = std::int64_t(move.second_cell);
            // Only moves with no cell on the centre's row or column are counted, since that is
            // where index arithmetic and real distance differ; the check below makes sure some
            // were seen.
            if (grid.Row(first) != 4 && grid.Row(second) != 4 && grid.Column(first) != 6 && grid.Column(second) != 6)
                ++off_axis;
        }
    }
    EXPECT_GT(off_axis, 0) << "no move off the centre's row and column was checked";
}

TEST(Moves, TopUpStaysWithinItsLimits)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        CChipsField field;
        RandomBoard(field, 9, 9, seed, false);
        MatchResult lines;
        field.FindLines(-1, -1, lines);
        // A board with a line from the start is skipped, as the check after the top-up would then
        // fail whatever the top-up did.
        if (!lines.matched_cells.empty())
            continue;
        field.GetAvailMovesCount();
        std::vector<std::int64_t> before;
        std::vector<std::uint64_t> bits;
        for (std::uint64_t i = 0; i < field.GetCellCount(); ++i) {
            before.push_back(field.GetCell(i)->ChipType());
            bits.push_back(field.GetMoveBits(i));
        }
        // A target of 1000 cannot be reached, so the top-up runs until its own limit stops it.
        field.TopUpMoves(1000);
        field.FindLines(-1, -1, lines);
        EXPECT_TRUE(lines.matched_cells.empty()) << "seed " << seed << ": a recoloured chip made a line";
        std::size_t changed = 0;
        for (std::uint64_t i = 0; i < field.GetCellCount(); ++i) {
            if (field.GetCell(i)->ChipType() == before[i])
                continue;
            ++changed;
            // A cell that was part of a move before must keep its colour.
            EXPECT_EQ(bits[i], 0u) << "seed " << seed << ": cell " << i << " of a move was recoloured";
        }
        EXPECT_LE(changed, 18u) << "seed " << seed << ": six passes of three at most";
    }
}

TEST(Moves, TopUpReachesAModestTarget)
{
    CChipsField field;
    RandomBoard(field, 9, 9, 3, false);
    const std::uint64_t before = field.GetAvailMovesCount();
    // Even a small target must not leave fewer moves than before.
    field.TopUpMoves(2);
    EXPECT_GE(field.GetAvailMovesCount(), before);
}

} // namespace
} // namespace gamefield_test
