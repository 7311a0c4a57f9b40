/*
 * Runs the trophy room. It shows the trophies the player owns, one beam per earned trophy, a sun
 * once all are earned, and a picture and label pair per status, indexed by epoch. Controls are
 * built from the layout on every opening and released after every closing. The fade in ends in
 * ShowNewTrophies, which animates what was earned since the room last looked, and the end of the
 * fade out cuts those animations short. The shown state goes to and from the saved game, a
 * trophies reset event recomputes it from the user record, and with sending enabled a login dialog
 * submits trophies through a sender whose result is polled each frame.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/trophy_room_dialog.h"

#include "controls/gui_beam.h"
#include "controls/gui_trophy.h"
#include "controls/info_dialog.h"
#include "controls/screen_fader.h"
#include "controls/transparency_effect.h"
#include "core/assert.h"
#include "core/handles.h"
#include "game_values.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "net/request_encoding.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "os/services.h"
#include "scenes/common/trophy_room_rules.h"
#include "scenes/shop/epochs_depot.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <type_traits>

namespace {

constexpr int fader_order = 100;
constexpr int fader_speed = 250;
// The room goes to black on its way out in a fifth of a second: a player
// who has read it and clicked Back clicks on the screen behind it at once,
// and the room holds every click while it fades.
constexpr int closing_fader_speed = 1275;
// The alpha the dimmer fades to behind the login dialogs during a submission; CloseLoginDialog
// takes it back to 0.
constexpr int dimmed_alpha = 135;
// The seconds each old status takes to fade out and each new one to fade in.
constexpr float status_fade_seconds = 2.0f;

const char* const buttons_id = "ID_BUTTONS";
const char* const send_page = "SEND_TROPHIES";
const char* const no_send_page = "NOT_SEND_TROPHIES";
const char* const status_emitter_id = "STATUS_EMITTER";

// The room's dialogs report to themselves.
template <class Dialog>
std::shared_ptr<Dialog> MakeDialog(const velmo::CXmlNode& dialogs, const char* element)
{
    const velmo::CXmlNode node = dialogs.SelectNode(element);
    // Chooses at compile time between the two-argument constructor with a null receiver and a
    // constructor that takes the node alone.
    if constexpr (std::is_constructible_v<Dialog, const velmo::CXmlNode&, velmo::IGuiEventReceiver*>)
        return std::make_shared<Dialog>(node, nullptr);
    else
        return std::make_shared<Dialog>(node);
}

void QueueSample(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(alias);
}

void OpenAddress(const std::string& address)
{
    if (velmo::os_run.is_available())
        velmo::os_run->OpenUrl(address);
}

std::uint64_t CurrentEpoch()
{
    // Each of these helpers gives zero, false or an empty string when there is no user record.
    return user_record.exists() ? user_record->_i_epoch : 0;
}

bool PlayerOwns(const std::string& trophy)
{
    return user_record.exists() && user_record->HasTrophy(trophy);
}

std::string SavedLogin()
{
    return user_record.exists() ? user_record->_trophies_send_login : std::string();
}

std::string SavedDigest()
{
    return user_record.exists() ? user_record->_trophies_send_password : std::string();
}

// A picture or a label's text fading over the status change's time.
template <class Target>
void Fade(Target& target, float from, float to)
{
    target.AttachEffect(CTransparencyEffect::OneShot(status_fade_seconds, from, to));
}

} // namespace

CTrophyRoomDialog::CTrophyRoomDialog(const velmo::CXmlNode& room, const velmo::CXmlNode& dialogs,
                                     net::TrophySender::WorkerStarter start_worker)
    : CGuiDialogEx(room, nullptr, CLOSED, false)
    , AObserver(trophies_reset_event)
    , sender_(std::move(start_worker))
{
    sound_ = room.GetString("sound", "");
    // The room's fader is drawn at order 100 and starts black; the dimmer below starts clear, at
    // order 0.
    fader_ = std::make_shared<CScreenFader>(fader_order, 255, fader_speed);
    hint_ = MakeDialog<CInfoDialog>(dialogs, "TrophyHintDialog");
    dimmer_ = std::make_shared<CScreenFader>(0, 0, fader_speed);

    ReadSettings(room.SelectNode("Settings"));
    const velmo::CXmlNodeList controls = room.SelectNodes("Control");
    for (unsigned i = 0; controls.IsValid() && i < controls.GetCount(); ++i) {
        const velmo::CXmlNode control = controls.GetNode(i);
        // Only TROPHY controls join the state map, and each starts as not shown until LoadRoom or
        // a reset says otherwise.
        if (control.GetString("type", "") == "TROPHY") {
            trophy_states_[control.GetString("id", "")] = false;
            ++trophy_count_;
        }
    }

    // Both the values service and the game value are needed. Otherwise the submission dialogs are
    // never built, and every use of them below is guarded by send_trophies_.
    send_trophies_ =
        velmo::engine_values.is_available() && GetGameValueBool(*velmo::engine_values, "send_trophies", false);
    if (send_trophies_) {
        // The two login dialogs get error_texts_ by pointer; that map is a member of this room.
        login_with_register_ = std::make_shared<CTrophiesSubmitDialog>(dialogs.SelectNode("TrophySubmitDialog"),
                                                                       &error_texts_);
        login_without_register_ = std::make_shared<CTrophiesSubmitDialog>(
            dialogs.SelectNode("TrophySubmitNoRegisterDialog"), &error_texts_);
        success_ = MakeDialog<CSubmitSuccededDialog>(dialogs, "SubmitSucceededDialog");
        error_ = MakeDialog<CMessageDialog>(dialogs, "SubmitErrorDialog");
        // The register variant is the default until Submit chooses by the saved login.
        login_ = login_with_register_;
    }
    glare_timer_.stop();
    // The room registers with the saved game. The destructor clears the slot only if it still
    // points here, so a newer room's registration is left alone.
    GetSavedGame().SetTrophyRoom(this);
}

CTrophyRoomDialog::~CTrophyRoomDialog()
{
    if (GetSavedGame().GetTrophyRoom() == this)
        GetSavedGame().SetTrophyRoom(nullptr);
}

std::shared_ptr<CTrophyRoomDialog> CTrophyRoomDialog::Load()
{
    // Like a shared dialog whose element the holder's layout lacks, a room
    // without its layout is not built, with a warning.
    velmo::CXmlFile layout;
    // With no file system or no file, the layout stays unopened, its "Dialogs" selection is
    // invalid, and the warning below is logged.
    if (velmo::kernel_file_system.is_available() && velmo::kernel_file_system->IsFileExist(layout_file))
        layout.Open(layout_file);
    const velmo::CXmlNode dialogs = layout.SelectNode("Dialogs");
    const velmo::CXmlNode room = dialogs.SelectNode("TrophyRoomDialog");
    if (!room.IsValid()) {
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Warning("CTrophyRoomDialog: %s has no element \"TrophyRoomDialog\".", layout_file);
        return {};
    }
    return std::make_shared<CTrophyRoomDialog>(room, dialogs);
}

void CTrophyRoomDialog::BuildControls()
{
    if (!LoadControls())
        return;
    // The room's own faders and dialogs lie over the layout's controls, in
    // this order.
    for (velmo::AWidget* widget : std::initializer_list<velmo::AWidget*>{
             fader_.get(), hint_.get(), dimmer_.get(), login_with_register_.get(), login_without_register_.get(),
             success_.get(), error_.get()})
        if (widget != nullptr)
            widget->AttachToContainer(this);
    // The status emitter waits for a status change. The buttons page shown depends on whether
    // submission is enabled.
    GetWidget<velmo::CGuiEmitter>(status_emitter_id)->Stop();
    GetWidget<velmo::CGuiPageControl>(buttons_id)->SetActivePage(send_trophies_ ? send_page : no_send_page);
    // What the room has shown so far; nothing earned (not the layout's
    // beams and sun as they stand) until a profile's record arrives.
    RefreshTrophies();
}

void CTrophyRoomDialog::DropControls()
{
    // References to the layout's widgets are dropped before the controls are released, so none of
    // them is held past the release.
    appearing_beams_.clear();
    old_status_picture_.reset();
    old_status_label_.reset();
    ReleaseControls();
}

void CTrophyRoomDialog::ReadSettings(const velmo::CXmlNode& settings)
{
    status_change_sound_ = settings.GetString("status_change_sound", "");
    trophy_acquire_sound_ = settings.GetString("trophy_acquire_sound", "");
    remember_by_default_ = settings.GetBool("remember_login_pass_by_default", false);
    // Seconds become milliseconds and negatives become 0: 2.5 gives 2500, and -1 gives 0.
    glare_period_ =
        static_cast<std::uint64_t>(std::max(0.0f, settings.GetFloat("glare_submit_button_period", 0.0f)) * 1000.0f);
    login_limit_ = static_cast<std::uint64_t>(std::max(0, settings.GetInt("max_send_login_count", 0)));

    const velmo::CXmlNode urls = settings.SelectNode("Urls");
    register_url_ = urls.GetString("register_url", "");
    server_.host = urls.GetString("trophy_server_url", "");
    // The port is clamped into an unsigned short's range: 70000 gives 65535, and -5 gives 0.
    server_.port = static_cast<unsigned short>(std::clamp(urls.GetInt("trophy_server_port", 0), 0, 65535));
    server_.path = urls.GetString("trophy_server_path", "");
    // A missing timeout uses default_timeout, and a negative one becomes 0.
    timeout_ = std::max(0.0f, urls.GetFloat("trophy_server_timeout", default_timeout));
    profile_url_ = urls.GetString("profile_url", "");
    server_.table = net::ParseRequestTable(urls.GetString("request_table", ""));
    if (server_.table.empty() && velmo::kernel_log.is_available())
        velmo::kernel_log->Warning("CTrophyRoomDialog: \"request_table\" is not 192 hexadecimal digits; "
                                   "no submission can be encoded.");

    const velmo::CXmlNodeList codes = settings.SelectNodes("ErrorStrings/Code");
    for (unsigned i = 0; codes.IsValid() && i < codes.GetCount(); ++i) {
        const velmo::CXmlNode code = codes.GetNode(i);
        // The texts are keyed by code id; a repeated id keeps the last entry.
        error_texts_[code.GetString("id", "")] = {code.GetString("string", ""),
                                                 code.GetString("description_string", "")};
    }
    const velmo::CXmlNode hover = settings.SelectNode("HoverAppear");
    // These are static members of CGuiTrophy, so the last room to read its settings sets them for
    // every trophy.
    CGuiTrophy::HoverEnterTime = hover.GetFloat("enter_time", 0.0f);
    CGuiTrophy::HoverLeaveTime = hover.GetFloat("leave_time", 0.0f);
}

template <class T>
std::shared_ptr<T> CTrophyRoomDialog::Numbered(const char* format, std::uint64_t index)
{
    char id[64];
    // The index is capped at 999999 before the int cast, which keeps the text short. For example,
    // "BEAM_%02d" with 3 gives "BEAM_03" and with 12 gives "BEAM_12". A missing widget, or one of
    // another type, gives null.
    std::snprintf(id, sizeof id, format, static_cast<int>(std::min<std::uint64_t>(index, 999999)));
    return std::dynamic_pointer_cast<T>(FindWidget(id));
}

std::uint64_t CTrophyRoomDialog::StatusPairs()
{
    // One pair per epoch and one for the finished city; the layout's own
    // pairs count too, so none is left standing while the epochs' rules are
    // not loaded.
    std::uint64_t pairs = (epochs_depot.exists() ? epochs_depot->GetEpochCount() : 0) + 1;
    while (Numbered<velmo::AWidget>("STATUS_I_%02d", pairs) || Numbered<velmo::AWidget>("STATUS_L_%02d", pairs))
        ++pairs;
    return pairs;
}

void CTrophyRoomDialog::RefreshTrophies()
{
    std::uint64_t entries = 0;
    earned_count_ = 0;
    // The map is ordered by id, so trophies are visited in id order. Beams are lit by count, not
    // by which trophy was earned.
    for (const auto& [id, shown] : trophy_states_) {
        if (const auto trophy = std::dynamic_pointer_cast<CGuiTrophy>(FindWidget(id)))
            shown ? trophy->SetTrophyEnabled(true) : trophy->SetTrophyDisabled();
        ++entries;
        earned_count_ += shown ? 1 : 0;
    }
    for (std::uint64_t k = 0; k < entries; ++k)
        if (const auto beam = Numbered<CGuiBeam>("BEAM_%02d", k))
            beam->Show(k < earned_count_, false);
    if (const auto sun = std::dynamic_pointer_cast<CGuiBeam>(FindWidget("SUN")))
        sun->Show(trophy_count_ == earned_count_, false);
    const std::uint64_t pairs = StatusPairs();
    for (std::uint64_t k = 0; k < pairs; ++k) {
        // Only the pair whose number equals status_ stays open; a negative status_ opens none.
        const bool current = static_cast<std::int64_t>(k) == status_;
        if (const auto picture = Numbered<velmo::AWidget>("STATUS_I_%02d", k))
            picture->SetOpened(current);
        if (const auto label = Numbered<velmo::AWidget>("STATUS_L_%02d", k))
            label->SetOpened(current);
    }
}

void CTrophyRoomDialog::UpdateProfileButton()
{
    if (!IsLoaded())
        return;
    const auto buttons = GetWidget<velmo::CGuiPageControl>(buttons_id);
    // A missing send page is reported as a crash, and the button is left as it is.
    const long index = buttons->GetPageIndex(send_page);
    if (index < 0) {
        VELMO_REPORT(crash, std::string("page \"") + send_page + "\" of \"" + buttons_id + "\" in " + GetFileName());
        return;
    }
    if (const auto profile = buttons->GetPage(static_cast<unsigned long>(index))->FindWidget("ID_VIEW_PROFILE"))
        profile->SetEnabled(!SavedLogin().empty());
}

void CTrophyRoomDialog::OpenProfilePage(bool typed_login)
{
    // From the success dialog, the login typed in the login dialog is used; from the room's own
    // button, the saved one is.
    const std::string login = typed_login && login_ ? login_->GetLogin() : SavedLogin();
    OpenAddress(trophy_room::ProfileAddress(profile_url_, login));
}

void CTrophyRoomDialog::SaveRoom(SavedTrophyRoomState& state)
{
    state.trophies_state = trophy_states_;
    // A negative status is saved as 0.
    state.status = static_cast<std::uint64_t>(std::max<std::int64_t>(0, status_));
    state.sent_logins = sent_logins_;
    state.glare_submit_button = glare_pending_;
}

void CTrophyRoomDialog::LoadRoom(SavedTrophyRoomState&& state)
{
    // The room's trophies are the layout's: one the record lacks starts as
    // not shown, one the layout lacks is dropped (it would count as earned).
    for (auto& [id, shown] : trophy_states_) {
        const auto saved = state.trophies_state.find(id);
        shown = saved != state.trophies_state.end() && saved->second;
    }
    // Saved values beyond INT64_MAX are capped, so the signed status stays non-negative.
    status_ = static_cast<std::int64_t>(std::min<std::uint64_t>(state.status, INT64_MAX));
    sent_logins_ = std::move(state.sent_logins);
    glare_pending_ = state.glare_submit_button;
    // Everything is shown as it stands, without animation; trophies the record owns but this state
    // lacks are animated by ShowNewTrophies on the next opening.
    RefreshTrophies();
}

void CTrophyRoomDialog::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    if (event != trophies_reset_event)
        return;
    // A reset takes ownership and status straight from the user record, so the next
    // ShowNewTrophies finds nothing new to animate.
    for (auto& [id, shown] : trophy_states_)
        shown = PlayerOwns(id);
    status_ = static_cast<std::int64_t>(CurrentEpoch());
    RefreshTrophies();
}

std::shared_ptr<velmo::CGuiEmitter> CTrophyRoomDialog::GlareEmitter()
{
    // The emitter belongs to the active buttons page, which BuildControls sets to SEND_TROPHIES
    // whenever submission is enabled.
    return GetWidget<velmo::CGuiPageControl>(buttons_id)->GetActivePage()->GetWidget<velmo::CGuiEmitter>(
        "ID_GLARE_SUBMIT");
}

void CTrophyRoomDialog::PlayGlare()
{
    GlareEmitter()->Play(false);
    // The timer restarts, so DoUpdateAfterWidgets plays the glare again once glare_period_ has
    // passed.
    glare_timer_.restart();
}

bool CTrophyRoomDialog::DoOpening()
{
    BuildControls();
    // The speed is set back here because DoClosing raised it for the way out.
    fader_->SetSpeed(fader_speed);
    fader_->FadeIn(255, 0);
    if (!sound_.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(sound_);
    if (send_trophies_) {
        UpdateProfileButton();
        // No glare plays during the fade in; ShowNewTrophies starts it when the fade ends, if
        // there is cause.
        GlareEmitter()->Stop();
        glare_timer_.stop();
    }
    return true;
}

bool CTrophyRoomDialog::DoClosing()
{
    fader_->SetSpeed(closing_fader_speed);
    fader_->FadeOut(0, 255);
    return true;
}

void CTrophyRoomDialog::DoOpen()
{
    // An immediate opening builds the controls too, but runs no fade and no ShowNewTrophies.
    BuildControls();
}

void CTrophyRoomDialog::DoClose()
{
    // Closed at once; an animated closing ends in DoUpdate.
    if (GetOpenState() == CLOSED)
        DropControls();
}

void CTrophyRoomDialog::DoLoseLock()
{
    hint_->Hide();
}

bool CTrophyRoomDialog::DoUpdate(float)
{
    // The frames of an opening or a closing wait for the fader.
    if (GetOpenState() == OPENING || GetOpenState() == CLOSING) {
        // While the fader is still going, nothing else is updated this frame.
        if (fader_->IsFading())
            return true;
        if (GetOpenState() == OPENING) {
            FinishOpening();
            ShowNewTrophies();
        } else {
            FinishClosing();
            // Running animations are cut short before the controls are released.
            CutAnimationsShort();
            DropControls();
            // Nothing of the room is left to update until it opens again.
            return false;
        }
    }
    // Once every beam that was appearing has finished, the list is emptied and, if every trophy is
    // earned, the sun appears with its animation.
    if (!appearing_beams_.empty() &&
        std::none_of(appearing_beams_.begin(), appearing_beams_.end(),
                     [](const std::shared_ptr<CGuiBeam>& beam) { return beam->IsAppearing(); })) {
        appearing_beams_.clear();
        if (trophy_count_ == earned_count_)
            if (const auto sun = std::dynamic_pointer_cast<CGuiBeam>(FindWidget("SUN")))
                sun->Show(true, true);
    }
    // The old status pair, fading out since ShowNewStatus, is closed once its effects have ended.
    if (old_status_picture_ && !old_status_picture_->IsAnyPlaying()) {
        old_status_picture_->Close();
        old_status_picture_.reset();
    }
    if (old_status_label_ && !old_status_label_->GetLabel().IsAnyPlaying()) {
        old_status_label_->Close();
        old_status_label_.reset();
    }
    return true;
}

void CTrophyRoomDialog::ShowNewTrophies()
{
    std::uint64_t previously = 0;
    std::uint64_t newly = 0;
    // Trophies already shown count as before, and those the record now owns become shown and count
    // as new. For example, 3 shown and 2 newly owned give earned_count_ 5 and animate beams 3 and
    // 4.
    for (auto& [id, shown] : trophy_states_) {
        if (shown) {
            ++previously;
        } else if (PlayerOwns(id)) {
            GetWidget<CGuiTrophy>(id)->SetTrophyEnabled(false);
            shown = true;
            ++newly;
        }
    }
    earned_count_ = previously + newly;
    if (newly > 0)
        QueueSample(trophy_acquire_sound_);
    // Once set, the glare comes back on every opening until a send succeeds and TakeSendResult
    // clears it.
    if (send_trophies_ && (newly > 0 || glare_pending_)) {
        PlayGlare();
        glare_pending_ = true;
    }
    appearing_beams_.clear();
    for (std::uint64_t k = previously; k < earned_count_; ++k)
        if (const auto beam = Numbered<CGuiBeam>("BEAM_%02d", k)) {
            beam->Show(true, true);
            appearing_beams_.push_back(beam);
        }
    const auto epoch = static_cast<std::int64_t>(CurrentEpoch());
    // status_ changes only here, on a reset or on loading, so each change of status is animated
    // once.
    if (epoch != status_)
        ShowNewStatus(epoch);
}

void CTrophyRoomDialog::ShowNewStatus(std::int64_t epoch)
{
    QueueSample(status_change_sound_);
    GetWidget<velmo::CGuiEmitter>(status_emitter_id)->Play(false);
    // The outgoing pair is kept in members so that DoUpdate can close it when its fade ends.
    old_status_picture_ = Numbered<velmo::CGuiImage>("STATUS_I_%02d", static_cast<std::uint64_t>(status_));
    old_status_label_ = Numbered<velmo::CGuiLabel>("STATUS_L_%02d", static_cast<std::uint64_t>(status_));
    // The old pair fades from 0 to 1 and the new pair from 1 to 0, each over status_fade_seconds.
    if (old_status_picture_)
        Fade(*old_status_picture_, 0.0f, 1.0f);
    if (old_status_label_)
        Fade(old_status_label_->GetLabel(), 0.0f, 1.0f);
    status_ = epoch;
    if (const auto picture = Numbered<velmo::CGuiImage>("STATUS_I_%02d", static_cast<std::uint64_t>(status_))) {
        picture->Open();
        Fade(*picture, 1.0f, 0.0f);
    }
    if (const auto label = Numbered<velmo::CGuiLabel>("STATUS_L_%02d", static_cast<std::uint64_t>(status_))) {
        label->Open();
        Fade(label->GetLabel(), 1.0f, 0.0f);
    }
}

void CTrophyRoomDialog::CutAnimationsShort()
{
    // Shown trophies jump to their final state, and appearing beams stop.
    for (const auto& [id, shown] : trophy_states_)
        if (shown)
            GetWidget<CGuiTrophy>(id)->FinishAppearing();
    for (const auto& beam : appearing_beams_)
        beam->StopAppearing();
    appearing_beams_.clear();
    const std::uint64_t epoch = CurrentEpoch();
    // For every status number below the current epoch, the effects are removed, and every pair
    // except status_ is closed.
    for (std::uint64_t k = 0; k < epoch; ++k) {
        const bool keep = static_cast<std::int64_t>(k) == status_;
        if (const auto picture = Numbered<velmo::CGuiImage>("STATUS_I_%02d", k)) {
            if (picture->GetSprite())
                picture->GetSprite()->DetachAllEffects(false);
            if (!keep)
                picture->Close();
        }
        if (const auto label = Numbered<velmo::CGuiLabel>("STATUS_L_%02d", k)) {
            label->GetLabel().DetachAllEffects(false);
            if (!keep)
                label->Close();
        }
    }
}

void CTrophyRoomDialog::OnControlMouseHold(velmo::CGuiControl* control)
{
    const auto* trophy = dynamic_cast<CGuiTrophy*>(control);
    if (trophy == nullptr)
        return;
    const velmo::core::vector2f offset = trophy->GetHintOffset();
    // The hint page is chosen by the trophy's id and placed at the trophy's top-left plus its hint
    // offset. The last argument is 1 for an earned trophy and 0 otherwise.
    hint_->ShowPageAt(trophy->GetId(), velmo::core::point2f(trophy->GetLeft() + offset.x, trophy->GetTop() + offset.y),
                      trophy->IsTrophyEnabled() ? 1 : 0);
}

void CTrophyRoomDialog::OnControlMouseLeave(velmo::CGuiControl*)
{
    hint_->Hide();
}

void CTrophyRoomDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_BACK")
        SetResult(RESULT_BACK);
    else if (id == "ID_VIEW_PROFILE")
        OpenProfilePage(false);
    else if (id == "ID_SUBMIT" && send_trophies_)
        Submit();
}

void CTrophyRoomDialog::Submit()
{
    dimmer_->FadeTo(dimmed_alpha);
    const std::string login = SavedLogin();
    // A player with a saved login gets the dialog without registration.
    login_ = login.empty() ? login_with_register_ : login_without_register_;
    // When the sender's State() is 1, the dialog reopens in the sending state with the values it
    // already holds, and nothing is refilled from the record.
    if (sender_.State() == 1) {
        login_->SetSendState(CTrophiesSubmitDialog::SEND_SENDING, "");
        const std::string typed = login_->GetLogin();
        const std::string password = login_->GetPassword();
        login_->OpenWith(typed, password, login_->IsRemembered());
        return;
    }
    login_->SetSendState(CTrophiesSubmitDialog::SEND_NORMAL, "");
    const std::string digest = SavedDigest();
    // Otherwise the saved login and digest fill the dialog, and remember is ticked by the setting
    // or when both are saved.
    login_->OpenWith(login, digest, remember_by_default_ || (!login.empty() && !digest.empty()));
}

void CTrophyRoomDialog::SendTyped()
{
    const std::string login = login_->GetLogin();
    // A login that the trophy_room rules refuse shows the too_many_logins error, and nothing is
    // sent.
    if (trophy_room::IsLoginRefused(sent_logins_, login_limit_, login)) {
        login_->SetSendState(CTrophiesSubmitDialog::SEND_ERROR, trophy_room::too_many_logins);
        return;
    }
    // The digest is kept in sent_digest_ for RecordSuccess once the reply arrives.
    sent_digest_ = trophy_room::PasswordDigest(login_->GetPassword(), SavedDigest());
    const CUser::Trophies none;
    // Without a user record, an empty trophy set is sent.
    const CUser::Trophies& trophies = user_record.exists() ? user_record->_trophies : none;
    std::string game_id;
    std::string version;
    if (velmo::engine_values.is_available()) {
        game_id = GetGameValueString(*velmo::engine_values, "game_id", "");
        version = GetGameValueString(*velmo::engine_values, "game_version", "");
    }
    sender_.Send(trophy_room::BuildSubmission(trophies, login, sent_digest_, game_id, version), server_, nullptr,
                 timeout_);
    login_->SetSendState(CTrophiesSubmitDialog::SEND_SENDING, "");
}

void CTrophyRoomDialog::CloseLoginDialog()
{
    login_->Close();
    dimmer_->FadeTo(0);
}

void CTrophyRoomDialog::TakeSendResult()
{
    // Only State() 2 carries a result; in any other state everything waits for a later frame.
    if (sender_.State() != 2)
        return;
    const int result = sender_.Result();
    // The result is taken before it is acted on, so it is handled once.
    sender_.TakeResult();
    // If the login dialog was closed meanwhile, no error or success window opens, but the send
    // state is still updated.
    const bool shown = login_->GetOpenState() != CLOSED;
    if (result != static_cast<int>(net::TrophySendResult::Success)) {
        if (shown) {
            ShowTrophyError(*error_, error_texts_, net::TrophySendResultName(result));
            error_->Open();
        }
        login_->SetSendState(CTrophiesSubmitDialog::SEND_NORMAL, "");
        return;
    }
    if (shown)
        success_->Open();
    // A success stops the glare for good and stores in the user record what RecordSuccess chose to
    // remember.
    glare_timer_.stop();
    glare_pending_ = false;
    std::string saved_login;
    std::string saved_digest;
    trophy_room::RecordSuccess(login_->GetLogin(), sent_digest_, login_->IsRemembered(), sent_logins_, saved_login,
                               saved_digest);
    if (user_record.exists()) {
        user_record->_trophies_send_login = saved_login;
        user_record->_trophies_send_password = saved_digest;
    }
    UpdateProfileButton();
}

void CTrophyRoomDialog::ActOnDialogResults()
{
    // The error dialog's result is read and cleared only while the dialog is open; any result
    // other than back leaves it open.
    if (error_->GetOpenState() != CLOSED) {
        const int result = error_->GetResult();
        error_->ClearResult();
        if (result == CMessageDialog::RESULT_BACK)
            error_->Close();
    }
    // A zero result means nothing was clicked.
    if (const int result = success_->GetResult()) {
        success_->ClearResult();
        if (result == CSubmitSuccededDialog::RESULT_VIEW_PROFILE) {
            OpenProfilePage(true);
        } else if (result == CSubmitSuccededDialog::RESULT_BACK) {
            success_->Close();
            CloseLoginDialog();
        }
    }
    if (const int result = login_->GetResult()) {
        login_->ClearResult();
        if (result == CTrophiesSubmitDialog::RESULT_BACK)
            CloseLoginDialog();
        else if (result == CTrophiesSubmitDialog::RESULT_SEND)
            SendTyped();
        else if (result == CTrophiesSubmitDialog::RESULT_REGISTER)
            OpenAddress(register_url_);
    }
}

bool CTrophyRoomDialog::DoUpdateAfterWidgets(float dt)
{
    if (send_trophies_) {
        // Only with sending enabled do the sender's dialogs exist, so this whole block is skipped
        // otherwise.
        TakeSendResult();
        // While the timer runs, the glare repeats each time glare_period_ has passed since it last
        // played.
        if (glare_timer_.is_running() && glare_timer_.time() >= static_cast<std::int64_t>(glare_period_))
            PlayGlare();
        ActOnDialogResults();
    }
    // The base update runs after the room's own work.
    return CGuiDialogEx::DoUpdateAfterWidgets(dt);
}
