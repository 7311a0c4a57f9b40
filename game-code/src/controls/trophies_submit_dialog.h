// The dialogs of the trophy submission: the login dialog (login, masked
// password, remember box, send; a sending animation and a refusal shown on
// the dialog itself), a one-button message and the message after a
// successful submission.  They only set their results and their own
// widgets; the trophy room reads the results each frame and does the rest.
#pragma once

#include "core/timers.h"
#include "gui/gui_dialog_ex.h"

#include <map>
#include <string>
#include <utility>

namespace velmo {
class CGuiTextEdit;
}

// Error name → (title alias, description alias) of the locale strings.
using TrophyErrorTexts = std::map<std::string, std::pair<std::string, std::string>>;

// Fills the labels "ID_ERROR" and "ID_ERROR_DESC" of `dialog` with the texts
// of `name`, or "UNKNOWN ERROR" and "Check your connection" when `texts`
// has no entry for it.
void ShowTrophyError(velmo::CGuiDialog& dialog, const TrophyErrorTexts& texts, const std::string& name);

class CTrophiesSubmitDialog : public velmo::CGuiDialogEx {
public:
    enum SendState : int { SEND_NORMAL = 0, SEND_SENDING = 1, SEND_ERROR = 2 };
    enum : int { RESULT_BACK = 1, RESULT_SEND = 2, RESULT_REGISTER = 4 };

    // `error_texts` belongs to the room and outlives the dialog.
    CTrophiesSubmitDialog(const velmo::CXmlNode& element, const TrophyErrorTexts* error_texts);

    const std::string& GetLogin();
    const std::string& GetPassword();
    bool IsRemembered();
    int GetSendState() const { return send_state_; }

    void FocusLogin();
    void UpdateSendButton();
    void SetSendState(int state, const std::string& error_name);
    void OpenWith(const std::string& login, const std::string& password, bool remember);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnTextEditInvalidSymbol(velmo::CGuiTextEdit* edit) override;
    void OnTextEditChange(velmo::CGuiTextEdit* edit) override;
    void OnTextEditComplete(velmo::CGuiTextEdit* edit) override;

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    void SetFieldsEnabled(bool enabled);
    void ShowWarning(bool shown);

    std::string invalid_symbol_sound_;
    std::uint64_t warning_duration_ = 0;
    velmo::core::loop_timer warning_timer_;
    const TrophyErrorTexts* error_texts_;
    int send_state_ = SEND_NORMAL;
    std::string last_edit_;
};

// One button "ID_BACK" setting the result 1.
class CMessageDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 1 };

    explicit CMessageDialog(const velmo::CXmlNode& element);

    void OnControlClick(velmo::CGuiControl* control) override;
};

// "ID_VIEW_PROFILE" sets the result 4, "ID_BACK" the result 2.
class CSubmitSuccededDialog : public CMessageDialog {
public:
    enum : int { RESULT_BACK = 2, RESULT_VIEW_PROFILE = 4 };

    explicit CSubmitSuccededDialog(const velmo::CXmlNode& element);

    void OnControlClick(velmo::CGuiControl* control) override;
};
