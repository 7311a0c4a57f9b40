#include "scenes/menu/menu_scene.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "game_values.h"
#include "gui/gui_page_control.h"
#include "gui/picture.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "scenes/city/common_city.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/more_games_dialog.h"
#include "scenes/menu/extras_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "scenes/shop/epochs_depot.h"
#include "systems/cursor.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

namespace {

using velmo::AWidget;

constexpr int developer_keys_event = 1;
constexpr int hint_event = 100;

// The developer keys, by the engine's key codes.
constexpr int key_f3 = 61;
constexpr int key_f4 = 62;
constexpr int key_f9 = 67;
constexpr int key_9 = 10;

const char* const epochs_file = "Settings/Scenes/Shop/epochs.xml";

constexpr int dim_alpha = 135;
constexpr int black = 255;

// Results of the shared dialogs the menu polls.
constexpr int trophy_room_back = 1;
constexpr int more_games_back = 1;
constexpr int hint_ok = 2;

bool Opening(const AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == AWidget::OPENING;
}

bool Closing(const AWidget* widget)
{
    return widget != nullptr && widget->GetOpenState() == AWidget::CLOSING;
}

// Reads a dialog's result and clears it.
template <class Dialog>
int TakeResult(Dialog* dialog)
{
    if (dialog == nullptr)
        return 0;
    const int result = dialog->GetResult();
    dialog->ClearResult();
    return result;
}

CUser* Player()
{
    return user_record.exists() ? user_record.get() : nullptr;
}

std::string CurrentProfile()
{
    return user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
}

void SetGameMode(int mode)
{
    if (CUser* user = Player())
        user->SetGameMode(mode, 0);
}

int CurrentGameMode()
{
    const CUser* user = Player();
    return user != nullptr ? user->_game_mode : GAME_MODE_NONE;
}

// A name the player confirmed: never empty and never only blanks.
bool IsUsableName(const std::string& name)
{
    return name.find_first_not_of(' ') != std::string::npos;
}

// The dialog of the element `name` under `dialogs`, attached to the scene.
template <class T, class... Args>
std::shared_ptr<T> Make(const velmo::CXmlNode& dialogs, const char* name, velmo::AScene* scene, Args&... args)
{
    auto dialog = std::make_shared<T>(dialogs.SelectNode(name), args...);
    dialog->AttachToContainer(scene);
    return dialog;
}

} // namespace

CMenuScene::CMenuScene(std::shared_ptr<CCommonDialogs> dialogs, std::shared_ptr<CCommonCity> city,
                       IOptionsHost& options_host)
    : AScene("Menu"),
      AObserver(developer_keys_event, hint_event),
      flow_(this, running_state),
      options_host_(options_host),
      common_dialogs_(std::move(dialogs)),
      city_(std::move(city))
{
    if (velmo::kernel_graphics.is_available())
        SetSize(static_cast<float>(velmo::kernel_graphics->GetWorldWidth()),
                static_cast<float>(velmo::kernel_graphics->GetWorldHeight()));
}

CMenuScene::~CMenuScene()
{
    Unload();
    if (cursor_hidden_)
        ShowCursor();
}

void CMenuScene::TakeMusicChannel(velmo::core::dynamic_interface<velmo::IChannel> channel)
{
    music_channel_ = std::move(channel);
}

bool CMenuScene::DoLoad()
{
    RemoveAllWidgets();
    const velmo::CXmlFile file(layout_file, false);
    const velmo::CXmlNode root = file.SelectNode(GetId());
    sound_theme_.Load(root.SelectNode("SoundTheme"));

    // The adventure's way in needs the epochs catalogue, which the shop
    // makes when the menu has not.
    if (!epochs_depot.exists())
        CreateEpochsDepot(epochs_file);

    // Without the city view the menu keeps the city's skyline of its own.
    backdrop_.reset();
    if (!city_) {
        backdrop_ = std::make_shared<velmo::CPicture>(root.SelectNode("CityBackdrop"), nullptr);
        backdrop_->AttachToContainer(this);
    }

    const velmo::CXmlNode dialogs = root.SelectNode("Dialogs");
    link_panel_ = Make<CPRManMenuPanel>(dialogs, "PRManMenuPanel", this);
    top_panel_ = Make<CTopMenuPanel>(dialogs, "TopMenuPanel", this);
    bottom_panel_ = Make<CBottomMenuPanel>(dialogs, "BottomMenuPanel", this);

    const bool extras = velmo::engine_values.is_available() &&
                        GetGameValueBool(*velmo::engine_values, "extras", false);
    if (!extras) {
        if (auto box = std::dynamic_pointer_cast<velmo::CGuiPageControl>(top_panel_->FindWidget("ID_EXTRAS_BOX"))) {
            if (const auto& page = box->GetActivePage())
                page->CloseImmediately();
            box->CloseImmediately();
        }
    }

    dim_ = std::make_shared<CScreenFader>(1, 0, 150);
    dim_->AttachToContainer(this);

    options_ = Make<COptionsDialog>(dialogs, "OptionsDialog", this, options_host_);
    restart_fail_ = Make<CAdventureRestartDialog>(dialogs, "AdventureRestartFailDialog", this);
    restart_complete_ = Make<CAdventureRestartDialog>(dialogs, "AdventureRestartCompleteDialog", this);
    exit_ = Make<CExitDialog>(dialogs, "ExitDialog", this);
    user_select_ = Make<CUserSelectDialog>(dialogs, "UserSelectDialog", this);
    add_user_ = Make<CAddUserDialog>(dialogs, "AddUserDialog", this);
    new_user_ = Make<CAddUserDialog>(dialogs, "NewUserDialog", this);
    user_exists_ = Make<CUserExistsDialog>(dialogs, "UserExistsDialog", this);
    delete_user_ = Make<CDeleteUserDialog>(dialogs, "DeleteUserDialog", this);

    trans_ = std::make_shared<CScreenFader>(100, black, 250);
    trans_->AttachToContainer(this);
    trans_->SetAlpha(0);

    SetGameMode(GAME_MODE_NONE);
    if (!flow_.IsRunning())
        flow_.state = STATE_MAIN;
    keep_music_ = true;
    return true;
}

