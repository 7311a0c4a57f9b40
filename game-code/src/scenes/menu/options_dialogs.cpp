/*
 * Holds the options, exit and adventure-restart dialogs of the main menu. Each is built closed and
 * turns a click into a result through a table of control ids. The options dialog loads the host's
 * options into its controls when it opens. It passes volume and cursor changes to the host as the
 * controls move and keeps its windowed box in step with mode switches made elsewhere. It hands the
 * chosen window mode to the host only when it closes.
 */
#include "scenes/menu/options_dialogs.h"

#include "game_options.h"
#include "gui/gui_check_box.h"
#include "gui/gui_track_bar.h"
#include "scenes/menu/menu_dialog.h"

namespace {

const char* const music_id = "ID_MUSIC";
const char* const sound_id = "ID_SOUND";
const char* const cursor_id = "ID_CUSTOM_CURSOR";
const char* const windowed_id = "ID_WINDOWED";

// Each table pairs a control id from the dialog's layout with the result a click on it sets; the
// ids must match the buttons' ids in the layout.
const velmo::CDialogResults options_results{{"ID_BACK", COptionsDialog::RESULT_BACK}};
const velmo::CDialogResults exit_results{{"ID_BACK", CExitDialog::RESULT_BACK}, {"ID_OK", CExitDialog::RESULT_OK}};
const velmo::CDialogResults restart_results{{"ID_BACK", CAdventureRestartDialog::RESULT_BACK},
                                            {"ID_RESTART", CAdventureRestartDialog::RESULT_RESTART},
                                            {"ID_NEWGAME", CAdventureRestartDialog::RESULT_NEWGAME}};

} // namespace

COptionsDialog::COptionsDialog(const velmo::CXmlNode& node, IOptionsHost& host)
    : CGuiDialogEx(node, nullptr, CLOSED)
    , host_(host)
{
}

void COptionsDialog::DoOpen()
{
    // The controls report these settings back, which sets them again.
    const GameOptions options = host_.GetOptions();
    GetWidget<velmo::CGuiTrackBar>(music_id)->SetValue(options.music_volume);
    GetWidget<velmo::CGuiTrackBar>(sound_id)->SetValue(options.sound_volume);
    GetWidget<velmo::CGuiCheckBox>(cursor_id)->SetChecked(options.custom_cursor);
    GetWidget<velmo::CGuiCheckBox>(windowed_id)->SetChecked(options.windowed);
    // DoUpdate compares against this value, so it rewrites the box only when the host's mode later
    // differs from the one just loaded.
    windowed_seen_ = options.windowed;
}

bool COptionsDialog::DoUpdate(float)
{
    // Only a switch made outside the dialog is shown in the box, so the
    // player's own choice there stands until the dialog closes.
    const bool windowed = host_.GetOptions().windowed;
    if (windowed != windowed_seen_)
        GetWidget<velmo::CGuiCheckBox>(windowed_id)->SetChecked(windowed);
    windowed_seen_ = windowed;
    return true;
}

void COptionsDialog::DoClose()
{
    // The host is asked to switch only when the box differs from its current mode, so closing
    // without a change switches nothing.
    const bool wanted = GetWidget<velmo::CGuiCheckBox>(windowed_id)->IsChecked();
    if (wanted != host_.GetOptions().windowed)
        host_.SetWindowed(wanted);
}

void COptionsDialog::OnTrackBarChange(velmo::CGuiTrackBar* track_bar)
{
    // Both track bars report here; any other track bar id is ignored.
    if (track_bar->GetId() == music_id)
        host_.SetMusicVolume(track_bar->GetValue());
    else if (track_bar->GetId() == sound_id)
        host_.SetSoundVolume(track_bar->GetValue());
}

void COptionsDialog::OnCheckBoxChange(velmo::CGuiCheckBox* check_box)
{
    if (check_box->GetId() != cursor_id)
        return;
    host_.UseCustomCursor(check_box->IsChecked());
    // The game's own cursor moves only as often as frames are drawn.
    host_.SetTargetFps(host_.GetOptions().custom_cursor ? fps_with_custom_cursor : fps_with_system_cursor);
}

void COptionsDialog::OnControlClick(velmo::CGuiControl* control)
{
    // The options dialog's table has only the BACK result.
    SetResultFor(*this, options_results, control->GetId());
}

CExitDialog::CExitDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
{
}

void CExitDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, exit_results, control->GetId());
}

CAdventureRestartDialog::CAdventureRestartDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
{
}

void CAdventureRestartDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, restart_results, control->GetId());
}
