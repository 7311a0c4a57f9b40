// What the game scene's flows ask of the widgets they wait for beyond every
// scene's waits: opening or closing a dialog the layout may lack (nothing
// happens then), and its answer.
#pragma once

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/flow_waits.h"
#include "user/user.h"

#include <memory>

namespace game_flow {

using flow_waits::Closing;
using flow_waits::Opening;
using flow_waits::TakeResult;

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
    return dialog ? TakeResult(dialog.get()) : missing;
}

inline int CurrentMode()
{
    return user_record.exists() ? user_record->_game_mode : GAME_MODE_NONE;
}

} // namespace game_flow
