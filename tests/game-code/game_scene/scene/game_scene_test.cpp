// The game scene without a window, on layouts written here as loose files:
// the opening flow, pause, resume and help, the rule that only the first
// flow started in a frame runs (and that no player action is lost by it),
// the clock standing still while a flow runs, the adventure's time-over
// flows (buying time, losing a life, game over), the bonus panel's states
// and its ready event once per transition, and the levels in play kept
// only while they are played.  Frames run with a fixed step on the loop
// clock.
#include "../game_scene_fixture.h"
#include "../../gamefield/board_fixture.h"

#include "capture_log.h"
#include "controls/screen_fader.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/avail_move_hint.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/flying_chips.h"
#include "scenes/game/gamefield/level_file.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "user/progress_links.h"
#include "user_event_depot.h"
#include "user/saved_game.h"
#include "user_event_depot.h"

#include <functional>

namespace result_dialogs_test {
namespace {

// Key code the tests press as Escape; it goes through the fake input, and the pause tests below
// rely on the scene answering it with the pause flow.
constexpr int escape_key = 1;

// Builds the bonus panel's eight slots, each with the five controls the panel looks up by id
// (back, progress, button, ring, highlight), all suffixed with the same two-digit number. For
// example i = 3 gives id suffix "04", left 140 and top 410.
std::string BonusSlots()
{
    // Slot i's progress indicator reads the value named GV_BNS_ plus names[i], so slot 01 is the
    // hammer slot that the bonus tests drive through ID_BTN_01 and ID_BACK_01.
    const char* const names[] = {"HAMMER", "BOMB", "FIREBALL", "TIME", "LIGHTNING", "SUPERBOMB", "MIXER", "STAR"};
    std::string xml;
    // The bound matches the eight names above; a ninth slot would read past the array.
    for (int i = 0; i < 8; ++i) {
        // The "0" prefix yields two-digit ids such as "01" only while i + 1 stays below 10, which
        // holds for eight slots.
        const std::string n = "0" + std::to_string(i + 1);
        // Two columns: even slots at left 20, odd slots at left 140.
        const std::string x = std::to_string(20 + (i % 2) * 120);
        // A row of two slots every 90 pixels: tops 320, 320, 410, 410, 500, 500, 590, 590.
        const std::string y = std::to_string(320 + (i / 2) * 90);
        xml += "<Control type='AREA' id='ID_BACK_" + n + "' left='" + x + "' top='" + y + "' width='80' height='80'/>";
        // Kind 'res' resolves to the four defined indicator states that SetUp registers under
        // "res".
        xml += "<Control type='INDICATOR' id='ID_PROGRESS_" + n + "' kind='res' value='GV_BNS_" + names[i] +
               "' left='" + x + "' top='" + y + "'/>";
        xml += "<Control type='AREA' id='ID_BTN_" + n + "' left='" + x + "' top='" + y + "' width='64' height='64'/>";
        // The 'burst' emitter gets the half-second particle life that SetUp sets.
        xml += "<Control type='EMITTER' id='ID_RING_" + n + "' emitter='burst' left='" + x + "' top='" + y + "'/>";
        xml += "<Control type='IMAGE' id='ID_HIGHLIGHT_" + n + "' left='" + x + "' top='" + y + "'/>";
    }
    return xml;
}

// One page of the time panel's page control. The ADV_AND_TRN and BLITZ pages carry the same
// control ids and differ only in the page id.
std::string TimePage(const char* id)
{
    // The 'glow' emitter gets the 100-second particle life set in SetUp.
    return std::string("<Page id='") + id + R"('>
        <Control type="PROGRESSBAR" id="ID_TIME_LEFT" kind="bar" left="10" top="10"/>
        <Control type="PROGRESSBAR" id="ID_TIME_LEFT_1" kind="bar" left="10" top="10"/>
        <Control type="EMITTER" id="ID_BNS_TIME_WATER" emitter="glow" left="200" top="20"/></Page>)";
}

// The scene's game.xml: settings, the time panel, the bonus panel and the five adventure dialogs
// the time-over and level-complete flows open by type name. The panels open 0.1 s after the board,
// six frames at the tests' step of a sixtieth of a second.
std::string GameLayout()
{
    // The OK and cancel areas shared by the level-complete, buy-time, misericorde and game-over
    // dialogs; the tests click them by these ids.
    const char* const buttons = R"(<Control type="AREA" id="ID_OK" left="400" top="600" width="100" height="40"/>
        <Control type="AREA" id="ID_CANCEL" left="520" top="600" width="100" height="40"/>)";
    // Raw strings joined with the generated time pages, bonus slots and shared buttons; the dialog
    // element names must match what the scene looks up through GetModeDialog.
    std::string xml = R"(<Game sounds_group="-1">
    <Settings panels_after_field_open_delay="0.1"/>
    <Dialogs>
    <TimePanel id="time" left="0" top="80" width="300" height="200">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">)" +
                      TimePage("ADV_AND_TRN") + TimePage("BLITZ") + R"(</Control>
        <Control type="AREA" id="ID_HELP" left="10" top="200" width="60" height="30"/>
        <Control type="AREA" id="ID_MENU" left="80" top="200" width="60" height="30"/>
    </TimePanel>
    <BonusPanel id="bonus" left="0" top="300" width="300" height="400" bonus_ready_sound="ready">)" +
                      BonusSlots() + R"(</BonusPanel>
    <AdventureLevelCompleteDialog left="0" top="0" width="1024" height="768">
        <Settings delay_before_start="0.1" fast_finish_speed_multiplier="4" delay_before_close="0.1"/>
        <Control type="LABEL" id="ID_BEST_TIME_S" string="clock"/>
        <Control type="LABEL" id="ID_BEST_TIME_NAME_S" string="text"/>
        <Control type="WINDER" id="ID_YOUR_TIME" string="number" wind_speed="5"/>
        <Control type="WINDER" id="ID_REMAINS_TIME" string="number" wind_speed="5"/>
        <Control type="PROGRESSBAR" id="ID_TIME_LEFT" kind="bar"/>
        <Control type="PROGRESSBAR" id="ID_TIME_LEFT_1" kind="bar"/>
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">
            <Page id="b1"><Control type="WINDER" id="ID_ADD_RESOURCE" string="number"/></Page>
            <Page id="b2"><Control type="WINDER" id="ID_ADD_RESOURCE" string="number"/></Page>
            <Page id="b3"><Control type="WINDER" id="ID_ADD_RESOURCE" string="number"/></Page>
        </Control>
        <Control type="EMITTER" id="ID_BONUS_RES_EFFECT" emitter="glow"/>
        <Control type="WINDER" id="ID_RESOURCE_1" string="number" wind_speed="100" wind_max_time="1"/>
        <Control type="WINDER" id="ID_RESOURCE_2" string="number" wind_speed="100" wind_max_time="1"/>
        <Control type="WINDER" id="ID_RESOURCE_3" string="number" wind_speed="100" wind_max_time="1"/>)" +
                      buttons + R"(
    </AdventureLevelCompleteDialog>
    <AdventureLivesLeftDialog left="0" top="0" width="1024" height="768">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0"><Page id="lives"/><Page id="last"/></Control>
    </AdventureLivesLeftDialog>
    <AdventureBuyExtraTimeDialog left="0" top="0" width="1024" height="768">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">
            <Page id="r1"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/></Page>
            <Page id="r2"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/></Page>
            <Page id="r3"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/></Page>
        </Control>)" + buttons +
                      R"(
    </AdventureBuyExtraTimeDialog>
    <AdventureMisericordeDialog left="0" top="0" width="1024" height="768">)" +
                      buttons + R"(</AdventureMisericordeDialog>
    <AdventureGameOverDialog left="0" top="0" width="1024" height="768">)" +
                      buttons + R"(</AdventureGameOverDialog>
    </Dialogs>
</Game>)";
    // Returned by value; SetUp writes it to disk before the scene is opened.
    return xml;
}

// The shared dialogs file: the fixture's top panel and pause plus a help dialog with a single
// page. Tests that need hint dialogs cut this string at its last </Dialogs> and append their own
// dialogs before closing it again.
const std::string common_layout = std::string("<Dialogs>") + top_panel_layout + pause_layout + R"(
    <HelpDialog id="help" left="0" top="0" width="1024" height="768" order="45">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0"><Page id="p"/></Control>
        <Control type="AREA" id="ID_PREV_PAGE" left="0" top="0" width="10" height="10"/>
        <Control type="AREA" id="ID_NEXT_PAGE" left="20" top="0" width="10" height="10"/>
        <Control type="AREA" id="ID_BACK" left="40" top="0" width="10" height="10"/>
    </HelpDialog>
</Dialogs>)";

// Four plain chip kinds and one bonus ball. Kinds 1 and 2 credit resources 1 and 2, and the
// tutorial tests depend on the level dealing kind 2.
const char* const balls = R"(<Balls>
    <Ball type="1" available="1" score="10"><ResCredit type="1" amount="10"/></Ball>
    <Ball type="2" available="1" score="10"><ResCredit type="2" amount="5"/></Ball>
    <Ball type="3" available="1" score="10"/>
    <Ball type="4" available="1" score="10"/>
    <BonusBall type="20" score="15"><ResCredit type="10" amount="2"/><ResRange min_amount="0" max_amount="24"/></BonusBall>
</Balls>)";

