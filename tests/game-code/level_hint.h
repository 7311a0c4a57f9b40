// The hints (tutorials among them) a level shows over its board, as the
// window tests' players see and close them: a hint dialog is modal, so a
// player reads it and presses its continue button before the board, the
// panels and their buttons take clicks again.
#pragma once

#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/game/game_scene/game_scene.h"

#include <memory>
#include <string>

// The hint the level shows, fully open; empty while none is.
inline std::shared_ptr<velmo::CGuiDialogEx> ShownLevelHint(const CGameScene& scene)
{
    const auto& hint = scene.GetHintDialog();
    if (scene.GetState() != GAME_STATE_HINT || !hint || hint->GetOpenState() != velmo::AWidget::OPENED)
        return nullptr;
    return hint;
}

// The control that closes `hint` (an arrow hint has a continue button, an
// info hint its OK).
inline std::string HintContinueId(velmo::CGuiDialog& hint)
{
    return hint.FindWidget("ID_CONTINUE") ? "ID_CONTINUE" : "ID_OK";
}

// Whether any hint dialog of the scenes is up (opening, open or closing).
inline bool AnyHintUp(const CCommonDialogs& dialogs)
{
    const velmo::AWidget* hints[] = {dialogs.GetInfoHint().get(), dialogs.GetCityHint().get(),
                                     dialogs.GetGameModeHint().get(), dialogs.GetArrowHint().get()};
    for (const velmo::AWidget* hint : hints)
        if (hint != nullptr && hint->GetOpenState() != velmo::AWidget::CLOSED)
            return true;
    return false;
}
