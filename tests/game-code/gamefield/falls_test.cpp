// Swaps and moves back, falls, diagonal slides and refill on seeded runs,
// the start fill, and the breaking of freezes and locks.
#include "board_fixture.h"

#include <algorithm>
#include <map>

namespace gamefield_test {
namespace {

// Records the events the pictures would follow.
class EventLog : public IFieldEvents, public IChipEffectFinish {
public:
    // Records only the cell and the new state; the boolean flag is ignored.
    void OnChipState(std::uint64_t cell, int state, bool) override { states.emplace_back(cell, state); }
    void OnSwapBack(std::uint64_t, std::uint64_t, const std::string& sound) override { swap_back_sounds.push_back(sound); }
    void OnFreezeBroken(std::uint64_t cell, std::int64_t, bool) override { freezes_broken.push_back(cell); }
    void OnLockBroken(std::uint64_t cell, std::int64_t, bool) override { locks_broken.push_back(cell); }
    void OnFirstFill(std::uint64_t cell) override { first_fills.push_back(cell); }
    void OnChipEffectFinish(std::uint64_t cell) override { finished.push_back(cell); }

    // Counts the matching (cell, state) pairs, so a test can require that an event happened
    // exactly once.
    std::size_t CountState(std::uint64_t cell, int state) const
    {
        return std::size_t(std::count(states.begin(), states.end(), std::make_pair(cell, state)));
    }

