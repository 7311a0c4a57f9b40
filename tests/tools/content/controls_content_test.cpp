// The GUI controls' kinds as the game reads them: Settings/controls.xml from
// the built resources.pak through the real GUI cache, every kind of every
// list found by its name without a log line, and everything a kind names
// there to be had: its sprites on decodable pictures with every frame
// inside, its panel pieces inside the panel texture, its label styles,
// strings and progress-bar kinds.  And the generator of the pictures: the
// same bytes every run and in the build, and it refuses a graphics script
// that cuts a sprite elsewhere than it is drawn.
#include "package_fixture.h"
#include "fake_resources.h"
#include "generator_run.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"
#include "resources/caches/impl/gui_cache_impl.h"
#include "resources/caches/impl/xml_cache_impl.h"
#include "resources/gui_parsers.h"
#include "utils/parsers.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace velmo::test {
namespace {

// A sprite entry as the graphics script gives it: the alias of the texture it is cut from, its
// first cell, and how many equal cells it spans. A script entry with no frames attribute counts as
// one frame.
struct SpriteKind {
    std::string texture;
    // The rect is read as given in the script, and the frame stepping in ExpectSprite moves it by
    // its own width and height.
    core::rect2f rect; // left, top, right, bottom
    int frames = 1;
};

// The pixel size of a decoded texture picture; only the size is kept, never the pixels.
struct Picture {
    int width = 0;
    int height = 0;
};

// One kind list of the script: its element path and how the cache finds a
// kind of it.
struct KindList {
    // The kind elements are read from this path in Settings/controls.xml, and the path is also the
    // key into kinds_.
    const char* xpath;
    // Each getter returns its description as a type-erased pointer so that every list can be
    // checked by one loop. Identity matters: a named kind whose pointer equals the one for "0" is
    // taken to have fallen back.
    std::function<const void*(IGuiCache&, const char*)> get;
};

// Seven lists, in the order the tests walk them; the lambdas only forward to the matching
// IGuiCache getter.
const KindList kind_lists[] = {
    {"/ResourceScript/Panels/Panel", [](IGuiCache& c, const char* k) -> const void* { return c.GetPanelDesc(k); }},
    {"/ResourceScript/Glyphs/Glyph", [](IGuiCache& c, const char* k) -> const void* { return c.GetGlyphDesc(k); }},
    {"/ResourceScript/Buttons/Button", [](IGuiCache& c, const char* k) -> const void* { return c.GetButtonDesc(k); }},
    {"/ResourceScript/TrackBars/TrackBar",
     [](IGuiCache& c, const char* k) -> const void* { return c.GetTrackBarDesc(k); }},
    {"/ResourceScript/ProgressBars/ProgressBar",
     [](IGuiCache& c, const char* k) -> const void* { return c.GetProgressBarDesc(k); }},
    {"/ResourceScript/CheckBoxes/CheckBox",
     [](IGuiCache& c, const char* k) -> const void* { return c.GetCheckBoxDesc(k); }},
    {"/ResourceScript/Indicators/Indicator",
     [](IGuiCache& c, const char* k) -> const void* { return c.GetIndicatorDesc(k); }},
};

class ControlsContentTest : public PackageFixture {
protected:
    // The base fixture must come up first, because everything after it opens files from the
    // package. The graphics and locale scripts are read before the cache is built, and the kind
    // names are read from controls.xml separately so that the tests can ask the cache for each one
    // by name.
    void SetUp() override
    {
        PackageFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Fills texture_files_ and sprites_, which Decode and ExpectSprite depend on.
        ReadGraphics();
        // Fills styles_ and strings_ from the locale script and, recursively, every file it
        // includes.
        ReadLocale("Settings/locale.xml");
        // The cache is given the fixture's own xml_ and textures_ members, so textures_.names
        // records every texture alias the cache asks for while it builds kinds.
        cache_ = std::make_unique<resources_impl::CGuiCache>(core::static_interface<IXmlCache>(&xml_),
                                                              core::static_interface<ITextureCache>(&textures_),
                                                              "Settings/controls.xml", false);
        ASSERT_TRUE(controls_.Open("Settings/controls.xml"));
        for (const KindList& list : kind_lists) {
            const CXmlNodeList nodes = controls_.SelectNodes(list.xpath);
            // An absent list leaves an invalid node list, and that list simply records no kinds.
            for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i) {
                const std::string name = nodes.GetNode(i).GetString("kind", "");
                // An element with no kind attribute is recorded under its position, so an unnamed
                // first element becomes "0". For example, elements with no kind, then "small",
                // then "big", record "0", "small" and "big".
                kinds_[list.xpath].push_back(name.empty() ? std::to_string(i) : name);
            }
        }
    }

