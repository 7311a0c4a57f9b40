// The indicator over a named game value: its states with their parts, the
// zero rule, switching states (also to an index the kind does not have),
// the bits a hidden state gathers, everything taken anew after skipped
// frames, and the crash report for a value the game does not publish.
#include "../look_fakes.h"

#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "gui/gui_progress_bar.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "report_capture.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Each test gets a fresh locale, sprite set, progress bar kind "bar" and game value GV_LIVES. The
// value starts at 3, and a bar shown over it later reads 10 as its maximum.
class Indicator : public ::testing::Test {
protected:
    Indicator()
    {
        // The text parts use the string id "number", so each one shows the value as a bare
        // integer: 3 shows as "3".
        locale_.AddString("number", "%d");
        // These sizes feed the rectangles checked below. The 10 by 10 heart ends the first state's
        // rectangle at x 55, and the 104 by 14 groove reaches down to y 52.
        sprites_.Add("heart", 10, 10);
        sprites_.Add("fill", 100, 10);
        sprites_.Add("groove", 104, 14);
        GuiProgressBarDesc bar;
        bar.discretes.push_back({"fill", {}, {}});
        gui_.progress_bars["bar"] = bar;
        engine_values->Create("GV_LIVES", nullptr, core::param(3), core::param(0), core::param(10));
        // Kept so Frame can set the value the way the game does.
        lives_ = engine_values->Get("GV_LIVES");
    }

    std::unique_ptr<CGuiIndicator> Make(const std::string& value = "GV_LIVES")
    {
        // State 0 hides while the value is zero and shifts its parts by (5, 0). Index 1 is never
        // declared. State 2 winds its text over 1 second and holds a bar with a picture behind it.
        // The value attribute is spliced in so a test can name an unknown or empty value.
        document_ = std::make_unique<CXmlFile>(
            "<Control type='INDICATOR' id='lives' value='" + value +
                "' left='10' top='20'>"
                "<State index='0' visible_when_zero='0' offset='5, 0'><Text string='number' offset='0, 0'/>"
                "<Icon sprite='heart' offset='30, 0'/></State>"
                "<State index='2'><Text string='number' wind_time='1'/>"
                "<ProgressBar kind='bar' offset='0, 20' width='100' height='10'/>"
                "<Back sprite='groove' offset='-2, 18'/></State></Control>",
            true);
        return std::make_unique<CGuiIndicator>(document_->SelectNode("/Control"), nullptr);
    }

    // The next frame: the value as the game sets it, then the indicator.
    static constexpr std::int64_t keep = INT64_MIN;

    // Advances the frame counter by 1 + skip, then sets the value, the optional state index and
    // the changed bits, and only then updates the indicator. A skip above 0 leaves a gap in the
    // frame numbers, which the indicator treats as missed frames.
    void Frame(CGuiIndicator& indicator, const core::param& number, int bits, std::int64_t state = keep,
               std::uint64_t skip = 0)
    {
        services_.loop.frame += 1 + skip;
        lives_->Get();
        lives_->SetValue(number);
        // keep (INT64_MIN) leaves the state index alone.
        if (state != keep)
            lives_->SetState(state);
        // The indicator takes only the parts these bits name, unless frames were skipped.
        lives_->SetChanged(bits);
        indicator.Update(0.25f);
    }

    static std::string Text(const CGuiIndicator::State& state) { return state.GetTextLabel()->GetText(); }

    CaptureLog log_;
    FakeLocale locale_;
    FakeSprites sprites_;
    FakeGuiCache gui_;
    ControlServices services_;
    CGameValue* lives_ = nullptr;
    std::unique_ptr<CXmlFile> document_;
};

TEST_F(Indicator, ShowsItsFirstStateWithTheValueAtOnce)
{
    auto indicator = Make();
    // Index 2 is the highest declared, which gives three slots; the undeclared index 1 becomes an
    // empty state.
    ASSERT_EQ(indicator->GetStates().size(), 3u) << "indices 0 and 2: a blank state between";
    const CGuiIndicator::State& first = *indicator->GetStates()[0];
    EXPECT_EQ(indicator->GetCurrentState().get(), &first);
    EXPECT_EQ(Text(first), "3");
    // The control's (10, 20) plus the state offset (5, 0) plus the text offset (0, 0) gives (15,
    // 20). The icon's extra 30 gives (45, 20).
    EXPECT_EQ(first.GetTextLabel()->GetPosition(), core::point2f(15.0f, 20.0f));
    EXPECT_EQ(first.GetIcon()->GetPosition(), core::point2f(45.0f, 20.0f));
    const CGuiIndicator::State& blank = *indicator->GetStates()[1];
    EXPECT_FALSE(blank.GetIcon() || blank.GetTextLabel() || blank.GetWinder() || blank.GetProgressBar());
    EXPECT_TRUE(indicator->GetStates()[2]->GetWinder()) << "a wind time makes a winder";
    EXPECT_TRUE(indicator->GetStates()[2]->GetProgressBar());
    const std::shared_ptr<CSprite>& groove = indicator->GetStates()[2]->GetBack();
    ASSERT_TRUE(groove) << "the picture behind the bar";
    // State 2 has no offset, so the groove sits at (10 - 2, 20 + 18) = (8, 38).
    EXPECT_EQ(groove->GetPosition(), core::point2f(8.0f, 38.0f));
    EXPECT_FALSE(first.GetBack());

    Frame(*indicator, 4, CGameValue::changed_value);
    EXPECT_EQ(Text(first), "4");
    // Moving from (10, 20) to (20, 20) shifts x by 10: the text goes to 25, the bar's top stays at
    // 20 + 20 = 40, and the groove goes to 18.
    indicator->Move(20.0f, 20.0f);
    EXPECT_EQ(first.GetTextLabel()->GetPosition(), core::point2f(25.0f, 20.0f)) << "parts move with it";
    EXPECT_EQ(indicator->GetStates()[2]->GetProgressBar()->GetTop(), 40.0f) << "hidden states too";
    EXPECT_EQ(groove->GetPosition(), core::point2f(18.0f, 38.0f)) << "the picture behind the bar too";
}

