// The shared city view: rebuilt from the player's saved city (the best city
// or the current one, at once and without animation), the info page on a
// rest while info is enabled, presses passed to the scene it is attached to,
// and the link the user-event rules build through.
#include "../../depots/depots_fixture.h"
#include "../../../engine/objects/text/text_fakes.h"

#include "capture_log.h"
#include "controls/info_dialog.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/picture.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "scenes/shop/epochs_depot.h"
#include "gui/scene.h"
#include "media_fakes.h"
#include "scenes/city/common_city.h"
#include "systems/controls.h"
#include "gui/controls/engine_controls.h"
#include "systems/controls/controls_provider.h"
#include "timed_particles.h"
#include "user_event_depot.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Tests CCommonCity against XML settings that are written into the fixture's file store before a
// city is made. city_view lays out a background, two constructions and a foreground, and city_info
// gives the info dialog one page per construction, plus a chip image and a chip label. The fixture
// installs a sample journal as the engine media and creates a controls system, and it releases the
// city before clearing either of them. Save writes a building into one of the user's saved cities,
// and Level reads a construction's upgrade back through the view. Depots that only one test needs
// are created and destroyed inside that test.
const char* const city_view = R"(<City>
    <Background order="0"/>
    <Constructions order="1">
        <Common><HighlightLayerAppear build_sound="build"/></Common>
        <Construction id="harbour" left="200" top="100">
            <Upgrades><Upgrade id="0" enable_user_events="harbour_tour"/><Upgrade id="1"/><Upgrade id="2"/></Upgrades>
            <Layer><Item type="sprite" alias="body"/></Layer>
            <Layer type="highlight"><Item type="sprite" alias="body"/></Layer>
        </Construction>
        <Construction id="tower" left="400" top="100">
            <Upgrades><Upgrade id="0"/><Upgrade id="1"/><Upgrade id="2"/></Upgrades>
            <Layer><Item type="sprite" alias="body"/></Layer>
        </Construction>
    </Constructions>
    <Foreground order="2"/>
</City>)";

// The page ids match the construction ids; ID_BALL_IMG and ID_BALL_RESOURCE are the controls the
// chip test looks up, and the label's string alias "brings" is the text that test fills with the
// resource name.
const char* const city_info = R"(<Dialogs><ConstructionsInfo>
    <ConstructionInfoDialog id="info" order="10" left="0" top="0" width="300" height="200">
        <Control type="PAGECONTROL" id="ID_PAGES" left="0" top="0" width="300" height="200">
            <Page id="harbour"/>
            <Page id="tower"/>
        </Control>
        <Control type="IMAGE" id="ID_BALL_IMG" left="10" top="150" width="40" height="40"/>
        <Control type="LABEL" id="ID_BALL_RESOURCE" string="brings" left="60" top="160"/>
    </ConstructionInfoDialog>
</ConstructionsInfo></Dialogs>)";

// The harbour brings the red chip, which credits gold; the tower brings a
// chip without a record.
const char* const catalogue = R"(<Epochs>
    <ResourceStrings><ResourceString alias="gold" color="FF102030"/></ResourceStrings>
    <Epoch>
        <Construction id="harbour"><Ball type="1"/></Construction>
        <Construction id="tower"><Ball type="7"/></Construction>
        <Construction/><Construction/>
    </Epoch>
</Epochs>)";
// The only chip record: type 1 is available and credits resource type 1 by 10, while the tower's
// type 7 has no entry here.
const char* const game_balls = R"(<Balls><Ball type="1" available="1"><ResCredit type="1" amount="10"/></Ball></Balls>)";
// Only chip type 1 has a field sprite, ball_red, whose texture the info image is expected to
// carry.
const char* const field_balls = R"(<Balls>
    <Ball type="1"><State name="DEFAULT"><Sprite alias="ball_red"/></State></Ball>
</Balls>)";

// Keeps every sample alias the city registers with the media, in order, so a test can tell whether
// a build sound was asked for.
class SampleJournal : public MediaCallJournal {
public:
    void RegisterSample(const std::string& alias) override { samples.push_back(alias); }
    std::vector<std::string> samples;
};

// A minimal scene the city can be attached to; as an observer it keeps the ids of the events it
// receives, in order.
class Scene : public AScene, public IObserver {
public:
    Scene() : AScene("city") {}
    void OnEvent(int event, const core::param&, const core::param&) override { events.push_back(event); }
    std::vector<int> events;

protected:
    // Loading has no work to do and always succeeds.
    bool DoLoad() override { return true; }
    void DoUnload() override {}
};

