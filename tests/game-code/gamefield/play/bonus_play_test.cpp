// The nine bonuses used on a real board through its bonus manager: each is
// picked up, aimed with the cursor when it needs a cell, applied with a
// click, and the board runs until it is idle again.  The board must end
// whole (every active cell holds a chip, no line left, nothing dying), the
// bonus must always end, and those that keep the board busy must keep it
// busy meanwhile.  Also: a held bonus given back, refused selections, the
// bonus-over highlight and the play stopping with a bonus held.
#include "play_fixture.h"

#include "core/timers.h"
#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/depots/level_depot.h"

#include <algorithm>

namespace velmo::test {
namespace {

// The bonuses' rules, as the shipped file gives them (without pictures and
// sounds, which a board without a window does not draw).
const char* const bonuses_xml = R"(<Bonuses>
    <Common selected_bonus_to_cursor_speed="900">
        <BonusUnselectFlight mid_point_k="3 5"><Movement duration="0.6" short_distance_speed="1200"/></BonusUnselectFlight>
    </Common>
    <Hammer/>
    <Bomb><Shape>
        <Cell dx="0" dy="0" power="2"/><Cell dx="-1" dy="0" power="1"/><Cell dx="1" dy="0" power="1"/>
        <Cell dx="0" dy="-1" power="1"/><Cell dx="0" dy="1" power="1"/>
    </Shape></Bomb>
    <FireBall power="10" move_speed="420"/>
    <Time bonus_time="20"><Flight duration="0.5"/><Pour pour_delay="0.1" add_time_delay="0.2"/></Time>
    <Lightning total_kills="6" puzzle_kills="2" start_disperse="0.5"/>
    <SuperBomb flying_ball="1" delay_before_start_fly="0.3">
        <PrimaryShape><Cell dx="0" dy="0" power="3"/><Cell dx="1" dy="0" power="2"/></PrimaryShape>
        <FlightTargets><Cell dx="-2" dy="-2"/><Cell dx="2" dy="2"/></FlightTargets>
        <SecondaryShape><Cell dx="0" dy="0" power="2"/><Cell dx="0" dy="1" power="1"/></SecondaryShape>
        <Flight mid_point_k="3 5"><Movement duration="0.4"/><Tail duration="0.2" step_length="10"/></Flight>
    </SuperBomb>
    <Mixer stage_delay="0.3"/>
    <Star expl_delay="0.4"/>
    <LastChance total_kills="4" puzzle_kills="1" start_disperse="0.5">
        <Shape><Cell dx="0" dy="0" power="2"/><Cell dx="0" dy="1" power="1"/></Shape>
    </LastChance>
</Bonuses>)";

class BonusPlayTest : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        core::loop_time::reset();
        CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="36" cell_h="36"/></GameSettings>)", "Common"));
        chips_depot.Create(Root(R"(<Balls>
            <Ball type="1" available="1"/><Ball type="2" available="1"/><Ball type="3" available="1"/>
            <Ball type="4" available="1"/>
        </Balls>)"));
        WriteFile("bonuses.xml", bonuses_xml);
        CreateBonusDepot("bonuses.xml");
    }

    void TearDown() override
    {
        core::loop_time::reset();
        PlayFixture::TearDown();
    }

    // 8 x 8, fed from above, a few puzzle layers; the level depot holds the
    // same field, as the game scene sets it up for every level.
    void StartBoard()
    {
        Overlays overlays;
        overlays.generators = {"gggggggg"};
        LevelDesc level = LevelOf(std::vector<std::string>(8, "........"),
                                  {"........", "........", "..1..1..", "........", "...11...", "........", "........",
                                   "........"},
                                  overlays);
        level.settings.use_ball_types = {1, 2, 3, 4};
        CreateLevelDepot(Root(WriteLevelText(level)));
        Start(level);
        ASSERT_TRUE(RunUntilIdle());
    }

    // A frame with the loop clock going on, as the run loop drives it.
    void Frame()
    {
        core::loop_time::advance(static_cast<std::uint64_t>(frame * 1000.0f + 0.5f));
        Step();
    }

    // Frames until the board is idle; the number of frames, -1 when never.
    int FramesUntilIdle(int max_frames = 3000)
    {
        for (int i = 1; i <= max_frames; ++i) {
            Frame();
            if (field->IsIdle())
                return i;
        }
        return -1;
    }

    // Every active cell holds a settled chip and no line is left.
    void ExpectWholeBoard()
    {
        CChipsField& chips = field->GetModel().Chips();
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell) {
            if (chips.IsCellActive(cell)) {
                EXPECT_TRUE(chips.IsChipReady(cell)) << "cell " << cell << " holds no settled chip";
            }
        }
        EXPECT_FALSE(chips.IsAnyChipDying());
        MatchResult lines;
        chips.FindLines(-1, -1, lines);
        EXPECT_TRUE(lines.matched_cells.empty()) << "a line was left on the board";
        EXPECT_TRUE(field->GetBonusManager().GetActive().empty());
        EXPECT_FALSE(field->GetBonusManager().GetHeld());
    }
};