    void TearDown() override
    {
        // The cache holds interfaces to xml_ and textures_, so it is destroyed before the base
        // teardown runs.
        cache_.reset();
        PackageFixture::TearDown();
    }

    // Maps each texture alias to its file and each sprite alias to its kind. A later entry with
    // the same alias replaces an earlier one in either map.
    void ReadGraphics()
    {
        CXmlFile script;
        ASSERT_TRUE(script.Open("Settings/graphics.xml"));
        const CXmlNodeList textures = script.SelectNodes("/ResourceScript/Texture");
        for (unsigned t = 0; t < textures.GetCount(); ++t) {
            const CXmlNode texture = textures.GetNode(t);
            const std::string alias = texture.GetString("alias", "");
            texture_files_[alias] = texture.GetString("file", "");
            const CXmlNodeList sprites = texture.SelectNodes("Sprite");
            // A texture with no Sprite children still gets its file recorded, which is enough for
            // panels that use the whole texture by alias.
            for (unsigned s = 0; sprites.IsValid() && s < sprites.GetCount(); ++s) {
                const CXmlNode sprite = sprites.GetNode(s);
                sprites_[sprite.GetString("alias", "")] = {alias, sprite.GetRect2f("rect", core::rect2f()),
                                                            sprite.GetInt("frames", 1)};
            }
        }
    }

