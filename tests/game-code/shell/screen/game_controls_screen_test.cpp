// The game's own controls and a fireworks salute on screen, from the built
// package, the way a player meets them: a trophy room of sorts with an
// earned cup, one not yet earned and one earned before the player's eyes, a
// beam between them, a clock that winds down, a bar whose bubbles rise with
// its fill and an invisible area that answers a click; then rockets over it
// all.  The mouse is warped over the window while the real loop runs input,
// update and drawing; the frames are checked and written to screenshots/.
// Runs under Xvfb.
#include "../../game_screen_fixture.h"

#include "controls/fireworks.h"
#include "controls/gui_area.h"
#include "controls/gui_beam.h"
#include "controls/gui_progress_emitter.h"
#include "controls/gui_time_winder.h"
#include "controls/gui_trophy.h"
#include "controls/screen_fader.h"
#include "core/handles.h"
#include "engine/engine.h"
#include "frame_capture.h"
#include "scripted_dialog.h"
#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "kernel/input.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "os/services.h"
#include "resources/locale_cache.h"
#include "scenes/common/more_games_dialog.h"
#include "systems/controls.h"
#include "systems/loop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// The script is written out and loaded through the locale cache before the layout is parsed, so
// the title's and the clock's aliases resolve; with the clock at 65 seconds, its "%s" becomes
// "1:05", the text checked after the run.
const char* const strings = R"(<?xml version="1.0" encoding="utf-8"?>
<ResourceScript><Locale language="en"><Strings>
    <String alias="test_clock">Time left %s</String>
    <String alias="test_room">Trophies</String>
</Strings></Locale></ResourceScript>)";

// Three cups on a shelf, beams between them, the clock, the bar with its
// bubbles and a door that takes clicks; the fireworks aim above the cups.
const char* const layout = R"(
<Dialog id="room" left="0" top="0" width="1024" height="768">
    <Control type="PANEL" id="frame" kind="0" left="32" top="24" width="960" height="720"/>
    <Control type="LABEL" id="title" string="test_room" style="title" left="512" top="76"/>
    <Control type="BEAM" id="beam_1" sprite="trophy_beam" left="232" top="432">
        <Appear emitter="sparkles" time="1.2" start_pos="232, 440" end_pos="392, 440"/>
    </Control>
    <Control type="BEAM" id="beam_2" sprite="trophy_beam" left="488" top="432">
        <Appear emitter="sparkles" time="1.2" start_pos="488, 440" end_pos="648, 440"/>
    </Control>
    <Control type="TROPHY" id="won" left="136" top="392" hint_offset="100, 0">
        <Sprites enabled="trophy_cup" disabled="trophy_cup_off" hover_enabled="trophy_cup_glow"
                 hover_disabled="trophy_cup_off_glow"/>
    </Control>
    <Control type="TROPHY" id="earning" left="392" top="392">
        <Sprites enabled="trophy_cup" disabled="trophy_cup_off" hover_enabled="trophy_cup_glow"
                 hover_disabled="trophy_cup_off_glow"/>
        <Appear emitter="trophy_sparks" sound="trophy_won" offset="48, 40" disabled_disappear_time="0.6"
                enabled_delay="0.3" enabled_appear_time="0.8"/>
    </Control>
    <Control type="TROPHY" id="locked" left="648" top="392">
        <Sprites enabled="trophy_cup" disabled="trophy_cup_off" hover_enabled="trophy_cup_glow"
                 hover_disabled="trophy_cup_off_glow"/>
    </Control>
    <Control type="TIMEWINDER" id="clock" string="test_clock" style="large" wind_speed="40" wind_max_time="1"
             left="136" top="560"/>
    <Control type="PANEL" id="bar_well" kind="well" left="840" top="396" width="28" height="168"/>
    <Control type="PROGRESSBAR" id="bar" kind="vertical" left="844" top="400"/>
    <Control type="PROGRESSEMITTER" id="bubbles" emitter="sparkles" left="844" top="400" width="20" height="160"
             progress_bar_id="bar"/>
    <Control type="AREA" id="door" left="440" top="620" width="140" height="60"/>
</Dialog>)";

