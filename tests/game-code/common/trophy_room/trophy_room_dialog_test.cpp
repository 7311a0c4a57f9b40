// The trophy room on a layout written here, with the engine's controls and
// values, the player record, scripted clocks and particles, and a trophy
// server of the test's own on 127.0.0.1: new trophies, their beams and the
// sun appearing on opening, a new epoch's status, the saved record, and the
// submission flows (success with and without remembering, the remembered
// digest sent as it is, the login limit, every kind of failure a server or
// the machine can give, a stalled server, a worker that cannot start, a
// login dialog closed while sending), and the room without submission.
#include "../../../engine/gui/controls/controls_fakes.h"
#include "../../net/http_peer.h"

#include "controls/gui_area.h"
#include "controls/gui_beam.h"
#include "controls/gui_trophy.h"
#include "controls/info_dialog.h"
#include "controls/screen_fader.h"
#include "core/param.h"
#include "core/timers.h"
#include "gui/gui_check_box.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "net/hash_password.h"
#include "os/services.h"
#include "resources/gui_parsers.h"
#include "scenes/common/trophy_room_dialog.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "timed_particles.h"
#include "user/saved_game.h"
#include "user/user.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace velmo::test {
namespace {

// Stands in for the platform's opener while the fixture runs: every address the room asks to open
// is appended to `opened` in call order and reported as opened, so the tests can compare the
// register and profile addresses exactly; showing a file in a viewer is always refused.
class RecordingOpener final : public IOsRun {
public:
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    bool ShowInFileViewer(const char*) override { return false; }
    std::vector<std::string> opened;
};

// Collects the alias of each sample the room registers, in order, so a test can count how often a
// trophy or status sound was asked for and can check that nothing was played.
class SampleJournal final : public MediaCallJournal {
public:
    void RegisterSample(const std::string& alias) override { samples.push_back(alias); }
    std::vector<std::string> samples;
};

// The identity table: the peer reads the document as it was built.
std::string PlainTableHex()
{
    // Builds the request table handed to the layout: one two-digit lowercase hex pair for each
    // character code from 32 up to 127, so 96 pairs and 192 digits in all.
    std::string hex;
    // Two digits and the terminator that snprintf always writes; for c = 32 the buffer holds "20".
    char digits[3];
    for (int c = 32; c < 128; ++c) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

std::string LoginDialog(const char* element, bool with_register)
{
    // The markup of a login dialog under the element name given. With `with_register` it gains an
    // ID_REGISTER area. ID_SEND_STATE carries the NONE, SENDING and ERROR pages the tests read
    // back, and both error labels use the "param" string, so they show whatever text the dialog
    // passes them.
    return std::string("<") + element +
           " id='login'>"
           "<Control type='EDIT' id='ID_LOGIN' width='200' height='20'/>"
           "<Control type='EDIT' id='ID_PASSWORD' top='30' width='200' height='20' password='1'/>"
           "<Control type='CHECKBOX' id='ID_REMEMBER' kind='plain' top='60'/>"
           "<Control type='AREA' id='ID_SEND' top='100' width='80' height='30'/>"
           "<Control type='AREA' id='ID_BACK' left='100' top='100' width='80' height='30'/>" +
           (with_register ? "<Control type='AREA' id='ID_REGISTER' left='200' top='100' width='80' height='30'/>" : "") +
           "<Control type='PAGECONTROL' id='ID_SEND_STATE' top='200'>"
           "<Page id='NONE'/>"
           "<Page id='SENDING'><Control type='IMAGE' id='ID_SENDING_ANI' sprite='face'/></Page>"
           "<Page id='ERROR'><Control type='LABEL' id='ID_ERROR' string='param'/>"
           "<Control type='LABEL' id='ID_ERROR_DESC' string='param' top='20'/></Page>"
           "</Control></" +
           element + ">";
}

// Three trophies A, B and C with a beam each, the sun, and the status pairs
// of epochs 0 and 1; the server at `port` of 127.0.0.1.
std::string Layout(unsigned short port, const char* timeout = "5", const char* limit = "0")
{
    // `limit` becomes max_send_login_count, and the test for the login limit expects the default
    // "0" to admit exactly one login. `timeout` becomes trophy_server_timeout and is passed as
    // "0.3" for the stalled server. The profile address holds two %s, and its &amp; is the XML
    // escape of &.
    std::string xml = std::string("<Dialogs><TrophyRoomDialog id='room' sound='room_sound'>"
                                  "<Settings status_change_sound='status_sound' trophy_acquire_sound='acquire'"
                                  " remember_login_pass_by_default='0' glare_submit_button_period='2'"
                                  " max_send_login_count='") +
                      limit +
                      "'>"
                      "<Urls register_url='http://hall/register' trophy_server_url='127.0.0.1' trophy_server_port='" +
                      std::to_string(port) + "' trophy_server_path='/post' trophy_server_timeout='" + timeout +
                      "' profile_url='http://hall/profile?name=%s&amp;from=%s' request_table='" + PlainTableHex() +
                      "'/>"
                      "<ErrorStrings>"
                      "<Code id='WRONGPASSWORD' string='wrong' description_string='wrong_desc'/>"
                      "<Code id='SYSTEMERROR' string='system' description_string='system_desc'/>"
                      "<Code id='NOCONNECTION' string='offline' description_string='offline_desc'/>"
                      "<Code id='TIMEOUT' string='late' description_string='late_desc'/>"
                      "<Code id='UNKNOWN' string='odd' description_string='odd_desc'/>"
                      "<Code id='TOOMANYLOGINS' string='many' description_string='many_desc'/>"
                      "</ErrorStrings>"
                      "<HoverAppear enter_time='0.25' leave_time='0.5'/>"
                      "</Settings>";
    // Three trophies share one position. Each appears with the "sparks" emitter, whose life the
    // fixture sets to 1.0 s.
    for (const char* id : {"A", "B", "C"})
        xml += std::string("<Control type='TROPHY' id='") + id +
               "' left='100' top='100' hint_offset='10, 20'><Appear emitter='sparks' disabled_disappear_time='0.5' enabled_delay='0.3'"
               " enabled_appear_time='0.8'/></Control>";
    // One beam per trophy, BEAM_00 to BEAM_02, for k = 0, 1 and 2. The tests expect BEAM_00 to
    // show when trophy A is held, and BEAM_01 and BEAM_02 to appear for B and C.
    for (int k = 0; k < 3; ++k)
        xml += "<Control type='BEAM' id='BEAM_0" + std::to_string(k) +
               "' sprite='face'><Appear emitter='beam' time='0.2' start_pos='0, 0' end_pos='20, 0'/></Control>";
    // The sun, the image and label pair for each of epochs 0 and 1, and the ID_BUTTONS page
    // control whose SEND_TROPHIES page holds the submit and profile areas. The hint dialog has
    // pages only for A and B, each in a _0 and a _1 form. The login, success and error dialogs
    // follow.
    xml += "<Control type='BEAM' id='SUN' sprite='face'><Appear emitter='beam' time='0.2'/></Control>"
           "<Control type='IMAGE' id='STATUS_I_00' sprite='face'/><Control type='LABEL' id='STATUS_L_00' string='param'/>"
           "<Control type='IMAGE' id='STATUS_I_01' sprite='face'/><Control type='LABEL' id='STATUS_L_01' string='param'/>"
           "<Control type='EMITTER' id='STATUS_EMITTER' emitter='status'/>"
           "<Control type='AREA' id='ID_BACK' width='10' height='10'/>"
           "<Control type='PAGECONTROL' id='ID_BUTTONS'>"
           "<Page id='NOT_SEND_TROPHIES'/>"
           "<Page id='SEND_TROPHIES'>"
           "<Control type='AREA' id='ID_SUBMIT' width='10' height='10'/>"
           "<Control type='AREA' id='ID_VIEW_PROFILE' width='10' height='10'/>"
           "<Control type='EMITTER' id='ID_GLARE_SUBMIT' emitter='glare'/>"
           "</Page></Control>"
           "</TrophyRoomDialog>"
           "<TrophyHintDialog><Control type='PAGECONTROL' id='ID_PAGES'>"
           "<Page id='A_0'/><Page id='A_1'/><Page id='B_0'/><Page id='B_1'/></Control></TrophyHintDialog>" +
           LoginDialog("TrophySubmitDialog", true) + LoginDialog("TrophySubmitNoRegisterDialog", false) +
           "<SubmitSucceededDialog><Control type='AREA' id='ID_VIEW_PROFILE' width='10' height='10'/>"
           "<Control type='AREA' id='ID_BACK' width='10' height='10'/></SubmitSucceededDialog>"
           "<SubmitErrorDialog><Control type='LABEL' id='ID_ERROR' string='param'/>"
           "<Control type='LABEL' id='ID_ERROR_DESC' string='param'/>"
           "<Control type='AREA' id='ID_BACK' width='10' height='10'/></SubmitErrorDialog>"
           "</Dialogs>";
    return xml;
}

// Sets up the engine fakes before each test and takes them down in reverse afterwards. It owns the
// journal, the opener and the parsed document that the room is built from.
class TrophyRoom : public ControlsFixture {
protected:
    TrophyRoom()
    {
        // The media and opener interfaces point at fixture members, so these must outlive the
        // room; the destructor therefore drops `room_` before anything else.
        engine_media = core::static_interface<IMedia>(&samples_);
        os_run = core::static_interface<IOsRun>(&opener_);
        RegisterGameControls(*engine_controls);
        // A fresh values system per test. send_trophies = 1 turns submission on, and the test
        // without submission sets it to 0 before Build. game_id appears in the request as <GAME
        // id=...>.
        values_ = engine_impl::CreateValuesSystem();
        engine_values = values_->GetValuesSystem();
        engine_values->Create("send_trophies", core::param(1));
        engine_values->Create("game_id", core::param(std::string("marvanta")));
        engine_values->Create("game_version", core::param(std::string("1.0")));
        // The player record that Own and the tests write to directly. The destructor destroys it
        // after the room is gone.
        user_record.Create();
        // A life in seconds for each emitter the layout names. With the 0.1 s frames of Step, a
        // 0.3 s beam spans three frames.
        particles_.lives = {{"sparks", 1.0f}, {"beam", 0.3f}, {"glare", 0.5f}, {"status", 0.5f}};
        // The "plain" check box kind that ID_REMEMBER in both login dialogs asks for, made from
        // the 20×20 "box" sprite.
        sprites_.kinds["box"] = PlainKind(20.0f, 20.0f);
        kinds_.check_boxes["plain"] =
            Parse<GuiCheckBoxDesc>("<CheckBox><Box sprite='box'/><Check sprite='box'/></CheckBox>", ParseGuiCheckBoxDesc);
        // "param" is plain "%s", so labels built from it show their argument as is. Each error
        // alias maps to "title <alias>" and its _desc to "text <alias>", which lets a test tell,
        // for example, "title many" from "title late".
        locale_.AddString("param", "%s");
        for (const char* alias : {"wrong", "system", "offline", "late", "odd", "many"}) {
            locale_.AddString(alias, std::string("title ") + alias);
            locale_.AddString(std::string(alias) + "_desc", std::string("text ") + alias);
        }
        // Starts the loop clock from zero for each test; Step then moves it 100 ms per frame.
        core::loop_time::reset();
    }
    ~TrophyRoom() override
    {
        // The room goes first because it uses the record, the values and the opener. The hover
        // times are statics that Build sets from HoverAppear, so they are cleared here to keep
        // them from carrying into the next test.
        room_.reset();
        user_record.Destroy();
        engine_values = {};
        values_->Destroy();
        os_run = {};
        CGuiTrophy::HoverEnterTime = 0.0f;
        CGuiTrophy::HoverLeaveTime = 0.0f;
    }

    std::shared_ptr<CTrophyRoomDialog> Build(const std::string& layout,
                                             net::TrophySender::WorkerStarter start_worker = {})
    {
        // Kept in the fixture for as long as the room built from its nodes. A second Build
        // replaces both the document and the room.
        document_ = std::make_unique<CXmlFile>(layout, true);
        const CXmlNode dialogs = document_->SelectNode("/Dialogs");
        // An empty `start_worker` leaves the room to its default worker. Two tests pass their own:
        // one that throws, and one that holds the worker until the test lets it go.
        room_ = std::make_shared<CTrophyRoomDialog>(dialogs.SelectNode("TrophyRoomDialog"), dialogs,
                                                    std::move(start_worker));
        return room_;
    }

    void Own(std::initializer_list<const char*> trophies)
    {
        for (const char* id : trophies)
            user_record->AddTrophy(id, TrophyData{10, 1330592707});
    }

    // One frame of 0.1 s on the loop clock.
    void Step()
    {
        // Moves the clock by 100 ms, matching the 0.1 s passed as dt, so timers on the clock and
        // time counted by frames stay in step. Input is advanced only after ProcessInput and
        // Update have seen the current frame.
        core::loop_time::advance(100);
        room_->ProcessInput(0.1f);
        room_->Update(0.1f);
        input_.NextFrame();
    }
    void Steps(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step();
    }
    // Opens the room and runs until the fader has shown it.
    void OpenRoom()
    {
        room_->Open();
        // At most 30 frames, or 3 s of loop time, for the fader. The ASSERT inside this helper
        // ends only the helper, not the calling test.
        for (int i = 0; i < 30 && room_->GetOpenState() != AWidget::OPENED; ++i)
            Step();
        ASSERT_EQ(AWidget::OPENED, room_->GetOpenState());
    }
    // Frames, each after a short real wait, until `done` or five seconds.
    template <class Done>
    bool StepUntil(Done done)
    {
        // Waits in real time because the sender runs on a thread of its own. Between frames it
        // sleeps 5 ms, and it gives up with false after five seconds of wall time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Step();
        }
        return true;
    }

    // Whichever login dialog the room is using now: the one with register or the one without, as
    // chosen when submit is clicked.
    CTrophiesSubmitDialog& Login() { return *room_->GetLoginDialog(); }
    static void Click(CGuiDialog& dialog, const char* id)
    {
        dialog.OnControlClick(dialog.GetWidget<CGuiControl>(id).get());
    }
    void ClickSubmit()
    {
        // ID_SUBMIT lives inside the active page of ID_BUTTONS, so it is found through that page
        // rather than through the room.
        auto page = room_->GetWidget<CGuiPageControl>("ID_BUTTONS")->GetActivePage();
        room_->OnControlClick(page->GetWidget<CGuiControl>("ID_SUBMIT").get());
    }
    // Submit, fill the login dialog and send.
    void SendAs(const std::string& login, const std::string& password, bool remember)
    {
        // A single Step after the send click lets the room take the click and start sending, or
        // refuse it before anything is sent.
        ClickSubmit();
        Login().OpenWith(login, password, remember);
        Click(Login(), "ID_SEND");
        Step();
    }
    bool Sending() { return Login().GetSendState() == CTrophiesSubmitDialog::SEND_SENDING; }
    static std::string Text(CGuiDialog& dialog, const char* id)
    {
        return dialog.GetWidget<CGuiLabel>(id)->GetLabel().GetText();
    }
    static bool IsOpen(const AWidget& widget) { return widget.GetOpenState() != AWidget::CLOSED; }
    // The same hash the room applies, so the tests can compare what was stored and sent without
    // putting the password itself into an expectation.
    static std::string Digest(const char* password)
    {
        std::string digest;
        net::HashPassword(password, digest);
        return digest;
    }

    SampleJournal samples_;
    RecordingOpener opener_;
    TimedParticles particles_;
    std::unique_ptr<CXmlFile> document_;
    std::shared_ptr<CTrophyRoomDialog> room_;

private:
    core::static_interface<engine_impl::IValuesProvider> values_;
};

// ---- showing the trophies ---------------------------------------------------

TEST_F(TrophyRoom, NewTrophiesAppearWithTheirBeamsAndTheSunFollows)
{
    // A closed port: this test never submits. Build alone has already read the hover times from
    // HoverAppear.
    Build(Layout(HttpPeer::ClosedPort()));
    EXPECT_EQ(0.25f, CGuiTrophy::HoverEnterTime);
    EXPECT_EQ(0.5f, CGuiTrophy::HoverLeaveTime);
    SavedTrophyRoomState saved;
    // A was shown in an earlier session, while B and C are owned but new.
    saved.trophies_state = {{"A", true}};
    room_->LoadRoom(std::move(saved));
    Own({"A", "B", "C"});
    room_->Open();
    EXPECT_TRUE(room_->GetWidget<CGuiTrophy>("A")->IsTrophyEnabled()) << "the saved state shows as the room opens";
    EXPECT_FALSE(room_->GetWidget<CGuiTrophy>("B")->IsTrophyEnabled()) << "a new one waits for the fader";
    EXPECT_TRUE(IsOpen(*room_->GetWidget("BEAM_00")));
    EXPECT_FALSE(IsOpen(*room_->GetWidget("BEAM_01")));

    // New trophies begin to appear only once the fader has shown the room, so this runs the frames
    // until then.
    OpenRoom();
    EXPECT_FALSE(room_->GetWidget<CGuiTrophy>("A")->IsAppearing()) << "shown before";
    for (const char* id : {"B", "C"})
        EXPECT_TRUE(room_->GetWidget<CGuiTrophy>(id)->IsAppearing()) << id;
    EXPECT_EQ(3u, room_->GetEarnedCount());
    // B and C are both new, yet the acquire sound is asked for once.
    EXPECT_EQ(1, std::count(samples_.samples.begin(), samples_.samples.end(), "acquire"))
        << "the acquire sound once for both";
    ASSERT_FALSE(samples_.sounds.empty());
    EXPECT_EQ("room_sound", samples_.sounds.front().alias);
    for (const char* id : {"BEAM_01", "BEAM_02"})
        EXPECT_TRUE(room_->GetWidget<CGuiBeam>(id)->IsAppearing()) << id;
    EXPECT_FALSE(IsOpen(*room_->GetWidget("SUN"))) << "the sun waits for the beams";
    EXPECT_TRUE(room_->IsGlarePending());

    // At most 20 frames, or 2 s, for every beam to finish appearing.
    for (int i = 0; i < 20 && !IsOpen(*room_->GetWidget("SUN")); ++i)
        Step();
    EXPECT_TRUE(IsOpen(*room_->GetWidget("SUN"))) << "every beam has appeared and every trophy is earned";
    EXPECT_TRUE(room_->GetWidget<CGuiBeam>("SUN")->IsAppearing());
}

TEST_F(TrophyRoom, NothingNewPlaysOnlyTheRoomSound)
{
    Build(Layout(HttpPeer::ClosedPort()));
    // Everything owned was already shown, so opening should play nothing but the room's own sound.
    Own({"A"});
    SavedTrophyRoomState saved;
    saved.trophies_state = {{"A", true}, {"B", false}, {"C", false}};
    room_->LoadRoom(std::move(saved));
    OpenRoom();
    EXPECT_TRUE(samples_.samples.empty());
    EXPECT_FALSE(room_->GetWidget<CGuiTrophy>("A")->IsAppearing());
    EXPECT_FALSE(room_->GetWidget<CGuiBeam>("BEAM_00")->IsAppearing());
    EXPECT_FALSE(IsOpen(*room_->GetWidget("SUN")));
    EXPECT_FALSE(room_->IsGlarePending()) << "no glare without a new trophy or a pending one";
}

TEST_F(TrophyRoom, ANewEpochFadesTheOldStatusOutAndTheNewOneIn)
{
    // A new record is at epoch 0. Open without any Step already shows the epoch-0 status pair.
    Build(Layout(HttpPeer::ClosedPort()));
    room_->Open();
    for (const char* id : {"STATUS_I_00", "STATUS_L_00"})
        EXPECT_TRUE(IsOpen(*room_->GetWidget(id))) << id;
    for (const char* id : {"STATUS_I_01", "STATUS_L_01", "BEAM_00", "SUN"})
        EXPECT_FALSE(IsOpen(*room_->GetWidget(id))) << id << ": a new room shows nothing earned, epoch 0";
    // Set on the record directly, so the second opening finds a new epoch: it plays the status
    // sound once and fades the old pair out.
    user_record->_i_epoch = 1;
    OpenRoom();
    EXPECT_EQ(1, room_->GetStatus());
    EXPECT_EQ(std::vector<std::string>{"status_sound"}, samples_.samples);
    EXPECT_TRUE(IsOpen(*room_->GetWidget("STATUS_I_01")));
    EXPECT_TRUE(IsOpen(*room_->GetWidget("STATUS_I_00"))) << "fading out";
    // 25 frames, or 2.5 s, for the old status pair to finish fading out.
    Steps(25);
    EXPECT_FALSE(IsOpen(*room_->GetWidget("STATUS_I_00")));
    EXPECT_FALSE(IsOpen(*room_->GetWidget("STATUS_L_00")));
    EXPECT_TRUE(IsOpen(*room_->GetWidget("STATUS_L_01")));
}

TEST_F(TrophyRoom, ResetEventAndSavedRecord)
{
    Build(Layout(HttpPeer::ClosedPort()));
    Own({"B"});
    user_record->_i_epoch = 1;
    // The reset event rebuilds the states and the status from the record: only B is owned, and the
    // epoch is 1.
    room_->OnEvent(CTrophyRoomDialog::trophies_reset_event, core::param(), core::param());
    EXPECT_EQ((std::map<std::string, bool>{{"A", false}, {"B", true}, {"C", false}}), room_->GetTrophyStates());
    EXPECT_EQ(1, room_->GetStatus());
    room_->Open();
    EXPECT_TRUE(room_->GetWidget<CGuiTrophy>("B")->IsTrophyEnabled());
    EXPECT_TRUE(IsOpen(*room_->GetWidget("STATUS_I_01")));
    OpenRoom();
    EXPECT_TRUE(samples_.samples.empty()) << "nothing is animated after the event";

    SavedTrophyRoomState out;
    room_->SaveRoom(out);
    EXPECT_EQ(room_->GetTrophyStates(), out.trophies_state);
    EXPECT_EQ(1u, out.status);

    SavedTrophyRoomState in;
    // OLD is not in the layout, and B is missing from this save, so the loaded states follow the
    // layout's three trophies, with A earned alone.
    in.trophies_state = {{"A", true}, {"OLD", true}};
    in.sent_logins = {"ann"};
    in.glare_submit_button = true;
    room_->LoadRoom(std::move(in));
    EXPECT_EQ((std::map<std::string, bool>{{"A", true}, {"B", false}, {"C", false}}), room_->GetTrophyStates())
        << "the layout's trophies, each once; one it lacks does not count";
    EXPECT_EQ(1u, room_->GetEarnedCount());
    EXPECT_EQ(std::vector<std::string>{"ann"}, room_->GetSentLogins());
    EXPECT_TRUE(room_->IsGlarePending());
    // The room registers itself with the saved game and is expected to leave it when it is
    // destroyed.
    EXPECT_EQ(static_cast<ISavedTrophyRoom*>(room_.get()), GetSavedGame().GetTrophyRoom());
    room_.reset();
    EXPECT_EQ(nullptr, GetSavedGame().GetTrophyRoom()) << "the room leaves the saved game with itself";
}

// The room's controls (and the pictures they hold) exist only while it
// shows: built as it opens, dropped once it has closed, with or without its
// fade; what it has shown stays and is not played again.
TEST_F(TrophyRoom, ItsControlsLiveOnlyWhileItShowsAndWhatItShowedStays)
{
    Build(Layout(HttpPeer::ClosedPort()));
    // Controls are built only when the room opens, so a room that was only built has none.
    for (const char* id : {"A", "BEAM_00", "STATUS_I_00", "ID_BUTTONS"})
        EXPECT_FALSE(room_->FindWidget(id)) << id << ": a room that never opened builds nothing";
    Own({"A"});
    user_record->_i_epoch = 1;
    OpenRoom();
    Steps(25);
    // Close starts the fade-out, and the controls stay until the room reports CLOSED.
    room_->Close();
    EXPECT_TRUE(room_->FindWidget("A")) << "the closing fades the room out";
    for (int i = 0; i < 30 && room_->GetOpenState() != AWidget::CLOSED; ++i)
        Step();
    ASSERT_EQ(AWidget::CLOSED, room_->GetOpenState());
    for (const char* id : {"A", "BEAM_00", "STATUS_I_01", "ID_BUTTONS", "ID_BACK"})
        EXPECT_FALSE(room_->FindWidget(id)) << id << ": released once closed";
    EXPECT_FALSE(room_->GetTrophyHint()->GetParent()) << "the room's own dialogs leave with its controls";

    samples_.samples.clear();
    OpenRoom();
    EXPECT_TRUE(room_->GetWidget<CGuiTrophy>("A")->IsTrophyEnabled());
    EXPECT_FALSE(room_->GetWidget<CGuiTrophy>("A")->IsAppearing()) << "shown before: not played again";
    EXPECT_TRUE(IsOpen(*room_->GetWidget("BEAM_00")));
    EXPECT_TRUE(IsOpen(*room_->GetWidget("STATUS_I_01")));
    EXPECT_FALSE(IsOpen(*room_->GetWidget("STATUS_I_00")));
    EXPECT_TRUE(samples_.samples.empty()) << "no trophy or status sound the second time";
    EXPECT_EQ(room_.get(), room_->GetTrophyHint()->GetParent());

    // Closing without the fade releases the controls at once, and OpenImmediately builds them
    // again.
    room_->CloseImmediately();
    EXPECT_FALSE(room_->FindWidget("A")) << "released at once";
    room_->OpenImmediately();
    EXPECT_TRUE(room_->GetWidget<CGuiTrophy>("A")->IsTrophyEnabled()) << "built again, opened at once";
}

TEST_F(TrophyRoom, HoldingATrophyShowsItsHintPage)
{
    Build(Layout(HttpPeer::ClosedPort()));
    Own({"A"});
    OpenRoom();
    // A is owned and its hint shows page A_1. B is not owned and shows B_0.
    room_->OnControlMouseHold(room_->GetWidget<CGuiControl>("A").get());
    const auto& hint = room_->GetTrophyHint();
    EXPECT_TRUE(IsOpen(*hint));
    EXPECT_EQ("A_1", hint->GetPages()->GetActivePage()->GetId());
    room_->OnControlMouseHold(room_->GetWidget<CGuiControl>("B").get());
    EXPECT_EQ("B_0", hint->GetPages()->GetActivePage()->GetId());
    room_->OnControlMouseLeave(room_->GetWidget<CGuiControl>("B").get());
    // Five frames, or 0.5 s, which is the leave time from HoverAppear.
    Steps(5);
    EXPECT_FALSE(IsOpen(*hint));
}

// ---- submitting ----------------------------------------------------------------

TEST_F(TrophyRoom, SuccessRemembersTheDigestAndSendsItAgainAsItIs)
{
    // The reply body begins with a line before its CODE=… line. Code 0 with a URL counts as
    // success.
    HttpPeer peer({200, "head\nCODE=0&URL=http://hall/ann"});
    Build(Layout(peer.Port()));
    Own({"A", "B"});
    OpenRoom();

    ClickSubmit();
    // No login is saved yet, so submit opens the dialog that offers registration.
    ASSERT_EQ(room_->GetLoginDialog(true), room_->GetLoginDialog()) << "no saved login: the register one";
    EXPECT_TRUE(IsOpen(Login()));
    EXPECT_TRUE(room_->GetDimmer()->IsFading()) << "the room darkens behind the login";
    Login().OpenWith("ann", "secret", true);
    Click(Login(), "ID_SEND");
    Step();
    EXPECT_TRUE(Sending());
    ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetSuccessDialog()); }));
    EXPECT_EQ(std::vector<std::string>{"ann"}, room_->GetSentLogins());
    EXPECT_EQ("ann", user_record->_trophies_send_login);
    EXPECT_EQ(Digest("secret"), user_record->_trophies_send_password) << "the digest, never the password";
    EXPECT_FALSE(room_->IsGlarePending());
    ASSERT_EQ(1u, peer.Requests().size());
    const std::string first = peer.Requests()[0];
    // The user element carries the digest of "secret" in place of the password, next to the game
    // id.
    EXPECT_NE(std::string::npos, first.find("<USER login=\"ann\" pass=\"" + Digest("secret") + "\" />")) << first;
    EXPECT_NE(std::string::npos, first.find("<GAME id=\"marvanta\"/>")) << first;
    EXPECT_NE(std::string::npos, first.find("<TROPHY param0=\"A\" param3=\"03/01/12 09:05:07\"/>")) << first;
    EXPECT_EQ(std::string::npos, first.find("secret")) << "the password itself never travels";

    Click(*room_->GetSuccessDialog(), "ID_VIEW_PROFILE");
    Step();
    // Only the first %s takes the login, and the second stays as written.
    EXPECT_EQ(std::vector<std::string>{"http://hall/profile?name=ann&from=%s"}, opener_.opened)
        << "one %s is replaced, nothing else of the format is read";
    Click(*room_->GetSuccessDialog(), "ID_BACK");
    Step();
    EXPECT_FALSE(IsOpen(*room_->GetSuccessDialog()));
    EXPECT_FALSE(IsOpen(Login()));

    // Again: the login without register, filled with the remembered digest.
    ClickSubmit();
    // After a remembered success, submit opens the dialog without register, already filled with
    // the saved login and digest.
    ASSERT_EQ(room_->GetLoginDialog(false), room_->GetLoginDialog());
    EXPECT_EQ("ann", Login().GetLogin());
    EXPECT_EQ(Digest("secret"), Login().GetPassword());
    EXPECT_TRUE(Login().IsRemembered());
    Click(Login(), "ID_SEND");
    Step();
    ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetSuccessDialog()); }));
    ASSERT_EQ(2u, peer.Requests().size());
    EXPECT_NE(std::string::npos, peer.Requests()[1].find("pass=\"" + Digest("secret") + "\""))
        << "the remembered digest is not hashed again";
    EXPECT_EQ(Digest("secret"), user_record->_trophies_send_password);
}

