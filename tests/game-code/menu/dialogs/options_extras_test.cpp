// The options, exit and restart dialogs and the extras: every button's
// result, the options acting on the host (volumes at once, the cursor with
// its frame rate, the window mode once on closing, a switch made outside
// the dialog shown in its box), the pages' buttons at the ends, the folders
// handed to the desktop's file viewer, and ShowWidgetNow.
#include "menu_dialogs_fixture.h"

#include "game_options.h"
#include "gui/gui_check_box.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_track_bar.h"
#include "scenes/common/dialog_controls.h"
#include "scenes/menu/extras_dialogs.h"
#include "scenes/menu/options_dialogs.h"

namespace velmo::test {
namespace {

// The music bar steps by 5, and every value the tests put on it (35, 80, 15) is a multiple of 5.
// The sound bar has no step. The two boxes sit 30 apart, and ID_BACK is the only button.
const char* const options_layout =
    "<OptionsDialog>"
    "<Control type='TRACKBAR' id='ID_MUSIC' width='100' height='10'><Value min='0' max='100' step='5'/></Control>"
    "<Control type='TRACKBAR' id='ID_SOUND' top='20' width='100' height='10'><Value min='0' max='100'/></Control>"
    "<Control type='CHECKBOX' id='ID_CUSTOM_CURSOR' kind='0' top='40'/>"
    "<Control type='CHECKBOX' id='ID_WINDOWED' kind='0' top='70'/>"
    "<Control type='AREA' id='ID_BACK' top='100' width='80' height='30'/>"
    "</OptionsDialog>";

// The options in force, and how often each was set.
class HostJournal final : public IOptionsHost {
public:
    // Returns a copy of `options`, so a test can change the window mode by writing `options`
    // directly, as Alt+Enter would. Writing it this way records no entry in `window_switches`.
    GameOptions GetOptions() override { return options; }
    void SetMusicVolume(int volume) override { options.music_volume = volume; }
    void SetSoundVolume(int volume) override { options.sound_volume = volume; }
    void UseCustomCursor(bool use) override { options.custom_cursor = use; }
    // Only this setter keeps a history. `window_switches` holds one entry per call, so an empty
    // list proves the dialog never switched the window, even back to the same mode.
    void SetWindowed(bool windowed) override
    {
        options.windowed = windowed;
        window_switches.push_back(windowed);
    }
    // Stays 0 until the dialog sets a frame rate. The cursor test expects 360 with the custom
    // cursor and 120 without it.
    void SetTargetFps(float value) override { fps = value; }
    void ShowStatus(bool) override {}

