// A dialog's result table: a click on a bound control gives the dialog that
// result and closes it; an unbound control, a null control or a dialog that
// is not open keep what they had.
#include "capture_log.h"
#include "dialog_fakes.h"
#include "gui/controls/engine_controls.h"

#include "gui/dialog_results.h"
#include "gui/gui_dialog.h"
#include "systems/controls.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmo::test {
namespace {

class DialogResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider_ = engine_impl::CreateControlsSystem();
        engine_controls = provider_->GetControlsSystem();
        engine_controls->RegisterControl("PROBE", &ProbeControl::CreateControl);
    }
    void TearDown() override
    {
        engine_controls = {};
        provider_->Destroy();
    }

    // An open dialog with the controls ID_OK, ID_CANCEL and ID_HELP and the
    // result 7 before any click.
    std::shared_ptr<CGuiDialog> Make()
    {
        CXmlFile document("<Dialog id='ask'>"
                          "<Control type='PROBE' id='ID_OK'/>"
                          "<Control type='PROBE' id='ID_CANCEL'/>"
                          "<Control type='PROBE' id='ID_HELP'/>"
                          "</Dialog>",
                          true);
        auto dialog = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), nullptr, AWidget::OPENED);
        dialog->SetResult(7);
        return dialog;
    }

    CaptureLog log_;
    core::static_interface<engine_impl::IControlsProvider> provider_;
};

TEST_F(DialogResults, ABoundControlGivesItsResultAndCloses)
{
    const CDialogResults results{{"ID_OK", 1}, {"ID_CANCEL", 0}, {"ID_OK", 9}};
    struct Case {
        const char* control;
        bool applied;
        std::int32_t result;
        int open_state;
    };
    const Case cases[] = {
        {"ID_OK", true, 1, AWidget::CLOSED},      // the first entry for an id counts
        {"ID_CANCEL", true, 0, AWidget::CLOSED},  // a result of 0 is written too
        {"ID_HELP", false, 7, AWidget::OPENED},   // not in the table
    };
    for (const Case& c : cases) {
        const auto dialog = Make();
        const auto control = std::dynamic_pointer_cast<CGuiControl>(dialog->FindWidget(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(results.Apply(control.get(), *dialog), c.applied) << c.control;
        EXPECT_EQ(dialog->GetResult(), c.result) << "Verify the result after " << c.control;
        EXPECT_EQ(dialog->GetOpenState(), c.open_state) << "Verify the open state after " << c.control;
    }
}

TEST_F(DialogResults, NothingHappensWithoutAControlOrAnOpenDialog)
{
    const CDialogResults results{{"ID_OK", 1}};
    const auto dialog = Make();
    EXPECT_FALSE(results.Apply(nullptr, *dialog));
    EXPECT_EQ(dialog->GetResult(), 7);
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENED);

    // A second click while the dialog is already closed sets the result
    // again but cannot close it twice.
    const auto ok = std::dynamic_pointer_cast<CGuiControl>(dialog->FindWidget("ID_OK"));
    ASSERT_TRUE(results.Apply(ok.get(), *dialog));
    dialog->SetResult(3);
    EXPECT_TRUE(results.Apply(ok.get(), *dialog));
    EXPECT_EQ(dialog->GetResult(), 1);
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSED);
}

TEST_F(DialogResults, FindNamesOnlyBoundIds)
{
    const CDialogResults results{{"ID_OK", 1}, {"ID_NO", -1}};
    EXPECT_EQ(results.Find("ID_OK"), 1);
    EXPECT_EQ(results.Find("ID_NO"), -1);
    EXPECT_EQ(results.Find("ID_ok"), std::nullopt) << "ids are compared exactly";
    EXPECT_EQ(results.Find(""), std::nullopt);
}

} // namespace
} // namespace velmo::test