// The three Firework entries are the three descs asserted after construction; the sky box checked
// later, x 100 to 760 and y 60 to 260, surrounds the dest_rect figures, and the wait for bursts
// needs at least four of the six rockets exploding at once.
const char* const salute = R"(
<Fireworks dest_rect="160, 120, 700, 200" fireworks_count="6" max_delay="1.2" start_offset="10, 10">
    <Firework alias="gold" emitter="rocket_gold" expl_alias="burst_gold" flight_sound="rocket_flight"
              explosion_sound="rocket_burst" flight_time="1.1"/>
    <Firework alias="ruby" emitter="rocket_ruby" expl_alias="burst_ruby" flight_sound="rocket_flight"
              explosion_sound="rocket_burst" flight_time="1.3"/>
    <Firework alias="teal" emitter="rocket_teal" expl_alias="burst_teal" flight_sound="rocket_flight"
              explosion_sound="rocket_burst" flight_time="1.2"/>
</Fireworks>)";



// Gold pixels: what an earned cup and a gold rocket show.
int GoldIn(const Frame& frame, const Box& box)
{
    // Channel 0 must exceed channel 2 by more than 60 besides passing the three thresholds; for
    // example (200, 150, 130) counts, while (190, 150, 135) passes the thresholds but fails 190 >
    // 195 and is rejected.
    return CountIn(frame, box, [&frame](int x, int y) {
        const std::uint8_t* p = frame.At(x, y);
        return p[0] > 180 && p[1] > 120 && p[2] < 140 && p[0] > p[2] + 60;
    });
}

// Bright pixels: sparks and bursts against the dark frame.
int BrightIn(const Frame& frame, const Box& box)
{
    return CountIn(frame, box, [&frame](int x, int y) {
        const std::uint8_t* p = frame.At(x, y);
        // A sum above 560 needs all three channels near their top; (200, 190, 180) sums to 570 and
        // counts, while (255, 255, 40) sums to 550 and does not.
        return p[0] + p[1] + p[2] > 560;
    });
}

// Keeps every enter, leave and click as one "verb id" string, in arrival order; the test compares
// the whole list at the end, so any extra hover event on another control fails it.
class Clicks final : public IGuiEventReceiver {
public:
    void OnControlMouseEnter(CGuiControl* c) override { heard.push_back("enter " + c->GetId()); }
    void OnControlMouseLeave(CGuiControl* c) override { heard.push_back("leave " + c->GetId()); }
    void OnControlClick(CGuiControl* c) override { heard.push_back("click " + c->GetId()); }
    std::vector<std::string> heard;
};

// Takes the addresses the game hands to the system, opening none.
class RecordingOpener final : public IOsRun {
public:
    // Records the URL and reports success so the dialog carries on as if the link had opened;
    // nothing leaves the process.
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    bool ShowInFileViewer(const char*) override { return false; }
    std::vector<std::string> opened;
};

using GameControlsScreen = GameScreenFixture;

