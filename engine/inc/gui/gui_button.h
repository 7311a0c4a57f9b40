// The clickable controls.  AGuiBaseButton holds the visual state machine
// (normal, hover, pressed, disabled), the mode (click, lock, radio), the
// hover and press sounds and the events a button reports.  CGuiGlyph draws
// one sprite per visual state; CGuiButton composes an optional panel
// background, an optional glyph and up to two captions whose colours follow
// the visual state with a short colour animation.
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <memory>

#include <cstdint>
#include <string>

namespace velmo {

class CSprite;
class CLabel;
class CGuiPanel;

class AGuiBaseButton : public CGuiControl {
public:
    enum ButtonState : int { NORMAL = 0, HOVER = 1, PRESSED = 2, DISABLED = 3 };

    // Applies the common part of a kind: the kind's size when the widget has
    // none, the mode and the sounds.  Null logs and gives false.
    bool SetDesc(const GuiBaseButtonDesc* kind);
    // Shows `state` when it is not the current one; no event, no sound.
    void SetState(int state);
    // Presses or releases from code, with the events of a click.
    void SetPressed(bool pressed, bool silent);

    int GetState() const { return state_; }
    unsigned GetMode() const { return mode_; }
    bool IsLocked() const { return locked_; }

protected:
    // Focusable, takes the mouse.
    AGuiBaseButton(const CXmlNode& node, IGuiEventReceiver* receiver);
    AGuiBaseButton(IGuiEventReceiver* receiver, float x, float y);

    void DoEnable() override;
    void DoDisable() override;
    void DoEnterMouse() override;
    void DoLeaveMouse() override;
    void DoLoseLock() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override;
    void DoReleaseOtherButton() override;

    // Shows a new visual state.
    virtual void DoChangeState(int state) = 0;

private:
    void PlaySound(const std::string& alias) const;
    bool Toggles() const { return mode_ == gui_button_lock || mode_ == gui_button_radio; }
    void Lock(bool locked);

    int state_ = -1;
    int state_before_press_ = -1;
    bool locked_ = false;
    unsigned mode_ = gui_button_click;
    std::string hover_sound_;
    std::string pressed_sound_;
};

class CGuiGlyph : public AGuiBaseButton, public GuiControlCreator<CGuiGlyph> {
public:
    CGuiGlyph(const CXmlNode& node, IGuiEventReceiver* receiver);
    // A glyph made from code; a size of 0 takes the kind's.  Null logs and
    // leaves the glyph empty.
    CGuiGlyph(const GuiGlyphDesc* kind, IGuiEventReceiver* receiver, float x, float y, float width, float height);
    CGuiGlyph(const GuiGlyphDesc& kind, IGuiEventReceiver* receiver, float x, float y, float width, float height)
        : CGuiGlyph(&kind, receiver, x, y, width, height)
    {
    }

    using AGuiBaseButton::SetDesc;
    void SetDesc(const GuiGlyphDesc* kind);

    // The vertex colour of the current sprite; 0xFFFFFFFF without one.
    std::uint32_t GetColor() const;
    // The vertex colour of the sprite of state 0..3 (3 without a disabled
    // sprite yet: the normal one); 0xFFFFFFFF otherwise.
    std::uint32_t GetStateColor(int state) const;
    const std::shared_ptr<CSprite>& GetCurrentSprite() const { return current_; }
    const std::shared_ptr<CSprite>& GetStateSprite(int state) const;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    bool DoUpdate(float dt) override;
    void DoRender() override;
    void DoChangeState(int state) override;

private:
    std::shared_ptr<CSprite> MakeSprite(const std::string& alias) const;

    std::shared_ptr<CSprite> current_;
    std::shared_ptr<CSprite> normal_;
    std::shared_ptr<CSprite> hover_;
    std::shared_ptr<CSprite> pressed_;
    std::shared_ptr<CSprite> disabled_;
    std::shared_ptr<CSprite> focus_;
};

class CGuiButton : public AGuiBaseButton, public GuiControlCreator<CGuiButton> {
public:
    CGuiButton(const CXmlNode& node, IGuiEventReceiver* receiver);
    // A button made from code; a non-empty text becomes the caption's text
    // (a format whose first parameter the owner may set).  Null logs and
    // leaves the button empty.
    CGuiButton(const GuiButtonDesc* kind, const std::string& text, IGuiEventReceiver* receiver, float x, float y);
    CGuiButton(const GuiButtonDesc& kind, const std::string& text, IGuiEventReceiver* receiver, float x, float y)
        : CGuiButton(&kind, text, receiver, x, y)
    {
    }

    using AGuiBaseButton::SetDesc;
    // The kind; a node may give the first caption its own text, place and
    // colours.
    void SetDesc(const GuiButtonDesc* kind, const CXmlNode* node);

    const std::shared_ptr<CGuiPanel>& GetPanel() const { return panel_; }
    const std::shared_ptr<CGuiGlyph>& GetGlyph() const { return glyph_; }
    const std::shared_ptr<CLabel>& GetCaption() const { return caption_; }
    const std::shared_ptr<CLabel>& GetSecondCaption() const { return caption2_; }

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    bool DoUpdate(float dt) override;
    void DoRender() override;
    void DoChangeState(int state) override;

private:
    // A caption label and its colours per state from a caption record.
    std::shared_ptr<CLabel> MakeCaption(const GuiButtonDesc::Caption& caption, std::uint32_t colors[4]) const;
    std::uint32_t CaptionColor() const;

    std::shared_ptr<CGuiPanel> panel_;
    std::shared_ptr<CGuiGlyph> glyph_;
    std::uint32_t glyph_colors_[4] = {};
    std::shared_ptr<CLabel> caption_;
    std::uint32_t caption_colors_[4] = {};
    std::shared_ptr<CLabel> caption2_;
    std::uint32_t caption2_colors_[4] = {};
    int color_ani_steps_ = 0;
    int steps_left_ = 0;
    std::uint32_t glyph_start_color_ = 0;
    std::uint32_t caption_start_color_ = 0;
};

} // namespace velmo
