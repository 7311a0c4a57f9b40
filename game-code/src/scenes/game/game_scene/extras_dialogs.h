// The extras' result dialogs: the level's time and time left against the
// best adventure time of the same level file, the end of the extras, and a
// try-again notice that a click anywhere dismisses.  Each is built closed
// from its element of the game scene's layout and is its controls'
// receiver; the scene reads and clears the result.
//
//     <ExtrasLevelCompleteDialog>
//         ...ID_BEST_TIME_S, ID_BEST_TIME_NAME_S (labels), ID_YOUR_TIME,
//         ID_REMAINS_TIME (winders), ID_OK; optionally all in the active page
//         of ID_BOX...
//     </ExtrasLevelCompleteDialog>
#pragma once

#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/result_support.h"

#include <memory>

struct LevelPlayStatistics;

class CExtrasLevelCompleteDialog : public velmo::CGuiDialogEx, public ILevelResult {
public:
    enum : int { RESULT_OK = 2 };

    explicit CExtrasLevelCompleteDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    // Keeps the statistics (not owned) and opens the dialog.
    void Show(const LevelPlayStatistics* statistics) override;

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;

private:
    const LevelPlayStatistics* statistics_ = nullptr;
    // The dialog itself or a page of ID_BOX: not owned.
    velmo::CGuiDialog* box_ = nullptr;
};

class CExtrasGameCompleteDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    explicit CExtrasGameCompleteDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    void OnControlClick(velmo::CGuiControl* control) override;
};

class CExtrasTryAgainDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    explicit CExtrasTryAgainDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

protected:
    void DoOpen() override {}
    void DoReleaseMainButton() override;
};
