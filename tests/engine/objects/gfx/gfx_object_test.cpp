// The drawable object base: the size rule, the setters with and without an
// effect keeper, the three effect slots, moving effects between objects,
// copies with their effects, and the post operations.
#include "../object_fakes.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

TEST(SizeRule, ScaleFactorsAndRatiosMapBothWays)
{
    struct Case {
        float scale;
        float multiplier;
    };
    // Worked mapping: scale s gives s + 1 for s >= 0 and 1 / (1 - s) below zero. So -3 gives 0.25,
    // and back, 1 - 1 / 0.25 = -3. A ratio of 1.5 gives 0.5.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 2.0f}, {-1.0f, 0.5f}, {3.0f, 4.0f}, {-3.0f, 0.25f}, {0.5f, 1.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ScaleMultiplier(c.scale), c.multiplier) << c.scale;
        EXPECT_FLOAT_EQ(ScaleFromRatio(c.multiplier), c.scale) << c.multiplier;
    }
}

TEST(SizeRule, ScaleGivesTheSizeOfEveryAxisWithABaseSize)
{
    struct Case {
        float scale;
        float width;
        float height;
    };
    // With base 100 x 50: scale 1 doubles it, scale -1 halves it, scale 0 leaves it as is.
    const Case cases[] = {{1.0f, 200.0f, 100.0f}, {-1.0f, 50.0f, 25.0f}, {0.0f, 100.0f, 50.0f}};
    for (const Case& c : cases) {
        CountingObject plain;
        plain.SetBaseSize(100.0f, 50.0f, true);
        plain.SetScale(c.scale, c.scale);
        EXPECT_FLOAT_EQ(plain.GetSize().width, c.width) << c.scale;
        EXPECT_FLOAT_EQ(plain.GetSize().height, c.height) << c.scale;

        // The same with an effect keeper (a post-effecter-less effect slot).
        CountingObject kept;
        kept.SetBaseSize(100.0f, 50.0f, true);
        // An attached but unstarted effect creates the keeper. Sizes must come out the same, and
        // the keeper mirrors the width.
        ASSERT_EQ(kept.AttachEffect(std::make_shared<AddingEffect>()), 0);
        kept.SetScale(c.scale, c.scale);
        EXPECT_FLOAT_EQ(kept.GetSize().width, c.width) << c.scale;
        EXPECT_FLOAT_EQ(kept.GetSize().height, c.height) << c.scale;
        EXPECT_FLOAT_EQ(kept.GetEffectValues()->width, c.width);
    }
}

TEST(SizeRule, OnlyAScaleAddAboveZeroSizesByTheWholeScale)
{
    // Base size 100 x 50 at base scale 1 (factor 2) under an effect that adds
    // to the scale: a positive add sizes the object by base + add, any other
    // add leaves it the size of the base scale.
    struct Case {
        float add;
        float scale;
        float width;
    };
    // Scale 1 plus add 1 reads 2, factor 3, width 300. Add 0.5 reads 1.5 and width 250. Adds of -1
    // and -3 change the reported scale, to 0 and -2, but the width stays 200, the size of base
    // scale 1.
    const Case cases[] = {{1.0f, 2.0f, 300.0f}, {0.5f, 1.5f, 250.0f}, {-1.0f, 0.0f, 200.0f}, {-3.0f, -2.0f, 200.0f}};
    for (const Case& c : cases) {
        CountingObject object;
        object.SetBaseSize(100.0f, 50.0f, true);
        auto effect = std::make_shared<AddingEffect>(0.0f, 0.0f, c.add);
        ASSERT_EQ(object.AttachEffect(effect), 0);
        effect->Play();
        object.SetScale(1.0f, 1.0f);
        EXPECT_FLOAT_EQ(object.GetScale().width, c.scale) << c.add;
        EXPECT_FLOAT_EQ(object.GetSize().width, c.width) << c.add;
        EXPECT_FLOAT_EQ(object.GetSize().height, c.width / 2.0f) << c.add;
    }
}