TEST_F(Indicator, AStateHiddenWhileZeroHasNoRectangle)
{
    auto indicator = Make();
    // Zero hides state 0 because of visible_when_zero='0', and a hidden state leaves the indicator
    // an empty rectangle.
    Frame(*indicator, 0, CGameValue::changed_value);
    const CGuiIndicator::State& first = *indicator->GetCurrentState();
    EXPECT_FALSE(first.IsShown());
    EXPECT_EQ(indicator->GetRect(), core::rect2f());
    // At 2 the state shows again. The rectangle spans from the text at (15, 20) to the heart's
    // right edge 45 + 10 = 55 and its bottom 20 + 10 = 30.
    Frame(*indicator, 2, CGameValue::changed_value);
    EXPECT_TRUE(first.IsShown());
    EXPECT_EQ(indicator->GetRect(), core::rect2f(15.0f, 20.0f, 55.0f, 30.0f)) << "the text and the icon";
}

TEST_F(Indicator, SwitchesStatesOverTheValueAndAHiddenStateCatchesUp)
{
    auto indicator = Make();
    // The range bit arrives while state 0 is current, so state 2's bar misses it. Switching later
    // with only changed_state must still bring the bar max 10 and value 6.
    Frame(*indicator, 6, CGameValue::changed_value | CGameValue::changed_range);
    const CGuiIndicator::State& second = *indicator->GetStates()[2];
    Frame(*indicator, 6, CGameValue::changed_state, 2);
    ASSERT_EQ(indicator->GetCurrentState().get(), &second);
    const core::rect2f rect = indicator->GetRect();
    // The groove at (8, 38), 104 by 14, sets the left edge at 8 and the bottom at 52.
    EXPECT_TRUE(rect.left <= 8.0f && rect.bottom >= 52.0f) << "the picture behind the bar is part of it";
    EXPECT_EQ(second.GetProgressBar()->GetMax(), 10.0f) << "the range it missed while hidden";
    EXPECT_EQ(second.GetProgressBar()->GetValue(), 6.0f);
    EXPECT_EQ(second.GetWinder()->GetValue(), core::param(6));
    float duration = 0.0f;
    float speed = 0.0f;
    second.GetWinder()->GetWinding(duration, speed);
    EXPECT_FLOAT_EQ(duration, 1.0f) << "at most the wind time";

    struct Case {
        std::int64_t state;
        std::size_t shown;
    };
    // Starting from state 2: index 1 picks the blank state, 7 (past the last index) lands on the
    // last state 2, -3 (below 0) lands on state 0, and 2 picks state 2 again.
    for (const Case& c : {Case{1, 1}, Case{7, 2}, Case{-3, 0}, Case{2, 2}}) {
        Frame(*indicator, 6, CGameValue::changed_state, c.state);
        EXPECT_EQ(indicator->GetCurrentState(), indicator->GetStates()[c.shown]) << "state index " << c.state;
    }
    // Complete ends the winding at once, so the winder shows the full 6.
    indicator->GetCurrentState()->Complete();
    EXPECT_EQ(second.GetWinder()->GetShownNumber(), 6.0f);
}

TEST_F(Indicator, TakesEverythingAnewAfterSkippedFrames)
{
    auto indicator = Make();
    const CGuiIndicator::State& first = *indicator->GetCurrentState();
    // With bits 0 on the very next frame, the text keeps 3 even though the value is 5.
    Frame(*indicator, 5, 0);
    EXPECT_EQ(Text(first), "3") << "no bit, nothing taken";
    // The frame counter jumps by 4, so three frames are skipped and the indicator takes value 5
    // with no bits set.
    Frame(*indicator, 5, 0, keep, 3);
    EXPECT_EQ(Text(first), "5") << "after skipped frames every bit counts";
}

TEST_F(Indicator, AValueTheGameDoesNotPublishIsACrashReport)
{
    ReportCapture reports;
    // NamedDocument gives the node a file name, which the report cites.
    const auto document = NamedDocument("<Hud><Control type='INDICATOR' id='lives' value='GV_NOPE'>"
                                        "<State/></Control></Hud>",
                                        "Settings/hud.xml");
    // The constructor reports the unknown value with the control id, the value name and the file,
    // then throws crush_exception.
    EXPECT_THROW(CGuiIndicator(document->SelectNode("/Hud/Control"), nullptr), core::crush_exception);
    EXPECT_TRUE(reports.Contains("Indicator 'lives': unknown game value 'GV_NOPE' in Settings/hud.xml."));
    // An empty value attribute fails the same way.
    EXPECT_THROW(Make(""), core::crush_exception) << "a missing value too";
}

} // namespace
} // namespace velmo::test
