// The adventure's result dialogs: the level complete count step by step on
// a fixed frame, its hurry and self-closing, its sounds and best time, a
// level without play time, and the small dialogs' pages, offers and
// results.  Also the time and place helpers every result dialog shares.
#include "result_dialogs_fixture.h"

#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/result_support.h"

#include <cmath>

namespace result_dialogs_test {
namespace {

// Seconds and periods of the count are parameters of the layout; the
// line of the yield after every level is there when `income` is.
std::string LevelCompleteLayout(const char* delay_before_close = "1", const char* winding_period = "0.1",
                                bool income = false)
{
    // Starting takes 0.5 s and a hurry multiplies speeds by 4; every resource winder counts at 100
    // a second for at most 1 s.
    std::string xml = std::string(R"(<AdventureLevelCompleteDialog left="0" top="0" width="1024" height="768">
    <Settings delay_before_start="0.5" fast_finish_speed_multiplier="4" delay_before_close=")") +
                      delay_before_close + R"(">
        <Sound winding="tick" flush_water="flush" finish="done" finish_delay="0.2" winding_sound_period=")" +
                      winding_period + R"("/>
    </Settings>
    <Control type="LABEL" id="ID_BEST_TIME_S" string="clock"/>
    <Control type="LABEL" id="ID_BEST_TIME_NAME_S" string="text"/>
    <Control type="WINDER" id="ID_YOUR_TIME" string="number" wind_speed="5"/>
    <Control type="WINDER" id="ID_REMAINS_TIME" string="number" wind_speed="5"/>
    <Control type="PROGRESSBAR" id="ID_TIME_LEFT" kind="bar"/>
    <Control type="PROGRESSBAR" id="ID_TIME_LEFT_1" kind="bar"/>
    <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">)";
    // There is one page per bonus resource type, each with its own ID_ADD_RESOURCE winder;
    // bonus_res_type 2 is expected to show bonus_2, which is index 1.
    for (int page = 1; page <= 3; ++page)
        xml += "<Page id='bonus_" + std::to_string(page) +
               "'><Control type='WINDER' id='ID_ADD_RESOURCE' string='number'/></Page>";
    xml += R"(</Control>
    <Control type="EMITTER" id="ID_BONUS_RES_EFFECT" emitter="glow"/>
    <Control type="AREA" id="ID_OK" left="400" top="600" width="100" height="40"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>)";
    for (int r = 1; r <= 3; ++r)
        xml += "<Control type='WINDER' id='ID_RESOURCE_" + std::to_string(r) +
               "' string='number' wind_speed='100' wind_max_time='1'/>";
    // The income check sits in the loop condition, so without `income` no ID_INCOME control is
    // written at all; these winders are slower (10 a second, up to 3 s) than the resource winders.
    for (int r = 1; income && r <= 3; ++r)
        xml += "<Control type='WINDER' id='ID_INCOME_" + std::to_string(r) +
               "' string='number' wind_speed='10' wind_max_time='3'/>";
    return xml + "</AdventureLevelCompleteDialog>";
}

class AdventureDialogs : public ResultDialogs {
protected:
    void SetUp() override
    {
        ResultDialogs::SetUp();
        // MakeLevel gives the level 60 s of play time; with 30 s left, the bar starts at 50.
        Play(GAME_MODE_ADVENTURE, 3);
        MakeLevel(60.0f);
        // 59.6 s is chosen so that rounding to whole seconds carries into the minutes and shows
        // 1:00.
        statistics_.time = 59.6f;
        statistics_.time_left = 30.0f;
        statistics_.resources[GV_RESOURCE_1] = 10;
        statistics_.resources[GV_RESOURCE_2] = 20;
        statistics_.resources[GV_RESOURCE_3] = 30;
        // Bonus type 2 selects page bonus_2, whose ID_ADD_RESOURCE should count up to 40.
        statistics_.bonus_res_type = 2;
        statistics_.bonus_res_amount = 40;
    }

