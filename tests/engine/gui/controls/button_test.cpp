// Buttons and glyphs: the visual state machine of the three modes against
// presses and releases inside and outside, a lost lock and enable/disable,
// with the events each reports; sounds; presses from code; the grey copy of
// a glyph without a disabled sprite; the caption's colour animation; and a
// button's hit test through its glyph.
#include "controls_fakes.h"

#include "gui/gui_panel.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "resources/gui_parsers.h"

namespace velmo::test {
namespace {

// Every glyph this fixture builds plays 'hi' on hover and 'push' on press, as the sound tests
// expect, and Run drives it with one dialog frame per step.
class Buttons : public ControlsFixture {
protected:
    // A glyph of `mode` at (100, 100), 40 x 20, never held long enough for a hold.
    std::shared_ptr<CGuiGlyph> Glyph(const std::string& mode)
    {
        // Each call builds under the fixed id 'g', so every loop case gets a fresh glyph in NORMAL
        // state.
        Build("<Control type='GLYPH' id='g' left='100' top='100' mode='" + mode +
              "' mouse_hold_delay='1000'><Sprite normal='face'/><Sound hover='hi' pressed='push'/></Control>");
        return Get<CGuiGlyph>("g");
    }
    // One frame per step: "in" / "out" move the mouse, "press" / "release"
    // the main button, "enable" / "disable" the glyph.
    void Run(AGuiBaseButton& glyph, const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps) {
            // (110, 110) lies inside the glyph's 100..140 by 100..120, and (10, 10) lies outside
            // it.
            if (step == "in")
                input_.MoveTo(110, 110);
            else if (step == "out")
                input_.MoveTo(10, 10);
            else if (step == "press")
                input_.Press(MB_LEFT);
            else if (step == "release")
                input_.Release(MB_LEFT);
            else if (step == "enable")
                glyph.Enable();
            else if (step == "disable")
                glyph.Disable();
            // A frame after every step, enable and disable included, reports each step's events
            // before the next step runs; an unrecognised step only runs a frame.
            Frame();
        }
    }
};

// One row of the mode table: the steps fed to Run, the event names expected in order (empty when
// none), and the state and lock the glyph ends in.
struct ButtonCase {
    const char* mode;
    std::vector<std::string> steps;
    const char* events;
    int state;
    bool locked;
};

TEST_F(Buttons, TheStateMachineOfEachModeAgainstTheMouse)
{
    // The rows fix the mode rules: a CLICK glyph left while pressed stays PRESSED, and releasing
    // it outside reports up without click; LOCK and RADIO lock on a click and stay PRESSED; a
    // second click unlocks LOCK back to HOVER but leaves RADIO locked; disabling reports leave,
    // and enabling under the mouse reports enter.
    const ButtonCase cases[] = {
        {"CLICK", {"in", "press", "release"}, "enter down up click", AGuiBaseButton::HOVER, false},
        {"CLICK", {"in", "press", "out", "release"}, "enter down leave up", AGuiBaseButton::NORMAL, false},
        {"CLICK", {"in", "press", "out", "in", "release"}, "enter down leave enter up click", AGuiBaseButton::HOVER,
         false},
        {"CLICK", {"in", "press", "out"}, "enter down leave", AGuiBaseButton::PRESSED, false},
        {"LOCK", {"in", "press", "release"}, "enter down up click lock", AGuiBaseButton::PRESSED, true},
        {"LOCK", {"in", "press", "release", "press", "release"}, "enter down up click lock down up click unlock",
         AGuiBaseButton::HOVER, false},
        {"LOCK", {"in", "press", "out", "release"}, "enter down leave up", AGuiBaseButton::NORMAL, false},
        // Locked, then the lock is lost to a click elsewhere: still pressed.
        {"LOCK", {"in", "press", "release", "out", "press", "release"}, "enter down up click lock leave",
         AGuiBaseButton::PRESSED, true},
        // Locked, pressed again and released outside: back to locked.
        {"LOCK", {"in", "press", "release", "press", "out", "release"}, "enter down up click lock down leave up",
         AGuiBaseButton::PRESSED, true},
        {"RADIO", {"in", "press", "release"}, "enter down up click lock", AGuiBaseButton::PRESSED, true},
        {"RADIO", {"in", "press", "release", "press", "release"}, "enter down up click lock down up click",
         AGuiBaseButton::PRESSED, true},
        {"RADIO", {"in", "press", "release", "out", "press", "release"}, "enter down up click lock leave",
         AGuiBaseButton::PRESSED, true},
        {"RADIO", {"in", "press", "out", "release"}, "enter down leave up", AGuiBaseButton::NORMAL, false},
        // A disabled control loses the mouse and finds it again once enabled.
        {"CLICK", {"in", "disable"}, "enter leave", AGuiBaseButton::DISABLED, false},
        {"CLICK", {"in", "disable", "enable"}, "enter leave enter", AGuiBaseButton::HOVER, false},
        {"CLICK", {"disable", "in", "press", "release"}, "", AGuiBaseButton::DISABLED, false},
        {"LOCK", {"in", "press", "release", "disable", "enable"}, "enter down up click lock leave enter",
         AGuiBaseButton::HOVER, true},
        {"RADIO", {"in", "press", "release", "out", "disable"}, "enter down up click lock leave",
         AGuiBaseButton::DISABLED, true},
    };
    // Each case starts from a fresh glyph with the mouse outside at (0, 0) and a cleared journal,
    // so building and the first frame add no events.
    for (const ButtonCase& c : cases) {
        std::string script;
        for (const std::string& s : c.steps)
            script += s + " ";
        SCOPED_TRACE(std::string(c.mode) + ": " + script);
        auto glyph = Glyph(c.mode);
        ASSERT_EQ(glyph->GetState(), AGuiBaseButton::NORMAL);
        input_.MoveTo(0, 0);
        Frame();
        journal_.events.clear();
        Run(*glyph, c.steps);
        EXPECT_EQ(journal_.Names(), c.events);
        EXPECT_EQ(glyph->GetState(), c.state);
        EXPECT_EQ(glyph->IsLocked(), c.locked);
        // Releasing and running one more frame stops a button still held at the end of one case
        // from reaching the next.
        input_.Release(MB_LEFT);
        Frame();
    }
}

// The LOCK glyph plays 'hi' only on the first entry, because the re-entry happens while pressed,
// and 'push' on each of its two presses.
TEST_F(Buttons, SoundsFollowTheModes)
{
    auto glyph = Glyph("LOCK");
    Run(*glyph, {"in", "press", "out", "in", "release", "press", "release"});
    EXPECT_EQ(media_.played, (std::vector<std::string>{"hi", "push", "push"}))
        << "no hover sound while pressed; a lock button sounds on every press";

    media_.played.clear();
    auto click = Glyph("CLICK");
    Run(*click, {"in", "press", "release"});
    // A press from code with false as the second argument plays the press sound; the second call
    // finds the glyph already pressed and plays nothing.
    click->SetPressed(true, false);
    click->SetPressed(true, false);
    EXPECT_EQ(media_.played, (std::vector<std::string>{"hi", "push", "push"})) << "a second press from code does nothing";
}

// With true as the second argument the press is silent but still reports down and lock; the
// release reports up and unlock and no click, since the mouse is not over the glyph.
TEST_F(Buttons, PressingFromCode)
{
    auto radio = Glyph("RADIO");
    radio->SetPressed(true, true);
    EXPECT_EQ(journal_.Names(), "down lock");
    EXPECT_TRUE(media_.played.empty()) << "silent";
    EXPECT_TRUE(radio->IsLocked());
    radio->SetPressed(false, true);
    EXPECT_EQ(journal_.Names(), "down lock up unlock") << "released away from the mouse: no click";
    EXPECT_EQ(radio->GetState(), AGuiBaseButton::NORMAL);
    EXPECT_FALSE(radio->IsLocked());
}

// The right button is reported under its own event names, and after its release the glyph is in
// HOVER.
TEST_F(Buttons, TheOtherButtonReportsAuxEvents)
{
    auto glyph = Glyph("CLICK");
    input_.MoveTo(110, 110);
    Frame();
    input_.Press(MB_RIGHT);
    Frame();
    input_.Release(MB_RIGHT);
    Frame();
    EXPECT_EQ(journal_.Names(), "enter down2 up2 click2");
    EXPECT_EQ(glyph->GetState(), AGuiBaseButton::HOVER);
}

// With only a normal sprite, HOVER, PRESSED and NORMAL all show that sprite; disabling shows a
// separate sprite on the grey texture, and the normal sprite keeps its own texture.
TEST_F(Buttons, AGlyphWithoutStateSpritesShowsTheNormalOneAndAGreyCopy)
{
    auto glyph = Glyph("CLICK");
    const auto normal = glyph->GetCurrentSprite();
    for (int state : {AGuiBaseButton::HOVER, AGuiBaseButton::PRESSED, AGuiBaseButton::NORMAL}) {
        glyph->SetState(state);
        EXPECT_EQ(glyph->GetCurrentSprite(), normal);
    }
    glyph->Disable();
    ASSERT_NE(glyph->GetCurrentSprite(), normal);
    EXPECT_EQ(glyph->GetCurrentSprite()->GetTexture(), textures_.grey);
    EXPECT_EQ(normal->GetTexture()->GetName(), "") << "the normal sprite keeps its own texture";
    EXPECT_NE(normal->GetTexture(), textures_.grey);
    // Enabling and disabling again reuses the grey sprite, so the grey texture is requested only
    // once.
    glyph->Enable();
    glyph->Disable();
    EXPECT_EQ(textures_.grey_requests, 1) << "the grey sprite is made once";
}

// The kind's panel is larger than the glyph, but Contains follows the glyph alone; moving the
// button carries the panel along.
TEST_F(Buttons, AButtonIsHitOnlyWhereItsGlyphIs)
{
    kinds_.buttons["wide"] = Parse<GuiButtonDesc>(
        "<Button width='200' height='60'><Panel texture='t'><Glass tex_rect='0, 0, 8, 8'/></Panel>"
        "<Glyph><Sprite normal='face'/></Glyph></Button>",
        ParseGuiButtonDesc);
    Build("<Control type='BUTTON' id='b' kind='wide' left='100' top='100' width='40' height='20'/>");
    auto button = Get<CGuiButton>("b");
    ASSERT_TRUE(button->GetPanel() && button->GetGlyph());
    EXPECT_TRUE(button->Contains(120, 110));
    EXPECT_FALSE(button->Contains(120, 140)) << "inside the panel's rectangle, outside the glyph";
    button->Move(300, 100);
    EXPECT_TRUE(button->Contains(320, 110));
    EXPECT_FLOAT_EQ(button->GetPanel()->GetLeft(), 300.0f);
}

struct ColourCase {
    int steps;
    int first_exact; // the update on which the caption shows the target
};

// The hover colour FF0000FF (AARRGGBB blue) is stored with red in the low byte and blue in bits
// 16..23, so white fades to 0xFFFF0000 with red falling and blue full. With 20 steps the target
// first shows on update 19, with 2 or 1 steps on update 1, and with 0 steps at SetState itself.
TEST_F(Buttons, TheCaptionColourAnimationEndsOneUpdateBeforeItsStepCount)
{
    const ColourCase cases[] = {{20, 19}, {2, 1}, {1, 1}, {0, 0}};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE("color_ani_steps " + std::to_string(c.steps));
        Build("<Control type='BUTTON' id='b' width='50' height='20' color_ani_steps='" + std::to_string(c.steps) +
              "'><Caption string='ok'><Color hover='FF0000FF'/></Caption></Control>");
        auto button = Get<CGuiButton>("b");
        ASSERT_TRUE(button->GetCaption());
        const std::uint32_t white = 0xFFFFFFFFu;
        const std::uint32_t target = 0xFFFF0000u; // AARRGGBB blue in the vertex layout
        EXPECT_EQ(button->GetCaption()->GetDesc().style.color, white);
        button->SetState(AGuiBaseButton::HOVER);
        // Gets 0 when the state change alone reached the target and -1 otherwise, so the loop
        // runs; the loop stops at the first exact match or after 25 updates.
        int first_exact = button->GetCaption()->GetDesc().style.color == target ? 0 : -1;
        // Starts from white's red byte, 0xFF, the value the red channel may only fall from.
        std::uint32_t previous_red = white & 0xFFu;
        for (int update = 1; update <= 25 && first_exact < 0; ++update) {
            button->Update(0.01f);
            const std::uint32_t colour = button->GetCaption()->GetDesc().style.color;
            EXPECT_LE(colour & 0xFFu, previous_red) << "the red channel only falls";
            previous_red = colour & 0xFFu;
            EXPECT_EQ(colour >> 16 & 0xFFu, 0xFFu) << "the blue channel stays full";
            if (colour == target)
                first_exact = update;
        }
        EXPECT_EQ(first_exact, c.first_exact);
        for (int update = 0; update < 3; ++update)
            button->Update(0.01f);
        EXPECT_EQ(button->GetCaption()->GetDesc().style.color, target) << "it stays at the target";
    }
}

