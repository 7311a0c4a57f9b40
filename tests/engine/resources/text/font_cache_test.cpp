// The font cache: glyph rectangles from Line and Letter elements (each glyph
// to one texel before the next, the last to the line's right edge), letter
// codes given by number or by one UTF-8 character, the unknown letter,
// tracking and spacing, aliases declared again, and the texture fetched on
// first use and kept.
#include "../caches/caches_fixture.h"

#include "fake_resources.h"
#include "resources/caches/impl/font_cache_impl.h"

#include <memory>

namespace velmo::test {
namespace {

struct Rect {
    float left, top, right, bottom;
};

class FontCache : public CachesFixture {
protected:
    // The cache is released before the base teardown because it was built from the fixture's Xml()
    // and holds an interface to textures_; destroying it later would leave it pointing at
    // torn-down fixture state.
    void TearDown() override
    {
        fonts_.reset();
        CachesFixture::TearDown();
    }

    // The cache over one script of `body`.
    void Declare(const std::string& body, bool precache = false)
    {
        // The script has to be on disk before the constructor runs, because the cache reads
        // "fonts.xml" as it is built. A second call replaces fonts_ and destroys the earlier
        // cache, which the texture test relies on when it declares again with precache set.
        Write("fonts.xml", Script(body));
        fonts_ = std::make_unique<resources_impl::CFontCache>(
            Xml(), core::static_interface<ITextureCache>(&textures_), "fonts.xml", precache);
    }

    static Rect RectOf(const LetterDesc& d) { return {d.left, d.top, d.right, d.bottom}; }

