/*
 * Runs the main menu. DoLoad builds the panels, faders and dialogs from the layout, and DoPreRun
 * picks the first flow from the entry code and the player's game mode. Each frame
 * DoUpdateAfterWidgets calls Dispatch, which reads and clears the result of the dialog that
 * belongs to the resting state and starts a flow, then flow_.Run steps that flow. A flow is a
 * small state machine on flow_.stage, called once a frame. It waits on the faders (Idle) and on
 * dialog animations (Opening, Closing), then ends either with EndTo a resting state that Dispatch
 * watches, or with Finish, which stores a scene result and stops the scene. dim_ darkens the menu
 * behind a dialog, trans_ covers the screen with black for transitions, and the panels and the
 * city view move together through OpenPanels and ClosePanels.
 */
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
#include "player_notices.h"
#include "scene_table.h"
#include "scenes/city/common_city.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/more_games_dialog.h"
#include "scenes/flow_waits.h"
#include "scenes/menu/extras_dialogs.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "scenes/shop/epochs_depot.h"
#include "systems/cursor.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <algorithm>
#include <array>

namespace {

using flow_waits::Closing;
using flow_waits::Opening;
using flow_waits::TakeResult;
using velmo::AWidget;

// The two event ids handed to AObserver; OnEvent tells them apart.
constexpr int developer_keys_event = 1;
constexpr int hint_event = 100;

// The developer keys, by the engine's key codes.
constexpr int key_f3 = 61;
constexpr int key_f4 = 62;
constexpr int key_f9 = 67;
constexpr int key_9 = 10;

// Read only when DoLoad finds no epochs depot.
const char* const epochs_file = "Settings/Scenes/Shop/epochs.xml";

// The level dim_ fades to behind a dialog; black is the value the transition faders fade to.
constexpr int dim_alpha = 135;
constexpr int black = 255;

// Results of the shared dialogs the menu polls.
constexpr int trophy_room_back = 1;
// The shared dialogs' results the menu compares with what TakeResult returns.
constexpr int more_games_back = 1;
constexpr int hint_ok = 2;

CUser* Player()
{
    // Null while there is no user record; every caller checks for null.
    return user_record.exists() ? user_record.get() : nullptr;
}

std::string CurrentProfile()
{
    return user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
}

void SetGameMode(int mode)
{
    // Without a player nothing is set, and CurrentGameMode then reports GAME_MODE_NONE.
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
    // Only spaces count as blanks: "" and "   " fail, " Ann" passes.
    return name.find_first_not_of(' ') != std::string::npos;
}

// The dialog of the element `name` under `dialogs`, attached to the scene.
template <class T, class... Args>
std::shared_ptr<T> Make(const velmo::CXmlNode& dialogs, const char* name, velmo::AScene* scene, Args&... args)
{
    // The extra arguments are taken as lvalue references, so only lvalues such as options_host_
    // can be passed through to the constructor.
    auto dialog = std::make_shared<T>(dialogs.SelectNode(name), args...);
    dialog->AttachToContainer(scene);
    return dialog;
}

// Detaches the dialogs from the scene and drops them, in the order given.
template <class... Dialogs>
void Drop(std::shared_ptr<Dialogs>&... dialogs)
{
    // A null pointer is only reset, so dropping a set that is already dropped does nothing.
    auto drop = [](auto& dialog) {
        if (dialog)
            dialog->DetachFromContainer();
        dialog.reset();
    };
    (drop(dialogs), ...);
}

} // namespace

CMenuScene::CMenuScene(std::shared_ptr<CCommonDialogs> dialogs, std::shared_ptr<CCommonCity> city,
                       IOptionsHost& options_host)
    : AScene(SceneName(SCENE_MENU)),
      AObserver(developer_keys_event, hint_event),
      flow_(this, running_state),
      options_host_(options_host),
      common_dialogs_(std::move(dialogs)),
      city_(std::move(city))
{
    // Without a graphics kernel the scene's size is left unset here.
    if (velmo::kernel_graphics.is_available())
        SetSize(static_cast<float>(velmo::kernel_graphics->GetWorldWidth()),
                static_cast<float>(velmo::kernel_graphics->GetWorldHeight()));
}

CMenuScene::~CMenuScene()
{
    Unload();
    // A cursor hidden for the intro is shown again if the scene goes away before the intro opens.
    if (cursor_hidden_)
        ShowCursor();
}

void CMenuScene::TakeMusicChannel(velmo::core::dynamic_interface<velmo::IChannel> channel)
{
    music_channel_ = std::move(channel);
}

bool CMenuScene::DoLoad()
{
    // DoLoad can run again; widgets from an earlier load are removed before new ones are made.
    RemoveAllWidgets();
    const velmo::CXmlFile file(layout_file, false);
    const velmo::CXmlNode root = file.SelectNode(GetId());
    sound_theme_.Load(root.SelectNode("SoundTheme"));
    // A missing attribute gives 768; DoPreRun asks the city for the view offset above this line.
    city_view_bottom_ = root.GetFloat("city_view_bottom", 768.0f);

    // The adventure's way in needs the epochs catalogue, which the shop
    // makes when the menu has not.
    if (!epochs_depot.exists())
        CreateEpochsDepot(epochs_file);

    // Without the city view the menu keeps the city's skyline of its own.
    backdrop_.reset();
    // The backdrop exists only without a city; ShowCityNow and HideCityNow fall back to it.
    if (!city_) {
        backdrop_ = std::make_shared<velmo::CPicture>(root.SelectNode("CityBackdrop"), nullptr);
        backdrop_->AttachToContainer(this);
    }

    const velmo::CXmlNode dialogs = root.SelectNode("Dialogs");
    // Panels() lists these three as top, bottom, link, whatever order they are made in here.
    link_panel_ = Make<CPRManMenuPanel>(dialogs, "PRManMenuPanel", this);
    top_panel_ = Make<CTopMenuPanel>(dialogs, "TopMenuPanel", this);
    bottom_panel_ = Make<CBottomMenuPanel>(dialogs, "BottomMenuPanel", this);

    const bool extras = velmo::engine_values.is_available() &&
                        GetGameValueBool(*velmo::engine_values, "extras", false);
    // With no engine values, or extras set false, the extras box and its active page close at
    // once; a layout without ID_EXTRAS_BOX skips this.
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
    // One class for two layout nodes: AdventureFlow opens the complete dialog at stage 4 and the
    // fail dialog at stage 5.
    restart_fail_ = Make<CAdventureRestartDialog>(dialogs, "AdventureRestartFailDialog", this);
    restart_complete_ = Make<CAdventureRestartDialog>(dialogs, "AdventureRestartCompleteDialog", this);
    exit_ = Make<CExitDialog>(dialogs, "ExitDialog", this);
    user_select_ = Make<CUserSelectDialog>(dialogs, "UserSelectDialog", this);
    add_user_ = Make<CAddUserDialog>(dialogs, "AddUserDialog", this);
    // new_user_ asks for the very first player in STATE_FIRST_USER, while add_user_ is opened from
    // the player list.
    new_user_ = Make<CAddUserDialog>(dialogs, "NewUserDialog", this);
    user_exists_ = Make<CUserExistsDialog>(dialogs, "UserExistsDialog", this);
    notice_ = Make<CNoticeDialog>(dialogs, "NoticeDialog", this);
    delete_user_ = Make<CDeleteUserDialog>(dialogs, "DeleteUserDialog", this);

    trans_ = std::make_shared<CScreenFader>(100, black, 250);
    trans_->AttachToContainer(this);
    // trans_ starts clear; every transition fades it from here.
    trans_->SetAlpha(0);

    // Each load resets the player's game mode to none.
    SetGameMode(GAME_MODE_NONE);
    // A running flow keeps the state it has; otherwise the scene rests in the main menu.
    if (!flow_.IsRunning())
        flow_.state = STATE_MAIN;
    // Held true until DoPreRun clears it, so a DoPostRun before the scene has run leaves the music
    // alone.
    keep_music_ = true;
    return true;
}

