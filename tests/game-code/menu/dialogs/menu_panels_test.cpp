// The menu's panels: every button's result, the greeting and the buttons
// that follow the player record, the trophy button's appearance over time
// (flight, two bursts, the real button), the mode locks and their unlock
// (delay, fade, burst, sound; a refresh stops a fade), the more-games
// switch, the locks' hints with the levels that open their modes, and the
// link.
#include "menu_dialogs_fixture.h"

#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "objects/sprite.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/menu/menu_panels.h"
#include "user_event_depot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velmo::test {
namespace {

// The trophy flies for 1 s from (100, 300) to (700, 8); the first burst
// lands with it, the second follows 0.3 s later, the button 0.5 s later.
std::string TopLayout(const std::string& start = "100, 300")
{
    // The trophy sprite moves from `start` to (700, 8) over 1 s. The burst emitter starts with the
    // landing, the glare 0.3 s later, and the button 0.5 s after landing. A third emitter,
    // "never", is declared but the trophy test expects only two emitters to be made. Passing "700,
    // 8" as `start` makes the flight zero-length. ID_VERSION's 'param' string is "%s", so it shows
    // the fixture's game_version "1.2.3".
    return "<TopMenuPanel><Settings><TrophyButtonAppear sound='appear' button_delay='0.5'>"
           "<Sprite alias='cup' start_offset='" + start + "' end_offset='700, 8' move_time='1'/>"
           "<Emitter alias='burst' offset='720, 30'/><Emitter alias='glare' offset='720, 30' delay='0.3'/>"
           "<Emitter alias='never' offset='0, 0' delay='0'/>"
           "</TrophyButtonAppear></Settings>"
           "<Control type='LABEL' id='ID_WELCOME' string='welcome'/>"
           "<Control type='AREA' id='ID_CHANGE_USER' width='8' height='8'/>"
           "<Control type='AREA' id='ID_BEST_CITY' width='8' height='8'/>"
           "<Control type='AREA' id='ID_TROPHY_ROOM' width='8' height='8'/>"
           "<Control type='IMAGE' id='ID_TROPHY_ROOM_BACK' sprite='face'/>"
           "<Control type='AREA' id='ID_EXTRAS' width='8' height='8'/>"
           "<Control type='AREA' id='ID_INTRO' width='8' height='8'/>"
           "<Control type='AREA' id='ID_OTHER' width='8' height='8'/>"
           "<Control type='LABEL' id='ID_VERSION' string='param'/></TopMenuPanel>";
}

// The unlock waits 0.5 s (delay), then fades the lock over 1 s (disappear_time). The tourney and
// blitz buttons use kind '0', the fixture's 80×30 button, so their enabled state and button state
// can be read by Look. Each mode has a lock image and an unlock emitter named by the
// "ID_<mode>_LOCK_IMG" / "ID_<mode>_UNLOCK_EMITTER" pattern that Look builds.
const char* const bottom_layout =
    "<BottomMenuPanel><Settings><UnlockButtons disappear_time='1' delay='0.5' tourney_sound='t_sound'"
    " blitz_sound='b_sound'/></Settings>"
    "<Control type='AREA' id='ID_PLAY' width='8' height='8'/>"
    "<Control type='BUTTON' id='ID_TOURNEY' kind='0'/>"
    "<Control type='BUTTON' id='ID_BLITZ' kind='0'/>"
    "<Control type='AREA' id='ID_OPTIONS' width='8' height='8'/>"
    "<Control type='AREA' id='ID_HELP' width='8' height='8'/>"
    "<Control type='AREA' id='ID_MORE_GAMES' width='8' height='8'/>"
    "<Control type='IMAGE' id='ID_MORE_GAMES_IMG' sprite='face'/>"
    "<Control type='AREA' id='ID_EXIT' width='8' height='8'/>"
    "<Control type='IMAGE' id='ID_TOURNEY_LOCK_IMG' sprite='lock'/>"
    "<Control type='IMAGE' id='ID_BLITZ_LOCK_IMG' sprite='lock'/>"
    "<Control type='EMITTER' id='ID_TOURNEY_UNLOCK_EMITTER' emitter='burst'/>"
    "<Control type='EMITTER' id='ID_BLITZ_UNLOCK_EMITTER' emitter='burst'/>"
    "<Control type='AREA' id='ID_OTHER' width='8' height='8'/>"
    "</BottomMenuPanel>";

// Adds the sprites and the greeting the layouts name. It also gives the particle fake a life per
// emitter: burst 1 s, glare 0.5 s, so a finished glare can be seen being dropped.
class Panels : public MenuDialogsFixture {
protected:
    Panels()
    {
        sprites_.kinds["cup"] = PlainKind(40.0f, 40.0f);
        sprites_.kinds["lock"] = PlainKind(80.0f, 30.0f);
        locale_.AddString("welcome", "Hello %s");
        particles_.lives = {{"burst", 1.0f}, {"glare", 0.5f}};
    }
    // Only OPENED counts, so a widget still opening or closing reads as not open.
    static bool Open(AWidgetContainer& panel, const char* id)
    {
        return panel.GetWidget(id)->GetOpenState() == AWidget::OPENED;
    }
    // The look of one mode's controls: button enabled, button state, lock
    // shown, emitter shown, as "e0LE" (lower case or '-' for off).
    static std::string Look(CBottomMenuPanel& panel, const std::string& mode)
    {
        // A locked mode reads "-3L-": disabled, button state 3, lock shown, no emitter. An
        // unlocked one reads "e0--", and a mode mid-unlock with a fading lock reads "e0LE".
        const auto button = panel.GetWidget<CGuiButton>("ID_" + mode);
        std::string look;
        look += button->IsEnabled() ? 'e' : '-';
        look += std::to_string(button->GetState());
        look += panel.GetWidget("ID_" + mode + "_LOCK_IMG")->GetOpenState() != AWidget::CLOSED ? 'L' : '-';
        look += panel.GetWidget("ID_" + mode + "_UNLOCK_EMITTER")->GetOpenState() != AWidget::CLOSED ? 'E' : '-';
        return look;
    }
};

// Each row pairs a control with the result its click should leave. ID_INTRO, ID_OTHER and ID_PRMAN
// set none and read 0.
TEST_F(Panels, EveryButtonGivesItsResult)
{
    auto top = Make<CTopMenuPanel>(TopLayout());
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    auto link = Make<CPRManMenuPanel>("<PRManMenuPanel><Settings pr_url='https://example.com/m'/>"
                                      "<Control type='AREA' id='ID_PRMAN' width='8' height='8'/></PRManMenuPanel>");
    struct Case {
        CGuiDialog* panel;
        const char* id;
        int result;
    };
    const Case cases[] = {
        {top.get(), "ID_BEST_CITY", 4},  {top.get(), "ID_CHANGE_USER", 5}, {top.get(), "ID_TROPHY_ROOM", 6},
        {top.get(), "ID_EXTRAS", 7},     {top.get(), "ID_INTRO", 0},       {top.get(), "ID_OTHER", 0},
        {bottom.get(), "ID_PLAY", 4},    {bottom.get(), "ID_TOURNEY", 5},  {bottom.get(), "ID_BLITZ", 6},
        {bottom.get(), "ID_OPTIONS", 7}, {bottom.get(), "ID_HELP", 8},     {bottom.get(), "ID_MORE_GAMES", 9},
        {bottom.get(), "ID_EXIT", 10},   {bottom.get(), "ID_OTHER", 0},    {link.get(), "ID_PRMAN", 0},
    };
    for (const Case& c : cases) {
        // Cleared before every click so a control that sets no result reads 0, not the previous
        // row's result.
        c.panel->ClearResult();
        ClickOn(*c.panel, c.id);
        EXPECT_EQ(c.panel->GetResult(), c.result) << "Verify " << c.id;
    }
    // ID_PRMAN only hands its pr_url to the desktop journal, exactly once across all rows.
    EXPECT_EQ(desktop_.urls, std::vector<std::string>{"https://example.com/m"});
    EXPECT_EQ(top->GetWidget<CGuiLabel>("ID_VERSION")->GetLabel().GetText(), "1.2.3");
}

// The ID_NO_DESKTOP label starts hidden (visible='0') and opens only when the desktop's OpenUrl
// returns false. Both clicks still ask the desktop, hence two recorded URLs.
TEST_F(Panels, TheWebPageWithoutABrowserIsGivenToThePlayerByAddress)
{
    auto link = Make<CPRManMenuPanel>("<PRManMenuPanel><Settings pr_url='https://example.com/m'/>"
                                      "<Control type='AREA' id='ID_PRMAN' width='8' height='8'/>"
                                      "<Control type='LABEL' id='ID_NO_DESKTOP' string='param' visible='0'/>"
                                      "</PRManMenuPanel>");
    ClickOn(*link, "ID_PRMAN");
    EXPECT_FALSE(Open(*link, "ID_NO_DESKTOP")) << "the browser opened it: nothing to say";
    desktop_.shown = false;
    ClickOn(*link, "ID_PRMAN");
    EXPECT_TRUE(Open(*link, "ID_NO_DESKTOP")) << "no browser: the player is told";
    EXPECT_EQ(link->GetWidget<CGuiLabel>("ID_NO_DESKTOP")->GetLabel().GetText(), "https://example.com/m");
    EXPECT_EQ(desktop_.urls.size(), 2u);
}

// The four cases cross the record's trophy flag with whether the best city has any construction.
// Each Refresh must reread both, in every combination.
TEST_F(Panels, TheTopPanelFollowsThePlayer)
{
    auto top = Make<CTopMenuPanel>(TopLayout());
    top->Refresh();
    EXPECT_FALSE(Open(*top, "ID_WELCOME")) << "no greeting without a player";
    user_profiles->AddUser("Ann", false);
    user_profiles->SetCurUser("Ann");
    struct Case {
        bool trophy_shown;
        bool best_city;
    };
    // The player record is changed first and Refresh is called after it; the buttons follow only
    // on that Refresh.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        user_record->_was_menu_trophy_button_shown = c.trophy_shown;
        user_record->_best_city.constructions.clear();
        if (c.best_city)
            user_record->_best_city.constructions["harbour"] = {};
        top->Refresh();
        EXPECT_EQ(Open(*top, "ID_TROPHY_ROOM"), c.trophy_shown);
        EXPECT_EQ(Open(*top, "ID_TROPHY_ROOM_BACK"), c.trophy_shown);
        EXPECT_EQ(Open(*top, "ID_BEST_CITY"), c.best_city);
    }
    EXPECT_TRUE(Open(*top, "ID_WELCOME"));
    // "Hello %s" filled with the current player's name.
    EXPECT_EQ(top->GetWidget<CGuiLabel>("ID_WELCOME")->GetLabel().GetText(), "Hello Ann");

