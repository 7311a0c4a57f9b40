// The shared dialogs on layouts written here, with the engine's controls,
// values and player record and scripted input, clocks, particles and media:
// the result of every button, the pause's menu caption by mode, the danger
// blink over time and its sound, the resources' display flags and blink, the
// arrow hint's placement, the help's page buttons, the epoch selector's modes
// and looks, the holder's hint dispatch and the developer resource key.
#include "controls/gui_area.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/common/trophy_room_dialog.h"
#include "scenes/game/level_clock.h"

#include "../../../engine/objects/text/text_fakes.h"
#include "../../game_dialogs_fixture.h"
#include "capture_log.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_check_box.h"
#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "systems/values.h"
#include "user/user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;

// Settings set the danger: it starts at 10 s left, ends at 2 s, and its blink shrinks from 1 s to
// 0.2 s, with the "tick" sound 50 ms after each restart. The resource blink has a period of 0.4 s
// and a count of 2. All Control elements follow Settings, because the blink test splices
// everything from the first "<Control" after Settings of its own. The four INDICATOR controls use
// the fixture's "res" kind and are bound to GV_RESOURCE_1 to 4.
const char* const top_panel_layout = R"(
<GameTopPanel id="top" left="0" top="0" width="1024" height="72">
    <Settings>
        <Danger start_time="10" end_time="2" start_period="1" end_period="0.2" delay_before_sound="0.05"
                sound="tick"/>
        <NoResourceBlink period="0.4" count="2"/>
        <TrophyButton glare_sound="glare"/>
    </Settings>
    <Control type="AREA" id="ID_BACK_IMG_GAME" left="0" top="0" width="1024" height="72"/>
    <Control type="AREA" id="ID_BACK_IMG_SHOP" left="0" top="0" width="1024" height="72"/>
    <Control type="IMAGE" id="ID_LIFE_DANGER" left="0" top="0"/>
    <Control type="EMITTER" id="ID_ADD_LIFE" emitter="life" left="50" top="30"/>
    <Control type="INDICATOR" id="ID_RESOURCE_1" kind="res" value="GV_RESOURCE_1" left="100" top="20"/>
    <Control type="INDICATOR" id="ID_RESOURCE_2" kind="res" value="GV_RESOURCE_2" left="200" top="20"/>
    <Control type="INDICATOR" id="ID_RESOURCE_3" kind="res" value="GV_RESOURCE_3" left="300" top="20"/>
    <Control type="INDICATOR" id="ID_RESOURCE_4" kind="res" value="GV_RESOURCE_4" left="400" top="20"/>
    <Control type="AREA" id="ID_MENU" left="800" top="10" width="100" height="40"/>
    <Control type="AREA" id="ID_SHOW_CITY" left="800" top="10" width="100" height="40"/>
    <Control type="AREA" id="ID_TROPHY_ROOM" left="700" top="10" width="50" height="50"/>
    <Control type="AREA" id="ID_TROPHY_ROOM_NA" left="700" top="10" width="50" height="50"/>
    <Control type="EMITTER" id="ID_TROPHY_ROOM_GLARE" emitter="glare" left="720" top="30"/>
</GameTopPanel>)";

// All the buttons share one rect, since the clicks go by id. ID_OTHER is a control the pause gives
// no meaning, so clicking it leaves the result at 0.
const char* const pause_layout = R"(
<PauseDialog id="pause">
    <Control type="AREA" id="ID_MENU" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_TOURNEY" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_BLITZ" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_HELP" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_RESTART" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_BACK" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>
</PauseDialog>)";

// A help of `pages` pages.
std::string HelpLayout(int pages)
{
    // Page ids run page_0 upwards inside ID_PAGES; for example, HelpLayout(3) gives page_0, page_1
    // and page_2. The page count is what the help's prev and next buttons are judged against.
    std::string xml = R"(<HelpDialog id="help"><Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">)";
    for (int i = 0; i < pages; ++i)
        xml += "<Page id='page_" + std::to_string(i) + "'/>";
    // The three buttons follow the page control, so they close the string that the loop has built.
    return xml + R"(</Control>
    <Control type="AREA" id="ID_PREV_PAGE" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_NEXT_PAGE" left="20" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_BACK" left="40" top="0" width="10" height="10"/>
</HelpDialog>)";
}

// Seven epochs with their five controls each; epoch 6 lacks its P control.
std::string EpochLayout()
{
    // The fire offsets are relative to the current epoch's controls. With epoch 3 at x 300 and top
    // 200, the left fire lands at (300 - 10, 200 + 100) = (290, 300) and the right one at x 300 +
    // 110 = 410, as the fires check expects.
    std::string xml = R"(<EpochSelectorDialog id="epochs">
    <Settings>
        <NewEpoch appear_emitter="appear" emitter_offset="5, 6" appear_sound="appear_sound"/>
        <CurEpoch fire_emitter="fire" left_fire_offset="-10, 100" right_fire_offset="110, 100"/>
    </Settings>
    <Control type="AREA" id="ID_BACK" left="0" top="600" width="10" height="10"/>
    <Control type="AREA" id="ID_PLAY" left="0" top="600" width="10" height="10"/>
    <Control type="AREA" id="ID_MENU" left="0" top="600" width="10" height="10"/>
    <Control type="AREA" id="ID_CONTINUE" left="0" top="600" width="10" height="10"/>)";
    // Epoch n sits at x = 100 * n, top 200, 90 by 90. Each epoch gets five controls: P, A and D
    // are read by Looks, B is the button and G the face that Usable checks.
    for (int n = 0; n < 7; ++n) {
        const std::string x = std::to_string(100 * n);
        for (const char* letter : {"P", "A", "D", "B", "G"}) {
            // With this gap, Looks finds nothing for epoch 6 when its P look would be due, and
            // shows '-' for it.
            if (n == 6 && std::string(letter) == "P")
                continue;
            xml += "<Control type='AREA' id='ID_EPOCH_" + std::to_string(n) + "_" + letter + "' left='" + x +
                   "' top='200' width='90' height='90'/>";
        }
    }
    // The epoch controls are appended after the four buttons, and the root element is then closed.
    return xml + "</EpochSelectorDialog>";
}

// This layout is reused under two more element names in SharedLayout, so the city and game-mode
// hints get three pages and an ID_OK button as well. ID_OK gives result 2.
const char* const info_hint_layout = R"(
<InfoHintDialog id="info">
    <Control type="PAGECONTROL" id="ID_HINTS" left="0" top="0"><Page id="a"/><Page id="b"/><Page id="c"/></Control>
    <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
</InfoHintDialog>)";

// The panel 400 x 176 at (312, 280); each anchor's corner is its arrow's tip.
const char* const arrow_hint_layout = R"(
<ArrowHintDialog id="arrow" left="0" top="0" width="1024" height="768">
    <Control type="AREA" id="ID_PANEL" left="312" top="280" width="400" height="176"/>
    <Control type="AREA" id="ID_ANCHOR_BL" left="352" top="512" width="40" height="56"/>
    <Control type="AREA" id="ID_ANCHOR_BR" left="672" top="512" width="40" height="56"/>
    <Control type="AREA" id="ID_ANCHOR_TL" left="352" top="224" width="40" height="56"/>
    <Control type="AREA" id="ID_ANCHOR_TR" left="672" top="224" width="40" height="56"/>
    <Control type="PAGECONTROL" id="ID_HINTS" left="312" top="280"><Page id="a"/><Page id="b"/></Control>
    <Control type="CHECKBOX" id="ID_SKIP" kind="box" left="330" top="400"/>
    <Control type="AREA" id="ID_CONTINUE" left="540" top="400" width="140" height="40"/>
