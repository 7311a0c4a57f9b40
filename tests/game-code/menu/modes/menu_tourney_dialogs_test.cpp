// The menu's tourney screen on a layout written here: two pages of level
// slots, medals and the page cup against the stored entry time, the upgrade
// effects on a fixed frame, hover fades (a locked level, a slot without
// information, fades of no time), the time texts from the locale's formats,
// the ranking, paging and the bonus chooser.
#include "../../game_scene/dialogs/result_dialogs_fixture.h"

#include "gui/gui_button.h"
#include "scenes/menu/menu_tourney_dialogs.h"

namespace result_dialogs_test {
namespace {

// Levels 1 to 3 on page 0 (slots 00, 01, 08), level 4 on page 1 (slot 00);
// gold under 45 s, silver under 75 s, bronze under 115 s.
const char* const tourney_rules = R"(<Tourney><Levels>
    <Level button_id="TOURNEY_LEVEL_0_00" level="1" gold_time="45" silver_time="75" bronze_time="115"/>
    <Level button_id="TOURNEY_LEVEL_0_01" level="2" gold_time="45" silver_time="75" bronze_time="115"/>
    <Level button_id="TOURNEY_LEVEL_0_08" level="3" gold_time="45" silver_time="75" bronze_time="115"/>
    <Level button_id="TOURNEY_LEVEL_1_00" level="4" gold_time="45" silver_time="75" bronze_time="115"/>
</Levels></Tourney>)";

// Every button and area in the layout sits at left 10, top 20 with size 9; the medal effect test
// adds the gold emitter offset 5, 6 to this position to get 15, 26.
std::string Area(const std::string& id)
{
    return "<Control type='AREA' id='" + id + "' left='10' top='20' width='9' height='9'/>";
}

// One information group: a page control with a single page of the five labels the dialog fills;
// `text` sets the string of all five, so the locked group can read a formatted locale string in
// any of them.
std::string InfoGroup(const std::string& id, const std::string& text = "text")
{
    return "<Control type='PAGECONTROL' id='" + id + "'><Page id='info'>" +
           "<Control type='LABEL' id='ID_YOUR_BEST_TIME' string='" + text + "'/>" +
           "<Control type='LABEL' id='ID_YOU_ARE_WINNER' string='" + text + "'/>" +
           "<Control type='LABEL' id='ID_BEST_TIME' string='" + text + "'/>" +
           "<Control type='LABEL' id='ID_BEST_PLAYER_NAME' string='" + text + "'/>" +
           "<Control type='LABEL' id='ID_NO_PLAYER_NAME' string='" + text + "'/></Page></Control>";
}

// The locked hint's labels read the string `locked_text`.
std::string TourneyLayout(const char* info_time, const std::string& locked_text = "text")
{
    // Information fades in and out over `info_time` with no delay; a better medal appears 0.5 s
    // after its effect starts and the cup 1 s after, with the gold emitter placed 5, 6 from its
    // button.
    std::string xml = std::string(R"(<TourneyDialog><Settings>
        <InfoAppear time=")") + info_time + R"(" delay="0"/><InfoDisappear time=")" + info_time + R"(" delay="0"/>
        <MedalAppear delay="0.5" emitter_gold_offset="5, 6" sound="medal_up"/>
        <CupAppear delay="1" sound="cup_up"/></Settings>)" +
                      Area("ID_BACK") + Area("ID_PREV_PAGE") + Area("ID_NEXT_PAGE") +
                      "<Control type='PAGECONTROL' id='ID_LEVELS'><Page id='p0'>" + Area("TOURNEY_LEVEL_0_00") +
                      Area("TOURNEY_LEVEL_0_01") + Area("TOURNEY_LEVEL_0_08") + "</Page><Page id='p1'>" +
                      Area("TOURNEY_LEVEL_1_00") + "</Page></Control>";
    // The slot controls lie outside the level pages, one set each for slots 00, 01 and 08, shared
    // by both pages: a padlock, an area that lies over a locked slot, and the three medal images.
    for (const char* slot : {"00", "01", "08"}) {
        xml += std::string("<Control type='IMAGE' id='ID_LOCK_") + slot + "'/>";
        xml += Area(std::string("TOURNEY_LEVEL_") + slot);
        for (const char* medal : {"GOLD", "SILVER", "BRONZE"})
            xml += std::string("<Control type='IMAGE' id='ID_") + medal + "_" + slot + "'/>";
    }
    // The cup pages run from GOLD to NONE; CupPage reads the active one by id.
    xml += "<Control type='PAGECONTROL' id='ID_PAGE_CUP'><Page id='GOLD'/><Page id='SILVER'/><Page id='BRONZE'/>"
           "<Page id='NONE'/></Control>";
    for (const char* medal : {"GOLD", "SILVER", "BRONZE"})
        xml += std::string("<Control type='EMITTER' id='ID_MEDAL_") + medal + "_UPGRADING' emitter='glow'/>";
    xml += "<Control type='EMITTER' id='ID_CUP_UPGRADING' emitter='glow'/>";
    // Slots 00 and 01 get an information group, and ID_SELECT_LEVEL holds the hint shown while no
    // level is hovered; slot 08 has no group, which the locked test relies on.
    for (const char* group : {"ID_LEVEL_STAT_00", "ID_LEVEL_STAT_01", "ID_SELECT_LEVEL"})
        xml += InfoGroup(group);
    // The locked hint's group reads `locked_text`, so a test can make each of its labels a locale
    // format.
    xml += InfoGroup("ID_LEVEL_NOT_AVAILABLE", locked_text);
    // Three ranking rows, each with a name, a current-player image and a count label for each
    // medal.
    xml += "<Control type='PAGECONTROL' id='ID_RECORDS_TABLE'><Page id='ranking'>";
    for (const char* row : {"00", "01", "02"}) {
        xml += std::string("<Control type='LABEL' id='ID_NAME_") + row + "' string='text'/>";
        xml += std::string("<Control type='IMAGE' id='ID_CUR_USER_IMAGE_") + row + "'/>";
        for (const char* medal : {"GOLD", "SILVER", "BRONZE"})
            xml += std::string("<Control type='LABEL' id='ID_") + medal + "_" + row + "' string='number'/>";
    }
    return xml + "</Page></Control></TourneyDialog>";
}

