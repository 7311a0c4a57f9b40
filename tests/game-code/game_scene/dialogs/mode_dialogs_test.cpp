// The blitz, tourney and extras top panels and result dialogs: the blitz
// danger scaled by the difficulty's time, its place and cups; the tourney
// medal of the running time, the time to beat and the place among faster
// records; the extras level; and the result dialogs' pages, times, medal
// and cup appearances on a fixed frame, and every button's result.
#include "result_dialogs_fixture.h"

#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/game_scene/blitz_dialogs.h"
#include "scenes/game/game_scene/extras_dialogs.h"
#include "scenes/game/game_scene/mode_top_panels.h"
#include "scenes/game/game_scene/tourney_dialogs.h"

namespace result_dialogs_test {
namespace {

// Danger settings shared by the blitz, tourney and extras panel layouts. Unscaled, the blitz
// panel's danger is on at 20 s left and off at 20.5 s.
const char* const danger = R"(<Danger start_time="20" end_time="5" start_period="1" end_period="0.25"/>)";

// The cup pages are NONE plus the BRONZE and GOLD ids of the fixture's rules. The difficulty
// strings name locale keys that the fixture shows as Easy, Normal and Hard, and "number" and
// "text" format through %d and %s.
std::string BlitzPanelLayout()
{
    return std::string("<BlitzTopPanel><Settings>") + danger +
           R"(<DifficultyStrings easy="easy" normal="normal" hard="hard"/></Settings>
    <Control type="LABEL" id="ID_PLACE" string="number"/>
    <Control type="LABEL" id="ID_BLITZ_DIFFICULTY" string="text"/>
    <Control type="PAGECONTROL" id="ID_CUPS"><Page id="NONE"/><Page id="BRONZE"/><Page id="GOLD"/></Control>
    <Control type="EMITTER" id="ID_CUP_CHANGING" emitter="glow"/>
</BlitzTopPanel>)";
}

// medal_change_sound names the alias that Count("medal") tallies. The clock labels use the
// fixture's "%d:%02d" string, and the two areas are opened one at a time by the rival logic.
std::string TourneyPanelLayout()
{
    return std::string(R"(<TourneyTopPanel><Settings medal_change_sound="medal">)") + danger + R"(</Settings>
    <Control type="LABEL" id="ID_TIME" string="clock"/>
    <Control type="LABEL" id="ID_RIVAL_TIME" string="clock"/>
    <Control type="AREA" id="ID_CHAMPION" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_YOUR_BEST" left="0" top="0" width="10" height="10"/>
    <Control type="LABEL" id="ID_PLACE" string="number"/>
    <Control type="EMITTER" id="ID_CUP_CHANGING" emitter="glow"/>
</TourneyTopPanel>)";
}

// ID_RECORD has page 0 "champion" and page 1 "new_record". ID_MEDAL's pages come in the order
// gold, silver, bronze, none, so the medal indices the tests expect are 0 to 3 in that order.
std::string TourneyCompleteLayout(const char* delay)
{
    std::string xml = std::string(R"(<TourneyLevelCompleteDialog>
    <Settings><MedalAppear delay=")") + delay + R"(" sound="medal_appear"/></Settings>
    <Control type="LABEL" id="ID_YOUR_TIME" string="clock"/>
    <Control type="LABEL" id="ID_YOUR_PLACE" string="number"/>
    <Control type="LABEL" id="ID_YOUR_BEST_TIME" string="clock"/>
    <Control type="LABEL" id="ID_YOUR_BEST_PLACE" string="text"/>
    <Control type="PAGECONTROL" id="ID_RECORD">
        <Page id="champion"><Control type="LABEL" id="ID_BEST_TIME" string="clock"/>
            <Control type="LABEL" id="ID_BEST_PLAYER" string="text"/></Page>
        <Page id="new_record"/>
    </Control>
    <Control type="PAGECONTROL" id="ID_MEDAL">)";
    // Each medal page gets its own image and appearing emitter. Tests reach them through the
    // active page, so the image's id can repeat the page control's id.
    for (const char* medal : {"gold", "silver", "bronze"})
        xml += std::string("<Page id='") + medal +
               "'><Control type='IMAGE' id='ID_MEDAL'/><Control type='EMITTER' id='ID_MEDAL_APPEARING' "
               "emitter='glow'/></Page>";
    // The "none" page is appended last, at index 3, and has no image or emitter, so nothing can
    // appear for it.
    return xml + R"(<Page id="none"/></Control>
    <Control type="AREA" id="ID_MENU" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_REPLAY" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>
</TourneyLevelCompleteDialog>)";
}

