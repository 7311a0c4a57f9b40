// The button group: keys never given twice, the step layout and its
// re-layout after insertions and removals, select_always, the selection
// reports, max_items, and clicking RADIO items through the dialog.
#include "controls_fakes.h"
#include "objects/label.h"
#include "resources/gui_parsers.h"

namespace velmo::test {
namespace {

// Every group this fixture builds uses the RADIO glyph kind registered in the constructor, so its
// items are radio glyphs whose top-left corners the tests read back.
class ButtonGroups : public ControlsFixture {
protected:
    ButtonGroups()
    {
        kinds_.glyphs["item"] =
            Parse<GuiGlyphDesc>("<Glyph mode='RADIO'><Sprite normal='face'/></Glyph>", ParseGuiGlyphDesc);
    }
    // The caller's attributes go into the opening tag and `items` become the group's children, and
    // the control is fetched back by the fixed id 'g'.
    std::shared_ptr<CGuiButtonGroup> Group(const std::string& attributes, const std::string& items = "")
    {
        Build("<Control type='BUTTONGROUP' id='g' left='100' top='50' step='0, 40' glyph_kind='item' " + attributes +
              ">" + items + "</Control>");
        return Get<CGuiButtonGroup>("g");
    }
    // Lists each item's top in item order, so one vector comparison checks both the step layout
    // and the order of the items.
    static std::vector<float> Tops(const CGuiButtonGroup& group)
    {
        std::vector<float> tops;
        for (const auto& item : group.GetItems())
            tops.push_back(item.control->GetTop());
        return tops;
    }
};

// Stepped items start at the group's corner (100, 50) and add the step (0, 40) per place, while an
// item given its own place keeps it, relative to the group, across moves and re-layouts.
TEST_F(ButtonGroups, ItemsFollowTheStepAndCloseUpAfterARemoval)
{
    auto group = Group("");
    for (const char* caption : {"a", "b", "c"})
        group->AddItem(caption);
    EXPECT_EQ(Tops(*group), (std::vector<float>{50, 90, 130}));
    for (const auto& item : group->GetItems()) {
        EXPECT_FLOAT_EQ(item.control->GetLeft(), 100.0f);
        EXPECT_EQ(item.control->GetParent(), dialog_.get()) << "item controls are the group's siblings";
    }
    // Removing "b" re-lays out the rest, so "c" moves up from 130 into the freed place at 90.
    EXPECT_TRUE(group->RemoveItem(std::string("b")));
    EXPECT_EQ(Tops(*group), (std::vector<float>{50, 90}));

    group->InsertItem("first", group->GetItemKey("a"));
    EXPECT_EQ(group->GetItems().front().caption, "first");
    EXPECT_EQ(Tops(*group), (std::vector<float>{50, 90, 130})) << "the inserted item takes the corner";

    // Given the place (300, 10) instead of the next step, which puts its left 200 to the right of
    // the group's 100.
    group->AddItem("placed", 300.0f, 10.0f);
    EXPECT_FLOAT_EQ(group->GetItems().back().control->GetLeft(), 300.0f);
    group->Move(110, 50);
    EXPECT_FLOAT_EQ(group->GetItems().front().control->GetLeft(), 110.0f);
    group->RemoveItemAt(0);
    // Moving the group from 100 to 110 shifted the placed item from 300 to 310, and the re-layout
    // after removing index 0 keeps it there instead of putting it on the step.
    EXPECT_FLOAT_EQ(group->GetItems().back().control->GetLeft(), 310.0f) << "a given place moves with the group";
}

// AddItem returns the new key from a counter: a, b and c get 0, 1 and 2, key 1 is not reused after
// its removal so d gets 3, and clearing the group leaves the counter alone so e gets 4.
TEST_F(ButtonGroups, KeysAreNeverGivenTwice)
{
    auto group = Group("");
    EXPECT_EQ(group->AddItem("a"), 0u);
    EXPECT_EQ(group->AddItem("b"), 1u);
    EXPECT_EQ(group->AddItem("c"), 2u);
    EXPECT_TRUE(group->RemoveItem(CGuiButtonGroup::Key(1)));
    EXPECT_EQ(group->AddItem("d"), 3u);
    EXPECT_FALSE(group->HasItem(CGuiButtonGroup::Key(1)));
    // Looked up by key: key 3 is "d" even though "d" sits at index 2.
    EXPECT_EQ(group->GetItemCaption(3), "d");
    EXPECT_EQ(group->GetItemKey("zzz"), CGuiButtonGroup::no_key);
    group->RemoveAllItems();
    EXPECT_EQ(group->AddItem("e"), 4u) << "the counter keeps running";
}

// With select_always the first item added is selected and reported at once; a report reads the
// group id, the item's key and its caption.
TEST_F(ButtonGroups, SelectAlwaysKeepsAnItemSelected)
{
    auto group = Group("select_always='1'");
    group->AddItem("a");
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g 0 a"}));
    EXPECT_EQ(group->GetItems()[0].control->GetState(), AGuiBaseButton::PRESSED);
    group->AddItem("b");
    group->AddItem("c");
    EXPECT_TRUE(group->SelectItem(std::string("c")));
    journal_.events.clear();
    // Removing the selected last item moves the selection to index 0, reports it and draws that
    // item pressed.
    EXPECT_TRUE(group->RemoveItem(std::string("c")));
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g 0 a"})) << "the last removed: the first";
    EXPECT_EQ(group->GetSelectedCaption(), "a");
    EXPECT_EQ(group->GetItems()[0].control->GetState(), AGuiBaseButton::PRESSED);
}

// The number in a report is the item's key, not its index: after "a" is removed, c is still
// reported as 2 while GetSelectedIndex gives 1.
TEST_F(ButtonGroups, WithoutSelectAlwaysARemovalLeavesNothingSelected)
{
    auto group = Group("");
    group->AddItem("a");
    group->AddItem("b");
    group->AddItem("c");
    EXPECT_TRUE(journal_.events.empty());
    EXPECT_TRUE(group->SelectItem(std::string("c")));
    EXPECT_TRUE(group->SelectItem(std::string("c")));
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g 2 c"})) << "selecting again reports nothing";
    journal_.events.clear();
    EXPECT_TRUE(group->RemoveItem(std::string("a")));
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g 2 c"})) << "the same item, one place up";
    EXPECT_EQ(group->GetSelectedIndex(), 1u);
    journal_.events.clear();
    // Removing the selected item clears the selection with no report, whereas RemoveAllItems below
    // reports key -1 with an empty caption.
    EXPECT_TRUE(group->RemoveItem(std::string("c")));
    EXPECT_TRUE(journal_.events.empty());
    EXPECT_EQ(group->GetSelectedKey(), CGuiButtonGroup::no_key);
    group->SelectItem(std::string("b"));
    journal_.events.clear();
    group->RemoveAllItems();
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g -1 "}));
    EXPECT_TRUE(group->GetItems().empty());
}

// A click through the dialog's input selects the second item, releases the first item's glyph and
// reports key 1; a second click on the selected radio item reports nothing.
TEST_F(ButtonGroups, ClickingARadioItemSelectsItOnce)
{
    auto group = Group("select_always='1'");
    group->AddItem("a");
    group->AddItem("b");
    journal_.events.clear();
    Click(110, 100); // the second item: 90 .. 110
    EXPECT_EQ(journal_.events, (std::vector<std::string>{"select g 1 b"}));
    EXPECT_EQ(group->GetItems()[0].control->GetState(), AGuiBaseButton::NORMAL) << "the old one is released";
    EXPECT_EQ(group->GetItems()[1].control->GetState(), AGuiBaseButton::PRESSED);
    Click(110, 100);
    EXPECT_EQ(journal_.events.size(), 1u) << "clicking the selected item again reports nothing";
    // The group is hit over its items: 55 falls in the first item (50 to 70), and 140 lies below
    // the second item's bottom at 110.
    EXPECT_TRUE(group->Contains(110, 55));
    EXPECT_FALSE(group->Contains(110, 140));
}

// Three XML items against max_items 2: the third is dropped with a log, and the second keeps its
// own left of 400 while its top still follows the step, 50 + 40 = 90.
TEST_F(ButtonGroups, ItemsFromXmlAreCappedByMaxItems)
{
    auto group = Group("max_items='2'", "<Item caption='a'/><Item caption='b' left='400'/><Item caption='c'/>");
    EXPECT_TRUE(log_.Contains("ButtonGroup 'g': number of items (3) is greater than max_items (2). 1 items ignored"))
        << log_.Dump();
    ASSERT_EQ(group->GetItems().size(), 2u);
    EXPECT_FLOAT_EQ(group->GetItems()[1].control->GetLeft(), 400.0f);
    EXPECT_FLOAT_EQ(group->GetItems()[1].control->GetTop(), 90.0f);
    EXPECT_EQ(group->AddItem("d"), CGuiButtonGroup::no_key) << "a full group takes no more";

    // A negative max_items is logged and read as no limit, so all three bare Item elements are
    // added.
    auto unlimited = Group("max_items='-5'", "<Item/><Item/><Item/>");
    EXPECT_TRUE(log_.Contains("ButtonGroup 'g': max_items -5 is not a count; no limit used."));
    EXPECT_EQ(unlimited->GetItems().size(), 3u);
}

// Each failed lookup returns false and logs the group id with the key or caption that was asked
// for.
TEST_F(ButtonGroups, MissingItemsAndKindsAreLogged)
{
    auto group = Group("");
    EXPECT_FALSE(group->SelectItem(CGuiButtonGroup::Key(7)));
    EXPECT_FALSE(group->RemoveItem(std::string("x")));
    EXPECT_FALSE(group->SetItemCaption(std::string("x"), "y"));
    EXPECT_TRUE(log_.Contains("ButtonGroup 'g': select item - key(7) does not exist, selection ignored."));
    EXPECT_TRUE(log_.Contains("ButtonGroup 'g': remove item - caption(x) does not exist."));
    EXPECT_TRUE(log_.Contains("ButtonGroup 'g': set item - caption(x) does not exist, setting ignored."));

    // A group given neither glyph_kind nor button_kind is logged as ignored but can still be
    // fetched; adding to it then fails in the item's button, which logs an empty id.
    Build("<Control type='BUTTONGROUP' id='none'/>");
    EXPECT_TRUE(log_.Contains("ButtonGroup 'none': button kind is not set. Control ignored."));
    Get<CGuiButtonGroup>("none")->AddItem("a");
    EXPECT_TRUE(log_.Contains("Button '': kind not set. Control ignored."));
}

// The fake locale, noting every string looked up in it.
class LookupJournal final : public ILocaleCache {
public:
    // Swaps itself in for the global rm_locale_cache and saves the previous cache, which the
    // destructor puts back, so journals nest and unwind in reverse order.
    explicit LookupJournal(ILocaleCache& strings) : strings_(strings), previous_(rm_locale_cache)
    {
        rm_locale_cache = core::static_interface<ILocaleCache>(this);
    }
    ~LookupJournal() override { rm_locale_cache = previous_; }
    // Copies are deleted because each copy's destructor would write the saved cache back into the
    // global again.
    LookupJournal(const LookupJournal&) = delete;
    LookupJournal& operator=(const LookupJournal&) = delete;

