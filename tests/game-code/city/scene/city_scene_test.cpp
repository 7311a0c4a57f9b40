// The city scene inside the game object: each opener's entry code, how the
// scene shows (at once or faded from black at 500 alpha units a second),
// the blinking hint, info on rests only while it is fully shown, a click or
// a press on a construction to leave, and the way back to the opener with
// the entry code the table gives.
#include "../../depots/depots_fixture.h"
#include "../../../engine/objects/text/text_fakes.h"

#include "capture_log.h"
#include "controls/info_dialog.h"
#include "controls/screen_fader.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "game.h"
#include "gui/controls/engine_controls.h"
#include "objects/label.h"
#include "scenes/city/city_scene.h"
#include "scenes/city/common_city.h"
#include "stand_in_scene.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "timed_particles.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

const char* const city_view = R"(<City>
    <Background order="0"/>
    <Constructions order="1">
        <Construction id="harbour" left="200" top="100" width="64" height="64">
            <Upgrades><Upgrade id="0"/><Upgrade id="1"/><Upgrade id="2"/></Upgrades>
            <Layer><Item type="sprite" alias="body"/></Layer>
            <Layer type="highlight"><Item type="sprite" alias="body"/></Layer>
        </Construction>
    </Constructions>
    <Foreground order="2"/>
</City>)";

const char* const city_info = R"(<Dialogs><ConstructionsInfo>
    <ConstructionInfoDialog id="info" order="10" left="600" top="0" width="300" height="200">
        <Control type="PAGECONTROL" id="ID_PAGES" left="600" top="0" width="300" height="200">
            <Page id="harbour"/>
        </Control>
    </ConstructionInfoDialog>
</ConstructionsInfo></Dialogs>)";

const char* const city_script = R"(<City>
    <ClickButtonLabel style="hint" string="click" left="512" top="700" blink_period="2"/>
</City>)";

class CitySceneTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        controls_ = engine_impl::CreateControlsSystem();
        engine_controls = controls_->GetControlsSystem();
        sprites_.Add("body", 64, 64);
        locale_.AddString("click", "Click");
        WriteFile("Settings/Scenes/City/city_view.xml", city_view);
        WriteFile("Settings/Scenes/City/city_info_dialog.xml", city_info);
        WriteFile(CCityScene::script, city_script);
        city_ = std::make_shared<CCommonCity>();
        city_->Init();
        scene_ = std::make_shared<CCityScene>(city_);
        // The graphics world's size, which the scene takes when there is one.
        scene_->SetSize(1024.0f, 768.0f);
        for (const auto& [id, name] : {std::pair{SCENE_MENU, "Menu"}, {SCENE_SHOP, "Shop"}, {SCENE_GAME, "Game"}}) {
            openers_[id] = std::make_shared<StandInScene>(name);
            game_.AddScene(id, openers_[id]);
        }
        game_.AddScene(SCENE_CITY, scene_);
    }

    void TearDown() override
    {
        scene_.reset();
        city_.reset();
        engine_controls = {};
        controls_->Destroy();
        DepotsFixture::TearDown();
    }

    // The opener finishes with `result`; the game object starts the city.
    void OpenFrom(SceneId opener, int result)
    {
        ASSERT_TRUE(game_.SwitchScene(opener, 0));
        openers_[opener]->Stop(result);
        ASSERT_TRUE(game_.Update(0.0f));
        ASSERT_EQ(game_.GetCurrentSceneId(), SCENE_CITY);
    }

    // One frame of `dt` seconds: input, then update.
    bool Frame(float dt)
    {
        game_.ProcessInput(dt);
        const bool running = game_.Update(dt);
        input_.NextFrame();
        return running;
    }

    // Frames of 50 ms for `seconds`.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f)
            Frame(0.05f);
    }

    void Click(int button = MB_LEFT)
    {
        input_.MoveTo(500, 600);
        input_.Press(button);
        Frame(0.0f);
        input_.Release(button);
        Frame(0.0f);
    }

    bool HintVisible() const { return scene_->GetHintLabel()->IsVisible(); }
    int Alpha() const { return scene_->GetFader()->GetAlpha(); }
    unsigned Level() { return city_->GetConstructions()->FindConstruction("harbour")->GetUpgrade(); }

    CaptureLog log_;
    FakeSprites sprites_;
    FakeLocale locale_;
    TimedParticles particles_;
    FakeInput input_;
    core::static_interface<engine_impl::IControlsProvider> controls_;
    std::shared_ptr<CCommonCity> city_;
    std::shared_ptr<CCityScene> scene_;
    std::map<int, std::shared_ptr<StandInScene>> openers_;
    CGame game_;
};

