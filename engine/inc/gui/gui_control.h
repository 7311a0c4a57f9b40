// The base of the controls that dialogs build from XML, the interface through
// which controls report what the user does with them, and the creator each
// control class carries for the control registry.
#pragma once

#include "gui/widget.h"
#include "systems/controls.h"

#include <cstdint>
#include <string>

namespace velmo {

class CXmlNode;
class CGuiControl;
class AGuiBaseButton;
class CGuiTextEdit;
class CGuiTrackBar;
class CGuiCheckBox;
class CGuiListBox;
class CGuiButtonGroup;

namespace btn {
enum ButtonType : int { MAIN = 0, OTHER = 1 };
}

// Where a control reports; every operation does nothing by default.
class IGuiEventReceiver {
public:
    virtual void OnControlMouseEnter(CGuiControl*) {}
    virtual void OnControlMouseLeave(CGuiControl*) {}
    virtual void OnControlMouseHold(CGuiControl*) {}
    virtual void OnControlDown(CGuiControl*) {}
    virtual void OnControlUp(CGuiControl*) {}
    virtual void OnControlClick(CGuiControl*) {}
    virtual void OnButtonLock(AGuiBaseButton*) {}
    virtual void OnButtonUnlock(AGuiBaseButton*) {}
    virtual void OnControlDownAux(CGuiControl*, btn::ButtonType) {}
    virtual void OnControlUpAux(CGuiControl*, btn::ButtonType) {}
    virtual void OnControlClickAux(CGuiControl*, btn::ButtonType) {}
    virtual void OnTextEditInvalidSymbol(CGuiTextEdit*) {}
    virtual void OnTextEditChange(CGuiTextEdit*) {}
    virtual void OnTextEditComplete(CGuiTextEdit*) {}
    virtual void OnTrackBarChange(CGuiTrackBar*) {}
    virtual void OnCheckBoxChange(CGuiCheckBox*) {}
    // No control sends it.
    virtual void OnListBoxSelectItem(CGuiListBox*, int) {}
    virtual void OnButtonGroupSelectItem(CGuiButtonGroup*, unsigned long, const std::string&) {}
    virtual ~IGuiEventReceiver() = default;
};

class CGuiControl : public AWidget {
public:
    // The widget part from the element (open unless it says "visible" 0),
    // then "mouse_transparency" (default 0).
    CGuiControl(const CXmlNode& node, IGuiEventReceiver* receiver, KeyboardInputType keyboard,
                MouseInputType mouse);
    // A control built from code: no element, no receiver.
    explicit CGuiControl(std::int32_t mouse_transparency = 0);
    // A control built from code that takes input and reports to `receiver`.
    CGuiControl(IGuiEventReceiver* receiver, KeyboardInputType keyboard, MouseInputType mouse,
                std::int32_t mouse_transparency = 0);

    IGuiEventReceiver* GetReceiver() const { return receiver_; }
    // The alpha threshold of the control's picture hit test: 0 every point in
    // the bounds, 1..255 where the texel alpha reaches it, above 255 (a
    // negative value included) nowhere.
    std::uint32_t GetMouseTransparency() const { return static_cast<std::uint32_t>(mouse_transparency_); }
    void SetMouseTransparency(std::int32_t value) { mouse_transparency_ = value; }

protected:
    // The one path by which a control reports a mouse button to its
    // receiver: the main button through OnControlDown, OnControlUp and
    // OnControlClick, the other through their Aux forms; nothing without a
    // receiver.
    void ReportDown(btn::ButtonType button);
    void ReportUp(btn::ButtonType button);
    void ReportClick(btn::ButtonType button);
    // A plain control's release: up, then a click when the pointer is still
    // on the control.
    void ReportRelease(btn::ButtonType button);

    void DoEnterMouse() override;
    void DoLeaveMouse() override;
    void DoHoldMouse() override;
    virtual void DoDestroy() {}

private:
    IGuiEventReceiver* receiver_ = nullptr;
    std::int32_t mouse_transparency_ = 0;
};

// Each concrete control class derives from this with itself as argument.
template <class T>
class GuiControlCreator {
public:
    // A new, unattached control that the caller owns.
    static CGuiControl* CreateControl(const CXmlNode& node, IGuiEventReceiver* receiver)
    {
        return new T(node, receiver);
    }
};

} // namespace velmo
