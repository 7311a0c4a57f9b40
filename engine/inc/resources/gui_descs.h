// The looks of the skinnable GUI controls (their readers: gui_parsers.h).
// One XML form serves the GUI cache (named kinds of a resource script) and a
// control that carries its look in its own element.
//
// Strings name things of other caches: sprite fields are sprite aliases,
// sound fields sample aliases, a panel's texture a texture alias, a label's
// text a locale string alias and its style a label style of the locale cache,
// an indicator state's progress bar a progress-bar kind of the GUI cache.
// An empty string means the part is absent.  Colours are stored 0xAABBGGRR
// (the XML writes AARRGGBB).
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"
#include "kernel/graphics_resources.h"

#include <map>
#include <string>
#include <vector>

namespace velmo {

// The text of a control.
struct GuiLabelDesc {
    float angle = 0.0f; // degrees
    std::string text;   // locale string alias
    std::string style;  // label style alias
};

// Button modes.
enum GuiButtonMode : unsigned { gui_button_click = 0, gui_button_lock = 2, gui_button_radio = 3 };

struct GuiBaseButtonDesc {
    float width = 0.0f; // 0: taken from elsewhere (a button takes its glyph's)
    float height = 0.0f;
    unsigned mode = gui_button_click;
    std::string hover_sound;
    std::string pressed_sound;
};

struct GuiGlyphDesc : GuiBaseButtonDesc {
    std::string normal_sprite; // required
    std::string hover_sprite;
    std::string pressed_sprite;
    std::string disabled_sprite;
    std::string focus_sprite;
};

// A glyph placed inside another control.
struct GuiPlacedGlyph {
    GuiGlyphDesc glyph;
    core::vector2f offset;
};

// A frame stretched from pieces of one texture.
struct GuiPanelDesc {
    enum Flip : int { flip_none = 0, flip_horizontal = 1, flip_vertical = 2 };

    struct Border {
        core::rect2f rect; // source rectangle in the texture
        int flip = flip_none;
        float width = 0.0f;
        float height = 0.0f;
    };
    struct Corner : Border {
        core::vector2f offset;
    };
    enum { top = 0, bottom = 1, left = 2, right = 3 };
    enum { top_left = 0, top_right = 1, bottom_left = 2, bottom_right = 3 };

    std::string texture;
    // Filled by the GUI cache on the kind's first lookup; no reader touches it.
    core::dynamic_interface<ITexture> texture_object;
    core::rect2f glass_rect;
    core::rect2f glass_margins; // left, top, right, bottom as written
    bool glass_tiled = false;
    Border borders[4];
    Corner corners[4];
    std::string open_sound;
};

struct GuiButtonDesc : GuiBaseButtonDesc {
    struct Caption {
        bool present = false;
        core::vector2f offset;
        GuiLabelDesc label;
        unsigned hover_color = 0;
        unsigned pressed_color = 0;
        unsigned disabled_color = 0xFF808080u;
    };

    bool has_panel = false;
    core::vector2f panel_offset;
    GuiPanelDesc panel;
    bool has_glyph = false;
    core::vector2f glyph_offset;
    GuiGlyphDesc glyph;
    Caption caption;
    Caption caption2;
    int color_ani_steps = 20; // updates a caption colour change takes; 0 or less: at once
};

struct GuiCheckBoxDesc {
    struct Part {
        std::string sprite;
        core::size2f size;
        core::vector2f offset;
    };
    Part box;   // the frame
    Part check; // the tick
    std::string hover_sound;
    std::string pressed_sound;
};

struct GuiTrackBarDesc {
    bool vertical = false;
    float width = 0.0f;
    float height = 0.0f;
    bool has_back = false;
    std::string back_sprite;
    core::size2f back_size;
    core::vector2f back_margin;
    core::vector2f back_offset;
    bool back_tiled = false;
    bool has_end_glyphs = false;
    GuiPlacedGlyph end_glyphs[2]; // left (top), then right (bottom)
    bool has_thumb = false;
    GuiGlyphDesc thumb;
    core::vector2f thumb_margin;
    core::vector2f thumb_offset;
};

enum GuiProgressBarType : int {
    gui_progress_linear = 0,
    gui_progress_discrete_single = 1,
    gui_progress_discrete_multiple = 2,
    gui_progress_multi_image = 3,
};

struct GuiProgressBarDesc {
    struct Discrete {
        std::string sprite;
        core::size2f size;
        core::vector2f offset;
    };
    struct Crest {
        std::string sprite; // a sprite alias, or an emitter name when is_emitter
        bool is_emitter = false;
        core::size2f size;
        core::vector2f offset;
        std::map<int, core::size2f> sizes; // by fill percent
    };

    int type = gui_progress_linear;
    bool vertical = false;
    float width = 0.0f;
    float height = 0.0f;
    float fill_speed = 0.0f; // value units per second; 0: at once
    std::vector<Discrete> discretes;
    bool has_crest = false;
    Crest crest;
    bool has_colors = false;
    std::map<int, unsigned> colors; // by fill percent
};

// One state of an indicator; its place in the state list is its index.
struct GuiIndicatorStateDesc {
    struct TextDesc {
        bool enabled = false;
        GuiLabelDesc label;
        core::vector2f offset;
        float wind_speed = 0.0f;
        float wind_time = 0.0f;
    };

    core::vector2f offset;
    TextDesc text;
    // A picture drawn behind the other parts ("Back" child), such as the
    // groove of a bar.
    bool has_back = false;
    std::string back_sprite;
    core::vector2f back_offset;
    core::size2f back_size;
    bool has_icon = false;
    std::string icon_sprite;
    core::vector2f icon_offset;
    core::size2f icon_size;
    bool has_progress_bar = false;
    std::string progress_bar_kind;
    core::vector2f progress_bar_offset;
    core::size2f progress_bar_size;
    bool visible_when_zero = true;
    bool defined = false; // a State element named this index
};

using GuiIndicatorStates = std::vector<GuiIndicatorStateDesc>;

} // namespace velmo
