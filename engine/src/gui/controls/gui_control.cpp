/*
 * Base for GUI controls that turns input events into calls on an optional IGuiEventReceiver,
 * splitting the main button from auxiliary buttons. It also holds the mouse transparency value
 * read from XML, which defaults to 0. Every report is skipped when no receiver is set.
 */
#include "gui/gui_control.h"

#include "objects/xml.h"

namespace velmo {

CGuiControl::CGuiControl(const CXmlNode& node, IGuiEventReceiver* receiver, KeyboardInputType keyboard,
                         MouseInputType mouse)
    : AWidget(node, keyboard, mouse, OPENED), receiver_(receiver),
      mouse_transparency_(node.GetInt("mouse_transparency", 0))
{
}

// A control without a receiver that takes neither keyboard nor mouse input.
CGuiControl::CGuiControl(std::int32_t mouse_transparency)
    : AWidget(KEYBOARD_NONE, MOUSE_NONE, OPENED), mouse_transparency_(mouse_transparency)
{
}

CGuiControl::CGuiControl(IGuiEventReceiver* receiver, KeyboardInputType keyboard, MouseInputType mouse,
                         std::int32_t mouse_transparency)
    : AWidget(keyboard, mouse, OPENED), receiver_(receiver), mouse_transparency_(mouse_transparency)
{
}

void CGuiControl::ReportDown(btn::ButtonType button)
{
    if (receiver_ == nullptr)
        return;
    if (button == btn::MAIN)
        receiver_->OnControlDown(this);
    else
        receiver_->OnControlDownAux(this, button);
}

void CGuiControl::ReportUp(btn::ButtonType button)
{
    if (receiver_ == nullptr)
        return;
    if (button == btn::MAIN)
        receiver_->OnControlUp(this);
    else
        receiver_->OnControlUpAux(this, button);
}

void CGuiControl::ReportClick(btn::ButtonType button)
{
    if (receiver_ == nullptr)
        return;
    if (button == btn::MAIN)
        receiver_->OnControlClick(this);
    else
        receiver_->OnControlClickAux(this, button);
}

// A release always reports up, but reports a click only when the pointer is still on the control,
// so dragging off cancels the click.
void CGuiControl::ReportRelease(btn::ButtonType button)
{
    if (receiver_ == nullptr)
        return;
    ReportUp(button);
    if (PointerOn())
        ReportClick(button);
}

// Mouse enter, leave and hold go straight to the receiver.
void CGuiControl::DoEnterMouse()
{
    if (receiver_ != nullptr)
        receiver_->OnControlMouseEnter(this);
}

void CGuiControl::DoLeaveMouse()
{
    if (receiver_ != nullptr)
        receiver_->OnControlMouseLeave(this);
}

void CGuiControl::DoHoldMouse()
{
    if (receiver_ != nullptr)
        receiver_->OnControlMouseHold(this);
}

} // namespace velmo
