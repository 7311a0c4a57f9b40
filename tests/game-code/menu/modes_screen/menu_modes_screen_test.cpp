// The menu's blitz and tourney screens from the built package, in the real
// game's window under Xvfb: each is built from its layout with the shipped
// rules and high scores and a player with a blitz run and a played tourney
// level, opened, pointed at and clicked with the real mouse; the frames go
// to screenshots/ (menu_blitz_*.png, menu_tourney_*.png).
#include "../../game_screen_fixture.h"
#include "../../text_legibility.h"
#include "frame_capture.h"
#include "scripted_dialog.h"

#include "core/handles.h"
#include "controls/gui_area.h"
#include "engine/engine.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "systems/controls.h"
#include "systems/loop.h"
#include "systems/media.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmo::test {
namespace {

// Each test calls Start itself to build the engine, the rule depots and a fresh player and
// high-score store. TearDown then destroys them in the reverse order of their creation.
class MenuModesScreen : public GameScreenFixture {
protected:
    // The engine, the shipped rules and high scores, and a player.
    void Start()
    {
        CreateEngine(description_, nullptr);
        RegisterGameControls(*engine_controls);
        // The depots below are built from nodes of this file, so it has to be open before any of
        // them is created.
        ASSERT_TRUE(rules_.Open("Settings/Scenes/Game/game_settings.xml"));
        // Each of the three depots gets its own child of /GameSettings: Common, Blitz and Tourney.
        const CXmlNode rules = rules_.SelectNode("/GameSettings");
        CreateCommonDepot(rules.SelectNode("Common"));
        CreateBlitzDepot(rules.SelectNode("Blitz"));
        CreateTourneyDepot(rules.SelectNode("Tourney"));
        // No high scores or profiles of an earlier run.
        std::filesystem::remove("hiscores.xml");
        // std::filesystem::remove returns false without throwing when the file is absent, so a
        // first run on a clean directory is fine.
        std::filesystem::remove("profiles.xml");
        user_record.Create();
        user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook());
        // The profile is added and then made current, so the user record and the high scores that
        // follow belong to a current player.
        user_profiles->AddUser("Ann", false);
        user_profiles->SetCurUser("Ann");
        hiscores_depot.Create(DataHook(), DataHook(), CHiscores::NameLookup(), "hiscores.xml");
    }
    // The depots and user stores go in the reverse order of Start, and the package fixture's
    // teardown comes last.
    void TearDown() override
    {
        hiscores_depot.Destroy();
        user_profiles.Destroy();
        user_record.Destroy();
        DestroyGameSettingsDepots();
        PackageScreenFixture::TearDown();
    }

    // Held for the fixture's life rather than as a local in Start, since the nodes handed to the
    // depots are selected from it.
    CXmlFile rules_;
};

// The contrast of the letters in `letters` with their ground in a captured frame.
double FrameContrast(const Frame& frame, const core::rect2f& letters)
{
    // One luminance per probe point that ProbePoints picks inside the rectangle, bounded by the
    // frame's width and height.
    std::vector<double> luminances;
    for (const auto& [x, y] : ProbePoints(letters, frame.width, frame.height)) {
        const std::uint8_t* p = frame.At(x, y);
        // Only the first three bytes of the pixel are read, as red, green and blue.
        luminances.push_back(Luminance({p[0], p[1], p[2]}));
    }
    return Contrast(std::move(luminances));
}

