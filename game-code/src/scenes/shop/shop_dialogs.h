// The shop's small dialogs: the two fanfares that frame a celebration, the
// epoch complete, shop complete, build warning and game fail dialogs.  Each
// is built closed from its element under `Dialogs` of the shop's layout,
// is its own event receiver and reports the pressed button as its result.
#pragma once

#include "gui/gui_dialog_ex.h"

#include <vector>

// A dialog whose buttons each give a result; an id the table does not name
// leaves the result alone.
class AShopResultDialog : public velmo::CGuiDialogEx {
public:
    struct ButtonResult {
        const char* id;
        int result;
    };

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    AShopResultDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver,
                      std::vector<ButtonResult> buttons);

private:
    std::vector<ButtonResult> buttons_;
};

// Plays the animations of its pictures once it stands fully open, and
// breaks them when it starts closing.
class CFanfareDialog : public velmo::CGuiDialogEx {
public:
    explicit CFanfareDialog(const velmo::CXmlNode& node);

    bool IsAnimationStarted() const { return animation_started_; }

protected:
    bool DoUpdate(float dt) override;
    void DoOpen() override {}
    void DoClose() override;

private:
    bool animation_started_ = false;
};

// The scene turns its `ID_PAGES` to the finished epoch before opening it.
class CEpochCompleteDialog : public AShopResultDialog {
public:
    enum : int { RESULT_OK = 2 };
    explicit CEpochCompleteDialog(const velmo::CXmlNode& node);
};

class CShopCompleteDialog : public AShopResultDialog {
public:
    enum : int { RESULT_OK = 2 };
    explicit CShopCompleteDialog(const velmo::CXmlNode& node);
};

// Yes: back to building; no: give the adventure up.
class CBuildWarningDialog : public AShopResultDialog {
public:
    enum : int { RESULT_YES = 2, RESULT_NO = 3 };
    explicit CBuildWarningDialog(const velmo::CXmlNode& node);
};

// Shows the page of its optional `ID_PAGES` that fits the player's epoch.
class CGameFailDialog : public AShopResultDialog {
public:
    enum : int { RESULT_OK = 2 };
    CGameFailDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

protected:
    void DoOpen() override;
};
