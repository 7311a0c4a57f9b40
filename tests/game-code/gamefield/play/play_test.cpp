// The board's play loop driven headless: scripted swaps on seeded levels,
// the level's end (all puzzle layers broken, time over), blitz time, a
// board saved mid-cascade and resumed, chips destroyed when no move is
// left, the mouse rules and the opening.
#include "play_fixture.h"

#include <algorithm>

namespace velmo::test {
namespace {


std::uint64_t Fnv(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

class FieldPlayTest : public PlayFixture {
protected:
    // 6 x 6, generators over every column, puzzle layers in the middle.
    static LevelDesc ScriptLevel()
    {
        Overlays overlays;
        overlays.generators = {"gggggg"};
        return LevelOf(std::vector<std::string>(6, "......"), {"......", "......", "..12..", "..21..", "..11..", "......"},
                       overlays);
    }
};

TEST_F(FieldPlayTest, ScriptedLevelEndsWithItsGoldens)
{
    Start(ScriptLevel());
    // Swaps by cell index; some of them make no line and are moved back.
    const std::pair<std::int64_t, std::int64_t> script[] = {{13, 19}, {19, 20}, {20, 21}, {20, 21}, {19, 20}, {14, 15},
                                                            {18, 19}, {19, 20}, {14, 20}, {8, 14},  {8, 14},  {9, 15}};
    for (const auto& [a, b] : script) {
        ClickSwap(a, b);
        ASSERT_TRUE(RunUntilIdle()) << a << " " << b;
    }
    const LevelPlayStatistics& stats = field->GetStatistics();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), 650);
    EXPECT_EQ(stats.resources[GV_SCORE], 650);
    EXPECT_EQ(stats.resources[GV_RESOURCE_1], 9);
    EXPECT_EQ(stats.resources[GV_RESOURCE_2], 34);
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_1), stats.resources[GV_RESOURCE_1]);
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_3), stats.resources[GV_RESOURCE_3]);
    EXPECT_EQ(user_record->GetValue(GV_LIVES), 0);
    EXPECT_EQ(stats.n_matches, 20);
    EXPECT_EQ(stats.max_match_length, 4);
    EXPECT_EQ(stats.n_puzzles, 8);
    EXPECT_EQ(stats.n_puzzles_broke, 7);
    EXPECT_EQ(stats.max_fall_len, 3);
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_NONE);
    const std::vector<std::string> golden = {"GYGGYG", "RYBBGG", "GRRGRY", "YRBYRG", "BG@GYB", "RGRYRG"};
    EXPECT_EQ(Board(), golden);
    EXPECT_EQ(Fnv(field->SaveLevel()), 5400869360983846387ull) << field->SaveLevel();
    // Each move fired its record.
    EXPECT_EQ(std::count_if(owner.moves.begin(), owner.moves.end(),
                            [](const FieldMoveStats& m) { return m.kind == FieldMoveStats::kind_move; }),
              12);
}

TEST_F(FieldPlayTest, BreakingTheLastPuzzleLayerCompletesTheLevel)
{
    // The swap of (2, 1) and (2, 2) makes the red line over the one puzzle cell.
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....."}));
    ASSERT_EQ(field->GetStopReason(), FIELD_PLAYING);
    ClickSwap(Index(2, 1), Index(2, 2));
    ASSERT_TRUE(RunUntilIdle());
    for (int i = 0; i < 10 && field->GetResult() == FIELD_RESULT_NONE; ++i)
        Step();
    EXPECT_EQ(field->GetStatistics().n_puzzles_broke, 1);
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_COMPLETE);
    EXPECT_TRUE(field->IsLevelEnded());
    EXPECT_FALSE(field->IsInputEnabled());
}

// A player who breaks the last layer with a swap made in the last moment
// has won, though the clock ran out while the chips were still moving.
TEST_F(FieldPlayTest, TheLastLayerBrokenByASwapInFlightWinsOverTimeOver)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....."}));
    ASSERT_TRUE(RunUntilIdle());
    ClickSwap(Index(2, 1), Index(2, 2));
    Step();
    Step();
    field->GetStatistics().time_left = 0.0f;
    Step();
    ASSERT_EQ(field->GetStatistics().n_puzzles_broke, 0) << "the swap is still moving when time runs out";
    ASSERT_EQ(field->GetStopReason(), FIELD_STOP_TIME_OVER);
    ASSERT_TRUE(RunUntilIdle());
    for (int i = 0; i < 10 && field->GetResult() == FIELD_RESULT_NONE; ++i)
        Step();
    EXPECT_EQ(field->GetStatistics().n_puzzles_broke, 1);
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_COMPLETE);
}

