#include "controls/gui_time_winder.h"

#include <cmath>
#include <cstdio>

namespace {

int whole_seconds(float seconds)
{
    return static_cast<int>(std::nearbyint(seconds));
}

} // namespace

CGuiTimeWinder::CGuiTimeWinder(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiWinder(node, receiver)
{
}

std::string CGuiTimeWinder::ClockText(float seconds)
{
    const int s = whole_seconds(seconds);
    char text[64];
    // The parts of a negative count are printed as the unsigned numbers
    // they convert to, as the formats read.
    if (s >= -3599 && s <= 3599)
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(s / 3600),
                      static_cast<unsigned>((s / 60) % 60), static_cast<unsigned>(s % 60));
    return text;
}

void CGuiTimeWinder::DoChangeValue()
{
    const int s = whole_seconds(GetShownNumber());
    if (s == last_seconds_)
        return;
    GetLabel().SetParam(ClockText(GetShownNumber()));
    last_seconds_ = s;
}