class ModeDialogs : public ResultDialogs {
protected:
    // Writes GV_LEVEL_TIME, which the fixture creates at 0; the tourney panel and dialogs read the
    // running time from this value.
    void SetLevelTime(float seconds)
    {
        velmo::engine_values->Find("GV_LEVEL_TIME")->SetValue(velmo::core::param(seconds));
    }
    // Writes the win count of the record at the current blitz difficulty, so Play must have set
    // the difficulty first or another record changes.
    void SetWins(std::uint64_t wins) { user_record->_blz_records[user_record->_blz_difficulty].n_wins = wins; }
    // Writes one resource variable of the player record, for example GV_SCORE for the running
    // score.
    void SetValue(int variable, int value) { (*user_record->_resources)[variable] = value; }
    // Wraps time rows in the table of tourney level 1, the only tourney level the fixture's rules
    // define.
    std::string TourneyTable(const std::string& rows) const { return "<Tourney><Level id=\"1\">" + rows + "</Level></Tourney>"; }
};

// ---- blitz --------------------------------------------------------------------

TEST_F(ModeDialogs, TheBlitzDangerScalesWithTheDifficultysLongestTime)
{
    // Worked scaling: normal's 90 s of hard's 120 s give 0.75 × 20 = 15 s, so the danger is on at
    // 15.0 s and off at 15.5 s. A hard time of 0 leaves the 20 s unscaled.
    struct Case {
        int difficulty;
        const char* hard_max_time;
        float quiet;   // time left without the danger
        float warning; // time left with it
    };
    // The layout's 20 s are the hard difficulty's: easy's 60 s of 120 halve them.
    const Case cases[] = {
        {BLITZ_DIFFICULTY_EASY, "120", 10.5f, 10.0f},
        {BLITZ_DIFFICULTY_NORMAL, "120", 15.5f, 15.0f},
        {BLITZ_DIFFICULTY_HARD, "120", 20.5f, 20.0f},
        {BLITZ_DIFFICULTY_EASY, "0", 20.5f, 20.0f}, // no hard time: unscaled
    };
    for (const Case& c : cases) {
        // The blitz depot is replaced on each case, so the old one is destroyed first and the new
        // one carries that case's hard max time.
        DestroyBlitzDepot();
        CreateBlitzDepot(Node(std::string(R"(<Blitz><Difficulty><Easy max_time="60"/><Normal max_time="90"/>
            <Hard max_time=")") + c.hard_max_time + R"("/></Difficulty></Blitz>)"));
        // Play comes after the depot swap so the difficulty is set against the new rules.
        Play(GAME_MODE_BLITZ, 1, c.difficulty);
        auto panel = Make<CBlitzTopPanel>(BlitzPanelLayout());
        panel->Open();
        // Each quiet time is 0.5 s above the danger threshold and each warning time sits exactly
        // on it, so the check shows the threshold itself turns the danger on.
        panel->SetTimeLeft(c.quiet);
        EXPECT_FALSE(panel->IsDangerOn()) << "Verify difficulty " << c.difficulty << " hard " << c.hard_max_time;
        panel->SetTimeLeft(c.warning);
        EXPECT_TRUE(panel->IsDangerOn()) << "Verify difficulty " << c.difficulty << " hard " << c.hard_max_time;
    }
}

TEST_F(ModeDialogs, TheBlitzPlaceIsTheRunningResultsPlaceCountedFromOne)
{
    // The table holds two other records, one with 5 wins and score 500 and one with 3 wins and
    // score 300; the running result is ranked among them.
    MakeHiscores(R"(<Blitz><Difficulty id="1">
        <User name="Lina" score="500" n_wins="5" uuid="22222222-2222-2222-2222-222222222222"/>
        <User name="Bo" score="300" n_wins="3" uuid="33333333-3333-3333-3333-333333333333"/>
    </Difficulty></Blitz>)");
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_EASY);
    auto panel = Make<CBlitzTopPanel>(BlitzPanelLayout());
    // Before Open and any frame, the label already reads 1.
    EXPECT_EQ(Text(*panel, "ID_PLACE"), "1") << "before any frame";
    panel->Open();
    struct Case {
        std::uint64_t wins;
        int score;
        const char* place;
    };
    // Worked ranking: 6 wins with score 0 beats 5 wins with 500, so wins rank first. 5 wins with
    // 600 beats 5 with 500, so score breaks a tie. 3 wins with 200 falls behind 3 with 300 and
    // lands third.
    const Case cases[] = {{0, 0, "3"}, {4, 100, "2"}, {6, 0, "1"}, {5, 600, "1"}, {3, 200, "3"}};
    for (const Case& c : cases) {
        SetWins(c.wins);
        SetValue(GV_SCORE, c.score);
        Step(*panel);
        EXPECT_EQ(Text(*panel, "ID_PLACE"), c.place) << "Verify " << c.wins << " wins, score " << c.score;
    }
    // Written only when the place changes.
    panel->GetWidget<velmo::CGuiLabel>("ID_PLACE")->GetLabel().SetParam(99);
    Step(*panel);
    EXPECT_EQ(Text(*panel, "ID_PLACE"), "99");
}

