/*
 * Maps control ids to result codes for a dialog; Apply closes the dialog with the code mapped to
 * the given control's id, and it returns false and does nothing when the control is null or its id
 * has no entry.
 */
#include "gui/dialog_results.h"

#include "gui/gui_dialog.h"

namespace velmo {

CDialogResults::CDialogResults(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        results_.emplace(entry.first, entry.second);
}

std::optional<std::int32_t> CDialogResults::Find(const std::string& control_id) const
{
    const auto it = results_.find(control_id);
    if (it == results_.end())
        return std::nullopt;
    return it->second;
}

bool CDialogResults::Apply(const CGuiControl* control, CGuiDialog& dialog) const
{
    if (control == nullptr)
        return false;
    const std::optional<std::int32_t> result = Find(control->GetId());
    if (!result)
        return false;
    dialog.SetResult(*result);
    dialog.Close();
    return true;
}

} // namespace velmo