</ArrowHintDialog>)";

// The fixture adds to the engine fixture a level-time value, counter and check-box kinds, a player
// record and particle settings, which the shared dialogs read from their layouts and from the
// record.
class SharedDialogs : public velmo::test::GameDialogsFixture {
protected:
    // The base fixture is set up first; everything below then fills in members and globals that it
    // provides.
    void SetUp() override
    {
        GameDialogsFixture::SetUp();
        // The value starts at 0. The danger check later looks it up by this name and rewrites it,
        // to change the time left that the panel reads again at each blink restart.
        velmo::engine_values->Create("GV_LEVEL_TIME_LEFT", velmo::core::param(0.0f));
        // Four looks of a counter, one a display-flag value.
        velmo::GuiIndicatorStates states(4);
        // Every state is marked defined; the checks later compare the current state against states
        // [0], [1] and [2] by index.
        for (auto& state : states)
            state.defined = true;
        // The layouts' INDICATOR controls with kind="res" take these four states.
        kinds_.indicators["res"] = states;
        // ID_SKIP in the arrow hint uses kind="box", which needs an entry here, even an empty one.
        kinds_.check_boxes["box"] = {};
        // The record is created per test and destroyed in TearDown. The counters, the trophy
        // button and the epoch selector all read it.
        user_record.Create();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
        // The values are keyed by the emitter names the layouts use: "fire" for the epoch fires,
        // "appear" for a new epoch, "life" for ID_ADD_LIFE and "glare" for the trophy glare.
        particles_.lives = {{"fire", 100.0f}, {"appear", 0.5f}, {"life", 1.0f}, {"glare", 1.0f}};
    }
    void TearDown() override
    {
        // The record is dropped before the base fixture tears down, in the reverse order of SetUp.
        user_record.Destroy();
        GameDialogsFixture::TearDown();
    }

    template <class Dialog>
    std::shared_ptr<Dialog> Make(const std::string& xml)
    {
        // Builds the dialog from the parsed layout, with nullptr as its second constructor
        // argument.
        return std::make_shared<Dialog>(Node(xml), nullptr);
    }
    // Runs 90 frames of 1/60 s, which is 1.5 s of updates and renders. That lets open and close
    // animations finish before a check asserts OPENED or CLOSED.
    static void Settle(AWidget& dialog)
    {
        for (int i = 0; i < 90; ++i) {
            dialog.Update(1.0f / 60.0f);
            dialog.Render();
        }
    }
};

// ---- results ---------------------------------------------------------------

TEST_F(SharedDialogs, EveryButtonGivesItsResult)
{
    // The top panel's constructor takes only the node, unlike the dialogs that Make builds.
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    auto pause = Make<CPauseDialog>(pause_layout);
    auto help = Make<CHelpDialog>(HelpLayout(3));
    help->OpenImmediately(); // its buttons exist while it shows
    auto epochs = Make<CEpochSelectorDialog>(EpochLayout());
    auto info = Make<CInfoHintDialog>(info_hint_layout);
    auto arrow = Make<CArrowHintDialog>(arrow_hint_layout);
    // Each case names a dialog, a control id and the result expected from clicking it. A result of
    // 0 means the click sets no result.
    struct Case {
        velmo::CGuiDialog* dialog;
        const char* id;
        int result;
    };
    // A result of 0 shows which controls are not result buttons. These are the unavailable trophy
    // room, the pause's ID_OTHER, the help's next page (it only turns the page), the selector's A
    // look and the arrow panel. Both B and G of an epoch give 5, the same result as ID_PLAY.
    const Case cases[] = {
        {top.get(), "ID_MENU", 4},           {top.get(), "ID_SHOW_CITY", 5},      {top.get(), "ID_TROPHY_ROOM", 6},
        {top.get(), "ID_TROPHY_ROOM_NA", 0}, {pause.get(), "ID_MENU", 4},         {pause.get(), "ID_TOURNEY", 5},
        {pause.get(), "ID_BLITZ", 6},        {pause.get(), "ID_HELP", 7},         {pause.get(), "ID_RESTART", 8},
        {pause.get(), "ID_BACK", 9},         {pause.get(), "ID_OTHER", 0},        {help.get(), "ID_BACK", 4},
        {help.get(), "ID_NEXT_PAGE", 0},     {epochs.get(), "ID_BACK", 4},        {epochs.get(), "ID_PLAY", 5},
        {epochs.get(), "ID_MENU", 6},        {epochs.get(), "ID_CONTINUE", 7},    {epochs.get(), "ID_EPOCH_3_B", 5},
        {epochs.get(), "ID_EPOCH_0_G", 5},   {epochs.get(), "ID_EPOCH_0_A", 0},   {info.get(), "ID_OK", 2},
        {arrow.get(), "ID_CONTINUE", 2},     {arrow.get(), "ID_PANEL", 0},
    };
    for (const Case& c : cases) {
        // The result is cleared before every click, so a result left by an earlier case on the
        // same dialog can't pass for this one.
        c.dialog->ClearResult();
        Click(*c.dialog, c.id);
        EXPECT_EQ(c.dialog->GetResult(), c.result) << "Verify " << c.dialog->GetId() << " " << c.id;
    }
}

TEST_F(SharedDialogs, EscapeLeavesThePauseAndTheSkipBoxAsksForNoMoreHints)
{
    auto pause = Make<CPauseDialog>(pause_layout);
    pause->OpenImmediately();
    // The key is pressed in the fixture's input, and one ProcessInput frame then reads it. The
    // open pause answers with RESULT_BACK, as its back button does.
    input_.PressKey(CPauseDialog::escape_key);
    pause->ProcessInput(1.0f / 60.0f);
    EXPECT_EQ(pause->GetResult(), CPauseDialog::RESULT_BACK);

    auto arrow = Make<CArrowHintDialog>(arrow_hint_layout);
    // Only the check box is ticked; the continue button gives RESULT_SKIP while the skip state
    // holds.
    arrow->GetWidget<velmo::CGuiCheckBox>("ID_SKIP")->SetChecked(true);
    for (int i = 0; i < 2; ++i) {
        arrow->ClearResult();
        Click(*arrow, "ID_CONTINUE");
        EXPECT_EQ(arrow->GetResult(), CArrowHintDialog::RESULT_SKIP) << "every time until reset";
    }
    // After ResetSkip, the same button gives RESULT_CONTINUE, even though nothing has unticked the
    // box.
    arrow->ResetSkip();
    Click(*arrow, "ID_CONTINUE");
    EXPECT_EQ(arrow->GetResult(), CArrowHintDialog::RESULT_CONTINUE);
}

TEST_F(SharedDialogs, ThePauseShowsTheButtonsOfTheMode)
{
    // One dialog serves every case, so each SetGameMode has to open and close the five buttons
    // again, whatever the mode before it left.
    auto pause = Make<CPauseDialog>(pause_layout);
    const char* const ids[] = {"ID_MENU", "ID_TOURNEY", "ID_BLITZ", "ID_HELP", "ID_RESTART"};
    struct Case {
        int mode;
        const char* shown; // one letter an id: o open, c closed
    };
    // Modes 0 and 5 leave the extras' buttons before them in place.
    const Case cases[] = {{GAME_MODE_ADVENTURE, "occoc"}, {GAME_MODE_TOURNEY, "cocco"}, {GAME_MODE_BLITZ, "ccoco"},
                          {GAME_MODE_EXTRAS, "occoc"},    {0, "occoc"},                {5, "occoc"}};
    for (const Case& c : cases) {
        pause->SetGameMode(c.mode);
        for (int i = 0; i < 5; ++i) {
            const bool open = pause->GetWidget(ids[i])->GetOpenState() == AWidget::OPENED;
            EXPECT_EQ(open, c.shown[i] == 'o') << "Verify mode " << c.mode << " " << ids[i];
        }
    }
}

