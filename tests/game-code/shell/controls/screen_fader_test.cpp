// The screen fader: its alpha steps towards the bound of a fade with the
// remainder carried from step to step, it opens for any alpha but 0 and
// closes at 0, and it draws one dark quad over the whole world.
#include "controls/screen_fader.h"

#include "core/handles.h"
#include "objects/xml.h"
#include "recording_graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using velmo::AWidget;

class Fader : public ::testing::Test {
protected:
    void SetUp() override { velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_); }
    void TearDown() override { velmo::kernel_graphics = {}; }

    // The alphas after each of `steps` updates of dt seconds.
    static std::vector<int> Steps(CScreenFader& fader, int steps, float dt)
    {
        std::vector<int> alphas;
        for (int i = 0; i < steps; ++i) {
            fader.Update(dt);
            alphas.push_back(fader.GetAlpha());
        }
        return alphas;
    }

    velmo::test::CRecordingGraphics graphics_;
};

TEST_F(Fader, IsMadeClosedOverTheWholeWorld)
{
    CScreenFader fader(100, 255, 250);
    EXPECT_EQ(fader.GetOpenState(), AWidget::CLOSED);
    EXPECT_EQ(fader.GetOrder(), 100);
    EXPECT_EQ(fader.GetAlpha(), 255);
    EXPECT_FALSE(fader.IsFading());
    EXPECT_TRUE(fader.IsOwnModal());
    EXPECT_EQ(fader.GetWidth(), 1024.0f);
    EXPECT_EQ(fader.GetHeight(), 768.0f);
}

TEST_F(Fader, FadeInAtSixtyStepsASecondCarriesTheRemainder)
{
    CScreenFader fader(100, 255, 250);
    fader.FadeIn(255, 0);
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED);
    const std::vector<int> alphas = Steps(fader, 62, 1.0f / 60.0f);
    int previous = 255;
    for (std::size_t i = 0; i + 1 < alphas.size(); ++i) {
        const int fall = previous - alphas[i];
        EXPECT_TRUE(fall == 4 || fall == 5) << "step " << i + 1 << " fell by " << fall;
        previous = alphas[i];
    }
    EXPECT_GT(alphas[60], 0) << "not yet at the 61st step";
    EXPECT_EQ(alphas[61], 0) << "at the 62nd step";
    EXPECT_FALSE(fader.IsFading());
    EXPECT_EQ(fader.GetOpenState(), AWidget::CLOSED);
}

TEST_F(Fader, FadeOutOpensAClosedFaderAndKeepsItOpenWhileRising)
{
    CScreenFader fader(1, 0, 150);
    fader.FadeOut(0, 255);
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(fader.GetState(), CScreenFader::RISING);
    const std::vector<int> alphas = Steps(fader, 200, 1.0f / 60.0f);
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(alphas.back(), 255);
    EXPECT_FALSE(fader.IsFading());
}

struct FadeToCase {
    int from;
    int to;
    int state;
};

TEST_F(Fader, FadeToChoosesTheWayOrDoesNothing)
{
    for (const FadeToCase& c : {FadeToCase{0, 135, CScreenFader::RISING}, FadeToCase{135, 0, CScreenFader::FALLING},
                                FadeToCase{255, 255, CScreenFader::IDLE}, FadeToCase{0, 0, CScreenFader::IDLE}}) {
        CScreenFader fader(1, c.from, 150);
        fader.FadeTo(c.to);
        EXPECT_EQ(fader.GetState(), c.state) << c.from << " -> " << c.to;
        EXPECT_EQ(fader.GetOpenState(), c.state == CScreenFader::IDLE ? AWidget::CLOSED : AWidget::OPENED)
            << "fading to the current alpha does not even open it";
        Steps(fader, 120, 1.0f / 60.0f);
        EXPECT_EQ(fader.GetAlpha(), c.to);
    }
}

TEST_F(Fader, ASpeedOfZeroNeverMoves)
{
    CScreenFader fader(100, 255, 0);
    fader.FadeIn(200, 0);
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED);
    Steps(fader, 100, 0.1f);
    EXPECT_EQ(fader.GetAlpha(), 200);
    EXPECT_TRUE(fader.IsFading());
}

TEST_F(Fader, OneLongStepLandsOnTheBound)
{
    CScreenFader fader(100, 255, 250);
    fader.FadeOut(10, 200);
    EXPECT_EQ(Steps(fader, 1, 5.0f), std::vector<int>{200});
    EXPECT_FALSE(fader.IsFading());
    fader.FadeIn(200, 30);
    EXPECT_EQ(Steps(fader, 1, 5.0f), std::vector<int>{30});
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED) << "only alpha 0 closes it";
}

TEST_F(Fader, ABoundOnTheWrongSideEndsAtTheFirstStep)
{
    CScreenFader fader(100, 0, 60);
    fader.FadeIn(100, 180); // falling from 100 lands at once on the bound 180
    EXPECT_EQ(Steps(fader, 1, 1.0f / 60.0f), std::vector<int>{180});
    EXPECT_FALSE(fader.IsFading());
}

TEST_F(Fader, SetAlphaZeroClosesAtOnceAndTheFadeWaitsForTheNextOpening)
{
    CScreenFader fader(100, 255, 250);
    fader.FadeIn(255, 0);
    Steps(fader, 10, 1.0f / 60.0f);
    const int reached = fader.GetAlpha();
    fader.SetAlpha(0);
    EXPECT_EQ(fader.GetOpenState(), AWidget::CLOSED);
    EXPECT_TRUE(fader.IsFading());
    Steps(fader, 10, 1.0f / 60.0f);
    EXPECT_EQ(fader.GetAlpha(), 0) << "a closed fader is not updated";
    fader.SetAlpha(reached);
    EXPECT_EQ(fader.GetOpenState(), AWidget::OPENED);
    Steps(fader, 1, 1.0f / 60.0f);
    EXPECT_LT(fader.GetAlpha(), reached) << "the fade goes on from the new alpha";
}

