// The game scene's tourney, blitz and extras flows without a window, on
// layouts written here as loose files, frames on a fixed step of the loop
// clock: a blitz run on one clock, its cups, its end in the high scores,
// restart and continue; the tourney's replay with a full clock, never
// saved, and giving up; the extras' try again and their last level.  Of the
// mode top panels only the blitz one is in the layout (the scene plays
// without the others).
#include "../game_scene_fixture.h"

#include "controls/screen_fader.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/game_scene/blitz_dialogs.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/extras_dialogs.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/game_scene/tourney_dialogs.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"
#include "../../gamefield/board_fixture.h"

#include <ostream>

namespace result_dialogs_test {
namespace {

// The pause dialog's results these tests answer with, handed straight to its SetResult.
// PAUSE_MENU, PAUSE_BLITZ and PAUSE_TOURNEY are the ways each mode leaves for the menu in
// LeaveCase. PAUSE_RESTART opens the restart question in blitz, replays at once in the tourney and
// is ignored in the extras.
enum PauseAnswer : int { PAUSE_MENU = 4, PAUSE_TOURNEY = 5, PAUSE_BLITZ = 6, PAUSE_RESTART = 8 };

// The scene's own layout, written to CGameScene::layout_file in SetUp. The time panel's page
// control has a page for adventure and tourney and one for blitz, each with the same bar and
// emitter ids. The bonus panel is empty, and panels_after_field_open_delay is set to 0.1.
const char* const game_layout = R"(<Game sounds_group="-1">
    <Settings panels_after_field_open_delay="0.1"/>
    <Dialogs>
    <TimePanel id="time" left="0" top="80" width="300" height="200">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">
            <Page id="ADV_AND_TRN"><Control type="PROGRESSBAR" id="ID_TIME_LEFT" kind="bar"/>
                <Control type="PROGRESSBAR" id="ID_TIME_LEFT_1" kind="bar"/>
                <Control type="EMITTER" id="ID_BNS_TIME_WATER" emitter="glow"/></Page>
            <Page id="BLITZ"><Control type="PROGRESSBAR" id="ID_TIME_LEFT" kind="bar"/>
                <Control type="PROGRESSBAR" id="ID_TIME_LEFT_1" kind="bar"/>
                <Control type="EMITTER" id="ID_BNS_TIME_WATER" emitter="glow"/></Page>
        </Control>
        <Control type="AREA" id="ID_HELP" left="10" top="200" width="60" height="30"/>
        <Control type="AREA" id="ID_MENU" left="80" top="200" width="60" height="30"/>
    </TimePanel>
    <BonusPanel id="bonus" left="0" top="300" width="300" height="400"/>
    </Dialogs>
</Game>)";

// The mode dialogs, beside the scene's layout as in the game.
const char* const mode_dialogs = R"(<Dialogs>
    <TourneyLevelFailDialog left="0" top="0" width="1024" height="768"/>
    <TourneyLevelCompleteDialog left="0" top="0" width="1024" height="768"/>
    <TourneyCancelDialog left="0" top="0" width="1024" height="768"/>
    <BlitzCupGainDialog left="0" top="0" width="1024" height="768">
        <Control type="EMITTER" id="ID_CUP_EMITTER" emitter="glow"/>
        <Control type="PAGECONTROL" id="ID_CUPS">
            <Page id="BRONZE"><Control type="IMAGE" id="ID_CUP"/></Page>
            <Page id="GOLD"><Control type="IMAGE" id="ID_CUP"/></Page>
        </Control>
    </BlitzCupGainDialog>
    <BlitzGameOverDialog left="0" top="0" width="1024" height="768"/>
    <BlitzTopPanel left="0" top="0" width="1024" height="72">
        <Settings><DifficultyStrings easy="easy" normal="normal" hard="hard"/></Settings>
        <Control type="LABEL" id="ID_PLACE" string="number"/>
        <Control type="LABEL" id="ID_BLITZ_DIFFICULTY" string="text"/>
    </BlitzTopPanel>
    <BlitzRestartDialog left="0" top="0" width="1024" height="768">
        <Control type="PAGECONTROL" id="ID_DESCR"><Page id="later"/><Page id="first"/></Control>
    </BlitzRestartDialog>
    <ExtrasTryAgainDialog left="0" top="0" width="1024" height="768"/>
    <ExtrasLevelCompleteDialog left="0" top="0" width="1024" height="768">
        <Control type="LABEL" id="ID_BEST_TIME_S" string="clock"/>
        <Control type="LABEL" id="ID_BEST_TIME_NAME_S" string="text"/>
        <Control type="WINDER" id="ID_YOUR_TIME" string="number" wind_speed="100"/>
        <Control type="WINDER" id="ID_REMAINS_TIME" string="number" wind_speed="100"/>
    </ExtrasLevelCompleteDialog>
    <ExtrasGameCompleteDialog left="0" top="0" width="1024" height="768"/>
</Dialogs>)";