TEST(SizeRule, SetSizeDerivesTheScaleAndClampsToAHundredth)
{
    CountingObject object;
    object.SetBaseSize(100.0f, 100.0f, true);
    // Size 0 is clamped to 0.01. Ratio 0.01 / 100 = 0.0001, so the scale is 1 - 1 / 0.0001 =
    // -9999, and the scale hook runs once.
    object.SetSize(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(object.GetSize().width, 0.01f);
    EXPECT_NEAR(object.GetScale().width, -9999.0f, 0.5f);
    EXPECT_EQ(object.scale_calls, 1);

    // Ratio 3 gives scale 2, and ratio 0.5 gives scale -1.
    object.SetSize(300.0f, 50.0f);
    EXPECT_FLOAT_EQ(object.GetScale().width, 2.0f);
    EXPECT_FLOAT_EQ(object.GetScale().height, -1.0f);
    // The relative form adds to the current 300 x 50, giving 400 x 100.
    object.SetSize(100.0f, 50.0f, true);
    EXPECT_FLOAT_EQ(object.GetSize().width, 400.0f);
    EXPECT_FLOAT_EQ(object.GetSize().height, 100.0f);
}

TEST(SizeRule, AnObjectWithoutBaseSizeKeepsSizeZero)
{
    CountingObject object;
    object.SetScale(3.0f, 3.0f);
    EXPECT_EQ(object.GetSize(), core::size2f());
    const int scale_calls = object.scale_calls;
    object.SetSize(10.0f, 10.0f);
    EXPECT_EQ(object.GetSize(), core::size2f());
    // Without a base size, SetSize changes nothing and never reaches the scale hook.
    EXPECT_EQ(object.scale_calls, scale_calls) << "no hook without a base size";
}

TEST(GfxObject, SettersCallTheirHooksOnlyForChanges)
{
    // Starts at (1, 2) and visible.
    CountingObject object(1.0f, 2.0f);
    // Already visible, so no change and no hook.
    object.SetVisible(true);
    EXPECT_EQ(object.visible_calls, 0);
    object.SetVisible(false);
    EXPECT_EQ(object.visible_calls, 1);
    object.Render();
    EXPECT_EQ(object.render_calls, 0) << "hidden objects are not drawn";
    object.SetVisible(true);
    object.Render();
    EXPECT_EQ(object.render_calls, 1);

    // Relative: (1, 2) + (3, 4) = (4, 6).
    object.Move(3.0f, 4.0f, true);
    EXPECT_EQ(object.GetPosition(), core::point2f(4.0f, 6.0f));
    object.Offset(1.0f, 1.0f, true);
    EXPECT_EQ(object.GetPosition(), core::point2f(5.0f, 7.0f));
    EXPECT_EQ(object.move_calls, 1);
    EXPECT_EQ(object.offset_calls, 1);

    for (float t : {1.5f, -0.5f}) {
        // Values outside 0 to 1 are kept as given, not clamped.
        object.SetTransparency(t);
        EXPECT_FLOAT_EQ(object.GetTransparency(), t) << "stored unclamped";
    }
    object.SetRotation(30.0f);
    // The relative form adds 15 to 30.
    object.SetRotation(15.0f, true);
    EXPECT_FLOAT_EQ(object.GetRotation(), 45.0f);
}

TEST(GfxObject, EffectAddsOnTopOfTheBaseValue)
{
    CountingObject object;
    // Adds 10 to x, 0.25 to transparency, 1 to scale and 90 to rotation, as the checks below show.
    auto effect = std::make_shared<AddingEffect>(10.0f, 0.25f, 1.0f, 90.0f);
    ASSERT_EQ(object.AttachEffect(effect), 0);
    effect->Play();
    EXPECT_FLOAT_EQ(object.GetPosition().x, 10.0f) << "a started effect shows at once";
    object.Move(5.0f, 0.0f);
    EXPECT_FLOAT_EQ(object.GetPosition().x, 15.0f);
    EXPECT_FLOAT_EQ(object.GetEffectValues()->base_x, 5.0f);
    object.SetTransparency(0.5f);
    EXPECT_FLOAT_EQ(object.GetTransparency(), 0.75f);
    object.SetRotation(10.0f);
    EXPECT_FLOAT_EQ(object.GetRotation(), 100.0f);
    EXPECT_TRUE(object.IsAnyPlaying());
    EXPECT_TRUE(object.IsEffectPlaying(0));

    effect->SetPaused(true);
    // A paused effect still runs, but with dt 0. It keeps its contribution and no longer counts as
    // playing in its slot.
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(effect->last_dt, 0.0f) << "a paused effect runs with time stopped";
    EXPECT_FLOAT_EQ(object.GetPosition().x, 15.0f) << "and keeps its contribution";
    EXPECT_FALSE(object.IsEffectPlaying(0));

    // Stop removes the effect's additions, leaving the base values.
    effect->Stop();
    EXPECT_FLOAT_EQ(object.GetPosition().x, 5.0f) << "a stopped effect's contribution vanishes";
    EXPECT_FLOAT_EQ(object.GetTransparency(), 0.5f);
    EXPECT_FALSE(object.IsAnyPlaying());
}

TEST(GfxObject, ThreeSlotsAndAFourthIsRefused)
{
    CountingObject object;
    std::vector<std::shared_ptr<AddingEffect>> effects;
    for (int i = 0; i < 4; ++i)
        effects.push_back(std::make_shared<AddingEffect>());
    EXPECT_EQ(object.AttachEffect(effects[0]), 0);
    EXPECT_EQ(object.AttachEffect(effects[1]), 1);
    EXPECT_EQ(object.AttachEffect(effects[2]), 2);
    // The refused effect gets no target.
    EXPECT_EQ(object.AttachEffect(effects[3]), -1);
    EXPECT_EQ(effects[3]->GetTarget(), nullptr);
    EXPECT_EQ(object.AttachEffect(nullptr), -1);

    // Detaching clears the effect's target and slot, and frees the slot for the next attach.
    object.DetachEffect(1ul);
    EXPECT_EQ(effects[1]->GetTarget(), nullptr);
    EXPECT_EQ(effects[1]->GetSlot(), AEffect::no_slot);
    EXPECT_EQ(object.AttachEffect(effects[3]), 1);
    EXPECT_EQ(object.GetEffectCount(), 3u);

    // An index past the slots and an effect attached elsewhere are both ignored.
    object.DetachEffect(7ul); // ignored
    object.DetachEffect(effects[1]); // not attached here: ignored
    EXPECT_EQ(object.GetEffectCount(), 3u);
    object.DetachAllEffects(true);
    EXPECT_EQ(object.GetEffectCount(), 0u);
    // With no effects left, the keeper of effect values is freed.
    EXPECT_EQ(object.GetEffectValues(), nullptr) << "the keeper is freed";
}

TEST(GfxObject, AttachingAnAttachedEffectMovesIt)
{
    CountingObject first, second;
    auto effect = std::make_shared<AddingEffect>(7.0f);
    ASSERT_EQ(first.AttachEffect(effect), 0);
    effect->Play();
    EXPECT_FLOAT_EQ(first.GetPosition().x, 7.0f);
    // Attaching to a second object detaches it from the first, removes its contribution there,
    // stops it, and gives it slot 0 on the new object.
    ASSERT_EQ(second.AttachEffect(effect), 0);
    EXPECT_EQ(first.GetEffect(0), nullptr);
    EXPECT_EQ(first.GetEffectCount(), 0u);
    EXPECT_FALSE(first.IsAnyPlaying());
    EXPECT_FLOAT_EQ(first.GetPosition().x, 0.0f) << "the first object lost the contribution";
    EXPECT_EQ(effect->GetTarget(), &second);
    EXPECT_FALSE(effect->IsPlaying()) << "moving stops the effect";
    effect->Play();
    EXPECT_FLOAT_EQ(second.GetPosition().x, 7.0f);
}

TEST(GfxObject, EffectOperationsNeedATargetOrAPlayingEffect)
{
    auto effect = std::make_shared<AddingEffect>(1.0f);
    // Play does nothing while the effect has no target.
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying()) << "no target";
    CountingObject object;
    object.AttachEffect(effect);
    effect->Stop(); // not playing: nothing to tell
    EXPECT_FALSE(object.IsAnyPlaying());
    effect->Play();
    // Playing twice still counts one playing effect, so a single Stop clears it.
    effect->Play(); // a restart keeps the playing count at one
    effect->Stop();
    EXPECT_FALSE(object.IsAnyPlaying());
}

