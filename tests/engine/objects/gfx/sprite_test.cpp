// Sprites: the quad a kind with a hot spot gives, scaled, rotated and flipped;
// corner colours and alphas under transparency; bounds; the per-texel hit
// test on a texture with a transparent hole, flipped and not; animations
// bound and copied.
#include "../object_fakes.h"

#include "objects/sprite.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

core::rect2f Bounds(CSprite& sprite) { return sprite.UpdateBoundRect(); }

void ExpectRect(const core::rect2f& r, float l, float t, float rt, float b)
{
    EXPECT_NEAR(r.left, l, 1e-3f);
    EXPECT_NEAR(r.top, t, 1e-3f);
    EXPECT_NEAR(r.right, rt, 1e-3f);
    EXPECT_NEAR(r.bottom, b, 1e-3f);
}

class SpriteTest : public ::testing::Test {
protected:
    core::dynamic_interface<MemoryTexture> texture_{new MemoryTexture(128, 64)};
    // 64 x 32 at (32, 16) of the texture, hot spot in its middle.
    SpriteDesc desc_ = MakeDesc(texture_.get(), core::rect2f(32.0f, 16.0f, 96.0f, 48.0f), core::vector2f(32.0f, 16.0f));
};

TEST_F(SpriteTest, HotSpotSitsAtThePositionAndScaleGrowsAroundIt)
{
    CSprite sprite(desc_, 100.0f, 100.0f);
    EXPECT_EQ(sprite.GetBaseSize(), core::size2f(64.0f, 32.0f));
    const Quad& quad = sprite.GetQuad();
    const float expected[4][2] = {{68, 84}, {132, 84}, {132, 116}, {68, 116}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].y, expected[i][1]) << i;
    }
    EXPECT_FLOAT_EQ(quad.v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(quad.v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(quad.v[0].v, 0.25f);
    EXPECT_FLOAT_EQ(quad.v[2].v, 0.75f);
    ExpectRect(Bounds(sprite), 68, 84, 132, 116);

    sprite.SetScale(1.0f, 1.0f);
    ExpectRect(Bounds(sprite), 36, 68, 164, 132);
    sprite.Move(0.0f, 0.0f);
    ExpectRect(Bounds(sprite), -64, -32, 64, 32);
}

TEST_F(SpriteTest, AnExplicitSizeRescalesTheHotSpot)
{
    CSprite sprite(desc_, 0.0f, 0.0f, 128.0f, 16.0f);
    EXPECT_EQ(sprite.GetHotSpot(), core::point2f(64.0f, 8.0f));
    ExpectRect(Bounds(sprite), -64, -8, 64, 8);
}

TEST_F(SpriteTest, RotationTurnsTheQuadAroundTheHotSpot)
{
    CSprite sprite(desc_, 100.0f, 100.0f, 0.0f, 0.0f, 90.0f);
    // Top-left (-32, -16) turns to (16, -32).
    EXPECT_NEAR(sprite.GetVertexPos(0).x, 116.0f, 1e-3f);
    EXPECT_NEAR(sprite.GetVertexPos(0).y, 68.0f, 1e-3f);
    ExpectRect(Bounds(sprite), 84, 68, 116, 132);
}

TEST_F(SpriteTest, FlipsSwapTheTextureCoordinates)
{
    struct Case {
        unsigned flips;
        float u0, v0; // of the top-left vertex
    };
    const Case cases[] = {{0, 0.25f, 0.25f}, {1, 0.75f, 0.25f}, {2, 0.25f, 0.75f}, {3, 0.75f, 0.75f}};
    for (const Case& c : cases) {
        CSprite sprite(desc_, 0.0f, 0.0f);
        sprite.SetFlip(c.flips);
        const Quad& quad = sprite.GetQuad();
        EXPECT_FLOAT_EQ(quad.v[0].u, c.u0) << c.flips;
        EXPECT_FLOAT_EQ(quad.v[0].v, c.v0) << c.flips;
        EXPECT_FLOAT_EQ(quad.v[2].u, 1.0f - c.u0) << c.flips;
        EXPECT_FLOAT_EQ(quad.v[2].v, 1.0f - c.v0) << c.flips;
    }
    CSprite sprite(desc_, 0.0f, 0.0f);
    sprite.SetFlip(CSprite::flag_h_flip);
    sprite.SetFlip(3);
    EXPECT_EQ(sprite.GetFlip(), 3u) << "both ways";
}

TEST_F(SpriteTest, AlphasFadeWithTransparencyRoundingHalvesToEven)
{
    CSprite sprite(desc_, 0.0f, 0.0f);
    sprite.SetCornerColor(0xFF0000FFu, 1); // opaque red in vertex order
    sprite.SetAlpha(128);
    for (const Vertex& v : sprite.GetQuad().v)
        EXPECT_EQ(v.color >> 24, 128u);
    sprite.SetTransparency(0.5f);
    for (const Vertex& v : sprite.GetQuad().v)
        EXPECT_EQ(v.color >> 24, 64u) << "128 x 0.5 + 0.5 = 64.5 goes to the even 64";
    EXPECT_EQ(sprite.GetQuad().v[1].color & 0xFFFFFFu, 0x0000FFu);
    sprite.SetTransparency(1.0f);
    EXPECT_EQ(sprite.GetQuad().v[0].color >> 24, 0u);
    sprite.SetTransparency(0.0f);
    EXPECT_EQ(sprite.GetQuad().v[0].color >> 24, 128u) << "the stored alpha comes back";

    // alpha x f + 0.5 to the nearest integer, a half to the even one: neither
    // cut off nor rounded half up.
    struct Case {
        unsigned alpha;
        float transparency;
        unsigned drawn;
    };
    const Case cases[] = {
        {128, 0.5f, 64},  // 64.5
        {130, 0.5f, 66},  // 65.5
        {201, 0.75f, 51}, // 50.75
        {201, 0.0f, 201}, {201, 2.0f, 0},
    };
    for (const Case& c : cases) {
        sprite.SetAlpha(c.alpha);
        sprite.SetTransparency(c.transparency);
        for (const Vertex& v : sprite.GetQuad().v)
            EXPECT_EQ(v.color >> 24, c.drawn) << c.alpha << " at " << c.transparency;
    }
}

TEST_F(SpriteTest, ColourSettersKeepTheVertexByteOrder)
{
    CSprite sprite(desc_, 0.0f, 0.0f);
    sprite.SetColor(0x80112233u);
    EXPECT_TRUE(sprite.GetFlags() & CSprite::flag_single_color);
    sprite.SetRGB(0xAABBCC); // red AA lands in the low byte
    for (const Vertex& v : sprite.GetQuad().v)
        EXPECT_EQ(v.color, 0x80CCBBAAu);
    sprite.SetCornerRGB(0x010203, 2);
    EXPECT_FALSE(sprite.GetFlags() & CSprite::flag_single_color);
    sprite.SetCornerAlpha(0x40, 3);
    sprite.SetCornerAlpha(0x10, 4); // no such corner
    const Quad& quad = sprite.GetQuad();
    EXPECT_EQ(quad.v[0].color, 0x80CCBBAAu);
    EXPECT_EQ(quad.v[2].color, 0x80030201u);
    EXPECT_EQ(quad.v[3].color, 0x40CCBBAAu);
}

TEST_F(SpriteTest, SetRectPlacesAndSizesTheSprite)
{
    CSprite sprite(desc_, 0.0f, 0.0f);
    sprite.SetRect(core::rect2f(10.0f, 20.0f, 138.0f, 84.0f), 0.0f);
    EXPECT_EQ(sprite.GetBaseSize(), core::size2f(128.0f, 64.0f));
    EXPECT_EQ(sprite.GetHotSpot(), core::point2f(64.0f, 32.0f));
    EXPECT_EQ(sprite.GetPosition(), core::point2f(10.0f, 20.0f));
    sprite.SetRect(core::rect2f(5.0f, 5.0f, 1.0f, 1.0f), 0.0f); // inverted: ignored
    EXPECT_EQ(sprite.GetPosition(), core::point2f(10.0f, 20.0f));
}

// An 8 x 8 texture whose left half is opaque, right half clear; column 1
// row 1 has alpha 127.
class HitTest : public ::testing::Test {
protected:
    HitTest()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texture_->At(x, y) = x < 4 ? 0xFF808080u : 0x00808080u;
        texture_->At(1, 1) = 0x7F808080u;
    }
    core::dynamic_interface<MemoryTexture> texture_{new MemoryTexture(8, 8)};
    SpriteDesc desc_ = MakeDesc(texture_.get(), core::rect2f(0.0f, 0.0f, 8.0f, 8.0f));
};

