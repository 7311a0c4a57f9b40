// The bonuses that strike without flights, on a recording board: which
// cells they hit with which power, in which order, and when.
#include "bonus_fixture.h"

#include "scenes/game/gamefield/bonuses/mixer_bonus.h"
#include "scenes/game/gamefield/bonuses/strike_bonuses.h"
#include "scenes/game/gamefield/bonuses/time_bonus.h"

#include <algorithm>
#include <set>

namespace velmo::test {
namespace {

using Hits = std::vector<FakeBoard::Hit>;
using Cells = std::vector<std::int64_t>;

// 4 x 3:  0 a   1 b   2 a   3 c
//         4 bF  5 a   6 aB  7 a
//         8 a   9 .  10 aM 11 b
const char* const mixed_board = "a b a c  bF a aB a  a . aM b";

class StrikeBonusesTest : public BonusFixture {};

TEST_F(StrikeBonusesTest, HammerHitsItsTargetOnceOnItsFirstUpdate)
{
    // On mixed_board cell 4 is frozen, 6 a bomb chip, 9 empty and 10 moving, so each refusal below
    // has one cause.
    Board(4, mixed_board);
    auto hammer = Make<CHammerBonus>(R"(<Hammer expl_alias="crack"/>)", BONUS_HAMMER);
    struct Case {
        std::int64_t cell;
        bool accepted;
    };
    // Frozen, empty, moving, outside and no cell are refused; a bomb chip is not.
    const Case cases[] = {{0, true}, {6, true}, {4, false}, {9, false}, {10, false}, {12, false}, {-1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(hammer->CanApplyAt(c.cell), c.accepted) << c.cell;

    // Activation only records the cell. The strike waits for Update, and the Hammer does not count
    // as running before it strikes.
    ASSERT_TRUE(hammer->Activate(5));
    EXPECT_FALSE(hammer->Activate(5)) << "already active";
    EXPECT_TRUE(board.hits.empty()) << "strikes on the update";
    EXPECT_FALSE(hammer->IsRunning());
    hammer->Update(0.016f);
    EXPECT_EQ(board.hits, (Hits{{5, 1}}));
    EXPECT_EQ(board.explosions, (std::vector<std::pair<std::int64_t, std::string>>{{5, "crack"}}));
    EXPECT_FALSE(hammer->IsActive());
}

TEST_F(StrikeBonusesTest, BombHitsItsShapeInsideTheFieldOnFreeChips)
{
    Board(4, mixed_board);
    // The shape lists the centre with power 2, then right, left, down and up. The down entry has
    // no power, so it reads as 0.
    const char* const xml = R"(<Bomb expl_alias="boom"><Shape>
        <Cell power="2"/><Cell dx="1" power="1"/><Cell dx="-1" power="1"/><Cell dy="1"/><Cell dy="-1" power="1"/>
    </Shape></Bomb>)";
    struct Case {
        std::int64_t target;
        Hits hits;
        Cells highlight;
    };
    // Hits follow the shape's order. At cell 3 (column 3, row 0), right and up fall off the field,
    // leaving 3, left 2 and down 7. At cell 5, left 4 is frozen and down 9 is empty, leaving 5,
    // right 6 and up 1.
    const Case cases[] = {
        // The top-right corner: right and up fall outside; the power 0 entry
        // below is highlighted and asks for no hit (the board spends none).
        {3, {{3, 2}, {2, 1}, {7, 0}}, {3, 2, 7}},
        // The frozen and the empty neighbour are skipped; a bomb chip is hit.
        {5, {{5, 2}, {6, 1}, {1, 1}}, {5, 6, 1}},
    };
    for (const Case& c : cases) {
        board.hits.clear();
        board.explosions.clear();
        auto bomb = Make<CBombBonus>(xml, BONUS_BOMB);
        // The 99 checks that GetTargetCells replaces the vector's contents instead of appending to
        // them.
        Cells highlight{99};
        bomb->GetTargetCells(c.target, highlight);
        EXPECT_EQ(highlight, c.highlight) << c.target;
        ASSERT_TRUE(bomb->Activate(c.target));
        bomb->Update(0.016f);
        EXPECT_EQ(board.hits, c.hits) << c.target;
        EXPECT_EQ(board.explosions.size(), 1u) << "one explosion for the whole shape";
        EXPECT_FALSE(bomb->IsActive());
    }
    Cells none{1};
    Make<CBombBonus>(xml, BONUS_BOMB)->GetTargetCells(4, none);
    EXPECT_TRUE(none.empty()) << "a frozen target highlights nothing";
}

TEST_F(StrikeBonusesTest, StarHitsEverySameTypeChipButBombsAndFrozenAfterItsDelay)
{
    // Here the frozen chip is an a at cell 4, so the type a chips at 4 (frozen), 6 (bomb) and 10
    // (moving) are all left out.
    Board(4, "a b a c  aF a aB a  a . aM b");
    auto star = Make<CStarBonus>(R"(<Star expl_alias="shine" expl_delay="0.5"/>)", BONUS_STAR);
    EXPECT_FALSE(star->CanApplyAt(6)) << "a bomb chip is no target";
    const Cells same_type{0, 2, 5, 7, 8};
    Cells highlight;
    star->GetTargetCells(5, highlight);
    EXPECT_EQ(highlight, same_type);

    // The explosions start at activation, but the hits wait for expl_delay: 499 ms gives none, and
    // the 500th ms strikes all five with power 1 and ends the Star.
    ASSERT_TRUE(star->Activate(5));
    EXPECT_TRUE(star->IsRunning());
    EXPECT_EQ(board.explosions.size(), same_type.size()) << "the explosions play at once";
    core::loop_time::advance(499);
    star->Update(0.499f);
    EXPECT_TRUE(board.hits.empty());
    core::loop_time::advance(1);
    star->Update(0.001f);
    EXPECT_EQ(board.hits, (Hits{{0, 1}, {2, 1}, {5, 1}, {7, 1}, {8, 1}}));
    EXPECT_FALSE(star->IsActive());

    board.hits.clear();
    // Cell 1 is a b chip, so the only other b, cell 11, is struck with it.
    auto quick = Make<CStarBonus>(R"(<Star expl_delay="0"/>)", BONUS_STAR);
    ASSERT_TRUE(quick->Activate(1));
    quick->Update(0.0f);
    EXPECT_EQ(board.hits, (Hits{{1, 1}, {11, 1}})) << "delay 0 strikes on the first update";

    board.hits.clear();
    auto stopped = Make<CStarBonus>(R"(<Star/>)", BONUS_STAR);
    ASSERT_TRUE(stopped->Activate(0));
    stopped->Deactivate();
    core::loop_time::advance(2000);
    stopped->Update(2.0f);
    EXPECT_TRUE(board.hits.empty()) << "deactivated before its delay, it destroys nothing";
}

TEST_F(StrikeBonusesTest, LightningTakesPuzzleCellsFirstAndHitsEachChosenChipOnce)
{
    // Ten eligible chips, three of them on puzzle cells; frozen, bomb and
    // moving chips are never chosen.
    Board(5, "aP bP cP a b  a b c a b  aF aB aM . #");
    // Of the 15 cells only 0 to 9 are eligible: 10 is frozen, 11 a bomb, 12 moving, 13 empty and
    // 14 inactive. total_kills 10 takes all ten, and puzzle_kills 1 puts the first strike on one
    // of the puzzle cells 0 to 2.
    auto lightning = Make<CLightningBonus>(R"(<Lightning total_kills="10" puzzle_kills="1"/>)", BONUS_LIGHTNING);
    ASSERT_TRUE(lightning->Activate(-1));
    const auto& strikes = static_cast<CLightningBonus&>(*lightning).GetStrikes();
    ASSERT_EQ(strikes.size(), 10u);
    EXPECT_LT(strikes[0].cell, 3) << "the first strike is on a puzzle cell";
    RunToEnd(*lightning);
    // 1100 ms is eleven of RunToEnd's 100 ms frames.
    EXPECT_LE(core::loop_time::now(), 1100u) << "every strike within the disperse, done a frame later";
    std::multiset<std::int64_t> struck;
    for (const auto& hit : board.hits) {
        EXPECT_EQ(hit.second, 1u);
        struck.insert(hit.first);
    }
    EXPECT_EQ(struck, (std::multiset<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Each puzzle_kills value gets its own seed, so the draw repeats from run to run. The first
    // puzzle_kills strikes must all be puzzle cells, and 0 asks for none.
    for (std::uint64_t puzzle_kills : {0u, 2u}) {
        core::seed_random(static_cast<std::uint32_t>(7 + puzzle_kills));
        board.hits.clear();
        auto few = Make<CLightningBonus>("<Lightning total_kills=\"4\" puzzle_kills=\"" +
                                             std::to_string(puzzle_kills) + "\" start_disperse=\"0\"/>",
                                         BONUS_LIGHTNING);
        ASSERT_TRUE(few->Activate(-1));
        const auto& chosen = static_cast<CLightningBonus&>(*few).GetStrikes();
        ASSERT_EQ(chosen.size(), 4u);
        for (std::uint64_t k = 0; k < puzzle_kills; ++k)
            EXPECT_LT(chosen[k].cell, 3) << "puzzle strike " << k;
        few->Update(0.0f);
        EXPECT_EQ(board.hits.size(), 4u) << "a disperse of 0 strikes on the first update";
    }

    // Only cell 3 is eligible on this board; the others are frozen, a bomb, moving, empty or
    // inactive. With default settings the strikes shrink to that one.
    Board(3, "aF aB aM  a . #  # # #");
    board.hits.clear();
    auto scarce = Make<CLightningBonus>(R"(<Lightning/>)", BONUS_LIGHTNING);
    ASSERT_TRUE(scarce->Activate(-1));
    EXPECT_EQ(static_cast<CLightningBonus&>(*scarce).GetStrikes().size(), 1u) << "only as many as eligible";
    RunToEnd(*scarce);
    EXPECT_EQ(board.hits, (Hits{{3, 1}}));
}

TEST_F(StrikeBonusesTest, LastChanceStrikesItsShapeAroundEachChosenCell)
{
    Board(3, "a aP b  c aB a  # # #");
    // Cell 1 is the only puzzle cell, so with puzzle_kills 1 and total_kills 1 it is chosen. The
    // shape then hits right 2 with power 1 and left 0 with power 3, in shape order.
    auto last = Make<CLastChanceBonus>(R"(<LastChance total_kills="1" puzzle_kills="1" start_disperse="0.3">
        <Splash emitter="" offset="400 300"/>
        <Shape><Cell dx="1" power="1"/><Cell dy="1" power="2"/><Cell dx="-1" power="3"/></Shape>
    </LastChance>)", BONUS_LASTCHANCE);
    // LastChance needs no target, so -1 is accepted, and it is not running right after activation.
    EXPECT_TRUE(last->CanApplyAt(-1));
    ASSERT_TRUE(last->Activate(-1));
    EXPECT_FALSE(last->IsRunning());
    const int frames = RunToEnd(*last);
    EXPECT_LE(frames, 5) << "without a splash the strikes start at once";
    // The chosen puzzle cell 1 lacks a (0, 0) entry, and the bomb below it
    // is skipped.
    EXPECT_EQ(board.hits, (Hits{{2, 1}, {0, 3}}));
}

TEST_F(StrikeBonusesTest, MixerMixesOneTypePerStageAtItsDelayAndPauses)
{
    // No free chip of type 12 (a): the first mixing stage is type 13 (b).
    Board(3, "aF b c  aB b aM  c b c", "12 13 14");
    auto mixer = Make<CMixerBonus>(R"(<Mixer stage_delay="0.3" stage_sound="whirl"/>)", BONUS_MIXER);
    ASSERT_TRUE(mixer->Activate(-1));
    EXPECT_TRUE(mixer->IsRunning());
    auto cells_of = [&] {
        Cells cells;
        for (const auto& mix : board.mixes)
            cells.push_back(mix.first);
        return cells;
    };
    EXPECT_EQ(cells_of(), (Cells{1, 4, 7}));
    for (const auto& mix : board.mixes)
        EXPECT_NE(mix.second, 13u) << "the drawn type differs from the stage's";

    // While paused, the 5 s of clock and update do not count against the 0.3 s stage delay, so
    // after resuming the stage still takes 299 ms plus 1 ms.
    mixer->Pause();
    core::loop_time::advance(5000);
    mixer->Update(5.0f);
    EXPECT_EQ(board.mixes.size(), 3u) << "the paused span does not count";
    mixer->Resume();
    core::loop_time::advance(299);
    mixer->Update(0.299f);
    EXPECT_EQ(board.mixes.size(), 3u);
    core::loop_time::advance(1);
    mixer->Update(0.001f);
    EXPECT_EQ(cells_of(), (Cells{1, 4, 7, 2, 6, 8})) << "the moving chip of type 14 is left";
    EXPECT_TRUE(mixer->IsActive());
    core::loop_time::advance(300);
    mixer->Update(0.3f);
    EXPECT_FALSE(mixer->IsActive()) << "ends one delay after the last stage";

    // With one ball type the drawn type can only be 12. The frozen cell 3 is left out, and the
    // rest of the board is inactive.
    Board(3, "a a a  aF # #  # # #", "12");
    board.mixes.clear();
    auto single = Make<CMixerBonus>(R"(<Mixer/>)", BONUS_MIXER);
    ASSERT_TRUE(single->Activate(-1));
    EXPECT_EQ(board.mixes, (Hits{{0, 12}, {1, 12}, {2, 12}})) << "one type: the same type is drawn";
    single->Update(0.0f);
    EXPECT_FALSE(single->IsActive()) << "stage delay 0: the next stage on the next update";

    // The only chips are frozen or a bomb and the third cell is empty, so no stage has work, even
    // with a 1 s delay.
    Board(3, "aF aB .  # # #  # # #", "12");
    auto idle = Make<CMixerBonus>(R"(<Mixer stage_delay="1"/>)", BONUS_MIXER);
    ASSERT_TRUE(idle->Activate(-1));
    idle->Update(0.0f);
    EXPECT_FALSE(idle->IsActive()) << "nothing to mix: ends on the first update";
}

TEST_F(StrikeBonusesTest, TimeAddsItsTimeOnceAfterFlightAndPour)
{
    // At 100 ms frames, the 0.5 s flight ends after frame 5. The 0.2 s pour delay starts the water
    // at frame 7, and the 0.3 s add time delay adds the 15 s at frame 10.
    Board(3, "a b c");
    const char* const xml = R"(<Time bonus_time="15">
        <Flight duration="0.5"/><Pour pour_delay="0.2" add_time_delay="0.3"/></Time>)";
    auto time = Make<CTimeBonus>(xml, BONUS_TIME);
    board.value_target = core::point2f(700, 50);
    board.time_water = core::point2f(400, 20);
    ASSERT_TRUE(time->Activate(-1));
    EXPECT_FALSE(time->IsRunning());
    auto& course = static_cast<CTimeBonus&>(*time);
    int frames = 0;
    auto step = [&] {
        core::loop_time::advance(100);
        time->Update(0.1f);
        ++frames;
    };
    while (course.GetStage() == CTimeBonus::flying && frames < 50)
        step();
    EXPECT_EQ(frames, 5) << "the flight takes its duration";
    EXPECT_FALSE(board.water);
    while (!board.water && frames < 50)
        step();
    EXPECT_EQ(frames, 7) << "the pour delay";
    EXPECT_EQ(board.water_starts, 1);
    while (board.added_time.empty() && frames < 50)
        step();
    EXPECT_EQ(frames, 10) << "the add time delay";
    // Two more steps with the water still playing keep the bonus active; once the board reports
    // the water stopped, the next step ends it.
    step();
    step();
    EXPECT_TRUE(time->IsActive()) << "waits for the water";
    board.water = false;
    step();
    EXPECT_FALSE(time->IsActive());
    // Deactivating a bonus that has already ended must not add the time again.
    time->Deactivate();
    EXPECT_EQ(board.added_time, (std::vector<float>{15.0f})) << "added once";

    // The bonus is paused mid flight (after 0 or 2 frames) or after the time was added (11
    // frames). Each pause ends the bonus and stops the water, and the 15 s is booked exactly once,
    // even with a second Pause and a Deactivate.
    for (int paused_after : {0, 2, 11}) {
        board.added_time.clear();
        auto early = Make<CTimeBonus>(xml, BONUS_TIME);
        ASSERT_TRUE(early->Activate(-1));
        for (int k = 0; k < paused_after; ++k) {
            core::loop_time::advance(100);
            early->Update(0.1f);
        }
        early->Pause();
        EXPECT_FALSE(early->IsActive());
        EXPECT_FALSE(board.water) << "the water stops";
        early->Pause();
        early->Deactivate();
        EXPECT_EQ(board.added_time, (std::vector<float>{15.0f})) << "paused after " << paused_after;
    }
}

} // namespace
} // namespace velmo::test
