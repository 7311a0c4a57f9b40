// The top panels of the play screen.  AGameTopPanel, the base of every one,
// owns the "danger" warning: when the level's time left falls to the start
// time it starts blinking, with a period that shrinks linearly from the start
// period to the end period as the time left falls to the end time, and plays
// its warning sound a set delay after each blink.  Its stopwatches run on the
// level clock, so the danger pauses with the level.
//
// CAdventureTopPanel, one of the shared dialogs, shows the player's lives and
// resources (indicators whose look follows the resources' display flags:
// 1 lacking, 2 small font), the menu, city and trophy-room buttons, the
// trophy-room glare, and the life gained and lost effects.
//
//     <GameTopPanel ...>
//         <Settings>
//             <Danger start_time="20" end_time="5" start_period="1" end_period="0.25"
//                     delay_before_sound="0.1" sound="danger_tick"/>
//             <NoResourceBlink period="0.5" count="3"/>
//             <TrophyButton glare_sound="..."/>
//             <SmallFontResourceStartValue value="10000"/>
//         </Settings>
//         ...controls...
//     </GameTopPanel>
#pragma once

#include "gui/gui_dialog_ex.h"
#include "scenes/game/level_clock.h"
#include "systems/observers.h"

#include <cstdint>
#include <string>
#include <vector>

class AGameTopPanel : public velmo::CGuiDialogEx {
public:
    // Built closed.
    AGameTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~AGameTopPanel() override;

    // Each frame of play, with the level's time left in seconds.
    void SetTimeLeft(float seconds);
    void StopDanger();

    bool IsDangerOn() const { return danger_timer_.is_running(); }
    std::uint64_t GetBlinkPeriod() const { return blink_period_; }
    void SetTimeFactor(float factor) { time_factor_ = factor; }

protected:
    bool DoUpdate(float dt) override;
    virtual void OnDangerStart() = 0;
    virtual void OnDangerStop() = 0;

    void StartDanger(float seconds);

private:
    float start_time_;
    float end_time_;
    float time_factor_ = 1.0f;
    std::uint64_t start_period_;
    std::uint64_t end_period_;
    level_timer sound_timer_;
    std::uint64_t sound_delay_ = 0;
    std::uint64_t delay_before_sound_;
    std::string danger_sound_;
    level_timer danger_timer_;
    std::uint64_t blink_period_ = 0;
};

class CAdventureTopPanel : public AGameTopPanel, public velmo::AObserver {
public:
    enum : int { RESULT_MENU = 4, RESULT_SHOW_CITY = 5, RESULT_TROPHY_ROOM = 6 };
    enum : int { FLAG_LACKING = 1, FLAG_SMALL_FONT = 2 };
    // Observer events it answers.
    enum : int { EVENT_TROPHY = 101, EVENT_LIVES = 102, EVENT_ADVENTURE_START = 103 };
    // Bit i stands for game variable i + 1.
    using ResourceBits = std::vector<bool>;

    explicit CAdventureTopPanel(const velmo::CXmlNode& node);
    ~CAdventureTopPanel() override;

    void SetupForGameScene();
    void SetupForShopScene();
    void ShowTrophyRoomGlare();
    void StartResourceBlink(const ResourceBits& lacking);
    void StopResourceBlink();
    // Without a trophy room the button to it stays disabled.
    void SetTrophyRoomAvailable(bool available);

    bool IsGlarePending() const { return glare_pending_; }
    bool IsBlinking() const { return !blink_timer_.is_stopped(); }

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    void OnDangerStart() override;
    void OnDangerStop() override;

private:
    void UpdateFontFlags();
    void SetLackFlags(bool on);
    void UpdateTrophyButtons();
    void PlayAddLife();
    void StopEffect(const char* id);

    ResourceBits lacking_;
    std::uint64_t blink_step_;
    int blink_steps_;
    int blink_counter_ = 0;
    velmo::core::loop_timer blink_timer_;
    std::uint64_t blink_step_in_force_ = 0;
    std::string glare_sound_;
    bool glare_pending_ = false;
    int small_font_threshold_;
    bool trophy_room_available_ = false;
};