TEST_F(FieldPlayTest, LevelWithoutPuzzlesCompletesWhenItHasOpened)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}));
    EXPECT_EQ(field->GetStopReason(), FIELD_STOP_PUZZLES_BROKEN);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_COMPLETE);
}

TEST_F(FieldPlayTest, TimeOverWithoutInputEndsOnceIdle)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    field->GetStatistics().time_left = 0.5f;
    time_running = true;
    StepFor(0.4f);
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_NONE);
    StepFor(0.2f);
    EXPECT_EQ(field->GetResult(), FIELD_RESULT_TIME_OVER);
    EXPECT_TRUE(field->IsLevelEnded());
    // An ended level plays no more: a click does nothing.
    ClickSwap(Index(2, 1), Index(2, 2));
    EXPECT_TRUE(field->GetPendingSwap(0).IsEmpty());
}

TEST_F(FieldPlayTest, BlitzAddsTimePerMatchedGroup)
{
    SetMode(GAME_MODE_BLITZ, 3);
    owner.rules.blitz_match_time = 2.0f;
    // A line of four: line multiplier 4 - 2 = 2.
    Start(LevelOf({"GBRYG", "RRBRR", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    ClickSwap(Index(2, 1), Index(2, 2));
    ASSERT_TRUE(RunUntilIdle());
    const int groups = static_cast<int>(field->GetStatistics().n_matches);
    ASSERT_GE(groups, 1);
    EXPECT_GE(owner.added_time, 4.0f) << "the first line of four gives 2 x 2 seconds";
    EXPECT_EQ(field->GetStatistics().max_match_length, 5) << "R R R R R after the swap";
}

TEST_F(FieldPlayTest, BoardSavedMidCascadeResumesWithoutItsDyingChips)
{
    Start(ScriptLevel());
    ClickSwap(13, 19);
    CChipsField& chips = field->GetModel().Chips();
    for (int i = 0; i < 500 && !chips.IsAnyChipDying(); ++i)
        Step();
    ASSERT_TRUE(chips.IsAnyChipDying());
    const std::vector<std::string> before = Board();
    std::vector<bool> dying(chips.GetCellCount());
    for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
        dying[cell] = chips.GetCell(cell)->chip && chips.GetCell(cell)->chip->state == FIELD_OBJECT_STATE_DEAD;
    const std::string saved = field->SaveLevel();
    const int score = user_record->GetValue(GV_SCORE);

    auto resumed = std::make_shared<CGameField>(&owner);
    ASSERT_TRUE(resumed->LoadLevel(-1, saved, WriteLevelText(ScriptLevel())));
    const std::vector<std::string> after = Ascii(resumed->GetModel().Chips());
    MatchResult lines;
    resumed->GetModel().Chips().FindLines(-1, -1, lines);
    EXPECT_TRUE(lines.matched_cells.empty()) << "lines on the resumed board are gone";
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score) << "silently";
    int kept = 0;
    const CellGrid& grid = resumed->GetModel().GetGrid();
    for (std::uint64_t cell = 0; cell < dying.size(); ++cell) {
        const char was = before[std::size_t(grid.Row(std::int64_t(cell)))][std::size_t(grid.Column(std::int64_t(cell)))];
        const char now = after[std::size_t(grid.Row(std::int64_t(cell)))][std::size_t(grid.Column(std::int64_t(cell)))];
        if (!dying[cell] && was == now)
            ++kept;
    }
    // Every chip that was not dying is still there, except those a line on
    // the resumed board took away (none here: the saved board had no line
    // left but the dying one).
    int alive = 0;
    for (std::uint64_t cell = 0; cell < dying.size(); ++cell)
        alive += dying[cell] ? 0 : 1;
    EXPECT_EQ(kept, alive);
    EXPECT_EQ(resumed->SaveLevel().find("type=\"-1\""), std::string::npos) << "the dying chips' cells were refilled";
}

TEST_F(FieldPlayTest, NoMoveLeftKillsChipsOnPuzzleCellsFirstAfterTheDelay)
{
    CGameField::GetSettings().no_moves_delay_ms = 500;
    CGameField::GetSettings().kill_chips = 2;
    // No swap makes a line; one puzzle cell at (3, 2).
    Start(LevelOf({"RRGG", "BBYY", "GGRR", "YYBB"}, {"....", "....", "...1", "...."}));
    CChipsField& chips = field->GetModel().Chips();
    ASSERT_EQ(chips.GetAvailMovesCount(), 0u);
    StepFor(0.45f);
    EXPECT_FALSE(chips.IsAnyChipDying()) << "nothing before the delay";
    EXPECT_EQ(field->GetModel().Tiles().GetPuzzleCount(std::uint64_t(Index(3, 2))), 1u);
    StepFor(0.1f);
    int dead = 0;
    for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
        dead += chips.GetCell(cell)->chip && chips.GetCell(cell)->chip->state == FIELD_OBJECT_STATE_DEAD ? 1 : 0;
    EXPECT_EQ(dead, 2);
    EXPECT_EQ(field->GetModel().Tiles().GetPuzzleCount(std::uint64_t(Index(3, 2))), 0u) << "the puzzle cell first";
    ASSERT_FALSE(owner.moves.empty());
    EXPECT_EQ(owner.moves.back().kind, FieldMoveStats::kind_no_moves);
}

TEST_F(FieldPlayTest, RowEndsAreNoNeighbours)
{
    // The last cell of row 0 and the first of row 1 are one index apart.
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    field->PressAt(Centre(Index(4, 0)));
    field->ReleaseAt(Centre(Index(4, 0)));
    field->PressAt(Centre(Index(0, 1)));
    EXPECT_TRUE(field->GetPendingSwap(0).IsEmpty()) << "no swap across the row's end";
    EXPECT_EQ(field->GetSelectedCell(), Index(0, 1)) << "the click selects the other chip instead";
}

TEST_F(FieldPlayTest, SelectionByClickAndDrag)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    // Press and release on the selected cell drops the selection.
    field->PressAt(Centre(Index(2, 1)));
    field->ReleaseAt(Centre(Index(2, 1)));
    EXPECT_EQ(field->GetSelectedCell(), Index(2, 1));
    field->PressAt(Centre(Index(2, 1)));
    field->ReleaseAt(Centre(Index(2, 1)));
    EXPECT_EQ(field->GetSelectedCell(), -1);
    // Press, then drag onto the neighbour: the swap starts in the update.
    field->PressAt(Centre(Index(2, 1)));
    field->SetCursor(Centre(Index(2, 2)));
    Step();
    EXPECT_EQ(field->GetPendingSwap(0).a, Index(2, 1));
    EXPECT_EQ(field->GetPendingSwap(0).b, Index(2, 2));
    field->ReleaseAt(Centre(Index(2, 2)));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(field->GetStatistics().n_matches, 1);
}

TEST_F(FieldPlayTest, SwapWithoutLineMovesBackOnce)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    const std::vector<std::string> before = Board();
    ClickSwap(Index(0, 0), Index(1, 0));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Board(), before);
    ASSERT_EQ(owner.moves.size(), 1u);
    EXPECT_EQ(owner.moves[0].kind, FieldMoveStats::kind_swap_back);
    EXPECT_EQ(field->GetSelectedCell(), -1);
}

