#include "controls/gui_area.h"

#include "controls/gui_beam.h"
#include "controls/gui_progress_emitter.h"
#include "controls/gui_time_winder.h"
#include "controls/gui_trophy.h"
#include "systems/controls.h"

CGuiArea::CGuiArea(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES)
{
}

velmo::core::rect2f CGuiArea::GetRect() const
{
    return {GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
}

void CGuiArea::DoPressMainButton()
{
    ReportDown(velmo::btn::MAIN);
}

void CGuiArea::DoReleaseMainButton()
{
    ReportRelease(velmo::btn::MAIN);
}

void CGuiArea::DoPressOtherButton()
{
    ReportDown(velmo::btn::OTHER);
}

void CGuiArea::DoReleaseOtherButton()
{
    ReportRelease(velmo::btn::OTHER);
}

void RegisterGameControls(velmo::IControls& controls)
{
    controls.RegisterControl("TIMEWINDER", &velmo::GuiControlCreator<CGuiTimeWinder>::CreateControl);
    controls.RegisterControl("TROPHY", &velmo::GuiControlCreator<CGuiTrophy>::CreateControl);
    controls.RegisterControl("BEAM", &velmo::GuiControlCreator<CGuiBeam>::CreateControl);
    controls.RegisterControl("PROGRESSEMITTER", &velmo::GuiControlCreator<CGuiProgressEmitter>::CreateControl);
    controls.RegisterControl("AREA", &CGuiArea::CreateControl);
}
