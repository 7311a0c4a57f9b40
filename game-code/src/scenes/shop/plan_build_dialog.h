// The shop's dialog in which the player wins a construction's plan: it hosts
// the construction's mini-puzzle, offers a solve button once a waiting time
// has run, shows OK once the puzzle is solved, and rewards a puzzle the
// player solved alone with its score, drawn over the puzzle in digit
// emitters and added when the dialog closes.  The puzzle's how-to-play page
// (ID_INFO_PAGES) shows until it is solved; a puzzle played in rounds shows
// the rounds left in ID_ROUNDS_LEFT (optional, one integer parameter).
//
//     <PlanBuildDialog skip_time="30">
//         <ScoreEmitterLabel alias="score_label" sound="score" offset="0, 0"
//                            first_digit_offset="60, 0" next_digit_offset="28, 0">
//             <DigitEmitters digit0="digit0" ... digit9="digit9"/>
//         </ScoreEmitterLabel>
//         <Control .../>  <MovePuzzle .../> <CardsPuzzle .../> ...
//     </PlanBuildDialog>
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include "core/timers.h"
#include "gui/gui_dialog_ex.h"
#include "objects/xml.h"
#include "systems/observers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class SoundTheme;

// How a score is drawn: a label emitter, then one emitter per digit.
struct ScoreEmitterLabel {
    std::array<std::string, 10> digit_emitters;
    std::string alias;
    std::string sound;
    velmo::core::vector2f offset{0.0f, 0.0f};
    velmo::core::vector2f first_digit_offset{0.0f, 0.0f};
    velmo::core::vector2f next_digit_offset{0.0f, 0.0f};
};

class CPlanBuildDialog : public velmo::CGuiDialogEx, public IPuzzleListener, public velmo::AObserver {
public:
    enum : int { RESULT_BACK = 1, RESULT_PLAN_WON = 2 };
    static constexpr int escape_key = 1;
    static constexpr int developer_keys_event = 1;
    static constexpr int key_f9 = 67;
    static constexpr int key_9 = 10;

    // Built closed; `theme` (the shop's, not owned, may be null) is paused
    // while the puzzle's solved effect plays.
    CPlanBuildDialog(const velmo::CXmlNode& node, SoundTheme* theme);
    ~CPlanBuildDialog() override;

    // Puts the puzzle of the index-th current construction in the dialog.
    void SetConstruction(std::size_t index);
    const std::string& GetConstructionId() const { return construction_id_; }
    const std::shared_ptr<APuzzleWidget>& GetPuzzle() const { return puzzle_; }
    const ScoreEmitterLabel& GetScoreLabel() const { return score_label_; }
    // Draws the score over the puzzle; characters without an emitter draw nothing.
    void ShowScore(int score);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnPuzzleSolved() override;
    void OnPuzzleFinishing() override;
    void OnPuzzleDone() override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    void ShowAtOnce(const std::string& id, bool shown);
    void ShowOptionalAtOnce(const std::string& id, bool shown);
    void ResumeTheme();
    int PuzzleScore() const;
    // The rounds-left count as the puzzle stands.
    void ShowRoundsLeft();
    // The puzzle is solved and OK offered: the plan is the player's to take.
    bool IsSolved() const;

    std::shared_ptr<APuzzleWidget> puzzle_;
    std::string construction_id_;
    velmo::core::elapse_timer<velmo::core::loop_time> skip_timer_;
    std::uint64_t skip_time_ms_ = 0;
    velmo::CXmlNode node_;
    ScoreEmitterLabel score_label_;
    SoundTheme* theme_;
    bool cancelled_ = false;
    std::int64_t rounds_shown_ = -2;
};