void CMenuScene::DoPreRun()
{
    if (common_dialogs_)
        common_dialogs_->SetScene(this);
    if (city_)
        city_->SetScene(this);
    HideCityNow();
    for (AWidget* panel : {static_cast<AWidget*>(top_panel_.get()), static_cast<AWidget*>(bottom_panel_.get()),
                           static_cast<AWidget*>(link_panel_.get())})
        panel->CloseImmediately();
    if (common_dialogs_ && common_dialogs_->GetEpochSelector())
        common_dialogs_->GetEpochSelector()->CloseImmediately();
    dim_->SetAlpha(0);
    UpdateLeaveButtons();

    int entry = GetEntryCode();
    if (entry == ENTRY_FROM_GAME && CurrentGameMode() == GAME_MODE_NONE)
        entry = ENTRY_START;
    if (CurrentGameMode() == GAME_MODE_EXTRAS)
        entry = ENTRY_FROM_GAME;
    SetEntryCode(entry);

    switch (entry) {
    case 0:
    case ENTRY_START:
        SetGameMode(GAME_MODE_NONE);
        ShowCityNow();
        flow_.StartFlow(&CMenuScene::EnterFlow, STATE_MAIN);
        break;
    case ENTRY_FROM_GAME:
        ShowCityNow();
        if (CurrentGameMode() == GAME_MODE_EXTRAS) {
            // A game started from the extras menu comes back to it; the
            // dialogs are made again when this run has none yet.
            LoadExtrasDialogs();
            extras_->OpenImmediately();
            flow_.StartFlow(&CMenuScene::ReturnToExtrasFlow, STATE_EXTRAS);
        } else {
            // Adventure, and the tourney and blitz menus this menu does not
            // have, come back to the main menu.
            SetGameMode(GAME_MODE_NONE);
            flow_.StartFlow(&CMenuScene::EnterFlow, STATE_MAIN);
        }
        break;
    case ENTRY_FROM_CITY:
        ShowCityNow();
        trans_->SetAlpha(0);
        flow_.StartFlow(&CMenuScene::ReturnFromCityFlow, STATE_MAIN);
        break;
    case ENTRY_FROM_BEST_CITY:
        ShowCityNow();
        trans_->FadeIn(black, 0);
        flow_.StartFlow(&CMenuScene::ReturnFromCityFlow, STATE_MAIN);
        break;
    default:
        break;
    }

    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(false);
    keep_music_ = false;
}

void CMenuScene::DoPostRun()
{
    if (keep_music_)
        return;
    // The extras menu's music stops as the menu closes it on the way out.
    sound_theme_.Stop();
    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(true);
}

bool CMenuScene::DoUpdateAfterWidgets(float)
{
    sound_theme_.Update();
    if (music_channel_ && music_channel_->GetVolume() == 0)
        music_channel_ = {};
    Dispatch();
    flow_.Run();
    return GetRunState() == RUNNING;
}

void CMenuScene::DoPressMainButton()
{
    if (flow_.IsRunning() || top_panel_->IsMouseOver() || bottom_panel_->IsMouseOver())
        return;
    if (flow_.state == STATE_MAIN && CanLeave(RESULT_CITY))
        Start(&CMenuScene::ShowCityFlow);
}

void CMenuScene::OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second)
{
    switch (event) {
    case CCommonCity::event_construction_press:
        DoPressMainButton();
        break;
    case hint_event: {
        if (second.type() == velmo::core::param::string_type && !second.text().empty() &&
            second.text() != GetId())
            return;
        hint_queue_.push_back(first.type() == velmo::core::param::int_type ? first.int_value() : 0);
        break;
    }
    case developer_keys_event: {
        if (GetRunState() != RUNNING || !velmo::kernel_keyboard.is_available())
            return;
        CUser* user = Player();
        velmo::IKeyboard& keys = *velmo::kernel_keyboard;
        if (keys.IsPressed(key_f3) || keys.IsPressed(key_f4)) {
            // The mode menus are not in this menu: the keys only unlock.
            const bool tourney = keys.IsPressed(key_f3);
            if (user == nullptr || bottom_panel_->GetOpenState() != AWidget::OPENED)
                return;
            bool& enabled = tourney ? user->_trn_is_enabled : user->_blz_is_enabled;
            bool& shown = tourney ? user->_was_menu_tourney_button_shown : user->_was_menu_blitz_button_shown;
            if (enabled)
                return;
            enabled = true;
            if (!shown) {
                tourney ? bottom_panel_->StartTourneyButtonAppear() : bottom_panel_->StartBlitzButtonAppear();
                shown = true;
            }
        } else if (keys.IsPressed(key_f9) || keys.IsPressed(key_9)) {
            if (flow_.IsRunning())
                return;
            show_intro_ = true;
            Start(&CMenuScene::AdventureFlow);
        }
        break;
    }
    default:
        break;
    }
}

// ---- Dispatch ---------------------------------------------------------