TEST_F(MenuModesScreen, TheBlitzScreenShowsRecordsCupsAndARunInProgress)
{
    Start();
    // A normal run at level 31 with 26 000 points: a silver cup to come.
    user_record->SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL);
    user_record->SetBlitzDifficulty(BLITZ_DIFFICULTY_NORMAL);
    // Level 31 in blitz mode with 0 as the third argument. The playing flag on the next line marks
    // the run as unfinished, which is what brings up the continue dialog later.
    user_record->SetLevel(31, GAME_MODE_BLITZ, 0);
    user_record->SetLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL);
    user_record->AddValue(GV_SCORE, 26000);
    {
        CXmlFile layout;
        ASSERT_TRUE(layout.Open("Settings/Scenes/Menu/menu_blitz_gui.xml"));
        auto dialog = std::make_shared<CBlitzDialog>(layout.SelectNode("/BlitzDialogs/BlitzDialog"));
        auto resume = std::make_shared<CBlitzContinueDialog>(layout.SelectNode("/BlitzDialogs/BlitzContinueDialog"));

        // These frames are filled only while engine_loop->Run plays the script. They are saved and
        // checked after that call.
        Frame opened, cup, scores, question;
        // The calls on scene only queue steps. Nothing is opened, clicked or captured until
        // engine_loop->Run(&scene) plays them in order.
        ScriptedDialog scene(*dialog);
        // The pointer is parked near the top-left corner before the dialog opens.
        scene.MoveTo({20, 20});
        scene.Do([&] { dialog->Open(); });
        scene.Until([&] { return dialog->GetOpenState() == AWidget::OPENED; });
        // Two waits follow the open state. The first frame comes just after opening, and the cup
        // frame comes 50 more later.
        scene.Wait(2);
        scene.Capture(opened);
        scene.Wait(50);
        scene.Capture(cup);
        scene.Until([&] { return dialog->GetColumnState() == CBlitzDialog::COLUMN_SCORE; });
        scene.Capture(scores);
        // These are window coordinates in the 1024-pixel-wide frame checked below.
        scene.Click({512, 618}); // the middle Continue button
        scene.Do([&] {
            EXPECT_EQ(dialog->GetResult(), CBlitzDialog::RESULT_PLAY_MEDIUM);
            // The result is cleared so the dialog does not act on the Continue click again. The
            // continue dialog is added only now and opened over it.
            dialog->SetResult(0);
            dialog->AddWidget(resume);
            resume->Open();
        });
        scene.Until([&] { return resume->GetOpenState() == AWidget::OPENED; });
        scene.Capture(question);
        engine_loop->Run(&scene);

        SaveFrame(opened, VELMO_SCREENSHOT_DIR, "menu_blitz_open.png");
        SaveFrame(cup, VELMO_SCREENSHOT_DIR, "menu_blitz_cup.png");
        SaveFrame(scores, VELMO_SCREENSHOT_DIR, "menu_blitz_scores.png");
        SaveFrame(question, VELMO_SCREENSHOT_DIR, "menu_blitz_continue.png");
        // This is fatal because the pixel count below uses a fixed 0..1024 by 0..768 box.
        ASSERT_EQ(opened.width, 1024);
        EXPECT_EQ(user_record->GetBlitzShownCup(BLITZ_DIFFICULTY_NORMAL), "SILVER");
        EXPECT_EQ(dialog->GetWidget<CGuiPageControl>("ID_CUPS_NORMAL")->GetActivePage()->GetId(), "SILVER");
        // At least one pixel of the cup frame must have a red channel above 150, so the frame is
        // not blank or dark.
        EXPECT_NE(CountIn(cup, {0, 0, 1024, 768}, [&](int x, int y) { return cup.At(x, y)[0] > 150; }), 0);
    }
    DestroyEngine();
}

