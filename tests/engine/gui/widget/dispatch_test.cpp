// Input dispatch through a widget tree with scripted input: hover and focus
// with the parents told before the gain and after the loss, the hold after
// the delay, the mouse lock, modal children, Tab navigation and children
// removed or added from inside a pass.
#include "fake_input.h"
#include "probes.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Each test builds its children under `root_`, scripts the mouse and keys on `input_`, runs
// `Frame`, and then reads `journal_` through `Only` to check which hooks ran and in what order.
class Dispatch : public ::testing::Test {
protected:
    // The root is opened and takes no keyboard or mouse input of its own, so any interest it
    // reports comes from its children.
    Dispatch() : root_(std::make_shared<ProbeBox>(journal_, "root", KEYBOARD_NONE, MOUSE_NONE, AWidget::OPENED)) {}

    // One frame of the root: input, then update.
    void Frame(float dt = 0.1f)
    {
        // Input is taken before the update of the same frame, and the scripted input is advanced
        // only after both, so whatever a test scripts before `Frame` is what that frame's
        // `ProcessInput` sees.
        root_->ProcessInput(dt);
        root_->Update(dt);
        input_.NextFrame();
    }

    Journal journal_;
    FakeInput input_;
    std::shared_ptr<ProbeBox> root_;
};

TEST_F(Dispatch, HoverAndFocusTellTheParentsBeforeTheGainAndAfterTheLoss)
{
    // The dialog's rectangle is empty, yet the test expects it to be entered and focused along
    // with its child, as the parent on the path from the root to `button`.
    auto dialog = MakeProbe<ProbeBox>(journal_, "dialog", KEYBOARD_NONE, MOUSE_NONE, 0, 0, 0, 0);
    auto button = MakeProbe(journal_, "button", KEYBOARD_FOCUSABLE, MOUSE_TAKES, 10, 10, 20, 20);
    auto other = MakeProbe(journal_, "other", KEYBOARD_FOCUSABLE, MOUSE_TAKES, 50, 10, 20, 20);
    dialog->AddWidget(button);
    dialog->AddWidget(other);
    root_->AddWidget(dialog);
    // Neither `root_` nor the dialog wants the keyboard or mouse itself; the focusable,
    // mouse-taking buttons two levels down make the root report `KEYBOARD_FOCUSABLE` and
    // `MOUSE_TAKES`.
    EXPECT_EQ(root_->WantKeyboard(), KEYBOARD_FOCUSABLE) << "the children's interest counts";
    EXPECT_EQ(root_->WantMouse(), MOUSE_TAKES);

    input_.MoveTo(15, 15);
    Frame();
    // Enter runs from the outside in: root, then dialog, then button.
    EXPECT_EQ(Only(journal_, {"enter", "leave"}), (Journal{"root:enter", "dialog:enter", "button:enter"}));
    EXPECT_EQ(dialog->GetMouseOverWidget(), button.get());

    journal_.clear();
    input_.Press(MB_LEFT);
    Frame();
    // Focus also runs from the outside in, and the press comes only after the whole chain is
    // focused.
    EXPECT_EQ(Only(journal_, {"focus", "press"}), (Journal{"root:focus", "dialog:focus", "button:focus", "button:press"}));
    EXPECT_EQ(dialog->GetFocusedWidget(), button.get());
    // A press on the main button also makes the pressed child the dialog's lock holder.
    EXPECT_EQ(dialog->GetLockHolder(), button.get());
    input_.Release(MB_LEFT);
    Frame();
    EXPECT_EQ(dialog->GetLockHolder(), nullptr) << "the lock goes with the last held button";

    journal_.clear();
    input_.MoveTo(55, 15);
    input_.Press(MB_LEFT);
    Frame();
    // Moving between siblings of the same parent notifies only the two siblings, with leave before
    // enter and blur before focus; the dialog and the root are neither left nor blurred.
    EXPECT_EQ(Only(journal_, {"enter", "leave", "focus", "blur"}),
              (Journal{"button:leave", "other:enter", "button:blur", "other:focus"}));
    EXPECT_TRUE(button->IsFocused() == false && other->IsFocused());

    journal_.clear();
    input_.Release(MB_LEFT);
    input_.MoveTo(500, 500);
    Frame();
    // Leaving the whole tree runs from the inside out: innermost child first, root last.
    EXPECT_EQ(Only(journal_, {"enter", "leave"}), (Journal{"other:leave", "dialog:leave", "root:leave"}));
    EXPECT_EQ(dialog->GetMouseOverWidget(), nullptr);
    EXPECT_FALSE(root_->IsMouseOver());
}

