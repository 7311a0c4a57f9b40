// The progress bar: the linear fill cropped from the left or from the
// bottom, the image chosen among several, the fill speed, the colour stages
// and the crest that rides on the filled end and hides at both ends.
#include "../look_fakes.h"

#include "gui/gui_progress_bar.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "systems/particles.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// The sprite sizes drive every expected number: fill is 200 by 20, tall is 20 by 100, crest is 8
// by 8, and image1 to image4 are 10, 20, 30 and 40 wide.
class ProgressBar : public ::testing::Test {
protected:
    ProgressBar()
    {
        sprites_.Add("fill", 200, 20);
        sprites_.Add("tall", 20, 100);
        sprites_.Add("crest", 8, 8);
        for (int i = 1; i <= 4; ++i)
            sprites_.Add("image" + std::to_string(i), 10 * i, 10);
    }

    // One discrete sprite with no offset makes a linear bar; vertical makes it fill from the
    // bottom.
    static GuiProgressBarDesc Linear(const char* sprite, bool vertical = false)
    {
        GuiProgressBarDesc kind;
        kind.vertical = vertical;
        kind.discretes.push_back({sprite, {}, {}});
        return kind;
    }

    // A bar made from code at (100, 50) showing `value` at once.
    static std::unique_ptr<CGuiProgressBar> Show(const GuiProgressBarDesc& kind, float value, float w = 0.0f,
                                                 float h = 0.0f)
    {
        // With no XML node, the kind is passed in directly at index 0. Width and height 0 leave
        // the bar the size of its fill sprite, as the 200 by 20 rectangle below shows.
        auto bar = std::make_unique<CGuiProgressBar>(&kind, 0u, 100.0f, 50.0f, w, h);
        // false sets the shown value at once, and Update(0) lays out the fill for it.
        bar->SetValue(value, false);
        bar->Update(0.0f);
        return bar;
    }

    CaptureLog log_;
    FakeSprites sprites_;
    FakeLocale locale_;
};

TEST_F(ProgressBar, ALinearBarCropsItsFillFromTheLeft)
{
    const GuiProgressBarDesc kind = Linear("fill");
    struct Case {
        float value;
        float width;
        bool visible;
    };
    // With the range 0 to 100 over 200 pixels, a value v fills 2v pixels: 25 gives 50 and 60 gives
    // 120.
    for (const Case& c : {Case{25.0f, 50.0f, true}, Case{100.0f, 200.0f, true}, Case{60.0f, 120.0f, true}}) {
        auto bar = Show(kind, c.value);
        ASSERT_EQ(bar->GetFillSprites().size(), 1u) << c.value;
        CSprite& fill = *bar->GetFillSprites().front();
        EXPECT_FLOAT_EQ(fill.GetSize().width, c.width) << c.value;
        EXPECT_FLOAT_EQ(fill.GetSize().height, 20.0f);
        // The texture's right edge matches the width, so the picture is cropped rather than
        // squeezed.
        EXPECT_FLOAT_EQ(fill.GetTextureRect().right, c.width) << "the left part of the picture";
        EXPECT_EQ(fill.IsVisible(), c.visible);
        // The rectangle is the whole bar, whatever the value.
        EXPECT_EQ(bar->GetRect(), core::rect2f(100.0f, 50.0f, 300.0f, 70.0f));
    }
    auto bar = Show(kind, 25.0f);
    bar->SetValue(0.0f, false);
    bar->Update(0.0f);
    EXPECT_FALSE(bar->GetFillSprites().front()->IsVisible()) << "nothing filled at the minimum";
}

// A fill ends on a whole pixel, so a bar running down slowly (a level's
// clock) changes the picture only when it has moved a pixel.
TEST_F(ProgressBar, TheFillEndsOnAWholePixel)
{
    // The width is 2v rounded to the nearest pixel. 60.2 gives 120.4 and so 120, and 60.3 gives
    // 120.6 and so 121. 59.76 gives 119.52 and so 120. 0.2 gives 0.4 and so 0, which hides the
    // fill. 0.3 gives 1 and 99.9 gives 200.
    const GuiProgressBarDesc kind = Linear("fill");
    struct Case {
        float value;
        float width;
        bool visible;
    };
    // 200 pixels: half a per cent is one pixel.
    for (const Case& c : {Case{60.2f, 120.0f, true}, Case{60.3f, 121.0f, true}, Case{59.76f, 120.0f, true},
                          Case{0.2f, 0.0f, false}, Case{0.3f, 1.0f, true}, Case{99.9f, 200.0f, true}}) {
        auto bar = Show(kind, c.value);
        CSprite& fill = *bar->GetFillSprites().front();
        EXPECT_EQ(fill.IsVisible(), c.visible) << c.value;
        // A hidden fill's size is not checked.
        if (!c.visible)
            continue;
        EXPECT_FLOAT_EQ(fill.GetSize().width, c.width) << c.value;
        EXPECT_FLOAT_EQ(fill.GetTextureRect().right, c.width) << c.value;
    }
}

