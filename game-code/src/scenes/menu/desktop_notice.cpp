/*
 * Tries the platform opener first. Only when the opener is missing or refuses does Say write one
 * log line and fill the dialog's notice label with the folder or address, and both callers then
 * return false.
 */
#include "scenes/menu/desktop_notice.h"

#include "core/handles.h"
#include "gui/gui_label.h"
#include "gui/widget_container.h"
#include "kernel/log.h"
#include "os/services.h"

#include <memory>

namespace {

constexpr const char* notice_id = "ID_NO_DESKTOP";

bool Say(velmo::AWidgetContainer& dialog, const char* what, const std::string& where)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info("No desktop to open %s %s in; the player is told where it is.", what, where.c_str());
    // A widget with the notice id that is not a label is skipped like a missing one, but the log
    // line is still written.
    if (const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(dialog.FindWidget(notice_id))) {
        label->GetLabel().SetParam(where);
        label->Open();
    }
    return false;
}

} // namespace

bool ShowFolderOrSay(velmo::AWidgetContainer& dialog, const std::string& folder)
{
    if (velmo::os_run.is_available() && velmo::os_run->ShowInFileViewer(folder.c_str()))
        return true;
    return Say(dialog, "the folder", folder);
}

bool OpenUrlOrSay(velmo::AWidgetContainer& dialog, const std::string& url)
{
    // An empty address is neither opened nor announced.
    if (url.empty())
        return false;
    if (velmo::os_run.is_available() && velmo::os_run->OpenUrl(url))
        return true;
    return Say(dialog, "the address", url);
}

void HideDesktopNotice(velmo::AWidgetContainer& dialog)
{
    if (const auto label = dialog.FindWidget(notice_id))
        label->CloseImmediately();
}
