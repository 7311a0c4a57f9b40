// The text controls: labels from XML in their locale style, winders that
// run to a new number, the text edit with its limits and its Enter and
// Escape, and a hint that shows its text through a label.
#include "../look_fakes.h"

#include "fake_input.h"
#include "gui/gui_dialog.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_label.h"
#include "gui/gui_text_edit.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// A receiver that journals the events of the text edit, with whether the
// edit held the focus at that moment.
class EditEvents final : public IGuiEventReceiver {
public:
    // Logged without the focus flag, so the tests count refusals by the plain word "invalid".
    void OnTextEditInvalidSymbol(CGuiTextEdit*) override { journal.push_back("invalid"); }
    void OnTextEditChange(CGuiTextEdit* edit) override { Add("change", edit); }
    void OnTextEditComplete(CGuiTextEdit* edit) override { Add("complete", edit); }
    void OnControlClick(CGuiControl*) override { journal.push_back("click"); }

    Journal journal;

private:
    // The " focused" suffix lets the tests tell whether completion came before or after the edit
    // lost the focus: Enter logs "complete", Escape logs "complete focused".
    void Add(const char* what, CGuiTextEdit* edit)
    {
        journal.push_back(std::string(what) + (edit->IsFocused() ? " focused" : ""));
    }
};

class TextControls : public ::testing::Test {
protected:
    // The "number" string is a bare %d, which the winder tests read back as the shown number;
    // "big" differs from the default style only in height and color.
    TextControls()
    {
        locale_.AddString("hello", "Hello");
        locale_.AddString("number", "%d");
        locale_.AddString("tip", "Tip");
        LabelStyle big = locale_.default_style;
        big.height = 20.0f;
        big.color = 0xFF00FF00u;
        locale_.styles["big"] = big;
    }

    // The fixture holds the document, and each call replaces the previous one.
    std::shared_ptr<CGuiDialog> Dialog(const std::string& controls, IGuiEventReceiver* receiver = nullptr)
    {
        document_ = std::make_unique<CXmlFile>("<Dialog>" + controls + "</Dialog>", true);
        return std::make_shared<CGuiDialog>(document_->SelectNode("/Dialog"), receiver, AWidget::OPENED);
    }

    CaptureLog log_;
    FakeLocale locale_;
    ControlServices services_;
    std::unique_ptr<CXmlFile> document_;
};

TEST_F(TextControls, ALabelFromXmlTakesItsStringStyleAndBox)
{
    auto dialog = Dialog("<Control type='LABEL' id='free' string='hello' style='big' left='10' top='20'/>"
                         "<Control type='LABEL' id='boxed' string='hello' left='10' top='20' width='200'"
                         " height='50'/>"
                         "<Control type='LABEL' id='half' string='hello' left='10' top='20' width='200'/>"
                         "<Control type='LABEL' id='turned' string='hello' angle='30'/>");
    CLabel& free = dialog->GetWidget<CGuiLabel>("free")->GetLabel();
    EXPECT_EQ(free.GetText(), "Hello");
    EXPECT_EQ(free.GetDesc().style.height, 20.0f) << "the locale style of the element";
    EXPECT_EQ(free.GetDesc().style.color, 0xFF00FF00u);
    EXPECT_EQ(free.GetPosition(), core::point2f(10.0f, 20.0f));

    const core::rect2f boxed = dialog->GetWidget<CGuiLabel>("boxed")->GetRect();
    EXPECT_EQ(boxed.width(), 200.0f) << "width and height give a box";
    const core::rect2f half = dialog->GetWidget<CGuiLabel>("half")->GetRect();
    // "Hello" has five letters, 10 pixels wide each in these fakes, which gives the 50.
    EXPECT_EQ(half.width(), 50.0f) << "a width alone leaves the text free";
    EXPECT_EQ(half.left, 10.0f);
    EXPECT_EQ(dialog->GetWidget<CGuiLabel>("turned")->GetLabel().GetRotation(), 30.0f);

    auto label = dialog->GetWidget<CGuiLabel>("free");
    EXPECT_EQ(label->GetOwnMouse(), MOUSE_NONE);
    // The label sits at 10,20, so the point 15,25 lies just inside it.
    EXPECT_TRUE(label->Contains(15.0f, 25.0f)) << "the label's own hit test";
    label->Move(100.0f, 200.0f);
    EXPECT_EQ(label->GetLabel().GetPosition(), core::point2f(100.0f, 200.0f));
}

