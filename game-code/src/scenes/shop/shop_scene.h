// The shop, the screen between two adventure levels: the player's city with
// the adventure top panel above it and the bottom shop panel below.  Here a
// construction's plan is won by its mini-puzzle, a construction whose plan is
// owned is built for its price, a finished epoch is celebrated and the next
// one begins, and after the last epoch and level the final constructions
// rise and the game is complete.  It also celebrates a completed extras
// campaign.
//
// Entry codes: 0 from the game scene or the menu, 3 back from the city.
// Results: 1 the city, 2 the menu, 3 the game scene.
//
// Every waiting sequence is a flow on the scene's flow record; the state
// says which dialog's result the scene reads.
#pragma once

#include "core/referrable.h"
#include "kernel/audio.h"
#include "core/timers.h"
#include "gui/scene.h"
#include "scenes/scene_flow.h"
#include "sound/sound_theme.h"
#include "systems/observers.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiDialogEx;
} // namespace velmo

class CBottomShopPanel;
class CBuildWarningDialog;
class CCommonCity;
class CCommonDialogs;
class CEpochCompleteDialog;
class CFanfareDialog;
class CFireworksWidget;
class CGameCompleteDialog;
class CGameFailDialog;
class CPlanBuildDialog;
class CScreenFader;
class CShopCompleteDialog;

class CShopScene : public velmo::AScene, public velmo::AObserver {
public:
    enum ShopState : int {
        STATE_NOT_LOADED = 0,
        STATE_FLOW = 1,
        STATE_IDLE = 2,
        STATE_PAUSE = 3,
        STATE_PLAN = 4,
        STATE_HELP = 5,
        STATE_HINT = 6,
        STATE_TROPHY_ROOM = 11,
    };
    enum EntryCode : int { ENTRY_SHOP = 0, ENTRY_FROM_CITY = 3 };
    enum Result : int { RESULT_CITY = 1, RESULT_MENU = 2, RESULT_GAME = 3 };
    static constexpr const char* script = "Settings/Scenes/Shop/shop.xml";
    static constexpr const char* epochs_script = "Settings/Scenes/Shop/epochs.xml";
    static constexpr int developer_keys_event = 1;
    static constexpr int hint_event = 100;
    static constexpr int escape_key = 1;
    static constexpr int key_f7 = 65;
    static constexpr int key_f8 = 66;
    static constexpr int key_f9 = 67;
    static constexpr int key_9 = 10;

    // The shared dialogs the shop uses exist and its layout holds every
    // dialog it builds; otherwise one line says what is missing.
    static bool HasLayout(const CCommonDialogs& dialogs);

    CShopScene(std::shared_ptr<CCommonDialogs> dialogs, std::shared_ptr<CCommonCity> city);
    ~CShopScene() override;

    // Builds the index-th current construction and pays its price, once the
    // player owns its plan and holds the price (the final constructions ask
    // for neither); anything else is refused with a log line.  The last
    // construction of an epoch starts the celebration.
    void BuildConstruction(std::size_t index);
    // How far to move the city (up, as a negative number; never down) so
    // that every rectangle (where it stands unmoved) ends above `bottom`:
    // just as far as the lowest needs, the city's top going out of view
    // only as far as that.
    static float CityViewOffset(const std::vector<velmo::core::rect2f>& rects, float bottom);
    // As above for `shown` (the constructions of the epochs up to the
    // player's: the shore built so far and what is sold now), but never so
    // far that one of `sold` rises above `top` (under the top panel); never
    // down either.
    static float CityViewOffset(const std::vector<velmo::core::rect2f>& shown,
                                const std::vector<velmo::core::rect2f>& sold, float bottom, float top);
    // Every current construction stands (true for none).
    bool IsEpochBuilt() const;
    bool IsAnyConstructionBusy() const;
    // Every construction of every epoch and every final one is bought.
    bool IsEveryConstructionBought() const;
    void StopConstructionEffects();

    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    int GetState() const { return flow_.state; }
    int GetStage() const { return flow_.stage; }
    bool IsSkipSet() const { return skip_; }
    const std::shared_ptr<CBottomShopPanel>& GetBottomPanel() const { return bottom_panel_; }
    const std::shared_ptr<CPlanBuildDialog>& GetPlanDialog() const { return plan_dialog_; }
    const std::shared_ptr<CEpochCompleteDialog>& GetEpochCompleteDialog() const { return epoch_complete_; }
    const std::shared_ptr<CShopCompleteDialog>& GetShopCompleteDialog() const { return shop_complete_; }
    const std::shared_ptr<CBuildWarningDialog>& GetBuildWarningDialog() const { return build_warning_; }
    const std::shared_ptr<CGameFailDialog>& GetGameFailDialog() const { return game_fail_; }
    const std::shared_ptr<CGameCompleteDialog>& GetGameCompleteDialog() const { return game_complete_; }
    const std::shared_ptr<CFireworksWidget>& GetFireworks() const { return fireworks_; }
    const std::shared_ptr<CScreenFader>& GetDimFader() const { return dim_fader_; }
    const std::shared_ptr<CScreenFader>& GetTransitionFader() const { return transition_fader_; }
    const std::vector<int>& GetHintQueue() const { return hint_queue_; }
    // The hint dialog open in STATE_HINT; null otherwise.
    const std::shared_ptr<velmo::CGuiDialogEx>& GetHintDialog() const { return hint_dialog_; }

protected:
    bool DoLoad() override;
    void DoUnload() override {}
    void DoPreRun() override;
    void DoPostRun() override;
    bool DoUpdateAfterWidgets(float dt) override;
    void DoRenderAfterWidgets() override {}
    void DoPressMainButton() override;

private:
    void Dispatch();
    // Moves the city so that the current epoch's constructions stand
    // between the panels.
    // The city's view while the panels stand: raised so that the shore
    // built so far and the epoch's constructions end above the bottom
    // panel (the same view from one epoch to the next), the epoch's
    // constructions kept below the top panel.
    float RaisedCityView() const;
    // The theme plays the current epoch's music (the last epoch's once all
    // are complete).
    void ChooseEpochMusic();
    void DispatchIdle();
    void OnDeveloperKeys();
    void Finish(int result);
    void OpenPanels();
    void ClosePanels();
    void ClosePanelsNow();
    bool PanelsOpening() const;
    bool PanelsClosing() const;
    void OpenFanfares();
    void CloseFanfares();
    bool FanfaresOpening() const;
    void StartCelebration(bool single);
    void EndCelebrationSound();
    bool CelebrationTimeUp() const;
    bool FireworksInAir() const;
    // The celebration's clock stopped, the fanfares closing, the fireworks
    // left to burn out.
    void EndCelebration();
    // The stages of a flow from `first_stage` on, once the fanfares are
    // opening: a single celebration until its time is up, then the
    // fireworks burning out.  True once they are out.
    bool SingleCelebration(int first_stage);
    // The running flow ends and `next` starts in the same frame.
    void HandOver(SceneFlow<CShopScene>::Flow next);
    // A flow's body: `dialog` closes with the dim, then the shop is idle
    // with its glare running.
    void CloseToIdle(velmo::AWidget& dialog);
    void FireUserEvents(int kind);
    static std::uint64_t AdventureLevelCount();
    static std::uint64_t LastCompletedLevel();

