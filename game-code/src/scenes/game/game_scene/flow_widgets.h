// What the game scene's flows ask of the widgets they wait for: whether one
// is still opening or closing, and opening or closing a dialog the layout
// may lack (nothing happens then).
#pragma once

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "user/user.h"

#include <memory>

namespace game_flow {

inline bool Opening(const velmo::AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == velmo::AWidget::OPENING;
}

inline bool Closing(const velmo::AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == velmo::AWidget::CLOSING;
}

inline void OpenDialog(const std::shared_ptr<velmo::CGuiDialogEx>& dialog)
{
    if (dialog)
        dialog->Open();
}

inline void CloseDialog(const std::shared_ptr<velmo::CGuiDialogEx>& dialog)
{
    if (dialog)
        dialog->Close();
}

inline void CloseDialogNow(const std::shared_ptr<velmo::CGuiDialogEx>& dialog)
{
    if (dialog)
        dialog->CloseImmediately();
}

inline void FinishClosingOf(velmo::AWidget* widget)
{
    if (widget != nullptr)
        widget->FinishClosing();
}

// The dialog's result, cleared; a layout without the dialog answers
// `missing` at once so that the flow does not wait for ever.
inline int Answer(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, int missing)
{
    if (!dialog)
        return missing;
    const int result = dialog->GetResult();
    dialog->ClearResult();
    return result;
}

inline int CurrentMode()
{
    return user_record.exists() ? user_record->_game_mode : GAME_MODE_NONE;
}

} // namespace game_flow