    // Frames until the dialog is finished (at most a minute), with the
    // steps it went through.
    std::vector<unsigned> CountToTheEnd(CAdventureLevelCompleteDialog& dialog)
    {
        std::vector<unsigned> steps;
        // A step is added only when it differs from the last one recorded, so the result is the
        // order of distinct steps, not one entry for each frame.
        for (int frame = 0; frame < 3600 && !dialog.IsFinished(); ++frame) {
            Step(dialog);
            if (steps.empty() || steps.back() != dialog.GetStep())
                steps.push_back(dialog.GetStep());
        }
        return steps;
    }
    static float Shown(CAdventureLevelCompleteDialog& dialog, const char* id)
    {
        return dialog.GetWidget<velmo::CGuiWinder>(id)->GetShownNumber();
    }
    static float AddedShown(CAdventureLevelCompleteDialog& dialog)
    {
        // Every page has a winder with the same id, so the lookup goes through the page that is
        // currently shown.
        return Page(dialog, "ID_PAGES")->GetWidget<velmo::CGuiWinder>("ID_ADD_RESOURCE")->GetShownNumber();
    }
    static float Bar(CAdventureLevelCompleteDialog& dialog, const char* id = "ID_TIME_LEFT")
    {
        return dialog.GetWidget<velmo::CGuiProgressBar>(id)->GetShownValue();
    }

    LevelPlayStatistics statistics_;
};

TEST(ResultTimes, ClocksSplitTruncatedOrRoundedWithoutASixtiethSecond)
{
    struct Case {
        float seconds;
        ClockParams truncated;
        ClockParams rounded;
    };
    // The rounded clock rounds to whole seconds before splitting: 59.6 becomes 60 and shows {1,
    // 0}, never {0, 60}; 3599.5 becomes {60, 0}, because minutes are not carried any further. A
    // negative time truncates to {0, -1} but rounds to {0, 0}.
    const Case cases[] = {
        {0.0f, {0, 0}, {0, 0}},         {59.4f, {0, 59}, {0, 59}},  {59.6f, {0, 59}, {1, 0}},
        {61.9f, {1, 1}, {1, 2}},        {125.7f, {2, 5}, {2, 6}},   {3599.5f, {59, 59}, {60, 0}},
        {-1.0f, {0, -1}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncatedClock(c.seconds), c.truncated) << "Verify the truncated clock of " << c.seconds;
        EXPECT_EQ(RoundedClock(c.seconds), c.rounded) << "Verify the rounded clock of " << c.seconds;
    }
}

TEST(ResultTimes, APlaceCountsOnlyTheFasterRecordsAtTheHead)
{
    // Each row gets an empty first field, the name "x" and the given time; the tables below list
    // their times in ascending order.
    const auto table = [](std::initializer_list<float> times) {
        CHiscores::TimeTable rows;
        for (float t : times)
            rows.push_back({{}, "x", t});
        return rows;
    };
    struct Case {
        CHiscores::TimeTable table;
        float time;
        std::int64_t faster;
    };
    // Only strictly faster rows count: 61 s against 40, 60 and 80 gives 2, and 90 s gives all 3.
    const Case cases[] = {
        {table({}), 50.0f, 0},
        {table({40.0f, 60.0f, 80.0f}), 30.0f, 0},
        {table({40.0f, 60.0f, 80.0f}), 40.0f, 0}, // a tie is no faster record
        {table({40.0f, 60.0f, 80.0f}), 61.0f, 2},
        {table({40.0f, 60.0f, 80.0f}), 90.0f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FasterRecords(c.table, c.time), c.faster) << "Verify the place of " << c.time;
}

TEST_F(AdventureDialogs, TheCountGoesStepByStepAndWaitsForOk)
{
    auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout());
    dialog->Show(&statistics_);
    ASSERT_EQ(dialog->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(Page(*dialog, "ID_PAGES")->GetId(), "bonus_2") << "the bonus resource's page";
    // 30 s left of a 60 s level is 50 on the bar.
    EXPECT_FLOAT_EQ(Bar(*dialog), 50.0f) << "half the play time was left";
    EXPECT_FLOAT_EQ(dialog->GetDrainTime(), 1.0f) << "50 points at 50 a second";

    // 29 frames of 1/60 s are about 0.48 s, just short of delay_before_start="0.5".
    for (int frame = 0; frame < 29; ++frame)
        Step(*dialog);
    EXPECT_FALSE(dialog->IsStarted()) << "the start waits half a second";
    const std::vector<unsigned> steps = CountToTheEnd(*dialog);
    EXPECT_EQ(steps, (std::vector<unsigned>{0, 1, 2, 3, 4, 5})) << "one step after the other, then the end";
    ASSERT_TRUE(dialog->IsFinished());
    EXPECT_FLOAT_EQ(Shown(*dialog, "ID_YOUR_TIME"), 59.6f);
    EXPECT_FLOAT_EQ(Shown(*dialog, "ID_REMAINS_TIME"), 30.0f);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_1"), 10.0f);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_2"), 20.0f);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_3"), 30.0f);
    EXPECT_EQ(AddedShown(*dialog), 40.0f);
    // Both time bars end drained.
    EXPECT_EQ(Bar(*dialog), 0.0f);
    EXPECT_EQ(Bar(*dialog, "ID_TIME_LEFT_1"), 0.0f);
    EXPECT_TRUE(Plays(*dialog, "ID_BONUS_RES_EFFECT"));
    EXPECT_EQ(Count("flush"), 1);
    EXPECT_EQ(Count("done"), 0) << "the finish sound waits its delay";

