// The trophy control: its states (not earned, appearing, earned), the
// appearing sequence on the loop clock, the highlight that fades in and out
// with the mouse, the highlight's opaque texels as the trophy's shape, and
// what it reports.
#include "controls/gui_area.h"
#include "controls/gui_trophy.h"

#include "capture_log.h"
#include "core/handles.h"
#include "core/timers.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "gui/gui_dialog.h"
#include "media_fakes.h"
#include "objects/sprite.h"
#include "recording_graphics.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "timed_particles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::test::MemoryTexture;

// Records every event the dialog sends as "<event> <control id>", adding the button number for the
// two aux events, so a test can compare the whole sequence in order, such as {"enter cup", "leave
// cup"}.
class Reports : public velmo::IGuiEventReceiver {
public:
    void OnControlMouseEnter(velmo::CGuiControl* c) override { Note("enter", c); }
    void OnControlMouseLeave(velmo::CGuiControl* c) override { Note("leave", c); }
    void OnControlDown(velmo::CGuiControl* c) override { Note("down", c); }
    void OnControlUp(velmo::CGuiControl* c) override { Note("up", c); }
    void OnControlClick(velmo::CGuiControl* c) override { Note("click", c); }
    void OnControlDownAux(velmo::CGuiControl* c, velmo::btn::ButtonType b) override { Note("down aux", c, b); }
    void OnControlUpAux(velmo::CGuiControl* c, velmo::btn::ButtonType b) override { Note("up aux", c, b); }

    // Events in the order they came; a test clears it to drop the hover events of its first frames
    // before it checks the clicks.
    std::vector<std::string> seen;

private:
    // A button of -1, the default, adds nothing; aux events add the ButtonType as an int, so a
    // right-button press with the mouse on the cup is noted as "down aux cup 1" in the cheats
    // test.
    void Note(const char* what, velmo::CGuiControl* c, int button = -1)
    {
        seen.push_back(std::string(what) + " " + c->GetId() + (button >= 0 ? " " + std::to_string(button) : ""));
    }
};

// Keeps the alias of every sample registered through the media journal, so the appearing tests can
// see that the "won" sound was asked for once for each earning.
class SampleJournal : public velmo::test::MediaCallJournal {
public:
    void RegisterSample(const std::string& alias) override { samples.push_back(alias); }
    std::vector<std::string> samples;
};

// A 64 x 64 picture whose left half is clear (alpha 0) and right half opaque.
velmo::core::dynamic_interface<velmo::ITexture> HalfClear()
{
    // Only the first 32 columns of each row are set, with alpha 0; the right 32 keep the texture's
    // starting texels, which the shape tests rely on being opaque.
    auto* texture = new MemoryTexture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            texture->At(x, y) = 0x00FFFFFFu;
    return velmo::core::dynamic_interface<velmo::ITexture>(texture);
}

// A trophy at (100, 50); its highlight's opaque half spans x 132 to 163.
const char* const cup =
    "<Control type='TROPHY' id='cup' left='100' top='50' hint_offset='70, 5'>"
    "<Sprites enabled='cup' disabled='cup_off' hover_enabled='cup_glow' hover_disabled='cup_off_glow'/>"
    "<Appear emitter='sparks' sound='won' offset='32, 20' disabled_disappear_time='0.5' enabled_delay='0.3'"
    " enabled_appear_time='0.4'/></Control>";

