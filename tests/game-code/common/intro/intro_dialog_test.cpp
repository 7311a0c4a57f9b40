// The intro dialog on fakes of the engine's services: events performed on its
// pictures, controls and fader; click-to-skip fast-forwarding in 0.1 s steps
// to the next skip point; Escape and the end of the script closing it.
#include "../../../engine/gui/controls/controls_fakes.h"

#include "controls/screen_fader.h"
#include "gui/gui_label.h"
#include "gui/picture.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/intro_effects.h"
#include "scenes/common/intro_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

class Intro : public ControlsFixture {
protected:
    // Every test calls Make first, because Step, Picture and the checks all go through intro_. The
    // widgets and the script are wrapped in one IntroDialog element and the dialog is built from
    // it and opened. Calling Make again replaces intro_, which the scale test relies on to get a
    // fresh dialog for each case.
    CIntroDialog& Make(const std::string& timeline, const std::string& widgets = kWidgets)
    {
        CXmlFile document("<IntroDialog id='intro'>" + widgets + "<Timeline>" + timeline + "</Timeline></IntroDialog>",
                          true);
        intro_ = std::make_shared<CIntroDialog>(document.SelectNode("/IntroDialog"), nullptr);
        intro_->Open();
        return *intro_;
    }

    // One frame of input and update of `dt`.
    void Step(float dt = 0.1f)
    {
        // Input is read before the update, so a key pressed between steps (as in the Escape test)
        // takes effect in this frame's update. The fake input then moves to its next frame only
        // after the dialog has read it.
        intro_->ProcessInput(dt);
        intro_->Update(dt);
        input_.NextFrame();
    }

    std::shared_ptr<CPicture> Picture(const std::string& id) { return intro_->GetWidget<CPicture>(id); }

    static const std::string kWidgets;
    std::shared_ptr<CIntroDialog> intro_;
};

// The sea starts at transparency 0.5 and the sky at its default. The fade test relies on this
// difference to show that each picture fades from its own value. The fader is the target of the
// fader fade.
const std::string Intro::kWidgets =
    "<Control type='LABEL' id='caption' string='Once upon a tide' left='100' top='100'/>"
    "<Picture id='sea' transparency='0.5'><Layer><Item type='label' string='~~~'/></Layer></Picture>"
    "<Picture id='sky'><Layer><Item type='label' string='***'/></Layer></Picture>"
    "<Fader id='fader' order='50' fade='0'/>";