    // 15 frames are 0.25 s, which is past finish_delay="0.2".
    for (int frame = 0; frame < 15; ++frame)
        Step(*dialog);
    EXPECT_EQ(Count("done"), 1);
    // Ten more seconds still give only one finish sound and no result: with no hurry by ID_OK,
    // delay_before_close does not close the dialog.
    for (int frame = 0; frame < 600; ++frame)
        Step(*dialog);
    EXPECT_EQ(Count("done"), 1) << "once";
    EXPECT_EQ(dialog->GetResult(), 0) << "without a click it waits";
    // After the finish, ID_OK sets the result on the same call.
    Click(*dialog, "ID_OK");
    EXPECT_EQ(dialog->GetResult(), CAdventureLevelCompleteDialog::RESULT_OK) << "at once after the finish";
}

// What the board gathered and what the level was paid after it (the yield
// of the constructions and milestones) count up on lines of their own, in
// the resources' step: the step lasts until both have counted up, and a
// hurry hurries both.
TEST_F(AdventureDialogs, TheYieldAfterTheLevelCountsOnALineOfItsOwn)
{
    // There is no prize for resource 2, so its income line must stay at 0.
    statistics_.prize_resources[GV_RESOURCE_1] = 25;
    statistics_.prize_resources[GV_RESOURCE_3] = 15;
    auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout("1", "0.1", true));
    dialog->Show(&statistics_);
    // The loop runs until step 3, the resources' step.
    for (int frame = 0; frame < 600 && dialog->GetStep() < 3; ++frame)
        Step(*dialog);
    ASSERT_EQ(dialog->GetStep(), 3u);
    // After one second the resource winders (100 a second) have reached 10, but the income winders
    // (10 a second) have only reached about 10 of their 25.
    for (int frame = 0; frame < 60; ++frame)
        Step(*dialog);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_1"), 10.0f) << "the board's gold has counted up in a second";
    EXPECT_LT(Shown(*dialog, "ID_INCOME_1"), 25.0f) << "the yield's count is slower";
    EXPECT_EQ(dialog->GetStep(), 3u) << "the step waits for the yield";
    CountToTheEnd(*dialog);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_1"), 10.0f);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_3"), 30.0f);
    EXPECT_EQ(Shown(*dialog, "ID_INCOME_1"), 25.0f);
    EXPECT_EQ(Shown(*dialog, "ID_INCOME_2"), 0.0f);
    EXPECT_EQ(Shown(*dialog, "ID_INCOME_3"), 15.0f);

    // Opened again, from nothing; a click hurries the yield with the rest.
    dialog->Close();
    dialog->Show(&statistics_);
    // Opening again resets both the shown number and the winder's speed to the layout's 10.
    EXPECT_EQ(Shown(*dialog, "ID_INCOME_1"), 0.0f);
    EXPECT_EQ(dialog->GetWidget<velmo::CGuiWinder>("ID_INCOME_1")->GetWindSpeed(), 10.0f);
    // ID_OTHER hurries at 4 times the speed, which also shortens the income count's 3 s.
    Click(*dialog, "ID_OTHER");
    int frames = 0;
    for (; frames < 600 && !dialog->IsFinished(); ++frames)
        Step(*dialog);
    // 3 s at 4 times the speed is 0.75 s, or 45 frames, so 50 leaves a small margin.
    EXPECT_LE(frames, 50) << "the yield's three seconds, four times faster";
    EXPECT_EQ(Shown(*dialog, "ID_INCOME_3"), 15.0f);
}