// SetUp rebuilds the tourney depot from tourney_rules, adds the two time formats and opens levels
// up to 2, so level 3 in slot 08 starts locked.
class MenuTourney : public ResultDialogs {
protected:
    void SetUp() override
    {
        ResultDialogs::SetUp();
        // The depot is destroyed first so the one created next, from tourney_rules, is the depot
        // the dialogs read.
        DestroyTourneyDepot();
        CreateTourneyDepot(Node(tourney_rules));
        locale_.AddString("gm_trn_time_value", "%d:%02d");
        locale_.AddString("gm_trn_time_empty", "--:--");
        user_record->_trn_max_avail_level = 2;
    }
    std::string Level(int level, const std::string& rows) const
    {
        return "<Level id=\"" + std::to_string(level) + "\">" + rows + "</Level>";
    }
    // The player played `level`, whose best time was `entry_time` when chosen.
    void Played(std::int64_t level, float entry_time)
    {
        // The record names `level` as the tourney level played and keeps `entry_time` as its best
        // time when it was chosen; opening the dialog resets both to -1, as the upgrade test
        // checks.
        user_record->SetLevel(level, GAME_MODE_TOURNEY, 0);
        user_record->_trn_level_time = entry_time;
    }
    // Builds the dialog from TourneyLayout and opens it at once; an `info_time` of 0.5 s puts the
    // hover fades at their halfway point after 0.25 s.
    std::shared_ptr<CTourneyDialog> Open(const char* info_time = "0.5", const std::string& locked_text = "text")
    {
        auto dialog = Make<CTourneyDialog>(TourneyLayout(info_time, locked_text));
        dialog->OpenImmediately();
        return dialog;
    }
    static std::string CupPage(CTourneyDialog& dialog) { return Page(dialog, "ID_PAGE_CUP")->GetId(); }
    // The opacity of a label in an information group, read from the top byte of its colour;
    // ID_BEST_TIME stands for the whole group.
    static unsigned Alpha(CTourneyDialog& dialog, const char* group, const char* id = "ID_BEST_TIME")
    {
        return Page(dialog, group)->GetWidget<velmo::CGuiLabel>(id)->GetLabel().GetDesc().style.color >> 24;
    }
    // A click on a level button of the active page, which reports to the dialog.
    static void ClickLevel(CTourneyDialog& dialog, const char* id)
    {
        // Calls OnControlClick on the dialog directly with the button from the active level page,
        // without any mouse event.
        dialog.OnControlClick(Page(dialog, "ID_LEVELS")->GetWidget<velmo::CGuiControl>(id).get());
    }
    // Passes a control from `container` to the dialog's mouse enter or leave handler: the level
    // page for level buttons, the dialog itself for the slot areas outside the pages.
    static void Hover(CTourneyDialog& dialog, velmo::AWidgetContainer& container, const char* id, bool enter)
    {
        const auto control = container.GetWidget<velmo::CGuiControl>(id);
        if (enter)
            dialog.OnControlMouseEnter(control.get());
        else
            dialog.OnControlMouseLeave(control.get());
    }
};

