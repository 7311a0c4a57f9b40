// The readers of the GUI control looks.
#include "resources/gui_parsers.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/log.h"
#include "core/text.h"
#include "objects/xml.h"
#include "utils/parsers.h"

#include <string>

namespace velmo {

namespace {

// The highest state index an indicator element may name.
constexpr int max_indicator_state = 1023;

// AARRGGBB as written to the stored 0xAABBGGRR.
unsigned swap_red_blue(unsigned c)
{
    // Alpha and green stay and red and blue trade places: 0xFF112233 becomes 0xFF332211.
    return (c & 0xFF00FF00u) | ((c << 16) & 0x00FF0000u) | ((c >> 16) & 0x000000FFu);
}

// A part the game's own content must have is missing: a crash report that
// names the condition, the element (its path, which shows its kind or id)
// and its file.
void require(bool present, const char* condition, const CXmlNode& node, const char* what)
{
    if (present)
        return;
    const std::string file = node.GetFileName();
    // The message reads, for example, "sprite_node.IsValid(): GUI element <path> has no Sprite
    // element (file 'menu.xml')". The condition text is the string the caller passes.
    core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__,
                        core::format_string("%s: GUI element %s %s", condition, node.GetPath().c_str(), what) +
                            (file.empty() ? " (no file)" : core::format_string(" (file '%s')", file.c_str())));
}

// One warning line for a value that is not understood; the reader goes on
// with the default.
void warn_value(const char* what, const std::string& value, const char* used)
{
    if (kernel_log.is_available())
        kernel_log->Warning("GUI layout: unknown %s '%s', %s used.", what, value.c_str(), used);
}

// The "mode" word of a glyph or button; an unknown word warns and clicks.
void read_mode(const std::string& word, unsigned& mode)
{
    // ParseGuiButtonKind sets click before it looks at the word, so an unknown word leaves the
    // mode as click.
    if (!ParseGuiButtonKind(word, mode))
        warn_value("button mode", word, "CLICK");
}

core::size2f read_size(const CXmlNode& node)
{
    return {node.GetFloat("width", 0.0f), node.GetFloat("height", 0.0f)};
}

core::vector2f read_offset(const CXmlNode& node)
{
    return node.GetVector2f("offset", core::vector2f::zero);
}

core::vector2f read_margin(const CXmlNode& node)
{
    core::vector2f margin;
    return ParseMargin2f(node.GetString("margin", ""), margin);
}

// The hover and pressed sounds of a Sound child; false when there is none.
bool read_sounds(const CXmlNode& node, std::string& hover, std::string& pressed)
{
    const CXmlNode sound = node.SelectNode("Sound");
    // Without a Sound child, hover and pressed keep their old values. Callers decide whether to
    // clear them or take the glyph's sounds instead.
    if (!sound.IsValid())
        return false;
    hover = sound.GetString("hover", "");
    pressed = sound.GetString("pressed", "");
    return true;
}

void read_caption(const CXmlNode& node, const char* name, GuiButtonDesc::Caption& caption)
{
    // Reset first, so that a caption left in the desc from before does not survive when the
    // element has no such child.
    caption = GuiButtonDesc::Caption();
    const CXmlNode child = node.SelectNode(name);
    if (child.IsValid())
        ParseGuiButtonCaption(child, caption);
}

// The "sprite", "width", "height" and "offset" of a picture part.
void read_picture(const CXmlNode& node, std::string& sprite, core::size2f& size, core::vector2f& offset)
{
    sprite = node.GetString("sprite", "");
    size = read_size(node);
    offset = read_offset(node);
}

void read_check_part(const CXmlNode& node, GuiCheckBoxDesc::Part& part)
{
    read_picture(node, part.sprite, part.size, part.offset);
}

// Every `item` child of the `list` child of `node`, in document order.  Two
// steps, so only the node's own lists are seen.
template <class Visit>
void for_each_grandchild(const CXmlNode& node, const char* list, const char* item, Visit visit)
{
    const CXmlNode holder = node.SelectNode(list);
    if (!holder.IsValid())
        return;
    const CXmlNodeList items = holder.SelectNodes(item);
    // Items are visited in the list's own order, and an invalid list visits nothing.
    for (unsigned i = 0; items.IsValid() && i < items.GetCount(); ++i)
        visit(items.GetNode(i));
}

} // namespace