TEST_F(ModeDialogs, TheBlitzCupFollowsTheWinsAndAnUnknownCupLeavesThePage)
{
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_NORMAL);
    auto panel = Make<CBlitzTopPanel>(BlitzPanelLayout());
    // A fresh panel starts on the NONE page, and its cup-change effect is not yet playing.
    EXPECT_EQ(Page(*panel, "ID_CUPS")->GetId(), "NONE");
    EXPECT_FALSE(Plays(*panel, "ID_CUP_CHANGING")) << "the effect waits for a cup";
    panel->ShowCup("GOLD");
    // PLATINUM has no page, so the GOLD page set just before stays active.
    panel->ShowCup("PLATINUM");
    EXPECT_EQ(Page(*panel, "ID_CUPS")->GetId(), "GOLD");
    panel->ShowCup("");
    EXPECT_EQ(Page(*panel, "ID_CUPS")->GetId(), "NONE");

    // The level in play is not yet won: five wins while level 5 plays show
    // the cup of four.
    SetWins(5);
    // Cups need 2 and 5 wins in the fixture's rules. With level 5 in play, the 5 wins count as 4
    // and give BRONZE; clearing the playing flag brings back the full 5 and GOLD.
    user_record->SetLevel(5, GAME_MODE_BLITZ, 0);
    user_record->SetLevelPlaying(GAME_MODE_BLITZ, 0);
    panel->UpdateDifficultyAndCup();
    EXPECT_EQ(Text(*panel, "ID_BLITZ_DIFFICULTY"), "Normal");
    EXPECT_EQ(panel->GetShownCup(), "BRONZE");
    // This update changes the shown cup from NONE to BRONZE without starting the effect, unlike
    // UpdateCup below.
    EXPECT_FALSE(Plays(*panel, "ID_CUP_CHANGING"));
    user_record->ClearLevelPlaying(GAME_MODE_BLITZ, 0);
    panel->UpdateDifficultyAndCup();
    EXPECT_EQ(panel->GetShownCup(), "GOLD");

    // Resetting to no cup makes the next UpdateCup a real change from NONE.
    panel->ShowCup("");
    SetWins(2);
    panel->UpdateCup();
    EXPECT_EQ(Page(*panel, "ID_CUPS")->GetId(), "BRONZE");
    EXPECT_TRUE(Plays(*panel, "ID_CUP_CHANGING")) << "a new cup shows with its effect";
    // The emitter is stopped by hand so the next check sees only an effect started by that call.
    panel->GetWidget<velmo::CGuiEmitter>("ID_CUP_CHANGING")->Stop();
    SetWins(3);
    panel->UpdateCup();
    // Three wins still give BRONZE, so the shown cup is unchanged and the stopped emitter stays
    // stopped.
    EXPECT_FALSE(Plays(*panel, "ID_CUP_CHANGING")) << "the same cup: no effect";
}

TEST_F(ModeDialogs, TheBlitzDeveloperKeysStepThroughTheCups)
{
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_EASY);
    auto panel = Make<CBlitzTopPanel>(BlitzPanelLayout());
    panel->Open();
    // Each press is seen by the developer-keys event, then the input moves to the next frame so
    // the next press registers on its own.
    const auto press = [&](int key) {
        input_.PressKey(key);
        panel->OnEvent(CBlitzTopPanel::EVENT_DEVELOPER_KEYS, {}, {});
        input_.NextFrame();
    };
    struct Case {
        int key;
        std::uint64_t index;
        const char* cup;
    };
    // Worked steps with cups at 2 and 5: next goes 0→2 then 2→5. Next again moves the index to
    // 200, but GOLD stays because no cup lies above it. Previous goes to 4, one below gold,
    // showing BRONZE, then to 1 with no cup, then to 0.
    const Case cases[] = {
        {CBlitzTopPanel::KEY_NEXT_CUP, 2, "BRONZE"},   {CBlitzTopPanel::KEY_NEXT_CUP, 5, "GOLD"},
        {CBlitzTopPanel::KEY_NEXT_CUP, 200, "GOLD"},   // no cup above: nothing new shows
        {CBlitzTopPanel::KEY_PREVIOUS_CUP, 4, "BRONZE"}, {CBlitzTopPanel::KEY_PREVIOUS_CUP, 1, ""},
        {CBlitzTopPanel::KEY_PREVIOUS_CUP, 0, ""},
    };
    for (const Case& c : cases) {
        press(c.key);
        EXPECT_EQ(panel->GetCupIndex(), c.index) << "Verify key " << c.key;
        EXPECT_EQ(panel->GetShownCup(), c.cup) << "Verify key " << c.key;
    }
    // After Close, a next-cup press leaves the index at 0, where the previous steps left it.
    panel->Close();
    press(CBlitzTopPanel::KEY_NEXT_CUP);
    EXPECT_EQ(panel->GetCupIndex(), 0u) << "a closed panel ignores the keys";
}