    user_profiles->DeleteUser("Ann", false);
    top->Refresh();
    EXPECT_FALSE(Open(*top, "ID_WELCOME")) << "no greeting for a removed player";
}

// The test is stepped in 100 ms frames and checked at each listed time. The flight ends at 1000 ms
// with the first burst. The glare comes at 1300 ms. At 1500 ms the sprite is gone and the button
// shows. The appear sound is queued once, when the flight starts.
TEST_F(Panels, TheTrophyFliesBurstsAndGivesWayToTheButton)
{
    auto top = Make<CTopMenuPanel>(TopLayout());
    top->Refresh();
    ASSERT_FALSE(Open(*top, "ID_TROPHY_ROOM"));
    top->StartTrophyButtonAppear();
    ASSERT_TRUE(top->GetFlyingSprite());
    ASSERT_EQ(queue_.sounds.size(), 1u);
    EXPECT_EQ(queue_.sounds[0].alias, "appear");

    // (time since the start in ms, sprite, first burst, second burst, button)
    struct Case {
        int ms;
        bool sprite;
        bool first;
        bool second;
        bool button;
    };
    const Case cases[] = {
        {500, true, false, false, false},  {1000, true, true, false, false}, {1200, true, true, false, false},
        {1300, true, true, true, false},   {1500, false, true, true, true},  {2000, false, true, true, true},
    };
    int now = 0;
    for (const Case& c : cases) {
        // `now` carries over between rows, so each row only steps from the previous row's time up
        // to its own.
        for (; now < c.ms; now += 100)
            Step(*top, 100);
        EXPECT_EQ(static_cast<bool>(top->GetFlyingSprite()), c.sprite) << "at " << c.ms << " ms";
        EXPECT_EQ(particles_.made.size() >= 1, c.first) << "at " << c.ms << " ms";
        EXPECT_EQ(particles_.made.size() >= 2, c.second) << "at " << c.ms << " ms";
        EXPECT_EQ(Open(*top, "ID_TROPHY_ROOM") && Open(*top, "ID_TROPHY_ROOM_BACK"), c.button) << "at " << c.ms;
    }
    // Two emitters are expected: "burst" at its x offset 720, then "glare". The third declared
    // emitter never appears.
    ASSERT_EQ(particles_.made.size(), 2u) << "a third emitter is not read";
    EXPECT_EQ(particles_.made[0]->name, "burst");
    EXPECT_FLOAT_EQ(particles_.made[0]->position.x, 720.0f);
    EXPECT_EQ(particles_.made[1]->name, "glare");
    // By 2000 ms the glare, started at 1300 ms with a 0.5 s life, has ended, and the panel no
    // longer holds it.
    EXPECT_FALSE(top->GetSecondEmitter()) << "a burst that ended is dropped";
}