// The menu button leads the adventure to the main menu and the extras back
// to the extras menu; the one pause serves every game and the shop, so its
// caption follows the mode each time, back and forth.  A mode outside
// adventure to extras, or a layout without the extras' caption, leaves it.
TEST_F(SharedDialogs, ThePauseMenuButtonNamesTheMenuItLeadsTo)
{
    // The fake locale resolves the two caption keys, so GetText returns readable strings.
    velmo::test::FakeLocale locale;
    locale.AddString("to_main", "Main menu");
    locale.AddString("to_extras", "Extras menu");
    // The "b" kind lets ID_MENU be a real button with a caption; the other controls stay plain
    // areas.
    kinds_.buttons["b"] = {};
    const std::string buttons = R"(
    <Control type="BUTTON" id="ID_MENU" kind="b" left="0" top="0" width="100" height="30">
        <Caption string="to_main"/>
    </Control>
    <Control type="AREA" id="ID_TOURNEY" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_BLITZ" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_HELP" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_RESTART" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_BACK" left="0" top="0" width="10" height="10"/>)";
    // Only this dialog names an extras caption in its Settings. "bare" has the same buttons
    // without it.
    auto pause = Make<CPauseDialog>(R"(<PauseDialog id="pause"><Settings extras_menu="to_extras"/>)" + buttons +
                                    "</PauseDialog>");
    auto bare = Make<CPauseDialog>(R"(<PauseDialog id="pause">)" + buttons + "</PauseDialog>");
    struct Case {
        CPauseDialog* dialog;
        int mode;
        const char* caption;
    };
    // The order goes adventure, extras, 5, adventure, extras, tourney, extras, blitz. Mode 5 right
    // after extras keeps "Extras menu", which shows that an out-of-range mode leaves the caption
    // as it was. Each return to extras must bring the extras caption back.
    const Case cases[] = {
        {pause.get(), GAME_MODE_ADVENTURE, "Main menu"}, {pause.get(), GAME_MODE_EXTRAS, "Extras menu"},
        {pause.get(), 5, "Extras menu"},                 {pause.get(), GAME_MODE_ADVENTURE, "Main menu"},
        {pause.get(), GAME_MODE_EXTRAS, "Extras menu"},  {pause.get(), GAME_MODE_TOURNEY, "Main menu"},
        {pause.get(), GAME_MODE_EXTRAS, "Extras menu"},  {pause.get(), GAME_MODE_BLITZ, "Main menu"},
        {bare.get(), GAME_MODE_EXTRAS, "Main menu"},
    };
    for (const Case& c : cases) {
        c.dialog->SetGameMode(c.mode);
        const auto caption = c.dialog->GetWidget<velmo::CGuiButton>("ID_MENU")->GetCaption();
        // A missing caption stops the check here rather than dereferencing null.
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->GetText(), c.caption) << "Verify mode " << c.mode;
    }
}

// ---- the danger ------------------------------------------------------------

TEST_F(SharedDialogs, TheDangerBlinkShrinksLinearlyBetweenItsTwoPeriods)
{
    // The period is in milliseconds. With start 10 s, end 2 s and periods 1 s to 0.2 s, 6 s left
    // is halfway, (10 - 6) / 8 = 0.5, so the period is 1000 - 0.5 * 800 = 600. Below 2 s it stays
    // at 200. A time factor of 2 stretches the window: 12 s left then gives the same 600 that 6 s
    // gives at factor 1.
    struct Case {
        float factor;
        const char* start_period;
        const char* end_period;
        float time_left;
        std::uint64_t period;
    };
    const Case cases[] = {
        {1.0f, "1", "0.2", 10.0f, 1000}, {1.0f, "1", "0.2", 6.0f, 600},  {1.0f, "1", "0.2", 2.0f, 200},
        {1.0f, "1", "0.2", 0.5f, 200},   {2.0f, "1", "0.2", 12.0f, 600}, {2.0f, "1", "0.2", 4.0f, 200},
        // A start period below the end one lengthens the blink instead of
        // wrapping round an unsigned difference.
        {1.0f, "0.2", "1", 6.0f, 600},   {1.0f, "0.2", "1", 10.0f, 200},
    };
    for (const Case& c : cases) {
        // Only the two periods vary here. The panel's controls come from the shared layout, cut at
        // its first "<Control", so this panel has no resource-blink or trophy settings.
        const std::string xml = std::string(R"(<GameTopPanel><Settings><Danger start_time="10" end_time="2" start_period=")") +
                                c.start_period + R"(" end_period=")" + c.end_period +
                                R"("/></Settings>)" + std::string(top_panel_layout).substr(
                                    std::string(top_panel_layout).find("<Control"));
        auto top = std::make_shared<CAdventureTopPanel>(Node(xml));
        // The factor is set before the time left, so the period computed by SetTimeLeft already
        // uses it.
        top->SetTimeFactor(c.factor);
        top->SetTimeLeft(c.time_left);
        EXPECT_TRUE(top->IsDangerOn());
        EXPECT_EQ(top->GetBlinkPeriod(), c.period)
            << "Verify " << c.start_period << " to " << c.end_period << " x" << c.factor << " at " << c.time_left;
    }
}

TEST_F(SharedDialogs, TheDangerStartsAtTheStartTimeAndIsRetimedEachPeriod)
{
    // At 10 s left the first period is 1000 ms; the timings below add up against that.
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    top->OpenImmediately();
    // At 10.5 s, half a second before the start time, the danger is still off.
    top->SetTimeLeft(10.5f);
    EXPECT_FALSE(top->IsDangerOn());
    top->SetTimeLeft(10.0f);
    ASSERT_TRUE(top->IsDangerOn()) << "at the start time itself";
    // This is the game value the panel reads again when a period ends, at each restart.
    velmo::CGameValue* left = velmo::engine_values->Find("GV_LEVEL_TIME_LEFT");

    // The tick plays 50 ms after each restart, once.
    level_time::advance(49);
    // Update gets 0 s here: the danger follows level_time, not the frame's time step, as the next
    // check shows with Update(1.0f).
    top->Update(0.0f);
    EXPECT_TRUE(media_.sounds.empty());
    level_time::advance(1);
    top->Update(0.0f);
    level_time::advance(100);
    // 100 ms further on there is still one sound, so each restart plays the tick only once.
    top->Update(0.0f);
    ASSERT_EQ(media_.sounds.size(), 1u);
    EXPECT_EQ(media_.sounds[0].alias, "tick");

    // A period on, the time left is read again: 6 s left blinks every 600 ms,
    // and the tick follows the restart.
    left->SetValue(6.0f);
    // 49 + 1 + 100 + 850 = 1000 ms, exactly one 1 s period. The restart reads the 6 s that was
    // just set and blinks every 600 ms.
    level_time::advance(850);
    top->Update(0.0f);
    EXPECT_EQ(top->GetBlinkPeriod(), 600u);
    level_time::advance(50);
    top->Update(0.0f);
    // 50 + 550 ms is the next 600 ms restart. It reads the 10 s set on the next line and turns the
    // danger off. Only the two ticks have played by then.
    level_time::advance(550);
    left->SetValue(10.0f);
    top->Update(0.0f);
    EXPECT_FALSE(top->IsDangerOn()) << "the re-check keeps it on only below the start time";
    EXPECT_EQ(media_.sounds.size(), 2u);
}

