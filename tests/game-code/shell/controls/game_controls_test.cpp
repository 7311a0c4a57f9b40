// The game's own control types: registered under their tags, the area as an
// invisible rectangle that reports the mouse to its dialog, and the time
// winder's clock text.
#include "controls/gui_area.h"
#include "controls/gui_beam.h"
#include "controls/gui_progress_emitter.h"
#include "controls/gui_time_winder.h"
#include "controls/transparency_effect.h"

#include "capture_log.h"
#include "core/handles.h"
#include "fake_input.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_dialog.h"
#include "gui/gui_progress_bar.h"
#include "objects/sprite.h"
#include "recording_graphics.h"
#include "timed_particles.h"
#include "systems/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes each report as "<what> <control id>".
class Reports : public velmo::IGuiEventReceiver {
public:
    void OnControlMouseEnter(velmo::CGuiControl* c) override { Note("enter", c); }
    void OnControlMouseLeave(velmo::CGuiControl* c) override { Note("leave", c); }
    void OnControlDown(velmo::CGuiControl* c) override { Note("down", c); }
    void OnControlUp(velmo::CGuiControl* c) override { Note("up", c); }
    void OnControlClick(velmo::CGuiControl* c) override { Note("click", c); }
    void OnControlDownAux(velmo::CGuiControl* c, velmo::btn::ButtonType) override { Note("down aux", c); }
    void OnControlUpAux(velmo::CGuiControl* c, velmo::btn::ButtonType) override { Note("up aux", c); }
    void OnControlClickAux(velmo::CGuiControl* c, velmo::btn::ButtonType) override { Note("click aux", c); }

    // Reports in the order they arrive. The tests compare the whole sequence.
    std::vector<std::string> seen;

private:
    // Each report reads as the event name, a space and the control's id, such as "click door".
    void Note(const char* what, velmo::CGuiControl* c) { seen.push_back(std::string(what) + " " + c->GetId()); }
};

// Installs recording graphics and a controls system with the game's control tags registered, so
// dialogs built from XML can make the game classes.
class GameControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        provider_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = provider_->GetControlsSystem();
        // Registration goes into the system just installed, so it follows the two lines above.
        RegisterGameControls(*velmo::engine_controls);
    }
    void TearDown() override
    {
        // The global handle is cleared before its provider is destroyed, the reverse of SetUp.
        velmo::engine_controls = {};
        provider_->Destroy();
        velmo::kernel_graphics = {};
    }

    // A dialog from `controls`, open, reporting to `reports_`.
    std::shared_ptr<velmo::CGuiDialog> Dialog(const std::string& controls)
    {
        document_ = std::make_unique<velmo::CXmlFile>("<Dialog id='d'>" + controls + "</Dialog>", true);
        // The dialog is opened at once, and every report goes to `reports_`.
        auto dialog = std::make_shared<velmo::CGuiDialog>(document_->SelectNode("/Dialog"), &reports_,
                                                          velmo::AWidget::OPENED);
        // 1024 by 768 holds every control and the mouse positions used here.
        dialog->SetSize(1024.0f, 768.0f);
        return dialog;
    }

    // One frame of input with the mouse at (x, y).
    void Frame(velmo::CGuiDialog& dialog, int x, int y)
    {
        // The mouse and any button change are set before ProcessInput reads them. NextFrame then
        // ends the input frame.
        input_.MoveTo(x, y);
        dialog.ProcessInput(1.0f / 60.0f);
        input_.NextFrame();
    }

    velmo::test::CaptureLog log_;
    velmo::test::CRecordingGraphics graphics_;
    velmo::test::FakeInput input_;
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> provider_;
    std::unique_ptr<velmo::CXmlFile> document_;
    Reports reports_;
};