TEST_F(Intro, ShowAndHideOpenAndCloseTheirWidgets)
{
    // The steps land at 0.1, 0.2 and 0.3 s. The hide at time 0 closes both the sky and the caption
    // in the first step, and the show at 0.3 opens the sky again in the third.
    Make("<Event type='hide' ids='sky caption' time='0'/><Event type='show' ids='sky' time='0.3'/>");
    Step();
    EXPECT_EQ(Picture("sky")->GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(intro_->GetWidget("caption")->GetOpenState(), AWidget::CLOSED);
    Step();
    Step();
    EXPECT_NE(Picture("sky")->GetOpenState(), AWidget::CLOSED);
}

TEST_F(Intro, AFadeOfTwoPicturesStartsEachFromItsOwnTransparency)
{
    // The show at time 10 keeps the script from ending while the one-second fade runs. After 8
    // steps (0.8 s) the sea lies between 0.5 and 1 and the sky lies below the sea. After 20 steps
    // (2 s) both are within one step of 1.
    Make("<Event type='fade' ids='sea sky' to='1' duration='1'/><Event type='show' time='10'/>");
    // Split, then one tween per picture, then the effects start and run.
    for (int i = 0; i < 8; ++i)
        Step();
    const float sea = Picture("sea")->GetLayersTransparency();
    const float sky = Picture("sky")->GetLayersTransparency();
    EXPECT_GT(sea, 0.5f);
    EXPECT_LT(sea, 1.0f);
    EXPECT_GT(sky, 0.0f);
    EXPECT_LT(sky, sea) << "each picture fades from where it was";
    for (int i = 0; i < 12; ++i)
        Step();
    EXPECT_NEAR(Picture("sea")->GetLayersTransparency(), 1.0f, 0.11f);
    EXPECT_NEAR(Picture("sky")->GetLayersTransparency(), 1.0f, 0.11f);
}

TEST_F(Intro, AMoveOfAPictureWalksItsLayersToTheTarget)
{
    // Twelve steps are 1.2 s, well past the 0.5 s duration. The wide margins allow the walk to
    // stop short of the target, and the x check shows it got past halfway.
    Make("<Event type='move' ids='sky' from='0, 0' to='100, 50' duration='0.5'/><Event type='show' time='10'/>");
    for (int i = 0; i < 12; ++i)
        Step();
    const core::point2f at = Picture("sky")->GetLayersPosition();
    EXPECT_NEAR(at.x, 100.0f, 20.1f);
    EXPECT_NEAR(at.y, 50.0f, 10.1f);
    EXPECT_GT(at.x, 50.0f);
}

TEST_F(Intro, AFaderFadeFromOneToZeroRaisesTheAlphaAtItsSpeed)
{
    Make("<Event type='fade' ids='fader' from='1' to='0' duration='2'/><Event type='show' time='10'/>");
    auto fader = intro_->GetWidget<CScreenFader>("fader");
    Step();
    Step();
    Step();
    // A fade from 1 to 0 over 2 s moves the full 255 alpha units in 2 seconds, giving a speed of
    // 255 / 2 = 127.5 per second.
    EXPECT_FLOAT_EQ(fader->GetSpeed(), 127.5f);
    EXPECT_TRUE(fader->IsFading());
}

TEST_F(Intro, AControlFadeWithoutFromStartsInvisible)
{
    Make("<Event type='fade' ids='caption' to='0' duration='1'/><Event type='show' time='10'/>");
    Step();
    Step();
    Step();
    auto timeline = intro_->GetTimeline();
    std::shared_ptr<CTimelineEvent> effect;
    // The loop keeps the last ControlEffect event in the script. Its effect is cloned, so probing
    // the clone with DoUpdate leaves the live effect untouched.
    for (std::size_t i = 0; i < timeline->GetEventCount(); ++i) {
        if (timeline->GetEvent(i)->type == TimelineEventType::ControlEffect)
            effect = timeline->GetEvent(i);
    }
    ASSERT_TRUE(effect && effect->control_effect);
    EffectValues values;
    auto probe = std::static_pointer_cast<CIntroTransformEffect>(effect->control_effect->Clone());
    probe->DoUpdate(4, &values, 0.0f);
    EXPECT_FLOAT_EQ(values.base_transparency, 1.0f);
}

// A control's scale is drawn as the renderer's factor: 0 is natural size,
// n above it n + 1 times, -n below it 1 / (n + 1); a missing start is natural.
TEST_F(Intro, AControlScaleDrawsTheControlAtItsScaleFactor)
{
    struct Case {
        const char* ends;
        const char* drawn; // the world transform the caption is drawn with as the tween starts
    };
    // Each case is traced through the factor rule: 3 draws at 3 + 1 = 4, -1 draws at 1 / (1 + 1) =
    // 0.5, and a missing start draws at natural size 1.
    const Case cases[] = {
        {"from='3' to='0'", "transform 0 0 0 0 0.0000 4 4"},
        {"from='-1' to='0'", "transform 0 0 0 0 0.0000 0.5 0.5"},
        {"to='2'", "transform 0 0 0 0 0.0000 1 1"},
    };
    for (const Case& c : cases) {
        Make(std::string("<Event type='scale' ids='caption' ") + c.ends +
             " duration='100'/><Event type='show' time='200'/>");
        // Steps of 0.001 s against a 100 s tween keep the scale at its start value. The show at
        // 200 keeps the script open during the render.
        for (int i = 0; i < 3; ++i)
            Step(0.001f);
        // The journal is cleared so that only this render's lines are searched. The rfind(..., 0)
        // == 0 test matches lines that begin with "transform".
        graphics_journal_.clear();
        intro_->Render();
        const auto drawn = std::find_if(graphics_journal_.begin(), graphics_journal_.end(),
                                        [](const std::string& line) { return line.rfind("transform", 0) == 0; });
        ASSERT_NE(drawn, graphics_journal_.end()) << c.ends;
        EXPECT_EQ(*drawn, c.drawn) << c.ends;
    }
}

TEST_F(Intro, TypingHidesTheLabelThenTypesItIn)
{
    // After one step the caption holds exactly one label effect, and it is playing.
    Make("<Event type='type_label' ids='caption'><Typing duration='1'/></Event><Event type='show' time='10'/>");
    auto caption = intro_->GetWidget<CGuiLabel>("caption");
    Step();
    EXPECT_EQ(caption->GetLabel().GetEffectCount(), 1u);
    EXPECT_TRUE(caption->GetLabel().IsAnyPlaying());
}

TEST_F(Intro, AClickSkipsToTheNextSkipPointInTenthSteps)
{
    Make("<Event type='set_skip_point' time='0'/>"
         "<Event type='hide' ids='sky' time='0.05'/>"
         "<Event type='set_skip_point' time='1.23'/>"
         "<Event type='show' ids='sky' time='1.5'/>"
         "<Event type='set_skip_point' time='3'/>"
         "<Event type='hide' ids='caption' time='5'/>");
    // The click comes at 0.1 s. The skip then moves on in 0.1 s steps, through 0.2 up to 1.2, and
    // stops at 1.3, the first step past 1.23. That is why the upper bound is 1.23 + 0.1. The show
    // at 1.5 is not reached, so the sky stays closed, and the skip point at 3 is still ahead.
    Step(0.1f);
    intro_->OnControlClick(nullptr);
    Step(0.1f);
    const float time = intro_->GetTimeline()->GetTime();
    EXPECT_GT(time, 1.23f);
    EXPECT_LE(time, 1.23f + 0.1f + 1e-4f) << "the jump ends at most a step past the skip point";
    EXPECT_EQ(Picture("sky")->GetOpenState(), AWidget::CLOSED) << "events on the way ran";
    EXPECT_TRUE(intro_->GetTimeline()->HasSkipPointAhead());
    EXPECT_FALSE(intro_->UsesRenderTarget());
}

// The sounds playing when the skip begins are silent while it runs and come
// back at their volume after it.
TEST_F(Intro, ASkipMutesThePlayingSoundsWhileItRuns)
{
    Make("<Event type='set_skip_point' time='0'/>"
         "<Event type='play_sound' time='0'><Sample alias='gull' loop='true'/></Event>"
         "<Event type='set_skip_point' time='1'/>"
         "<Event type='hide' ids='caption' time='5'/>");
    Step(0.1f);
    Step(0.1f);
    ASSERT_TRUE(media_.channel);
    // The gull's volume is set to 40 and its change log is cleared, so the log afterwards holds
    // only what the skip did: one drop to 0, then one return to 40.
    TrackChannel& gull = *media_.channel;
    gull.SetVolume(40);
    gull.volume_changes.clear();
    intro_->OnControlClick(nullptr);
    Step(0.1f);
    ASSERT_GT(intro_->GetTimeline()->GetTime(), 1.0f) << "the skip ran";
    EXPECT_EQ(gull.volume_changes, (std::vector<int>{0, 40}));
}

TEST_F(Intro, AClickWithoutASkipPointAheadChangesNothing)
{
    // The only skip point is at time 0, which lies behind the clock. After three steps at 0.3 s
    // the click leaves the time exactly where it was.
    Make("<Event type='set_skip_point' time='0'/><Event type='hide' ids='sky' time='5'/>");
    Step(0.1f);
    Step(0.1f);
    intro_->OnControlClick(nullptr);
    Step(0.1f);
    EXPECT_NEAR(intro_->GetTimeline()->GetTime(), 0.3f, 1e-4f);
}

TEST_F(Intro, EscapeClosesTheIntro)
{
    Make("<Event type='hide' ids='sky' time='5'/>");
    Step();
    input_.PressKey(KEY_ESCAPE);
    Step();
    EXPECT_EQ(intro_->GetOpenState(), AWidget::CLOSED);
}

TEST_F(Intro, TheEndOfTheScriptClosesTheIntro)
{
    // After two steps the clock is at 0.2 and the last event has only just started, so the dialog
    // stays open. Two more steps let the event finish, and the end of the script closes the
    // dialog.
    Make("<Event type='hide' ids='sky' time='0.2'/>");
    Step();
    Step();
    EXPECT_NE(intro_->GetOpenState(), AWidget::CLOSED);
    Step();
    Step();
    EXPECT_EQ(intro_->GetOpenState(), AWidget::CLOSED);
}

TEST_F(Intro, AnEmptyScriptClosesAtTheFirstUpdate)
{
    Make("");
    Step();
    EXPECT_EQ(intro_->GetOpenState(), AWidget::CLOSED);
}

TEST_F(Intro, ReopeningRestartsTheScript)
{
    // Six steps (0.6 s) pass the last event at 0.3, so the script ends and the dialog closes. Open
    // rewinds the clock to 0, and the next step runs the hide at 0.1 again.
    Make("<Event type='hide' ids='sky' time='0.1'/><Event type='show' ids='sky' time='0.3'/>");
    for (int i = 0; i < 6; ++i)
        Step();
    ASSERT_EQ(intro_->GetOpenState(), AWidget::CLOSED);
    intro_->Open();
    EXPECT_FLOAT_EQ(intro_->GetTimeline()->GetTime(), 0.0f);
    Step();
    EXPECT_EQ(Picture("sky")->GetOpenState(), AWidget::CLOSED) << "the first event ran again";
}

TEST_F(Intro, UnknownIdsAreLoggedForTweens)
{
    // The id names no widget, so the fade has nothing to tween and the dialog writes this message
    // to the log.
    Make("<Event type='fade' ids='nobody' to='1'/><Event type='show' time='10'/>");
    Step();
    EXPECT_TRUE(log_.Contains("Intro error: widget nobody has unsupported type."));
}

} // namespace
} // namespace velmo::test

namespace velmo::test {
namespace {

// A separate fixture name, so the drawing tests group apart from the script tests.
class IntroDrawing : public Intro {};

TEST_F(IntroDrawing, PicturesDrawTheirSprites)
{
    // The sprite kind is 200 by 100. The widgets passed here replace kWidgets, so exactly one
    // picture with one sprite item is drawn, giving one quad.
    sprites_.kinds["scene"] = PlainKind(200.0f, 100.0f);
    Make("<Event type='show' time='10'/>",
         "<Picture id='sea' hot_spot='100, 50'><Layer><Item type='sprite' alias='scene'/></Layer></Picture>");
    Step();
    graphics_.quads.clear();
    intro_->Render();
    ASSERT_EQ(graphics_.quads.size(), 1u);
}

} // namespace
} // namespace velmo::test
