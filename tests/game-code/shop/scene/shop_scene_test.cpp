// The shop scene inside the game object, on layouts written here, with a
// hand-driven loop clock at a fixed step of 1/60 s: entered from a level
// won, a plan won through its puzzle's solve button, a construction built
// and paid, a build the player cannot pay refused, the epoch celebration
// with its skip and the epoch selector, the same celebration replayed from
// the profile saved before a crash, the next-level rules, the city and back,
// the pause, and the final constructions up to the game complete dialog.
#include "scenes/city/common_city.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/game_complete_dialog.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_dialogs.h"
#include "scenes/shop/shop_scene.h"

#include "../../user/user_files_fixture.h"
#include "../../../engine/objects/text/text_fakes.h"
#include "controls/fireworks.h"
#include "controls/gui_area.h"
#include "controls/screen_fader.h"
#include "core/handles.h"
#include "fake_gui_kinds.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "frame_loop.h"
#include "game.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_indicator.h"
#include "gui/gui_page_control.h"
#include "media_fakes.h"
#include "recording_graphics.h"
#include "stand_in_scene.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "timed_particles.h"
#include "user/saved_game.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

constexpr float step = 1.0f / 60.0f;

// Two epochs of four, each plan free to try, prices in gold; the final
// construction after them.
std::string Epoch(const std::string& name)
{
    std::string xml = "<Epoch title='" + name + "' background='0' music='theme_" + name + "'>";
    for (int i = 0; i < 4; ++i) {
        const std::string id = name + std::to_string(i);
        xml += "<Construction id='" + id + "'><PlanAccess><Puzzle type='move' sprite='pic' solved_sprite='pic'"
               " score='120'/></PlanAccess><Price><Resource type='1' amount='" + std::to_string(10 * (i + 1)) +
               "'/></Price></Construction>";
    }
    return xml + "</Epoch>";
}

std::string EpochsXml()
{
    return "<Epochs def_puzzle_parts='2, 1'>" + Epoch("a") + Epoch("b") +
           "<GameComplete><Construction id='palace'/></GameComplete></Epochs>";
}

std::string CityViewXml()
{
    std::string xml = "<City><Background order='0'/><Constructions order='1'>";
    for (const char* id : {"a0", "a1", "a2", "a3", "b0", "b1", "b2", "b3", "palace"})
        xml += std::string("<Construction id='") + id + "' left='0' top='0' width='10' height='10'>"
               "<Upgrades><Upgrade id='0'/><Upgrade id='1'/></Upgrades><Layer><Item type='sprite' alias='pic'/>"
               "</Layer></Construction>";
    return xml + "</Constructions><Foreground order='2'/></City>";
}

const char* const city_info_xml = R"(<Dialogs><ConstructionsInfo>
    <ConstructionInfoDialog id="info" order="10" left="600" top="0" width="300" height="200"/>
</ConstructionsInfo></Dialogs>)";

std::string Area(const std::string& id)
{
    return "<Control type='AREA' id='" + id + "' left='0' top='0' width='10' height='10'/>";
}

