// A set of pages, each a dialog built from a "Page" child, of which exactly
// one is open.  The pages are not children of the control: once the control
// is attached to a container, its pages are attached to the same container
// beside it.  Page coordinates are relative to the control's position
// (plus "pages_offset"), taken once when the pages are built.
//
//     <Control type="PAGECONTROL" id="pages" left="100" top="50" pages_offset="10, 0">
//         <Page id="first"> ...controls... </Page>
//         <Page id="second"> ...controls... </Page>
//     </Control>
#pragma once

#include "gui/gui_control.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class CGuiDialog;

class CGuiPageControl : public CGuiControl, public GuiControlCreator<CGuiPageControl> {
public:
    static constexpr unsigned long no_page = ~0ul;

    CGuiPageControl(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiPageControl() override;

    // Nothing for an index out of range or the active one.
    void SetActivePage(unsigned long index);
    void SetActivePage(const std::string& id);
    // -1 when no page has the id.
    long GetPageIndex(const std::string& id) const;
    void PrevPage(bool cycle);
    void NextPage(bool cycle);
    // Empty for an index out of range.
    std::shared_ptr<CGuiDialog> GetPage(unsigned long index) const;
    unsigned long GetActiveIndex() const { return active_index_; }
    const std::shared_ptr<CGuiDialog>& GetActivePage() const { return active_page_; }
    std::size_t GetPageCount() const { return pages_.size(); }

protected:
    bool DoMove(float&, float&) override { return true; }
    bool DoContains(float, float) override { return false; }
    void DoAttach() override;
    void DoDetach() override;
    void DoOpen() override;
    void DoClose() override;
    void DoEnable() override;
    void DoDisable() override;
    void DoSetModal() override;
    bool DoUpdate(float) override { return false; }
    void DoRender() override {}

private:
    void Load(const CXmlNode& node);

    std::vector<std::shared_ptr<CGuiDialog>> pages_;
    std::map<std::string, unsigned long> index_by_id_;
    std::shared_ptr<CGuiDialog> active_page_;
    unsigned long active_index_ = no_page;
};

} // namespace velmo