// The ScriptedDialog calls only queue steps: the Frames are filled while engine_loop->Run plays
// the script, so every save and check comes after the whole scene has run.
TEST_F(GameControlsScreen, ACupIsEarnedTheMouseLightsOneAndRocketsBurstOverThem)
{
    CreateEngine(description_, nullptr);
    // Registration comes after the engine exists and before the dialog is built, so the TROPHY,
    // BEAM, TIMEWINDER, PROGRESSEMITTER and AREA entries of the layout can be created.
    RegisterGameControls(*engine_controls);
    // The texts lie beside the program, where the engine reads loose files.
    const std::filesystem::path texts =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "game_controls_strings.xml";
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadScript reads it.
    std::ofstream(texts) << strings;
    // A zero return counts as a failed load and stops the test before any label looks up the
    // aliases.
    ASSERT_NE(rm_locale_cache->LoadScript(texts.c_str()), 0ul);
    // These hover times are class-wide statics; they are set back to zero after the block so the
    // value does not leak into later tests in the process.
    CGuiTrophy::HoverEnterTime = 0.25f;
    CGuiTrophy::HoverLeaveTime = 0.5f;
    {
        CXmlFile document(layout, true);
        CXmlFile fireworks_document(salute, true);
        Clicks clicks;
        auto dialog = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), &clicks, AWidget::OPENED);
        const auto won = dialog->GetWidget<CGuiTrophy>("won");
        const auto earning = dialog->GetWidget<CGuiTrophy>("earning");
        const auto locked = dialog->GetWidget<CGuiTrophy>("locked");
        const auto beam_1 = dialog->GetWidget<CGuiBeam>("beam_1");
        const auto beam_2 = dialog->GetWidget<CGuiBeam>("beam_2");
        const auto clock = dialog->GetWidget<CGuiTimeWinder>("clock");
        const auto bar = dialog->GetWidget<CGuiProgressBar>("bar");
        const auto bubbles = dialog->GetWidget<CGuiProgressEmitter>("bubbles");
        // A null from any lookup aborts here, before the script dereferences it.
        ASSERT_TRUE(won && earning && locked && beam_1 && beam_2 && clock && bar && bubbles);
        auto fireworks = std::make_shared<CFireworksWidget>(fireworks_document.SelectNode("/Fireworks"), 60);
        fireworks->AttachToContainer(dialog.get());
        // One desc per Firework element of the salute.
        ASSERT_EQ(fireworks->GetDescs().size(), 3u);

        won->SetTrophyEnabled(true);
        // Both beams are set without their appear animation; only the later Show(true, true) on
        // beam_2 is waited on through IsAppearing.
        beam_1->Show(true, false);
        beam_2->Show(false, false);
        clock->SetValue(125, false, false);
        // The bar runs 0 to 100 and starts empty; at 70 on the 160 px column from y 400 to 560
        // that the bubbles cover, the fill reaches y 448, so bar_low (460 to 560) lies inside it
        // and bar_high (400 to 428) above it.
        bar->SetRange(0.0f, 100.0f);
        bar->SetValue(0.0f, false);

        Frame before, lit, appearing, earned, rockets, after;
        ScriptedDialog scene(*dialog);
        // Starting away from every control keeps the first frame free of any highlight.
        scene.MoveTo({60, 700});
        scene.Wait(30);
        scene.Capture(before);
        // The clock winds down to 1:05, the bar fills to 70 with its bubbles.
        scene.Do([&] {
            // The clock goes from 125 to 65 with winding on, the change the clock box comparison
            // later sees.
            clock->SetValue(65, true, false);
            bar->SetValue(70.0f, false);
        });
        // Resting on the earned cup lights it.
        scene.MoveTo(Centre(won->GetRect()));
        scene.Wait(30);
        scene.Capture(lit);
        // Leaving the cup records "leave won", the second of the four events expected.
        scene.MoveTo({60, 700});
        // The middle cup is earned before the player's eyes, and the beam to
        // it appears.
        scene.Do([&] {
            earning->SetTrophyEnabled(false);
            beam_2->Show(true, true);
        });
        scene.Wait(24);
        scene.Capture(appearing);
        // Polled each step; if either appearing never ended, the run would never reach its
        // captures.
        scene.Until([&] { return !earning->IsAppearing() && !beam_2->IsAppearing(); });
        scene.Wait(60);
        scene.Capture(earned);
        // The AREA draws nothing, yet the move and the click record "enter door" and "click door",
        // the last two events expected.
        scene.Click(Centre(dialog->FindWidget("door")->GetRect()));
        // The salute: rockets fly, burst over the cups, and once the refill
        // stops the sky clears and the widget closes.
        scene.Do([&] { fireworks->Start(false); });
        // A rocket counts as bursting once it has launched and its flight is over.
        scene.Until([&] {
            int bursting = 0;
            for (const FireworkInFlight& rocket : fireworks->GetInFlight())
                bursting += rocket.IsLaunched() && !rocket.GetFlight() ? 1 : 0;
            return bursting >= 4;
        });
        scene.Wait(10);
        scene.Capture(rockets);
        // Stopping the refill lets the rockets in the air finish without new ones, after which the
        // widget closes and the in-flight list must end empty.
        scene.Do([&] { fireworks->StopRefill(); });
        scene.Until([&] { return fireworks->GetOpenState() == AWidget::CLOSED; });
        scene.Wait(20);
        scene.Capture(after);
        scene.Wait(1);
        engine_loop->Run(&scene);

        SaveFrame(before, VELMO_SCREENSHOT_DIR, "game_controls_before.png");
        SaveFrame(lit, VELMO_SCREENSHOT_DIR, "game_controls_hover.png");
        SaveFrame(appearing, VELMO_SCREENSHOT_DIR, "game_controls_appearing.png");
        SaveFrame(earned, VELMO_SCREENSHOT_DIR, "game_controls_earned.png");
        SaveFrame(rockets, VELMO_SCREENSHOT_DIR, "game_controls_fireworks.png");
        SaveFrame(after, VELMO_SCREENSHOT_DIR, "game_controls_after.png");
        // The captures are checked for the 1024-wide layout before any pixel box is read from
        // them.
        ASSERT_EQ(before.width, 1024);
        ASSERT_EQ(rockets.width, 1024);

        // What the controls hold.
        EXPECT_TRUE(earning->IsTrophyEnabled());
        EXPECT_FALSE(locked->IsTrophyEnabled());
        EXPECT_EQ(clock->GetLabel().GetText(), "Time left 1:05");
        // Exactly these four, in this order: no other control may report a hover or a click during
        // the script.
        EXPECT_EQ(clicks.heard, (std::vector<std::string>{"enter won", "leave won", "enter door", "click door"}));

        // What the player sees.
        const Box won_box = BoxOf(won->GetRect()), earning_box = BoxOf(earning->GetRect()),
                  locked_box = BoxOf(locked->GetRect());
        EXPECT_GT(GoldIn(before, won_box), 1000) << "the earned cup is gold";
        EXPECT_LT(GoldIn(before, earning_box), 100) << "a cup not earned is slate";
        // Comparing before and lit isolates the hover glow, since the cup under the mouse is the
        // only one that should change.
        EXPECT_GT(ChangedIn(before, lit, won_box), 1500) << "the highlight over the cup under the mouse";
        // Zero changed pixels: the hover, the clock and the bar must leave the locked cup's box
        // untouched.
        EXPECT_EQ(ChangedIn(before, lit, locked_box), 0) << "the others unlit";
        EXPECT_GT(ChangedIn(before, appearing, earning_box), 500) << "the appearing under way";
        EXPECT_GT(GoldIn(earned, earning_box), 1000) << "and the middle cup is gold now";
        // The beam box must gain more than 100 gold pixels over the first frame, where beam_2 was
        // hidden.
        EXPECT_GT(GoldIn(earned, BoxOf(beam_2->GetRect())), GoldIn(before, BoxOf(beam_2->GetRect())) + 100)
            << "the beam to it shows";
        EXPECT_GT(ChangedIn(before, earned, BoxOf(clock->GetRect())), 0) << "the clock wound down";
        const Box bar_low{844, 460, 864, 560}, bar_high{844, 400, 864, 428};
        EXPECT_GT(ChangedIn(before, earned, bar_low), 200) << "the bar filled from the bottom";
        EXPECT_EQ(ChangedIn(before, earned, bar_high), 0) << "and not to the top at 70";
        const Box sky{100, 60, 760, 260};
        EXPECT_GT(BrightIn(rockets, sky), BrightIn(before, sky) + 300) << "bursts in the sky";
        // After the salute, the sky may hold at most 49 bright pixels more than before it began.
        EXPECT_LT(BrightIn(after, sky), BrightIn(before, sky) + 50) << "and a clear sky after the salute";
        EXPECT_TRUE(fireworks->GetInFlight().empty());
    }
    // Restoring the defaults before DestroyEngine matches the values set at the start.
    CGuiTrophy::HoverEnterTime = 0.0f;
    CGuiTrophy::HoverLeaveTime = 0.0f;
    DestroyEngine();
    // The strings file is removed only after the engine that read it is gone.
    std::filesystem::remove(texts);
}

