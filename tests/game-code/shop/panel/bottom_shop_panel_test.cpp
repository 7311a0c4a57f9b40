// The bottom shop panel on a layout written here, over one epoch of four
// constructions whose plans ask for thresholds and whose buildings have
// prices, with a hand-driven loop clock: the slot state each purse and
// progress gives and the one button it shows, the help with its amounts and
// warning colours, the results of the clicks, the next-level glare's timing,
// and a catalogue without constructions.  The shop's own panel layout under
// the mouse: a greyed button shows what is lacking, a live one takes its
// click.
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/field_objects_depot.h"

#include "../../../engine/kernel/file_system/file_system_fixture.h"
#include "../../../engine/objects/text/text_fakes.h"
#include "capture_log.h"
#include "controls/gui_area.h"
#include "fake_input.h"
#include "core/handles.h"
#include "fake_gui_kinds.h"
#include "fake_sprites.h"
#include "game_types.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "timed_particles.h"
#include "user/user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;

// Plans: pier needs 50 gold, sheds 20 marble and 100 score, market 10
// score, chapel nothing; prices: pier
// 30 gold, sheds 10 timber, market 5 gold and 5 marble, chapel nothing.
const char* const epochs_xml = R"(<Epochs def_puzzle_parts="2, 1">
    <Epoch title="village" background="0" music="m">
        <Construction id="pier"><Icon no_plan="pier_grey" has_plan="pier_blue" bought="pier_built"/>
            <PlanAccess><Resource type="1" amount="50"/><Puzzle type="move" sprite="p" score="1"/></PlanAccess>
            <Price><Resource type="1" amount="30"/></Price></Construction>
        <Construction id="sheds"><PlanAccess><Resource type="2" amount="20"/><Resource type="4" amount="100"/>
            <Puzzle type="move" sprite="p" score="1"/></PlanAccess>
            <Price><Resource type="3" amount="10"/></Price></Construction>
        <Construction id="market"><PlanAccess><Resource type="4" amount="10"/>
            <Puzzle type="move" sprite="p" score="1"/></PlanAccess>
            <Price><Resource type="1" amount="5"/><Resource type="2" amount="5"/></Price></Construction>
        <Construction id="chapel"><PlanAccess><Puzzle type="move" sprite="p" score="1"/></PlanAccess></Construction>
    </Epoch>
</Epochs>)";

std::string Slot(int i)
{
    const std::string n = std::to_string(i);
    const std::string x = std::to_string(i * 200);
    std::string out = R"(<Control type="IMAGE" id="ID_ICON_)" + n + R"(" left=")" + x + R"(" top="600"/>)";
    out += R"(<Control type="GLYPH" id="ID_MARK_)" + n + R"(" kind="mark" left=")" + x + R"(" top="600"/>)";
    for (const char* prefix : {"ID_PLAN_NA_", "ID_GET_PLAN_", "ID_BUY_NA_", "ID_BUY_", "ID_BUY_B_"})
        out += R"(<Control type="AREA" id=")" + std::string(prefix) + n + R"(" left=")" + x +
               R"(" top="700" width="100" height="40"/>)";
    return out;
}

std::string PanelXml()
{
    std::string out = R"(<BottomShopPanel left="0" top="600" width="1024" height="168">
        <Settings no_resource_color="FF102030" next_level_glare_delay_after_build="1.5"
                  next_level_glare_period_when_idle="4"/>)";
    for (int i = 0; i < 4; ++i)
        out += Slot(i);
    out += R"(<Control type="AREA" id="ID_NEXT_LEVEL" left="820" top="650" width="180" height="60"/>
        <Control type="EMITTER" id="ID_NEXL_LEVEL_GLARE" emitter="glare" left="900" top="680"/>
    </BottomShopPanel>)";
    return out;
}