void ParseGuiButtonCaption(const CXmlNode& node, GuiButtonDesc::Caption& caption)
{
    // Marked present before reading. Label fields keep their current values where the element has
    // no attribute.
    caption.present = true;
    ParseGuiLabelDesc(node, caption.label);
    caption.offset = node.GetVector2f("offset", caption.offset);
    const CXmlNode color = node.SelectNode("Color");
    if (!color.IsValid())
        return;
    // Without a Color child, all three colours keep their previous values. Hover and pressed
    // default to 0, and disabled defaults to opaque grey 0xFF808080, which the swap leaves
    // unchanged because its red and blue bytes match.
    caption.hover_color = swap_red_blue(color.GetHex("hover", 0));
    caption.pressed_color = swap_red_blue(color.GetHex("pressed", 0));
    caption.disabled_color = swap_red_blue(color.GetHex("disabled", 0xFF808080u));
}

void ParseGuiLabelDesc(const CXmlNode& node, GuiLabelDesc& desc)
{
    // Each attribute defaults to the value already in desc, so a caller can fill in defaults
    // before reading.
    desc.text = node.GetString("string", desc.text.c_str());
    desc.style = node.GetString("style", desc.style.c_str());
    desc.angle = node.GetFloat("angle", desc.angle);
}

bool ParseGuiButtonKind(const std::string& word, unsigned& mode)
{
    // The mode is click on every path that returns false, so a caller can still use it after a
    // warning.
    mode = gui_button_click;
    if (word.empty() || word == "CLICK")
        return true;
    if (word == "LOCK")
        mode = gui_button_lock;
    else if (word == "RADIO")
        mode = gui_button_radio;
    else
        return false;
    return true;
}

int ParseGuiProgressBarType(const std::string& word)
{
    if (word == "DISCRETE_SINGLE")
        return gui_progress_discrete_single;
    if (word == "DISCRETE_MULTIPLE")
        return gui_progress_discrete_multiple;
    if (word == "MULTI_IMAGE")
        return gui_progress_multi_image;
    // Unknown words also give linear. ParseGuiProgressBarDesc tells them apart from an explicit
    // LINEAR so that it can warn.
    return gui_progress_linear;
}

void ParseGuiPanelBorder(const CXmlNode& node, GuiPanelDesc::Border& border)
{
    border.rect = node.GetRect2f("tex_rect", core::rect2f());
    // Each attribute adds its own flag, and both together give both flags.
    border.flip = (node.GetBool("h_flip", false) ? GuiPanelDesc::flip_horizontal : 0) |
                  (node.GetBool("v_flip", false) ? GuiPanelDesc::flip_vertical : 0);
    // A missing width or height takes the texture rectangle's extent: left 10 and right 42 give a
    // width of 32.
    border.width = node.GetFloat("width", border.rect.right - border.rect.left);
    border.height = node.GetFloat("height", border.rect.bottom - border.rect.top);
}

void ParseGuiPanelCorner(const CXmlNode& node, GuiPanelDesc::Corner& corner)
{
    ParseGuiPanelBorder(node, corner);
    corner.offset = read_offset(node);
}

