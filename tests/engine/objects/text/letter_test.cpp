// Letters: one glyph as an object of its own with an optional shadow that
// follows it at an offset, per-sprite colours, and labels cut into letters
// that stand exactly where the label draws its glyphs.
#include "text_fakes.h"

#include "capture_log.h"
#include "objects/label.h"
#include "objects/letter.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Compares all four corners of the sprite's quad with `expected`, which must hold at least four
// vertices. Positions get a 1e-3 tolerance and texture coordinates a tighter 1e-6. `what` and the
// corner index label each failure.
void ExpectSameCorners(CSprite& sprite, const Vertex* expected, const std::string& what)
{
    const Quad& quad = sprite.GetQuad();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.v[i].x, expected[i].x, 1e-3f) << what << ", corner " << i;
        EXPECT_NEAR(quad.v[i].y, expected[i].y, 1e-3f) << what << ", corner " << i;
        EXPECT_NEAR(quad.v[i].u, expected[i].u, 1e-6f) << what << ", corner " << i;
        EXPECT_NEAR(quad.v[i].v, expected[i].v, 1e-6f) << what << ", corner " << i;
    }
}

// The quad's corners moved by (dx, dy).
std::vector<Vertex> Moved(CSprite& sprite, float dx, float dy)
{
    // Copies the current quad instead of referring to it, so later changes to the sprite do not
    // shift the corners the caller expects.
    const Quad& quad = sprite.GetQuad();
    std::vector<Vertex> out(quad.v, quad.v + 4);
    for (Vertex& v : out) {
        v.x += dx;
        v.y += dy;
    }
    return out;
}

class Letter : public ::testing::Test {
protected:
    // The glyph at texels (10, 0)-(20, 10) of a 64 x 16 texture, laid out
    // 10 x 10 at (30, 5) with its top-left corner as hot spot, standing at
    // (100, 50).
    CLetter Make(const core::point2f& shadow_offset, std::uint32_t shadow_color = 0x80112233u)
    {
        // The texel rectangle (10, 0, 20, 10) is left, top, right, bottom, so the glyph is 10 x
        // 10. The default shadow colour has alpha 0x80, which the shadow tests read back.
        return CLetter(texture_, core::rect2f(10, 0, 20, 10), core::rect2f(30, 5, 40, 15), core::point2f(0, 0),
                       core::point2f(100, 50), 0.0f, 0.0f, core::size2f(0, 0), 0xFF0000FFu, shadow_offset,
                       shadow_color);
    }

    CaptureLog log_;
    core::dynamic_interface<ITexture> texture_{new MemoryTexture(64, 16)};
};

TEST_F(Letter, TheGlyphStandsAtItsPositionWithItsTexels)
{
    // A zero shadow offset at construction gives no shadow sprite at all.
    CLetter letter = Make(core::point2f(0, 0));
    EXPECT_FALSE(letter.HasShadow());
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(0, 0));
    const Quad& quad = letter.GetGlyphSprite().GetQuad();
    // Corners run top-left, top-right, bottom-right, bottom-left. u and v are texels over the 64 x
    // 16 texture, e.g. u = 10 / 64 = 0.15625 and v = 10 / 16 = 0.625. x and y start at the
    // position (100, 50) because the hot spot is the top-left corner.
    const float corners[4][4] = {
        {100, 50, 10.0f / 64, 0}, {110, 50, 20.0f / 64, 0}, {110, 60, 20.0f / 64, 10.0f / 16}, {100, 60, 10.0f / 64, 10.0f / 16}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].u, corners[i][2]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].v, corners[i][3]) << i;
        // The glyph colour lands unchanged on every corner.
        EXPECT_EQ(quad.v[i].color, 0xFF0000FFu) << i;
    }
    EXPECT_EQ(letter.GetPosition(), core::point2f(100, 50));
    // The base size is (20 - 10) by (10 - 0) texels.
    EXPECT_EQ(letter.GetBaseSize(), core::size2f(10, 10)) << "the texel rectangle's size";
}