    std::vector<std::pair<std::uint64_t, int>> states;
    std::vector<std::string> swap_back_sounds;
    std::vector<std::uint64_t> freezes_broken;
    std::vector<std::uint64_t> locks_broken;
    std::vector<std::uint64_t> first_fills;
    std::vector<std::uint64_t> finished;
};

TEST(Swaps, ForwardSwapMovesBothChipsAndBackPlaysTheMismatchOnce)
{
    CChipsField field;
    EventLog log;
    field.SetEventListener(&log);
    // Letters are chip types as the tests read them back: R is 1, G is 2, B is 3, Y is 4.
    Load(field, {"RGB", "GBY", "YRG"});
    const std::uint64_t a = CellAt(field, 0, 0);
    const std::uint64_t b = CellAt(field, 1, 0);
    const velmo::core::point2f centre_a = field.GetCell(a)->centre;
    // A forward swap (true) puts both cells in CELL_MOVING and plays no sound; cell a now holds
    // the G chip from b.
    ASSERT_TRUE(field.SwapCells(a, b, true));
    EXPECT_EQ(field.GetCell(a)->state, CELL_MOVING);
    EXPECT_EQ(field.GetCell(b)->state, CELL_MOVING);
    EXPECT_EQ(field.GetChipType(a), 2u);
    EXPECT_TRUE(log.swap_back_sounds.empty());
    RunFor(field, 0.1f);
    // The chip now owned by a comes from b on its right, so mid-move its x is still greater than
    // a's centre.
    EXPECT_GT(field.GetCell(a)->chip->position.x, centre_a.x) << "halfway, the chip is between the cells";
    RunFor(field, 0.15f);
    EXPECT_EQ(field.GetCell(a)->chip->position, centre_a);
    EXPECT_FALSE(field.GetCell(a)->chip->IsMoving());

    // The test settles both cells by hand before swapping back.
    field.SetCellSettled(a);
    field.SetCellSettled(b);
    // The back swap (false) restores R to a and reports the "mismatch" sound once.
    ASSERT_TRUE(field.SwapCells(a, b, false));
    EXPECT_EQ(field.GetChipType(a), 1u);
    EXPECT_EQ(log.swap_back_sounds, std::vector<std::string>{"mismatch"});
    // Index 99 lies beyond the nine cells, so the swap is refused.
    EXPECT_FALSE(field.SwapCells(a, 99, true));
}

TEST(Falls, AChipOverThreeEmptyCellsTakesThreeStepsAndLandsOnce)
{
    CChipsField field;
    EventLog log;
    field.SetEventListener(&log);
    Load(field, {"R#G", ".#B", ".#Y", ".#R"});
    // The R at the top of column 0 falls one cell per step over the three empty cells below it;
    // '#' cells take no part.
    const int steps = SettleBoard(field);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Ascii(field), (std::vector<std::string>{".#G", ".#B", ".#Y", "R#R"}));
    // The STOP state is reported once for the landing cell, and the chip then returns to its
    // default state.
    EXPECT_EQ(log.CountState(CellAt(field, 0, 3), FIELD_OBJECT_STATE_STOP), 1u);
    EXPECT_EQ(field.GetCell(CellAt(field, 0, 3))->chip->state, FIELD_OBJECT_STATE_DEFAULT);
    EXPECT_EQ(field.GetCell(CellAt(field, 0, 0))->state, CELL_EMPTY);
}

TEST(Falls, ABlockedChipSlidesToTheLongerEmptyDiagonal)
{
    // The chip at (2, 1) is over a locked chip; down-left is an empty
    // diagonal of two cells, down-right one cell.
    CChipsField field;
    Overlays overlays;
    overlays.locks = {"-----", "-----", "--1--", "-----"};
    Load(field, {"G#Y#G", "Y#R#B", "..B.Y", ".#G#B"}, overlays);
    const std::uint64_t from = CellAt(field, 2, 1);
    // From (2, 1) the down-left run is (1, 2) then (0, 3), both empty: two cells. Down-right, (3,
    // 2) is empty but (4, 3) holds B: one cell. So the result is -1, down-left.
    EXPECT_EQ(field.GetSlideDirection(from), -1);
    field.EndFallStep();
    // The column pass carries out the slide that the fall step left pending.
    ASSERT_TRUE(field.RunColumnPasses());
    // The R chip (type 1) moved from (2, 1) to (1, 2).
    EXPECT_EQ(field.GetChipType(CellAt(field, 1, 2)), 1u);
    EXPECT_EQ(field.GetChipType(from), 4u) << "the chip above follows into the cell it left";
}

TEST(Falls, EqualDiagonalsChooseASideAtRandomAndBothHappen)
{
    std::map<int, int> sides;
    // Each diagonal from (1, 0) is one empty cell long, because the next step leaves the board.
    // Over 16 seeds both -1 and 1 must appear, and 0 never.
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        velmo::core::seed_random(seed);
        CChipsField field;
        Overlays overlays;
        overlays.locks = {"---", "-1-", "---"};
        Load(field, {"GRB", ".B.", "YGY"}, overlays);
        ++sides[field.GetSlideDirection(CellAt(field, 1, 0))];
    }
    EXPECT_GT(sides[-1], 0);
    EXPECT_GT(sides[1], 0);
    EXPECT_EQ(sides[0], 0);
}

TEST(Falls, NoSlideIntoAColumnWhereAChipIsStillComingDown)
{
    CChipsField field;
    Overlays overlays;
    overlays.locks = {"---", "-1-", "---"};
    Load(field, {"GRB", ".B.", "YGY"}, overlays);
    // A chip is on its way into the top of column 0.
    const_cast<ChipsFieldCell*>(field.GetCell(CellAt(field, 0, 0)))->state = CELL_MOVING;
    // With the top of column 0 moving, the empty (0, 1) counts as awaiting a fall, so that side is
    // refused and only down-right (1) is left.
    EXPECT_TRUE(field.IsFallPendingAbove(CellAt(field, 0, 1)));
    EXPECT_EQ(field.GetSlideDirection(CellAt(field, 1, 0)), 1);
}

TEST(Falls, SlidesNeverWrapAroundARowEnd)
{
    // The last column's chip over a locked one: index arithmetic would see
    // the next row's first cell as its down-right neighbour.
    CChipsField field;
    Overlays overlays;
    overlays.locks = {"---", "--1", "---"};
    Load(field, {"GRB", "RGY", ".BG"}, overlays);
    // Down-left from (2, 0) is (1, 1), which holds G, and down-right is off the board, so there is
    // no direction and no slide in column 2.
    EXPECT_EQ(field.GetSlideDirection(CellAt(field, 2, 0)), 0);
    EXPECT_FALSE(field.SlideInColumn(2, true));
}

