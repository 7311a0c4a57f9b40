// The shop's dialogs on layouts written here, with the engine's controls,
// scripted input, a hand-driven loop clock at a fixed step of 1/60 s,
// timed particles and a media journal: the plan build dialog's phases, its
// reward rule and score digits around a two-cell move puzzle played through
// the dialog's own input; the small dialogs' results, the fanfares' animation
// flag, the game fail page; the game complete dialog's cross and its credits
// scroller, including bands of no height and items built transparent.
#include "controls/gui_area.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/game_complete_dialog.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_dialogs.h"
#include "sound/sound_theme.h"

#include "../../game_dialogs_fixture.h"
#include "capture_log.h"
#include "core/handles.h"
#include "core/param.h"
#include "fake_sprites.h"
#include "game_types.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "user/user.h"
#include "user_event_depot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;
constexpr float step = velmo::test::SixtiethLoop::frame_seconds;

// Four constructions with two-cell move puzzles of score 120.
const char* const epochs_xml = R"(<Epochs def_puzzle_parts="2, 1">
    <Epoch title="village" background="0" music="m">
        <Construction id="pier"><PlanAccess><Puzzle type="move" sprite="pic" solved_sprite="colour" score="120"/>
            </PlanAccess></Construction>
        <Construction id="sheds"><PlanAccess><Puzzle type="move" sprite="pic" solved_sprite="colour" score="7"/>
            </PlanAccess></Construction>
        <Construction id="market"><PlanAccess><Puzzle type="move" sprite="pic" solved_sprite="colour" score="9"/>
            </PlanAccess></Construction>
        <Construction id="chapel"><PlanAccess><Puzzle sprite="pic" solved_sprite="colour" score="5"/>
            </PlanAccess></Construction>
    </Epoch>
</Epochs>)";

// The puzzle (200 x 100, two cells) stands at (100, 100).
std::string PlanLayout(const std::string& skip_time)
{
    // The skip time goes into the layout as text. ID_OK and ID_SOLVE_MINIGAME share one rectangle
    // at (400, 600), so a click there reaches whichever is open. ID_BACK covers x 600..700 and y
    // 600..640, where the Back case clicks at (650, 620). The first digit stands 40 to the right
    // of the label, and each next digit 20 further right and 2 lower.
    return R"(<PlanBuildDialog id="plan" left="0" top="0" width="1024" height="768" skip_time=")" + skip_time + R"(">
    <ScoreEmitterLabel alias="label" sound="fanfare" offset="0, -10" first_digit_offset="40, 0" next_digit_offset="20, 2">
        <DigitEmitters digit0="d0" digit1="d1" digit2="d2" digit7="d7"/>
    </ScoreEmitterLabel>
    <Control type="AREA" id="ID_OK" left="400" top="600" width="100" height="40"/>
    <Control type="AREA" id="ID_BACK" left="600" top="600" width="100" height="40"/>
    <Control type="AREA" id="ID_SOLVE_MINIGAME" left="400" top="600" width="100" height="40"/>
    <Control type="PROGRESSBAR" id="ID_SOLVE_MINIGAME_PROGRESS" left="400" top="560"/>
    <Control type="AREA" id="ID_SOLVE_MINIGAME_LABEL" left="400" top="520" width="100" height="20"/>
    <Control type="AREA" id="ID_SOLVE_MINIGAME_IMG" left="380" top="560" width="10" height="10"/>
    <MovePuzzle left="100" top="100">
        <Sounds puzzle_solved="solved"/>
        <Movement duration="0.2"/>
        <SolvedEffect><ColorPicture appear_delay="0" appear_duration="0.1"/></SolvedEffect>
    </MovePuzzle>
</PlanBuildDialog>)";
}

