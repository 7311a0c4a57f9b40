// The top-fade dialog (out of black on opening, into black on closing, at
// 250 alpha units a second) and the more-games window on it: its pages and
// their links, the navigation between the two pages and its buttons, the
// site and back buttons.  Addresses go to a recording URL opener: nothing
// is opened.
#include "controls/gui_area.h"
#include "controls/screen_fader.h"
#include "scenes/common/more_games_dialog.h"
#include "scenes/common/top_fade_dialog.h"

#include "capture_log.h"
#include "core/handles.h"
#include "frame_loop.h"
#include "gui/gui_page_control.h"
#include "os/services.h"
#include "recording_graphics.h"
#include "systems/controls.h"
#include "gui/controls/engine_controls.h"
#include "systems/controls/controls_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;

// Records each URL and reports success, so nothing is launched. ShowInFileViewer always refuses.
class RecordingOpener final : public velmo::IOsRun {
public:
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    bool ShowInFileViewer(const char*) override { return false; }
    std::vector<std::string> opened;
};

// A control that is only its id, for the clicks the receivers handle.
class Named final : public velmo::CGuiControl {
public:
    // Only the id matters: the receivers under test pick their action by the clicked control's id.
    explicit Named(const std::string& id) { SetId(id); }

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

using velmo::test::SixtiethLoop;

// Page one: the first linked control of a page control's first page gives
// its link ("ID_GAME_B" and "ID_GAME_D" give none).
const char* const layout = R"(
<Dialogs>
  <MoreGamesDialog id="more" left="0" top="0" width="1024" height="768">
    <Settings link_to_site="https://example.org/marvanta"/>
    <PageTransformationLeft>
      <TransformNode offset="-300, 0" alpha_factor="0" frames_to_next="12"/><TransformNode/>
    </PageTransformationLeft>
    <PageTransformationRight>
      <TransformNode offset="300, 0" alpha_factor="0" frames_to_next="12"/><TransformNode/>
    </PageTransformationRight>
    <Control type="AREA" id="ID_BACK" left="40" top="700" width="100" height="40"/>
    <Control type="AREA" id="ID_SITE" left="880" top="700" width="100" height="40"/>
    <Control type="PAGECONTROL" id="ID_PAGE_SCROLLING" left="400" top="700">
      <Page id="PAGES_1"/>
      <Page id="PAGES_2">
        <Control type="AREA" id="ID_PAGE_LEFT" left="0" top="0" width="30" height="30"/>
        <Control type="AREA" id="ID_PAGE_1" left="40" top="0" width="30" height="30"/>
        <Control type="AREA" id="ID_PAGE_2" left="80" top="0" width="30" height="30"/>
        <Control type="AREA" id="ID_PAGE_3" left="120" top="0" width="30" height="30"/>
        <Control type="AREA" id="ID_PAGE_RIGHT" left="160" top="0" width="30" height="30"/>
      </Page>
    </Control>
  </MoreGamesDialog>
  <MoreGamesDialogPageOne id="one">
    <Control type="PAGECONTROL" id="first">
      <Page id="a">
        <Control type="AREA" id="ID_GAME_A" url="https://example.org/a" width="10" height="10"/>
        <Control type="AREA" id="ID_GAME_B" url="https://example.org/b" width="10" height="10"/>
      </Page>
    </Control>
    <Control type="PAGECONTROL" id="second">
      <Page id="c">
        <Control type="AREA" id="ID_NO_LINK" width="10" height="10"/>
        <Control type="AREA" id="ID_GAME_C" url="http://example.org/c" width="10" height="10"/>
      </Page>
      <Page id="d">
        <Control type="AREA" id="ID_GAME_D" url="https://example.org/d" width="10" height="10"/>
      </Page>
    </Control>
  </MoreGamesDialogPageOne>
  <MoreGamesDialogPageTwo id="two">
    <Control type="PAGECONTROL" id="third">
      <Page id="e"><Control type="AREA" id="ID_GAME_E" url="https://example.org/e" width="10" height="10"/></Page>
    </Control>
  </MoreGamesDialogPageTwo>
</Dialogs>)";