TEST(Refill, GeneratorsRefillTheBoardTheSameWayOnTheSameSeed)
{
    // Builds a 4 x 4 board with generators across the top row, seeds the random source, fills the
    // board and returns it as text.
    const auto play = [](std::uint32_t seed) {
        velmo::core::seed_random(seed);
        CChipsField field;
        Overlays overlays;
        overlays.generators = {"gggg"};
        Load(field, {"....", "....", "RGB.", "GBYR"}, overlays);
        SettleBoard(field);
        return Ascii(field);
    };
    const std::vector<std::string> first = play(5);
    for (const std::string& row : first)
        EXPECT_EQ(row.find('.'), std::string::npos) << "a hole left in " << row;
    // The same seed must produce the same refill, cell for cell.
    EXPECT_EQ(play(5), first);
    EXPECT_EQ(first[3], "GBYR") << "chips at rest never move";
}

TEST(Refill, AGeneratorInTheMiddleOfAColumnTakesTheChipAboveFirst)
{
    velmo::core::seed_random(3);
    CChipsField field;
    Overlays overlays;
    overlays.generators = {"---", "g--", "---"};
    Load(field, {"RGB", ".BY", "YRG"}, overlays);
    // The empty generator takes the red chip above rather than a new one.
    EXPECT_TRUE(field.RunColumnPasses());
    EXPECT_EQ(field.GetChipType(CellAt(field, 0, 1)), 1u);
    RunFor(field, 0.1f);
    // After everything settles, the generator cell must hold a chip again.
    SettleBoard(field);
    EXPECT_NE(field.GetChipType(CellAt(field, 0, 1)), 0u);
}

TEST(Refill, ABombCellStaysListedUntilItIsEmpty)
{
    CChipsField field;
    Load(field, {"RGB", "GBY", "YRG"});
    std::vector<std::uint64_t> bombs{CellAt(field, 1, 1)};
    // Cell 4 still holds its chip, so no bomb is placed and the cell stays in the list.
    field.PlaceBombChips(bombs);
    EXPECT_EQ(bombs.size(), 1u);
    field.RemoveChip(CellAt(field, 1, 1));
    // Once the cell is empty, the bomb goes in and the cell leaves the list.
    field.PlaceBombChips(bombs);
    EXPECT_TRUE(bombs.empty());
    EXPECT_TRUE(field.IsBombChip(CellAt(field, 1, 1)));
}

TEST(Refill, WithNoLevelTypeNothingIsDrawnAndNoChipAppears)
{
    velmo::test::ReportCapture reports;
    CChipsField field;
    Overlays overlays;
    overlays.generators = {"g"};
    // An empty level-type string gives the field no types to draw from.
    Load(field, {"...", "...", "..."}, overlays, "");
    EXPECT_EQ(field.PickLevelType(), -1);
    const std::uint32_t seed = velmo::core::random_seed();
    EXPECT_EQ(field.PickLevelType(), -1);
    // Comparing the seed before and after a second call shows that no random number was drawn.
    EXPECT_EQ(velmo::core::random_seed(), seed) << "no draw over an empty range";
    field.FillEmptyCells();
    field.FeedGenerators();
    field.EndFallStep();
    EXPECT_EQ(Ascii(field), (std::vector<std::string>{"...", "...", "..."}));
    // Every cell must stay unsettled, because no chip could be made for it.
    for (std::uint64_t i = 0; i < field.GetCellCount(); ++i)
        EXPECT_NE(field.GetCell(i)->state, CELL_SETTLED) << "a settled cell without a chip at " << i;
}

