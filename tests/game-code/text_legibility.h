// Whether a player can read the texts a window test shows: the texts of the
// open controls of a widget tree with the box they are shown in and the box
// their letters take, the relative luminance of a window pixel (sRGB), the
// contrast ratio between a text's letters and their ground (4.5 : 1 is the
// measure for body text, the same as the web's accessibility rules use),
// and whether a text lies whole inside a frame.
#pragma once

#include "window_pixels.h"

#include "core/geometry.h"
#include "gui/gui_button.h"
#include "gui/gui_check_box.h"
#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "gui/gui_text_edit.h"
#include "objects/label.h"
#include "gui/widget_container.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo::test {

// The contrast body text needs against its ground.
constexpr double body_text_contrast = 4.5;

// A text a widget tree shows.
struct TextBox {
    std::string id;
    // The box the text is shown in: a label's own box (its text's when it
    // has none), a button's or a check box's for their captions.
    core::rect2f box;
    // Where its letters are drawn (the glyphs' cells, shadows included).
    core::rect2f letters;
    // The height of a line of its glyphs.
    float height = 0.0f;
    std::string text;
    // The control that shows it.
    std::shared_ptr<AWidget> control;
};

inline bool IsEmpty(const core::rect2f& r)
{
    return r.right - r.left < 2.0f || r.bottom - r.top < 2.0f;
}

// The box the label's letters take; empty without letters.
inline core::rect2f LettersOf(CLabel& label)
{
    const QuadArray& quads = label.GetQuads();
    if (quads.count == 0)
        return {};
    core::rect2f out(1e30f, 1e30f, -1e30f, -1e30f);
    for (std::size_t i = 0; i < quads.count * 4 && i < quads.vertices.size(); ++i) {
        const Vertex& v = quads.vertices[i];
        out = core::rect2f(std::min(out.left, v.x), std::min(out.top, v.y), std::max(out.right, v.x),
                           std::max(out.bottom, v.y));
    }
    return out;
}

// Adds the text of `label` shown by `control` (null for a label a scene
// draws itself) in `box`, when it has letters to read: a text drawn wholly
// transparent (the hidden one of two columns that cross-fade) shows none.
inline void AddText(std::vector<TextBox>& out, const std::shared_ptr<AWidget>& control, const std::string& id,
                CLabel* label, const core::rect2f& box)
{
    if (label == nullptr || label->GetText().empty() || label->GetVisiblePart() <= 0.0f ||
        (label->GetDesc().style.color >> 24) == 0)
        return;
    const core::rect2f letters = LettersOf(*label);
    if (!IsEmpty(box) && !IsEmpty(letters))
        out.push_back({id, box, letters, label->GetDesc().style.height, label->GetText(), control});
}

inline core::rect2f BoundOf(CLabel& label)
{
    label.UpdateBoundRect();
    return label.GetBoundRect();
}

// Every text of an open control in the tree under `root` (open containers
// only, pages and panels of dialogs included), in drawing order: labels
// and winders, the captions of enabled buttons and check boxes, the shown
// text of indicators and of text edits.  A disabled button's caption is
// drawn faint on purpose: it says the button takes no clicks now.
inline std::vector<TextBox> TextBoxes(AWidgetContainer& root)
{
    std::vector<TextBox> out;
    root.ForEachWidget([&out](const WidgetPtr& widget) {
        if (widget->GetOpenState() != AWidget::OPENED)
            return;
        if (const auto inner = std::dynamic_pointer_cast<AWidgetContainer>(widget)) {
            const std::vector<TextBox> below = TextBoxes(*inner);
            out.insert(out.end(), below.begin(), below.end());
        } else if (const auto label = std::dynamic_pointer_cast<AGuiLabelControl>(widget)) {
            AddText(out, widget, label->GetId(), &label->GetLabel(), label->GetRect());
        } else if (const auto button = std::dynamic_pointer_cast<CGuiButton>(widget)) {
            if (!button->IsEnabled())
                return;
            AddText(out, widget, button->GetId(), button->GetCaption().get(), button->GetRect());
            AddText(out, widget, button->GetId() + " (second caption)", button->GetSecondCaption().get(),
                button->GetRect());
        } else if (const auto check = std::dynamic_pointer_cast<CGuiCheckBox>(widget)) {
            if (check->GetCaption() && check->IsEnabled())
                AddText(out, widget, check->GetId(), check->GetCaption().get(), BoundOf(*check->GetCaption()));
        } else if (const auto indicator = std::dynamic_pointer_cast<CGuiIndicator>(widget)) {
            const auto& state = indicator->GetCurrentState();
            if (!state || !state->IsShown())
                return;
            if (const auto& text = state->GetTextLabel())
                AddText(out, widget, indicator->GetId(), text.get(), BoundOf(*text));
            if (const auto& winder = state->GetWinder())
                AddText(out, widget, indicator->GetId(), &winder->GetLabel(), winder->GetRect());
        } else if (const auto edit = std::dynamic_pointer_cast<CGuiTextEdit>(widget)) {
            AddText(out, widget, edit->GetId(), &edit->GetTextLabel(), edit->GetRect());
        }
    });
    return out;
}

// Relative luminance of a window pixel (sRGB), 0 for black to 1 for white.
inline double Luminance(const Rgb& c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio between a text's letters and its ground, from the
// pixels of its box: the ground is the box's median, the letters the pixel
// that stands furthest from it (lighter or darker).
inline double Contrast(std::vector<double> luminances)
{
    if (luminances.empty())
        return 0.0;
    std::sort(luminances.begin(), luminances.end());
    const double ground = luminances[luminances.size() / 2];
    const double lightest = luminances.back(), darkest = luminances.front();
    const double light = (lightest + 0.05) / (ground + 0.05), dark = (ground + 0.05) / (darkest + 0.05);
    return std::max(light, dark);
}

// Every third pixel of the box, clipped to the window's `width` x `height`;
// every pixel of a box as small as a letter or two, whose strokes of a pixel
// or two the third pixels could all miss.
inline std::vector<std::pair<int, int>> ProbePoints(const core::rect2f& box, int width, int height)
{
    std::vector<std::pair<int, int>> out;
    const int left = std::max(0, static_cast<int>(box.left)), top = std::max(0, static_cast<int>(box.top));
    const int right = std::min(width, static_cast<int>(box.right));
    const int bottom = std::min(height, static_cast<int>(box.bottom));
    const int step = right - left < 24 ? 1 : 3;
    for (int y = top; y < bottom; y += step)
        for (int x = left; x < right; x += step)
            out.emplace_back(x, y);
    return out;
}

// The contrast of the text in `box` in what the window shows now (flush the
// graphics service's batch first).
inline double WindowContrast(const core::rect2f& box, int width, int height)
{
    std::vector<double> luminances;
    for (const auto& [x, y] : ProbePoints(box, width, height))
        luminances.push_back(Luminance(WindowPixel(x, y)));
    return Contrast(std::move(luminances));
}

// Whether `inner` lies whole inside `outer`, give or take `slack` pixels.
inline bool Inside(const core::rect2f& inner, const core::rect2f& outer, float slack = 0.0f)
{
    return inner.left >= outer.left - slack && inner.right <= outer.right + slack && inner.top >= outer.top - slack &&
           inner.bottom <= outer.bottom + slack;
}

inline std::string Text(const core::rect2f& r)
{
    return "(" + std::to_string(static_cast<int>(r.left)) + ", " + std::to_string(static_cast<int>(r.top)) + ", " +
           std::to_string(static_cast<int>(r.right)) + ", " + std::to_string(static_cast<int>(r.bottom)) + ")";
}

} // namespace velmo::test
