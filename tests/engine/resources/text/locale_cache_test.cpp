// The locale cache: the language asked for or the first one met, included
// files read first and the first definition winning, styles over their
// Default (render states not inherited), colours turned from ARGB to vertex
// order, the font table, and the fallbacks for what is not declared.
#include "../caches/caches_fixture.h"

#include "fake_resources.h"
#include "resources/caches/impl/font_cache_impl.h"
#include "resources/caches/impl/locale_cache_impl.h"
#include "utils/parsers.h"

#include <memory>

namespace velmo::test {
namespace {

// Each Locale element of a script: (language, body).
std::string Locales(const std::vector<std::pair<std::string, std::string>>& locales, const std::string& head = "")
{
    // `head` goes before the Locale elements, which is where the Include element is placed. An
    // empty language string still writes language=''.
    std::string body = head;
    for (const auto& [language, inner] : locales)
        body += "<Locale language='" + language + "'>" + inner + "</Locale>";
    return Script(body);
}

class LocaleCache : public CachesFixture {
protected:
    void SetUp() override
    {
        CachesFixture::SetUp();
        // Font 'a' has only glyph 'A' and font 'b' only glyph 'B', so a slot's font is identified
        // by HasLetter.
        Write("fonts.xml", Script("<Font alias='a' texture='a.png' unknown_letter='65'>"
                                  "<Line y_bottom='10' x_right='9'><Letter ascii='65'/></Line></Font>"
                                  "<Font alias='b' texture='b.png' unknown_letter='66'>"
                                  "<Line y_bottom='10' x_right='9'><Letter ascii='66'/></Line></Font>"));
        fonts_ = std::make_unique<resources_impl::CFontCache>(
            Xml(), core::static_interface<ITextureCache>(&textures_), "fonts.xml", false);
    }

    void TearDown() override
    {
        // The locale cache holds an IFontCache interface to fonts_, so it is destroyed first.
        locale_.reset();
        fonts_.reset();
        CachesFixture::TearDown();
    }

    // Each call replaces locale_. The log is cleared afterwards, so load-time messages are dropped
    // and tests see only what their own later calls report.
    void Make(const std::string& language, const std::string& script = "locale.xml")
    {
        locale_ = std::make_unique<resources_impl::CLocaleCache>(
            Xml(), core::static_interface<IRenderStateCache>(&states_reader_),
            core::static_interface<IFontCache>(fonts_.get()), script, language);
        log_.Clear();
    }

    // Render states: only "add" is known, as index 7.
    DefaultRenderStates states_reader_{"add", 7};