TEST_F(FieldPlayTest, OneRowBoardOpensWithoutRowDelay)
{
    // Tiles only in the middle row.
    LevelDesc level = LevelOf({"GBRYG", "RGBRY", "BYRGB"}, {".....", "1....", "....."});
    for (CellDesc& cell : level.cells)
        if (cell.y != 1) {
            cell.ball.active = false;
            cell.tile.type = -1;
        }
    ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    field->GetStatistics().time_left = 100.0f;
    field->Show();
    EXPECT_EQ(field->GetRowDelay(), 0.0f);
    Step();
    EXPECT_EQ(field->GetOpenState(), AWidget::OPENING);
    StepFor(CGameField::GetSettings().chips.ball_grow_time + 0.02f);
    EXPECT_EQ(field->GetOpenState(), AWidget::OPENED);
}

TEST_F(FieldPlayTest, PlainOpeningSpreadsTheRowsOverItsTime)
{
    const LevelDesc level = LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."});
    ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    field->GetStatistics().time_left = 100.0f;
    field->Show();
    const float grow = CGameField::GetSettings().chips.ball_grow_time;
    EXPECT_FLOAT_EQ(field->GetRowDelay(), (CGameField::plain_appear_time - grow) / 4.0f);
    EXPECT_FALSE(field->IsInputEnabled());
    StepFor(field->GetRowDelay() * 3.0f + grow - 0.05f);
    EXPECT_EQ(field->GetOpenState(), AWidget::OPENING);
    StepFor(0.1f);
    EXPECT_EQ(field->GetOpenState(), AWidget::OPENED);
    EXPECT_TRUE(field->IsInputEnabled());
    field->Hide();
    EXPECT_EQ(field->GetOpenState(), AWidget::CLOSING);
    StepFor(3.0f);
    EXPECT_EQ(field->GetOpenState(), AWidget::CLOSED);
}