TEST_F(ProgressBar, AVerticalBarFillsFromTheBottom)
{
    GuiProgressBarDesc kind = Linear("tall", true);
    // The offset moves the fill down by 5 inside the bar.
    kind.discretes.front().offset = {0.0f, 5.0f};
    auto bar = Show(kind, 30.0f);
    CSprite& fill = *bar->GetFillSprites().front();
    EXPECT_FLOAT_EQ(fill.GetSize().height, 30.0f);
    // 30 per cent of 100 is 30 pixels, so the fill starts 70 below the bar's top plus the offset:
    // 50 + 5 + 70 = 125.
    EXPECT_FLOAT_EQ(fill.GetPosition().y, 50.0f + 5.0f + 70.0f);
    EXPECT_FLOAT_EQ(fill.GetTextureRect().top, 70.0f) << "the bottom 30 per cent of the picture";
    EXPECT_FLOAT_EQ(fill.GetTextureRect().bottom, 100.0f);
    const core::point2f crest = bar->GetCrestPosition();
    // The crest sits at x 100 + 20 / 2 = 110 and at y 125, the top of the fill.
    EXPECT_FLOAT_EQ(crest.x, 110.0f) << "the middle of the top edge";
    EXPECT_FLOAT_EQ(crest.y, 125.0f);
}

TEST_F(ProgressBar, AMultiImageBarSplitsTheRangeIntoEqualSteps)
{
    GuiProgressBarDesc kind;
    // With multiple images, the range is cut into as many steps as there are images: here four
    // steps of 25.
    kind.type = gui_progress_multi_image;
    for (int i = 1; i <= 4; ++i)
        kind.discretes.push_back({"image" + std::to_string(i), {}, {}});
    struct Case {
        float value;
        unsigned image; // 0 none
    };
    // The image index is the number of whole steps reached. 10 gives none, 25 to 49 give 1, 50 to
    // 74.9 give 2, 75 to 99 give 3, and 100 gives 4. Going back to 0 gives none again.
    const Case cases[] = {{10, 0}, {25, 1}, {49, 1}, {50, 2}, {74.9f, 2}, {75, 3}, {99, 3}, {100, 4}, {0, 0}};
    CGuiProgressBar bar(&kind, 0u, 100.0f, 50.0f, 0.0f, 0.0f);
    for (const Case& c : cases) {
        bar.SetValue(c.value, false);
        bar.Update(0.0f);
        EXPECT_EQ(bar.GetImageIndex(), c.image) << c.value;
        if (c.image == 0) {
            EXPECT_TRUE(bar.GetFillSprites().empty() || !bar.GetFillSprites().front()->IsVisible()) << c.value;
            continue;
        }
        // A width of 10 times the index shows that the sprite took that image's size.
        ASSERT_EQ(bar.GetFillSprites().size(), 1u) << "one sprite that changes its picture";
        CSprite& image = *bar.GetFillSprites().front();
        EXPECT_TRUE(image.IsVisible()) << c.value;
        EXPECT_FLOAT_EQ(image.GetSize().width, 10.0f * static_cast<float>(c.image)) << c.value;
    }
}

TEST_F(ProgressBar, AFillSpeedMovesTheShownValueAndLandsOnTheTarget)
{
    GuiProgressBarDesc kind = Linear("fill");
    // 50 units per second.
    kind.fill_speed = 50.0f;
    CGuiProgressBar bar(&kind, 0u, 0.0f, 0.0f, 0.0f, 0.0f);
    // true makes the shown value travel toward 100 over later updates instead of jumping there.
    bar.SetValue(100.0f, true);
    for (int i = 0; i < 5; ++i)
        bar.Update(0.1f);
    // Five updates of 0.1 s at 50 per second move the shown value 25.
    EXPECT_NEAR(bar.GetShownValue(), 25.0f, 1e-4f);
    // Sixteen more updates would add 80 and pass 100; the last step stops exactly on the target.
    for (int i = 0; i < 16; ++i)
        bar.Update(0.1f);
    EXPECT_EQ(bar.GetShownValue(), 100.0f) << "exactly the target";

    bar.SetValue(0.0f, false);
    EXPECT_EQ(bar.GetShownValue(), 0.0f) << "not smooth: at once";
    // From 0, eight updates of 0.1 s reach 40 on the way to 80.
    bar.SetValue(80.0f, true);
    for (int i = 0; i < 8; ++i)
        bar.Update(0.1f);
    ASSERT_NEAR(bar.GetShownValue(), 40.0f, 1e-3f);
    // A target equal to the shown 40 is ignored, so the target stays at 80.
    bar.SetValue(bar.GetShownValue(), true);
    EXPECT_EQ(bar.GetValue(), 80.0f) << "a value equal to the shown one is ignored";

    struct Clamp {
        float value, stored;
    };
    // Values outside 0 to 100 are stored clamped.
    for (const Clamp& c : {Clamp{150.0f, 100.0f}, Clamp{-5.0f, 0.0f}}) {
        bar.SetValue(c.value, false);
        EXPECT_EQ(bar.GetValue(), c.stored);
    }
}

