// What the shared dialogs do to their own controls: show or hide one at
// once, without its transformation.
#pragma once

#include "gui/widget_container.h"

#include <string>

// A missing control is the container's crash report.
inline void ShowAtOnce(velmo::AWidgetContainer& dialog, const std::string& id, bool shown)
{
    const auto control = dialog.GetWidget(id);
    if (!control)
        return;
    if (shown)
        control->OpenImmediately();
    else
        control->CloseImmediately();
}