// Opens the shipped more-games dialog with a fade in, clicks one link, turns to the second page
// and closes it through the back button, capturing each stage.
TEST_F(GameControlsScreen, TheMoreGamesPagesComeOutOfBlackAndTurn)
{
    CreateEngine(description_, nullptr);
    RegisterGameControls(*engine_controls);
    // The links go to a recorder while the window is shown.
    const core::static_interface<IOsRun> system_opener = os_run;
    RecordingOpener opener;
    os_run = core::static_interface<IOsRun>(&opener);
    {
        CXmlFile layout;
        ASSERT_TRUE(layout.Open("Settings/Scenes/Common/more_games.xml"));
        auto dialog = std::make_shared<CMoreGamesDialog>(layout.SelectNode("/Dialogs"), nullptr);
        ASSERT_TRUE(dialog->GetNavigationPage());
        // One link on each page; only the guide link on page one is clicked, so exactly one URL is
        // expected.
        ASSERT_EQ(dialog->GetPage(0)->GetLinks().size(), 1u);
        ASSERT_EQ(dialog->GetPage(1)->GetLinks().size(), 1u);
        const auto right = dialog->GetNavigationPage()->GetWidget("ID_PAGE_RIGHT");
        const auto page_1 = dialog->GetNavigationPage()->GetWidget("ID_PAGE_1");
        // The guide link sits on the first page of a page control nested inside the first
        // more-games page.
        const auto guide = dialog->GetPage(0)->GetWidget<CGuiPageControl>("ID_CARD_CITY")->GetPage(0)->GetWidget(
            "ID_LINK_GUIDE");
        const auto back = dialog->GetWidget("ID_BACK");

        Frame dark, first, turning, second, closing;
        ScriptedDialog scene(*dialog);
        scene.MoveTo({60, 40});
        // Open runs as part of this capture, so the frame is taken at the very start of the fade
        // in.
        scene.Capture(dark, [&] { dialog->Open(); });
        scene.Until([&] { return dialog->GetOpenState() == AWidget::OPENED; });
        scene.Wait(10);
        scene.Capture(first);
        scene.Click(Centre(guide->GetRect()));
        scene.Click(Centre(right->GetRect()));
        // Six steps into the turn, both pages are still moving, which the turning check relies on.
        scene.Wait(6);
        scene.Capture(turning);
        scene.Until([&] { return dialog->GetPage(1)->GetOpenState() == AWidget::OPENED; });
        scene.Wait(10);
        scene.Capture(second);
        scene.Click(Centre(back->GetRect()));
        // Closing depends on the back click having set RESULT_BACK; without it nothing closes and
        // the wait for CLOSED never ends.
        scene.Do([&] {
            if (dialog->GetResult() == CMoreGamesDialog::RESULT_BACK) {
                dialog->ClearResult();
                dialog->Close();
            }
        });
        // Fifty-five steps into the fade out, the frame must be less than half as lit as the open
        // page.
        scene.Wait(55);
        scene.Capture(closing);
        scene.Until([&] { return dialog->GetOpenState() == AWidget::CLOSED; });
        scene.Wait(1);
        engine_loop->Run(&scene);

        SaveFrame(dark, VELMO_SCREENSHOT_DIR, "more_games_fading_in.png");
        SaveFrame(first, VELMO_SCREENSHOT_DIR, "more_games_page_1.png");
        SaveFrame(turning, VELMO_SCREENSHOT_DIR, "more_games_turning.png");
        SaveFrame(second, VELMO_SCREENSHOT_DIR, "more_games_page_2.png");
        SaveFrame(closing, VELMO_SCREENSHOT_DIR, "more_games_fading_out.png");
        ASSERT_EQ(first.width, 1024);

        // One entry only: clicking the arrow and the back button opens nothing.
        EXPECT_EQ(opener.opened, std::vector<std::string>{"https://www.example.org/marvanta/guide"});
        EXPECT_EQ(dialog->GetCurrentPage(), 1u);
        EXPECT_TRUE(page_1->IsEnabled()) << "page two: back to page one";
        EXPECT_FALSE(right->IsEnabled()) << "and no way further right";
        const Box page{152, 148, 872, 604}, whole{0, 0, 1024, 768};
        EXPECT_LT(LitIn(dark, whole), LitIn(first, whole) / 4) << "it comes out of black";
        // The page box is 720 by 456 pixels, so more than 164160 of them must be lit.
        EXPECT_GT(LitIn(first, page), (720 * 456) / 2) << "the parchment page";
        EXPECT_GT(ChangedIn(first, second, page), 5000) << "another page shown";
        EXPECT_GT(ChangedIn(first, turning, page), 5000) << "the pages under way";
        EXPECT_LT(LitIn(closing, whole), LitIn(first, whole) / 2) << "going back into black";
    }
    // Restored before DestroyEngine so no later code calls the recorder.
    os_run = system_opener;
    DestroyEngine();
}

} // namespace
} // namespace velmo::test