    // Style aliases of the English locale and the string aliases of it and
    // the files it includes.
    void ReadLocale(const std::string& name)
    {
        // Opened by package path, the same way as graphics.xml and controls.xml.
        CXmlFile script;
        ASSERT_TRUE(script.Open(name.c_str())) << name;
        const CXmlNodeList includes = script.SelectNodes("/ResourceScript/Include");
        // Includes are read before this file's own entries. Every entry lands in the same two
        // sets, so duplicates across files collapse into one.
        for (unsigned i = 0; includes.IsValid() && i < includes.GetCount(); ++i)
            ReadLocale(includes.GetNode(i).GetString("file", ""));
        // Styles and strings are read by one loop, each into its own set. Only the alias attribute
        // is kept, because the checks only need to know that a name exists.
        for (const auto& [xpath, into] : {std::make_pair("/ResourceScript/Locale/Styles/Style", &styles_),
                                          std::make_pair("/ResourceScript/Locale/Strings/String", &strings_)}) {
            const CXmlNodeList nodes = script.SelectNodes(xpath);
            for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i)
                into->insert(nodes.GetNode(i).GetString("alias", ""));
        }
    }

    // The decoded size of a texture (by alias), read once from the package.
    const Picture* Decode(const std::string& texture)
    {
        // A decoded size is cached per alias. A failure is not cached, so a failing texture is
        // looked up and decoded again on each call.
        const auto known = pictures_.find(texture);
        if (known != pictures_.end())
            return &known->second;
        const auto file = texture_files_.find(texture);
        // The texture alias is not in Settings/graphics.xml.
        if (file == texture_files_.end())
            return nullptr;
        // The file path comes from the graphics script and is read through the kernel file system,
        // that is, from the package.
        core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(file->second.c_str());
        if (!stream)
            return nullptr;
        // The whole file is read into memory before it is decoded.
        const bytes png = stream_bytes(*stream);
        CBitmapIO decoder;
        if (!decoder.LoadFromMemory(png.data(), static_cast<long>(png.size())))
            return nullptr;
        // The returned pointer points into the std::map, and std::map keeps element addresses
        // valid when later textures are inserted.
        return &(pictures_[texture] = {decoder.GetWidth(), decoder.GetHeight()});
    }

    // True only for a rect of positive width and height lying within [0, width] x [0, height];
    // touching the far edge counts as inside. For a picture 64 wide, right = 64 passes and right =
    // 64.5 fails.
    static bool Inside(const core::rect2f& r, const Picture& p)
    {
        return r.left >= 0 && r.top >= 0 && r.right <= static_cast<float>(p.width) &&
               r.bottom <= static_cast<float>(p.height) && r.right > r.left && r.bottom > r.top;
    }

    // A sprite kind exists, its picture decodes and each of its frames (cut
    // as the sprite cache cuts a grid) lies on it.
    void ExpectSprite(const std::string& alias, const std::string& where)
    {
        // Every failure below carries the caller's context and the alias.
        SCOPED_TRACE(where + ": sprite " + alias);
        const auto kind = sprites_.find(alias);
        // ASSERT returns from this helper only, so the caller goes on to its next sprite.
        ASSERT_NE(kind, sprites_.end()) << "not in Settings/graphics.xml";
        const Picture* picture = Decode(kind->second.texture);
        ASSERT_NE(picture, nullptr) << "texture " << kind->second.texture << " missing or not decodable";
        core::rect2f cell = kind->second.rect;
        const float w = cell.width();
        const float h = cell.bottom - cell.top;
        // Frames are cut in reading order: one cell-width to the right each time, wrapping to x =
        // 0 one cell-height down when the next cell would pass the picture's right edge. For a
        // picture 128 wide, a cell 32 x 16 at the origin and 5 frames, the frames sit at left 0,
        // 32, 64 and 96. At that point right = 128 > 96, so the fifth frame is at (0, 16, 32, 32).
        for (int frame = 0; frame < kind->second.frames; ++frame) {
            EXPECT_TRUE(Inside(cell, *picture)) << "frame " << frame << " off its picture";
            if (cell.right > static_cast<float>(picture->width) - w)
                cell = core::rect2f(0, cell.top + h, w, cell.bottom + h);
            else
                cell = core::rect2f(cell.left + w, cell.top, cell.right + w, cell.bottom);
        }
    }

    void ExpectGlyph(const GuiGlyphDesc& glyph, const std::string& where)
    {
        // Each of the five state sprites is optional; only the named ones must exist and fit their
        // picture.
        for (const std::string* sprite : {&glyph.normal_sprite, &glyph.hover_sprite, &glyph.pressed_sprite,
                                          &glyph.disabled_sprite, &glyph.focus_sprite}) {
            if (!sprite->empty())
                ExpectSprite(*sprite, where);
        }
        // A glyph takes its size from the script, so a zero here would leave it with no area.
        EXPECT_GT(glyph.width, 0.0f) << where << ": a glyph gives its size";
        EXPECT_GT(glyph.height, 0.0f) << where;
    }

    void ExpectPanel(const GuiPanelDesc& panel, const std::string& where)
    {
        // A panel takes every piece from one texture, looked up by its alias rather than through a
        // sprite.
        SCOPED_TRACE(where + ": panel texture " + panel.texture);
        const Picture* picture = Decode(panel.texture);
        ASSERT_NE(picture, nullptr) << "texture missing or not decodable";
        EXPECT_TRUE(Inside(panel.glass_rect, *picture)) << "glass";
        // Four borders and four corners. Each piece must lie on the texture and have a positive
        // drawn width, because a zero-width piece would be cut but never drawn.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Inside(panel.borders[i].rect, *picture)) << "border " << i;
            EXPECT_TRUE(Inside(panel.corners[i].rect, *picture)) << "corner " << i;
            EXPECT_GT(panel.borders[i].width, 0.0f) << "border " << i << " would not be drawn";
            EXPECT_GT(panel.corners[i].width, 0.0f) << "corner " << i << " would not be drawn";
        }
    }

    void ExpectLabel(const GuiLabelDesc& label, const std::string& where)
    {
        // The style is always required. The text may be empty, but a non-empty text must be a
        // known string alias.
        EXPECT_TRUE(styles_.count(label.style)) << where << ": style '" << label.style << "'";
        EXPECT_TRUE(label.text.empty() || strings_.count(label.text)) << where << ": string '" << label.text << "'";
    }

    // Uses operator[], so an xpath that was never read yields an empty list instead of failing.
    const std::vector<std::string>& Kinds(const char* xpath) { return kinds_[xpath]; }

    // The members are declared before cache_ because cache_ is built from xml_ and textures_ and
    // must be destroyed before them.
    resources_impl::CXmlCache xml_{false};
    NamedTextures textures_;
    std::unique_ptr<resources_impl::CGuiCache> cache_;
    CXmlFile controls_;
    std::map<std::string, std::vector<std::string>> kinds_;
    std::map<std::string, std::string> texture_files_;
    std::map<std::string, SpriteKind> sprites_;
    std::map<std::string, Picture> pictures_;
    std::set<std::string> styles_;
    std::set<std::string> strings_;
};

