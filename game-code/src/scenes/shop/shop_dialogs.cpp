/*
 * Holds small shop dialogs built closed from XML. AShopResultDialog turns a click on a listed
 * button id into that button's result, and the epoch, shop, warning and fail dialogs only supply
 * their button lists. CFanfareDialog starts its images' animations once per opening and breaks
 * them on close. CGameFailDialog shows the page that matches the user's epoch.
 */
#include "scenes/shop/shop_dialogs.h"

#include "user/user.h"

#include "gui/gui_image.h"
#include "gui/gui_page_control.h"

#include <memory>
#include <utility>

AShopResultDialog::AShopResultDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver,
                                     std::vector<ButtonResult> buttons)
    : CGuiDialogEx(node, receiver, CLOSED), buttons_(std::move(buttons))
{
}

void AShopResultDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Ids not in the list are ignored. If several entries share an id, each match calls SetResult
    // in list order.
    for (const ButtonResult& button : buttons_)
        if (control->GetId() == button.id)
            SetResult(button.result);
}

CFanfareDialog::CFanfareDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED) {}

bool CFanfareDialog::DoUpdate(float)
{
    // The flag starts the animations once, on the first update with the dialog fully open. DoClose
    // clears it so the next opening plays them again.
    if (!animation_started_ && GetOpenState() == OPENED) {
        ForEachWidget([](const velmo::WidgetPtr& child) {
            if (const auto image = std::dynamic_pointer_cast<velmo::CGuiImage>(child))
                image->PlayAnimation();
        });
        animation_started_ = true;
    }
    return true;
}

void CFanfareDialog::DoClose()
{
    ForEachWidget([](const velmo::WidgetPtr& child) {
        if (const auto image = std::dynamic_pointer_cast<velmo::CGuiImage>(child))
            image->BreakAnimation();
    });
    animation_started_ = false;
}

CEpochCompleteDialog::CEpochCompleteDialog(const velmo::CXmlNode& node)
    : AShopResultDialog(node, nullptr, {{"ID_OK", RESULT_OK}})
{
}

CShopCompleteDialog::CShopCompleteDialog(const velmo::CXmlNode& node)
    : AShopResultDialog(node, nullptr, {{"ID_OK", RESULT_OK}})
{
}

CBuildWarningDialog::CBuildWarningDialog(const velmo::CXmlNode& node)
    : AShopResultDialog(node, nullptr, {{"ID_YES", RESULT_YES}, {"ID_NO", RESULT_NO}})
{
}

CGameFailDialog::CGameFailDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : AShopResultDialog(node, receiver, {{"ID_OK", RESULT_OK}})
{
}

void CGameFailDialog::DoOpen()
{
    // The page is chosen by the user's epoch index. Without ID_PAGES or a user record, the current
    // page stays as it is.
    const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget("ID_PAGES"));
    if (pages && user_record.exists())
        pages->SetActivePage(static_cast<unsigned long>(user_record->_i_epoch));
}
