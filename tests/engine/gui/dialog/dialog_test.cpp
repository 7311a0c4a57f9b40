// Dialogs built from XML through the control registry with a control type of
// the tests' own, their hints shown on a hold and hidden on a leave, and the
// opening and closing transformations around the dialog's drawing, seen
// through a recording graphics service.
#include "capture_log.h"
#include "dialog_fakes.h"
#include "fake_input.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_dialog_ex.h"
#include "memory_stream.h"

#include "core/assert.h"
#include "gui/gui_dialog.h"
#include "systems/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

namespace velmo::test {

// Defines the journal that every ProbeControl appends to. It stays null outside a test, so a probe
// drawn then records nothing.
Journal* ProbeControl::journal = nullptr;

namespace {

// Each test gets fresh services. SetUp points the engine's global handles at this fixture's
// members and TearDown clears them again, so no test sees another's registry, graphics or loop.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider_ = engine_impl::CreateControlsSystem();
        engine_controls = provider_->GetControlsSystem();
        engine_controls->RegisterControl("PROBE", &ProbeControl::CreateControl);
        // The handle wraps the address of a fixture member. It is cleared in TearDown, before the
        // member is destroyed with the fixture.
        kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        engine_loop = core::static_interface<ILoop>(&loop_);
        // Probe draws and the recording graphics' transform and alpha entries land in the same
        // journal. The tests can then check their relative order.
        ProbeControl::journal = &journal_;
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse. The global controls handle is emptied before the
        // provider is destroyed, so no handle points into a destroyed system.
        ProbeControl::journal = nullptr;
        engine_loop = {};
        kernel_graphics = {};
        engine_controls = {};
        provider_->Destroy();
    }

    // The type defaults to CGuiDialogEx, which reads Hint and Transformation elements. Tests that
    // only build controls ask for the plain CGuiDialog.
    template <class T = CGuiDialogEx>
    std::shared_ptr<T> Make(const std::string& xml, int open_state, IGuiEventReceiver* receiver = nullptr)
    {
        CXmlFile document(xml, true);
        return std::make_shared<T>(document.SelectNode("/Dialog"), receiver, open_state);
    }

    // Renders frames until the dialog's open state changes or `limit` frames
    // ran; returns the frames rendered.
    // One loop frame: the frame number moves on, then the dialog is drawn.
    void RenderFrame(AWidget& dialog)
    {
        // The frame number moves on before the draw. A transformation advances only when it sees a
        // new frame number, as AFrameDrawnTwiceMovesTheTransformationOnce shows.
        ++loop_.frame;
        dialog.Render();
    }

    // It counts from 1 and returns the frame on which the state changed. An opening of 30 frames
    // rendered at 0.125 s steps returns 5. Reaching `limit` without a change also returns `limit`.
    int RenderUntilSettled(AWidget& dialog, int limit = 100)
    {
        const int from = dialog.GetOpenState();
        for (int frame = 1; frame <= limit; ++frame) {
            RenderFrame(dialog);
            if (dialog.GetOpenState() != from)
                return frame;
        }
        return limit;
    }

    // Keeps only the entries that start with "alpha ". The rfind at position 0 is a prefix test,
    // used because transform and draw entries are interleaved with them.
    Journal Alphas() const
    {
        Journal alphas;
        for (const std::string& entry : journal_)
            if (entry.rfind("alpha ", 0) == 0)
                alphas.push_back(entry);
        return alphas;
    }

    CaptureLog log_;
    Journal journal_;
    // It must be declared after journal_. Members are initialised in declaration order, and this
    // one binds a reference to the journal.
    CRecordingGraphics graphics_{journal_};
    StepLoop loop_;
    core::static_interface<engine_impl::IControlsProvider> provider_;
};

// The start pose is alpha 0, half width, offset (0, 100) and 90 degrees about (512, 384), blending
// over 30 frames into a default node. After one 0.125 s step (a quarter of 0.5 s) it is offset 75,
// 67.5 degrees (1.1781 rad), width 0.625 and alpha 0.25.
const char* const fade_in = "<Transformation center='512, 384'>"
                            "<TransformNode alpha_factor='0' width_factor='0.5' offset='0, 100' angle='90'"
                            " frames_to_next='30'/>"
                            "<TransformNode/></Transformation>";