void CMenuScene::Dispatch()
{
    switch (flow_.state) {
    case STATE_MAIN:
        DispatchMain();
        break;
    case STATE_OPTIONS:
        if (TakeResult(options_.get()) == COptionsDialog::RESULT_BACK)
            Start(&CMenuScene::CloseOptionsFlow);
        break;
    case STATE_HINT:
        if (TakeResult(hint_dialog_.get()) == hint_ok)
            Start(&CMenuScene::CloseHintFlow);
        break;
    case STATE_EPOCHS: {
        const auto& selector = common_dialogs_->GetEpochSelector();
        const int result = TakeResult(selector.get());
        // Play leads nowhere while the game lacks the scene it leads to.
        if (result == CEpochSelectorDialog::RESULT_PLAY && CanLeave(AdventureResult()))
            Start(&CMenuScene::EpochPlayFlow);
        else if (result == CEpochSelectorDialog::RESULT_BACK)
            Start(&CMenuScene::EpochBackFlow);
        break;
    }
    case STATE_EXTRAS:
        DispatchExtras();
        break;
    case STATE_TROPHY_ROOM:
        if (TakeResult(common_dialogs_->GetTrophyRoom().get()) == trophy_room_back)
            Start(&CMenuScene::CloseTrophyRoomFlow);
        break;
    case STATE_MORE_GAMES:
        if (TakeResult(common_dialogs_->GetMoreGamesDialog().get()) == more_games_back)
            Start(&CMenuScene::CloseMoreGamesFlow);
        break;
    case STATE_HELP:
        if (TakeResult(common_dialogs_->GetHelpDialog().get()) == CHelpDialog::RESULT_BACK)
            Start(&CMenuScene::CloseHelpFlow);
        break;
    case STATE_FIRST_USER:
        // A name of blanks is not a name: the dialog stays.
        if (TakeResult(new_user_.get()) == CAddUserDialog::RESULT_OK && IsUsableName(new_user_->GetUserName()))
            Start(&CMenuScene::NewUserAddedFlow);
        break;
    case STATE_USER_SELECT:
        DispatchUserSelect();
        break;
    case STATE_DELETE_USER: {
        const int result = TakeResult(delete_user_.get());
        if (result == CDeleteUserDialog::RESULT_CANCEL)
            Start(&CMenuScene::CancelDeleteUserFlow);
        else if (result == CDeleteUserDialog::RESULT_OK)
            Start(&CMenuScene::DeleteUserFlow);
        break;
    }
    case STATE_ADD_USER:
        DispatchAddUser();
        break;
    case STATE_USER_EXISTS:
        if (TakeResult(user_exists_.get()) == CUserExistsDialog::RESULT_OK)
            Start(&CMenuScene::CloseUserExistsFlow);
        break;
    default:
        break;
    }
}

void CMenuScene::DispatchMain()
{
    if (!hint_queue_.empty()) {
        Start(&CMenuScene::ShowHintFlow);
        return;
    }
    switch (TakeResult(bottom_panel_.get())) {
    case CBottomMenuPanel::RESULT_PLAY:
        Start(&CMenuScene::AdventureFlow);
        break;
    case CBottomMenuPanel::RESULT_OPTIONS:
        Start(&CMenuScene::OpenOptionsFlow);
        break;
    case CBottomMenuPanel::RESULT_HELP:
        if (common_dialogs_ && common_dialogs_->GetHelpDialog())
            Start(&CMenuScene::OpenHelpFlow);
        break;
    case CBottomMenuPanel::RESULT_MORE_GAMES:
        Start(&CMenuScene::OpenMoreGamesFlow);
        break;
    case CBottomMenuPanel::RESULT_EXIT:
        Start(&CMenuScene::ExitFlow);
        break;
    default:
        // The tourney and blitz menus are not in this menu.
        break;
    }
    // The top panel's request is dropped when the bottom panel started a flow.
    switch (TakeResult(top_panel_.get())) {
    case CTopMenuPanel::RESULT_BEST_CITY:
        if (CanLeave(RESULT_BEST_CITY))
            Start(&CMenuScene::ShowBestCityFlow);
        break;
    case CTopMenuPanel::RESULT_CHANGE_USER:
        Start(&CMenuScene::OpenUserSelectFlow);
        break;
    case CTopMenuPanel::RESULT_TROPHY_ROOM:
        if (common_dialogs_ && common_dialogs_->GetTrophyRoom())
            Start(&CMenuScene::OpenTrophyRoomFlow);
        break;
    case CTopMenuPanel::RESULT_EXTRAS:
        Start(&CMenuScene::OpenExtrasFlow);
        break;
    default:
        break;
    }
}

// OK takes a selected name only; the list closes without one only while
// somebody is the current player, so the menu never stays without one.
void CMenuScene::DispatchUserSelect()
{
    switch (TakeResult(user_select_.get())) {
    case CUserSelectDialog::RESULT_NEW:
        Start(&CMenuScene::OpenAddUserFlow);
        break;
    case CUserSelectDialog::RESULT_DELETE:
        if (!user_select_->GetSelectedUser().empty())
            Start(&CMenuScene::OpenDeleteUserFlow);
        break;
    case CUserSelectDialog::RESULT_OK:
        if (!user_select_->GetSelectedUser().empty())
            Start(&CMenuScene::UserSelectedFlow);
        break;
    case CUserSelectDialog::RESULT_CANCEL:
        if (!CurrentProfile().empty())
            Start(&CMenuScene::CloseUserSelectFlow);
        break;
    default:
        break;
    }
}

