// The trophy room: one TROPHY control per trophy of the campaign, a row of
// beams lit one per earned trophy, a sun lit when all are earned, and one
// status picture and label per epoch of which only the player's current one
// shows.  Trophies earned since the room was last shown, their beams and a
// change of epoch are animated when it opens.  With "send_trophies" on, the
// player can post the earned trophies to the trophy server through a login
// dialog and see the outcome in a success or an error dialog.
//
// What the room has shown (trophies, epoch status, the logins that have
// submitted, whether the submit button still glares) is the player's: it
// travels with the profile as its "TrophyRoom" record.  A remembered login
// keeps the password's digest only; the password field then holds that
// digest, which is sent as it is.
//
//     <Dialogs>
//         <TrophyRoomDialog sound="...">
//             <Settings status_change_sound="..." trophy_acquire_sound="..." remember_login_pass_by_default="0"
//                       glare_submit_button_period="5" max_send_login_count="0">
//                 <Urls register_url="..." trophy_server_url="127.0.0.1" trophy_server_port="0"
//                       trophy_server_path="..." trophy_server_timeout="10" profile_url="...%s..."
//                       request_table="...192 hex digits..."/>
//                 <ErrorStrings><Code id="WRONGPASSWORD" string="..." description_string="..."/></ErrorStrings>
//                 <HoverAppear enter_time="0.2" leave_time="0.4"/>
//             </Settings>
//             <Control type="TROPHY" id="FIRST_MATCH" .../> ... BEAM_00 ..., SUN, STATUS_I_00, STATUS_L_00 ...
//         </TrophyRoomDialog>
//         <TrophyHintDialog/> <TrophySubmitDialog/> <TrophySubmitNoRegisterDialog/>
//         <SubmitSucceededDialog/> <SubmitErrorDialog/>
//     </Dialogs>
#pragma once

#include "controls/trophies_submit_dialog.h"
#include "core/timers.h"
#include "gui/gui_dialog_ex.h"
#include "net/trophy_sender.h"
#include "systems/observers.h"
#include "user/saved_game.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiImage;
class CGuiLabel;
class CGuiEmitter;
} // namespace velmo

class CGuiBeam;
class CInfoDialog;
class CScreenFader;

class CTrophyRoomDialog : public velmo::CGuiDialogEx, public velmo::AObserver, public ISavedTrophyRoom {
public:
    static constexpr const char* layout_file = "Settings/Scenes/Common/trophy_room.xml";
    enum : int { RESULT_BACK = 1 };
    // Sent by the player record when the campaign's trophies are reset or
    // restored.
    static constexpr int trophies_reset_event = 103;
    static constexpr float default_timeout = 10.0f;

    // `room` is the TrophyRoomDialog element, `dialogs` the Dialogs root
    // holding its other dialogs.  `start_worker` starts the sender's worker
    // (empty: a thread of its own).  The room attaches itself to the saved
    // game while it lives.  Its controls, and the pictures they hold, are
    // built from `room` each time it opens and released once it is closed:
    // a closed room keeps only what it has shown.
    CTrophyRoomDialog(const velmo::CXmlNode& room, const velmo::CXmlNode& dialogs,
                      net::TrophySender::WorkerStarter start_worker = {});
    ~CTrophyRoomDialog() override;

    // From the room's own layout file; empty when it has no room element
    // (the file layer or this logs why).
    static std::shared_ptr<CTrophyRoomDialog> Load();

    void RefreshTrophies();
    void UpdateProfileButton();
    void OpenProfilePage(bool typed_login);

    void SaveRoom(SavedTrophyRoomState& state) override;
    void LoadRoom(SavedTrophyRoomState&& state) override;

    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;
    void OnControlMouseHold(velmo::CGuiControl* control) override;
    void OnControlMouseLeave(velmo::CGuiControl* control) override;
    void OnControlClick(velmo::CGuiControl* control) override;

