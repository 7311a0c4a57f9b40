// The blitz's result dialogs: the offer to restart the run or continue it,
// the end of a run with its difficulty, wins, score and cup, and the new cup
// that appears a moment after its effect starts.  Each is built closed from
// its element of the game scene's layout and is its controls' receiver; the
// scene reads and clears the result.
//
//     <BlitzCupGainDialog>
//         <Settings cup_sound="cup_gain" cup_delay="0.6"/>
//         <Control type="EMITTER" id="ID_CUP_EMITTER" .../>
//         <Control type="PAGECONTROL" id="ID_CUPS"> <Page id="GOLD"> ...ID_CUP... </Page> ... </Control>
//         ...ID_OK...
//     </BlitzCupGainDialog>
#pragma once

#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/result_support.h"

#include <string>

class CBlitzRestartDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_RESTART = 4, RESULT_CONTINUE = 5 };
    // The pages of ID_DESCR: a run that goes on from a later start level, and
    // one that would start again from the first level.
    enum : unsigned long { PAGE_LATER_START = 0, PAGE_FIRST_LEVEL = 1 };

    explicit CBlitzRestartDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
};

class CBlitzGameOverDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_MENU = 4, RESULT_PLAY = 5 };

    explicit CBlitzGameOverDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    // Before opening: the difficulty, wins, score and cup of the run.
    void ShowResult();

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override {}

private:
    DifficultyTexts difficulty_texts_;
};

class CBlitzCupGainDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    explicit CBlitzCupGainDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    // Turns to the cup's page and opens.
    void Show(const std::string& cup);

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;

private:
    bool shown_ = false;
    StepTimer cup_timer_;
    std::string cup_sound_;
    float cup_delay_;
};