TEST_F(Dialogs, ADialogBuildsItsControlsThroughTheRegistry)
{
    // Type names are matched exactly. "probe" is an unknown type and logs an error, and the
    // untyped control is dropped. That leaves a (order 1) and b (order 2), sorted by order.
    auto dialog = Make<CGuiDialog>("<Dialog id='menu' order='7' modal='1' left='50' top='60'>"
                                   "<Control type='PROBE' id='b' order='2'/>"
                                   "<Control type='probe' id='lower'/>"
                                   "<Control id='untyped'/>"
                                   "<Control type='PROBE' id='a' order='1'/></Dialog>",
                                   AWidget::OPENED);
    EXPECT_TRUE(dialog->IsLoaded());
    EXPECT_EQ(dialog->GetId(), "menu");
    EXPECT_EQ(dialog->GetOrder(), 7);
    EXPECT_TRUE(dialog->IsOwnModal());
    // The dialog's rect stays empty even though the element gives left and top.
    EXPECT_EQ(dialog->GetRect(), core::rect2f()) << "left and top are not the dialog's";
    ASSERT_EQ(dialog->GetWidgets().size(), 2u);
    EXPECT_EQ(dialog->GetWidgets()[0]->GetId(), "a");
    EXPECT_EQ(dialog->GetWidgets()[1]->GetId(), "b");
    auto b = dialog->GetWidget<CGuiControl>("b");
    // The dialog was built with a null receiver, so its controls report to the dialog itself.
    EXPECT_EQ(b->GetReceiver(), static_cast<IGuiEventReceiver*>(dialog.get())) << "the dialog is the default receiver";
    EXPECT_TRUE(log_.Contains("Error: unknown control type: probe"));
    // Only the lowercase type produced an error.
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 1u) << "an untyped control is skipped silently";

    IGuiEventReceiver other;
    // A receiver passed in goes to the controls instead of the dialog. The open state is whatever
    // the constructor was given.
    auto routed = Make<CGuiDialog>("<Dialog><Control type='PROBE' id='c'/></Dialog>", AWidget::CLOSED, &other);
    EXPECT_EQ(routed->GetWidget<CGuiControl>("c")->GetReceiver(), &other);
    EXPECT_EQ(routed->GetOpenState(), AWidget::CLOSED);

    auto empty = Make<CGuiDialog>("<Dialog/>", AWidget::OPENED);
    EXPECT_TRUE(empty->IsLoaded());
    EXPECT_TRUE(empty->GetWidgets().empty());

    // The root is not a Dialog, so the selected node is empty and the dialog never counts as
    // loaded.
    CXmlFile document("<Other/>", true);
    auto invalid = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), nullptr, AWidget::OPENED);
    EXPECT_FALSE(invalid->IsLoaded());

    // Unload empties the children and clears the loaded flag.
    dialog->Unload();
    EXPECT_FALSE(dialog->IsLoaded());
    EXPECT_TRUE(dialog->GetWidgets().empty());
}

