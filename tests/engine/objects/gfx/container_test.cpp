// Containers without a render target: children placed relative to the
// container, scaled about the pivot, turned, and faded as a group; the
// render mode for transparent and fully transparent groups.
#include "../object_fakes.h"

#include "objects/object_container.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Each Child is a 10 x 10 sprite added to the fixture's container at a position relative to it.
class ContainerTest : public ::testing::Test {
protected:
    std::shared_ptr<CSprite> Child(float x, float y)
    {
        auto child = std::make_shared<CSprite>(desc_, x, y);
        container_.AddObject(child);
        return child;
    }

    // Declared before desc_, which holds the raw texture pointer, so the texture exists when desc_
    // is built and is destroyed after it.
    core::dynamic_interface<MemoryTexture> texture_{new MemoryTexture(16, 16)};
    SpriteDesc desc_ = MakeDesc(texture_.get(), core::rect2f(0.0f, 0.0f, 10.0f, 10.0f));
    // Declared last, so it is destroyed before the description and texture its children were built
    // from.
    CGfxObjectContainer container_;
};

TEST_F(ContainerTest, ChildrenFollowTheContainersPosition)
{
    auto child = Child(10.0f, 10.0f);
    // The child's base (10, 10) plus the container's (100, 50) gives (110, 60).
    container_.Move(100.0f, 50.0f);
    EXPECT_EQ(child->GetPosition(), core::point2f(110.0f, 60.0f));
    child->Move(20.0f, 20.0f);
    EXPECT_EQ(child->GetPosition(), core::point2f(120.0f, 70.0f)) << "the child's own moves are mapped too";
    container_.Move(0.0f, 0.0f);
    // A move back to (0, 0) leaves the child's own (20, 20) showing.
    EXPECT_EQ(child->GetPosition(), core::point2f(20.0f, 20.0f)) << "a move back to zero reaches the children";
}

TEST_F(ContainerTest, TransformedChildrenScaleAboutThePivot)
{
    container_.SetTransformChildren(true);
    auto child = Child(10.0f, 10.0f);
    container_.Move(100.0f, 100.0f);
    // Scale 1 is factor 2: x = 100 + 10 x 2 = 120, and size = 10 x 2 = 20.
    container_.SetScale(1.0f, 1.0f);
    EXPECT_EQ(child->GetPosition(), core::point2f(120.0f, 120.0f));
    EXPECT_EQ(child->GetSize(), core::size2f(20.0f, 20.0f));
    EXPECT_EQ(child->GetEffectValues()->base_x, 10.0f) << "the child's own value is untouched";

    container_.SetPivot(10.0f, 10.0f);
    // With the pivot at the child's own (10, 10), the offset from the pivot is 0 x 2, so the child
    // lands on the container's (100, 100).
    EXPECT_EQ(child->GetPosition(), core::point2f(100.0f, 100.0f));
}