TEST_F(Dispatch, TheHoldFiresOnceAfterTheDelay)
{
    auto button = MakeProbe(journal_, "button", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10);
    // A 0.5-second delay, so that the two tables below land the hold on different frames.
    button->SetMouseHoldDelay(0.5f);
    root_->AddWidget(button);
    struct HoldCase {
        float dt;
        std::vector<int> holds;
    };
    const HoldCase cases[] = {
        {0.2f, {0, 0, 1, 0, 0, 0, 0, 0}},  // hover 0.2, 0.4, 0.6: the third frame
        {0.25f, {0, 1, 0, 0, 0, 0, 0, 0}}, // hover 0.25, 0.5: the frame that reaches the delay exactly
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt));
        // A frame outside the button ends any earlier hover, so each case starts its hover timer
        // from zero.
        input_.MoveTo(50, 50);
        Frame(0.2f);
        input_.MoveTo(5, 5);
        std::vector<int> holds;
        // Eight frames per case show that the hold fires once and never again while the hover
        // lasts.
        for (int frame = 0; frame < 8; ++frame) {
            journal_.clear();
            Frame(c.dt);
            holds.push_back(static_cast<int>(Only(journal_, {"hold"}).size()));
        }
        EXPECT_EQ(holds, c.holds);
    }

    input_.MoveTo(50, 50);
    Frame(0.2f);
    input_.MoveTo(5, 5);
    journal_.clear();
    // At 0.2 seconds a frame the third frame reaches 0.6, which passes the 0.5 delay, so exactly
    // one hold is expected.
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.2f);
    EXPECT_EQ(Only(journal_, {"hold"}).size(), 1u) << "a new hover holds again";
}

TEST_F(Dispatch, APressOutsideTheLockHolderReleasesItAndIsConsumed)
{
    auto a = MakeProbe(journal_, "a", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10);
    auto b = MakeProbe(journal_, "b", KEYBOARD_NONE, MOUSE_TAKES, 20, 0, 10, 10);
    root_->AddWidget(a);
    root_->AddWidget(b);
    input_.MoveTo(5, 5);
    input_.Press(MB_LEFT);
    Frame();
    // ASSERT stops the test here, because every later step assumes `a` holds the lock.
    ASSERT_EQ(root_->GetLockHolder(), a.get());

    // Dragged out with the button held: the holder keeps the mouse.
    journal_.clear();
    input_.MoveTo(25, 5);
    Frame();
    EXPECT_EQ(root_->GetLockHolder(), a.get());
    // While the main button is held, the holder is left but the widget under the mouse is not
    // entered.
    EXPECT_EQ(Only(journal_, {"enter", "leave"}), (Journal{"a:leave"})) << "b is not entered while a holds the lock";

    journal_.clear();
    input_.Press(MB_RIGHT);
    Frame();
    EXPECT_EQ(root_->GetLockHolder(), nullptr);
    // The second button pressed outside the holder releases the lock. The unlock runs from the
    // holder up to the root, and the press is consumed: neither `press2` nor `enter` is journaled.
    EXPECT_EQ(Only(journal_, {"unlock", "press2", "enter"}), (Journal{"a:unlock", "root:unlock"}))
        << "the press only releases the lock, up the tree";

    journal_.clear();
    input_.Release(MB_RIGHT);
    input_.Release(MB_LEFT);
    Frame();
    // Only in the following frame, with the lock gone, is the child under the mouse entered.
    EXPECT_EQ(Only(journal_, {"enter"}), (Journal{"b:enter"})) << "the next frame serves b";
}

TEST_F(Dispatch, ATopChildThatTakesNoInputHidesTheOnesBelow)
{
    // Both children share one rectangle; `cover` has the higher order (2 against 1), so it is the
    // one on top.
    auto below = MakeProbe(journal_, "below", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10, 1);
    auto cover = MakeProbe(journal_, "cover", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10, 2);
    root_->AddWidget(below);
    root_->AddWidget(cover);
    // A disabled top child still stops the search at its rectangle.
    cover->Disable();
    input_.MoveTo(5, 5);
    input_.Press(MB_LEFT);
    Frame();
    // The root itself is still entered; neither child is entered or pressed.
    EXPECT_EQ(Only(journal_, {"enter", "press"}), (Journal{"root:enter"})) << "nothing below the cover is served";
    // No child counts as hovered while the disabled cover lies on top.
    EXPECT_EQ(root_->GetMouseOverWidget(), nullptr);
}