TEST(StartFill, PlacedChipsStayAndNewChipsDifferFromTheirNeighbours)
{
    velmo::core::seed_random(11);
    CChipsField field;
    Overlays overlays;
    overlays.generators = {"ggggg"};
    // Only the middle cell is pre-placed; every other cell is filled from the four level types
    // with seed 11.
    Load(field, {".....", ".....", "..R..", ".....", "....."}, overlays, "RGBY");
    field.FillEmptyCells();
    const std::vector<std::string> board = Ascii(field);
    EXPECT_EQ(board[2][2], 'R');
    for (std::size_t y = 0; y < board.size(); ++y) {
        for (std::size_t x = 0; x < board[y].size(); ++x) {
            ASSERT_NE(board[y][x], '.');
            // Pairs that include the placed R at (2, 2) are skipped, so only new chips are
            // compared with each other.
            if (x + 1 < board[y].size() && !(y == 2 && (x == 1 || x == 2))) {
                EXPECT_NE(board[y][x], board[y][x + 1]) << "row " << y << " column " << x;
            }
            // The same skip in the vertical direction: (2, 1)-(2, 2) and (2, 2)-(2, 3).
            if (y + 1 < board.size() && !(x == 2 && (y == 1 || y == 2))) {
                EXPECT_NE(board[y][x], board[y + 1][x]) << "row " << y << " column " << x;
            }
        }
    }
}

TEST(StartFill, InstantPassesNeverLeaveAChipInACellMarkedEmpty)
{
    // A placed chip at the top of a column without a generator, over an
    // empty cell.
    velmo::core::seed_random(2);
    CChipsField field;
    Load(field, {"RGB", ".BY", "YRG"});
    field.FillEmptyCells();
    // Cell state and chip presence must agree: an empty cell holds no chip, and a settled cell
    // holds one.
    for (std::uint64_t i = 0; i < field.GetCellCount(); ++i) {
        const ChipsFieldCell* cell = field.GetCell(i);
        EXPECT_FALSE(cell->state == CELL_EMPTY && cell->HasChip()) << "cell " << i;
        EXPECT_FALSE(cell->state == CELL_SETTLED && !cell->HasChip()) << "cell " << i;
    }
    // The red chip keeps its cell; the gap under it takes a new chip.
    EXPECT_EQ(Ascii(field), (std::vector<std::string>{"RGB", "GBY", "YRG"}));
}

TEST(Freezes, ThreeLayersNeedThreeBreaksEachWithItsWait)
{
    CChipsField field;
    EventLog log;
    field.SetEventListener(&log);
    field.SetEffectFinishListener(&log);
    Overlays overlays;
    overlays.freezes = {"---", "-3-", "---"};
    Load(field, {"RGB", "GBY", "YRG"}, overlays);
    const std::uint64_t cell = CellAt(field, 1, 1);
    EXPECT_FALSE(field.IsChipMatchable(cell));
    // The counter is unsigned, so left runs 2, 1, 0 and then wraps past 2, which ends the loop;
    // the break at 0 skips the checks for layers that remain.
    for (std::uint64_t left = 2; left <= 2; --left) {
        field.BreakFreeze(cell, true);
        EXPECT_EQ(field.GetCell(cell)->state, CELL_FREEZE_BREAKING);
        EXPECT_EQ(field.GetCell(cell)->freeze_level, left);
        EXPECT_TRUE(field.IsAnyFreezeWaiting());
        // Each break holds the cell in a wait; 0.06 seconds is expected to end it.
        RunFor(field, 0.06f);
        EXPECT_FALSE(field.IsAnyFreezeWaiting());
        if (left == 0)
            break;
        EXPECT_EQ(field.GetCell(cell)->state, CELL_FREEZE_BREAKING) << "layers remain";
        // While layers remain, the picture index equals the number of layers left.
        EXPECT_EQ(field.GetCell(cell)->freeze_picture, std::int64_t(left));
    }
    EXPECT_EQ(field.GetCell(cell)->state, CELL_SETTLED);
    EXPECT_EQ(field.GetCell(cell)->freeze_picture, -1);
    EXPECT_TRUE(field.IsChipMatchable(cell));
    EXPECT_EQ(log.freezes_broken.size(), 3u);
    // Three layer events are logged, but the effect-finish notice comes only once, after the last
    // layer.
    EXPECT_EQ(std::count(log.finished.begin(), log.finished.end(), cell), 1);
}