std::string CommonDialogsXml()
{
    std::string top = R"(<GameTopPanel id="top" left="0" top="0" width="1024" height="72">
        <Control type="IMAGE" id="ID_LIFE_DANGER" left="0" top="0"/>
        <Control type="EMITTER" id="ID_ADD_LIFE" emitter="life" left="50" top="30"/>
        <Control type="EMITTER" id="ID_TROPHY_ROOM_GLARE" emitter="glare" left="720" top="30"/>)";
    for (int r = 1; r <= 4; ++r)
        top += "<Control type='INDICATOR' id='ID_RESOURCE_" + std::to_string(r) + "' kind='res' value='GV_RESOURCE_" +
               std::to_string(r) + "' left='100' top='20'/>";
    for (const char* id : {"ID_BACK_IMG_GAME", "ID_BACK_IMG_SHOP", "ID_MENU", "ID_SHOW_CITY", "ID_TROPHY_ROOM",
                           "ID_TROPHY_ROOM_NA"})
        top += Area(id);
    top += "</GameTopPanel>";
    std::string pause = "<PauseDialog id='pause'>";
    for (const char* id : {"ID_MENU", "ID_TOURNEY", "ID_BLITZ", "ID_HELP", "ID_RESTART", "ID_BACK"})
        pause += Area(id);
    pause += "</PauseDialog>";
    const std::string help = "<HelpDialog id='help'><Control type='PAGECONTROL' id='ID_PAGES' left='0' top='0'>"
                             "<Page id='p'/></Control>" +
                             Area("ID_PREV_PAGE") + Area("ID_NEXT_PAGE") + Area("ID_BACK") + "</HelpDialog>";
    std::string epochs = "<EpochSelectorDialog id='epochs'>";
    for (const char* id : {"ID_BACK", "ID_PLAY", "ID_MENU", "ID_CONTINUE"})
        epochs += Area(id);
    for (int n = 0; n < 7; ++n)
        for (const char* letter : {"P", "A", "D", "B", "G"})
            epochs += Area("ID_EPOCH_" + std::to_string(n) + "_" + letter);
    epochs += "</EpochSelectorDialog>";
    return "<Dialogs>" + top + pause + help + epochs + "</Dialogs>";
}

std::string ShopXml()
{
    std::string panel = "<BottomShopPanel left='0' top='600' width='1024' height='168'>"
                        "<Settings next_level_glare_period_when_idle='4'/>";
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        panel += "<Control type='IMAGE' id='ID_ICON_" + n + "' left='0' top='600'/>";
        panel += "<Control type='GLYPH' id='ID_MARK_" + n + "' kind='mark' left='0' top='600'/>";
        for (const char* prefix : {"ID_PLAN_NA_", "ID_GET_PLAN_", "ID_BUY_NA_", "ID_BUY_", "ID_BUY_B_"})
            panel += Area(prefix + n);
    }
    panel += Area("ID_NEXT_LEVEL") +
             "<Control type='EMITTER' id='ID_NEXL_LEVEL_GLARE' emitter='glare' left='0' top='0'/></BottomShopPanel>";
    std::string pages = "<Control type='PAGECONTROL' id='ID_PAGES' left='0' top='0'>";
    for (int i = 0; i < 7; ++i)
        pages += "<Page id='e" + std::to_string(i) + "'/>";
    pages += "</Control>";
    // A frame-long opening for the dialogs the flows wait on.
    const std::string opening = "<Transformation><TransformNode alpha_factor='0' frames_to_next='6'/>"
                                "<TransformNode/></Transformation>";
    return "<Shop><SoundTheme><Music alias='theme' volume='80'/></SoundTheme>"
           "<EpochComplete delay_before_dialog='2' sound='hurray'><Fireworks fireworks_count='1'>"
           "<Firework alias='f' emitter='rocket' flight_time='0.5'/></Fireworks></EpochComplete>"
           "<Dialogs><ConstructionHelpDialog left='0' top='300' width='400' height='200'/>" +
           panel + "<LeftFanfareDialog>" + opening + "</LeftFanfareDialog><RightFanfareDialog/>" +
           "<EpochCompleteDialog>" + opening + pages + Area("ID_OK") + "</EpochCompleteDialog>" +
           "<BuildWarningDialog>" + Area("ID_YES") + Area("ID_NO") + "</BuildWarningDialog>" +
           "<ShopCompleteDialog>" + Area("ID_OK") + "</ShopCompleteDialog>" +
           "<GameFailDialog>" + Area("ID_OK") + "</GameFailDialog>" +
           "<GameCompleteDialog>" + Area("ID_OK") +
           "<Control type='PAGECONTROL' id='ID_GREETINGS' left='0' top='0'><Page id='hello'/></Control>"
           "<Control type='PAGECONTROL' id='ID_OVER_CREDITS' left='0' top='0'><Page id='over'>"
           "<Control type='PAGECONTROL' id='ID_CREDITS' left='0' top='300'><Page id='lines'/></Control>"
           "</Page></Control></GameCompleteDialog>" +
           "<PlanBuildDialog left='0' top='0' width='1024' height='768' skip_time='1'>" + Area("ID_OK") +
           Area("ID_BACK") + Area("ID_SOLVE_MINIGAME") +
           "<Control type='PROGRESSBAR' id='ID_SOLVE_MINIGAME_PROGRESS' left='0' top='0'/>" +
           Area("ID_SOLVE_MINIGAME_LABEL") +
           "<MovePuzzle left='100' top='100'><Movement duration='0.2'/></MovePuzzle></PlanBuildDialog>"
           "</Dialogs></Shop>";
}