// Fixture with the user record in adventure mode, the catalogue above, 200 x 100 sprites for the
// puzzle picture and its solved picture, and a log capture; TearDown destroys the catalogue and
// the user record in the reverse of the order SetUp made them.
class ShopDialogs : public velmo::test::GameDialogsFixture {
protected:
    void SetUp() override
    {
        GameDialogsFixture::SetUp();
        user_record.Create();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
        epochs_depot.Create(Node(epochs_xml));
        sprites.Add("pic", 200, 100);
        sprites.Add("colour", 200, 100);
        // A lifetime of 0.5 s for each emitter alias the dialogs start: the score label, its
        // digits and the cross.
        particles_.lives = {{"label", 0.5f}, {"d0", 0.5f}, {"d1", 0.5f}, {"d2", 0.5f}, {"d7", 0.5f}, {"cross", 0.5f}};
    }
    void TearDown() override
    {
        epochs_depot.Destroy();
        user_record.Destroy();
        GameDialogsFixture::TearDown();
    }

    // The dialog with the first construction's puzzle, opened.
    std::shared_ptr<CPlanBuildDialog> OpenPlan(const std::string& skip_time, SoundTheme* theme = nullptr,
                                               std::size_t construction = 0)
    {
        // The construction is set before the dialog opens, so the dialog opens with that
        // construction's puzzle in place; theme may stay null.
        auto plan = std::make_shared<CPlanBuildDialog>(Node(PlanLayout(skip_time)), theme);
        plan->SetConstruction(construction);
        plan->OpenImmediately();
        return plan;
    }

    // One frame of the fixed step: the clock moves on, the dialog updates and draws.
    void Frame(AWidget& dialog, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            // The loop clock moves 1000 / 60 = 16 ms in integer steps while the dialog updates by
            // step, about 16.67 ms: 100 frames give the dialog 1.67 s of updates while the loop
            // clock moves 1600 ms.
            velmo::core::loop_time::advance(1000 / 60);
            dialog.Update(step);
            dialog.Render();
            input_.NextFrame();
        }
    }
    // A press and release on a point through the dialog's own input_.
    void ClickAt(AWidget& dialog, float x, float y)
    {
        // Press, then release, at the same point: each half goes through ProcessInput and is
        // followed by a full frame, so a click takes two frames.
        for (bool down : {true, false}) {
            input_.MoveTo(static_cast<int>(x), static_cast<int>(y));
            down ? input_.Press(velmo::MB_LEFT) : input_.Release(velmo::MB_LEFT);
            dialog.ProcessInput(step);
            Frame(dialog);
        }
    }
    // The player exchanges the two cells, then frames until the puzzle is done.
    void SolveByPlayer(CPlanBuildDialog& plan)
    {
        // Def parts "2, 1" split the 200 x 100 picture at (100, 100) into two 100 x 100 cells
        // centred at (150, 150) and (250, 150), and clicking one and then the other exchanges
        // them. The loop stops at 600 frames (10 s), so a puzzle that never finishes fails the
        // test instead of hanging it.
        ClickAt(plan, 150.0f, 150.0f);
        ClickAt(plan, 250.0f, 150.0f);
        for (int i = 0; i < 600 && plan.GetPuzzle()->GetState() != PUZZLE_DONE; ++i)
            Frame(plan);
    }
    static bool Shown(velmo::AWidgetContainer& dialog, const std::string& id)
    {
        return dialog.GetWidget(id)->GetOpenState() == AWidget::OPENED;
    }
    // "o" or "c" for the progress, label, image, solve and OK controls.
    static std::string Phase(CPlanBuildDialog& plan)
    {
        // The order is progress, label, image, solve, OK: "ooocc" is waiting, "cccoc" offers the
        // solve button, and "cccco" shows OK once solved.
        std::string out;
        for (const char* id : {"ID_SOLVE_MINIGAME_PROGRESS", "ID_SOLVE_MINIGAME_LABEL", "ID_SOLVE_MINIGAME_IMG",
                               "ID_SOLVE_MINIGAME", "ID_OK"})
            out += Shown(plan, id) ? 'o' : 'c';
        return out;
    }
    std::vector<std::string> EmitterNames() const
    {
        // The names come in order of creation since particles_.made was last cleared.
        std::vector<std::string> names;
        for (const auto& record : particles_.made)
            names.push_back(record->name);
        return names;
    }

    velmo::test::FakeSprites sprites;
    velmo::test::CaptureLog log;
};

// ---- plan build dialog --------------------------------------------------------