    OnePictureTextures textures_{16, 16};
    std::unique_ptr<resources_impl::CFontCache> fonts_;
    std::unique_ptr<resources_impl::CLocaleCache> locale_;
};

// Asking for "" selects "de": the Locale with language='' does not count as met. Asking for a
// language that is present selects that language.
TEST_F(LocaleCache, TheLanguageIsTheOneAskedForOrTheFirstOneMet)
{
    Write("locale.xml", Locales({{"", "<Strings><String alias='s'>none</String></Strings>"},
                                 {"de", "<Strings><String alias='s'>Hallo</String></Strings>"},
                                 {"en", "<Strings><String alias='s'>Hello</String></Strings>"}}));
    struct Case {
        const char* asked;
        const char* language;
        const char* text;
    };
    const Case cases[] = {{"", "de", "Hallo"}, {"en", "en", "Hello"}, {"de", "de", "Hallo"}};
    for (const Case& c : cases) {
        Make(c.asked);
        EXPECT_EQ(locale_->GetLanguage(), c.language) << c.asked;
        EXPECT_EQ(locale_->GetStringDesc("s").text, c.text) << c.asked;
    }
    log_.Clear();
    Make("en");
    // Clear empties the language even though "en" was asked for. The next script's first Locale,
    // "fr", then sets it and its strings are used.
    locale_->Clear();
    EXPECT_EQ(locale_->GetLanguage(), "");
    Write("french.xml", Locales({{"fr", "<Strings><String alias='s'>Salut</String></Strings>"}}));
    locale_->LoadScript("french.xml");
    EXPECT_EQ(locale_->GetLanguage(), "fr") << "after Clear the first Locale met sets the language";
    EXPECT_EQ(locale_->GetStringDesc("s").text, "Salut");
}

TEST_F(LocaleCache, ALocaleWithoutLanguageIsReportedAndSkipped)
{
    // language='' in locale.xml logs nothing, because Make clears the log. A Locale with no
    // language attribute at all, in plain.xml, is reported with the script's name. Neither
    // Locale's string is kept.
    Write("locale.xml", Locales({{"", "<Strings><String alias='s'>none</String></Strings>"}}));
    Write("plain.xml", Script("<Locale><Strings><String alias='s'>none</String></Strings></Locale>"));
    Make("en");
    locale_->LoadScript("plain.xml");
    EXPECT_EQ(Errors("locale without language encountered."), 1) << log_.Dump();
    EXPECT_TRUE(log_.Contains("Script plain.xml - locale without language encountered.")) << log_.Dump();
    EXPECT_EQ(locale_->GetStringDesc("s").text, "");
}

TEST_F(LocaleCache, TheFirstDefinitionWinsAndIncludesAreReadFirst)
{
    // strings.xml is included by locale.xml. Because includes are read first, its 'hello' and 'st'
    // beat the main file's later ones.
    Write("strings.xml", Locales({{"en", "<Strings><String alias='hello'>included</String>"
                                         "<String>no alias</String></Strings>"
                                         "<Styles><Style alias='st' height='20'/></Styles>"}}));
    Write("locale.xml", Locales({{"en", "<Strings><String alias='hello'>main</String>"
                                        "<String alias='bye' offset='3, 4' size='50, 20' height='16'>Bye</String>"
                                        "<String alias='bye'>again</String></Strings>"
                                        "<Styles><Style alias='st' height='30'/></Styles>"}},
                                "<Include file='strings.xml'/>"));
    Make("en");
    EXPECT_EQ(locale_->GetStringDesc("hello").text, "included");
    EXPECT_FLOAT_EQ(locale_->GetStyle("st").height, 20.0f);
    // 'bye' is defined twice in one file, and the first definition wins with all its layout
    // attributes. offset and size are comma-separated pairs.
    const StringDesc& bye = locale_->GetStringDesc("bye");
    EXPECT_EQ(bye.text, "Bye");
    EXPECT_EQ(bye.offset, core::vector2f(3.0f, 4.0f));
    EXPECT_EQ(bye.size, core::size2f(50.0f, 20.0f));
    EXPECT_FLOAT_EQ(bye.height, 16.0f);
    // GetStringOffset returns the layout part of the same stored StringDesc, not a copy.
    EXPECT_EQ(&locale_->GetStringOffset("bye"), static_cast<const StringLayout*>(&bye));
    // A String without an alias is stored under the empty key like any other.
    EXPECT_EQ(locale_->GetStringDesc("").text, "no alias") << "stored under the empty key";
    EXPECT_EQ(Errors(), 0) << log_.Dump();

    // Add refuses an alias that is already present, whether it names a string or a style.
    EXPECT_TRUE(locale_->Add("new", StringDesc()));
    EXPECT_FALSE(locale_->Add("bye", StringDesc()));
    EXPECT_FALSE(locale_->Add("st", LabelStyle()));
}

TEST_F(LocaleCache, StylesInheritTheDefaultButNotItsRenderState)
{
    // Default carries every attribute, with colours written in ARGB order.
    Write("locale.xml",
          Locales({{"en", "<Styles><Default font='1' height='18' color='FF0000FF' h_align='CENTER' shadow='1'"
                          " shadow_offset='2, 3' shadow_color='80102030' render_state='add'/>"
                          "<Style alias='plain'/>"
                          "<Style alias='green' color='FF00FF00' v_align='BOTTOM' tracking='-2' spacing='0.5'"
                          " z_order='0.25'/>"
                          "<Style alias='added' render_state='add' font='0'/></Styles>"}}));
    Make("en");
    const LabelStyle& def = locale_->GetDefaultStyle();
    // FF0000FF is read as ARGB, alpha FF and blue FF, and stored as FFFF0000 with the first and
    // last colour bytes swapped. The shadow colour 80102030 becomes 80302010 the same way.
    EXPECT_EQ(def.color, 0xFFFF0000u) << "opaque blue in vertex order";
    EXPECT_EQ(def.shadow_color, 0x80302010u);
    EXPECT_EQ(def.render_state, 7u);
    EXPECT_EQ(def.h_align, align_center);
    EXPECT_EQ(def.v_align, align_top) << "the built-in default";

    // 'plain' sets nothing, so it takes each field from Default: font, height, colour, alignment
    // and shadow. render_state is the exception.
    const LabelStyle& plain = locale_->GetStyle("plain");
    EXPECT_EQ(plain.font, 1u);
    EXPECT_FLOAT_EQ(plain.height, 18.0f);
    EXPECT_EQ(plain.color, 0xFFFF0000u) << "the parent's stored colour, unchanged";
    EXPECT_EQ(plain.h_align, align_center);
    EXPECT_TRUE(plain.shadow);
    EXPECT_EQ(plain.shadow_offset, core::vector2f(2.0f, 3.0f));
    EXPECT_EQ(plain.shadow_color, 0x80302010u);
    // 1 is what the cache stores when no render_state is given; the Default's 7 is not carried
    // over.
    EXPECT_EQ(plain.render_state, 1u) << "render states are not inherited";
    // tracking 0 and spacing 1 are the built-in values, because Default does not set them.
    EXPECT_FLOAT_EQ(plain.tracking, 0.0f);
    EXPECT_FLOAT_EQ(plain.spacing, 1.0f);

    const LabelStyle& green = locale_->GetStyle("green");
    EXPECT_EQ(green.color, 0xFF00FF00u);
    EXPECT_EQ(green.v_align, align_bottom);
    EXPECT_FLOAT_EQ(green.tracking, -2.0f);
    EXPECT_FLOAT_EQ(green.spacing, 0.5f);
    EXPECT_FLOAT_EQ(green.z_order, 0.25f);
    // 'added' names 'add' itself, and its font='0' overrides the inherited 1.
    EXPECT_EQ(locale_->GetStyle("added").render_state, 7u);
    EXPECT_EQ(locale_->GetStyle("added").font, 0u);
}

TEST_F(LocaleCache, EachLocaleSetsTheDefaultStyleAndStringAnew)
{
    // Both Locales are "en" and both are read. Only the first declares a default style and a
    // default string.
    Write("locale.xml", Locales({{"en", "<Styles><Default height='30'/><Style alias='one'/></Styles>"
                                        "<Strings><Default>?-?</Default></Strings>"},
                                 {"en", "<Styles><Style alias='two'/></Styles>"}}));
    Make("en");
    EXPECT_FLOAT_EQ(locale_->GetStyle("one").height, 30.0f);
    // 'two' is in the second Locale, whose defaults were reset to the built-in values, so it gets
    // height 12 rather than the first Locale's 30.
    EXPECT_FLOAT_EQ(locale_->GetStyle("two").height, 12.0f) << "the built-in defaults";
    // The default style and string left after loading are those of the last Locale read, which
    // declared neither.
    EXPECT_FLOAT_EQ(locale_->GetDefaultStyle().height, 12.0f);
    EXPECT_EQ(locale_->GetStringDesc("undeclared").text, "") << "the second Locale has no default string";

    Write("first.xml", Locales({{"en", "<Styles><Default height='40'/></Styles><Strings><Default>?</Default>"
                                       "</Strings>"}}));
    // first.xml's Default (40, "?") becomes current while it loads. The second Clear drops the
    // strings and styles but keeps those defaults.
    locale_->Clear();
    locale_->LoadScript("first.xml");
    locale_->Clear();
    EXPECT_FLOAT_EQ(locale_->GetDefaultStyle().height, 40.0f) << "Clear keeps the default style";
    EXPECT_EQ(locale_->GetStringDesc("x").text, "?") << "and the default string";
}

TEST_F(LocaleCache, UndeclaredStylesAndStringsAnswerTheDefaultsWithAnErrorLine)
{
    Write("locale.xml", Locales({{"en", "<Styles><Default height='20'/></Styles>"
                                        "<Strings><Default>?-?</Default><String alias='s' offset='5, 6'>S</String>"
                                        "</Strings>"}}));
    Make("en");
    struct Case {
        std::function<void()> ask;
        const char* line; // null: none
    };
    // Style lookups fall back to the default style. String lookups fall back to the default
    // string's text with a zero offset. Each such miss logs one error naming the alias.
    const Case cases[] = {
        {[&] { EXPECT_FLOAT_EQ(locale_->GetStyle("nope").height, 20.0f); }, "Style with alias 'nope' not found."},
        {[&] { EXPECT_FLOAT_EQ(locale_->GetStyle("").height, 20.0f); }, "Style with alias '' not found."},
        {[&] {
             const StringDesc& d = locale_->GetStringDesc("nope");
             EXPECT_EQ(d.text, "?-?");
             EXPECT_EQ(d.offset, core::vector2f(0.0f, 0.0f));
         },
         "String with alias 'nope' not found."},
        {[&] { EXPECT_EQ(locale_->GetStringDesc("").text, "?-?"); }, "String with alias '' not found."},
        {[&] { EXPECT_EQ(locale_->GetStringOffset("nope").offset, core::vector2f(0.0f, 0.0f)); },
         "String with alias 'nope' not found."},
        {[&] { EXPECT_FLOAT_EQ(locale_->GetStringOffset("").height, 0.0f); }, nullptr},
        {[&] { EXPECT_EQ(locale_->GetStringOffset("s").offset, core::vector2f(5.0f, 6.0f)); }, nullptr},
    };
    for (const Case& c : cases) {
        // The log is cleared before each case, so each count covers that one lookup only.
        log_.Clear();
        c.ask();
        if (c.line == nullptr) {
            EXPECT_EQ(log_.Entries().size(), 0u) << log_.Dump();
        } else {
            EXPECT_EQ(Errors(), 1) << c.line;
            EXPECT_TRUE(log_.Contains(c.line)) << log_.Dump();
        }
    }
}

TEST_F(LocaleCache, FontSlotsHoldTheFontCachesFonts)
{
    // Slot 3 gets 'a'. The negative indexes are ignored. 'unknown' is not a font alias and leaves
    // slot 1 empty for the later 'b'. The second index='3' is refused because slot 3 already holds
    // a font with a texture. None of this logs.
    Write("locale.xml", Locales({{"en", "<Fonts><Font index='3' alias='a'/><Font index='-1' alias='b'/>"
                                        "<Font index='1' alias='unknown'/><Font index='1' alias='b'/>"
                                        "<Font index='3' alias='b'/><Font index='-5' alias='b'/></Fonts>"}}));
    Make("en");
    EXPECT_TRUE(locale_->GetFont(3).HasLetter('A')) << "a slot with a texture keeps its first font";
    EXPECT_TRUE(locale_->GetFont(3).texture);
    EXPECT_TRUE(locale_->GetFont(1).HasLetter('B')) << "an unknown alias left the slot open";
    // Slots 0 and 2 were never filled and hold fonts with no texture or letters.
    EXPECT_FALSE(locale_->GetFont(0).texture);
    EXPECT_FALSE(locale_->GetFont(2).HasLetter('A'));
    EXPECT_EQ(log_.Entries().size(), 0u) << log_.Dump();

    // An index past the table returns the same object as slot 0 and logs an error.
    EXPECT_EQ(&locale_->GetFont(7), &locale_->GetFont(0));
    EXPECT_TRUE(log_.Contains("Error: font id 7 not found!")) << log_.Dump();

    // A slot far beyond any table is refused instead of growing the table.
    log_.Clear();
    // An index of 2,000,000,000 is refused with an error instead of resizing the table, and slot 3
    // keeps 'a'.
    Write("huge.xml", Locales({{"en", "<Fonts><Font index='2000000000' alias='b'/></Fonts>"}}));
    locale_->LoadScript("huge.xml");
    EXPECT_EQ(Errors("beyond the font table"), 1) << log_.Dump();
    EXPECT_TRUE(locale_->GetFont(3).HasLetter('A'));

    // After Clear, slot 0 itself is reported missing, and a fallback font with no texture or
    // letters is returned.
    locale_->Clear();
    log_.Clear();
    const CBitmapFont& fallback = locale_->GetFont(0);
    EXPECT_FALSE(fallback.texture);
    EXPECT_FALSE(fallback.HasLetter('A'));
    EXPECT_TRUE(log_.Contains("Error: font id 0 not found!"));
}

} // namespace
} // namespace velmo::test
