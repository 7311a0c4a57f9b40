// The blitz screen of the menu: the three difficulties with their Play or
// Continue captions and the pulsing highlight of the current one, the cup
// earned at each difficulty (a better cup of the current difficulty appears
// with an effect a moment after the screen opens), and the records table of
// each difficulty, whose wins and score columns take turns by cross-fading
// (held while a question lies over the screen).
// A run in progress is shown as a row of a copy of its table.  Beside it the
// help, continue and start questions.  Every dialog is built closed from its
// element of "menu_blitz_gui.xml", is its controls' receiver and only sets
// its result; the menu scene reads and clears it.
#pragma once

#include "core/timers.h"
#include "gui/gui_dialog.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/ping_pong_value.h"
#include "scenes/game/game_scene/result_support.h"
#include "sound/sound_theme.h"
#include "systems/media.h" // completes the sound theme's channels
#include "systems/observers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class CGuiImage;
class CGuiLabel;
} // namespace velmo

// The two texts of a records cell: the score cut to `digits` significant
// digits with the decimal point, and the abbreviation of its thousands.
class BlitzScoreFormat {
public:
    std::array<std::string, 3> abbreviations; // kilo, mega, giga
    std::string decimal_point;
    unsigned digits = 3;

    // 1500 is "1" + point + "50" (kilo); 1050 "1" + point + "05"; the digits
    // are counted in integers, so 1200 is "1.20", never "1.19".
    std::string FormatScore(int score) const;
    // Empty below 10^digits; past giga the giga text stays.
    const std::string& GetScoreAbbr(int score) const;

private:
    // Digits used: at least one, so that every score fits the three texts.
    unsigned Digits() const { return digits == 0 ? 1 : digits; }
};

class CBlitzDialog : public velmo::CGuiDialog, public velmo::AObserver {
public:
    enum : int { RESULT_BACK = 1, RESULT_PLAY_LOW = 4, RESULT_PLAY_MEDIUM = 5, RESULT_PLAY_HIGH = 6 };
    enum : int { COLUMN_WINS = 0, COLUMN_TO_SCORE = 1, COLUMN_SCORE = 2, COLUMN_TO_WINS = 3 };

    explicit CBlitzDialog(const velmo::CXmlNode& node);

    void UpdateLabels();
    // 0: every table, and the columns start again; 1 to 3: that table and
    // its cup.
    void UpdateRecords(int difficulty);
    std::string FormatScore(int score) const { return score_format_.FormatScore(score); }
    const std::string& GetScoreAbbr(int score) const { return score_format_.GetScoreAbbr(score); }

    int GetColumnState() const { return column_state_; }
    bool IsCupPending() const { return cup_pending_; }

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoUpdate(float dt) override;

private:
    struct LabelFade {
        std::shared_ptr<velmo::CGuiLabel> label;
        unsigned shadow_alpha;
    };
    using Column = std::vector<LabelFade>;

    void AddCell(Column& column, const std::shared_ptr<velmo::CGuiLabel>& label);
    static void SetColumnAlpha(Column& column, int alpha);
    void RestartColumnTimer(std::uint64_t ms);
    // The columns' turn: shown, cross-fading, shown, cross-fading back.
    void UpdateColumns();
    bool ColumnTimerOut() const;
    void PlayCupEffect(const char* suffix);

    SoundTheme sound_theme_;
    BlitzScoreFormat score_format_;
    Column score_column_;
    Column wins_column_;
    std::uint64_t column_period_ms_;
    velmo::core::loop_timer column_timer_;
    std::uint64_t column_duration_ms_ = 0;
    std::uint64_t column_appear_ms_;
    int column_state_ = COLUMN_WINS;
    float cup_delay_;
    std::string cup_sound_;
    std::string pending_cup_;
    StepTimer cup_timer_;
    bool cup_pending_ = false;
    std::shared_ptr<velmo::CGuiImage> highlight_;
    PingPongValue highlight_pulse_;
};

// The rules page of the current difficulty.
class CBlitzHelpDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_PLAY = 2, RESULT_BACK = 3 };
    explicit CBlitzHelpDialog(const velmo::CXmlNode& node);
    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
};

// Continue the saved run or start again.
class CBlitzContinueDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_CONTINUE = 2, RESULT_BACK = 3, RESULT_REPLAY = 4 };
    explicit CBlitzContinueDialog(const velmo::CXmlNode& node);
    void OnControlClick(velmo::CGuiControl* control) override;
};

// A new run from the save point or from the beginning.
class CBlitzStartDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 3, RESULT_SAVE_POINT = 4, RESULT_BEGINNING = 5 };
    explicit CBlitzStartDialog(const velmo::CXmlNode& node);
    void OnControlClick(velmo::CGuiControl* control) override;
};