TEST_F(ShopDialogs, ThePlanDialogWaitsOffersTheSolveButtonAndShowsOkOnceSolved)
{
    auto plan = OpenPlan("2");
    ASSERT_TRUE(plan->GetPuzzle());
    EXPECT_EQ(plan->GetConstructionId(), "pier");
    EXPECT_EQ(Phase(*plan), "ooocc") << "waiting";
    Frame(*plan, 100);
    EXPECT_EQ(Phase(*plan), "ooocc") << "1.67 s of 2";
    // 125 frames in all, about 2.08 s, have now passed the skip time of 2.
    Frame(*plan, 25);
    EXPECT_EQ(Phase(*plan), "cccoc") << "the solve button is offered after 2 s";
    // The solve button has the puzzle solved for the player; the loop then runs until the puzzle
    // reaches PUZZLE_DONE, at most 600 frames.
    Click(*plan, "ID_SOLVE_MINIGAME");
    for (int i = 0; i < 600 && plan->GetPuzzle()->GetState() != PUZZLE_DONE; ++i)
        Frame(*plan);
    EXPECT_EQ(Phase(*plan), "cccco") << "solved";
    EXPECT_TRUE(plan->GetPuzzle()->IsAutoSolved());
    EXPECT_EQ(plan->GetPuzzle()->GetState(), PUZZLE_DONE);
    EXPECT_TRUE(EmitterNames().empty()) << "no score for a puzzle solved for the player";
    Click(*plan, "ID_OK");
    EXPECT_EQ(plan->GetResult(), CPlanBuildDialog::RESULT_PLAN_WON);
    plan->Close();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), 0) << "nor when the dialog closes";
}

