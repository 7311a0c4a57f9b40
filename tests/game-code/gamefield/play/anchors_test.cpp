// What the board gives the game scene besides play: the screen rectangles
// the tutorial's hints point at, and the blitz award for a full time bar,
// which is shown once per opening or move.
#include "play_fixture.h"

#include "scenes/game/depots/game_blitz_depot.h"

namespace velmo::test {
namespace {

class FieldAnchorsTest : public PlayFixture {
protected:
    // The anchor of a cell: a line of no width down its centre, from its
    // top edge to its bottom edge (cells of 36 pixels).
    core::rect2f CellBox(int x, int y) const
    {
        const core::point2f c = Centre(Index(x, y));
        return {c.x, c.y - 18.0f, c.x, c.y + 18.0f};
    }

    static void ExpectRect(const core::rect2f& got, const core::rect2f& expected, const char* what)
    {
        EXPECT_EQ(got.left, expected.left) << what;
        EXPECT_EQ(got.top, expected.top) << what;
        EXPECT_EQ(got.right, expected.right) << what;
        EXPECT_EQ(got.bottom, expected.bottom) << what;
    }
};

TEST_F(FieldAnchorsTest, TutorialHintsPointAtTheCellsTheyName)
{
    Overlays overlays;
    overlays.freezes = {".....", ".....", ".....", "...1.", "....."};
    overlays.locks = {".....", "..2..", ".....", ".....", "....."};
    Start(LevelOf({"GBRYG", "YGBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", ".....", ".....", ".....", ".2..."},
                  overlays));
    ExpectRect(field->GetFrozenCellRect(), CellBox(3, 3), "the first frozen cell");
    ExpectRect(field->GetLockedCellRect(2), CellBox(2, 1), "the cell locked twice");
    ExpectRect(field->GetPuzzleCellRect(2), CellBox(1, 4), "the cell with two puzzle layers");
    // Without a window the screen's centre is taken as (0, 0): the red chip
    // nearest to it.
    ExpectRect(field->GetChipCellRect(TypeOf('R')), CellBox(2, 0), "the red chip nearest the centre");
    const core::rect2f none{};
    ExpectRect(field->GetLockedCellRect(3), none, "no cell locked three times");
    ExpectRect(field->GetPuzzleCellRect(3), none, "no cell with three layers");
    ExpectRect(field->GetChipCellRect(TypeOf('O')), none, "no orange chip");
    ExpectRect(field->GetMoveHintRect(), none, "no hint on show");
}

TEST_F(FieldAnchorsTest, TheFullTimeAwardIsShownOncePerOpeningOrMove)
{
    CreateBlitzDepot(Root(R"(<Blitz>
        <FullTimeAchieve base_emitter="award" score="250" sound="" offset="10 0" first_digit_offset="20 0"
                         next_digit_offset="12 0" scale="2">
            <DigitEmitters digit0="d0" digit1="d1" digit2="d2" digit3="d3" digit4="d4" digit5="d5" digit6="d6"
                           digit7="d7" digit8="d8" digit9="d9"/>
        </FullTimeAchieve>
    </Blitz>)"));
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", ".....", ".....", ".....", "....1"}));
    ASSERT_TRUE(RunUntilIdle());
    const int score = user_record->GetValue(GV_SCORE);
    field->ShowFullTimeBonus();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score) << "not in the opening's guard";
    EXPECT_TRUE(field->IsFullTimeBonusGuarded());

    // A move of the player lifts the guard.
    ClickSwap(Index(2, 1), Index(2, 2));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(field->IsFullTimeBonusGuarded());
    const int before = user_record->GetValue(GV_SCORE);
    field->ShowFullTimeBonus();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), before + 250);
    EXPECT_TRUE(field->IsFullTimeBonusGuarded());
    field->ShowFullTimeBonus();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), before + 250) << "once until the next move";
}

} // namespace
} // namespace velmo::test
