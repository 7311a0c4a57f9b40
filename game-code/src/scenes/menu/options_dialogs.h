// Three small dialogs of the main menu.  The options show and change the
// player's options through the game's options host: the volumes and the
// custom cursor act while the controls move (the cursor also picks the
// frame rate: 360 with the game's own cursor, 120 with the system's), the
// window mode changes once, when the dialog starts to close.  The dialog
// keeps no copy: the game writes the host's options to "config.xml" at the
// exit.  The exit dialog asks whether to leave, the adventure-restart
// dialogs offer to restart the adventure or to begin a new one.
#pragma once

#include "gui/gui_dialog_ex.h"

class IOptionsHost;

class COptionsDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 1 };
    static constexpr float fps_with_custom_cursor = 360.0f;
    static constexpr float fps_with_system_cursor = 120.0f;

    // Built closed; the host outlives the dialog.
    COptionsDialog(const velmo::CXmlNode& node, IOptionsHost& host);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnTrackBarChange(velmo::CGuiTrackBar* track_bar) override;
    void OnCheckBoxChange(velmo::CGuiCheckBox* check_box) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoUpdate(float dt) override;

private:
    IOptionsHost& host_;
    // The window's mode when last looked at (true windowed).
    bool windowed_seen_ = false;
};

class CExitDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 1, RESULT_OK = 2 };

    // Built closed.
    explicit CExitDialog(const velmo::CXmlNode& node);

    void OnControlClick(velmo::CGuiControl* control) override;
};

class CAdventureRestartDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 4, RESULT_RESTART = 5, RESULT_NEWGAME = 6 };

    // Built closed.
    explicit CAdventureRestartDialog(const velmo::CXmlNode& node);

    void OnControlClick(velmo::CGuiControl* control) override;
};