using velmo::test::SixtiethLoop;

class ShopSceneTest : public UserFilesFixture {
protected:
    void SetUp() override
    {
        UserFilesFixture::SetUp();
        kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        engine_loop = core::static_interface<ILoop>(&loop_);
        engine_media = core::static_interface<IMedia>(&media_);
        controls_ = engine_impl::CreateControlsSystem();
        engine_controls = controls_->GetControlsSystem();
        RegisterGameControls(*engine_controls);
        values_ = engine_impl::CreateValuesSystem();
        engine_values = values_->GetValuesSystem();
        GuiIndicatorStates states(4);
        for (auto& state : states)
            state.defined = true;
        kinds_.indicators["res"] = states;
        kinds_.glyphs["mark"] = {};
        sprites_.Add("pic", 200, 100);
        particles_.lives = {{"rocket", 0.5f}, {"glare", 0.1f}};
        core::loop_time::reset();
        WriteFile(CCommonDialogs::layout_file, CommonDialogsXml());
        WriteFile("Settings/Scenes/City/city_view.xml", CityViewXml());
        WriteFile("Settings/Scenes/City/city_info_dialog.xml", city_info_xml);
        WriteFile(CShopScene::epochs_script, EpochsXml());
        WriteFile(CShopScene::script, ShopXml());

        // The record registers the game values, which the top panel shows.
        user_record.Destroy();
        user_record.Create();
        user_record->StartAdventure();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
        BePlayer("ann", 1);
        InstallSavedGame(*user_profiles);
        Start();
    }

    // The objects the game builds at its start: the shared dialogs, the city
    // and the scenes.
    void Start()
    {
        dialogs_ = std::make_shared<CCommonDialogs>();
        dialogs_->Load(CCommonDialogs::PASS_BOTH);
        city_ = std::make_shared<CCommonCity>();
        city_->Init();
        game_ = std::make_unique<CGame>();
        scene_ = std::make_shared<CShopScene>(dialogs_, city_);
        scene_->SetSize(1024.0f, 768.0f);
        for (const auto& [id, name] : {std::pair{SCENE_MENU, "Menu"}, {SCENE_CITY, "City"}, {SCENE_GAME, "Game"}}) {
            stand_ins_[id] = std::make_shared<StandInScene>(name);
            game_->AddScene(id, stand_ins_[id]);
        }
        game_->AddScene(SCENE_SHOP, scene_);
    }

    // The game object and everything it built go away, as in a crash.
    void Stop()
    {
        game_.reset();
        scene_.reset();
        stand_ins_.clear();
        city_.reset();
        dialogs_.reset();
    }

    void TearDown() override
    {
        Stop();
        epochs_depot.Destroy();
        engine_values = {};
        values_->Destroy();
        engine_controls = {};
        controls_->Destroy();
        engine_media = {};
        engine_loop = {};
        kernel_graphics = {};
        UserFilesFixture::TearDown();
    }

    // The game scene wins a level and leaves for the shop.
    void EnterFromLevel()
    {
        ASSERT_TRUE(game_->SwitchScene(SCENE_GAME, 0));
        stand_ins_[SCENE_GAME]->Stop(4);
        Frame();
        ASSERT_EQ(game_->GetCurrentSceneId(), SCENE_SHOP);
    }

    void Frame()
    {
        core::loop_time::advance(1000 / 60);
        game_->ProcessInput(step);
        game_->Update(step);
        game_->Render();
        input_.NextFrame();
    }