TEST_F(TrophyRoom, SuccessWithoutRememberForgetsTheLoginAndAnotherLoginIsOneTooMany)
{
    // The record starts with another saved login. Sending with remember off clears it.
    HttpPeer peer({200, "CODE=0&URL="});
    Build(Layout(peer.Port()));
    user_record->_trophies_send_login = "old";
    user_record->_trophies_send_password = Digest("old");
    OpenRoom();
    SendAs("ann", "pw", false);
    ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetSuccessDialog()); }));
    EXPECT_EQ("", user_record->_trophies_send_login);
    EXPECT_EQ("", user_record->_trophies_send_password);
    Click(*room_->GetSuccessDialog(), "ID_BACK");
    Step();

    // The limit 0 admits one login: "ann" may send again, "bob" may not.
    SendAs("bob", "pw", false);
    EXPECT_EQ(CTrophiesSubmitDialog::SEND_ERROR, Login().GetSendState());
    auto page = Login().GetWidget<CGuiPageControl>("ID_SEND_STATE")->GetActivePage();
    EXPECT_EQ("title many", Text(*page, "ID_ERROR"));
    EXPECT_EQ("text many", Text(*page, "ID_ERROR_DESC"));
    EXPECT_EQ(1, peer.Connections()) << "nothing was sent for the refused login";
    Click(Login(), "ID_SEND");
    Step();
    EXPECT_EQ(1, peer.Connections());

    // "ann" has already been sent, so she is still admitted and a second connection is made.
    Login().OpenWith("ann", "pw", false);
    Click(Login(), "ID_SEND");
    Step();
    ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetSuccessDialog()); }));
    EXPECT_EQ(2, peer.Connections());
    EXPECT_TRUE(Sending()) << "after a success the login dialog stays as it is until the player leaves it";
}