    // A fake texture cache with one 128 x 64 picture. Its Requests() count grows with every fetch
    // and is never reset between Declare calls.
    OnePictureTextures textures_{128, 64};
    std::unique_ptr<resources_impl::CFontCache> fonts_;
};

// undefined == 0 shows that the letter's own glyph came back rather than the unknown-letter
// substitute. The four edges are compared in texels, and each failure is tagged with `what`.
void ExpectRect(const LetterDesc& d, const Rect& r, const std::string& what)
{
    EXPECT_EQ(d.undefined, 0) << what;
    EXPECT_FLOAT_EQ(d.left, r.left) << what;
    EXPECT_FLOAT_EQ(d.top, r.top) << what;
    EXPECT_FLOAT_EQ(d.right, r.right) << what;
    EXPECT_FLOAT_EQ(d.bottom, r.bottom) << what;
}

TEST_F(FontCache, GlyphsRunToOneTexelBeforeTheNextLetterAndTheLastToTheLineEnd)
{
    // The third Line's only Letter has neither ascii nor char, so it lands on the space code 32.
    // With no next letter, its right edge is x_right 9.
    Declare("<Font alias='f' texture='f.png' unknown_letter='63'>"
            "<Line y_top='10' y_bottom='30' x_right='99'>"
            "<Letter ascii='65' pos_x='0'/><Letter ascii='0x42' pos_x='40'/></Line>"
            "<Line y_top='31' y_bottom='51' x_right='60'>"
            "<Letter char='?' pos_x='5'/><Letter char='' pos_x='20'/><Letter char='C' pos_x='30'/></Line>"
            "<Line y_top='52' y_bottom='60' x_right='9'><Letter pos_x='2'/></Line>"
            "</Font>");
    const CBitmapFont& font = fonts_->GetFont("f");
    struct Case {
        unsigned code;
        Rect rect;
    };
    const Case cases[] = {
        {'A', {0, 10, 39, 30}},  // to the next pos_x - 1
        {'B', {40, 10, 99, 30}}, // hexadecimal ascii; the last one to x_right
        {'?', {5, 31, 19, 51}},  // closed by a letter of code 0
        {'C', {30, 31, 60, 51}},
        {' ', {2, 52, 9, 60}}, // neither ascii nor char: the blank
    };
    // The code is cast to a single char only to label failures.
    for (const Case& c : cases)
        ExpectRect(font.GetLetter(c.code), c.rect, std::string(1, static_cast<char>(c.code)));
    // Aspect is width over height: (39 - 0) / (30 - 10) = 39 / 20.
    EXPECT_FLOAT_EQ(font.GetLetter('A').aspect, 39.0f / 20.0f);
    EXPECT_FALSE(font.HasLetter(0)) << "a letter whose code is 0 is not stored";
    // Errors() counts the error entries in the fixture's log. Nothing in this script is reported.
    EXPECT_EQ(Errors(), 0) << log_.Dump();
}

TEST_F(FontCache, ACharacterIsOneUtf8CodePoint)
{
    // é (2 bytes), € (3 bytes), 😀 (4 bytes), a malformed sequence.
    Declare("<Font alias='f' texture='f.png' unknown_letter='63'><Line y_bottom='10' x_right='99'>"
            "<Letter char='?' pos_x='0'/>"
            "<Letter char='\xC3\xA9' pos_x='10'/><Letter char='\xE2\x82\xAC' pos_x='20'/>"
            "<Letter char='\xF0\x9F\x98\x80' pos_x='30'/><Letter char='xy' pos_x='40'/>"
            "<Letter ascii='8230' char='Z' pos_x='50'/></Line></Font>");
    // Each char attribute is decoded as a single UTF-8 code point: é is 0xE9, € is 0x20AC and the
    // emoji is 0x1F600. Each glyph ends one texel before the next pos_x.
    const CBitmapFont& font = fonts_->GetFont("f");
    ExpectRect(font.GetLetter(0xE9), {10, 0, 19, 10}, "e acute, in the table");
    ExpectRect(font.GetLetter(0x20AC), {20, 0, 29, 10}, "euro sign, in the map");
    ExpectRect(font.GetLetter(0x1F600), {30, 0, 39, 10}, "four-byte letter");
    // 'xy' contributes only its first code point; the trailing 'y' is ignored.
    ExpectRect(font.GetLetter('x'), {40, 0, 49, 10}, "the first code point of a longer text");
    // With both attributes present, ascii is used and char is ignored. 8230 is the last letter, so
    // it runs to x_right 99.
    ExpectRect(font.GetLetter(8230), {50, 0, 99, 10}, "ascii wins over char");
    // Only the decoded code point is stored. 0xC3, the first byte of é, gets no entry.
    EXPECT_FALSE(font.HasLetter(0xC3)) << "the lead byte is no letter of its own";
    EXPECT_FALSE(font.HasLetter('Z'));
}

TEST_F(FontCache, CodesWithoutGlyphDrawTheUnknownLetter)
{
    // 'known' names code 63 as its unknown letter and has a glyph for it at 0..9. 'none' has no
    // unknown_letter attribute at all, which is what produces the single warning checked below.
    Declare("<Font alias='known' texture='f.png' unknown_letter='63'>"
            "<Line y_bottom='20' x_right='29'><Letter ascii='63' pos_x='0'/><Letter ascii='65' pos_x='10'/>"
            "</Line></Font>"
            "<Font alias='none' texture='f.png'>"
            "<Line y_bottom='20' x_right='29'><Letter ascii='65' pos_x='10'/></Line></Font>");
    const CBitmapFont& known = fonts_->GetFont("known");
    // The codes cover 0, small and large table values, and a value past 255, so both storage paths
    // fall back the same way.
    for (unsigned code : {66u, 0u, 255u, 300u, 0x20ACu}) {
        // Checked on every round, so fetching a missing code never changes the stored '?' entry.
        ExpectRect(known.GetLetter('?'), {0, 0, 9, 20}, "the unknown letter itself");
        // A missing code returns the '?' glyph's geometry with undefined set to 1. HasLetter stays
        // false for that code.
        const LetterDesc& d = known.GetLetter(code);
        EXPECT_EQ(d.undefined, 1) << code;
        EXPECT_FLOAT_EQ(d.right, 9.0f) << code;
        EXPECT_FLOAT_EQ(d.aspect, 9.0f / 20.0f) << code;
        EXPECT_FALSE(known.HasLetter(code)) << code;
    }
    const CBitmapFont& none = fonts_->GetFont("none");
    // Without an unknown letter, a missing code gives a descriptor whose aspect is 0.
    EXPECT_FLOAT_EQ(none.GetLetter('B').aspect, 0.0f) << "no unknown letter: not drawable";
    EXPECT_EQ(log_.GetCount(ILog::kind_warning), 1u) << log_.Dump();
    EXPECT_EQ(Errors(), 0);
    EXPECT_TRUE(log_.Contains("Warning: font none unknown symbol not defined."));
}

// A declared font defaults to tracking 1 and spacing 0. The built-in font returned for an
// undeclared alias has the reverse pair: tracking 0 and spacing 1.
TEST_F(FontCache, TrackingAndSpacingAreReadWithTheirOwnDefaults)
{
    Declare("<Font alias='given' texture='f.png' unknown_letter='32' tracking='-2' spacing='0.875'/>"
            "<Font alias='plain' texture='f.png' unknown_letter='32'/>");
    EXPECT_FLOAT_EQ(fonts_->GetFont("given").tracking, -2.0f);
    EXPECT_FLOAT_EQ(fonts_->GetFont("given").spacing, 0.875f);
    EXPECT_FLOAT_EQ(fonts_->GetFont("plain").tracking, 1.0f);
    EXPECT_FLOAT_EQ(fonts_->GetFont("plain").spacing, 0.0f);
    const CBitmapFont& undeclared = fonts_->GetFont("undeclared");
    EXPECT_FLOAT_EQ(undeclared.tracking, 0.0f) << "the built-in font";
    EXPECT_FLOAT_EQ(undeclared.spacing, 1.0f);
}

TEST_F(FontCache, FontsWithoutAliasOrTextureAreDroppedAndTheLaterOfTwoWins)
{
    // 'notex' has an alias but no texture and is reported. The second Font has a texture but no
    // alias and is dropped without a log line, so exactly one error results. The two 'twice' fonts
    // test that the later declaration wins.
    Declare("<Font alias='notex' unknown_letter='32'/>"
            "<Font texture='f.png' unknown_letter='32'/>"
            "<Font alias='twice' texture='a.png' unknown_letter='65'>"
            "<Line y_bottom='10' x_right='9'><Letter ascii='65'/></Line></Font>"
            "<Font alias='twice' texture='b.png' unknown_letter='66'>"
            "<Line y_bottom='10' x_right='19'><Letter ascii='66'/></Line></Font>");
    EXPECT_TRUE(log_.Contains("Error: font notex texture not defined."));
    EXPECT_EQ(Errors(), 1) << log_.Dump();
    EXPECT_FALSE(fonts_->GetFont("notex").texture);
    const CBitmapFont& twice = fonts_->GetFont("twice");
    // The second 'twice' font is kept whole, with its own letters, texture and unknown letter;
    // nothing is merged from the first.
    EXPECT_TRUE(twice.HasLetter('B'));
    EXPECT_FALSE(twice.HasLetter('A')) << "the earlier declaration is replaced whole";
}

TEST_F(FontCache, TexturesAreFetchedOnFirstUseOrByPrecacheAndKept)
{
    Declare("<Font alias='f' texture='f.png' unknown_letter='32'/>");
    // Building without precache fetches no texture.
    EXPECT_EQ(textures_.Requests(), 0);
    // The first GetFont fetches the texture, and a second GetFont reuses it.
    EXPECT_TRUE(fonts_->GetFont("f").texture);
    fonts_->GetFont("f");
    EXPECT_EQ(textures_.Requests(), 1) << "fetched once, then held";
    // PurgeUnused reports success, and the font still answers with a texture afterwards.
    EXPECT_TRUE(fonts_->PurgeUnused());
    EXPECT_TRUE(fonts_->GetFont("f").texture);

    // Declaring again replaces the cache, this time with precache on. Requests() keeps counting on
    // the same fake, so the rise to 2 is the fetch made by the new constructor.
    Declare("<Font alias='f' texture='f.png' unknown_letter='32'/>", true);
    EXPECT_EQ(textures_.Requests(), 2) << "the precache fetched it";
    // Precache of a script the cache never loaded returns false.
    EXPECT_FALSE(fonts_->Precache("other.xml"));
    // Empty, null and undeclared aliases all yield a font without a texture, and none of them logs
    // a warning or an error.
    for (const char* alias : {"", static_cast<const char*>(nullptr), "g"})
        EXPECT_FALSE(fonts_->GetFont(alias).texture);
    EXPECT_EQ(log_.GetCount(ILog::kind_warning) + log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
}

TEST_F(FontCache, UnloadingAScriptForgetsItsFonts)
{
    Declare("<Font alias='f' texture='f.png' unknown_letter='32'>"
            "<Line y_bottom='10' x_right='9'><Letter ascii='65'/></Line></Font>");
    Write("more.xml", Script("<Font alias='g' texture='g.png' unknown_letter='32'/>"));
    // LoadScript returns the id that UnloadScriptById takes later.
    const unsigned long more = fonts_->LoadScript("more.xml");
    EXPECT_TRUE(fonts_->UnloadScript("fonts.xml"));
    // After "fonts.xml" is unloaded, 'f' no longer has its 'A' glyph. 'g' from the other script is
    // unaffected until its own id is unloaded.
    EXPECT_FALSE(fonts_->GetFont("f").HasLetter('A'));
    EXPECT_TRUE(fonts_->GetFont("g").texture);
    EXPECT_TRUE(fonts_->UnloadScriptById(more));
    EXPECT_FALSE(fonts_->GetFont("g").texture);
}

} // namespace
} // namespace velmo::test