// Buying time adds 60 seconds. On level 1 the price starts at 200 and grows by 100 per purchase,
// so the first offer costs 200 and the second 300, as the buy-time test checks.
const char* const adventure_rules = R"(<Adventure>
    <BuyExtraTime add_time="60"><Level index="1" base_price="200" increment="100"/></BuyExtraTime>
    <LevelComplete level_complete_sound=""/>
</Adventure>)";

// Seven epochs, none complete.
class SevenEpochs final : public IEpochsCatalogue {
public:
    // A fixed count of seven; the test that plugs this catalogue in relies on these epochs not
    // being complete.
    std::uint64_t GetEpochCount() const override { return 7; }
    // Every index returns the same default-built description.
    const EpochMediaDesc& GetEpoch(std::uint64_t) const override { return epoch_; }
    // Any construction name yields the same default description.
    const ConstructionMediaDesc& FindConstruction(const std::string&) const override { return construction_; }
    // No final constructions: the list is empty.
    const std::vector<std::string>& GetFinalConstructions() const override { return finals_; }

private:
    // Default-constructed and returned by reference, so it must outlive every caller; the
    // catalogue lives for a whole test.
    EpochMediaDesc epoch_;
    ConstructionMediaDesc construction_;
    std::vector<std::string> finals_;
};

// Starts every test with a scene opened on adventure level 1, with no frame run and PreRun not yet
// called. Tests then go through Enter or PreRun, or rebuild the scene when they rewrite a layout
// file.
class GameSceneTest : public GameSceneFixture {
protected:
    // Order matters: the layout, background, ball and level files and the depots must exist before
    // OpenScene reads them at the end.
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // Four indicator states, all marked defined, registered as kind "res" for the bonus
        // panel's progress indicators.
        velmo::GuiIndicatorStates states(4);
        for (auto& state : states)
            state.defined = true;
        kinds_.indicators["res"] = states;
        // Particle lives by emitter name: burst rings die after half a second, glow emitters last
        // 100 seconds.
        particles_.lives = {{"burst", 0.5f}, {"glow", 100.0f}};
        velmo::test::write_bytes("Settings/Scenes/Game/game.xml", velmo::test::to_bytes(GameLayout()));
        // Two backgrounds with one layer each.
        velmo::test::write_bytes("Settings/Scenes/Game/game_backs.xml",
                                 velmo::test::to_bytes("<Backgrounds><Background><Layer/></Background>"
                                                       "<Background><Layer/></Background></Backgrounds>"));
        velmo::test::write_bytes("Settings/Scenes/Common/common_dialogs.xml", velmo::test::to_bytes(common_layout));
        velmo::test::write_bytes("Settings/Scenes/Game/game_balls.xml", velmo::test::to_bytes(balls));
        // Adventure levels 1 and 2 share a six-wide puzzle level, so the next level can be played
        // in place; several tests expect a board width of 6.
        for (std::uint64_t level : {1u, 2u})
            velmo::test::write_bytes(common_depot->GetLevelFileName(level, GAME_MODE_ADVENTURE),
                                     velmo::test::to_bytes(WriteLevelText(PuzzleLevel(6))));
        // The depots are built from the rules and files above; the bonus depot reads a bonuses
        // file that SetUp does not write, so each bonus keeps its defaults.
        CreateAdventureDepot(Node(adventure_rules));
        CreateChipsDepot("Settings/Scenes/Game/game_balls.xml");
        // Every bonus from its defaults.
        CreateBonusDepot("Settings/Scenes/Game/bonuses.xml");
        // The hammer's counter runs from 0 to 24, so adding 24 fills it and makes the bonus ready
        // in the bonus-panel tests.
        user_record->SetValueLimits(GV_BONUS_HAMMER, 0, 24);
        // The board's settings are process-wide and some tests change the hide and show times, so
        // they are reset before each test.
        CGameField::GetSettings() = GameFieldSettings{};
        // Starts the adventure run, then picks level 1 of the adventure before opening the scene
        // on it.
        user_record->StartAdventure();
        Play(GAME_MODE_ADVENTURE, 1);
        OpenScene();
    }

    // Clears the global epochs pointer, which the developer-key test points at a local catalogue
    // that dies with the test.
    void TearDown() override
    {
        progress_links.epochs = nullptr;
        GameSceneFixture::TearDown();
    }

    // Frames until the state is reached (at most a minute); false if never.
    bool RunUntilState(int state, int max_frames = 3600)
    {
        // Checked before each frame, so a state already reached costs no frame. A state counts
        // only once its flow has ended; 3600 frames is one minute at 60 frames a second.
        for (int i = 0; i < max_frames; ++i) {
            if (scene_->GetState() == state && !scene_->GetFlow().IsRunning())
                return true;
            Frame();
        }
        // After the last frame only the state is checked, not whether a flow still runs.
        return scene_->GetState() == state;
    }
    // Enters the scene and runs the opening until play. The assertion inside a void helper only
    // ends this helper, so callers wrap Enter in ASSERT_NO_FATAL_FAILURE.
    void Enter()
    {
        scene_->PreRun();
        ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << "the opening ended in play";
    }
    // Dereferences the scene's board without a check, so it needs a scene that has a board.
    CGameField& Field() { return *scene_->GetField(); }
    // Forwards to the fixture's Click on the named control of the dialog.
    void ClickOn(velmo::CGuiDialog& dialog, const char* id) { Click(dialog, id); }
};

TEST_F(GameSceneTest, TheOpeningStartsALevelAndStoresItAtOnce)
{
    scene_->PreRun();
    // Checked before any frame has run: PreRun alone has already started the opening flow.
    EXPECT_EQ(scene_->GetState(), GAME_STATE_FLOW) << "every entry begins with the opening flow";
    // The level is marked as in play for the adventure's slot 0 as soon as PreRun runs.
    EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0));
    EXPECT_FALSE(scene_->GetCurrentLevel()->game_field.empty()) << "a fresh level is stored at once";
    // The level file sets 100 seconds of play.
    EXPECT_FLOAT_EQ(Timer()._time_max, 100.0f) << "the level's play time";
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetTimePanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetBonusPanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetBlackFader()->GetAlpha(), 0);
    const float left = Timer()._time_left;
    // Sixty frames make one second of play, within a tolerance of 0.05 s.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(Timer()._time_left, left - 1.0f, 0.05f) << "the clock runs in play";
    // The level's millisecond clock and the scene's level time must agree after frames of play.
    EXPECT_EQ(level_time::now(), scene_->GetLevelTimeMs()) << "the level clock follows the play time";
}

TEST_F(GameSceneTest, PauseHelpAndResumeStopTheClockWhileTheyRun)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // The key is pressed before the frame, and that one frame is enough to leave play for the
    // pause flow.
    input_.PressKey(escape_key);
    Frame();
    EXPECT_EQ(scene_->GetState(), GAME_STATE_FLOW);
    // Sampled after the frame that started the flow: from then on no play time may pass.
    const float left = Timer()._time_left;
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    // Exact equality, since not even a fraction of a frame may be counted while the pause flow
    // runs.
    EXPECT_EQ(Timer()._time_left, left) << "the clock stands still in the pause";
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED);
    // The pause lies over the level as it stands: the board and the panels
    // stay, only the chips are hidden.
    EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED) << "the board stays under the pause";
    EXPECT_TRUE(Field().AreChipsHidden()) << "its chips are hidden while the clock stands";
    for (const AWidget* panel : {static_cast<const AWidget*>(scene_->GetTimePanel().get()),
                                 static_cast<const AWidget*>(scene_->GetBonusPanel().get())})
        EXPECT_EQ(panel->GetOpenState(), AWidget::OPENED) << "the level's panels stay under the pause";

    // The pause's help button opens the help over the pause.
    ClickOn(*dialogs_->GetPauseDialog(), "ID_HELP");
    ASSERT_TRUE(RunUntilState(GAME_STATE_HELP));
    EXPECT_EQ(dialogs_->GetHelpDialog()->GetOpenState(), AWidget::OPENED);
    ClickOn(*dialogs_->GetHelpDialog(), "ID_BACK");
    // From a help opened through the pause, the back button goes straight to play, not back to the
    // pause.
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << "the help's back button resumes play";
    EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED);
    EXPECT_FALSE(Field().AreChipsHidden()) << "the chips are back in play";

    // Still the value taken when the pause began: the pause, the help and their flows together
    // used no play time.
    EXPECT_EQ(Timer()._time_left, left) << "no play time passed outside play";
    const float before_menu = Timer()._time_left;
    // The time panel's menu button is a second way into the same pause.
    ClickOn(*scene_->GetTimePanel(), "ID_MENU");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    ClickOn(*dialogs_->GetPauseDialog(), "ID_BACK");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // The frame of the click is still a frame of play.
    EXPECT_NEAR(Timer()._time_left, before_menu - frame_seconds, 1e-4f);
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
}

// The time panel's help button opens the shared help from play, as the
// pause's does; the clock stands still while it is open and its back button
// returns to play.
TEST_F(GameSceneTest, TheTimePanelsHelpOpensTheHelpAndBackReturnsToPlay)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // The click only queues the control's press; the Frame below runs it.
    ClickOn(*scene_->GetTimePanel(), "ID_HELP");
    // The frame of the click is still a frame of play.
    Frame();
    // Sampled after the click's frame, which counted as play; from here on the clock must stand.
    const float left = Timer()._time_left;
    ASSERT_TRUE(RunUntilState(GAME_STATE_HELP));
    EXPECT_EQ(dialogs_->GetHelpDialog()->GetOpenState(), AWidget::OPENED);
    // Help opened from play must not pass through the pause dialog.
    EXPECT_NE(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENED) << "no pause on the way";
    EXPECT_TRUE(Field().AreChipsHidden()) << "the board's chips step aside";
    // A tolerance of 1e-4 instead of exact equality, unlike the pause test.
    EXPECT_NEAR(Timer()._time_left, left, 1e-4f) << "the clock stands still in the help";
    ClickOn(*dialogs_->GetHelpDialog(), "ID_BACK");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED);
    // Closed again, not left closing.
    EXPECT_EQ(dialogs_->GetHelpDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
}