// The pause and the adventure's top panel, which the level shares with the
// shop and must not take into the menu.
const std::string common_layout = std::string("<Dialogs>") + pause_layout + top_panel_layout + R"(
</Dialogs>)";

// Four chip types, each available and worth 10. It is written to game_balls.xml and read back by
// CreateChipsDepot.
const char* const balls = R"(<Balls>
    <Ball type="1" available="1" score="10"/><Ball type="2" available="1" score="10"/>
    <Ball type="3" available="1" score="10"/><Ball type="4" available="1" score="10"/>
</Balls>)";

// Writes every layout and level file, creates the depots and opens the scene. Its helpers then
// drive the scene frame by frame, each giving up after 3600 frames so a stuck flow fails the test
// instead of hanging it.
class ModeFlows : public GameSceneFixture {
protected:
    // Order matters: the files and the indicator and particle rules must all exist before
    // OpenScene, which loads the common dialogs and the scene from them. That is why OpenScene
    // comes last.
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // The top panel's resource indicators and its glow.
        velmo::GuiIndicatorStates states(4);
        for (auto& state : states)
            state.defined = true;
        // Registered under "res", the kind every ID_RESOURCE_* indicator in top_panel_layout
        // names.
        kinds_.indicators["res"] = states;
        // "glow" is the emitter named by the life, trophy-room, time-water and cup emitters in
        // these layouts. Every one of them gets this lives entry of 100.
        particles_.lives["glow"] = 100.0f;
        // The scene and its mode dialogs are read from the paths CGameScene itself names, so the
        // scene finds these versions.
        velmo::test::write_bytes(CGameScene::layout_file, velmo::test::to_bytes(game_layout));
        velmo::test::write_bytes(CGameScene::dialogs_file, velmo::test::to_bytes(mode_dialogs));
        velmo::test::write_bytes("Settings/Scenes/Game/game_backs.xml",
                                 velmo::test::to_bytes("<Backgrounds><Background><Layer/></Background></Backgrounds>"));
        // The common dialogs file holds the pause and the adventure's top panel, both loaded by
        // CCommonDialogs in OpenScene.
        velmo::test::write_bytes("Settings/Scenes/Common/common_dialogs.xml", velmo::test::to_bytes(common_layout));
        velmo::test::write_bytes("Settings/Scenes/Game/game_balls.xml", velmo::test::to_bytes(balls));
        // A 5 by 5 board with one puzzle tile. It never ends by itself, so a level ends only
        // through Complete() or TimeOver().
        const std::string level = WriteLevelText(PuzzleLevel(5));
        // Every level number from 1 to 120 gets the same board, so any level a mode opens has a
        // file. The extras' last level, for example, reads file 120.
        for (std::uint64_t file = 1; file <= 120; ++file)
            velmo::test::write_bytes(common_depot->GetLevelFileName(file, GAME_MODE_ADVENTURE),
                                     velmo::test::to_bytes(level));
        // The adventure depot with an empty level-complete sound.
        CreateAdventureDepot(Node(R"(<Adventure><LevelComplete level_complete_sound=""/></Adventure>)"));
        CreateChipsDepot("Settings/Scenes/Game/game_balls.xml");
        CreateBonusDepot("Settings/Scenes/Game/bonuses.xml");
        // The board settings are process-wide and are reset again in TearDown, so no test inherits
        // another's.
        CGameField::GetSettings() = GameFieldSettings{};
        // An empty high-score table. Blitz tests that need a stored row call MakeHiscores again.
        MakeHiscores("");
        OpenScene();
    }

    // Frames until play goes on with no flow running; false after a minute.
    bool RunUntilState(int state)
    {
        // Checks before each frame, so a scene already in the state returns at once without
        // running a frame.
        for (int i = 0; i < 3600; ++i) {
            // The state alone is not enough: a flow may still be running after the state is set,
            // and the next step should act on a settled scene.
            if (scene_->GetState() == state && !scene_->GetFlow().IsRunning())
                return true;
            Frame();
        }
        return false;
    }
    // Frames until the dialog is open; false after a minute.
    bool RunUntilOpen(const char* name)
    {
        // A name missing from the layout gives a null dialog. The loop then never runs and the
        // call returns false.
        const auto dialog = scene_->GetModeDialog(name);
        for (int i = 0; i < 3600 && dialog && dialog->GetOpenState() != AWidget::OPENED; ++i)
            Frame();
        return dialog && dialog->GetOpenState() == AWidget::OPENED;
    }
    // Runs frames while the scene is RUNNING. It returns true once the scene has ended, so
    // GetResult can be read.
    bool RunUntilLeft()
    {
        for (int i = 0; i < 3600 && scene_->GetRunState() == velmo::AScene::RUNNING; ++i)
            Frame();
        return scene_->GetRunState() != velmo::AScene::RUNNING;
    }
    // Sets the result directly instead of clicking. The scene reads it in the frames that follow.
    void Answer(const char* name, int result) { scene_->GetModeDialog(name)->SetResult(result); }
    // Holds assertions of its own, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
    // when the opening never reaches play.
    void Enter()
    {
        scene_->PreRun();
        ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << "the opening ended in play";
    }
    // Presses the key, gives it one frame to be taken as input, waits for the pause to settle,
    // then answers. The last frame lets the scene read the answer.
    void Pause(int answer)
    {
        constexpr int escape_key = 1;
        input_.PressKey(escape_key);
        Frame();
        ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
        dialogs_->GetPauseDialog()->SetResult(answer);
        Frame();
    }
    // Marks the board as cleared, as if the puzzle tile were taken, which the board never does by
    // itself.
    void Complete() { scene_->GetField()->SetResult(FIELD_RESULT_COMPLETE); }
    // The easy run's record, the only blitz difficulty these tests start.
    CUser::BlitzData& Run() { return user_record->_blz_records[BLITZ_DIFFICULTY_EASY]; }
    // The easy table of the high scores, where a finished easy run is written.
    const CHiscores::BlitzTable& BlitzTable() const { return hiscores_depot->GetBlitzTable(BLITZ_DIFFICULTY_EASY); }
};