// Checks that the cache resolves every recorded name to its own description, not to the fallback,
// and that building all of these writes no error or warning to the log.
TEST_F(ControlsContentTest, EveryKindOfEveryListIsFoundByItsNameWithoutALogLine)
{
    for (const KindList& list : kind_lists) {
        SCOPED_TRACE(list.xpath);
        const std::vector<std::string>& kinds = Kinds(list.xpath);
        // Every list needs at least the unnamed fallback "0" and one named kind.
        ASSERT_GE(kinds.size(), 2u) << "kind \"0\" and a few more";
        EXPECT_EQ(kinds.front(), "0") << "the first element is the fallback kind";
        // If a name appeared twice, the set would be smaller than the list.
        EXPECT_EQ(std::set<std::string>(kinds.begin(), kinds.end()).size(), kinds.size()) << "a name twice";
        // This is the pointer the cache returns for kind "0"; the loop compares every other kind
        // against it.
        const void* fallback = list.get(*cache_, "0");
        for (const std::string& kind : kinds) {
            const void* desc = list.get(*cache_, kind.c_str());
            EXPECT_NE(desc, nullptr) << kind;
            // Kind "0" is allowed to be the fallback pointer, and every other kind must differ
            // from it.
            EXPECT_TRUE(kind == "0" || desc != fallback) << kind << " fell back to kind \"0\"";
        }
    }
    // The log is checked after every list has been queried, so a lookup that succeeds but logs a
    // problem still fails the test.
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);
    EXPECT_EQ(log_.GetCount(ILog::kind_warning), 0u);
    // Every panel kind asked the texture cache for its texture by alias.
    EXPECT_EQ(textures_.names, std::set<std::string>({"gui_panels"}));
}

