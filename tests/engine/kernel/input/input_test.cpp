// The input service: per-frame pressed, held and released states from SDL
// events pumped through the window, combined key codes, the bounded typed-
// character queue, and the mouse position and speed through the OS mouse.
#include "../window/window_test_env.h"

#include "capture_log.h"
#include "fake_os_mouse.h"
#include "kernel/input/impl/sdl_input.h"
#include "kernel/input/input_manager.h"
#include "os/services.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

using test::FakeOsMouse;
using test::WindowEnv;


// Each test gets a fresh input manager wired to the fake OS mouse, while the SDL window stays open
// for the whole suite. Tests feed events with WindowEnv::Inject and watch them through Frame.
class InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WindowEnv::OpenWindow(); }
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }

    void SetUp() override
    {
        // Pumping before the manager exists takes in whatever is already queued, so a test starts
        // from the events it injects itself.
        os_impl::PumpEvents();
        // The global must point at the fake before CreateInputManager runs: creation reads the
        // system speed from it, which is the 7 that GetSpeed reports in the speed test.
        os_mouse = core::static_interface<IOsMouse>(&os_mouse_);
        manager_ = kernel_impl::CreateInputManager(kernel_impl::IInputManager::Ini());
        // All three interfaces come from the one manager and share its per-frame state.
        input_ = manager_->GetInputInternal();
        mouse_ = manager_->GetMouse();
        keyboard_ = manager_->GetKeyboard();
    }
    void TearDown() override
    {
        // Destroy runs while os_mouse still points at the fake. Clearing the global afterwards
        // leaves nothing pointing at os_mouse_, which dies with the fixture.
        manager_->Destroy();
        os_mouse = {};
    }

    // One frame: the update at its start; `check` sees the frame's states.
    template <class Check>
    void Frame(Check check)
    {
        // Update takes in the queued events and sets this frame's pressed, held and released
        // states. EndFrame closes the frame, so a pressed or released state lasts for one check
        // only.
        input_->Update();
        check();
        input_->EndFrame();
    }

    // The three per-frame answers for one key or button, so expected and actual values can be
    // compared and printed together.
    struct States {
        bool pressed, held, released;
    };
    static States Of(IKeyboard& keyboard, int key)
    {
        return {keyboard.IsPressed(key), keyboard.IsHeld(key), keyboard.IsReleased(key)};
    }
    static States Of(IMouse& mouse, int button)
    {
        return {mouse.IsPressed(button), mouse.IsHeld(button), mouse.IsReleased(button)};
    }
    // Formats a triple for failure messages. For example, a fresh press prints as "pressed 1, held
    // 1, released 0".
    static std::string Text(const States& s)
    {
        return std::string("pressed ") + (s.pressed ? "1" : "0") + ", held " + (s.held ? "1" : "0") +
               ", released " + (s.released ? "1" : "0");
    }

    // Owned by the fixture; the global os_mouse points at it between SetUp and TearDown, and the
    // tests set its x, y, inside and speed fields directly.
    FakeOsMouse os_mouse_;
    core::static_interface<kernel_impl::IInputManager> manager_;
    core::static_interface<IInputInternal> input_;
    core::static_interface<IMouse> mouse_;
    core::static_interface<IKeyboard> keyboard_;
};

// A step: an optional event before the frame, then the states the frame sees.
struct Step {
    // Only 1 and 2 make the injected event a down or an up; 0 injects nothing before the frame.
    int event; // 0 none, 1 down, 2 up, 3 double-click up
    bool pressed, held, released;
};

// Five frames of a full press: down, two quiet frames, up, then one quiet frame. The last frame
// shows that released lasts for a single frame. Because the table ends with everything false, it
// can be run once per button with no reset between runs.
const Step kPressHoldRelease[] = {
    {1, true, true, false},   // down: pressed and held in the same frame
    {0, false, true, false},  // next frame: held only
    {0, false, true, false},
    {2, false, false, true},   // up: released for one frame
    {0, false, false, false},
};