// ---- blitz ----

class BlitzFlows : public ModeFlows {
protected:
    // Each blitz test starts on level 1 of a new easy run. Enter() is left to the test, which may
    // change depots or scores first.
    void SetUp() override
    {
        ModeFlows::SetUp();
        Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_EASY);
        user_record->StartBlitz(false, BLITZ_DIFFICULTY_EASY);
    }
    // Wins the level in play; the cup dialog, when one opens, is answered.
    bool Win(bool* cup_shown = nullptr)
    {
        // The level before the win. The loop below runs until the run's level moves past it.
        const std::uint64_t level = Run().level;
        Complete();
        const auto cup = scene_->GetModeDialog("BlitzCupGainDialog");
        bool shown = false;
        // The cup dialog, when it shows, blocks the move to the next level. It is answered in
        // every frame it is open, and the flag records that it opened.
        for (int i = 0; i < 3600 && Run().level == level; ++i) {
            if (cup->GetOpenState() == AWidget::OPENED) {
                shown = true;
                cup->SetResult(CBlitzCupGainDialog::RESULT_OK);
            }
            Frame();
        }
        if (cup_shown != nullptr)
            *cup_shown = shown;
        // After the run moves on, the next level still has its opening to play. The win counts
        // only once play resumes.
        return RunUntilState(GAME_STATE_PLAYING);
    }
};

TEST_F(BlitzFlows, ARunOfLevelsKeepsOneClockAndIsWrittenAfterEveryWin)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    const auto top = scene_->GetModeDialog("BlitzTopPanel");
    ASSERT_TRUE(top);
    EXPECT_EQ(Text(*top, "ID_BLITZ_DIFFICULTY"), "Easy") << "the panel names the run's difficulty on entry";
    EXPECT_FLOAT_EQ(Timer()._time_max, 60.0f) << "the easy run's clock";
    EXPECT_FLOAT_EQ(Timer()._time_left, 50.0f) << "the run starts on its start time";
    // An odd value, so the next level can be seen to keep it rather than reset to 50.
    Timer()._time_left = 31.0f;
    // Removed so its existence afterwards shows that the win wrote it.
    std::filesystem::remove("profiles.xml");
    ASSERT_TRUE(Win());
    EXPECT_EQ(Run().level, 2u);
    EXPECT_EQ(Run().n_wins, 1u);
    EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_BLITZ, 0));
    // The 0.5 s of slack covers the frames the clock runs during the win and the opening.
    EXPECT_NEAR(Timer()._time_left, 31.0f, 0.5f) << "the next level opens with the time left of the last";
    EXPECT_TRUE(std::filesystem::exists("profiles.xml")) << "the profile is written after a win";
    // Neither fader is left dimming or blacking out the next level.
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
    EXPECT_EQ(scene_->GetBlackFader()->GetAlpha(), 0);
}