// A button the layout builds disabled shows its disabled caption from the
// first frame; the animation is only for changes the player sees happen.
TEST_F(Buttons, AButtonBuiltDisabledShowsItsDisabledCaptionAtOnce)
{
    // The disabled colour FF102030 is stored as 0xFF302010, the byte order the checks below read.
    Build("<Control type='BUTTON' id='b' width='50' height='20' enabled='0' color_ani_steps='20'>"
          "<Caption string='ok'><Color disabled='FF102030'/></Caption></Control>");
    auto button = Get<CGuiButton>("b");
    ASSERT_EQ(button->GetState(), AGuiBaseButton::DISABLED);
    EXPECT_EQ(button->GetCaption()->GetDesc().style.color, 0xFF302010u);
    button->Update(0.01f);
    EXPECT_EQ(button->GetCaption()->GetDesc().style.color, 0xFF302010u) << "no fade from the normal colour";
    // One update of the 20-step fade after enabling leaves the caption short of the normal white.
    button->Enable();
    button->Update(0.01f);
    EXPECT_NE(button->GetCaption()->GetDesc().style.color, 0xFFFFFFFFu) << "enabling later still fades";
}

// With color_ani_steps 0 each state change sets its colour at once; with no Color element, hover
// shows the normal white and disabled shows 0xFF808080 grey.
TEST_F(Buttons, CaptionColoursDefaultToTheNormalAndGrey)
{
    kinds_.buttons["k"] = Parse<GuiButtonDesc>(
        "<Button width='50' height='20' color_ani_steps='0'><Caption string='ok'/></Button>", ParseGuiButtonDesc);
    Build("<Control type='BUTTON' id='b' kind='k'/>"
          "<Control type='BUTTON' id='own' kind='k'><Caption string='other'><Color pressed='FF102030'/></Caption>"
          "</Control>");
    auto button = Get<CGuiButton>("b");
    button->SetState(AGuiBaseButton::HOVER);
    EXPECT_EQ(button->GetCaption()->GetDesc().style.color, 0xFFFFFFFFu) << "hover 0: the normal colour";
    button->SetState(AGuiBaseButton::DISABLED);
    EXPECT_EQ(button->GetCaption()->GetDesc().style.color, 0xFF808080u);

    // The element's own Caption brings both its text and a pressed colour, FF102030, which is
    // stored as 0xFF302010.
    auto own = Get<CGuiButton>("own");
    EXPECT_EQ(own->GetCaption()->GetDesc().alias, "other") << "the element's caption replaces the kind's text";
    own->SetState(AGuiBaseButton::PRESSED);
    EXPECT_EQ(own->GetCaption()->GetDesc().style.color, 0xFF302010u);
}