// A dialog whose controls wait: only its own attributes come from the
// element; Load builds the controls, under a child it was given meanwhile
// when that lies higher, and Unload drops them all again.
TEST_F(Dialogs, ADialogCanLeaveItsControlsForLater)
{
    CXmlFile document("<Dialog id='room' order='7' modal='1'><Control type='PROBE' id='a'/>"
                      "<Control type='PROBE' id='b' order='3'/></Dialog>",
                      true);
    const CXmlNode element = document.SelectNode("/Dialog");
    for (const int open_state : {AWidget::CLOSED, AWidget::OPENED}) {
        // The last argument false defers the controls. Id, order, modal and open state are still
        // read from the element, checked for both open states.
        CGuiDialogEx dialog(element, nullptr, open_state, false);
        EXPECT_FALSE(dialog.IsLoaded());
        EXPECT_TRUE(dialog.GetWidgets().empty()) << "Verify no control before Load";
        EXPECT_EQ(dialog.GetId(), "room");
        EXPECT_EQ(dialog.GetOrder(), 7);
        EXPECT_TRUE(dialog.IsOwnModal());
        EXPECT_EQ(dialog.GetOpenState(), open_state);

        // The cover is built in code with no node and order 5, and added before Load. Load then
        // sorts it in with the element's controls: a, with no order, and b, at 3, come before it.
        auto cover = std::make_shared<CGuiDialog>(nullptr);
        cover->SetOrder(5);
        dialog.AddWidget(cover);
        dialog.Load(element);
        EXPECT_TRUE(dialog.IsLoaded());
        ASSERT_EQ(dialog.GetWidgets().size(), 3u);
        EXPECT_EQ(dialog.GetWidgets()[0]->GetId(), "a");
        EXPECT_EQ(dialog.GetWidgets()[1]->GetId(), "b");
        EXPECT_EQ(dialog.GetWidgets()[2].get(), cover.get()) << "drawn over the controls below its order";

        // Unload drops the child added in code as well, not only the controls read from the
        // element.
        dialog.Unload();
        EXPECT_FALSE(dialog.IsLoaded());
        EXPECT_TRUE(dialog.GetWidgets().empty());
    }
}

// A child the code asks for by id and does not find, or finds of another
// type, is a crash report naming the file the dialog was read from; a
// container built in code names that of its nearest ancestor read from one.
TEST_F(Dialogs, MissingOrMistypedChildReportsNameTheDialogsFile)
{
    // The document is read through a named stream, so the dialog and its controls can report the
    // file name.
    const auto document = NamedDocument("<Dialog id='menu'><Control type='PROBE' id='play'/></Dialog>",
                                        "Dialogs/menu.xml");
    auto dialog = std::make_shared<CGuiDialog>(document->SelectNode("/Dialog"), nullptr, AWidget::OPENED);
    EXPECT_EQ(dialog->GetFileName(), "Dialogs/menu.xml");
    EXPECT_EQ(dialog->GetWidget("play")->GetFileName(), "Dialogs/menu.xml") << "a control knows its file too";
    // The inner container has no node of its own but is a child of the dialog. Its reports
    // therefore name the dialog's file.
    auto inner = std::make_shared<CGuiDialog>(nullptr);
    inner->SetId("inner");
    dialog->AddWidget(inner);
    // This container is never added to anything, so there is no ancestor with a file and its
    // report says "(no file)".
    auto loose = std::make_shared<CGuiDialog>(nullptr);
    loose->SetId("loose");

    struct Case {
        const char* what;
        std::function<void()> ask;
        std::string report;
    };
    const Case cases[] = {
        {"missing id", [&] { dialog->GetWidget("quit"); },
         "Widget 'quit' not found in container 'menu'! (file 'Dialogs/menu.xml')"},
        {"other type", [&] { dialog->GetWidget<CGuiDialog>("play"); },
         std::string("Widget 'play' can't be cast to type '") + typeid(CGuiDialog).name() +
             "'! (file 'Dialogs/menu.xml')"},
        {"container built in code", [&] { inner->GetWidget("quit"); },
         "Widget 'quit' not found in container 'inner'! (file 'Dialogs/menu.xml')"},
        {"no file at all", [&] { loose->GetWidget("quit"); },
         "Widget 'quit' not found in container 'loose'! (no file)"},
    };
    // Each lookup must throw core::crush_exception. A lookup that returns normally is a failure,
    // and the report text is compared exactly.
    for (const Case& c : cases) {
        try {
            c.ask();
            ADD_FAILURE() << c.what << ": no report";
        } catch (const core::crush_exception& report) {
            EXPECT_EQ(report.what(), c.report) << c.what;
        }
    }
}

