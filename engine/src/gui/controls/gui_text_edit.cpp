/*
 * Implements a one-line text field that edits text_ from typed characters and draws it through a
 * text label plus a blinking cursor label. Each typed character passes Check, which tests length,
 * pixel width, character class and the font's glyphs, and the result is accepted, dropped silently
 * or reported to the receiver as invalid. Edits only mark the field dirty_; Refresh rebuilds the
 * shown string and puts the cursor at the text's right edge, and DoUpdate runs it once per frame.
 * Enter copies text_ into committed_, Escape restores committed_, and either one ends the edit by
 * losing focus.
 */
#include "gui/gui_text_edit.h"

#include "core/handles.h"
#include "gui/gui_label.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "utils/parsers.h"

#include <algorithm>
#include <cctype>

namespace velmo {

namespace {

constexpr float blink_period = 0.6f;

// A negative attribute is clamped to 0, for example max_length="-5" gives 0, so every character is
// then dropped.
std::uint64_t read_limit(const CXmlNode& node, const char* name, int default_value)
{
    return static_cast<std::uint64_t>(std::max(node.GetInt(name, default_value), 0));
}

} // namespace

CGuiTextEdit::CGuiTextEdit(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    // The label's free text is a lone "%s" filled from display_, and it starts out empty.
    const LabelStyle& style = GuiLabelStyle(node.GetString("style", ""));
    text_label_.SetStyle(style);
    text_label_.SetFreeText("%s");
    text_label_.SetParam(std::string());

    LabelStyle cursor_style = style;
    cursor_style.h_align = align_left;
    cursor_style.v_align = align_center;
    cursor_label_.SetStyle(cursor_style);
    const std::string cursor = node.GetString("cursor", "_");
    // A lone "|" is doubled, just as Refresh doubles every '|' in the typed text.
    cursor_label_.SetFreeText(cursor == "|" ? "||" : cursor);

    max_length_ = read_limit(node, "max_length", 100);
    max_width_ = read_limit(node, "max_width", 800);
    letters_ = node.GetBool("letters", true);
    digits_ = node.GetBool("digits", true);
    punctuation_ = node.GetBool("punctuation", true);
    others_ = node.GetBool("others", true);
    password_ = node.GetBool("password", false);

    const float width = node.GetFloat("width", 0.0f);
    const float height = node.GetFloat("height", 0.0f);
    float x = GetLeft();
    float y = GetTop();
    // The text label is anchored at the point its alignment needs within the given box, for
    // example a centred style with left 10 and width 200 anchors at x = 110.
    if (style.h_align == align_center)
        x += width / 2.0f;
    else if (style.h_align == align_right)
        x += width;
    if (style.v_align == align_center)
        y += height / 2.0f;
    else if (style.v_align == align_bottom)
        y += height;
    text_label_.Move(x, y);
    Refresh();
}

void CGuiTextEdit::SetText(const std::string& text)
{
    text_ = text;
    dirty_ = true;
}

void CGuiTextEdit::SetInitialText(const std::string& text)
{
    SetText(text);
    committed_ = text;
}

void CGuiTextEdit::Refresh()
{
    // The password mode shows one '*' per byte of text_.
    if (password_)
        display_.assign(text_.length(), '*');
    else {
        display_.clear();
        for (const char c : text_) {
            display_ += c;
            if (c == '|')
                display_ += '|';
        }
    }
    text_label_.SetParam(display_);
    text_label_.UpdateBoundRect();
    const core::rect2f& bounds = text_label_.GetBoundRect();
    // The cursor sits at the right edge of the text bounds, centred on them vertically, so it
    // follows the end of the text.
    cursor_label_.Move(bounds.right, (bounds.top + bounds.bottom) / 2.0f);
    dirty_ = false;
}

void CGuiTextEdit::Changed()
{
    dirty_ = true;
    if (GetReceiver() != nullptr)
        GetReceiver()->OnTextEditChange(this);
}

void CGuiTextEdit::DoGainFocus()
{
    // What was typed before the field took the focus was meant for no one.
    if (kernel_keyboard.is_available())
        while (kernel_keyboard->HasChars() && kernel_keyboard->PopChar() != 0) {
        }
}

bool CGuiTextEdit::ClassAllowed(std::uint32_t c) const
{
    // Any code above 127 is treated as a letter, so letters="false" also refuses every non-ASCII
    // character.
    if (c > 127 || std::isalpha(static_cast<int>(c)))
        return letters_;
    if (c >= '0' && c <= '9')
        return digits_;
    if (c == ' ' || std::ispunct(static_cast<int>(c)))
        return punctuation_;
    return others_;
}

CGuiTextEdit::Refusal CGuiTextEdit::Check(std::uint32_t c)
{
    if (c < 32)
        return dropped;
    // Characters that arrive together (a paste) are measured one by one.
    if (dirty_)
        Refresh();
    const std::size_t n = text_.length();
    if (n >= max_length_)
        return dropped;
    // The width test leaves room for half an average character, for example with max_width 800, 10
    // characters and a width of 780 the average is 78 and the limit becomes 761, so the character
    // is dropped.
    const float w = text_label_.GetBoundRect().width();
    const float limit = static_cast<float>(max_width_);
    if (n == 0 ? w > limit : w > limit - w / static_cast<float>(n) / 2.0f)
        return dropped;
    // A '|' can never be typed, only set through SetText.
    if (c == '|' || !ClassAllowed(c))
        return invalid;
    const unsigned long font = static_cast<unsigned long>(text_label_.GetDesc().style.font);
    // Without a locale cache every printable character is reported as invalid.
    if (!rm_locale_cache.is_available() || !rm_locale_cache->GetFont(font).HasLetter(c))
        return invalid;
    return accepted;
}

void CGuiTextEdit::DoPressChar(unsigned character)
{
    // Characters queued behind an Enter or an Escape come after the editing.
    if (!IsFocused())
        return;
    IGuiEventReceiver* receiver = GetReceiver();
    switch (character) {
    case 8:
        if (!text_.empty()) {
            text_.pop_back();
            Changed();
        }
        return;
    case 27:
        // Escape reports completion before losing focus, while Enter loses focus first and then
        // reports.
        text_ = committed_;
        Changed();
        if (receiver != nullptr)
            receiver->OnTextEditComplete(this);
        LoseFocus();
        return;
    case 13:
        // Enter marks the field for a refresh but sends no change event, because the text itself
        // is unchanged.
        committed_ = text_;
        dirty_ = true;
        LoseFocus();
        if (receiver != nullptr)
            receiver->OnTextEditComplete(this);
        return;
    default:
        break;
    }
    switch (Check(character)) {
    case dropped:
        return;
    case invalid:
        if (receiver != nullptr)
            receiver->OnTextEditInvalidSymbol(this);
        return;
    case accepted:
        text_.append_char(character);
        Changed();
        return;
    }
}

void CGuiTextEdit::DoReleaseMainButton()
{
    if (IsMouseOver())
        ReportClick(btn::MAIN);
}

bool CGuiTextEdit::DoUpdate(float dt)
{
    blink_time_ += dt;
    // The cursor shows only in the second half of each 0.6-second period and only while the field
    // has focus, for example an accumulated 0.65 wraps to 0.05 and the cursor is hidden.
    if (blink_time_ >= blink_period)
        blink_time_ -= blink_period;
    cursor_visible_ = IsFocused() && blink_time_ > blink_period / 2.0f;
    if (dirty_)
        Refresh();
    text_label_.Update(dt);
    cursor_label_.Update(dt);
    return true;
}

void CGuiTextEdit::DoRender()
{
    text_label_.Render();
    if (cursor_visible_)
        cursor_label_.Render();
}

bool CGuiTextEdit::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    text_label_.MoveBy(dx, dy);
    cursor_label_.MoveBy(dx, dy);
    return true;
}

bool CGuiTextEdit::DoContains(float x, float y)
{
    // A hit on either the drawn text or the control's own box counts.
    return text_label_.HitTest(0, x, y) || CGuiControl::DoContains(x, y);
}

core::rect2f CGuiTextEdit::GetRect() const
{
    // Without a set size, the bounds of the drawn text serve as the control's rectangle.
    if (GetWidth() != 0.0f || GetHeight() != 0.0f)
        return CGuiControl::GetRect();
    text_label_.UpdateBoundRect();
    return text_label_.GetBoundRect();
}

} // namespace velmo
