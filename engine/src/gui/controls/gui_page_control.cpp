/*
 * A control holding a stack of dialogs, one per Page child element, with one of them open as the
 * active page. Load builds and indexes the pages and opens the first one. SetActivePage closes the
 * old page and opens the new one, and PrevPage and NextPage step through the pages in order.
 * Attach, detach, enable, disable and modal changes go to every page, while open and close reach
 * only the active page.
 */
#include "gui/gui_page_control.h"

#include "core/assert.h"
#include "gui/gui_dialog.h"
#include "objects/xml.h"

namespace velmo {

CGuiPageControl::CGuiPageControl(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    Load(node);
}

CGuiPageControl::~CGuiPageControl() = default;

void CGuiPageControl::Load(const CXmlNode& node)
{
    const core::vector2f offset = node.GetVector2f("pages_offset", core::vector2f());
    const CXmlNodeList list = node.IsValid() ? node.SelectNodes("Page") : CXmlNodeList();
    for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i) {
        auto page = std::make_shared<CGuiDialog>(list.GetNode(i), GetReceiver(), AWidget::CLOSED);
        // Each page is moved first by the control corner, then by pages_offset relative to where
        // it ended up.
        if (GetLeft() != 0.0f || GetTop() != 0.0f)
            page->Move(GetLeft(), GetTop());
        if (offset.x != 0.0f || offset.y != 0.0f)
            page->Move(page->GetLeft() + offset.x, page->GetTop() + offset.y);
        // Pages start closed without any closing transition; only the first is reopened below.
        page->CloseImmediately();
        // If two pages share an id, the later one wins the id lookup.
        index_by_id_[page->GetId()] = pages_.size();
        pages_.push_back(std::move(page));
    }
    // With no Page children the problem is reported and no active page is set.
    if (pages_.empty()) {
        VELMO_REPORT(crash, "!_pages.empty() (page control '" + GetId() + "' in " + node.GetFileName() + ")");
        return;
    }
    active_page_ = pages_.front();
    active_page_->OpenImmediately();
    active_index_ = 0;
    // If the control already has a parent, the pages attach now; otherwise attaching waits until
    // DoAttach is called.
    if (GetParent() != nullptr)
        DoAttach();
}

void CGuiPageControl::SetActivePage(unsigned long index)
{
    // An out-of-range index or the already active index changes nothing.
    if (index >= pages_.size() || index == active_index_)
        return;
    if (active_page_)
        active_page_->Close();
    active_index_ = index;
    active_page_ = pages_[index];
    active_page_->Open();
}

void CGuiPageControl::SetActivePage(const std::string& id)
{
    const long index = GetPageIndex(id);
    if (index >= 0)
        SetActivePage(static_cast<unsigned long>(index));
}

long CGuiPageControl::GetPageIndex(const std::string& id) const
{
    const auto it = index_by_id_.find(id);
    return it != index_by_id_.end() ? static_cast<long>(it->second) : -1;
}

void CGuiPageControl::PrevPage(bool cycle)
{
    if (pages_.empty() || (!cycle && active_index_ == 0))
        return;
    // With 3 pages and page 0 active, PrevPage(true) wraps to page 2, while PrevPage(false) stays
    // put.
    SetActivePage(active_index_ == 0 ? pages_.size() - 1 : active_index_ - 1);
}

void CGuiPageControl::NextPage(bool cycle)
{
    // With 3 pages and page 2 active, NextPage(true) wraps to page 0, while NextPage(false) stays
    // put.
    if (pages_.empty() || (!cycle && active_index_ + 1 >= pages_.size()))
        return;
    SetActivePage(active_index_ + 1 >= pages_.size() ? 0 : active_index_ + 1);
}

std::shared_ptr<CGuiDialog> CGuiPageControl::GetPage(unsigned long index) const
{
    return index < pages_.size() ? pages_[index] : nullptr;
}

void CGuiPageControl::DoAttach()
{
    for (const auto& page : pages_)
        page->AttachToContainer(GetParent());
}

void CGuiPageControl::DoDetach()
{
    for (const auto& page : pages_)
        page->DetachFromContainer();
}

void CGuiPageControl::DoOpen()
{
    if (active_page_)
        active_page_->Open();
}

void CGuiPageControl::DoClose()
{
    if (active_page_)
        active_page_->Close();
}

void CGuiPageControl::DoEnable()
{
    for (const auto& page : pages_)
        page->Enable();
}

void CGuiPageControl::DoDisable()
{
    for (const auto& page : pages_)
        page->Disable();
}

void CGuiPageControl::DoSetModal()
{
    for (const auto& page : pages_)
        page->SetModal(IsOwnModal());
}

} // namespace velmo
