// The menu that interrupts play: the ways out that suit the game mode, help,
// restart and back (Escape too), and the music and sound volumes, which act
// on the audio service at once.  The menu button's caption names the menu
// it leads to: its own for the adventure, the Settings' "extras_menu" string
// for the extras.
#pragma once

#include "gui/gui_dialog_ex.h"

#include <memory>
#include <string>

namespace velmo {
class CLabel;
}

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

    // The mode's buttons and the menu button's caption; a mode outside
    // adventure to extras changes nothing.
    void SetGameMode(int mode);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnTrackBarChange(velmo::CGuiTrackBar* track_bar) override;

protected:
    void DoOpen() override;
    void DoUseKeys() override;

private:
    // The caption of the ID_MENU button; null when it has none.
    std::shared_ptr<velmo::CLabel> MenuCaption() const;

    std::string menu_caption_;
    std::string extras_menu_caption_;
};
