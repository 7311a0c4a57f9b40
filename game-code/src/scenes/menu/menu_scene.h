// The main menu: the player's city behind three panels, the profile,
// options, exit and adventure-restart dialogs over it, the way into the
// adventure (intro, epoch selector) and the tourney, blitz and extras menus.  Everything the
// player does runs through the scene's flows; the scene leaves by its
// result, which the game object turns into the next scene.
#pragma once

#include "core/referrable.h"
#include "gui/scene.h"
#include "kernel/audio.h"
#include "scenes/scene_flow.h"
#include "sound/sound_theme.h"
#include "systems/observers.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiDialog;
class CGuiDialogEx;
class CPicture;
} // namespace velmo

class CAddUserDialog;
class CAdventureRestartDialog;
class CBlitzContinueDialog;
class CBlitzDialog;
class CBlitzHelpDialog;
class CBlitzStartDialog;
class CBottomMenuPanel;
class CCommonCity;
class CCommonDialogs;
class CDeleteUserDialog;
class CExitDialog;
class CExtrasDialog;
class CExtrasPagesDialog;
class CExtrasPlayDeniedDialog;
class IOptionsHost;
class COptionsDialog;
class CPRManMenuPanel;
class CScreenFader;
class CTopMenuPanel;
class CTourneyDialog;
class CTourneyStartLevelDialog;
class CUserExistsDialog;
class CNoticeDialog;
class CUserSelectDialog;

class CMenuScene : public velmo::AScene, public velmo::AObserver {
public:
    static constexpr const char* layout_file = "Settings/Scenes/Menu/menu.xml";
    static constexpr const char* extras_layout_file = "Settings/Scenes/Menu/menu_extras_gui.xml";
    static constexpr const char* tourney_layout_file = "Settings/Scenes/Menu/menu_tourney_gui.xml";
    static constexpr const char* blitz_layout_file = "Settings/Scenes/Menu/menu_blitz_gui.xml";
    static constexpr int running_state = 1;

    enum MenuState : int {
        STATE_NOT_LOADED = 0,
        STATE_FLOW = running_state,
        STATE_MAIN = 2,
        STATE_OPTIONS = 3,
        STATE_HINT = 5,
        STATE_EPOCHS = 7,
        STATE_TOURNEY = 8,
        STATE_BLITZ = 9,
        STATE_EXTRAS = 10,
        STATE_TROPHY_ROOM = 11,
        STATE_MORE_GAMES = 12,
        STATE_HELP = 13,
        STATE_FIRST_USER = 14,
        STATE_USER_SELECT = 15,
        STATE_DELETE_USER = 16,
        STATE_ADD_USER = 17,
        STATE_USER_EXISTS = 18,
        STATE_NOTICE = 19,
    };
    // What the game object does next.
    enum Result : int { RESULT_QUIT = 0, RESULT_GAME = 1, RESULT_SHOP = 2, RESULT_CITY = 3, RESULT_BEST_CITY = 4 };
    // Why the scene is entered.
    enum Entry : int { ENTRY_START = 1, ENTRY_FROM_GAME = 2, ENTRY_FROM_CITY = 3, ENTRY_FROM_BEST_CITY = 4 };

    // Whether the game has a scene to take one of the results; the menu keeps
    // the ways that lead nowhere shut (every way open without one).
    using LeaveCheck = std::function<bool(int result)>;

    // `city` may be empty: the menu then shows the skyline of its own layout
    // behind the panels.
    // The options dialog changes the options through `options_host`, which
    // outlives the scene.
    CMenuScene(std::shared_ptr<CCommonDialogs> dialogs, std::shared_ptr<CCommonCity> city,
               IOptionsHost& options_host);
    ~CMenuScene() override;