// Points the engine's graphics, media, controls and values globals at fakes and fresh systems,
// registers the four sprites and sets the static hover times; TearDown undoes this in reverse
// order.
class Trophies : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals wrap fixture members, so TearDown must clear them before the members are
        // destroyed.
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::engine_media = velmo::core::static_interface<velmo::IMedia>(&media_);
        provider_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = provider_->GetControlsSystem();
        values_ = velmo::engine_impl::CreateValuesSystem();
        velmo::engine_values = values_->GetValuesSystem();
        // Runs only after engine_controls is set, so the TROPHY type is known before Build parses
        // a dialog.
        RegisterGameControls(*velmo::engine_controls);
        sprites_.Add("cup", 64, 64);
        sprites_.Add("cup_off", 64, 64);
        // Both highlights use HalfClear, so the earned and not-earned shapes are the same; the two
        // pictures are plain 64 x 64 sprites.
        sprites_.Add("cup_glow", HalfClear());
        sprites_.Add("cup_off_glow", HalfClear());
        // A life of 0.95 s ends the sparks between the steps at 0.9 s and 1.0 s, which is where
        // the appearing test expects IsAppearing to turn false.
        particles_.lives["sparks"] = 0.95f;
        velmo::core::loop_time::reset();
        // The hover times are static and shared by every trophy: SetUp sets them, TearDown puts
        // them back to 0, and a test that wants other values sets them after SetUp.
        CGuiTrophy::HoverEnterTime = 0.5f;
        CGuiTrophy::HoverLeaveTime = 1.0f;
    }
    void TearDown() override
    {
        // The dialog goes first, so the trophy is destroyed while the systems and globals it used
        // still exist.
        dialog_.reset();
        CGuiTrophy::HoverEnterTime = 0.0f;
        CGuiTrophy::HoverLeaveTime = 0.0f;
        velmo::core::loop_time::reset();
        velmo::engine_values = {};
        values_->Destroy();
        velmo::engine_controls = {};
        provider_->Destroy();
        velmo::engine_media = {};
        velmo::kernel_graphics = {};
    }

    // Wraps one control in an opened dialog that reports to reports_; returns null if "cup" is not
    // a CGuiTrophy, which the first test asserts against.
    std::shared_ptr<CGuiTrophy> Build(const std::string& control = cup)
    {
        // The parsed document is kept in a member for as long as the dialog is.
        document_ = std::make_unique<velmo::CXmlFile>("<Dialog id='room'>" + control + "</Dialog>", true);
        dialog_ = std::make_shared<velmo::CGuiDialog>(document_->SelectNode("/Dialog"), &reports_,
                                                      velmo::AWidget::OPENED);
        dialog_->SetSize(1024.0f, 768.0f);
        return std::dynamic_pointer_cast<CGuiTrophy>(dialog_->FindWidget("cup"));
    }

    // Steps of `dt` on the loop clock, updating the dialog.
    void Run(int steps, float dt = 0.1f)
    {
        // dt becomes whole milliseconds, rounded: 0.1 gives 100, 0.25 gives 250 and 0.01 gives 10;
        // the clock moves before each update, so the dialog sees the new time.
        for (int i = 0; i < steps; ++i) {
            velmo::core::loop_time::advance(static_cast<std::uint64_t>(dt * 1000.0f + 0.5f));
            dialog_->Update(dt);
        }
    }

    // One frame of input with the mouse at (x, y), then an update.
    void Frame(int x, int y, float dt = 0.1f)
    {
        // The input is processed before the update, so a fade the mouse starts has already
        // advanced by dt in that frame: one 0.25 s frame gives transparency 0.5 below.
        input_.MoveTo(x, y);
        dialog_->ProcessInput(dt);
        input_.NextFrame();
        Run(1, dt);
    }

    velmo::test::CaptureLog log_;
    velmo::test::CRecordingGraphics graphics_;
    velmo::test::FakeInput input_;
    velmo::test::FakeSprites sprites_;
    velmo::test::TimedParticles particles_;
    SampleJournal media_;
    // Created in SetUp and destroyed explicitly in TearDown, after their globals are cleared.
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> provider_;
    velmo::core::static_interface<velmo::engine_impl::IValuesProvider> values_;
    std::unique_ptr<velmo::CXmlFile> document_;
    std::shared_ptr<velmo::CGuiDialog> dialog_;
    Reports reports_;
};