TEST(GfxObject, CopiesCloneTheEffectsAndForEachReachesEverySlot)
{
    CountingObject object;
    object.AttachEffect(std::make_shared<AddingEffect>(1.0f));
    object.AttachEffect(std::make_shared<AddingEffect>(2.0f));
    // Only slot 1 remains filled. ForEachEffect with all_slots still reaches it, so x shows its 2.
    object.DetachEffect(0ul);
    object.ForEachEffect(AGfxObject::all_slots, &AEffect::Play);
    EXPECT_FLOAT_EQ(object.GetPosition().x, 2.0f);

    // Copy construction clones the one effect into slot 0, targets the copy, and leaves it
    // stopped.
    CountingObject copy(object);
    EXPECT_EQ(copy.GetEffectCount(), 1u);
    EXPECT_NE(copy.GetEffect(0), object.GetEffect(1));
    EXPECT_EQ(copy.GetEffect(0)->GetTarget(), &copy);
    EXPECT_FALSE(copy.GetEffect(0)->IsPlaying()) << "clones start stopped";

    CountingObject assigned;
    assigned.AttachEffect(std::make_shared<AddingEffect>());
    // Assignment replaces the existing effect with clones of the source's, so one remains.
    assigned = object;
    EXPECT_EQ(assigned.GetEffectCount(), 1u);

    // Slot 1 alone is stopped, which was the only playing effect.
    object.ForEachEffect(1, &AEffect::Stop);
    EXPECT_FALSE(object.IsAnyPlaying());
}

