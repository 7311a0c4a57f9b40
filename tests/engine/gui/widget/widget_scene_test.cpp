// The widget's own states (attributes, open state machine, hit test, order
// and id bookkeeping of its parent) and the scene's run steps.
#include "fake_input.h"
#include "probes.h"

#include "core/assert.h"
#include "gui/scene.h"
#include "objects/xml.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// The optional "visible" attribute overrides the state passed to `Load`; without it that state is
// kept.
TEST(Widget, AttributesAndVisibility)
{
    struct Case {
        const char* xml;
        int initial;
        int open_state;
    };
    const Case cases[] = {
        {"<W/>", AWidget::OPENED, AWidget::OPENED},
        {"<W/>", AWidget::CLOSED, AWidget::CLOSED},
        {"<W visible='0'/>", AWidget::OPENED, AWidget::CLOSED},
        {"<W visible='1'/>", AWidget::CLOSED, AWidget::OPENED},
    };
    Journal journal;
    for (const Case& c : cases) {
        CXmlFile document(c.xml, true);
        Probe w(journal, "", KEYBOARD_NONE, MOUSE_NONE, c.initial);
        // The open state passed here is the one used when the XML names no "visible".
        w.Load(document.SelectNode("/W"), c.initial);
        EXPECT_EQ(w.GetOpenState(), c.open_state) << c.xml << " from " << c.initial;
    }
    CXmlFile document("<W id='ok' order='4' left='1' top='2' width='3' height='4' enabled='0' modal='1'"
                      " mouse_hold_delay='0.25'/>",
                      true);
    Probe w(journal, "", KEYBOARD_NONE, MOUSE_NONE, AWidget::OPENED);
    w.Load(document.SelectNode("/W"), AWidget::OPENED);
    EXPECT_EQ(w.GetId(), "ok");
    EXPECT_EQ(w.GetOrder(), 4);
    // The rectangle is given by its corners: left 1 and top 2, right 1 + 3 = 4 and bottom 2 + 4 =
    // 6.
    EXPECT_EQ(w.GetRect(), core::rect2f(1, 2, 4, 6));
    EXPECT_FALSE(w.IsEnabled());
    EXPECT_TRUE(w.IsModal());
    EXPECT_EQ(w.GetMouseHoldDelay(), 0.25f);
    // Both the right and the bottom edge (4, 6) count as inside; 4.01 is already outside.
    EXPECT_TRUE(w.Contains(4, 6)) << "edges are inside";
    EXPECT_FALSE(w.Contains(4.01f, 6));
    EXPECT_TRUE(journal.empty()) << "loading runs no hook";
}

TEST(Widget, OpenStateMachine)
{
    // The opening and closing hooks report `animate`: false lets the widget reach OPENED or CLOSED
    // at once, while true keeps it OPENING or CLOSING.
    class Animated : public Probe {
    public:
        using Probe::Probe;
        bool animate = false;

    protected:
        bool DoOpening() override { return animate; }
        bool DoClosing() override { return animate; }
    };
    struct Case {
        int from;
        bool animate;
        std::function<void(AWidget&)> op;
        int to;
    };
    // Each row starts from a state, runs one call and expects one state. `Close` while opening and
    // `Open` while opening change nothing, and the immediate calls ignore `animate`.
    const Case cases[] = {
        {AWidget::CLOSED, false, [](AWidget& w) { w.Open(); }, AWidget::OPENED},
        {AWidget::CLOSED, true, [](AWidget& w) { w.Open(); }, AWidget::OPENING},
        {AWidget::CLOSING, true, [](AWidget& w) { w.Open(); }, AWidget::OPENING},
        {AWidget::OPENING, false, [](AWidget& w) { w.Open(); }, AWidget::OPENING},
        {AWidget::OPENED, true, [](AWidget& w) { w.Close(); }, AWidget::CLOSING},
        {AWidget::OPENING, false, [](AWidget& w) { w.Close(); }, AWidget::OPENING},
        {AWidget::OPENING, false, [](AWidget& w) { w.FinishOpening(); }, AWidget::OPENED},
        {AWidget::CLOSING, false, [](AWidget& w) { w.FinishClosing(); }, AWidget::CLOSED},
        {AWidget::OPENING, false, [](AWidget& w) { w.CloseImmediately(); }, AWidget::CLOSED},
        {AWidget::CLOSING, true, [](AWidget& w) { w.OpenImmediately(); }, AWidget::OPENED},
    };
    Journal journal;
    for (const Case& c : cases) {
        Animated w(journal, "w", KEYBOARD_NONE, MOUSE_NONE, c.from);
        w.animate = c.animate;
        c.op(w);
        EXPECT_EQ(w.GetOpenState(), c.to) << "from " << c.from;
    }
}