void CMenuScene::DoPreRun()
{
    // The shared dialogs and the city are pointed at this scene on every run.
    if (common_dialogs_)
        common_dialogs_->SetScene(this);
    if (city_) {
        city_->SetScene(this);
        // The offset that keeps the city above city_view_bottom_; OpenPanels slides the view to
        // it.
        raised_city_view_ = city_->ViewOffsetAbove(city_view_bottom_);
    }
    // Every run starts with the city hidden and the panels, epoch selector and mode menus closed;
    // the entry's flow opens what it needs.
    HideCityNow();
    ClosePanelsNow();
    if (common_dialogs_ && common_dialogs_->GetEpochSelector())
        common_dialogs_->GetEpochSelector()->CloseImmediately();
    for (AWidget* dialog : {ModeDialog(GAME_MODE_TOURNEY), ModeDialog(GAME_MODE_BLITZ)})
        if (dialog != nullptr)
            dialog->CloseImmediately();
    dim_->SetAlpha(0);
    UpdateLeaveButtons();

    int entry = GetEntryCode();
    // A return from a game with no game mode counts as a fresh start, and while the mode is extras
    // every entry counts as a return from the game. Example: ENTRY_FROM_CITY with GAME_MODE_EXTRAS
    // becomes ENTRY_FROM_GAME and reopens the extras menu.
    if (entry == ENTRY_FROM_GAME && CurrentGameMode() == GAME_MODE_NONE)
        entry = ENTRY_START;
    if (CurrentGameMode() == GAME_MODE_EXTRAS)
        entry = ENTRY_FROM_GAME;
    SetEntryCode(entry);

    switch (entry) {
    // An entry code of 0 is handled as a start.
    case 0:
    case ENTRY_START:
        SetGameMode(GAME_MODE_NONE);
        ShowCityNow();
        flow_.StartFlow(&CMenuScene::EnterFlow, STATE_MAIN);
        break;
    case ENTRY_FROM_GAME:
        ShowCityNow();
        switch (CurrentGameMode()) {
        case GAME_MODE_TOURNEY:
        case GAME_MODE_BLITZ:
        case GAME_MODE_EXTRAS:
            // A game started from a mode menu comes back to it; its dialogs
            // are made again when this run has none yet.
            LoadModeDialogs(CurrentGameMode());
            ModeDialog(CurrentGameMode())->OpenImmediately();
            flow_.StartFlow(CurrentGameMode() == GAME_MODE_TOURNEY ? &CMenuScene::ReturnToTourneyFlow
                            : CurrentGameMode() == GAME_MODE_BLITZ ? &CMenuScene::ReturnToBlitzFlow
                                                                   : &CMenuScene::ReturnToExtrasFlow,
                            ModeState(CurrentGameMode()));
            break;
        default:
            SetGameMode(GAME_MODE_NONE);
            flow_.StartFlow(&CMenuScene::EnterFlow, STATE_MAIN);
            break;
        }
        break;
    case ENTRY_FROM_CITY:
        ShowCityNow();
        // From the city the screen is already clear; from the best city it starts black and fades
        // in, and ReturnFromCityFlow waits for that fade.
        trans_->SetAlpha(0);
        flow_.StartFlow(&CMenuScene::ReturnFromCityFlow, STATE_MAIN);
        break;
    case ENTRY_FROM_BEST_CITY:
        ShowCityNow();
        trans_->FadeIn(black, 0);
        flow_.StartFlow(&CMenuScene::ReturnFromCityFlow, STATE_MAIN);
        break;
    // Any other entry code starts no flow.
    default:
        break;
    }

    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(false);
    // From here on DoPostRun stops the music, unless a flow sets keep_music_ again before leaving.
    keep_music_ = false;
}

void CMenuScene::DoPostRun()
{
    // Leaving for the city or the best city keeps the theme playing and the mode menus as they
    // are.
    if (keep_music_)
        return;
    // The mode menus' music stops as their dialogs close; the extras menu
    // closed its own on the way out, the tourney and blitz menus are opened
    // again on the way back.
    sound_theme_.Stop();
    for (AWidget* dialog : {ModeDialog(GAME_MODE_TOURNEY), ModeDialog(GAME_MODE_BLITZ)})
        if (dialog != nullptr)
            dialog->CloseImmediately();
    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(true);
}

bool CMenuScene::DoUpdateAfterWidgets(float dt)
{
    if (city_)
        city_->StepView(dt);
    sound_theme_.Update();
    // A channel handed over by TakeMusicChannel is let go once its volume reaches 0.
    if (music_channel_ && music_channel_->GetVolume() == 0)
        music_channel_ = {};
    // Results are read before the running flow is stepped.
    Dispatch();
    flow_.Run();
    // Finish sets STOPPING, which makes this false and ends the scene's updates.
    return GetRunState() == RUNNING;
}

