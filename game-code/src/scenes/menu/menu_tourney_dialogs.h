// The tourney screen of the menu: the tourney levels page by page as
// buttons with the player's medal on each, the page's cup (its worst medal),
// information on the level under the pointer fading in and out, and the
// overall ranking.  After a level was played the better medal and cup appear
// with their effects once the menu starts them.  Beside it the start-level
// dialog, in which the player picks at most one bonus to take into the
// level.  Both are built closed from their elements of
// "menu_tourney_gui.xml", are their controls' receivers and only set their
// results; the menu scene reads and clears them.
#pragma once

#include "core/geometry.h"
#include "core/timers.h"
#include "gui/gui_dialog.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/result_support.h"
#include "sound/sound_theme.h"
#include "systems/media.h" // completes the sound theme's channels
#include "systems/observers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiLabel;
class CGuiPageControl;
} // namespace velmo

// The text of a tourney time from the locale's formats: "gm_trn_time_value"
// takes the whole minutes and seconds, "gm_trn_time_empty" (no arguments)
// stands for a negative time.  A format that does not fit its arguments
// gives an empty text.
std::string TourneyTimeText(float seconds);

class CTourneyDialog : public velmo::CGuiDialog, public velmo::AObserver {
public:
    enum : int { RESULT_BACK = 1, RESULT_LEVEL = 4 };
    enum : int { MEDAL_GOLD = 0, MEDAL_SILVER = 1, MEDAL_BRONZE = 2, MEDAL_NONE = 3 };

    explicit CTourneyDialog(const velmo::CXmlNode& node);

    // Starts the pending medal and cup effects.
    void StartUpgradeEffects();

    // The level clicked (-1 for none) and the player's best time on it
    // (-1 for none).
    std::int64_t GetChosenLevel() const { return chosen_level_; }
    float GetChosenLevelTime() const { return chosen_time_; }

    bool IsMedalUpgradePending() const { return medal_.pending; }
    bool IsCupUpgradePending() const { return cup_.pending; }
    // Running hover fades.
    std::size_t GetFadeCount() const { return fades_.size(); }

    // The developer switch that opens every level; process-wide.
    static bool AreAllLevelsOpen();

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnControlMouseEnter(velmo::CGuiControl* control) override;
    void OnControlMouseLeave(velmo::CGuiControl* control) override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    using Labels = std::shared_ptr<std::vector<velmo::CGuiLabel*>>;

    struct InfoFade {
        velmo::core::loop_timer timer;
        std::uint64_t delay_ms = 0;
        float alpha = 0.0f;
        float speed = 0.0f; // alpha per second; infinite jumps to the end
        std::int64_t level = -1;
        Labels labels;

        void Start(bool appear, float delay, float speed_value, std::int64_t level_value, const Labels& list);
        void Advance(float dt);
        void Reverse(float speed_value);
    };
    struct Upgrade {
        bool pending = false;
        std::int64_t slot = -1;
        int old_medal = MEDAL_NONE;
        int new_medal = MEDAL_NONE;
    };
    enum : int { INFO_APPEAR = 0, INFO_HIDE = 1, INFO_HINT_APPEAR = 2, INFO_HINT_HIDE = 3 };

    void RegisterInfoGroup(const std::string& id, bool close);
    void RefreshPage();
    void RefreshRanking();
    void ShowInfo(std::int64_t level, const std::string& suffix, int mode);
    std::int64_t HoveredLevel(const std::string& id, std::string& suffix) const;
    void FillLevelInfo(std::int64_t level, const std::string& suffix);
    void FillLockedInfo(std::int64_t level);
    std::string LevelButtonId(std::size_t slot) const;
    void StopMedalEmitters();

    SoundTheme sound_theme_;
    velmo::AWidgetContainer* info_container_;
    std::shared_ptr<velmo::CGuiPageControl> levels_;
    std::int64_t chosen_level_ = -1;
    float chosen_time_ = -1.0f;
    std::map<std::string, Labels> info_groups_;
    std::vector<InfoFade> fades_;
    StepTimer medal_timer_;
    StepTimer cup_timer_;
    Upgrade medal_;
    Upgrade cup_;
    float appear_delay_ = 0.0f;
    float appear_speed_ = 100.0f;
    float hide_delay_ = 0.0f;
    float hide_speed_ = 150.0f;
    float medal_delay_ = 0.5f;
    velmo::core::point2f medal_offsets_[3] = {};
    std::string medal_sound_;
    float cup_delay_ = 0.5f;
    std::string cup_sound_;
};

// The bonus chooser before a tourney level: the bonuses the player has ever
// had are enabled and behave as a group of which at most one is chosen.
class CTourneyStartLevelDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_BACK = 4 };

    explicit CTourneyStartLevelDialog(const velmo::CXmlNode& node);

    // True when at least one bonus can be chosen; a bonus not had yet shows
    // its "ID_<BONUS>_OFF" label (what brings it) under its greyed button.
    bool SetupBonuses();
    // The bonus variable of the chosen button; 0 for none.
    int GetSelectedBonus() const;

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;

private:
    std::int64_t chosen_slot_ = -1;
};
