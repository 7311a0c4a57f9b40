// The label as a drawable object: its text from the locale strings or as
// written, parameters, colours and transparency in the vertices, the visible
// part, its bound rect and hit test, and the typing and scroll effects.
#include "text_fakes.h"

#include "capture_log.h"
#include "core/assert.h"
#include "objects/label.h"
#include "objects/text_effects.h"
#include "utils/parsers.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

class Label : public ::testing::Test {
protected:
    // The alpha of each glyph quad's first vertex.
    static std::vector<unsigned> Alphas(CLabel& label)
    {
        const QuadArray& quads = label.GetQuads();
        std::vector<unsigned> alphas;
        for (std::size_t k = 0; k < quads.count; ++k)
            alphas.push_back(quads.vertices[k * 4].color >> 24);
        return alphas;
    }

    CaptureLog log_;
    FakeLocale locale_;
};

// Each case is built from a key that the fake locale maps to a format string, so the label's text
// comes from the locale and not from the key itself.
TEST_F(Label, LocaleStringsTakeUpToTwoParametersAndThreeAreACrash)
{
    locale_.AddString("score", "Score: %d");
    locale_.AddString("level", "Level %d of %d");
    locale_.AddString("plain", "100%% sure");
    locale_.AddString("three", "%d %d %d");
    locale_.AddString("share", "%%%d of %d%%");

    // No SetParam call yet, so the single %d is filled from an empty parameter.
    CLabel score("score", locale_.default_style);
    EXPECT_EQ(score.GetText(), "Score: 0") << "an empty parameter reads as 0";
    score.SetParam(42);
    EXPECT_EQ(score.GetText(), "Score: 42");
    score.SetParam(std::string("7"));
    EXPECT_EQ(score.GetText(), "Score: 7") << "a string parameter converted for %d";

    CLabel level("level", locale_.default_style);
    level.SetParams(3, 10);
    EXPECT_EQ(level.GetText(), "Level 3 of 10");
    CLabel plain("plain", locale_.default_style);
    EXPECT_EQ(plain.GetText(), "100%% sure") << "no parameter: shown as written";
    // Percent signs pair off from the left: "%%%d" is a sign and a placeholder.
    CLabel share("share", locale_.default_style);
    share.SetParams(5, 20);
    EXPECT_EQ(share.GetText(), "%5 of 20%");

    // The constructor throws core::crush_exception for a string with three placeholders, so
    // ADD_FAILURE is reached only if construction returns normally.
    try {
        CLabel three("three", locale_.default_style);
        ADD_FAILURE() << "no crash report";
    } catch (const core::crush_exception& report) {
        EXPECT_STREQ(report.what(), "CLabel: label 'three' has 3 params in text! Can be 0, 1 or 2 only.");
    }
}

TEST_F(Label, FreeTextIsNeverACrashAndPlainTextIsShownAsWritten)
{
    CLabel label;
    struct Case {
        const char* text;
        bool plain; // SetPlainText, else SetFreeText
        const char* shown;
    };
    const Case cases[] = {
        {"[Errors %u]", false, "[Errors 5]"},
        {"50%% %d%% %s%%", false, "50% 5% %"}, // the empty second parameter as a string
        {"%d%d%d%n", false, "%d%d%d%n"}, // more than two: as written
        {"%n", false, ""},               // refused by the checked formatter
        {"50% off %d %s %n", true, "50% off %d %s %n"},
        {"J\xC3\xBCrgen %d", true, "J\xC3\xBCrgen %d"},
    };
    for (const Case& c : cases) {
        if (c.plain)
            label.SetPlainText(c.text);
        else
            label.SetFreeText(c.text);
        // Parameters are set after the text in each case, and the empty second one fills %s with
        // nothing, as the second case shows with "50% 5% %".
        label.SetParams(5, {});
        EXPECT_EQ(label.GetText(), c.shown) << c.text;
    }
    // Clearing here leaves only what the rejected SetFreeText call logs, so Contains cannot match
    // an earlier message.
    log_.Clear();
    label.SetFreeText("J\xC3\xBCrgen");
    EXPECT_TRUE(log_.Contains("CLabel: can't set free format text because it's not ascii."));
    // The description still holds the text of the last case, the plain "Jürgen %d", which shows
    // that the non-ASCII free text was not stored.
    EXPECT_EQ(label.GetDesc().text, "J\xC3\xBCrgen %d") << "the label is unchanged";
}