TEST_F(ModeDialogs, TheBlitzResultDialogsShowTheRunAndItsPages)
{
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_HARD);
    auto restart = Make<CBlitzRestartDialog>(R"(<D><Control type="PAGECONTROL" id="ID_DESCR">
        <Page id="later"/><Page id="first"/></Control></D>)");
    // Close before each Open makes the dialog read the start level again. Start level 1 picks page
    // 1 ("first"); 11 picks page 0 ("later").
    for (std::uint64_t start : {1u, 11u}) {
        user_record->_blz_records[BLITZ_DIFFICULTY_HARD].start_level = start;
        restart->Close();
        restart->Open();
        EXPECT_EQ(PageIndex(*restart, "ID_DESCR"), start == 1 ? 1u : 0u) << "Verify start level " << start;
    }

    // This cup page control has only GOLD and NONE, which is all these two results need.
    auto over = Make<CBlitzGameOverDialog>(R"(<D><Settings>
        <DifficultyStrings easy="easy" normal="normal" hard="hard"/></Settings>
        <Control type="LABEL" id="ID_BLITZ_DIFFICULTY" string="text"/>
        <Control type="LABEL" id="ID_LEVEL" string="number"/>
        <Control type="LABEL" id="ID_SCORE" string="number"/>
        <Control type="PAGECONTROL" id="ID_CUPS"><Page id="GOLD"/><Page id="NONE"/></Control></D>)");
    // With six wins at hard the dialog shows level 6, though Play set level 1, and GOLD, since six
    // is past gold's 5. One win is below bronze's 2 and shows NONE.
    SetWins(6);
    SetValue(GV_SCORE, 4321);
    over->ShowResult();
    EXPECT_EQ(Text(*over, "ID_BLITZ_DIFFICULTY"), "Hard");
    EXPECT_EQ(Text(*over, "ID_LEVEL"), "6");
    EXPECT_EQ(Text(*over, "ID_SCORE"), "4321");
    EXPECT_EQ(Page(*over, "ID_CUPS")->GetId(), "GOLD");
    SetWins(1);
    over->ShowResult();
    EXPECT_EQ(Page(*over, "ID_CUPS")->GetId(), "NONE");
    // A layout with no controls must still let ShowResult run.
    Make<CBlitzGameOverDialog>("<D/>")->ShowResult(); // every control is optional
}

TEST_F(ModeDialogs, TheWonCupAppearsItsDelayAfterItsEffect)
{
    struct Case {
        const char* delay;
        int frames; // until the cup shows, after the frame the effect starts
    };
    // At the fixture's sixtieth-of-a-second frame, a 0.5 s delay is 30 frames, and a delay of 0
    // shows the cup on the frame the effect starts.
    const Case cases[] = {{"0", 0}, {"0.5", 30}};
    for (const Case& c : cases) {
        media_.sounds.clear();
        auto dialog = Make<CBlitzCupGainDialog>(std::string(R"(<D><Settings cup_sound="cup" cup_delay=")") +
                                                c.delay + R"("/>
            <Control type="EMITTER" id="ID_CUP_EMITTER" emitter="glow"/>
            <Control type="PAGECONTROL" id="ID_CUPS">
                <Page id="BRONZE"><Control type="IMAGE" id="ID_CUP"/></Page>
                <Page id="GOLD"><Control type="IMAGE" id="ID_CUP"/></Page>
            </Control>
            <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/></D>)");
        // Two rounds on the same dialog check that each Show hides the cup again and restarts the
        // delay.
        for (int round = 0; round < 2; ++round) {
            dialog->Show("GOLD");
            EXPECT_EQ(Page(*dialog, "ID_CUPS")->GetId(), "GOLD");
            EXPECT_FALSE(IsOpen(*Page(*dialog, "ID_CUPS"), "ID_CUP")) << "each opening starts hidden";
            EXPECT_FALSE(Plays(*dialog, "ID_CUP_EMITTER"));
            Step(*dialog);
            EXPECT_TRUE(Plays(*dialog, "ID_CUP_EMITTER"));
            // Sounds are cleared only per case, so the cup sound accumulates one per round.
            EXPECT_EQ(Count("cup"), round + 1);
            int frames = 0;
            // The 120-frame cap makes a cup that never shows fail the check instead of looping
            // forever.
            while (!IsOpen(*Page(*dialog, "ID_CUPS"), "ID_CUP") && frames < 120) {
                Step(*dialog);
                ++frames;
            }
            EXPECT_NEAR(frames, c.frames, 1) << "Verify the cup delay " << c.delay;
            Click(*dialog, "ID_OK");
            EXPECT_EQ(dialog->GetResult(), CBlitzCupGainDialog::RESULT_OK);
            // The result is cleared and the dialog closed so the next round's OK click is judged
            // alone.
            dialog->ClearResult();
            dialog->Close();
        }
    }
}