TEST_F(GameControls, TheTagsMakeTheGameClasses)
{
    auto dialog = Dialog("<Control type='AREA' id='door' left='100' top='50' width='60' height='90'/>"
                         "<Control type='TIMEWINDER' id='clock' left='10' top='10'/>"
                         "<Control type='PROGRESSEMITTER' id='bubbles' left='10' top='10'/>"
                         "<Control type='BEAM' id='link' left='10' top='10' width='50' height='8'/>");
    // dynamic_pointer_cast is empty unless the tag made that exact class.
    EXPECT_TRUE(std::dynamic_pointer_cast<CGuiArea>(dialog->FindWidget("door")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CGuiTimeWinder>(dialog->FindWidget("clock")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CGuiProgressEmitter>(dialog->FindWidget("bubbles")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CGuiBeam>(dialog->FindWidget("link")));
}

TEST_F(GameControls, ABeamFadesInOverTwiceItsTimeAndShowsOrHides)
{
    auto dialog = Dialog("<Control type='BEAM' id='link' left='10' top='10' width='50' height='8'>"
                         "<Appear emitter='spark' time='0.5' start_pos='10, 14' end_pos='60, 14'/></Control>");
    auto beam = std::dynamic_pointer_cast<CGuiBeam>(dialog->FindWidget("link"));
    // Hiding a closed beam neither opens it nor starts an appearing.
    beam->Show(false, true);
    EXPECT_EQ(beam->GetOpenState(), velmo::AWidget::CLOSED) << "hiding does nothing else";
    EXPECT_FALSE(beam->IsAppearing());
    beam->Show(true, false);
    EXPECT_EQ(beam->GetOpenState(), velmo::AWidget::OPENED);
    EXPECT_FALSE(beam->IsAppearing()) << "shown without its appearing";

    beam->Show(true, true);
    EXPECT_TRUE(beam->IsAppearing());
    EXPECT_FALSE(beam->GetEmitter()) << "no particles service here: the picture still fades in";
    // Transparency falls linearly from 1 to 0 over twice the 0.5 s time: 0.5 at 0.5 s and 0 at 1
    // s, where the appearing ends.
    beam->Update(0.5f);
    EXPECT_FLOAT_EQ(beam->GetSprite()->GetTransparency(), 0.5f);
    beam->Update(0.5f);
    EXPECT_FLOAT_EQ(beam->GetSprite()->GetTransparency(), 0.0f);
    EXPECT_FALSE(beam->IsAppearing());
}

// The spark travels the line over the beam's time and is then finished, so
// the appearing ends although the emitter would live on by itself.
TEST_F(GameControls, ABeamsSparkTravelsItsLineAndIsFinishedAtItsEnd)
{
    // Created before the beam so its spark emitter is made. The 100 s life means only the beam can
    // end it.
    velmo::test::TimedParticles particles;
    particles.lives["spark"] = 100.0f;
    auto dialog = Dialog("<Control type='BEAM' id='link' left='10' top='10' width='50' height='8'>"
                         "<Appear emitter='spark' time='0.5' start_pos='10, 14' end_pos='60, 14'/></Control>");
    auto beam = std::dynamic_pointer_cast<CGuiBeam>(dialog->FindWidget("link"));
    beam->Show(true, true);
    ASSERT_TRUE(beam->GetEmitter());
    ASSERT_EQ(particles.made.size(), 1u);
    const auto& spark = *particles.made.front();
    beam->Update(0.25f);
    // The spark moves from x 10 to x 60, so a quarter second of the half second puts it at 35.
    EXPECT_FLOAT_EQ(beam->GetEmitter()->GetPosition().x, 35.0f) << "half way at half the time";
    EXPECT_FALSE(spark.finished);
    beam->Update(0.25f);
    EXPECT_TRUE(spark.finished) << "at the line's end";
    // One more update after the spark is finished releases the emitter.
    beam->Update(0.5f);
    EXPECT_FALSE(beam->GetEmitter()) << "the finished spark is let go";
    EXPECT_FALSE(beam->IsAppearing());
}

// A bar from 10 to 30 beside an emitter 21 wide and 160 high at (20, 40).
const char* const bar_and_emitter =
    "<Control type='PROGRESSBAR' id='bar' left='100' top='40' width='20' height='160'/>"
    "<Control type='PROGRESSEMITTER' id='bubbles' left='20' top='40' width='21' height='160'"
    " progress_bar_id='bar'/>";

// A bar value and the viewports one Render call should set, in order.
struct FillCase {
    float value;
    std::vector<velmo::test::CRecordingGraphics::ViewportCall> viewports;
};

TEST_F(GameControls, AProgressEmitterDrawsOnlyInTheFilledStrip)
{
    // Range 10..30 across 160 height: 20 fills 80 from y 120 down to 200, and 10.1 fills 0.8,
    // under one unit. A zero viewport follows each strip.
    const std::vector<FillCase> cases = {
        {10.0f, {}},                                  // at the minimum: nothing
        {10.1f, {}},                                  // below one unit of height: nothing
        {20.0f, {{20, 120, 21, 80}, {0, 0, 0, 0}}},   // half: the lower half
        {30.0f, {{20, 40, 21, 160}, {0, 0, 0, 0}}},   // full: the whole rectangle
    };
    for (const FillCase& c : cases) {
        auto dialog = Dialog(bar_and_emitter);
        auto bar = std::dynamic_pointer_cast<velmo::CGuiProgressBar>(dialog->FindWidget("bar"));
        auto emitter = std::dynamic_pointer_cast<CGuiProgressEmitter>(dialog->FindWidget("bubbles"));
        bar->SetRange(10.0f, 30.0f);
        bar->SetValue(c.value, false);
        // Before the first update the emitter is not bound to its bar and draws nothing.
        emitter->Render();
        EXPECT_TRUE(graphics_.viewports.empty()) << "nothing before the first update";
        // The dialog update binds the emitter to the control named by progress_bar_id.
        dialog->Update(0.01f);
        EXPECT_TRUE(emitter->IsBound());
        EXPECT_EQ(emitter->GetProgressBar(), bar);
        EXPECT_EQ(emitter->GetLeft(), 30.0f) << "the bottom centre";
        // 200 is 40 + 160, the bottom edge of the emitter's rectangle.
        EXPECT_EQ(emitter->GetTop(), 200.0f);
        graphics_.viewports.clear();
        emitter->Render();
        ASSERT_EQ(graphics_.viewports.size(), c.viewports.size()) << c.value;
        for (std::size_t i = 0; i < c.viewports.size(); ++i) {
            EXPECT_EQ(graphics_.viewports[i].x, c.viewports[i].x) << c.value;
            EXPECT_EQ(graphics_.viewports[i].y, c.viewports[i].y) << c.value;
            EXPECT_EQ(graphics_.viewports[i].width, c.viewports[i].width) << c.value;
            EXPECT_EQ(graphics_.viewports[i].height, c.viewports[i].height) << c.value;
        }
        graphics_.viewports.clear();
    }
}

TEST_F(GameControls, AProgressEmitterWithoutItsBarNeverDraws)
{
    // An id that matches nothing, and an id that names an area rather than a bar, both leave the
    // emitter bound but without a bar.
    for (const std::string& id : {std::string("missing"), std::string("door")}) {
        auto dialog = Dialog("<Control type='AREA' id='door' left='0' top='0' width='5' height='5'/>"
                             "<Control type='PROGRESSEMITTER' id='bubbles' width='20' height='100'"
                             " progress_bar_id='" + id + "'/>");
        auto emitter = std::dynamic_pointer_cast<CGuiProgressEmitter>(dialog->FindWidget("bubbles"));
        dialog->Update(0.01f);
        EXPECT_TRUE(emitter->IsBound());
        EXPECT_FALSE(emitter->GetProgressBar()) << id;
        emitter->Render();
        EXPECT_TRUE(graphics_.viewports.empty()) << id;
    }
}

TEST_F(GameControls, AnAreaIsAnInvisibleRectangle)
{
    auto dialog = Dialog("<Control type='AREA' id='door' left='100' top='50' width='60' height='90'/>");
    const auto area = dialog->FindWidget("door");
    // Width and height add to the corner: 100 + 60 gives right 160, and 50 + 90 gives bottom 140.
    const velmo::core::rect2f rect = area->GetRect();
    EXPECT_EQ(rect.left, 100.0f);
    EXPECT_EQ(rect.top, 50.0f);
    EXPECT_EQ(rect.right, 160.0f);
    EXPECT_EQ(rect.bottom, 140.0f);
    EXPECT_TRUE(area->Update(0.1f));
    dialog->Render();
    EXPECT_TRUE(graphics_.quad_colors.empty()) << "nothing drawn";
}

TEST_F(GameControls, AnAreaReportsTheMouseToItsDialog)
{
    auto dialog = Dialog("<Control type='AREA' id='door' left='100' top='50' width='60' height='90'/>");
    Frame(*dialog, 120, 80);
    input_.Press(velmo::MB_LEFT);
    Frame(*dialog, 120, 80);
    input_.Release(velmo::MB_LEFT);
    // Releasing one pixel away, still inside, gives both up and click.
    Frame(*dialog, 121, 81);
    EXPECT_EQ(reports_.seen, (std::vector<std::string>{"enter door", "down door", "up door", "click door"}));

    reports_.seen.clear();
    // The right button gives the aux reports instead of down, up and click.
    input_.Press(velmo::MB_RIGHT);
    Frame(*dialog, 121, 81);
    input_.Release(velmo::MB_RIGHT);
    Frame(*dialog, 121, 81);
    EXPECT_EQ(reports_.seen, (std::vector<std::string>{"down aux door", "up aux door", "click aux door"}));

    reports_.seen.clear();
    // Moving out of the rectangle reports the leave and nothing else.
    Frame(*dialog, 500, 500);
    EXPECT_EQ(reports_.seen, (std::vector<std::string>{"leave door"}));
}

struct FadeCase {
    float duration;
    std::vector<float> steps;
    std::vector<float> transparencies;
};

TEST(TransparencyEffect, FadesFromOneValueToTheOtherAndLeaves)
{
    // With duration 2, transparency is elapsed over duration: 0.5 s gives 0.25, 1.5 s gives 0.75,
    // and 2 s gives 1, where the effect stops and detaches.
    const std::vector<FadeCase> cases = {
        {2.0f, {0.5f, 1.0f, 0.5f}, {0.25f, 0.75f, 1.0f}},
        {2.0f, {5.0f}, {1.0f}}, // one long step lands on the end
        {0.0f, {0.01f}, {1.0f}}, // no duration: at the end in the pass its start triggers
    };
    for (const FadeCase& c : cases) {
        velmo::CSprite sprite(velmo::core::dynamic_interface<velmo::ITexture>(),
                              velmo::core::rect2f(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f, 10.0f, 10.0f);
        // OneShot takes the duration, then the start and end transparency.
        auto effect = CTransparencyEffect::OneShot(c.duration, 0.0f, 1.0f);
        sprite.AttachEffect(effect);
        // A zero duration does not play on attach, yet the first update still lands it on the end
        // value.
        EXPECT_EQ(effect->IsPlaying(), c.duration > 0.0f) << "it starts when attached";
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            sprite.Update(c.steps[i]);
            EXPECT_FLOAT_EQ(sprite.GetTransparency(), c.transparencies[i]) << c.duration << " step " << i;
        }
        EXPECT_FALSE(effect->IsPlaying());
        EXPECT_EQ(sprite.GetEffectCount(), 0u) << "it leaves its target at the end";
    }
}

TEST(TransparencyEffect, ACloneStartsAfreshWithTheSameSettings)
{
    auto effect = CTransparencyEffect::OneShot(2.0f, 1.0f, 0.25f);
    // The clone must ignore progress already made.
    effect->elapsed = 1.5f;
    auto clone = std::dynamic_pointer_cast<CTransparencyEffect>(effect->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->elapsed, 0.0f);
    EXPECT_EQ(clone->duration, 2.0f);
    EXPECT_EQ(clone->from, 1.0f);
    EXPECT_EQ(clone->to, 0.25f);
    EXPECT_TRUE(clone->play_on_attach);
    EXPECT_TRUE(clone->detach_at_end);
    EXPECT_EQ(clone->GetTarget(), nullptr);
    EXPECT_FALSE(clone->IsPlaying());
}

struct ClockCase {
    float seconds;
    const char* text;
};

TEST(TimeWinder, SecondsReadAsAClock)
{
    // The cases fit whole seconds rounded half to even: 2.5 gives 2, while 59.5 and 3599.5 round
    // up. Minutes are unpadded under an hour, and hours appear from 3600 on.
    for (const ClockCase& c : {ClockCase{0.0f, "0:00"}, ClockCase{59.5f, "1:00"}, ClockCase{2.5f, "0:02"},
                               ClockCase{61.0f, "1:01"}, ClockCase{3599.0f, "59:59"}, ClockCase{3599.5f, "1:00:00"},
                               ClockCase{3661.0f, "1:01:01"}, ClockCase{36000.0f, "10:00:00"},
                               // Below zero the clock carries a sign; what rounds to 0 has none.
                               ClockCase{-65.0f, "-1:05"}, ClockCase{-59.5f, "-1:00"}, ClockCase{-0.4f, "0:00"},
                               ClockCase{-3599.0f, "-59:59"}, ClockCase{-3600.0f, "-1:00:00"}})
        EXPECT_EQ(CGuiTimeWinder::ClockText(c.seconds), c.text) << c.seconds;
}

} // namespace
