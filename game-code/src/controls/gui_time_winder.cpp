/*
 * Formats a winder's shown number of seconds as a clock and writes it into the label's parameter,
 * only when the whole second changes.
 */
#include "controls/gui_time_winder.h"

#include "game_types.h"

#include <cstdio>

CGuiTimeWinder::CGuiTimeWinder(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiWinder(node, receiver)
{
}

std::string CGuiTimeWinder::ClockText(float seconds)
{
    const int s = ClockSeconds(seconds);
    // A negative count reads as its clock with a minus sign in front.
    const long long magnitude = s < 0 ? -static_cast<long long>(s) : s;
    const char* sign = s < 0 ? "-" : "";
    char text[64];
    if (magnitude <= 3599)
        std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, magnitude / 60, magnitude % 60);
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", sign, magnitude / 3600, (magnitude / 60) % 60,
                      magnitude % 60);
    return text;
}

void CGuiTimeWinder::DoChangeValue()
{
    const int s = ClockSeconds(GetShownNumber());
    if (s == last_seconds_)
        return;
    GetLabel().SetParam(ClockText(GetShownNumber()));
    last_seconds_ = s;
}