// ---- tourney ----------------------------------------------------------------------

TEST_F(ModeDialogs, TheTourneyMedalDropsWithASoundOncePerChange)
{
    // With an empty table and a time of 40 s, the panel opens on gold; the rules give gold under
    // 45 s, silver under 75 s and bronze under 115 s.
    MakeHiscores(TourneyTable(""));
    Play(GAME_MODE_TOURNEY, 1);
    SetLevelTime(40.0f);
    auto panel = Make<CTourneyTopPanel>(TourneyPanelLayout());
    panel->Open();
    EXPECT_EQ(panel->GetShownMedal(), CTourneyTopPanel::MEDAL_GOLD);
    struct Case {
        float time;
        int medal;
        long sounds;
        const char* clock;
    };
    // Worked medals: 44.9 s is gold, but 45.0 s is already silver, so each limit is exclusive. 46
    // s stays silver with no new sound. 114.9 s is bronze, and 125.7 s has no medal. The clock
    // drops fractions, so 44.9 s shows 0:44 and 125.7 s shows 2:05.
    const Case cases[] = {
        {44.9f, CTourneyTopPanel::MEDAL_GOLD, 0, "0:44"},    {45.0f, CTourneyTopPanel::MEDAL_SILVER, 1, "0:45"},
        {46.0f, CTourneyTopPanel::MEDAL_SILVER, 1, "0:46"},  {114.9f, CTourneyTopPanel::MEDAL_BRONZE, 2, "1:54"},
        {125.7f, CTourneyTopPanel::MEDAL_NONE, 3, "2:05"},   {300.0f, CTourneyTopPanel::MEDAL_NONE, 3, "5:00"},
    };
    for (const Case& c : cases) {
        SetLevelTime(c.time);
        Step(*panel);
        EXPECT_EQ(panel->GetShownMedal(), c.medal) << "Verify " << c.time;
        EXPECT_EQ(Count("medal"), c.sounds) << "Verify " << c.time;
        EXPECT_EQ(Text(*panel, "ID_TIME"), c.clock) << "Verify " << c.time;
    }
    // The changes above left the medal-change emitter playing.
    EXPECT_TRUE(Plays(*panel, "ID_CUP_CHANGING"));

    // An opening takes the medal of the time without a sound.
    panel->Close();
    // Reopening at 10 s takes gold directly, and the sound count stays at 3.
    SetLevelTime(10.0f);
    panel->Open();
    EXPECT_EQ(panel->GetShownMedal(), CTourneyTopPanel::MEDAL_GOLD);
    EXPECT_EQ(Count("medal"), 3);
}

TEST_F(ModeDialogs, TheTimeToBeatIsTheChampionsUntilTheOwnBestIsTheRival)
{
    struct Case {
        const char* what;
        bool table;
        float lina; // the first other record; 0 for none
        float own;  // the player's record; 0 for none
        float time;
        bool champion;
        const char* rival;
        const char* place;
    };
    // Worked rivals with a 50 s champion and a 60 s own best: times of 65 s and 55 s show the own
    // best of 1:00. A 40 s time switches to the champion's 0:50. A tied 50 s time still places
    // first.
    const Case cases[] = {
        {"no records", false, 0, 0, 30.0f, false, "", "1"},
        {"behind both", true, 50.0f, 60.0f, 65.0f, false, "1:00", "3"},
        {"between", true, 50.0f, 60.0f, 55.0f, false, "1:00", "2"},
        {"within the champion", true, 50.0f, 60.0f, 40.0f, true, "0:50", "1"},
        {"the player holds the record", true, 50.0f, 40.0f, 45.0f, true, "0:40", "2"},
        {"no own record", true, 50.0f, 0, 55.0f, true, "0:50", "2"},
        {"a tie is no faster record", true, 50.0f, 0, 50.0f, true, "0:50", "1"},
    };
    // The tourney level is set once; each case then rewrites the high scores and builds a new
    // panel.
    Play(GAME_MODE_TOURNEY, 1);
    for (const Case& c : cases) {
        std::string rows;
        if (c.lina > 0.0f)
            rows += TimeRow("User", "Lina", c.lina);
        if (c.own > 0.0f)
            rows += TimeRow("User", player, c.own, true);
        // MakeHiscores rewrites the table file and recreates the depot, so the panel built next
        // reads this case's rows.
        MakeHiscores(TourneyTable(rows));
        SetLevelTime(c.time);
        auto panel = Make<CTourneyTopPanel>(TourneyPanelLayout());
        panel->Open();
        // One frame is needed before the place and rival labels are written.
        Step(*panel);
        EXPECT_EQ(Text(*panel, "ID_PLACE"), c.place) << c.what;
        // Without any table rows, the champion area, the own-best area and the rival clock all
        // stay closed.
        if (!c.table) {
            for (const char* id : {"ID_CHAMPION", "ID_YOUR_BEST", "ID_RIVAL_TIME"})
                EXPECT_FALSE(IsOpen(*panel, id)) << c.what << ": " << id;
            continue;
        }
        EXPECT_EQ(IsOpen(*panel, "ID_CHAMPION"), c.champion) << c.what;
        EXPECT_EQ(IsOpen(*panel, "ID_YOUR_BEST"), !c.champion) << c.what;
        EXPECT_TRUE(IsOpen(*panel, "ID_RIVAL_TIME")) << c.what;
        EXPECT_EQ(Text(*panel, "ID_RIVAL_TIME"), c.rival) << c.what;
    }
}

