// The track bar driven by a scripted mouse: a press on the back jumps to the
// pressed place, the thumb follows a drag, the end glyphs step; the value
// operations clamp and report only real changes; a tiled back ends in a
// short tile; an empty range keeps the thumb at the start; the glyphs sound
// as the mouse crosses and presses them.
#include "../look_fakes.h"

#include "fake_input.h"
#include "gui/gui_dialog.h"
#include "media_fakes.h"
#include "gui/gui_track_bar.h"
#include "objects/sprite.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Records the bar's value at each change event, so a test sees how many reports came and with
// which values.
class Changes final : public IGuiEventReceiver {
public:
    void OnTrackBarChange(CGuiTrackBar* bar) override { values.push_back(bar->GetValue()); }
    std::vector<int> values;
};

class TrackBar : public ::testing::Test {
protected:
    // Four kinds grow from one base. Slider stretches a 30 by 10 back under a 20 by 10 thumb.
    // Stepper drops the thumb for two 10 by 10 end glyphs and keeps the back 10 in from each end.
    // Upright is a vertical slider with a 10 by 10 thumb. Tiled repeats the back and has no thumb.
    TrackBar()
    {
        sprites_.Add("back", 30, 10);
        sprites_.Add("thumb", 20, 10);
        sprites_.Add("end", 10, 10);
        GuiTrackBarDesc slider;
        slider.has_back = true;
        slider.back_sprite = "back";
        slider.has_thumb = true;
        slider.thumb.normal_sprite = "thumb";
        gui_.track_bars["slider"] = slider;

        GuiTrackBarDesc stepper = slider;
        stepper.has_thumb = false;
        stepper.has_end_glyphs = true;
        stepper.end_glyphs[0].glyph.normal_sprite = "end";
        stepper.end_glyphs[1].glyph.normal_sprite = "end";
        stepper.back_margin = {10.0f, 10.0f};
        gui_.track_bars["stepper"] = stepper;

        GuiTrackBarDesc upright = slider;
        upright.vertical = true;
        upright.thumb.normal_sprite = "end";
        gui_.track_bars["upright"] = upright;

        GuiTrackBarDesc tiled = slider;
        tiled.has_thumb = false;
        tiled.back_tiled = true;
        gui_.track_bars["tiled"] = tiled;
    }

    // Each call replaces the document and the dialog, sends the dialog's events to changes_, and
    // returns its first widget as a track bar.
    std::shared_ptr<CGuiTrackBar> Bar(const std::string& element)
    {
        document_ = std::make_unique<CXmlFile>("<Dialog>" + element + "</Dialog>", true);
        dialog_ = std::make_shared<CGuiDialog>(document_->SelectNode("/Dialog"), &changes_, AWidget::OPENED);
        return std::dynamic_pointer_cast<CGuiTrackBar>(dialog_->GetWidgets().front());
    }
    // Input is handled before the update, and only then does the fake input step to its next
    // frame. A press or release made before Frame therefore belongs to that frame.
    void Frame()
    {
        dialog_->ProcessInput(0.1f);
        dialog_->Update(0.1f);
        input_.NextFrame();
    }
    // A press frame followed by a release frame at the same point.
    void Click(int x, int y)
    {
        input_.MoveTo(x, y);
        input_.Press(MB_LEFT);
        Frame();
        input_.Release(MB_LEFT);
        Frame();
    }

    CaptureLog log_;
    FakeLocale locale_;
    FakeSprites sprites_;
    FakeGuiCache gui_;
    ControlServices services_;
    FakeInput input_;
    Changes changes_;
    std::unique_ptr<CXmlFile> document_;
    std::shared_ptr<CGuiDialog> dialog_;
};

TEST_F(TrackBar, APressOnTheBackJumpsAndTheThumbFollowsADrag)
{
    auto bar = Bar("<Control type='TRACKBAR' kind='slider' left='100' top='0' width='220' height='10'/>");
    ASSERT_TRUE(bar);
    // The track starts at 100 + 20 / 2 = 110 and is 220 - 20 = 200 long.
    EXPECT_EQ(bar->GetTrackStart(), 110.0f) << "half the thumb in from the left";
    EXPECT_EQ(bar->GetTrackLength(), 200.0f);
    ASSERT_EQ(bar->GetBack().size(), 1u);
    EXPECT_FLOAT_EQ(bar->GetBack().front()->GetSize().width, 220.0f) << "one stretched back";

    // x 160 is 50 pixels into the 200-pixel track, a quarter of 0 to 100, so the value is 25. The
    // thumb's left is 110 + 50 - 10 = 150.
    Click(160, 5);
    EXPECT_EQ(bar->GetValue(), 25);
    EXPECT_EQ(bar->GetGlyph(2)->GetLeft(), 150.0f) << "the thumb's centre on the value";
    // x 100 lies 10 pixels before the track start, which is -5 on the same scale and is raised to
    // 0.
    Click(100, 5);
    EXPECT_EQ(bar->GetValue(), 0) << "-5 is raised to the minimum";

    // At value 0 the thumb's centre is at 110, so this press lands on the thumb.
    input_.MoveTo(110, 5);
    input_.Press(MB_LEFT);
    Frame();
    // Glyph states as these tests see them: 0 idle, 1 under the mouse, 2 pressed, 3 disabled.
    // Index 2 is the thumb; 0 and 1 are the ends.
    EXPECT_EQ(bar->GetGlyph(2)->GetState(), 2) << "the thumb is pressed";
    input_.MoveTo(500, 300);
    Frame();
    EXPECT_EQ(bar->GetValue(), 100) << "the value follows the thumb beyond the end";
    input_.Release(MB_LEFT);
    Frame();
    EXPECT_EQ(bar->GetGlyph(2)->GetState(), 0) << "released away from the thumb";
    // One report per change: the two clicks and the drag.
    EXPECT_EQ(changes_.values, (std::vector<int>{25, 0, 100}));
}