// Walks every kind of every list and checks each picture, panel piece and size that kind refers
// to. Each description is dereferenced directly, because the previous test establishes that every
// recorded name resolves.
TEST_F(ControlsContentTest, EveryPictureAKindNamesIsOnItsTexture)
{
    for (const std::string& kind : Kinds("/ResourceScript/Panels/Panel"))
        ExpectPanel(*cache_->GetPanelDesc(kind.c_str()), "panel " + kind);
    for (const std::string& kind : Kinds("/ResourceScript/Glyphs/Glyph"))
        ExpectGlyph(*cache_->GetGlyphDesc(kind.c_str()), "glyph " + kind);
    for (const std::string& kind : Kinds("/ResourceScript/Buttons/Button")) {
        const GuiButtonDesc& button = *cache_->GetButtonDesc(kind.c_str());
        // A button with neither a glyph nor a panel would have nothing on screen.
        EXPECT_TRUE(button.has_glyph || button.has_panel) << "button " << kind << " draws nothing";
        EXPECT_GT(button.width, 0.0f) << "button " << kind;
        if (button.has_glyph)
            ExpectGlyph(button.glyph, "button " + kind);
        if (button.has_panel)
            ExpectPanel(button.panel, "button " + kind);
    }
    for (const std::string& kind : Kinds("/ResourceScript/TrackBars/TrackBar")) {
        const GuiTrackBarDesc& bar = *cache_->GetTrackBarDesc(kind.c_str());
        // A track bar's back and thumb are both required before they are checked, so a bar missing
        // either one stops here.
        ASSERT_TRUE(bar.has_back && bar.has_thumb) << "track bar " << kind;
        ExpectSprite(bar.back_sprite, "track bar " + kind);
        ExpectGlyph(bar.thumb, "track bar " + kind + " thumb");
        // The end glyphs are checked only when the bar says it has them; otherwise the entries are
        // skipped.
        for (const GuiPlacedGlyph& end : bar.end_glyphs) {
            if (bar.has_end_glyphs)
                ExpectGlyph(end.glyph, "track bar " + kind + " end");
        }
        // The thumb's centre travels a track of positive length along the
        // bar's axis.
        const float along = bar.vertical ? bar.height - bar.thumb.height : bar.width - bar.thumb.width;
        // For example, a horizontal bar 200 wide with a thumb 20 wide has 180 along. With both
        // margins at 10, the track is 160, which passes.
        EXPECT_GT(along - bar.thumb_margin.x - bar.thumb_margin.y, 0.0f) << kind;
    }
    for (const std::string& kind : Kinds("/ResourceScript/ProgressBars/ProgressBar")) {
        const GuiProgressBarDesc& bar = *cache_->GetProgressBarDesc(kind.c_str());
        // Every progress bar type reads the first discrete, so an empty list would leave nothing
        // to read.
        ASSERT_FALSE(bar.discretes.empty()) << "progress bar " << kind << ": every type reads the first discrete";
        for (const auto& discrete : bar.discretes)
            ExpectSprite(discrete.sprite, "progress bar " + kind);
        if (bar.has_crest) {
            // A crest marked as an emitter is rejected here; otherwise the crest is checked as a
            // sprite.
            EXPECT_FALSE(bar.crest.is_emitter) << kind;
            ExpectSprite(bar.crest.sprite, "progress bar " + kind + " crest");
        }
        // The top 8 bits of each stage colour are read as its opacity; zero means the stage would
        // be invisible.
        for (const auto& [percent, colour] : bar.colors)
            EXPECT_NE(colour >> 24, 0u) << "progress bar " << kind << ": stage " << percent << " is transparent";
    }
    for (const std::string& kind : Kinds("/ResourceScript/CheckBoxes/CheckBox")) {
        const GuiCheckBoxDesc& box = *cache_->GetCheckBoxDesc(kind.c_str());
        ExpectSprite(box.box.sprite, "check box " + kind);
        ExpectSprite(box.check.sprite, "check box " + kind);
    }
    for (const std::string& kind : Kinds("/ResourceScript/Indicators/Indicator")) {
        // An indicator description is walked as a sequence of states. A state that is not defined
        // is reported as a gap.
        for (const GuiIndicatorStateDesc& state : *cache_->GetIndicatorDesc(kind.c_str())) {
            EXPECT_TRUE(state.defined) << "indicator " << kind << " has a gap in its states";
            if (state.has_icon)
                ExpectSprite(state.icon_sprite, "indicator " + kind);
        }
    }
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);
}

// Checks the text and cross-list references: caption styles and strings, and the progress bar
// kinds that indicator states name.
TEST_F(ControlsContentTest, EveryTextStyleStringAndBarKindNamedIsDefined)
{
    for (const std::string& kind : Kinds("/ResourceScript/Buttons/Button")) {
        const GuiButtonDesc& button = *cache_->GetButtonDesc(kind.c_str());
        // A button has two optional captions, and only the ones marked present are checked.
        for (const GuiButtonDesc::Caption* caption : {&button.caption, &button.caption2}) {
            if (caption->present)
                ExpectLabel(caption->label, "button " + kind);
        }
    }
    for (const std::string& kind : Kinds("/ResourceScript/Indicators/Indicator")) {
        for (const GuiIndicatorStateDesc& state : *cache_->GetIndicatorDesc(kind.c_str())) {
            // Each state must show at least an icon, text or a progress bar.
            EXPECT_TRUE(state.has_icon || state.text.enabled || state.has_progress_bar) << kind << " draws nothing";
            if (state.text.enabled)
                ExpectLabel(state.text.label, "indicator " + kind);
            if (state.has_progress_bar) {
                const auto& bars = Kinds("/ResourceScript/ProgressBars/ProgressBar");
                // The referenced progress bar kind is looked up among the recorded names, which
                // include index names such as "0".
                EXPECT_NE(std::find(bars.begin(), bars.end(), state.progress_bar_kind), bars.end())
                    << "indicator " << kind << ": progress bar kind " << state.progress_bar_kind;
            }
        }
    }
}