// The cup of 2 wins is announced when the stored record of the difficulty
// has fewer wins, or none; the game over enters a run with wins in the
// table, and a new run from the menu answer's "play" starts on a full clock.
TEST_F(BlitzFlows, TheCupShowsOnlyAboveTheStoredRecordAndTimeOverWritesTheRecord)
{
    // One stored row per case (none, 1, 2 or 4 wins) against the run's 2 wins.
    struct Case {
        const char* stored; // the player's own row of the easy table, if any
        bool cup;
    };
    // A cup shows only when 2 is above the stored count. With 1 stored, 2 > 1 gives a cup; with 2
    // stored, 2 > 2 gives none.
    const Case cases[] = {{"", true}, {"1", true}, {"2", false}, {"4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored wins: ") + (*c.stored != '\0' ? c.stored : "none"));
        // The row carries OwnUuid, so it counts as the player's own record, not another player's.
        MakeHiscores(*c.stored == '\0' ? std::string()
                                       : "<Blitz><Difficulty id=\"1\"><User name=\"Ann\" n_wins=\"" +
                                             std::string(c.stored) + "\" score=\"10\" uuid=\"" + OwnUuid() +
                                             "\"/></Difficulty></Blitz>");
        // Drops the level in play and starts a new run, so each case's two wins count from zero.
        user_record->ClearLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
        user_record->StartBlitz(false, BLITZ_DIFFICULTY_EASY);
        ASSERT_NO_FATAL_FAILURE(Enter());
        bool cup = true;
        ASSERT_TRUE(Win(&cup));
        EXPECT_FALSE(cup) << "no cup for one win";
        ASSERT_TRUE(Win(&cup));
        EXPECT_EQ(cup, c.cup);
        // Ends the scene so the next case's Enter starts it again.
        scene_->PostRun();
    }
    // The last run ends on the clock: its 2 wins go into the table.
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Emptied so that the table's one row after the time over can only be this run's.
    MakeHiscores("");
    TimeOver();
    ASSERT_TRUE(RunUntilOpen("BlitzGameOverDialog"));
    ASSERT_EQ(BlitzTable().size(), 1u);
    // The 2 wins of the last case's run.
    EXPECT_EQ(BlitzTable()[0].wins, 2u);
    EXPECT_EQ(Run().start_level, CUser::no_level) << "the run is over";
    // PLAY starts a new run rather than leaving for the menu.
    Answer("BlitzGameOverDialog", CBlitzGameOverDialog::RESULT_PLAY);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_NE(Run().start_level, CUser::no_level) << "a new run";
    // The level in play is the new run's start level.
    EXPECT_EQ(static_cast<std::uint64_t>(user_record->GetLevel(0, 0)), Run().start_level);
    EXPECT_FLOAT_EQ(Timer()._time_left, 50.0f) << "a new run on a fresh clock";
    EXPECT_FLOAT_EQ(Timer()._slow_k, 1.0f) << "no slow-down left from the last run";
}

// With no wins, the game over writes no row and the menu answer ends the level's play.
TEST_F(BlitzFlows, ATimeOverWithoutWinsWritesNothingAndTheMenuLeaves)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    TimeOver();
    ASSERT_TRUE(RunUntilOpen("BlitzGameOverDialog"));
    EXPECT_TRUE(BlitzTable().empty());
    // MENU ends the scene with RESULT_MENU, unlike PLAY above.
    Answer("BlitzGameOverDialog", CBlitzGameOverDialog::RESULT_MENU);
    ASSERT_TRUE(RunUntilLeft());
    EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU);
    EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_BLITZ, 0));
}

TEST_F(BlitzFlows, ContinueReturnsToThePauseAndRestartGoesBackToTheRunsStart)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    ASSERT_TRUE(Win());
    // A value to show that continuing leaves the clock untouched.
    Timer()._time_left = 12.0f;
    // In blitz, restart asks first through BlitzRestartDialog.
    ASSERT_NO_FATAL_FAILURE(Pause(PAUSE_RESTART));
    ASSERT_TRUE(RunUntilOpen("BlitzRestartDialog"));
    Answer("BlitzRestartDialog", CBlitzRestartDialog::RESULT_CONTINUE);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED) << "the pause stays open";
    EXPECT_EQ(Run().level, 2u);
    EXPECT_FLOAT_EQ(Timer()._time_left, 12.0f) << "continuing leaves the level as it was";

    // The pause is still open, so it is answered directly. Pause() would press the key again.
    dialogs_->GetPauseDialog()->SetResult(PAUSE_RESTART);
    ASSERT_TRUE(RunUntilOpen("BlitzRestartDialog"));
    Answer("BlitzRestartDialog", CBlitzRestartDialog::RESULT_RESTART);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // Restarting returns to the run's start level and drops the win.
    EXPECT_EQ(Run().level, 1u);
    EXPECT_EQ(Run().n_wins, 0u);
    EXPECT_FLOAT_EQ(Timer()._time_left, 50.0f) << "the run's start level sets the clock afresh";
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(scene_->GetField()->GetOpenState(), AWidget::OPENED);
}

// With the last chance full and the board idle, the clock falling below five
// seconds uses it, once; at five seconds exactly it waits.
TEST_F(BlitzFlows, TheLastChanceIsUsedBelowFiveSecondsLeft)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Makes the last chance hold at most one and puts one in, so it is full.
    user_record->SetValueLimits(GV_BONUS_LASTCHANCE, 0, 1);
    user_record->SetValueAvailable(GV_BONUS_LASTCHANCE);
    user_record->AddValue(GV_BONUS_LASTCHANCE, 1);
    // The board must be idle for the last chance to be used.
    for (int i = 0; i < 600 && !scene_->GetField()->IsIdle(); ++i)
        Frame();
    ASSERT_TRUE(scene_->GetField()->IsIdle());
    // Counts the bonus uses recorded on the board's statistics.
    const auto uses = [this] { return scene_->GetField()->GetStatistics().bonus_uses.size(); };
    // Adding no time reads the clock without running it.
    Timer()._time_left = 5.0f;
    scene_->AddLevelTime(0.0f);
    // At exactly 5.0 s nothing is used. The rule is strictly below five.
    EXPECT_EQ(uses(), 0u) << "five seconds are not below five";
    // Just under the line, the bonus is used once.
    Timer()._time_left = 4.99f;
    scene_->AddLevelTime(0.0f);
    ASSERT_EQ(uses(), 1u);
    EXPECT_EQ(scene_->GetField()->GetStatistics().bonus_uses[0].bonus_type, BONUS_LASTCHANCE);
}