TEST_F(AdventureDialogs, OkDuringTheCountHurriesTwiceAsFastAndClosesByItself)
{
    auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout("1"));
    dialog->Show(&statistics_);
    // ID_OK is clicked before the 0.5 s start delay has run out.
    Click(*dialog, "ID_OK");
    EXPECT_TRUE(dialog->IsStarted()) << "before the start delay";
    EXPECT_TRUE(dialog->IsFast());
    EXPECT_TRUE(dialog->IsAutoClose());
    EXPECT_EQ(dialog->GetResult(), 0);
    // The layout's 50 a second, times fast_finish_speed_multiplier 4, times 2 for a hurry by ID_OK
    // gives 400.
    EXPECT_FLOAT_EQ(dialog->GetWidget<velmo::CGuiProgressBar>("ID_TIME_LEFT")->GetFillSpeed(), 400.0f)
        << "50 a second times 4, doubled";
    float duration = 0.0f;
    float speed = 0.0f;
    // GetWinding fills both outputs; a speed of 59.6 × 8 finishes winding 59.6 in 1/8 s.
    dialog->GetWidget<velmo::CGuiWinder>("ID_YOUR_TIME")->GetWinding(duration, speed);
    EXPECT_NEAR(speed, 59.6f * 8.0f, 0.01f) << "the time played winds in an eighth of its second";

    int frames = 0;
    while (!dialog->IsFinished() && frames < 600) {
        Step(*dialog);
        ++frames;
    }
    // 12 frames are 0.2 s.
    EXPECT_LE(frames, 12) << "every step at once, eight times faster";
    int waited = 0;
    while (dialog->GetResult() == 0 && waited < 600) {
        Step(*dialog);
        ++waited;
    }
    EXPECT_EQ(dialog->GetResult(), CAdventureLevelCompleteDialog::RESULT_OK);
    // delay_before_close="1" is about 60 frames; the tolerance of 2 allows for frame rounding.
    EXPECT_NEAR(waited, 59, 2) << "a second after the finish";
}

TEST_F(AdventureDialogs, AnotherClickHurriesAtThePlainSpeedAndTheDialogWaitsForOk)
{
    // delay_before_close is 0 here, so if the hurry by ID_OTHER had turned on the closing, the
    // result would appear at once; the 300 idle frames below show that it does not.
    auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout("0"));
    dialog->Show(&statistics_);
    Click(*dialog, "ID_OTHER");
    EXPECT_TRUE(dialog->IsFast());
    EXPECT_FALSE(dialog->IsAutoClose());
    // 50 × 4, without the doubling that ID_OK adds.
    EXPECT_FLOAT_EQ(dialog->GetWidget<velmo::CGuiProgressBar>("ID_TIME_LEFT")->GetFillSpeed(), 200.0f);
    CountToTheEnd(*dialog);
    ASSERT_TRUE(dialog->IsFinished());
    for (int frame = 0; frame < 300; ++frame)
        Step(*dialog);
    EXPECT_EQ(dialog->GetResult(), 0);
    Click(*dialog, "ID_OK");
    EXPECT_EQ(dialog->GetResult(), CAdventureLevelCompleteDialog::RESULT_OK);

    // A new opening starts from the beginning, at the layout's speeds.
    dialog->ClearResult();
    dialog->Close();
    dialog->Show(&statistics_);
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_FALSE(dialog->IsFinished());
    // The reopened dialog is back at the layout's 50 and 100, not the hurried speeds.
    EXPECT_FLOAT_EQ(dialog->GetWidget<velmo::CGuiProgressBar>("ID_TIME_LEFT")->GetFillSpeed(), 50.0f);
    EXPECT_EQ(dialog->GetWidget<velmo::CGuiWinder>("ID_RESOURCE_1")->GetWindSpeed(), 100.0f);
    EXPECT_EQ(Shown(*dialog, "ID_RESOURCE_1"), 0.0f);
}