TEST_F(SharedDialogs, TheDangerStandsStillWithTheLevelClock)
{
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    top->OpenImmediately();
    top->SetTimeLeft(2.0f);
    // Ten updates of 1 s each pass no level time, so no period ends and no tick is due.
    for (int i = 0; i < 10; ++i)
        top->Update(1.0f);
    EXPECT_TRUE(media_.sounds.empty()) << "no level time passed";
    EXPECT_TRUE(top->IsDangerOn());
    // After StopDanger, a full second of level time still plays nothing.
    top->StopDanger();
    level_time::advance(1000);
    top->Update(0.0f);
    EXPECT_TRUE(media_.sounds.empty()) << "a stopped danger plays nothing";
}

// ---- resources ---------------------------------------------------------------

TEST_F(SharedDialogs, TheCountersTurnSmallTogetherAndShowTheirFlags)
{
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    CUser& user = *user_record;
    // 9999 and 10000 sit on either side of a threshold. The 10000 in the second counter alone is
    // enough to switch the three counters checked below to the small font together.
    user.AddValue(GV_RESOURCE_1, 9999);
    user.AddValue(GV_RESOURCE_2, 10000);
    ++loop_.frame;
    top->OpenImmediately();
    for (int variable : {GV_RESOURCE_1, GV_RESOURCE_2, GV_RESOURCE_3})
        EXPECT_EQ(user.GetValueFlags(variable), CAdventureTopPanel::FLAG_SMALL_FONT) << variable;
    // The score is outside the group, so its flags stay 0.
    EXPECT_EQ(user.GetValueFlags(GV_SCORE), 0) << "the score keeps its font";
    const auto indicator = top->GetWidget<velmo::CGuiIndicator>("ID_RESOURCE_3");
    EXPECT_EQ(indicator->GetCurrentState(), indicator->GetStates()[2]) << "the look of flag value 2";

    // Taking the second counter back to 9999 clears the flag on all three at the next Update, so
    // the flag holds only while some counter reaches 10000.
    user.AddValue(GV_RESOURCE_2, -1);
    top->Update(0.0f);
    for (int variable : {GV_RESOURCE_1, GV_RESOURCE_2, GV_RESOURCE_3})
        EXPECT_EQ(user.GetValueFlags(variable), 0) << variable;
}

TEST_F(SharedDialogs, LackingResourcesBlinkAndEndFlagged)
{
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    top->OpenImmediately();
    CUser& user = *user_record;
    // Counters 1 and 3 are marked lacking; counter 2 must stay unflagged throughout.
    top->StartResourceBlink({true, false, true, false});
    // Count 2, period 0.4 s: four steps of 200 ms, off and on.
    std::vector<int> seen;
    for (int step = 0; step < 6; ++step) {
        // The two flags are packed as tens and units. 11 means both counters are flagged 1, and 0
        // means both are clear.
        seen.push_back(user.GetValueFlags(GV_RESOURCE_1) * 10 + user.GetValueFlags(GV_RESOURCE_3));
        velmo::core::loop_time::advance(200);
        top->Update(0.0f);
    }
    // The blink alternates on and off every 200 ms. After its fourth step it ends on the flagged
    // state and stays there (11, 11), and IsBlinking turns false.
    EXPECT_EQ(seen, (std::vector<int>{11, 0, 11, 0, 11, 11}));
    EXPECT_FALSE(top->IsBlinking());
    EXPECT_EQ(user.GetValueFlags(GV_RESOURCE_2), 0);
    const auto indicator = top->GetWidget<velmo::CGuiIndicator>("ID_RESOURCE_1");
    // Only on a new frame number does the indicator take the look that matches its flag: state [1]
    // for the lacking flag.
    ++loop_.frame;
    top->Update(0.0f);
    EXPECT_EQ(indicator->GetCurrentState(), indicator->GetStates()[1]) << "the lacking look";
    // StopResourceBlink clears the lacking flag that the finished blink left set.
    top->StopResourceBlink();
    EXPECT_EQ(user.GetValueFlags(GV_RESOURCE_1), 0);
}

// The counters as the game draws them: four looks, each with its own winding
// number (10 a second at least, a change run in at most one second).
TEST_F(SharedDialogs, ALackingLookShowsThePlayersFiguresFromItsFirstFrame)
{
    // Each look winds its number at a speed of at least 10 and over a time of at most 1 s. A
    // change of 715 therefore runs in within the 120 frames (about 2 s) given below.
    velmo::GuiIndicatorStates states(4);
    for (auto& state : states) {
        state.defined = true;
        state.text.enabled = true;
        state.text.wind_speed = 10.0f;
        state.text.wind_time = 1.0f;
    }
    kinds_.indicators["res"] = states;
    // One frame number a frame, as the game's loop tells it, so that a
    // counter winds on from frame to frame.
    velmo::test::FrameLoop loop;
    // The global loop is pointed at a local FrameLoop, and the fixture's loop_ is restored at the
    // end.
    velmo::engine_loop = velmo::core::static_interface<velmo::ILoop>(&loop);
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    CUser& user = *user_record;
    const auto indicator = top->GetWidget<velmo::CGuiIndicator>("ID_RESOURCE_1");
    // One frame means a new frame number, 17 ms of loop time and a 1/60 s update. Counters only
    // advance their winding from frame to frame.
    const auto frame = [&] {
        ++loop.frame;
        velmo::core::loop_time::advance(17);
        top->Update(1.0f / 60.0f);
    };
    const auto shown = [&] { return indicator->GetCurrentState()->GetWinder()->GetShownNumber(); };
    // The value is set before the panel opens, so both looks start from 3836.
    user.AddValue(GV_RESOURCE_1, 3836);
    top->OpenImmediately();
    // Once lacking at 3,836: the lacking look last showed that figure.
    top->StartResourceBlink({true, false, false, false});
    // 120 frames of 17 ms is about 2 s, longer than the 2 x 0.4 s blink, so the blink is over
    // before the check.
    for (int i = 0; i < 120; ++i)
        frame();
    ASSERT_FALSE(top->IsBlinking());
    // The mouse leaves the price: the plain look again.
    top->StopResourceBlink();
    ASSERT_EQ(user.GetValueFlags(GV_RESOURCE_1) & CAdventureTopPanel::FLAG_LACKING, 0);
    // Earned since: the plain look runs up to 4,551 and rests there.
    user.AddValue(GV_RESOURCE_1, 715);
    for (int i = 0; i < 120; ++i)
        frame();
    ASSERT_EQ(shown(), 4551.0f);

    ASSERT_EQ(indicator->GetCurrentState(), indicator->GetStates()[0]);

    // A price tooltip opens: every frame of the blink shows 4,551.
    top->StartResourceBlink({true, false, false, false});
    bool lacking_seen = false;
    // In every frame the shown figure must be 4551, in the plain look and in the lacking one
    // alike. The lacking look must appear at least once.
    for (int i = 0; i < 120; ++i) {
        frame();
        lacking_seen = lacking_seen || indicator->GetCurrentState() == indicator->GetStates()[1];
        EXPECT_EQ(shown(), 4551.0f) << "frame " << i << (indicator->GetCurrentState() == indicator->GetStates()[1]
                                                             ? ", lacking look"
                                                             : ", plain look");
    }
    EXPECT_TRUE(lacking_seen);

    // A purchase mid-blink still winds down in whichever look is shown.
    top->StartResourceBlink({true, false, false, false});
    frame();
    // 4551 - 551 = 4000. Mid-blink, the shown number must only fall, frame by frame, and never
    // drop below 4000, ending exactly there.
    user.AddValue(GV_RESOURCE_1, -551);
    float last = shown();
    for (int i = 0; i < 120; ++i) {
        frame();
        EXPECT_LE(shown(), last) << "frame " << i;
        EXPECT_GE(shown(), 4000.0f) << "frame " << i;
        last = shown();
    }
    EXPECT_EQ(shown(), 4000.0f);
    // The fixture's loop is restored, so later tests don't use the local FrameLoop that dies at
    // this scope's end.
    velmo::engine_loop = velmo::core::static_interface<velmo::ILoop>(&loop_);
}

