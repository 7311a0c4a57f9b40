// The game's help: pages leafed through with a previous and a next button
// that are disabled at the two ends, so the pages never wrap; it always opens
// on its first page.  "ID_BACK" leaves it with the result 4.
#pragma once

#include "gui/gui_dialog_ex.h"

class CHelpDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 4 };

    // Built closed; its controls report to the dialog itself when `receiver`
    // is null.
    CHelpDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;

private:
    void UpdatePageButtons();
};
