// The word on screen where the desktop cannot open what the player asked
// for (no display, or no opener installed): the dialog's "ID_NO_DESKTOP"
// label, a locale string with one parameter, shows the folder or address to
// open by hand, and the log gets one line.  A dialog without the label only
// logs.
#pragma once

#include <string>

namespace velmo {
class AWidgetContainer;
}

// Shows `folder` in the desktop's file viewer; says where it is when that
// cannot be done.  True when the viewer was started.
bool ShowFolderOrSay(velmo::AWidgetContainer& dialog, const std::string& folder);

// Opens `url` in the desktop's web browser; says which address to visit when
// that cannot be done.  True when the browser was asked.
bool OpenUrlOrSay(velmo::AWidgetContainer& dialog, const std::string& url);

// Puts the word away (a dialog calls it as it opens).
void HideDesktopNotice(velmo::AWidgetContainer& dialog);