TEST_F(Dialogs, AHintShowsOnHoldOverItsControlAndHides)
{
    FakeInput input;
    // There are two 10 by 10 controls, at x 0 and x 20, each with a 0.3 s hold delay. c1 has two
    // Hint elements, and only the first one carries the fade-in transformation.
    auto dialog = Make("<Dialog>"
                       "<Control type='PROBE' id='c1' width='10' height='10' mouse_hold_delay='0.3'/>"
                       "<Control type='PROBE' id='c2' left='20' width='10' height='10' mouse_hold_delay='0.3'/>"
                       "<Hint control_id='c1'><Control type='PROBE' id='tip1'/>" +
                           std::string(fade_in) +
                           "</Hint>"
                           "<Hint control_id='c1'><Control type='PROBE' id='second'/></Hint>"
                           "<Hint control_id='c2'><Control type='PROBE' id='tip2'/></Hint></Dialog>",
                       AWidget::OPENED);
    // The input is read, then the dialog updates, and only then does the fake input move on to its
    // next frame.
    const auto frame = [&](float dt) {
        dialog->ProcessInput(dt);
        dialog->Update(dt);
        input.NextFrame();
    };
    input.MoveTo(5, 5);
    // 0.2 s is under the 0.3 s delay. The next 0.2 s brings the hold to 0.4 s and fires it.
    frame(0.2f);
    EXPECT_FALSE(dialog->GetHinter().GetCurrentHint()) << "not before the hold delay";
    frame(0.2f);
    const std::shared_ptr<CGuiDialogEx> hint = dialog->GetHinter().GetCurrentHint();
    ASSERT_TRUE(hint);
    ASSERT_EQ(hint->GetWidgets().size(), 1u);
    EXPECT_EQ(hint->GetWidgets()[0]->GetId(), "tip1") << "the first Hint of an id wins";
    // The hint has a transformation, so it starts out opening rather than opened.
    EXPECT_EQ(hint->GetOpenState(), AWidget::OPENING);
    EXPECT_EQ(hint->GetWidget<CGuiControl>("tip1")->GetReceiver(), static_cast<IGuiEventReceiver*>(hint.get()))
        << "the controls of a hint report to the hint";

    journal_.clear();
    // A 0.125 s step gives the quarter pose worked out at fade_in.
    loop_.step = 0.125f;
    RenderFrame(*dialog);
    // The dialog's own controls are drawn before the hint's transform is set, so the hint is drawn
    // over them.
    EXPECT_EQ(journal_.front(), "draw c1");
    EXPECT_EQ(journal_[2], "transform 512 384 0 75 1.1781 0.625 1") << "the hint draws above the dialog";
    EXPECT_EQ(journal_[4], "draw tip1");

    input.MoveTo(100, 100);
    frame(0.1f);
    EXPECT_EQ(hint->GetOpenState(), AWidget::CLOSING) << "the leave starts the closing";
    // The hint is rendered on its own until its closing ends. The dialog releases it on the next
    // input frame.
    RenderUntilSettled(*hint);
    EXPECT_EQ(hint->GetOpenState(), AWidget::CLOSED);
    frame(0.1f);
    EXPECT_FALSE(dialog->GetHinter().GetCurrentHint()) << "a closed hint is released";

    // Moving from one control with a hint to another: the second replaces
    // the first at once when its hold fires.
    input.MoveTo(5, 5);
    frame(0.2f);
    frame(0.2f);
    auto first = dialog->GetHinter().GetCurrentHint();
    ASSERT_TRUE(first);
    // x 25 lies inside c2, which spans 20 to 30, so the first hint starts closing on the very
    // first frame away from c1.
    input.MoveTo(25, 5);
    frame(0.2f);
    EXPECT_EQ(first->GetOpenState(), AWidget::CLOSING);
    frame(0.2f);
    ASSERT_TRUE(dialog->GetHinter().GetCurrentHint());
    EXPECT_EQ(dialog->GetHinter().GetCurrentHint()->GetWidgets()[0]->GetId(), "tip2");
}

