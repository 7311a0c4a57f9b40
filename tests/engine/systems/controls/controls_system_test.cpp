// The control registry: the engine's tags in order, lookup by exact tag, the
// newest registration of a tag first, the first-byte index (also for bytes
// of 0x80 and up), and the quiet and logged refusals.
#include "capture_log.h"

#include "core/handles.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_control.h"
#include "objects/xml.h"
#include "systems/controls/impl/controls_system_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

using engine_impl::CControlsSystem;

// A control that remembers which creator made it.
class Marked final : public CGuiControl {
public:
    // Takes KEYBOARD_NONE and MOUSE_TAKES like a plain control. The only difference is the mark,
    // which tells a test which registered creator built it.
    Marked(const CXmlNode& node, IGuiEventReceiver* receiver, std::string mark)
        : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES), mark(std::move(mark))
    {
    }
    const std::string mark;

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

// Creators with the signature RegisterControl takes. Each returns a new raw object, which Create
// below hands to a unique_ptr.
CGuiControl* make_old(const CXmlNode& node, IGuiEventReceiver* receiver) { return new Marked(node, receiver, "old"); }
CGuiControl* make_new(const CXmlNode& node, IGuiEventReceiver* receiver) { return new Marked(node, receiver, "new"); }

class ControlsSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test builds its own controls system here and destroys it in TearDown. Registrations
        // made by one test therefore do not reach another.
        provider_ = engine_impl::CreateControlsSystem();
        controls_ = provider_->GetControlsSystem();
    }
    void TearDown() override { provider_->Destroy(); }

    // Gives the tests GetEntries and GetRun through the implementation's static instance.
    CControlsSystem& System() { return *CControlsSystem::Instance(); }

    // The control made from `<Control .../>`, owned.
    std::unique_ptr<CGuiControl> Create(const std::string& attributes)
    {
        CXmlFile document("<Control " + attributes + "/>", true);
        // CreateControl returns a raw pointer or null. The unique_ptr owns and deletes the
        // control.
        return std::unique_ptr<CGuiControl>(controls_->CreateControl(document.SelectNode("/Control"), nullptr));
    }

    // Gives the tags in the order the entries are stored.
    std::vector<std::string> Tags()
    {
        std::vector<std::string> tags;
        for (const auto& entry : System().GetEntries())
            tags.push_back(entry.tag);
        return tags;
    }

    CaptureLog log_;
    core::static_interface<engine_impl::IControlsProvider> provider_;
    core::static_interface<IControls> controls_;
};

TEST_F(ControlsSystem, RegistersTheEngineTagsInOrder)
{
    std::vector<std::string> registered;
    for (const auto& control : engine_impl::BuiltInControls())
        registered.push_back(control.tag);
    EXPECT_EQ(registered, (std::vector<std::string>{"PANEL", "IMAGE", "VIDEO", "EMITTER", "LABEL", "WINDER", "GLYPH",
                                                    "BUTTON", "TRACKBAR", "PROGRESSBAR", "EDIT", "CHECKBOX",
                                                    "PAGECONTROL", "INDICATOR", "BUTTONGROUP"}));
    std::vector<std::string> sorted = registered;
    std::sort(sorted.begin(), sorted.end());
    // The engine declares its tags in its own order, but the entries are stored sorted by tag.
    EXPECT_EQ(Tags(), sorted) << "the entries are kept sorted by tag";
    EXPECT_TRUE(log_.Contains("Controls system creating..."));

    struct Case {
        const char* tag;
        KeyboardInputType keyboard;
        MouseInputType mouse;
    };
    const Case cases[] = {{"PANEL", KEYBOARD_NONE, MOUSE_NONE},
                          {"IMAGE", KEYBOARD_NONE, MOUSE_TAKES},
                          {"BUTTON", KEYBOARD_FOCUSABLE, MOUSE_TAKES},
                          {"INDICATOR", KEYBOARD_NONE, MOUSE_NONE}};
    for (const Case& c : cases) {
        // visible='0' must leave the control CLOSED. With a null receiver it has no parent.
        const auto control = Create(std::string("type='") + c.tag + "' id='x' left='4' visible='0'");
        ASSERT_NE(control, nullptr) << c.tag;
        EXPECT_EQ(control->GetOwnKeyboard(), c.keyboard) << c.tag;
        EXPECT_EQ(control->GetOwnMouse(), c.mouse) << c.tag;
        EXPECT_EQ(control->GetId(), "x");
        EXPECT_EQ(control->GetLeft(), 4.0f);
        EXPECT_EQ(control->GetOpenState(), AWidget::CLOSED);
        EXPECT_EQ(control->GetParent(), nullptr);
    }
}