TEST_F(ProgressBar, ColourStagesColourTheFillByPercent)
{
    GuiProgressBarDesc kind = Linear("fill");
    kind.has_colors = true;
    // Two stages by percent: the first colour up to 30 and the second up to 60.
    kind.colors = {{30, 0xFF0000FFu}, {60, 0xFF00FF00u}};
    CGuiProgressBar bar(&kind, 0u, 0.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        float value;
        std::uint32_t color;
    };
    // A value takes the first stage at or above its percent. 10 and 20 take the 30 stage and 45
    // takes the 60 stage; 80 is above every stage and gets the last one. The colour also reaches
    // the fill's quad vertices.
    for (const Case& c : {Case{10, 0xFF0000FFu}, Case{45, 0xFF00FF00u}, Case{80, 0xFF00FF00u}, Case{20, 0xFF0000FFu}}) {
        bar.SetValue(c.value, false);
        bar.Update(0.0f);
        EXPECT_EQ(bar.GetColor(), c.color) << c.value;
        EXPECT_EQ(bar.GetFillSprites().front()->GetQuad().v[0].color, c.color) << c.value;
    }
}

TEST_F(ProgressBar, TheCrestRidesOnTheFilledEndAndHidesAtBothEnds)
{
    GuiProgressBarDesc kind = Linear("fill");
    kind.has_crest = true;
    kind.crest.sprite = "crest";
    // The offset (-4, -4) shifts the crest from the fill end.
    kind.crest.offset = {-4.0f, -4.0f};
    // Size stages by percent: 8 by 8 up to 50, and 16 by 16 up to 100.
    kind.crest.sizes = {{50, {8.0f, 8.0f}}, {100, {16.0f, 16.0f}}};
    CGuiProgressBar bar(&kind, 0u, 100.0f, 50.0f, 0.0f, 0.0f);
    ASSERT_TRUE(bar.GetCrestSprite());
    struct Case {
        float value;
        bool shown;
        float x, size;
    };
    // At 25 the fill ends at 100 + 50 = 150, so with the -4 offset the crest is at 146 and takes
    // the 50-stage size of 8. At 75 the fill ends at 250, giving 246 and size 16. The y is the
    // fill's middle, 50 + 10, minus 4, which is 56. At 0 and at 100 the crest hides.
    for (const Case& c : {Case{0, false, 0, 0}, Case{25, true, 146, 8}, Case{75, true, 246, 16},
                          Case{100, false, 0, 0}}) {
        bar.SetValue(c.value, false);
        bar.Update(0.0f);
        CSprite& crest = *bar.GetCrestSprite();
        EXPECT_EQ(crest.IsVisible(), c.shown) << c.value;
        if (!c.shown)
            continue;
        EXPECT_FLOAT_EQ(crest.GetPosition().x, c.x) << "the right edge of the fill plus the offset";
        EXPECT_FLOAT_EQ(crest.GetPosition().y, 56.0f) << "the middle of the fill plus the offset";
        EXPECT_FLOAT_EQ(crest.GetSize().width, c.size) << "the first size stage at or above the percent";
    }
}

// Emitter crests of any name that draw nothing.
class EmptyParticles final : public IParticles {
public:
    EmptyParticles() { engine_particles = core::static_interface<IParticles>(this); }
    ~EmptyParticles() override { engine_particles = {}; }
    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        names.push_back(name);
        return std::make_shared<CMagicEmitter>(std::unique_ptr<IMagicEmitter>(), name, x, y, play);
    }
    // The string overload goes through the char pointer overload, so each call records its name
    // once.
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) override
    {
        return CreateEmitter(name.c_str(), x, y, play);
    }
    std::vector<std::string> names;
};

