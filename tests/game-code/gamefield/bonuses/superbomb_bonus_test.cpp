// The SuperBomb's three waves: the primary shape at once, the balls after
// the delay, the secondary shapes when every ball has arrived.
#include "bonus_fixture.h"

#include "scenes/game/gamefield/bonuses/superbomb_bonus.h"

#include "timed_particles.h"

namespace velmo::test {
namespace {

using Cells = std::vector<std::int64_t>;

// Fixture whose bombs hit the activated cell with power 3 and its right neighbour with power 2,
// then hit each landing cell with power 2 and the cell below it with power 1.
class SuperBombBonusTest : public BonusFixture {
protected:
    // 7 x 5 of plain chips, with a frozen cell at 32 (column 4, row 4).
    void SetUp() override
    {
        BonusFixture::SetUp();
        // Seven columns split the 35 tokens into five rows, so a cell's index is row * 7 + column;
        // cell 17 is column 3, row 2.
        Board(7, "a b c a b c a  b c a b c a b  c a b c a b c  a b c a b c a  b c a b aF c a");
    }

    // The targets text is pasted as-is inside FlightTargets, so each test supplies its own Cell
    // offsets relative to the activated cell.
    std::shared_ptr<ABonus> SuperBomb(const std::string& targets, float delay = 0.2f)
    {
        return Make<CSuperBombBonus>("<SuperBomb delay_before_start_fly=\"" + std::to_string(delay) + R"(">
            <PrimaryShape><Cell power="3"/><Cell dx="1" power="2"/></PrimaryShape>
            <SecondaryShape><Cell power="2"/><Cell dy="1" power="1"/></SecondaryShape>
            <FlightTargets>)" + targets + R"(</FlightTargets>
            <Flight><Movement duration="0.3"/></Flight></SuperBomb>)",
                                     BONUS_SUPERBOMB);
    }
};

TEST_F(SuperBombBonusTest, PrimaryThenFlightsThenSecondary)
{
    // From cell 17 (column 3, row 2): to cell 0, cell 34 (the corner, whose
    // cell below is outside), off the field, and onto the frozen cell 32.
    auto bomb = SuperBomb(R"(<Cell dx="-3" dy="-2"/><Cell dx="3" dy="2"/><Cell dx="5"/><Cell dx="1" dy="2"/>)");
    Cells highlight;
    // Offsets from 17: (-3, -2) gives 0, which adds 7 below it. (3, 2) gives 34, whose cell below
    // is outside. dx 5 reaches column 8, off the field. (1, 2) gives the frozen 32, which adds
    // nothing.
    bomb->GetTargetCells(17, highlight);
    EXPECT_EQ(highlight, (Cells{17, 18, 0, 7, 34})) << "primary, then each secondary";

    // Activation applies the primary shape at once, before any Update.
    ASSERT_TRUE(bomb->Activate(17));
    EXPECT_TRUE(bomb->IsRunning());
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{17, 3}, {18, 2}}));
    auto& course = static_cast<CSuperBombBonus&>(*bomb);
    // After 100 of loop time the 0.2 delay has not passed, so no ball flies yet.
    core::loop_time::advance(100);
    bomb->Update(0.1f);
    EXPECT_TRUE(course.GetFlights().empty()) << "waits for its delay";
    core::loop_time::advance(100);
    // The balls start on this frame although its delta is zero, so the delay is judged by the loop
    // clock, which has now advanced 200 in all.
    bomb->Update(0.0f);
    ASSERT_EQ(course.GetFlights().size(), 2u) << "no ball off the field or onto a frozen cell";
    EXPECT_EQ(course.GetFlights()[0].target, 0);
    EXPECT_EQ(course.GetFlights()[1].target, 34);
    // Balls in the air have not hit anything yet; only the two primary hits are recorded.
    EXPECT_EQ(board.hits.size(), 2u);

    // RunToEnd counts frames until the bonus stops; the 0.3-second flight is expected to take
    // three of them.
    const int frames = RunToEnd(*bomb);
    EXPECT_EQ(frames, 3) << "the balls fly their 0.3 seconds";
    // Secondary hits follow the target order: cell 0 (2) and the cell below it (1), then the
    // corner 34 (2) alone.
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{17, 3}, {18, 2}, {0, 2}, {7, 1}, {34, 2}}));
    EXPECT_EQ(board.explosions.size(), 3u);
}

TEST_F(SuperBombBonusTest, EndsWhateverBecameOfItsTargets)
{
    auto gone = SuperBomb(R"(<Cell dx="-3" dy="-2"/><Cell dx="3" dy="2"/>)", 0.0f);
    ASSERT_TRUE(gone->Activate(17));
    gone->Update(0.0f);
    // With delay 0 the balls leave on the first Update, even with a zero delta.
    ASSERT_EQ(static_cast<CSuperBombBonus&>(*gone).GetFlights().size(), 2u) << "a delay of 0 starts at once";
    // Cell 0 loses its chip while its ball flies.
    board.cells[0].filled = false;
    RunToEnd(*gone);
    EXPECT_FALSE(gone->IsActive());
    // Cell 0 lost its chip mid-flight, so its secondary is skipped, but the bonus still finishes.
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{17, 3}, {18, 2}, {34, 2}})) << "no secondary where the chip went";

    board.hits.clear();
    // An empty FlightTargets list means no balls; the default delay of 0.2 still applies.
    auto none = SuperBomb("");
    ASSERT_TRUE(none->Activate(17));
    RunToEnd(*none);
    EXPECT_FALSE(none->IsActive()) << "without flight targets it ends after the delay";
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{17, 3}, {18, 2}}));
}

TEST_F(SuperBombBonusTest, EndsWhenATargetEmptiesWhileItsLandingPlays)
{
    TimedParticles particles;
    // The landing emitter lives 0.3, longer than the 0.2 flight, so landings outlast the balls.
    particles.lives["land"] = 0.3f;
    auto bomb = Make<CSuperBombBonus>(R"(<SuperBomb>
            <PrimaryShape><Cell power="3"/></PrimaryShape>
            <SecondaryShape><Cell power="2"/></SecondaryShape>
            <FlightTargets><Cell dx="-3" dy="-2"/><Cell dx="3" dy="2"/></FlightTargets>
            <Flight finish_emitter="land"><Movement duration="0.2"/></Flight></SuperBomb>)",
                                      BONUS_SUPERBOMB);
    ASSERT_TRUE(bomb->Activate(17));
    // Three frames of 0.1 are expected to cover the start delay and the flight, leaving the
    // landing emitters still running.
    for (int frame = 0; frame < 3; ++frame) {
        core::loop_time::advance(100);
        bomb->Update(0.1f);
    }
    const auto& flights = static_cast<CSuperBombBonus&>(*bomb).GetFlights();
    ASSERT_EQ(flights.size(), 2u);
    ASSERT_FALSE(flights[0].flying) << "both balls have landed";
    ASSERT_TRUE(bomb->IsActive()) << "their landings still play";
    // Cell 0 loses its chip before its landing has ended; no chip comes back.
    board.cells[0].filled = false;
    RunToEnd(*bomb, 100, 50);
    EXPECT_FALSE(bomb->IsActive());
    // The single-cell primary gives only the hit on 17; the emptied cell 0 gets no secondary.
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{17, 3}, {34, 2}})) << "no secondary where the chip went";
}

} // namespace
} // namespace velmo::test