TEST_F(ModeDialogs, TheTourneyResultShowsTimesPlacesRecordAndMedal)
{
    struct Case {
        const char* what;
        float lina;
        float own; // the player's booked record; 0 for none
        float time;
        const char* your_time;
        const char* your_place;
        const char* best_time;
        const char* best_place;
        unsigned long record_page;
        unsigned long medal;
    };
    // A run is booked by giving the player a record equal to its time. 100 s lands behind the 50 s
    // and 55 s records, in third place, with bronze. 61.9 s and 60 s earn silver, and 40.7 s beats
    // the champion, earns gold and takes the new-record page.
    const Case cases[] = {
        {"the fastest", 50.0f, 40.7f, 40.7f, "0:40", "1", "0:40", "1", 1, 0},
        {"slower than the champion", 50.0f, 61.9f, 61.9f, "1:01", "2", "1:01", "2", 0, 1},
        {"slower than the own best", 50.0f, 55.0f, 100.0f, "1:40", "3", "0:55", "2", 0, 2},
        // Booking failed: the own best is the empty record.
        {"without an own record", 50.0f, 0, 60.0f, "1:00", "2", "0:00", "None", 0, 1},
    };
    Play(GAME_MODE_TOURNEY, 1);
    for (const Case& c : cases) {
        std::string rows = TimeRow("User", "Lina", c.lina);
        if (c.own > 0.0f)
            rows += TimeRow("User", player, c.own, true);
        MakeHiscores(TourneyTable(rows));
        LevelPlayStatistics statistics;
        statistics.time = c.time;
        auto dialog = Make<CTourneyLevelCompleteDialog>(TourneyCompleteLayout("0"));
        // Show takes the run's statistics, whose time fills the player's clock and place.
        dialog->Show(&statistics);
        EXPECT_EQ(Text(*dialog, "ID_YOUR_TIME"), c.your_time) << c.what;
        EXPECT_EQ(Text(*dialog, "ID_YOUR_PLACE"), c.your_place) << c.what;
        EXPECT_EQ(Text(*dialog, "ID_YOUR_BEST_TIME"), c.best_time) << c.what;
        EXPECT_EQ(Text(*dialog, "ID_YOUR_BEST_PLACE"), c.best_place) << c.what;
        EXPECT_EQ(PageIndex(*dialog, "ID_RECORD"), c.record_page) << c.what;
        // On the champion page, the other record's 50 s time and name are shown.
        if (c.record_page == 0) {
            EXPECT_EQ(Text(*Page(*dialog, "ID_RECORD"), "ID_BEST_TIME"), "0:50") << c.what;
            EXPECT_EQ(Text(*Page(*dialog, "ID_RECORD"), "ID_BEST_PLAYER"), "Lina") << c.what;
        }
        EXPECT_EQ(PageIndex(*dialog, "ID_MEDAL"), c.medal) << c.what;
        // The medal stays hidden on Show; with a delay of 0, one frame starts its emitter and
        // opens it.
        EXPECT_FALSE(IsOpen(*Page(*dialog, "ID_MEDAL"), "ID_MEDAL")) << c.what;
        Step(*dialog);
        EXPECT_TRUE(Plays(*Page(*dialog, "ID_MEDAL"), "ID_MEDAL_APPEARING")) << c.what;
        EXPECT_TRUE(IsOpen(*Page(*dialog, "ID_MEDAL"), "ID_MEDAL")) << c.what << ": no delay";
    }
}