TEST_F(TrophyRoom, FailuresShowTheirTextsAndLeaveTheFieldsEditable)
{
    struct Case {
        int status;
        const char* body;
        const char* title;
        const char* text;
    };
    // Each row pairs a reply with the error texts expected. CODE=2 gives the WRONGPASSWORD texts
    // and CODE=42 the UNKNOWN ones. A body without CODE, a 404 or a 500 gives SYSTEMERROR. CODE=4
    // has no entry in the layout and shows the dialog's own fallback texts.
    const Case cases[] = {
        {200, "x\nCODE=2&URL=", "title wrong", "text wrong"},
        {200, "CODE=4&URL=", "UNKNOWN ERROR", "Check your connection"}, // no texts for NOTACCEPTED
        {200, "CODE=42&URL=", "title odd", "text odd"},
        {200, "all fine", "title system", "text system"},
        {404, "CODE=0&URL=", "title system", "text system"},
        {500, "", "title system", "text system"},
    };
    // A single peer serves every case, and its reply is swapped before each send.
    HttpPeer peer({200, ""});
    Build(Layout(peer.Port()));
    OpenRoom();
    for (const Case& c : cases) {
        peer.SetReply({c.status, c.body});
        SendAs("ann", "pw", true);
        ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetErrorDialog()); })) << c.body;
        EXPECT_EQ(c.title, Text(*room_->GetErrorDialog(), "ID_ERROR")) << c.status << " " << c.body;
        EXPECT_EQ(c.text, Text(*room_->GetErrorDialog(), "ID_ERROR_DESC")) << c.status << " " << c.body;
        EXPECT_EQ(CTrophiesSubmitDialog::SEND_NORMAL, Login().GetSendState());
        EXPECT_TRUE(Login().GetWidget("ID_LOGIN")->IsEnabled());
        EXPECT_TRUE(room_->GetSentLogins().empty());
        Click(*room_->GetErrorDialog(), "ID_BACK");
        Step();
        EXPECT_FALSE(IsOpen(*room_->GetErrorDialog()));
        // The login dialog is left after each case, so that the next SendAs opens it again through
        // submit.
        Click(Login(), "ID_BACK");
        Step();
    }
    // Remember was on in every case, and still no failure stored a login.
    EXPECT_EQ("", user_record->_trophies_send_login) << "no failure remembers anything";
}