TEST_F(BonusPlayTest, EveryBonusEndsWithTheBoardWholeAndIdle)
{
    struct Case {
        const char* name;
        std::uint64_t index;
        int x, y; // the cell aimed at; -1 for a bonus used at once
        bool keeps_busy;
    };
    const Case cases[] = {
        {"Hammer", 0, 3, 3, false},     {"Bomb", 1, 3, 3, false},     {"FireBall", 2, 4, 4, false},
        {"Time", 3, -1, -1, false},     {"Lightning", 4, -1, -1, false}, {"SuperBomb", 5, 4, 4, true},
        {"Mixer", 6, -1, -1, true},     {"Star", 7, 2, 5, true},      {"LastChance", 8, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field = std::make_shared<CGameField>(&owner);
        StartBoard();
        const std::vector<std::string> before = Board();
        const float time_before = owner.added_time;
        ASSERT_TRUE(field->SelectBonus(c.index, {500.0f, 100.0f}));
        if (c.x >= 0) {
            ASSERT_TRUE(field->GetBonusManager().GetHeld()) << "an aimed bonus waits for its cell";
            EXPECT_TRUE(field->GetStatistics().bonus_uses.empty());
            field->SetCursor(Centre(Index(c.x, c.y)));
            Frame();
            field->PressAt(Centre(Index(c.x, c.y)));
            field->ReleaseAt(Centre(Index(c.x, c.y)));
        }
        EXPECT_FALSE(field->GetBonusManager().GetHeld());
        ASSERT_EQ(field->GetStatistics().bonus_uses.size(), 1u);
        EXPECT_EQ(field->GetStatistics().bonus_uses[0].bonus_type, int(c.index) + 10);
        if (c.keeps_busy) {
            Frame();
            EXPECT_TRUE(field->GetBonusManager().IsAnyRunning()) << "the bonus keeps the board busy";
            EXPECT_FALSE(field->IsIdle());
            EXPECT_FALSE(field->SelectBonus(0, {})) << "no bonus while another runs";
        }
        const int frames = FramesUntilIdle();
        EXPECT_GT(frames, 0) << "the bonus and the board ended";
        ExpectWholeBoard();
        if (c.index == 3) {
            EXPECT_EQ(Board(), before) << "the time bonus touches no chip";
            EXPECT_FLOAT_EQ(owner.added_time - time_before, 20.0f) << "its time is added once";
        } else {
            EXPECT_NE(Board(), before) << "the bonus hit chips";
        }
        field->GetStatistics().bonus_uses.clear();
    }
}

TEST_F(BonusPlayTest, AHeldBonusFollowsTheCursorAndCanBeGivenBack)
{
    StartBoard();
    ASSERT_TRUE(field->SelectBonus(1, {500.0f, 100.0f}));
    EXPECT_FALSE(field->SelectBonus(0, {})) << "one bonus held at a time";
    EXPECT_FALSE(field->GetMoveHint().IsShowing());
    // The bomb's shape shows around the cell under the cursor from the
    // second frame over it.
    field->SetCursor(Centre(Index(3, 3)));
    Frame();
    EXPECT_EQ(field->GetBonusOver().cell, Index(3, 3));
    EXPECT_TRUE(field->GetBonusOver().cells.empty());
    Frame();
    EXPECT_EQ(field->GetBonusOver().cells.size(), 5u);
    EXPECT_EQ(field->GetMouseOver().cell, -1) << "no plain highlight while a bonus is held";
    // A click outside the field changes nothing.
    field->PressAt({-100.0f, -100.0f});
    EXPECT_TRUE(field->GetBonusManager().GetHeld());
    EXPECT_TRUE(field->UnselectBonus(true));
    EXPECT_FALSE(field->GetBonusManager().GetHeld());
    EXPECT_TRUE(field->GetStatistics().bonus_uses.empty()) << "a bonus given back is not used";
    EXPECT_TRUE(field->UnselectBonus(true)) << "giving back with nothing held does nothing";
    Frame();
    EXPECT_EQ(field->GetBonusOver().cell, -1);
    EXPECT_GT(FramesUntilIdle(), 0);
    // Play goes on as before.
    EXPECT_TRUE(field->SelectBonus(0, {}));
}

TEST_F(BonusPlayTest, StoppingPlayGivesTheHeldBonusBack)
{
    StartBoard();
    ASSERT_TRUE(field->SelectBonus(7, {}));
    field->StopPlay(FIELD_STOP_DEVELOPER);
    EXPECT_FALSE(field->GetBonusManager().GetHeld());
    EXPECT_TRUE(field->GetStatistics().bonus_uses.empty());
}

// Once the play stopped (time over, the last plate broken) or the level
// ended, no bonus is taken, neither from a button nor as the rescue: an
// ended board runs no more frames, so a bonus started on it would never end
// and the board would never be idle again.
TEST_F(BonusPlayTest, NoBonusIsTakenOnceThePlayStoppedOrTheLevelEnded)
{
    struct Case {
        const char* name;
        FieldStopReason reason;
        bool run_to_end; // frames until the level has ended
        int bonus;       // a button's bonus, -1 for the rescue
    };
    const Case cases[] = {
        {"plates broken, level ended, mixer", FIELD_STOP_PUZZLES_BROKEN, true, 6},
        {"plates broken, level ended, hammer", FIELD_STOP_PUZZLES_BROKEN, true, 0},
        {"plates broken, level ended, rescue", FIELD_STOP_PUZZLES_BROKEN, true, -1},
        {"time over, level ended, rescue", FIELD_STOP_TIME_OVER, true, -1},
        {"time over, not yet ended, lightning", FIELD_STOP_TIME_OVER, false, 4},
        {"time over, not yet ended, rescue", FIELD_STOP_TIME_OVER, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field = std::make_shared<CGameField>(&owner);
        StartBoard();
        field->StopPlay(c.reason);
        if (c.run_to_end) {
            ASSERT_GT(FramesUntilIdle(), 0);
            Frame();
            ASSERT_TRUE(field->IsLevelEnded());
        }
        EXPECT_FALSE(field->IsInPlay());
        if (c.bonus >= 0)
            EXPECT_FALSE(field->SelectBonus(static_cast<std::uint64_t>(c.bonus), {500.0f, 100.0f}));
        else
            field->UseLastChanceBonus();
        EXPECT_FALSE(field->GetBonusManager().GetHeld());
        EXPECT_TRUE(field->GetBonusManager().GetActive().empty());
        EXPECT_TRUE(field->GetStatistics().bonus_uses.empty());
        EXPECT_GT(FramesUntilIdle(), 0) << "the board comes to rest";
        // Played on again (the scene's continue), bonuses are taken.
        field->ResumePlay();
        EXPECT_TRUE(field->IsInPlay());
        EXPECT_TRUE(field->SelectBonus(6, {}));
        EXPECT_GT(FramesUntilIdle(), 0);
    }
}

TEST_F(BonusPlayTest, LastChanceIsTakenWithoutAButton)
{
    StartBoard();
    field->UseLastChanceBonus();
    ASSERT_EQ(field->GetStatistics().bonus_uses.size(), 1u);
    EXPECT_EQ(field->GetStatistics().bonus_uses[0].bonus_type, 18);
    EXPECT_GT(FramesUntilIdle(), 0);
    ExpectWholeBoard();
}

TEST_F(BonusPlayTest, ClosingPausesARunningBonusAndOpeningResumesIt)
{
    StartBoard();
    ASSERT_TRUE(field->SelectBonus(6, {}));
    Frame();
    ASSERT_TRUE(field->GetBonusManager().IsAnyRunning());
    field->Hide();
    EXPECT_EQ(field->GetOpenState(), AWidget::CLOSING);
    for (int i = 0; i < 1000 && field->GetOpenState() != AWidget::CLOSED; ++i)
        Frame();
    ASSERT_EQ(field->GetOpenState(), AWidget::CLOSED);
    EXPECT_TRUE(field->GetBonusManager().IsAnyRunning()) << "a closed board keeps its paused bonus";
    Open();
    EXPECT_GT(FramesUntilIdle(), 0);
    ExpectWholeBoard();
}

} // namespace
} // namespace velmo::test