TEST_F(InputTest, MouseButtonPressedHeldReleasedPerFrame)
{
    struct Button {
        Uint8 sdl;
        int engine;
    };
    // Pairs each SDL button number with the engine's code for it. The three buttons run one after
    // another on the same manager.
    for (const Button b : {Button{SDL_BUTTON_LEFT, MB_LEFT}, Button{SDL_BUTTON_RIGHT, MB_RIGHT},
                           Button{SDL_BUTTON_MIDDLE, MB_MIDDLE}}) {
        int frame = 0;
        for (const Step& step : kPressHoldRelease) {
            // The event is injected before Frame, so the Update at the start of that frame takes
            // it in.
            if (step.event != 0)
                WindowEnv::Inject(WindowEnv::Button(step.event == 1, b.sdl));
            Frame([&] {
                const States s = Of(*mouse_, b.engine);
                const States expected{step.pressed, step.held, step.released};
                EXPECT_TRUE(s.pressed == expected.pressed && s.held == expected.held && s.released == expected.released)
                    << "button " << b.engine << ", frame " << frame << ": expected " << Text(expected) << ", got "
                    << Text(s);
            });
            // Counts frames only for the failure message.
            ++frame;
        }
    }
}

// The down and the up both pass 2 as Button's third argument. The up must still count as a release
// and leave no button held.
TEST_F(InputTest, DoubleClickUpReleasesLikeAPlainUp)
{
    WindowEnv::Inject(WindowEnv::Button(true, SDL_BUTTON_LEFT, 2));
    Frame([&] { EXPECT_TRUE(mouse_->IsPressed(MB_LEFT)); });
    WindowEnv::Inject(WindowEnv::Button(false, SDL_BUTTON_LEFT, 2));
    Frame([&] {
        EXPECT_TRUE(mouse_->IsReleased(MB_LEFT));
        EXPECT_TRUE(mouse_->IsAnyReleased());
        EXPECT_FALSE(mouse_->IsAnyHeld());
    });
}

// Button and key changes that came between two frames (a tap of a touchpad,
// a quick click) each reach a frame of their own, in the order they came.
struct QuickCase {
    const char* what;
    std::vector<std::pair<int, bool>> events; // (0 left / 1 right or key A / key B, down) in one pump
    std::vector<std::string> frames;          // what each frame sees: "+x" pressed, "-x" released, "=x" held
};

// In the first case, down and up arrive together: frame 0 sees "+a=a", frame 1 sees "-a", and
// frame 2 sees nothing. In the third case, b's press waits a frame and comes in the same frame as
// a's release ("-a+b=b"), after which b is still held ("=b"). The last case shows that a second
// down while a is held adds no extra press.
const QuickCase kQuickCases[] = {
    {"a click within one frame", {{0, true}, {0, false}}, {"+a=a", "-a", ""}},
    {"two clicks within one frame", {{0, true}, {0, false}, {0, true}, {0, false}}, {"+a=a", "-a", "+a=a", "-a", ""}},
    {"the second button waits behind the first one's release", {{0, true}, {0, false}, {1, true}},
     {"+a=a", "-a+b=b", "=b"}},
    {"a repeated down is no new press", {{0, true}, {0, true}, {0, false}}, {"+a=a", "-a", ""}},
};

// What `pressed`, `released` and `held` say of the two buttons, as in kQuickCases.
template <class Device>
std::string Seen(Device& device, const int (&codes)[2])
{
    // Releases for both buttons come first, then the press and held marks for a followed by those
    // for b. Because the order is fixed, "-a+b=b" compares as one string. When nothing is set, the
    // result is empty.
    std::string seen;
    const char names[2] = {'a', 'b'};
    for (int i = 0; i < 2; ++i) {
        if (device.IsReleased(codes[i]))
            seen += std::string("-") + names[i];
    }
    for (int i = 0; i < 2; ++i) {
        if (device.IsPressed(codes[i]))
            seen += std::string("+") + names[i];
        if (device.IsHeld(codes[i]))
            seen += std::string("=") + names[i];
    }
    return seen;
}