// With the start offset equal to the end, the move is over on the first update, so the first burst
// comes after one 100 ms step. Five more steps (600 ms in all) pass the 0.3 s glare and the 0.5 s
// button delay.
TEST_F(Panels, WithoutAFlightTheBurstsStartOnTheNextFrameAndIntroReplays)
{
    user_record->_was_menu_trophy_button_shown = true;
    auto top = Make<CTopMenuPanel>(TopLayout("700, 8"));
    top->Refresh();
    // The record already says the button was shown, so Refresh opens it; clicking ID_INTRO replays
    // the appearance and closes it first.
    ClickOn(*top, "ID_INTRO");
    EXPECT_FALSE(Open(*top, "ID_TROPHY_ROOM")) << "the shown button closes for the replay";
    Step(*top, 100);
    EXPECT_EQ(particles_.made.size(), 1u) << "the move ended on the first update";
    for (int i = 0; i < 5; ++i)
        Step(*top, 100);
    EXPECT_TRUE(Open(*top, "ID_TROPHY_ROOM"));
    EXPECT_EQ(particles_.made.size(), 2u);
}

// Each record flag alone decides its own mode's look; the other mode's flag has no effect on it.
TEST_F(Panels, ModesStayLockedUntilEarned)
{
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    struct Case {
        bool tourney;
        bool blitz;
        const char* tourney_look;
        const char* blitz_look;
    };
    const Case cases[] = {
        {false, false, "-3L-", "-3L-"}, {true, false, "e0--", "-3L-"}, {false, true, "-3L-", "e0--"},
        {true, true, "e0--", "e0--"},
    };
    for (const Case& c : cases) {
        user_record->_was_menu_tourney_button_shown = c.tourney;
        user_record->_was_menu_blitz_button_shown = c.blitz;
        bottom->Refresh();
        EXPECT_EQ(Look(*bottom, "TOURNEY"), c.tourney_look);
        EXPECT_EQ(Look(*bottom, "BLITZ"), c.blitz_look);
    }
}

