/*
 * Loads its page controls while opening and releases them once it is fully closed. The release
 * happens in DoClose for an immediate close, or in DoPreRender when a transformed close reaches
 * the closed state. Each opening returns to the first page. The previous and next buttons turn the
 * page and then recompute their enabled state from the active index.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/help_dialog.h"

#include "gui/gui_page_control.h"

namespace {

std::shared_ptr<velmo::CGuiPageControl> PagesOf(const velmo::AWidgetContainer& dialog)
{
    return std::dynamic_pointer_cast<velmo::CGuiPageControl>(dialog.FindWidget("ID_PAGES"));
}

} // namespace

CHelpDialog::CHelpDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED, false)
{
}

// Loads before the base opening step, so the controls exist for the transformation.
bool CHelpDialog::DoOpening()
{
    LoadControls();
    return CGuiDialogEx::DoOpening();
}

// Releases here only if the state is already closed.
void CHelpDialog::DoClose()
{
    // Closed at once; a transformed closing ends in DoPreRender.
    if (GetOpenState() == CLOSED)
        ReleaseControls();
}

// Runs the base pre-render first, which can move a transformed close into the closed state.
void CHelpDialog::DoPreRender()
{
    CGuiDialogEx::DoPreRender();
    if (GetOpenState() == CLOSED)
        ReleaseControls();
}

void CHelpDialog::UpdatePageButtons()
{
    const auto pages = PagesOf(*this);
    if (!pages)
        return;
    // For example, with 3 pages, index 0 disables previous and index 2 disables next.
    const unsigned long active = pages->GetActiveIndex();
    GetWidget("ID_PREV_PAGE")->SetEnabled(active != 0);
    GetWidget("ID_NEXT_PAGE")->SetEnabled(active < static_cast<unsigned long>(pages->GetPageCount()) - 1);
}

void CHelpDialog::DoOpen()
{
    LoadControls();
    if (const auto pages = PagesOf(*this)) {
        // Each opening starts on the first page, whatever page was active before.
        pages->SetActivePage(0ul);
        UpdatePageButtons();
    }
}

void CHelpDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_PREV_PAGE" || id == "ID_NEXT_PAGE") {
        const auto pages = PagesOf(*this);
        if (!pages)
            return;
        if (id == "ID_PREV_PAGE")
            pages->PrevPage(true);
        else
            pages->NextPage(true);
        UpdatePageButtons();
    } else if (id == "ID_BACK") {
        SetResult(RESULT_BACK);
    }
}
