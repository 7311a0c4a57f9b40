/*
 * Implements the blitz result dialogs, each built closed and reporting its buttons through
 * SetButtonResult. The restart dialog picks its description page from the user's record when it
 * opens. The game over dialog fills whichever of its labels and cup pages exist only when
 * ShowResult is called. The cup gain dialog is driven by Show, then DoOpen, then DoUpdate: Show
 * turns to the cup's page, opening resets the effect and hides the cup, and the first fully opened
 * update starts the effect and sound, with the cup opening after cup_delay.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/blitz_dialogs.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_emitter.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "user/user.h"

namespace {

// Page of ID_CUPS used when no cup is found for the wins, either because the depot gives an empty
// id or because it is absent.
const char* const no_cup_page = "NONE";

} // namespace

// ---- CBlitzRestartDialog -------------------------------------------------------

CBlitzRestartDialog::CBlitzRestartDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

// Leaves the page as it was when the layout has no ID_DESCR or there is no user record.
void CBlitzRestartDialog::DoOpen()
{
    const auto description = Optional<velmo::CGuiPageControl>(*this, "ID_DESCR");
    if (!description || !user_record.exists())
        return;
    const CUser& user = *user_record;
    const int difficulty = user._blz_difficulty;
    // The range check keeps the index into _blz_records within the easy to hard difficulties; any
    // other difficulty gets the later-start page.
    const bool from_first = difficulty >= BLITZ_DIFFICULTY_EASY && difficulty <= BLITZ_DIFFICULTY_HARD &&
                            user._blz_records[difficulty].start_level == 1;
    description->SetActivePage(from_first ? PAGE_FIRST_LEVEL : PAGE_LATER_START);
}

void CBlitzRestartDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_RESTART", RESULT_RESTART}, {"ID_CONTINUE", RESULT_CONTINUE}});
}

// ---- CBlitzGameOverDialog ------------------------------------------------------

CBlitzGameOverDialog::CBlitzGameOverDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED), difficulty_texts_(ReadDifficultyTexts(node))
{
}

// Each label and the cup pages are optional and skipped when absent. The same win count is the
// level shown and the key for the cup, so 3 wins shows level 3 and the cup the depot gives for 3.
void CBlitzGameOverDialog::ShowResult()
{
    const std::uint64_t wins = CurrentBlitzWins();
    if (const auto label = Optional<velmo::CGuiLabel>(*this, "ID_BLITZ_DIFFICULTY"))
        label->GetLabel().SetParam(CurrentDifficultyText(difficulty_texts_));
    if (const auto label = Optional<velmo::CGuiLabel>(*this, "ID_LEVEL"))
        label->GetLabel().SetParam(static_cast<int>(wins));
    if (const auto label = Optional<velmo::CGuiLabel>(*this, "ID_SCORE"))
        label->GetLabel().SetParam(user_record.exists() ? user_record->GetValue(GV_SCORE) : 0);
    if (const auto cups = Optional<velmo::CGuiPageControl>(*this, "ID_CUPS")) {
        const std::string cup =
            blitz_depot.exists() ? blitz_depot->GetCupId(static_cast<std::int64_t>(wins)) : std::string();
        cups->SetActivePage(cup.empty() ? std::string(no_cup_page) : cup);
    }
}

void CBlitzGameOverDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_MENU", RESULT_MENU}, {"ID_PLAY", RESULT_PLAY}});
}

// ---- CBlitzCupGainDialog -------------------------------------------------------

CBlitzCupGainDialog::CBlitzCupGainDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    // Missing attributes give no sound and no delay, so the cup opens on the same update the
    // effect starts.
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    cup_sound_ = settings.GetString("cup_sound", "");
    cup_delay_ = settings.GetFloat("cup_delay", 0.0f);
    GetWidget<velmo::CGuiPageControl>("ID_CUPS");
    // The emitter starts stopped and only plays once the dialog is fully open.
    GetWidget<velmo::CGuiEmitter>("ID_CUP_EMITTER")->Stop();
}

// The page is set before Open, so DoOpen hides the ID_CUP of this cup's page.
void CBlitzCupGainDialog::Show(const std::string& cup)
{
    GetWidget<velmo::CGuiPageControl>("ID_CUPS")->SetActivePage(cup);
    Open();
}

// Stops the effect, closes the cup at once and clears shown_, so every opening replays the whole
// sequence.
void CBlitzCupGainDialog::DoOpen()
{
    GetWidget<velmo::CGuiEmitter>("ID_CUP_EMITTER")->Stop();
    if (const auto& page = GetWidget<velmo::CGuiPageControl>("ID_CUPS")->GetActivePage())
        page->GetWidget("ID_CUP")->CloseImmediately();
    shown_ = false;
}

// Nothing starts until the opening transition ends. With cup_delay 0.6, the cup opens on the first
// update at least 0.6 s after the emitter and sound start.
bool CBlitzCupGainDialog::DoUpdate(float dt)
{
    CGuiDialogEx::DoUpdate(dt);
    if (GetOpenState() != OPENED)
        return true;
    if (!shown_) {
        GetWidget<velmo::CGuiEmitter>("ID_CUP_EMITTER")->Play(false);
        PlayResultSound(cup_sound_);
        cup_timer_.Run(cup_delay_);
        shown_ = true;
    }
    if (cup_timer_.HasElapsed()) {
        if (const auto& page = GetWidget<velmo::CGuiPageControl>("ID_CUPS")->GetActivePage())
            page->GetWidget("ID_CUP")->Open();
        // Stopping the timer after opening the cup keeps it from being opened again on later
        // updates.
        cup_timer_.Stop();
    }
    return true;
}

void CBlitzCupGainDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}});
}