class MoreGames : public ::testing::Test {
protected:
    // The graphics, loop and URL opener services are put in place before the dialog is built. The
    // controls system and the game's controls are also registered before it, because the layout
    // names AREA and PAGECONTROL controls.
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::engine_loop = velmo::core::static_interface<velmo::ILoop>(&loop_);
        velmo::os_run = velmo::core::static_interface<velmo::IOsRun>(&opener_);
        provider_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = provider_->GetControlsSystem();
        RegisterGameControls(*velmo::engine_controls);
        document_ = std::make_unique<velmo::CXmlFile>(layout, true);
        dialog_ = std::make_shared<CMoreGamesDialog>(document_->SelectNode("/Dialogs"), nullptr);
    }
    void TearDown() override
    {
        // TearDown goes in reverse order: the dialog is released while the controls system still
        // exists, then each service is cleared.
        dialog_.reset();
        velmo::engine_controls = {};
        provider_->Destroy();
        velmo::os_run = {};
        velmo::engine_loop = {};
        velmo::kernel_graphics = {};
    }

    // A frame: update, then draw (the page transformations run as drawn).
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // A fixed step of 1/60 s each frame, matching the SixtiethLoop.
            dialog_->Update(1.0f / 60.0f);
            dialog_->Render();
        }
    }
    void Click(velmo::IGuiEventReceiver& receiver, const std::string& id)
    {
        // A stack control carrying only the id, passed to OnControlClick as if it had been
        // clicked.
        Named control(id);
        receiver.OnControlClick(&control);
    }
    // The navigation buttons that take clicks, in layout order.
    std::string Enabled() const
    {
        std::string enabled;
        // The ids are checked in a fixed order so the result can be compared as one string.
        for (const char* id : {"ID_PAGE_LEFT", "ID_PAGE_1", "ID_PAGE_2", "ID_PAGE_3", "ID_PAGE_RIGHT"})
            if (dialog_->GetNavigationPage()->FindWidget(id)->IsEnabled())
                enabled += std::string(enabled.empty() ? "" : " ") + id;
        return enabled;
    }
    int PageState(unsigned page) const { return dialog_->GetPage(page)->GetOpenState(); }

    velmo::test::CaptureLog log_;
    velmo::test::CRecordingGraphics graphics_;
    SixtiethLoop loop_;
    RecordingOpener opener_;
    // The provider owns the controls system: it is destroyed in TearDown after engine_controls is
    // cleared.
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> provider_;
    std::unique_ptr<velmo::CXmlFile> document_;
    std::shared_ptr<CMoreGamesDialog> dialog_;
};

TEST_F(MoreGames, TheTopFadeComesOutOfBlackAndGoesBackIntoIt)
{
    // A bare dialog with no controls, so only the fader is exercised.
    velmo::CXmlFile document("<Dialog id='fade' left='0' top='0' width='1024' height='768'/>", true);
    auto dialog = std::make_shared<CTopFadeDialog>(document.SelectNode("/Dialog"), nullptr);
    const auto& fader = dialog->GetFader();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSED);
    // The fader's order of 100 puts it above the dialog's controls.
    EXPECT_EQ(fader->GetOrder(), 100) << "above the dialog's controls";
    dialog->Open();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING);
    // Opening starts fully black, at alpha 255.
    EXPECT_EQ(fader->GetAlpha(), 255);
    EXPECT_TRUE(fader->IsModal()) << "no input to the controls during the fade";
    // 255 units at 250 a second in steps of 1/60 s: at 0 in the 62nd step,
    // and the dialog open at the next.
    for (int i = 0; i < 62; ++i)
        dialog->Update(1.0f / 60.0f);
    EXPECT_EQ(fader->GetAlpha(), 0);
    EXPECT_EQ(fader->GetOpenState(), AWidget::CLOSED);
    // The fader has reached 0 and closed, but the dialog turns OPENED only on the next update.
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING);
    dialog->Update(1.0f / 60.0f);
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENED);

    dialog->Close();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSING);
    // Closing reopens the fader, which fades back up over the same 62 steps.
    EXPECT_EQ(fader->GetOpenState(), AWidget::OPENED);
    for (int i = 0; i < 62; ++i)
        dialog->Update(1.0f / 60.0f);
    EXPECT_EQ(fader->GetAlpha(), 255) << "black";
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSING);
    dialog->Update(1.0f / 60.0f);
    // Once black, the dialog closes in one more update, with no further fade.
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSED) << "then gone at once";

    dialog->Open();
    // The alpha is reset to 255 at each Open, not carried over from the last close.
    EXPECT_EQ(fader->GetAlpha(), 255) << "each opening starts from black";
}

