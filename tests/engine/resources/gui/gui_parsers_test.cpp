// The readers of the control looks: XML in, record fields out, with the
// defaults of every field, the parts a look takes from its glyph, and the
// crash reports for the parts the game's content must have.
#include "capture_log.h"
#include "core/assert.h"
#include "kernel/file_system/impl/streams.h"
#include "objects/xml.h"
#include "resources/gui_descs.h"
#include "resources/gui_parsers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmo {
namespace {

// Parses `xml` and hands its root element to `read`.
void WithRoot(const std::string& xml, const std::function<void(const CXmlNode&)>& read)
{
    CXmlFile document(xml, true);
    const CXmlNode root = document.SelectNode("/*");
    // ASSERT_TRUE returns only from WithRoot, so when parsing fails, read is skipped instead of
    // being handed an invalid node.
    ASSERT_TRUE(root.IsValid()) << xml;
    read(root);
}

template <class Desc, class Parse>
Desc Parsed(const std::string& xml, Parse parse)
{
    // Desc is default-constructed, so any field the XML leaves out shows the record's own default.
    Desc desc;
    WithRoot(xml, [&](const CXmlNode& node) { parse(node, desc); });
    return desc;
}

TEST(GuiParsers, ButtonModeAndProgressBarTypeWords)
{
    struct Case {
        const char* word;
        unsigned mode;
        bool known;
    };
    // An empty word means CLICK (0) and counts as known. Words are case-sensitive, so "lock" is as
    // unknown as "PUSH".
    const Case modes[] = {{"", 0, true},    {"CLICK", 0, true},  {"LOCK", 2, true},
                          {"RADIO", 3, true}, {"lock", 0, false}, {"PUSH", 0, false}};
    for (const Case& c : modes) {
        // Starting at 99 shows that the mode is written even for an unknown word: it becomes 0,
        // CLICK, and the function returns false.
        unsigned mode = 99;
        EXPECT_EQ(ParseGuiButtonKind(c.word, mode), c.known) << c.word;
        EXPECT_EQ(mode, c.mode) << c.word;
    }
    // Lower case "linear" and the empty word both yield 0, the LINEAR value.
    const std::pair<const char*, int> types[] = {{"LINEAR", 0},      {"DISCRETE_SINGLE", 1}, {"DISCRETE_MULTIPLE", 2},
                                                 {"MULTI_IMAGE", 3}, {"linear", 0},          {"", 0}};
    for (const auto& [word, type] : types)
        EXPECT_EQ(ParseGuiProgressBarType(word), type) << word;
}

TEST(GuiParsers, PanelPiecesAndDefaults)
{
    // tex_rect is read as x, y, width, height, so '10, 20, 30, 40' becomes rect2f(10, 20, 40, 60),
    // the two corners. The piece's width 30 and height 40 default to that size unless width or
    // height is given, as on Left.
    const auto desc = Parsed<GuiPanelDesc>(
        "<Panel texture='frame.png'>"
        "<Borders><Top tex_rect='10, 20, 30, 40' h_flip='true' v_flip='1'/>"
        "<Left tex_rect='0, 0, 8, 8' width='5' height='6'/></Borders>"
        "<Corners><BottomRight tex_rect='1, 2, 3, 4' offset='-2, 3'/></Corners>"
        "<Glass tex_rect='4, 4, 10, 10' margins='1, 2, 3, 4' tiled='TRUE'/>"
        "<Sound open='whoosh'/></Panel>",
        ParseGuiPanelDesc);
    EXPECT_EQ(desc.texture, "frame.png");
    const GuiPanelDesc::Border& top = desc.borders[GuiPanelDesc::top];
    EXPECT_EQ(top.rect, core::rect2f(10, 20, 40, 60));
    // h_flip 'true' and v_flip '1' are both read as set, and the two flags together give flip 3. A
    // piece without flips keeps 0.
    EXPECT_EQ(top.flip, 3);
    EXPECT_EQ(top.width, 30.0f) << "the rectangle's width by default";
    EXPECT_EQ(top.height, 40.0f);
    EXPECT_EQ(desc.borders[GuiPanelDesc::left].width, 5.0f);
    EXPECT_EQ(desc.borders[GuiPanelDesc::left].height, 6.0f);
    EXPECT_EQ(desc.borders[GuiPanelDesc::right].rect, core::rect2f()) << "a missing piece keeps its defaults";
    EXPECT_EQ(desc.borders[GuiPanelDesc::bottom].flip, 0);
    EXPECT_EQ(desc.corners[GuiPanelDesc::bottom_right].offset, core::vector2f(-2, 3));
    // The corner's width 3 is the width of its tex_rect '1, 2, 3, 4', the same default that
    // borders get.
    EXPECT_EQ(desc.corners[GuiPanelDesc::bottom_right].width, 3.0f);
    // Glass '4, 4, 10, 10' also becomes corners, (4, 4, 14, 14), while margins '1, 2, 3, 4' are
    // stored as the four numbers given. tiled 'TRUE' in capitals counts as true.
    EXPECT_EQ(desc.glass_rect, core::rect2f(4, 4, 14, 14));
    EXPECT_EQ(desc.glass_margins, core::rect2f(1, 2, 3, 4));
    EXPECT_TRUE(desc.glass_tiled);
    EXPECT_EQ(desc.open_sound, "whoosh");
    // The parser fills no texture object; the record holds only the texture name.
    EXPECT_FALSE(desc.texture_object);

    const auto bare = Parsed<GuiPanelDesc>("<Panel/>", ParseGuiPanelDesc);
    EXPECT_EQ(bare.texture, "");
    EXPECT_EQ(bare.glass_rect, core::rect2f());
    EXPECT_FALSE(bare.glass_tiled);
    EXPECT_EQ(bare.open_sound, "");
}

TEST(GuiParsers, Glyph)
{
    // mode 'RADIO' gives 3, and each Sprite attribute fills its own sprite name.
    const auto desc = Parsed<GuiGlyphDesc>(
        "<Glyph width='40' height='30' mode='RADIO'>"
        "<Sprite normal='n' hover='h' pressed='p' disabled='d' focus='f'/>"
        "<Sound hover='tick' pressed='click'/></Glyph>",
        ParseGuiGlyphDesc);
    EXPECT_EQ(desc.width, 40.0f);
    EXPECT_EQ(desc.height, 30.0f);
    EXPECT_EQ(desc.mode, 3u);
    EXPECT_EQ(desc.normal_sprite, "n");
    EXPECT_EQ(desc.hover_sprite, "h");
    EXPECT_EQ(desc.pressed_sprite, "p");
    EXPECT_EQ(desc.disabled_sprite, "d");
    EXPECT_EQ(desc.focus_sprite, "f");
    EXPECT_EQ(desc.hover_sound, "tick");
    EXPECT_EQ(desc.pressed_sound, "click");

    // Without Sound the record keeps the sounds it held.
    GuiGlyphDesc kept;
    // hover_sound is preset so the check below shows that a glyph without a Sound element leaves
    // it alone. mode 'bogus' falls back to 0, CLICK.
    kept.hover_sound = "old";
    WithRoot("<Glyph mode='bogus'><Sprite normal='n'/></Glyph>",
             [&](const CXmlNode& node) { ParseGuiGlyphDesc(node, kept); });
    EXPECT_EQ(kept.hover_sound, "old");
    EXPECT_EQ(kept.mode, 0u);
    EXPECT_EQ(kept.width, 0.0f);
}

TEST(GuiParsers, MissingRequiredPartsAreCrashReportsNamingTheElement)
{
    struct Case {
        const char* xml;
        std::function<void(const CXmlNode&)> parse;
        const char* condition;
        const char* element; // the path of the element with the fault
    };
    // Each report starts with the failed condition and names the element by path, with its kind or
    // id attribute in brackets when it has one. A Sprite without a normal attribute fails on the
    // normal sprite, not on the Sprite. A Glyph inside a Button or TrackBar is held to the same
    // Sprite rule, and its path includes the parent.
    const Case cases[] = {
        {"<Glyph kind='ok'/>", [](const CXmlNode& n) { GuiGlyphDesc d; ParseGuiGlyphDesc(n, d); },
         "sprite_node.IsValid()", "/Glyph[@kind='ok'] has no Sprite"},
        {"<Glyph kind='ok'><Sprite hover='h'/></Glyph>",
         [](const CXmlNode& n) { GuiGlyphDesc d; ParseGuiGlyphDesc(n, d); }, "!desc.normal_sprite.empty()",
         "/Glyph[@kind='ok'] has no normal sprite"},
        {"<Button kind='ok'><Glyph/></Button>", [](const CXmlNode& n) { GuiButtonDesc d; ParseGuiButtonDesc(n, d); },
         "sprite_node.IsValid()", "/Button[@kind='ok']/Glyph has no Sprite"},
        {"<TrackBar id='volume'><ThumbGlyph/></TrackBar>",
         [](const CXmlNode& n) { GuiTrackBarDesc d; ParseGuiTrackBarDesc(n, d); }, "sprite_node.IsValid()",
         "/TrackBar[@id='volume']/ThumbGlyph has no Sprite"},
        {"<CheckBox kind='ok'><Check/></CheckBox>",
         [](const CXmlNode& n) { GuiCheckBoxDesc d; ParseGuiCheckBoxDesc(n, d); }, "box_node.IsValid()",
         "/CheckBox[@kind='ok'] has no Box"},
        {"<CheckBox><Box/></CheckBox>",
         [](const CXmlNode& n) { GuiCheckBoxDesc d; ParseGuiCheckBoxDesc(n, d); }, "check_node.IsValid()",
         "/CheckBox has no Check"},
    };
    for (const Case& c : cases) {
        WithRoot(c.xml, [&](const CXmlNode& node) {
            // The parse runs inside the lambda handed to WithRoot, so the catch must sit there
            // too. A parse that returns normally is recorded as a failure.
            try {
                c.parse(node);
                ADD_FAILURE() << c.xml << ": no report";
            } catch (const core::crush_exception& report) {
                const std::string text = report.what();
                // Position 0 means the condition opens the report text.
                EXPECT_EQ(text.find(c.condition), 0u) << text;
                EXPECT_NE(text.find(c.element), std::string::npos) << "names the element: " << text;
                EXPECT_NE(text.find("(no file)"), std::string::npos) << "a parsed text has no file: " << text;
            }
        });
    }
}

TEST(GuiParsers, TheCrashReportNamesTheFileOfTheElement)
{
    static const char text[] = "<Glyphs><Glyph kind='broken'/></Glyphs>";
    // The document is read from a memory stream under the name Settings/gui.xml. sizeof text - 1
    // leaves out the array's closing null.
    CXmlFile document(core::dynamic_interface<IReadData>(new kernel_impl::CReadMemory(text, sizeof text - 1, nullptr)),
                      "Settings/gui.xml");
    // The selection path has no leading slash, yet the report gives the full path /Glyphs/Glyph
    // with its kind attribute.
    const CXmlNode glyph = document.SelectNode("Glyphs/Glyph");
    ASSERT_TRUE(glyph.IsValid());
    try {
        GuiGlyphDesc desc;
        ParseGuiGlyphDesc(glyph, desc);
        ADD_FAILURE() << "no report";
    } catch (const core::crush_exception& report) {
        const std::string text = report.what();
        EXPECT_NE(text.find("GUI element /Glyphs/Glyph[@kind='broken'] has no Sprite element"), std::string::npos)
            << text;
        // A named document gives "(file 'Settings/gui.xml')" where text-parsed documents give "(no
        // file)".
        EXPECT_NE(text.find("(file 'Settings/gui.xml')"), std::string::npos) << text;
    }
}

TEST(GuiParsers, ButtonTakesWhatItLacksFromItsGlyph)
{
    // The glyph supplies 40 by 30, LOCK (2), offset 1, 2 and the sounds gh and gp, the values a
    // Button can take over.
    const char* glyph = "<Glyph width='40' height='30' mode='LOCK' offset='1, 2'><Sprite normal='n'/>"
                        "<Sound hover='gh' pressed='gp'/></Glyph>";
    struct Case {
        std::string xml;
        float width, height;
        unsigned mode;
        const char* hover_sound;
    };
    // Width and height come from the glyph only when the Button gives neither, so height '12'
    // alone leaves width 0. Any mode attribute, even empty or unknown, replaces the glyph's LOCK
    // with the parsed value, which is 0 for both '' and 'SPIN'. The Button's own Sound hover 'bh'
    // wins over the glyph's 'gh', and with no glyph all these stay at their defaults.
    const Case cases[] = {
        {std::string("<Button>") + glyph + "</Button>", 40, 30, 2, "gh"},
        {std::string("<Button height='12'>") + glyph + "</Button>", 0, 12, 2, "gh"},
        {std::string("<Button mode=''>") + glyph + "</Button>", 40, 30, 0, "gh"},
        {std::string("<Button mode='SPIN'>") + glyph + "</Button>", 40, 30, 0, "gh"},
        {std::string("<Button mode='RADIO'>") + glyph + "<Sound hover='bh'/></Button>", 40, 30, 3, "bh"},
        {"<Button width='7' height='8'/>", 7, 8, 0, ""},
    };
    for (const Case& c : cases) {
        const auto desc = Parsed<GuiButtonDesc>(c.xml, ParseGuiButtonDesc);
        EXPECT_EQ(desc.width, c.width) << c.xml;
        EXPECT_EQ(desc.height, c.height) << c.xml;
        EXPECT_EQ(desc.mode, c.mode) << c.xml;
        EXPECT_EQ(desc.hover_sound, c.hover_sound) << c.xml;
    }
    const auto full = Parsed<GuiButtonDesc>(std::string("<Button color_ani_steps='5'><Panel texture='t' offset='3, 4'/>") +
                                                glyph +
                                                "<Caption string='OK' style='big' angle='15' offset='5, 6'>"
                                                "<Color hover='FF112233' pressed='80AABBCC'/></Caption></Button>",
                                            ParseGuiButtonDesc);
    EXPECT_EQ(full.color_ani_steps, 5);
    EXPECT_TRUE(full.has_panel);
    EXPECT_EQ(full.panel.texture, "t");
    EXPECT_EQ(full.panel_offset, core::vector2f(3, 4));
    EXPECT_TRUE(full.has_glyph);
    // The glyph offset comes from the Glyph element's offset '1, 2', and pressed_sound 'gp' comes
    // from its Sound.
    EXPECT_EQ(full.glyph_offset, core::vector2f(1, 2));
    EXPECT_EQ(full.pressed_sound, "gp");
    EXPECT_TRUE(full.caption.present);
    EXPECT_EQ(full.caption.label.text, "OK");
    EXPECT_EQ(full.caption.label.style, "big");
    EXPECT_EQ(full.caption.label.angle, 15.0f);
    EXPECT_EQ(full.caption.offset, core::vector2f(5, 6));
    // Colour text is read as hex with the second and fourth bytes exchanged, so 'FF112233' gives
    // 0xFF332211 and '80AABBCC' gives 0x80CCBBAA. disabled is left out and stays 0xFF808080.
    EXPECT_EQ(full.caption.hover_color, 0xFF332211u);
    EXPECT_EQ(full.caption.pressed_color, 0x80CCBBAAu);
    EXPECT_EQ(full.caption.disabled_color, 0xFF808080u);
    // A second caption is present only when its element is, and this XML has just one Caption.
    EXPECT_FALSE(full.caption2.present);

    const auto plain = Parsed<GuiButtonDesc>("<Button/>", ParseGuiButtonDesc);
    // Without the attribute color_ani_steps is 20, compared with the 5 set above.
    EXPECT_EQ(plain.color_ani_steps, 20);
    EXPECT_FALSE(plain.has_panel);
    EXPECT_FALSE(plain.has_glyph);
    for (const GuiButtonDesc::Caption* caption : {&plain.caption, &plain.caption2}) {
        EXPECT_FALSE(caption->present);
        EXPECT_EQ(caption->hover_color, 0u);
        EXPECT_EQ(caption->pressed_color, 0u);
        EXPECT_EQ(caption->disabled_color, 0xFF808080u);
    }
}

TEST(GuiParsers, CheckBox)
{
    const auto desc = Parsed<GuiCheckBoxDesc>(
        "<CheckBox><Box sprite='box' width='20' height='21' offset='1, 1'/>"
        "<Check sprite='tick' width='10' height='11'/><Sound pressed='p'/></CheckBox>",
        ParseGuiCheckBoxDesc);
    // Box and Check each read a sprite, a size from width and height, and an offset. The Check
    // without offset gets (0, 0), and hover_sound stays empty because the Sound gives only
    // pressed.
    EXPECT_EQ(desc.box.sprite, "box");
    EXPECT_EQ(desc.box.size, core::size2f(20, 21));
    EXPECT_EQ(desc.box.offset, core::vector2f(1, 1));
    EXPECT_EQ(desc.check.sprite, "tick");
    EXPECT_EQ(desc.check.size, core::size2f(10, 11));
    EXPECT_EQ(desc.check.offset, core::vector2f(0, 0));
    EXPECT_EQ(desc.hover_sound, "");
    EXPECT_EQ(desc.pressed_sound, "p");
}

TEST(GuiParsers, TrackBarEndGlyphsFollowItsDirection)
{
    const char* left = "<LeftGlyph offset='1, 0'><Sprite normal='l'/></LeftGlyph>";
    const char* right = "<RightGlyph offset='9, 0'><Sprite normal='r'/></RightGlyph>";
    const char* top = "<TopGlyph><Sprite normal='t'/></TopGlyph>";
    const char* bottom = "<BottomGlyph><Sprite normal='b'/></BottomGlyph>";
    struct Case {
        std::string xml;
        bool has_end_glyphs;
        const char* first;
        const char* second;
    };
    // A horizontal bar reads LeftGlyph and RightGlyph, a vertical one TopGlyph and BottomGlyph,
    // and has_end_glyphs is true only when both ends are found. A lone first end is still stored
    // ("l"), but a lone RightGlyph leaves both slots empty. A vertical bar ignores Left and Right,
    // and vertical '1' and 'true' both count as set.
    const Case cases[] = {
        {std::string("<TrackBar>") + left + right + "</TrackBar>", true, "l", "r"},
        {std::string("<TrackBar>") + right + "</TrackBar>", false, "", ""},
        {std::string("<TrackBar>") + left + "</TrackBar>", false, "l", ""},
        {std::string("<TrackBar vertical='1'>") + left + right + "</TrackBar>", false, "", ""},
        {std::string("<TrackBar vertical='true'>") + top + bottom + "</TrackBar>", true, "t", "b"},
    };
    for (const Case& c : cases) {
        const auto desc = Parsed<GuiTrackBarDesc>(c.xml, ParseGuiTrackBarDesc);
        EXPECT_EQ(desc.has_end_glyphs, c.has_end_glyphs) << c.xml;
        EXPECT_EQ(desc.end_glyphs[0].glyph.normal_sprite, c.first) << c.xml;
        EXPECT_EQ(desc.end_glyphs[1].glyph.normal_sprite, c.second) << c.xml;
    }
    const auto desc = Parsed<GuiTrackBarDesc>(
        std::string("<TrackBar width='200' height='20'><Back sprite='rail' width='190' height='8' margin='4'"
                    " offset='5, 6' tiled='1'/><ThumbGlyph margin='2 3' offset='0, -4'><Sprite normal='th'/>"
                    "</ThumbGlyph>") + left + right + "</TrackBar>",
        ParseGuiTrackBarDesc);
    EXPECT_EQ(desc.width, 200.0f);
    EXPECT_FALSE(desc.vertical);
    EXPECT_TRUE(desc.has_back);
    EXPECT_EQ(desc.back_sprite, "rail");
    EXPECT_EQ(desc.back_size, core::size2f(190, 8));
    EXPECT_EQ(desc.back_margin, core::vector2f(0, 0)) << "one number is not a margin";
    EXPECT_EQ(desc.back_offset, core::vector2f(5, 6));
    EXPECT_TRUE(desc.back_tiled);
    EXPECT_TRUE(desc.has_thumb);
    EXPECT_EQ(desc.thumb.normal_sprite, "th");
    // margin '2 3' separated by a space gives (2, 3), while the Back's single-number margin '4'
    // leaves (0, 0).
    EXPECT_EQ(desc.thumb_margin, core::vector2f(2, 3));
    EXPECT_EQ(desc.thumb_offset, core::vector2f(0, -4));
    // end_glyphs[1] holds the RightGlyph, with offset '9, 0'.
    EXPECT_EQ(desc.end_glyphs[1].offset, core::vector2f(9, 0));

    const auto bare = Parsed<GuiTrackBarDesc>("<TrackBar/>", ParseGuiTrackBarDesc);
    EXPECT_FALSE(bare.has_back);
    EXPECT_FALSE(bare.has_thumb);
    EXPECT_FALSE(bare.has_end_glyphs);
}

TEST(GuiParsers, ProgressBarListsBelongToTheirOwnBar)
{
    const std::string xml =
        "<ProgressBars>"
        "<ProgressBar type='DISCRETE_MULTIPLE' width='100' height='10' vertical='1' fill_speed='2.5'>"
        "<Discretes><Discrete sprite='a' width='3' height='4' offset='1, 2'/><Discrete sprite='b'/></Discretes>"
        "<Crest sprite='' emitter='sparks' width='5' height='6'>"
        "<Sizes><Stage percent='10' width='1' height='2'/><Stage percent='10' width='9' height='9'/></Sizes></Crest>"
        "<Colors><Stage percent='50' color='FF0000FF'/><Stage percent='50' color='FFFFFFFF'/>"
        "<Stage percent='0' color='80112233'/></Colors></ProgressBar>"
        "<ProgressBar><Discretes><Discrete sprite='other'/></Discretes>"
        "<Crest sprite='star' emitter='ignored'/><Colors><Stage percent='1' color='1'/></Colors></ProgressBar>"
        "</ProgressBars>";
    CXmlFile document(xml, true);
    // Both bars sit in one document. The second parse finds only its own Discrete, so the parser
    // reads below the node it is given, not the whole document.
    const CXmlNodeList bars = document.SelectNodes("/ProgressBars/ProgressBar");
    ASSERT_EQ(bars.GetCount(), 2u);

    GuiProgressBarDesc first;
    ParseGuiProgressBarDesc(bars.GetNode(0), first);
    EXPECT_EQ(first.type, 2);
    EXPECT_TRUE(first.vertical);
    EXPECT_EQ(first.width, 100.0f);
    EXPECT_EQ(first.fill_speed, 2.5f);
    ASSERT_EQ(first.discretes.size(), 2u);
    EXPECT_EQ(first.discretes[0].sprite, "a");
    EXPECT_EQ(first.discretes[0].size, core::size2f(3, 4));
    EXPECT_EQ(first.discretes[0].offset, core::vector2f(1, 2));
    EXPECT_TRUE(first.has_crest);
    // The crest's empty sprite and emitter 'sparks' give an emitter named sparks. The second bar's
    // sprite 'star' with emitter 'ignored' gives a plain sprite, so the emitter is taken only when
    // sprite is empty.
    EXPECT_TRUE(first.crest.is_emitter);
    EXPECT_EQ(first.crest.sprite, "sparks");
    EXPECT_EQ(first.crest.size, core::size2f(5, 6));
    // Crest sizes and colours are maps keyed by percent. Of the two stages at 10 the first, (1,
    // 2), is kept and (9, 9) is dropped.
    ASSERT_EQ(first.crest.sizes.size(), 1u);
    EXPECT_EQ(first.crest.sizes.at(10), core::size2f(1, 2)) << "the first stage of a percent wins";
    ASSERT_EQ(first.colors.size(), 2u);
    EXPECT_EQ(first.colors.at(50), 0xFFFF0000u) << "red and blue exchanged; the first stage wins";
    // Percent 0 is a key like any other: '80112233' gives 0x80332211.
    EXPECT_EQ(first.colors.at(0), 0x80332211u);
    EXPECT_TRUE(first.has_colors);

    GuiProgressBarDesc second;
    ParseGuiProgressBarDesc(bars.GetNode(1), second);
    EXPECT_EQ(second.type, 0);
    ASSERT_EQ(second.discretes.size(), 1u);
    EXPECT_EQ(second.discretes[0].sprite, "other");
    EXPECT_FALSE(second.crest.is_emitter);
    EXPECT_EQ(second.crest.sprite, "star");
    // The second bar's one colour stage, '1' at percent 1, is stored in its own map, apart from
    // the first bar's two.
    EXPECT_EQ(second.colors.size(), 1u);

    const auto bare = Parsed<GuiProgressBarDesc>("<ProgressBar/>", ParseGuiProgressBarDesc);
    EXPECT_FALSE(bare.has_crest);
    EXPECT_FALSE(bare.has_colors);
    EXPECT_TRUE(bare.discretes.empty());
}

TEST(GuiParsers, IndicatorStatesByIndex)
{
    // Builds the expected list for a single defined state at the end of the list.
    const auto only_last_of = [](std::size_t count) {
        std::vector<bool> defined(count, false);
        defined.back() = true;
        return defined;
    };
    struct Case {
        const char* states;
        std::vector<bool> defined;
    };
    // The list is as long as the larger of the number of State elements and one past the highest
    // valid index, 0 to 1023. Indexes 0 and 3 give 4 slots, two elements at 0 give 2, and
    // 2000000000, 1024 and 2 give 3. A State without index fills slot 0, invalid indexes fill
    // nothing, and unfilled slots stay undefined but visible_when_zero.
    const Case cases[] = {
        {"<State index='0'/><State index='3'/>", {true, false, false, true}},
        {"<State index='0'/><State index='0'/>", {true, false}},
        {"<State/><State index='-2'/><State index='1'/>", {true, true, false}},
        {"<State index='2000000000'/><State index='1024'/><State index='2'/>", {false, false, true}},
        {"<State index='1023'/>", only_last_of(1024)}, // the highest index an indicator may name
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto states =
            Parsed<GuiIndicatorStates>(std::string("<Indicator>") + c.states + "</Indicator>", ParseGuiIndicatorStates);
        ASSERT_EQ(states.size(), c.defined.size()) << c.states;
        for (std::size_t i = 0; i < states.size(); ++i) {
            EXPECT_EQ(states[i].defined, c.defined[i]) << c.states << " state " << i;
            if (!states[i].defined) {
                EXPECT_TRUE(states[i].visible_when_zero) << c.states << " state " << i;
            }
        }
    }

    // Two State elements share index 1, so the second is parsed into the slot the first filled,
    // and the list has 2 slots.
    const auto states = Parsed<GuiIndicatorStates>(
        "<Indicator><State index='1' offset='1, 2' visible_when_zero='0'>"
        "<Icon sprite='coin' offset='3, 4' width='16' height='17'/>"
        "<Text string='GV' style='small' offset='5, 6' wind_speed='100' wind_time='1.5'/>"
        "<ProgressBar kind='bar' offset='7, 8' width='50' height='5'/></State>"
        "<State index='1'><Icon sprite='gem'/><Back sprite='groove' offset='9, 10' width='60' height='7'/>"
        "</State></Indicator>",
        ParseGuiIndicatorStates);
    ASSERT_EQ(states.size(), 2u);
    const GuiIndicatorStateDesc& s = states[1];
    EXPECT_TRUE(s.defined);
    EXPECT_EQ(s.offset, core::vector2f(0, 0)) << "the second element writes over the first";
    // The first element's visible_when_zero '0' is reset to true by the second, which leaves the
    // attribute out.
    EXPECT_TRUE(s.visible_when_zero);
    EXPECT_TRUE(s.has_icon);
    EXPECT_EQ(s.icon_sprite, "gem");
    EXPECT_TRUE(s.has_back);
    EXPECT_EQ(s.back_sprite, "groove");
    EXPECT_EQ(s.back_offset, core::vector2f(9, 10));
    EXPECT_EQ(s.back_size, core::size2f(60, 7));
    EXPECT_FALSE(states[0].has_back) << "a state without a Back child has none";
    EXPECT_FALSE(s.text.enabled) << "flags are set anew";
    EXPECT_EQ(s.text.label.text, "GV") << "fields of a missing child keep the earlier values";
    EXPECT_EQ(s.text.wind_time, 1.5f);
    // has_progress_bar is cleared like text.enabled, while the kind and size from the first
    // element stay.
    EXPECT_FALSE(s.has_progress_bar);
    EXPECT_EQ(s.progress_bar_kind, "bar");
    EXPECT_EQ(s.progress_bar_size, core::size2f(50, 5));
}

TEST(GuiParsers, EachValueNotUnderstoodGivesOneWarningAndTheDefault)
{
    struct Case {
        const char* xml;
        std::function<void(const CXmlNode&)> parse;
        const char* warning; // null: nothing logged
    };
    // Each lambda also checks the fallback value the parser stored: mode 0 for CLICK and type 0
    // for LINEAR.
    const auto glyph = [](const CXmlNode& n) { GuiGlyphDesc d; ParseGuiGlyphDesc(n, d); EXPECT_EQ(d.mode, 0u); };
    const auto button = [](const CXmlNode& n) { GuiButtonDesc d; ParseGuiButtonDesc(n, d); EXPECT_EQ(d.mode, 0u); };
    const auto bar = [](const CXmlNode& n) { GuiProgressBarDesc d; ParseGuiProgressBarDesc(n, d); EXPECT_EQ(d.type, 0); };
    const auto states = [](const CXmlNode& n) { GuiIndicatorStates d; ParseGuiIndicatorStates(n, d); };
    // Each unknown word is logged once as a warning and replaced by its default. Indexes -1 and
    // 1024 lie outside 0 to 1023 and fill no state. An empty mode and a known type log nothing.
    const Case cases[] = {
        {"<Glyph mode='lock'><Sprite normal='n'/></Glyph>", glyph, "GUI layout: unknown button mode 'lock', CLICK used."},
        {"<Glyph mode=''><Sprite normal='n'/></Glyph>", glyph, nullptr},
        {"<Button mode='SPIN'/>", button, "GUI layout: unknown button mode 'SPIN', CLICK used."},
        {"<ProgressBar type='ROUND'/>", bar, "GUI layout: unknown progress bar type 'ROUND', LINEAR used."},
        {"<ProgressBar type='LINEAR'/>", bar, nullptr},
        {"<Indicator><State index='-1'/></Indicator>", states,
         "GUI layout: unknown indicator state index '-1', no state used."},
        {"<Indicator><State index='1024'/></Indicator>", states,
         "GUI layout: unknown indicator state index '1024', no state used."},
    };
    for (const Case& c : cases) {
        // A fresh CaptureLog per case makes each count start at zero. The count must be exactly
        // one, so a parse that warned twice would fail.
        test::CaptureLog log;
        WithRoot(c.xml, c.parse);
        ASSERT_EQ(log.Entries().size(), c.warning ? 1u : 0u) << c.xml << log.Dump();
        if (c.warning) {
            EXPECT_EQ(log.Entries()[0].text, c.warning);
            EXPECT_EQ(log.Entries()[0].kind, ILog::kind_warning);
        }
    }
}

} // namespace
} // namespace velmo