// A fresh trophy is not earned and shows the not-earned picture; SetTrophyEnabled(true) earns it
// at once, with no sparks or sound, and SetTrophyEnabled(false) on an earned trophy changes
// nothing.
TEST_F(Trophies, StartsNotEarnedAndChangesStateAtOnce)
{
    auto trophy = Build();
    ASSERT_TRUE(trophy);
    EXPECT_FALSE(trophy->IsTrophyEnabled());
    EXPECT_EQ(trophy->GetCurrentPicture(), trophy->GetDisabledPicture());
    EXPECT_FLOAT_EQ(trophy->GetCurrentHover()->GetTransparency(), 1.0f) << "the highlight hidden";
    EXPECT_EQ(trophy->GetHintOffset().x, 70.0f);
    EXPECT_EQ(trophy->GetHintOffset().y, 5.0f);
    const velmo::core::rect2f rect = trophy->GetRect();
    EXPECT_EQ(rect.left, 100.0f);
    // bottom 114 = top 50 + the earned picture's height of 64.
    EXPECT_EQ(rect.bottom, 114.0f) << "as large as the earned picture";

    trophy->SetTrophyEnabled(true);
    EXPECT_TRUE(trophy->IsTrophyEnabled());
    EXPECT_FALSE(trophy->IsAppearing());
    EXPECT_EQ(trophy->GetCurrentPicture(), trophy->GetEnabledPicture());
    EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 0.0f);
    EXPECT_TRUE(particles_.made.empty());
    EXPECT_TRUE(media_.samples.empty());

    trophy->SetTrophyEnabled(false);
    EXPECT_FALSE(trophy->IsAppearing()) << "an earned trophy stays as it is";
    EXPECT_TRUE(particles_.made.empty());

    // SetTrophyDisabled returns the trophy to not earned, with its picture fully shown.
    trophy->SetTrophyDisabled();
    EXPECT_FALSE(trophy->IsTrophyEnabled());
    EXPECT_EQ(trophy->GetCurrentPicture(), trophy->GetDisabledPicture());
    EXPECT_FLOAT_EQ(trophy->GetDisabledPicture()->GetTransparency(), 0.0f);
}

// SetTrophyEnabled(false) earns through the appearing: one emitter, the sound, and the earned
// picture starting fully transparent.
TEST_F(Trophies, TheAppearingFadesOneTrophyIntoTheOther)
{
    auto trophy = Build();
    trophy->SetTrophyEnabled(false);
    EXPECT_TRUE(trophy->IsTrophyEnabled());
    EXPECT_TRUE(trophy->IsAppearing());
    ASSERT_EQ(particles_.made.size(), 1u);
    // 132 = left 100 + offset x 32; y 70 = top 50 + offset y 20.
    EXPECT_EQ(particles_.made[0]->position.x, 132.0f) << "at the control plus the offset";
    EXPECT_EQ(particles_.made[0]->position.y, 70.0f);
    EXPECT_EQ(media_.samples, std::vector<std::string>{"won"});
    EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 1.0f);

    // Seconds after the start: the not-earned picture fades out over 0.5 s;
    // the earned one waits 0.3 s, then fades in over 0.4 s.
    struct Moment {
        int steps;
        float disabled;
        float enabled;
        bool appearing;
    };
    // The not-earned picture's transparency is t / 0.5, capped at 1 (0.2 s gives 0.4); the earned
    // one is 1 - (t - 0.3) / 0.4 once the delay is over (0.4 s gives 0.75, 0.7 s gives 0).
    const Moment moments[] = {
        {2, 0.4f, 1.0f, true},   // 0.2 s
        {1, 0.6f, 1.0f, true},   // 0.3 s: the delay is over, the fade starts
        {1, 0.8f, 0.75f, true},  // 0.4 s
        {3, 1.0f, 0.0f, true},   // 0.7 s
        {2, 1.0f, 0.0f, true},   // 0.9 s: the sparks still fly
        {1, 1.0f, 0.0f, false},  // 1.0 s: the sparks are gone
    };
    // Seconds since the start, used only in the failure messages.
    float at = 0.0f;
    for (const Moment& m : moments) {
        Run(m.steps);
        at += 0.1f * static_cast<float>(m.steps);
        EXPECT_NEAR(trophy->GetDisabledPicture()->GetTransparency(), m.disabled, 1e-4f) << at << " s";
        EXPECT_NEAR(trophy->GetEnabledPicture()->GetTransparency(), m.enabled, 1e-4f) << at << " s";
        EXPECT_EQ(trophy->IsAppearing(), m.appearing) << at << " s";
    }
    // Once the appearing has ended, the trophy no longer holds the emitter.
    EXPECT_FALSE(trophy->GetAppearEmitter());
    EXPECT_EQ(trophy->GetCurrentPicture(), trophy->GetEnabledPicture());
}

