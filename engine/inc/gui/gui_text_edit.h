// A one-line text field: typed characters are added at the end and removed
// from the end while the field holds the keyboard focus; a blinking cursor
// follows the text.  Characters are filtered by class (letters, digits,
// punctuation, others), by the font's coverage, by length and by width, and
// "|" is never taken; characters that arrive together (a paste) are checked
// one by one against the same limits.  Enter commits the text, Escape
// returns to the last committed one; both give up the focus.  Characters
// typed while the field had no focus, or behind an Enter or an Escape, never
// land in it.
//
//     <Control type="EDIT" id="name" style="edit" cursor="_" max_length="16" max_width="300"
//              letters="1" digits="1" punctuation="0" others="0" password="0"
//              left="10" top="20" width="320" height="30"/>
#pragma once

#include "core/ustring.h"
#include "gui/gui_control.h"
#include "objects/label.h"

#include <cstdint>
#include <string>

namespace velmo {

class CGuiTextEdit : public CGuiControl, public GuiControlCreator<CGuiTextEdit> {
public:
    CGuiTextEdit(const CXmlNode& node, IGuiEventReceiver* receiver);

    // No limit or filter applies and nothing is reported.
    void SetText(const std::string& text);
    // As SetText, and Escape returns to it.
    void SetInitialText(const std::string& text);
    const std::string& GetText() const { return text_; }
    const std::string& GetCommittedText() const { return committed_; }
    // The text as shown: masked, or with each "|" doubled for the label.
    const std::string& GetDisplayText() const { return display_; }
    bool IsCursorVisible() const { return cursor_visible_; }
    CLabel& GetTextLabel() { return text_label_; }
    CLabel& GetCursorLabel() { return cursor_label_; }

    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoGainFocus() override;
    void DoPressChar(unsigned character) override;
    void DoReleaseMainButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    enum Refusal { accepted, dropped, invalid };

    // Why a typed character is not taken, if it is not.
    Refusal Check(std::uint32_t c);
    bool ClassAllowed(std::uint32_t c) const;
    // The display and the cursor follow the text.
    void Refresh();
    void Changed();

    mutable CLabel text_label_;
    CLabel cursor_label_;
    core::ustring text_;
    std::string committed_;
    std::string display_;
    std::uint64_t max_length_ = 100;
    std::uint64_t max_width_ = 800;
    bool letters_ = true;
    bool digits_ = true;
    bool punctuation_ = true;
    bool others_ = true;
    bool password_ = false;
    float blink_time_ = 0.0f;
    bool cursor_visible_ = false;
    bool dirty_ = false;
};

} // namespace velmo
