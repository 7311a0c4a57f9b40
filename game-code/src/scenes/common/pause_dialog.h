// The menu that interrupts play: the ways out that suit the game mode, help,
// restart and back (Escape too), and the music and sound volumes, which act
// on the audio service at once.
#pragma once

#include "gui/gui_dialog_ex.h"

class CPauseDialog : public velmo::CGuiDialogEx {
public:
    enum : int {
        RESULT_MENU = 4,
        RESULT_TOURNEY = 5,
        RESULT_BLITZ = 6,
        RESULT_HELP = 7,
        RESULT_RESTART = 8,
        RESULT_BACK = 9,
    };
    static constexpr int escape_key = 1;

    // Built closed.
    CPauseDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    // The mode's buttons; a mode outside adventure to extras changes nothing.
    void SetGameMode(int mode);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnTrackBarChange(velmo::CGuiTrackBar* track_bar) override;

protected:
    void DoOpen() override;
    void DoUseKeys() override;
};