TEST_F(InputTest, ChangesWithinOneFrameEachReachAFrameInOrder)
{
    const Uint8 sdl_buttons[2] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT};
    const int mouse_codes[2] = {MB_LEFT, MB_RIGHT};
    const SDL_Scancode scancodes[2] = {SDL_SCANCODE_A, SDL_SCANCODE_B};
    const int key_codes[2] = {KEY_A, KEY_B};
    for (const QuickCase& c : kQuickCases) {
        // Every case runs twice, once through the mouse with the left and right buttons and once
        // through the keyboard with keys A and B. Both runs use the same expected frames.
        for (const bool keys : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keys ? " (keys)" : " (mouse)"));
            // All the case's events go into the queue before the first Frame, so a single Update
            // finds them together.
            for (const auto& [which, down] : c.events)
                WindowEnv::Inject(keys ? WindowEnv::Key(down, scancodes[which])
                                       : WindowEnv::Button(down, sdl_buttons[which]));
            for (std::size_t frame = 0; frame < c.frames.size(); ++frame)
                Frame([&] {
                    EXPECT_EQ(keys ? Seen(*keyboard_, key_codes) : Seen(*mouse_, mouse_codes), c.frames[frame])
                        << "frame " << frame;
                });
            // Everything up again for the next case.
            for (int which = 0; which < 2; ++which)
                WindowEnv::Inject(keys ? WindowEnv::Key(false, scancodes[which])
                                       : WindowEnv::Button(false, sdl_buttons[which]));
            // The ups just injected are taken in the first settle frame, which may report
            // releases. The second settle frame clears those, so the next case starts with nothing
            // pressed, held or released.
            for (int settle = 0; settle < 2; ++settle)
                Frame([] {});
        }
    }
}

// Down and up are queued together. A second Update inside the frame must not move on to the up, so
// the press still holds for this frame and the release appears only in the next one.
TEST_F(InputTest, ASecondUpdateWithinTheFrameTakesNoFurtherChange)
{
    // The cursor polls the input again during the frame.
    WindowEnv::Inject(WindowEnv::Button(true, SDL_BUTTON_LEFT));
    WindowEnv::Inject(WindowEnv::Button(false, SDL_BUTTON_LEFT));
    Frame([&] {
        input_->Update();
        EXPECT_TRUE(mouse_->IsPressed(MB_LEFT));
        EXPECT_TRUE(mouse_->IsHeld(MB_LEFT));
    });
    Frame([&] {
        input_->Update();
        EXPECT_TRUE(mouse_->IsReleased(MB_LEFT));
    });
}

// Reset comes after both key events are injected and before any Update takes them. Neither of the
// next two frames sees the press or the release.
TEST_F(InputTest, ResetOnActivationDropsKeyChangesNotYetTaken)
{
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_A));
    WindowEnv::Inject(WindowEnv::Key(false, SDL_SCANCODE_A));
    input_->Reset();
    Frame([&] { EXPECT_FALSE(keyboard_->IsAnyPressed()); });
    Frame([&] { EXPECT_FALSE(keyboard_->IsAnyReleased()); });
}

TEST_F(InputTest, ButtonNumbersOutsideTheThreeAreFalse)
{
    WindowEnv::Inject(WindowEnv::Button(true, SDL_BUTTON_LEFT));
    Frame([&] {
        // These three numbers fall outside the three mouse buttons. While the left button is down,
        // each must answer false to every query.
        for (int button : {3, -1, 1000}) {
            EXPECT_FALSE(mouse_->IsPressed(button)) << button;
            EXPECT_FALSE(mouse_->IsHeld(button)) << button;
            EXPECT_FALSE(mouse_->IsReleased(button)) << button;
        }
        // The CSdlInput singleton sees the same left press as mouse_ in this frame.
        EXPECT_TRUE(kernel_impl::CSdlInput::Instance()->IsAnyPressed());
    });
    // Lets the left button up again; no frame in this test takes the event.
    WindowEnv::Inject(WindowEnv::Button(false, SDL_BUTTON_LEFT));
}

TEST_F(InputTest, KeyPressedHeldReleasedPerFrame)
{
    int frame = 0;
    for (const Step& step : kPressHoldRelease) {
        if (step.event != 0)
            WindowEnv::Inject(WindowEnv::Key(step.event == 1, SDL_SCANCODE_A));
        // The same five-frame table as the mouse test, here on key A.
        Frame([&] {
            const States s = Of(*keyboard_, KEY_A);
            const States expected{step.pressed, step.held, step.released};
            EXPECT_TRUE(s.pressed == expected.pressed && s.held == expected.held && s.released == expected.released)
                << "frame " << frame << ": expected " << Text(expected) << ", got " << Text(s);
            // IsAnyHeld follows the held column of the table, both through the keyboard interface
            // and through the singleton.
            EXPECT_EQ(keyboard_->IsAnyHeld(), step.held);
            EXPECT_EQ(kernel_impl::CSdlInput::Instance()->IsAnyHeld(), step.held);
        });
        ++frame;
    }
}