void CMenuScene::DoPressMainButton()
{
    // A press on the city leads to it only from the resting main menu, with no flow running, the
    // mouse over neither the top nor the bottom panel, and the city scene available.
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
        // A hint aimed at another scene by id is ignored; an empty or non-string target is taken
        // by this scene.
        if (second.type() == velmo::core::param::string_type && !second.text().empty() &&
            second.text() != GetId())
            return;
        // The hint's index is the first parameter when it is an int, else 0; DispatchMain shows
        // queued hints in order.
        hint_queue_.push_back(first.type() == velmo::core::param::int_type ? first.int_value() : 0);
        break;
    }
    case developer_keys_event: {
        if (GetRunState() != RUNNING || !velmo::kernel_keyboard.is_available())
            return;
        CUser* user = Player();
        velmo::IKeyboard& keys = *velmo::kernel_keyboard;
        if (keys.IsPressed(key_f3) || keys.IsPressed(key_f4)) {
            // The keys only unlock the modes; their buttons open the menus.
            const bool tourney = keys.IsPressed(key_f3);
            // Nothing happens without a player, while the bottom panel is not fully open, or for a
            // mode already enabled, so holding the key changes nothing after the first time.
            if (user == nullptr || bottom_panel_->GetOpenState() != AWidget::OPENED)
                return;
            bool& enabled = tourney ? user->_trn_is_enabled : user->_blz_is_enabled;
            bool& shown = tourney ? user->_was_menu_tourney_button_shown : user->_was_menu_blitz_button_shown;
            if (enabled)
                return;
            enabled = true;
            // The appearance plays only if the button was never shown, and the flag is set at
            // once, as ContinueEntry does.
            if (!shown) {
                tourney ? bottom_panel_->StartTourneyButtonAppear() : bottom_panel_->StartBlitzButtonAppear();
                shown = true;
            }
        } else if (keys.IsPressed(key_f9) || keys.IsPressed(key_9)) {
            // The key replays the adventure's way in with the intro forced on; it is ignored while
            // a flow runs.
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
    // A notice kept while the menu was open or away is shown where the menu
    // comes to rest; the state stays as it was behind it.
    const bool resting = flow_.state == STATE_MAIN || flow_.state == STATE_TOURNEY || flow_.state == STATE_BLITZ ||
                         flow_.state == STATE_EXTRAS;
    // Pending notices come before any dialog result this frame; notice_return_ holds the state
    // CloseNoticeFlow returns to.
    if (resting && HasNoticesForTheGame()) {
        notice_return_ = flow_.state;
        Start(&CMenuScene::ShowNoticeFlow);
        return;
    }
    switch (flow_.state) {
    case STATE_MAIN:
        DispatchMain();
        break;
    case STATE_OPTIONS:
        // Any other result read here is cleared and dropped, and the options stay open.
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
    case STATE_TOURNEY:
        DispatchTourney();
        break;
    case STATE_BLITZ:
        DispatchBlitz();
        break;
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
        // Results other than cancel and OK are dropped and the delete dialog stays.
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
    case STATE_NOTICE:
        if (TakeResult(notice_.get()) == CNoticeDialog::RESULT_OK)
            Start(&CMenuScene::CloseNoticeFlow);
        break;
    default:
        break;
    }
}

void CMenuScene::DispatchMain()
{
    // While hints are queued the panels' results are not read, so a click stays pending until the
    // menu is back at rest with no hint left.
    if (!hint_queue_.empty()) {
        Start(&CMenuScene::ShowHintFlow);
        return;
    }
    // A result whose condition fails, such as help with no help dialog or tourney when the game
    // scene is unavailable, is read and dropped.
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
    case CBottomMenuPanel::RESULT_TOURNEY:
        if (CanLeave(RESULT_GAME))
            Start(&CMenuScene::OpenTourneyFlow);
        break;
    case CBottomMenuPanel::RESULT_BLITZ:
        if (CanLeave(RESULT_GAME))
            Start(&CMenuScene::OpenBlitzFlow);
        break;
    default:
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
        // Deleting needs a selected player; with none the list stays.
        if (!user_select_->GetSelectedUser().empty())
            Start(&CMenuScene::OpenDeleteUserFlow);
        break;
    case CUserSelectDialog::RESULT_OK:
        if (!user_select_->GetSelectedUser().empty())
            Start(&CMenuScene::UserSelectedFlow);
        break;
    case CUserSelectDialog::RESULT_CANCEL:
        // Without a current player cancel is refused, matching SetCancelAllowed in
        // OpenUserSelectFlow.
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
    // A name of blanks keeps the dialog; a name already in the list opens the exists dialog;
    // otherwise the name is added to the list, selected, added to the profiles and made current.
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

void CMenuScene::DispatchTourney()
{
    // A level choice below 0 counts as none: the result is read and nothing starts.
    const int result = TakeResult(tourney_.get());
    if (result == CTourneyDialog::RESULT_BACK) {
        Start(&CMenuScene::CloseTourneyFlow);
    } else if (result == CTourneyDialog::RESULT_LEVEL && tourney_->GetChosenLevel() >= 0) {
        // The entry time is what the medal on return is measured against.
        if (CUser* user = Player()) {
            user->SetLevel(tourney_->GetChosenLevel(), GAME_MODE_TOURNEY, 0);
            user->_trn_level_time = tourney_->GetChosenLevelTime();
        }
        Start(&CMenuScene::TourneyPlayFlow);
    }
}

void CMenuScene::DispatchBlitz()
{
    const int result = TakeResult(blitz_.get());
    if (result == CBlitzDialog::RESULT_BACK) {
        Start(&CMenuScene::CloseBlitzFlow);
        return;
    }
    // Low, medium and high are easy, normal and hard.
    const int difficulty = result - CBlitzDialog::RESULT_PLAY_LOW + BLITZ_DIFFICULTY_EASY;
    // Results map by offset: RESULT_PLAY_LOW gives BLITZ_DIFFICULTY_EASY and the next result the
    // next difficulty; anything mapping outside easy to hard is dropped.
    if (difficulty < BLITZ_DIFFICULTY_EASY || difficulty > BLITZ_DIFFICULTY_HARD)
        return;
    if (CUser* user = Player())
        user->SetBlitzDifficulty(difficulty);
    Start(&CMenuScene::BlitzPlayFlow);
}

// ---- Entry, city, options ----------------------------------------------

void CMenuScene::EnterFlow()
{
    switch (flow_.stage) {
    case 0:
        // Stage 0 starts trans_ fading in from black over panels refreshed for the current player;
        // later stages wait for that fade and for the panels.
        trans_->FadeIn(black, 0);
        RefreshForPlayer();
        OpenPanels();
        sound_theme_.Restart();
        flow_.stage = 1;
        break;
    default:
        if (!Idle(*trans_) || PanelsOpening())
            return;
        // ContinueEntry decides what follows the entry.
        ContinueEntry();
        break;
    }
}

void CMenuScene::ContinueEntry()
{
    // The order matters: notices first, then a first player when there are none, then the player
    // list when nobody is current, and only then the button appearances and the main menu. This
    // also runs after the last notice of the entry closes.
    if (HasNoticesForTheGame()) {
        flow_.EndFlow();
        // STATE_NOT_LOADED tells CloseNoticeFlow to continue the entry rather than return to a
        // state.
        notice_return_ = STATE_NOT_LOADED;
        Start(&CMenuScene::ShowNoticeFlow);
        return;
    }
    {
        std::vector<std::string> names;
        if (user_profiles.exists())
            user_profiles->GetUsers(names);
        if (names.empty()) {
            flow_.EndFlow();
            Start(&CMenuScene::OpenNewUserFlow);
            return;
        }
        // Players but nobody current (the stored name of the last one did
        // not read): the player says who they are before anything is played.
        if (CurrentProfile().empty()) {
            flow_.EndFlow();
            SetCityInfo(true);
            Start(&CMenuScene::OpenUserSelectFlow);
            return;
        }
        if (CUser* user = Player()) {
            // Each appearance plays once per player, because its flag is set as it starts.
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
    }
}

void CMenuScene::ShowNoticeFlow()
{
    if (flow_.stage == 0) {
        NoticeAbout about = NoticeAbout::players;
        // about starts as players; TakeNoticeForTheGame is given its address and the notice's text
        // is taken at stage 0 only.
        const std::string text = TakeNoticeForTheGame(&about);
        notice_->SetNotice(text, about);
    }
    // OpenDialogFlow opens the notice and dims at stage 0, then ends in STATE_NOTICE once the
    // notice is open.
    OpenDialogFlow(*notice_, true, STATE_NOTICE);
}

void CMenuScene::CloseNoticeFlow()
{
    if (flow_.stage == 0) {
        notice_->Close();
        // Another notice opens over the dimmed screen.
        if (!HasNoticesForTheGame())
            dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    // The close waits for the dim fader even when it was left dimmed for a following notice.
    if (!Idle(*dim_) || Closing(notice_.get()))
        return;
    if (notice_return_ == STATE_NOT_LOADED)
        ContinueEntry();
    else
        EndTo(notice_return_);
}

void CMenuScene::ReturnFromCityFlow()
{
    if (flow_.stage == 0) {
        SetCityInfo(true);
        OpenPanels();
        flow_.stage = 1;
        return;
    }
    // Waits for trans_, fading in after the best city, and for every panel to open.
    if (Idle(*trans_) && !PanelsOpening())
        EndTo(STATE_MAIN);
}

void CMenuScene::OpenNewUserFlow()
{
    OpenDialogFlow(*new_user_, true, STATE_FIRST_USER);
}

void CMenuScene::NewUserAddedFlow()
{
    switch (flow_.stage) {
    case 0: {
        // Dispatch has already checked that the name is usable; stage 0 makes it the current
        // profile and refreshes the panels.
        const std::string name = new_user_->GetUserName();
        if (user_profiles.exists()) {
            user_profiles->AddUser(name, false);
            user_profiles->SetCurUser(name);
        }
        RefreshForPlayer();
        flow_.stage = 1;
        break;
    }
    default:
        // Stage 1 on: one frame, then the dialog and the dimming close, and the flow ends in the
        // main menu.
        CloseAfterChangeFlow({new_user_.get()}, true, STATE_MAIN);
        break;
    }
}

void CMenuScene::ShowCityFlow()
{
    if (flow_.stage == 0) {
        // The panels close and the city view slides down with city info off; once the panels are
        // closed, info is turned back on and the scene finishes for the city.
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
        // Only trans_ is awaited; the panels are then closed at once in case their animation has
        // not ended behind the black.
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
    OpenDialogFlow(*options_, true, STATE_OPTIONS);
}

void CMenuScene::CloseOptionsFlow()
{
    CloseDialogFlow(*options_, true, STATE_MAIN);
}

// ---- Profiles -----------------------------------------------------------

void CMenuScene::OpenUserSelectFlow()
{
    if (flow_.stage == 0) {
        // The list is rebuilt from the profiles every time, with the current player selected and
        // cancel allowed only while somebody is current.
        user_select_->ClearUsers();
        std::vector<std::string> names;
        if (user_profiles.exists())
            user_profiles->GetUsers(names);
        for (const std::string& name : names)
            user_select_->AddUser(name);
        user_select_->SelectUser(CurrentProfile());
        user_select_->SetCancelAllowed(!CurrentProfile().empty());
    }
    OpenDialogFlow(*user_select_, true, STATE_USER_SELECT);
}

void CMenuScene::UserSelectedFlow()
{
    if (flow_.stage == 0) {
        const std::string name = user_select_->GetSelectedUser();
        // The current profile changes at stage 0 only when another name is chosen.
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
    // Stage 2 hands on to CloseUserSelectFlow, which runs its first step on any stage below 3.
    CloseUserSelectFlow();
}

// The list closes over a refreshed menu; also the tail of a selection.
void CMenuScene::CloseUserSelectFlow()
{
    // Stage 0 of its own or stage 2 from UserSelectedFlow both land here, so the list, the dimming
    // and the refresh all start on one frame.
    if (flow_.stage < 3) {
        dim_->FadeTo(0);
        user_select_->Close();
        RefreshForPlayer();
        flow_.stage = 3;
        return;
    }
    if (!Closing(user_select_.get()) && Idle(*dim_))
        EndTo(STATE_MAIN);
}

void CMenuScene::OpenAddUserFlow()
{
    // No dimming: the list behind has already dimmed the menu.
    OpenDialogFlow(*add_user_, false, STATE_ADD_USER);
}

void CMenuScene::CancelAddUserFlow()
{
    CloseDialogFlow(*add_user_, false, STATE_USER_SELECT);
}

void CMenuScene::UserExistsFlow()
{
    OpenDialogFlow(*user_exists_, false, STATE_USER_EXISTS);
}

void CMenuScene::CloseUserExistsFlow()
{
    // Back to the add dialog, with its name still in it.
    CloseDialogFlow(*user_exists_, false, STATE_ADD_USER);
}

void CMenuScene::UserAddedFlow()
{
    // DispatchAddUser has already stored the profile; the flow refreshes, then closes both the add
    // dialog and the list with the dimming.
    if (flow_.stage == 0) {
        RefreshForPlayer();
        flow_.stage = 1;
        return;
    }
    CloseAfterChangeFlow({add_user_.get(), user_select_.get()}, true, STATE_MAIN);
}

void CMenuScene::OpenDeleteUserFlow()
{
    // The name shown is set once, at stage 0.
    if (flow_.stage == 0)
        delete_user_->SetUserName(user_select_->GetSelectedUser());
    OpenDialogFlow(*delete_user_, false, STATE_DELETE_USER);
}

void CMenuScene::CancelDeleteUserFlow()
{
    CloseDialogFlow(*delete_user_, false, STATE_USER_SELECT);
}

void CMenuScene::DeleteUserFlow()
{
    switch (flow_.stage) {
    case 0:
        // The cancel rule is updated because the deleted player may have been the current one.
        if (user_profiles.exists())
            user_profiles->DeleteUser(user_select_->GetSelectedUser(), true);
        user_select_->RemoveSelectedUser();
        user_select_->SetCancelAllowed(!CurrentProfile().empty());
        // The menu behind the list no longer greets a removed player.
        RefreshForPlayer();
        flow_.stage = 1;
        break;
    default:
        // The flow ends back in the list, which stays dimmed behind it.
        CloseAfterChangeFlow({delete_user_.get()}, false, STATE_USER_SELECT);
        break;
    }
}

// ---- Shared dialogs, exit, hints -------------------------------------------

void CMenuScene::OpenTrophyRoomFlow()
{
    const auto& room = common_dialogs_->GetTrophyRoom();
    OpenFullScreenFlow(room.get(), [this, &room] {
        room->Open();
        // The city is hidden once the room is up behind the black screen.
        HideCityNow();
    }, STATE_TROPHY_ROOM);
}

void CMenuScene::CloseTrophyRoomFlow()
{
    // The city is back before the screen fades in.
    CloseFullScreenFlow(common_dialogs_->GetTrophyRoom().get(), [this] { ShowCityNow(); });
}

void CMenuScene::OpenMoreGamesFlow()
{
    OpenFullScreenFlow(common_dialogs_->GetMoreGamesDialog().get(), [this] {
        // The dialog exists only between this load and the release in CloseMoreGamesFlow; the
        // pointer is read again on each frame's call, so the waiting stage sees the dialog loaded
        // here.
        common_dialogs_->LoadMoreGamesDialog();
        common_dialogs_->GetMoreGamesDialog()->Open();
    }, STATE_MORE_GAMES);
}

void CMenuScene::CloseMoreGamesFlow()
{
    CloseFullScreenFlow(common_dialogs_->GetMoreGamesDialog().get(), [this] { common_dialogs_->ReleaseMoreGamesDialog(); });
}

// The game's help over the dimmed menu.
void CMenuScene::OpenHelpFlow()
{
    OpenDialogFlow(*common_dialogs_->GetHelpDialog(), true, STATE_HELP);
}

void CMenuScene::CloseHelpFlow()
{
    CloseDialogFlow(*common_dialogs_->GetHelpDialog(), true, STATE_MAIN);
}

void CMenuScene::ExitFlow()
{
    // Stage 2 waits for an answer: OK fades to black and the last stage finishes with RESULT_QUIT,
    // leaving the dialog open under the black; BACK closes the dialog and the dimming and stage 3
    // returns to the main menu.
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
    // The hint's index is read from the queue's front on every call; remove takes it out of the
    // depot and the queue, and runs once, either at failure or once the hint is open.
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
            // A zero-sized target at the hint's offset.
            const velmo::core::rect2f target{hint.offset_x, hint.offset_y, hint.offset_x, hint.offset_y};
            hint_dialog_ = common_dialogs_->GetHintDialog(static_cast<HintType>(type),
                                                          static_cast<int>(hint.page), target);
        }
        // A hint with no dialog is dropped and the menu returns to main, where DispatchMain takes
        // the next queued hint.
        if (!hint_dialog_) {
            EndTo(STATE_MAIN);
            remove();
            return;
        }
        hint_dialog_->Open();
        // Arrow hints leave the menu undimmed.
        if (type != HINT_ARROW)
            dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    if (Opening(hint_dialog_.get()))
        return;
    // The hint leaves the queue once its dialog is open, not when it closes.
    EndTo(STATE_HINT);
    remove();
}

void CMenuScene::CloseHintFlow()
{
    if (flow_.stage == 0) {
        hint_dialog_->Close();
        // The dimming is lifted even for an arrow hint that never dimmed.
        dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    if (!Idle(*dim_) || Closing(hint_dialog_.get()))
        return;
    EndTo(STATE_MAIN);
    // The dialog is let go only after it has closed.
    hint_dialog_.reset();
}

// ---- Adventure ------------------------------------------------------------

void CMenuScene::LeaveForAdventure()
{
    ClosePanels();
    trans_->FadeOut(0, black);
    // Stage 1 is set directly, so callers from stage 0, 4 or 5 all continue at AdventureFlow's
    // stage 1.
    flow_.stage = 1;
}

void CMenuScene::AdventureFlow()
{
    CUser* user = Player();
    // The player is checked on every frame; without one the flow ends in the main menu.
    if (user == nullptr) {
        EndTo(STATE_MAIN);
        return;
    }
    switch (flow_.stage) {
    case 0:
        // A started adventure is simply entered; a finished one asks whether to restart; otherwise
        // a new adventure starts with the intro and the cursor hidden.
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
        // Behind the black screen: the panels close at once, the dimming clears, a restarted city
        // is applied and the intro opens.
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
            // The cursor returns once the intro opens, and the player is marked as having seen it.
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
        // With every epoch complete the selector is skipped.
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
        // The first-show mode is used only the first time per player.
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
        // The selector's appear animation starts once it is open and the screen is clear; the
        // intro is released here.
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
        // NEWGAME works on both dialogs, RESTART only on the fail dialog, BACK only on the
        // complete dialog; any other answer is read and the flow keeps waiting.
        if (result == CAdventureRestartDialog::RESULT_NEWGAME) {
            // A new adventure forgets that the intro was seen; the player
            // who saw it is not shown it again.
            const bool intro_seen = user->_was_intro_shown;
            user->StartAdventure();
            user->_was_intro_shown = intro_seen;
            // The city is applied at stage 1, behind the black screen.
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
        // Only the complete dialog has a BACK that reaches here, so only it is awaited.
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
    // The selector closes at once behind the black screen before the scene finishes.
    common_dialogs_->GetEpochSelector()->CloseImmediately();
    Finish(AdventureResult());
}

int CMenuScene::AdventureResult()
{
    const CUser* user = Player();
    // Scene 1 leads to the shop; any other scene, or no player, leads to the game.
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
        // Three stages: fade to black; behind it open the panels, close the selector and restart
        // the theme, then fade clear; end once all have settled.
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
        // The game mode is cleared only once the main menu is back.
        SetGameMode(GAME_MODE_NONE);
        EndTo(STATE_MAIN);
        break;
    }
}

// ---- Mode menus ---------------------------------------------------------------

void CMenuScene::LoadExtrasDialogs()
{
    // extras_loaded_ marks the set as made; the release clears it.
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
    Drop(extras_, extras_denied_, tips_, dev_diary_);
    extras_loaded_ = false;
}

void CMenuScene::LoadTourneyDialogs()
{
    // tourney_start_ is made last and marks the set as loaded; ReleaseTourneyDialogs drops it
    // first.
    if (tourney_start_)
        return;
    const velmo::CXmlFile file(tourney_layout_file, false);
    const velmo::CXmlNode root = file.SelectNode("TourneyDialogs");
    tourney_ = Make<CTourneyDialog>(root, "TourneyDialog", this);
    tourney_start_ = Make<CTourneyStartLevelDialog>(root, "TourneyStartLevelDialog", this);
}

void CMenuScene::ReleaseTourneyDialogs()
{
    if (tourney_start_)
        Drop(tourney_start_, tourney_);
}

void CMenuScene::LoadBlitzDialogs()
{
    // blitz_start_, made last, marks the set as loaded; the release drops it first.
    if (blitz_start_)
        return;
    const velmo::CXmlFile file(blitz_layout_file, false);
    const velmo::CXmlNode root = file.SelectNode("BlitzDialogs");
    blitz_ = Make<CBlitzDialog>(root, "BlitzDialog", this);
    blitz_help_ = Make<CBlitzHelpDialog>(root, "BlitzHelpDialog", this);
    blitz_continue_ = Make<CBlitzContinueDialog>(root, "BlitzContinueDialog", this);
    blitz_start_ = Make<CBlitzStartDialog>(root, "BlitzStartDialog", this);
}

void CMenuScene::ReleaseBlitzDialogs()
{
    Drop(blitz_start_, blitz_continue_, blitz_help_, blitz_);
}

AWidget* CMenuScene::ModeDialog(int mode) const
{
    // Null for any other mode, and for a menu whose dialogs are not loaded; DoPreRun and DoPostRun
    // check for null.
    switch (mode) {
    case GAME_MODE_TOURNEY:
        return tourney_.get();
    case GAME_MODE_BLITZ:
        return blitz_.get();
    case GAME_MODE_EXTRAS:
        return extras_.get();
    default:
        return nullptr;
    }
}

void CMenuScene::LoadModeDialogs(int mode)
{
    // Any mode other than tourney and blitz loads the extras dialogs.
    if (mode == GAME_MODE_TOURNEY)
        LoadTourneyDialogs();
    else if (mode == GAME_MODE_BLITZ)
        LoadBlitzDialogs();
    else
        LoadExtrasDialogs();
}

void CMenuScene::ReleaseModeDialogs(int mode)
{
    if (mode == GAME_MODE_TOURNEY)
        ReleaseTourneyDialogs();
    else if (mode == GAME_MODE_BLITZ)
        ReleaseBlitzDialogs();
    else
        ReleaseExtrasDialogs();
}

int CMenuScene::ModeState(int mode)
{
    // The same fall-through: any other mode maps to STATE_EXTRAS.
    return mode == GAME_MODE_TOURNEY ? STATE_TOURNEY : mode == GAME_MODE_BLITZ ? STATE_BLITZ : STATE_EXTRAS;
}

// The tourney and blitz menus come and go behind the dim fader, the extras
// menu behind the transition fader, both faded to black.
void CMenuScene::OpenModeFlow(int mode)
{
    CScreenFader& fader = mode == GAME_MODE_EXTRAS ? *trans_ : *dim_;
    switch (flow_.stage) {
    case 0:
        // Stage 0 closes the panels while the fader goes black; stage 1, behind the black,
        // finishes the panels, loads and opens the menu, hides the city and fades clear; stage 2
        // ends in the mode's state.
        ClosePanels();
        fader.FadeTo(black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(fader))
            return;
        FinishPanelsClosing();
        LoadModeDialogs(mode);
        sound_theme_.Stop();
        ModeDialog(mode)->Open();
        HideCityNow();
        fader.FadeTo(0);
        flow_.stage = 2;
        break;
    default:
        if (!Idle(fader))
            return;
        // The extras menu leaves the mode to its PLAY.
        if (mode != GAME_MODE_EXTRAS)
            SetGameMode(mode);
        if (mode == GAME_MODE_TOURNEY)
            tourney_->StartUpgradeEffects();
        EndTo(ModeState(mode));
        break;
    }
}

void CMenuScene::CloseModeFlow(int mode)
{
    CScreenFader& fader = mode == GAME_MODE_EXTRAS ? *trans_ : *dim_;
    switch (flow_.stage) {
    case 0:
        fader.FadeTo(black);
        flow_.stage = 1;
        break;
    case 1:
        if (!Idle(fader))
            return;
        // Behind the black the menu closes at once and its dialogs are released; the panels open
        // and are forced fully open once the screen is clear.
        ModeDialog(mode)->CloseImmediately();
        sound_theme_.Restart();
        ReleaseModeDialogs(mode);
        ShowCityNow();
        OpenPanels();
        fader.FadeTo(0);
        flow_.stage = 2;
        break;
    default:
        if (!Idle(fader))
            return;
        FinishPanelsOpening();
        SetGameMode(GAME_MODE_NONE);
        EndTo(STATE_MAIN);
        break;
    }
}

void CMenuScene::ReturnToModeFlow(int state)
{
    if (flow_.stage == 0) {
        // DoPreRun has already opened the mode's menu at once; this flow only fades in from black.
        trans_->FadeIn(black, 0);
        flow_.stage = 1;
        return;
    }
    if (!Idle(*trans_))
        return;
    // A better medal or cup of the level just played appears now.
    if (state == STATE_TOURNEY && tourney_)
        tourney_->StartUpgradeEffects();
    EndTo(state);
}

void CMenuScene::OpenTourneyFlow()
{
    OpenModeFlow(GAME_MODE_TOURNEY);
}

void CMenuScene::CloseTourneyFlow()
{
    CloseModeFlow(GAME_MODE_TOURNEY);
}

void CMenuScene::ReturnToTourneyFlow()
{
    ReturnToModeFlow(STATE_TOURNEY);
}

void CMenuScene::OpenBlitzFlow()
{
    OpenModeFlow(GAME_MODE_BLITZ);
}

void CMenuScene::CloseBlitzFlow()
{
    CloseModeFlow(GAME_MODE_BLITZ);
}

void CMenuScene::ReturnToBlitzFlow()
{
    ReturnToModeFlow(STATE_BLITZ);
}

void CMenuScene::OpenExtrasFlow()
{
    OpenModeFlow(GAME_MODE_EXTRAS);
}

void CMenuScene::CloseExtrasFlow()
{
    CloseModeFlow(GAME_MODE_EXTRAS);
}

void CMenuScene::ReturnToExtrasFlow()
{
    ReturnToModeFlow(STATE_EXTRAS);
}

void CMenuScene::TourneyPlayFlow()
{
    switch (flow_.stage) {
    case 0:
        // The level was chosen as the flow started.
        if (tourney_start_->SetupBonuses()) {
            tourney_start_->Open();
            dim_->FadeTo(dim_alpha);
            flow_.stage = 1;
        } else {
            trans_->FadeTo(black);
            // Stage 3 falls to the default case, which leaves for the game.
            flow_.stage = 3;
        }
        break;
    case 1: {
        if (Opening(tourney_start_.get()))
            return;
        const int result = TakeResult(tourney_start_.get());
        if (result == CTourneyStartLevelDialog::RESULT_OK) {
            trans_->FadeTo(black);
            tourney_start_->Close();
            flow_.stage = 3;
        } else if (result == CTourneyStartLevelDialog::RESULT_BACK) {
            dim_->FadeTo(0);
            tourney_start_->Close();
            flow_.stage = 2;
        }
        break;
    }
    case 2:
        if (Idle(*dim_) && !Closing(tourney_start_.get()))
            EndTo(STATE_TOURNEY);
        break;
    default:
        if (!Idle(*trans_))
            return;
        if (CUser* user = Player()) {
            // The bonus is read from the start dialog even when it never opened.
            user->SetTourneyBonus(tourney_start_->GetSelectedBonus());
            user->ResetTourney(-1);
        }
        // The dimming is cleared so it does not stay over the next run.
        dim_->SetAlpha(0);
        Finish(RESULT_GAME);
        break;
    }
}

void CMenuScene::RestartBlitz(bool from_save_point)
{
    CUser* user = Player();
    if (user == nullptr)
        return;
    // The current difficulty's run is finished and started again, from the save point or the
    // beginning, and the blitz menu's labels follow.
    user->FinishBlitz(user->_blz_difficulty);
    user->StartBlitz(from_save_point, user->_blz_difficulty);
    blitz_->UpdateLabels();
}

std::array<AWidget*, 3> CMenuScene::BlitzQuestions() const
{
    // Help, start, continue: the questions BlitzPlayFlow can open.
    return {blitz_help_.get(), blitz_start_.get(), blitz_continue_.get()};
}

void CMenuScene::CloseBlitzQuestions()
{
    // Close is called on all three, whether open or not.
    for (AWidget* dialog : BlitzQuestions())
        dialog->Close();
}

// The stages follow the questions: 5 the rules of a difficulty never played,
// 1 the choice between them, 6 continue or start again, 2 from the save point
// or the beginning; 3 leaves for the game, 4 goes back to the blitz menu.
void CMenuScene::BlitzPlayFlow()
{
    CUser* user = Player();
    if (user == nullptr) {
        EndTo(STATE_BLITZ);
        return;
    }
    // The difficulty DispatchBlitz stored picks the record, read again on every frame.
    const int difficulty = user->_blz_difficulty;
    const CUser::BlitzData& record = user->_blz_records[difficulty];
    const bool has_save_point = record.save_point != CUser::no_level;
    switch (flow_.stage) {
    case 0:
        if (record.was_help_shown) {
            flow_.stage = 1;
        } else {
            blitz_help_->Open();
            dim_->FadeTo(dim_alpha);
            flow_.stage = 5;
        }
        break;
    case 1:
        // A level in progress asks continue or start again; a save point asks where to start; with
        // neither, the run starts from the beginning with no question.
        if (user->IsLevelPlaying(GAME_MODE_BLITZ, difficulty)) {
            blitz_continue_->Open();
            dim_->FadeTo(dim_alpha);
            flow_.stage = 6;
        } else if (has_save_point) {
            blitz_start_->Open();
            dim_->FadeTo(dim_alpha);
            flow_.stage = 2;
        } else {
            user->StartBlitz(false, difficulty);
            trans_->FadeTo(black);
            flow_.stage = 3;
        }
        break;
    case 2: {
        // Coming from the help or continue question, stage 2 waits for it to close and for the
        // start question to open.
        if (Closing(blitz_help_.get()) || Closing(blitz_continue_.get()) || Opening(blitz_start_.get()))
            return;
        const int result = TakeResult(blitz_start_.get());
        if (result == CBlitzStartDialog::RESULT_BACK) {
            CloseBlitzQuestions();
            dim_->FadeTo(0);
            flow_.stage = 4;
        } else if (result == CBlitzStartDialog::RESULT_SAVE_POINT || result == CBlitzStartDialog::RESULT_BEGINNING) {
            RestartBlitz(result == CBlitzStartDialog::RESULT_SAVE_POINT);
            CloseBlitzQuestions();
            trans_->FadeTo(black);
            flow_.stage = 3;
        }
        break;
    }
    case 3:
        if (!Idle(*trans_))
            return;
        for (AWidget* dialog : BlitzQuestions())
            dialog->CloseImmediately();
        dim_->SetAlpha(0);
        Finish(RESULT_GAME);
        break;
    case 4: {
        const auto questions = BlitzQuestions();
        if (Idle(*dim_) && std::none_of(questions.begin(), questions.end(), [](const AWidget* dialog) { return Closing(dialog); }))
            EndTo(STATE_BLITZ);
        break;
    }
    case 5: {
        if (Opening(blitz_help_.get()))
            return;
        const int result = TakeResult(blitz_help_.get());
        if (result == CBlitzHelpDialog::RESULT_BACK) {
            blitz_help_->Close();
            dim_->FadeTo(0);
            flow_.stage = 4;
        } else if (result == CBlitzHelpDialog::RESULT_PLAY) {
            // The rules are marked seen only on PLAY; BACK shows them again next time.
            user->_blz_records[difficulty].was_help_shown = true;
            blitz_help_->Close();
            flow_.stage = 1;
        }
        break;
    }
    default: {
        if (Opening(blitz_continue_.get()))
            return;
        const int result = TakeResult(blitz_continue_.get());
        if (result == CBlitzContinueDialog::RESULT_REPLAY) {
            // The start question comes over this one when there is a save point.
            if (has_save_point) {
                // The continue question stays open under the start question; stage 2 closes every
                // question on any answer.
                blitz_start_->Open();
                flow_.stage = 2;
                return;
            }
            RestartBlitz(false);
            blitz_continue_->Close();
            trans_->FadeTo(black);
            flow_.stage = 3;
        } else if (result == CBlitzContinueDialog::RESULT_BACK) {
            blitz_continue_->Close();
            dim_->FadeTo(0);
            flow_.stage = 4;
        } else if (result == CBlitzContinueDialog::RESULT_CONTINUE) {
            // The interrupted level resumes.
            blitz_continue_->Close();
            trans_->FadeTo(black);
            flow_.stage = 3;
        }
        break;
    }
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
    // Stages 0 and 3 fade to black (3 only after BACK), 1 and 4 open or close the pages at once
    // and fade in, 2 waits to show the pages, and 5 ends in the extras menu.
    switch (flow_.stage) {
    case 0:
    case 3:
        // At stage 3 any other result is read and dropped.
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
        // Only a player who has completed the adventure may play extras; everyone else sees the
        // denied dialog.
        if (user != nullptr && user->_adv_was_completed) {
            // When the extras' scene is unavailable the menu stays, with the game mode unchanged.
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
        // ExtrasResult is read after StartExtras and SetExtrasFinished, so it follows the player's
        // scene as it is now.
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

// A dialog opens (over the dimmed menu when `dim`); the flow ends in `state`
// once it is open.
void CMenuScene::OpenDialogFlow(AWidget& dialog, bool dim, int state)
{
    if (flow_.stage == 0) {
        dialog.Open();
        if (dim)
            dim_->FadeTo(dim_alpha);
        flow_.stage = 1;
        return;
    }
    // The flow ends once the dialog is open, without waiting for the dimming.
    if (!Opening(&dialog))
        EndTo(state);
}

// The dialog closes (and the dimming lifts when `dim`); the flow ends in
// `state` once both are done.
void CMenuScene::CloseDialogFlow(AWidget& dialog, bool dim, int state)
{
    if (flow_.stage == 0) {
        dialog.Close();
        if (dim)
            dim_->FadeTo(0);
        flow_.stage = 1;
        return;
    }
    // The dim fader is awaited even when `dim` is false; it is then idle unless another fade runs.
    if (Idle(*dim_) && !Closing(&dialog))
        EndTo(state);
}

// Stage 0 opens the dialog, unseen: the panels close as the screen fades to
// black, then `open` shows it; the flow ends in `state` once `dialog` (as it
// is after `open`) is open.
void CMenuScene::OpenFullScreenFlow(const AWidget* dialog, const std::function<void()>& open, int state)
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
        // Panels still closing when the screen turns black are made to finish.
        FinishPanelsClosing();
        open();
        flow_.stage = 2;
        break;
    default:
        if (!Opening(dialog))
            EndTo(state);
        break;
    }
}

// The dialog closes; then `closed` runs while the screen fades in from black
// and the panels open, and the flow ends in the main menu.  `dialog` is only
// read until it has closed.
void CMenuScene::CloseFullScreenFlow(AWidget* dialog, const std::function<void()>& closed)
{
    switch (flow_.stage) {
    case 0:
        dialog->Close();
        flow_.stage = 1;
        break;
    case 1:
        if (Closing(dialog))
            return;
        closed();
        // trans_ fades clear while the panels open.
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

// The stages from 1 on of a flow that changed the profiles in stage 0: one
// frame passes, then the dialogs close (with the dimming when `dim`), and the
// flow ends in `state` once they have closed.
void CMenuScene::CloseAfterChangeFlow(std::initializer_list<AWidget*> dialogs, bool dim, int state)
{
    switch (flow_.stage) {
    // Stage 0 belongs to the calling flow, so this starts at 1.
    case 1:
        flow_.stage = 2;
        break;
    case 2:
        if (dim)
            dim_->FadeTo(0);
        for (AWidget* dialog : dialogs)
            dialog->Close();
        flow_.stage = 3;
        break;
    default:
        if (std::none_of(dialogs.begin(), dialogs.end(), [](const AWidget* dialog) { return Closing(dialog); }) &&
            (!dim || Idle(*dim_)))
            EndTo(state);
        break;
    }
}

void CMenuScene::Finish(int result)
{
    // After this DoUpdateAfterWidgets returns false and the scene stops updating.
    flow_.EndFlow();
    SetResult(result);
    SetRunState(STOPPING);
}

bool CMenuScene::Idle(const CScreenFader& fader)
{
    return !fader.IsFading();
}

std::array<AWidget*, 3> CMenuScene::Panels() const
{
    // Top, bottom, link: the order every panel loop uses.
    return {top_panel_.get(), bottom_panel_.get(), link_panel_.get()};
}

// The city goes with the panels: raised above the bottom panel while it
// stands, down to the screen's bottom edge while it is gone (the epoch
// page, the city on its own, the full-screen windows), so the picture
// always reaches the edges.
void CMenuScene::OpenPanels()
{
    for (AWidget* panel : Panels())
        panel->Open();
    // The view slides with the panels' animation; ClosePanelsNow sets the offset at once instead.
    if (city_)
        city_->SlideViewTo(raised_city_view_);
}

void CMenuScene::ClosePanels()
{
    for (AWidget* panel : Panels())
        panel->Close();
    if (city_)
        city_->SlideViewTo(0.0f);
}

void CMenuScene::ClosePanelsNow()
{
    for (AWidget* panel : Panels())
        panel->CloseImmediately();
    if (city_)
        city_->SetViewOffset(0.0f);
}

void CMenuScene::FinishPanelsClosing()
{
    // Only panels caught mid-close are finished; open or closed ones are left as they are.
    for (AWidget* panel : Panels())
        if (Closing(panel))
            panel->FinishClosing();
}

void CMenuScene::FinishPanelsOpening()
{
    for (AWidget* panel : Panels())
        if (Opening(panel))
            panel->FinishOpening();
}

bool CMenuScene::PanelsOpening() const
{
    const auto panels = Panels();
    return std::any_of(panels.begin(), panels.end(), [](const AWidget* panel) { return Opening(panel); });
}

bool CMenuScene::PanelsClosing() const
{
    const auto panels = Panels();
    return std::any_of(panels.begin(), panels.end(), [](const AWidget* panel) { return Closing(panel); });
}

void CMenuScene::RefreshForPlayer()
{
    top_panel_->Refresh();
    bottom_panel_->Refresh();
    // Must follow the bottom panel's Refresh, which sets the tourney and blitz buttons enabled
    // from the player's flags; UpdateLeaveButtons then disables them again when the game scene is
    // unavailable.
    UpdateLeaveButtons();
    if (common_dialogs_)
        common_dialogs_->ResetArrowHintSkip();
}

// The best city, and the tourney and blitz menus that lead to the game,
// stay shut while the game lacks the scene they lead to.
void CMenuScene::UpdateLeaveButtons()
{
    if (const auto best_city = top_panel_->FindWidget("ID_BEST_CITY"))
        best_city->SetEnabled(CanLeave(RESULT_BEST_CITY));
    // Best city is enabled or disabled either way, but tourney and blitz are only ever disabled
    // here; enabling them is left to the bottom panel.
    if (CanLeave(RESULT_GAME))
        return;
    for (const char* id : {"ID_TOURNEY", "ID_BLITZ"})
        if (const auto button = bottom_panel_->FindWidget(id))
            button->Disable();
}

void CMenuScene::ShowCityNow()
{
    // The city comes first; the backdrop stands in only when there is no city.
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
    // cursor_hidden_ pairs hides with shows: repeated calls do nothing, and the destructor shows a
    // cursor left hidden.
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