TEST(Freezes, StraightFallsOntoIceBreakALayer)
{
    CChipsField field;
    Overlays overlays;
    overlays.freezes = {"-", "-", "-", "-", "2"};
    Load(field, {"R", ".", ".", ".", "G"}, overlays);
    field.SetSettings([] {
        ChipsFieldSettings s = FastSettings();
        // The R chip falls exactly three cells, from (0, 0) to (0, 3), onto the frozen G.
        s.n_falls_for_kill_freeze = 3;
        return s;
    }());
    std::uint64_t broken = 0;
    // Each step ends the fall step, settles arrivals, breaks freezes by falls, then runs a column
    // pass; the loop stops once a pass moves nothing.
    for (int step = 0; step < 5; ++step) {
        field.EndFallStep();
        field.SettleArrivedChips();
        broken += field.BreakFreezesByFalls();
        if (!field.RunColumnPasses())
            break;
        RunFor(field, 0.1f);
    }
    EXPECT_EQ(broken, 1u) << "one landing breaks one layer";
    // Two layers minus one landing leaves a freeze level of 1.
    EXPECT_EQ(field.GetCell(CellAt(field, 0, 4))->freeze_level, 1u);
}

TEST(Freezes, AThawedDisabledCellOpensTheClosedCellsBelow)
{
    CChipsField field;
    EventLog log;
    field.SetEventListener(&log);
    Overlays overlays;
    overlays.freezes = {"-", "1", "-", "-"};
    overlays.generators = {"g"};
    // 'x' marks disabled cells: (0, 1) is frozen and (0, 2) is closed, with freeze picture 0 under
    // it.
    Load(field, {"R", "x", "x", "."}, overlays);
    EXPECT_FALSE(field.GetCell(CellAt(field, 0, 2))->enabled);
    EXPECT_EQ(field.GetCell(CellAt(field, 0, 2))->freeze_picture, 0);
    field.BreakFreeze(CellAt(field, 0, 1), true);
    RunFor(field, 0.06f);
    EXPECT_TRUE(field.GetCell(CellAt(field, 0, 1))->enabled);
    // Thawing (0, 1) also enables the closed cell below it, so the generator's chips can pass down
    // to (0, 3).
    EXPECT_TRUE(field.GetCell(CellAt(field, 0, 2))->enabled);
    SettleBoard(field);
    EXPECT_EQ(Ascii(field)[3].find('.'), std::string::npos);
    // Both closed cells burst their cover when the first chip enters.
    EXPECT_EQ(log.first_fills, (std::vector<std::uint64_t>{CellAt(field, 0, 1), CellAt(field, 0, 2)}));
    EXPECT_EQ(field.GetCell(CellAt(field, 0, 2))->freeze_picture, -1);
}

TEST(Locks, LevelTwoNeedsTwoBreaksAndHoldsTheChipUntilTheWaitEnds)
{
    CChipsField field;
    EventLog log;
    field.SetEventListener(&log);
    Overlays overlays;
    overlays.locks = {"-2-", "---", "---"};
    Load(field, {"RGB", "G.Y", "YRG"}, overlays);
    const std::uint64_t cell = CellAt(field, 1, 0);
    // A locked chip can neither be swapped nor fall into the empty (1, 1) below it.
    EXPECT_FALSE(field.IsChipSwappable(cell));
    EXPECT_FALSE(field.FallInColumn(1, true));
    field.BreakLock(cell, true);
    EXPECT_TRUE(field.IsChipLocked(cell));
    field.BreakLock(cell, true);
    EXPECT_FALSE(field.IsChipLocked(cell));
    // After the second break the lock is gone, but the chip stays put until the 0.06 wait has
    // passed.
    EXPECT_FALSE(field.FallInColumn(1, true)) << "the chip waits after its last lock broke";
    RunFor(field, 0.06f);
    EXPECT_TRUE(field.FallInColumn(1, true));
    EXPECT_EQ(log.locks_broken.size(), 2u);
}