    // Frames until `done` holds, at most `seconds`.
    bool RunUntil(const std::function<bool()>& done, float seconds = 20.0f)
    {
        for (float t = 0.0f; t < seconds; t += step) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    bool RunToIdle() { return RunUntil([this] { return scene_->GetState() == CShopScene::STATE_IDLE; }); }
    bool RunToScene(SceneId id) { return RunUntil([this, id] { return game_->GetCurrentSceneId() == id; }); }

    static void Click(velmo::CGuiDialog& dialog, const std::string& id)
    {
        dialog.OnControlClick(dialog.GetWidget<velmo::CGuiControl>(id).get());
    }
    void PanelClick(const std::string& id) { Click(*scene_->GetBottomPanel(), id); }

    // Every construction of epoch "a" but the last built, its plan owned.
    void AlmostBuiltEpoch()
    {
        for (const char* id : {"a0", "a1", "a2"})
            user_record->_city.constructions[id] = {true, true, 0};
        user_record->SetHasPlan("a3");
    }

    // Comes from a level with a1's plan and 25 gold, and buys a1 (20 gold)
    // from the panel.
    void BuyA1FromThePanel()
    {
        user_record->SetHasPlan("a1");
        SetGold(25);
        ASSERT_NO_FATAL_FAILURE(EnterFromLevel());
        ASSERT_TRUE(RunToIdle());
        PanelClick("ID_BUY_1");
        Frame();
    }

    int Gold() const { return user_record->GetValue(GV_RESOURCE_1); }
    void SetGold(int gold) { user_record->AddValue(GV_RESOURCE_1, gold - Gold()); }

    FakeGuiCache kinds_;
    FakeSprites sprites_;
    FakeLocale locale_;
    FakeInput input_;
    TimedParticles particles_;
    MediaCallJournal media_;
    std::shared_ptr<CCommonDialogs> dialogs_;
    std::shared_ptr<CCommonCity> city_;
    std::unique_ptr<CGame> game_;
    std::shared_ptr<CShopScene> scene_;
    std::map<int, std::shared_ptr<StandInScene>> stand_ins_;

private:
    CRecordingGraphics graphics_;
    SixtiethLoop loop_;
    core::static_interface<engine_impl::IControlsProvider> controls_;
    core::static_interface<engine_impl::IValuesProvider> values_;
};

TEST_F(ShopSceneTest, AWonLevelLeadsToTheIdleShopWithItsPanels)
{
    EnterFromLevel();
    EXPECT_EQ(scene_->GetState(), CShopScene::STATE_FLOW);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(scene_->GetTransitionFader()->GetAlpha(), 0);
    EXPECT_EQ(scene_->GetBottomPanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(dialogs_->GetTopPanel()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(user_record->_adv_cur_scene, 1);
    EXPECT_TRUE(city_->IsInfoEnabled());
}

// The plan is won by letting the puzzle solve itself: the plan, but not
// the puzzle's score.
TEST_F(ShopSceneTest, APlanIsWonThroughItsPuzzle)
{
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    const int score = user_record->GetValue(GV_SCORE);
    PanelClick("ID_GET_PLAN_1");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetState() == CShopScene::STATE_PLAN; }));
    EXPECT_EQ(scene_->GetPlanDialog()->GetConstructionId(), "a1");
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 135);
    RunUntil([] { return false; }, 1.2f);
    Click(*scene_->GetPlanDialog(), "ID_SOLVE_MINIGAME");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetPlanDialog()->GetPuzzle()->GetState() == PUZZLE_DONE; }));
    Click(*scene_->GetPlanDialog(), "ID_OK");
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(user_record->HasConstructionPlan("a1"));
    EXPECT_FALSE(user_record->HasConstructionPlan("a0"));
    EXPECT_EQ(user_record->GetValue(GV_SCORE), score);
    EXPECT_EQ(scene_->GetDimFader()->GetAlpha(), 0);
    EXPECT_EQ(scene_->GetBottomPanel()->GetSlotState(1), CBottomShopPanel::BUY_NA);
}

