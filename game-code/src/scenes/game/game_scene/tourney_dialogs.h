// The tourney's result dialogs: the level's result (the time, its place in
// the level's table, the player's best, the record or the champion, and the
// medal, which appears a moment after its effect starts) and the offer to
// replay a failed level.  Each is built closed from its element of the game
// scene's layout and is its controls' receiver; the scene reads and clears
// the result.
//
//     <TourneyLevelCompleteDialog>
//         <Settings> <MedalAppear delay="0.5" sound="medal_appear"/> </Settings>
//         ...optional ID_YOUR_TIME, ID_YOUR_PLACE, ID_YOUR_BEST_TIME,
//         ID_YOUR_BEST_PLACE, ID_RECORD (page 0: ID_BEST_TIME, ID_BEST_PLAYER;
//         page 1: a new record), ID_MEDAL (pages gold, silver, bronze, none,
//         each with ID_MEDAL and ID_MEDAL_APPEARING); ID_MENU, ID_REPLAY...
//     </TourneyLevelCompleteDialog>
//
// ID_YOUR_BEST_PLACE takes its place as a text parameter ("%s" in its
// string): a player without a record of the level (the booking failed) is
// shown the empty record, 0:00 and the locale's "result_no_record".
#pragma once

#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/result_support.h"

#include <string>

struct LevelPlayStatistics;

class CTourneyLevelCompleteDialog : public velmo::CGuiDialogEx, public ILevelResult {
public:
    enum : int { RESULT_MENU = 4, RESULT_REPLAY = 5 };
    enum : unsigned long { RECORD_PAGE_CHAMPION = 0, RECORD_PAGE_NEW_RECORD = 1 };

    explicit CTourneyLevelCompleteDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    // Keeps the statistics (not owned) and opens the dialog.
    void Show(const LevelPlayStatistics* statistics) override;

    bool IsMedalStarted() const { return medal_started_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;

private:
    const LevelPlayStatistics* statistics_ = nullptr;
    bool medal_started_ = false;
    StepTimer medal_timer_;
    float delay_;
    std::string sound_;
};

// Giving up the tourney level from the pause: yes or no.
class CTourneyCancelDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_YES = 2, RESULT_NO = 3 };

    explicit CTourneyCancelDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);
    void OnControlClick(velmo::CGuiControl* control) override;
};

class CTourneyLevelFailDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_MENU = 4, RESULT_PLAY = 5 };

    explicit CTourneyLevelFailDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    void OnControlClick(velmo::CGuiControl* control) override;
};