class CommonCityTest : public DepotsFixture {
protected:
    // The settings files must be written before the city is made, because Init reads them; the 64
    // x 64 body sprite gives each construction's layers something to show.
    void SetUp() override
    {
        DepotsFixture::SetUp();
        engine_media = core::static_interface<IMedia>(&media_);
        controls_ = engine_impl::CreateControlsSystem();
        engine_controls = controls_->GetControlsSystem();
        sprites_.Add("body", 64, 64);
        WriteFile("Settings/Scenes/City/city_view.xml", city_view);
        WriteFile("Settings/Scenes/City/city_info_dialog.xml", city_info);
        city_ = std::make_unique<CCommonCity>();
        city_->Init();
    }

    // The city is released while the controls system and media still exist; only then are the
    // globals cleared and the controls destroyed.
    void TearDown() override
    {
        city_.reset();
        engine_controls = {};
        controls_->Destroy();
        engine_media = {};
        DepotsFixture::TearDown();
    }

    // The id must name a construction from city_view, since the result of FindConstruction is
    // dereferenced without a check.
    unsigned Level(const char* id) { return city_->GetConstructions()->FindConstruction(id)->GetUpgrade(); }

    // Indexing by id adds the entry if it is absent; bought and upgrade are set independently, so
    // a level can be saved for a building that was never bought.
    static void Save(CUser::CityState& city, const char* id, bool bought, unsigned upgrade)
    {
        city.constructions[id].bought = bought;
        city.constructions[id].upgrade = upgrade;
    }

    CaptureLog log_;
    FakeSprites sprites_;
    TimedParticles particles_;
    SampleJournal media_;
    core::static_interface<engine_impl::IControlsProvider> controls_;
    std::unique_ptr<CCommonCity> city_;
};

