// The check box: it toggles only on a press and a release over its box,
// sounds on every entry, reports a change from code only when the value
// changes, places its caption beside the box and reports the union of its
// parts as its rectangle while being hit only on the box.
#include "controls_fakes.h"

#include "objects/label.h"
#include "objects/sprite.h"
#include "resources/gui_parsers.h"

namespace velmo::test {
namespace {

class CheckBoxes : public ControlsFixture {
protected:
    CheckBoxes()
    {
        locale_.AddString("ab", "ab");
        sprites_.kinds["box"] = PlainKind(20.0f, 20.0f);
        sprites_.kinds["tick"] = PlainKind(30.0f, 30.0f);
        kinds_.check_boxes["plain"] = Parse<GuiCheckBoxDesc>(
            "<CheckBox><Box sprite='box'/><Check sprite='tick' offset='-5, -5'/><Sound hover='hi' pressed='push'/>"
            "</CheckBox>",
            ParseGuiCheckBoxDesc);
        Build("<Control type='CHECKBOX' id='c' kind='plain' left='100' top='100' mouse_hold_delay='1000'>"
              "<Caption string='ab' offset='0, 1'/></Control>");
        box_ = Get<CGuiCheckBox>("c");
    }

    std::shared_ptr<CGuiCheckBox> box_;
};

struct ToggleCase {
    const char* name;
    int press_x, release_x; // the press and the release at (x, 110)
    bool toggles;
};

TEST_F(CheckBoxes, ItTogglesOnlyOnAPressAndAReleaseOverTheBox)
{
    const ToggleCase cases[] = {
        {"press and release on the box", 110, 112, true},
        {"pressed on the box, released outside", 110, 300, false},
        {"pressed outside, released on the box", 300, 110, false},
        {"pressed and released on the caption", 130, 130, false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = box_->IsChecked();
        journal_.events.clear();
        input_.MoveTo(c.press_x, 110);
        Frame();
        input_.Press(MB_LEFT);
        Frame();
        input_.MoveTo(c.release_x, 110);
        Frame();
        input_.Release(MB_LEFT);
        Frame();
        EXPECT_EQ(box_->IsChecked(), before != c.toggles);
        EXPECT_EQ(std::count(journal_.events.begin(), journal_.events.end(), "change c"), c.toggles ? 1 : 0);
        input_.MoveTo(500, 500);
        Frame();
    }
}

TEST_F(CheckBoxes, EveryEntrySoundsAndCodeReportsOnlyChanges)
{
    for (int round = 0; round < 2; ++round) {
        input_.MoveTo(110, 110);
        Frame();
        input_.Press(MB_LEFT);
        Frame();
        input_.Release(MB_LEFT);
        Frame();
        input_.MoveTo(500, 500);
        Frame();
    }
    EXPECT_EQ(media_.played, (std::vector<std::string>{"hi", "push", "hi", "push"}));
    EXPECT_FALSE(box_->IsChecked()) << "two clicks";

    journal_.events.clear();
    box_->SetChecked(true);
    box_->SetChecked(true);
    box_->SetChecked(false);
    EXPECT_EQ(journal_.Names(), "change change");
}

TEST_F(CheckBoxes, TheCaptionSitsBesideTheBoxAndTheRectCoversEveryPart)
{
    ASSERT_TRUE(box_->GetCaption());
    // Caption 2 letters x 10 wide, 10 high: 5 right of the 20-wide box,
    // centred on its height, shifted by the offset.
    EXPECT_FLOAT_EQ(box_->GetCaption()->GetPosition().x, 125.0f);
    EXPECT_FLOAT_EQ(box_->GetCaption()->GetPosition().y, 106.0f);
    const core::rect2f rect = box_->GetRect();
    EXPECT_EQ(rect, core::rect2f(95.0f, 95.0f, 145.0f, 125.0f)) << "the tick reaches out, the caption to the right";
    EXPECT_FALSE(box_->Contains(97.0f, 97.0f)) << "the tick does not count";
    EXPECT_TRUE(box_->Contains(101.0f, 101.0f));

    box_->Move(200, 100);
    EXPECT_FLOAT_EQ(box_->GetCaption()->GetPosition().x, 225.0f);
    EXPECT_FLOAT_EQ(box_->GetCheck()->GetPosition().x, 195.0f);
}

TEST_F(CheckBoxes, TheTickIsDrawnOnlyWhileChecked)
{
    const auto draws = [this] {
        graphics_.quad_colors.clear();
        dialog_->Render();
        return graphics_.quad_colors.size();
    };
    const std::size_t unchecked = draws();
    box_->SetChecked(true);
    EXPECT_EQ(draws(), unchecked + 1);
}

} // namespace
} // namespace velmo::test
