// The info pages window: the page chosen by id and number with its
// fallback, shown next to a point plus its offset, cut short in either
// direction, and hidden by a release of the other mouse button.
#include "controls/gui_area.h"
#include "controls/info_dialog.h"

#include "capture_log.h"
#include "core/handles.h"
#include "fake_input.h"
#include "frame_loop.h"
#include "gui/gui_page_control.h"
#include "recording_graphics.h"
#include "systems/controls.h"
#include "gui/controls/engine_controls.h"
#include "systems/controls/controls_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A window with a page per trophy state and a face that takes the mouse;
// its transformation takes half a second each way.
const char* const layout =
    "<InfoDialog id='info' left='0' top='0' width='100' height='60' offset='16, -8'>"
    "<Control type='AREA' id='face' left='0' top='0' width='100' height='60'/>"
    "<Control type='PAGECONTROL' id='ID_PAGES'>"
    "<Page id='ID_CUP'/><Page id='ID_CUP_1'/><Page id='ID_CUP_-1'/><Page id='ID_STAR'/>"
    "</Control>"
    "<Transformation><TransformNode alpha_factor='0' frames_to_next='30'/><TransformNode/></Transformation>"
    "</InfoDialog>";

using velmo::test::SixtiethLoop;

// Each test builds a fresh dialog from the layout; the engine's global graphics, loop and controls
// handles point at members of the fixture for the test's length and are cleared again in TearDown.
class InfoPages : public ::testing::Test {
protected:
    // The globals are set and the game controls registered before the layout is read, since the
    // dialog is built last and may reach any of them while it reads its controls.
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::engine_loop = velmo::core::static_interface<velmo::ILoop>(&loop_);
        provider_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = provider_->GetControlsSystem();
        RegisterGameControls(*velmo::engine_controls);
        document_ = std::make_unique<velmo::CXmlFile>(layout, true);
        info_ = std::make_shared<CInfoDialog>(document_->SelectNode("/InfoDialog"), nullptr);
    }
    // Teardown runs in the reverse order: the dialog goes first, while the controls system it was
    // built on still stands, and the provider is destroyed only after the controls handle is
    // cleared.
    void TearDown() override
    {
        info_.reset();
        velmo::engine_controls = {};
        provider_->Destroy();
        velmo::engine_loop = {};
        velmo::kernel_graphics = {};
    }

    std::string ActivePage() const
    {
        const auto& page = info_->GetPages()->GetActivePage();
        // An empty string stands for no active page.
        return page ? page->GetId() : "";
    }
    // Frames enough for a transformation to end (it runs as it is drawn).
    void Settle()
    {
        // Forty steps of a sixtieth of a second outlast the layout's transformation of 30 frames.
        for (int i = 0; i < 40; ++i)
            Step();
    }
    void Step()
    {
        info_->Update(1.0f / 60.0f);
        info_->Render();
    }
    void Frame(int x, int y)
    {
        // NextFrame comes after the input is processed, so a press or release set before the call
        // is seen by this call and not carried into the next.
        input_.MoveTo(x, y);
        info_->ProcessInput(1.0f / 60.0f);
        input_.NextFrame();
    }

    velmo::test::CaptureLog log_;
    velmo::test::CRecordingGraphics graphics_;
    velmo::test::FakeInput input_;
    SixtiethLoop loop_;
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> provider_;
    std::unique_ptr<velmo::CXmlFile> document_;
    std::shared_ptr<CInfoDialog> info_;
};

