// The game scene: one level of the board at a time in the player's mode,
// with the time and bonus panels, the mode's top panel and result dialogs,
// the shared pause, help and hint dialogs, and a level in play per mode
// kept across visits and in the profile.  Everything the scene does between
// two levels runs as a flow of the scene's flow record.
#pragma once

#include "scenes/game/game_scene/play_timer.h"
#include "scenes/game/gamefield/game_field_owner.h"
#include "scenes/scene_flow.h"

#include "core/geometry.h"
#include "core/referrable.h"
#include "core/timers.h"
#include "gui/scene.h"
#include "objects/xml.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "sound/sound_theme.h"
#include "systems/observers.h"
#include "user/saved_game.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiDialog;
class CGuiDialogEx;
class CPicture;
class IChannel;
} // namespace velmo

class AGameTopPanel;
class CBonusGamePanel;
class CCommonDialogs;
class CGameField;
class CScreenFader;
class CTimeGamePanel;
struct UserEventHint;

enum GameSceneState : int {
    GAME_STATE_NOT_LOADED = 0,
    GAME_STATE_FLOW = 1,
    GAME_STATE_PLAYING = 2,
    GAME_STATE_CHIPS_HIDDEN = 3,
    GAME_STATE_PAUSE = 4,
    GAME_STATE_HELP = 5,
    GAME_STATE_HINT = 6,
    GAME_STATE_TROPHY_ROOM = 7,
};

// What the adventure does when a level's time is over.
enum class TimeOverChoice : int { offer_extra_time, lose_life, game_over };

struct TimeOverDecision {
    TimeOverChoice choice = TimeOverChoice::game_over;
    int resource = 1; // 1..3, the kind the offer is paid in
    int price = 0;
};

// The resource the player holds most of (the lower index on equal
// amounts), its price for the purchase after `extra_time_used` ones, and
// whether the offer can be made; else a life is lost (2 lives or more) or
// the adventure ends.
TimeOverDecision DecideAdventureTimeOver(const std::array<int, 3>& resources, int lives, int price);

class CGameScene : public velmo::AScene,
                   public velmo::AObserver,
                   public IGameFieldOwner,
                   public ISavedGameScene {
public:
    static constexpr const char* layout_file = "Settings/Scenes/Game/game.xml";
    static constexpr const char* backs_file = "Settings/Scenes/Game/game_backs.xml";
    // The mode dialogs that game.xml's "Dialogs" does not hold.
    static constexpr const char* dialogs_file = "Settings/Scenes/Game/game_dialogs.xml";
    enum Result : int { RESULT_CITY = 1, RESULT_MENU = 3, RESULT_SHOP = 4 };

    // A level in play of one mode, with its clock.
    struct PlayingLevelData : ISavedLevelSlot {
        PlayingLevelData(int record_mode, int record_difficulty) : mode(record_mode), difficulty(record_difficulty) {}

        void SaveLevel(SavedLevelState& state) override;
        void LoadLevel(SavedLevelState&& state) override;

        int mode;
        int difficulty;
        CPlayTimer play_timer;
        LevelPlayStatistics level_statistics{-1};
        std::string game_field;
    };

    explicit CGameScene(std::shared_ptr<CCommonDialogs> common_dialogs);
    ~CGameScene() override;

    bool Restore() override;
    bool ProcessKeyboard() override;
    bool ProcessMouse(float dt) override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    // ---- level and clock ----
    void StartLevel();
    void UpdateLevelTime();
    void SetBackground(int index);
    // The tourney medal of the level time played (0 gold .. 3 none).
    static int GetTourneyMedal();

    // ---- what the panels ask ----
    bool IsPlayStopped() const;
    bool IsFlying(int variable) const;
    int GetFlyingAmount(int variable) const;
    bool SelectBonus(int index, velmo::core::point2f at);
    bool UnselectBonus(bool fly_back);
    int GetHeldBonus() const;
    // A bonus became ready: booked in the level's statistics.
    void AddBonusGain(int variable);
    velmo::core::rect2f GetHintAnchorRect(const UserEventHint& hint);
    bool IsHintDue();

    // ---- IGameFieldOwner ----
    std::uint64_t GetLevelTimeMs() override;
    const FieldModeRules& GetFieldRules() override;
    std::vector<ChipDesc> ChooseChipTypes(const LevelDesc& level) override;
    void AddLevelTime(float seconds) override;
    CFlyingChipsWidget* GetFlyingChips() override;
    velmo::core::point2f GetValueTargetPos(int game_variable) override;
    velmo::core::point2f GetBonusTarget(int bonus_index) override;
    velmo::core::point2f GetTimeWaterPos() override;
    void StartTimeWater() override;
    void StopTimeWater() override;
    bool IsTimeWaterPlaying() override;
    void OnBonusUsed(int bonus_index) override;
    void FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics) override;

    // ---- ISavedGameScene ----
    ISavedLevelSlot* GetSavedSlot(int mode, int difficulty) override;
    std::vector<int>& GetHintsToShow() override { return hints_to_show_; }
    void OnSavedStateLoaded() override;

    // ---- state for the game and the tests ----
    int GetState() const { return flow_.state; }
    const SceneFlow<CGameScene>& GetFlow() const { return flow_; }
    const std::shared_ptr<CGameField>& GetField() const { return field_; }
    const std::shared_ptr<CTimeGamePanel>& GetTimePanel() const { return time_panel_; }
    const std::shared_ptr<CBonusGamePanel>& GetBonusPanel() const { return bonus_panel_; }
    const std::shared_ptr<AGameTopPanel>& GetTopPanel() const { return top_panel_; }
    const std::shared_ptr<CScreenFader>& GetDimFader() const { return dim_fader_; }
    const std::shared_ptr<CScreenFader>& GetBlackFader() const { return black_fader_; }
    const std::shared_ptr<velmo::CGuiDialogEx>& GetHintDialog() const { return hint_dialog_; }
    const std::shared_ptr<CCommonDialogs>& GetCommonDialogs() const { return common_dialogs_; }
    const std::shared_ptr<velmo::CPicture>& GetBackground() const { return background_; }
    int GetBackgroundIndex() const { return background_index_; }
    PlayingLevelData* GetCurrentLevel() const { return cur_level_; }
    PlayingLevelData& GetLevelRecord(std::size_t index) { return levels_[index]; }
    bool IsLevelCompletePending() const { return level_complete_pending_; }
    // A mode's dialog by its element name ("AdventureLevelCompleteDialog"),
    // null while the mode's dialogs are not loaded.
    std::shared_ptr<velmo::CGuiDialogEx> GetModeDialog(const std::string& name) const;