TEST_F(HitTest, AlphaThresholdsAndBounds)
{
    // 80 x 80 on screen at (100, 100): one texel is 10 x 10 units.
    CSprite sprite(desc_, 100.0f, 100.0f, 80.0f, 80.0f);
    struct Case {
        unsigned threshold;
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {1, 105, 135, true},    // opaque left half
        {1, 165, 135, false},   // clear right half
        {0, 165, 135, true},    // threshold 0: bounds only
        {256, 105, 135, false}, // never
        {127, 115, 115, true},  // alpha 127 against 127
        {128, 115, 115, false}, // and against 128
        {1, 99, 135, false},    // outside the bounds
        {1, 180, 180, true},    // on the corner of the bounds: a texel past the texture counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprite.HitTest(c.threshold, c.x, c.y), c.hit) << c.threshold << " " << c.x << "," << c.y;
    EXPECT_FALSE(texture_->IsLocked()) << "the texture is unlocked again";
}

TEST_F(HitTest, FlippedSpritesAnswerForThePixelShownUnderThePointer)
{
    struct Case {
        unsigned flips;
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {1, 105, 135, false}, // the clear half is drawn on the left
        {1, 165, 135, true},
        {1, 165, 115, false},  // texel (1, 1), alpha 127, mirrored to column 6
        {1, 175, 115, true},   // texel (0, 1) mirrored to column 7
        {2, 115, 165, false},  // (1, 1) shows in row 6 when flipped vertically
        {2, 115, 115, true},
        {3, 165, 165, false},  // (1, 1) shows at (6, 6) when flipped both ways
    };
    for (const Case& c : cases) {
        CSprite sprite(desc_, 100.0f, 100.0f, 80.0f, 80.0f);
        sprite.SetFlip(c.flips);
        EXPECT_EQ(sprite.HitTest(128, c.x, c.y), c.hit) << c.flips << " " << c.x << "," << c.y;
    }
}

TEST_F(HitTest, RotationAndScaleAreUndone)
{
    CSprite sprite(desc_, 100.0f, 100.0f, 80.0f, 80.0f, 180.0f);
    // Turned half round about its top-left corner: it covers 20..100.
    EXPECT_TRUE(sprite.HitTest(1, 95, 60)) << "texel (0, 4), opaque";
    EXPECT_FALSE(sprite.HitTest(1, 30, 60)) << "texel (7, 4), clear";
    sprite.SetRotation(0.0f);
    sprite.SetScale(1.0f, 1.0f);
    EXPECT_TRUE(sprite.HitTest(1, 170, 170));
    EXPECT_FALSE(sprite.HitTest(1, 230, 170));
}

TEST_F(HitTest, BoundPolygonNarrowsTheArea)
{
    CSprite sprite(desc_, 0.0f, 0.0f);
    const std::vector<core::point2f> triangle = {{0, 0}, {8, 0}, {0, 8}};
    sprite.SetBoundPolygon(&triangle);
    EXPECT_TRUE(sprite.HitTest(0, 1.0f, 1.0f));
    EXPECT_FALSE(sprite.HitTest(0, 7.0f, 7.0f));
    sprite.SetBoundPolygon(nullptr);
    EXPECT_TRUE(sprite.HitTest(0, 7.0f, 7.0f));
}

TEST_F(SpriteTest, FramesComeFromTheKindAndCopiesGetTheirOwnAnimation)
{
    SpriteDesc desc = desc_;
    for (int i = 0; i < 3; ++i)
        desc.frames.push_back({core::rect2f(i * 10.0f, 0.0f, i * 10.0f + 10.0f, 10.0f), {}, 0.1f});
    desc.ani_mode = ani_loop | ani_autostart;
    CSprite sprite(desc, 0.0f, 0.0f);
    ASSERT_NE(sprite.GetAnimation(), nullptr);
    EXPECT_TRUE(sprite.IsAnyPlaying());
    EXPECT_EQ(sprite.GetTextureRect(), core::rect2f(0.0f, 0.0f, 10.0f, 10.0f)) << "the start frame shows";
    EXPECT_EQ(sprite.GetBaseSize(), core::size2f(10.0f, 10.0f));
    sprite.Update(0.1f);
    EXPECT_EQ(sprite.GetTextureRect().left, 10.0f);

    CSprite other(desc_, 0.0f, 0.0f);
    other.BindAnimation(sprite.GetAnimation());
    ASSERT_NE(other.GetAnimation(), nullptr);
    EXPECT_NE(other.GetAnimation(), sprite.GetAnimation());
    EXPECT_EQ(other.GetAnimation()->GetOwner(), &other);

    auto copy = std::static_pointer_cast<CSprite>(sprite.Clone());
    ASSERT_NE(copy->GetAnimation(), nullptr);
    EXPECT_NE(copy->GetAnimation(), sprite.GetAnimation());
    copy->Update(0.1f);
    sprite.ResetAll();
    EXPECT_EQ(sprite.GetTextureRect().left, 0.0f) << "reset goes back to the start frame";
}

} // namespace
} // namespace velmo::test