TEST_F(FieldPlayTest, LockAbsorbsTheHitButTheMatchStillScores)
{
    Overlays overlays;
    overlays.locks = {".....", "2....", ".....", ".....", "....."};
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"....1", ".....", ".....", ".....", "....."}, overlays));
    ClickSwap(Index(2, 1), Index(2, 2));
    ASSERT_TRUE(RunUntilIdle());
    const CChipsField& chips = field->GetModel().Chips();
    EXPECT_EQ(chips.GetCell(std::uint64_t(Index(0, 1)))->chip->lock_level, 1u);
    EXPECT_EQ(field->GetStatistics().n_locks_broke, 1);
    EXPECT_EQ(field->GetStatistics().n_locked_chips_broke, 0);
    EXPECT_EQ(user_record->GetValue(GV_SCORE), 80) << "four reds of 10 times 2, the locked one too";
    EXPECT_EQ(field->GetStatistics().resources[GV_RESOURCE_1], 8);
}

TEST_F(FieldPlayTest, BonusBallsFlyOnlyWhileTheirBonusIsBelowItsMaximum)
{
    // Purple is a bonus ball crediting one hammer.
    const ChipDesc purple{5, CHIP_KIND_BONUS_BALL, 10, {GV_BONUS_HAMMER, 1}};
    owner.types[3] = purple;
    owner.rules.catalog.known[4] = purple;
    user_record->SetValueLimits(GV_BONUS_HAMMER, 0, 5);
    const LevelDesc level =
        LevelOf({"GBPRG", "PPBGR", "BRPGB", "GBRBR", "RGBRG"}, {"....1", ".....", ".....", ".....", "....."});
    struct Case {
        int hammers;
        std::size_t flying;
        int at_least;
    };
    for (const Case& c : {Case{5, 0, 5}, Case{1, 3, 4}}) {
        user_record->AddValue(GV_BONUS_HAMMER, c.hammers - user_record->GetValue(GV_BONUS_HAMMER));
        const int score = user_record->GetValue(GV_SCORE);
        field = std::make_shared<CGameField>(&owner);
        Start(level);
        ClickSwap(Index(2, 1), Index(2, 2));
        for (int i = 0; i < 100 && owner.flying->IsEmpty() && field->GetStatistics().n_matches == 0; ++i)
            Step();
        EXPECT_EQ(owner.flying->GetChips().size(), c.flying) << c.hammers;
        EXPECT_EQ(user_record->GetValue(GV_SCORE), score + 30) << "the score comes either way";
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_TRUE(owner.flying->IsEmpty()) << "the board is idle only once its chips landed";
        EXPECT_GE(user_record->GetValue(GV_BONUS_HAMMER), c.at_least);
        EXPECT_LE(user_record->GetValue(GV_BONUS_HAMMER), 5);
    }
}

TEST_F(FieldPlayTest, HidingTheChipsFreezesPlayUntilTheyAreShownAgain)
{
    CGameField::GetSettings().hide_time_ms = 200.0f;
    CGameField::GetSettings().show_time_ms = 400.0f;
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    field->PressAt(Centre(Index(2, 1)));
    field->HideChips();
    EXPECT_EQ(field->GetSelectedCell(), -1) << "hiding drops the selection";
    EXPECT_FALSE(field->IsInputEnabled());
    StepFor(0.1f);
    EXPECT_NEAR(field->GetChipsAlpha(), 0.5f, 0.06f);
    StepFor(1.0f);
    EXPECT_FLOAT_EQ(field->GetChipsAlpha(), 0.0f);
    const float hint_countdown = field->GetMoveHint().GetCountdown();
    StepFor(0.5f);
    EXPECT_FLOAT_EQ(field->GetMoveHint().GetCountdown(), hint_countdown) << "play stands still";
    field->ShowChips();
    StepFor(0.2f);
    EXPECT_NEAR(field->GetChipsAlpha(), 0.5f, 0.06f);
    // Chips coming back take the player's click (none is lost as the
    // dialog that hid them goes); play goes on once they are shown.
    EXPECT_TRUE(field->IsInputEnabled());
    field->PressAt(Centre(Index(2, 1)));
    field->ReleaseAt(Centre(Index(2, 1)));
    EXPECT_EQ(field->GetSelectedCell(), Index(2, 1));
    StepFor(0.1f);
    EXPECT_FLOAT_EQ(field->GetMoveHint().GetCountdown(), hint_countdown) << "play stands still while they come";
    StepFor(0.15f);
    EXPECT_FLOAT_EQ(field->GetChipsAlpha(), 1.0f);
    EXPECT_TRUE(field->IsInputEnabled());
    EXPECT_EQ(field->GetSelectedCell(), Index(2, 1)) << "the click made while they came is kept";
}

