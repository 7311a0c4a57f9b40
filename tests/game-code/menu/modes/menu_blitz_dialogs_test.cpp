// The menu's blitz screen on a layout written here: the score texts, the
// records tables with a run in progress, the cups earned and their delayed
// upgrade, the columns' cross-fade on a fixed frame, the captions and the
// highlight, and the buttons' results.
#include "../../game_scene/dialogs/result_dialogs_fixture.h"

#include "scenes/menu/menu_blitz_dialogs.h"

namespace result_dialogs_test {
namespace {

// Builds one records table: a page control ID_RECORDS_<suffix> with a single page holding the two
// column headings and, for each of `rows` rows, a name, wins, score and abbreviation label and a
// current-player image; with 3 rows the ids run from _00 to _02.
std::string RecordsTable(const char* suffix, int rows)
{
    // ID_SCORE and ID_LEVEL are the headings of the score and wins columns; the cross-fade test
    // reads their opacity along with the rows'.
    std::string xml = std::string("<Control type='PAGECONTROL' id='ID_RECORDS_") + suffix +
                      "'><Page id='table'><Control type='LABEL' id='ID_SCORE' string='text'/>"
                      "<Control type='LABEL' id='ID_LEVEL' string='text'/>";
    for (int n = 0; n < rows; ++n) {
        // Two zero-padded digits, so row 0 becomes 00 and row 9 becomes 09, matching ids the tests
        // look up such as ID_NAME_00.
        const std::string row = velmo::core::format_string("%02d", n);
        xml += "<Control type='LABEL' id='ID_NAME_" + row + "' string='text'/>";
        xml += "<Control type='LABEL' id='ID_LEVELS_" + row + "' string='number'/>";
        xml += "<Control type='LABEL' id='ID_SCORE_" + row + "' string='text'/>";
        xml += "<Control type='LABEL' id='ID_SCORE_ABBR_" + row + "' string='text'/>";
        xml += "<Control type='IMAGE' id='ID_CUR_USER_IMAGE_" + row + "'/>";
    }
    return xml + "</Page></Control>";
}

// Builds the whole blitz screen: the settings, a back area, an area, play and continue captions
// and a highlight for each difficulty button, and for each table a cup emitter, a cup page control
// and a three-row records table.
std::string BlitzLayout()
{
    // The cup appears 0.5 s after its effect starts; the abbreviation entries are locale keys that
    // SetUp maps to K, M, G and a point; scores keep 3 digits, and the columns switch on a 2 s
    // period with a 1 s cross-fade.
    std::string xml = R"(<BlitzDialog><Settings>
        <CupAppear delay="0.5" sound="cup_up"/>
        <ScoreAbbr kilo="kilo" mega="mega" giga="giga" n_digits="3" decimal_point="point"/>
        <ScoreAppear period="2" appear_time="1"/></Settings>
        <Control type="AREA" id="ID_BACK" left="0" top="0" width="10" height="10"/>)";
    // The buttons are named LOW, MEDIUM and HIGH while the tables are EASY, NORMAL and HARD; the
    // tests pair a normal run with the MEDIUM captions and highlight.
    for (const char* button : {"LOW", "MEDIUM", "HIGH"}) {
        xml += std::string("<Control type='AREA' id='ID_PLAY_") + button + "' left='0' top='0' width='9' height='9'/>";
        xml += std::string("<Control type='LABEL' id='ID_PLAY_") + button + "_LBL' string='text'/>";
        xml += std::string("<Control type='LABEL' id='ID_CONTINUE_") + button + "_LBL' string='text'/>";
        xml += std::string("<Control type='IMAGE' id='ID_HIGHLIGHT_") + button + "'/>";
    }
    for (const char* table : {"EASY", "NORMAL", "HARD"}) {
        xml += std::string("<Control type='EMITTER' id='ID_CUP_UPGRADING_") + table + "' emitter='glow'/>";
        // Only NONE, BRONZE and GOLD pages exist, so CupPage can read nothing else with this
        // layout.
        xml += std::string("<Control type='PAGECONTROL' id='ID_CUPS_") + table +
               "'><Page id='NONE'/><Page id='BRONZE'/><Page id='GOLD'/></Control>";
        // Three rows per table: the tests that rank a run between records, or push it below 500 of
        // them, rely on only three showing.
        xml += RecordsTable(table, 3);
    }
    return xml + "</BlitzDialog>";
}

// SetUp adds the locale strings that BlitzLayout's ScoreAbbr settings name, so a score of 50000
// reads 50 with the abbreviation K.
class MenuBlitz : public ResultDialogs {
protected:
    void SetUp() override
    {
        ResultDialogs::SetUp();
        locale_.AddString("kilo", "K");
        locale_.AddString("mega", "M");
        locale_.AddString("giga", "G");
        locale_.AddString("point", ".");
    }
    // A blitz run of `difficulty` at `level` with `score`, or none.
    void Run(int difficulty, std::int64_t level, int score)
    {
        // Play sets the mode, level and difficulty; the record then marks that difficulty as being
        // played and holds `score`, and the records test expects a run at level 5 to show 4 in its
        // levels column.
        Play(GAME_MODE_BLITZ, level, difficulty);
        user_record->SetLevelPlaying(GAME_MODE_BLITZ, difficulty);
        user_record->AddValue(GV_SCORE, score);
    }
    // A stored hiscore entry as XML; rows made without a uuid all share the default one, while
    // OwnRow passes the player's name and OwnUuid so the row counts as the current player's.
    static std::string Row(const std::string& name, int wins, int score,
                           const std::string& uuid = "22222222-2222-2222-2222-222222222222")
    {
        return "<User name=\"" + name + "\" score=\"" + std::to_string(score) + "\" n_wins=\"" + std::to_string(wins) +
               "\" uuid=\"" + uuid + "\"/>";
    }
    std::string OwnRow(int wins, int score) const { return Row(player, wins, score, OwnUuid()); }
    // The page of the ID_RECORDS_<suffix> control as the fixture's Page helper returns it; the
    // layout gives each such control one page, so this is always the table.
    static velmo::CGuiDialog& Table(CBlitzDialog& dialog, const char* suffix)
    {
        return *Page(dialog, (std::string("ID_RECORDS_") + suffix).c_str());
    }
    // Shifts the label colour right by 24 bits to keep its top byte, which the tests read as
    // opacity: 255 fully shown, 0 hidden, about 128 halfway.
    static unsigned Alpha(velmo::CGuiDialog& table, const char* id)
    {
        return table.GetWidget<velmo::CGuiLabel>(id)->GetLabel().GetDesc().style.color >> 24;
    }
    // The id of the active cup page, so NONE, BRONZE or GOLD with this layout.
    static std::string CupPage(CBlitzDialog& dialog, const char* suffix)
    {
        const auto cups = dialog.GetWidget<velmo::CGuiPageControl>(std::string("ID_CUPS_") + suffix);
        return cups->GetActivePage()->GetId();
    }
};

TEST(BlitzScoreFormat, ScoresAreCutToTheirDigitsAndAbbreviatedByThousands)
{
    BlitzScoreFormat format;
    format.abbreviations = {"K", "M", "G"};
    format.decimal_point = ".";
    struct Case {
        unsigned digits;
        int score;
        const char* text;
        const char* abbr;
    };
    // Each case is digits, score, expected text and abbreviation: a score under a thousand has no
    // abbreviation, a score is cut rather than rounded to its digits, so 999999 with 3 digits
    // reads 999 K and not 1.00 M, and a whole value drops its point, so 1000000 reads 1 M.
    const Case cases[] = {
        {3, 0, "0", ""},
        {3, 999, "999", ""},
        {3, 999999, "999", "K"},
        {3, 1500, "1.50", "K"},
        {3, 1050, "1.05", "K"},
        {3, 1200, "1.20", "K"}, // counted in integers, not 1.19
        {3, 2300, "2.30", "K"},
        {3, 4100000, "4.10", "M"},
        {3, 1000000, "1", "M"},
        {3, 1234567, "1.23", "M"},
        {3, 2147483647, "2.14", "G"},
        {2, 12345, "12", "K"},
        {1, 1500, "1", "K"},
        // No digits count as one, so the largest score still has an abbreviation.
        {0, 2147483647, "2", "G"},
        {0, 7, "7", ""},
    };
    // One format object serves every case; only its digit count changes, and each failure message
    // names the score and the digit count.
    for (const Case& c : cases) {
        format.digits = c.digits;
        EXPECT_EQ(format.FormatScore(c.score), c.text) << c.score << " with " << c.digits << " digits";
        EXPECT_EQ(format.GetScoreAbbr(c.score), c.abbr) << c.score << " with " << c.digits << " digits";
    }
}

TEST_F(MenuBlitz, AnEmptyTableClosesEveryRowAndShowsThePlayCaptions)
{
    MakeHiscores("");
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();
    for (const char* suffix : {"EASY", "NORMAL", "HARD"}) {
        velmo::CGuiDialog& table = Table(*dialog, suffix);
        // EXPECT_NE against OPENED accepts any other open state, so a row still closing passes as
        // well as one closed.
        for (const char* id : {"ID_NAME_00", "ID_LEVELS_01", "ID_SCORE_02", "ID_CUR_USER_IMAGE_00"})
            EXPECT_NE(table.GetWidget(id)->GetOpenState(), AWidget::OPENED) << suffix << " " << id;
        // With no records every table shows the NONE cup page.
        EXPECT_EQ(CupPage(*dialog, suffix), "NONE") << suffix;
    }
    for (const char* suffix : {"LOW", "MEDIUM", "HIGH"}) {
        EXPECT_TRUE(IsOpen(*dialog, (std::string("ID_PLAY_") + suffix + "_LBL").c_str())) << suffix;
        EXPECT_FALSE(IsOpen(*dialog, (std::string("ID_CONTINUE_") + suffix + "_LBL").c_str())) << suffix;
        EXPECT_FALSE(IsOpen(*dialog, (std::string("ID_HIGHLIGHT_") + suffix).c_str())) << suffix;
    }
    EXPECT_FALSE(dialog->IsCupPending());
}

TEST_F(MenuBlitz, ARunInProgressIsARowOfACopyOfItsTable)
{
    // Difficulty id 2 is read by the test as the NORMAL table; Lina's 50000 and Bo's 900 leave
    // room for the run's 12000 between them.
    MakeHiscores("<Blitz><Difficulty id=\"2\">" + Row("Lina", 9, 50000) + Row("Bo", 2, 900) + "</Difficulty></Blitz>");
    // The run's 12000 ranks between the two records, so the player takes row 01 and Bo moves down
    // to row 02.
    Run(BLITZ_DIFFICULTY_NORMAL, 5, 12000);
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();

    velmo::CGuiDialog& table = Table(*dialog, "NORMAL");
    EXPECT_EQ(Text(table, "ID_NAME_00"), "Lina");
    EXPECT_EQ(Text(table, "ID_SCORE_00"), "50");
    EXPECT_EQ(Text(table, "ID_SCORE_ABBR_00"), "K");
    EXPECT_EQ(Text(table, "ID_NAME_01"), player);
    EXPECT_EQ(Text(table, "ID_LEVELS_01"), "4");
    EXPECT_EQ(Text(table, "ID_SCORE_01"), "12");
    EXPECT_EQ(Text(table, "ID_SCORE_ABBR_01"), "K");
    // Bo's 900 is under a thousand, so it shows whole with an empty abbreviation.
    EXPECT_EQ(Text(table, "ID_SCORE_02"), "900");
    EXPECT_EQ(Text(table, "ID_SCORE_ABBR_02"), "");
    EXPECT_FALSE(IsOpen(table, "ID_CUR_USER_IMAGE_00"));
    EXPECT_TRUE(IsOpen(table, "ID_CUR_USER_IMAGE_01"));
    EXPECT_EQ(hiscores_depot->GetBlitzTable(2).size(), 2u) << "the stored table is unchanged";
    // Three records, three rows: the easy table has none.
    EXPECT_FALSE(IsOpen(Table(*dialog, "EASY"), "ID_NAME_00"));

    // The run is on the normal difficulty, so the MEDIUM button offers to continue while the other
    // buttons keep their play captions.
    EXPECT_TRUE(IsOpen(*dialog, "ID_CONTINUE_MEDIUM_LBL"));
    EXPECT_FALSE(IsOpen(*dialog, "ID_PLAY_MEDIUM_LBL"));
    EXPECT_TRUE(IsOpen(*dialog, "ID_PLAY_LOW_LBL"));
    EXPECT_TRUE(IsOpen(*dialog, "ID_HIGHLIGHT_MEDIUM")) << "the run's difficulty is highlighted";
}

TEST_F(MenuBlitz, ARunFallingOffTheTableHighlightsNoRow)
{
    std::string rows;
    // 500 records of 1000 points each, all above the run's score of 0, so the run's place lies far
    // beyond the three rows shown.
    for (int i = 0; i < 500; ++i)
        rows += Row("P" + std::to_string(i), 50, 1000);
    MakeHiscores("<Blitz><Difficulty id=\"1\">" + rows + "</Difficulty></Blitz>");
    Run(BLITZ_DIFFICULTY_EASY, 2, 0);
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();
    for (const char* id : {"ID_CUR_USER_IMAGE_00", "ID_CUR_USER_IMAGE_01", "ID_CUR_USER_IMAGE_02"})
        EXPECT_FALSE(IsOpen(Table(*dialog, "EASY"), id)) << id;
}

TEST_F(MenuBlitz, ABetterCupOfTheCurrentDifficultyAppearsAfterItsEffect)
{
    // Cups: bronze at 2 wins, gold at 5.  Easy is current with 5 wins; hard
    // has 2 wins and shows nothing yet; normal showed gold and has 2 wins.
    MakeHiscores("<Blitz><Difficulty id=\"1\">" + OwnRow(5, 100) + "</Difficulty><Difficulty id=\"2\">" +
                 OwnRow(2, 100) + "</Difficulty><Difficulty id=\"3\">" + OwnRow(2, 100) + "</Difficulty></Blitz>");
    // Only the current difficulty, easy here, waits for an effect; the other difficulties take
    // their earned cup as soon as the dialog opens, as the checks below show.
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_EASY);
    user_record->SetBlitzShownCup("BRONZE", BLITZ_DIFFICULTY_EASY);
    user_record->SetBlitzShownCup("GOLD", BLITZ_DIFFICULTY_NORMAL);
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();

