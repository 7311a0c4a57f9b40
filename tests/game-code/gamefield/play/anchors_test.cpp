// What the board gives the game scene besides play: the screen rectangles
// the tutorial's hints point at, and the blitz award for a full time bar,
// which is shown once per opening or move.
#include "play_fixture.h"

#include "scenes/game/depots/game_blitz_depot.h"
#include "timed_particles.h"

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

// Where the award's emitters stand and how large they play: the base at the
// water's position plus the offset, moved left by half the first digit's
// offset and half the digits' run; the digits from there on; a scale below
// 1 shrinks, one above grows, and none (0) keeps the emitters' own size.
TEST_F(FieldAnchorsTest, TheFullTimeAwardIsCentredOnTheWaterAtItsScale)
{
    TimedParticles particles;
    for (const char* name : {"award", "d0", "d1", "d2", "d5", "d7"})
        particles.lives[name] = 10.0f;
    owner.water = {300.0f, 200.0f};
    struct Case {
        int score;
        core::point2f offset, first, next;
        float scale;
        core::point2f base;           // where the base emitter stands
        std::vector<core::point2f> digits;
        float emitter_scale;
    };
    const std::vector<Case> cases = {
        // 300 + 10 - (20 / 2 + 12 x 3 / 2) = 282; digits from 282 + 20.
        {250, {10.0f, 0.0f}, {20.0f, 0.0f}, {12.0f, 0.0f}, 2.0f, {282.0f, 200.0f},
         {{302.0f, 200.0f}, {314.0f, 200.0f}, {326.0f, 200.0f}}, 1.0f},
        // 300 - (4 / 2 + 10 / 2) = 293; one digit at (297, 176).
        {7, {0.0f, -30.0f}, {4.0f, 6.0f}, {10.0f, 2.0f}, 0.5f, {293.0f, 170.0f}, {{297.0f, 176.0f}}, -1.0f},
        // 300 + 5 - (0 + 8 x 2 / 2) = 297; the second digit steps down too.
        {10, {5.0f, 5.0f}, {0.0f, 0.0f}, {8.0f, 3.0f}, 0.0f, {297.0f, 205.0f}, {{297.0f, 205.0f}, {305.0f, 208.0f}},
         0.0f},
    };
    const auto pair = [](core::point2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + ", scale " + std::to_string(c.scale));
        DestroyBlitzDepot();
        CreateBlitzDepot(Root(R"(<Blitz><FullTimeAchieve base_emitter="award" score=")" + std::to_string(c.score) +
                              R"(" sound="" offset=")" + pair(c.offset) + R"(" first_digit_offset=")" + pair(c.first) +
                              R"(" next_digit_offset=")" + pair(c.next) + R"(" scale=")" + std::to_string(c.scale) +
                              R"("><DigitEmitters digit0="d0" digit1="d1" digit2="d2" digit5="d5" digit7="d7"/>
                              </FullTimeAchieve></Blitz>)"));
        field = std::make_shared<CGameField>(&owner);
        Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", ".....", ".....", ".....", "....1"}));
        ClickSwap(Index(2, 1), Index(2, 2));
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_FALSE(field->IsFullTimeBonusGuarded());
        const std::size_t before = field->GetExplosions().GetEmitters().size();
        field->ShowFullTimeBonus();
        const auto& emitters = field->GetExplosions().GetEmitters();
        ASSERT_EQ(emitters.size(), before + 1 + c.digits.size()) << "the base and a digit each";
        for (std::size_t i = 0; i <= c.digits.size(); ++i) {
            const AEmitter& emitter = *emitters[before + i];
            const core::point2f at = i == 0 ? c.base : c.digits[i - 1];
            EXPECT_EQ(emitter.GetName(), i == 0 ? "award" : "d" + std::string(1, std::to_string(c.score)[i - 1]));
            EXPECT_FLOAT_EQ(emitter.GetPosition().x, at.x) << "emitter " << i;
            EXPECT_FLOAT_EQ(emitter.GetPosition().y, at.y) << "emitter " << i;
            EXPECT_FLOAT_EQ(emitter.GetScale().width, c.emitter_scale) << "emitter " << i;
            EXPECT_FLOAT_EQ(emitter.GetScale().height, c.emitter_scale) << "emitter " << i;
        }
    }
}

} // namespace
} // namespace velmo::test
