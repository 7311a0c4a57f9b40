// The highlight's fade: in towards opaque, out towards invisible, always at
// the rate of a full fade in its duration and continuing from where the
// previous fade left the highlight; it leaves its target at the end.
#include "scenes/city/mouse_in_out_effect.h"

#include "objects/sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct MathCase {
    float elapsed;
    float duration;
    bool in;
    float transparency;
};

TEST(MouseInOutEffect, TheFadeIsLinearInTheElapsedTime)
{
    const std::vector<MathCase> cases = {
        {0.0f, 2.0f, true, 1.0f},   {0.5f, 2.0f, true, 0.75f}, {2.0f, 2.0f, true, 0.0f},
        {0.0f, 2.0f, false, 0.0f},  {0.5f, 2.0f, false, 0.25f}, {2.0f, 2.0f, false, 1.0f},
        {0.3f, 0.0f, true, 0.0f},   {0.3f, 0.0f, false, 1.0f},  // no duration: at the end
        {0.3f, -1.0f, true, 0.0f},  {0.3f, -1.0f, false, 1.0f},
    };
    for (const MathCase& c : cases)
        EXPECT_FLOAT_EQ(CMouseInOutEffect::Transparency(c.elapsed, c.duration, c.in), c.transparency)
            << "elapsed " << c.elapsed << " of " << c.duration << (c.in ? " in" : " out");
}

struct FadeCase {
    float start;
    bool in;
    float duration;
    std::vector<float> steps;
    std::vector<float> transparencies;
};

TEST(MouseInOutEffect, ContinuesFromItsStartAndLeavesAtTheEnd)
{
    const std::vector<FadeCase> cases = {
        {1.0f, true, 1.0f, {0.25f, 0.25f, 0.5f}, {0.75f, 0.5f, 0.0f}},
        {0.0f, false, 1.0f, {0.5f, 0.5f}, {0.5f, 1.0f}},
        // Half faded in when the mouse leaves: half the time back out.
        {0.5f, false, 2.0f, {0.5f, 0.5f}, {0.75f, 1.0f}},
        {0.4f, true, 1.0f, {0.2f, 0.3f}, {0.2f, 0.0f}},
        // One long step lands on the end, not beyond it.
        {1.0f, true, 0.5f, {3.0f}, {0.0f}},
        {0.0f, false, 0.5f, {3.0f}, {1.0f}},
        // No time: at the end as soon as it is attached.
        {1.0f, true, 0.0f, {0.01f}, {0.0f}},
    };
    for (const FadeCase& c : cases) {
        velmo::CSprite highlight(velmo::core::dynamic_interface<velmo::ITexture>(),
                                 velmo::core::rect2f(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f, 10.0f, 10.0f);
        highlight.SetTransparency(c.start);
        auto effect = std::make_shared<CMouseInOutEffect>(c.duration, c.start, c.in);
        highlight.AttachEffect(effect);
        EXPECT_EQ(effect->IsPlaying(), c.duration > 0.0f) << "it plays once attached; without time it is done";
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            highlight.Update(c.steps[i]);
            EXPECT_NEAR(highlight.GetTransparency(), c.transparencies[i], 1e-5f)
                << "start " << c.start << (c.in ? " in" : " out") << " step " << i;
        }
        EXPECT_FALSE(effect->IsPlaying());
        EXPECT_EQ(highlight.GetEffectCount(), 0u) << "it leaves its target at the end";
        EXPECT_EQ(effect->GetTarget(), nullptr);
    }
}

TEST(MouseInOutEffect, ACloneKeepsTheSettingsAndStartsDetached)
{
    CMouseInOutEffect effect(2.0f, 0.25f, false);
    auto clone = effect.Clone();
    EXPECT_EQ(clone->GetTarget(), nullptr);
    EXPECT_FALSE(clone->IsPlaying());
    velmo::CSprite highlight(velmo::core::dynamic_interface<velmo::ITexture>(),
                             velmo::core::rect2f(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f, 10.0f, 10.0f);
    highlight.AttachEffect(clone);
    highlight.Update(0.5f);
    EXPECT_FLOAT_EQ(highlight.GetTransparency(), 0.5f) << "from 0.25 out over 2 s";
}

} // namespace
