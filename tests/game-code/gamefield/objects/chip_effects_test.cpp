// The chips' shrink and bounce, stepped frame by frame on a chip picture:
// the delay, each phase's values, the exact end, and the settings.
#include "../../depots/depots_fixture.h"

#include "scenes/game/gamefield/chip_effects.h"
#include "scenes/game/gamefield/field_object.h"

namespace velmo::test {
namespace {

class ChipEffectsTest : public DepotsFixture {
protected:
    void TearDown() override
    {
        CBounceEffect::GetSettings() = CBounceEffect::Settings{};
        DepotsFixture::TearDown();
    }

    // A 9-wide level, for the rows of the bounce.
    void NineWideLevel()
    {
        CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="56" cell_h="56"/></GameSettings>)", "Common"));
        CreateLevelDepot(Root(R"(<Level><Field width="9" height="9"/></Level>)"));
    }
};

TEST_F(ChipEffectsTest, ScaleWaitsThenRunsToItsEndAndLeaves)
{
    CChipFieldObject chip(1, 0.0f, 0.0f, 0.0f);
    auto effect = std::make_shared<CScaleEffect>(0.5f, 1.0f, 0.0f, -3.0f, true, true);
    ASSERT_GE(chip.AttachEffect(effect), 0);
    EXPECT_TRUE(effect->IsPlaying()) << "plays on attach";
    struct Step {
        float dt;
        float scale;
    };
    // The step in which the delay runs out counts whole.
    const Step steps[] = {{0.3f, 0.0f}, {0.3f, -0.9f}, {0.5f, -2.4f}};
    for (const Step& step : steps) {
        chip.Update(step.dt);
        EXPECT_NEAR(chip.GetScale().width, step.scale, 1e-5f) << step.dt;
        EXPECT_NEAR(chip.GetScale().height, step.scale, 1e-5f) << step.dt;
    }
    chip.Update(0.7f);
    EXPECT_EQ(chip.GetScale(), core::size2f(-3.0f, -3.0f)) << "exactly the end value";
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(chip.GetEffectCount(), 0u) << "detached at its end";

    auto kept = std::make_shared<CScaleEffect>(0.0f, 0.5f, 0.0f, 1.0f, false, false);
    ASSERT_GE(chip.AttachEffect(kept), 0);
    EXPECT_FALSE(kept->IsPlaying()) << "waits to be played";
    kept->Play();
    chip.Update(1.0f);
    EXPECT_EQ(chip.GetScale(), core::size2f(1.0f, 1.0f));
    EXPECT_EQ(chip.GetEffectCount(), 1u) << "stays attached";
    auto copy = std::static_pointer_cast<CScaleEffect>(kept->Clone());
    EXPECT_EQ(copy->elapsed, 0.0f);
    EXPECT_EQ(copy->to, 1.0f);
    EXPECT_FALSE(copy->IsPlaying());
}

TEST_F(ChipEffectsTest, BounceSquashesHopsAndFallsBack)
{
    NineWideLevel();
    // Cell 20 is in row 2; the lowest chip of the step landed in row 5.
    CChipFieldObject chip(1, 100.0f, 200.0f, 0.0f);
    auto bounce = std::make_shared<CBounceEffect>(20, 5);
    EXPECT_NEAR(bounce->start_delay, 0.3f, 1e-6f);
    ASSERT_GE(chip.AttachEffect(bounce), 0);
    EXPECT_TRUE(bounce->IsPlaying());
    struct Step {
        float dt;
        float y;
        float scale_y;
    };
    // Defaults: squash over 1.5 s to -0.8, rise 10 px in 0.5 s, fall in 0.5 s.
    const Step steps[] = {
        {0.3f, 200.0f, 0.0f},   // still waiting
        {0.75f, 200.0f, -0.4f}, // half the squash
        {0.75f, 200.0f, -0.8f}, // the deepest
        {0.25f, 195.0f, -0.4f}, // half way up, half way back to size
        {0.5f, 195.0f, 0.0f},   // half way down
    };
    for (const Step& step : steps) {
        chip.Update(step.dt);
        EXPECT_NEAR(chip.GetPosition().y, step.y, 1e-4f) << step.dt;
        EXPECT_NEAR(chip.GetScale().height, step.scale_y, 1e-5f) << step.dt;
        EXPECT_EQ(chip.GetScale().width, 0.0f);
        EXPECT_EQ(chip.GetPosition().x, 100.0f);
    }
    chip.Update(0.5f);
    EXPECT_EQ(chip.GetPosition(), core::point2f(100.0f, 200.0f)) << "back on its cell";
    EXPECT_EQ(chip.GetScale(), core::size2f(0.0f, 0.0f));
    EXPECT_EQ(chip.GetEffectCount(), 0u);
}

TEST_F(ChipEffectsTest, BounceFinishedEndsAtOnce)
{
    CChipFieldObject chip(1, 0.0f, 50.0f, 0.0f);
    auto bounce = std::make_shared<CBounceEffect>(0, 0);
    ASSERT_GE(chip.AttachEffect(bounce), 0);
    chip.Update(1.8f);
    EXPECT_LT(chip.GetPosition().y, 50.0f);
    bounce->Finish();
    chip.Update(0.0f);
    EXPECT_EQ(chip.GetPosition().y, 50.0f);
    EXPECT_EQ(chip.GetEffectCount(), 0u);
    auto copy = std::static_pointer_cast<CBounceEffect>(bounce->Clone());
    EXPECT_EQ(copy->start_delay, bounce->start_delay);
    EXPECT_EQ(copy->elapsed, 0.0f);
}

TEST_F(ChipEffectsTest, BounceSettingsKeepWhatIsMissing)
{
    CBounceEffect::LoadSettings(Root(R"(<Common><BounceEffect height="20" row_delay="0.25"/></Common>)"));
    const CBounceEffect::Settings& s = CBounceEffect::GetSettings();
    EXPECT_EQ(s.height, 20.0f);
    EXPECT_EQ(s.row_delay, 0.25f);
    EXPECT_EQ(s.time, 0.5f);
    EXPECT_EQ(s.flattening_time, 1.5f);
    EXPECT_EQ(s.flattening_scale, -0.8f);
    // Without a level the chip counts as row 0.
    EXPECT_NEAR(CBounceEffect(30, 2).start_delay, 0.5f, 1e-6f);
}

} // namespace
} // namespace velmo::test