TEST_F(TrophyRoom, ARefusedConnectionAndAStalledServerEndWithinTheirBounds)
{
    {
        Build(Layout(HttpPeer::ClosedPort()));
        OpenRoom();
        SendAs("ann", "pw", false);
        ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetErrorDialog()); }));
        EXPECT_EQ("title offline", Text(*room_->GetErrorDialog(), "ID_ERROR"));
    }
    // A peer that answers nothing. With a 0.3 s timeout, the send must end with the TIMEOUT texts
    // well inside StepUntil's five seconds.
    HttpPeer silent({200, "", HttpPeer::Manner::Silent});
    Build(Layout(silent.Port(), "0.3"));
    OpenRoom();
    SendAs("ann", "pw", false);
    EXPECT_TRUE(Sending());
    ASSERT_TRUE(StepUntil([&] { return IsOpen(*room_->GetErrorDialog()); })) << "the exchange as a whole is bounded";
    EXPECT_EQ("title late", Text(*room_->GetErrorDialog(), "ID_ERROR"));
    EXPECT_EQ(CTrophiesSubmitDialog::SEND_NORMAL, Login().GetSendState());
}

TEST_F(TrophyRoom, AWorkerThatCannotStartReportsInsteadOfWaiting)
{
    // A starter that throws. The room has to turn this into an error on a later frame rather than
    // stay in the sending state.
    Build(Layout(HttpPeer::ClosedPort()), [](std::function<void()>) { throw std::runtime_error("no thread"); });
    OpenRoom();
    SendAs("ann", "pw", false);
    Step();
    EXPECT_TRUE(IsOpen(*room_->GetErrorDialog()));
    EXPECT_EQ("title system", Text(*room_->GetErrorDialog(), "ID_ERROR"));
    EXPECT_FALSE(Sending());
}

