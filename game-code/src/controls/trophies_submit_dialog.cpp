/*
 * Turns the trophy login dialog's clicks, keys and edits into result codes that its owner reads.
 * SetSendState moves the dialog between normal, sending and error by switching the pages of
 * ID_SEND_STATE and enabling or disabling the fields. UpdateSendButton runs after each change to a
 * field or to the state. An invalid symbol plays a sound and opens a warning, which
 * DoUpdateAfterWidgets closes when its timer runs out; last_edit_ keeps the focus in the text
 * fields.
 */
#include "controls/trophies_submit_dialog.h"

#include "core/handles.h"
#include "gui/gui_button.h"
#include "gui/gui_check_box.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_text_edit.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "systems/media.h"

namespace {

const char* const login_id = "ID_LOGIN";
const char* const password_id = "ID_PASSWORD";
const char* const remember_id = "ID_REMEMBER";
const char* const send_id = "ID_SEND";
const char* const warning_id = "ID_PRESS_INVALID_SYMBOL";
const char* const send_state_id = "ID_SEND_STATE";

// Gives back the alias itself when the locale cache is not available.
std::string LocaleText(const std::string& alias)
{
    return velmo::rm_locale_cache.is_available() ? velmo::rm_locale_cache->GetStringDesc(alias).text : alias;
}

} // namespace

void ShowTrophyError(velmo::CGuiDialog& dialog, const TrophyErrorTexts& texts, const std::string& name)
{
    // A name missing from texts gets fixed English texts instead of locale aliases.
    const auto entry = texts.find(name);
    const std::string title = entry != texts.end() ? LocaleText(entry->second.first) : "UNKNOWN ERROR";
    const std::string description = entry != texts.end() ? LocaleText(entry->second.second) : "Check your connection";
    dialog.GetWidget<velmo::CGuiLabel>("ID_ERROR")->GetLabel().SetParam(title);
    dialog.GetWidget<velmo::CGuiLabel>("ID_ERROR_DESC")->GetLabel().SetParam(description);
}

// The attribute is in seconds and is kept in thousandths, so 0.5 gives 500; this is the value the
// timer's time() is compared with.
CTrophiesSubmitDialog::CTrophiesSubmitDialog(const velmo::CXmlNode& element, const TrophyErrorTexts* error_texts)
    : CGuiDialogEx(element, nullptr, CLOSED)
    , invalid_symbol_sound_(element.GetString("press_invalid_symbol_sound", ""))
    , warning_duration_(static_cast<std::uint64_t>(element.GetFloat("press_invalid_symbol_warning_duration", 0.5f) * 1000.0f))
    , error_texts_(error_texts)
{
    // The timer starts stopped, so the first invalid symbol opens the warning.
    warning_timer_.stop();
}

const std::string& CTrophiesSubmitDialog::GetLogin()
{
    return GetWidget<velmo::CGuiTextEdit>(login_id)->GetText();
}

const std::string& CTrophiesSubmitDialog::GetPassword()
{
    return GetWidget<velmo::CGuiTextEdit>(password_id)->GetText();
}

bool CTrophiesSubmitDialog::IsRemembered()
{
    return GetWidget<velmo::CGuiCheckBox>(remember_id)->IsChecked();
}

void CTrophiesSubmitDialog::FocusLogin()
{
    GetWidget(login_id)->GainFocus();
    // Clearing it makes the next update take whichever widget holds the focus as the last edit,
    // instead of pulling the focus back.
    last_edit_.clear();
}

void CTrophiesSubmitDialog::UpdateSendButton()
{
    // Send needs both a login and a password and no send running; a login "a" with an empty
    // password leaves it disabled.
    const bool ready = !GetLogin().empty() && !GetPassword().empty() && send_state_ != SEND_SENDING;
    GetWidget(send_id)->SetEnabled(ready);
}

void CTrophiesSubmitDialog::SetFieldsEnabled(bool enabled)
{
    for (const char* id : {login_id, password_id, remember_id})
        GetWidget(id)->SetEnabled(enabled);
}

void CTrophiesSubmitDialog::SetSendState(int state, const std::string& error_name)
{
    // Without the page control, the state and the button are left as they were.
    const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget(send_state_id));
    if (!pages)
        return;
    // Stored before UpdateSendButton, so entering SENDING disables send at once, and leaving it
    // enables send again if both fields are filled.
    send_state_ = state;
    UpdateSendButton();
    switch (state) {
    case SEND_NORMAL:
        pages->SetActivePage("NONE");
        SetFieldsEnabled(true);
        FocusLogin();
        break;
    case SEND_SENDING: {
        pages->SetActivePage("SENDING");
        const auto animation = pages->GetActivePage()->GetWidget<velmo::CGuiImage>("ID_SENDING_ANI");
        // Broken first, so the sending animation starts over on each send.
        animation->BreakAnimation();
        animation->PlayAnimation();
        SetFieldsEnabled(false);
        break;
    }
    case SEND_ERROR:
        SetFieldsEnabled(true);
        FocusLogin();
        pages->SetActivePage("ERROR");
        // The texts go into the ERROR page that was just activated, looked up by the error name.
        ShowTrophyError(*pages->GetActivePage(), *error_texts_, error_name);
        break;
    default:
        break;
    }
}