    EXPECT_EQ(CupPage(*dialog, "EASY"), "BRONZE") << "the old cup until the effect";
    EXPECT_TRUE(dialog->IsCupPending());
    EXPECT_EQ(user_record->GetBlitzShownCup(BLITZ_DIFFICULTY_EASY), "BRONZE");
    EXPECT_EQ(CupPage(*dialog, "HARD"), "BRONZE") << "another difficulty shows its earned cup at once";
    EXPECT_EQ(user_record->GetBlitzShownCup(BLITZ_DIFFICULTY_HARD), "") << "and keeps its shown cup";
    EXPECT_EQ(CupPage(*dialog, "NORMAL"), "BRONZE") << "a lower cup is lowered without effect";
    EXPECT_EQ(user_record->GetBlitzShownCup(BLITZ_DIFFICULTY_NORMAL), "BRONZE");
    EXPECT_FALSE(Plays(*dialog, "ID_CUP_UPGRADING_NORMAL"));

    // The first step starts the pending effect: the easy emitter plays, the cup sound plays once
    // and gold is stored, while the page stays bronze until the 0.5 s CupAppear delay has passed.
    Step(*dialog);
    EXPECT_TRUE(Plays(*dialog, "ID_CUP_UPGRADING_EASY"));
    EXPECT_FALSE(Plays(*dialog, "ID_CUP_UPGRADING_HARD"));
    EXPECT_EQ(Count("cup_up"), 1);
    EXPECT_EQ(user_record->GetBlitzShownCup(BLITZ_DIFFICULTY_EASY), "GOLD") << "stored when the effect starts";
    EXPECT_EQ(CupPage(*dialog, "EASY"), "BRONZE");
    // The two frame counts sit on either side of the 0.5 s delay: 26 steps after the start still
    // show bronze, and 36 show gold.
    for (int frame = 0; frame < 25; ++frame)
        Step(*dialog);
    EXPECT_EQ(CupPage(*dialog, "EASY"), "BRONZE") << "before the delay";
    for (int frame = 0; frame < 10; ++frame)
        Step(*dialog);
    EXPECT_EQ(CupPage(*dialog, "EASY"), "GOLD");
    // Still one sound: the delayed page change does not play it again.
    EXPECT_EQ(Count("cup_up"), 1);