// The timeline is 400 ms still locked, then both unlock at 500 ms: button enabled, emitter shown,
// lock still shown while fading. Both sounds are queued in the same frame, tourney first. At 1400
// ms (0.9 s into the 1 s fade) the lock is still more than half visible. By 1700 ms the lock has
// closed while the burst emitter stays up.
TEST_F(Panels, AnEarnedLockFadesAwayWithABurstAndASound)
{
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    bottom->Refresh();
    bottom->StartTourneyButtonAppear();
    bottom->StartBlitzButtonAppear();
    for (int i = 0; i < 4; ++i)
        Step(*bottom, 100);
    EXPECT_EQ(Look(*bottom, "TOURNEY"), "-3L-") << "waiting out the delay";
    Step(*bottom, 100);
    EXPECT_EQ(Look(*bottom, "TOURNEY"), "e0LE");
    EXPECT_EQ(Look(*bottom, "BLITZ"), "e0LE");
    EXPECT_TRUE(bottom->IsTourneyLockFading());
    EXPECT_EQ(queue_.queued, (std::vector<std::string>{"t_sound", "b_sound"})) << "both in one frame";
    for (int i = 0; i < 9; ++i)
        Step(*bottom, 100);
    EXPECT_TRUE(bottom->IsTourneyLockFading());
    EXPECT_GT(bottom->GetWidget<CGuiImage>("ID_TOURNEY_LOCK_IMG")->GetSprite()->GetTransparency(), 0.5f);
    for (int i = 0; i < 3; ++i)
        Step(*bottom, 100);
    EXPECT_FALSE(bottom->IsTourneyLockFading());
    EXPECT_EQ(Look(*bottom, "TOURNEY"), "e0-E") << "the faded lock closes";
}