void CMenuScene::DispatchAddUser()
{
    const int result = TakeResult(add_user_.get());
    if (result == CAddUserDialog::RESULT_CANCEL) {
        Start(&CMenuScene::CancelAddUserFlow);
        return;
    }
    if (result != CAddUserDialog::RESULT_OK)
        return;
    const std::string name = add_user_->GetUserName();
    if (!IsUsableName(name))
        return;
    if (user_select_->HasUser(name)) {
        Start(&CMenuScene::UserExistsFlow);
        return;
    }
    user_select_->AddUser(name);
    user_select_->SelectUser(name);
    if (user_profiles.exists()) {
        user_profiles->AddUser(name, false);
        user_profiles->SetCurUser(name);
    }
    Start(&CMenuScene::UserAddedFlow);
}

void CMenuScene::DispatchExtras()
{
    switch (TakeResult(extras_.get())) {
    case CExtrasDialog::RESULT_BACK:
        Start(&CMenuScene::CloseExtrasFlow);
        break;
    case CExtrasDialog::RESULT_DEV_DIARY:
        Start(&CMenuScene::DevDiaryFlow);
        break;
    case CExtrasDialog::RESULT_TIPS_AND_TRICKS:
        Start(&CMenuScene::TipsAndTricksFlow);
        break;
    case CExtrasDialog::RESULT_PLAY:
        Start(&CMenuScene::ExtrasPlayFlow);
        break;
    default:
        break;
    }
}

// ---- Entry, city, options ----------------------------------------------

void CMenuScene::EnterFlow()
{
    switch (flow_.stage) {
    case 0:
        trans_->FadeIn(black, 0);
        RefreshPanels();
        if (common_dialogs_)
            common_dialogs_->ResetArrowHintSkip();
        OpenPanels();
        sound_theme_.Restart();
        flow_.stage = 1;
        break;
    default: {
        if (!Idle(*trans_) || PanelsOpening())
            return;
        std::vector<std::string> names;
        if (user_profiles.exists())
            user_profiles->GetUsers(names);
        if (names.empty()) {
            flow_.EndFlow();
            Start(&CMenuScene::OpenNewUserFlow);
            return;
        }
        if (CUser* user = Player()) {
            if (!user->_trophies.empty() && !user->_was_menu_trophy_button_shown) {
                top_panel_->StartTrophyButtonAppear();
                user->_was_menu_trophy_button_shown = true;
            }
            if (user->_trn_is_enabled && !user->_was_menu_tourney_button_shown) {
                bottom_panel_->StartTourneyButtonAppear();
                user->_was_menu_tourney_button_shown = true;
            }
            if (user->_blz_is_enabled && !user->_was_menu_blitz_button_shown) {
                bottom_panel_->StartBlitzButtonAppear();
                user->_was_menu_blitz_button_shown = true;
            }
        }
        SetCityInfo(true);
        EndTo(STATE_MAIN);
        break;
    }
    }
}

void CMenuScene::ReturnFromCityFlow()
{
    if (flow_.stage == 0) {
        SetCityInfo(true);
        OpenPanels();
        flow_.stage = 1;
        return;
    }
    if (Idle(*trans_) && !PanelsOpening())
        EndTo(STATE_MAIN);
}

