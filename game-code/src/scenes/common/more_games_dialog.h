// The pages about the game's other editions and friends: a window of two
// pages that slide past each other, with navigation buttons (in the page
// "PAGES_2" of the page control "ID_PAGE_SCROLLING"), a button to the site
// and a back button.  Everything shown, and every address, comes from
// "Settings/Scenes/Common/more_games.xml"; addresses open only through the
// engine's URL opener, which takes http and https alone.
//
//     <Dialogs>
//         <MoreGamesDialog>
//             <Settings link_to_site="https://example.org/"/>
//             <PageTransformationLeft> ...TransformNode... </PageTransformationLeft>
//             <PageTransformationRight> ...TransformNode... </PageTransformationRight>
//             <Control type="BUTTON" id="ID_BACK" .../>
//             <Control type="PAGECONTROL" id="ID_PAGE_SCROLLING">
//                 <Page id="PAGES_2"> ...ID_PAGE_LEFT, ID_PAGE_1, ID_PAGE_2, ID_PAGE_RIGHT... </Page>
//             </Control>
//         </MoreGamesDialog>
//         <MoreGamesDialogPageOne> ...controls; a control's first page may hold a "url"... </MoreGamesDialogPageOne>
//         <MoreGamesDialogPageTwo> ... </MoreGamesDialogPageTwo>
//     </Dialogs>
#pragma once

#include "scenes/common/top_fade_dialog.h"

#include <array>
#include <map>
#include <memory>
#include <string>

// One page: its linked controls open their addresses when clicked.
class CMoreGamesPageDialog : public velmo::CGuiDialogEx {
public:
    CMoreGamesPageDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    const std::map<std::string, std::string>& GetLinks() const { return links_; }

    void OnControlClick(velmo::CGuiControl* control) override;
    // A hint shown by resting the mouse stays when it leaves.
    void OnControlMouseEnter(velmo::CGuiControl*) override {}
    void OnControlMouseLeave(velmo::CGuiControl*) override {}

protected:
    void DoOpen() override {}

private:
    std::map<std::string, std::string> links_;
};

class CMoreGamesDialog : public CTopFadeDialog {
public:
    enum : int { RESULT_BACK = 1 };

    // From the "Dialogs" element of the layout.
    CMoreGamesDialog(const velmo::CXmlNode& dialogs, velmo::IGuiEventReceiver* receiver);
    ~CMoreGamesDialog() override;

    void OnControlClick(velmo::CGuiControl* control) override;

    unsigned GetCurrentPage() const { return current_page_; }
    const std::shared_ptr<CMoreGamesPageDialog>& GetPage(unsigned index) const { return pages_[index]; }
    const std::shared_ptr<velmo::CGuiDialog>& GetNavigationPage() const { return navigation_; }
    const std::string& GetSiteAddress() const { return site_; }

protected:
    void DoOpen() override;
    void DoClose() override {}
    void DoEnterMouse() override {}
    void DoLeaveMouse() override {}

private:
    // The navigation buttons for the page shown.
    void SetNavigation();
    void TurnTo(unsigned target);

    std::string site_;
    velmo::CGfxTransformer page_transformation_left_;
    velmo::CGfxTransformer page_transformation_right_;
    std::array<std::shared_ptr<CMoreGamesPageDialog>, 2> pages_;
    unsigned current_page_ = 0;
    std::shared_ptr<velmo::CGuiDialog> navigation_;
};