void ParseGuiPanelDesc(const CXmlNode& node, GuiPanelDesc& desc)
{
    desc.texture = node.GetString("texture", "");
    const CXmlNode borders = node.SelectNode("Borders");
    ParseGuiPanelBorder(borders.SelectNode("Top"), desc.borders[GuiPanelDesc::top]);
    ParseGuiPanelBorder(borders.SelectNode("Bottom"), desc.borders[GuiPanelDesc::bottom]);
    ParseGuiPanelBorder(borders.SelectNode("Right"), desc.borders[GuiPanelDesc::right]);
    ParseGuiPanelBorder(borders.SelectNode("Left"), desc.borders[GuiPanelDesc::left]);
    const CXmlNode corners = node.SelectNode("Corners");
    // Corner names follow the index order of desc.corners, 0 to 3.
    const char* const corner_names[] = {"TopLeft", "TopRight", "BottomLeft", "BottomRight"};
    for (int i = 0; i < 4; ++i)
        ParseGuiPanelCorner(corners.SelectNode(corner_names[i]), desc.corners[i]);
    const CXmlNode glass = node.SelectNode("Glass");
    desc.glass_rect = glass.GetRect2f("tex_rect", core::rect2f());
    desc.glass_margins = glass.GetEdges2f("margins", core::rect2f());
    desc.glass_tiled = glass.GetBool("tiled", false);
    desc.open_sound = node.SelectNode("Sound").GetString("open", "");
}

void ParseGuiGlyphDesc(const CXmlNode& node, GuiGlyphDesc& desc)
{
    desc.width = node.GetFloat("width", 0.0f);
    desc.height = node.GetFloat("height", 0.0f);
    read_mode(node.GetString("mode", ""), desc.mode);
    const CXmlNode sprite_node = node.SelectNode("Sprite");
    // A glyph must have a Sprite child with a normal sprite. The other state sprites may be empty.
    require(sprite_node.IsValid(), "sprite_node.IsValid()", node, "has no Sprite element");
    desc.normal_sprite = sprite_node.GetString("normal", "");
    desc.disabled_sprite = sprite_node.GetString("disabled", "");
    desc.hover_sprite = sprite_node.GetString("hover", "");
    desc.pressed_sprite = sprite_node.GetString("pressed", "");
    desc.focus_sprite = sprite_node.GetString("focus", "");
    require(!desc.normal_sprite.empty(), "!desc.normal_sprite.empty()", node, "has no normal sprite");
    // Sounds are read last. With no Sound child, they keep whatever desc already held.
    read_sounds(node, desc.hover_sound, desc.pressed_sound);
}

bool ParseGuiGlyphDescWithOffset(const CXmlNode& node, GuiPlacedGlyph& glyph)
{
    // An absent element leaves glyph untouched and returns false.
    if (!node.IsValid())
        return false;
    ParseGuiGlyphDesc(node, glyph.glyph);
    glyph.offset = read_offset(node);
    return true;
}

void ParseGuiButtonDesc(const CXmlNode& node, GuiButtonDesc& desc)
{
    desc.height = node.GetFloat("height", 0.0f);
    desc.width = node.GetFloat("width", 0.0f);
    // 20 colour animation steps unless the element gives a number.
    desc.color_ani_steps = node.GetInt("color_ani_steps", 20);

    const CXmlNode panel = node.SelectNode("Panel");
    desc.has_panel = panel.IsValid();
    if (desc.has_panel) {
        ParseGuiPanelDesc(panel, desc.panel);
        desc.panel_offset = read_offset(panel);
    }
    const CXmlNode glyph = node.SelectNode("Glyph");
    desc.has_glyph = glyph.IsValid();
    if (desc.has_glyph) {
        ParseGuiGlyphDesc(glyph, desc.glyph);
        desc.glyph_offset = read_offset(glyph);
    }

    // The mode comes from the button's own mode attribute when it has one, otherwise from its
    // glyph, otherwise click.
    desc.mode = gui_button_click;
    std::string mode;
    if (node.QueryString("mode", mode, ""))
        read_mode(mode, desc.mode);
    else if (desc.has_glyph)
        desc.mode = desc.glyph.mode;

    read_caption(node, "Caption", desc.caption);
    read_caption(node, "Caption2", desc.caption2);

    // The button's own Sound child wins. Without one, a button with a glyph takes the glyph's
    // sounds.
    if (!read_sounds(node, desc.hover_sound, desc.pressed_sound) && desc.has_glyph) {
        desc.hover_sound = desc.glyph.hover_sound;
        desc.pressed_sound = desc.glyph.pressed_sound;
    }
    // The size is taken from the glyph only when both sides are zero, so a button that gives just
    // its width keeps a zero height.
    if (desc.has_glyph && desc.width == 0.0f && desc.height == 0.0f) {
        desc.width = desc.glyph.width;
        desc.height = desc.glyph.height;
    }
}