void CMenuScene::OpenNewUserFlow()
{
    if (flow_.stage == 0) {
        new_user_->Open();
        dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (!Opening(new_user_.get()))
        EndTo(STATE_FIRST_USER);
}

void CMenuScene::NewUserAddedFlow()
{
    switch (flow_.stage) {
    case 0: {
        const std::string name = new_user_->GetUserName();
        if (user_profiles.exists()) {
            user_profiles->AddUser(name, false);
            user_profiles->SetCurUser(name);
        }
        RefreshPanels();
        if (common_dialogs_)
            common_dialogs_->ResetArrowHintSkip();
        flow_.stage = 1;
        break;
    }
    case 1:
        flow_.stage = 2;
        break;
    case 2:
        dim_->FadeTo(0);
        new_user_->Close();
        flow_.stage = 3;
        break;
    default:
        if (!Closing(new_user_.get()) && Idle(*dim_))
            EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::ShowCityFlow()
{
    if (flow_.stage == 0) {
        ClosePanels();
        SetCityInfo(false);
        flow_.stage = 1;
        return;
    }
    if (PanelsClosing())
        return;
    SetCityInfo(true);
    keep_music_ = true;
    Finish(RESULT_CITY);
}

void CMenuScene::ShowBestCityFlow()
{
    if (flow_.stage == 0) {
        SetCityInfo(false);
        ClosePanels();
        trans_->FadeTo(black);
        flow_.stage = 1;
        return;
    }
    if (!Idle(*trans_))
        return;
    ClosePanelsNow();
    SetCityInfo(true);
    keep_music_ = true;
    Finish(RESULT_BEST_CITY);
}

void CMenuScene::OpenOptionsFlow()
{
    if (flow_.stage == 0) {
        options_->Open();
        dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (!Opening(options_.get()))
        EndTo(STATE_OPTIONS);
}

void CMenuScene::CloseOptionsFlow()
{
    if (flow_.stage == 0) {
        options_->Close();
        dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    if (Idle(*dim_) && !Closing(options_.get()))
        EndTo(STATE_MAIN);
}

// ---- Profiles -----------------------------------------------------------

void CMenuScene::OpenUserSelectFlow()
{
    if (flow_.stage == 0) {
        user_select_->ClearUsers();
        std::vector<std::string> names;
        if (user_profiles.exists())
            user_profiles->GetUsers(names);
        for (const std::string& name : names)
            user_select_->AddUser(name);
        user_select_->SelectUser(CurrentProfile());
        user_select_->SetCancelAllowed(!CurrentProfile().empty());
        user_select_->Open();
        dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (!Opening(user_select_.get()))
        EndTo(STATE_USER_SELECT);
}

void CMenuScene::UserSelectedFlow()
{
    if (flow_.stage == 0) {
        const std::string name = user_select_->GetSelectedUser();
        if (name != CurrentProfile() && user_profiles.exists())
            user_profiles->SetCurUser(name);
        flow_.stage = 1;
        return;
    }
    // One frame passes before the list closes.
    if (flow_.stage == 1) {
        flow_.stage = 2;
        return;
    }
    CloseUserSelectFlow();
}

// The list closes over a refreshed menu; also the tail of a selection.
void CMenuScene::CloseUserSelectFlow()
{
    if (flow_.stage < 3) {
        dim_->FadeTo(0);
        user_select_->Close();
        RefreshPanels();
        if (common_dialogs_)
            common_dialogs_->ResetArrowHintSkip();
        flow_.stage = 3;
        return;
    }
    if (!Closing(user_select_.get()) && Idle(*dim_))
        EndTo(STATE_MAIN);
}

void CMenuScene::OpenAddUserFlow()
{
    if (flow_.stage == 0) {
        add_user_->Open();
        flow_.stage = 1;
        return;
    }
    if (!Opening(add_user_.get()))
        EndTo(STATE_ADD_USER);
}

void CMenuScene::CancelAddUserFlow()
{
    if (flow_.stage == 0) {
        add_user_->Close();
        flow_.stage = 1;
        return;
    }
    if (!Closing(add_user_.get()))
        EndTo(STATE_USER_SELECT);
}

void CMenuScene::UserExistsFlow()
{
    if (flow_.stage == 0) {
        user_exists_->Open();
        flow_.stage = 1;
        return;
    }
    if (!Opening(user_exists_.get()))
        EndTo(STATE_USER_EXISTS);
}

void CMenuScene::CloseUserExistsFlow()
{
    if (flow_.stage == 0) {
        user_exists_->Close();
        flow_.stage = 1;
        return;
    }
    if (!Closing(user_exists_.get()))
        EndTo(STATE_ADD_USER);
}

void CMenuScene::UserAddedFlow()
{
    switch (flow_.stage) {
    case 0:
        RefreshPanels();
        if (common_dialogs_)
            common_dialogs_->ResetArrowHintSkip();
        flow_.stage = 1;
        break;
    case 1:
        flow_.stage = 2;
        break;
    case 2:
        dim_->FadeTo(0);
        add_user_->Close();
        user_select_->Close();
        flow_.stage = 3;
        break;
    default:
        if (!Closing(add_user_.get()) && !Closing(user_select_.get()) && Idle(*dim_))
            EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::OpenDeleteUserFlow()
{
    if (flow_.stage == 0) {
        delete_user_->SetUserName(user_select_->GetSelectedUser());
        delete_user_->Open();
        flow_.stage = 1;
        return;
    }
    if (!Opening(delete_user_.get()))
        EndTo(STATE_DELETE_USER);
}

void CMenuScene::CancelDeleteUserFlow()
{
    if (flow_.stage == 0) {
        delete_user_->Close();
        flow_.stage = 1;
        return;
    }
    if (!Closing(delete_user_.get()))
        EndTo(STATE_USER_SELECT);
}

void CMenuScene::DeleteUserFlow()
{
    switch (flow_.stage) {
    case 0:
        if (user_profiles.exists())
            user_profiles->DeleteUser(user_select_->GetSelectedUser(), true);
        user_select_->RemoveSelectedUser();
        user_select_->SetCancelAllowed(!CurrentProfile().empty());
        flow_.stage = 1;
        break;
    case 1:
        flow_.stage = 2;
        break;
    case 2:
        delete_user_->Close();
        flow_.stage = 3;
        break;
    default:
        if (!Closing(delete_user_.get()))
            EndTo(STATE_USER_SELECT);
        break;
    }
}

// ---- Shared dialogs, exit, hints -------------------------------------------

void CMenuScene::OpenTrophyRoomFlow()
{
    const auto& room = common_dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        ClosePanels();
        trans_->FadeOut(0, black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        FinishPanelsClosing();
        room->Open();
        HideCityNow();
        flow_.stage = 2;
        break;
    default:
        if (!Opening(room.get()))
            EndTo(STATE_TROPHY_ROOM);
        break;
    }
}

void CMenuScene::CloseTrophyRoomFlow()
{
    const auto& room = common_dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        room->Close();
        flow_.stage = 1;
        break;
    case 1:
        if (Closing(room.get()))
            return;
        ShowCityNow();
        trans_->FadeTo(0);
        OpenPanels();
        flow_.stage = 2;
        break;
    default:
        if (Idle(*trans_) && !PanelsOpening())
            EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::OpenMoreGamesFlow()
{
    switch (flow_.stage) {
    case 0:
        ClosePanels();
        trans_->FadeOut(0, black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        FinishPanelsClosing();
        common_dialogs_->LoadMoreGamesDialog();
        common_dialogs_->GetMoreGamesDialog()->Open();
        flow_.stage = 2;
        break;
    default:
        if (!Opening(common_dialogs_->GetMoreGamesDialog().get()))
            EndTo(STATE_MORE_GAMES);
        break;
    }
}

void CMenuScene::CloseMoreGamesFlow()
{
    switch (flow_.stage) {
    case 0:
        common_dialogs_->GetMoreGamesDialog()->Close();
        flow_.stage = 1;
        break;
    case 1:
        if (Closing(common_dialogs_->GetMoreGamesDialog().get()))
            return;
        trans_->FadeTo(0);
        OpenPanels();
        common_dialogs_->ReleaseMoreGamesDialog();
        flow_.stage = 2;
        break;
    default:
        if (Idle(*trans_) && !PanelsOpening())
            EndTo(STATE_MAIN);
        break;
    }
}

// The game's help over the dimmed menu.
void CMenuScene::OpenHelpFlow()
{
    const auto& help = common_dialogs_->GetHelpDialog();
    if (flow_.stage == 0) {
        help->Open();
        dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (!Opening(help.get()))
        EndTo(STATE_HELP);
}

void CMenuScene::CloseHelpFlow()
{
    const auto& help = common_dialogs_->GetHelpDialog();
    if (flow_.stage == 0) {
        help->Close();
        dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    if (Idle(*dim_) && !Closing(help.get()))
        EndTo(STATE_MAIN);
}

void CMenuScene::ExitFlow()
{
    switch (flow_.stage) {
    case 0:
        exit_->Open();
        dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        break;
    case 1:
        if (!Opening(exit_.get()))
            flow_.stage = 2;
        break;
    case 2: {
        const int result = TakeResult(exit_.get());
        if (result == CExitDialog::RESULT_OK) {
            trans_->FadeTo(black);
            flow_.stage = 4;
        } else if (result == CExitDialog::RESULT_BACK) {
            exit_->Close();
            dim_->FadeTo(0);
            flow_.stage = 3;
        }
        break;
    }
    case 3:
        if (!Closing(exit_.get()) && Idle(*dim_))
            EndTo(STATE_MAIN);
        break;
    default:
        if (Idle(*trans_))
            Finish(RESULT_QUIT);
        break;
    }
}

void CMenuScene::ShowHintFlow()
{
    const int index = hint_queue_.empty() ? 0 : hint_queue_.front();
    auto remove = [this, index] {
        if (user_event_depot.exists())
            user_event_depot->RemoveHint(index);
        if (!hint_queue_.empty())
            hint_queue_.erase(hint_queue_.begin());
    };
    if (flow_.stage == 0) {
        hint_dialog_.reset();
        int type = HINT_UNKNOWN;
        if (user_event_depot.exists() && common_dialogs_) {
            const UserEventHint& hint = user_event_depot->GetHint(index);
            type = hint.hint_type;
            const velmo::core::rect2f target{hint.offset_x, hint.offset_y, hint.offset_x, hint.offset_y};
            hint_dialog_ = common_dialogs_->GetHintDialog(static_cast<HintType>(type),
                                                          static_cast<int>(hint.page), target);
        }
        if (!hint_dialog_) {
            EndTo(STATE_MAIN);
            remove();
            return;
        }
        hint_dialog_->Open();
        if (type != HINT_ARROW)
            dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (Opening(hint_dialog_.get()))
        return;
    EndTo(STATE_HINT);
    remove();
}

void CMenuScene::CloseHintFlow()
{
    if (flow_.stage == 0) {
        hint_dialog_->Close();
        dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    if (!Idle(*dim_) || Closing(hint_dialog_.get()))
        return;
    EndTo(STATE_MAIN);
    hint_dialog_.reset();
}

// ---- Adventure ------------------------------------------------------------

void CMenuScene::LeaveForAdventure()
{
    ClosePanels();
    trans_->FadeOut(0, black);
    flow_.stage = 1;
}

void CMenuScene::AdventureFlow()
{
    CUser* user = Player();
    if (user == nullptr) {
        EndTo(STATE_MAIN);
        return;
    }
    switch (flow_.stage) {
    case 0:
        if (user->_adv_is_started) {
            LeaveForAdventure();
        } else if (user->_adv_is_finished) {
            dim_->FadeTo(dim_alpha);
            if (user->_adv_is_completed) {
                restart_complete_->Open();
                flow_.stage = 4;
            } else {
                restart_fail_->Open();
                flow_.stage = 5;
            }
        } else {
            user->StartAdventure();
            show_intro_ = true;
            HideCursor();
            LeaveForAdventure();
        }
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        ClosePanelsNow();
        dim_->SetAlpha(0);
        if (apply_city_) {
            if (city_)
                city_->ApplyUserCity(false);
            apply_city_ = false;
        }
        if (show_intro_ && common_dialogs_) {
            common_dialogs_->LoadIntroDialog();
            common_dialogs_->GetIntroDialog()->Open();
            user->_was_intro_shown = true;
            ShowCursor();
            show_intro_ = false;
        }
        sound_theme_.Stop();
        flow_.stage = 2;
        break;
    case 2: {
        // The intro holds the flow while it opens and while it is open.
        const auto* intro = common_dialogs_ ? common_dialogs_->GetIntroDialog().get() : nullptr;
        if (intro != nullptr && (intro->GetOpenState() == AWidget::OPENED || Opening(intro)))
            return;
        if (user->AreEpochsComplete()) {
            // Straight on to the level or the shop; back to the menu while
            // the game lacks the scene.
            const bool can_play = CanLeave(AdventureResult());
            if (can_play)
                SetGameMode(GAME_MODE_ADVENTURE);
            flow_.EndFlow();
            Start(can_play ? &CMenuScene::EpochPlayFlow : &CMenuScene::EpochBackFlow);
            return;
        }
        const auto& selector = common_dialogs_->GetEpochSelector();
        selector->SetMode(user->_was_adv_first_epoch_opened ? CEpochSelectorDialog::MODE_SHOW
                                                            : CEpochSelectorDialog::MODE_FIRST_SHOW);
        selector->Open();
        user->_was_adv_first_epoch_opened = true;
        trans_->FadeTo(0);
        flow_.stage = 3;
        break;
    }
    case 3:
        if (!Idle(*trans_) || Opening(common_dialogs_->GetEpochSelector().get()))
            return;
        common_dialogs_->GetEpochSelector()->StartAppear();
        SetGameMode(GAME_MODE_ADVENTURE);
        if (common_dialogs_->GetIntroDialog())
            common_dialogs_->ReleaseIntroDialog();
        EndTo(STATE_EPOCHS);
        break;
    case 4:
    case 5: {
        const auto& dialog = flow_.stage == 4 ? restart_complete_ : restart_fail_;
        if (!Idle(*dim_) || Opening(dialog.get()))
            return;
        const int result = TakeResult(dialog.get());
        if (result == CAdventureRestartDialog::RESULT_NEWGAME) {
            // A new adventure forgets that the intro was seen; the player
            // who saw it is not shown it again.
            const bool intro_seen = user->_was_intro_shown;
            user->StartAdventure();
            user->_was_intro_shown = intro_seen;
            apply_city_ = true;
            show_intro_ = !intro_seen;
            if (show_intro_)
                HideCursor();
        } else if (result == CAdventureRestartDialog::RESULT_RESTART && flow_.stage == 5) {
            user->RestoreEpochStart();
            apply_city_ = true;
            show_intro_ = false;
        } else if (result == CAdventureRestartDialog::RESULT_BACK && flow_.stage == 4) {
            dialog->Close();
            dim_->FadeTo(0);
            flow_.stage = 6;
            return;
        } else {
            return;
        }
        dialog->Close();
        LeaveForAdventure();
        break;
    }
    default:
        if (Idle(*dim_) && !Closing(restart_complete_.get()))
            EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::EpochPlayFlow()
{
    if (flow_.stage == 0) {
        trans_->FadeTo(black);
        flow_.stage = 1;
        return;
    }
    if (!Idle(*trans_))
        return;
    common_dialogs_->GetEpochSelector()->CloseImmediately();
    Finish(AdventureResult());
}

int CMenuScene::AdventureResult()
{
    const CUser* user = Player();
    return user != nullptr && user->_adv_cur_scene == 1 ? RESULT_SHOP : RESULT_GAME;
}

int CMenuScene::ExtrasResult()
{
    const CUser* user = Player();
    return user != nullptr && user->_ext_cur_scene == 1 ? RESULT_SHOP : RESULT_GAME;
}

void CMenuScene::EpochBackFlow()
{
    const auto& selector = common_dialogs_->GetEpochSelector();
    switch (flow_.stage) {
    case 0:
        trans_->FadeTo(black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        OpenPanels();
        selector->Close();
        sound_theme_.Restart();
        trans_->FadeTo(0);
        flow_.stage = 2;
        break;
    default:
        if (!Idle(*trans_) || Closing(selector.get()) || PanelsOpening())
            return;
        SetGameMode(GAME_MODE_NONE);
        EndTo(STATE_MAIN);
        break;
    }
}

// ---- Extras -----------------------------------------------------------------

void CMenuScene::LoadExtrasDialogs()
{
    if (extras_loaded_)
        return;
    const velmo::CXmlFile file(extras_layout_file, false);
    const velmo::CXmlNode root = file.SelectNode("ExtrasDialogs");
    extras_ = Make<CExtrasDialog>(root, "ExtrasDialog", this);
    extras_denied_ = Make<CExtrasPlayDeniedDialog>(root, "ExtrasPlayDeniedDialog", this);
    tips_ = Make<CExtrasPagesDialog>(root, "ExtrasTipsTricksDialog", this);
    dev_diary_ = Make<CExtrasPagesDialog>(root, "ExtrasDevDiaryDialog", this);
    extras_loaded_ = true;
}

void CMenuScene::ReleaseExtrasDialogs()
{
    for (AWidget* dialog : {static_cast<AWidget*>(extras_.get()), static_cast<AWidget*>(extras_denied_.get()),
                            static_cast<AWidget*>(tips_.get()), static_cast<AWidget*>(dev_diary_.get())})
        if (dialog != nullptr)
            dialog->DetachFromContainer();
    extras_.reset();
    extras_denied_.reset();
    tips_.reset();
    dev_diary_.reset();
    extras_loaded_ = false;
}

void CMenuScene::OpenExtrasFlow()
{
    switch (flow_.stage) {
    case 0:
        ClosePanels();
        trans_->FadeOut(0, black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        FinishPanelsClosing();
        LoadExtrasDialogs();
        sound_theme_.Stop();
        extras_->Open();
        HideCityNow();
        trans_->FadeIn(black, 0);
        flow_.stage = 2;
        break;
    default:
        if (Idle(*trans_))
            EndTo(STATE_EXTRAS);
        break;
    }
}

void CMenuScene::ReturnToExtrasFlow()
{
    if (flow_.stage == 0) {
        trans_->FadeIn(black, 0);
        flow_.stage = 1;
        return;
    }
    if (Idle(*trans_))
        EndTo(STATE_EXTRAS);
}

void CMenuScene::CloseExtrasFlow()
{
    switch (flow_.stage) {
    case 0:
        trans_->FadeOut(0, black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(*trans_))
            return;
        extras_->CloseImmediately();
        sound_theme_.Restart();
        ReleaseExtrasDialogs();
        ShowCityNow();
        OpenPanels();
        trans_->FadeIn(black, 0);
        flow_.stage = 2;
        break;
    default:
        if (!Idle(*trans_))
            return;
        FinishPanelsOpening();
        SetGameMode(GAME_MODE_NONE);
        EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::DevDiaryFlow()
{
    PagesFlow(*dev_diary_);
}

void CMenuScene::TipsAndTricksFlow()
{
    PagesFlow(*tips_);
}

// The pages come and go behind a fade to black.
void CMenuScene::PagesFlow(CExtrasPagesDialog& pages)
{
    switch (flow_.stage) {
    case 0:
    case 3:
        if (flow_.stage == 3 && TakeResult(&pages) != CExtrasPagesDialog::RESULT_BACK)
            return;
        trans_->FadeOut(0, black);
        ++flow_.stage;
        break;
    case 1:
    case 4:
        if (!Idle(*trans_))
            return;
        if (flow_.stage == 1)
            pages.OpenImmediately();
        else
            pages.CloseImmediately();
        trans_->FadeIn(black, 0);
        ++flow_.stage;
        break;
    case 2:
        if (Idle(*trans_))
            flow_.stage = 3;
        break;
    default:
        if (Idle(*trans_))
            EndTo(STATE_EXTRAS);
        break;
    }
}

void CMenuScene::ExtrasPlayFlow()
{
    switch (flow_.stage) {
    case 0: {
        CUser* user = Player();
        if (user != nullptr && user->_adv_was_completed) {
            if (!CanLeave(ExtrasResult())) {
                EndTo(STATE_EXTRAS);
                return;
            }
            SetGameMode(GAME_MODE_EXTRAS);
            if (user->_ext_is_started && user->_ext_cur_scene == 1 && !user->IsCityComplete() &&
                !user->IsBestCityComplete())
                user->SetExtrasFinished();
            if (!user->_ext_is_started)
                user->StartExtras();
            trans_->FadeTo(black);
            flow_.stage = 1;
        } else {
            extras_denied_->Open();
            dim_->FadeTo(dim_alpha);
            flow_.stage = 2;
        }
        break;
    }
    case 1: {
        if (!Idle(*trans_))
            return;
        extras_->CloseImmediately();
        Finish(ExtrasResult());
        break;
    }
    case 2:
        if (Opening(extras_denied_.get()))
            return;
        if (TakeResult(extras_denied_.get()) == CExtrasPlayDeniedDialog::RESULT_BACK) {
            extras_denied_->Close();
            dim_->FadeTo(0);
            flow_.stage = 3;
        }
        break;
    default:
        if (Idle(*dim_) && !Closing(extras_denied_.get()))
            EndTo(STATE_EXTRAS);
        break;
    }
}

// ---- Shared steps -------------------------------------------------------------

void CMenuScene::Finish(int result)
{
    flow_.EndFlow();
    SetResult(result);
    SetRunState(STOPPING);
}

bool CMenuScene::Idle(const CScreenFader& fader)
{
    return !fader.IsFading();
}

void CMenuScene::OpenPanels()
{
    top_panel_->Open();
    bottom_panel_->Open();
    link_panel_->Open();
}

void CMenuScene::ClosePanels()
{
    top_panel_->Close();
    bottom_panel_->Close();
    link_panel_->Close();
}

void CMenuScene::ClosePanelsNow()
{
    top_panel_->CloseImmediately();
    bottom_panel_->CloseImmediately();
    link_panel_->CloseImmediately();
}

void CMenuScene::FinishPanelsClosing()
{
    for (AWidget* panel : {static_cast<AWidget*>(top_panel_.get()), static_cast<AWidget*>(bottom_panel_.get()),
                           static_cast<AWidget*>(link_panel_.get())})
        if (Closing(panel))
            panel->FinishClosing();
}

void CMenuScene::FinishPanelsOpening()
{
    for (AWidget* panel : {static_cast<AWidget*>(top_panel_.get()), static_cast<AWidget*>(bottom_panel_.get()),
                           static_cast<AWidget*>(link_panel_.get())})
        if (Opening(panel))
            panel->FinishOpening();
}

bool CMenuScene::PanelsOpening() const
{
    return Opening(top_panel_.get()) || Opening(bottom_panel_.get()) || Opening(link_panel_.get());
}

bool CMenuScene::PanelsClosing() const
{
    return Closing(top_panel_.get()) || Closing(bottom_panel_.get()) || Closing(link_panel_.get());
}

void CMenuScene::RefreshPanels()
{
    top_panel_->Refresh();
    bottom_panel_->Refresh();
    UpdateLeaveButtons();
}

// The best city and the tourney and blitz menus lead where this game does not
// go yet: their buttons stay shut.
void CMenuScene::UpdateLeaveButtons()
{
    if (const auto best_city = top_panel_->FindWidget("ID_BEST_CITY"))
        best_city->SetEnabled(CanLeave(RESULT_BEST_CITY));
    for (const char* id : {"ID_TOURNEY", "ID_BLITZ"})
        if (const auto button = bottom_panel_->FindWidget(id))
            button->Disable();
}

void CMenuScene::ShowCityNow()
{
    if (city_)
        city_->ShowNow();
    else if (backdrop_)
        backdrop_->OpenImmediately();
}

void CMenuScene::HideCityNow()
{
    if (city_)
        city_->HideNow();
    else if (backdrop_)
        backdrop_->CloseImmediately();
}

void CMenuScene::SetCityInfo(bool enabled)
{
    if (city_)
        city_->SetInfoEnabled(enabled);
}

void CMenuScene::HideCursor()
{
    if (cursor_hidden_ || !velmo::engine_cursor.is_available())
        return;
    velmo::engine_cursor->Hide();
    cursor_hidden_ = true;
}

void CMenuScene::ShowCursor()
{
    if (!cursor_hidden_ || !velmo::engine_cursor.is_available())
        return;
    velmo::engine_cursor->Show();
    cursor_hidden_ = false;
}