TEST_F(FieldPlayTest, IceTakesAHitsPowerLayerByLayerAndBreaksUnderAMatchAbove)
{
    // Two layers of ice at (2, 3); a hit of power 1 breaks one of them.
    Overlays two;
    two.freezes = {".....", ".....", ".....", "..2..", "....."};
    const std::vector<std::string> rows{"GBRYG", "YGRBY", "BYBRG", "GBYGY", "YGBYG"};
    const std::vector<std::string> puzzles{"....1", ".....", ".....", ".....", "....."};
    Start(LevelOf(rows, puzzles, two));
    const CChipsField& chips = field->GetModel().Chips();
    const auto ice = std::uint64_t(Index(2, 3));
    field->DestroyChip(ice, 1);
    EXPECT_EQ(chips.GetCell(ice)->freeze_level, 1u) << "one point of power, one layer";
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_NE(chips.GetCell(ice)->chip, nullptr) << "the chip under the ice stays";

    // One layer at (2, 3): the red line of three right above it breaks it.
    Overlays one;
    one.freezes = {".....", ".....", ".....", "..1..", "....."};
    field = std::make_shared<CGameField>(&owner);
    Start(LevelOf(rows, puzzles, one));
    const CChipsField& fresh = field->GetModel().Chips();
    ClickSwap(Index(2, 2), Index(3, 2));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(fresh.GetCell(ice)->freeze_level, 0u);
    EXPECT_EQ(field->GetStatistics().n_freezes_broke, 1);
}

// A hit spends one point of its power on each layer of ice, from the top;
// what is left goes on to the cell's puzzle layers (a frozen chip is not
// ready, so it stays).  A strong bonus on an iced chip breaks every layer
// it has power for, not only the first.
TEST_F(FieldPlayTest, IceTakesOnePointOfAHitsPowerPerLayer)
{
    struct Case {
        int ice;
        int puzzle_layers;
        std::uint64_t power;
        std::uint64_t ice_left;
        std::uint64_t puzzle_left;
    };
    const Case cases[] = {
        {2, 0, 1, 1, 0}, {3, 0, 2, 1, 0}, {2, 0, 2, 0, 0}, {3, 0, 3, 0, 0},
        {1, 2, 3, 0, 0}, {2, 2, 3, 0, 1}, {3, 1, 2, 1, 1},
    };
    const std::vector<std::string> rows{"GBRYG", "YGRBY", "BYBRG", "GBYGY", "YGBYG"};
    for (const Case& c : cases) {
        SCOPED_TRACE("ice " + std::to_string(c.ice) + ", puzzle layers " + std::to_string(c.puzzle_layers) +
                     ", power " + std::to_string(c.power));
        Overlays overlays;
        overlays.freezes = {".....", ".....", ".....", "..?..", "....."};
        overlays.freezes[3][2] = static_cast<char>('0' + c.ice);
        std::vector<std::string> puzzles{"....1", ".....", ".....", ".....", "....."};
        if (c.puzzle_layers > 0)
            puzzles[3][2] = static_cast<char>('0' + c.puzzle_layers);
        field = std::make_shared<CGameField>(&owner);
        Start(LevelOf(rows, puzzles, overlays));
        const auto ice = std::uint64_t(Index(2, 3));
        const CChipsField& chips = field->GetModel().Chips();
        const CTilesField& tiles = field->GetModel().Tiles();
        ASSERT_EQ(chips.GetCell(ice)->freeze_level, std::uint64_t(c.ice));
        ASSERT_EQ(tiles.GetPuzzleCount(ice), std::uint64_t(c.puzzle_layers));
        const std::int64_t broken = field->GetStatistics().n_freezes_broke;
        EXPECT_TRUE(field->DestroyChip(ice, c.power));
        EXPECT_EQ(chips.GetCell(ice)->freeze_level, c.ice_left);
        EXPECT_EQ(field->GetStatistics().n_freezes_broke - broken, std::int64_t(c.ice) - std::int64_t(c.ice_left));
        EXPECT_EQ(tiles.GetPuzzleCount(ice), c.puzzle_left);
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_NE(chips.GetCell(ice)->chip, nullptr) << "the chip under the ice stays";
    }
}