TEST(Widget, ContainerOrderAndIds)
{
    Journal journal;
    auto box = std::make_shared<ProbeBox>(journal, "box", KEYBOARD_NONE, MOUSE_NONE, AWidget::OPENED);
    // Orders 5, 1, 5, 3, with ids w0, dup, w2, dup, test both sorting and duplicate ids.
    const int orders[] = {5, 1, 5, 3};
    std::vector<std::shared_ptr<Probe>> w;
    for (int i = 0; i < 4; ++i) {
        w.push_back(MakeProbe(journal, i == 3 ? "dup" : (i == 1 ? "dup" : "w" + std::to_string(i)), KEYBOARD_NONE,
                              MOUSE_NONE, 0, 0, 1, 1, orders[i]));
        box->AddWidget(w.back());
    }
    std::vector<AWidget*> list;
    for (const auto& c : box->GetWidgets())
        list.push_back(c.get());
    // Sorted by ascending order, with equal orders keeping attach order: w1 (1), w3 (3), w0 (5),
    // w2 (5).
    EXPECT_EQ(list, (std::vector<AWidget*>{w[1].get(), w[3].get(), w[0].get(), w[2].get()}));
    EXPECT_EQ(box->GetWidget("dup"), w[1]) << "the first attached keeps the id";
    box->RemoveWidget(w[3].get());
    // Detaching `w3` removes the whole "dup" entry, even though `w1` still carries that id.
    EXPECT_EQ(box->FindWidget("dup"), nullptr) << "detaching the second removes the entry of the id";
    EXPECT_THROW(box->GetWidget("dup"), core::crush_exception);
    // The typed lookup throws when the child exists but is not of the requested type.
    EXPECT_THROW(box->GetWidget<ProbeBox>("w0"), core::crush_exception);
    EXPECT_EQ(box->GetWidget<Probe>("w0"), w[0]);

    // Renaming a child updates its parent's id lookup: the new id resolves and the old one no
    // longer does.
    w[0]->SetId("renamed");
    EXPECT_EQ(box->FindWidget("renamed"), w[0]);
    EXPECT_EQ(box->FindWidget("w0"), nullptr);
    // Changing the order re-sorts the parent's list at once.
    w[0]->SetOrder(0);
    EXPECT_EQ(box->GetWidgets().front(), w[0]);
}

// Journals each scene step. `load_ok` chooses what loading returns, and `in_pre_run` runs inside
// the pre-run step.
class ProbeScene : public AScene {
public:
    ProbeScene(Journal& journal) : AScene("scene"), journal_(journal) {}
    bool load_ok = true;
    std::function<void()> in_pre_run;

protected:
    bool DoLoad() override
    {
        journal_.push_back("load");
        return load_ok;
    }
    void DoUnload() override { journal_.push_back("unload"); }
    void DoPreReset() override { journal_.push_back("pre reset"); }
    void DoPostReset() override { journal_.push_back("post reset"); }
    void DoPreRun() override
    {
        journal_.push_back("pre run");
        if (in_pre_run)
            in_pre_run();
    }
    void DoPostRun() override { journal_.push_back("post run"); }

private:
    Journal& journal_;
};

TEST(Scene, RunStepsAndTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void(ProbeScene&)> before;
        bool load_ok;
        bool result;
        Journal hooks;
        int state;
    };
    // Each case sets up the scene, then calls `Reset` once with `load_ok` and checks the hooks,
    // the return value, the run state and the result.
    const Case cases[] = {
        {"first load", [](ProbeScene&) {}, true, true, {"load"}, AScene::LOADED},
        {"failed first load", [](ProbeScene&) {}, false, false, {"load"}, AScene::NOT_LOADED},
        {"reload", [](ProbeScene& s) { s.Reset(); }, true, true, {"pre reset", "unload", "load", "post reset"},
         AScene::LOADED},
        {"reset while running",
         [](ProbeScene& s) {
             s.Reset();
             s.PreRun();
             s.SetResult(7);
         },
         true, true, {"pre reset", "post run", "unload", "load", "pre run", "post reset"}, AScene::RUNNING},
        {"failed reload while running",
         [](ProbeScene& s) {
             s.Reset();
             s.PreRun();
         },
         false, false, {"pre reset", "post run", "unload", "load"}, AScene::NOT_LOADED},
    };
    for (const Case& c : cases) {
        Journal journal;
        auto scene = std::make_shared<ProbeScene>(journal);
        c.before(*scene);
        // Only the hooks of the `Reset` under test are compared.
        journal.clear();
        scene->load_ok = c.load_ok;
        EXPECT_EQ(scene->Reset(), c.result) << c.what;
        EXPECT_EQ(journal, c.hooks) << c.what;
        EXPECT_EQ(scene->GetRunState(), c.state) << c.what;
        EXPECT_EQ(scene->GetResult(), 0) << c.what;
    }
}

TEST(Scene, RefusalsAndUpdates)
{
    Journal journal;
    auto scene = std::make_shared<ProbeScene>(journal);
    scene->Reset();
    scene->SetEntryCode(3);
    bool refused = false;
    // The hook runs during the pre-run step, so this `Reset` is called while the scene is starting
    // and must return false.
    scene->in_pre_run = [&] { refused = !scene->Reset(); };
    scene->PreRun();
    EXPECT_TRUE(refused) << "no reset while starting";
    // The refused reset leaves the entry code as it was.
    EXPECT_EQ(scene->GetEntryCode(), 3);

    journal.clear();
    scene->Unload();
    EXPECT_TRUE(journal.empty()) << "a running scene is not unloaded";
    // The scene has not been opened yet, so its update reports false.
    EXPECT_FALSE(scene->Update(0.1f)) << "a closed scene does not update";
    scene->Open();
    EXPECT_TRUE(scene->Update(0.1f));
    scene->PostRun();
    // Ending the run clears the entry code and returns the scene from running to LOADED.
    EXPECT_EQ(scene->GetEntryCode(), 0);
    EXPECT_EQ(scene->GetRunState(), AScene::LOADED);
    EXPECT_FALSE(scene->Update(0.1f)) << "a scene that does not run ends";
    scene->Unload();
    // Once the scene no longer runs, `Unload` takes effect.
    EXPECT_EQ(scene->GetRunState(), AScene::NOT_LOADED);
}

} // namespace
} // namespace velmo::test
