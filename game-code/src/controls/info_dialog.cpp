#include "controls/info_dialog.h"

#include "gui/gui_page_control.h"

#include <string>

CInfoDialog::CInfoDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    offset_ = node.GetVector2f("offset", velmo::core::vector2f(0.0f, 0.0f));
    pages_ = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget("ID_PAGES"));
}

CInfoDialog::~CInfoDialog() = default;

std::shared_ptr<velmo::CGuiDialog> CInfoDialog::SelectPage(const std::string& page, long number)
{
    if (!pages_)
        return nullptr;
    if (number != no_number) {
        const long index = pages_->GetPageIndex(page + "_" + std::to_string(number));
        if (index >= 0) {
            pages_->SetActivePage(static_cast<unsigned long>(index));
            return pages_->GetActivePage();
        }
    }
    pages_->SetActivePage(page);
    return pages_->GetActivePage();
}

void CInfoDialog::ShowPageAt(const std::string& page, velmo::core::point2f point, long number)
{
    // Without its page control the window has no page to show: it stays as it is.
    if (!pages_)
        return;
    SelectPage(page, number);
    Move(point.x + offset_.x, point.y + offset_.y);
    // A closing still under way is cut short, whatever the layout says.
    if (GetOpenState() == CLOSING)
        FinishClosing();
    InterruptAndOpen();
}

void CInfoDialog::ShowPage(const std::string& page, long number)
{
    ShowPageAt(page, velmo::core::point2f(GetLeft(), GetTop()), number);
}

void CInfoDialog::Hide()
{
    // An opening still under way ends at once: a hide is never lost.
    if (GetOpenState() == OPENING)
        FinishOpening();
    InterruptAndClose();
}

void CInfoDialog::OnControlUpAux(velmo::CGuiControl*, velmo::btn::ButtonType)
{
    Hide();
}