// Coming back to a blitz level in play slows its clock down for a while.
TEST_F(BlitzFlows, ReenteringALevelInPlaySlowsTheClockDown)
{
    // The same clocks for each difficulty, plus a slow-down of 4 s at a factor of 3 on coming
    // back.
    CreateBlitzDepot(Node(R"(<Blitz><Difficulty>
            <Easy start_time="50" max_time="60" slow_time="4" slow_time_coeff="3"/>
            <Normal start_time="70" max_time="90" slow_time="4" slow_time_coeff="3"/>
            <Hard start_time="100" max_time="120" slow_time="4" slow_time_coeff="3"/>
        </Difficulty></Blitz>)"));
    ASSERT_NO_FATAL_FAILURE(Enter());
    // The clock time lost over 60 frames. At full speed that is about 1 s, as the first check
    // expects.
    const auto second = [this] {
        const float before = Timer()._time_left;
        for (int i = 0; i < 60; ++i)
            Frame();
        return before - Timer()._time_left;
    };
    EXPECT_NEAR(second(), 1.0f, 0.05f) << "a fresh run's clock runs at full speed";
    // Ends the scene while the level stays in play. Enter then resumes it as a return.
    scene_->PostRun();
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_LT(second(), 0.8f) << "the clock starts slow on coming back";
}

// The award for a full time bar: time added up to the clock's maximum in
// blitz shows it once the player's move has lifted the board's guard.
TEST_F(BlitzFlows, AFullTimeBarEarnsTheAwardOncePerMove)
{
    // An easy run with a 50 s start and a 60 s maximum, plus a full-time award worth 500 points.
    CreateBlitzDepot(Node(R"(<Blitz>
        <Difficulty><Easy start_time="50" max_time="60"/></Difficulty>
        <FullTimeAchieve base_emitter="burst" score="500" sound="">
            <DigitEmitters digit0="burst" digit5="burst"/>
        </FullTimeAchieve>
    </Blitz>)"));
    ASSERT_NO_FATAL_FAILURE(Enter());
    CGameField& field = *scene_->GetField();
    for (int i = 0; i < 600 && !field.IsIdle(); ++i)
        Frame();
    ASSERT_TRUE(field.IsIdle());
    // A move of the player: the nearest one the board can find.
    const auto moves = field.GetModel().Chips().GetAvailMoves(-1);
    ASSERT_TRUE(moves && !moves->empty());
    const CellGrid& grid = field.GetModel().GetGrid();
    for (const std::uint64_t cell : {moves->begin()->first_cell, moves->begin()->second_cell}) {
        field.PressAt(grid.Center(static_cast<std::int64_t>(cell)));
        field.ReleaseAt(grid.Center(static_cast<std::int64_t>(cell)));
    }
    // Waits for the move to lift the guard, then for the board to settle before adding time.
    for (int i = 0; i < 600 && field.IsFullTimeBonusGuarded(); ++i)
        Frame();
    ASSERT_FALSE(field.IsFullTimeBonusGuarded()) << "the move lifts the guard";
    for (int i = 0; i < 600 && !field.IsIdle(); ++i)
        Frame();

    const int score = user_record->GetValue(GV_SCORE);
    // Starting below 50 s, 5 more stays under the 60 s maximum, so no award.
    scene_->AddLevelTime(5.0f);
    EXPECT_LT(Timer()._time_left, Timer()._time_max);
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score) << "no award below a full bar";
    // 100 s is clamped to the 60 s maximum, filling the bar and adding the 500.
    scene_->AddLevelTime(100.0f);
    EXPECT_FLOAT_EQ(Timer()._time_left, Timer()._time_max);
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score + 500) << "the full bar earns the award";
    // Already full and no new move, so the guard keeps the score unchanged.
    scene_->AddLevelTime(1.0f);
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score + 500) << "once until the next move";
}

// ---- tourney ----

class TourneyFlows : public ModeFlows {
protected:
    // Each tourney test plays tourney level 1, reset before entry.
    void SetUp() override
    {
        ModeFlows::SetUp();
        Play(GAME_MODE_TOURNEY, 1);
        user_record->ResetTourney(1);
    }
};

