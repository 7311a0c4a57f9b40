// A small information window that shows one page of its page control
// "ID_PAGES" next to a point, typically while the mouse rests on something:
// the description of a trophy, the information about a construction.  A
// page may come in numbered variants ("<id>_<number>", such as a trophy's
// "_0" not earned and "_1" earned); a missing variant falls back to the
// plain id.  A release of the other mouse button over the window hides it.
//
//     <ConstructionInfoDialog offset="16, -8">
//         <Control type="PAGECONTROL" id="ID_PAGES">
//             <Page id="ID_HOUSE_1"> ... </Page>
//             <Page id="ID_HOUSE"> ... </Page>
//         </Control>
//     </ConstructionInfoDialog>
#pragma once

#include "core/geometry.h"
#include "gui/gui_dialog.h"

#include <memory>
#include <string>

namespace velmo {
class CGuiPageControl;
}

class CInfoDialog : public velmo::CGuiDialogEx {
public:
    static constexpr long no_number = -1;

    CInfoDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CInfoDialog() override;

    // Turns to the numbered page, or to the plain one when there is no such
    // variant (or the number is no_number); an id that names no page leaves
    // the page as it was.  The page shown, empty without a page control.
    std::shared_ptr<velmo::CGuiDialog> SelectPage(const std::string& page, long number);
    // The page, with the window moved to `point` plus the layout's offset and
    // opened (a closing still under way is cut short); nothing without the
    // page control.
    void ShowPageAt(const std::string& page, velmo::core::point2f point, long number);
    // As ShowPageAt, at the window's present position.
    void ShowPage(const std::string& page, long number);
    void Hide();

    const std::shared_ptr<velmo::CGuiPageControl>& GetPages() const { return pages_; }

    void OnControlUpAux(velmo::CGuiControl* control, velmo::btn::ButtonType button) override;

private:
    std::shared_ptr<velmo::CGuiPageControl> pages_;
    velmo::core::vector2f offset_;
};