TEST_F(TrophyRoom, ALoginDialogLeftWhileSendingStillRecordsTheSuccess)
{
    HttpPeer peer({200, "CODE=0&URL="});
    // The worker waits for the test's word, so the dialog is left first.
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    Build(Layout(peer.Port()), [started](std::function<void()> body) {
        std::thread([started, body] {
            started.wait();
            body();
        }).detach();
    });
    OpenRoom();
    SendAs("ann", "pw", true);
    EXPECT_TRUE(Sending());
    Click(Login(), "ID_BACK");
    Step();
    EXPECT_FALSE(IsOpen(Login()));
    ClickSubmit();
    EXPECT_TRUE(Sending()) << "reopened while the sender runs: still sending";
    // Reopened during the send, the dialog shows SENDING and keeps send disabled.
    EXPECT_FALSE(Login().GetWidget("ID_SEND")->IsEnabled());
    Click(Login(), "ID_BACK");
    Step();
    // Lets the worker run, and then waits for the success to be recorded.
    go.set_value();
    ASSERT_TRUE(StepUntil([&] { return room_->GetSentLogins().size() == 1; }));
    // The success is saved in the record even though no login dialog is open to show it.
    EXPECT_FALSE(IsOpen(*room_->GetSuccessDialog())) << "no dialog over a closed login dialog";
    EXPECT_EQ("ann", user_record->_trophies_send_login);
    EXPECT_EQ(Digest("pw"), user_record->_trophies_send_password);
}