    // The fields are music volume, sound volume, custom cursor and windowed, in that order. The
    // test that sets {35, 60, false, true} reads them back as music 35, sound 60, cursor clear and
    // windowed on.
    GameOptions options{40, 70, true, true};
    std::vector<bool> window_switches;
    float fps = 0.0f;
};

// Builds a page control with empty pages p0 to p(n-1), for example p0 and p1 for `pages` = 2. The
// three buttons are 10 wide at left 0, 20 and 40, so none overlaps another.
std::string PagesLayout(int pages)
{
    std::string xml = "<ExtrasTipsTricksDialog><Control type='PAGECONTROL' id='ID_PAGES'>";
    for (int i = 0; i < pages; ++i)
        xml += "<Page id='p" + std::to_string(i) + "'/>";
    return xml + "</Control>"
                 "<Control type='AREA' id='ID_PREV' width='10' height='10'/>"
                 "<Control type='AREA' id='ID_NEXT' left='20' width='10' height='10'/>"
                 "<Control type='AREA' id='ID_BACK' left='40' width='10' height='10'/>"
                 "</ExtrasTipsTricksDialog>";
}

// The folder names are relative: the extras test expects them joined onto the executable's folder.
// ID_NO_DESKTOP starts hidden and is opened only when the desktop cannot show a folder.
const char* const extras_layout =
    "<ExtrasDialog><Settings><Folders wallpapers='walls' soundtracks='tunes'/></Settings>"
    "<SoundTheme><Music alias='extras_music' volume='80' fade_time='1'/></SoundTheme>"
    "<Control type='AREA' id='ID_BACK' width='8' height='8'/>"
    "<Control type='AREA' id='ID_DEV_DIARY' width='8' height='8'/>"
    "<Control type='AREA' id='ID_TIPS_AND_TRICKS' width='8' height='8'/>"
    "<Control type='AREA' id='ID_PLAY' width='8' height='8'/>"
    "<Control type='AREA' id='ID_WALLPAPERS' width='8' height='8'/>"
    "<Control type='AREA' id='ID_SOUNDTRACKS' width='8' height='8'/>"
    "<Control type='AREA' id='ID_OTHER' width='8' height='8'/>"
    "<Control type='LABEL' id='ID_NO_DESKTOP' string='param' visible='0'/></ExtrasDialog>";

// A dialog element named `tag` with an area for each id.
std::string Areas(const std::string& tag, std::initializer_list<const char*> ids)
{
    // For example, Areas("ExitDialog", {"ID_OK"}) gives "<ExitDialog><Control type='AREA'
    // id='ID_OK' width='8' height='8'/></ExitDialog>".
    std::string xml = "<" + tag + ">";
    for (const char* id : ids)
        xml += std::string("<Control type='AREA' id='") + id + "' width='8' height='8'/>";
    return xml + "</" + tag + ">";
}

// `host_` belongs to the fixture and is handed by reference to each options dialog. Tests can
// therefore seed it before opening and read back what the dialog set.
class SmallDialogs : public MenuDialogsFixture {
protected:
    // Opens without a transition, because the tests read the widgets straight after this call and
    // expect them to show the host's values already.
    std::shared_ptr<COptionsDialog> Options()
    {
        auto options = Make<COptionsDialog>(options_layout, host_);
        options->OpenImmediately();
        return options;
    }
    // Reads the box, not the host. This lets the tests tell what the dialog shows apart from what
    // the window is.
    bool Windowed(COptionsDialog& options) { return options.GetWidget<CGuiCheckBox>("ID_WINDOWED")->IsChecked(); }