    bool IsSendingOn() const { return send_trophies_; }
    const std::map<std::string, bool>& GetTrophyStates() const { return trophy_states_; }
    std::uint64_t GetEarnedCount() const { return earned_count_; }
    std::int64_t GetStatus() const { return status_; }
    const std::vector<std::string>& GetSentLogins() const { return sent_logins_; }
    bool IsGlarePending() const { return glare_pending_; }
    const TrophyErrorTexts& GetErrorTexts() const { return error_texts_; }
    const std::shared_ptr<CTrophiesSubmitDialog>& GetLoginDialog() const { return login_; }
    const std::shared_ptr<CTrophiesSubmitDialog>& GetLoginDialog(bool with_register) const
    {
        return with_register ? login_with_register_ : login_without_register_;
    }
    const std::shared_ptr<CSubmitSuccededDialog>& GetSuccessDialog() const { return success_; }
    const std::shared_ptr<CMessageDialog>& GetErrorDialog() const { return error_; }
    const std::shared_ptr<CInfoDialog>& GetTrophyHint() const { return hint_; }
    const std::shared_ptr<CScreenFader>& GetDimmer() const { return dimmer_; }
    net::TrophySender& GetSender() { return sender_; }

protected:
    bool DoOpening() override;
    bool DoClosing() override;
    void DoOpen() override;
    void DoClose() override;
    void DoLoseLock() override;
    bool DoUpdate(float dt) override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    // The layout's controls showing the room's state, under the room's own
    // faders and dialogs; nothing when they are built.
    void BuildControls();
    // Lets go of what the room keeps of its controls, then releases them.
    void DropControls();
    void ReadSettings(const velmo::CXmlNode& settings);
    // The opening's last steps, once the fader has shown the room.
    void ShowNewTrophies();
    void ShowNewStatus(std::int64_t epoch);
    void CutAnimationsShort();
    void TakeSendResult();
    void ActOnDialogResults();
    void Submit();
    void SendTyped();
    void CloseLoginDialog();
    void PlayGlare();
    std::shared_ptr<velmo::CGuiEmitter> GlareEmitter();
    // The control of `format` (one "%02d") at `index`, when it exists and
    // is a T.
    template <class T>
    std::shared_ptr<T> Numbered(const char* format, std::uint64_t index);
    std::uint64_t StatusPairs();

    std::string status_change_sound_;
    std::string trophy_acquire_sound_;
    std::shared_ptr<CScreenFader> fader_;
    std::shared_ptr<CScreenFader> dimmer_;
    std::shared_ptr<CInfoDialog> hint_;
    std::shared_ptr<CTrophiesSubmitDialog> login_without_register_;
    std::shared_ptr<CTrophiesSubmitDialog> login_with_register_;
    std::shared_ptr<CTrophiesSubmitDialog> login_;
    std::shared_ptr<CSubmitSuccededDialog> success_;
    std::shared_ptr<CMessageDialog> error_;
    std::vector<std::shared_ptr<CGuiBeam>> appearing_beams_;
    std::shared_ptr<velmo::CGuiImage> old_status_picture_;
    std::shared_ptr<velmo::CGuiLabel> old_status_label_;
    std::string sound_;
    net::TrophySender sender_;
    TrophyErrorTexts error_texts_;
    bool remember_by_default_ = false;
    std::uint64_t login_limit_ = 0;
    std::string register_url_;
    net::TrophyServer server_;
    float timeout_ = default_timeout;
    std::string profile_url_;
    std::uint64_t glare_period_ = 0;
    velmo::core::loop_timer glare_timer_;
    std::uint64_t trophy_count_ = 0;
    std::uint64_t earned_count_ = 0;
    std::map<std::string, bool> trophy_states_;
    std::int64_t status_ = 0;
    std::vector<std::string> sent_logins_;
    bool glare_pending_ = false;
    bool send_trophies_ = false;
    // The digest of the running or last submission: what a remembered
    // login keeps when the server accepts it.
    std::string sent_digest_;
};