TEST_F(AdventureDialogs, TheBestTimeIsTheRecordOrThisTimeRoundedToWholeSeconds)
{
    struct Case {
        bool record;
        float time;
        const char* clock;
        const char* name;
    };
    // 125.4 s rounds down to 2:05, while 59.6 s carries over to 1:00.
    const Case cases[] = {
        {false, 59.6f, "1:00", "Ann"}, // no record: the player's own time, never "0:60"
        {true, 59.6f, "1:00", "Lina"},
        {true, 125.4f, "2:05", "Lina"},
    };
    for (const Case& c : cases) {
        // An empty hiscore text leaves no record, so the dialog falls back to the player's own
        // time and name.
        MakeHiscores(c.record ? AdventureRecord(3, "Lina", c.time) : "");
        statistics_.time = c.time;
        auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout());
        dialog->Show(&statistics_);
        EXPECT_EQ(Text(*dialog, "ID_BEST_TIME_S"), c.clock) << "Verify the best time of " << c.time;
        EXPECT_EQ(Text(*dialog, "ID_BEST_TIME_NAME_S"), c.name);
    }
}

// The best time stands beside the time played only once that has counted
// up to its end: in the plain count, in a hurried one, and when opened again.
TEST_F(AdventureDialogs, TheBestTimeWaitsForTheTimePlayedToCountUp)
{
    // A record of 72 s should show as 1:12.
    MakeHiscores(AdventureRecord(3, "Lina", 72.0f));
    std::string layout = LevelCompleteLayout();
    // The extra label goes in before the first control, so the check also covers a label that the
    // dialog has no reader for by name.
    layout.insert(layout.find("<Control"), R"(<Control type="LABEL" id="best_time" string="text"/>)");
    auto dialog = Make<CAdventureLevelCompleteDialog>(layout);
    const auto shown = [&dialog](const char* id) {
        return dialog->GetWidget(id)->GetOpenState() == AWidget::OPENED;
    };
    const auto your_time = dialog->GetWidget<velmo::CGuiWinder>("ID_YOUR_TIME");
    // The same dialog is used three times: with no hurry, hurried by ID_OTHER and hurried by
    // ID_OK. Clearing the result and closing before Show makes each run start over.
    for (const char* hurry : {"", "ID_OTHER", "ID_OK"}) {
        SCOPED_TRACE(*hurry ? hurry : "no hurry");
        dialog->ClearResult();
        dialog->Close();
        dialog->Show(&statistics_);
        if (*hurry)
            Click(*dialog, hurry);
        bool counted = false;
        for (int frame = 0; frame < 3600 && !dialog->IsFinished(); ++frame) {
            Step(*dialog);
            // `counted` stays true once the started count shows the full 59.6; the exact float
            // comparison depends on the winder stopping exactly on its target.
            counted = counted || (dialog->IsStarted() && your_time->GetShownNumber() == 59.6f);
            if (counted)
                continue;
            for (const char* id : {"best_time", "ID_BEST_TIME_S", "ID_BEST_TIME_NAME_S"}) {
                EXPECT_FALSE(shown(id)) << id << " beside " << your_time->GetShownNumber() << " at frame "
                                        << frame;
            }
        }
        ASSERT_TRUE(dialog->IsFinished());
        // The labels are checked after one more frame past the finish.
        Step(*dialog);
        for (const char* id : {"best_time", "ID_BEST_TIME_S", "ID_BEST_TIME_NAME_S"})
            EXPECT_TRUE(shown(id)) << id << " once the time played has counted up";
        EXPECT_EQ(Text(*dialog, "ID_BEST_TIME_S"), "1:12");
    }
}

TEST_F(AdventureDialogs, ALevelWithoutPlayTimeHasNothingToDrain)
{
    // In the first run the level has 0 s of play time; in the second run there is no level at all
    // after DestroyLevelDepot.
    for (bool level : {true, false}) {
        DestroyLevelDepot();
        if (level)
            MakeLevel(0.0f);
        auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout());
        dialog->Show(&statistics_);
        EXPECT_EQ(Bar(*dialog), 0.0f) << (level ? "play time 0" : "no level");
        EXPECT_EQ(dialog->GetDrainTime(), 0.0f);
        // The whole bar of 100 at 50 a second takes 2 s, and that becomes the time played's
        // longest winding.
        EXPECT_FLOAT_EQ(dialog->GetWidget<velmo::CGuiWinder>("ID_YOUR_TIME")->GetWindMaxTime(), 2.0f)
            << "the whole bar's time at 50 a second";
        CountToTheEnd(*dialog);
        EXPECT_TRUE(dialog->IsFinished());
        // With no play time to divide by, the remaining time must still come out finite and show
        // the full 30.
        EXPECT_TRUE(std::isfinite(Shown(*dialog, "ID_REMAINS_TIME")));
        EXPECT_FLOAT_EQ(Shown(*dialog, "ID_REMAINS_TIME"), 30.0f);
    }
}