// Right after Init every widget exists, the constructions come in file order, nothing is built,
// the dialog is closed but has its page control, and info stays off until SetInfoEnabled.
TEST_F(CommonCityTest, BuildsItsWidgetsUnbuilt)
{
    ASSERT_TRUE(city_->GetBackground());
    ASSERT_TRUE(city_->GetForeground());
    ASSERT_TRUE(city_->GetInfoDialog());
    ASSERT_TRUE(city_->GetConstructions());
    EXPECT_EQ(city_->GetConstructions()->GetConstructionIds(), (std::vector<std::string>{"harbour", "tower"}));
    EXPECT_EQ(Level("harbour"), CConstruction::not_built);
    EXPECT_EQ(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_TRUE(city_->GetInfoDialog()->GetPages());
    EXPECT_FALSE(city_->IsInfoEnabled());
}

// A scene's view is reached at once (SetViewOffset) or slid to at a fixed
// speed (SlideViewTo, then StepView each frame), the whole city moving.
TEST_F(CommonCityTest, TheViewSlidesToItsTargetAtItsSpeed)
{
    // The harbour's top before any offset is the reference that every later position is measured
    // from.
    const float top = city_->GetConstructions()->FindConstruction("harbour")->GetRect().top;
    const auto harbour_top = [this] { return city_->GetConstructions()->FindConstruction("harbour")->GetRect().top; };
    city_->SetViewOffset(-90.0f);
    EXPECT_EQ(harbour_top(), top - 90.0f);
    EXPECT_EQ(city_->GetViewTarget(), -90.0f) << "placed at once, it stays";
    // The target already equals the offset, so a step changes nothing.
    city_->StepView(0.1f);
    EXPECT_EQ(city_->GetViewOffset(), -90.0f);

    city_->SlideViewTo(0.0f);
    // One 0.05 s step moves the offset view_slide_speed * 0.05 toward the target.
    const float step = CCommonCity::view_slide_speed * 0.05f;
    city_->StepView(0.05f);
    EXPECT_FLOAT_EQ(city_->GetViewOffset(), -90.0f + step);
    EXPECT_FLOAT_EQ(harbour_top(), top - 90.0f + step) << "the constructions go with the view";
    // Eleven steps of 0.05 s must cover the distance of 90, which needs a view_slide_speed of at
    // least about 164 per second; the offset then stops at 0.
    for (int i = 0; i < 10; ++i)
        city_->StepView(0.05f);
    EXPECT_EQ(city_->GetViewOffset(), 0.0f) << "it lands on the target, not past it";
    EXPECT_EQ(harbour_top(), top);

    city_->SlideViewTo(-90.0f);
    city_->StepView(0.0f);
    EXPECT_EQ(city_->GetViewOffset(), 0.0f) << "no time, no move";
    // A full second covers the 90 back to the new target, and the offset stops there.
    city_->StepView(1.0f);
    EXPECT_EQ(city_->GetViewOffset(), -90.0f);
}

TEST_F(CommonCityTest, ApplyUserCityShowsTheBestCityThenTheCurrentOne)
{
    // The current city and the best city differ in every field, so each result shows which record
    // was read.
    Save(user_record->_city, "harbour", true, 1);
    Save(user_record->_city, "tower", false, 2);
    Save(user_record->_best_city, "harbour", true, 2);
    Save(user_record->_best_city, "tower", true, 0);

    // true reads _best_city and false reads _city.
    city_->ApplyUserCity(true);
    EXPECT_EQ(Level("harbour"), 2u);
    EXPECT_EQ(Level("tower"), 0u);
    // Applying the current city also returns the tower to unbuilt, so ApplyUserCity replaces the
    // city's state rather than merging into it.
    city_->ApplyUserCity(false);
    EXPECT_EQ(Level("harbour"), 1u);
    EXPECT_EQ(Level("tower"), CConstruction::not_built) << "a level saved without the building";
    EXPECT_TRUE(media_.samples.empty()) << "shown at once, without a build sound";
    // No appear effect is left running after a restore.
    EXPECT_FALSE(city_->IsConstructionBusy("harbour"));
}

// A saved city is put up as it stands: no appear effect plays and no
// scaffolding shows, whatever level a building is at.
TEST_F(CommonCityTest, ApplyUserCityPutsUpTheCityWithoutItsBuildEffects)
{
    // The ten-frame appear transformation and the temp layer's dust give the build effects
    // something to show, so the checks below can tell that the effects were skipped.
    WriteFile("Settings/Scenes/City/city_view.xml", R"(<City>
    <Constructions order="1">
        <Common>
            <LayerAppearTransformation>
                <TransformNode scale="1, 0.2" alpha_factor="0" frames_to_next="10"/><TransformNode/>
            </LayerAppearTransformation>
        </Common>
        <Construction id="mill" left="200" top="100">
            <Upgrades><Upgrade id="0"/><Upgrade id="1"/></Upgrades>
            <Layer><Item type="sprite" alias="body"/></Layer>
            <Layer type="temp"><Item type="emitter" alias="dust"/></Layer>
            <Layer upgrade="1"><Item type="sprite" alias="body" offset="0, -20"/></Layer>
        </Construction>
    </Constructions>
</City>)");
    // Dust that lives 5 s would still be alive right after the apply, so a hidden temp layer
    // cannot come from the emitter having ended.
    particles_.lives["dust"] = 5.0f;
    // A fresh city is made for each level, so the level 1 case is a first build too and not an
    // upgrade of the level 0 building.
    for (unsigned level : {0u, 1u}) {
        city_ = std::make_unique<CCommonCity>();
        city_->Init();
        Save(user_record->_best_city, "mill", true, level);
        city_->ApplyUserCity(true);
        const CConstruction& mill = *city_->GetConstructions()->FindConstruction("mill");
        ASSERT_EQ(mill.GetUpgrade(), level);
        EXPECT_FALSE(city_->IsConstructionBusy("mill")) << "level " << level << ": no appear effect";
        // Layer 1 is the temp layer, the scaffolding; layer 0 is the body that every level shows.
        EXPECT_FALSE(mill.GetLayers().at(1).container->IsVisible()) << "level " << level << ": no scaffolding";
        EXPECT_TRUE(mill.GetLayers().at(0).container->IsVisible());
    }
}

TEST_F(CommonCityTest, TheUserEventRulesBuildThroughTheLink)
{
    // The city has set the link by the time it is built; the reset at the end checks that
    // destroying the city clears it again.
    ASSERT_NE(progress_links.city, nullptr);
    // An animated first build made through the link asks for the build_sound from city_view's
    // Common section.
    progress_links.city->SetConstructionUpgrade("harbour", 0, CConstruction::UPGRADE_ANIMATED);
    EXPECT_EQ(Level("harbour"), 0u);
    EXPECT_EQ(media_.samples, std::vector<std::string>{"build"});
    // An unknown id is only required to return.
    progress_links.city->SetConstructionUpgrade("nowhere", 0, CConstruction::UPGRADE_ANIMATED);
    city_.reset();
    EXPECT_EQ(progress_links.city, nullptr);
}

TEST_F(CommonCityTest, InfoOnARestOnlyWhileEnabled)
{
    // Immediate mode builds level 1 without effects, so the harbour is idle when it is held.
    city_->SetConstructionUpgrade("harbour", 1, CConstruction::UPGRADE_IMMEDIATE);
    CConstruction* harbour = city_->GetConstructions()->FindConstruction("harbour");
    city_->OnConstructionHold(harbour);
    EXPECT_EQ(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED) << "info disabled";
    // While info is disabled, a hold also leaves nothing hovered.
    EXPECT_EQ(city_->GetConstructions()->GetHoveredConstruction(), nullptr);

    city_->SetInfoEnabled(true);
    city_->OnConstructionHold(harbour);
    EXPECT_NE(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(city_->GetConstructions()->GetHoveredConstruction(), harbour);

    city_->OnConstructionLeave(harbour);
    EXPECT_EQ(city_->GetConstructions()->GetHoveredConstruction(), nullptr);

    city_->OnConstructionHold(harbour);
    // HideInfo closes the dialog and also clears the hovered construction.
    city_->HideInfo();
    EXPECT_EQ(city_->GetInfoDialog()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(city_->GetConstructions()->GetHoveredConstruction(), nullptr);
}

TEST_F(CommonCityTest, PressesGoToTheAttachedScene)
{
    // SetScene makes the scene the parent of the constructions widget and the receiver of press
    // events.
    auto scene = std::make_shared<Scene>();
    city_->SetScene(scene.get());
    EXPECT_EQ(city_->GetConstructions()->GetParent(), scene.get());
    // A null construction is enough here, because only the event id is checked.
    city_->OnConstructionPress(nullptr);
    EXPECT_EQ(scene->events, std::vector<int>{CCommonCity::event_construction_press});

    // Detaching also takes the constructions widget off the scene.
    city_->SetScene(nullptr);
    EXPECT_EQ(city_->GetConstructions()->GetParent(), nullptr);
    city_->OnConstructionPress(nullptr);
    EXPECT_EQ(scene->events.size(), 1u) << "detached: nothing is sent";
}

TEST_F(CommonCityTest, HideNowAndShowNow)
{
    // HideNow and ShowNow switch all three layers at once, with no closing or opening state in
    // between.
    city_->HideNow();
    EXPECT_EQ(city_->GetBackground()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(city_->GetConstructions()->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(city_->GetForeground()->GetOpenState(), AWidget::CLOSED);
    city_->ShowNow();
    EXPECT_EQ(city_->GetBackground()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(city_->GetConstructions()->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(city_->GetForeground()->GetOpenState(), AWidget::OPENED);
}

TEST_F(CommonCityTest, OnlyAnAnimatedFirstBuildMakesItsUserEventsAvailable)
{
    // harbour_tour matches the enable_user_events of the harbour's upgrade 0 in city_view.
    WriteFile(CUserEventDepot::file_name,
              R"(<UserEvents><UserEvent id="harbour_tour" mode="any"><If type="IF_TEST"/></UserEvent></UserEvents>)");
    // The depot reads the file written just above, and the event starts out unavailable.
    user_event_depot.Create();
    ASSERT_NE(user_event_depot->FindEvent("harbour_tour"), nullptr);
    EXPECT_FALSE(user_event_depot->FindEvent("harbour_tour")->available);
    city_->SetConstructionUpgrade("harbour", 0, CConstruction::UPGRADE_IMMEDIATE);
    EXPECT_FALSE(user_event_depot->FindEvent("harbour_tour")->available) << "a restored city";
    // This puts the harbour back to the saved current city, which leaves it unbuilt here, so the
    // animated call below is a first build again.
    city_->ApplyUserCity(false);
    city_->SetConstructionUpgrade("harbour", 0, CConstruction::UPGRADE_ANIMATED);
    EXPECT_TRUE(user_event_depot->FindEvent("harbour_tour")->available);
    user_event_depot.Destroy();
}

// The developer digits 1, 2 and 3 (engine keys 2, 3 and 4) build every
// construction at that level, animated as a first build is, but only while
// the view is attached to a running scene; other events are not keys.
TEST_F(CommonCityTest, DeveloperDigitsBuildEveryConstructionInARunningScene)
{
    FakeInput input;
    auto scene = std::make_shared<Scene>();
    const core::param none(0);
    // Engine key 3 is the digit 2, which asks for level 1.
    input.PressKey(3);
    // Event 1 is the one the city reads the keys on; with no scene attached, it builds nothing.
    city_->OnEvent(1, none, none);
    EXPECT_EQ(Level("harbour"), CConstruction::not_built) << "no scene";

    city_->SetScene(scene.get());
    // Reset leaves the scene loaded but not running.
    scene->Reset();
    city_->OnEvent(1, none, none);
    EXPECT_EQ(Level("harbour"), CConstruction::not_built) << "the scene is loaded, not running";

    scene->PreRun();
    // With the scene running and the same key down, event 2 still builds nothing.
    city_->OnEvent(2, none, none);
    EXPECT_EQ(Level("harbour"), CConstruction::not_built) << "another event";
    city_->OnEvent(1, none, none);
    EXPECT_EQ(Level("harbour"), 1u);
    EXPECT_EQ(Level("tower"), 1u);
    EXPECT_EQ(media_.samples, (std::vector<std::string>{"build", "build"})) << "each first build animates";

    // After NextFrame only keys 2 and 4 count, and key 2, the digit 1 for level 0, is pressed
    // first.
    input.NextFrame();
    input.PressKey(2);
    input.PressKey(4);
    city_->OnEvent(1, none, none);
    EXPECT_EQ(Level("harbour"), 0u) << "the first digit pressed wins";
    // Going from level 1 down to 0 is allowed, and since it is not a first build it asks for no
    // sound.
    EXPECT_EQ(media_.samples.size(), 2u) << "a later level is shown at once";
    city_->SetScene(nullptr);
}

// A rest shows the chip the construction brings and the resource it
// credits; a construction whose chip has no record leaves both as the rest
// before left them.
TEST_F(CommonCityTest, TheInfoShowsTheChipAConstructionBrings)
{
    sprites_.Add("ball_red", 48, 48);
    // The locale gives "brings" a %s slot, which the label fills with the resource's string
    // "Gold".
    FakeLocale locale;
    locale.AddString("brings", "Brings %s");
    locale.AddString("gold", "Gold");
    // Init is called again, now with the ball_red sprite and the locale in place.
    city_->Init();
    chips_depot.Create(Root(game_balls));
    field_balls_depot.Create(Root(field_balls), "Ball");
    epochs_depot.Create(Root(catalogue));
    const auto image = city_->GetInfoDialog()->GetWidget<CGuiImage>("ID_BALL_IMG");
    const auto label = city_->GetInfoDialog()->GetWidget<CGuiLabel>("ID_BALL_RESOURCE");
    ASSERT_TRUE(image && label);
    city_->SetConstructionUpgrade("harbour", 0, CConstruction::UPGRADE_IMMEDIATE);
    city_->SetConstructionUpgrade("tower", 0, CConstruction::UPGRADE_IMMEDIATE);
    city_->SetInfoEnabled(true);

    city_->OnConstructionHold(city_->GetConstructions()->FindConstruction("harbour"));
    // The image must hold the very texture object of ball_red, so the two are compared by pointer.
    const ITexture* red = sprites_.kinds["ball_red"].quad.tex.get();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(image->GetSprite()->GetTexture().get(), red);
    EXPECT_EQ(label->GetLabel().GetText(), "Brings Gold");

    city_->OnConstructionLeave(city_->GetConstructions()->FindConstruction("harbour"));
    // The tower's chip, type 7, has no record in game_balls.
    city_->OnConstructionHold(city_->GetConstructions()->FindConstruction("tower"));
    EXPECT_EQ(city_->GetConstructions()->GetHoveredConstruction(),
              city_->GetConstructions()->FindConstruction("tower"));
    EXPECT_EQ(image->GetSprite()->GetTexture().get(), red) << "kept from the harbour";
    EXPECT_EQ(label->GetLabel().GetText(), "Brings Gold");
    DestroyEpochsDepot();
    DestroyChipsDepot();
    DestroyFieldBallsDepot();
}

} // namespace
} // namespace velmo::test
