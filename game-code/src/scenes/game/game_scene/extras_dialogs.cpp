/*
 * Fills in and answers the extras' result dialogs. Show keeps the statistics pointer, and Open
 * then reaches DoOpen, which looks up the best adventure time for the same level and fills the
 * clock, the name and two winders from it and from the statistics. The game-complete dialog
 * answers RESULT_OK through its ID_OK button. The try-again notice answers RESULT_OK on a release
 * of the main button, but only while it is fully open.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/extras_dialogs.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/game_scene/result_support.h"
#include "user/hiscores.h"
#include "user/user.h"

// ---- CExtrasLevelCompleteDialog -------------------------------------------------

CExtrasLevelCompleteDialog::CExtrasLevelCompleteDialog(const velmo::CXmlNode& node,
                                                       velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    // Widgets live in the active page of ID_BOX when that page control exists and has an active
    // page, and otherwise in the dialog itself. DoOpen reads them through box_, so both places
    // work the same way.
    const auto pages = Optional<velmo::CGuiPageControl>(*this, "ID_BOX");
    box_ = pages && pages->GetActivePage() ? pages->GetActivePage().get() : this;
    for (const char* id : {"ID_BEST_TIME_S", "ID_BEST_TIME_NAME_S"})
        box_->GetWidget<velmo::CGuiLabel>(id);
    for (const char* id : {"ID_YOUR_TIME", "ID_REMAINS_TIME"})
        box_->GetWidget<velmo::CGuiWinder>(id);
}

void CExtrasLevelCompleteDialog::Show(const LevelPlayStatistics* statistics)
{
    // Stored before Open because DoOpen reads it. A null pointer shows zero for both the time and
    // the time left.
    statistics_ = statistics;
    Open();
}

void CExtrasLevelCompleteDialog::DoOpen()
{
    // The best time is the adventure's on the same level file.
    static const CHiscores::TimeRecord no_record;
    // Each step falls back to -1. There is no user record, or the mapped level is 0 or below, or
    // there is no common or hiscores depot. Any -1 ends at the empty static no_record, so the
    // dialog then shows no best time.
    const std::int64_t level = user_record.exists() ? user_record->GetLevel(GAME_MODE_NONE, 0) : -1;
    const std::int64_t adventure_level =
        common_depot.exists() && level > 0
            ? common_depot->MapLevel(static_cast<std::uint64_t>(level), GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE)
            : -1;
    const CHiscores::TimeRecord& record =
        hiscores_depot.exists() && adventure_level > 0
            ? hiscores_depot->GetAdventureRecord(static_cast<std::uint64_t>(adventure_level))
            : no_record;
    const auto best_time = box_->GetWidget<velmo::CGuiLabel>("ID_BEST_TIME_S");
    const auto best_name = box_->GetWidget<velmo::CGuiLabel>("ID_BEST_TIME_NAME_S");
    // An empty name means there is no record. The clock is cleared and the locale's no-record text
    // stands in for the name.
    if (record.name.empty()) {
        SetClock(*best_time, {});
        best_name->GetLabel().SetParam(LocaleText(no_record_string));
    } else {
        SetClock(*best_time, RoundedClock(record.time));
        best_name->GetLabel().SetParam(record.name);
    }
    const float time = statistics_ != nullptr ? statistics_->time : 0.0f;
    const float time_left = statistics_ != nullptr ? statistics_->time_left : 0.0f;
    box_->GetWidget<velmo::CGuiWinder>("ID_YOUR_TIME")->SetValue(velmo::core::param(time), false, true);
    box_->GetWidget<velmo::CGuiWinder>("ID_REMAINS_TIME")->SetValue(velmo::core::param(time_left), false, true);
}

void CExtrasLevelCompleteDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}});
}

// ---- CExtrasGameCompleteDialog, CExtrasTryAgainDialog ----------------------------

CExtrasGameCompleteDialog::CExtrasGameCompleteDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CExtrasGameCompleteDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}});
}

CExtrasTryAgainDialog::CExtrasTryAgainDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CExtrasTryAgainDialog::DoReleaseMainButton()
{
    // Releases while the notice is opening or closing are ignored, so a click during its animation
    // does not dismiss it early.
    if (GetOpenState() == OPENED)
        SetResult(RESULT_OK);
}