// The tutorial's arrows point where the board says: a cell's anchor is a
// line of no width down the cell's centre, the move hint's runs from the top
// of its first cell to the bottom of its second, and what is not on the
// board gives the empty rectangle.
TEST_F(GameSceneTest, HintAnchorsAreTheBoardsCellLines)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // The board's grid gives cell sizes and the offset that all the expected rectangles are built
    // from.
    const CellGrid& grid = Field().GetModel().GetGrid();
    const float w = grid.cell_width;
    const float h = grid.cell_height;
    // A zero-width line at the centre of a column, from the top of one row to the top of another.
    // For example line(2, 2, 3) runs at x = pos_x + 2.5 * w from y = pos_y + 2h to pos_y + 3h, the
    // height of cell (2, 2).
    const auto line = [&](float column, float top_row, float bottom_row) {
        return velmo::core::rect2f(grid.pos_x + (column + 0.5f) * w, grid.pos_y + top_row * h,
                                   grid.pos_x + (column + 0.5f) * w, grid.pos_y + bottom_row * h);
    };
    CAvailMoveHint& move = Field().GetMoveHint();
    auto moves = std::make_shared<AvailMoveSet>();
    // One available move between cells (1, 2) and (1, 1), two cells of column 1 in rows 2 and 1.
    moves->insert({0, static_cast<std::uint64_t>(grid.Index(1, 2)), static_cast<std::uint64_t>(grid.Index(1, 1))});
    // Hides any hint first so the new move set is shown from a known state.
    move.Hide();
    move.SetMoves(moves);
    // Updates of ten seconds each, at most ten, until the hint shows the move; the ASSERT below
    // stops the test if it never does.
    for (int i = 0; i < 10 && move.GetCellA() != grid.Index(1, 2); ++i)
        move.Update(10.0f);
    ASSERT_EQ(move.GetCellA(), grid.Index(1, 2)) << "the hint showed the move";

    struct Case {
        int condition;
        velmo::core::rect2f expected;
    };
    // A puzzle tile anchors at cell (2, 2) of the level. The move hint spans rows 1 to 2 of column
    // 1, so its line runs from row 1's top to row 3's top. Kinds absent from this board give the
    // empty rectangle.
    const Case cases[] = {
        {IF_GAME_PUZZLE_TILE_APPEAR, line(2.0f, 2.0f, 3.0f)},
        {IF_GAME_SHOW_MOVE_HINT, line(1.0f, 1.0f, 3.0f)},
        {IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR, {}},
        {IF_GAME_FREEZE_APPEAR, {}},
        {IF_GAME_LOCK_APPEAR, {}},
    };
    for (const Case& c : cases) {
        UserEventHint hint;
        hint.condition.type = c.condition;
        const velmo::core::rect2f got = scene_->GetHintAnchorRect(hint);
        // Each edge is compared on its own so a failure names the condition and the edge.
        EXPECT_FLOAT_EQ(got.left, c.expected.left) << c.condition;
        EXPECT_FLOAT_EQ(got.top, c.expected.top) << c.condition;
        EXPECT_FLOAT_EQ(got.right, c.expected.right) << c.condition;
        EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom) << c.condition;
    }
    // A chip's anchor is the board's own, the same line form.
    UserEventHint ball;
    // A chip kind's anchor: condition id 1 names chip kind 1.
    ball.condition.type = IF_GAME_BALL_APPEAR;
    ball.condition.id = 1;
    const velmo::core::rect2f chip = scene_->GetHintAnchorRect(ball);
    // The expected value comes from the board's own rectangle for that kind, so the scene must
    // pass it through unchanged.
    const velmo::core::rect2f board = Field().GetChipCellRect(1);
    EXPECT_FLOAT_EQ(chip.left, board.left);
    EXPECT_FLOAT_EQ(chip.top, board.top);
    EXPECT_FLOAT_EQ(chip.right, chip.left) << "no width";
    // One cell tall, like the cell lines above.
    EXPECT_FLOAT_EQ(chip.bottom - chip.top, h);
}

TEST_F(GameSceneTest, NoPlayerActionIsLostWhenActionsMeetInOneFrame)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Both menu buttons in one frame: one pause, nothing left over for later.
    ClickOn(*dialogs_->GetTopPanel(), "ID_MENU");
    ClickOn(*scene_->GetTimePanel(), "ID_MENU");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    ClickOn(*dialogs_->GetPauseDialog(), "ID_BACK");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // Thirty frames of play give any second queued pause the chance to open if one were kept.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(scene_->GetState(), GAME_STATE_PLAYING) << "the second click did not open a second pause";

    // Escape in the frame the board completes the level: the pause opens
    // first and the level completes when play resumes.
    Field().SetResult(FIELD_RESULT_COMPLETE);
    input_.PressKey(escape_key);
    Frame();
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE)) << "Escape was not lost";
    // The pause holds the result rather than consuming it.
    EXPECT_EQ(Field().GetResult(), FIELD_RESULT_COMPLETE) << "the board keeps its result while paused";
    ClickOn(*dialogs_->GetPauseDialog(), "ID_BACK");
    // Runs until the completion is pending or play is back, capped at 600 frames.
    for (int i = 0; i < 600 && !scene_->IsLevelCompletePending() && scene_->GetState() != GAME_STATE_PLAYING; ++i)
        Frame();
    // Then waits up to ten seconds for the count dialog to leave the closed state.
    for (int i = 0; i < 600 && scene_->GetModeDialog("AdventureLevelCompleteDialog")->GetOpenState() == AWidget::CLOSED;
         ++i)
        Frame();
    EXPECT_NE(scene_->GetModeDialog("AdventureLevelCompleteDialog")->GetOpenState(), AWidget::CLOSED)
        << "the level complete was not lost";

    // Escape while a flow runs does nothing, now or later.
    EXPECT_EQ(scene_->GetState(), GAME_STATE_FLOW);
    input_.PressKey(escape_key);
    Frame();
    // Not OPENING: the key press during the flow was dropped rather than queued.
    EXPECT_NE(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::OPENING);
}

// However the scene ends with a dialog over play (the game switched away
// under it, as a benchmark or the bare scene switch does; the pause's own
// way out is in the mode flows' tests), the next entry starts clean: the
// dialog gone, the board open with its chips, nothing held, the clock
// running and the board taking clicks.
TEST_F(GameSceneTest, AnEntryStartsCleanWhateverDialogWasOverPlayWhenTheSceneEnded)
{
    // Each case opens a dialog over play and names the state to wait for. The open step is a
    // std::function so it can capture the fixture and use ASSERT inside.
    struct Case {
        const char* what;
        std::function<void()> open;
        int state;
    };
    // Two ways into the help, the pause alone, and the pause over a held hammer, which checks that
    // the held bonus is dropped too.
    const Case cases[] = {
        {"the pause",
         [this] {
             input_.PressKey(escape_key);
             Frame();
         },
         GAME_STATE_PAUSE},
        {"the help from play", [this] { ClickOn(*scene_->GetTimePanel(), "ID_HELP"); }, GAME_STATE_HELP},
        {"the help from the pause",
         [this] {
             input_.PressKey(escape_key);
             Frame();
             ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
             ClickOn(*dialogs_->GetPauseDialog(), "ID_HELP");
         },
         GAME_STATE_HELP},
        {"the pause over a bonus held",
         [this] {
             // The hammer must be available and funded before the board lets it be selected; 1000
             // goes far past the 24 set in SetUp.
             user_record->SetValueAvailable(GV_BONUS_HAMMER);
             user_record->AddValue(GV_BONUS_HAMMER, 1000);
             // Selects bonus 0, the hammer, at the origin point.
             ASSERT_TRUE(Field().SelectBonus(0, velmo::core::point2f()));
             input_.PressKey(escape_key);
             Frame();
         },
         GAME_STATE_PAUSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Enter());
        // Wrapped so that an ASSERT inside the open step ends this case's setup.
        ASSERT_NO_FATAL_FAILURE(c.open());
        ASSERT_TRUE(RunUntilState(c.state));
        // Leaves the scene with the dialog still open, as when the game switches scenes under it.
        scene_->PostRun();

        // A second entry on the same scene object must reset everything the left dialog held.
        ASSERT_NO_FATAL_FAILURE(Enter());
        EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED);
        EXPECT_FALSE(Field().AreChipsHidden());
        // -1 means no bonus is held.
        EXPECT_EQ(Field().GetHeldBonus(), -1);
        EXPECT_TRUE(Field().IsInputEnabled());
        for (const AWidget* dialog : {static_cast<const AWidget*>(dialogs_->GetPauseDialog().get()),
                                      static_cast<const AWidget*>(dialogs_->GetHelpDialog().get())})
            EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSED) << dialog->GetId();
        EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
        const float left = Timer()._time_left;
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_LT(Timer()._time_left, left) << "the clock runs";
        // Leaves again so the next case's Enter starts from a scene that was left.
        scene_->PostRun();
    }
}