TEST_F(CitySceneTest, LoadsItsHintAndFaderIdle)
{
    EXPECT_EQ(scene_->GetId(), "City");
    EXPECT_EQ(scene_->GetFlowState(), CCityScene::STATE_IDLE);
    ASSERT_TRUE(scene_->GetHintLabel());
    EXPECT_FALSE(HintVisible());
    EXPECT_EQ(scene_->GetHintLabel()->GetPosition(), core::point2f(512.0f, 700.0f));
    ASSERT_TRUE(scene_->GetFader());
    EXPECT_EQ(Alpha(), 255);
}

TEST_F(CitySceneTest, WithoutItsScriptTheSceneWorksWithoutAHint)
{
    WriteFile(CCityScene::script, "<Other/>");
    auto bare = std::make_shared<CCityScene>(city_);
    bare->SetSize(1024.0f, 768.0f);
    game_.AddScene(SCENE_CITY, bare);
    scene_ = bare;
    EXPECT_FALSE(bare->GetHintLabel());
    OpenFrom(SCENE_MENU, 3);
    Click();
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_MENU);
}

// Each opener's way in and out: the entry code the table gives the city, the
// fade (none for entry 1), the city's result and the opener's entry code on
// the way back.
struct Visit {
    const char* name;
    SceneId opener;
    int opener_result;
    int entry;
    bool fades;
    int back_entry;
};

TEST_F(CitySceneTest, EachOpenerEntersAndGetsItsSceneBack)
{
    const Visit visits[] = {
        {"menu's city", SCENE_MENU, 3, 1, false, 3},
        {"menu's best city", SCENE_MENU, 4, 3, true, 4},
        {"shop", SCENE_SHOP, 1, 1, false, 3},
        {"after a level", SCENE_GAME, 1, 2, true, 0},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.name);
        OpenFrom(v.opener, v.opener_result);
        EXPECT_EQ(scene_->GetEntryCode(), v.entry);
        if (v.fades) {
            EXPECT_EQ(scene_->GetFlowState(), CCityScene::STATE_FLOW);
            EXPECT_FALSE(city_->IsInfoEnabled()) << "no info while it fades in";
            EXPECT_FALSE(HintVisible());
            Run(0.45f);
            EXPECT_EQ(scene_->GetFlowState(), CCityScene::STATE_FLOW) << "a fade takes about half a second";
            Run(0.1f);
        }
        EXPECT_EQ(scene_->GetFlowState(), CCityScene::STATE_IDLE);
        EXPECT_EQ(Alpha(), 0);
        EXPECT_TRUE(HintVisible());
        EXPECT_TRUE(city_->IsInfoEnabled());

        Click();
        if (v.fades) {
            EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_CITY) << "it fades out first";
            EXPECT_FALSE(city_->IsInfoEnabled());
            EXPECT_FALSE(HintVisible());
            Run(0.6f);
        }
        EXPECT_EQ(game_.GetCurrentSceneId(), v.opener);
        EXPECT_EQ(openers_[v.opener]->entries.back(), v.back_entry);
        EXPECT_EQ(scene_->GetResult(), v.fades ? CCityScene::RESULT_FADED : CCityScene::RESULT_AT_ONCE);
    }
}