// The test dialog that holds every control (under tests/, not shipped): it
// parses, uses every control type but the video, and names only kinds,
// pictures, styles and strings that exist, inside the 1024 x 768 screen.
TEST_F(ControlsContentTest, TheTestDialogOfEveryControlNamesOnlyWhatExists)
{
    // The test layouts are read straight from the directory named by VELMO_TEST_LAYOUTS, not from
    // the package.
    const fs::path layouts = VELMO_TEST_LAYOUTS;
    CXmlFile texts(ReadWholeFile((layouts / "controls_strings.xml").string()), true);
    const CXmlNodeList test_strings = texts.SelectNodes("/ResourceScript/Locale/Strings/String");
    ASSERT_TRUE(test_strings.IsValid());
    // The test's own strings are added to the set filled in SetUp. Each test has its own fixture,
    // so these additions do not reach other tests.
    for (unsigned i = 0; i < test_strings.GetCount(); ++i)
        strings_.insert(test_strings.GetNode(i).GetString("alias", ""));

    CXmlFile dialog(ReadWholeFile((layouts / "controls_dialog.xml").string()), true);
    // "//Control" finds controls at any depth, including nested ones.
    const CXmlNodeList controls = dialog.SelectNodes("//Control");
    ASSERT_TRUE(controls.IsValid());
    // Only types that have a kind list appear here. The other types are checked by their own
    // branches below, or only counted.
    const std::map<std::string, std::function<const void*(const char*)>> kinds = {
        {"PANEL", [this](const char* k) -> const void* { return cache_->GetPanelDesc(k); }},
        {"GLYPH", [this](const char* k) -> const void* { return cache_->GetGlyphDesc(k); }},
        {"BUTTON", [this](const char* k) -> const void* { return cache_->GetButtonDesc(k); }},
        {"TRACKBAR", [this](const char* k) -> const void* { return cache_->GetTrackBarDesc(k); }},
        {"PROGRESSBAR", [this](const char* k) -> const void* { return cache_->GetProgressBarDesc(k); }},
        {"CHECKBOX", [this](const char* k) -> const void* { return cache_->GetCheckBoxDesc(k); }},
        {"INDICATOR", [this](const char* k) -> const void* { return cache_->GetIndicatorDesc(k); }},
    };
    std::set<std::string> types;
    for (unsigned i = 0; i < controls.GetCount(); ++i) {
        const CXmlNode control = controls.GetNode(i);
        const std::string type = control.GetString("type", "");
        const std::string where = type + " " + control.GetString("id", "");
        types.insert(type);
        const auto kind = kinds.find(type);
        if (kind != kinds.end()) {
            // A control of one of these types must name a kind the cache resolves; an absent kind
            // attribute is asked for as "".
            EXPECT_NE(kind->second(control.GetString("kind", "").c_str()), nullptr) << where << ": no kind";
        }
        if (type == "BUTTONGROUP") {
            const std::string button = control.GetString("button_kind", "");
            // A button group uses its button kind when it has one; otherwise it uses its glyph
            // kind. Either one must resolve.
            EXPECT_NE(button.empty() ? static_cast<const void*>(cache_->GetGlyphDesc(control.GetString("glyph_kind", "").c_str()))
                                     : static_cast<const void*>(cache_->GetButtonDesc(button.c_str())),
                      nullptr)
                << where;
            const CXmlNodeList items = control.SelectNodes("Item");
            for (unsigned n = 0; items.IsValid() && n < items.GetCount(); ++n) {
                const std::string caption = items.GetNode(n).GetString("caption", "");
                // Items without a caption are allowed; any caption an item has must be a known
                // string.
                EXPECT_TRUE(caption.empty() || strings_.count(caption)) << where << ": string " << caption;
            }
        }
        if (type == "IMAGE")
            ExpectSprite(control.GetString("sprite", ""), where);
        if (type == "LABEL" || type == "WINDER" || type == "EDIT") {
            // Labels, winders and edits must all name a known style.
            EXPECT_TRUE(styles_.count(control.GetString("style", ""))) << where;
        }
        if (type == "LABEL" || type == "WINDER") {
            // Labels and winders must also name a known string; edits need none.
            EXPECT_TRUE(strings_.count(control.GetString("string", ""))) << where;
        }
        const CXmlNode caption = control.SelectNode("Caption");
        if (caption.IsValid()) {
            GuiLabelDesc label;
            // A button's caption starts with the style of its kind's caption before the Caption
            // node is parsed into it. Other types start with an empty style, and ExpectLabel then
            // requires the Caption node to supply a known style itself.
            label.style = type == "BUTTON" ? cache_->GetButtonDesc(control.GetString("kind", "").c_str())->caption.label.style : "";
            ParseGuiLabelDesc(caption, label);
            ExpectLabel(label, where + " caption");
        }
        const float left = control.GetFloat("left", 0.0f);
        const float top = control.GetFloat("top", 0.0f);
        // Each control must lie within 1024 x 768. For example, left 900 with width 200 reaches
        // 1100 and fails. A missing position or size counts as 0.
        EXPECT_TRUE(left >= 0.0f && top >= 0.0f && left + control.GetFloat("width", 0.0f) <= 1024.0f &&
                    top + control.GetFloat("height", 0.0f) <= 768.0f)
            << where << " off the screen";
    }
    // The set of types met must match exactly, so a missing type or an unexpected one, such as the
    // video, both fail.
    EXPECT_EQ(types, std::set<std::string>({"PANEL", "IMAGE", "EMITTER", "LABEL", "WINDER", "GLYPH", "BUTTON",
                                            "TRACKBAR", "PROGRESSBAR", "EDIT", "CHECKBOX", "PAGECONTROL", "INDICATOR",
                                            "BUTTONGROUP"}));
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);
    EXPECT_EQ(log_.GetCount(ILog::kind_warning), 0u);
}

