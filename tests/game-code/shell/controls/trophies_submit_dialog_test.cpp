// The trophy login dialog and the two message dialogs on fakes of the
// engine's services: the send button follows the fields and the send state,
// Enter moves from the login to the password and sends, Escape leaves, the
// focus stays in a text field, the invalid-symbol warning lasts past the
// last refused character, and the send states show their pages.
#include "../../../engine/gui/controls/controls_fakes.h"

#include "controls/trophies_submit_dialog.h"
#include "core/timers.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_text_edit.h"
#include "resources/gui_parsers.h"

namespace velmo::test {
namespace {

// The login field refuses punctuation and the refusal warning lasts half a second; the send-state
// page control holds one page per state, NONE, SENDING and ERROR, whose labels use the 'param'
// string.
const char* const login_layout =
    "<TrophySubmitDialog press_invalid_symbol_sound='beep' press_invalid_symbol_warning_duration='0.5'>"
    "<Control type='EDIT' id='ID_LOGIN' width='200' height='20' punctuation='0'/>"
    "<Control type='EDIT' id='ID_PASSWORD' top='30' width='200' height='20' password='1'/>"
    "<Control type='CHECKBOX' id='ID_REMEMBER' kind='plain' top='60'/>"
    "<Control type='BUTTON' id='ID_SEND' kind='wide' top='100'/>"
    "<Control type='BUTTON' id='ID_BACK' kind='wide' left='100' top='100'/>"
    "<Control type='BUTTON' id='ID_REGISTER' kind='wide' left='200' top='100'/>"
    "<Control type='LABEL' id='ID_PRESS_INVALID_SYMBOL' string='param' top='150'/>"
    "<Control type='PAGECONTROL' id='ID_SEND_STATE' top='200'>"
    "<Page id='NONE'/>"
    "<Page id='SENDING'><Control type='IMAGE' id='ID_SENDING_ANI' sprite='face'/></Page>"
    "<Page id='ERROR'><Control type='LABEL' id='ID_ERROR' string='param'/>"
    "<Control type='LABEL' id='ID_ERROR_DESC' string='param' top='20'/></Page>"
    "</Control>"
    "</TrophySubmitDialog>";

class TrophyLogin : public ControlsFixture {
protected:
    // Loop time is reset so the warning's timing in each test starts from zero; 'param' is set to
    // '%s' so a label shows the text it is given unchanged.
    TrophyLogin()
    {
        core::loop_time::reset();
        locale_.AddString("param", "%s");
        locale_.AddString("wrong_title", "Wrong password");
        locale_.AddString("wrong_desc", "Type it again");
        // The check box and button kinds the layout names, 'plain' and 'wide', are registered
        // before the layout is read.
        sprites_.kinds["box"] = PlainKind(20.0f, 20.0f);
        sprites_.kinds["tick"] = PlainKind(20.0f, 20.0f);
        kinds_.check_boxes["plain"] =
            Parse<GuiCheckBoxDesc>("<CheckBox><Box sprite='box'/><Check sprite='tick'/></CheckBox>", ParseGuiCheckBoxDesc);
        kinds_.buttons["wide"] = Parse<GuiButtonDesc>(
            "<Button width='80' height='30'><Glyph><Sprite normal='face'/></Glyph></Button>", ParseGuiButtonDesc);
        // Only WRONGPASSWORD has texts; the map is handed to the dialog by pointer, so any other
        // code takes the dialog's own fallback texts.
        errors_["WRONGPASSWORD"] = {"wrong_title", "wrong_desc"};
        CXmlFile document(login_layout, true);
        login_ = std::make_shared<CTrophiesSubmitDialog>(document.SelectNode("/TrophySubmitDialog"), &errors_);
    }

    void Step()
    {
        // Input is processed before the update, each with 0.1 s, and NextFrame comes last so typed
        // characters and pressed keys reach only this frame.
        login_->ProcessInput(0.1f);
        login_->Update(0.1f);
        input_.NextFrame();
    }
    void Type(const std::string& text)
    {
        // All characters of the text arrive within one Step; '\r' stands for Enter.
        for (const char c : text)
            input_.Type(static_cast<unsigned char>(c));
        Step();
    }
    bool SendEnabled() { return login_->GetWidget("ID_SEND")->IsEnabled(); }
    bool Focused(const char* id) { return login_->GetWidget(id)->IsFocused(); }
    std::shared_ptr<CGuiDialog> StatePage()
    {
        return login_->GetWidget<CGuiPageControl>("ID_SEND_STATE")->GetActivePage();
    }
    std::string Text(CGuiDialog& dialog, const char* id) { return dialog.GetWidget<CGuiLabel>(id)->GetLabel().GetText(); }