TEST_F(InfoPages, ANumberedPageFallsBackToThePlainOne)
{
    ASSERT_TRUE(info_->GetPages());
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::CLOSED);
    struct Case {
        const char* page;
        long number;
        const char* shown;
    };
    // The cases run in order on one dialog: a page found neither with the number nor plain leaves
    // the page chosen by the case before, here ID_STAR.
    const Case cases[] = {
        {"ID_CUP", 1, "ID_CUP_1"},
        {"ID_CUP", 0, "ID_CUP"},      // no "_0" page
        {"ID_CUP", -1, "ID_CUP"},     // no number: never "ID_CUP_-1"
        {"ID_STAR", 1, "ID_STAR"},
        {"ID_NONE", 1, "ID_STAR"},    // no such page: the last one stays
        {"ID_NONE", -1, "ID_STAR"},
    };
    for (const Case& c : cases) {
        const auto page = info_->SelectPage(c.page, c.number);
        EXPECT_EQ(ActivePage(), c.shown) << c.page << " " << c.number;
        EXPECT_EQ(page, info_->GetPages()->GetActivePage());
    }
}

TEST_F(InfoPages, ShowsAtThePointPlusItsOffset)
{
    info_->ShowPageAt("ID_CUP", {200.0f, 100.0f}, 1);
    EXPECT_EQ(ActivePage(), "ID_CUP_1");
    // The layout's offset is '16, -8', so the point (200, 100) puts the dialog at 200 + 16 = 216
    // and 100 - 8 = 92.
    EXPECT_EQ(info_->GetLeft(), 216.0f);
    EXPECT_EQ(info_->GetTop(), 92.0f);
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::OPENING);
    Settle();
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::OPENED);
    // Where it stands, moved by the offset once more.
    info_->ShowPage("ID_STAR", CInfoDialog::no_number);
    EXPECT_EQ(ActivePage(), "ID_STAR");
    EXPECT_EQ(info_->GetLeft(), 232.0f);
    EXPECT_EQ(info_->GetTop(), 84.0f);
    EXPECT_EQ(info_->FindWidget("face")->GetLeft(), 232.0f) << "the controls move along";
}

TEST_F(InfoPages, AShowOrHideCutsTheOtherShort)
{
    info_->ShowPageAt("ID_CUP", {200.0f, 100.0f}, 0);
    Settle();
    // Hide comes right after a settled show; one Step later a new show turns the closing around
    // without waiting for it to end, and a hide one step into that opening is kept as well.
    info_->Hide();
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::CLOSING);
    Step();
    info_->ShowPageAt("ID_STAR", {400.0f, 300.0f}, 0);
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::OPENING) << "opens again at once";
    EXPECT_EQ(info_->GetLeft(), 416.0f);
    Step();
    info_->Hide();
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::CLOSING) << "the hide is not lost";
    Settle();
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::CLOSED);
}

TEST_F(InfoPages, TheOtherButtonReleasedOverItHidesIt)
{
    info_->ShowPageAt("ID_CUP", {200.0f, 100.0f}, 1);
    Settle();
    // The face spans (216, 92) to (316, 152) now.
    Frame(250, 120);
    input_.Press(velmo::MB_LEFT);
    Frame(250, 120);
    input_.Release(velmo::MB_LEFT);
    Frame(250, 120);
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::OPENED) << "a main-button click does not hide it";
    input_.Press(velmo::MB_RIGHT);
    Frame(250, 120);
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::OPENED) << "nor the press";
    input_.Release(velmo::MB_RIGHT);
    Frame(250, 120);
    EXPECT_EQ(info_->GetOpenState(), velmo::AWidget::CLOSING);
}

TEST_F(InfoPages, WithoutItsPageControlItShowsNothing)
{
    // This layout has no PAGECONTROL: GetPages is null, SelectPage returns null, and ShowPageAt
    // neither opens nor moves the dialog.
    velmo::CXmlFile bare("<InfoDialog id='info'/>", true);
    CInfoDialog info(bare.SelectNode("/InfoDialog"), nullptr);
    EXPECT_FALSE(info.GetPages());
    EXPECT_FALSE(info.SelectPage("ID_CUP", 1));
    info.ShowPageAt("ID_CUP", {200.0f, 100.0f}, 1);
    EXPECT_EQ(info.GetOpenState(), velmo::AWidget::CLOSED) << "no page to show";
    EXPECT_EQ(info.GetLeft(), 0.0f);
}

} // namespace