TEST_F(ModeDialogs, TheMedalAppearsAfterItsDelayAndNoMedalPlaysNothing)
{
    // 80 s is past silver's 75 s and under bronze's 115 s, so each round shows the bronze page.
    MakeHiscores(TourneyTable(TimeRow("User", "Lina", 50.0f)));
    Play(GAME_MODE_TOURNEY, 1);
    LevelPlayStatistics statistics;
    auto dialog = Make<CTourneyLevelCompleteDialog>(TourneyCompleteLayout("0.5"));
    for (int round = 0; round < 2; ++round) {
        media_.sounds.clear();
        statistics.time = 80.0f;
        dialog->Show(&statistics);
        Step(*dialog);
        // The appear sound plays once, on the first frame after Show.
        EXPECT_EQ(Count("medal_appear"), 1);
        int frames = 0;
        while (!IsOpen(*Page(*dialog, "ID_MEDAL"), "ID_MEDAL") && frames < 120) {
            Step(*dialog);
            ++frames;
        }
        // 0.5 s at a sixtieth of a second per frame is 30 frames; the second round shows that a
        // new Show restarts the wait.
        EXPECT_NEAR(frames, 30, 1) << "half a second, round " << round;
        dialog->Close();
    }

    media_.sounds.clear();
    statistics.time = 200.0f;
    dialog->Show(&statistics);
    // 200 s earns no medal, so the fourth page, "none", is active.
    EXPECT_EQ(PageIndex(*dialog, "ID_MEDAL"), 3u);
    // With no medal page, the medal counts as started at once, and the 60 frames that follow play
    // no appear sound.
    EXPECT_TRUE(dialog->IsMedalStarted()) << "nothing will appear";
    for (int frame = 0; frame < 60; ++frame)
        Step(*dialog);
    EXPECT_EQ(Count("medal_appear"), 0);
}

// ---- extras -----------------------------------------------------------------------

const char* const extras_complete_layout = R"(<ExtrasLevelCompleteDialog>
    <Control type="PAGECONTROL" id="ID_BOX"><Page id="box">
        <Control type="LABEL" id="ID_BEST_TIME_S" string="clock"/>
        <Control type="LABEL" id="ID_BEST_TIME_NAME_S" string="text"/>
        <Control type="WINDER" id="ID_YOUR_TIME" string="number" wind_speed="1"/>
        <Control type="WINDER" id="ID_REMAINS_TIME" string="number" wind_speed="1"/>
    </Page></Control>
    <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
</ExtrasLevelCompleteDialog>)";

TEST_F(ModeDialogs, TheExtrasResultComparesWithTheAdventureTimeOfTheSameLevelFile)
{
    struct Case {
        const char* what;
        int record_level; // the adventure level with a record; 0 none
        float record;
        const char* clock;
        const char* name;
    };
    // Extras level 3 plays file 93, the adventure's level 93.
    const Case cases[] = {
        {"no record", 0, 0.0f, "0:00", "None"},
        {"a record of another level", 92, 70.0f, "0:00", "None"},
        {"a record", 93, 59.6f, "1:00", "Lina"},
    };
    Play(GAME_MODE_EXTRAS, 3);
    LevelPlayStatistics statistics;
    statistics.time = 81.5f;
    statistics.time_left = 38.5f;
    for (const Case& c : cases) {
        // An empty string gives a high-score file with no tables.
        MakeHiscores(c.record_level > 0 ? AdventureRecord(c.record_level, "Lina", c.record) : "");
        auto dialog = Make<CExtrasLevelCompleteDialog>(extras_complete_layout);
        dialog->Show(&statistics);
        const auto box = Page(*dialog, "ID_BOX");
        EXPECT_EQ(Text(*box, "ID_BEST_TIME_S"), c.clock) << c.what;
        EXPECT_EQ(Text(*box, "ID_BEST_TIME_NAME_S"), c.name) << c.what;
        // Even with a wind speed of 1, both winders show their numbers as soon as Show runs.
        EXPECT_EQ(box->GetWidget<velmo::CGuiWinder>("ID_YOUR_TIME")->GetShownNumber(), 81.5f) << "at once";
        EXPECT_EQ(box->GetWidget<velmo::CGuiWinder>("ID_REMAINS_TIME")->GetShownNumber(), 38.5f) << "at once";
    }
}

