// The game's help: pages leafed through with a previous and a next button
// that are disabled at the two ends, so the pages never wrap; it always opens
// on its first page.  "ID_BACK" leaves it with the result 4.  Its controls,
// and the pages' pictures, are built as it opens and dropped once it has
// closed: most players never open it.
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
    bool DoOpening() override;
    void DoOpen() override;
    void DoClose() override;
    void DoPreRender() override;

private:
    void UpdatePageButtons();
};