TEST_F(ShopSceneTest, BuildingPaysThePriceOnceAndAnUnpaidBuildIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(BuyA1FromThePanel());
    EXPECT_TRUE(user_record->IsConstructionBought("a1"));
    EXPECT_EQ(Gold(), 5);
    EXPECT_EQ(scene_->GetBottomPanel()->GetSlotState(1), CBottomShopPanel::BUILT);
    EXPECT_EQ(scene_->GetState(), CShopScene::STATE_IDLE);

    // Built already, no plan, a price not held: nothing happens.
    user_record->SetHasPlan("a2");
    for (std::size_t index : {1u, 0u, 2u, 7u})
        scene_->BuildConstruction(index);
    EXPECT_EQ(Gold(), 5);
    EXPECT_EQ(user_record->GetBoughtCount(), 1u);
    EXPECT_FALSE(user_record->IsConstructionBought("a0"));
    EXPECT_FALSE(user_record->IsConstructionBought("a2"));
}

// The last construction of the epoch: the celebration (a click skips its
// wait), the next epoch, the epoch selector and back to the shop.
TEST_F(ShopSceneTest, TheLastConstructionOfAnEpochIsCelebrated)
{
    AlmostBuiltEpoch();
    SetGold(100);
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_BUY_3");
    Frame();
    EXPECT_EQ(scene_->GetState(), CShopScene::STATE_FLOW);
    EXPECT_EQ(Gold(), 60);
    EXPECT_EQ(scene_->GetEpochCompleteDialog()->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->GetActiveIndex(), 0u);
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 3; }));
    EXPECT_EQ(user_record->_i_epoch, 0u);
    ASSERT_FALSE(media_.sounds.empty());
    EXPECT_EQ(media_.sounds.back().alias, "hurray");
    EXPECT_TRUE(media_.sounds.back().loop);
    scene_->OnEvent(CCommonCity::event_construction_press, core::param(), core::param());
    Frame();
    EXPECT_EQ(user_record->_i_epoch, 1u);
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 4 && scene_->GetEpochCompleteDialog()->GetOpenState() ==
                                                                         AWidget::OPENED; }));
    Click(*scene_->GetEpochCompleteDialog(), "ID_OK");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 7; }));
    const auto& selector = dialogs_->GetEpochSelector();
    EXPECT_EQ(selector->GetMode(), CEpochSelectorDialog::MODE_COMPLETED);
    ASSERT_TRUE(RunUntil([&] { return selector->GetOpenState() == AWidget::OPENED; }));
    Click(*selector, "ID_CONTINUE");
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(selector->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(scene_->GetBottomPanel()->GetSlotState(0), CBottomShopPanel::GET_PLAN);
    EXPECT_EQ(epochs_depot->GetCurrentConstructionId(0), "b0");
    EXPECT_TRUE(media_.IsMusicPlaying("theme_b")) << "the next epoch's theme after the celebration";
}

// The city is raised just as far as the lowest construction sold needs to
// end above the panel, and never lowered.
TEST(ShopCityView, RaisedJustAboveThePanel)
{
    struct Case {
        std::vector<core::rect2f> rects;
        float offset;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{{0, 100, 50, 300}}, 0.0f},                     // above the panel already
        {{{0, 100, 50, 600}}, 0.0f},                     // ends on the panel's edge
        {{{0, 500, 50, 700}, {60, 80, 90, 400}}, -100.0f}, // the lowest decides
        {{{0, -50, 50, 900}}, -300.0f},                  // taller than the band: its bottom is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShopScene::CityViewOffset(c.rects, 600.0f), c.offset) << c.rects.size();
}