// A second SetTrophyEnabled(false) restarts the appearing from its start; SetTrophyEnabled(true)
// ends it, but IsAppearing stays true until the next update.
TEST_F(Trophies, EarningAgainRestartsOrEndsTheAppearing)
{
    auto trophy = Build();
    trophy->SetTrophyEnabled(false);
    Run(2);
    trophy->SetTrophyEnabled(false);
    EXPECT_TRUE(trophy->IsAppearing());
    EXPECT_EQ(particles_.made.size(), 2u) << "a new emitter";
    EXPECT_EQ(media_.samples.size(), 2u) << "the sound again";
    // Before the restart, 0.2 s had taken this to 0.4; the restart puts it back to 0.
    EXPECT_FLOAT_EQ(trophy->GetDisabledPicture()->GetTransparency(), 0.0f) << "the fade from its beginning";
    Run(2);
    // 0.2 s after the restart the earned picture is still hidden: the 0.3 s delay counts from the
    // restart, and the earlier 0.2 s do not add to it.
    EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 1.0f) << "the delay counts anew";

    trophy->SetTrophyEnabled(true);
    EXPECT_FALSE(trophy->GetAppearEmitter());
    EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 0.0f);
    EXPECT_TRUE(trophy->IsAppearing()) << "until the next update";
    Run(1);
    EXPECT_FALSE(trophy->IsAppearing());
    Run(10);
    // Ten more steps run past where the restarted delay and fade would have ended.
    EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 0.0f) << "no late fade";
}

// The appearing ends with the sparks, yet the earned picture must still end up fully shown, both
// for sparks that die before the 0.3 s delay and for an emitter with no life at all.
TEST_F(Trophies, TheEarnedPictureAppearsEvenWhenTheSparksEndFirst)
{
    struct Case {
        const char* emitter;
        float life;
    };
    // Sparks shorter than the delay, and none at all.
    for (const Case& c : {Case{"short", 0.15f}, Case{"missing", 0.0f}}) {
        std::string control = cup;
        // Puts the case's emitter name in place of the six characters of "sparks".
        control.replace(control.find("sparks"), 6, c.emitter);
        // With the map cleared, "missing" gets no life at all.
        particles_.lives.clear();
        if (c.life > 0.0f)
            particles_.lives[c.emitter] = c.life;
        auto trophy = Build(control);
        trophy->SetTrophyEnabled(false);
        // After 0.2 s the appearing has ended in both cases; six steps in all must leave the
        // earned picture fully shown and current.
        Run(2);
        EXPECT_FALSE(trophy->IsAppearing()) << c.emitter;
        Run(4);
        EXPECT_FLOAT_EQ(trophy->GetEnabledPicture()->GetTransparency(), 0.0f) << c.emitter << ": shown";
        EXPECT_EQ(trophy->GetCurrentPicture(), trophy->GetEnabledPicture()) << c.emitter;
    }
}

// x 140 is column 40 of the highlight, in its opaque half; x 110 is column 10, in its clear half;
// x 300 is outside the 64-wide control.
TEST_F(Trophies, TheHighlightIsTheShapeForTheMouse)
{
    auto trophy = Build();
    EXPECT_TRUE(trophy->Contains(140.0f, 60.0f)) << "opaque half";
    EXPECT_FALSE(trophy->Contains(110.0f, 60.0f)) << "clear half";
    EXPECT_FALSE(trophy->Contains(300.0f, 60.0f)) << "outside";
    // Once earned, the trophy tests the earned highlight, which has the same halves.
    trophy->SetTrophyEnabled(true);
    EXPECT_TRUE(trophy->Contains(140.0f, 60.0f)) << "the earned highlight";
    EXPECT_FALSE(trophy->Contains(110.0f, 60.0f));

    // Moving the control moves the pictures and so the shape.
    trophy->Move(200.0f, 50.0f);
    // With the left edge now at 200, x 240 is column 40 again and x 140 lies left of the control.
    EXPECT_FALSE(trophy->Contains(140.0f, 60.0f));
    EXPECT_TRUE(trophy->Contains(240.0f, 60.0f));
    EXPECT_EQ(trophy->GetEnabledPicture()->GetPosition().x, 200.0f);
}