// The pause goes: its dim clears and the chips come back, and a click on
// the board meanwhile is the player's first move, not lost.
TEST_F(GameSceneTest, AClickOnTheBoardAsThePauseGoesIsPlayed)
{
    // Slow hide and show times, 300 ms each, so the chips are still coming back when the pause
    // dialog has closed.
    CGameField::GetSettings().hide_time_ms = 300.0f;
    CGameField::GetSettings().show_time_ms = 300.0f;
    ASSERT_NO_FATAL_FAILURE(Enter());
    input_.PressKey(escape_key);
    Frame();
    ASSERT_TRUE(RunUntilState(GAME_STATE_PAUSE));
    ClickOn(*dialogs_->GetPauseDialog(), "ID_BACK");
    // Waits for the pause dialog to close fully, up to ten seconds.
    for (int i = 0; i < 600 && dialogs_->GetPauseDialog()->GetOpenState() != AWidget::CLOSED; ++i)
        Frame();
    // Both ASSERTs confirm the test is inside the window it means to test: dialog gone, chips and
    // dim still on their way back.
    ASSERT_TRUE(Field().AreChipsHidden()) << "the chips are still coming back";
    ASSERT_GT(scene_->GetDimFader()->GetAlpha(), 0) << "the dim still clears";

    // A pair of cells forming a valid move; a negative first cell means the board has none.
    const auto [a, b] = gamefield_test::ValidMove(Field().GetModel());
    ASSERT_GE(a, 0);
    // The cell's centre in screen pixels, rounded down to whole pixels for the mouse.
    const velmo::core::point2f at = Field().GetModel().GetGrid().Center(a);
    input_.MoveTo(static_cast<int>(at.x), static_cast<int>(at.y));
    // Press in one frame and release in the next, so the board sees a full click.
    input_.Press(0);
    Frame();
    input_.Release(0);
    Frame();
    // Checked before play is back: the click made during the return from the pause must already
    // have selected the cell.
    EXPECT_EQ(Field().GetSelectedCell(), a) << "the click on the board was lost";
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    EXPECT_EQ(Field().GetSelectedCell(), a);
}

TEST_F(GameSceneTest, BuyingTimePaysTheRichestResourceAndAddsClampedTime)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Resources 2 and 3 are made available first, then resource 1 gets 100 and resources 2 and 3
    // get 300 each.
    user_record->SetValueAvailable(GV_RESOURCE_2);
    user_record->SetValueAvailable(GV_RESOURCE_3);
    user_record->AddValue(GV_RESOURCE_1, 100);
    user_record->AddValue(GV_RESOURCE_2, 300);
    user_record->AddValue(GV_RESOURCE_3, 300);
    // The fixture's time-over ends the clock, which starts the buy-time flow.
    TimeOver();
    // The typed dialog is needed to read its resource and price.
    const auto offer = std::dynamic_pointer_cast<CAdventureBuyExtraTimeDialog>(
        scene_->GetModeDialog("AdventureBuyExtraTimeDialog"));
    ASSERT_TRUE(offer);
    for (int i = 0; i < 600 && offer->GetOpenState() != AWidget::OPENED; ++i)
        Frame();
    // Resources 2 and 3 tie at 300; the tie goes to the lower index, 2.
    EXPECT_EQ(offer->GetResource(), 2) << "the richest resource, the lower on equal amounts";
    // The first purchase on level 1 costs the base price of 200.
    EXPECT_EQ(offer->GetPrice(), 200);
    ClickOn(*offer, "ID_OK");
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // 300 minus the price of 200 leaves 100.
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_2), 100);
    // 60 seconds from the rules, added to an empty clock; tolerance 0.1.
    EXPECT_NEAR(Timer()._time_left, 60.0f, 0.1f) << "the offer's seconds from an empty clock";
    // The added time never exceeds the level's maximum.
    EXPECT_LE(Timer()._time_left, Timer()._time_max);
    EXPECT_EQ(Field().GetStatistics().n_extra_time_used, 1);
    EXPECT_EQ(Field().GetStopReason(), FIELD_PLAYING) << "play resumed";

    // The second purchase of the level costs the second price.
    TimeOver();
    for (int i = 0; i < 600 && offer->GetOpenState() != AWidget::OPENED; ++i)
        Frame();
    // The price rises by its increment: 200 + 100 = 300.
    EXPECT_EQ(offer->GetPrice(), 300);
}

// Without an epochs catalogue every epoch counts as complete: the last life
// offers the misericorde, and refusing it ends the adventure.
TEST_F(GameSceneTest, DecliningCostsALifeAndTheLastLifeEndsTheAdventure)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    (*user_record->_resources)[GV_LIVES] = 2;
    TimeOver();
    const auto offer = scene_->GetModeDialog("AdventureBuyExtraTimeDialog");
    // Checked at once: with no resources to pay, the buy-time offer is never shown.
    EXPECT_EQ(offer->GetOpenState(), AWidget::CLOSED) << "no resources: no offer";
    const auto lives = scene_->GetModeDialog("AdventureLivesLeftDialog");
    for (int i = 0; i < 600 && lives->GetOpenState() != AWidget::OPENED; ++i)
        Frame();
    ASSERT_EQ(lives->GetOpenState(), AWidget::OPENED);
    // 2 lives minus 1.
    EXPECT_EQ(user_record->GetValue(GV_LIVES), 1);
    EXPECT_FLOAT_EQ(Timer()._time_left, 0.0f) << "the run-out clock stays on show under the notice";
    // Sets the dialog result directly instead of clicking a button.
    lives->SetResult(CAdventureLivesLeftDialog::RESULT_OK);
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // The level restarts from its full 100 seconds; tolerance 0.5.
    EXPECT_NEAR(Timer()._time_left, 100.0f, 0.5f) << "the level starts again as the notice goes";

    TimeOver();
    const auto misericorde = scene_->GetModeDialog("AdventureMisericordeDialog");
    for (int i = 0; i < 600 && misericorde->GetOpenState() != AWidget::OPENED; ++i)
        Frame();
    ASSERT_EQ(misericorde->GetOpenState(), AWidget::OPENED);
    // Refusing the misericorde on the last life ends the adventure.
    ClickOn(*misericorde, "ID_CANCEL");
    // Waits, up to ten seconds, for the scene to leave.
    for (int i = 0; i < 600 && scene_->GetRunState() == velmo::AScene::RUNNING; ++i)
        Frame();
    EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_MENU);
    EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0));
    // The run is marked finished and the level is no longer in play.
    EXPECT_TRUE(user_record->_adv_is_finished);
}

// The count hurried by ID_OK closes by itself; then the adventure leaves
// for the shop while epochs remain, and goes straight on to the next level
// once every epoch is complete.  Both write the profile; nothing before.
TEST_F(GameSceneTest, TheDeveloperKeyCompletesTheLevelAndTheCountGoesOn)
{
    // Declared outside the loop so the global pointer set below stays valid until TearDown clears
    // it.
    SevenEpochs epochs;
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "every epoch complete" : "epochs remain");
        // First pass: seven incomplete epochs, so the adventure leaves for the shop. Second pass:
        // no catalogue, so every epoch counts as complete and the next level plays in place.
        progress_links.epochs = complete ? nullptr : &epochs;
        // Clears the saved level and sets level 1, so each pass enters a fresh level 1.
        user_record->ClearLevelPlaying(0, 0);
        user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
        ASSERT_NO_FATAL_FAILURE(Enter());
        // Deletes the profile file so that its presence later shows a write by the scene.
        std::filesystem::remove("profiles.xml");
        constexpr int f9 = 67;
        input_.PressKey(f9);
        // The pressed key reaches the scene through this direct event call; NextFrame then moves
        // the fake input on without a full scene frame.
        scene_->OnEvent(1, velmo::core::param(), velmo::core::param());
        input_.NextFrame();
        EXPECT_EQ(Field().GetStopReason(), FIELD_STOP_DEVELOPER);
        const auto dialog = std::dynamic_pointer_cast<CAdventureLevelCompleteDialog>(
            scene_->GetModeDialog("AdventureLevelCompleteDialog"));
        ASSERT_TRUE(dialog);
        // Up to 1200 frames, twenty seconds, for the count to begin.
        for (int i = 0; i < 1200 && !dialog->IsStarted(); ++i)
            Frame();
        ASSERT_TRUE(dialog->IsStarted()) << "the count began";
        EXPECT_FALSE(std::filesystem::exists("profiles.xml")) << "nothing is written before the level is left";
        ClickOn(*dialog, "ID_OK");
        // The first OK does not close the dialog; it speeds the count up and arms the dialog to
        // close by itself.
        EXPECT_TRUE(dialog->IsFast() && dialog->IsAutoClose()) << "a first ID_OK hurries and closes by itself";
        if (!complete) {
            for (int i = 0; i < 1200 && scene_->GetRunState() == velmo::AScene::RUNNING; ++i)
                Frame();
            EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_SHOP);
            EXPECT_FALSE(user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0));
            EXPECT_EQ(user_record->_adv_cur_scene, 1) << "the adventure goes on in the shop";
            // The game enters the scene anew after the shop.
            scene_->PostRun();
            scene_->SetResult(0);
        } else {
            // Waits for the level number to move past 1.
            for (int i = 0; i < 1200 && user_record->GetLevel(GAME_MODE_ADVENTURE, 0) == 1; ++i)
                Frame();
            ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << "the next level plays in place";
            EXPECT_EQ(user_record->GetLevel(GAME_MODE_ADVENTURE, 0), 2);
            EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0));
            EXPECT_EQ(scene_->GetRunState(), velmo::AScene::RUNNING);
        }
        // Checked on both paths: leaving for the shop and moving to the next level both write the
        // profile.
        EXPECT_TRUE(std::filesystem::exists("profiles.xml")) << "the progress is written";
    }
}