// Refresh during a fade cancels the fade and goes by the record. Its tourney flag is still false,
// so the lock comes back fully opaque and the mode looks locked again. A refresh 300 ms into the
// blitz's 500 ms delay does not cancel it: by 600 ms it is fading.
TEST_F(Panels, ARefreshStopsAFadeButNotAWaitingUnlock)
{
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    bottom->StartTourneyButtonAppear();
    for (int i = 0; i < 6; ++i)
        Step(*bottom, 100);
    ASSERT_TRUE(bottom->IsTourneyLockFading());
    bottom->Refresh();
    EXPECT_FALSE(bottom->IsTourneyLockFading());
    EXPECT_EQ(Look(*bottom, "TOURNEY"), "-3L-") << "the record does not say the mode was shown";
    EXPECT_FLOAT_EQ(bottom->GetWidget<CGuiImage>("ID_TOURNEY_LOCK_IMG")->GetSprite()->GetTransparency(), 0.0f);

    bottom->StartBlitzButtonAppear();
    Step(*bottom, 300);
    bottom->Refresh();
    Step(*bottom, 300);
    EXPECT_TRUE(bottom->IsBlitzLockFading()) << "the waiting unlock went on";
}

TEST_F(Panels, MoreGamesShowOnlyOnTheSite)
{
    // Any nonzero for_tarv_site shows both controls. A new panel is built for each value and no
    // Refresh is called, so the value is taken as the panel is built.
    for (const int site : {0, 1, 7}) {
        engine_values->Get("for_tarv_site")->SetValue(core::param(site));
        auto bottom = Make<CBottomMenuPanel>(bottom_layout);
        for (const char* id : {"ID_MORE_GAMES", "ID_MORE_GAMES_IMG"})
            EXPECT_EQ(Open(*bottom, id), site != 0) << id << " with for_tarv_site " << site;
    }
}