TEST(TourneyTimeText, TimesUseTheLocaleFormatsThroughTheCheckedFormatter)
{
    velmo::test::FakeLocale locale;
    // The global locale cache points at a local fake for this test and is emptied again at its
    // end.
    velmo::rm_locale_cache = velmo::core::static_interface<velmo::ILocaleCache>(&locale);
    struct Case {
        const char* value_format;
        float seconds;
        const char* text;
    };
    // 125.7 s reads 2:05 with the fraction dropped, and -1 s takes the empty text instead; a value
    // format may word the time freely as long as it takes two numbers, so 61 s gives 1 min 1 s.
    const Case cases[] = {
        {"%d:%02d", 125.7f, "2:05"},
        {"%d:%02d", 0.0f, "0:00"},
        {"%d:%02d", -1.0f, "--:--"},
        {"%d min %d s", 61.0f, "1 min 1 s"},
        // A translation whose format asks for more than it gets writes nothing.
        {"%d:%02d %s", 5.0f, ""},
        {"%n", 5.0f, ""},
    };
    for (const Case& c : cases) {
        // The same keys are set again for each case, replacing the previous format.
        locale.AddString("gm_trn_time_value", c.value_format);
        locale.AddString("gm_trn_time_empty", "--:--");
        EXPECT_EQ(TourneyTimeText(c.seconds), c.text) << c.value_format << " " << c.seconds;
    }
    velmo::rm_locale_cache = {};
}

TEST_F(MenuTourney, APageShowsItsMedalsAndItsWorstMedalAsTheCup)
{
    // Level 1 at 40 s is under the 45 s gold time; level 2 at 100 s is under bronze's 115 s but
    // not under silver's 75 s.
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Ann", 40.0f, true)) +
                 Level(2, TimeRow("User", "Ann", 100.0f, true)) + "</Tourney>");
    auto dialog = Open();
    velmo::CGuiDialog& page = *Page(*dialog, "ID_LEVELS");
    EXPECT_TRUE(IsOpen(*dialog, "ID_GOLD_00"));
    EXPECT_FALSE(IsOpen(*dialog, "ID_SILVER_00"));
    EXPECT_TRUE(IsOpen(*dialog, "ID_BRONZE_01"));
    EXPECT_TRUE(page.GetWidget("TOURNEY_LEVEL_0_00")->IsEnabled());
    EXPECT_FALSE(page.GetWidget("TOURNEY_LEVEL_0_08")->IsEnabled()) << "level 3 is above the levels open";
    EXPECT_TRUE(IsOpen(*dialog, "TOURNEY_LEVEL_08")) << "a locked slot's area lies over it";
    EXPECT_TRUE(IsOpen(*dialog, "ID_LOCK_08")) << "a locked slot shows its padlock";
    EXPECT_FALSE(IsOpen(*dialog, "TOURNEY_LEVEL_00"));
    EXPECT_FALSE(IsOpen(*dialog, "ID_LOCK_00"));
    EXPECT_EQ(CupPage(*dialog), "NONE") << "a locked level counts as no medal";

    // Opening level 3 with times of 40, 70 and 10 s gives gold, silver and gold; the worst of
    // these, silver, becomes the page's cup once the dialog is reopened and reads them.
    user_record->_trn_max_avail_level = 3;
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Ann", 40.0f, true)) +
                 Level(2, TimeRow("User", "Ann", 70.0f, true)) + Level(3, TimeRow("User", "Ann", 10.0f, true)) +
                 "</Tourney>");
    dialog->CloseImmediately();
    dialog->OpenImmediately();
    EXPECT_FALSE(IsOpen(*dialog, "ID_LOCK_08")) << "the padlock goes as the level opens";
    EXPECT_EQ(CupPage(*dialog), "SILVER");
    EXPECT_FALSE(dialog->IsMedalUpgradePending());
    EXPECT_FALSE(dialog->IsCupUpgradePending());
}