TEST_F(Dispatch, AModalChildIsReplacedOnlyByAStrictlyHigherOrder)
{
    // `first` and `same` share order 10, `higher` has 11, and `plain` has order 20 but is never
    // made modal.
    auto first = MakeProbe(journal_, "first", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10, 10);
    auto same = MakeProbe(journal_, "same", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10, 10);
    auto higher = MakeProbe(journal_, "higher", KEYBOARD_NONE, MOUSE_TAKES, 0, 0, 10, 10, 11);
    auto plain = MakeProbe(journal_, "plain", KEYBOARD_NONE, MOUSE_TAKES, 50, 50, 10, 10, 20);
    for (const auto& w : {first, same, higher, plain})
        root_->AddWidget(w);

    first->SetModal(true);
    EXPECT_EQ(root_->GetModalWidget(), first.get());
    EXPECT_TRUE(root_->IsModal());
    same->SetModal(true);
    // Only a strictly higher order takes over the modal slot, so `same` at 10 leaves `first` in
    // place.
    EXPECT_EQ(root_->GetModalWidget(), first.get()) << "an equal order does not replace it";
    higher->SetModal(true);
    EXPECT_EQ(root_->GetModalWidget(), higher.get());

    // Only the modal child is served, wherever the mouse is.
    input_.MoveTo(55, 55);
    input_.Press(MB_LEFT);
    Frame();
    EXPECT_TRUE(Only(journal_, {"press"}).empty()) << "outside the modal child nothing is pressed";
    input_.Release(MB_LEFT);
    Frame();

    higher->Close();
    // `first` and `same` share order 10; `same` was attached later, and the test expects it rather
    // than `first` once `higher` closes.
    EXPECT_EQ(root_->GetModalWidget(), same.get()) << "the top-most remaining modal child takes over";
    same->SetModal(false);
    first->SetModal(false);
    // The modal slot empties only when every modal child has dropped the flag.
    EXPECT_EQ(root_->GetModalWidget(), nullptr);
    EXPECT_FALSE(root_->IsModal());
}

TEST_F(Dispatch, TabMovesTheFocusAndWraps)
{
    // The orders 1 to 5 fix the Tab sequence; `keys` takes keys but is not focusable, so Tab never
    // lands on it.
    auto a = MakeProbe(journal_, "a", KEYBOARD_FOCUSABLE, MOUSE_NONE, 0, 0, 1, 1, 1);
    auto keys = MakeProbe(journal_, "keys", KEYBOARD_KEYS, MOUSE_NONE, 0, 0, 1, 1, 2);
    auto b = MakeProbe(journal_, "b", KEYBOARD_FOCUSABLE, MOUSE_NONE, 0, 0, 1, 1, 3);
    auto c = MakeProbe(journal_, "c", KEYBOARD_FOCUSABLE, MOUSE_NONE, 0, 0, 1, 1, 4);
    auto d = MakeProbe(journal_, "d", KEYBOARD_FOCUSABLE, MOUSE_NONE, 0, 0, 1, 1, 5);
    for (const auto& w : {a, keys, b, c, d})
        root_->AddWidget(w);
    // With `c` disabled, Tab is left with three focusable stops: a, b and d.
    c->Disable();

    // Three focusable children, so that going back differs from going on.
    struct Step {
        int key;
        bool shift;
        const char* focused;
    };
    const Step steps[] = {
        {KEY_TAB, false, "a"}, {KEY_TAB, false, "b"}, {KEY_TAB, false, "d"}, // c is disabled: skipped
        {KEY_TAB, false, "a"},                                              // wraps
        {KEY_TAB, true, "d"},  {KEY_TAB, true, "b"},  {KEY_TAB, true, "a"},
    };
    for (const Step& s : steps) {
        // The shift key is scripted in the same frame as Tab to make the step go backwards.
        input_.PressKey(s.key);
        if (s.shift)
            input_.PressKey(KEY_LSHIFT);
        Frame();
        ASSERT_NE(root_->GetFocusedWidget(), nullptr);
        // Forward from nothing lands on `a`, and forward from `d` wraps to `a`. Backwards from `a`
        // wraps to `d`, then goes to `b` and then to `a`.
        EXPECT_EQ(root_->GetFocusedWidget()->GetId(), s.focused);
    }

    // Typed characters reach the focused child only.
    journal_.clear();
    input_.Type('x');
    Frame();
    // `x` is character 120, so `Only` is given the whole event text "char 120".
    EXPECT_EQ(Only(journal_, {"char 120"}), (Journal{"a:char 120"}));
    // `keys` wants keys, yet while `a` has the focus only `a` gets the keys hook.
    EXPECT_TRUE(Only(journal_, {"keys"}) == (Journal{"a:keys"})) << "a key-only child is skipped while one has focus";
}