// The menu and the shop raise the city above their bottom panels; the city
// scene shows it full screen, as its layout places it, from every opener.
TEST_F(CitySceneTest, EachEntrySetsTheCitysOwnViewNotTheOpeners)
{
    const float harbour_top = city_->GetConstructions()->FindConstruction("harbour")->GetRect().top;
    const Visit visits[] = {
        {"menu's city", SCENE_MENU, 3, 1, false, 3},
        {"menu's best city", SCENE_MENU, 4, 3, true, 4},
        {"shop", SCENE_SHOP, 1, 1, false, 3},
        {"after a level", SCENE_GAME, 1, 2, true, 0},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.name);
        // The opener's raised view, as the menu leaves it.
        city_->SetViewOffset(-80.0f);
        OpenFrom(v.opener, v.opener_result);
        EXPECT_EQ(city_->GetViewOffset(), 0.0f);
        EXPECT_EQ(city_->GetConstructions()->FindConstruction("harbour")->GetRect().top, harbour_top)
            << "the harbour where the layout puts it";
        Run(0.6f);
        Click();
        Run(0.6f);
        ASSERT_EQ(game_.GetCurrentSceneId(), v.opener);
    }
}

TEST_F(CitySceneTest, TheFadeRunsAtFiveHundredAlphaUnitsASecond)
{
    OpenFrom(SCENE_GAME, 1);
    Frame(0.25f);
    EXPECT_NEAR(Alpha(), 255 - 125, 3);
}

TEST_F(CitySceneTest, ThePressOnAConstructionLeavesLikeAClick)
{
    OpenFrom(SCENE_SHOP, 1);
    scene_->OnEvent(1, core::param(0), core::param(0));
    EXPECT_TRUE(Frame(0.0f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_CITY) << "other events change nothing";
    city_->OnConstructionPress(nullptr);
    EXPECT_FALSE(HintVisible());
    Frame(0.0f);
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_SHOP);
}

// The fader takes the mouse while it covers the city; a press that comes
// through all the same (the construction's event) hides the info and the
// hint, but the leave waits: a flow does not start while another runs.
TEST_F(CitySceneTest, APressDuringTheFadeInHidesTheHintUntilTheCityIsShown)
{
    OpenFrom(SCENE_GAME, 1);
    Run(0.1f);
    city_->SetInfoEnabled(true);
    city_->OnConstructionHold(city_->GetConstructions()->FindConstruction("harbour"));
    Click();
    EXPECT_NE(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED) << "the fader took the click";
    scene_->OnEvent(CCommonCity::event_construction_press, core::param(0), core::param(0));
    EXPECT_FALSE(HintVisible());
    EXPECT_EQ(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    Run(0.5f);
    EXPECT_EQ(scene_->GetFlowState(), CCityScene::STATE_IDLE) << "the leave did not start while entering";
    EXPECT_TRUE(HintVisible());
    Click();
    Run(0.6f);
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_GAME);
}

TEST_F(CitySceneTest, TheOtherButtonOnlyHidesTheInfo)
{
    OpenFrom(SCENE_MENU, 3);
    city_->SetConstructionUpgrade("harbour", 1, CConstruction::UPGRADE_IMMEDIATE);
    city_->OnConstructionHold(city_->GetConstructions()->FindConstruction("harbour"));
    ASSERT_NE(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    Click(MB_RIGHT);
    EXPECT_EQ(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_CITY);
    EXPECT_TRUE(HintVisible());
}

TEST_F(CitySceneTest, TheBestCityShowsUntilTheSceneStops)
{
    user_record->_city.constructions["harbour"] = {true, true, 0};
    user_record->_best_city.constructions["harbour"] = {true, true, 2};
    city_->ApplyUserCity(false);
    OpenFrom(SCENE_MENU, 4);
    EXPECT_EQ(Level(), 2u);
    Run(0.6f);
    Click();
    Run(0.6f);
    ASSERT_EQ(game_.GetCurrentSceneId(), SCENE_MENU);
    EXPECT_EQ(Level(), 0u) << "the player's own city is back";
    EXPECT_FALSE(city_->IsConstructionBusy("harbour")) << "without a build animation";
}

TEST_F(CitySceneTest, TheHintBlinksWithItsPeriod)
{
    OpenFrom(SCENE_MENU, 3);
    const CLabel& hint = *scene_->GetHintLabel();
    Frame(0.0f);
    EXPECT_NEAR(hint.GetTransparency(), 1.0f, 0.05f) << "invisible at the start of a period";
    Frame(1.0f);
    EXPECT_NEAR(hint.GetTransparency(), 0.0f, 0.05f) << "opaque at its middle";
    Frame(0.5f);
    EXPECT_NEAR(hint.GetTransparency(), 0.5f, 0.05f);
}

} // namespace
} // namespace velmo::test