// Amount labels of colour 0xFF00FF00 (style "amount"); the plan help keeps
// its amounts in a box page, the construction help directly.
const char* const plan_help_xml = R"(<Help left="0" top="300" width="400" height="200">
    <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="300">
        <Page id="pier"/><Page id="sheds"/><Page id="market"/><Page id="chapel"/>
    </Control>
    <Control type="PAGECONTROL" id="ID_BOX" left="0" top="300"><Page id="only">
        <Control type="LABEL" id="ID_RESOURCE1" string="n" style="amount" left="0" top="0"/>
        <Control type="LABEL" id="ID_RESOURCE2" string="n" style="amount" left="0" top="20"/>
        <Control type="LABEL" id="ID_RESOURCE3" string="n" style="amount" left="0" top="40"/>
        <Control type="LABEL" id="ID_RESOURCE4" string="n" style="amount" left="0" top="60"/>
    </Page></Control>
</Help>)";

const char* const construction_help_xml = R"(<Help left="0" top="300" width="400" height="200">
    <Control type="LABEL" id="ID_RESOURCE1" string="n" style="amount" left="0" top="0"/>
    <Control type="LABEL" id="ID_RESOURCE2" string="n" style="amount" left="0" top="20"/>
    <Control type="LABEL" id="ID_RESOURCE3" string="n" style="amount" left="0" top="40"/>
    <Control type="IMAGE" id="ID_BALL_IMG" left="0" top="60"/>
    <Control type="LABEL" id="ID_BALL_RESOURCE" string="brings" style="brings" left="40" top="60"/>
</Help>)";

constexpr std::uint32_t label_color = 0xFF00FF00u;
// FF102030 with red and blue exchanged.
constexpr std::uint32_t lacking_color = 0xFF302010u;

class BottomShopPanelTest : public velmo::test::FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        Create(nullptr);
        controls_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = controls_->GetControlsSystem();
        RegisterGameControls(*velmo::engine_controls);
        kinds_.glyphs["mark"] = {};
        velmo::LabelStyle style;
        style.color = label_color;
        locale_.styles["amount"] = style;
        locale_.AddString("n", "%d");
        user_record.Create();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
        particles_.lives = {{"glare", 0.1f}};
        velmo::core::loop_time::reset();
    }

    void TearDown() override
    {
        panel_.reset();
        plan_help_.reset();
        construction_help_.reset();
        epochs_depot.Destroy();
        documents_.clear();
        user_record.Destroy();
        velmo::engine_controls = {};
        controls_->Destroy();
        FileSystemFixture::TearDown();
    }

    velmo::CXmlNode Node(const std::string& xml)
    {
        documents_.push_back(std::make_unique<velmo::CXmlFile>(xml, true));
        return documents_.back()->SelectNode("/*");
    }

    void Build(const char* catalogue = epochs_xml)
    {
        epochs_depot.Create(Node(catalogue));
        plan_help_ = std::make_shared<velmo::CGuiDialogEx>(Node(plan_help_xml), nullptr, AWidget::CLOSED);
        construction_help_ =
            std::make_shared<velmo::CGuiDialogEx>(Node(construction_help_xml), nullptr, AWidget::CLOSED);
        panel_ = std::make_shared<CBottomShopPanel>(Node(PanelXml()), plan_help_, construction_help_, nullptr);
    }

    // Frames of 50 ms.
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            velmo::core::loop_time::advance(50);
            panel_->Update(0.05f);
        }
    }

    void Purse(int gold, int marble, int timber, int score)
    {
        const int values[] = {gold, marble, timber, score};
        for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
            user_record->AddValue(r, values[r - 1] - user_record->GetValue(r));
    }

    // The ids of the state widgets of the slot that stand open.
    std::vector<std::string> ShownButtons(int slot) const
    {
        std::vector<std::string> shown;
        for (const char* prefix : {"ID_PLAN_NA_", "ID_GET_PLAN_", "ID_BUY_NA_", "ID_BUY_", "ID_BUY_B_"}) {
            const std::string id = prefix + std::to_string(slot);
            if (panel_->GetWidget(id)->GetOpenState() == AWidget::OPENED)
                shown.push_back(id);
        }
        return shown;
    }

    void Enter(const std::string& id) { panel_->OnControlMouseEnter(panel_->GetWidget<velmo::CGuiControl>(id).get()); }
    void Click(const std::string& id) { panel_->OnControlClick(panel_->GetWidget<velmo::CGuiControl>(id).get()); }

    velmo::CLabel& Amount(velmo::CGuiDialogEx& help, int r)
    {
        const std::string id = "ID_RESOURCE" + std::to_string(r);
        if (auto label = help.FindWidget(id))
            return std::dynamic_pointer_cast<velmo::CGuiLabel>(label)->GetLabel();
        const auto box = help.GetWidget<velmo::CGuiPageControl>("ID_BOX");
        return box->GetActivePage()->GetWidget<velmo::CGuiLabel>(id)->GetLabel();
    }

    bool GlarePlayed()
    {
        for (const auto& record : particles_.made) {
            if (record->name == "glare" && record->playing) {
                record->playing = false;
                return true;
            }
        }
        return false;
    }

    velmo::test::FakeGuiCache kinds_;
    velmo::test::FakeSprites sprites_;
    velmo::test::FakeLocale locale_;
    velmo::test::TimedParticles particles_;
    velmo::test::CaptureLog log_;
    std::shared_ptr<velmo::CGuiDialogEx> plan_help_;
    std::shared_ptr<velmo::CGuiDialogEx> construction_help_;
    std::shared_ptr<CBottomShopPanel> panel_;