TEST_F(ContainerTest, NegativeScalesShrinkTheGroup)
{
    // Scale s gives the factor s + 1, or 1 / (1 - s) below 0.  A child at
    // (10, 10), 10 x 10, in a container at (100, 100).
    struct Case {
        float sx, sy;
        core::point2f at;
        core::size2f size;
    };
    // Worked factors: scale -1 gives 1 / 2, so x = 100 + 10 x 0.5 = 105 and the size is 5. Scale
    // -3 gives 1 / 4, so x = 102.5 and the size is 2.5. Each axis is figured separately; scale 0
    // leaves y at 100 + 10.
    const Case cases[] = {
        {1.0f, 1.0f, {120.0f, 120.0f}, {20.0f, 20.0f}},
        {-1.0f, -1.0f, {105.0f, 105.0f}, {5.0f, 5.0f}},
        {-3.0f, -3.0f, {102.5f, 102.5f}, {2.5f, 2.5f}},
        {1.0f, -1.0f, {120.0f, 105.0f}, {20.0f, 5.0f}},
        {-1.0f, 0.0f, {105.0f, 110.0f}, {5.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.sx << ", " << c.sy);
        CGfxObjectContainer container;
        container.SetTransformChildren(true);
        auto child = std::make_shared<CSprite>(desc_, 10.0f, 10.0f);
        container.AddObject(child);
        container.Move(100.0f, 100.0f);
        container.SetScale(c.sx, c.sy);
        EXPECT_EQ(child->GetPosition(), c.at);
        EXPECT_EQ(child->GetSize(), c.size);
        // Later reports of the child, with no change of the container
        // pending, keep the container's scale.
        child->SetScale(0.0f, 0.0f);
        child->Move(10.0f, 10.0f);
        EXPECT_EQ(child->GetPosition(), c.at);
        EXPECT_EQ(child->GetSize(), c.size);
    }
}

TEST_F(ContainerTest, RotationTurnsEachChildInPlace)
{
    auto a = Child(10.0f, 0.0f);
    auto b = Child(0.0f, 10.0f);
    // Children are not transformed here, so each takes the container's rotation but keeps its own
    // position.
    container_.SetRotation(90.0f);
    for (const auto& child : {a, b})
        EXPECT_FLOAT_EQ(child->GetRotation(), 90.0f);
    EXPECT_EQ(a->GetPosition(), core::point2f(10.0f, 0.0f));
    EXPECT_EQ(b->GetPosition(), core::point2f(0.0f, 10.0f));
    b->SetRotation(10.0f);
    // The child's own 10 adds to the container's 90.
    EXPECT_FLOAT_EQ(b->GetRotation(), 100.0f);
}

TEST_F(ContainerTest, AGroupFadesThroughItsContainersEffect)
{
    auto a = Child(0.0f, 0.0f);
    auto b = Child(5.0f, 0.0f);
    a->SetTransparency(0.25f);
    auto fade = std::make_shared<CTransformEffect>();
    fade->SetDuration(1.0f);
    // An absolute fade from transparency 0 at t 0 to 0.5 at t 1, over one second.
    fade->SetTransparency(CTransformEffect::mode_absolute, {0.0f, 1.0f}, {0.0f, 0.5f}, true);
    ASSERT_EQ(container_.AttachEffect(fade), 0);
    fade->Play();
    container_.Update(0.5f);
    // Half a second in, the container's own transparency is 0.25.
    EXPECT_FLOAT_EQ(container_.GetTransparency(), 0.25f);
    // Child a's own 0.25 plus the container's 0.25.
    EXPECT_FLOAT_EQ(a->GetTransparency(), 0.5f) << "the transparencies add";
    EXPECT_FLOAT_EQ(b->GetTransparency(), 0.25f);
    EXPECT_EQ(b->GetQuad().v[0].color >> 24, 192u) << "255 x 0.75 + 0.5 rounded";
    EXPECT_EQ(container_.GetRenderMode(), CGfxObjectContainer::render_children);
    EXPECT_TRUE(container_.IsAnyPlaying());
}

TEST_F(ContainerTest, RenderModeFollowsTheTransparency)
{
    Child(0.0f, 0.0f);
    container_.SetTransformChildren(true);
    container_.SetGroupTransparency(true);
    container_.SetTransparency(0.5f);
    // With group transparency on, a single child is still drawn directly, with no render target.
    EXPECT_EQ(container_.GetRenderMode(), CGfxObjectContainer::render_children) << "one child needs no picture";
    container_.SetTransparency(1.0f);
    // Fully transparent draws nothing and holds no render target.
    EXPECT_EQ(container_.GetRenderMode(), CGfxObjectContainer::render_none);
    EXPECT_FALSE(container_.GetRenderTarget());
    container_.SetTransparency(0.0f);
    EXPECT_EQ(container_.GetRenderMode(), CGfxObjectContainer::render_children);
}

TEST_F(ContainerTest, CloneCopiesTheChildrenAndTheSettings)
{
    container_.SetTransformChildren(true);
    container_.SetPivot(1.0f, 2.0f);
    Child(3.0f, 4.0f);
    Child(5.0f, 6.0f);
    auto copy = std::static_pointer_cast<CGfxObjectContainer>(container_.Clone());
    ASSERT_EQ(copy->children.size(), 2u);
    // The clone's children are new objects, each reporting to the clone rather than the original.
    EXPECT_NE(copy->children[0], container_.children[0]);
    EXPECT_EQ(copy->children[0]->GetPostEffecter(), copy.get());
    EXPECT_EQ(copy->GetPivot(), core::point2f(1.0f, 2.0f));
    copy->Move(10.0f, 10.0f);
    // The copy is at (10, 10) with pivot (1, 2) and factor 1, so 10 + (5 - 1) = 14 and 10 + (6 -
    // 2) = 14. The original's children stay where they were.
    EXPECT_EQ(copy->children[1]->GetPosition(), core::point2f(14.0f, 14.0f));
    EXPECT_EQ(container_.children[1]->GetPosition(), core::point2f(5.0f, 6.0f));
}

TEST_F(ContainerTest, AChildOutlivingItsContainerStopsReportingToIt)
{
    std::shared_ptr<CSprite> child;
    {
        CGfxObjectContainer container;
        child = std::make_shared<CSprite>(desc_, 1.0f, 1.0f);
        // The container goes out of scope while the child is still held by the test.
        container.AddObject(child);
    }
    // The destroyed container has cleared the child's post-effecter, so later setters do not reach
    // freed memory.
    EXPECT_EQ(child->GetPostEffecter(), nullptr);
    child->Move(2.0f, 2.0f);
    EXPECT_EQ(child->GetPosition(), core::point2f(2.0f, 2.0f));
}

} // namespace
} // namespace velmo::test
