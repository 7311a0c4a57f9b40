// A two-state control: a box sprite, a check sprite drawn over it while
// checked, and an optional caption beside the box.  A press and a release
// over the box toggle it and report OnCheckBoxChange; it has no visual hover
// or pressed state.
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <memory>

#include <string>

namespace velmo {

class CSprite;
class CLabel;

class CGuiCheckBox : public CGuiControl, public GuiControlCreator<CGuiCheckBox> {
public:
    CGuiCheckBox(const CXmlNode& node, IGuiEventReceiver* receiver);

    // Builds the box, the check and (from the node's Caption) the caption.
    void SetDesc(const GuiCheckBoxDesc* kind, const CXmlNode& node);
    // Reports a change only.
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }

    const std::shared_ptr<CSprite>& GetBox() const { return box_; }
    const std::shared_ptr<CSprite>& GetCheck() const { return check_; }
    const std::shared_ptr<CLabel>& GetCaption() const { return caption_; }
    // The box, the check (also while unchecked) and the caption together.
    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoEnterMouse() override;
    void DoLoseLock() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    int pressed_ = 0;
    bool checked_ = false;
    std::shared_ptr<CSprite> box_;
    std::shared_ptr<CSprite> check_;
    std::shared_ptr<CLabel> caption_;
    std::string hover_sound_;
    std::string pressed_sound_;
};

} // namespace velmo