private:
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> controls_;
    std::vector<std::unique_ptr<velmo::CXmlFile>> documents_;
};

// The slot state from what the player owns and holds; an amount held
// exactly counts as held.
struct SlotCase {
    const char* name;
    int slot;
    bool plan;
    bool bought;
    int gold, marble, timber, score;
    CBottomShopPanel::SlotState state;
    const char* shown;
};

TEST_F(BottomShopPanelTest, EachSlotShowsTheOneButtonItsProgressAndPurseGive)
{
    const SlotCase cases[] = {
        {"built", 0, true, true, 0, 0, 0, 0, CBottomShopPanel::BUILT, "ID_BUY_B_0"},
        {"plan owned, price held exactly", 0, true, false, 30, 0, 0, 0, CBottomShopPanel::BUY, "ID_BUY_0"},
        {"plan owned, price short by one", 0, true, false, 29, 0, 0, 0, CBottomShopPanel::BUY_NA, "ID_BUY_NA_0"},
        {"no plan, threshold held exactly", 0, false, false, 50, 0, 0, 0, CBottomShopPanel::GET_PLAN,
         "ID_GET_PLAN_0"},
        {"no plan, threshold short", 0, false, false, 49, 0, 0, 0, CBottomShopPanel::PLAN_NA, "ID_PLAN_NA_0"},
        {"no plan, one of two thresholds held", 1, false, false, 0, 20, 0, 99, CBottomShopPanel::PLAN_NA,
         "ID_PLAN_NA_1"},
        {"no plan, both thresholds held", 1, false, false, 0, 20, 0, 100, CBottomShopPanel::GET_PLAN,
         "ID_GET_PLAN_1"},
        {"a price of two amounts, one short", 2, true, false, 5, 4, 0, 0, CBottomShopPanel::BUY_NA, "ID_BUY_NA_2"},
        {"a free construction with its plan", 3, true, false, 0, 0, 0, 0, CBottomShopPanel::BUY, "ID_BUY_3"},
    };
    Build();
    const char* ids[] = {"pier", "sheds", "market", "chapel"};
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        user_record->_city.constructions.clear();
        if (c.plan)
            user_record->SetHasPlan(ids[c.slot]);
        if (c.bought)
            user_record->_city.constructions[ids[c.slot]].bought = true;
        Purse(c.gold, c.marble, c.timber, c.score);
        panel_->Refresh();
        EXPECT_EQ(panel_->GetSlotState(static_cast<std::size_t>(c.slot)), c.state);
        EXPECT_EQ(ShownButtons(c.slot), std::vector<std::string>{c.shown});
    }
}