TEST_F(Letter, TheShadowFollowsTheGlyphAtItsOffset)
{
    CLetter letter = Make(core::point2f(2, 3));
    ASSERT_TRUE(letter.HasShadow());
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(2, 3));
    // The shadow's quad is the glyph's quad shifted by the offset (2, 3), with the same texels.
    ExpectSameCorners(*letter.GetShadowSprite(), Moved(letter.GetGlyphSprite(), 2, 3).data(), "shadow");
    EXPECT_EQ(letter.GetCornerColor(0, CLetter::shadow), 0x80112233u);

    // Moving, scaling and turning the letter carries both sprites along.
    letter.Move(200, 80);
    letter.SetScale(1.0f, 1.0f);
    letter.SetRotation(90.0f);
    letter.SetTransparency(0.25f);
    // Both sprites report (200, 80) as their position, so the shadow's offset lives in its quad,
    // not in its position.
    for (CSprite* sprite : {&letter.GetGlyphSprite(), letter.GetShadowSprite()}) {
        EXPECT_EQ(sprite->GetPosition(), core::point2f(200, 80));
        EXPECT_EQ(sprite->GetScale(), core::size2f(1, 1));
        EXPECT_FLOAT_EQ(sprite->GetRotation(), 90.0f);
        EXPECT_FLOAT_EQ(sprite->GetTransparency(), 0.25f);
    }
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(2, 3));

    // A new hot spot keeps the offset.
    letter.SetRotation(0.0f);
    // Rotation is back at 0, so the shadow can be checked as a plain shift of the glyph's corners.
    letter.SetHotSpot(core::point2f(5, 5));
    EXPECT_EQ(letter.GetGlyphSprite().GetHotSpot(), core::point2f(5, 5));
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(2, 3));
    // At scale (1, 1) the shadow's quad sits at twice the stored offset, (4, 6) for (2, 3), while
    // GetShadowOffset still answers (2, 3).
    ExpectSameCorners(*letter.GetShadowSprite(), Moved(letter.GetGlyphSprite(), 4, 6).data(), "scaled shadow");

    // Offset (0, 0) keeps the shadow, right under the glyph.
    letter.SetShadowOffset(core::point2f(0, 0));
    // On a letter that already has a shadow, offset (0, 0) keeps it. Setting (0, 0) on a
    // shadowless letter, as the next test does, creates none.
    ASSERT_TRUE(letter.HasShadow());
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(0, 0));
    ExpectSameCorners(*letter.GetShadowSprite(), Moved(letter.GetGlyphSprite(), 0, 0).data(), "shadow at 0, 0");
}

TEST_F(Letter, AShadowSetLaterIsOpaqueBlackAndTakesTheLettersLook)
{
    CLetter letter = Make(core::point2f(0, 0));
    letter.SetShadowOffset(core::point2f(0, 0));
    EXPECT_FALSE(letter.HasShadow()) << "offset (0, 0) makes no shadow";
    letter.SetScale(1.0f, 1.0f);
    letter.SetTransparency(0.5f);
    // The shadow made here comes after SetScale and SetTransparency, yet it takes both, plus the
    // glyph's texel rectangle.
    letter.SetShadowOffset(core::point2f(-1, 4));
    ASSERT_TRUE(letter.HasShadow());
    CSprite& shadow = *letter.GetShadowSprite();
    EXPECT_EQ(shadow.GetScale(), core::size2f(1, 1));
    EXPECT_FLOAT_EQ(shadow.GetTransparency(), 0.5f);
    EXPECT_EQ(shadow.GetTextureRect(), core::rect2f(10, 0, 20, 10));
    // A shadow made later is black whatever the glyph's red colour. Its alpha reads 128 because
    // the letter's transparency is 0.5.
    EXPECT_EQ(letter.GetCornerRGB(2, CLetter::shadow), 0x000000u);
    EXPECT_EQ(letter.GetCornerAlpha(2, CLetter::shadow), 128u) << "opaque black at transparency 0.5";
    // The same doubling at scale 1: offset (-1, 4) shifts the corners by (-2, 8).
    ExpectSameCorners(shadow, Moved(letter.GetGlyphSprite(), -2, 8).data(), "twice the offset at scale 1");
}

