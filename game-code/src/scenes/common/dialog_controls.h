// What the game's dialogs do to their own controls: show or hide one at
// once, without its transformation.
#pragma once

#include "gui/widget_container.h"

#include <string>

// Opens the widget at once (open state without the opening transformation,
// then its DoOpen) or closes it at once; a widget already there stays as it
// is.  A null widget is skipped.
inline void ShowWidgetNow(velmo::AWidget* widget, bool open)
{
    if (widget == nullptr)
        return;
    if (open)
        widget->OpenImmediately();
    else
        widget->CloseImmediately();
}

// The control of that id; a missing one is the container's crash report.
inline void ShowAtOnce(velmo::AWidgetContainer& dialog, const std::string& id, bool shown)
{
    ShowWidgetNow(dialog.GetWidget(id).get(), shown);
}