TEST_F(TextControls, AWinderPlansItsWindingBySpeedAndMaxTime)
{
    // duration and winding_speed are what GetWinding should report for a winding from "from" to
    // "to" at "speed", capped by "max_time".
    struct Case {
        float speed, max_time, from, to;
        float duration, winding_speed;
    };
    // Traced: 10 at speed 1 takes 10 s; with a cap of 2 s the speed becomes 10 / 2 = 5; at speed
    // 100 the 0.1 s already beats the cap, so 100 stays; 10 down to 4 takes 6 s at -1; speed 0
    // takes no time and shows the target at once.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 10.0f, 10.0f, 1.0f},    // the speed alone
        {1.0f, 2.0f, 0.0f, 10.0f, 2.0f, 5.0f},     // the max time needs a higher speed
        {100.0f, 2.0f, 0.0f, 10.0f, 0.1f, 100.0f}, // the speed is faster than the max time
        {1.0f, 0.0f, 10.0f, 4.0f, 6.0f, -1.0f},    // counting down
        {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f},     // never winds
    };
    for (const Case& c : cases) {
        // The last two arguments are the wind speed and the max time, which the cases vary.
        CGuiWinder winder(GuiLabelDesc{0.0f, "number", ""}, 0u, 0.0f, 0.0f, c.speed, c.max_time);
        // The first set, without winding, puts the start number in place at once; the second winds
        // from it to the target.
        winder.SetValue(static_cast<int>(c.from), false, true);
        winder.SetValue(static_cast<int>(c.to), true, false);
        float duration = -1.0f;
        float speed = -1.0f;
        winder.GetWinding(duration, speed);
        EXPECT_NEAR(duration, c.duration, 1e-5f) << c.speed << " " << c.max_time;
        EXPECT_FLOAT_EQ(speed, c.winding_speed) << c.speed << " " << c.max_time;
        if (c.speed == 0.0f) {
            EXPECT_EQ(winder.GetShownNumber(), c.to) << "at once";
        }
    }
}

TEST_F(TextControls, AWinderCountsInTimeAndRoundsHalvesToEven)
{
    CGuiWinder winder(GuiLabelDesc{0.0f, "number", ""}, 0u, 0.0f, 0.0f, 1.0f, 0.0f);
    winder.Update(0.0f);
    EXPECT_EQ(winder.GetLabel().GetText(), "0") << "a new winder writes 0";
    // Forty updates of 0.1 s at speed 1 cover 4 of the 10 units.
    winder.SetValue(10, true, false);
    for (int i = 0; i < 40; ++i)
        winder.Update(0.1f);
    EXPECT_EQ(winder.GetLabel().GetText(), "4");

    struct Case {
        float step;
        const char* shown;
    };
    CGuiWinder halves(GuiLabelDesc{0.0f, "number", ""}, 0u, 0.0f, 0.0f, 1.0f, 0.0f);
    halves.SetValue(5, true, false);
    // After 2.5 s the shown 2.5 rounds to "2"; one more second gives 3.5 and rounds to "4"; ten
    // more seconds would overshoot, but the winder stops at 5.
    for (const Case& c : {Case{2.5f, "2"}, Case{1.0f, "4"}, Case{10.0f, "5"}}) {
        halves.Update(c.step);
        EXPECT_EQ(halves.GetLabel().GetText(), std::string(c.shown)) << halves.GetShownNumber();
    }
    EXPECT_EQ(halves.GetShownNumber(), 5.0f) << "lands on the target";

    // The label first shows the current 5, then the winder heads down to 1.
    halves.SetValue(1, true, true);
    EXPECT_EQ(halves.GetLabel().GetText(), "5") << "notify writes the number shown, then it winds";
    halves.SetValue(std::string("7"), true, true);
    EXPECT_EQ(halves.GetValue(), core::param(1)) << "a string is ignored";
    // A float value switches the winder to float mode, and an int switches it back.
    halves.SetValue(2.5f, false, false);
    EXPECT_TRUE(halves.IsFloatValue());
    EXPECT_EQ(halves.GetValue(), core::param(2.5f));
    halves.SetValue(3, false, false);
    EXPECT_FALSE(halves.IsFloatValue());
}