TEST_F(GameSceneTest, DeveloperKeysMoveTheClockOnlyInPlay)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    struct Case {
        int key;
        float before, after;
    };
    // Each case sets the clock, presses one key and reads the clock back. Key 201 adds 20 seconds
    // capped at the 100-second maximum (50 to 70, 90 to 100); key 209 takes 20 seconds with no
    // floor (50 to 30, 10 to -10); key 66 empties the clock (50 to 0).
    const Case cases[] = {{201, 50.0f, 70.0f}, {201, 90.0f, 100.0f}, {209, 50.0f, 30.0f}, {209, 10.0f, -10.0f},
                          {66, 50.0f, 0.0f}};
    for (const Case& c : cases) {
        Timer()._time_left = c.before;
        input_.PressKey(c.key);
        scene_->OnEvent(1, velmo::core::param(), velmo::core::param());
        input_.NextFrame();
        EXPECT_FLOAT_EQ(Timer()._time_left, c.after) << "key " << c.key << " at " << c.before;
    }
    // After the key-66 case the player has no lives left.
    EXPECT_EQ(user_record->GetValue(GV_LIVES), 0) << "F8 takes every life in the adventure";
    // Outside play (a flow runs) the keys do nothing.
    Timer()._time_left = 50.0f;
    // Escape and one frame put the scene into the pause flow, outside play.
    input_.PressKey(escape_key);
    Frame();
    input_.PressKey(201);
    scene_->OnEvent(1, velmo::core::param(), velmo::core::param());
    // Still 50 after key 201, which would have made it 70 in play.
    EXPECT_FLOAT_EQ(Timer()._time_left, 50.0f);
}

TEST_F(GameSceneTest, ABonusAnnouncesItsReadinessOncePerTransition)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    CBonusGamePanel& panel = *scene_->GetBonusPanel();
    // Every slot control starts closed until its bonus becomes available.
    EXPECT_EQ(panel.GetWidget("ID_BACK_01")->GetOpenState(), AWidget::CLOSED) << "not available yet";
    user_record->SetValueAvailable(GV_BONUS_HAMMER);
    // One frame is enough for the panel to follow availability.
    Frame();
    EXPECT_NE(panel.GetWidget("ID_BACK_01")->GetOpenState(), AWidget::CLOSED);
    EXPECT_NE(panel.GetWidget("ID_PROGRESS_01")->GetOpenState(), AWidget::CLOSED) << "filling";
    // The button is closed while the counter is still filling.
    EXPECT_EQ(panel.GetWidget("ID_BTN_01")->GetOpenState(), AWidget::CLOSED);

    // 24 reaches the limit set in SetUp, which makes the bonus ready.
    user_record->AddValue(GV_BONUS_HAMMER, 24);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_NE(panel.GetWidget("ID_BTN_01")->GetOpenState(), AWidget::CLOSED) << "ready";
    EXPECT_NE(panel.GetWidget("ID_PROGRESS_01")->GetOpenState(), AWidget::OPENED);
    // Counts plays of the panel's bonus_ready_sound, named "ready" in the layout.
    EXPECT_EQ(Count("ready"), 1);
    // The board records one bonus gain for the transition to ready.
    EXPECT_EQ(Field().GetStatistics().bonus_gains.size(), 1u);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(Count("ready"), 1) << "announced once";

    // Taken and given back: no second announcement.
    ClickOn(panel, "ID_BTN_01");
    EXPECT_EQ(scene_->GetHeldBonus(), 0);
    // The button is hidden from the next frame while the bonus is held.
    Frame();
    EXPECT_NE(panel.GetWidget("ID_BTN_01")->GetOpenState(), AWidget::OPENED) << "hidden while held";
    // Clicking the slot's back area gives the bonus back without using it.
    ClickOn(panel, "ID_BACK_01");
    EXPECT_EQ(scene_->GetHeldBonus(), -1);
    for (int i = 0; i < 30; ++i)
        Frame();
    // Giving the bonus back and seeing it ready again neither plays the sound nor records a gain
    // again.
    EXPECT_EQ(Count("ready"), 1);
    EXPECT_EQ(Field().GetStatistics().bonus_gains.size(), 1u);

    // Once play has stopped the buttons take no click.
    Field().StopPlay(FIELD_STOP_DEVELOPER);
    ClickOn(panel, "ID_BTN_01");
    EXPECT_EQ(scene_->GetHeldBonus(), -1);
}

// A level file that cannot be read (missing, or not XML) is logged by the
// board; the scene goes on with an empty board instead of stopping the game.
TEST_F(GameSceneTest, ADamagedOrMissingLevelFileDoesNotStopTheGame)
{
    // Two damaged inputs: truncated XML, and an empty string meaning the file is removed.
    for (const char* text : {"<Level><Field", ""}) {
        const std::string file = common_depot->GetLevelFileName(1, GAME_MODE_ADVENTURE);
        // A non-empty text overwrites the level file; the empty one deletes it.
        if (*text != '\0')
            velmo::test::write_bytes(file, velmo::test::to_bytes(text));
        else
            std::filesystem::remove(file);
        // Clears the level in play so PreRun reads the level file rather than a saved board.
        user_record->ClearLevelPlaying(0, 0);
        EXPECT_NO_THROW(scene_->PreRun()) << "level text \"" << text << "\"";
        // The level is still marked in play even though its file could not be read.
        EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0));
        // Two seconds of frames on whatever board the scene built.
        for (int i = 0; i < 120; ++i)
            EXPECT_NO_THROW(Frame());
        scene_->PostRun();
    }
}

TEST_F(GameSceneTest, ADamagedSavedBoardIsDroppedBeforeAnythingUsesIt)
{
    // A puzzle level whose puzzle list is replaced by a single entry; the case below names it a
    // puzzle layer on its own base tile.
    LevelDesc own_tile = PuzzleLevel(6);
    own_tile.puzzles = {{1, 0.0f}};
    std::string twice = WriteLevelText(PuzzleLevel(6));
    // Inserts width="33" in front of the first width= attribute, so that element carries a width
    // twice.
    twice.replace(twice.find("width="), 0, "width=\"33\" ");
    struct Case {
        const char* name;
        std::string text;
    };
    // Saved boards that must each be thrown away: too narrow, empty, truncated, a bad puzzle
    // layer, and a duplicate attribute.
    const Case cases[] = {
        {"two cells wide", WriteLevelText(PuzzleLevel(2))},
        {"no cells", "<Level><Settings/><Field width=\"0\" height=\"0\"/></Level>"},
        {"not a level", "<Level><Field"},
        {"a puzzle layer on its own base tile", WriteLevelText(own_tile)},
        {"a width given twice", twice},
    };
    for (const Case& c : cases) {
        // A scene of its own, as a game that starts with the profile has.
        scene_.reset();
        OpenScene();
        // Marks the level as in play and stores the damaged text as its saved board, so PreRun
        // tries to restore it.
        user_record->SetLevelPlaying(0, 0);
        scene_->GetLevelRecord(0).game_field = c.text;
        // Captures what the scene logs during PreRun and the frames after it.
        velmo::test::CaptureLog log;
        ASSERT_NO_THROW(scene_->PreRun()) << c.name;
        ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING)) << c.name;
        const CellGrid& grid = Field().GetModel().GetGrid();
        ASSERT_TRUE(level_depot.exists());
        // The level depot and the board must describe the same grid, whatever was dropped.
        EXPECT_EQ(level_depot->GetWidth(), grid.width) << c.name << ": the depot and the board disagree";
        EXPECT_EQ(level_depot->GetCellCount(), grid.CellCount()) << c.name;
        // The duplicate-width case is exempt from the log check; all the others must log the
        // damaged board.
        EXPECT_TRUE(log.Contains("saved board is damaged") || c.text == twice) << c.name << "\n" << log.Dump();
        if (c.text != twice) {
            // Except for the duplicate-width case, the board comes from the six-wide level file.
            EXPECT_EQ(6, grid.width) << c.name << ": the level starts fresh from its file";
        }
        scene_->PostRun();
    }
}

TEST_F(GameSceneTest, ADamagedLevelNumberStartsTheModeFromItsFirstLevel)
{
    // Level 0 of mode 0, with a saved board for it.
    user_record->SetLevel(0, 0, 0);
    user_record->SetLevelPlaying(0, 0);
    scene_->GetLevelRecord(0).game_field = WriteLevelText(PuzzleLevel(6));
    velmo::test::CaptureLog log;
    ASSERT_NO_THROW(scene_->PreRun());
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // The level number is reset to the mode's first level, 1.
    EXPECT_EQ(1, user_record->GetLevel(0, 0));
    // The log message names the damaged level number, 0.
    EXPECT_TRUE(log.Contains("saved level 0 is damaged")) << log.Dump();
}