TEST_F(TrackBar, AVerticalBarRunsFromTopToBottom)
{
    auto bar = Bar("<Control type='TRACKBAR' kind='upright' left='0' top='100' width='10' height='210'/>");
    // The start is 100 + 10 / 2 = 105 and the length is 210 - 10 = 200. y 155 then gives 25, and
    // the thumb's top is 105 + 50 - 5 = 150.
    EXPECT_EQ(bar->GetTrackStart(), 105.0f);
    EXPECT_EQ(bar->GetTrackLength(), 200.0f);
    Click(5, 155);
    EXPECT_EQ(bar->GetValue(), 25);
    EXPECT_EQ(bar->GetGlyph(2)->GetTop(), 150.0f);
    EXPECT_EQ(bar->GetGlyph(2)->GetLeft(), 0.0f);
}

TEST_F(TrackBar, TheEndGlyphsStepTheValue)
{
    auto bar = Bar("<Control type='TRACKBAR' kind='stepper' left='0' top='0' width='100' height='10'/>");
    ASSERT_TRUE(bar->GetGlyph(0) && bar->GetGlyph(1));
    // 100 - 10: the second end glyph is its own 10 pixels in from the right end.
    EXPECT_EQ(bar->GetGlyph(1)->GetLeft(), 90.0f) << "the second glyph at the right end";
    // The first glyph steps down, but at the minimum of 0 nothing changes and nothing is reported.
    Click(5, 5);
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(changes_.values.empty()) << "nothing below the minimum, nothing reported";
    // The second glyph steps up by the slider's default step of 1.
    Click(95, 5);
    EXPECT_EQ(changes_.values, std::vector<int>{1});

    // With only max given, min stays 0 and the step becomes 0.
    auto fixed = Bar("<Control type='TRACKBAR' kind='stepper' width='100' height='10'><Value max='10'/></Control>");
    EXPECT_EQ(fixed->GetMin(), 0);
    EXPECT_EQ(fixed->GetMax(), 10);
    EXPECT_EQ(fixed->GetStep(), 0);
    Click(95, 5);
    EXPECT_EQ(fixed->GetValue(), 0) << "step 0 changes nothing";

    // Disabling puts both ends in state 3. Enabling gives 1 back to the glyph under the mouse at x
    // 95 and 0 to the other.
    fixed->Disable();
    EXPECT_EQ(fixed->GetGlyph(0)->GetState(), 3);
    EXPECT_EQ(fixed->GetGlyph(1)->GetState(), 3);
    fixed->Enable();
    EXPECT_EQ(fixed->GetGlyph(1)->GetState(), 1) << "the mouse is still over it";
    EXPECT_EQ(fixed->GetGlyph(0)->GetState(), 0);
}

TEST_F(TrackBar, ValueOperationsClampAndReportRealChangesOnly)
{
    auto bar = Bar("<Control type='TRACKBAR' kind='slider' width='220' height='10'/>");
    struct Case {
        void (CGuiTrackBar::*operation)(int);
        int argument;
        int value, min, max, step;
        std::size_t reports;
    };
    // Traced from 0 to 100 with step 1. The value 20 reports once, and 20 again reports nothing.
    // Min 50 lifts the value to 50, and 150 clamps to the max of 100. Max 80 pulls the value down
    // to 80. Max 10 is raised to the min of 50, and the value follows it. Min 0 leaves the value
    // at 50, and step 200 is cut to the range of 50. Every case except the repeated value adds one
    // report, even when only a limit or the step changes.
    const Case cases[] = {
        {&CGuiTrackBar::SetValue, 20, 20, 0, 100, 1, 1},
        {&CGuiTrackBar::SetValue, 20, 20, 0, 100, 1, 1},   // the same value: no report
        {&CGuiTrackBar::SetMin, 50, 50, 50, 100, 1, 2},    // the value is raised with it
        {&CGuiTrackBar::SetValue, 150, 100, 50, 100, 1, 3},
        {&CGuiTrackBar::SetMax, 80, 80, 50, 80, 1, 4},
        {&CGuiTrackBar::SetMax, 10, 50, 50, 50, 1, 5},     // never below the minimum
        {&CGuiTrackBar::SetMin, 0, 50, 0, 50, 1, 6},
        {&CGuiTrackBar::SetStep, 200, 50, 0, 50, 50, 7},   // never more than the range
    };
    for (const Case& c : cases) {
        (bar.get()->*c.operation)(c.argument);
        EXPECT_EQ(bar->GetValue(), c.value) << c.argument;
        EXPECT_EQ(bar->GetMin(), c.min) << c.argument;
        EXPECT_EQ(bar->GetMax(), c.max) << c.argument;
        EXPECT_EQ(bar->GetStep(), c.step) << c.argument;
        EXPECT_EQ(changes_.values.size(), c.reports) << c.argument;
    }
}