TEST_F(InputTest, CombinedCodesAnswerForEitherSide)
{
    struct Case {
        SDL_Scancode scancode;
        int combined;
    };
    // Both the left and right key of each modifier must answer for its combined code.
    const Case cases[] = {
        {SDL_SCANCODE_LSHIFT, KEY_SHIFT}, {SDL_SCANCODE_RSHIFT, KEY_SHIFT}, {SDL_SCANCODE_LALT, KEY_ALT},
        {SDL_SCANCODE_RALT, KEY_ALT},     {SDL_SCANCODE_LCTRL, KEY_CONTROL}, {SDL_SCANCODE_RCTRL, KEY_CONTROL},
        {SDL_SCANCODE_LGUI, KEY_SYSTEM},  {SDL_SCANCODE_RGUI, KEY_SYSTEM},
    };
    // Each modifier is pressed and released within one iteration. The release frame leaves nothing
    // held, so the "no other combined code held" check in the next iteration is not disturbed.
    for (const Case& c : cases) {
        WindowEnv::Inject(WindowEnv::Key(true, c.scancode));
        Frame([&] {
            EXPECT_TRUE(keyboard_->IsHeld(c.combined)) << SDL_GetScancodeName(c.scancode);
            EXPECT_TRUE(keyboard_->IsPressed(c.combined)) << SDL_GetScancodeName(c.scancode);
            for (int other : {KEY_SHIFT, KEY_ALT, KEY_CONTROL, KEY_SYSTEM}) {
                if (other != c.combined) {
                    EXPECT_FALSE(keyboard_->IsHeld(other)) << SDL_GetScancodeName(c.scancode) << " vs " << other;
                }
            }
        });
        WindowEnv::Inject(WindowEnv::Key(false, c.scancode));
        Frame([&] { EXPECT_TRUE(keyboard_->IsReleased(c.combined)) << SDL_GetScancodeName(c.scancode); });
    }
    Frame([&] {
        // After the last release frame, these out-of-range codes must answer false to every query.
        for (int key : {-1, 260, 100000}) {
            EXPECT_FALSE(keyboard_->IsHeld(key)) << key;
            EXPECT_FALSE(keyboard_->IsPressed(key)) << key;
            EXPECT_FALSE(keyboard_->IsReleased(key)) << key;
        }
    });
}

TEST_F(InputTest, KeyCodesPastTheTablesChangeNoState)
{
    // Codes from 256 up (or below 1) index past the 256-key tables: the
    // callback keeps their character and ignores the key.
    KeyboardEvent event;
    event.type = KET_DOWN;
    // OnKeyboardEvent is called directly, without SDL, so it can be given codes that no scancode
    // would produce, including a negative one.
    for (int key : {256, 300, 65535, -5}) {
        event.key = key;
        event.character = 'x';
        EXPECT_TRUE(kernel_impl::CSdlKeyboard::OnKeyboardEvent(event)) << key;
    }
    Frame([&] {
        EXPECT_FALSE(keyboard_->IsAnyHeld());
        EXPECT_FALSE(keyboard_->IsHeld(KEY_SHIFT)) << "256 is a query code, never a key state";
    });
    // Each of the four events queued one 'x'. The loop stops at the first other value, which is 0
    // once the queue is empty.
    int popped = 0;
    while (keyboard_->PopChar() == 'x')
        ++popped;
    EXPECT_EQ(popped, 4);
}