// A frame longer than the wait of a fall step runs only to the wait's end;
// the rest of it is carried into the next frame, so that a slow frame does
// not lose play time (a 0.5 s frame against 0.2 s left carries 0.3 s).
TEST_F(FieldPlayTest, AFrameLongerThanTheWaitCarriesItsRest)
{
    constexpr float fall_step = 1.0f;
    struct Case {
        float left;      // of the first fall step's wait
        float long_frame;
        float next_frame;
        float wait_after; // of the second fall step, after the next frame
    };
    const Case cases[] = {
        {0.2f, 0.5f, 0.1f, 0.6f},
        {0.5f, 0.7f, 0.05f, 0.75f},
        {0.3f, 0.3f, 0.1f, 0.9f}, // the frame ends with the wait: nothing carried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wait left " + std::to_string(c.left) + ", frame " + std::to_string(c.long_frame));
        CGameField::GetSettings().chips.ball_fall_time_per_cell = fall_step;
        field = std::make_shared<CGameField>(&owner);
        // Swapping (0, 5) with (1, 5) makes a red line down column 0; the
        // three chips above it then fall three cells, a step a cell.
        Start(LevelOf({"GBRYG", "BYGBY", "YGBRB", "RBYGY", "RYBYG", "BRGBR"},
                      {"....1", ".....", ".....", ".....", ".....", "....."}));
        ClickSwap(Index(0, 5), Index(1, 5));
        for (int i = 0; i < 1000 && field->GetWait() <= 0.0f; ++i)
            Step();
        ASSERT_FLOAT_EQ(field->GetWait(), fall_step) << "the first fall step begins";
        Step(fall_step - c.left);
        ASSERT_NEAR(field->GetWait(), c.left, 1e-5f);
        Step(c.long_frame);
        ASSERT_FLOAT_EQ(field->GetWait(), fall_step) << "the first step ended and the second began";
        Step(c.next_frame);
        EXPECT_NEAR(field->GetWait(), c.wait_after, 1e-5f);
    }
}

// A swap made while chips fall elsewhere keeps its cells moving until it
// ends, across the ends of the fall steps.
TEST_F(FieldPlayTest, TheEndOfAFallStepLeavesASwapInProgressMoving)
{
    // Swapping (0, 5) with (1, 5) makes a red line down column 0; the three
    // chips above it then fall three cells.
    Start(LevelOf({"GBRYG", "BYGBY", "YGBRB", "RBYGY", "RYBYG", "BRGBR"},
                  {"....1", ".....", ".....", ".....", ".....", "....."}));
    const CChipsField& chips = field->GetModel().Chips();
    ClickSwap(Index(0, 5), Index(1, 5));
    const auto falling = [&] {
        const ChipsFieldCell* top = chips.GetCell(std::uint64_t(Index(0, 1)));
        return top->chip && top->chip->IsMoving();
    };
    for (int i = 0; i < 200 && !falling(); ++i)
        Step();
    ASSERT_TRUE(falling());
    // A swap in the top row that makes no line: it goes there and back.
    const std::int64_t swap[] = {Index(3, 0), Index(4, 0)};
    ClickSwap(swap[0], swap[1]);
    int moving_frames = 0;
    for (int i = 0; i < 200 && !field->IsIdle(); ++i) {
        Step();
        for (std::int64_t cell : swap) {
            const ChipsFieldCell* c = chips.GetCell(std::uint64_t(cell));
            if (c->chip && c->chip->IsMoving()) {
                ++moving_frames;
                EXPECT_EQ(c->state, CELL_MOVING) << "cell " << cell << " at frame " << i;
            }
        }
    }
    EXPECT_GT(moving_frames, 0);
    EXPECT_EQ(Board()[0].substr(3), "YG") << "swapped back";
}

} // namespace
} // namespace velmo::test
