/*
 * Builds a two-page window of links and the pages inside it. Each page gathers, from its own
 * layout, an address for its linked controls and opens that address when one of them is clicked.
 * The main dialog always opens on page one. Its navigation buttons slide the pages past each other
 * with the two transformations, and SetNavigation keeps the buttons' enabled states in step with
 * the page shown. Addresses go to the engine's URL opener, and only when that service is
 * available.
 */
#include "scenes/common/more_games_dialog.h"

#include "core/handles.h"
#include "gui/gui_page_control.h"
#include "os/services.h"

namespace {

// Through the engine's opener only: it refuses anything but http and https
// and never runs a shell.  What it answers changes nothing here.
void OpenLink(const std::string& url)
{
    if (velmo::os_run.is_available())
        velmo::os_run->OpenUrl(url);
}

} // namespace

CMoreGamesPageDialog::CMoreGamesPageDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    const velmo::CXmlNodeList controls = node.SelectNodes("Control");
    // For each top-level control, only the first inner control of its Page with a non-empty url is
    // kept, keyed by that inner control's id. A later duplicate id replaces an earlier one.
    for (unsigned i = 0; controls.IsValid() && i < controls.GetCount(); ++i) {
        const velmo::CXmlNodeList inner = controls.GetNode(i).SelectNode("Page").SelectNodes("Control");
        for (unsigned j = 0; inner.IsValid() && j < inner.GetCount(); ++j) {
            const std::string url = inner.GetNode(j).GetString("url", "");
            if (!url.empty()) {
                links_[inner.GetNode(j).GetString("id", "")] = url;
                break;
            }
        }
    }
}

void CMoreGamesPageDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Clicks on controls without a recorded link do nothing.
    const auto link = links_.find(control->GetId());
    if (link != links_.end())
        OpenLink(link->second);
}

CMoreGamesDialog::CMoreGamesDialog(const velmo::CXmlNode& dialogs, velmo::IGuiEventReceiver* receiver)
    : CTopFadeDialog(dialogs.SelectNode("MoreGamesDialog"), receiver),
      page_transformation_left_(dialogs.SelectNode("MoreGamesDialog/PageTransformationLeft")),
      page_transformation_right_(dialogs.SelectNode("MoreGamesDialog/PageTransformationRight"))
{
    site_ = dialogs.SelectNode("MoreGamesDialog/Settings").GetString("link_to_site", "");
    const char* const page_elements[] = {"MoreGamesDialogPageOne", "MoreGamesDialogPageTwo"};
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // The pages get no receiver; their clicks are handled by
        // CMoreGamesPageDialog::OnControlClick itself.
        pages_[i] = std::make_shared<CMoreGamesPageDialog>(dialogs.SelectNode(page_elements[i]), nullptr);
        pages_[i]->SetInterruptible(true);
        pages_[i]->AttachToContainer(this);
    }
    // Without the page control there are no navigation buttons to set.
    if (const auto scrolling = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget("ID_PAGE_SCROLLING"))) {
        // The navigation buttons live on page "PAGES_2". Without the page control, navigation_
        // stays null and SetNavigation returns at once.
        scrolling->SetActivePage(std::string("PAGES_2"));
        navigation_ = scrolling->GetActivePage();
    }
}

CMoreGamesDialog::~CMoreGamesDialog() = default;

void CMoreGamesDialog::DoOpen()
{
    // Both pages are shut without animation first, so a reopened window always starts on page one,
    // whatever page it was left on.
    for (const auto& page : pages_)
        page->CloseImmediately();
    current_page_ = 0;
    pages_[0]->OpenImmediately();
    SetNavigation();
}

void CMoreGamesDialog::SetNavigation()
{
    if (!navigation_)
        return;
    const unsigned current = current_page_;
    // On page 0, left and "1" are disabled while "2" and right are enabled; on page 1 it is the
    // other way round.
    navigation_->GetWidget("ID_PAGE_LEFT")->SetEnabled(current != 0);
    navigation_->GetWidget("ID_PAGE_1")->SetEnabled(current != 0);
    navigation_->GetWidget("ID_PAGE_2")->SetEnabled(current != 1);
    navigation_->GetWidget("ID_PAGE_RIGHT")->SetEnabled(current == 0);
    if (const auto third = navigation_->FindWidget("ID_PAGE_3"))
        third->SetEnabled(current != 0 && current != 2);
}

void CMoreGamesDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_BACK") {
        SetResult(RESULT_BACK);
    } else if (id == "ID_SITE") {
        OpenLink(site_);
    } else if (id == "ID_PAGE_LEFT" && current_page_ != 0) {
        TurnTo(current_page_ - 1);
    } else if (id == "ID_PAGE_RIGHT" && current_page_ == 0) {
        TurnTo(1);
    } else if (id == "ID_PAGE_1" && current_page_ != 0) {
        TurnTo(0);
    } else if (id == "ID_PAGE_2" && current_page_ != 1) {
        TurnTo(1);
    }
    // "ID_PAGE_3" would ask for a third page, which this window does not
    // have: like any other id it does nothing.
}

void CMoreGamesDialog::TurnTo(unsigned target)
{
    // Every switch completes the one before it.
    for (const auto& page : {pages_[current_page_], pages_[target]}) {
        if (page->GetOpenState() == CLOSING)
            page->FinishClosing();
        else if (page->GetOpenState() == OPENING)
            page->FinishOpening();
    }
    // Going forward, from 0 to 1, the old page takes the left transformation and the new one the
    // right; going back swaps them.
    const bool forward = current_page_ < target;
    pages_[current_page_]->SetOpeningTransformation(forward ? page_transformation_left_ : page_transformation_right_);
    pages_[target]->SetOpeningTransformation(forward ? page_transformation_right_ : page_transformation_left_);
    pages_[current_page_]->Close();
    pages_[target]->Open();
    current_page_ = target;
    SetNavigation();
}