    void EnterFlow();
    void ReturnFromCityFlow();
    void ShowCityFlow();
    void OpenPlanDialogFlow();
    void ClosePlanDialogFlow();
    void OpenPauseFlow();
    void ClosePauseFlow();
    void PauseToHelpFlow();
    void CloseHelpFlow();
    void PauseToMenuFlow();
    void OpenTrophyRoomFlow();
    void CloseTrophyRoomFlow();
    void ShowHintFlow();
    void CloseHintFlow();
    void EpochCompleteFlow();
    // The shop-complete dialog, opened by the flow that hands over: its OK
    // leads through black to the next level.
    void ShopCompleteFlow();
    void FinalConstructionsFlow();
    void GameCompleteFlow();
    void NextLevelFlow();
    void GameFailFlow();
    void ExtrasCompleteFlow();

    SceneFlow<CShopScene> flow_;
    int sounds_group_ = -1;
    SoundTheme sound_theme_;
    bool theme_started_ = false;
    // Where the bottom panel begins: the constructions the shop sells must
    // stand above it.
    float city_view_bottom_ = 768.0f;
    // The layout's music, played when no epoch names one.
    std::string layout_music_;
    std::shared_ptr<CCommonDialogs> dialogs_;
    std::shared_ptr<CCommonCity> city_;
    std::shared_ptr<CBottomShopPanel> bottom_panel_;
    std::shared_ptr<CPlanBuildDialog> plan_dialog_;
    std::shared_ptr<velmo::CGuiDialogEx> build_plan_help_;
    std::shared_ptr<velmo::CGuiDialogEx> construction_help_;
    bool skip_ = false;
    std::shared_ptr<CFireworksWidget> fireworks_;
    std::shared_ptr<CEpochCompleteDialog> epoch_complete_;
    std::shared_ptr<CFanfareDialog> left_fanfare_;
    std::shared_ptr<CFanfareDialog> right_fanfare_;
    float celebration_delay_ = 0.0f;
    velmo::core::elapse_timer<velmo::core::loop_time> celebration_timer_;
    std::string epoch_complete_sound_;
    velmo::core::dynamic_interface<velmo::IChannel> celebration_channel_;
    std::shared_ptr<CBuildWarningDialog> build_warning_;
    std::shared_ptr<CShopCompleteDialog> shop_complete_;
    std::shared_ptr<CGameFailDialog> game_fail_;
    std::shared_ptr<CGameCompleteDialog> game_complete_;
    std::shared_ptr<velmo::CGuiDialogEx> hint_dialog_;
    std::shared_ptr<CScreenFader> dim_fader_;
    std::shared_ptr<CScreenFader> transition_fader_;
    std::vector<int> hint_queue_;
    std::string extras_complete_sound_;
    bool best_city_shown_ = false;
};