protected:
    void DoUseKeys() override;
    bool DoUpdate(float dt) override;
    bool DoUpdateAfterWidgets(float dt) override;
    void DoRenderAfterWidgets() override;
    bool DoLoad() override;
    void DoUnload() override;
    void DoPreRun() override;
    void DoPostRun() override;

private:
    // A mode dialog: its element under "Game/Dialogs" and how it is made.
    struct ModeDialogDesc {
        const char* name;
        std::function<std::shared_ptr<velmo::CGuiDialogEx>(const velmo::CXmlNode&)> make;
    };
    struct ModeDialogs {
        int mode;
        std::vector<ModeDialogDesc> descs;
        std::vector<std::shared_ptr<velmo::CGuiDialogEx>> dialogs;
    };

    // Every mode's dialogs, not loaded (game_scene_dialogs.cpp).
    static std::vector<ModeDialogs> ModeDialogTable();
    void LoadModeDialogs(ModeDialogs& set);
    void ReleaseModeDialogs(ModeDialogs& set);
    void CreateValues();
    void BuildFieldRules();
    void StoreLevel();
    void ClearLastVisit();
    void SetLevelMusic();
    std::string CheckedSavedBoard();
    void StartModeTimer(int mode, std::int64_t level);
    void PollPlaying();
    void HandleDeveloperKeys();

    // ---- flow helpers ----
    using Flow = SceneFlow<CGameScene>::Flow;
    void StartFlow(Flow flow) { flow_.StartFlow(flow); }
    void EndFlow() { flow_.EndFlow(); }
    void EndFlowTo(int state) { flow_.EndFlowTo(state); }
    void Advance(int stage);
    void FinishScene(int result);
    void OpenPanels();
    void ClosePanels();
    void ClosePanelsImmediately();
    bool AnyPanelOpening() const;
    bool AnyPanelClosing() const;
    bool BoardOrPanelOpening() const;
    void ClearBoardEffects();
    void RestartPanelsTimer();
    bool WaitingForPanelsDelay() const;
    void Dim();
    void Undim();
    void Blacken();
    void Unblacken();
    bool DimBusy() const;
    bool BlackBusy() const;
    // The common end of a flow, from the stage `from`: the board shows (once
    // the black fader is done, when `after_black`), the panels open after
    // their delay, and once all is open the flow ends in play (true in that
    // frame).
    bool RevealAndPlay(int from, bool after_black = false);
    // From the stage `from`: once the dim has lifted and `dialog` has
    // closed, the board shows; true in the frame it has opened.
    bool BoardShownAfter(int from, const velmo::AWidget* dialog);
    // `dialog` closes while the board shows, the panels open and the dim
    // lifts; the flow ends in play once all of it is done.
    void CloseToPlay(velmo::AWidget* dialog);
    void OpenOverPlay(velmo::AWidget* dialog, int state);

    // ---- common flows ----
    void FlowLevelIntro();
    void FlowPause();
    void FlowResume();
    void FlowShowHelp();
    void FlowHelpFromPlay();
    void FlowCloseHelp();
    void FlowQuitToMenu();
    void FlowShowTrophyRoom();
    void FlowCloseTrophyRoom();
    void FlowShowCity();
    void FlowShowHint();
    void FlowCloseHint();
    void FlowLevelComplete();
    void DropFrontHint();

    // ---- adventure flows ----
    void StartAdventureTimeOver();
    void FlowOfferExtraTime();
    void FlowBuyExtraTime();
    void FlowDeclineExtraTime();
    void FlowAdventureLoseLife();
    void FlowAdventureGameOver();
    void FlowAdventureLevelComplete();
    void FlowAdventureToShop();
    void FlowAdventureNextLevel();
    void GiveUpWith(const std::shared_ptr<velmo::CGuiDialogEx>& dialog);

    // ---- tourney, blitz and extras flows (game_scene_mode_flows.cpp) ----
    // The current mode's flow for a level's time over or its completion.
    void StartTimeOverFlow();
    void StartLevelCompleteFlow();
    // The flow that ends a level of the current mode, by its completion or
    // its time over; null for the adventure's time over (which chooses
    // among its own flows) and outside the modes.
    static Flow LevelEndFlow(bool complete);
    void PlayLevelCompleteSound();
    bool IsLevelCompleteSoundPlaying() const;
    // Stages 0 to 2 of a won level: the panels close while the level's
    // sound plays (the theme stopped or paused meanwhile), the board hides,
    // then the result dialog shows the board's statistics over the dimming
    // scene; next stage 3.
    void ShowLevelResult(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool stop_theme);
    // Stages 0 to 2 of a level whose time is over: the panels close, the
    // board hides, then the dialog opens over the dimming scene; next stage 3.
    void ShowTimeOverDialog(const std::shared_ptr<velmo::CGuiDialogEx>& dialog);
    // A mode's result dialog, answered in stage 3, closes: either under the
    // lifting dim to play the level again (next stage 5) or behind the black
    // fader to leave for the menu (next stage 4).
    void CloseResult(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool replay);
    // Stages 4 and on after CloseResult: leaving waits for the black fader
    // (and for the dialog's closing when `leave_when_closed`); playing again
    // runs `restart` (when set) once the dim has lifted and the dialog has
    // closed, then the board reveals and play resumes.
    void ReplayOrLeave(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, const std::function<void()>& restart,
                       bool leave_when_closed);
    // The next level in place of the current one behind the black fader,
    // its result dialog closed, the profile written; the adventure shuffles
    // its media first.
    void NextLevelInPlace(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool shuffle_media);
    // The level starts again behind a notice: the board hides under the
    // dim, the level restarts (a life lost first, when `lose_life`), the
    // notice waits for its OK (2) and play resumes on the shown board.
    void ReplayBehindNotice(const std::shared_ptr<velmo::CGuiDialogEx>& notice, bool lose_life);
    void FlowTourneyCancel();
    void FlowRestart();
    void FlowTourneyTimeOver();
    void FlowTourneyLevelComplete();
    void FlowBlitzTimeOver();
    void FlowBlitzLevelComplete();
    void FlowExtrasTimeOver();
    void FlowExtrasLevelComplete();
    void FlowExtrasNextLevel();
    void FlowExtrasFinish();
    std::shared_ptr<velmo::CGuiDialogEx> Dialog(const char* name) const;

    SceneFlow<CGameScene> flow_;
    int sounds_group_ = -1;
    SoundTheme sound_theme_;
    std::string layout_music_;
    bool theme_on_start_ = true;
    velmo::CXmlFile backs_file_;
    velmo::CXmlNodeList background_nodes_;
    std::shared_ptr<velmo::CPicture> background_;
    int background_index_ = -1;
    std::shared_ptr<CCommonDialogs> common_dialogs_;
    std::shared_ptr<CGameField> field_;
    std::shared_ptr<AGameTopPanel> top_panel_;
    std::shared_ptr<CTimeGamePanel> time_panel_;
    std::shared_ptr<CBonusGamePanel> bonus_panel_;
    std::shared_ptr<velmo::CGuiDialogEx> hint_dialog_;
    std::vector<ModeDialogs> mode_dialogs_;
    std::shared_ptr<CFlyingChipsWidget> flying_chips_;
    std::shared_ptr<CScreenFader> dim_fader_;
    std::shared_ptr<CScreenFader> black_fader_;
    std::vector<int> hints_to_show_;
    bool hint_pending_ = false;
    velmo::core::loop_timer hint_timer_;
    std::uint64_t hint_threshold_ms_ = 0;
    std::vector<PlayingLevelData> levels_;
    PlayingLevelData* cur_level_ = nullptr;
    bool level_complete_pending_ = false;
    velmo::core::dynamic_interface<velmo::IChannel> level_complete_channel_;
    velmo::core::loop_timer panels_timer_;
    std::uint64_t panels_threshold_ms_ = 0;
    float panels_delay_ = 0.0f;
    FieldModeRules rules_;
    // The offer on show: its resource, price and seconds.
    TimeOverDecision offer_;
    float offer_seconds_ = 0.0f;
};