TEST_F(MoreGames, PagesCarryTheFirstLinkOfEachControl)
{
    // The site address comes from the Settings element.
    EXPECT_EQ(dialog_->GetSiteAddress(), "https://example.org/marvanta");
    // Each page control contributes only its first control that has a url. ID_NO_LINK has no url,
    // so page control "second" yields ID_GAME_C.
    EXPECT_EQ(dialog_->GetPage(0)->GetLinks(), (std::map<std::string, std::string>{
                                                   {"ID_GAME_A", "https://example.org/a"},
                                                   {"ID_GAME_C", "http://example.org/c"}}));
    EXPECT_EQ(dialog_->GetPage(1)->GetLinks(),
              (std::map<std::string, std::string>{{"ID_GAME_E", "https://example.org/e"}}));
    // The linked controls report to their page.
    const auto first = dialog_->GetPage(0)->GetWidget<velmo::CGuiPageControl>("first");
    EXPECT_EQ(std::dynamic_pointer_cast<velmo::CGuiControl>(first->GetPage(0)->FindWidget("ID_GAME_A"))
                  ->GetReceiver(),
              dialog_->GetPage(0).get());

    // Of these five ids, only ID_GAME_A and ID_GAME_C have links, so only their addresses are
    // opened, followed by the site's.
    for (const char* id : {"ID_GAME_A", "ID_GAME_B", "ID_NO_LINK", "ID_GAME_C", "ID_GAME_D"})
        Click(*dialog_->GetPage(0), id);
    Click(*dialog_, "ID_SITE");
    EXPECT_EQ(opener_.opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/c",
                                                        "https://example.org/marvanta"}));
    // Result stays 0 until the back button is clicked.
    EXPECT_EQ(dialog_->GetResult(), 0);
    Click(*dialog_, "ID_BACK");
    EXPECT_EQ(dialog_->GetResult(), CMoreGamesDialog::RESULT_BACK);
}

TEST_F(MoreGames, OpensOnPageOneAndTurnsThePages)
{
    ASSERT_TRUE(dialog_->GetNavigationPage());
    // The navigation page is the page control's second page, the one that holds the buttons.
    EXPECT_EQ(dialog_->GetNavigationPage()->GetId(), "PAGES_2");
    dialog_->Open();
    EXPECT_EQ(dialog_->GetCurrentPage(), 0u);
    EXPECT_EQ(PageState(0), AWidget::OPENED);
    EXPECT_EQ(PageState(1), AWidget::CLOSED);
    // On page one, ID_PAGE_LEFT and ID_PAGE_1 are disabled. ID_PAGE_3 is disabled too, because
    // there are only two pages.
    EXPECT_EQ(Enabled(), "ID_PAGE_2 ID_PAGE_RIGHT");
    // 70 frames covers the 62-frame fade out of black and the extra frame that opens the dialog.
    Frames(70);
    EXPECT_EQ(dialog_->GetOpenState(), AWidget::OPENED);

    Click(*dialog_, "ID_PAGE_LEFT");
    EXPECT_EQ(dialog_->GetCurrentPage(), 0u) << "no page left of the first";

    Click(*dialog_, "ID_PAGE_RIGHT");
    EXPECT_EQ(dialog_->GetCurrentPage(), 1u);
    EXPECT_EQ(PageState(0), AWidget::CLOSING);
    EXPECT_EQ(PageState(1), AWidget::OPENING);
    // The leaving page's transformation starts at x -300, so it slides left as it closes.
    EXPECT_EQ(dialog_->GetPage(0)->GetOpeningTransformation()->GetNodes()[0].offset.x, -300.0f)
        << "the leaving page goes left";
    EXPECT_EQ(dialog_->GetPage(1)->GetOpeningTransformation()->GetNodes()[0].offset.x, 300.0f)
        << "the arriving one comes from the right";
    // Page two is current, so its own button and ID_PAGE_RIGHT are disabled. ID_PAGE_3 stays
    // disabled.
    EXPECT_EQ(Enabled(), "ID_PAGE_LEFT ID_PAGE_1 ID_PAGE_3");

    Click(*dialog_, "ID_PAGE_2");
    EXPECT_EQ(PageState(1), AWidget::OPENING) << "the same page: ignored";
    // ID_PAGE_RIGHT on the last page changes nothing.
    Click(*dialog_, "ID_PAGE_RIGHT");
    Click(*dialog_, "ID_PAGE_3");
    EXPECT_EQ(dialog_->GetCurrentPage(), 1u) << "no third page: ignored";
    EXPECT_EQ(PageState(1), AWidget::OPENING);

    // Back while page two still arrives: that arrival completes first.
    Frames(3);
    // Three frames in, page two is still arriving when the turn back is asked for.
    Click(*dialog_, "ID_PAGE_1");
    EXPECT_EQ(dialog_->GetCurrentPage(), 0u);
    EXPECT_EQ(PageState(1), AWidget::CLOSING);
    EXPECT_EQ(PageState(0), AWidget::OPENING);
    // The transformations are mirrored for the turn back: page two leaves to the right and page
    // one arrives from the left.
    EXPECT_EQ(dialog_->GetPage(1)->GetOpeningTransformation()->GetNodes()[0].offset.x, 300.0f) << "mirrored";
    EXPECT_EQ(dialog_->GetPage(0)->GetOpeningTransformation()->GetNodes()[0].offset.x, -300.0f);
    EXPECT_EQ(Enabled(), "ID_PAGE_2 ID_PAGE_RIGHT");
    // 20 frames covers both 12-frame transformations.
    Frames(20);
    EXPECT_EQ(PageState(0), AWidget::OPENED);
    EXPECT_EQ(PageState(1), AWidget::CLOSED);
}