TEST_F(ControlsSystem, LookupIsExactAndRefusals)
{
    struct Case {
        const char* attributes;
        bool made;
        const char* error; // null: nothing logged
    };
    // Lookup is case-sensitive and matches only the whole tag, so "panel" and "PANELS" fail with
    // an error. An empty type, or no type attribute at all, fails without logging.
    const Case cases[] = {
        {"type='PANEL'", true, nullptr},
        {"type='panel'", false, "Error: unknown control type: panel"},
        {"type='XYZ'", false, "Error: unknown control type: XYZ"},
        {"type='PANELS'", false, "Error: unknown control type: PANELS"},
        {"type=''", false, nullptr},
        {"kind='PANEL'", false, nullptr},
    };
    for (const Case& c : cases) {
        log_.Clear();
        EXPECT_EQ(Create(c.attributes) != nullptr, c.made) << c.attributes;
        std::vector<std::string> errors;
        for (const auto& entry : log_.Entries())
            if (entry.kind == ILog::kind_error)
                errors.push_back(entry.text);
        EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.attributes;
    }
    CXmlFile document("<Dialog/>", true);
    // SelectNode of a path that does not exist gives a node without an element. CreateControl
    // returns null for it.
    EXPECT_EQ(controls_->CreateControl(document.SelectNode("/Missing"), nullptr), nullptr) << "a node without element";
}

TEST_F(ControlsSystem, TheNewestRegistrationOfATagWins)
{
    // Registering a tag again adds an entry rather than replacing one. With the engine's own
    // BUTTON there are now three, and the newest registration is found first.
    controls_->RegisterControl("BUTTON", make_old);
    controls_->RegisterControl("BUTTON", make_new);
    const auto control = Create("type='BUTTON'");
    ASSERT_NE(dynamic_cast<Marked*>(control.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Marked*>(control.get())->mark, "new");

    controls_->RegisterControl("BEAM", make_old);
    // GetRun gives the range [first, second) of entries whose tag starts with that byte. BEAM
    // sorts before the BUTTON entries.
    const auto run = System().GetRun('B');
    std::vector<std::string> b_tags;
    for (auto i = run.first; i < run.second; ++i)
        b_tags.push_back(System().GetEntries()[i].tag);
    EXPECT_EQ(b_tags, (std::vector<std::string>{"BEAM", "BUTTON", "BUTTON", "BUTTON", "BUTTONGROUP"}));
    // A byte with no entries gives a first index of all ones.
    EXPECT_EQ(System().GetRun('Z').first, ~std::uint64_t(0));
}

TEST_F(ControlsSystem, TagsBeginningWithHighBytesHaveTheirOwnSlot)
{
    const std::string high = "\xC3\x89TIQUETTE"; // "ÉTIQUETTE" in UTF-8
    controls_->RegisterControl(high, make_new);
    // The byte 0xC3 has its own run, which holds just the one registered tag.
    const auto run = System().GetRun(0xC3);
    ASSERT_EQ(run.second - run.first, 1u);
    EXPECT_EQ(System().GetEntries()[run.first].tag, high);
    const auto control = Create("type='" + high + "'");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(dynamic_cast<Marked*>(control.get())->mark, "new");
    log_.Clear();
    // A tag sharing the first byte but not registered is refused with one log entry.
    EXPECT_EQ(Create("type='\xC3\x80'"), nullptr);
    EXPECT_EQ(log_.Entries().size(), 1u);
    EXPECT_NE(Create("type='PANEL'"), nullptr) << "the other slots are untouched";
}

} // namespace
} // namespace velmo::test
