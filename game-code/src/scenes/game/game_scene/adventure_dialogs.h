// The dialogs that end or interrupt an adventure level.  The level complete
// dialog counts up, one step after the other, the time played, the time
// left, the resources the board gathered and, on a line of its own, the
// yield after every level (of the constructions and the milestones), then
// the bonus resource while the time bar drains into it; the best time (and
// its caption "best_time", when the layout has one) shows once the time
// played has counted up to its end, never beside a count still under way.
// A click hurries the count, and a first click on ID_OK also makes the
// dialog close by itself once the count is over.  The lives left, extra
// time, misericorde and game over dialogs only show what they are given and
// report their buttons.
//
// Every dialog is built closed from its element of the game scene's layout
// and is its controls' receiver; the scene reads and clears the result.
//
//     <AdventureLevelCompleteDialog>
//         <Settings delay_before_start="0.5" fast_finish_speed_multiplier="4" delay_before_close="1">
//             <Sound winding="count_tick" flush_water="water_flush" finish="count_done"
//                    finish_delay="0.2" winding_sound_period="0.1"/>
//         </Settings>
//         ...ID_BEST_TIME_S, ID_BEST_TIME_NAME_S, ID_YOUR_TIME, ID_REMAINS_TIME,
//         ID_RESOURCE_1..3, ID_TIME_LEFT, ID_TIME_LEFT_1, ID_PAGES (ID_ADD_RESOURCE
//         in each page), ID_BONUS_RES_EFFECT, ID_OK, optionally ID_INCOME_1..3...
//     </AdventureLevelCompleteDialog>
#pragma once

#include "core/referrable.h"
#include "gui/gui_dialog_ex.h"
#include "kernel/audio.h"
#include "scenes/game/game_scene/result_support.h"

#include <array>
#include <memory>
#include <string>

struct LevelPlayStatistics;

namespace velmo {
class CGuiProgressBar;
class CGuiWinder;
} // namespace velmo

class CAdventureLevelCompleteDialog : public velmo::CGuiDialogEx, public ILevelResult {
public:
    enum : int { RESULT_OK = 2 };
    // The step that stands for all four at once.
    static constexpr int all_steps = -1;

    explicit CAdventureLevelCompleteDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);
    ~CAdventureLevelCompleteDialog() override;

    // Keeps the statistics (not owned; they must outlive the dialog's count)
    // and opens the dialog.
    void Show(const LevelPlayStatistics* statistics) override;

    // Step 1 the time played, 2 the time left, 3 the resources gathered and
    // the yield after every level, 4 the bonus resource and the draining
    // bar; all_steps starts 1 to 4 together.
    void StartStep(int step);
    // Whether the step still moves (step 0 never does).
    bool IsWinding(int step) const;

    bool IsStarted() const { return started_; }
    bool IsFast() const { return fast_; }
    bool IsAutoClose() const { return auto_close_; }
    bool IsFinished() const { return finished_; }
    bool IsBestTimeShown() const { return best_time_shown_; }
    unsigned GetStep() const { return step_; }
    float GetDrainTime() const { return drain_time_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    void DoClose() override {}
    bool DoUpdateAfterWidgets(float dt) override;

private:
    std::shared_ptr<velmo::CGuiWinder> Winder(const char* id) const;
    std::shared_ptr<velmo::CGuiProgressBar> Bar(const char* id) const;
    std::shared_ptr<velmo::CGuiWinder> AddResourceWinder() const;
    // The winder of the yield of resource index + 1; empty when the layout
    // has none.
    std::shared_ptr<velmo::CGuiWinder> IncomeWinder(std::size_t index) const;
    static void Hurry(velmo::CGuiWinder& winder, float multiplier);
    void PlayWindingSound();
    void OnFinished();
    void ShowBestTime(bool shown);

    const LevelPlayStatistics* statistics_ = nullptr;
    float delay_before_start_;
    bool started_ = false;
    bool fast_ = false;
    bool auto_close_ = false;
    bool finished_ = false;
    bool best_time_shown_ = false;
    float bar_speed_ = 0.0f;
    std::array<float, 3> resource_wind_speeds_{};
    std::array<float, 3> resource_wind_max_times_{};
    std::array<float, 3> income_wind_speeds_{};
    std::array<float, 3> income_wind_max_times_{};
    float drain_time_ = 0.0f;
    float fast_finish_speed_multiplier_;
    // The dialog itself or a page of ID_BOX: not owned.
    velmo::CGuiDialog* box_ = nullptr;
    StepTimer start_timer_;
    StepTimer close_timer_;
    unsigned step_ = 0;
    std::string winding_sound_;
    std::string flush_water_sound_;
    std::string finish_sound_;
    float finish_delay_;
    float winding_sound_period_;
    float delay_before_close_;
    velmo::core::dynamic_interface<velmo::IChannel> winding_channel_;
    StepTimer sound_timer_;
};

// The lives that remain after a lost level; a click anywhere goes on.
class CAdventureLivesLeftDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };
    // The pages of ID_PAGES: lives to spare, and the last one.
    enum : unsigned long { PAGE_LIVES = 0, PAGE_LAST_LIFE = 1 };

    explicit CAdventureLivesLeftDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

protected:
    void DoOpen() override;
    void DoReleaseMainButton() override;
};

// Extra seconds offered for a price in one resource.
class CAdventureBuyExtraTimeDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_CANCEL = 3 };

    explicit CAdventureBuyExtraTimeDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    // Before opening: the price, the resource (1 to 3; one page each) and
    // the seconds offered.
    void SetOffer(int price, int resource, float seconds);

    int GetPrice() const { return price_; }
    int GetResource() const { return resource_; }
    float GetSeconds() const { return seconds_; }

    void OnControlClick(velmo::CGuiControl* control) override;

private:
    int price_ = 0;
    int resource_ = 1;
    float seconds_ = 0.0f;
};

// The last-chance offer: yes or no.
class CAdventureMisericordeDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_CANCEL = 3 };

    explicit CAdventureMisericordeDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    void OnControlClick(velmo::CGuiControl* control) override;
};

// No lives left; its picture is the current epoch's.
class CAdventureGameOverDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    explicit CAdventureGameOverDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
};
