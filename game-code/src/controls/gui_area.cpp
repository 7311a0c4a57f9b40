/*
 * Defines an input-taking rectangular control that reports main- and other-button presses,
 * releases and clicks to its receiver, and registers the game's control types with the controls
 * system under their names.
 */
#include "controls/gui_area.h"

#include "controls/gui_beam.h"
#include "controls/gui_progress_emitter.h"
#include "controls/gui_time_winder.h"
#include "controls/gui_trophy.h"
#include "core/handles.h"
#include "kernel/input.h"
#include "systems/controls.h"

CGuiArea::CGuiArea(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES)
{
}

velmo::core::rect2f CGuiArea::GetRect() const
{
    // The rect is built as left, top, right, bottom from the control's position plus its size.
    return {GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
}

bool CGuiArea::PointerOver()
{
    // False without a mouse kernel, so no click is reported then.
    return velmo::kernel_mouse.is_available() && Contains(velmo::kernel_mouse->GetPos());
}

void CGuiArea::DoPressMainButton()
{
    if (GetReceiver() != nullptr)
        GetReceiver()->OnControlDown(this);
}

void CGuiArea::DoReleaseMainButton()
{
    if (GetReceiver() == nullptr)
        return;
    GetReceiver()->OnControlUp(this);
    // Up is always reported, a click only if the pointer is still over the area: press inside,
    // drag out and release gives no click.
    if (PointerOver())
        GetReceiver()->OnControlClick(this);
}

void CGuiArea::DoPressOtherButton()
{
    if (GetReceiver() != nullptr)
        GetReceiver()->OnControlDownAux(this, velmo::btn::OTHER);
}

void CGuiArea::DoReleaseOtherButton()
{
    if (GetReceiver() == nullptr)
        return;
    GetReceiver()->OnControlUpAux(this, velmo::btn::OTHER);
    if (PointerOver())
        GetReceiver()->OnControlClickAux(this, velmo::btn::OTHER);
}

void RegisterGameControls(velmo::IControls& controls)
{
    controls.RegisterControl("TIMEWINDER", &velmo::GuiControlCreator<CGuiTimeWinder>::CreateControl);
    controls.RegisterControl("TROPHY", &velmo::GuiControlCreator<CGuiTrophy>::CreateControl);
    controls.RegisterControl("BEAM", &velmo::GuiControlCreator<CGuiBeam>::CreateControl);
    controls.RegisterControl("PROGRESSEMITTER", &velmo::GuiControlCreator<CGuiProgressEmitter>::CreateControl);
    // AREA uses the class's own creator rather than the GuiControlCreator template.
    controls.RegisterControl("AREA", &CGuiArea::CreateControl);
}