    // Reopening compares the stored gold with the earned gold, so nothing waits.
    dialog->CloseImmediately();
    dialog->OpenImmediately();
    EXPECT_FALSE(dialog->IsCupPending()) << "the cup shown now is the cup earned";
}

TEST_F(MenuBlitz, TheWinsAndScoreColumnsTakeTurnsByCrossFading)
{
    MakeHiscores("<Blitz><Difficulty id=\"1\">" + Row("Lina", 9, 5000) + "</Difficulty></Blitz>");
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();
    velmo::CGuiDialog& table = Table(*dialog, "EASY");
    const auto columns = [&]() {
        return std::make_pair(Alpha(table, "ID_LEVELS_00"), Alpha(table, "ID_SCORE_00"));
    };
    // Opening shows the wins column fully and hides the score column; the wins heading is shown
    // and the score abbreviation is hidden along with its column.
    EXPECT_EQ(columns(), std::make_pair(255u, 0u));
    EXPECT_EQ(Alpha(table, "ID_LEVEL"), 255u);
    EXPECT_EQ(Alpha(table, "ID_SCORE_ABBR_00"), 0u);
    // Period 2 s and appear time 1 s: the first switch after 3 s.
    Step(*dialog, 2.9f);
    EXPECT_EQ(dialog->GetColumnState(), CBlitzDialog::COLUMN_WINS);
    Step(*dialog, 0.1f);
    EXPECT_EQ(dialog->GetColumnState(), CBlitzDialog::COLUMN_TO_SCORE);
    Step(*dialog, 0.5f);
    // The values fit the column fading in taking the floor of 255 times the fraction and the other
    // column the rest: at half the score gets 127 and the wins 128, and a quarter of the way back
    // the wins get 63 and the score 192.
    EXPECT_EQ(columns(), std::make_pair(128u, 127u)) << "halfway";
    Step(*dialog, 0.5f);
    EXPECT_EQ(columns(), std::make_pair(0u, 255u));
    EXPECT_EQ(Alpha(table, "ID_SCORE"), 255u);
    EXPECT_EQ(dialog->GetColumnState(), CBlitzDialog::COLUMN_SCORE);
    // The score column stays for one 2 s period before it fades back.
    Step(*dialog, 2.0f);
    EXPECT_EQ(dialog->GetColumnState(), CBlitzDialog::COLUMN_TO_WINS);
    Step(*dialog, 0.25f);
    EXPECT_EQ(columns(), std::make_pair(63u, 192u));
    Step(*dialog, 0.75f);
    EXPECT_EQ(dialog->GetColumnState(), CBlitzDialog::COLUMN_WINS);
    EXPECT_EQ(columns(), std::make_pair(255u, 0u));

    // The columns are moved on 3.5 s before closing, so the check below does not start from the
    // state opening left.
    Step(*dialog, 3.0f);
    Step(*dialog, 0.5f);
    dialog->CloseImmediately();
    EXPECT_EQ(columns(), std::make_pair(255u, 255u)) << "closing shows both columns";
}