    HostJournal host_;
};

// A result of 0 means the click left no result. Each dialog gets an ID_OTHER, or another button it
// ignores, to check this.
TEST_F(SmallDialogs, EveryButtonGivesItsResult)
{
    auto options = Make<COptionsDialog>(options_layout, host_);
    auto exit = Make<CExitDialog>(Areas("ExitDialog", {"ID_BACK", "ID_OK", "ID_OTHER"}));
    auto fail = Make<CAdventureRestartDialog>(
        Areas("AdventureRestartFailDialog", {"ID_BACK", "ID_RESTART", "ID_NEWGAME", "ID_OTHER"}));
    auto complete = Make<CAdventureRestartDialog>(Areas("AdventureRestartCompleteDialog", {"ID_NEWGAME", "ID_BACK"}));
    auto extras = Make<CExtrasDialog>(extras_layout);
    auto pages = Make<CExtrasPagesDialog>(PagesLayout(2));
    auto denied = Make<CExtrasPlayDeniedDialog>(Areas("ExtrasPlayDeniedDialog", {"ID_BACK", "ID_OTHER"}));
    struct Case {
        CGuiDialog* dialog;
        const char* id;
        int result;
    };
    // Both restart dialogs are the same class built from different element names, and they map
    // ID_BACK to 4 and ID_NEWGAME to 6 alike. The folder buttons of the extras dialog and the
    // pages' ID_NEXT give 0 because the dialog stays open.
    const Case cases[] = {
        {options.get(), "ID_BACK", 1},      {exit.get(), "ID_BACK", 1},           {exit.get(), "ID_OK", 2},
        {exit.get(), "ID_OTHER", 0},        {fail.get(), "ID_BACK", 4},           {fail.get(), "ID_RESTART", 5},
        {fail.get(), "ID_NEWGAME", 6},      {fail.get(), "ID_OTHER", 0},          {complete.get(), "ID_NEWGAME", 6},
        {complete.get(), "ID_BACK", 4},     {extras.get(), "ID_BACK", 1},         {extras.get(), "ID_DEV_DIARY", 4},
        {extras.get(), "ID_TIPS_AND_TRICKS", 5}, {extras.get(), "ID_PLAY", 6},    {extras.get(), "ID_WALLPAPERS", 0},
        {extras.get(), "ID_SOUNDTRACKS", 0}, {extras.get(), "ID_OTHER", 0},       {pages.get(), "ID_BACK", 1},
        {pages.get(), "ID_NEXT", 0},        {denied.get(), "ID_BACK", 1},         {denied.get(), "ID_OTHER", 0},
    };
    // Clearing before each click makes every expectation depend only on its own click, even when
    // several cases share one dialog.
    for (const Case& c : cases) {
        c.dialog->ClearResult();
        ClickOn(*c.dialog, c.id);
        EXPECT_EQ(c.dialog->GetResult(), c.result) << "Verify " << c.id << " of " << c.dialog->GetFileName();
    }
}

TEST_F(SmallDialogs, OptionsShowTheHostAndActOnItAtOnce)
{
    // Set before Options() so the widgets are filled from these values when the dialog opens.
    host_.options = {35, 60, false, true};
    auto options = Options();
    EXPECT_EQ(options->GetWidget<CGuiTrackBar>("ID_MUSIC")->GetValue(), 35);
    EXPECT_EQ(options->GetWidget<CGuiTrackBar>("ID_SOUND")->GetValue(), 60);
    EXPECT_FALSE(options->GetWidget<CGuiCheckBox>("ID_CUSTOM_CURSOR")->IsChecked());
    EXPECT_TRUE(Windowed(*options));

    // Moving a bar reaches the host at once, before any close; the two checks below run while the
    // dialog is still open.
    options->GetWidget<CGuiTrackBar>("ID_MUSIC")->SetValue(80);
    options->GetWidget<CGuiTrackBar>("ID_SOUND")->SetValue(10);
    EXPECT_EQ(host_.options.music_volume, 80) << "while the dialog is open";
    EXPECT_EQ(host_.options.sound_volume, 10);
    ClickOn(*options, "ID_BACK");
    // Closing writes nothing back and restores nothing, so the volumes set while the dialog was
    // open stay in force.
    options->Close();
    EXPECT_EQ(host_.options.music_volume, 80) << "there is no cancel";

    struct Case {
        bool checked;
        bool custom;
        float fps;
    };
    // The box is used after the dialog has closed. The three cases go checked, clear, checked, so
    // each change must reach the host, not only the first. The frame rate follows the box: 360
    // when checked, 120 when clear.
    const auto cursor = options->GetWidget<CGuiCheckBox>("ID_CUSTOM_CURSOR");
    for (const Case& c : {Case{true, true, 360.0f}, Case{false, false, 120.0f}, Case{true, true, 360.0f}}) {
        cursor->SetChecked(c.checked);
        EXPECT_EQ(host_.options.custom_cursor, c.custom);
        EXPECT_EQ(host_.fps, c.fps) << "Verify the frame rate with the box " << (c.checked ? "checked" : "clear");
    }
}

// What the player set in the dialog is what the exit writes: the options
// live in the host, which the game saves whole into "config.xml".
TEST_F(SmallDialogs, TheExitWritesWhatTheDialogSet)
{
    auto options = Options();
    options->GetWidget<CGuiTrackBar>("ID_MUSIC")->SetValue(15);
    options->GetWidget<CGuiTrackBar>("ID_SOUND")->SetValue(95);
    options->GetWidget<CGuiCheckBox>("ID_CUSTOM_CURSOR")->SetChecked(false);
    options->GetWidget<CGuiCheckBox>("ID_WINDOWED")->SetChecked(false);
    options->Close();
    SaveGameConfig(host_, "config.xml");
    // The fallback {1, 2, true, true} differs from every value set above, so a field missing from
    // the file would come back as its fallback and fail its check.
    const GameOptions saved = ReadGameOptions("config.xml", GameOptions{1, 2, true, true});
    EXPECT_EQ(saved.music_volume, 15);
    EXPECT_EQ(saved.sound_volume, 95);
    EXPECT_FALSE(saved.custom_cursor);
    EXPECT_FALSE(saved.windowed);
}

TEST_F(SmallDialogs, TheWindowModeChangesOnceOnClosing)
{
    // `start` is the host's window mode when the dialog opens. `switches` lists the SetWindowed
    // calls expected after Close. "fw" ends where it started, so it expects no call.
    struct Case {
        const char* clicks; // the box's states, one letter each: w windowed, f full screen
        bool start;
        std::vector<bool> switches;
    };
    const Case cases[] = {
        {"f", true, {false}},
        {"fw", true, {}},
        {"", true, {}},
        {"w", false, {true}},
    };
    for (const Case& c : cases) {
        host_.options.windowed = c.start;
        host_.window_switches.clear();
        auto options = Options();
        // One frame is stepped after each state, so the dialog sees every intermediate state and
        // still must not switch before closing.
        for (const char* k = c.clicks; *k != '\0'; ++k) {
            options->GetWidget<CGuiCheckBox>("ID_WINDOWED")->SetChecked(*k == 'w');
            Step(*options);
        }
        EXPECT_TRUE(host_.window_switches.empty()) << "nothing switches while the dialog is open";
        options->Close();
        EXPECT_EQ(host_.window_switches, c.switches) << "Verify the clicks \"" << c.clicks << "\"";
    }
}

// The host's mode is changed between two steps. The second step must carry it into the box, and
// the close then finds nothing to switch.
TEST_F(SmallDialogs, ASwitchOutsideTheDialogShowsInItsBox)
{
    auto options = Options();
    Step(*options);
    host_.options.windowed = false; // Alt+Enter, say
    Step(*options);
    EXPECT_FALSE(Windowed(*options));
    options->Close();
    EXPECT_TRUE(host_.window_switches.empty()) << "the box agrees with the window";

    // The player's own choice in the box stands while the window stays.
    options->OpenImmediately();
    // The box now says windowed while the host still says full screen. Two steps check that the
    // refresh from the host does not overwrite the player's choice on any later frame.
    options->GetWidget<CGuiCheckBox>("ID_WINDOWED")->SetChecked(true);
    Step(*options);
    Step(*options);
    EXPECT_TRUE(Windowed(*options));
}

TEST_F(SmallDialogs, PagesStartAtOneAndDisableTheirButtonsAtTheEnds)
{
    // With a single page both arrows are disabled from the start.
    auto one = Make<CExtrasPagesDialog>(PagesLayout(1));
    one->OpenImmediately();
    EXPECT_FALSE(one->GetWidget("ID_PREV")->IsEnabled());
    EXPECT_FALSE(one->GetWidget("ID_NEXT")->IsEnabled());

    auto three = Make<CExtrasPagesDialog>(PagesLayout(3));
    three->OpenImmediately();
    const auto pages = three->GetWidget<CGuiPageControl>("ID_PAGES");
    // (clicked, active page, prev enabled, next enabled)
    struct Case {
        const char* click;
        unsigned long page;
        bool prev;
        bool next;
    };
    // The first case clicks nothing, to check the state on opening. The last case shows that
    // ID_BACK leaves the page and both buttons as they were.
    const Case cases[] = {
        {"", 0, false, true},         {"ID_NEXT", 1, true, true}, {"ID_NEXT", 2, true, false},
        {"ID_PREV", 1, true, true},   {"ID_NEXT", 2, true, false}, {"ID_BACK", 2, true, false},
    };
    for (const Case& c : cases) {
        if (*c.click != '\0')
            ClickOn(*three, c.click);
        EXPECT_EQ(pages->GetActiveIndex(), c.page) << "after " << c.click;
        EXPECT_EQ(three->GetWidget("ID_PREV")->IsEnabled(), c.prev) << "after " << c.click;
        EXPECT_EQ(three->GetWidget("ID_NEXT")->IsEnabled(), c.next) << "after " << c.click;
    }
    // Closing and reopening must reset the page to the first one, even though the test left it on
    // the last.
    three->CloseImmediately();
    three->OpenImmediately();
    EXPECT_EQ(pages->GetActiveIndex(), 0u) << "each opening starts at page one";
    EXPECT_FALSE(three->GetWidget("ID_PREV")->IsEnabled());
}

TEST_F(SmallDialogs, TheFoldersGoToTheFileViewerAndTheMusicFollowsTheDialog)
{
    auto extras = Make<CExtrasDialog>(extras_layout);
    // The info line count is taken before any click, so the line written when the desktop fails
    // can be counted exactly.
    const std::uint64_t lines = log_.GetCount(ILog::kind_info);
    const std::string resources = os_io->GetExecFolder();
    // The folder names are appended straight onto `resources`, so it must end in a separator. The
    // assert stops the test otherwise.
    ASSERT_EQ(resources.back(), '/');
    ClickOn(*extras, "ID_WALLPAPERS");
    ClickOn(*extras, "ID_SOUNDTRACKS");
    EXPECT_EQ(desktop_.folders, (std::vector<std::string>{resources + "walls", resources + "tunes"}));
    EXPECT_EQ(extras->GetResult(), 0) << "the dialog stays";
    EXPECT_EQ(log_.GetCount(ILog::kind_info), lines);

    const auto notice = extras->GetWidget<CGuiLabel>("ID_NO_DESKTOP");
    EXPECT_EQ(notice->GetOpenState(), AWidget::CLOSED) << "no word while the desktop shows the folders";

    // From here on the fixture's desktop reports that it could not show the folder. Each such
    // click writes one info line and puts the full path in the notice.
    desktop_.shown = false;
    ClickOn(*extras, "ID_WALLPAPERS");
    EXPECT_EQ(log_.GetCount(ILog::kind_info), lines + 1) << "no desktop: one line";
    EXPECT_NE(notice->GetOpenState(), AWidget::CLOSED) << "no desktop: the player is told on screen";
    EXPECT_EQ(notice->GetLabel().GetText(), resources + "walls") << "with the folder to open by hand";
    ClickOn(*extras, "ID_SOUNDTRACKS");
    EXPECT_EQ(notice->GetLabel().GetText(), resources + "tunes");

    // Opening queues "play" for the layout's music alias and closes the notice left from the
    // failed clicks. Closing the dialog queues "stop".
    extras->OpenImmediately();
    ASSERT_FALSE(queue_.music.empty());
    EXPECT_EQ(queue_.music.back().what, "play");
    EXPECT_EQ(queue_.music.back().alias, "extras_music");
    EXPECT_EQ(notice->GetOpenState(), AWidget::CLOSED) << "the word goes with the next opening";
    extras->CloseImmediately();
    EXPECT_EQ(queue_.music.back().what, "stop");
}

TEST_F(SmallDialogs, ShowWidgetNowSkipsTheTransitions)
{
    // The first node has alpha 0 and 30 frames to the next, so Close leaves the dialog CLOSING
    // instead of closing it at once. This gives ShowWidgetNow a transition to skip.
    auto exit = Make<CExitDialog>("<ExitDialog><Transformation><TransformNode alpha_factor='0' frames_to_next='30'/>"
                                  "<TransformNode/></Transformation></ExitDialog>");
    exit->OpenImmediately();
    exit->Close();
    ASSERT_EQ(exit->GetOpenState(), AWidget::CLOSING);
    ShowWidgetNow(exit.get(), true);
    EXPECT_EQ(exit->GetOpenState(), AWidget::OPENED) << "a closing widget opens at once";
    ShowWidgetNow(exit.get(), false);
    EXPECT_EQ(exit->GetOpenState(), AWidget::CLOSED);
    // A null widget is passed with no check after it; the test only needs the call to return.
    ShowWidgetNow(nullptr, true);
}

} // namespace
} // namespace velmo::test