TEST_F(BottomShopPanelTest, TheHelpShowsWhatTheNextStepAsksWithLackingAmountsInTheWarningColour)
{
    Build();
    Purse(40, 0, 0, 100);
    panel_->Refresh();
    // No plan: the plan help, its page, the thresholds (never the price).
    Enter("ID_GET_PLAN_1");
    ASSERT_EQ(panel_->GetCurrentHelp(), plan_help_);
    EXPECT_NE(plan_help_->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(plan_help_->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->GetActiveIndex(), 1u);
    EXPECT_EQ(panel_->GetHoveredSlot(), 1);
    EXPECT_EQ(panel_->GetWidget<velmo::AGuiBaseButton>("ID_MARK_1")->GetState(), 1);
    EXPECT_EQ(Amount(*plan_help_, 2).GetText(), "20");
    EXPECT_EQ(Amount(*plan_help_, 2).GetDesc().style.color, lacking_color);
    EXPECT_EQ(Amount(*plan_help_, 4).GetText(), "100");
    EXPECT_EQ(Amount(*plan_help_, 4).GetDesc().style.color, label_color);

    // Another slot whose plan is owned: the construction help with its price;
    // the first slot's mark goes out.
    user_record->SetHasPlan("market");
    Enter("ID_ICON_2");
    ASSERT_EQ(panel_->GetCurrentHelp(), construction_help_);
    EXPECT_EQ(plan_help_->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(panel_->GetWidget<velmo::AGuiBaseButton>("ID_MARK_1")->GetState(), 0);
    EXPECT_EQ(Amount(*construction_help_, 1).GetText(), "5");
    EXPECT_EQ(Amount(*construction_help_, 1).GetDesc().style.color, label_color);
    EXPECT_EQ(Amount(*construction_help_, 2).GetText(), "5");
    EXPECT_EQ(Amount(*construction_help_, 2).GetDesc().style.color, lacking_color);

    // Leaving: the help closes 20 ms later.
    panel_->OnControlMouseLeave(nullptr);
    Run(50);
    EXPECT_FALSE(panel_->GetCurrentHelp());
    EXPECT_EQ(panel_->GetHoveredSlot(), -1);
    EXPECT_NE(construction_help_->GetOpenState(), AWidget::OPENED);

    // A built slot shows no help; neither does the next-level button.
    user_record->_city.constructions["pier"].bought = true;
    Enter("ID_BUY_B_0");
    Enter("ID_NEXT_LEVEL");
    EXPECT_FALSE(panel_->GetCurrentHelp());
}

TEST_F(BottomShopPanelTest, ClicksReportTheirButtonAndCloseTheHelpAtOnce)
{
    Build();
    Purse(100, 100, 100, 100);
    const std::pair<const char*, int> clicks[] = {
        {"ID_BUY_0", 4}, {"ID_BUY_3", 7}, {"ID_GET_PLAN_1", 9}, {"ID_GET_PLAN_2", 10}, {"ID_NEXT_LEVEL", 12}};
    for (const auto& [id, result] : clicks) {
        SCOPED_TRACE(id);
        Enter("ID_ICON_1");
        ASSERT_TRUE(panel_->GetCurrentHelp());
        Click(id);
        EXPECT_EQ(panel_->GetResult(), result);
        EXPECT_EQ(plan_help_->GetOpenState(), AWidget::CLOSED);
        panel_->SetResult(0);
    }
    Click("ID_BUY_NA_1");
    Click("ID_ICON_1");
    EXPECT_EQ(panel_->GetResult(), 0);
}

// Nothing affordable: the first glare comes a full idle period after the
// first refresh, then every period; after a purchase, the shorter delay; a
// paused clock does not count.
TEST_F(BottomShopPanelTest, TheNextLevelGlaresOnlyWhileNothingCanBeBought)
{
    Build();
    // The emitter plays once as it is made; that is no glare.
    GlarePlayed();
    // The chapel, free to plan and to build, stands already.
    user_record->_city.constructions["chapel"].bought = true;
    Purse(0, 0, 0, 0);
    Run(3950);
    EXPECT_FALSE(GlarePlayed());
    Run(100);
    EXPECT_TRUE(GlarePlayed());
    Run(3900);
    EXPECT_FALSE(GlarePlayed());
    Run(100);
    EXPECT_TRUE(GlarePlayed());

    panel_->SetGlareRunning(false);
    Run(10000);
    EXPECT_FALSE(GlarePlayed());
    panel_->SetGlareRunning(true);
    Run(3900);
    EXPECT_FALSE(GlarePlayed());
    Run(150);
    EXPECT_TRUE(GlarePlayed());

    // A build pressed: the next glare 1.5 s after it.
    Run(1000);
    Click("ID_BUY_3");
    Run(1400);
    EXPECT_FALSE(GlarePlayed());
    Run(150);
    EXPECT_TRUE(GlarePlayed());

    // Something affordable: no glare however long.
    Purse(50, 0, 0, 0);
    Run(20000);
    EXPECT_FALSE(GlarePlayed());
}

// A catalogue that could not be read has no current constructions: the
// panel shows no state button, offers no help and reports no slot click.
// What a construction brings shows in its help in the colour of the
// resource its chip credits, and a bonus (which credits none) in the
// label's own colour: never in colour 0, a text nobody sees.
TEST_F(BottomShopPanelTest, WhatAConstructionBringsShowsInAVisibleColour)
{
    chips_depot.Create(Node(R"(<Balls>
        <Ball type="6"><ResCredit type="2" amount="8"/></Ball>
        <BonusBall type="20"><ResCredit type="10" amount="2"/></BonusBall></Balls>)"));
    field_balls_depot.Create(Node(R"(<Balls>
        <Ball type="6"><State name="DEFAULT"><Sprite alias="amethyst"/></State></Ball>
        <Ball type="20"><State name="DEFAULT"><Sprite alias="hammer_coin"/></State></Ball></Balls>)"),
                             "Ball");
    constexpr std::uint32_t brings_color = 0xFF123456u;
    velmo::LabelStyle style;
    style.color = brings_color;
    locale_.styles["brings"] = style;
    locale_.AddString("brings", "Brings %s");
    locale_.AddString("hammer_words", "the hammer bonus");
    locale_.AddString("amethyst_words", "amethysts");
    Build(R"(<Epochs><ResourceStrings><ResourceString alias="gold" color="FF00FF00"/>
            <ResourceString alias="marble" color="FF0000FF"/></ResourceStrings>
        <Epoch title="village" background="0" music="m">
        <Construction id="pier"><Ball type="20"/><Brings string="hammer_words"/>
            <PlanAccess><Puzzle type="move" sprite="p" score="1"/></PlanAccess></Construction>
        <Construction id="sheds"><Ball type="6"/><Brings string="amethyst_words"/>
            <PlanAccess><Puzzle type="move" sprite="p" score="1"/></PlanAccess></Construction>
        <Construction id="market"><PlanAccess><Puzzle type="move" sprite="p" score="1"/></PlanAccess></Construction>
        <Construction id="chapel"><PlanAccess><Puzzle type="move" sprite="p" score="1"/></PlanAccess></Construction>
        </Epoch></Epochs>)");
    const auto brings = [this] {
        return construction_help_->GetWidget<velmo::CGuiLabel>("ID_BALL_RESOURCE")->GetLabel().GetDesc().style.color;
    };
    user_record->SetHasPlan("pier");
    user_record->SetHasPlan("sheds");
    for (const char* slot : {"ID_ICON_0", "ID_ICON_1", "ID_ICON_0"}) {
        Enter(slot);
        ASSERT_EQ(panel_->GetCurrentHelp(), construction_help_) << slot;
        const std::uint32_t expected = std::string(slot) == "ID_ICON_0" ? brings_color : 0xFFFF0000u;
        EXPECT_EQ(brings(), expected) << slot;
        panel_->OnControlMouseLeave(nullptr);
        Run(50);
    }
    chips_depot.Destroy();
    field_balls_depot.Destroy();
}

TEST_F(BottomShopPanelTest, WithoutConstructionsNothingIsShownOrReported)
{
    Build("<Nothing/>");
    Purse(100, 100, 100, 100);
    panel_->Refresh();
    Run(100);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(panel_->GetSlotState(static_cast<std::size_t>(slot)), CBottomShopPanel::EMPTY);
        Enter("ID_GET_PLAN_" + std::to_string(slot));
        Click("ID_BUY_" + std::to_string(slot));
        Click("ID_GET_PLAN_" + std::to_string(slot));
    }
    EXPECT_FALSE(panel_->GetCurrentHelp());
    EXPECT_EQ(panel_->GetResult(), 0);
}

// The panel of the shipped shop layout, the mouse moved and clicked as the
// player does: resting on a greyed button (it takes no mouse itself) shows
// the help with the lacking amount in the warning colour, as resting on the
// picture does; a live button under the same place still takes its click.
struct GreyedCase {
    const char* name;
    bool plan;
    int gold;
    const char* button;
    bool greyed;
};

TEST_F(BottomShopPanelTest, TheShopsGreyedButtonsSayWhatIsLackingUnderTheMouse)
{
    velmo::GuiButtonDesc small;
    small.width = 144.0f;
    small.height = 40.0f;
    kinds_.buttons["small"] = small;
    kinds_.glyphs["star"] = {};
    std::ifstream file(VELMO_CONTENT_DIR "/Settings/Scenes/Shop/shop.xml");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const velmo::CXmlNode layout = Node(text.str()).SelectNode("//BottomShopPanel");
    ASSERT_TRUE(layout.IsValid());
    epochs_depot.Create(Node(epochs_xml));
    plan_help_ = std::make_shared<velmo::CGuiDialogEx>(Node(plan_help_xml), nullptr, AWidget::CLOSED);
    construction_help_ = std::make_shared<velmo::CGuiDialogEx>(Node(construction_help_xml), nullptr, AWidget::CLOSED);
    panel_ = std::make_shared<CBottomShopPanel>(layout, plan_help_, construction_help_, nullptr);
    velmo::test::FakeInput input;
    const auto frame = [&] {
        panel_->ProcessInput(0.05f);
        input.NextFrame();
        Run(50);
    };

    // The pier's plan asks 50 gold, its building 30.
    const GreyedCase cases[] = {
        {"plan out of reach", false, 49, "ID_PLAN_NA_0", true},
        {"price out of reach", true, 29, "ID_BUY_NA_0", true},
        {"plan in reach", false, 50, "ID_GET_PLAN_0", false},
        {"price in reach", true, 30, "ID_BUY_0", false},
    };
    for (const GreyedCase& c : cases) {
        SCOPED_TRACE(c.name);
        user_record->_city.constructions.clear();
        if (c.plan)
            user_record->SetHasPlan("pier");
        Purse(c.gold, 0, 0, 0);
        input.MoveTo(1000, 10);
        frame();
        Run(100);
        ASSERT_FALSE(panel_->GetCurrentHelp()) << "the mouse is away";
        const auto button = panel_->GetWidget(c.button);
        ASSERT_EQ(button->GetOpenState(), AWidget::OPENED);
        ASSERT_EQ(button->IsEnabled(), !c.greyed);
        const velmo::core::rect2f r = button->GetRect();
        input.MoveTo(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
        frame();
        frame();
        const auto help = c.plan ? construction_help_ : plan_help_;
        ASSERT_EQ(panel_->GetCurrentHelp(), help) << "the help of the slot under the mouse";
        EXPECT_EQ(panel_->GetHoveredSlot(), 0);
        EXPECT_EQ(Amount(*help, 1).GetText(), c.plan ? "30" : "50");
        // The shop's own warning colour, whatever it is, for the lacking amount.
        if (c.greyed) {
            EXPECT_NE(Amount(*help, 1).GetDesc().style.color, label_color) << "the lacking gold";
        } else {
            EXPECT_EQ(Amount(*help, 1).GetDesc().style.color, label_color);
        }
        input.Press(velmo::MB_LEFT);
        frame();
        input.Release(velmo::MB_LEFT);
        frame();
        const int result = panel_->GetResult();
        panel_->ClearResult();
        if (c.greyed) {
            EXPECT_EQ(result, 0) << "a greyed button does nothing";
        } else {
            EXPECT_EQ(result, c.plan ? CBottomShopPanel::RESULT_BUY : CBottomShopPanel::RESULT_GET_PLAN);
        }
    }
}

} // namespace
