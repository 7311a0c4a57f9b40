/*
 * Keeps the "Hint" elements of one dialog, keyed by control_id, and at most one live hint dialog.
 * ShowHint builds and opens a new hint and tells the listener, HideHint starts its closing, and
 * Update drops it once it reaches CLOSED.
 */
#include "gui/gui_hinter.h"

#include "gui/gui_dialog_ex.h"

namespace velmo {

CGuiHinter::CGuiHinter(const CXmlNode& element)
{
    if (!element.IsValid())
        return;
    const CXmlNodeList list = element.SelectNodes("Hint");
    for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i) {
        const CXmlNode hint = list.GetNode(i);
        // For a repeated control_id, emplace keeps the first hint.
        hints_.emplace(hint.GetString("control_id", ""), hint);
    }
}

void CGuiHinter::ShowHint(const std::string& control_id)
{
    auto it = hints_.find(control_id);
    if (it == hints_.end())
        return;
    // A new hint replaces the current one at once, even one that is still closing.
    current_ = std::make_shared<CGuiDialogEx>(it->second, nullptr, AWidget::CLOSED);
    current_->InterruptAndOpen();
    if (listener_ != nullptr)
        listener_->OnShowGuiHint(control_id, current_);
}

void CGuiHinter::HideHint()
{
    if (current_)
        current_->InterruptAndClose();
}

bool CGuiHinter::Update(float dt)
{
    if (!current_)
        return true;
    if (current_->GetOpenState() != AWidget::CLOSED)
        return current_->Update(dt);
    current_.reset();
    return true;
}

void CGuiHinter::Render()
{
    // A local reference: the hint may be replaced while it draws.
    if (const std::shared_ptr<CGuiDialogEx> hint = current_)
        hint->Render();
}

} // namespace velmo