TEST_F(ProgressBar, AnEmitterCrestFollowsTheEndTooAndHidesAtBothEnds)
{
    EmptyParticles particles;
    GuiProgressBarDesc kind = Linear("fill");
    kind.has_crest = true;
    kind.crest.sprite = "sparks";
    kind.crest.is_emitter = true;
    // The crest emitter is created while the bar is built, named after the kind's sprite, and
    // stays hidden until an update.
    CGuiProgressBar bar(&kind, 0u, 100.0f, 50.0f, 0.0f, 0.0f);
    ASSERT_TRUE(bar.GetCrestEmitter());
    EXPECT_EQ(particles.names, std::vector<std::string>{"sparks"});
    EXPECT_FALSE(bar.GetCrestEmitter()->IsVisible());
    // The emitter sits at the fill end, 100 + 2 * value. It shows at 50 and at 10, and hides at
    // 100.
    for (const float value : {50.0f, 100.0f, 10.0f}) {
        bar.SetValue(value, false);
        bar.Update(0.0f);
        EXPECT_EQ(bar.GetCrestEmitter()->IsVisible(), value != 100.0f) << value;
        if (value != 100.0f) {
            EXPECT_FLOAT_EQ(bar.GetCrestEmitter()->GetPosition().x, 100.0f + 2.0f * value) << value;
        }
    }
    // After the bar moves to x 0, the last value of 10 puts the emitter at 0 + 20.
    bar.Move(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(bar.GetCrestEmitter()->GetPosition().x, 20.0f) << "moved with the bar";
}

TEST_F(ProgressBar, AnEmptyRangeFreezesAndHidesTheBar)
{
    Journal journal;
    CRecordingGraphics graphics(journal);
    // The recording graphics keeps one quad colour per drawn fill. The global is cleared at the
    // end because it points at a local.
    kernel_graphics = core::static_interface<IGraphics>(&graphics);
    const GuiProgressBarDesc kind = Linear("fill");
    auto bar = Show(kind, 50.0f);
    bar->Render();
    EXPECT_EQ(graphics.quad_colors.size(), 1u);
    // A range of 10 to 5 raises the maximum to 10, and the value clamps to 10. With the range
    // empty, Render draws nothing.
    bar->SetRange(10.0f, 5.0f);
    bar->Update(0.0f);
    EXPECT_EQ(bar->GetMax(), 10.0f) << "the maximum is raised to the minimum";
    EXPECT_EQ(bar->GetValue(), 10.0f);
    bar->Render();
    EXPECT_EQ(graphics.quad_colors.size(), 1u) << "nothing drawn";
    // Range 0 to 20 with value 10 is half of the 200 pixels.
    bar->SetRange(0.0f, 20.0f);
    bar->Update(0.0f);
    EXPECT_FLOAT_EQ(bar->GetFillSprites().front()->GetSize().width, 100.0f);
    kernel_graphics = {};
}

TEST_F(ProgressBar, BuiltFromXmlWithAKindOrItsOwnLook)
{
    FakeGuiCache gui;
    gui.progress_bars["green"] = Linear("fill");
    CXmlFile document("<D><Control type='PROGRESSBAR' id='a' kind='green' left='10' width='100'/>"
                      "<Control type='PROGRESSBAR' id='b' vertical='1'><Discretes><Discrete sprite='tall'/>"
                      "</Discretes></Control></D>",
                      true);
    // Kind green with the control's own width of 100: 50 per cent fills 50 pixels from left 10.
    CGuiProgressBar a(document.SelectNode("/D/Control[@id='a']"), nullptr);
    a.SetValue(50.0f, false);
    a.Update(0.0f);
    EXPECT_FLOAT_EQ(a.GetFillSprites().front()->GetSize().width, 50.0f) << "the control's own width";
    EXPECT_FLOAT_EQ(a.GetFillSprites().front()->GetPosition().x, 10.0f);

    // Without a kind, the control's own Discretes and vertical flag build it, and the 100-tall
    // picture fills 50 at half.
    CGuiProgressBar b(document.SelectNode("/D/Control[@id='b']"), nullptr);
    b.SetValue(50.0f, false);
    b.Update(0.0f);
    EXPECT_FLOAT_EQ(b.GetFillSprites().front()->GetSize().height, 50.0f) << "its own vertical look";
    // Contains is false even at a point inside its 20 by 100 area.
    EXPECT_FALSE(b.Contains(5.0f, 60.0f)) << "a progress bar never takes the mouse";

    // A null kind logs a warning and leaves the bar with no fill sprites; Update on it still
    // returns true.
    CGuiProgressBar none(nullptr, 0u, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(log_.Contains("Progress bar '': kind not set. Control ignored."));
    none.SetValue(50.0f, false);
    EXPECT_TRUE(none.Update(0.0f));
    EXPECT_TRUE(none.GetFillSprites().empty());
}

} // namespace
} // namespace velmo::test