// With the shore built so far shown too, the city is raised for the lowest
// of all, but never so far that a construction on sale rises above the top
// panel's edge, and never lowered.
TEST(ShopCityView, TheShoreBuiltSoFarStaysAboveThePanelWhileTheSaleAllows)
{
    struct Case {
        const char* what;
        std::vector<core::rect2f> shown;
        std::vector<core::rect2f> sold;
        float offset;
    };
    const core::rect2f low_shore{0, 600, 50, 700};
    const core::rect2f sold_low{60, 400, 90, 650};
    const Case cases[] = {
        {"the shore decides", {low_shore, sold_low}, {sold_low}, -100.0f},
        {"the sale decides", {sold_low}, {sold_low}, -50.0f},
        {"a tall sale keeps the shore lower", {low_shore, {60, 120, 90, 300}}, {{60, 120, 90, 300}}, -40.0f},
        {"a sale under the top already: not lowered", {{0, 50, 50, 300}}, {{0, 50, 50, 300}}, 0.0f},
        {"nothing", {}, {}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShopScene::CityViewOffset(c.shown, c.sold, 600.0f, 80.0f), c.offset) << c.what;
}

// The shop plays the theme of the player's epoch, not the layout's.
TEST_F(ShopSceneTest, TheShopPlaysItsEpochsTheme)
{
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(media_.IsMusicPlaying("theme_a"));
    EXPECT_FALSE(media_.IsMusicPlaying("theme"));
    user_record->_adv_n_completed_levels = 2;
    user_record->SetLevel(2, GAME_MODE_ADVENTURE, 0);
    PanelClick("ID_NEXT_LEVEL");
    ASSERT_TRUE(RunToScene(SCENE_GAME));
    user_record->_i_epoch = 1;
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(media_.IsMusicPlaying("theme_b"));
    EXPECT_FALSE(media_.IsMusicPlaying("theme_a"));
}

// The profile is saved as the celebration starts, before the next epoch: a
// crash after it brings the player back to the celebration, which moves on
// one epoch and pays and gives nothing again.
TEST_F(ShopSceneTest, ACrashDuringTheCelebrationReplaysItWithoutPayingOrGivingTwice)
{
    AlmostBuiltEpoch();
    SetGold(100);
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_BUY_3");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 3; }));
    scene_->OnEvent(CCommonCity::event_construction_press, core::param(), core::param());
    Frame();
    ASSERT_EQ(user_record->_i_epoch, 1u);

    // The crash: the game is gone; its restart reads the saved profile.
    Stop();
    user_record->_i_epoch = 7;
    SetGold(0);
    ASSERT_TRUE(user_profiles->LoadCurProfile());
    EXPECT_EQ(user_record->_i_epoch, 0u);
    EXPECT_EQ(Gold(), 60);
    EXPECT_TRUE(user_record->IsConstructionBought("a3"));
    Start();
    EnterFromLevel();
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 3; }));
    EXPECT_EQ(scene_->GetState(), CShopScene::STATE_FLOW);
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 4; }, 5.0f));
    Click(*scene_->GetEpochCompleteDialog(), "ID_OK");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 7; }));
    ASSERT_TRUE(RunUntil([this] { return dialogs_->GetEpochSelector()->GetOpenState() == AWidget::OPENED; }));
    Click(*dialogs_->GetEpochSelector(), "ID_CONTINUE");
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(user_record->_i_epoch, 1u);
    EXPECT_EQ(Gold(), 60);
    EXPECT_EQ(user_record->GetBoughtCount(), 4u);
}

// The epoch selector's menu leaves with the new epoch saved in the profile.
TEST_F(ShopSceneTest, TheSelectorsMenuLeavesAfterTheNextEpochBegan)
{
    AlmostBuiltEpoch();
    SetGold(100);
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_BUY_3");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetStage() == 4; }));
    Click(*scene_->GetEpochCompleteDialog(), "ID_OK");
    ASSERT_TRUE(RunUntil([this] { return dialogs_->GetEpochSelector()->GetOpenState() == AWidget::OPENED; }));
    Click(*dialogs_->GetEpochSelector(), "ID_MENU");
    ASSERT_TRUE(RunToScene(SCENE_MENU));
    EXPECT_EQ(stand_ins_[SCENE_MENU]->entries, std::vector<int>{1});
    EXPECT_EQ(user_record->_i_epoch, 1u);
}