    // Every call forwards to the wrapped cache; only the string and style lookups below are
    // recorded, each in call order with repeats kept.
    unsigned long LoadScript(const char* path) override { return strings_.LoadScript(path); }
    void Clear() override { strings_.Clear(); }
    bool Precache(const char* path) override { return strings_.Precache(path); }
    bool PurgeUnused() override { return strings_.PurgeUnused(); }
    const std::string& GetLanguage() override { return strings_.GetLanguage(); }
    const CBitmapFont& GetFont(unsigned long index) override { return strings_.GetFont(index); }
    const LabelStyle& GetStyle(const std::string& alias) override
    {
        styles_looked_up.push_back(alias);
        return strings_.GetStyle(alias);
    }
    const StringDesc& GetStringDesc(const std::string& alias) override
    {
        looked_up.push_back(alias);
        return strings_.GetStringDesc(alias);
    }
    const StringLayout& GetStringOffset(const std::string& alias) override { return strings_.GetStringOffset(alias); }
    const LabelStyle& GetDefaultStyle() override { return strings_.GetDefaultStyle(); }

    std::vector<std::string> looked_up;
    std::vector<std::string> styles_looked_up;

private:
    // Not owned, so the wrapped cache must outlive the journal.
    ILocaleCache& strings_;
    core::static_interface<ILocaleCache> previous_;
};

// Items of a button kind whose caption names no string (the items bring
// their own text) look nothing up, so the real locale has nothing to
// report missing.
TEST_F(ButtonGroups, ItemCaptionsOfAKindWithoutAStringLookNothingUp)
{
    LookupJournal journal(locale_);
    kinds_.buttons["named_by_items"] = Parse<GuiButtonDesc>(
        "<Button width='80' height='30'><Glyph><Sprite normal='face'/></Glyph><Caption offset='40, 15'/></Button>",
        ParseGuiButtonDesc);
    Build("<Control type='BUTTONGROUP' id='g' button_kind='named_by_items' step='0, 40'/>");
    auto group = Get<CGuiButtonGroup>("g");
    group->AddItem("Ann");
    const auto button = std::dynamic_pointer_cast<CGuiButton>(group->GetItems().front().control);
    // The item control is a CGuiButton here because the group was built with a button kind rather
    // than a glyph kind.
    ASSERT_TRUE(button && button->GetCaption());
    EXPECT_EQ(button->GetCaption()->GetText(), "Ann");
    EXPECT_EQ(journal.looked_up, std::vector<std::string>{}) << "no lookup of an empty alias";
}

// Labels and captions that name no style take the locale's default style
// without looking one up (the real locale would report the empty name as a
// missing style); a named style is looked up.
TEST_F(ButtonGroups, LabelsAndCaptionsWithoutAStyleLookNoStyleUp)
{
    // Two controls name no style and one names 'big', so only 'big' may reach GetStyle.
    LookupJournal journal(locale_);
    kinds_.buttons["plain"] = Parse<GuiButtonDesc>(
        "<Button width='80' height='30'><Glyph><Sprite normal='face'/></Glyph><Caption offset='40, 15'/></Button>",
        ParseGuiButtonDesc);
    Build("<Control type='LABEL' id='l' string='s'/>"
          "<Control type='BUTTON' id='b' kind='plain'/>"
          "<Control type='LABEL' id='styled' string='s' style='big'/>");
    // Checking that the button exists rules out an empty style list caused by an ignored control.
    ASSERT_TRUE(Get<CGuiButton>("b"));
    EXPECT_EQ(journal.styles_looked_up, std::vector<std::string>{"big"});
}

} // namespace
} // namespace velmo::test