TEST_F(MenuTourney, ABetterMedalAndCupAppearAfterTheirEffectsAgainstTheEntryTime)
{
    user_record->_trn_max_avail_level = 3;
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Ann", 40.0f, true)) +
                 Level(2, TimeRow("User", "Ann", 30.0f, true)) + Level(3, TimeRow("User", "Ann", 20.0f, true)) +
                 "</Tourney>");
    // The entry time of 100 s was a bronze and the stored 40 s is a gold, so level 1's medal waits
    // for its effect; with levels 2 and 3 at gold, the cup goes from bronze, the old worst, to
    // gold.
    Played(1, 100.0f); // bronze when chosen, gold now
    auto dialog = Open();
    EXPECT_EQ(user_record->GetLevel(GAME_MODE_TOURNEY, 0), -1) << "opening forgets the level played";
    EXPECT_EQ(user_record->_trn_level_time, -1.0f);
    for (const char* id : {"ID_GOLD_00", "ID_SILVER_00", "ID_BRONZE_00"})
        EXPECT_FALSE(IsOpen(*dialog, id)) << id << " waits for the effect";
    EXPECT_TRUE(IsOpen(*dialog, "ID_GOLD_01"));
    EXPECT_EQ(CupPage(*dialog), "BRONZE") << "the old worst medal";
    ASSERT_TRUE(dialog->IsMedalUpgradePending());
    ASSERT_TRUE(dialog->IsCupUpgradePending());

    dialog->StartUpgradeEffects();
    const auto emitter = dialog->GetWidget("ID_MEDAL_GOLD_UPGRADING");
    EXPECT_EQ(emitter->GetLeft(), 15.0f) << "the button's position plus the gold offset";
    EXPECT_EQ(emitter->GetTop(), 26.0f);
    EXPECT_TRUE(Plays(*dialog, "ID_MEDAL_GOLD_UPGRADING"));
    EXPECT_TRUE(Plays(*dialog, "ID_CUP_UPGRADING"));
    EXPECT_EQ(Count("medal_up"), 1);
    EXPECT_EQ(Count("cup_up"), 1);
    // 29 default steps stay short of the 0.5 s medal delay and the following 0.05 s step crosses
    // it; the cup's 1 s delay is crossed only after another 0.5 s.
    for (int frame = 0; frame < 29; ++frame)
        Step(*dialog);
    EXPECT_FALSE(IsOpen(*dialog, "ID_GOLD_00"));
    Step(*dialog, 0.05f);
    EXPECT_TRUE(IsOpen(*dialog, "ID_GOLD_00")) << "after the medal delay";
    EXPECT_EQ(CupPage(*dialog), "BRONZE");
    Step(*dialog, 0.5f);
    EXPECT_EQ(CupPage(*dialog), "GOLD") << "after the cup delay";
}

TEST_F(MenuTourney, ALevelPlayedWithoutABetterMedalShowsItAtOnce)
{
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Ann", 40.0f, true)) + "</Tourney>");
    // An entry time of 40 s was already a gold, equal to the stored time, so there is nothing to
    // upgrade.
    Played(1, 40.0f);
    auto dialog = Open();
    EXPECT_TRUE(IsOpen(*dialog, "ID_GOLD_00"));
    EXPECT_FALSE(dialog->IsMedalUpgradePending());
}