TEST_F(SharedDialogs, EventsLightTheTrophyButtonAndPlayTheLifeEffects)
{
    auto top = std::make_shared<CAdventureTopPanel>(Node(top_panel_layout));
    // Having a room available is not enough: the button stays disabled until the player owns a
    // trophy.
    top->SetTrophyRoomAvailable(true);
    EXPECT_FALSE(top->GetWidget("ID_TROPHY_ROOM")->IsEnabled());
    user_record->AddTrophy("FIRST_MATCH", {});
    // The trophy event enables the button and sets a glare pending. ShowTrophyRoomGlare then
    // consumes the pending glare and plays the "glare" sound.
    top->OnEvent(CAdventureTopPanel::EVENT_TROPHY, velmo::core::param(), velmo::core::param());
    EXPECT_TRUE(top->GetWidget("ID_TROPHY_ROOM")->IsEnabled()) << "even while the panel is closed";
    EXPECT_TRUE(top->IsGlarePending());
    top->ShowTrophyRoomGlare();
    EXPECT_FALSE(top->IsGlarePending());
    ASSERT_FALSE(media_.sounds.empty());
    EXPECT_EQ(media_.sounds.back().alias, "glare");

    // The number of particle systems made so far; the life events below must not add to it.
    const std::size_t made = particles_.made.size();
    // The lives event with parameter 2 opens ID_ADD_LIFE. The adventure-start event closes it
    // again.
    top->OnEvent(CAdventureTopPanel::EVENT_LIVES, velmo::core::param(2), velmo::core::param());
    EXPECT_NE(top->GetWidget("ID_ADD_LIFE")->GetOpenState(), AWidget::CLOSED) << "a life won shows";
    top->OnEvent(CAdventureTopPanel::EVENT_ADVENTURE_START, velmo::core::param(), velmo::core::param());
    EXPECT_EQ(top->GetWidget("ID_ADD_LIFE")->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(particles_.made.size(), made) << "the emitters play what they hold";

    // Without a trophy room the button stays off whatever the player owns.
    top->SetTrophyRoomAvailable(false);
    EXPECT_FALSE(top->GetWidget("ID_TROPHY_ROOM")->IsEnabled());
}

// ---- the arrow hint -----------------------------------------------------------

TEST_F(SharedDialogs, TheArrowHintTakesTheFirstAnchorThatKeepsItInside)
{
    // The anchors are tried in the order BL, BR, TL, TR. An anchor's tip is placed at the target's
    // left and top for lower anchors, and at its right and bottom for upper ones. The panel
    // follows the tip by the layout's offsets: 40 px left of the tip, with its top 232 px above a
    // lower tip or 56 px below an upper one.
    struct Case {
        const char* what;
        velmo::core::rect2f target;
        const char* anchor; // null: none, centred
    };
    // At x 40, BL puts the panel's left on 0, which is accepted. At x 664 its right is 664 - 40 +
    // 400 = 1024, which is refused, so BR is taken. Likewise, a target top of 232 gives a panel
    // top of 0, which is accepted, while 824 gives a bottom of 768, which is refused, so TL is
    // taken at 400 + 56 = 456.
    const Case cases[] = {
        {"low in the middle", {512, 600, 512, 640}, "ID_ANCHOR_BL"},
        {"the left arrow would push it off the right", {900, 600, 900, 640}, "ID_ANCHOR_BR"},
        {"too high for a lower arrow", {512, 100, 512, 140}, "ID_ANCHOR_TL"},
        {"high on the right", {900, 100, 900, 140}, "ID_ANCHOR_TR"},
        {"the left edge on 0 fits", {40, 600, 40, 640}, "ID_ANCHOR_BL"},
        {"the right edge on the width does not", {664, 600, 664, 640}, "ID_ANCHOR_BR"},
        {"the top edge on 0 fits", {512, 232, 512, 240}, "ID_ANCHOR_BL"},
        {"the bottom edge on the height does not", {512, 824, 512, 400}, "ID_ANCHOR_TL"},
        {"no room either way", {512, 100, 512, 700}, nullptr},
    };
    // The same order as the cases assume, so that exactly one anchor is expected open.
    const char* const anchors[] = {"ID_ANCHOR_BL", "ID_ANCHOR_BR", "ID_ANCHOR_TL", "ID_ANCHOR_TR"};
    for (const Case& c : cases) {
        // A fresh dialog for each case, so no arrow from an earlier placement is still open.
        auto arrow = Make<CArrowHintDialog>(arrow_hint_layout);
        arrow->PlacePanel(c.target);
        for (const char* id : anchors) {
            const auto anchor = arrow->GetWidget(id);
            const bool shown = anchor->GetOpenState() != AWidget::CLOSED;
            EXPECT_EQ(shown, c.anchor != nullptr && std::string(id) == c.anchor) << "Verify " << c.what << ": " << id;
            if (c.anchor != nullptr && std::string(id) == c.anchor) {
                // Character 10 is the letter after "ID_ANCHOR_". 'B' marks the lower anchors,
                // which take the target's left and top.
                const bool lower = id[10] == 'B';
                EXPECT_EQ(anchor->GetLeft(), lower ? c.target.left : c.target.right) << c.what;
                EXPECT_EQ(anchor->GetTop(), lower ? c.target.top : c.target.bottom) << c.what;
            }
        }
        if (c.anchor == nullptr) {
            const auto panel = arrow->GetWidget("ID_PANEL");
            // When no anchor fits, the panel's centre lands on (512, 384), the middle of the 1024
            // by 768 dialog.
            EXPECT_EQ(panel->GetLeft() + panel->GetWidth() / 2, 512.0f) << "centred";
            EXPECT_EQ(panel->GetTop() + panel->GetHeight() / 2, 384.0f) << "centred";
        }
    }
}

TEST_F(SharedDialogs, PlacingAgainClosesThePreviousArrow)
{
    auto arrow = Make<CArrowHintDialog>(arrow_hint_layout);
    arrow->OpenImmediately();
    arrow->PlacePanel({512, 600, 512, 640});
    // The anchors animate, so the checks wait for them to settle open or closed.
    Settle(*arrow);
    ASSERT_EQ(arrow->GetWidget("ID_ANCHOR_BL")->GetOpenState(), AWidget::OPENED);
    // A target at y 100 leaves no room above for BL's panel (100 - 232 < 0), so TL takes over and
    // the old BL arrow must close.
    arrow->PlacePanel({512, 100, 512, 140});
    Settle(*arrow);
    EXPECT_EQ(arrow->GetWidget("ID_ANCHOR_BL")->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(arrow->GetWidget("ID_ANCHOR_TL")->GetOpenState(), AWidget::OPENED);
}

// Arrows at the cells of a board laid out as the game's (eight rows and
// columns of 56 pixels at (440, 190)): the tip lies on the cell meant, the
// panel leaves that cell in sight, and of the sides where the panel fits it
// takes the one that hides fewer of the board's rows.
TEST_F(SharedDialogs, AnArrowAtACellPointsIntoItAndLeavesItInSight)
{
    const float side = 56.0f;
    // The board spans (440, 190) to (888, 638), 8 cells of 56 pixels each way.
    const velmo::core::rect2f board(440.0f, 190.0f, 440.0f + 8 * side, 190.0f + 8 * side);
    const char* const anchors[] = {"ID_ANCHOR_BL", "ID_ANCHOR_BR", "ID_ANCHOR_TL", "ID_ANCHOR_TR"};
    auto arrow = Make<CArrowHintDialog>(arrow_hint_layout);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            SCOPED_TRACE(testing::Message() << "cell " << column << ", " << row);
            const velmo::core::rect2f cell(board.left + column * side, board.top + row * side,
                                           board.left + (column + 1) * side, board.top + (row + 1) * side);
            const float centre = (cell.left + cell.right) / 2.0f;
            // The board's anchor of a cell: its centre line, top to bottom.
            const velmo::core::rect2f line(centre, cell.top, centre, cell.bottom);
            // The reach is a quarter of a cell, 14 px, which moves the target 14 px into the
            // cell's centre line at each end. The board is passed so the side can be chosen by how
            // much of it the panel hides.
            arrow->PlacePanel(ArrowTargetInside(line, {0.0f, 0.0f}, side / 4.0f), board);
            std::shared_ptr<AWidget> shown;
            // The last open anchor is kept; the checks need one to be open.
            for (const char* id : anchors)
                if (arrow->GetWidget(id)->GetOpenState() != AWidget::CLOSED)
                    shown = arrow->GetWidget(id);
            ASSERT_TRUE(shown) << "an arrow is shown";
            // The anchor's position is the arrow's tip.
            const float tip_x = shown->GetLeft(), tip_y = shown->GetTop();
            // The tip must lie more than 4 px inside the cell on every side.
            EXPECT_GT(tip_x, cell.left + 4.0f);
            EXPECT_LT(tip_x, cell.right - 4.0f);
            EXPECT_GT(tip_y, cell.top + 4.0f) << "the tip on the cell, not on its edge or above it";
            EXPECT_LT(tip_y, cell.bottom - 4.0f);
            const auto panel = arrow->GetWidget("ID_PANEL");
            const float left = panel->GetLeft(), top = panel->GetTop();
            const float right = left + panel->GetWidth(), bottom = top + panel->GetHeight();
            // No overlap means the panel lies wholly to the left, right, above or below the cell.
            EXPECT_TRUE(right <= cell.left || left >= cell.right || bottom <= cell.top || top >= cell.bottom)
                << "the panel covers the cell";
            const bool above = bottom <= cell.top;
            // The top row has no room above; in the middle rows the panel
            // stands where it hides less of the board: above for row 3 (its
            // rows 0 to 2), below for row 4 (rows 5 to 7).
            if (row == 0 || row == 4) {
                EXPECT_FALSE(above);
            }
            if (row == 3 || row == 7) {
                EXPECT_TRUE(above);
            }
        }
}

// A point (a button, the time bar) is only moved by the offset; a box is
// aimed into, never past its middle.
TEST_F(SharedDialogs, AnArrowTargetGoesIntoABoxByItsReach)
{
    // The offset (10, -5) shifts every case. A point (100, 200) goes to (110, 195). The box
    // 200..256 with reach 14 becomes 214 - 5 = 209 to 242 - 5 = 237. For 200..220, reach 14 would
    // cross the box, so both ends stop at the middle, 210 - 5 = 205. A reach of -3 acts as 0: 195
    // to 251.
    const struct {
        velmo::core::rect2f anchor;
        float reach;
        velmo::core::rect2f target;
    } cases[] = {
        {{100, 200, 100, 200}, 14, {110, 195, 110, 195}},
        {{100, 200, 100, 256}, 14, {110, 209, 110, 237}},
        {{100, 200, 100, 312}, 14, {110, 209, 110, 293}},
        {{100, 200, 100, 220}, 14, {110, 205, 110, 205}},
        {{100, 200, 100, 256}, -3, {110, 195, 110, 251}},
    };
    for (const auto& c : cases) {
        // The same offset is used in every case, so only the box and the reach change the result.
        const velmo::core::rect2f got = ArrowTargetInside(c.anchor, {10.0f, -5.0f}, c.reach);
        EXPECT_EQ(got.left, c.target.left);
        EXPECT_EQ(got.top, c.target.top) << c.anchor.bottom << " " << c.reach;
        EXPECT_EQ(got.right, c.target.right);
        EXPECT_EQ(got.bottom, c.target.bottom) << c.anchor.bottom << " " << c.reach;
    }
}

// ---- help ----------------------------------------------------------------------

TEST_F(SharedDialogs, TheHelpPageButtonsAreOffAtTheEnds)
{
    struct Case {
        int pages;
        int clicks_next;
        unsigned long page;
        bool prev;
        bool next;
    };
    // Next is clicked only while enabled, so 6 clicks on 5 pages stop at the last page, index 4.
    // With one page both buttons are off.
    const Case cases[] = {{5, 0, 0, false, true}, {5, 2, 2, true, true}, {5, 4, 4, true, false},
                          {5, 6, 4, true, false}, {1, 0, 0, false, false}, {2, 0, 0, false, true},
                          {2, 1, 1, true, false}};
    for (const Case& c : cases) {
        auto help = Make<CHelpDialog>(HelpLayout(c.pages));
        help->OpenImmediately();
        // The guard stops clicking once next is disabled at the last page, which is why the
        // 6-click case still ends on page 4.
        for (int i = 0; i < c.clicks_next; ++i)
            if (help->GetWidget("ID_NEXT_PAGE")->IsEnabled())
                Click(*help, "ID_NEXT_PAGE");
        const auto pages = help->GetWidget<velmo::CGuiPageControl>("ID_PAGES");
        EXPECT_EQ(pages->GetActiveIndex(), c.page) << c.pages << " pages, " << c.clicks_next << " clicks";
        EXPECT_EQ(help->GetWidget("ID_PREV_PAGE")->IsEnabled(), c.prev) << c.pages << " / " << c.clicks_next;
        EXPECT_EQ(help->GetWidget("ID_NEXT_PAGE")->IsEnabled(), c.next) << c.pages << " / " << c.clicks_next;
    }
}

TEST_F(SharedDialogs, TheHelpOpensOnItsFirstPage)
{
    auto help = Make<CHelpDialog>(HelpLayout(5));
    help->OpenImmediately();
    for (int i = 0; i < 3; ++i)
        Click(*help, "ID_NEXT_PAGE");
    // After three next clicks on five pages the help shows index 3. Back gives RESULT_BACK without
    // moving the page.
    Click(*help, "ID_BACK");
    const auto pages = help->GetWidget<velmo::CGuiPageControl>("ID_PAGES");
    EXPECT_EQ(pages->GetActiveIndex(), 3u) << "back leaves the page";
    EXPECT_EQ(help->GetResult(), CHelpDialog::RESULT_BACK);
    help->CloseImmediately();
    // Closing at once drops the page control, so FindWidget returns null instead of failing as
    // GetWidget would.
    EXPECT_FALSE(help->FindWidget("ID_PAGES")) << "a closed help holds no page";
    // Reopening builds the controls again, on page 0 with previous disabled.
    help->OpenImmediately();
    EXPECT_EQ(help->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->GetActiveIndex(), 0u);
    EXPECT_FALSE(help->GetWidget("ID_PREV_PAGE")->IsEnabled());
}

// The pages' pictures are held only while the help shows: its controls are
// built as it opens, animated or at once, and dropped once it has closed,
// however it closes.
TEST_F(SharedDialogs, TheHelpHoldsItsControlsOnlyWhileItShows)
{
    auto help = Make<CHelpDialog>(HelpLayout(2));
    EXPECT_FALSE(help->IsLoaded()) << "built closed, without controls";
    EXPECT_FALSE(help->FindWidget("ID_PAGES"));
    // An animated Open has to build and set up the controls at once, since next is already enabled
    // before any frame runs.
    help->Open();
    EXPECT_TRUE(help->GetWidget("ID_NEXT_PAGE")->IsEnabled()) << "built and set up as it opens";
    Settle(*help);
    ASSERT_EQ(help->GetOpenState(), AWidget::OPENED);
    help->Close();
    Settle(*help);
    ASSERT_EQ(help->GetOpenState(), AWidget::CLOSED);
    // After an animated Close, the controls are dropped only once it has settled closed.
    EXPECT_FALSE(help->IsLoaded()) << "dropped after its closing";
    help->OpenImmediately();
    EXPECT_TRUE(help->IsLoaded());
    help->CloseImmediately();
    EXPECT_FALSE(help->IsLoaded()) << "dropped at once";
}

// ---- the epoch selector ------------------------------------------------------------

// One letter an epoch: which of its P, A, D controls stands open ('-' none).
std::string Looks(CEpochSelectorDialog& epochs)
{
    // If more than one of P, A and D stood open, the later letter would win. A missing control, as
    // P is for epoch 6, is skipped through FindWidget's null.
    std::string looks;
    for (int n = 0; n < 7; ++n) {
        char look = '-';
        for (char letter : {'P', 'A', 'D'}) {
            const auto control = epochs.FindWidget(CEpochSelectorDialog::EpochControlId(n, letter));
            if (control && control->GetOpenState() != AWidget::CLOSED)
                look = letter;
        }
        looks += look;
    }
    return looks;
}

// 'U' means the button is enabled and the face open; '.' means both are off. '?' marks a half
// state, which makes any mismatch show in the compared string. GetWidget is used because B and G
// exist for all seven epochs.
std::string Usable(CEpochSelectorDialog& epochs)
{
    std::string usable;
    for (int n = 0; n < 7; ++n) {
        // B is judged by whether it is enabled; G, on the next line, by whether it stands fully
        // OPENED.
        const bool button = epochs.GetWidget(CEpochSelectorDialog::EpochControlId(n, 'B'))->IsEnabled();
        const bool face = epochs.GetWidget(CEpochSelectorDialog::EpochControlId(n, 'G'))->GetOpenState() ==
                          AWidget::OPENED;
        usable += button && face ? 'U' : (!button && !face ? '.' : '?');
    }
    return usable;
}

TEST_F(SharedDialogs, TheEpochSelectorShowsEachEpochByItsState)
{
    // The epoch comes from the record's _i_epoch. Earlier epochs show P, the current one A, and
    // later ones D. Only the current epoch is usable, and the fires stand beside it.
    struct Case {
        std::uint64_t epoch;
        const char* looks;
        const char* usable;
        bool fires;
    };
    const Case cases[] = {
        {0, "ADDDDDD", "U......", true},
        {2, "PPADDDD", "..U....", true},
        {6, "PPPPPPA", "......U", true},  // epoch 6 has no P control: skipped
        {7, "PPPPPP-", ".......", false}, // outside 0 to 6: nothing selected
        {40, "PPPPPP-", ".......", false},
    };
    for (const Case& c : cases) {
        user_record->_i_epoch = c.epoch;
        // Each case gets a fresh dialog, built after the record's epoch is set.
        auto epochs = Make<CEpochSelectorDialog>(EpochLayout());
        // MODE_SHOW never holds an appear effect: HasAppearEmitter stays false in every case.
        epochs->SetMode(CEpochSelectorDialog::MODE_SHOW);
        epochs->Open();
        Settle(*epochs);
        EXPECT_EQ(Looks(*epochs), c.looks) << "Verify epoch " << c.epoch;
        EXPECT_EQ(Usable(*epochs), c.usable) << "Verify epoch " << c.epoch;
        EXPECT_EQ(epochs->HasFires(), c.fires) << "Verify epoch " << c.epoch;
        EXPECT_FALSE(epochs->HasAppearEmitter());
    }
}

TEST_F(SharedDialogs, ANewEpochAppearsBeforeItCanBeChosen)
{
    user_record->_i_epoch = 2;
    // Both modes hold the new epoch back until the owner calls StartAppear. They differ in the
    // button they show: PLAY in the first show, CONTINUE after a completion.
    for (int mode : {CEpochSelectorDialog::MODE_FIRST_SHOW, CEpochSelectorDialog::MODE_COMPLETED}) {
        auto epochs = Make<CEpochSelectorDialog>(EpochLayout());
        epochs->SetMode(mode);
        epochs->Open();
        Settle(*epochs);
        EXPECT_EQ(Usable(*epochs), ".......") << "mode " << mode << ": not before the appear effect";
        EXPECT_FALSE(epochs->HasFires());
        const bool from_menu = mode == CEpochSelectorDialog::MODE_FIRST_SHOW;
        EXPECT_EQ(epochs->GetWidget("ID_PLAY")->GetOpenState() == AWidget::OPENED, from_menu);
        EXPECT_EQ(epochs->GetWidget("ID_CONTINUE")->GetOpenState() == AWidget::OPENED, !from_menu);
        // Never without the owner's start.
        for (int i = 0; i < 120; ++i)
            epochs->Update(1.0f / 60.0f);
        EXPECT_EQ(Usable(*epochs), ".......");
        epochs->StartAppear();
        // One update after StartAppear plays "appear_sound" on a channel, which the last checks
        // look at again.
        epochs->Update(1.0f / 60.0f);
        ASSERT_FALSE(media_.channels.empty());
        EXPECT_EQ(media_.sounds.back().alias, "appear_sound");
        // One more second of updates is enough for epoch 2 to become usable and for its fires to
        // show.
        for (int i = 0; i < 60; ++i)
            epochs->Update(1.0f / 60.0f);
        EXPECT_EQ(Usable(*epochs), "..U....") << "mode " << mode;
        EXPECT_TRUE(epochs->HasFires());
        // Choosing the epoch by its face gives PLAY or CONTINUE depending on the mode, and slides
        // the appear sound's channel to volume 0 over 0.5 s.
        Click(*epochs, "ID_EPOCH_2_G");
        EXPECT_EQ(epochs->GetResult(), from_menu ? CEpochSelectorDialog::RESULT_PLAY
                                                 : CEpochSelectorDialog::RESULT_CONTINUE);
        ASSERT_FALSE(media_.channels.back()->slides.empty()) << "a choice fades the appear sound";
        EXPECT_EQ(media_.channels.back()->slides[0].volume, 0);
        EXPECT_EQ(media_.channels.back()->slides[0].seconds, 0.5f);
    }
}

TEST_F(SharedDialogs, TheFiresStandBesideTheCurrentEpoch)
{
    user_record->_i_epoch = 3;
    // The fires are made while the dialog is built, with no Open, so the last two particle systems
    // made are the left and the right fire.
    auto epochs = Make<CEpochSelectorDialog>(EpochLayout());
    ASSERT_GE(particles_.made.size(), 2u);
    const auto& left = particles_.made[particles_.made.size() - 2];
    const auto& right = particles_.made.back();
    EXPECT_EQ(left->name, "fire");
    // Epoch 3 sits at x 300, top 200: 300 - 10 = 290 and 200 + 100 = 300 for the left fire, and
    // 300 + 110 = 410 for the right.
    EXPECT_EQ(left->position.x, 290.0f);
    EXPECT_EQ(left->position.y, 300.0f);
    EXPECT_EQ(right->position.x, 410.0f);
}

// ---- the holder and the developer key ----------------------------------------------

TEST_F(SharedDialogs, TheHolderDispatchesHintsByType)
{
    CCommonDialogs holder;
    // Pass 3 is neither of the named passes, so the holder loads nothing, logs no error and has no
    // top panel.
    holder.Load(3);
    EXPECT_EQ(log_.GetCount(velmo::ILog::kind_error), 0u) << "pass 3 reads nothing";
    EXPECT_FALSE(holder.GetTopPanel());
    // Types 0 and 5 are unknown hint types: each returns null and logs the message.
    for (int type : {0, 5}) {
        log_.Clear();
        EXPECT_FALSE(holder.GetHintDialog(static_cast<HintType>(type), 1, {}));
        EXPECT_TRUE(log_.Contains("Unknown hint type encountered.")) << type;
    }
    holder.SetScene(nullptr);
    EXPECT_EQ(holder.GetScene(), nullptr);
}

// The shared layout from this test's dialogs, under their element names.
std::string Rename(std::string xml, const std::string& from, const std::string& to)
{
    // Only the first opening tag and the first closing tag of `from` are renamed; "<" + from can't
    // match the closing tag because of its '/'. The offset of tag.size() keeps the brackets and
    // changes only the name.
    for (const std::string tag : {"<", "</"}) {
        const auto at = xml.find(tag + from);
        if (at != std::string::npos)
            xml.replace(at + tag.size(), from.size(), to);
    }
    return xml;
}

std::string SharedLayout()
{
    // All the dialogs sit under one <Dialogs> root. The info hint appears three times under three
    // element names, all with id "info", which is why "info" shows up three times among a scene's
    // children.
    return "<Dialogs>" + std::string(top_panel_layout) + pause_layout + HelpLayout(2) + EpochLayout() +
           info_hint_layout + Rename(info_hint_layout, "InfoHintDialog", "CityHintDialog") +
           Rename(info_hint_layout, "InfoHintDialog", "GameModeHintDialog") + arrow_hint_layout + "</Dialogs>";
}

// The least trophy room: no trophies, submission off.
const char* const trophy_room_layout = R"(
<Dialogs>
    <TrophyRoomDialog id="room">
        <Control type="EMITTER" id="STATUS_EMITTER" emitter="glare"/>
        <Control type="PAGECONTROL" id="ID_BUTTONS"><Page id="NOT_SEND_TROPHIES"/><Page id="SEND_TROPHIES"/></Control>
    </TrophyRoomDialog>
    <TrophyHintDialog><Control type="PAGECONTROL" id="ID_PAGES"><Page id="none"/></Control></TrophyHintDialog>
</Dialogs>)";