TEST_F(ModeDialogs, TheExtrasLevelLabelChangesWithTheLevel)
{
    Play(GAME_MODE_EXTRAS, 7);
    auto panel = Make<CExtrasTopPanel>(std::string("<ExtrasTopPanel><Settings>") + danger + R"(</Settings>
        <Control type="LABEL" id="ID_LEVEL" string="number"/></ExtrasTopPanel>)");
    // Before Open and a frame, the label already reads 1.
    EXPECT_EQ(Text(*panel, "ID_LEVEL"), "1");
    panel->Open();
    Step(*panel);
    EXPECT_EQ(Text(*panel, "ID_LEVEL"), "7");
    // An unchanged level leaves the overwritten 99 in place; only the change to level 8 rewrites
    // it.
    panel->GetWidget<velmo::CGuiLabel>("ID_LEVEL")->GetLabel().SetParam(99);
    Step(*panel);
    EXPECT_EQ(Text(*panel, "ID_LEVEL"), "99") << "written only when the level changes";
    user_record->SetLevel(8, GAME_MODE_EXTRAS, 0);
    Step(*panel);
    EXPECT_EQ(Text(*panel, "ID_LEVEL"), "8");
}

// Exposes the dialog's protected main-button release so the test can call it directly.
template <class Dialog>
class Released final : public Dialog {
public:
    using Dialog::Dialog;
    void Release() { this->DoReleaseMainButton(); }
};

TEST_F(ModeDialogs, EveryButtonGivesItsResult)
{
    const char* const buttons = R"(<Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_MENU" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_PLAY" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_REPLAY" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_RESTART" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_CONTINUE" left="0" top="0" width="10" height="10"/>)";
    // Every dialog gets all six buttons, so the clicks also show which buttons a dialog gives no
    // result for.
    const auto layout = [&](const std::string& inner = "") { return "<D>" + inner + buttons + "</D>"; };
    auto restart = Make<CBlitzRestartDialog>(layout());
    auto over = Make<CBlitzGameOverDialog>(layout());
    // The cup dialog gets its emitter and a GOLD cup page, and the extras dialog its best-time
    // labels and winders, beside the buttons.
    auto cup = Make<CBlitzCupGainDialog>(layout(R"(<Control type="EMITTER" id="ID_CUP_EMITTER" emitter="glow"/>
        <Control type="PAGECONTROL" id="ID_CUPS"><Page id="GOLD"><Control type="IMAGE" id="ID_CUP"/></Page></Control>)"));
    auto complete = Make<CTourneyLevelCompleteDialog>(layout());
    auto fail = Make<CTourneyLevelFailDialog>(layout());
    auto extras = Make<CExtrasLevelCompleteDialog>(layout(R"(<Control type="LABEL" id="ID_BEST_TIME_S"/>
        <Control type="LABEL" id="ID_BEST_TIME_NAME_S"/><Control type="WINDER" id="ID_YOUR_TIME"/>
        <Control type="WINDER" id="ID_REMAINS_TIME"/>)"));
    auto game_complete = Make<CExtrasGameCompleteDialog>(layout());
    struct Case {
        velmo::CGuiDialog* dialog;
        const char* id;
        int result;
    };
    // A result of 0 marks a button that sets no result on that dialog. The other numbers are
    // checked as they stand.
    const Case cases[] = {
        {restart.get(), "ID_RESTART", 4}, {restart.get(), "ID_CONTINUE", 5}, {restart.get(), "ID_OK", 0},
        {over.get(), "ID_MENU", 4},       {over.get(), "ID_PLAY", 5},        {over.get(), "ID_OK", 0},
        {cup.get(), "ID_OK", 2},          {cup.get(), "ID_MENU", 0},         {complete.get(), "ID_MENU", 4},
        {complete.get(), "ID_REPLAY", 5}, {complete.get(), "ID_PLAY", 0},    {fail.get(), "ID_MENU", 4},
        {fail.get(), "ID_PLAY", 5},       {fail.get(), "ID_REPLAY", 0},      {extras.get(), "ID_OK", 2},
        {extras.get(), "ID_MENU", 0},     {game_complete.get(), "ID_OK", 2}, {game_complete.get(), "ID_PLAY", 0},
    };
    for (const Case& c : cases) {
        // Clearing first means each expected result comes from this click alone.
        c.dialog->ClearResult();
        Click(*c.dialog, c.id);
        // The pointer difference gives the case's index for the failure message.
        EXPECT_EQ(c.dialog->GetResult(), c.result) << "Verify " << c.id << " of dialog " << &c - cases;
    }

    // The main-button release is ignored while the dialog is closed and gives RESULT_OK once it is
    // open.
    auto again = std::make_shared<Released<CExtrasTryAgainDialog>>(Node("<D/>"));
    again->Release();
    EXPECT_EQ(again->GetResult(), 0) << "closed";
    again->Open();
    again->Release();
    EXPECT_EQ(again->GetResult(), CExtrasTryAgainDialog::RESULT_OK);
}

} // namespace
} // namespace result_dialogs_test