    TrophyErrorTexts errors_;
    std::shared_ptr<CTrophiesSubmitDialog> login_;
};

TEST_F(TrophyLogin, SendButtonNeedsLoginAndPasswordAndNoRunningSubmission)
{
    struct Case {
        const char* login;
        const char* password;
        int state;
        bool enabled;
    };
    // State 0 enables the button once both fields are filled, state 1 disables it even then, and
    // state 2 enables it again; with state 0 an empty login or password keeps it disabled.
    const Case cases[] = {
        {"", "", 0, false},     {"ann", "", 0, false},    {"", "pw", 0, false},
        {"ann", "pw", 0, true}, {"ann", "pw", 1, false},  {"ann", "pw", 2, true},
    };
    for (const Case& c : cases) {
        login_->OpenWith(c.login, c.password, false);
        login_->SetSendState(c.state, "WRONGPASSWORD");
        EXPECT_EQ(c.enabled, SendEnabled()) << "login '" << c.login << "' password '" << c.password << "' state "
                                            << c.state;
    }
}

TEST_F(TrophyLogin, OpenWithFillsTheFieldsAndFocusesTheLogin)
{
    // The third argument sets the remember check box; the password's committed text keeps 'pw'
    // while the shown text is masked.
    login_->OpenWith("ann", "pw", true);
    Step();
    EXPECT_EQ("ann", login_->GetLogin());
    EXPECT_EQ("pw", login_->GetPassword());
    EXPECT_TRUE(login_->IsRemembered());
    EXPECT_TRUE(Focused("ID_LOGIN"));
    EXPECT_EQ("pw", login_->GetWidget<CGuiTextEdit>("ID_PASSWORD")->GetCommittedText());
    EXPECT_NE("pw", login_->GetWidget<CGuiTextEdit>("ID_PASSWORD")->GetDisplayText()) << "the password is masked";
}

TEST_F(TrophyLogin, TypingEnablesSendAndEnterMovesThenSends)
{
    login_->OpenWith("", "", false);
    Step();
    // With only the login typed the button stays off, and Enter there moves the focus instead of
    // sending, leaving the result at 0.
    Type("ann");
    EXPECT_FALSE(SendEnabled());
    Type("\r");
    EXPECT_TRUE(Focused("ID_PASSWORD")) << "Enter in the login moves to the password";
    EXPECT_EQ(0, login_->GetResult());
    Type("pw");
    EXPECT_TRUE(SendEnabled());
    Type("\r");
    EXPECT_EQ(CTrophiesSubmitDialog::RESULT_SEND, login_->GetResult());
}

TEST_F(TrophyLogin, EnterInThePasswordSendsEvenWithoutAPasswordButNotWithoutALogin)
{
    // Enter in the password field needs only a login: with an empty login the result stays 0,
    // while 'ann' with an empty password sends, although the send button would stay disabled.
    login_->OpenWith("", "", false);
    Step();
    login_->GetWidget("ID_PASSWORD")->GainFocus();
    Type("\r");
    EXPECT_EQ(0, login_->GetResult()) << "no login";
    login_->OpenWith("ann", "", false);
    login_->GetWidget("ID_PASSWORD")->GainFocus();
    Step();
    Type("\r");
    EXPECT_EQ(CTrophiesSubmitDialog::RESULT_SEND, login_->GetResult());
}

TEST_F(TrophyLogin, EscapeAndButtonsSetTheResults)
{
    login_->OpenWith("ann", "pw", false);
    Step();
    login_->GetWidget("ID_PASSWORD")->GainFocus();
    Step();
    // Escape sets RESULT_BACK without moving the focus; after it, each button click sets its
    // result from a cleared one (send 2, register 4, back 1), and back also returns the focus to
    // the login.
    input_.PressKey(KEY_ESCAPE);
    Step();
    EXPECT_EQ(CTrophiesSubmitDialog::RESULT_BACK, login_->GetResult());
    EXPECT_TRUE(Focused("ID_PASSWORD")) << "Escape leaves the focus where it was";

    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"ID_SEND", 2}, Case{"ID_REGISTER", 4}, Case{"ID_BACK", 1}}) {
        login_->ClearResult();
        login_->OnControlClick(login_->GetWidget<CGuiControl>(c.button).get());
        EXPECT_EQ(c.result, login_->GetResult()) << c.button;
    }
    EXPECT_TRUE(Focused("ID_LOGIN")) << "the back button returns to the login";
}