    void SetLeaveCheck(LeaveCheck check) { can_leave_ = std::move(check); }
    // The splash music, played on until it has faded to silence.
    void TakeMusicChannel(velmo::core::dynamic_interface<velmo::IChannel> channel);

    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    int GetState() const { return flow_.state; }
    bool IsFlowRunning() const { return flow_.IsRunning(); }
    const velmo::core::dynamic_interface<velmo::IChannel>& GetMusicChannel() const { return music_channel_; }
    const SoundTheme& GetSoundTheme() const { return sound_theme_; }
    const std::vector<int>& GetHintQueue() const { return hint_queue_; }
    const std::shared_ptr<CTopMenuPanel>& GetTopPanel() const { return top_panel_; }
    const std::shared_ptr<CBottomMenuPanel>& GetBottomPanel() const { return bottom_panel_; }
    const std::shared_ptr<CPRManMenuPanel>& GetLinkPanel() const { return link_panel_; }
    const std::shared_ptr<COptionsDialog>& GetOptionsDialog() const { return options_; }
    const std::shared_ptr<CAdventureRestartDialog>& GetRestartFailDialog() const { return restart_fail_; }
    const std::shared_ptr<CAdventureRestartDialog>& GetRestartCompleteDialog() const { return restart_complete_; }
    const std::shared_ptr<CExitDialog>& GetExitDialog() const { return exit_; }
    const std::shared_ptr<CUserSelectDialog>& GetUserSelectDialog() const { return user_select_; }
    const std::shared_ptr<CAddUserDialog>& GetAddUserDialog() const { return add_user_; }
    const std::shared_ptr<CAddUserDialog>& GetNewUserDialog() const { return new_user_; }
    const std::shared_ptr<CUserExistsDialog>& GetUserExistsDialog() const { return user_exists_; }
    const std::shared_ptr<CNoticeDialog>& GetNoticeDialog() const { return notice_; }
    const std::shared_ptr<CDeleteUserDialog>& GetDeleteUserDialog() const { return delete_user_; }
    const std::shared_ptr<velmo::CGuiDialogEx>& GetHintDialog() const { return hint_dialog_; }
    const std::shared_ptr<CExtrasDialog>& GetExtrasDialog() const { return extras_; }
    const std::shared_ptr<CExtrasPlayDeniedDialog>& GetExtrasPlayDeniedDialog() const { return extras_denied_; }
    const std::shared_ptr<CExtrasPagesDialog>& GetTipsDialog() const { return tips_; }
    const std::shared_ptr<CExtrasPagesDialog>& GetDevDiaryDialog() const { return dev_diary_; }
    const std::shared_ptr<CTourneyDialog>& GetTourneyDialog() const { return tourney_; }
    const std::shared_ptr<CTourneyStartLevelDialog>& GetTourneyStartDialog() const { return tourney_start_; }
    const std::shared_ptr<CBlitzDialog>& GetBlitzDialog() const { return blitz_; }
    const std::shared_ptr<CBlitzHelpDialog>& GetBlitzHelpDialog() const { return blitz_help_; }
    const std::shared_ptr<CBlitzStartDialog>& GetBlitzStartDialog() const { return blitz_start_; }
    const std::shared_ptr<CBlitzContinueDialog>& GetBlitzContinueDialog() const { return blitz_continue_; }
    const std::shared_ptr<CScreenFader>& GetDimFader() const { return dim_; }
    const std::shared_ptr<CScreenFader>& GetTransitionFader() const { return trans_; }
    // The skyline shown while the menu has no city view.
    const std::shared_ptr<velmo::CPicture>& GetBackdrop() const { return backdrop_; }

protected:
    bool DoLoad() override;
    void DoUnload() override {}
    void DoPreRun() override;
    void DoPostRun() override;
    bool DoUpdateAfterWidgets(float dt) override;
    void DoRenderAfterWidgets() override {}
    void DoPressMainButton() override;

private:
    using Flow = SceneFlow<CMenuScene>::Flow;

    // Per-state polling of the dialog the state belongs to.
    void Dispatch();
    void DispatchMain();
    void DispatchUserSelect();
    void DispatchAddUser();
    void DispatchExtras();
    void DispatchTourney();
    void DispatchBlitz();