// Each lock's hint names the levels of the adventure that open its mode,
// taken from the rule that opens it (odd numbers here, so none comes from
// a text), and how many the player has won; the mode opens on the level
// the hint named.
TEST_F(Panels, TheLockHintsNameTheLevelsTheUnlockAsks)
{
    // Written relative to the working folder, which the fixture moved into its temporary folder,
    // for the depot created next. The amounts 3 and 7 are what each hint should report.
    std::filesystem::create_directories("Settings");
    std::ofstream("Settings/user_events.xml")
        << R"(<UserEvents>
            <UserEvent id="opens_tourney" mode="adventure" lifespan="game" available_by_default="1">
                <If type="IF_PLAYER_COMPLETE_LEVELS" amount="3"/><Then type="THEN_GAME_MODE_AVAILABLE" id="tourney"/>
            </UserEvent>
            <UserEvent id="opens_blitz" mode="adventure" lifespan="game" available_by_default="1">
                <If type="IF_PLAYER_COMPLETE_LEVELS" amount="7"/><Then type="THEN_GAME_MODE_AVAILABLE" id="blitz"/>
            </UserEvent></UserEvents>)";
    user_event_depot.Create();
    // Two integers: the levels the rule asks for, then the levels won.
    locale_.AddString("locked", "%d to win, %d won");
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    // A closed hint dialog is built per call and filled by the panel for the lock hovered. Its
    // label text is then read.
    const auto hint_text = [&](const char* lock) {
        auto hint = std::make_shared<CGuiDialogEx>(
            Node("<Hint><Control type='LABEL' id='ID_HINT' string='locked'/></Hint>"), nullptr, AWidget::CLOSED);
        bottom->OnShowGuiHint(lock, hint);
        return hint->GetWidget<CGuiLabel>("ID_HINT")->GetLabel().GetText();
    };
    EXPECT_EQ(hint_text("ID_TOURNEY_LOCK_IMG"), "3 to win, 0 won");
    EXPECT_EQ(hint_text("ID_BLITZ_LOCK_IMG"), "7 to win, 0 won");

    // Levels won: the hint counts them, and the mode opens on the one it named.
    LevelPlayStatistics statistics;
    UserEventArgs args;
    args.statistics = &statistics;
    // `won` counts the completion about to fire. Before firing, tourney is enabled only once three
    // completions have already fired (won > 3). After firing, the tourney hint caps its count at 3
    // while the blitz hint counts every win. For example, at won = 3 the tourney is not yet
    // enabled before firing and is enabled after.
    for (int won = 1; won <= 7; ++won) {
        SCOPED_TRACE(won);
        EXPECT_EQ(user._trn_is_enabled, won > 3);
        EXPECT_EQ(user._blz_is_enabled, won > 7);
        user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, args);
        EXPECT_EQ(hint_text("ID_TOURNEY_LOCK_IMG"), "3 to win, " + std::to_string(std::min(won, 3)) + " won");
        EXPECT_EQ(hint_text("ID_BLITZ_LOCK_IMG"), "7 to win, " + std::to_string(won) + " won");
        EXPECT_EQ(user._trn_is_enabled, won >= 3);
    }
    // The seventh completion reaches the blitz rule's amount of 7.
    EXPECT_TRUE(user._blz_is_enabled);
    user_event_depot.Destroy();
}

// The shipped rules and texts: the tourney opens after 10 levels of the
// adventure and the blitz after 25, as the player reads it on each lock's
// hint before winning any.
TEST_F(Panels, TheShippedLockHintsSayTenLevelsForTheTourneyAndTwentyFiveForTheBlitz)
{
    // Reads the rules and English texts shipped with the game rather than fixture ones.
    user_event_depot.Create(std::string(VELMO_CONTENT_DIR) + "/Settings/user_events.xml");
    std::ifstream in(std::string(VELMO_CONTENT_DIR) + "/Locale/en/menu_dialogs.xml");
    const std::string strings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* lock;
        const char* alias;
        const char* read;
    };
    const Case cases[] = {
        {"ID_TOURNEY_LOCK_IMG", "menu_tourney_locked",
         "The tourney opens after|10 levels of the adventure.|Levels won so far: 0"},
        {"ID_BLITZ_LOCK_IMG", "menu_blitz_locked",
         "The blitz opens after|25 levels of the adventure.|Levels won so far: 0"},
    };
    auto bottom = Make<CBottomMenuPanel>(bottom_layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        // The string's text is taken from the raw file, from just after its alias="…"> opening to
        // the next </String>, and registered under the same alias. The hint therefore shows
        // exactly the shipped text with the counts filled in.
        const std::string open = std::string("alias=\"") + c.alias + "\">";
        const std::size_t from = strings.find(open);
        ASSERT_NE(from, std::string::npos) << "the shipped text";
        const std::size_t text = from + open.size();
        locale_.AddString(c.alias, strings.substr(text, strings.find("</String>", text) - text));
        auto hint = std::make_shared<CGuiDialogEx>(
            Node(std::string("<Hint><Control type='LABEL' id='ID_HINT' string='") + c.alias + "'/></Hint>"), nullptr,
            AWidget::CLOSED);
        bottom->OnShowGuiHint(c.lock, hint);
        EXPECT_EQ(hint->GetWidget<CGuiLabel>("ID_HINT")->GetLabel().GetText(), c.read);
    }
    user_event_depot.Destroy();
}

} // namespace
} // namespace velmo::test