TEST_F(TextControls, AWinderReplansWhenItsSpeedChangesDuringAWinding)
{
    auto dialog = Dialog("<Control type='WINDER' id='w' string='number' wind_max_time='-1'/>");
    auto winder = dialog->GetWidget<CGuiWinder>("w");
    winder->SetValue(10, true, false);
    for (int i = 0; i < 4; ++i)
        winder->Update(1.0f);
    ASSERT_EQ(winder->GetShownNumber(), 4.0f) << "the default speed is 1";
    // Changing the max time mid-winding replans from the shown 4: the remaining 6 over 2 s.
    winder->SetWindMaxTime(2.0f);
    float duration = 0.0f;
    float speed = 0.0f;
    winder->GetWinding(duration, speed);
    EXPECT_FLOAT_EQ(speed, 3.0f) << "the remaining 6 in 2 seconds";
    EXPECT_FLOAT_EQ(duration, 2.0f);
    winder->SetWindSpeed(-3.0f);
    winder->GetWinding(duration, speed);
    EXPECT_FLOAT_EQ(speed, 3.0f) << "a negative speed stores 0; the max time still rules";
}

class TextEdit : public TextControls {
protected:
    // Each call rebuilds the dialog with events_ as its receiver and gives the field the focus, so
    // typed input lands straight away.
    std::shared_ptr<CGuiTextEdit> Edit(const std::string& attributes)
    {
        dialog_ = Dialog("<Control type='EDIT' id='e' width='400' height='20' " + attributes + "/>", &events_);
        auto edit = dialog_->GetWidget<CGuiTextEdit>("e");
        edit->GainFocus();
        return edit;
    }
    // Queued input is taken by ProcessInput and then updated; NextFrame moves the fake input on,
    // so each call is one frame.
    void Frame(float dt = 0.1f)
    {
        dialog_->ProcessInput(dt);
        dialog_->Update(dt);
        input_.NextFrame();
    }
    void Type(const std::string& text)
    {
        // Cast through unsigned char so that bytes above 127 reach the fake as codes from 128 to
        // 255, not as negative numbers.
        for (const char c : text)
            input_.Type(static_cast<unsigned char>(c));
    }
    int Count(const std::string& event) const
    {
        return static_cast<int>(std::count(events_.journal.begin(), events_.journal.end(), event));
    }

    FakeInput input_;
    EditEvents events_;
    std::shared_ptr<CGuiDialog> dialog_;
};