TEST_F(Letter, ColoursReachTheSpriteTheSelectorNames)
{
    // Each case applies one colour call to a fresh letter. It lists the four corner colours of the
    // sprite selected by `which`: 1 for the glyph, 2 for the shadow.
    struct Case {
        const char* what;
        void (*apply)(CLetter&);
        int which;                   // the sprite read back
        std::uint32_t corners[4];    // its corner colours afterwards
    };
    // Stored colours keep red in the low byte: SetRGB(0x112233) with red 0x11 gives 0xFF332211 and
    // keeps the alpha 0xFF. Selector 0 changes nothing. Corner 4 changes nothing, and neither does
    // 1 << 32, which would be corner 0 if cut to 32 bits.
    const Case cases[] = {
        {"colour of the glyph", [](CLetter& l) { l.SetColor(0x44556677u, 1); }, 1,
         {0x44556677u, 0x44556677u, 0x44556677u, 0x44556677u}},
        {"colour of the shadow", [](CLetter& l) { l.SetColor(0x44556677u, 2); }, 2,
         {0x44556677u, 0x44556677u, 0x44556677u, 0x44556677u}},
        {"the glyph keeps its colour", [](CLetter& l) { l.SetColor(0x44556677u, 0); }, 1,
         {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}},
        {"one corner", [](CLetter& l) { l.SetCornerColor(0x01020304u, 2, 1); }, 1,
         {0xFF0000FFu, 0xFF0000FFu, 0x01020304u, 0xFF0000FFu}},
        {"corner 4 does not exist", [](CLetter& l) { l.SetCornerColor(0x01020304u, 4, 1); }, 1,
         {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}},
        {"a corner beyond 32 bits", [](CLetter& l) { l.SetCornerColor(0x01020304u, 1ul << 32, 1); }, 1,
         {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}},
        {"RGB keeps the alpha", [](CLetter& l) { l.SetRGB(0x112233u, 1); }, 1,
         {0xFF332211u, 0xFF332211u, 0xFF332211u, 0xFF332211u}},
        {"RGB of one corner", [](CLetter& l) { l.SetCornerRGB(0x112233u, 3, 2); }, 2,
         {0x80112233u, 0x80112233u, 0x80112233u, 0x80332211u}},
        {"alpha", [](CLetter& l) { l.SetAlpha(0x20, 1); }, 1,
         {0x200000FFu, 0x200000FFu, 0x200000FFu, 0x200000FFu}},
        {"alpha of one corner", [](CLetter& l) { l.SetCornerAlpha(0x20, 0, 1); }, 1,
         {0x200000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}},
    };
    // Offset (1, 1) gives every letter a shadow, so selector 2 has a sprite to reach.
    for (const Case& c : cases) {
        CLetter letter = Make(core::point2f(1, 1));
        c.apply(letter);
        for (unsigned long corner = 0; corner < 4; ++corner)
            EXPECT_EQ(letter.GetCornerColor(corner, c.which), c.corners[corner]) << c.what << ", corner " << corner;
    }

    CLetter letter = Make(core::point2f(1, 1));
    // The stored 0xFF0000FF reads back as 0xFF0000: the low byte is red and moves to the top of
    // 0xRRGGBB.
    EXPECT_EQ(letter.GetCornerRGB(0, 1), 0xFF0000u) << "red, in 0xRRGGBB";
    EXPECT_EQ(letter.GetCornerAlpha(0, 2), 0x80u);
    // A corner index past the last one reads as alpha 0.
    EXPECT_EQ(letter.GetCornerAlpha(5, 1), 0u);

    CLetter plain = Make(core::point2f(0, 0));
    // Shadow setters on a letter without a shadow neither change anything nor create one, and its
    // shadow getters answer 0.
    plain.SetColor(0x12345678u, 2);
    plain.SetCornerAlpha(0x10, 1, 2);
    EXPECT_FALSE(plain.HasShadow());
    EXPECT_EQ(plain.GetCornerColor(0, 2), 0u) << "no shadow answers 0";
    EXPECT_EQ(plain.GetCornerColor(0, 1), 0xFF0000FFu);
}

TEST_F(Letter, TheShadowIsDrawnFirstAndCopiesOwnTheirShadow)
{
    CRecordingGraphics graphics;
    // Draw calls go to the recording fake. The global is reset before the check, so no later test
    // draws into this stack object.
    kernel_graphics = core::static_interface<IGraphics>(&graphics);
    CLetter letter = Make(core::point2f(2, 2));
    // Clone must copy the shadow: changing the twin's offset and shadow colour leaves the first
    // letter's shadow as it was.
    std::shared_ptr<AGfxObject> copy = letter.Clone();
    auto& twin = dynamic_cast<CLetter&>(*copy);
    twin.SetShadowOffset(core::point2f(6, 6));
    twin.SetColor(0xFF00FF00u, 2);
    EXPECT_EQ(letter.GetShadowOffset(), core::point2f(2, 2)) << "the copy has a shadow of its own";
    EXPECT_EQ(twin.GetShadowOffset(), core::point2f(6, 6));

    letter.Render();
    twin.Render();
    kernel_graphics = {};
    // One colour per drawn quad, in order: the first letter's shadow then its glyph, then the
    // twin's recoloured shadow then its glyph. Each letter draws its shadow before its glyph.
    EXPECT_EQ(graphics.quad_colors, (std::vector<std::uint32_t>{0x80112233u, 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu}));
}

class Disassemble : public ::testing::Test {
protected:
    CaptureLog log_;
    FakeLocale locale_;
};