    // Main menu, city, options, profiles, shared dialogs, exit, hints.
    void EnterFlow();
    void ReturnFromCityFlow();
    void OpenNewUserFlow();
    void NewUserAddedFlow();
    void ShowCityFlow();
    void ShowBestCityFlow();
    void OpenOptionsFlow();
    void CloseOptionsFlow();
    void OpenUserSelectFlow();
    void UserSelectedFlow();
    void CloseUserSelectFlow();
    void OpenAddUserFlow();
    void CancelAddUserFlow();
    void UserExistsFlow();
    void CloseUserExistsFlow();
    // A notice the system could not show, in the game's own dialog: at the
    // entry before the menu asks anything (the entry goes on once each was
    // read), and whenever the menu comes to rest in its main menu or a mode
    // menu while one waits (kept after the menu opened: a profile picked
    // from the list, a return from the city, a game or a mode menu), which
    // it shows again after the last.
    void ShowNoticeFlow();
    void CloseNoticeFlow();
    // The entry's last step: notices, then a player (a name for the first,
    // the list while nobody is current), then the menu.
    void ContinueEntry();
    void UserAddedFlow();
    void OpenDeleteUserFlow();
    void CancelDeleteUserFlow();
    void DeleteUserFlow();
    void OpenTrophyRoomFlow();
    void CloseTrophyRoomFlow();
    void OpenMoreGamesFlow();
    void CloseMoreGamesFlow();
    void OpenHelpFlow();
    void CloseHelpFlow();
    void ExitFlow();
    void ShowHintFlow();
    void CloseHintFlow();
    // The adventure and the tourney, blitz and extras menus.
    void AdventureFlow();
    void EpochPlayFlow();
    void EpochBackFlow();
    void OpenTourneyFlow();
    void CloseTourneyFlow();
    void ReturnToTourneyFlow();
    void TourneyPlayFlow();
    void OpenBlitzFlow();
    void CloseBlitzFlow();
    void ReturnToBlitzFlow();
    void BlitzPlayFlow();
    void OpenExtrasFlow();
    void CloseExtrasFlow();
    void ReturnToExtrasFlow();
    void DevDiaryFlow();
    void TipsAndTricksFlow();
    void ExtrasPlayFlow();

    // Shared steps of the flows.
    void Start(Flow flow) { flow_.StartFlow(flow); }
    void EndTo(int state) { flow_.EndFlowTo(state); }
    void Finish(int result);
    void OpenDialogFlow(velmo::AWidget& dialog, bool dim, int state);
    void CloseDialogFlow(velmo::AWidget& dialog, bool dim, int state);
    // A dialog over the whole screen comes and goes behind a fade to black.
    void OpenFullScreenFlow(const velmo::AWidget* dialog, const std::function<void()>& open, int state);
    void CloseFullScreenFlow(velmo::AWidget* dialog, const std::function<void()>& closed);
    void CloseAfterChangeFlow(std::initializer_list<velmo::AWidget*> dialogs, bool dim, int state);
    void LeaveForAdventure();
    // Where the adventure, or the extras, go on: the game or the shop.
    static int AdventureResult();
    static int ExtrasResult();
    // The top, bottom and link panels.
    std::array<velmo::AWidget*, 3> Panels() const;
    void OpenPanels();
    void ClosePanels();
    void ClosePanelsNow();
    void FinishPanelsClosing();
    void FinishPanelsOpening();
    bool PanelsOpening() const;
    bool PanelsClosing() const;
    // The panels show the current player, whose arrow hints may show again.
    void RefreshForPlayer();
    void ShowCityNow();
    void HideCityNow();
    void SetCityInfo(bool enabled);
    void HideCursor();
    void ShowCursor();
    bool CanLeave(int result) const { return !can_leave_ || can_leave_(result); }
    void UpdateLeaveButtons();
    void LoadExtrasDialogs();
    void ReleaseExtrasDialogs();
    void LoadTourneyDialogs();
    void ReleaseTourneyDialogs();
    void LoadBlitzDialogs();
    void ReleaseBlitzDialogs();
    void PagesFlow(CExtrasPagesDialog& pages);
    // A mode menu (by game mode) opens and closes behind a fade to black;
    // back from a game it fades in from black.
    void OpenModeFlow(int mode);
    void CloseModeFlow(int mode);
    void ReturnToModeFlow(int state);
    // The menu dialog of a mode, its dialogs made and dropped, and the state
    // of its menu.
    velmo::AWidget* ModeDialog(int mode) const;
    void LoadModeDialogs(int mode);
    void ReleaseModeDialogs(int mode);
    static int ModeState(int mode);
    // A blitz run of the current difficulty from its save point or its
    // first level, which the game scene then plays.
    void RestartBlitz(bool from_save_point);
    // The help, start and continue questions.
    std::array<velmo::AWidget*, 3> BlitzQuestions() const;
    void CloseBlitzQuestions();
    static bool Idle(const CScreenFader& fader);

