// The GUI cache: kinds by name and by position in their lists, includes,
// redefinition and unloading by script, the fallback to kind "0" with its
// error lines, and a panel kind's texture loaded on its first lookup.
#include "caches_fixture.h"
#include "fake_resources.h"

#include "core/assert.h"
#include "resources/caches/impl/gui_cache_impl.h"

namespace velmo::test {
namespace {

using resources_impl::CGuiCache;

// Each test builds its GUI cache over the fixture's XML cache and a fake texture cache. The fake
// counts requests, so a test can see when a panel's texture is fetched.
class GuiCache : public CachesFixture {
protected:
    // The empty default script suits tests that load their scripts later with LoadScript.
    CGuiCache Make(const std::string& script = "")
    {
        // The cache is handed textures_ itself, so every texture it asks for shows up in
        // textures_.Requests().
        return CGuiCache(Xml(), core::static_interface<ITextureCache>(&textures_), script, false);
    }

    // Only its request count is read, in the panel texture test.
    OnePictureTextures textures_{4, 4};
};

// Position names count every element of a list, named or not. Panels: the unnamed first is "0",
// 'frame' also sits at position 1, and the unnamed third is "2", not "1". Glyphs: 'g' is at
// position 0, so the unnamed second is "1".
TEST_F(GuiCache, KindsByNameAndByPositionInEachList)
{
    Write("controls.xml",
          Script("<Panels><Panel texture='zero'/><Panel kind='frame' texture='f'/><Panel texture='two'/></Panels>"
                 "<Glyphs><Glyph kind='g'><Sprite normal='gn'/></Glyph><Glyph><Sprite normal='g1'/></Glyph></Glyphs>"
                 "<Buttons><Button kind='ok' width='3'/></Buttons>"
                 "<TrackBars><TrackBar kind='vol' width='9'/></TrackBars>"
                 "<ProgressBars><ProgressBar kind='life' type='MULTI_IMAGE'/></ProgressBars>"
                 "<CheckBoxes><CheckBox kind='c'><Box sprite='b'/><Check sprite='k'/></CheckBox></CheckBoxes>"
                 "<Indicators><Indicator kind='coins'><State index='2'/></Indicator></Indicators>"));
    // Building the cache with a script logs the creating line before any lookup is made.
    CGuiCache cache = Make("controls.xml");
    EXPECT_TRUE(log_.Contains("Gui control types cache creating..."));
    // Checked first, so the dereferences below cannot run on a null kind "0".
    ASSERT_NE(cache.GetPanelDesc("0"), nullptr);
    EXPECT_EQ(cache.GetPanelDesc("0")->texture, "zero");
    EXPECT_EQ(cache.GetPanelDesc("frame")->texture, "f");
    EXPECT_EQ(cache.GetPanelDesc("2")->texture, "two") << "a position counts every element of the list";
    EXPECT_EQ(cache.GetGlyphDesc("g")->normal_sprite, "gn");
    EXPECT_EQ(cache.GetGlyphDesc("1")->normal_sprite, "g1");
    EXPECT_EQ(cache.GetButtonDesc("ok")->width, 3.0f);
    EXPECT_EQ(cache.GetTrackBarDesc("vol")->width, 9.0f);
    // MULTI_IMAGE is expected to be read as the number 3.
    EXPECT_EQ(cache.GetProgressBarDesc("life")->type, 3);
    EXPECT_EQ(cache.GetCheckBoxDesc("c")->check.sprite, "k");
    // One State with index 2 gives a list of three entries, positions 0 to 2.
    EXPECT_EQ(cache.GetIndicatorDesc("coins")->size(), 3u);
    // No lookup above is unknown, so no error line may appear.
    EXPECT_EQ(Errors(), 0) << log_.Dump();
}

TEST_F(GuiCache, UnknownKindsFallBackToKindZero)
{
    // with_zero.xml gives panels a kind "0" to fall back to. no_zero.xml gives buttons only 'ok',
    // so button lookups have no fallback.
    Write("with_zero.xml", Script("<Panels><Panel texture='zero'/><Panel kind='frame'/></Panels>"));
    Write("no_zero.xml", Script("<Buttons><Button kind='ok'/></Buttons>"));
    CGuiCache cache = Make("with_zero.xml");
    cache.LoadScript("no_zero.xml");

    // Each case holds one lookup, the pointer it must return and the exact error lines it must
    // log, in order.
    struct Case {
        const char* what;
        std::function<const void*()> get;
        const void* expected;
        std::vector<std::string> errors;
    };
    // The fallback target is taken once, so an unknown panel kind can be checked to return this
    // very object.
    const GuiPanelDesc* zero = cache.GetPanelDesc("0");
    // An unknown name logs one line and yields kind "0" if it exists. Otherwise a second line for
    // "0" follows and the result is null. Asking for "0" itself logs once. An empty or null name
    // returns null and logs nothing. Names match case-sensitively, so "OK" is unknown.
    const Case cases[] = {
        {"unknown panel", [&] { return cache.GetPanelDesc("frame2"); }, zero,
         {"Error: invalid panel kind: frame2!"}},
        {"empty name", [&] { return cache.GetPanelDesc(""); }, nullptr, {}},
        {"null name", [&] { return cache.GetButtonDesc(nullptr); }, nullptr, {}},
        {"button 0 missing", [&] { return cache.GetButtonDesc("0"); }, nullptr, {"Error: invalid button kind: 0!"}},
        {"button and 0 missing", [&] { return cache.GetButtonDesc("cancel"); }, nullptr,
         {"Error: invalid button kind: cancel!", "Error: invalid button kind: 0!"}},
        {"case matters", [&] { return cache.GetButtonDesc("OK"); }, nullptr,
         {"Error: invalid button kind: OK!", "Error: invalid button kind: 0!"}},
        {"glyph", [&] { return cache.GetGlyphDesc("x"); }, nullptr,
         {"Error: invalid glyph kind: x!", "Error: invalid glyph kind: 0!"}},
        {"track bar", [&] { return cache.GetTrackBarDesc("0"); }, nullptr, {"Error: invalid track bar kind: 0!"}},
        {"progress bar", [&] { return cache.GetProgressBarDesc("0"); }, nullptr,
         {"Error: invalid progress bar kind: 0!"}},
        {"check box", [&] { return cache.GetCheckBoxDesc("0"); }, nullptr, {"Error: invalid check box kind: 0!"}},
        {"indicator", [&] { return cache.GetIndicatorDesc("0"); }, nullptr, {"Error: invalid indicator kind: 0!"}},
    };
    // Clearing the log per case keeps each lookup's error lines apart from the previous case's.
    for (const Case& c : cases) {
        log_.Clear();
        EXPECT_EQ(c.get(), c.expected) << c.what;
        // Only error entries are gathered, in log order, so other log kinds cannot upset the
        // comparison.
        std::vector<std::string> errors;
        for (const auto& entry : log_.Entries())
            if (entry.kind == ILog::kind_error)
                errors.push_back(entry.text);
        EXPECT_EQ(errors, c.errors) << c.what;
    }
}

TEST_F(GuiCache, IncludesRedefinitionAndUnloading)
{
    // base.xml's unnamed first glyph is kind "0", as is main.xml's own; 'keep' exists only in
    // base.xml.
    Write("base.xml", Script("<Glyphs><Glyph><Sprite normal='from_base'/></Glyph>"
                             "<Glyph kind='keep'><Sprite normal='k'/></Glyph></Glyphs>"));
    // The include names 'Base.xml' while the file was written as base.xml, so the include is found
    // despite the different case. main's own glyphs are read after the include and replace base's
    // kind "0".
    Write("main.xml", Script("<Include file='Base.xml'/><Glyphs><Glyph><Sprite normal='from_main'/></Glyph></Glyphs>"
                             "<Buttons><Button kind='ok' width='1'/></Buttons>"));
    Write("later.xml", Script("<Buttons><Button kind='ok' width='2'/></Buttons>"));
    CGuiCache cache = Make();
    const unsigned long main = cache.LoadScript("main.xml");
    EXPECT_EQ(cache.GetGlyphDesc("0")->normal_sprite, "from_main") << "the includer's unnamed first glyph is read later";
    EXPECT_EQ(cache.GetGlyphDesc("keep")->normal_sprite, "k");

    // The pointer is kept to show the later redefinition writes into the same object.
    const GuiButtonDesc* ok = cache.GetButtonDesc("ok");
    const unsigned long later = cache.LoadScript("later.xml");
    EXPECT_EQ(cache.GetButtonDesc("ok"), ok) << "a redefinition is assigned in place";
    EXPECT_EQ(ok->width, 2.0f) << "the script loaded last wins";

    // Unloading later.xml erases 'ok' outright; main.xml's width-1 definition is not restored.
    EXPECT_TRUE(cache.UnloadScriptById(later));
    // The lookup of the erased 'ok' logs error lines; clearing first leaves only those in the log.
    log_.Clear();
    EXPECT_EQ(cache.GetButtonDesc("ok"), nullptr) << "unloading the defining script erases the kind";
    EXPECT_NE(cache.GetGlyphDesc("keep"), nullptr) << "included kinds belong to the including script";
    // Unloading by path frees main's id, so unloading that id again is refused, and the included
    // 'keep' goes with it.
    EXPECT_TRUE(cache.UnloadScript("main.xml"));
    EXPECT_FALSE(cache.UnloadScriptById(main));
    EXPECT_EQ(cache.GetGlyphDesc("keep"), nullptr);

    cache.LoadScript("later.xml");
    // Clear empties the cache, including kinds loaded by script.
    cache.Clear();
    EXPECT_EQ(cache.GetButtonDesc("ok"), nullptr);
    // Precache reads later.xml again, after which PurgeUnused reports one entry.
    EXPECT_TRUE(cache.Precache("later.xml"));
    EXPECT_EQ(cache.PurgeUnused(), 1u);
}

// A look that lacks a part the game's content must have stops the reading
// with a crash report naming the file it is in (an included one here) and
// where in that file it is.
TEST_F(GuiCache, ACrashReportForALookNamesItsFileAndElement)
{
    // 'fine' has both parts. 'sound' lacks its Check, so reading stops at that element.
    Write("looks/broken.xml", Script("<CheckBoxes><CheckBox kind='fine'><Box/><Check/></CheckBox>"
                                     "<CheckBox kind='sound'><Box/></CheckBox></CheckBoxes>"));
    // main.xml only includes the broken file, so the report must name the included file, not
    // main.xml.
    Write("main.xml", Script("<Include file='looks/broken.xml'/>"));
    try {
        // Building the cache must throw; reaching the next line means no report was raised.
        CGuiCache cache = Make("main.xml");
        ADD_FAILURE() << "no report";
    } catch (const core::crush_exception& report) {
        // The report joins the failed condition, the element's path picked out by its kind
        // attribute, and the file it came from.
        EXPECT_STREQ(report.what(), "check_node.IsValid(): GUI element "
                                    "/ResourceScript/CheckBoxes/CheckBox[@kind='sound'] has no Check element "
                                    "(file 'looks/broken.xml')");
    }
}

TEST_F(GuiCache, APanelLoadsItsTextureOnItsFirstLookup)
{
    Write("one.xml", Script("<Panels><Panel kind='frame' texture='a'/></Panels>"));
    Write("two.xml", Script("<Panels><Panel kind='frame' texture='b'/></Panels>"));
    CGuiCache cache = Make("one.xml");
    // Loading the script declares 'frame' but fetches no texture.
    EXPECT_EQ(textures_.Requests(), 0) << "reading a kind loads nothing";
    EXPECT_TRUE(cache.GetPanelDesc("frame")->texture_object);
    // The second lookup of the same kind must not fetch again; the count stays at 1.
    cache.GetPanelDesc("frame");
    EXPECT_EQ(textures_.Requests(), 1);
    cache.LoadScript("two.xml");
    // two.xml redefines 'frame' with texture 'b', so the next lookup fetches once more.
    cache.GetPanelDesc("frame");
    EXPECT_EQ(textures_.Requests(), 2) << "a redefined kind loads its texture again";
}

} // namespace
} // namespace velmo::test