TEST_F(TrackBar, ATiledBackEndsInAShortTile)
{
    auto bar = Bar("<Control type='TRACKBAR' kind='tiled' left='5' width='100' height='10'/>");
    // A width of 100 in 30-pixel tiles needs four tiles, starting at 5, 35, 65 and 95.
    ASSERT_EQ(bar->GetBack().size(), 4u);
    const float lefts[] = {5.0f, 35.0f, 65.0f, 95.0f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(bar->GetBack()[i]->GetPosition().x, lefts[i]);
    CSprite& last = *bar->GetBack().back();
    // The fourth tile would end at 125, which is 20 past 105, so it is cut to 10 pixels in both
    // size and texture.
    EXPECT_FLOAT_EQ(last.GetSize().width, 10.0f) << "cut by the excess";
    EXPECT_FLOAT_EQ(last.GetTextureRect().right, 10.0f);
    EXPECT_EQ(bar->GetRect(), core::rect2f(5.0f, 0.0f, 105.0f, 10.0f));
}

TEST_F(TrackBar, AnEmptyRangeKeepsTheThumbAtTheStart)
{
    // With min = max = 5 the range is empty.
    auto bar = Bar("<Control type='TRACKBAR' kind='slider' width='220' height='10'>"
                   "<Value min='5' max='5' step='1'/></Control>");
    // A click cannot move the value. The thumb's left is the track start of 10 minus half its
    // 20-pixel width.
    Click(160, 5);
    EXPECT_EQ(bar->GetValue(), 5) << "the one value of the range";
    EXPECT_EQ(bar->GetGlyph(2)->GetLeft(), 0.0f) << "the thumb's centre on the track's start";
    // 7 clamps back to 5.
    bar->SetValue(7);
    EXPECT_EQ(bar->GetValue(), 5);
    // Moving to x 50 shifts the track start to 60 and the thumb's left to 50.
    bar->Move(50.0f, 0.0f);
    EXPECT_EQ(bar->GetTrackStart(), 60.0f);
    EXPECT_EQ(bar->GetGlyph(2)->GetLeft(), 50.0f);
}

TEST_F(TrackBar, TheGlyphsSoundAsTheMouseCrossesAndPressesThem)
{
    RecordingMedia<> media;
    // The recording media is installed as engine_media and cleared at the end, since it is a
    // local.
    engine_media = core::static_interface<IMedia>(&media);
    // Both ends get a hover sound and a press sound before the bar is built from the kind.
    for (GuiPlacedGlyph& end : gui_.track_bars["stepper"].end_glyphs) {
        end.glyph.hover_sound = "hi";
        end.glyph.pressed_sound = "push";
    }
    auto bar = Bar("<Control type='TRACKBAR' kind='stepper' width='100' height='10'/>");
    // Glyph 1 covers x 90 to 100, so x 95 is over it and x 50 is over the back only. The hover
    // sound plays only when the mouse comes onto the glyph with no button held. While the button
    // is held, leaving keeps state 2 and coming back plays nothing. A release over the glyph gives
    // state 1.
    const struct {
        int x;
        bool press, release;
        int state;
        std::vector<std::string> played;
    } steps[] = {
        {50, false, false, 0, {}},                 // over the back only
        {95, false, false, 1, {"hi"}},             // onto the second glyph
        {95, true, false, 2, {"hi", "push"}},      // pressed
        {50, false, false, 2, {"hi", "push"}},     // off it while held: still pressed
        {95, false, false, 2, {"hi", "push"}},     // back while held: no hover sound
        {95, false, true, 1, {"hi", "push"}},      // released over it
        {50, false, false, 0, {"hi", "push"}},
        {95, false, false, 1, {"hi", "push", "hi"}},
    };
    for (const auto& step : steps) {
        input_.MoveTo(step.x, 5);
        if (step.press)
            input_.Press(MB_LEFT);
        if (step.release)
            input_.Release(MB_LEFT);
        Frame();
        EXPECT_EQ(bar->GetGlyph(1)->GetState(), step.state) << step.x;
        EXPECT_EQ(media.played, step.played) << step.x;
    }
    // Only glyph 1 was ever under the mouse.
    EXPECT_EQ(bar->GetGlyph(0)->GetState(), 0) << "the other end untouched";
    engine_media = {};
}

} // namespace
} // namespace velmo::test