// The shop's gains are saved as it hands over to the next level: a game
// that dies in that level restarts with them.
TEST_F(ShopSceneTest, TheNextLevelStartsFromASavedProfile)
{
    user_record->_adv_n_completed_levels = 2;
    user_record->SetLevel(2, GAME_MODE_ADVENTURE, 0);
    ASSERT_NO_FATAL_FAILURE(BuyA1FromThePanel());
    ASSERT_TRUE(user_record->IsConstructionBought("a1"));
    const int gold = Gold();
    PanelClick("ID_NEXT_LEVEL");
    ASSERT_TRUE(RunToScene(SCENE_GAME));

    // The crash in the next level: the restart reads the saved profile.
    Stop();
    user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
    SetGold(0);
    ASSERT_TRUE(user_profiles->LoadCurProfile());
    EXPECT_TRUE(user_record->IsConstructionBought("a1")) << "the building bought in the shop is kept";
    EXPECT_EQ(Gold(), gold);
    EXPECT_EQ(user_record->GetLevel(GAME_MODE_ADVENTURE, 0), 3);
}

// The next-level button by the player's progress.
TEST_F(ShopSceneTest, NextLevelGoesOnWarnsOrEndsTheAdventure)
{
    // Levels are left: on to the next one.
    user_record->_adv_n_completed_levels = 2;
    user_record->SetLevel(2, GAME_MODE_ADVENTURE, 0);
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_NEXT_LEVEL");
    ASSERT_TRUE(RunToScene(SCENE_GAME));
    EXPECT_EQ(user_record->GetLevel(GAME_MODE_ADVENTURE, 0), 3);

    // The last level done with an affordable construction: the warning; yes
    // goes back to building.
    user_record->_adv_n_completed_levels = 5;
    user_record->SetHasPlan("a0");
    SetGold(10);
    stand_ins_[SCENE_GAME]->Stop(4);
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_NEXT_LEVEL");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetBuildWarningDialog()->GetOpenState() == AWidget::OPENED; }));
    Click(*scene_->GetBuildWarningDialog(), "ID_YES");
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(scene_->GetBuildWarningDialog()->GetOpenState(), AWidget::CLOSED);

    // No gives the adventure up: game fail, then the menu.
    PanelClick("ID_NEXT_LEVEL");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetBuildWarningDialog()->GetOpenState() == AWidget::OPENED; }));
    Click(*scene_->GetBuildWarningDialog(), "ID_NO");
    ASSERT_TRUE(RunUntil([this] { return scene_->GetGameFailDialog()->GetOpenState() == AWidget::OPENED; }));
    Click(*scene_->GetGameFailDialog(), "ID_OK");
    ASSERT_TRUE(RunToScene(SCENE_MENU));
    EXPECT_TRUE(user_record->_adv_is_finished);
}