TEST_F(TourneyFlows, ReplayingStartsTheLevelAgainOnAFullClockAndNothingIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Removed so that its absence at the end shows the tourney wrote nothing.
    std::filesystem::remove("profiles.xml");
    struct Case {
        const char* how;
        bool complete;
        const char* dialog;
        int replay;
    };
    // The replay answer differs by dialog: REPLAY on the complete dialog, PLAY on the fail dialog.
    const Case cases[] = {{"complete", true, "TourneyLevelCompleteDialog", CTourneyLevelCompleteDialog::RESULT_REPLAY},
                          {"time over", false, "TourneyLevelFailDialog", CTourneyLevelFailDialog::RESULT_PLAY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Set below the maximum so that a full clock afterwards shows the replay reset it.
        Timer()._time_left = 40.0f;
        if (c.complete)
            Complete();
        else
            TimeOver();
        ASSERT_TRUE(RunUntilOpen(c.dialog));
        Answer(c.dialog, c.replay);
        ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
        EXPECT_EQ(user_record->GetLevel(0, 0), 1);
        EXPECT_FLOAT_EQ(Timer()._time_left, Timer()._time_max) << "a full clock";
        // 100 s is PuzzleLevel's play_time.
        EXPECT_FLOAT_EQ(Timer()._time_max, 100.0f);
        EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_TOURNEY, 0));
    }
    EXPECT_EQ(scene_->GetSavedSlot(GAME_MODE_TOURNEY, 0), nullptr) << "a tourney level is never kept";
    EXPECT_FALSE(std::filesystem::exists("profiles.xml")) << "nothing of the tourney is written";
}

TEST_F(TourneyFlows, TheMenuAnswerLeavesForTheMenu)
{
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "time over");
        ASSERT_NO_FATAL_FAILURE(Enter());
        complete ? Complete() : TimeOver();
        const char* dialog = complete ? "TourneyLevelCompleteDialog" : "TourneyLevelFailDialog";
        ASSERT_TRUE(RunUntilOpen(dialog));
        Answer(dialog, CTourneyLevelFailDialog::RESULT_MENU);
        ASSERT_TRUE(RunUntilLeft());
        EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU);
        EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_TOURNEY, 0));
        // Ends the scene and clears its result, so the next pass starts fresh and its result check
        // reads a new value.
        scene_->PostRun();
        scene_->SetResult(0);
    }
}

TEST_F(TourneyFlows, GivingUpAsksFirstAndNoReturnsToThePause)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Giving up in the tourney asks TourneyCancelDialog first.
    ASSERT_NO_FATAL_FAILURE(Pause(PAUSE_TOURNEY));
    ASSERT_TRUE(RunUntilOpen("TourneyCancelDialog"));
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED) << "the pause stays under the question";
    // NO closes the question and leaves the pause open with the level still in play.
    Answer("TourneyCancelDialog", CTourneyCancelDialog::RESULT_NO);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    EXPECT_EQ(scene_->GetModeDialog("TourneyCancelDialog")->GetOpenState(), AWidget::CLOSED);
    EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_TOURNEY, 0));

    // The pause is still open, so it is answered directly, as in the blitz restart.
    dialogs_->GetPauseDialog()->SetResult(PAUSE_TOURNEY);
    ASSERT_TRUE(RunUntilOpen("TourneyCancelDialog"));
    // YES leaves for the menu and drops the level in play.
    Answer("TourneyCancelDialog", CTourneyCancelDialog::RESULT_YES);
    ASSERT_TRUE(RunUntilLeft());
    EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU);
    EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_TOURNEY, 0));
}

TEST_F(TourneyFlows, RestartFromThePauseReplaysWithAFullClock)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    Timer()._time_left = 20.0f;
    // In the tourney, restart replays at once with no question.
    ASSERT_NO_FATAL_FAILURE(Pause(PAUSE_RESTART));
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_FLOAT_EQ(Timer()._time_left, 100.0f);
    EXPECT_EQ(user_record->GetLevel(0, 0), 1);
    // Chips left hidden by the pause would show here.
    EXPECT_FALSE(scene_->GetField()->AreChipsHidden())
        << "the level starts again with its chips, not as the pause left them";
}

// ---- extras ----

class ExtrasFlows : public ModeFlows {
protected:
    // Starts the extras before setting the mode and level, the reverse of the blitz order.
    void SetUp() override
    {
        ModeFlows::SetUp();
        user_record->StartExtras();
        Play(GAME_MODE_EXTRAS, 1);
    }

    // Enters the thirtieth and last extras level (files 91 to 120) afresh.
    void EnterTheLastLevel()
    {
        // Drops the level in play so that Enter loads level 30 instead of resuming.
        user_record->ClearLevelPlaying(0, 0);
        user_record->SetLevel(30, GAME_MODE_EXTRAS, 0);
        ASSERT_NO_FATAL_FAILURE(Enter());
    }

    // Wins the level and answers its dialog.
    void WinTheLevel()
    {
        Complete();
        ASSERT_TRUE(RunUntilOpen("ExtrasLevelCompleteDialog"));
        Answer("ExtrasLevelCompleteDialog", CExtrasLevelCompleteDialog::RESULT_OK);
    }
};