TEST_F(Label, TransparencyAndColoursReachTheVertices)
{
    CLabel label(LabelDesc{"", "AB", {}, locale_.default_style});
    label.SetColor(0xFF112233);
    EXPECT_EQ(label.GetQuads().vertices[0].color, 0xFF112233u);
    label.SetRGB(0x445566);
    EXPECT_EQ(label.GetQuads().vertices[0].color, 0xFF665544u) << "red in the low byte, alpha kept";
    // The alpha is 255 times one minus the transparency: 0.5 gives 127.5, shown as 128. Values
    // outside 0..1 act as the nearer end, so 2 gives 0 and -1 gives 255.
    const std::pair<float, unsigned> cases[] = {{0.0f, 255}, {0.5f, 128}, {1.0f, 0}, {2.0f, 0}, {-1.0f, 255}};
    for (const auto& [t, alpha] : cases) {
        label.SetTransparency(t);
        EXPECT_EQ(Alphas(label), (std::vector<unsigned>{alpha, alpha})) << t;
    }
}

TEST_F(Label, TheVisiblePartSkipsSpacesAndSurvivesColourChanges)
{
    CLabel label(LabelDesc{"", "A B", {}, locale_.default_style});
    label.SetVisiblePart(0.5f, false);
    EXPECT_EQ(Alphas(label), (std::vector<unsigned>{255, 255, 0}));
    label.SetRGB(0x00FF00);
    EXPECT_EQ(Alphas(label), (std::vector<unsigned>{255, 255, 0})) << "hidden letters stay hidden";

    // Spaces and "|" glyphs share the alpha of the letter before them, so
    // they come with it and never before it.
    struct Case {
        const char* text;
        float part;
        std::vector<unsigned> alphas;
    };
    // "AB||||" lays out as the four glyphs A, B, |, | because each doubled sign is one literal
    // bar. At 0.5 only A of the two letters shows, and the bars follow B, so they stay hidden with
    // it.
    const Case cases[] = {
        {"A||B", 0.0f, {0, 0, 0}},       {"A||B", 0.5f, {255, 255, 0}},
        {"A||B", 1.0f, {255, 255, 255}}, {"A B", 0.0f, {0, 0, 0}},
        {"AB||||", 0.5f, {255, 0, 0, 0}}, {"AB||||", 1.0f, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        CLabel typed(LabelDesc{"", c.text, {}, locale_.default_style});
        typed.SetVisiblePart(c.part, false);
        EXPECT_EQ(Alphas(typed), c.alphas) << c.text << " at " << c.part;
    }

    LabelStyle shadowed = locale_.default_style;
    shadowed.shadow = true;
    CLabel four(LabelDesc{"", "ABCD", {}, shadowed});
    // With a shadow, each letter has two quads sharing one alpha. Smooth at 0.6 over 4 letters is
    // 2.4 letters, so C gets 0.4 * 255 = 102 on both its quads and D gets 0.
    four.SetVisiblePart(0.6f, true);
    EXPECT_EQ(Alphas(four), (std::vector<unsigned>{255, 255, 255, 255, 102, 102, 0, 0}));
}

TEST_F(Label, BoundRectFollowsTheAlignmentWithoutABox)
{
    struct Case {
        int h, v;
        core::rect2f rect;
    };
    // In the default style "ABC" is 30 wide and 10 high. The alignment decides which corner or
    // centre of that rect sits on the position (100, 50); for example, right/bottom gives 70..100
    // by 40..50.
    const Case cases[] = {
        {align_left, align_top, {100, 50, 130, 60}},
        {align_right, align_bottom, {70, 40, 100, 50}},
        {align_center, align_center, {85, 45, 115, 55}},
    };
    for (const Case& c : cases) {
        LabelStyle style = locale_.default_style;
        style.h_align = c.h;
        style.v_align = c.v;
        CLabel label(LabelDesc{"", "ABC", {}, style}, 100.0f, 50.0f);
        label.UpdateBoundRect();
        EXPECT_EQ(label.GetBoundRect(), c.rect) << c.h << ", " << c.v;
        // The quads lie where the bound rect says.
        EXPECT_FLOAT_EQ(label.GetQuads().vertices[0].x, c.rect.left);
        EXPECT_FLOAT_EQ(label.GetQuads().vertices[0].y, c.rect.top);
    }
    // With a box, the bound rect is the box itself placed at the position, 10 + 200 by 20 + 40,
    // whatever the text's own size.
    CLabel boxed(LabelDesc{"", "ABC", {}, locale_.default_style}, 10.0f, 20.0f, 200.0f, 40.0f);
    boxed.UpdateBoundRect();
    EXPECT_EQ(boxed.GetBoundRect(), core::rect2f(10, 20, 210, 60));
    // The rect has left greater than right, and the bound rect still shows the earlier box
    // afterwards.
    boxed.SetRect(core::rect2f(5, 5, 1, 1), 0.0f);
    boxed.UpdateBoundRect();
    EXPECT_EQ(boxed.GetBoundRect(), core::rect2f(10, 20, 210, 60)) << "an inverted rect changes nothing";
}

TEST_F(Label, HitTestReadsTheGlyphTexels)
{
    locale_.Ink('A');
    CLabel label(LabelDesc{"", "A A", {}, locale_.default_style}, 100.0f, 50.0f);
    struct Case {
        unsigned threshold;
        float x, y;
        bool hit;
    };
    // With threshold 0, any point in the bound rect hits. With 256, no point hits, since that is
    // above any 8-bit alpha. Between those, the texel under the point decides, so blank columns
    // and the space miss.
    const Case cases[] = {
        {0, 115.0f, 55.0f, true},    // inside the bound rect: enough
        {256, 105.0f, 55.0f, false}, // never
        {128, 105.0f, 55.0f, true},  // on the ink of the first A
        {128, 100.5f, 55.0f, false}, // the blank column before the ink
        {128, 115.0f, 55.0f, false}, // the space's glyph has no ink
        {128, 125.0f, 55.0f, true},  // the second A
        {1, 99.0f, 55.0f, false},    // outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(label.HitTest(c.threshold, c.x, c.y), c.hit) << c.threshold << " at " << c.x;

    // A shadow 5 to the right: its ink (x 107..113) is not the label's.
    LabelStyle shadowed = locale_.default_style;
    shadowed.shadow = true;
    shadowed.shadow_offset = core::vector2f(5.0f, 0.0f);
    CLabel with_shadow(LabelDesc{"", "A A", {}, shadowed}, 100.0f, 50.0f);
    const std::pair<float, bool> shadow_cases[] = {
        {105.0f, true},  // the A's own ink
        {109.0f, false}, // the A's blank column over its shadow's ink
        {112.0f, false}, // the space over the shadow's ink
    };
    // Only the glyph quad's own texels count, so the shadow's ink under a blank column or a space
    // does not hit.
    for (const auto& [x, hit] : shadow_cases)
        EXPECT_EQ(with_shadow.HitTest(128, x, 55.0f), hit) << "shadowed, at " << x;
}

TEST_F(Label, TypingRevealsTheLettersAndStops)
{
    auto label = std::make_shared<CLabel>(LabelDesc{"", "ABCDEFGHIJ", {}, locale_.default_style});
    // The arguments are the duration in seconds, smooth fading and detach-when-done. The later
    // test uses (2, true, false) to show smooth fading with the effect kept.
    auto typing = std::make_shared<CLabelTypingEffect>(2.0f, false, true);
    label->AttachEffect(typing);
    typing->Play();
    // One second of two gives 0.5 of the text, so 5 of the 10 letters are opaque.
    label->Update(1.0f);
    EXPECT_FLOAT_EQ(label->GetVisiblePart(), 0.5f);
    EXPECT_EQ(Alphas(*label), (std::vector<unsigned>{255, 255, 255, 255, 255, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(typing->IsPlaying());
    label->Update(1.0f);
    EXPECT_FLOAT_EQ(label->GetVisiblePart(), 1.0f);
    // Elapsed time reaches 2.5, past the 2-second duration, so the effect stops. Because its third
    // argument is true it also detaches, which drops the effect count to zero.
    label->Update(0.5f);
    EXPECT_FALSE(typing->IsPlaying()) << "past its duration it stops";
    EXPECT_EQ(typing->GetTarget(), nullptr) << "and leaves its label";
    EXPECT_EQ(label->GetEffectCount(), 0u);

    // Without detach-when-done, Finish shows the whole text on the next Update but the effect
    // stays attached to the label.
    auto kept = std::make_shared<CLabelTypingEffect>(2.0f, false, false);
    label->AttachEffect(kept);
    kept->Play();
    label->Update(0.1f);
    EXPECT_LT(label->GetVisiblePart(), 1.0f);
    kept->Finish();
    label->Update(0.0f);
    EXPECT_FLOAT_EQ(label->GetVisiblePart(), 1.0f);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_EQ(kept->GetTarget(), label.get());
}

// A label that keeps what its effects report to it.
class WatchedLabel : public CLabel {
public:
    using CLabel::CLabel;
    // Equality lets EXPECT_EQ compare whole vectors of reports.
    struct Report {
        bool was_playing, playing;
        int mask;
        bool operator==(const Report& o) const
        {
            return was_playing == o.was_playing && playing == o.playing && mask == o.mask;
        }
    };
    // The report is recorded first, and then the base handler runs, so the label still reacts to
    // the effect as usual.
    void OnEffectChanged(bool was_playing, bool playing, int mask) override
    {
        reports.push_back({was_playing, playing, mask});
        CLabel::OnEffectChanged(was_playing, playing, mask);
    }
    std::vector<Report> reports;
};

TEST_F(Label, TypingReportsItsStartAndItsEndToTheLabel)
{
    using Report = WatchedLabel::Report;
    auto label = std::make_shared<WatchedLabel>(LabelDesc{"", "ABCDEFGHIJ", {}, locale_.default_style});
    auto typing = std::make_shared<CLabelTypingEffect>(2.0f, true, false);
    label->AttachEffect(typing);
    EXPECT_TRUE(label->reports.empty()) << "attaching reports nothing";
    typing->Play();
    // Play is reported at once, before any Update, as not-playing to playing with mask 255.
    EXPECT_EQ(label->reports, (std::vector<Report>{{false, true, 255}}));
    EXPECT_TRUE(label->IsAnyPlaying());

    // Letters come in over the duration; nothing is reported meanwhile.
    struct Step {
        float dt;
        float part;
        std::size_t shown; // letters fully shown; the next one fades in
    };
    // The part times 10 letters gives the shown count: 0.25 is 2.5, so letters 0 and 1 are opaque
    // and letter 2 fades in. 0.5 is exactly 5, and 0.75 is 7.5.
    const Step steps[] = {{0.5f, 0.25f, 2}, {0.5f, 0.5f, 5}, {0.5f, 0.75f, 7}};
    for (const Step& step : steps) {
        label->Update(step.dt);
        EXPECT_FLOAT_EQ(label->GetVisiblePart(), step.part);
        const std::vector<unsigned> alphas = Alphas(*label);
        for (std::size_t k = 0; k < alphas.size(); ++k) {
            if (k != step.shown) {
                EXPECT_EQ(alphas[k], k < step.shown ? 255u : 0u) << step.part << ", letter " << k;
            }
        }
        // When part * 10 is whole, for example 0.5 to 5, no letter is partly shown, so the edge
        // letter's alpha is left unchecked.
        if (step.part * 10.0f > static_cast<float>(step.shown)) {
            EXPECT_GT(alphas[step.shown], 0u) << "smooth: the letter at the edge fades in";
            EXPECT_LT(alphas[step.shown], 255u);
        }
    }
    EXPECT_EQ(label->reports.size(), 1u);

    // Past the duration: the whole text, and the end is reported.
    label->Update(0.6f);
    EXPECT_EQ(Alphas(*label), std::vector<unsigned>(10, 255u));
    EXPECT_EQ(label->reports, (std::vector<Report>{{false, true, 255}, {true, false, 255}}));
    EXPECT_FALSE(label->IsAnyPlaying());
    EXPECT_EQ(typing->GetTarget(), label.get()) << "kept without detach-when-done";
    typing->Stop();
    EXPECT_EQ(label->reports.size(), 2u) << "stopping a stopped effect reports nothing";

    // Played again it starts over; Finish jumps to the end, reported as a
    // change, and the next frame ends it.
    label->reports.clear();
    typing->Play();
    // Play restarts the elapsed time, so 0.2 of a 2-second duration is 0.1 of the text.
    label->Update(0.2f);
    EXPECT_FLOAT_EQ(label->GetVisiblePart(), 0.1f);
    typing->Finish();
    label->Update(0.0f);
    EXPECT_FLOAT_EQ(label->GetVisiblePart(), 1.0f);
    // Finish is reported as a change while the effect is still playing. The next Update then
    // reports the end.
    EXPECT_EQ(label->reports, (std::vector<Report>{{false, true, 255}, {true, true, 255}, {true, false, 255}}));
}

TEST(LabelTyping, WithoutALabelItOnlyCountsTime)
{
    // The target is not a label, so the effect has no visible part to set. It only accumulates
    // time: after 1.5 plus 1.0 seconds it passes its 2-second duration, stops and detaches itself.
    auto target = std::make_shared<CountingObject>();
    auto typing = std::make_shared<CLabelTypingEffect>(2.0f, false, true);
    target->AttachEffect(typing);
    typing->Play();
    target->Update(1.5f);
    EXPECT_FLOAT_EQ(typing->GetElapsed(), 1.5f);
    EXPECT_TRUE(typing->IsPlaying());
    target->Update(1.0f);
    EXPECT_FALSE(typing->IsPlaying());
    EXPECT_EQ(target->GetEffectCount(), 0u) << "detached at its end";
}

TEST(ScrollEffect, TheTargetComesBackFromTheOppositeSide)
{
    struct Case {
        core::vector2f speed;
        float size;            // width and height of the target
        std::vector<float> dt; // steps
        core::point2f at;      // position after them
    };
    // At 100 per second, 8 seconds reach x 800, the right edge, with no wrap. Another 0.01 gives
    // 801, and going past the edge moves it back by 800 plus the width of 50, to -49. Vertically,
    // -29.5 stays within the 30 height, but -30.5 moves down by 630 to 599.5.
    const Case cases[] = {
        {{100, 0}, 50, {8.0f}, {800, 0}},
        {{100, 0}, 50, {8.0f, 0.01f}, {-49, 0}},
        {{0, -50}, 30, {0.59f}, {0, -29.5f}},
        {{0, -50}, 30, {0.59f, 0.02f}, {0, 599.5f}}, // shifted by 600 + 30
        {{0, 0}, 30, {5.0f}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto target = std::make_shared<CountingObject>();
        // The size sets how far past the rect's edge the target travels before it wraps, as the
        // -49 and 599.5 cases show.
        target->SetBaseSize(c.size, c.size, true);
        auto scroll = std::make_shared<CScrollEffect>(c.speed, core::rect2f(0, 0, 800, 600), false);
        target->AttachEffect(scroll);
        scroll->Play();
        for (float dt : c.dt)
            target->Update(dt);
        EXPECT_NEAR(target->GetPosition().x, c.at.x, 1e-3f) << c.speed.x << ", " << c.speed.y;
        EXPECT_NEAR(target->GetPosition().y, c.at.y, 1e-3f) << c.speed.x << ", " << c.speed.y;
    }
}

} // namespace
} // namespace velmo::test