TEST_F(Dialogs, AThirtyFrameTransformationLastsHalfASecond)
{
    auto dialog = Make(std::string("<Dialog><Control type='PROBE' id='c'/>") + fade_in + "</Dialog>", AWidget::CLOSED);
    loop_.step = 0.125f;
    dialog->Open();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING);
    // 30 frames at 60 fps is 0.5 s, which takes four steps of 0.125 s. Each of those frames logs
    // its alpha and then the reset to 1. The fifth frame logs no alpha at all.
    EXPECT_EQ(RenderUntilSettled(*dialog), 5) << "four steps of 0.125 s run it, the fifth ends it";
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENED);
    EXPECT_EQ(Alphas(), (Journal{"alpha 0.25", "alpha 1", "alpha 0.5", "alpha 1", "alpha 0.75", "alpha 1", "alpha 1",
                                 "alpha 1"}));
    // Each frame: the transform and alpha, the drawing, then the reset.
    const Journal first_frame(journal_.begin(), journal_.begin() + 5);
    // After the drawing, the world transform is reset to zeros and the alpha factor to 1.
    EXPECT_EQ(first_frame, (Journal{"transform 512 384 0 75 1.1781 0.625 1", "alpha 0.25", "draw c",
                                    "transform 0 0 0 0 0.0000 0 0", "alpha 1"}));
    EXPECT_EQ(journal_.back(), "draw c") << "the frame that ends the opening draws untransformed";

    // A single Transformation plays backwards for the closing.
    journal_.clear();
    dialog->Close();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSING);
    EXPECT_EQ(RenderUntilSettled(*dialog), 5);
    // Going backwards from the end pose, the alphas run 0.75, 0.5, 0.25 and then 0. The final
    // "alpha 1" is the fourth frame's reset.
    EXPECT_EQ(Alphas(), (Journal{"alpha 0.75", "alpha 1", "alpha 0.5", "alpha 1", "alpha 0.25", "alpha 1", "alpha 0",
                                 "alpha 1"}));
    EXPECT_EQ(journal_.back(), "alpha 1") << "the frame that ends the closing draws nothing";
}

// A frame the loop draws more than once (probed, then drawn; drawn in
// patches) moves an opening on once.
TEST_F(Dialogs, AFrameDrawnTwiceMovesTheTransformationOnce)
{
    auto dialog = Make(std::string("<Dialog><Control type='PROBE' id='c'/>") + fade_in + "</Dialog>", AWidget::CLOSED);
    loop_.step = 0.125f;
    dialog->Open();
    // Three renders under one frame number count as a single step.
    for (int frame = 0; frame < 4; ++frame) {
        ++loop_.frame;
        dialog->Render();
        dialog->Render();
        dialog->Render();
    }
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING) << "four frames of 0.125 s, whatever the drawing";
    EXPECT_EQ(RenderUntilSettled(*dialog), 1) << "the fifth frame ends it";
}

TEST_F(Dialogs, AnOpeningReversedMidWayClosesAlongTheSamePath)
{
    auto dialog = Make(std::string("<Dialog><Control type='PROBE' id='c'/>") + fade_in + "</Dialog>", AWidget::CLOSED);
    loop_.step = 0.125f;
    // Two frames reach alpha 0.5. Closing from there gives 0.25, then 0, then the settling frame:
    // three frames.
    dialog->InterruptAndOpen();
    RenderFrame(*dialog);
    RenderFrame(*dialog);
    journal_.clear();
    dialog->InterruptAndClose();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSING);
    EXPECT_EQ(RenderUntilSettled(*dialog), 3) << "as long as it had spent opening";
    EXPECT_EQ(Alphas(), (Journal{"alpha 0.25", "alpha 1", "alpha 0", "alpha 1"}));

    // Reversed again while closing.
    dialog->InterruptAndOpen();
    // One frame reaches alpha 0.25. The close and reopen that follow keep that pose, and the three
    // remaining steps plus the settling frame make 4.
    RenderFrame(*dialog);
    dialog->InterruptAndClose();
    dialog->InterruptAndOpen();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING);
    journal_.clear();
    EXPECT_EQ(RenderUntilSettled(*dialog), 4);
}

