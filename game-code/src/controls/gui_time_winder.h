// A winder whose number is a count of seconds shown as a clock: "m:ss", or
// "h:mm:ss" from an hour on.  The label's string takes the clock as its one
// text parameter (a "%s" in the string).
//
//     <Control type="TIMEWINDER" id="ID_TIME" string="STR_TIME" wind_speed="30"/>
#pragma once

#include "gui/gui_label.h"

#include <string>

class CGuiTimeWinder : public velmo::CGuiWinder, public velmo::GuiControlCreator<CGuiTimeWinder> {
public:
    CGuiTimeWinder(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    // The clock text of a number of seconds, rounded to the nearest whole
    // second (halves to even).
    static std::string ClockText(float seconds);

protected:
    void DoChangeValue() override;

private:
    // The whole seconds last written; -1 before the first.
    int last_seconds_ = -1;
};