TEST_F(Dispatch, ChildrenRemovedOrAddedDuringAPassAreNeitherSkippedNorRepeated)
{
    struct Case {
        const char* what;
        // `arrange` receives all five probes and the box, and installs hooks that change the box's
        // children while its update pass runs.
        std::function<void(std::vector<std::shared_ptr<Probe>>&, AWidgetContainer&)> arrange;
        Journal updated;
    };
    const Case cases[] = {
        {"a child removes itself",
         [](auto& w, AWidgetContainer& box) { w[1]->on_update = [&box, p = w[1].get()] { box.RemoveWidget(p); }; },
         {"w0:update", "w1:update", "w2:update", "w3:update"}},
        {"a child removes the next one",
         [](auto& w, AWidgetContainer& box) { w[1]->on_update = [&box, p = w[2].get()] { box.RemoveWidget(p); }; },
         {"w0:update", "w1:update", "w3:update"}},
        {"a child removes an earlier one",
         [](auto& w, AWidgetContainer& box) { w[2]->on_update = [&box, p = w[0].get()] { box.RemoveWidget(p); }; },
         {"w0:update", "w1:update", "w2:update", "w3:update"}},
        {"a child removes all",
         [](auto& w, AWidgetContainer& box) { w[1]->on_update = [&box] { box.RemoveAllWidgets(); }; },
         {"w0:update", "w1:update"}},
        {"a child adds one before itself",
         [](auto& w, AWidgetContainer& box) {
             // The hook holds its own copy of `w[4]`, so the extra child outlives `w.clear()`. Its
             // order 0 sorts it before every child that is already attached.
             w[2]->on_update = [&box, extra = w[4]] { box.AddWidget(extra); };
         },
         {"w0:update", "w1:update", "w2:update", "w3:update"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        auto box = std::make_shared<ProbeBox>(journal, "box", KEYBOARD_NONE, MOUSE_NONE, AWidget::OPENED);
        std::vector<std::shared_ptr<Probe>> w;
        for (int i = 0; i < 5; ++i)
            w.push_back(MakeProbe(journal, "w" + std::to_string(i), KEYBOARD_NONE, MOUSE_NONE, 0, 0, 1, 1, i == 4 ? 0 : i + 1));
        for (int i = 0; i < 4; ++i)
            box->AddWidget(w[static_cast<std::size_t>(i)]);
        c.arrange(w, *box);
        // Only the box and its list hold the children from here on.
        std::vector<AWidget*> raw;
        for (auto& p : w)
            raw.push_back(p.get());
        // From here the box, plus any hook that captured a probe, are the only owners, so a
        // removal during the pass can free a child while the pass is running.
        w.clear();
        box->Update(0.1f);
        Journal children;
        // The box's own update entry is dropped so that only the order of the children is
        // compared.
        for (const std::string& e : Only(journal, {"update"}))
            if (e != "box:update")
                children.push_back(e);
        EXPECT_EQ(children, c.updated) << c.what;
    }
}

TEST_F(Dispatch, AChildThatRemovesItselfOnAPressIsNotTouchedAfterwards)
{
    auto a = MakeProbe(journal_, "a", KEYBOARD_FOCUSABLE, MOUSE_TAKES, 0, 0, 10, 10);
    // The hook removes `a` from inside its own press handler; it captures a raw pointer so that it
    // adds no owner.
    a->on_press = [this, p = a.get()] { root_->RemoveWidget(p); };
    root_->AddWidget(a);
    std::weak_ptr<Probe> watch = a;
    // From here the root holds the only owning pointer, so the removal frees `a`.
    a.reset();
    input_.MoveTo(5, 5);
    input_.Press(MB_LEFT);
    Frame();
    // An expired weak pointer shows that `a` was freed during the frame, while its parent's press
    // step was still using it.
    EXPECT_TRUE(watch.expired()) << "freed once its step returned";
    // The lock, the focus and the hover must all be cleared, so that none of them points at the
    // freed child.
    EXPECT_EQ(root_->GetLockHolder(), nullptr);
    EXPECT_EQ(root_->GetFocusedWidget(), nullptr);
    EXPECT_EQ(root_->GetMouseOverWidget(), nullptr);
    EXPECT_TRUE(root_->GetWidgets().empty());
    input_.Release(MB_LEFT);
    // The release frame runs with no children left and must not reach the freed widget.
    Frame();
}

} // namespace
} // namespace velmo::test