TEST_F(InputTest, TypedCharactersQueueAcrossFramesUntilPopped)
{
    EXPECT_FALSE(keyboard_->HasChars());
    EXPECT_EQ(keyboard_->PopChar(), 0u) << "an empty queue gives 0";

    // Two text events and a Backspace down/up are queued before any frame. The two frames that
    // follow must not consume or reorder the characters.
    WindowEnv::Inject(WindowEnv::Text("hi"));
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_BACKSPACE));
    WindowEnv::Inject(WindowEnv::Key(false, SDL_SCANCODE_BACKSPACE));
    // This UTF-8 text is two bytes long and comes out of the queue as the single code point 0xE9.
    WindowEnv::Inject(WindowEnv::Text(u8"\u00e9"));
    Frame([] {});
    Frame([] {});
    ASSERT_TRUE(keyboard_->HasChars());
    EXPECT_EQ(keyboard_->PopChar(), static_cast<std::uint32_t>('h'));
    EXPECT_EQ(keyboard_->PopChar(), static_cast<std::uint32_t>('i'));
    // Backspace puts 8 into the queue, in its place between the two text events.
    EXPECT_EQ(keyboard_->PopChar(), 8u);
    EXPECT_EQ(keyboard_->PopChar(), 0xE9u);
    EXPECT_FALSE(keyboard_->HasChars());
    Frame([&] { EXPECT_FALSE(keyboard_->IsAnyHeld()) << "text alone holds no key"; });
}

TEST_F(InputTest, TypedCharacterQueueIsBounded)
{
    const std::size_t limit = kernel_impl::CSdlKeyboard::kMaxQueuedChars;
    // No frame runs in this test: the characters reach the queue as the events are injected. With
    // a limit of N, N 'a' events go in, then 50 'b' events. Only the N 'a's come back, and every
    // 'b' is dropped.
    for (std::size_t i = 0; i < limit + 50; ++i)
        WindowEnv::Inject(WindowEnv::Text(i < limit ? "a" : "b"));
    std::size_t count = 0;
    std::uint32_t c = 0;
    while ((c = keyboard_->PopChar()) != 0) {
        EXPECT_EQ(c, static_cast<std::uint32_t>('a')) << "the oldest characters are kept";
        ++count;
    }
    EXPECT_EQ(count, limit);
}

TEST_F(InputTest, ResetOnActivationForgetsHeldKeysAndTypedText)
{
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_LEFT));
    WindowEnv::Inject(WindowEnv::Text("q"));
    // The frame that takes the Left key-down also takes the text 'q' into the queue.
    Frame([&] { EXPECT_TRUE(keyboard_->IsHeld(KEY_LEFT)); });

    input_->Reset(); // what the run loop's activation callback does
    // After Reset, Left is neither held nor reported as released, even though no key-up ever came.
    Frame([&] {
        EXPECT_FALSE(keyboard_->IsHeld(KEY_LEFT)) << "not held until its next key-down";
        EXPECT_FALSE(keyboard_->IsReleased(KEY_LEFT));
    });
    EXPECT_FALSE(keyboard_->HasChars()) << "text typed before the activation is dropped";
}

TEST_F(InputTest, PositionIsPolledAndConvertedOncePerFrame)
{
    // The fake mouse sets the screen position read at the next Update. The default window maps it
    // one to one.
    os_mouse_.x = 100;
    os_mouse_.y = 50;
    Frame([&] {
        EXPECT_EQ(mouse_->GetPosX(), 100);
        EXPECT_EQ(mouse_->GetPosY(), 50);
    });
    os_mouse_.x = 90;
    os_mouse_.y = 70;
    Frame([&] {
        int dx = 0, dy = 0;
        // The delta is this frame's position minus the last frame's: 90 - 100 = -10 and 70 - 50 =
        // 20.
        mouse_->GetDelta(dx, dy);
        EXPECT_EQ(dx, -10);
        EXPECT_EQ(dy, 20);
        EXPECT_EQ(mouse_->GetPos(), core::point2<float>(90.0f, 70.0f));
        EXPECT_TRUE(mouse_->InClient());
        EXPECT_EQ(mouse_->GetDeltaScroll(), 0);
    });

    // SetPos takes effect outside any frame. It moves the OS cursor and the reported position at
    // once, and the delta becomes zero.
    mouse_->SetPos(300, 200);
    EXPECT_EQ(os_mouse_.warped_x, 300);
    EXPECT_EQ(os_mouse_.warped_y, 200);
    EXPECT_EQ(mouse_->GetPosX(), 300);
    EXPECT_EQ(mouse_->GetDeltaX(), 0);
}