void ParseGuiCheckBoxDesc(const CXmlNode& node, GuiCheckBoxDesc& desc)
{
    const CXmlNode box_node = node.SelectNode("Box");
    // Both the Box and the Check child are required.
    require(box_node.IsValid(), "box_node.IsValid()", node, "has no Box element");
    read_check_part(box_node, desc.box);
    const CXmlNode check_node = node.SelectNode("Check");
    require(check_node.IsValid(), "check_node.IsValid()", node, "has no Check element");
    read_check_part(check_node, desc.check);
    // No Sound child clears both sounds rather than keeping the old ones.
    if (!read_sounds(node, desc.hover_sound, desc.pressed_sound)) {
        desc.hover_sound.clear();
        desc.pressed_sound.clear();
    }
}

void ParseGuiTrackBarDesc(const CXmlNode& node, GuiTrackBarDesc& desc)
{
    desc.height = node.GetFloat("height", 0.0f);
    desc.width = node.GetFloat("width", 0.0f);
    desc.vertical = node.GetBool("vertical", false);

    const CXmlNode back = node.SelectNode("Back");
    desc.has_back = back.IsValid();
    if (desc.has_back) {
        read_picture(back, desc.back_sprite, desc.back_size, desc.back_offset);
        desc.back_margin = read_margin(back);
        desc.back_tiled = back.GetBool("tiled", false);
    }

    const char* first = desc.vertical ? "TopGlyph" : "LeftGlyph";
    const char* second = desc.vertical ? "BottomGlyph" : "RightGlyph";
    // has_end_glyphs is true only when both end glyphs are present. The && stops after a missing
    // first glyph, and a present first glyph with a missing second still fills end_glyphs[0] while
    // the flag stays false.
    desc.has_end_glyphs = ParseGuiGlyphDescWithOffset(node.SelectNode(first), desc.end_glyphs[0]) &&
                          ParseGuiGlyphDescWithOffset(node.SelectNode(second), desc.end_glyphs[1]);

    const CXmlNode thumb = node.SelectNode("ThumbGlyph");
    desc.has_thumb = thumb.IsValid();
    if (desc.has_thumb) {
        ParseGuiGlyphDesc(thumb, desc.thumb);
        desc.thumb_margin = read_margin(thumb);
        desc.thumb_offset = read_offset(thumb);
    }
}