TEST_F(GameSceneTest, AMissingModeDialogsFileIsLoggedOnceAndTheModeStillPlays)
{
    // The tourney's dialogs are not in the scene's layout, and the dialogs
    // file that holds them is not there.
    ASSERT_FALSE(std::filesystem::exists(CGameScene::dialogs_file));
    // Writes tourney level 1 so that only the mode's dialogs are missing.
    velmo::test::write_bytes(common_depot->GetLevelFileName(1, GAME_MODE_TOURNEY),
                             velmo::test::to_bytes(WriteLevelText(PuzzleLevel(6))));
    Play(GAME_MODE_TOURNEY, 1);
    velmo::test::CaptureLog log;
    ASSERT_NO_FATAL_FAILURE(Enter());
    const std::vector<std::string> warnings = log.Texts(velmo::ILog::kind_warning);
    // Exactly one warning across the whole entry, so the missing file is not reported again for
    // each dialog.
    ASSERT_EQ(warnings.size(), 1u) << log.Dump();
    EXPECT_NE(warnings.front().find(CGameScene::dialogs_file), std::string::npos) << warnings.front();
    // The tourney's dialog lookup yields null rather than a placeholder.
    EXPECT_EQ(scene_->GetModeDialog("TourneyTopPanel"), nullptr);
    EXPECT_EQ(Field().GetOpenState(), AWidget::OPENED);
    const float left = Timer()._time_left;
    for (int i = 0; i < 30; ++i)
        Frame();
    // The clock still runs in play without the mode's panel.
    EXPECT_LT(Timer()._time_left, left) << "the level plays without the mode's panel";
}

TEST_F(GameSceneTest, HintsOfOtherScenesAreIgnoredAndAHintWithoutDelayIsDueAtOnce)
{
    struct Case {
        velmo::core::param id;
        velmo::core::param scene;
        std::vector<int> queue;
    };
    // Each event carries an id and a scene name, and the cases accumulate in one queue. A "Shop"
    // hint is ignored; an empty or "Game" scene queues the id; an id that is not a number, with no
    // scene, queues 0.
    const Case cases[] = {
        {velmo::core::param(4), velmo::core::param("Shop"), {}},
        {velmo::core::param(4), velmo::core::param(""), {4}},
        {velmo::core::param(5), velmo::core::param("Game"), {4, 5}},
        {velmo::core::param("x"), velmo::core::param(), {4, 5, 0}},
    };
    for (const Case& c : cases) {
        // Event 100 is the one the depot's hint notices arrive as, like the notice sent in the
        // tutorial-arrow test.
        scene_->OnEvent(100, c.id, c.scene);
        EXPECT_EQ(scene_->GetHintsToShow(), c.queue);
    }
    // No delay (no rules to give one): due now, and again while it stays
    // queued (the hint flow removes it once shown or dropped).
    EXPECT_TRUE(scene_->IsHintDue());
    // Asked twice: checking does not consume the hint.
    EXPECT_TRUE(scene_->IsHintDue());
    scene_->GetHintsToShow().clear();
    // Once the queue is cleared, nothing is due.
    EXPECT_FALSE(scene_->IsHintDue()) << "nothing queued";
}

// The kinds the board deals are the level's: a rule on a kind appearing
// (the first level's swap tutorial, the first bonus coins) holds at the
// level's start and queues its hint.
TEST_F(GameSceneTest, TheLevelsChipKindsAreTheOnesTheBoardDealsAndTheirRulesHold)
{
    // One rule: when chip kind 2 appears in the game, show page 1 of the info tutorial in the game
    // scene.
    velmo::test::write_bytes("Settings/user_events.xml",
                             velmo::test::to_bytes("<UserEvents><UserEvent id='dealt' mode='any' available_by_default='1'>"
                                                   "<If type='IF_GAME_BALL_APPEAR' id='2'/>"
                                                   "<Then type='THEN_SHOW_TUTORIAL' id='HINT_INFO' page='1' scene='Game'/>"
                                                   "</UserEvent></UserEvents>"));
    // Created after the file exists, so the depot reads this rule.
    user_event_depot.Create();
    ASSERT_NO_FATAL_FAILURE(Enter());
    std::vector<std::int64_t> dealt;
    // The kinds the board deals, in the board's order.
    for (const ChipDesc& chip : Field().GetModel().Chips().GetLevelChipTypes())
        dealt.push_back(chip.type);
    std::vector<std::int64_t> level;
    for (const ChipDesc& chip : level_depot->GetChipTypes())
        level.push_back(chip.type);
    ASSERT_FALSE(dealt.empty());
    // The depot's list must match the board's in content and order.
    EXPECT_EQ(level, dealt);
    ASSERT_NE(std::find(dealt.begin(), dealt.end(), 2), dealt.end()) << "the fixture's level deals kind 2";
    // acquired shows that the rule on kind 2 fired during entry.
    EXPECT_TRUE(user_event_depot->FindEvent("dealt")->acquired) << "the rule on kind 2 held at the start";
    EXPECT_GT(user_event_depot->GetHintSlotCount(), 0u) << "its tutorial went to the hint queue";
    // Destroyed so later tests start without a depot.
    user_event_depot.Destroy();
}