TEST_F(MenuModesScreen, TheTourneyScreenShowsMedalsInformationAndTheBonusChooser)
{
    Start();
    // Set directly on the record, before the dialog is built from the layout.
    user_record->_trn_max_avail_level = 13;
    user_record->SetGameMode(GAME_MODE_TOURNEY, 0);
    user_record->SetValueAvailable(GV_BONUS_HAMMER);
    user_record->SetValueAvailable(GV_BONUS_BOMB);
    // Stored times for levels 1, 4 and 7.
    hiscores_depot->SetTourneyTime(1, 40.0f);
    hiscores_depot->SetTourneyTime(4, 70.0f);
    hiscores_depot->SetTourneyTime(7, 100.0f);
    // Level 4 was just played: it had no time before.
    user_record->SetLevel(4, GAME_MODE_TOURNEY, 0);
    user_record->_trn_level_time = -1.0f;
    {
        CXmlFile layout;
        ASSERT_TRUE(layout.Open("Settings/Scenes/Menu/menu_tourney_gui.xml"));
        auto dialog = std::make_shared<CTourneyDialog>(layout.SelectNode("/TourneyDialogs/TourneyDialog"));
        auto start =
            std::make_shared<CTourneyStartLevelDialog>(layout.SelectNode("/TourneyDialogs/TourneyStartLevelDialog"));
        // The widgets are looked up before the script runs, so the queued steps can take their
        // rectangles when they are played.
        auto levels = dialog->GetWidget<CGuiPageControl>("ID_LEVELS");
        const auto level_1 = levels->GetActivePage()->GetWidget("TOURNEY_LEVEL_0_00");
        const auto locked = dialog->GetWidget("TOURNEY_LEVEL_06");
        const auto bomb = start->GetWidget("ID_BOMB");

        Frame opened, medal, hover, lock, chooser;
        ScriptedDialog scene(*dialog);
        scene.MoveTo({20, 20});
        scene.Do([&] { dialog->Open(); });
        scene.Until([&] { return dialog->GetOpenState() == AWidget::OPENED; });
        // StartUpgradeEffects is given to the capture step. The wait of 60 that follows is where
        // the new medal's delay runs, and that medal is checked through ID_SILVER_01 further down.
        scene.Capture(opened, [&] { dialog->StartUpgradeEffects(); });
        scene.Wait(60);
        scene.Capture(medal);
        scene.MoveTo(Centre(level_1->GetRect()));
        // Each hover is held for 30 before its frame, so the level information has time to show.
        scene.Wait(30);
        scene.Capture(hover);
        scene.MoveTo(Centre(locked->GetRect()));
        scene.Wait(30);
        scene.Capture(lock);
        scene.Click(Centre(level_1->GetRect()));
        scene.Do([&] {
            EXPECT_EQ(dialog->GetResult(), CTourneyDialog::RESULT_LEVEL);
            // The first button, TOURNEY_LEVEL_0_00, gives chosen level 1.
            EXPECT_EQ(dialog->GetChosenLevel(), 1);
            dialog->SetResult(0);
            dialog->AddWidget(start);
            // Bonuses are on offer because the hammer and the bomb were made available in the
            // record.
            EXPECT_TRUE(start->SetupBonuses());
            start->Open();
        });
        scene.Until([&] { return start->GetOpenState() == AWidget::OPENED; });
        // The bomb is clicked, and 10 more waits pass before the chooser frame. GetSelectedBonus
        // is expected to report it after the run.
        scene.Click(Centre(bomb->GetRect()));
        scene.Wait(10);
        scene.Capture(chooser);
        engine_loop->Run(&scene);

        SaveFrame(opened, VELMO_SCREENSHOT_DIR, "menu_tourney_open.png");
        SaveFrame(medal, VELMO_SCREENSHOT_DIR, "menu_tourney_medal.png");
        SaveFrame(hover, VELMO_SCREENSHOT_DIR, "menu_tourney_info.png");
        SaveFrame(lock, VELMO_SCREENSHOT_DIR, "menu_tourney_locked.png");
        SaveFrame(chooser, VELMO_SCREENSHOT_DIR, "menu_tourney_bonus.png");
        ASSERT_EQ(opened.width, 1024);
        EXPECT_EQ(start->GetSelectedBonus(), GV_BONUS_BOMB);
        // Every bonus reads, the ones not had yet too, and these say under
        // their greyed button what brings them; the ones had say nothing.
        for (const char* id : {"ID_HAMMER", "ID_BOMB", "ID_FIREBALL", "ID_LIGHTNING", "ID_SUPERBOMB", "ID_MIXER",
                               "ID_STAR"}) {
            SCOPED_TRACE(id);
            const auto button = start->GetWidget<CGuiButton>(id);
            // This must match the two SetValueAvailable calls above. Only those buttons are
            // expected enabled, and only their reason labels closed.
            const bool had = std::string(id) == "ID_HAMMER" || std::string(id) == "ID_BOMB";
            EXPECT_EQ(button->IsEnabled(), had);
            ASSERT_TRUE(button->GetCaption());
            const core::rect2f caption = LettersOf(*button->GetCaption());
            ASSERT_FALSE(IsEmpty(caption));
            // The contrast is measured in the chooser frame, the last one captured with the start
            // dialog open.
            EXPECT_GE(FrameContrast(chooser, caption), body_text_contrast) << "caption " << Text(caption);
            // Each bonus button has a label whose id is the button's id followed by _OFF.
            const auto reason = start->GetWidget<AGuiLabelControl>(std::string(id) + "_OFF");
            ASSERT_TRUE(reason) << "no word on what brings it";
            if (had) {
                EXPECT_EQ(reason->GetOpenState(), AWidget::CLOSED) << "a bonus had needs no reason";
                continue;
            }
            ASSERT_EQ(reason->GetOpenState(), AWidget::OPENED) << "a bonus off says what brings it";
            const core::rect2f letters = LettersOf(reason->GetLabel());
            ASSERT_FALSE(IsEmpty(letters));
            EXPECT_GE(FrameContrast(chooser, letters), body_text_contrast) << reason->GetLabel().GetText();
            EXPECT_TRUE(Inside(letters, start->GetWidget("frame")->GetRect())) << Text(letters);
            // A tolerance of 4 pixels applies. For example, with a button bottom of 300, the
            // letters may start at 296 or lower down.
            EXPECT_GE(letters.top, button->GetRect().bottom - 4.0f) << "under its button";
        }
        EXPECT_EQ(dialog->GetWidget("ID_SILVER_01")->GetOpenState(), AWidget::OPENED) << "the new medal, after its delay";
        // Over the locked level (the tourney's level 19) the words name the
        // adventure level that opens it, whole in their well.
        const auto locked_words =
            dialog->GetWidget<CGuiPageControl>("ID_LEVEL_NOT_AVAILABLE")->GetActivePage()->GetWidget<CGuiLabel>("text");
        EXPECT_NE(locked_words->GetLabel().GetText().find("level 19 of the adventure"), std::string::npos)
            << locked_words->GetLabel().GetText();
        const core::rect2f letters = LettersOf(locked_words->GetLabel());
        ASSERT_FALSE(IsEmpty(letters));
        EXPECT_TRUE(Inside(letters, dialog->GetWidget("info_well")->GetRect())) << Text(letters);
        EXPECT_GE(FrameContrast(lock, letters), body_text_contrast);
    }
    // This runs after the block has closed, so the dialogs and the layout are released before the
    // engine is destroyed.
    DestroyEngine();
}

} // namespace
} // namespace velmo::test