TEST_F(Dialogs, SeparateTransformationsAreNotInterruptible)
{
    // These are separate opening and closing transformations. The closing one runs 15 frames (0.25
    // s) from alpha 1 to alpha 0.
    auto dialog = Make("<Dialog><OpeningTransformation><TransformNode frames_to_next='30'/><TransformNode/>"
                       "</OpeningTransformation><ClosingTransformation><TransformNode alpha_factor='1'"
                       " frames_to_next='15'/><TransformNode alpha_factor='0'/></ClosingTransformation></Dialog>",
                       AWidget::CLOSED);
    EXPECT_FALSE(dialog->IsInterruptible());
    loop_.step = 0.125f;
    dialog->InterruptAndOpen();
    RenderFrame(*dialog);
    dialog->InterruptAndClose();
    EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENING) << "ignored while opening";
    // One of the opening's five frames has already run, so four remain.
    EXPECT_EQ(RenderUntilSettled(*dialog), 4);
    dialog->Close();
    journal_.clear();
    // Two steps of 0.125 s give alpha 0.5 and then 0, and the third frame ends the closing.
    EXPECT_EQ(RenderUntilSettled(*dialog), 3) << "the closing plays its own 15 frames";
    EXPECT_EQ(Alphas(), (Journal{"alpha 0.5", "alpha 1", "alpha 0", "alpha 1"}));

    auto shown = Make(std::string("<Dialog><Control type='PROBE' id='c'/>") + fade_in + "</Dialog>", AWidget::OPENED);
    journal_.clear();
    shown->Render();
    // The journal holds only the draw entry, with no transform or alpha set around it.
    EXPECT_EQ(journal_, (Journal{"draw c"})) << "opened by its constructor: no transformation";
}

TEST(Transformer, StepsSegmentsAndEdges)
{
    CXmlFile document("<T><TransformNode offset='0, 0' frames_to_next='6'/><TransformNode offset='10, 0'"
                      " frames_to_next='6'/><TransformNode offset='20, 0' frames_to_next='6'/>"
                      "<TransformNode offset='30, 0'/></T>",
                      true);
    // There are four nodes at x 0, 10, 20 and 30. Each has 6 frames to the next, which is 0.1 s
    // per segment.
    CGfxTransformer t(document.SelectNode("/T"));
    ASSERT_EQ(t.GetNodes().size(), 4u);
    // Update reports false before Start.
    EXPECT_FALSE(t.Update(0.1f)) << "idle until started";
    t.Reverse();
    EXPECT_FALSE(t.IsRunning()) << "an idle transformer does not reverse";

    // Segments of 0.1 s: a step of 0.35 s passes one node only and
    // overshoots it (t = 2.5 on the segment from 10 to 20).
    t.Start(CGfxTransformer::FORWARD);
    EXPECT_TRUE(t.Step(0.35f));
    EXPECT_NEAR(t.GetOffset().x, 35.0f, 1e-3f);
    // A zero step still passes a node but leaves the pose where it was.
    EXPECT_TRUE(t.Step(0.0f)) << "the next step passes the next node";
    EXPECT_NEAR(t.GetOffset().x, 35.0f, 1e-3f);
    EXPECT_FALSE(t.Step(0.0f)) << "past the last node it stops";
    EXPECT_FALSE(t.IsRunning());
    EXPECT_NEAR(t.GetOffset().x, 35.0f, 1e-3f) << "keeping the pose of the step before";

    CXmlFile zero("<T><TransformNode frames_to_next='0' alpha_factor='0'/><TransformNode/></T>", true);
    CGfxTransformer instant(zero.SelectNode("/T"));
    instant.Start(CGfxTransformer::BACKWARD);
    // Backwards, the path begins at the first node, and a 0 frame length ends it on the first
    // step.
    EXPECT_FALSE(instant.Step(0.001f)) << "a first node of 0 frames ends the backward path at once";

    CXmlFile one("<T><TransformNode/></T>", true);
    CGfxTransformer single(one.SelectNode("/T"));
    single.Start(CGfxTransformer::FORWARD);
    // A single node has no segment to run.
    EXPECT_FALSE(single.IsRunning()) << "one node never runs";
}

} // namespace
} // namespace velmo::test