TEST_F(ExtrasFlows, ATimeOverTriesTheLevelAgainOnAFullClock)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    TimeOver();
    ASSERT_TRUE(RunUntilOpen("ExtrasTryAgainDialog"));
    EXPECT_FLOAT_EQ(Timer()._time_left, 0.0f) << "the run-out clock stays on show under the notice";
    Answer("ExtrasTryAgainDialog", CExtrasTryAgainDialog::RESULT_OK);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_NEAR(Timer()._time_left, 100.0f, 0.5f) << "the level starts again as the notice goes";
    EXPECT_EQ(user_record->GetLevel(0, 0), 1);
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
    EXPECT_EQ(scene_->GetField()->GetOpenState(), AWidget::OPENED);
}

TEST_F(ExtrasFlows, AWonLevelLeadsToTheNextAndTheLastToTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Removed so that its existence after the win shows the next level was written.
    std::filesystem::remove("profiles.xml");
    ASSERT_NO_FATAL_FAILURE(WinTheLevel());
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_EQ(user_record->GetLevel(0, 0), 2);
    EXPECT_TRUE(std::filesystem::exists("profiles.xml")) << "the next level is written";

    // Ends the scene before moving to the last level.
    scene_->PostRun();
    ASSERT_NO_FATAL_FAILURE(EnterTheLastLevel());
    ASSERT_NO_FATAL_FAILURE(WinTheLevel());
    ASSERT_TRUE(RunUntilLeft());
    // This test adds no city constructions, so the last level leads to the menu.
    EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU) << "without a complete city: the menu";
    EXPECT_TRUE(user_record->_ext_is_finished);
    EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_EXTRAS, 0));
    // The game's end dialog never opened.
    EXPECT_EQ(scene_->GetModeDialog("ExtrasGameCompleteDialog")->GetOpenState(), AWidget::CLOSED);
}

// Finishing the last extras level with the city or the best city complete
// shows the game's end and goes on to the city.
TEST_F(ExtrasFlows, TheLastLevelWithEitherCityCompleteEndsTheGameInTheCity)
{
    struct Case {
        bool city;
        bool best_city;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.city ? "the city complete" : "the best city complete");
        // Both cities are emptied, then one gets a "palace" construction. That entry alone tells
        // the cases apart.
        user_record->_city.constructions.clear();
        user_record->_best_city.constructions.clear();
        (c.city ? user_record->_city : user_record->_best_city).constructions["palace"] = {};
        ASSERT_NO_FATAL_FAILURE(EnterTheLastLevel());
        ASSERT_NO_FATAL_FAILURE(WinTheLevel());
        ASSERT_TRUE(RunUntilOpen("ExtrasGameCompleteDialog"));
        Answer("ExtrasGameCompleteDialog", CExtrasGameCompleteDialog::RESULT_OK);
        ASSERT_TRUE(RunUntilLeft());
        // RESULT_SHOP instead of the menu: the game goes on to the city.
        EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_SHOP);
        EXPECT_EQ(user_record->_ext_cur_scene, 1);
        // Ends the scene and clears its result for the next case.
        scene_->PostRun();
        scene_->SetResult(0);
    }
}

TEST_F(ExtrasFlows, RestartIsNoAnswerInTheExtras)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // In the extras, restart leaves the pause open and the level where it was.
    ASSERT_NO_FATAL_FAILURE(Pause(PAUSE_RESTART));
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(user_record->GetLevel(0, 0), 1);
}

// ---- a level left from the pause and entered again ----

struct LeaveCase {
    // Both the parameter's test name and its printed form.
    const char* name;
    // Chooses how SetUp starts the mode. Any mode not named there goes to the extras branch.
    int mode;
    int leave;           // the pause's button that leaves for the menu
    const char* confirm; // the question it asks first (answered yes), or null
    bool bonus_held;     // a hammer picked up before the pause
};

// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every mode that pauses: the pause's way to the menu, then the menu's way
// back into the level, as the game switches scenes (the scene ends, then
// starts again).  A level kept in play resumes on the board the scene
// holds, so whatever the pause did to that board must not outlive the
// visit: the board opens again, the clock runs and a swap is played.
class LeaveFromThePause : public ModeFlows, public ::testing::WithParamInterface<LeaveCase> {
protected:
    // Starts each mode as its own test fixture does, so the pause in every mode leaves from a
    // level in play.
    void SetUp() override
    {
        ModeFlows::SetUp();
        switch (GetParam().mode) {
        case GAME_MODE_ADVENTURE:
            user_record->StartAdventure();
            Play(GAME_MODE_ADVENTURE, 1);
            break;
        case GAME_MODE_BLITZ:
            Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_EASY);
            user_record->StartBlitz(false, BLITZ_DIFFICULTY_EASY);
            break;
        case GAME_MODE_TOURNEY:
            Play(GAME_MODE_TOURNEY, 1);
            user_record->ResetTourney(1);
            break;
        default:
            user_record->StartExtras();
            Play(GAME_MODE_EXTRAS, 1);
            break;
        }
    }

    // A press and a release of the mouse at `at`, each in a frame of its own.
    void ClickAt(velmo::core::point2f at)
    {
        // Press and release in separate frames, so the board sees a full click through the input
        // path.
        input_.MoveTo(static_cast<int>(at.x), static_cast<int>(at.y));
        input_.Press(0);
        Frame();
        input_.Release(0);
        Frame();
    }

    // The panels of the level: none open or opening.
    void ExpectPanelsClosed(const char* when)
    {
        // The adventure's top panel comes from the common dialogs and the blitz one from the
        // scene. A mode without one gives null, which is skipped.
        const AWidget* panels[] = {scene_->GetTimePanel().get(), scene_->GetBonusPanel().get(),
                                   dialogs_->GetTopPanel().get(), scene_->GetTopPanel().get()};
        for (const AWidget* panel : panels) {
            if (panel != nullptr) {
                EXPECT_EQ(panel->GetOpenState(), AWidget::CLOSED) << when << ": " << panel->GetId();
            }
        }
    }
};