TEST_F(TrophyRoom, RegisterAndProfileAddresses)
{
    Build(Layout(HttpPeer::ClosedPort()));
    OpenRoom();
    auto page = room_->GetWidget<CGuiPageControl>("ID_BUTTONS")->GetActivePage();
    EXPECT_FALSE(page->GetWidget("ID_VIEW_PROFILE")->IsEnabled()) << "no saved login";
    ClickSubmit();
    Click(Login(), "ID_REGISTER");
    Step();
    // A login with a space and an @ goes into the profile address as "a+b%40c".
    user_record->_trophies_send_login = "a b@c";
    room_->UpdateProfileButton();
    EXPECT_TRUE(page->GetWidget("ID_VIEW_PROFILE")->IsEnabled());
    room_->OnControlClick(page->GetWidget<CGuiControl>("ID_VIEW_PROFILE").get());
    EXPECT_EQ((std::vector<std::string>{"http://hall/register", "http://hall/profile?name=a+b%40c&from=%s"}),
              opener_.opened);
    room_->OnControlClick(room_->GetWidget<CGuiControl>("ID_BACK").get());
    // Back on the room sets RESULT_BACK as its result.
    EXPECT_EQ(CTrophyRoomDialog::RESULT_BACK, room_->GetResult());
}

TEST_F(TrophyRoom, WithoutSubmissionThereIsNoSubmitFlow)
{
    // Set before Build, so the room makes no login, success or error dialogs at all.
    engine_values->Find("send_trophies")->SetValue(core::param(0));
    Build(Layout(HttpPeer::ClosedPort()));
    EXPECT_FALSE(room_->IsSendingOn());
    EXPECT_FALSE(room_->GetLoginDialog(true) || room_->GetLoginDialog(false) || room_->GetSuccessDialog() ||
                 room_->GetErrorDialog());
    Own({"A"});
    OpenRoom();
    // The buttons show the page without submit, and no glare is pending.
    EXPECT_EQ("NOT_SEND_TROPHIES", room_->GetWidget<CGuiPageControl>("ID_BUTTONS")->GetActivePage()->GetId());
    EXPECT_FALSE(room_->IsGlarePending());
    // A few frames with submission off, to check they run without failures.
    Steps(3);
}

} // namespace
} // namespace velmo::test