TEST_F(TextEdit, KeepsItsLimitsOnTypedAndPastedInputAlike)
{
    struct Case {
        const char* attributes;
        const char* typed;
        const char* text;
        int invalid;
    };
    // With max_width 35 the fourth letter is still taken, because 30 is not above 35 - 5; the
    // fifth then is refused. In "a,b c", with punctuation off, both the comma and the space are
    // refused, giving two invalid reports.
    const Case cases[] = {
        {"max_length='3'", "abcd", "abc", 0},
        {"", "a|b", "ab", 1},
        {"digits='0'", "a1b", "ab", 1},
        {"letters='0'", "a1", "1", 1},
        {"punctuation='0'", "a,b c", "abc", 2},
        {"", "a#b", "ab", 1}, // the font has no "#"
        // Letters 10 wide: a character is refused once the text is within
        // half a letter of the width (40 > 42 - 5, but 40 > 46 - 5 is not).
        {"max_width='35'", "abcdef", "abcd", 0},
        {"max_width='42'", "abcdef", "abcd", 0},
        {"max_width='46'", "abcdef", "abcde", 0},
        {"max_width='0'", "ab", "a", 0}, // the empty text is held to the width itself
        {"", "a\x01\tb", "ab", 0}, // control characters are dropped silently
    };
    for (const Case& c : cases) {
        // Pasted puts the whole string in one frame, typed puts one character per frame, and both
        // must end in the same text and the same number of refusals.
        for (const bool pasted : {true, false}) {
            auto edit = Edit(c.attributes);
            events_.journal.clear();
            if (pasted) {
                Type(c.typed);
                Frame();
            } else {
                for (const char* p = c.typed; *p != '\0'; ++p) {
                    Type(std::string(1, *p));
                    Frame();
                }
            }
            EXPECT_EQ(edit->GetText(), c.text) << c.attributes << " " << c.typed << (pasted ? " pasted" : " typed");
            EXPECT_EQ(Count("invalid"), c.invalid) << c.attributes << " " << c.typed;
        }
    }
}

TEST_F(TextEdit, BackspaceRemovesOneWholeCharacter)
{
    // The extra letter is typed as a single byte and stored as the two UTF-8 bytes the expected
    // text spells out.
    locale_.AddLetter(0xFC);
    auto edit = Edit("max_length='3'");
    // Code 8 is backspace; on an empty field it reports nothing.
    input_.Type(8);
    Frame();
    EXPECT_TRUE(events_.journal.empty()) << "nothing to remove, nothing reported";
    input_.Type('a');
    input_.Type(0xFC);
    input_.Type('b');
    // With max_length 3 the fourth character, c, is refused.
    input_.Type('c');
    Frame();
    EXPECT_EQ(edit->GetText(), "a\xC3\xBC"
                               "b")
        << "a two-byte character counts once against the length";
    events_.journal.clear();
    // Two backspaces take b and then both bytes of the two-byte character, leaving "a".
    input_.Type(8);
    input_.Type(8);
    Frame();
    EXPECT_EQ(edit->GetText(), "a");
    EXPECT_EQ(Count("change focused"), 2) << "one change per backspace";
}

TEST_F(TextEdit, EnterCommitsAndEscapeRevertsInOrder)
{
    auto edit = Edit("");
    // The carriage return acts as Enter in the middle of the typed stream.
    Type("ab\rcd");
    Frame();
    EXPECT_EQ(edit->GetText(), "ab") << "characters behind the Enter never land";
    EXPECT_EQ(edit->GetCommittedText(), "ab");
    EXPECT_FALSE(edit->IsFocused());
    EXPECT_EQ(events_.journal, (Journal{"change focused", "change focused", "complete"}))
        << "Enter completes after the focus is gone";

    // These characters are consumed in this frame while the field has no focus, so they are lost
    // and do not wait for the focus.
    Type("xy");
    Frame();
    EXPECT_EQ(edit->GetText(), "ab") << "nothing lands without the focus";
    edit->GainFocus();
    events_.journal.clear();
    Type("z");
    Frame();
    EXPECT_EQ(edit->GetText(), "abz") << "what was queued before the focus is dropped";
    // Code 27 is Escape; it restores the committed "ab".
    input_.Type(27);
    Frame();
    EXPECT_EQ(edit->GetText(), "ab");
    EXPECT_FALSE(edit->IsFocused());
    EXPECT_EQ(events_.journal, (Journal{"change focused", "change focused", "complete focused"}))
        << "Escape: change, complete, then the focus goes";

    // The initial text becomes what Escape restores.
    edit->SetInitialText("start");
    edit->GainFocus();
    input_.Type(27);
    Frame();
    EXPECT_EQ(edit->GetText(), "start");
}