// A tutorial's arrow in play, as the level's rule shows it at the start:
// its tip on the cell meant, and of the sides where the panel stays inside
// the screen, the panel takes the one that hides least of the board.
TEST_F(GameSceneTest, ATutorialArrowInPlayStandsWhereItHidesLeastOfTheBoard)
{
    // Rewrites the shared dialogs file with an arrow hint dialog appended. Its panel spans 312 to
    // 712 across and 280 to 456 down, with one 40 by 56 anchor arrow near each corner.
    velmo::test::write_bytes(
        "Settings/Scenes/Common/common_dialogs.xml",
        velmo::test::to_bytes(common_layout.substr(0, common_layout.rfind("</Dialogs>")) + R"(
    <ArrowHintDialog id="arrow" left="0" top="0" width="1024" height="768">
        <Control type="AREA" id="ID_PANEL" left="312" top="280" width="400" height="176"/>
        <Control type="AREA" id="ID_ANCHOR_BL" left="352" top="512" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_BR" left="672" top="512" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_TL" left="352" top="224" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_TR" left="672" top="224" width="40" height="56"/>
        <Control type="PAGECONTROL" id="ID_HINTS" left="312" top="280"><Page id="a"/><Page id="b"/></Control>
        <Control type="AREA" id="ID_CONTINUE" left="540" top="400" width="140" height="40"/>
    </ArrowHintDialog></Dialogs>)"));
    // The same kind-2 rule as above, but showing the arrow hint.
    velmo::test::write_bytes("Settings/user_events.xml",
                             velmo::test::to_bytes("<UserEvents><UserEvent id='dealt' mode='any' available_by_default='1'>"
                                                   "<If type='IF_GAME_BALL_APPEAR' id='2'/>"
                                                   "<Then type='THEN_SHOW_TUTORIAL' id='HINT_ARROW' page='1' scene='Game'/>"
                                                   "</UserEvent></UserEvents>"));
    // Creates the depot here and destroys it at scope exit, even when an ASSERT ends the test
    // early.
    struct DepotGuard {
        DepotGuard() { user_event_depot.Create(); }
        ~DepotGuard() { user_event_depot.Destroy(); }
    } depot;
    // A fresh scene, so it loads the rewritten dialogs file that the scene from SetUp never read.
    OpenScene();
    // PreRun only: the rule fires during entry, before any frame.
    scene_->PreRun();
    ASSERT_GT(user_event_depot->GetHintSlotCount(), 0u) << "the rule on kind 2 held at the start";
    // The depot's notice of the hint in slot 0, as the observers pass it on.
    scene_->OnEvent(100, velmo::core::param(0), velmo::core::param("Game"));
    std::shared_ptr<velmo::CGuiDialogEx> hint;
    // Frames until the scene is in the hint state with its hint dialog fully open, up to ten
    // seconds.
    for (int i = 0; i < 600 && !hint; ++i) {
        Frame();
        if (scene_->GetState() == GAME_STATE_HINT && scene_->GetHintDialog() &&
            scene_->GetHintDialog()->GetOpenState() == AWidget::OPENED)
            hint = scene_->GetHintDialog();
    }
    ASSERT_TRUE(hint) << "the level's tutorial shows";
    ASSERT_EQ(hint.get(), static_cast<velmo::CGuiDialogEx*>(dialogs_->GetArrowHint().get())) << "as an arrow";

    using Rect = velmo::core::rect2f;
    // Area of intersection of two rectangles, 0 when they are disjoint or only touch. For example
    // (0,0,10,10) against (5,5,20,20) gives 5 * 5 = 25.
    const auto overlap = [](const Rect& a, const Rect& b) {
        const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        return w > 0.0f && h > 0.0f ? w * h : 0.0f;
    };
    const Rect board = Field().GetRect();
    // The cell of kind 2 the rule meant, as the board gives it (its centre
    // line), and the points the arrows aim at on it.
    const Rect target = ArrowTargetInside(Field().GetChipCellRect(2), {0.0f, 0.0f},
                                          CGameField::GetSettings().cell_height / 4.0f);
    const auto panel = hint->GetWidget("ID_PANEL");
    // The panel's rectangle as the dialog placed it.
    const Rect shown(panel->GetLeft(), panel->GetTop(), panel->GetLeft() + panel->GetWidth(),
                     panel->GetTop() + panel->GetHeight());
    // Where the panel stands with each arrow's tip on its point; of those
    // inside the screen, the cover of the board.
    float least = -1.0f;
    // The board covered by the first side that fits, in the order BL, BR, TL, TR.
    float first_fitting = -1.0f;
    // Counts the arrows that are not closed; exactly one should show.
    int open = 0;
    for (const char* id : {"ID_ANCHOR_BL", "ID_ANCHOR_BR", "ID_ANCHOR_TL", "ID_ANCHOR_TR"}) {
        const auto arrow = hint->GetWidget(id);
        // The character after "ID_ANCHOR_": 'B' for the two lower arrows, 'T' for the upper ones.
        const bool lower = id[10] == 'B';
        // Lower arrows aim at the target's left and top; upper arrows aim at its right and bottom.
        const float aim_x = lower ? target.left : target.right;
        const float aim_y = lower ? target.top : target.bottom;
        // The open arrow must have its tip exactly on its aim point.
        if (arrow->GetOpenState() != AWidget::CLOSED) {
            ++open;
            EXPECT_FLOAT_EQ(arrow->GetLeft(), aim_x) << "the tip on the cell meant";
            EXPECT_FLOAT_EQ(arrow->GetTop(), aim_y) << "the tip on the cell meant";
        }
        // The shift that would move this arrow's tip onto its point; the panel moves with it. For
        // example the BL arrow at (352, 512) aiming at (400, 300) gives dx = 48 and dy = -212,
        // which moves the panel to (360, 68, 760, 244).
        const float dx = aim_x - arrow->GetLeft();
        const float dy = aim_y - arrow->GetTop();
        const Rect moved(shown.left + dx, shown.top + dy, shown.right + dx, shown.bottom + dy);
        // Skips a side whose panel would leave the 1024 by 768 screen.
        if (moved.left < 0.0f || moved.right >= 1024.0f || moved.top < 0.0f || moved.bottom >= 768.0f)
            continue;
        const float cover = overlap(moved, board);
        if (first_fitting < 0.0f)
            first_fitting = cover;
        // Keeps the smallest board cover among the sides that fit.
        least = least < 0.0f ? cover : std::min(least, cover);
    }
    EXPECT_EQ(open, 1) << "one arrow";
    ASSERT_GE(least, 0.0f) << "a side fits";
    // The panel as shown must cover exactly that least amount of board.
    EXPECT_FLOAT_EQ(overlap(shown, board), least) << "the panel hides least of the board";
    // Holds only if the first fitting side covers more, so a placement that simply took the first
    // fit would fail.
    EXPECT_GT(first_fitting, least) << "the case tells: the first side that fits hides more";
}

TEST_F(GameSceneTest, LevelsInPlayAreKeptOnlyWhileTheyArePlayed)
{
    // Checked before entry: the tourney has no slot for a level in play.
    EXPECT_EQ(scene_->GetSavedSlot(GAME_MODE_TOURNEY, 0), nullptr) << "a tourney level is never kept";
    EXPECT_EQ(scene_->GetSavedSlot(GAME_MODE_ADVENTURE, 0), &scene_->GetLevelRecord(0));
    // The blitz slot follows the second argument: slot 3 is record 3.
    EXPECT_EQ(scene_->GetSavedSlot(GAME_MODE_BLITZ, 3), &scene_->GetLevelRecord(3));
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Saving the profile succeeds with a level in play.
    EXPECT_TRUE(user_profiles->SaveCurProfile()) << "the profile takes the level in play";
    const std::string stored = scene_->GetCurrentLevel()->game_field;
    // Leaving the scene writes the board's current state into the level record.
    scene_->PostRun();
    EXPECT_FALSE(scene_->GetCurrentLevel()->game_field.empty()) << "leaving stores the level in play";

    // Entering again with the level in play keeps the board as it was.
    scene_->PreRun();
    ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
    // The restored board saves to the same text it was restored from.
    EXPECT_EQ(Field().SaveLevel(), scene_->GetCurrentLevel()->game_field);

    // A level no longer in play is not stored on leaving.
    user_record->ClearLevelPlaying(0, 0);
    scene_->GetCurrentLevel()->game_field.clear();
    scene_->PostRun();
    EXPECT_TRUE(scene_->GetCurrentLevel()->game_field.empty());
    EXPECT_FALSE(stored.empty());
}

TEST_F(GameSceneTest, TheClockStandsStillWhileABonusRuns)
{
    // A SuperBomb whose balls wait a second before they fly.
    velmo::test::write_bytes("Settings/Scenes/Game/bonuses.xml",
                             velmo::test::to_bytes(R"(<Bonuses><SuperBomb delay_before_start_fly="1">
                                 <PrimaryShape><Cell power="1"/></PrimaryShape></SuperBomb></Bonuses>)"));
    CreateBonusDepot("Settings/Scenes/Game/bonuses.xml");
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Bonus indices on the board count from the hammer.
    const int superbomb = BONUS_SUPERBOMB - BONUS_HAMMER;
    ASSERT_TRUE(Field().SelectBonus(superbomb, velmo::core::point2f()));
    // Applies it at cell (1, 4) of the grid.
    ASSERT_TRUE(Field().GetBonusManager().ApplyAt(Field().GetModel().GetGrid().Index(1, 4)));
    const float left = Timer()._time_left;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_FALSE(Field().GetBonusManager().GetActive().empty()) << "the bonus still runs";
    // Exact equality: not a fraction of a frame may pass while the bonus runs.
    EXPECT_EQ(Timer()._time_left, left) << "no play time passes while it runs";
    // Waits up to ten seconds for the bonus to end.
    for (int i = 0; i < 600 && !Field().GetBonusManager().GetActive().empty(); ++i)
        Frame();
    ASSERT_TRUE(Field().GetBonusManager().GetActive().empty());
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_LT(Timer()._time_left, left) << "the clock goes on once it has ended";
}

TEST_F(GameSceneTest, ReleasingCtrlShowsTheChipsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Holding Ctrl means pressing it every frame; thirty frames hide the chips fully.
    for (int i = 0; i < 30; ++i) {
        input_.PressKey(velmo::KEY_CONTROL);
        Frame();
    }
    EXPECT_EQ(scene_->GetState(), GAME_STATE_CHIPS_HIDDEN);
    EXPECT_TRUE(Field().AreChipsHidden());
    // Alpha 0 means the hide has run to its end.
    EXPECT_FLOAT_EQ(Field().GetChipsAlpha(), 0.0f);
    // Two seconds without the key bring the chips back.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(scene_->GetState(), GAME_STATE_PLAYING);
    EXPECT_FALSE(Field().AreChipsHidden());
    EXPECT_FLOAT_EQ(Field().GetChipsAlpha(), 1.0f);
    // Input to the board is enabled again once the chips are back.
    EXPECT_TRUE(Field().IsInputEnabled());
}

// The city is seen from inside the level: its music goes on there and back.
TEST_F(GameSceneTest, TheMusicGoesOnAcrossAVisitToTheCity)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Counts the recorded music calls with the given name.
    const auto calls = [this](const char* what) {
        return std::count_if(media_.music.begin(), media_.music.end(),
                             [what](const auto& call) { return call.what == what; });
    };
    ASSERT_EQ(calls("play"), 1);
    // The top panel's city button ends the scene with the city result.
    ClickOn(*dialogs_->GetTopPanel(), "ID_SHOW_CITY");
    for (int i = 0; i < 600 && scene_->GetRunState() == velmo::AScene::RUNNING; ++i)
        Frame();
    ASSERT_EQ(scene_->GetResult(), CGameScene::RESULT_CITY);
    // Leaves the scene and clears its result, as the game does on its way back from the city.
    scene_->PostRun();
    scene_->SetResult(0);
    ASSERT_NO_FATAL_FAILURE(Enter());
    // Neither the trip to the city nor the entry after it stopped the music.
    EXPECT_EQ(calls("stop"), 0);
    EXPECT_EQ(calls("play"), 1) << "not started again";

    // Leaving any other way stops it, and the next entry starts it again.
    scene_->PostRun();
    EXPECT_EQ(calls("stop"), 1);
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_EQ(calls("play"), 2);
}

TEST_F(GameSceneTest, AReadyBonusFlownBackIsNotAnnouncedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    CBonusGamePanel& panel = *scene_->GetBonusPanel();
    // Makes the hammer ready, as in the readiness test.
    user_record->SetValueAvailable(GV_BONUS_HAMMER);
    user_record->AddValue(GV_BONUS_HAMMER, 24);
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(Count("ready"), 1);
    // Takes the hammer, so its button hides.
    ClickOn(panel, "ID_BTN_01");
    ASSERT_EQ(scene_->GetHeldBonus(), 0);
    Frame();
    // Given back, its picture flies back to the button as a chip of no amount.
    ASSERT_TRUE(scene_->UnselectBonus(false));
    auto sprite = std::make_shared<velmo::CSprite>(velmo::SpriteDesc{}, 0.0f, 0.0f);
    auto path = std::make_shared<velmo::CTransformEffect>();
    // Half a second, thirty frames, from (0, 0) to (100, 400); the 120 frames below let it land.
    path->SetDuration(0.5f);
    path->SetPath(velmo::CTransformEffect::mode_absolute, {{0.0f, 0.0f}, {100.0f, 400.0f}}, true);
    sprite->AttachEffect(path);
    auto chip = std::make_shared<CFlyingChip>();
    // A flying chip for the hammer's counter with an empty last argument, the no-amount chip the
    // comment above describes.
    chip->Init(sprite, 0, GV_BONUS_HAMMER, {});
    scene_->GetFlyingChips()->AddChip(chip);
    Frame();
    // The scene reports the hammer as flying once the chip is added and a frame has run.
    ASSERT_TRUE(scene_->IsFlying(GV_BONUS_HAMMER));
    // The button stays closed while the chip is in the air.
    EXPECT_EQ(panel.GetWidget("ID_BTN_01")->GetOpenState(), AWidget::CLOSED) << "hidden while it flies";
    for (int i = 0; i < 120; ++i)
        Frame();
    ASSERT_FALSE(scene_->IsFlying(GV_BONUS_HAMMER));
    EXPECT_NE(panel.GetWidget("ID_BTN_01")->GetOpenState(), AWidget::CLOSED) << "ready again";
    // The button opens again when the chip lands, with no second sound.
    EXPECT_EQ(Count("ready"), 1) << "without a second announcement";
    // And no second gain recorded.
    EXPECT_EQ(Field().GetStatistics().bonus_gains.size(), 1u);
}

// With every epoch complete the adventure goes on in place up to its last
// level (files 1 to 100); the last one leads to the shop.
TEST_F(GameSceneTest, TheAdventureGoesOnInPlaceUpToItsLastLevel)
{
    struct Case {
        std::int64_t level;
        bool in_place;
    };
    // Level 99 moves on to 100 in place; level 100, the last, ends the scene for the shop.
    for (const Case& c : {Case{99, true}, Case{100, false}}) {
        SCOPED_TRACE(c.level);
        // Files 99 to 101 are written each pass, so a missing next file cannot be what decides the
        // outcome.
        for (std::uint64_t file : {99u, 100u, 101u})
            velmo::test::write_bytes(common_depot->GetLevelFileName(file, GAME_MODE_ADVENTURE),
                                     velmo::test::to_bytes(WriteLevelText(PuzzleLevel(6))));
        user_record->ClearLevelPlaying(0, 0);
        user_record->SetLevel(c.level, GAME_MODE_ADVENTURE, 0);
        ASSERT_NO_FATAL_FAILURE(Enter());
        // Completes the level directly through the board's result.
        Field().SetResult(FIELD_RESULT_COMPLETE);
        const auto dialog = std::dynamic_pointer_cast<CAdventureLevelCompleteDialog>(
            scene_->GetModeDialog("AdventureLevelCompleteDialog"));
        ASSERT_TRUE(dialog);
        for (int i = 0; i < 1200 && !dialog->IsStarted(); ++i)
            Frame();
        // Hurries the count, which then closes by itself.
        ClickOn(*dialog, "ID_OK");
        // Stops as soon as the scene leaves or the level number changes, capped at twenty seconds.
        for (int i = 0; i < 1200 && scene_->GetRunState() == velmo::AScene::RUNNING &&
                        user_record->GetLevel(GAME_MODE_ADVENTURE, 0) == c.level;
             ++i)
            Frame();
        if (c.in_place) {
            EXPECT_EQ(scene_->GetRunState(), velmo::AScene::RUNNING);
            EXPECT_EQ(user_record->GetLevel(GAME_MODE_ADVENTURE, 0), c.level + 1);
            ASSERT_TRUE(RunUntilState(GAME_STATE_PLAYING));
        } else {
            EXPECT_NE(scene_->GetRunState(), velmo::AScene::RUNNING);
            EXPECT_EQ(scene_->GetResult(), CGameScene::RESULT_SHOP);
        }
        // Leaves and clears the result so the next pass starts from a left scene.
        scene_->PostRun();
        scene_->SetResult(0);
    }
}

// Hints waiting when the level ends, after the last plate broke: none is
// shown while the board is no longer in play, even one due at once; a
// tutorial, and an arrow pointing into the board or its panels (the bonus
// ready), are put back for later and the count comes at once; a hint in
// words is shown first and the count follows when it is closed.
TEST_F(GameSceneTest, HintsWaitingAtTheLevelsEnd)
{
    // Appends an info hint dialog and an arrow hint dialog to the shared dialogs file; each case's
    // OpenScene reads it.
    velmo::test::write_bytes("Settings/Scenes/Common/common_dialogs.xml",
                             velmo::test::to_bytes(common_layout.substr(0, common_layout.rfind("</Dialogs>")) +
                                                   R"(<InfoHintDialog id="info">
        <Control type="PAGECONTROL" id="ID_HINTS" left="0" top="0"><Page id="a"/></Control>
        <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
    </InfoHintDialog>
    <ArrowHintDialog id="arrow" left="0" top="0" width="1024" height="768">
        <Control type="AREA" id="ID_PANEL" left="312" top="280" width="400" height="176"/>
        <Control type="AREA" id="ID_ANCHOR_BL" left="352" top="512" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_BR" left="672" top="512" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_TL" left="352" top="224" width="40" height="56"/>
        <Control type="AREA" id="ID_ANCHOR_TR" left="672" top="224" width="40" height="56"/>
        <Control type="PAGECONTROL" id="ID_HINTS" left="312" top="280"><Page id="a"/></Control>
        <Control type="AREA" id="ID_CONTINUE" left="540" top="400" width="140" height="40"/>
    </ArrowHintDialog></Dialogs>)"));
    // The tutorial and the tip wait long before they are due in play; the
    // bonus's arrow is due at once, as it is in the shipped rules.
    velmo::test::write_bytes(CUserEventDepot::file_name, velmo::test::to_bytes(R"(<UserEvents>
        <UserEvent id="tutorial" mode="any" available_by_default="1"><If type="IF_GAME_SHOP_ENTER"/>
            <Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO" page="0" delay="100"/></UserEvent>
        <UserEvent id="tip" mode="any" available_by_default="1"><If type="IF_PLAYER_SOLVE_PLAN" amount="1"/>
            <Then type="THEN_SHOW_HINT" id="HINT_INFO" page="0" delay="100"/></UserEvent>
        <UserEvent id="bonus_ready" mode="any" available_by_default="1"><If type="IF_GAME_BONUS_READY" id="10"/>
            <Then type="THEN_SHOW_HINT" id="HINT_ARROW" page="0"/></UserEvent>
    </UserEvents>)"));
    // Creates the depot for the whole test and destroys it at scope exit.
    struct DepotGuard {
        DepotGuard() { user_event_depot.Create(); }
        ~DepotGuard() { user_event_depot.Destroy(); }
    } depot;
    struct Case {
        const char* rule;
        int kind;
        int variable;
        bool shown;
    };
    // One rule per case, the event kind that fires it, the variable passed with it, and whether
    // its hint should show before the count.
    const Case cases[] = {
        {"tutorial", UE_KIND_SHOP_ENTER, 0, false},
        {"tip", UE_KIND_PLAN_SOLVED, 0, true},
        {"bonus_ready", UE_KIND_BONUS_READY, GV_BONUS_HAMMER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // A fresh scene for each case, so no queue or dialog state carries over.
        OpenScene();
        user_record->ClearLevelPlaying(0, 0);
        user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
        ASSERT_NO_FATAL_FAILURE(Enter());
        // The last plate broke: the board plays out its falls, then ends.
        Field().StopPlay(FIELD_STOP_PUZZLES_BROKEN);
        ASSERT_FALSE(Field().IsInPlay());
        UserEventArgs args;
        args.variable = c.variable;
        // Fires the case's event; for the bonus case the variable names the hammer.
        user_event_depot->FireEvents(c.kind, args);
        // The rule must hold, so there is a hint to queue.
        ASSERT_TRUE(user_event_depot->FindEvent(c.rule)->acquired);
        // The depot's notice of the hint in slot 0, as the observers pass it on.
        scene_->OnEvent(100, velmo::core::param(0), velmo::core::param(""));
        // Exactly one hint queued.
        ASSERT_EQ(scene_->GetHintsToShow().size(), 1u);
        const auto count = scene_->GetModeDialog("AdventureLevelCompleteDialog");
        // The info and arrow dialogs, page 0, fetched so the loop can watch them.
        const auto info = dialogs_->GetHintDialog(HINT_INFO, 0, {});
        const auto arrow = dialogs_->GetHintDialog(HINT_ARROW, 0, {});
        ASSERT_TRUE(count && info && arrow);
        Frame();
        // One frame on: a board out of play shows no hint.
        ASSERT_NE(scene_->GetState(), GAME_STATE_HINT) << "no hint over a board out of play";
        EXPECT_EQ(arrow->GetOpenState(), AWidget::CLOSED) << "no arrow into a board out of play";
        // The board ends the level once its falls are over.
        if (!Field().IsLevelEnded())
            Field().SetResult(FIELD_RESULT_COMPLETE);
        bool hint_shown = false, arrow_shown = false;
        // Frames until the count opens, up to ten seconds. An open info hint must come before the
        // count, and clicking its OK lets the count go on.
        for (int i = 0; i < 600 && count->GetOpenState() == AWidget::CLOSED; ++i) {
            Frame();
            // Any frame with the arrow not closed counts as shown.
            arrow_shown = arrow_shown || arrow->GetOpenState() != AWidget::CLOSED;
            if (info->GetOpenState() == AWidget::OPENED && scene_->GetState() == GAME_STATE_HINT) {
                hint_shown = true;
                EXPECT_EQ(count->GetOpenState(), AWidget::CLOSED) << "the count waits for the hint";
                ClickOn(*info, "ID_OK");
            }
        }
        EXPECT_EQ(hint_shown, c.shown);
        EXPECT_FALSE(arrow_shown) << "an arrow into a level that is over";
        EXPECT_NE(count->GetOpenState(), AWidget::CLOSED) << "the level's count follows";
        // Every hint was either shown or put back, and the scene's queue is empty.
        EXPECT_TRUE(scene_->GetHintsToShow().empty());
        // A hint shown keeps its rule acquired; a hint put back leaves its rule unacquired, ready
        // to fire again.
        EXPECT_EQ(user_event_depot->FindEvent(c.rule)->acquired, c.shown) << "a hint not shown is rearmed";
        // Leaves the scene before the next case opens a new one.
        scene_->PostRun();
    }
}

} // namespace
} // namespace result_dialogs_test