void ParseGuiProgressBarDesc(const CXmlNode& node, GuiProgressBarDesc& desc)
{
    const std::string type = node.GetString("type", "");
    desc.type = ParseGuiProgressBarType(type);
    // Warns only for a non-empty word other than LINEAR that fell back to linear.
    if (desc.type == gui_progress_linear && !type.empty() && type != "LINEAR")
        warn_value("progress bar type", type, "LINEAR");
    desc.height = node.GetFloat("height", 0.0f);
    desc.width = node.GetFloat("width", 0.0f);
    desc.vertical = node.GetBool("vertical", false);
    desc.fill_speed = node.GetFloat("fill_speed", 0.0f);

    // Cleared first, so reading into the same desc twice does not append duplicates.
    desc.discretes.clear();
    for_each_grandchild(node, "Discretes", "Discrete", [&](const CXmlNode& item) {
        GuiProgressBarDesc::Discrete discrete;
        read_picture(item, discrete.sprite, discrete.size, discrete.offset);
        desc.discretes.push_back(discrete);
    });

    const CXmlNode crest = node.SelectNode("Crest");
    desc.has_crest = crest.IsValid();
    if (desc.has_crest) {
        desc.crest.sprite = crest.GetString("sprite", "");
        // A Crest without a sprite attribute is an emitter, named by its emitter attribute
        // instead.
        desc.crest.is_emitter = desc.crest.sprite.empty();
        if (desc.crest.is_emitter)
            desc.crest.sprite = crest.GetString("emitter", "");
        desc.crest.size = read_size(crest);
        desc.crest.offset = read_offset(crest);
        desc.crest.sizes.clear();
        for_each_grandchild(crest, "Sizes", "Stage", [&](const CXmlNode& stage) {
            // Each Stage maps its percent to a size, and a missing percent reads as 0.
            desc.crest.sizes.emplace(stage.GetInt("percent", 0), read_size(stage));
        });
    }

    desc.colors.clear();
    for_each_grandchild(node, "Colors", "Stage", [&](const CXmlNode& stage) {
        // Colours are keyed by percent and get the same red and blue swap as the other colours.
        desc.colors.emplace(stage.GetInt("percent", 0), swap_red_blue(stage.GetHex("color", 0)));
    });
    desc.has_colors = !desc.colors.empty();
}

void ParseGuiIndicatorStates(const CXmlNode& node, GuiIndicatorStates& states)
{
    const CXmlNodeList list = node.SelectNodes("State");
    const unsigned count = list.IsValid() ? list.GetCount() : 0;
    // The list starts as long as the number of State elements and grows to cover the highest valid
    // index: elements with indexes 0 and 5 give 6 entries.
    states.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        const CXmlNode element = list.GetNode(i);
        const int index = element.GetInt("index", 0);
        // States count from 0: an element below that names no state; nor
        // does one far beyond any indicator's states, which would make the
        // list as long as its number.
        if (index < 0 || index > max_indicator_state) {
            warn_value("indicator state index", std::to_string(index), "no state");
            continue;
        }
        if (static_cast<std::size_t>(index) >= states.size())
            states.resize(static_cast<std::size_t>(index) + 1);
        // Two elements naming the same index write the same slot, and the later element's values
        // replace the earlier one's.
        GuiIndicatorStateDesc& state = states[static_cast<std::size_t>(index)];
        state.defined = true;
        state.offset = read_offset(element);
        // A state is visible at zero unless it says otherwise.
        state.visible_when_zero = element.GetBool("visible_when_zero", true);

        const CXmlNode back = element.SelectNode("Back");
        state.has_back = back.IsValid();
        if (state.has_back)
            read_picture(back, state.back_sprite, state.back_size, state.back_offset);
        const CXmlNode icon = element.SelectNode("Icon");
        state.has_icon = icon.IsValid();
        if (state.has_icon)
            read_picture(icon, state.icon_sprite, state.icon_size, state.icon_offset);
        const CXmlNode text = element.SelectNode("Text");
        state.text.enabled = text.IsValid();
        if (state.text.enabled) {
            ParseGuiLabelDesc(text, state.text.label);
            state.text.offset = read_offset(text);
            // Wind speed and wind time default to 0.
            state.text.wind_speed = text.GetFloat("wind_speed", 0.0f);
            state.text.wind_time = text.GetFloat("wind_time", 0.0f);
        }
        const CXmlNode bar = element.SelectNode("ProgressBar");
        state.has_progress_bar = bar.IsValid();
        if (state.has_progress_bar) {
            state.progress_bar_kind = bar.GetString("kind", "");
            state.progress_bar_offset = read_offset(bar);
            state.progress_bar_size = read_size(bar);
        }
    }
}

} // namespace velmo