// The last four constructor arguments are left, top, width and height; a zero size falls back to
// the kind's 30 x 12, and the sprite takes the widget's size and position in both cases.
TEST_F(Buttons, AGlyphFromCodeTakesItsKindsSizeOnlyWithoutOneOfItsOwn)
{
    const GuiGlyphDesc kind =
        Parse<GuiGlyphDesc>("<Glyph width='30' height='12'><Sprite normal='face'/></Glyph>", ParseGuiGlyphDesc);
    CGuiGlyph sized(kind, nullptr, 5.0f, 6.0f, 64.0f, 32.0f);
    CGuiGlyph unsized(kind, nullptr, 5.0f, 6.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(sized.GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(sized.GetCurrentSprite()->GetSize().width, 64.0f);
    EXPECT_FLOAT_EQ(unsized.GetWidth(), 30.0f);
    EXPECT_FLOAT_EQ(unsized.GetCurrentSprite()->GetSize().height, 12.0f) << "the sprite takes the widget's size";
    EXPECT_EQ(unsized.GetCurrentSprite()->GetPosition(), core::point2f(5.0f, 6.0f));
}

// A null kind logs the button as ignored; the glyph reports state -1 and is not hit at (0, 0), and
// the button builds no caption.
TEST_F(Buttons, AMissingKindIsLoggedAndTheControlStaysEmpty)
{
    CGuiGlyph glyph(nullptr, &journal_, 0.0f, 0.0f, 0.0f, 0.0f);
    CGuiButton button(nullptr, "x", &journal_, 0.0f, 0.0f);
    EXPECT_TRUE(log_.Contains("Button '': kind not set. Control ignored."));
    EXPECT_EQ(glyph.GetState(), -1);
    EXPECT_FALSE(glyph.Contains(0.0f, 0.0f));
    EXPECT_FALSE(button.GetCaption());
}

} // namespace
} // namespace velmo::test