TEST_F(MenuTourney, HoverFadesTheLevelsInformationInAndTheHintOut)
{
    // Bo leads level 1 at 30 s; the row passed true is the one shown as the player's own time, 130
    // s read as 2:10.
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Bo", 30.0f) + TimeRow("User", "Ann", 130.0f, true)) +
                 "</Tourney>");
    auto dialog = Open("0.5");
    velmo::CGuiDialog& page = *Page(*dialog, "ID_LEVELS");
    EXPECT_EQ(Alpha(*dialog, "ID_SELECT_LEVEL"), 255u);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_STAT_00"), 0u);

    Hover(*dialog, page, "TOURNEY_LEVEL_0_00", true);
    velmo::CGuiDialog& info = *Page(*dialog, "ID_LEVEL_STAT_00");
    EXPECT_EQ(Text(info, "ID_YOUR_BEST_TIME"), "2:10");
    EXPECT_EQ(Text(info, "ID_BEST_TIME"), "0:30");
    EXPECT_EQ(Text(info, "ID_BEST_PLAYER_NAME"), "Bo");
    EXPECT_TRUE(IsOpen(info, "ID_YOUR_BEST_TIME"));
    EXPECT_FALSE(IsOpen(info, "ID_YOU_ARE_WINNER"));
    EXPECT_FALSE(IsOpen(info, "ID_NO_PLAYER_NAME"));
    // Two fades run: the level's information fading in and the select-level hint fading out.
    EXPECT_EQ(dialog->GetFadeCount(), 2u);
    Step(*dialog, 0.25f);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_STAT_00"), 128u);
    EXPECT_EQ(Alpha(*dialog, "ID_SELECT_LEVEL"), 128u) << "127.5 rounds up";

    // Leaving halfway reverses both fades rather than starting new ones.
    Hover(*dialog, page, "TOURNEY_LEVEL_0_00", false);
    EXPECT_EQ(dialog->GetFadeCount(), 2u);
    // 0.3 s is more than the 0.25 s the fades had run, so both are back where they started.
    Step(*dialog, 0.3f);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_STAT_00"), 0u);
    EXPECT_EQ(Alpha(*dialog, "ID_SELECT_LEVEL"), 255u);
    // The finished fades stay counted until one more step removes them.
    Step(*dialog);
    EXPECT_EQ(dialog->GetFadeCount(), 0u);

    // A level without times; the player leads another.
    Hover(*dialog, page, "TOURNEY_LEVEL_0_01", true);
    velmo::CGuiDialog& empty = *Page(*dialog, "ID_LEVEL_STAT_01");
    EXPECT_EQ(Text(empty, "ID_YOUR_BEST_TIME"), "--:--");
    EXPECT_EQ(Text(empty, "ID_BEST_TIME"), "--:--");
    EXPECT_TRUE(IsOpen(empty, "ID_NO_PLAYER_NAME"));
    EXPECT_FALSE(IsOpen(empty, "ID_BEST_PLAYER_NAME"));
}

TEST_F(MenuTourney, TheWinnerIsToldSoInsteadOfTheirTime)
{
    // Ann's row, the player's, holds the best time at 30 s, so the winner label takes the place of
    // the own-time label.
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Ann", 30.0f, true) + TimeRow("User", "Bo", 50.0f)) +
                 "</Tourney>");
    auto dialog = Open();
    Hover(*dialog, *Page(*dialog, "ID_LEVELS"), "TOURNEY_LEVEL_0_00", true);
    velmo::CGuiDialog& info = *Page(*dialog, "ID_LEVEL_STAT_00");
    EXPECT_FALSE(IsOpen(info, "ID_YOUR_BEST_TIME"));
    EXPECT_TRUE(IsOpen(info, "ID_YOU_ARE_WINNER"));
}

TEST_F(MenuTourney, ALockedLevelsAreaShowsTheLockedHintAndASlotWithoutInformationNothing)
{
    MakeHiscores("");
    // An info time of 0 makes every fade last no time at all.
    auto dialog = Open("0");
    // The dialog itself holds the TOURNEY_LEVEL_08 area that lies over the locked slot.
    Hover(*dialog, *dialog, "TOURNEY_LEVEL_08", true);
    EXPECT_EQ(dialog->GetFadeCount(), 2u);
    Step(*dialog);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_NOT_AVAILABLE"), 255u) << "a fade of no time jumps to its end";
    EXPECT_EQ(Alpha(*dialog, "ID_SELECT_LEVEL"), 0u);
    // A second step of no time clears the finished fades.
    Step(*dialog, 0.0f);
    EXPECT_EQ(dialog->GetFadeCount(), 0u);
    Hover(*dialog, *dialog, "TOURNEY_LEVEL_08", false);
    Step(*dialog, 0.0f);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_NOT_AVAILABLE"), 0u) << "even in a frame of no time";
    EXPECT_EQ(Alpha(*dialog, "ID_SELECT_LEVEL"), 255u);

    // Slot 08 opened has no info group: the hint fades out, nothing fades in.
    user_record->_trn_max_avail_level = 3;
    // Level 3 is now open; one step of no time passes before the level button in slot 08 on the
    // page is hovered.
    Step(*dialog, 0.0f);
    Hover(*dialog, *Page(*dialog, "ID_LEVELS"), "TOURNEY_LEVEL_0_08", true);
    Step(*dialog);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_NOT_AVAILABLE"), 0u);
}