    SceneFlow<CMenuScene> flow_;
    IOptionsHost& options_host_;
    SoundTheme sound_theme_;
    velmo::core::dynamic_interface<velmo::IChannel> music_channel_;
    bool keep_music_ = false;
    // Where the bottom panel begins: the city view is raised so that its
    // shore and what stands on it show above the panel.
    float city_view_bottom_ = 768.0f;
    // The view that raises every construction above the bottom panel.
    float raised_city_view_ = 0.0f;
    bool apply_city_ = false;
    bool show_intro_ = false;
    // The cursor was hidden for the intro and is shown again once it opens.
    bool cursor_hidden_ = false;
    std::shared_ptr<CCommonDialogs> common_dialogs_;
    std::shared_ptr<CCommonCity> city_;
    std::shared_ptr<velmo::CPicture> backdrop_;
    std::shared_ptr<CTopMenuPanel> top_panel_;
    std::shared_ptr<CBottomMenuPanel> bottom_panel_;
    std::shared_ptr<CPRManMenuPanel> link_panel_;
    std::shared_ptr<COptionsDialog> options_;
    std::shared_ptr<CAdventureRestartDialog> restart_fail_;
    std::shared_ptr<CAdventureRestartDialog> restart_complete_;
    std::shared_ptr<CExitDialog> exit_;
    std::shared_ptr<CUserSelectDialog> user_select_;
    std::shared_ptr<CAddUserDialog> add_user_;
    std::shared_ptr<CAddUserDialog> new_user_;
    std::shared_ptr<CUserExistsDialog> user_exists_;
    std::shared_ptr<CNoticeDialog> notice_;
    std::shared_ptr<CDeleteUserDialog> delete_user_;
    std::shared_ptr<velmo::CGuiDialogEx> hint_dialog_;
    std::shared_ptr<CTourneyStartLevelDialog> tourney_start_;
    std::shared_ptr<CTourneyDialog> tourney_;
    std::shared_ptr<CBlitzDialog> blitz_;
    std::shared_ptr<CBlitzHelpDialog> blitz_help_;
    std::shared_ptr<CBlitzStartDialog> blitz_start_;
    std::shared_ptr<CBlitzContinueDialog> blitz_continue_;
    bool extras_loaded_ = false;
    std::shared_ptr<CExtrasDialog> extras_;
    std::shared_ptr<CExtrasPlayDeniedDialog> extras_denied_;
    std::shared_ptr<CExtrasPagesDialog> tips_;
    std::shared_ptr<CExtrasPagesDialog> dev_diary_;
    std::shared_ptr<CScreenFader> dim_;
    std::shared_ptr<CScreenFader> trans_;
    std::vector<int> hint_queue_;
    // Where the notices return to: the entry (STATE_NOT_LOADED) or the state
    // they were shown over.
    int notice_return_ = STATE_NOT_LOADED;
    LeaveCheck can_leave_;
};