TEST_F(Disassemble, EveryModePutsTheLettersWhereTheLabelDrawsThem)
{
    struct Case {
        int mode;
        float scale;
        float angle;
        bool shadow;
    };
    // Modes 0 to 2 run at two scales and two angles, then with shadows at 30 degrees. Mode 7 lies
    // outside that range, and all of them must match the label's own quads.
    const Case cases[] = {
        {0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, false}, {0, 1, 0, false}, {1, 1, 0, false},
        {2, 1, 0, false}, {0, 0, 90, false}, {1, 0, 90, false}, {2, 0, 90, false}, {0, 1, 30, true},
        {1, 1, 30, true}, {2, 1, 30, true}, {7, 0, 0, true},
    };
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + ", scale " + std::to_string(c.scale) +
                                 ", angle " + std::to_string(c.angle) + (c.shadow ? ", shadow" : "");
        // "Ab c" has four glyphs, the space included.
        LabelDesc desc{"", "Ab c", core::vector2f(5, 7), locale_.default_style};
        desc.style.shadow = c.shadow;
        desc.style.shadow_offset = core::vector2f(2, 1);
        CLabel label(desc, 100.0f, 50.0f, 0.0f, 0.0f, c.angle);
        label.SetScale(c.scale, c.scale);
        // Sized 5 to show that Disassemble replaces the contents, leaving four letters.
        std::vector<std::shared_ptr<CLetter>> letters(5);
        const unsigned long quads = label.Disassemble(letters, c.mode);
        // q is the number of quads per glyph: 2 with a shadow, 1 without.
        const std::size_t q = c.shadow ? 2 : 1;
        EXPECT_EQ(quads, 4 * q) << what << ": the space is a glyph too";
        ASSERT_EQ(letters.size(), 4u) << what;
        const QuadArray& drawn = label.GetQuads();
        for (std::size_t k = 0; k < letters.size(); ++k) {
            CLetter& letter = *letters[k];
            const std::string which = what + ", letter " + std::to_string(k);
            // Per glyph, the label's vertices hold its shadow quad first, then its glyph quad.
            // With shadows, letter 1's glyph starts at vertex (1 * 2 + 2 - 1) * 4 = 12 and its
            // shadow at 1 * 2 * 4 = 8.
            ExpectSameCorners(letter.GetGlyphSprite(), &drawn.vertices[(k * q + q - 1) * 4], which);
            EXPECT_EQ(letter.HasShadow(), c.shadow) << which;
            if (c.shadow) {
                EXPECT_EQ(letter.GetShadowOffset(), core::point2f(2, 1)) << which;
                ExpectSameCorners(*letter.GetShadowSprite(), &drawn.vertices[k * q * 4], which + " shadow");
            }
            // Every letter takes the label's rotation and scale.
            EXPECT_FLOAT_EQ(letter.GetRotation(), c.angle) << which;
            EXPECT_EQ(letter.GetScale(), core::size2f(c.scale, c.scale)) << which;
        }
    }
}

TEST_F(Disassemble, TheModeChoosesTheLettersAnchor)
{
    struct Case {
        int mode;
        core::point2f hot_spot; // of the second letter, laid out at (10, 0)-(20, 10)
        core::point2f position;
    };
    // Mode 0 anchors the second letter at the label's position (100, 50) with hot spot (-10, 0).
    // Mode 1 anchors it at its own top-left (110, 50) with hot spot (0, 0). Mode 2 anchors it at
    // its centre, (110 + 5, 50 + 5), with hot spot (5, 5). Mode -3 falls back to mode 0. Position
    // minus hot spot is (110, 50) in every case.
    const Case cases[] = {
        {0, {-10, 0}, {100, 50}},
        {1, {0, 0}, {110, 50}},
        {2, {5, 5}, {115, 55}},
        {-3, {-10, 0}, {100, 50}},
    };
    for (const Case& c : cases) {
        CLabel label(LabelDesc{"", "AB", {}, locale_.default_style}, 100.0f, 50.0f);
        // The label's transparency and colour reach each letter; the colour 0xFF00FF00 reads back
        // as RGB 0x00FF00.
        label.SetTransparency(0.5f);
        label.SetColor(0xFF00FF00u);
        std::vector<std::shared_ptr<CLetter>> letters;
        label.Disassemble(letters, c.mode);
        ASSERT_EQ(letters.size(), 2u);
        EXPECT_EQ(letters[1]->GetGlyphSprite().GetHotSpot(), c.hot_spot) << c.mode;
        EXPECT_EQ(letters[1]->GetPosition(), c.position) << c.mode;
        EXPECT_FLOAT_EQ(letters[1]->GetTransparency(), 0.5f) << c.mode;
        EXPECT_EQ(letters[1]->GetCornerRGB(0, CLetter::glyph), 0x00FF00u) << c.mode;
    }

    CLabel empty(LabelDesc{"", "", {}, locale_.default_style});
    std::vector<std::shared_ptr<CLetter>> letters(3);
    // An empty label yields no quads and empties a vector that held three entries.
    EXPECT_EQ(empty.Disassemble(letters, 0), 0u);
    EXPECT_TRUE(letters.empty()) << "the vector is replaced";
}

} // namespace
} // namespace velmo::test