// A tourney level opens as the adventure level of its number is won: the
// locked hint names that level, the one under the pointer.
TEST_F(MenuTourney, ALockedLevelsHintNamesTheAdventureLevelThatOpensIt)
{
    MakeHiscores("");
    // The locked group's labels read this format, filled with the number of the level under the
    // pointer.
    locale_.AddString("locked", "Win level %d of the adventure");
    auto dialog = Open("0", "locked");
    Hover(*dialog, *dialog, "TOURNEY_LEVEL_08", true);
    Step(*dialog);
    EXPECT_EQ(Alpha(*dialog, "ID_LEVEL_NOT_AVAILABLE"), 255u);
    // Level 3 is the level in slot 08 on page 0, according to tourney_rules.
    EXPECT_EQ(Text(*Page(*dialog, "ID_LEVEL_NOT_AVAILABLE"), "ID_BEST_TIME"), "Win level 3 of the adventure");
    Hover(*dialog, *dialog, "TOURNEY_LEVEL_08", false);

    // The same slot on the next page holds level 4.
    user_record->_trn_max_avail_level = 0;
    // With no level open, level 4 on page 1 is locked too, so its slot area shows the hint once
    // the page has turned.
    dialog->OnControlClick(dialog->GetWidget<velmo::CGuiControl>("ID_NEXT_PAGE").get());
    Hover(*dialog, *dialog, "TOURNEY_LEVEL_00", true);
    Step(*dialog);
    // Every label in the locked group reads the same string, so ID_NO_PLAYER_NAME carries the text
    // here as well.
    EXPECT_EQ(Text(*Page(*dialog, "ID_LEVEL_NOT_AVAILABLE"), "ID_NO_PLAYER_NAME"), "Win level 4 of the adventure");
}

TEST_F(MenuTourney, ButtonsChooseLevelsAndTurnPagesInACycle)
{
    MakeHiscores("<Tourney>" + Level(2, TimeRow("User", "Ann", 70.5f, true)) + "</Tourney>");
    auto dialog = Open();
    // Slot 01 is level 2, whose stored 70.5 s becomes the chosen time; level 1 has no row, so its
    // time is -1.
    ClickLevel(*dialog, "TOURNEY_LEVEL_0_01");
    EXPECT_EQ(dialog->GetResult(), CTourneyDialog::RESULT_LEVEL);
    EXPECT_EQ(dialog->GetChosenLevel(), 2);
    EXPECT_FLOAT_EQ(dialog->GetChosenLevelTime(), 70.5f);
    ClickLevel(*dialog, "TOURNEY_LEVEL_0_00");
    EXPECT_EQ(dialog->GetChosenLevel(), 1);
    EXPECT_EQ(dialog->GetChosenLevelTime(), -1.0f);
    // Cleared so the paging clicks below can be seen to leave the result at 0.
    dialog->SetResult(0);

    // Paging wraps both ways across the two pages; page 1's level 4 is above the two open levels,
    // so its button is disabled.
    Click(*dialog, "ID_PREV_PAGE");
    EXPECT_EQ(PageIndex(*dialog, "ID_LEVELS"), 1u) << "the first page's previous is the last";
    EXPECT_FALSE(Page(*dialog, "ID_LEVELS")->GetWidget("TOURNEY_LEVEL_1_00")->IsEnabled());
    Click(*dialog, "ID_NEXT_PAGE");
    EXPECT_EQ(PageIndex(*dialog, "ID_LEVELS"), 0u);
    EXPECT_EQ(dialog->GetResult(), 0);
    Click(*dialog, "ID_BACK");
    EXPECT_EQ(dialog->GetResult(), CTourneyDialog::RESULT_BACK);
    // Going back forgets the chosen level.
    EXPECT_EQ(dialog->GetChosenLevel(), -1);
}