TEST_F(TrophyLogin, FocusReturnsToTheLastTextField)
{
    login_->OpenWith("ann", "pw", false);
    Step();
    // Focus given to the check box goes back to the password field, the last text field focused.
    login_->GetWidget("ID_PASSWORD")->GainFocus();
    Step();
    login_->GetWidget("ID_REMEMBER")->GainFocus();
    Step();
    EXPECT_TRUE(Focused("ID_PASSWORD"));
}

// Reading advance as milliseconds against the 0.5 s duration, the first refusals come at 0 and '.'
// at 400; at 800 only 400 have passed since the last refusal, so the warning stays, and at 1000 it
// has been 600, so it closes.
TEST_F(TrophyLogin, InvalidSymbolWarningOutlastsTheLastRefusedCharacter)
{
    login_->OpenWith("", "", false);
    Step();
    const auto warning = login_->GetWidget("ID_PRESS_INVALID_SYMBOL");
    EXPECT_EQ(AWidget::CLOSED, warning->GetOpenState());
    Type("a,;");
    EXPECT_EQ("a", login_->GetLogin()) << "punctuation is refused";
    EXPECT_NE(AWidget::CLOSED, warning->GetOpenState());

    core::loop_time::advance(400);
    Type(".");
    core::loop_time::advance(400);
    Step();
    EXPECT_NE(AWidget::CLOSED, warning->GetOpenState()) << "the second refusal prolonged the warning";
    core::loop_time::advance(200);
    Step();
    EXPECT_EQ(AWidget::CLOSED, warning->GetOpenState());
}

TEST_F(TrophyLogin, SendStatesShowTheirPages)
{
    login_->OpenWith("ann", "pw", false);
    // Sending disables the three fields; an error turns them back on and fills the error labels
    // through errors_ and the '%s' string.
    login_->SetSendState(CTrophiesSubmitDialog::SEND_SENDING, "");
    EXPECT_EQ("SENDING", StatePage()->GetId());
    for (const char* id : {"ID_LOGIN", "ID_PASSWORD", "ID_REMEMBER"})
        EXPECT_FALSE(login_->GetWidget(id)->IsEnabled()) << id << " while sending";

    login_->SetSendState(CTrophiesSubmitDialog::SEND_ERROR, "WRONGPASSWORD");
    EXPECT_EQ("ERROR", StatePage()->GetId());
    EXPECT_EQ("Wrong password", Text(*StatePage(), "ID_ERROR"));
    EXPECT_EQ("Type it again", Text(*StatePage(), "ID_ERROR_DESC"));
    for (const char* id : {"ID_LOGIN", "ID_PASSWORD", "ID_REMEMBER"})
        EXPECT_TRUE(login_->GetWidget(id)->IsEnabled()) << id << " after an error";

    // TOOMANYLOGINS is not in errors_, so the page shows the dialog's fallback title and
    // description.
    login_->SetSendState(CTrophiesSubmitDialog::SEND_ERROR, "TOOMANYLOGINS");
    EXPECT_EQ("UNKNOWN ERROR", Text(*StatePage(), "ID_ERROR"));
    EXPECT_EQ("Check your connection", Text(*StatePage(), "ID_ERROR_DESC"));

    login_->SetSendState(CTrophiesSubmitDialog::SEND_NORMAL, "");
    EXPECT_EQ("NONE", StatePage()->GetId());
}

TEST_F(TrophyLogin, MessageDialogsSetTheirResults)
{
    // Both dialogs are built from the same two-button layout.
    CXmlFile document("<D><Control type='BUTTON' id='ID_BACK' kind='wide'/>"
                      "<Control type='BUTTON' id='ID_VIEW_PROFILE' kind='wide' left='100'/></D>",
                      true);
    CMessageDialog message(document.SelectNode("/D"));
    CSubmitSuccededDialog success(document.SelectNode("/D"));
    struct Case {
        CMessageDialog* dialog;
        const char* button;
        int result;
    };
    // The plain message dialog sets 1 for back and leaves 0 for view profile; the success dialog
    // sets 2 and 4.
    const Case cases[] = {
        {&message, "ID_BACK", 1},
        {&message, "ID_VIEW_PROFILE", 0},
        {&success, "ID_BACK", 2},
        {&success, "ID_VIEW_PROFILE", 4},
    };
    for (const Case& c : cases) {
        c.dialog->ClearResult();
        c.dialog->OnControlClick(c.dialog->GetWidget<CGuiControl>(c.button).get());
        EXPECT_EQ(c.result, c.dialog->GetResult()) << c.button;
    }
}

} // namespace
} // namespace velmo::test
