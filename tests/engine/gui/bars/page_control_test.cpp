// The page control: its pages stand beside it in its container, placed from
// its position and "pages_offset"; one page is open; the pages are turned
// with and without cycling, by index and by id; enabling and modality reach
// every page.
#include "../look_fakes.h"

#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "report_capture.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Each test builds an opened dialog whose only declared control is a page control at (100, 50),
// with its pages placed (10, 0) from it.
class PageControl : public ::testing::Test {
protected:
    std::shared_ptr<CGuiPageControl> Make(const std::string& pages)
    {
        document_ = std::make_unique<CXmlFile>(
            "<Dialog><Control type='PAGECONTROL' id='pages' left='100' top='50' pages_offset='10, 0'>" + pages +
                "</Control></Dialog>",
            true);
        dialog_ = std::make_shared<CGuiDialog>(document_->SelectNode("/Dialog"), nullptr, AWidget::OPENED);
        return dialog_->GetWidget<CGuiPageControl>("pages");
    }
    std::shared_ptr<CGuiPageControl> ThreePages()
    {
        return Make("<Page id='a'><Control type='LABEL' id='l' left='20' top='20'/></Page>"
                    "<Page id='b'/><Page id='c'/>");
    }
    // Lists each page's open state in index order, so a whole vector can be compared at once.
    std::vector<int> OpenStates(const CGuiPageControl& control) const
    {
        std::vector<int> states;
        for (unsigned long i = 0; i < control.GetPageCount(); ++i)
            states.push_back(control.GetPage(i)->GetOpenState());
        return states;
    }

    CaptureLog log_;
    FakeLocale locale_;
    ControlServices services_;
    std::unique_ptr<CXmlFile> document_;
    std::shared_ptr<CGuiDialog> dialog_;
};

TEST_F(PageControl, ThePagesStandBesideItPlacedFromItsPosition)
{
    auto control = ThreePages();
    ASSERT_EQ(control->GetPageCount(), 3u);
    // The pages are siblings of the control in the dialog, which gives 1 + 3 widgets; each page's
    // parent is the dialog.
    EXPECT_EQ(dialog_->GetWidgets().size(), 4u) << "the control and its three pages";
    EXPECT_EQ(control->GetPage(0)->GetParent(), dialog_.get());
    auto label = control->GetPage(0)->GetWidget<CGuiLabel>("l");
    // The label's left 20 plus the page origin 100 + 10 gives 130. Its top 20 plus 50 + 0 gives
    // 70.
    EXPECT_EQ(label->GetLeft(), 130.0f);
    EXPECT_EQ(label->GetTop(), 70.0f);
    EXPECT_EQ(OpenStates(*control), (std::vector<int>{AWidget::OPENED, AWidget::CLOSED, AWidget::CLOSED}));

    // Pages are placed only when they are built: after the control moves to (0, 0), the label
    // stays at 130.
    control->Move(0.0f, 0.0f);
    EXPECT_EQ(label->GetLeft(), 130.0f) << "moving the control later leaves the pages";
    EXPECT_FALSE(control->Contains(100.0f, 50.0f));
    // An index past the last page returns an empty pointer.
    EXPECT_FALSE(control->GetPage(3));

    // Detaching the control takes its pages out of the dialog too, leaving 0 widgets.
    control->DetachFromContainer();
    EXPECT_EQ(dialog_->GetWidgets().size(), 0u) << "the pages leave with it";
}

TEST_F(PageControl, TurnsPagesWithAndWithoutCycling)
{
    auto control = ThreePages();
    struct Step {
        void (CGuiPageControl::*turn)(bool);
        bool cycle;
        unsigned long active;
    };
    // Starting on page 0: Prev without cycling stays at 0, Prev with cycling wraps to 2, Next
    // without cycling stays at 2, and Next with cycling wraps to 0. Plain Next and Prev then move
    // one page each.
    const Step steps[] = {
        {&CGuiPageControl::PrevPage, false, 0}, {&CGuiPageControl::PrevPage, true, 2},
        {&CGuiPageControl::NextPage, false, 2}, {&CGuiPageControl::NextPage, true, 0},
        {&CGuiPageControl::NextPage, false, 1}, {&CGuiPageControl::PrevPage, false, 0},
    };
    for (const Step& s : steps) {
        (control.get()->*s.turn)(s.cycle);
        EXPECT_EQ(control->GetActiveIndex(), s.active);
        // After every turn, exactly the active page is opened and the others are closed.
        std::vector<int> expected(3, AWidget::CLOSED);
        expected[s.active] = AWidget::OPENED;
        EXPECT_EQ(OpenStates(*control), expected);
    }
    // The std::string and unsigned long arguments pick the by-id and by-index overloads.
    control->SetActivePage(std::string("c"));
    EXPECT_EQ(control->GetActiveIndex(), 2u);
    control->SetActivePage(std::string("nope"));
    control->SetActivePage(7ul);
    EXPECT_EQ(control->GetActiveIndex(), 2u) << "unknown ids and indices change nothing";
    // An unknown id looks up as -1.
    EXPECT_EQ(control->GetPageIndex("nope"), -1);
}

TEST_F(PageControl, EnablingModalityAndOpeningReachThePages)
{
    // With ids x, y, x, the lookup of x returns index 2.
    auto control = Make("<Page id='x'/><Page id='y'/><Page id='x'/>");
    EXPECT_EQ(control->GetPageIndex("x"), 2) << "a repeated id leads to the later page";
    // Disabling reaches closed pages as well.
    control->Disable();
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_FALSE(control->GetPage(i)->IsEnabled()) << "closed pages too";
    control->Enable();
    EXPECT_TRUE(control->GetPage(1)->IsEnabled());
    control->SetModal(true);
    EXPECT_TRUE(control->GetPage(2)->IsOwnModal());
    control->Close();
    EXPECT_EQ(control->GetPage(0)->GetOpenState(), AWidget::CLOSED);
    // Reopening opens only page 0, since it is the active page; page 1 stays closed.
    control->Open();
    EXPECT_EQ(control->GetPage(0)->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(control->GetPage(1)->GetOpenState(), AWidget::CLOSED) << "only the active page opens";
}

TEST_F(PageControl, APageControlWithoutPagesIsACrashReport)
{
    ReportCapture reports;
    // A page control with no Page children fails its non-empty check. The report quotes the check
    // with the control id and the file.
    const auto document = NamedDocument("<Help><Control type='PAGECONTROL' id='pages'/></Help>", "Settings/help.xml");
    EXPECT_THROW(CGuiPageControl(document->SelectNode("/Help/Control"), nullptr), core::crush_exception);
    EXPECT_TRUE(reports.Contains("!_pages.empty() (page control 'pages' in Settings/help.xml)"));
}

} // namespace
} // namespace velmo::test
