// The FireBall's target hit and its four open stretches.
#include "bonus_fixture.h"

#include "scenes/game/gamefield/bonuses/fireball_bonus.h"

#include "timed_particles.h"

#include <algorithm>

namespace velmo::test {
namespace {

using Cells = std::vector<std::int64_t>;

class FireBallBonusTest : public BonusFixture {};

TEST_F(FireBallBonusTest, WalksStopAtEdgesRowEndsAndClosedCells)
{
    // 4 x 4:   0 a   1 b   2 c   3 a
    //          4 b   5 a   6 bF  7 c
    //          8 c   9 .  10 a  11 b
    //         12 a  13 b  14 c  15 #
    Board(4, "a b c a  b a bF c  c . a b  a b c #");
    auto made = Make<CFireBallBonus>(R"(<FireBall power="7"/>)", BONUS_FIREBALL);
    auto& fireball = static_cast<CFireBallBonus&>(*made);
    struct Case {
        std::int64_t from;
        int direction;
        Cells line;
    };
    const Case cases[] = {
        // Along a row the walk ends with the row, never in the next one.
        {3, CFireBallBonus::right, {}},
        {4, CFireBallBonus::left, {}},
        {7, CFireBallBonus::right, {}},
        {8, CFireBallBonus::left, {}},
        {0, CFireBallBonus::right, {1, 2, 3}},
        {3, CFireBallBonus::left, {2, 1, 0}},
        // A frozen, an empty or an inactive cell ends the walk.
        {4, CFireBallBonus::right, {5}},
        {1, CFireBallBonus::down, {5}},
        {10, CFireBallBonus::right, {11}},
        {11, CFireBallBonus::down, {}},
        {12, CFireBallBonus::up, {8, 4, 0}},
        {0, CFireBallBonus::up, {}},
        {13, CFireBallBonus::down, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fireball.Walk(c.from, c.direction), c.line) << c.from << " " << c.direction;

    Cells highlight{99};
    fireball.GetTargetCells(5, highlight);
    // Up, down, left, right; the target itself is never part of a line.
    EXPECT_EQ(highlight, (Cells{1, 4}));
    fireball.GetTargetCells(6, highlight);
    EXPECT_TRUE(highlight.empty()) << "a frozen target is refused";
}

TEST_F(FireBallBonusTest, HitsItsTargetWithItsPowerAndEndsWhenTheBallsHaveEnded)
{
    Board(3, "a b c  a b c  a b c");
    auto fireball = Make<CFireBallBonus>(R"(<FireBall power="7" expl_alias="burn"/>)", BONUS_FIREBALL);
    ASSERT_TRUE(fireball->Activate(4));
    EXPECT_TRUE(fireball->IsRunning());
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{4, 7}}));
    EXPECT_EQ(board.explosions.size(), 1u);
    // Without ball emitters no direction flies.
    fireball->Update(0.016f);
    EXPECT_FALSE(fireball->IsActive());
    EXPECT_TRUE(board.free_explosions.empty()) << "no ball, no burst";

    auto defaults = Make<CFireBallBonus>("<FireBall/>", BONUS_FIREBALL);
    board.hits.clear();
    ASSERT_TRUE(defaults->Activate(0));
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{0, 10}})) << "ten hits by default";
}

TEST_F(FireBallBonusTest, EachFlyingBallHitsEveryCellOfItsStretch)
{
    // 5 x 3 from cell 7 (column 2, row 1): left 6 5, right 8 9, up 2, down 12.
    Board(5, "a b c a b  b c a b c  c a b c a");
    TimedParticles particles;
    particles.lives["tail"] = 100.0f;
    auto fireball = Make<CFireBallBonus>(R"(<FireBall power="7" move_speed="200"><Emitters
        left_tail="tail" right_tail="tail" up_tail="tail" down_tail="tail"/></FireBall>)",
                                         BONUS_FIREBALL);
    ASSERT_TRUE(fireball->Activate(7));
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{7, 7}})) << "the target at once";
    RunToEnd(*fireball, 50);
    EXPECT_FALSE(fireball->IsActive());
    FakeBoard::Hits hits = board.hits;
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (FakeBoard::Hits{{2, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {12, 7}}))
        << "every cell once, with the bonus's power";
}

} // namespace
} // namespace velmo::test