// A minimal container that starts OPENED, updates and renders nothing, and only receives the
// dialogs the holder moves into it.
class Scene final : public velmo::AWidgetContainer {
public:
    Scene() : AWidgetContainer(velmo::KEYBOARD_KEYS, velmo::MOUSE_TAKES, OPENED) {}

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

TEST_F(SharedDialogs, TheHolderBuildsByPassAndMovesTheDialogsBetweenScenes)
{
    // The holder reads its dialogs from this file, and the trophy room from a file of its own.
    velmo::test::write_bytes(CCommonDialogs::layout_file, velmo::test::to_bytes(SharedLayout()));
    velmo::test::write_bytes(CTrophyRoomDialog::layout_file, velmo::test::to_bytes(trophy_room_layout));
    CCommonDialogs holder;
    // The first pass builds the panel, pause, help and epoch selector. The second builds the hints
    // and the trophy room.
    holder.Load(CCommonDialogs::PASS_FIRST);
    EXPECT_TRUE(holder.GetTopPanel() && holder.GetPauseDialog() && holder.GetHelpDialog() &&
                holder.GetEpochSelector());
    EXPECT_FALSE(holder.GetInfoHint() || holder.GetArrowHint() || holder.GetTrophyRoom())
        << "pass 2 builds the hints and the trophy room";
    EXPECT_FALSE(holder.GetTopPanel()->GetWidget("ID_TROPHY_ROOM")->IsEnabled());
    // The trophy button is judged again on each second pass. It stays off until the record owns a
    // trophy and that pass runs again.
    holder.Load(CCommonDialogs::PASS_SECOND);
    EXPECT_TRUE(holder.GetInfoHint() && holder.GetCityHint() && holder.GetGameModeHint() && holder.GetArrowHint());
    EXPECT_TRUE(std::dynamic_pointer_cast<CTrophyRoomDialog>(holder.GetTrophyRoom())) << "from its own layout";
    EXPECT_FALSE(holder.GetTopPanel()->GetWidget("ID_TROPHY_ROOM")->IsEnabled()) << "the player owns no trophy";
    user_record->AddTrophy("FIRST", TrophyData{5, 0});
    holder.Load(CCommonDialogs::PASS_SECOND);
    EXPECT_TRUE(holder.GetTopPanel()->GetWidget("ID_TROPHY_ROOM")->IsEnabled())
        << "a room to go to and a trophy to see";

    Scene menu, game;
    // The holder adds its dialogs in a fixed order: top, room, pause, help, epochs, the three
    // info-based hints, then the arrow, 9 in all.
    holder.SetScene(&menu);
    std::vector<std::string> order;
    for (const auto& child : menu.GetWidgets())
        order.push_back(child->GetId());
    // The pages of the help and of the hints stand beside their dialogs'
    // page controls inside the dialogs, not in the scene.
    EXPECT_EQ(order,
              (std::vector<std::string>{"top", "room", "pause", "help", "epochs", "info", "info", "info", "arrow"}));
    holder.GetPauseDialog()->OpenImmediately();
    // Moving takes every dialog out of the old scene into the new one, without closing the open
    // pause.
    holder.SetScene(&game);
    EXPECT_TRUE(menu.GetWidgets().empty());
    EXPECT_EQ(game.GetWidgets().size(), 9u);
    EXPECT_EQ(holder.GetPauseDialog()->GetOpenState(), AWidget::OPENED) << "moving keeps the open state";
    holder.SetScene(nullptr);
    EXPECT_TRUE(game.GetWidgets().empty());
    EXPECT_EQ(holder.GetScene(), nullptr);

    // The arrow is placed before it is returned. For the target (512, 600), BL fits, so that
    // anchor's left is 512.
    const auto arrow = holder.GetHintDialog(HINT_ARROW, 1, {512, 600, 512, 640});
    ASSERT_EQ(arrow, holder.GetArrowHint());
    EXPECT_EQ(arrow->GetWidget("ID_ANCHOR_BL")->GetLeft(), 512.0f) << "placed before it is returned";
    // The number passed with HINT_CITY selects the hint page: 2 shows index 2.
    EXPECT_EQ(holder.GetHintDialog(HINT_CITY, 2, {}), holder.GetCityHint());
    EXPECT_EQ(holder.GetCityHint()->GetWidget<velmo::CGuiPageControl>("ID_HINTS")->GetActiveIndex(), 2u);
    holder.CloseAllImmediately();
    EXPECT_EQ(holder.GetPauseDialog()->GetOpenState(), AWidget::CLOSED);
}

TEST_F(SharedDialogs, TheDeveloperKeyAddsResourcesOncePerPress)
{
    CUser& user = *user_record;
    // With no key pressed, nothing is added and the call returns false.
    EXPECT_FALSE(CheatAddResources());
    EXPECT_EQ(user.GetValue(GV_RESOURCE_1), 0);
    // With this key down, the call returns true and adds 5000 to the three resources and the
    // score. The lives are left at 0.
    input_.PressKey(11);
    EXPECT_TRUE(CheatAddResources());
    for (int variable : {GV_RESOURCE_1, GV_RESOURCE_2, GV_RESOURCE_3, GV_SCORE})
        EXPECT_EQ(user.GetValue(variable), 5000) << variable;
    EXPECT_EQ(user.GetValue(GV_LIVES), 0);
}

} // namespace
