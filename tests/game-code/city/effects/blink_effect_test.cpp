// The hint's blink: invisible at the start of a period, opaque at its middle,
// invisible again at its end, over and over; a period of 0 stays opaque.
#include "scenes/city/blink_effect.h"

#include "objects/sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<velmo::CSprite> MakeTarget()
{
    return std::make_unique<velmo::CSprite>(velmo::core::dynamic_interface<velmo::ITexture>(),
                                            velmo::core::rect2f(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.0f, 10.0f, 10.0f);
}

struct BlinkCase {
    float period;
    std::vector<float> steps;
    std::vector<float> transparencies;
};

TEST(BlinkEffect, TransparencyOverThePeriod)
{
    const std::vector<BlinkCase> cases = {
        {2.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 1.0f}},
        // Past the end of a period the next one begins.
        {2.0f, {1.5f, 1.0f}, {0.5f, 0.5f}},
        // A frame longer than two periods still lands inside one.
        {1.0f, {2.25f}, {0.5f}},
        {0.0f, {0.0f, 0.3f, 7.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const BlinkCase& c : cases) {
        auto target = MakeTarget();
        target->SetTransparency(1.0f);
        auto effect = std::make_shared<CBlinkEffect>(c.period);
        target->AttachEffect(effect);
        effect->Play();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            target->Update(c.steps[i]);
            EXPECT_NEAR(target->GetTransparency(), c.transparencies[i], 1e-5f)
                << "period " << c.period << " step " << i;
        }
        EXPECT_TRUE(effect->IsPlaying()) << "a blink never ends by itself";
        EXPECT_EQ(target->GetEffectCount(), 1u);
    }
}

TEST(BlinkEffect, PlayingAgainStartsInvisible)
{
    auto target = MakeTarget();
    auto effect = std::make_shared<CBlinkEffect>(2.0f);
    target->AttachEffect(effect);
    effect->Play();
    target->Update(1.0f);
    ASSERT_NEAR(target->GetTransparency(), 0.0f, 1e-5f);
    effect->Rewind();
    target->Update(0.25f);
    EXPECT_NEAR(target->GetTransparency(), 0.75f, 1e-5f) << "the time starts again from 0";
}

TEST(BlinkEffect, IsNotCopiedWithItsLabel)
{
    CBlinkEffect effect(1.0f);
    EXPECT_EQ(effect.Clone(), nullptr);
}

} // namespace