// Entering fades the highlight in over 0.5 s, so 0.25 s reaches 0.5; leaving fades it out over 1 s
// from where it stands, so 0.25 s more reaches 0.75 and 0.3 s after that reaches the cap of 1,
// with no effect left.
TEST_F(Trophies, TheHighlightFadesWithTheMouse)
{
    auto trophy = Build();
    // A first frame away from the cup, so the next one is a fresh enter.
    Frame(500, 500);
    Frame(140, 60, 0.25f);
    EXPECT_EQ(reports_.seen, std::vector<std::string>{"enter cup"});
    EXPECT_NEAR(trophy->GetCurrentHover()->GetTransparency(), 0.5f, 1e-5f) << "half of 0.5 s";
    // Onto the clear half: the mouse has left; the fade turns back from 0.5.
    Frame(110, 60, 0.25f);
    EXPECT_EQ(reports_.seen, (std::vector<std::string>{"enter cup", "leave cup"}));
    EXPECT_NEAR(trophy->GetCurrentHover()->GetTransparency(), 0.75f, 1e-5f) << "a quarter of 1 s further";
    Run(3, 0.1f);
    EXPECT_FLOAT_EQ(trophy->GetCurrentHover()->GetTransparency(), 1.0f);
    EXPECT_EQ(trophy->GetCurrentHover()->GetEffectCount(), 0u);
}

// With both times at 0, the highlight is shown and hidden within the same frame.
TEST_F(Trophies, WithoutFadeTimesTheHighlightJumps)
{
    CGuiTrophy::HoverEnterTime = 0.0f;
    CGuiTrophy::HoverLeaveTime = 0.0f;
    auto trophy = Build();
    Frame(500, 500);
    Frame(140, 60, 0.01f);
    EXPECT_FLOAT_EQ(trophy->GetCurrentHover()->GetTransparency(), 0.0f);
    Frame(500, 500, 0.01f);
    EXPECT_FLOAT_EQ(trophy->GetCurrentHover()->GetTransparency(), 1.0f);
}

// While the trophy appears, the mouse passing over it raises no enter or leave and queues no
// highlight effect.
TEST_F(Trophies, AnAppearingTrophyIgnoresTheMouse)
{
    auto trophy = Build();
    trophy->SetTrophyEnabled(false);
    Frame(140, 60);
    Frame(500, 500);
    EXPECT_TRUE(reports_.seen.empty());
    EXPECT_FLOAT_EQ(trophy->GetCurrentHover()->GetTransparency(), 1.0f);
    EXPECT_EQ(trophy->GetCurrentHover()->GetEffectCount(), 0u);
}

// The right button is reported as an aux event and the left one does nothing; with use_cheats set
// to 1, a left click earns the trophy through the appearing, and after that ends a left press
// alone takes it back.
TEST_F(Trophies, TheOtherButtonIsReportedTheMainOneOnlyToggleWithCheats)
{
    auto trophy = Build();
    Frame(140, 60);
    reports_.seen.clear();
    input_.Press(velmo::MB_LEFT);
    Frame(140, 60);
    input_.Release(velmo::MB_LEFT);
    Frame(140, 60);
    input_.Press(velmo::MB_RIGHT);
    Frame(140, 60);
    input_.Release(velmo::MB_RIGHT);
    Frame(140, 60);
    EXPECT_EQ(reports_.seen, (std::vector<std::string>{"down aux cup 1", "up aux cup 1"}));
    EXPECT_FALSE(trophy->IsTrophyEnabled()) << "no cheats: the main button does nothing";

    // Created only now, so the clicks above ran without cheats.
    velmo::engine_values->Create("use_cheats", velmo::core::param(1));
    input_.Press(velmo::MB_LEFT);
    Frame(140, 60);
    input_.Release(velmo::MB_LEFT);
    Frame(140, 60);
    EXPECT_TRUE(trophy->IsTrophyEnabled());
    EXPECT_TRUE(trophy->IsAppearing()) << "earned through its appearing";
    // 1.2 s, past the end of the appearing at 1.0 s.
    Run(12);
    input_.Press(velmo::MB_LEFT);
    Frame(140, 60);
    EXPECT_FALSE(trophy->IsTrophyEnabled()) << "and taken back";
}

} // namespace