TEST_F(Fader, DrawsOneDarkQuadWithItsAlpha)
{
    CScreenFader fader(100, 255, 0);
    fader.Render();
    EXPECT_TRUE(graphics_.quad_colors.empty()) << "a closed fader draws nothing";
    fader.SetAlpha(135);
    fader.Render();
    ASSERT_EQ(graphics_.quad_colors.size(), 1u);
    EXPECT_EQ(graphics_.quad_colors[0] >> 24, 135u);
    EXPECT_EQ(graphics_.quad_colors[0] & 0xFFFFFFu, 0x010101u);
}

TEST_F(Fader, ALayoutFaderTakesItsAlphaFromFade)
{
    const velmo::CXmlFile document("<Control id='dim' order='7' left='40' top='50' fade='0.5'/>", true);
    CScreenFader fader(document.SelectNode("/Control"));
    EXPECT_EQ(fader.GetId(), "dim");
    EXPECT_EQ(fader.GetOrder(), 7);
    EXPECT_EQ(fader.GetAlpha(), 127);
    EXPECT_EQ(fader.GetLeft(), 0.0f);
    EXPECT_EQ(fader.GetTop(), 0.0f);
    EXPECT_EQ(fader.GetSpeed(), 0.0f);
    fader.FadeIn(127, 0);
    Steps(fader, 10, 1.0f);
    EXPECT_EQ(fader.GetAlpha(), 127) << "speed 0: SetAlpha alone moves it";
}

// A fader told so lets the input through only while it clears: the screen
// behind shows again and takes clicks; rising, standing dimmed or left
// alone it holds the input, and one held back holds it while clearing.
TEST_F(Fader, AClearingFaderLetsTheInputThroughWhenToldSo)
{
    for (const bool through : {true, false}) {
        SCOPED_TRACE(through);
        CScreenFader fader(100, 0, 250);
        fader.SetInputThroughWhileClearing(through);
        const auto holds = [&fader] { return fader.IsOwnModal() && fader.Contains(500.0f, 400.0f); };
        fader.FadeOut(0, 255);
        EXPECT_TRUE(holds()) << "going dark";
        Steps(fader, 70, 1.0f / 60.0f);
        EXPECT_TRUE(holds()) << "dark";
        fader.FadeIn(255, 0);
        EXPECT_EQ(holds(), !through) << "clearing";
        Steps(fader, 30, 1.0f / 60.0f);
        EXPECT_EQ(holds(), !through) << "half clear";
        EXPECT_EQ(fader.LetsInputThrough(), through);
        Steps(fader, 40, 1.0f / 60.0f);
        EXPECT_EQ(fader.GetOpenState(), AWidget::CLOSED);
        // Clearing only part of the way, it holds the input again once it
        // stands.
        fader.FadeOut(0, 200);
        Steps(fader, 70, 1.0f / 60.0f);
        fader.FadeTo(135);
        EXPECT_EQ(holds(), !through);
        Steps(fader, 70, 1.0f / 60.0f);
        EXPECT_EQ(fader.GetAlpha(), 135);
        EXPECT_TRUE(holds()) << "standing dimmed";
    }
}

// Every fader starts letting the input through while it clears, so that in
// every scene a click on what shows again after a dialog closes behind a
// fade is not lost; its owner may hold it back.
TEST_F(Fader, EveryFaderLetsTheInputThroughWhileItClearsUnlessHeldBack)
{
    CScreenFader untold(100, 255, 250);
    untold.SetAlpha(255);
    EXPECT_TRUE(untold.IsOwnModal()) << "standing black it holds the input";
    untold.FadeIn(255, 0);
    EXPECT_TRUE(untold.LetsInputThrough());
    EXPECT_FALSE(untold.IsOwnModal());
    EXPECT_FALSE(untold.Contains(500.0f, 400.0f));

    CScreenFader held(100, 255, 250);
    held.SetInputThroughWhileClearing(false);
    held.FadeIn(255, 0);
    EXPECT_FALSE(held.LetsInputThrough());
    EXPECT_TRUE(held.IsOwnModal());
}

// A widget that plays an opening of its own when opened.
class Animated : public AWidget {
public:
    Animated() : AWidget(velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES, CLOSED) {}

protected:
    bool DoOpening() override { return true; }
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

// What shows again as a fader clears opens at once while the fader still
// covers the screen wholly (its opening would play unseen, taking no input);
// once the screen shows through, with its opening.
TEST_F(Fader, WhatShowsAgainOpensAtOnceUnderTheWholeBlack)
{
    struct Case {
        const char* what;
        int alpha;
        bool fade_in;
        int steps;
        int expected;
    };
    const Case cases[] = {
        {"standing black", 255, false, 0, AWidget::OPENED},
        {"black, its fade back just begun", 255, true, 0, AWidget::OPENED},
        {"clearing, half way", 255, true, 30, AWidget::OPENING},
        {"a dim fader", 135, false, 0, AWidget::OPENING},
        {"a clear fader", 0, false, 0, AWidget::OPENING},
    };
    for (const Case& c : cases) {
        CScreenFader fader(100, 0, 250);
        fader.SetAlpha(c.alpha);
        if (c.fade_in)
            fader.FadeIn(c.alpha, 0);
        Steps(fader, c.steps, 1.0f / 60.0f);
        Animated widget;
        fader.Reveal(widget);
        EXPECT_EQ(widget.GetOpenState(), c.expected) << c.what;
    }
}

} // namespace