TEST(ControlsGenerator, SameBytesEveryRunAndAsTheBuild)
{
    // The contact sheet is written next to the generated content directory, under screenshots.
    const std::string sheet = VELMO_CONTENT_GEN_DIR "/../screenshots/controls_art.png";
    // The third argument is appended to the generator's command line, so the sheet is written on
    // the same run whose output is compared.
    const auto tree = SameBytesEveryRun("make_controls.py", "controls", " --sheet " + quoted(sheet));
    // The returned tree is keyed by path, and both textures must be among the generated files.
    EXPECT_TRUE(tree.count("Textures/Gui/panels.png"));
    EXPECT_TRUE(tree.count("Textures/Gui/controls.png"));
    EXPECT_TRUE(fs::exists(sheet)) << "the contact sheet for looking at";
}

// The generator draws where the graphics script cuts: a script that cuts a
// sprite elsewhere or in another number of frames, names one it does not
// draw or misses one stops it with the alias in its message.
TEST(ControlsGenerator, RefusesAGraphicsScriptThatCutsElsewhere)
{
    // Both lines must appear verbatim in the graphics script for them to be replaced.
    const std::string tick = R"(<Sprite alias="check_tick" rect="672, 232, 32, 32"/>)";
    const std::string strip = R"(<Sprite alias="button_large" rect="0, 0, 208, 56" frames="4"/>)";
    const struct {
        const char* name;
        // A reference is kept here because tick and strip outlive the cases array.
        const std::string& line;
        std::string replacement;
        const char* message;
    } cases[] = {
        {"moved", tick, R"(<Sprite alias="check_tick" rect="673, 232, 32, 32"/>)", "check_tick"},
        {"unknown", tick, tick + R"(<Sprite alias="check_mark" rect="0, 0, 8, 8"/>)", "check_mark"},
        {"missing", tick, "", "check_tick"},
        {"frames", strip, R"(<Sprite alias="button_large" rect="0, 0, 208, 56" frames="3"/>)", "button_large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is applied on its own, with its replacement in place of the line.
        ExpectScriptRefused("make_controls.py", c.line, c.replacement, c.message);
    }
}

// The game's own controls' pictures: the same bytes on every run and in the
// build, and drawn where the graphics script cuts them.
TEST(GameControlsGenerator, SameBytesEveryRunAndWhereTheScriptCuts)
{
    // The generated tree must contain the game controls texture.
    EXPECT_TRUE(SameBytesEveryRun("make_game_controls.py", "game_controls").count("Textures/Gui/game_controls.png"));
    const std::string glow = R"(<Sprite alias="trophy_cup_glow" rect="192, 0, 96, 96"/>)";
    // There are two refusals: a rect shifted by two, and an empty replacement that removes the
    // sprite. Either one must name trophy_cup_glow.
    for (const std::string& replacement : {std::string(R"(<Sprite alias="trophy_cup_glow" rect="190, 0, 96, 96"/>)"),
                                           std::string()})
        ExpectScriptRefused("make_game_controls.py", glow, replacement, "trophy_cup_glow");
}

} // namespace
} // namespace velmo::test