TEST(Locks, ALockOfThreeOrMoreIsTwo)
{
    CChipsField field;
    Overlays overlays;
    overlays.locks = {"9--"};
    Load(field, {"RGB", "GBY", "YRG"}, overlays);
    // A lock level of 9 is clamped to 2.
    EXPECT_EQ(field.GetCell(0)->chip->lock_level, 2u);
}

TEST(Chips, ChangingChipBecomesALevelTypeAndKeepsItsLock)
{
    velmo::core::seed_random(4);
    CChipsField field;
    Overlays overlays;
    overlays.locks = {"1--"};
    // "P" makes type 5 the only level type, so a changing chip can only become type 5.
    Load(field, {"RGB", "GBY", "YRG"}, overlays, "P");
    // Killing a locked chip turns it into a changing chip instead of removing it.
    EXPECT_TRUE(field.MarkChipForKill(0));
    EXPECT_EQ(field.GetCell(0)->chip->state, FIELD_OBJECT_STATE_CHANGING);
    // Halfway through the change the chip has its new type and still has its lock; after the rest
    // it returns to the default state.
    RunFor(field, 0.11f);
    EXPECT_EQ(field.GetChipType(0), 5u);
    EXPECT_EQ(field.GetCell(0)->chip->lock_level, 1u);
    RunFor(field, 0.11f);
    EXPECT_EQ(field.GetCell(0)->chip->state, FIELD_OBJECT_STATE_DEFAULT);
}

TEST(Chips, ADyingChipLeavesAnEmptyCellAndTellsTheBoard)
{
    CChipsField field;
    EventLog log;
    field.SetEffectFinishListener(&log);
    Load(field, {"RGB", "GBY", "YRG"});
    // A dead chip puts its cell in CELL_CHIP_REMOVED until the death effect ends.
    field.SetChipState(4, FIELD_OBJECT_STATE_DEAD, true);
    EXPECT_EQ(field.GetCell(4)->state, CELL_CHIP_REMOVED);
    EXPECT_TRUE(field.IsAnyChipDying());
    EXPECT_EQ(field.WriteBall(4).type, -1) << "a dying chip is not saved";
    RunFor(field, 0.11f);
    EXPECT_EQ(field.GetCell(4)->state, CELL_EMPTY);
    EXPECT_FALSE(field.GetCell(4)->HasChip());
    EXPECT_EQ(log.finished, std::vector<std::uint64_t>{4});

    velmo::test::ReportCapture reports;
    // Setting a state on the now-empty cell is reported as a failed HasChip(cell_index) check.
    field.SetChipState(4, FIELD_OBJECT_STATE_DEFAULT, false);
    EXPECT_TRUE(reports.Contains("HasChip(cell_index)"));
}

TEST(Chips, LevelChipTypeMinusOneIsRefusedWhereItIsRead)
{
    velmo::test::ReportCapture reports;
    CChipsField field;
    std::vector<ChipDesc> types = LevelTypes("RG");
    // A type of -1 among the level types is dropped and reported, leaving R and G.
    types.push_back({-1, CHIP_KIND_BALL, 0, {}});
    field.SetLevelChipTypes(types);
    EXPECT_EQ(field.GetLevelChipTypes().size(), 2u);
    EXPECT_TRUE(reports.Contains("-1"));
    // Creating a chip of type -1 is refused as well.
    EXPECT_FALSE(field.CreateChipAt(0, -1, 0, FIELD_OBJECT_STATE_DEFAULT));
}

} // namespace
} // namespace gamefield_test