// The 800 x 600 world in full screen on the 1024 x 768 display: a screen
// pixel is 0.78125 world units, and positions come out of the graphics
// service's ScreenToWorld rounded half up (toward zero below 0).
class ScaledMouseTest : public InputTest {
protected:
    // This hides InputTest's SetUpTestSuite, so the window opens in full screen with video mode 2
    // and graphics is set up in the same mode. The inherited TearDownTestSuite closes the window.
    static void SetUpTestSuite()
    {
        kernel_impl::IWindowManager::Ini window = WindowEnv::DefaultWindowIni();
        window.video_mode = 2;
        window.windowed = false;
        WindowEnv::OpenWindow(window);
        kernel_impl::IGraphicsManager::Ini graphics;
        graphics.video_mode = 2;
        WindowEnv::OpenGraphics(graphics);
    }
};

TEST_F(ScaledMouseTest, WorldPositionsAreRoundedFromTheScreen)
{
    // These two sizes fix the scale at 800 / 1024 = 0.78125 world units per pixel, which every
    // case below depends on.
    ASSERT_EQ(kernel_window->GetWidth(WS_CURRENT), 1024);
    ASSERT_EQ(kernel_graphics->GetWorldWidth(), 800);
    const struct {
        int screen_x, screen_y, world_x, world_y;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 2, 1, 2},         // 0.78125, 1.5625
        {16, 48, 13, 38},     // 12.5 and 37.5 round up
        {100, 50, 78, 39},    // 78.125, 39.0625
        {513, 385, 401, 301}, // 400.78125, 300.78125
        {1023, 767, 799, 599},
        {1024, 768, 800, 600},
        {-1, -3, 0, -1}, // -0.78125 and -2.34375: half added, then truncated toward zero
    };
    // Worked example: screen 16 gives 16 * 0.78125 = 12.5, and adding a half and truncating gives
    // 13. Screen -3 gives -2.34375 + 0.5 = -1.84375, which truncates to -1.
    for (const auto& c : cases) {
        os_mouse_.x = c.screen_x;
        os_mouse_.y = c.screen_y;
        Frame([&] {
            EXPECT_EQ(mouse_->GetPosX(), c.world_x) << "screen x " << c.screen_x;
            EXPECT_EQ(mouse_->GetPosY(), c.world_y) << "screen y " << c.screen_y;
        });
    }

    // Placing the cursor goes the other way, truncated to whole pixels.
    mouse_->SetPos(400, 300);
    // 400 / 0.78125 = 512 and 300 / 0.78125 = 384, both whole pixels.
    EXPECT_EQ(os_mouse_.warped_x, 512);
    EXPECT_EQ(os_mouse_.warped_y, 384);
    mouse_->SetPos(13, 38);
    EXPECT_EQ(os_mouse_.warped_x, 16) << "16.64";
    EXPECT_EQ(os_mouse_.warped_y, 48) << "48.64";
    // The reported position is the world value given to SetPos, with no new frame needed.
    EXPECT_EQ(mouse_->GetPosX(), 13);
}

TEST_F(InputTest, SpeedIsClampedAndGivenBackWhenTheCursorLeaves)
{
    // 7 is whatever the fake OS mouse reported when the manager was created.
    EXPECT_EQ(mouse_->GetSpeed(), 7) << "the system speed at creation";
    mouse_->SetSpeed(50);
    // 50 is clamped to the top of the range, 20, and that clamped value is what reaches the OS
    // mouse.
    EXPECT_EQ(mouse_->GetSpeed(), 20);
    EXPECT_EQ(os_mouse_.last_set_speed, 20);
    mouse_->SetSpeed(-3);
    EXPECT_EQ(mouse_->GetSpeed(), 1);
    mouse_->SetSpeed(0);
    EXPECT_EQ(mouse_->GetSpeed(), 7) << "0 means the system speed";

    mouse_->SetSpeed(12);
    os_mouse_.inside = false;
    // The -1 marker shows that the frame below writes a speed itself, rather than the value left
    // from SetSpeed(12).
    os_mouse_.last_set_speed = -1;
    // With the cursor outside, InClient is false, and the frame hands the system speed back to the
    // OS.
    Frame([&] { EXPECT_FALSE(mouse_->InClient()); });
    EXPECT_EQ(os_mouse_.last_set_speed, 7) << "outside the window the system speed comes back";
}

} // namespace
} // namespace velmo