TEST_F(AdventureDialogs, TheWindingSoundRestartsEachPeriodOrEachFrameWithoutOne)
{
    struct Case {
        const char* period;
        long low;
        long high;
    };
    // 60 frames of counting, 17 ms each.
    const Case cases[] = {{"0", 60, 60}, {"0.1", 9, 11}};
    // Period 0 restarts the tick on each of the 60 frames; period 0.1 gives about 1 s / 0.1 = 10
    // ticks, and 9 to 11 are accepted.
    for (const Case& c : cases) {
        // The sound journal is cleared so that the counts of one case do not carry into the next.
        media_.sounds.clear();
        auto dialog = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout("1", c.period));
        dialog->Show(&statistics_);
        // Ticks are counted only after the start delay, so the 60 frames are all counting.
        while (!dialog->IsStarted())
            Step(*dialog);
        const long before = Count("tick");
        for (int frame = 0; frame < 60; ++frame)
            Step(*dialog);
        const long ticks = Count("tick") - before;
        EXPECT_GE(ticks, c.low) << "Verify the ticks with period " << c.period;
        EXPECT_LE(ticks, c.high) << "Verify the ticks with period " << c.period;
    }
}

// ---- the small dialogs -----------------------------------------------------------

template <class Dialog>
class Released final : public Dialog {
public:
    using Dialog::Dialog;
    // Makes the protected DoReleaseMainButton callable from the tests.
    void Release() { this->DoReleaseMainButton(); }
};

const char* const lives_left_layout = R"(<AdventureLivesLeftDialog left="0" top="0" width="1024" height="768">
    <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">
        <Page id="lives"><Control type="LABEL" id="ID_LIVES_LEFT" string="number"/></Page>
        <Page id="last"><Control type="LABEL" id="ID_LIVES_LEFT" string="number"/></Page>
    </Control>
</AdventureLivesLeftDialog>)";

TEST_F(AdventureDialogs, LivesLeftShowsTheLastLifePageAndGoesOnAtARelease)
{
    struct Case {
        int lives;
        unsigned long page;
    };
    // With 0 or 1 lives the "last" page (index 1) is shown; with 2 or more, the "lives" page
    // (index 0).
    const Case cases[] = {{0, 1}, {1, 1}, {2, 0}, {5, 0}};
    for (const Case& c : cases) {
        (*user_record->_resources)[GV_LIVES] = c.lives;
        auto dialog = std::make_shared<Released<CAdventureLivesLeftDialog>>(Node(lives_left_layout));
        // A release before Open must leave the result at 0.
        dialog->Release();
        EXPECT_EQ(dialog->GetResult(), 0) << "a closed dialog takes no click";
        dialog->Open();
        EXPECT_EQ(PageIndex(*dialog, "ID_PAGES"), c.page) << "Verify the page of " << c.lives << " lives";
        EXPECT_EQ(Text(*Page(*dialog, "ID_PAGES"), "ID_LIVES_LEFT"), std::to_string(c.lives));
        dialog->Release();
        EXPECT_EQ(dialog->GetResult(), CAdventureLivesLeftDialog::RESULT_OK);
    }
}