TEST_F(MenuTourney, TheRankingFillsItsRowsAndClosesTheRest)
{
    // Bo's 30 s on level 1 is a gold and his 100 s on level 2 a bronze; Ann's 50 s is a silver, so
    // Bo with his gold is row 00 and Ann row 01.
    MakeHiscores("<Tourney>" + Level(1, TimeRow("User", "Bo", 30.0f) + TimeRow("User", "Ann", 50.0f, true)) +
                 Level(2, TimeRow("User", "Bo", 100.0f)) + "</Tourney>");
    auto dialog = Open();
    velmo::CGuiDialog& ranking = *Page(*dialog, "ID_RECORDS_TABLE");
    EXPECT_EQ(Text(ranking, "ID_NAME_00"), "Bo");
    EXPECT_EQ(Text(ranking, "ID_GOLD_00"), "1");
    EXPECT_EQ(Text(ranking, "ID_BRONZE_00"), "1");
    EXPECT_EQ(Text(ranking, "ID_NAME_01"), "Ann");
    EXPECT_EQ(Text(ranking, "ID_SILVER_01"), "1");
    EXPECT_EQ(Text(ranking, "ID_GOLD_01"), "0");
    EXPECT_FALSE(IsOpen(ranking, "ID_CUR_USER_IMAGE_00"));
    // EXPECT_NE against CLOSED accepts the player's image while it is still opening; row 02 holds
    // no one, so its controls may be in any state except opened.
    EXPECT_NE(ranking.GetWidget("ID_CUR_USER_IMAGE_01")->GetOpenState(), AWidget::CLOSED);
    for (const char* id : {"ID_NAME_02", "ID_GOLD_02", "ID_CUR_USER_IMAGE_02"})
        EXPECT_NE(ranking.GetWidget(id)->GetOpenState(), AWidget::OPENED) << id;
}

TEST_F(MenuTourney, TheBonusChooserOffersTheBonusesEverHadAndKeepsOneChosen)
{
    // The glyph kind 'lock' gives each bonus glyph the lock button mode and one sprite.
    kinds_.glyphs["lock"].mode = velmo::gui_button_lock;
    kinds_.glyphs["lock"].normal_sprite = "glyph";
    std::string xml = "<TourneyStartLevelDialog>" + Area("ID_OK") + Area("ID_BACK");
    for (const char* id : {"ID_HAMMER", "ID_BOMB", "ID_FIREBALL", "ID_LIGHTNING", "ID_SUPERBOMB", "ID_MIXER", "ID_STAR"})
        xml += std::string("<Control type='GLYPH' kind='lock' id='") + id + "' left='0' top='0'/>";
    auto dialog = Make<CTourneyStartLevelDialog>(xml + "</TourneyStartLevelDialog>");

    // SetupBonuses reports whether any of the seven bonuses was ever available; with none they
    // stay disabled, and OK still closes with no bonus chosen.
    user_record->SetGameMode(GAME_MODE_TOURNEY, 0);
    EXPECT_FALSE(dialog->SetupBonuses()) << "no bonus ever had";
    EXPECT_FALSE(dialog->GetWidget("ID_HAMMER")->IsEnabled());
    dialog->OpenImmediately();
    Click(*dialog, "ID_OK");
    EXPECT_EQ(dialog->GetResult(), CTourneyStartLevelDialog::RESULT_OK);
    EXPECT_EQ(dialog->GetSelectedBonus(), 0);

    user_record->SetValueAvailable(GV_BONUS_BOMB);
    user_record->SetValueAvailable(GV_BONUS_STAR);
    EXPECT_TRUE(dialog->SetupBonuses());
    EXPECT_TRUE(dialog->GetWidget("ID_BOMB")->IsEnabled());
    EXPECT_FALSE(dialog->GetWidget("ID_MIXER")->IsEnabled());
    // Flips the button's pressed state as a player's press would, then clicks it, so the dialog
    // reads the new state.
    const auto press = [&](const char* id) {
        const auto button = dialog->GetWidget<velmo::AGuiBaseButton>(id);
        button->SetPressed(button->GetState() != velmo::AGuiBaseButton::PRESSED, false);
        Click(*dialog, id);
    };
    press("ID_BOMB");
    EXPECT_EQ(dialog->GetSelectedBonus(), GV_BONUS_BOMB);
    press("ID_STAR");
    EXPECT_EQ(dialog->GetSelectedBonus(), GV_BONUS_STAR);
    EXPECT_NE(dialog->GetWidget<velmo::AGuiBaseButton>("ID_BOMB")->GetState(), velmo::AGuiBaseButton::PRESSED)
        << "one bonus at a time";
    press("ID_STAR");
    EXPECT_EQ(dialog->GetSelectedBonus(), 0) << "pressing it again takes it back";
    Click(*dialog, "ID_BACK");
    EXPECT_EQ(dialog->GetResult(), CTourneyStartLevelDialog::RESULT_BACK);
}

} // namespace
} // namespace result_dialogs_test