TEST_F(ShopSceneTest, NothingAffordableAfterTheLastLevelFailsTheGame)
{
    user_record->_adv_n_completed_levels = 5;
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    PanelClick("ID_NEXT_LEVEL");
    Frame();
    EXPECT_EQ(scene_->GetGameFailDialog()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(scene_->GetBuildWarningDialog()->GetOpenState(), AWidget::CLOSED);
}

// The city and back, the pause and back, the pause to the menu.
TEST_F(ShopSceneTest, TheCityThePauseAndTheMenu)
{
    EnterFromLevel();
    ASSERT_TRUE(RunToIdle());
    dialogs_->GetTopPanel()->SetResult(CAdventureTopPanel::RESULT_SHOW_CITY);
    ASSERT_TRUE(RunToScene(SCENE_CITY));
    EXPECT_EQ(stand_ins_[SCENE_CITY]->entries, std::vector<int>{1});
    stand_ins_[SCENE_CITY]->Stop(1);
    Frame();
    ASSERT_EQ(game_->GetCurrentSceneId(), SCENE_SHOP);
    EXPECT_EQ(scene_->GetEntryCode(), CShopScene::ENTRY_FROM_CITY);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(scene_->GetBottomPanel()->GetOpenState(), AWidget::OPENED);

    input_.PressKey(CShopScene::escape_key);
    Frame();
    ASSERT_TRUE(RunUntil([this] { return scene_->GetState() == CShopScene::STATE_PAUSE; }));
    Click(*dialogs_->GetPauseDialog(), "ID_BACK");
    ASSERT_TRUE(RunToIdle());
    dialogs_->GetTopPanel()->SetResult(CAdventureTopPanel::RESULT_MENU);
    ASSERT_TRUE(RunUntil([this] { return scene_->GetState() == CShopScene::STATE_PAUSE; }));
    Click(*dialogs_->GetPauseDialog(), "ID_MENU");
    ASSERT_TRUE(RunToScene(SCENE_MENU));
    EXPECT_EQ(dialogs_->GetPauseDialog()->GetOpenState(), AWidget::CLOSED);
}

// Every epoch done and the last level won: the final constructions rise,
// then the game complete dialog, the adventure completed and the menu.  No
// level is left to raise the constructions bought last: the city is
// celebrated decorated, the final constructions as they are built.
TEST_F(ShopSceneTest, TheFinalConstructionsLeadToTheGameComplete)
{
    const char* const ids[] = {"a0", "a1", "a2", "a3", "b0", "b1", "b2", "b3"};
    for (const char* id : ids)
        user_record->_city.constructions[id] = {true, true, 1};
    user_record->_city.constructions["b3"].upgrade = 0; // bought after the last level but one
    user_record->_i_epoch = 2;
    user_record->_adv_n_completed_levels = 5;
    user_record->SetLevel(5, GAME_MODE_ADVENTURE, 0);
    SetGold(3);
    EnterFromLevel();
    ASSERT_TRUE(RunUntil([this] { return user_record->IsConstructionBought("palace"); }));
    EXPECT_EQ(Gold(), 3);
    for (const char* id : ids)
        EXPECT_EQ(user_record->_city.constructions[id].upgrade, CUser::decorated_upgrade) << id;
    EXPECT_EQ(user_record->_city.constructions["palace"].upgrade, 0u);
    EXPECT_TRUE(user_record->IsCityComplete());
    ASSERT_TRUE(RunUntil([this] { return scene_->GetGameCompleteDialog() != nullptr; }));
    ASSERT_TRUE(RunUntil([this] { return scene_->GetTransitionFader()->GetAlpha() == 0; }));
    scene_->GetGameCompleteDialog()->SetResult(CGameCompleteDialog::RESULT_OK);
    ASSERT_TRUE(RunToScene(SCENE_MENU));
    EXPECT_TRUE(user_record->_adv_is_completed);
    EXPECT_FALSE(scene_->GetGameCompleteDialog());
    EXPECT_EQ(user_record->_best_city.constructions["b3"].upgrade, CUser::decorated_upgrade) << "the best city";
}

// The game builds the shop only on a layout with every dialog it uses.
TEST_F(ShopSceneTest, ALayoutWithoutADialogGivesNoShop)
{
    EXPECT_TRUE(CShopScene::HasLayout(*dialogs_));
    std::string layout = ShopXml();
    layout.replace(layout.find("<PlanBuildDialog"), 16, "<OtherDialog");
    layout.replace(layout.find("</PlanBuildDialog>"), 18, "</OtherDialog>");
    WriteFile(CShopScene::script, layout);
    EXPECT_FALSE(CShopScene::HasLayout(*dialogs_));
    EXPECT_TRUE(log_.Contains("no dialog \"PlanBuildDialog\""));
    WriteFile(CShopScene::script, ShopXml());
    EXPECT_FALSE(CShopScene::HasLayout(CCommonDialogs()));
}

// A catalogue that cannot be read has no constructions: nothing is bought
// of nothing, and that is no game complete.
TEST_F(ShopSceneTest, AnUnreadableCatalogueCompletesNothing)
{
    Stop();
    epochs_depot.Destroy();
    WriteFile(CShopScene::epochs_script, "<Broken/>");
    Start();
    EnterFromLevel();
    RunUntil([] { return false; }, 3.0f);
    EXPECT_FALSE(user_record->_adv_is_completed);
    EXPECT_FALSE(scene_->GetGameCompleteDialog());
    EXPECT_EQ(game_->GetCurrentSceneId(), SCENE_SHOP);
}

} // namespace
} // namespace velmo::test