void CTrophiesSubmitDialog::OpenWith(const std::string& login, const std::string& password, bool remember)
{
    for (const auto& field : {std::make_pair(login_id, &login), std::make_pair(password_id, &password)}) {
        const auto edit = GetWidget<velmo::CGuiTextEdit>(field.first);
        edit->SetInitialText(*field.second);
        edit->SetText(*field.second);
    }
    GetWidget<velmo::CGuiCheckBox>(remember_id)->SetChecked(remember);
    Open();
    // Runs after Open, so the send button matches the fields just filled.
    UpdateSendButton();
}

void CTrophiesSubmitDialog::DoOpen()
{
    CGuiDialogEx::DoOpen();
    FocusLogin();
    ShowWarning(false);
}

void CTrophiesSubmitDialog::ShowWarning(bool shown)
{
    if (const auto warning = FindWidget(warning_id))
        shown ? warning->Open() : warning->Close();
}

void CTrophiesSubmitDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == send_id) {
        SetResult(RESULT_SEND);
    } else if (id == "ID_BACK") {
        SetResult(RESULT_BACK);
        // Back also returns the focus to the login field.
        FocusLogin();
    } else if (id == "ID_REGISTER") {
        SetResult(RESULT_REGISTER);
    }
}

void CTrophiesSubmitDialog::OnTextEditInvalidSymbol(velmo::CGuiTextEdit*)
{
    if (!invalid_symbol_sound_.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(invalid_symbol_sound_);
    // Only a stopped timer opens the warning; each further invalid symbol restarts it, so the
    // warning stays until a full duration passes with no invalid symbol.
    if (warning_timer_.is_stopped())
        ShowWarning(true);
    warning_timer_.restart();
}

void CTrophiesSubmitDialog::OnTextEditChange(velmo::CGuiTextEdit*)
{
    UpdateSendButton();
}

void CTrophiesSubmitDialog::OnTextEditComplete(velmo::CGuiTextEdit* edit)
{
    UpdateSendButton();
    // Completing the login moves the focus to the password; completing the password sends only
    // when a login is present.
    if (edit->GetId() == login_id)
        GetWidget(password_id)->GainFocus();
    else if (edit->GetId() == password_id && !GetLogin().empty())
        SetResult(RESULT_SEND);
}

bool CTrophiesSubmitDialog::DoUpdateAfterWidgets(float dt)
{
    // The focus stays in a text field: any other control that takes it gives
    // it back to the field that had it last.
    if (const velmo::AWidget* focused = GetFocusedWidget()) {
        const std::string& id = focused->GetId();
        if (id == login_id || id == password_id || last_edit_.empty())
            last_edit_ = id;
        else
            GetWidget(last_edit_)->GainFocus();
    }
    // Escape counts only while the dialog is fully opened.
    if (GetOpenState() == OPENED && velmo::kernel_keyboard.is_available() &&
        velmo::kernel_keyboard->IsPressed(velmo::KEY_ESCAPE))
        SetResult(RESULT_BACK);
    // With 500, the warning closes on the first update where the timer reads 500 or more, and the
    // timer stops, ready for the next symbol.
    if (warning_timer_.is_running() && warning_timer_.time() >= static_cast<std::int64_t>(warning_duration_)) {
        ShowWarning(false);
        warning_timer_.stop();
    }
    return CGuiDialogEx::DoUpdateAfterWidgets(dt);
}

CMessageDialog::CMessageDialog(const velmo::CXmlNode& element)
    : CGuiDialogEx(element, nullptr, CLOSED)
{
}

void CMessageDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Any other control leaves the result unset.
    if (control->GetId() == "ID_BACK")
        SetResult(RESULT_BACK);
}

CSubmitSuccededDialog::CSubmitSuccededDialog(const velmo::CXmlNode& element)
    : CMessageDialog(element)
{
}

void CSubmitSuccededDialog::OnControlClick(velmo::CGuiControl* control)
{
    // ID_BACK gives 2 here rather than the base's 1, because this override replaces the base
    // handling.
    if (control->GetId() == "ID_VIEW_PROFILE")
        SetResult(RESULT_VIEW_PROFILE);
    else if (control->GetId() == "ID_BACK")
        SetResult(RESULT_BACK);
}