// Records what a post-effecter hears.
class RecordingPost : public IPostEffecter {
public:
    void PostEffect(AGfxObject* object, const EffectValues*, int mask) override
    {
        masks.push_back(mask);
        // Answers every notification with a post move of 100 on x, added on top of the base.
        object->PostMove(100.0f, 0.0f);
    }
    std::vector<int> masks;
};

TEST(GfxObject, PostEffecterHearsEverySetterWithItsMask)
{
    RecordingPost post;
    CountingObject object;
    object.SetBaseSize(10.0f, 10.0f, true);
    object.SetPostEffecter(&post);
    object.Move(1.0f, 1.0f);
    object.Offset(1.0f, 1.0f);
    object.SetTransparency(0.5f);
    object.SetRotation(5.0f);
    object.SetScale(1.0f, 1.0f);
    object.SetSize(20.0f, 20.0f);
    object.SetBaseSize(5.0f, 5.0f, true);
    object.SetBaseSize(5.0f, 5.0f, false);
    // Masks per call: Move 1, Offset 3, transparency 4, rotation 16, scale 8, SetSize 32.
    // SetBaseSize with true gives 40 (32 | 8), and with false 32.
    EXPECT_EQ(post.masks, (std::vector<int>{1, 3, 4, 16, 8, 32, 40, 32}));
    // Eight post moves ran, yet x reads the base 1 plus a single 100.
    EXPECT_FLOAT_EQ(object.GetPosition().x, 101.0f) << "the post move lands on base + add";
    EXPECT_FLOAT_EQ(object.GetEffectValues()->base_x, 1.0f);

    object.SetPostEffecter(nullptr);
    // Dropping the post-effecter with no effect attached frees the keeper, so PostMove then has
    // nowhere to add.
    EXPECT_EQ(object.GetEffectValues(), nullptr) << "no effect attached: the keeper goes";
    object.PostMove(5.0f, 5.0f); // without a keeper: nothing
    EXPECT_FLOAT_EQ(object.GetPosition().x, 101.0f);
}

} // namespace
} // namespace velmo::test