// A question over the blitz screen (help, continue, start) holds the tables
// as the player left them, whatever they showed; the columns take turns again
// once it has gone, from where they stood.
TEST_F(MenuBlitz, AQuestionOverTheScreenHoldsTheTables)
{
    MakeHiscores("<Blitz><Difficulty id=\"1\">" + Row("Lina", 9, 5000) + "</Difficulty></Blitz>");
    // A full-screen parent dialog, opened from the start, holds both the blitz screen and the
    // question, so stepping the screen reaches both.
    auto screen = std::make_shared<velmo::CGuiDialog>(Node(R"(<Screen left="0" top="0" width="1024" height="768"/>)"),
                                                      nullptr, AWidget::OPENED);
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    // The question starts closed; with order 30 and the modal flag it becomes the screen's modal
    // widget once opened, which the loop checks.
    auto question = std::make_shared<velmo::CGuiDialog>(
        Node(R"(<Question left="0" top="0" width="400" height="300" order="30" modal="1"/>)"), nullptr,
        AWidget::CLOSED);
    screen->AddWidget(dialog);
    screen->AddWidget(question);
    dialog->OpenImmediately();
    velmo::CGuiDialog& table = Table(*dialog, "EASY");
    const auto columns = [&]() {
        return std::make_pair(Alpha(table, "ID_LEVELS_00"), Alpha(table, "ID_SCORE_00"));
    };
    // Frames of 50 ms.
    const auto run = [&screen](float seconds) {
        // Adding 0.5 before the cast rounds the milliseconds to the nearest whole, so 3.5 s gives
        // 3500 ms and 70 steps of 0.05 s even if the float product falls just short.
        for (int ms = 0; ms < static_cast<int>(seconds * 1000.0f + 0.5f); ms += 50)
            Step(*screen, 0.05f);
    };
    struct Case {
        const char* name;
        float before; // seconds of the screen alone
        int state;
        std::pair<unsigned, unsigned> shown;
    };
    // Period 2 s, appear time 1 s: wins for 3 s, a second's cross-fade, score.
    const Case cases[] = {
        {"wins shown", 1.0f, CBlitzDialog::COLUMN_WINS, {255u, 0u}},
        {"halfway to the score", 3.5f, CBlitzDialog::COLUMN_TO_SCORE, {128u, 127u}},
        {"score shown", 4.5f, CBlitzDialog::COLUMN_SCORE, {0u, 255u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing and reopening restarts the columns, so each case's `before` seconds count from a
        // freshly opened screen; the ASSERTs stop the case if it did not land in the expected
        // state.
        dialog->CloseImmediately();
        dialog->OpenImmediately();
        run(c.before);
        ASSERT_EQ(dialog->GetColumnState(), c.state);
        ASSERT_EQ(columns(), c.shown);
        question->OpenImmediately();
        ASSERT_EQ(screen->GetModalWidget(), question.get());
        // Twenty seconds under the question span several periods, yet the state and both opacities
        // must stay exactly as they were.
        for (int second = 0; second < 20; ++second) {
            run(1.0f);
            EXPECT_EQ(dialog->GetColumnState(), c.state) << "after " << second + 1 << " s under the question";
            EXPECT_EQ(columns(), c.shown) << "after " << second + 1 << " s under the question";
        }
        question->CloseImmediately();
        // Four seconds is longer than a 2 s period plus a 1 s cross-fade, so from any of the three
        // states the columns must have moved on.
        run(4.0f);
        EXPECT_NE(dialog->GetColumnState(), c.state) << "the columns take turns again";
    }
}

TEST_F(MenuBlitz, OnlyTheCurrentDifficultyIsHighlighted)
{
    MakeHiscores("");
    Run(BLITZ_DIFFICULTY_HARD, 1, 0);
    auto dialog = Make<CBlitzDialog>(BlitzLayout());
    dialog->OpenImmediately();
    for (const char* id : {"ID_HIGHLIGHT_LOW", "ID_HIGHLIGHT_MEDIUM"})
        EXPECT_FALSE(IsOpen(*dialog, id)) << id;
    ASSERT_TRUE(IsOpen(*dialog, "ID_HIGHLIGHT_HIGH"));
    // Clearing the difficulty directly on the record and calling UpdateLabels shows that the
    // highlight follows the record, not the state at opening.
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_NONE;
    dialog->UpdateLabels();
    EXPECT_FALSE(IsOpen(*dialog, "ID_HIGHLIGHT_HIGH")) << "no current difficulty, no highlight";
}

TEST_F(MenuBlitz, EveryButtonSetsItsResult)
{
    MakeHiscores("");
    auto blitz = Make<CBlitzDialog>(BlitzLayout());
    auto help = Make<CBlitzHelpDialog>(R"(<BlitzHelpDialog>
        <Control type="PAGECONTROL" id="ID_HELP"><Page id="EASY"/><Page id="NORMAL"/><Page id="HARD"/></Control>
        <Control type="AREA" id="ID_PLAY" left="0" top="0" width="9" height="9"/>
        <Control type="AREA" id="ID_BACK" left="0" top="0" width="9" height="9"/></BlitzHelpDialog>)");
    auto resume = Make<CBlitzContinueDialog>(R"(<BlitzContinueDialog>
        <Control type="AREA" id="ID_CONTINUE" left="0" top="0" width="9" height="9"/>
        <Control type="AREA" id="ID_REPLAY" left="0" top="0" width="9" height="9"/>
        <Control type="AREA" id="ID_BACK" left="0" top="0" width="9" height="9"/></BlitzContinueDialog>)");
    auto start = Make<CBlitzStartDialog>(R"(<BlitzStartDialog>
        <Control type="AREA" id="ID_REPLAY" left="0" top="0" width="9" height="9"/>
        <Control type="AREA" id="ID_SAVEPOINT" left="0" top="0" width="9" height="9"/>
        <Control type="AREA" id="ID_BACK" left="0" top="0" width="9" height="9"/></BlitzStartDialog>)");
    struct Case {
        velmo::CGuiDialog* dialog;
        const char* id;
        int result;
    };
    // Each case names a dialog, the control clicked and the result it leaves; ID_PLAY_LOW_LBL is a
    // caption, not a button, so clicking it leaves 0.
    const Case cases[] = {
        {blitz.get(), "ID_BACK", 1},       {blitz.get(), "ID_PLAY_LOW", 4},  {blitz.get(), "ID_PLAY_MEDIUM", 5},
        {blitz.get(), "ID_PLAY_HIGH", 6},  {blitz.get(), "ID_PLAY_LOW_LBL", 0}, {help.get(), "ID_PLAY", 2},
        {help.get(), "ID_BACK", 3},        {resume.get(), "ID_CONTINUE", 2}, {resume.get(), "ID_REPLAY", 4},
        {resume.get(), "ID_BACK", 3},      {start.get(), "ID_REPLAY", 5},    {start.get(), "ID_SAVEPOINT", 4},
        {start.get(), "ID_BACK", 3},
    };
    for (const Case& c : cases) {
        // Resetting to 0 first means a control that sets nothing reads 0 rather than the previous
        // case's result.
        c.dialog->SetResult(0);
        Click(*c.dialog, c.id);
        EXPECT_EQ(c.dialog->GetResult(), c.result) << c.dialog->GetId() << " " << c.id;
    }

    // The help shows the page of the current difficulty; none keeps it.
    Play(GAME_MODE_BLITZ, 1, BLITZ_DIFFICULTY_HARD);
    help->OpenImmediately();
    // Index 2 is the third page, HARD, in the help layout's order.
    EXPECT_EQ(PageIndex(*help, "ID_HELP"), 2u);
    help->CloseImmediately();
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_NONE;
    help->OpenImmediately();
    // With no difficulty, the help keeps the page it showed last.
    EXPECT_EQ(PageIndex(*help, "ID_HELP"), 2u);
}

} // namespace
} // namespace result_dialogs_test