TEST_F(TextEdit, ShowsMaskedOrEscapedTextAndABlinkingCursor)
{
    auto password = Edit("password='1'");
    Type("abc");
    Frame();
    EXPECT_EQ(password->GetDisplayText(), "***");

    auto edit = Edit("max_length='2'");
    // SetText is not bound by max_length 2, and the bar it contains is shown doubled in the
    // display text.
    edit->SetText("a|bcd");
    Frame(0.0f);
    EXPECT_EQ(edit->GetDisplayText(), "a||bcd") << "a bar is shown, not a line break";
    EXPECT_EQ(edit->GetTextLabel().GetQuads().count, 5u) << "five glyphs";
    Type("e");
    Frame(0.0f);
    EXPECT_EQ(edit->GetText(), "a|bcd") << "SetText is shown whole; typing adds nothing";

    struct Step {
        float dt;
        bool visible;
    };
    // Counted from the zero-length frames, the cursor is hidden at 0.2 s, shown at 0.4 and 0.55 s,
    // and hidden again at 0.65 s.
    for (const Step& s : {Step{0.2f, false}, Step{0.2f, true}, Step{0.15f, true}, Step{0.1f, false}}) {
        Frame(s.dt);
        EXPECT_EQ(edit->IsCursorVisible(), s.visible);
    }
    edit->LoseFocus();
    Frame(0.35f);
    EXPECT_FALSE(edit->IsCursorVisible()) << "never without the focus";
    // The rect comes from the XML width and height, placed at the origin.
    EXPECT_EQ(edit->GetRect(), core::rect2f(0.0f, 0.0f, 400.0f, 20.0f));
}

TEST_F(TextEdit, AClickOverTheFieldIsReported)
{
    auto edit = Edit("");
    edit->LoseFocus();
    input_.MoveTo(10, 10);
    // The press gives the field the focus; the click is reported on the release, and no text
    // events come with it.
    input_.Press(MB_LEFT);
    Frame();
    EXPECT_TRUE(edit->IsFocused()) << "a press gives the field the focus";
    input_.Release(MB_LEFT);
    Frame();
    EXPECT_EQ(events_.journal, Journal{"click"});
}

TEST_F(TextControls, AHintShowsItsTextThroughALabel)
{
    Journal journal;
    CRecordingGraphics graphics(journal);
    // The recording graphics take the place of the engine's graphics, so Render can be checked by
    // the quads it draws; the global is cleared at the end because graphics lives only in this
    // test.
    kernel_graphics = core::static_interface<IGraphics>(&graphics);
    FakeInput input;
    auto dialog = Dialog("<Control type='EDIT' id='name' width='100' height='20' mouse_hold_delay='0.3'/>"
                         "<Hint control_id='name'><Control type='LABEL' id='text' string='tip' left='5'"
                         " top='30'/></Hint>");
    input.MoveTo(10, 10);
    // Three frames of 0.2 s over the field pass its mouse_hold_delay of 0.3 s, which brings up the
    // hint.
    for (int i = 0; i < 3; ++i) {
        dialog->ProcessInput(0.2f);
        dialog->Update(0.2f);
        input.NextFrame();
    }
    const std::shared_ptr<CGuiDialogEx> hint = dialog->GetHinter().GetCurrentHint();
    ASSERT_TRUE(hint);
    auto text = hint->GetWidget<CGuiLabel>("text");
    EXPECT_EQ(text->GetLabel().GetText(), "Tip");
    dialog->Render();
    // One quad array of 3, the three letters of "Tip".
    EXPECT_EQ(graphics.quad_arrays, std::vector<std::size_t>{3}) << "the hint's letters (the empty field draws none)";
    kernel_graphics = {};
}

} // namespace
} // namespace velmo::test