// Where the pages are drawn while they turn: page one always left of page
// two.  Forward page one slides out to the left while page two comes in from
// the right; back page two slides out to the right while page one comes in.
TEST_F(MoreGames, TurningPagesSlideTowardsTheTurn)
{
    velmo::test::Journal journal;
    velmo::test::CRecordingGraphics drawn(journal);
    // The journal records every draw call, and it is parsed for the pages' transform offsets.
    velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&drawn);
    dialog_->Open();
    // 70 frames let the opening fade end before any page turns.
    Frames(70);
    // The horizontal offsets of the pages drawn in one frame, in page order.
    const auto offsets = [&] {
        journal.clear();
        Frames(1);
        std::vector<float> x;
        for (const std::string& line : journal) {
            float cx = 0.0f, cy = 0.0f, ox = 0.0f;
            // Pages at rest are drawn with an x offset of 0, so only pages in the middle of a turn
            // are counted.
            if (std::sscanf(line.c_str(), "transform %f %f %f", &cx, &cy, &ox) == 3 && ox != 0.0f)
                x.push_back(ox);
        }
        return x;
    };
    struct Case {
        const char* button;
        bool forward;
    };
    for (const Case& c : {Case{"ID_PAGE_RIGHT", true}, Case{"ID_PAGE_1", false}}) {
        SCOPED_TRACE(c.button);
        Click(*dialog_, c.button);
        // Two frames are skipped so both pages are already moving when the first sample is taken.
        Frames(2);
        const std::vector<float> before = offsets();
        Frames(2);
        const std::vector<float> after = offsets();
        ASSERT_EQ(before.size(), 2u) << "both pages slide";
        ASSERT_EQ(after.size(), 2u);
        EXPECT_LT(after[0], 0.0f);
        EXPECT_GT(after[1], 0.0f);
        // The leaving page moves away from the middle, the arriving one towards it.
        EXPECT_EQ(after[0] < before[0], c.forward) << before[0] << " then " << after[0];
        EXPECT_EQ(after[1] < before[1], c.forward) << before[1] << " then " << after[1];
        // 30 more frames pass the 12-frame turn, so no page should still be offset.
        Frames(30);
        EXPECT_TRUE(offsets().empty()) << "the turn has ended";
    }
    // The fixture's graphics are restored, because the local recorder goes out of scope when the
    // test ends.
    velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
}

TEST_F(MoreGames, EveryOpeningStartsOnPageOneAndClosingEndsInBlack)
{
    dialog_->Open();
    Frames(70);
    // The turn to page two, made while the dialog is open, must not carry over into the next
    // opening.
    Click(*dialog_, "ID_PAGE_2");
    Frames(20);
    EXPECT_EQ(PageState(1), AWidget::OPENED);
    dialog_->Close();
    // The 62 frames bring the fader fully black; closing completes on the frame after.
    Frames(62);
    EXPECT_EQ(dialog_->GetFader()->GetAlpha(), 255);
    Frames(1);
    EXPECT_EQ(dialog_->GetOpenState(), AWidget::CLOSED);

    // Reopening resets to page one: page two is closed and the navigation buttons match the first
    // opening.
    dialog_->Open();
    EXPECT_EQ(dialog_->GetCurrentPage(), 0u);
    EXPECT_EQ(PageState(0), AWidget::OPENED);
    EXPECT_EQ(PageState(1), AWidget::CLOSED);
    EXPECT_EQ(Enabled(), "ID_PAGE_2 ID_PAGE_RIGHT");
}

TEST_F(MoreGames, WithoutNavigationThePagesStillTurn)
{
    // A layout with no navigation page control and no settings.
    velmo::CXmlFile document("<Dialogs><MoreGamesDialog id='more'/><MoreGamesDialogPageOne id='one'/>"
                             "<MoreGamesDialogPageTwo id='two'/></Dialogs>",
                             true);
    auto dialog = std::make_shared<CMoreGamesDialog>(document.SelectNode("/Dialogs"), nullptr);
    EXPECT_FALSE(dialog->GetNavigationPage());
    dialog->Open();
    // Turning pages works from the button ids alone, with no navigation controls present.
    Click(*dialog, "ID_PAGE_2");
    EXPECT_EQ(dialog->GetCurrentPage(), 1u);
    Click(*dialog, "ID_SITE");
    // Without Settings the site address is empty. It is still passed to the opener, which records
    // it.
    EXPECT_EQ(opener_.opened, std::vector<std::string>{""}) << "an empty address, which the opener refuses";
}

} // namespace