TEST_F(ShopDialogs, APuzzleSolvedByThePlayerEarnsItsScoreInDigitsAndWhenTheDialogCloses)
{
    auto plan = OpenPlan("2");
    SolveByPlayer(*plan);
    ASSERT_EQ(plan->GetPuzzle()->GetState(), PUZZLE_DONE);
    EXPECT_FALSE(plan->GetPuzzle()->IsAutoSolved());
    EXPECT_EQ(Phase(*plan), "cccco") << "solved in the waiting phase: no solve button";
    // 200 more frames take the dialog well past the skip time of 2 s.
    Frame(*plan, 200);
    EXPECT_FALSE(Shown(*plan, "ID_SOLVE_MINIGAME")) << "not even once the waiting time has run";
    // 120 over the puzzle's centre (200, 150): the label, then 1, 2, 0.
    ASSERT_EQ(EmitterNames(), (std::vector<std::string>{"label", "d1", "d2", "d0"}));
    // The label stands at (150, 140). The first digit adds first_digit_offset (40, 0), giving
    // (190, 140), and each next digit adds next_digit_offset (20, 2), giving (210, 142) and then
    // (230, 144).
    const float expected[4][2] = {{150.0f, 140.0f}, {190.0f, 140.0f}, {210.0f, 142.0f}, {230.0f, 144.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(particles_.made[i]->position.x, expected[i][0]) << EmitterNames()[i];
        EXPECT_FLOAT_EQ(particles_.made[i]->position.y, expected[i][1]) << EmitterNames()[i];
    }
    ASSERT_FALSE(media_.sounds.empty());
    EXPECT_EQ(media_.sounds.back().alias, "fanfare");
    EXPECT_EQ(user_record->GetValue(GV_SCORE), 0) << "the score is added when the dialog closes";
    Click(*plan, "ID_OK");
    EXPECT_EQ(plan->GetResult(), CPlanBuildDialog::RESULT_PLAN_WON);
    plan->Close();
    EXPECT_EQ(user_record->GetValue(GV_SCORE), 120);
}

// Back and Escape leave an unsolved puzzle without the plan or score; once
// it is solved Back is gone and neither a click where it stood nor Escape
// throws the win away: OK is the only way out, with the score.
TEST_F(ShopDialogs, BackAndEscapeLeaveWithoutThePlanOrScoreAndBothWaitOnceSolved)
{
    struct Case {
        const char* what;
        bool solve_first;
        bool escape;
        int result;
    };
    const Case cases[] = {
        {"back while playing", false, false, CPlanBuildDialog::RESULT_BACK},
        {"escape while playing", false, true, CPlanBuildDialog::RESULT_BACK},
        {"back once solved", true, false, 0},
        {"escape once solved", true, true, 0},
    };
    for (const Case& c : cases) {
        // Brings the score back to 0 by adding its negative, since the user record lives across
        // the cases.
        user_record->AddValue(GV_SCORE, -user_record->GetValue(GV_SCORE));
        auto plan = OpenPlan("2");
        if (c.solve_first)
            SolveByPlayer(*plan);
        EXPECT_EQ(Shown(*plan, "ID_BACK"), !c.solve_first) << c.what << ": Back offered";
        if (c.escape) {
            input_.PressKey(CPlanBuildDialog::escape_key);
            Frame(*plan);
        } else {
            // Where the button stands (or stood), then the button itself.
            ClickAt(*plan, 650.0f, 620.0f);
            // The button itself is clicked only when the click at its place gave no result; once
            // the puzzle is solved neither gives one, and OK still takes the plan.
            if (plan->GetResult() == 0)
                Click(*plan, "ID_BACK");
        }
        EXPECT_EQ(plan->GetResult(), c.result) << c.what;
        if (c.solve_first) {
            Click(*plan, "ID_OK");
            EXPECT_EQ(plan->GetResult(), CPlanBuildDialog::RESULT_PLAN_WON) << c.what;
        }
        plan->Close();
        // Only a puzzle the player solved and left through OK adds its 120, and only when the
        // dialog closes.
        EXPECT_EQ(user_record->GetValue(GV_SCORE), c.solve_first ? 120 : 0) << c.what;
    }
    // The next opening offers Back again.
    auto plan = OpenPlan("2");
    // Closing and opening again, even straight after a solved puzzle, shows Back again.
    SolveByPlayer(*plan);
    plan->CloseImmediately();
    plan->OpenImmediately();
    EXPECT_TRUE(Shown(*plan, "ID_BACK")) << "a new opening";
}

TEST_F(ShopDialogs, ASkipTimeOfZeroOffersTheSolveButtonAtTheFirstUpdate)
{
    // With a skip time of 0 the solve button is still closed right after opening; one update
    // offers it.
    auto plan = OpenPlan("0");
    EXPECT_FALSE(Shown(*plan, "ID_SOLVE_MINIGAME"));
    Frame(*plan);
    EXPECT_EQ(Phase(*plan), "cccoc");
}

TEST_F(ShopDialogs, TheDeveloperKeyTakesThePlanOnlyWhileTheDialogIsOpen)
{
    auto plan = OpenPlan("2");
    // Both F9 and 9, reported through the developer keys event, give RESULT_PLAN_WON while the
    // dialog is open; after CloseImmediately the same event leaves the result at 0.
    for (int key : {CPlanBuildDialog::key_f9, CPlanBuildDialog::key_9}) {
        plan->ClearResult();
        input_.PressKey(key);
        plan->OnEvent(CPlanBuildDialog::developer_keys_event, velmo::core::param(), velmo::core::param());
        EXPECT_EQ(plan->GetResult(), CPlanBuildDialog::RESULT_PLAN_WON) << key;
        input_.NextFrame();
    }
    plan->ClearResult();
    plan->CloseImmediately();
    input_.PressKey(CPlanBuildDialog::key_f9);
    plan->OnEvent(CPlanBuildDialog::developer_keys_event, velmo::core::param(), velmo::core::param());
    EXPECT_EQ(plan->GetResult(), 0);
}

TEST_F(ShopDialogs, TheSceneThemePausesForTheSolvedEffectAndResumesWhenDone)
{
    SoundTheme theme(&media_);
    theme.SetMusic("shop_theme");
    theme.Play();
    auto plan = OpenPlan("2", &theme);
    ClickAt(*plan, 150.0f, 150.0f);
    ClickAt(*plan, 250.0f, 150.0f);
    // Records whether the theme was paused during any PUZZLE_FINISHING frame, where the solved
    // effect plays; once the puzzle is done the theme must be playing again.
    bool paused_while_finishing = false;
    for (int i = 0; i < 600 && plan->GetPuzzle()->GetState() != PUZZLE_DONE; ++i) {
        Frame(*plan);
        if (plan->GetPuzzle()->GetState() == PUZZLE_FINISHING)
            paused_while_finishing = paused_while_finishing || theme.IsPaused();
    }
    EXPECT_TRUE(paused_while_finishing);
    EXPECT_FALSE(theme.IsPaused()) << "resumed when the puzzle is done";
}

TEST_F(ShopDialogs, ANewConstructionReplacesThePuzzle)
{
    auto plan = OpenPlan("2");
    const auto first = plan->GetPuzzle();
    // Setting another construction on an open dialog detaches the old puzzle (its parent becomes
    // null) and puts in an opened puzzle for the new one.
    plan->SetConstruction(1);
    EXPECT_NE(plan->GetPuzzle(), first);
    EXPECT_EQ(first->GetParent(), nullptr) << "the old puzzle leaves the dialog";
    EXPECT_EQ(plan->GetConstructionId(), "sheds");
    EXPECT_EQ(plan->GetPuzzle()->GetParent(), plan.get());
    EXPECT_EQ(plan->GetPuzzle()->GetOpenState(), AWidget::OPENED);
}

TEST_F(ShopDialogs, AScoreDrawsEveryDigitWithItsEmitterAndNothingForOthers)
{
    auto plan = OpenPlan("2");
    struct Case {
        int score;
        std::vector<std::string> emitters;
    };
    // Each digit of the score starts its emitter after the label, in writing order: 1002 gives 1,
    // 0, 0, 2. The sign of -7 draws nothing, and 3 and 5 have no emitter because the layout lists
    // only 0, 1, 2 and 7.
    const std::vector<Case> cases = {
        {7, {"label", "d7"}},
        {1002, {"label", "d1", "d0", "d0", "d2"}},
        {-7, {"label", "d7"}},
        {35, {"label"}}, // digits 3 and 5 have no emitter
    };
    for (const Case& c : cases) {
        particles_.made.clear();
        plan->ShowScore(c.score);
        EXPECT_EQ(EmitterNames(), c.emitters) << c.score;
    }
}

TEST_F(ShopDialogs, OnlyAPlanThePlayerSolvedFiresThePlanSolvedRules)
{
    // A user event counting IF_PLAYER_SOLVE_PLAN is written as the event file before the depot
    // reads it; each case checks how far its counter moved.
    velmo::test::write_bytes(CUserEventDepot::file_name, velmo::test::to_bytes(R"(<UserEvents>
        <UserEvent id="plans" mode="any" available_by_default="1"><If type="IF_PLAYER_SOLVE_PLAN" amount="99"/></UserEvent>
    </UserEvents>)"));
    user_event_depot.Create();
    ASSERT_NE(user_event_depot->FindEvent("plans"), nullptr);
    enum Solve { unsolved, by_player, for_player };
    struct Case {
        const char* what;
        Solve solve;
        const char* leave;
        int fired;
    };
    const Case cases[] = {
        {"solved by the player, taken", by_player, "ID_OK", 1},
        {"left by back before solving", unsolved, "ID_BACK", 0},
        {"solved for the player, taken", for_player, "ID_OK", 0},
    };
    for (const Case& c : cases) {
        const int before = user_event_depot->FindEvent("plans")->counter;
        auto plan = OpenPlan("0");
        if (c.solve == by_player) {
            SolveByPlayer(*plan);
        } else if (c.solve == for_player) {
            // With a skip time of 0, one frame offers the solve button; the auto solve then gets
            // 120 frames (2 s) before the case leaves through OK.
            Frame(*plan);
            Click(*plan, "ID_SOLVE_MINIGAME");
            Frame(*plan, 120);
        }
        Click(*plan, c.leave);
        plan->Close();
        EXPECT_EQ(user_event_depot->FindEvent("plans")->counter - before, c.fired) << c.what;
    }
    // The event depot is destroyed here, since TearDown does not destroy it.
    user_event_depot.Destroy();
}

// ---- the small dialogs ------------------------------------------------------------

const char* const ok_layout = R"(<Dialog id="d">
    <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_YES" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_NO" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>
</Dialog>)";

TEST_F(ShopDialogs, EachSmallDialogGivesTheResultsOfItsTable)
{
    // All four controls share one rectangle, so each case clicks by id rather than by point; an id
    // outside a dialog's table gives 0.
    auto epoch = std::make_shared<CEpochCompleteDialog>(Node(ok_layout));
    auto shop = std::make_shared<CShopCompleteDialog>(Node(ok_layout));
    auto warning = std::make_shared<CBuildWarningDialog>(Node(ok_layout));
    auto fail = std::make_shared<CGameFailDialog>(Node(ok_layout), nullptr);
    struct Case {
        velmo::CGuiDialog* dialog;
        const char* name;
        const char* id;
        int result;
    };
    const Case cases[] = {
        {epoch.get(), "epoch", "ID_OK", 2},      {epoch.get(), "epoch", "ID_YES", 0},
        {shop.get(), "shop", "ID_OK", 2},        {shop.get(), "shop", "ID_OTHER", 0},
        {warning.get(), "warning", "ID_YES", 2}, {warning.get(), "warning", "ID_NO", 3},
        {warning.get(), "warning", "ID_OK", 0},  {fail.get(), "fail", "ID_OK", 2},
        {fail.get(), "fail", "ID_NO", 0},
    };
    for (const Case& c : cases) {
        // The same dialog serves several cases, so the result of the previous case is cleared
        // first.
        c.dialog->ClearResult();
        EXPECT_EQ(c.dialog->GetOpenState(), AWidget::CLOSED) << "built closed";
        Click(*c.dialog, c.id);
        EXPECT_EQ(c.dialog->GetResult(), c.result) << "Verify " << c.name << " " << c.id;
    }
}

TEST_F(ShopDialogs, TheFanfareStartsItsPicturesOncePerOpeningWhenFullyOpen)
{
    // A fanfare that opens over several frames through its transformation nodes: its picture
    // animation starts only once the dialog is OPENED, and each Close breaks it at once.
    auto fanfare = std::make_shared<CFanfareDialog>(Node(R"(<LeftFanfareDialog>
        <Transformation center="100, 100"><TransformNode alpha_factor="0" frames_to_next="3"/><TransformNode/>
        </Transformation>
        <Control type="IMAGE" id="herald" left="0" top="0"/></LeftFanfareDialog>)"));
    fanfare->Open();
    ASSERT_EQ(fanfare->GetOpenState(), AWidget::OPENING);
    Frame(*fanfare);
    EXPECT_FALSE(fanfare->IsAnimationStarted()) << "not while opening";
    Frame(*fanfare, 10);
    ASSERT_EQ(fanfare->GetOpenState(), AWidget::OPENED);
    EXPECT_TRUE(fanfare->IsAnimationStarted());
    fanfare->Close();
    EXPECT_FALSE(fanfare->IsAnimationStarted()) << "broken when closing starts";
}

TEST_F(ShopDialogs, TheGameFailDialogShowsThePageOfThePlayersEpoch)
{
    auto fail = std::make_shared<CGameFailDialog>(Node(R"(<GameFailDialog>
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0"><Page id="a"/><Page id="b"/><Page id="c"/></Control>
        <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/></GameFailDialog>)"),
                                                  nullptr);
    // Epoch index 2 opens the third page, "c", because the page follows the player's epoch index.
    user_record->_i_epoch = 2;
    fail->Open();
    EXPECT_EQ(fail->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->GetActivePage()->GetId(), "c");
    auto plain = std::make_shared<CGameFailDialog>(Node(ok_layout), nullptr);
    plain->Open();
    EXPECT_EQ(plain->GetOpenState(), AWidget::OPENED) << "the pages are optional";
}

// ---- the game complete dialog -------------------------------------------------------

// Credits lines at 0, 100, ... 400 in a page at (0, 300); bands 100..200 and 500..600.
std::string GameCompleteLayout(const std::string& settings)
{
    // Five areas and five labels at tops 0, 100, 200, 300 and 400 inside the credits page, which
    // stands at top 300; the settings text is spliced into the Settings element.
    std::string lines;
    for (int i = 0; i < 5; ++i)
        lines += "<Control type='AREA' id='area" + std::to_string(i) + "' left='0' top='" + std::to_string(100 * i) +
                 "' width='10' height='20'/><Control type='LABEL' id='line" + std::to_string(i) + "' left='0' top='" +
                 std::to_string(100 * i) + "'/>";
    return R"(<GameCompleteDialog><Settings )" + settings + R"(><CrossEmitter alias="cross" pos="5, 6"/></Settings>
        <Control type="AREA" id="ID_OK" left="0" top="700" width="10" height="10"/>
        <Control type="PAGECONTROL" id="ID_GREETINGS" left="0" top="0"><Page id="hello"/></Control>
        <Control type="PAGECONTROL" id="ID_OVER_CREDITS" left="0" top="0"><Page id="over">
            <Control type="PAGECONTROL" id="ID_CREDITS" left="0" top="300"><Page id="lines">)" +
           lines + R"(</Page></Control></Page></Control></GameCompleteDialog>)";
}

TEST_F(ShopDialogs, WithoutDelaysEveryCrossStagePassesAtItsFirstTest)
{
    // A speed of -60 with the step of 1/60 s moves the credits page up 1 pixel per frame. Without
    // delay or cross time settings, each cross stage passes at its first update: one frame moves
    // from STAGE_DELAY to STAGE_FADE, and the next ends the crossing.
    auto dialog = std::make_shared<CGameCompleteDialog>(Node(GameCompleteLayout(
        R"(credits_speed="-60" credits_scroll_height="1000" credits_top_alpha_rect="0, 100, 1024, 100"
           credits_bottom_alpha_rect="0, 500, 1024, 100")")));
    dialog->OpenImmediately();
    EXPECT_EQ(dialog->GetOverCredits()->GetActivePage()->GetOpenState(), AWidget::CLOSED);
    Click(*dialog, "ID_OK");
    EXPECT_TRUE(dialog->IsCrossing());
    EXPECT_EQ(dialog->GetCrossStage(), CGameCompleteDialog::STAGE_DELAY);
    ASSERT_FALSE(particles_.made.empty());
    EXPECT_TRUE(particles_.made.back()->playing) << "the cross emitter plays";
    Click(*dialog, "ID_OK");
    EXPECT_EQ(dialog->GetResult(), 0) << "ignored while crossing";
    Frame(*dialog);
    EXPECT_EQ(dialog->GetCrossStage(), CGameCompleteDialog::STAGE_FADE);
    EXPECT_EQ(dialog->GetOverCredits()->GetActivePage()->GetOpenState(), AWidget::OPENED);
    Frame(*dialog);
    EXPECT_FALSE(dialog->IsCrossing());
    EXPECT_EQ(dialog->GetCrossFraction(), 0.0f) << "no fade without a cross time";
    EXPECT_EQ(dialog->GetGreetings()->GetActivePage()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(dialog->GetGreetings()->GetParent(), dialog.get()) << "attached again";
    const float top = dialog->GetCreditsPage()->GetTop();
    Frame(*dialog);
    EXPECT_FLOAT_EQ(dialog->GetCreditsPage()->GetTop(), top - 1.0f) << "the credits scroll from the next update";
    Click(*dialog, "ID_OK");
    EXPECT_EQ(dialog->GetResult(), CGameCompleteDialog::RESULT_OK);
}

TEST_F(ShopDialogs, CreditsFadeThroughTheBandsCloseOutsideThemAndLoop)
{
    auto dialog = std::make_shared<CGameCompleteDialog>(Node(GameCompleteLayout(
        R"(credits_speed="-60" credits_scroll_height="120" credits_top_alpha_rect="0, 100, 1024, 100"
           credits_bottom_alpha_rect="0, 500, 1024, 100")")));
    dialog->OpenImmediately();
    Click(*dialog, "ID_OK");
    // Two frames end the crossing, as the previous test shows.
    Frame(*dialog, 2);
    ASSERT_FALSE(dialog->IsCrossing());
    const CreditsScroller& scroller = dialog->GetScroller();
    ASSERT_EQ(scroller.GetItems().size(), 5u) << "the labels only";
    struct Case {
        float centre;
        int alpha;
    };
    // In the top band alpha rises from 0 at 100 to full at 200, so a centre of 150 gives 127 for
    // 127.5. The bottom band mirrors it, falling to 0 at 600, and centres outside both bands read
    // 0.
    const Case cases[] = {{90.0f, 0}, {100.0f, 0}, {150.0f, 127}, {200.0f, 255}, {350.0f, 255},
                          {500.0f, 255}, {550.0f, 127}, {600.0f, 0},  {610.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scroller.AlphaAt(c.centre, 255), c.alpha) << c.centre;
    const float start = dialog->GetCreditsPage()->GetTop();
    // At one pixel a frame, 119 frames take the page 119 pixels up.
    Frame(*dialog, 119);
    EXPECT_NEAR(dialog->GetCreditsPage()->GetTop(), start - 119.0f, 0.01f);
    // Two more frames pass the scroll height of 120 and the page starts over; the tolerance of
    // 1.01 lets it stand at its start or one pixel away from it.
    Frame(*dialog, 2);
    EXPECT_NEAR(dialog->GetCreditsPage()->GetTop(), start, 1.01f) << "after the scroll height it starts over";
}

TEST_F(ShopDialogs, BandsOfNoHeightAndTransparentItemsDivideByNothing)
{
    // The default bands are the zero rectangle; a scroll height of 0 starts over every frame.
    auto dialog = std::make_shared<CGameCompleteDialog>(Node(GameCompleteLayout(R"(credits_speed="-60")")));
    dialog->OpenImmediately();
    auto page = std::dynamic_pointer_cast<velmo::CGuiDialog>(dialog->GetCreditsPage());
    ASSERT_TRUE(page);
    velmo::LabelStyle clear;
    // A colour with alpha 0 over a shadow with alpha 0x80 makes line0 a transparent item.
    clear.color = 0x00FFFFFF;
    clear.shadow_color = 0x80000000;
    page->GetWidget<velmo::CGuiLabel>("line0")->GetLabel().SetStyle(clear);
    Click(*dialog, "ID_OK");
    Frame(*dialog, 5);
    // The crossing ends within 5 frames. With the scroll height at 0 the page goes back to its
    // start every frame, so another 5 frames leave the top where it was.
    const float top = dialog->GetCreditsPage()->GetTop();
    Frame(*dialog, 5);
    EXPECT_FLOAT_EQ(dialog->GetCreditsPage()->GetTop(), top) << "the credits stand at their start";

    CreditsScroller scroller;
    const velmo::core::rect2f flat(0.0f, 200.0f, 1024.0f, 200.0f);
    // A scroller of its own on the same page, with two flat bands, the top one at 200 and the
    // bottom one at 600; the last two arguments match the speed of -60 used above and a scroll
    // height of 1000.
    scroller.Start(page.get(), flat, velmo::core::rect2f(0.0f, 600.0f, 1024.0f, 600.0f), -60.0f, 1000.0f);
    struct Case {
        float centre;
        int alpha;
    };
    // A band of no height divides by nothing: alpha jumps from 0 above 200 to full at 200, stays
    // full through 600, and reads 0 from 601.
    const Case cases[] = {{199.0f, 0}, {200.0f, 255}, {450.0f, 255}, {600.0f, 255}, {601.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scroller.AlphaAt(c.centre, 200), c.alpha) << c.centre;
    ASSERT_EQ(scroller.GetItems().front().alpha, 0) << "line0 was built transparent";
    // After ten updates the label's shadow, which had alpha 0x80, is checked for alpha 0.
    for (int i = 0; i < 10; ++i)
        scroller.Update(step);
    auto& label = page->GetWidget<velmo::CGuiLabel>("line0")->GetLabel();
    EXPECT_EQ(label.GetDesc().style.shadow_color >> 24, 0u) << "a transparent item keeps no shadow";
}

} // namespace
