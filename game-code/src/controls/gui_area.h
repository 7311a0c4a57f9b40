// An invisible rectangle that takes the mouse: a layout puts it where a
// picture of the scene should answer clicks, and it reports enter, leave,
// hold, press, release and click to its receiver like any control.
//
//     <Control type="AREA" id="ID_DOOR" left="120" top="80" width="64" height="96"/>
#pragma once

#include "gui/gui_control.h"

namespace velmo {
class IControls;
}

class CGuiArea : public velmo::CGuiControl, public velmo::GuiControlCreator<CGuiArea> {
public:
    CGuiArea(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    velmo::core::rect2f GetRect() const override;

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override;
    void DoReleaseOtherButton() override;
};

// Registers the game's own control types with the engine's control registry.
void RegisterGameControls(velmo::IControls& controls);