TEST_P(LeaveFromThePause, TheLevelOpensAgainItsClockRunsAndItTakesAMove)
{
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Lets the opening's effects run before the pause.
    for (int i = 0; i < 30; ++i)
        Frame();
    if (c.bonus_held) {
        // Evaluates to zero, the form SelectBonus takes and GetHeldBonus reports.
        constexpr int hammer = BONUS_HAMMER - BONUS_HAMMER;
        ASSERT_TRUE(scene_->GetField()->SelectBonus(hammer, velmo::core::point2f()));
        ASSERT_EQ(scene_->GetField()->GetHeldBonus(), hammer);
    }
    ASSERT_NO_FATAL_FAILURE(Pause(c.leave));
    // Only the tourney asks before leaving. It is answered yes.
    if (c.confirm != nullptr) {
        ASSERT_TRUE(RunUntilOpen(c.confirm));
        Answer(c.confirm, CTourneyCancelDialog::RESULT_YES);
    }
    ASSERT_TRUE(RunUntilLeft()) << "the pause's button leaves the level";
    EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU);
    // The level's panels stood under the pause; none goes on over the menu.
    ExpectPanelsClosed("over the menu");
    // The pause may still be closing, so only an open pause fails.
    EXPECT_NE(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED);
    // Ends the scene and clears its result, as the game does when it switches to the menu.
    scene_->PostRun();
    scene_->SetResult(0);

    // Play in the menu: the scene starts again.
    scene_->PreRun();
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << "the level's opening ends in play";
    CGameField& field = *scene_->GetField();
    EXPECT_EQ(field.GetOpenState(), AWidget::OPENED) << "the board opens";
    EXPECT_FALSE(field.AreChipsHidden()) << "with its chips";
    EXPECT_EQ(scene_->GetTimePanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetBonusPanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::CLOSED);
    // -1 means no bonus held.
    EXPECT_EQ(field.GetHeldBonus(), -1) << "a bonus held when the level was left went back to its button";

    // Over 60 frames a running clock must lose more than half a second.
    const float left = Timer()._time_left;
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_LT(Timer()._time_left, left - 0.5f) << "the clock runs";

    ASSERT_TRUE(field.IsInputEnabled()) << "the board takes the player's clicks";
    // A valid swap on the current board. A negative first cell means none was found.
    const auto [a, b] = gamefield_test::ValidMove(field.GetModel());
    ASSERT_GE(a, 0);
    const std::int64_t matches = field.GetStatistics().n_matches;
    // Clicks go through the mouse input, not the board's PressAt, to check that the board takes
    // real clicks.
    ClickAt(field.GetModel().GetGrid().Center(a));
    ClickAt(field.GetModel().GetGrid().Center(b));
    // Waits up to 600 frames for the match count to rise.
    for (int i = 0; i < 600 && field.GetStatistics().n_matches == matches; ++i)
        Frame();
    EXPECT_GT(field.GetStatistics().n_matches, matches) << "the swap is played";
}

// Five cases: adventure with and without a held hammer, blitz, tourney with its question, and the
// extras. Each is named by its name field.
INSTANTIATE_TEST_SUITE_P(EveryModeThatPauses, LeaveFromThePause,
                         ::testing::Values(LeaveCase{"adventure", GAME_MODE_ADVENTURE, PAUSE_MENU, nullptr, false},
                                           LeaveCase{"adventure_bonus_held", GAME_MODE_ADVENTURE, PAUSE_MENU,
                                                     nullptr, true},
                                           LeaveCase{"blitz", GAME_MODE_BLITZ, PAUSE_BLITZ, nullptr, false},
                                           LeaveCase{"tourney", GAME_MODE_TOURNEY, PAUSE_TOURNEY,
                                                     "TourneyCancelDialog", false},
                                           LeaveCase{"extras", GAME_MODE_EXTRAS, PAUSE_MENU, nullptr, false}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace result_dialogs_test