TEST_F(AdventureDialogs, TheExtraTimeOfferShowsItsResourcePagePriceAndWholeSeconds)
{
    const std::string pages = R"(<Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0">
        <Page id="r1"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/>INNER</Page>
        <Page id="r2"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/>INNER</Page>
        <Page id="r3"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/>INNER</Page>
    </Control>
    <Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_CANCEL" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>)";
    const std::string seconds = R"(<Control type="LABEL" id="ID_ADD_TIME" string="number"/>)";
    const auto layout = [&](bool on_dialog) {
        std::string inner = pages;
        // Replaces every 5-character "INNER", putting the seconds label either in each page or
        // nowhere.
        for (std::size_t at; (at = inner.find("INNER")) != std::string::npos;)
            inner.replace(at, 5, on_dialog ? "" : seconds);
        return "<AdventureBuyExtraTimeDialog>" + inner + (on_dialog ? seconds : "") + "</AdventureBuyExtraTimeDialog>";
    };
    for (bool on_dialog : {true, false}) {
        auto dialog = Make<CAdventureBuyExtraTimeDialog>(layout(on_dialog));
        // A price of 250 for resource 2 selects page r2 (index 1); 7.9 s is shown as "7", cut to
        // whole seconds rather than rounded.
        dialog->SetOffer(250, 2, 7.9f);
        EXPECT_EQ(PageIndex(*dialog, "ID_PAGES"), 1u) << "the second resource";
        // The seconds label is looked up wherever the layout put it: on the dialog itself or
        // inside the current page.
        velmo::AWidgetContainer& holder = on_dialog ? static_cast<velmo::AWidgetContainer&>(*dialog)
                                                    : *Page(*dialog, "ID_PAGES");
        EXPECT_EQ(Text(*Page(*dialog, "ID_PAGES"), "ID_PRICE_LABEL"), "250");
        EXPECT_EQ(Text(holder, "ID_ADD_TIME"), "7") << (on_dialog ? "on the dialog" : "in the page");
        EXPECT_EQ(dialog->GetPrice(), 250);
        EXPECT_EQ(dialog->GetResource(), 2);
    }
}

TEST_F(AdventureDialogs, EveryButtonGivesItsResultAndTheGameOverShowsTheEpoch)
{
    const char* const buttons = R"(<Control type="AREA" id="ID_OK" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_CANCEL" left="0" top="0" width="10" height="10"/>
    <Control type="AREA" id="ID_OTHER" left="0" top="0" width="10" height="10"/>)";
    // The root element is named D, so these dialogs do not need their own element names.
    auto extra = Make<CAdventureBuyExtraTimeDialog>(std::string(R"(<D><Control type="PAGECONTROL" id="ID_PAGES">
        <Page id="r1"><Control type="LABEL" id="ID_PRICE_LABEL" string="number"/></Page></Control>)") +
                                                    buttons + "</D>");
    auto misericorde = Make<CAdventureMisericordeDialog>(std::string("<D>") + buttons + "</D>");
    auto over = Make<CAdventureGameOverDialog>(std::string(R"(<D><Control type="PAGECONTROL" id="ID_PAGES">
        <Page id="e0"/><Page id="e1"/><Page id="e2"/></Control>)") + buttons + "</D>");
    auto complete = Make<CAdventureLevelCompleteDialog>(LevelCompleteLayout());
    struct Case {
        velmo::CGuiDialog* dialog;
        const char* id;
        int result;
    };
    // The offer and mercy dialogs give 2 for ID_OK and 3 for ID_CANCEL; the game over dialog gives
    // 0 for ID_CANCEL, and the unopened level complete dialog gives 0 for ID_OK.
    const Case cases[] = {
        {extra.get(), "ID_OK", 2},       {extra.get(), "ID_CANCEL", 3},       {extra.get(), "ID_OTHER", 0},
        {misericorde.get(), "ID_OK", 2}, {misericorde.get(), "ID_CANCEL", 3}, {misericorde.get(), "ID_OTHER", 0},
        {over.get(), "ID_OK", 2},        {over.get(), "ID_CANCEL", 0},        {complete.get(), "ID_OK", 0},
    };
    for (const Case& c : cases) {
        // The result is cleared before each click, so an earlier case's result cannot satisfy the
        // check.
        c.dialog->ClearResult();
        Click(*c.dialog, c.id);
        // `&c - cases` is the index of the case in the table.
        EXPECT_EQ(c.dialog->GetResult(), c.result) << "Verify " << c.id << " of dialog " << &c - cases;
    }

    // Epoch 2 selects page e2, which is index 2.
    user_record->_i_epoch = 2;
    over->Open();
    EXPECT_EQ(PageIndex(*over, "ID_PAGES"), 2u);
    // A game over layout without ID_PAGES still opens.
    auto plain = Make<CAdventureGameOverDialog>(std::string("<D>") + buttons + "</D>");
    plain->Open();
    EXPECT_EQ(plain->GetOpenState(), AWidget::OPENED) << "pages are optional";
}

} // namespace
} // namespace result_dialogs_test
