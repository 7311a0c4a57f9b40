// The SDL window: its sizes, callback lists, activation, close requests, the
// mode switch, and the mouse and key events it makes of SDL's events.
#include "window_test_env.h"

#include "capture_log.h"
#include "core/assert.h"
#include "kernel/input.h"
#include "kernel/window/impl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using test::WindowEnv;

// Names of the CallA, CallB and CallC callbacks in the order they ran. The vector is shared by
// every test, so each test clears it before comparing, directly or through SetUp.
std::vector<std::string> g_calls;
std::vector<MouseEvent> g_mouse;
std::vector<KeyboardEvent> g_keys;

// CallA and CallC answer false, so a list goes on past them. CallB answers true, which stops a
// list at it. Comparing the recorded letters shows which entries a list asked and in what order.
bool CallA() { g_calls.push_back("A"); return false; }
bool CallB() { g_calls.push_back("B"); return true; }
bool CallC() { g_calls.push_back("C"); return false; }
// Each recorder copies every event it receives and answers true. The suite registers both once, so
// the mouse and key tests only read g_mouse and g_keys.
bool RecordMouse(const MouseEvent& e) { g_mouse.push_back(e); return true; }
bool RecordKey(const KeyboardEvent& e) { g_keys.push_back(e); return true; }

class WindowTest : public ::testing::Test {
protected:
    // One window serves the whole suite. The capture log is created before the window opens
    // because LogsTheAvailableAreaAndSystemInformation looks for the creation messages in it. The
    // recorders are added right after opening, so every injected event reaches them.
    static void SetUpTestSuite()
    {
        log_ = new test::CaptureLog();
        WindowEnv::OpenWindow();
        kernel_window_internal->SetCallback(&RecordMouse);
        kernel_window_internal->SetCallback(&RecordKey);
    }
    // Undoes SetUpTestSuite in reverse order: the window closes first, then the log is freed.
    static void TearDownTestSuite()
    {
        WindowEnv::CloseWindow();
        delete log_;
        log_ = nullptr;
    }
    // Pending SDL events are pumped first and the recordings cleared afterwards. Whatever the
    // previous test or the window system left queued is then handled and thrown away, instead of
    // showing up in this test. Several tests leave the window inactive (focus lost, close
    // granted), so each test starts from Activate(true).
    void SetUp() override
    {
        os_impl::PumpEvents();
        g_calls.clear();
        g_mouse.clear();
        g_keys.clear();
        WindowEnv::Window()->Activate(true);
    }

    // Shared by all tests in the suite. A test that looks for a message after an action clears it
    // first, so matches from earlier tests do not count.
    static test::CaptureLog* log_;
};
test::CaptureLog* WindowTest::log_ = nullptr;

TEST_F(WindowTest, OpensAtTheVideoModeSizeAndActive)
{
    // The window opens windowed at 1024 x 768. Current and windowed sizes must agree with each
    // other and with SDL's own report of the window size.
    ASSERT_NE(kernel_window->GetHandle(), nullptr);
    EXPECT_EQ(kernel_window->GetParentHandle(), nullptr);
    EXPECT_EQ(kernel_window->GetWidth(WS_CURRENT), 1024);
    EXPECT_EQ(kernel_window->GetHeight(WS_CURRENT), 768);
    EXPECT_EQ(kernel_window->GetWidth(WS_WINDOWED), 1024);
    EXPECT_EQ(kernel_window->GetHeight(WS_WINDOWED), 768);
    EXPECT_TRUE(kernel_window->IsWindowed());
    EXPECT_TRUE(kernel_window->IsActive()) << "without a window manager nobody announces focus";
    EXPECT_EQ(kernel_window->GetTitle(), "velmo test window");

    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(kernel_window->GetHandle()), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // The SDL window must be created with the OpenGL flag set.
    EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(kernel_window->GetHandle())) & SDL_WINDOW_OPENGL, 0u);
}

TEST_F(WindowTest, LogsTheAvailableAreaAndSystemInformation)
{
    EXPECT_TRUE(log_->Contains("Window system (SDL) creating...")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("width 1024")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("height 768")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("System: Linux")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("Processor: ")) << log_->Dump();
}

// FitToArea writes the fitted size back through w and h. Height limit: a 1000 x 700 area with 1024
// x 768 gives height 700 and width 1024 * 700 / 768 = 933.33, kept as 933. Width limit: 800 x 1000
// with 1024 x 768 gives 800 and 768 * 800 / 1024 = 600. Sizes already inside the area stay as they
// are.
TEST(WindowFit, ShrinksToTheAvailableAreaKeepingTheRatio)
{
    struct Case {
        int available_width, available_height, width, height;
        int expected_width, expected_height;
    };
    const Case cases[] = {
        {1000, 700, 1024, 768, 933, 700}, // height limits: 1024 x 700 / 768 = 933.33
        {1024, 768, 1024, 768, 1024, 768},
        {1920, 1080, 1024, 768, 1024, 768},
        {800, 1000, 1024, 768, 800, 600}, // width limits
        {640, 480, 800, 600, 640, 480},
    };
    for (const Case& c : cases) {
        // Copies are taken because FitToArea changes its last two arguments in place.
        int w = c.width, h = c.height;
        kernel_impl::FitToArea(c.available_width, c.available_height, w, h);
        EXPECT_EQ(w, c.expected_width) << c.available_width << "x" << c.available_height;
        EXPECT_EQ(h, c.expected_height) << c.available_width << "x" << c.available_height;
    }
}

TEST_F(WindowTest, UnknownWindowStateIsACrashReport)
{
    try {
        // 3 is not a known WindowState, so GetWidth must throw core::crush_exception carrying this
        // exact message. FAIL is reached only if nothing is thrown.
        kernel_window->GetWidth(static_cast<WindowState>(3));
        FAIL() << "expected a crash report";
    } catch (const core::crush_exception& e) {
        EXPECT_STREQ(e.what(), "CSdlWindow: unknown window state encountered.");
    }
    // A value below the range is rejected the same way by IsVSync.
    EXPECT_THROW(kernel_window_internal->IsVSync(static_cast<WindowState>(-1)), core::crush_exception);
}

TEST_F(WindowTest, VSyncFlagsPerMode)
{
    // The vsync flag is stored per mode. WS_CURRENT resolves to the windowed flag because SetUp
    // leaves the window windowed.
    kernel_window_internal->SetVSync(WS_WINDOWED, true);
    kernel_window_internal->SetVSync(WS_FULLSCREEN, false);
    EXPECT_TRUE(kernel_window_internal->IsVSync(WS_CURRENT)) << "current mode is windowed";
    EXPECT_FALSE(kernel_window_internal->IsVSync(WS_FULLSCREEN));
}

TEST(CallbackVector, OrderRemovalAndFirstTrueStops)
{
    // Call runs the entries in insertion order and stops at the first one that answers true. It
    // returns true in that case, and false when the list is empty or every entry answers false.
    kernel_impl::WndCallbackVector list;
    EXPECT_FALSE(list.Call()) << "an empty list answers false";

    list.Add(nullptr);
    EXPECT_TRUE(list.IsEmpty()) << "null is ignored";

    list.Add(&CallA);
    list.Add(&CallB);
    list.Add(&CallC);
    // Duplicates are kept. With A, B, C, A the call runs A (false), then B (true), and stops, so
    // the second A and C never run.
    list.Add(&CallA);
    g_calls.clear();
    EXPECT_TRUE(list.Call());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "B"})) << "C is not called after B answers true";

    // Remove takes out only the first matching entry, and null is ignored, so the list becomes C,
    // A. Both answer false, so Call returns false after running both.
    list.Remove(&CallB);
    list.Remove(&CallA); // the first A only
    list.Remove(nullptr);
    g_calls.clear();
    EXPECT_FALSE(list.Call());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "A"}));
}

TEST_F(WindowTest, UnrecognisedCallbackKindIsLoggedAndIgnored)
{
    log_->Clear();
    // WCB_KIND_COUNT lies one past the last kind and -1 lies below the first. Both are only
    // logged, nothing is stored or removed.
    kernel_window_internal->SetCallback(WCB_KIND_COUNT, &CallA);
    kernel_window_internal->OffCallback(-1, &CallA);
    EXPECT_TRUE(log_->Contains("CSdlWindow: try set unrecognized callback.")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("CSdlWindow: try off unrecognized callback.")) << log_->Dump();
}

TEST_F(WindowTest, ActivationFiresOncePerChange)
{
    // Focus lost followed by minimised is one change to inactive, and focus gained followed by
    // restored is one change back. So each list runs exactly once, giving C then A.
    kernel_window_internal->SetCallback(WCB_ACTIVATED, &CallA);
    kernel_window_internal->SetCallback(WCB_DEACTIVATED, &CallC);

    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_FALSE(kernel_window->IsActive());
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(kernel_window->IsActive());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "A"}));

    // The window outlives this test, so its callbacks are removed before the next test runs.
    kernel_window_internal->OffCallback(WCB_ACTIVATED, &CallA);
    kernel_window_internal->OffCallback(WCB_DEACTIVATED, &CallC);
}

// An uncovered window is told whether or not it has the focus: the loop
// shows its frame again even while the game sleeps in the background.
TEST_F(WindowTest, ExposureFiresItsListActiveOrNot)
{
    // CallB answers true, so it is the only entry asked. The same call is expected before and
    // after the focus loss.
    kernel_window_internal->SetCallback(WCB_EXPOSED, &CallB);
    g_calls.clear();
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_EXPOSED));
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_EXPOSED));
    EXPECT_FALSE(kernel_window->IsActive());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B", "B"}));
    // Focus is given back and the callback removed so later tests start clean.
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    kernel_window_internal->OffCallback(WCB_EXPOSED, &CallB);
}

TEST_F(WindowTest, CloseRequestAsksTheKindFiveList)
{
    // Refused: every callback answers false.
    kernel_window_internal->SetCallback(WCB_CLOSE, &CallA);
    kernel_window_internal->SetCallback(WCB_CLOSE, &CallC);
    EXPECT_FALSE(WindowEnv::Window()->CloseRequest());
    EXPECT_TRUE(kernel_window->IsActive());
    // Both entries ran, and the refused request leaves the window active.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "C"}));

    // Granted by the first true answer; the later callback is not asked.
    kernel_window_internal->OffCallback(WCB_CLOSE, &CallA);
    kernel_window_internal->OffCallback(WCB_CLOSE, &CallC);
    kernel_window_internal->SetCallback(WCB_CLOSE, &CallB);
    kernel_window_internal->SetCallback(WCB_CLOSE, &CallC);
    g_calls.clear();
    log_->Clear();
    // The window's close event goes through the same list. CallB grants at once, so CallC is never
    // run. A granted close deactivates the window, sets the quit flag seen by os_impl, and logs
    // the message.
    WindowEnv::Inject(WindowEnv::WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B"}));
    EXPECT_FALSE(kernel_window->IsActive());
    EXPECT_TRUE(os_impl::IsQuitRequested());
    EXPECT_TRUE(log_->Contains("Close application...")) << log_->Dump();

    // An empty list grants, and the quit event is a close request too.
    kernel_window_internal->OffCallback(WCB_CLOSE, &CallB);
    kernel_window_internal->OffCallback(WCB_CLOSE, &CallC);
    // The window is reactivated so that the final IsActive check shows the SDL_QUIT event itself
    // deactivated it.
    WindowEnv::Window()->Activate(true);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    WindowEnv::Inject(quit);
    EXPECT_FALSE(kernel_window->IsActive());
}

TEST_F(WindowTest, MouseButtonsAndDoubleClicks)
{
    // Each SDL button event must produce exactly one engine mouse event with the injected
    // coordinates converted to float. A button-up with exactly 2 clicks becomes a double-up, while
    // 3 clicks gives a plain up. SDL_BUTTON_X1 maps to the middle-button types.
    struct Case {
        bool down;
        Uint8 button;
        Uint8 clicks;
        int expected_type;
    };
    const Case cases[] = {
        {true, SDL_BUTTON_LEFT, 1, MET_LEFT_DOWN},     {false, SDL_BUTTON_LEFT, 1, MET_LEFT_UP},
        {true, SDL_BUTTON_RIGHT, 1, MET_RIGHT_DOWN},   {false, SDL_BUTTON_RIGHT, 1, MET_RIGHT_UP},
        {true, SDL_BUTTON_MIDDLE, 1, MET_MIDDLE_DOWN}, {false, SDL_BUTTON_MIDDLE, 1, MET_MIDDLE_UP},
        {false, SDL_BUTTON_LEFT, 2, MET_LEFT_DOUBLE_UP},
        {false, SDL_BUTTON_RIGHT, 2, MET_RIGHT_DOUBLE_UP},
        {false, SDL_BUTTON_MIDDLE, 2, MET_MIDDLE_DOUBLE_UP},
        {false, SDL_BUTTON_LEFT, 3, MET_LEFT_UP}, // a triple click's up is a plain up
        {true, SDL_BUTTON_X1, 1, MET_MIDDLE_DOWN},     // further buttons count as the middle one
    };
    for (const Case& c : cases) {
        g_mouse.clear();
        WindowEnv::Inject(WindowEnv::Button(c.down, c.button, c.clicks, 33, 44));
        // Asserted rather than expected, so g_mouse[0] is never read from an empty vector.
        ASSERT_EQ(g_mouse.size(), 1u) << "button " << int(c.button);
        EXPECT_EQ(g_mouse[0].type, c.expected_type)
            << "button " << int(c.button) << (c.down ? " down" : " up") << ", clicks " << int(c.clicks);
        EXPECT_EQ(g_mouse[0].x, 33.0f);
        EXPECT_EQ(g_mouse[0].y, 44.0f);
    }

    g_mouse.clear();
    // A motion event becomes MET_MOVE carrying its x and y as floats.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 500;
    motion.motion.y = 300;
    WindowEnv::Inject(motion);
    ASSERT_EQ(g_mouse.size(), 1u);
    EXPECT_EQ(g_mouse[0].type, MET_MOVE);
    EXPECT_EQ(g_mouse[0].x, 500.0f);
    EXPECT_EQ(g_mouse[0].y, 300.0f);
}

// TranslateSdlKey looks a scancode up in a table. Scancodes the table does not map give 0, like
// POWER and UNKNOWN here.
TEST(SdlKeyTable, TranslatesScancodesToEngineCodes)
{
    struct Case {
        SDL_Scancode scancode;
        int key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_5, 6},
        {SDL_SCANCODE_6, 7},         {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_TAB, 15},      {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_Z, 44},        {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_LSHIFT, 42},   {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_RALT, 184},    {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_RGUI, 220},    {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F11, 87},    {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_UP, 200},      {SDL_SCANCODE_LEFT, 203},  {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_DOWN, 208},    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_HOME, 199},    {SDL_SCANCODE_END, 207},   {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},  {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_NUMLOCKCLEAR, 69},
        {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13},
        {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
        {SDL_SCANCODE_COMMA, 51},    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_POWER, 0},     {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kernel_impl::TranslateSdlKey(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
    // Values outside the table at either end, -1 and SDL_NUM_SCANCODES, also give 0 rather than
    // reading past it.
    EXPECT_EQ(kernel_impl::TranslateSdlKey(-1), 0);
    EXPECT_EQ(kernel_impl::TranslateSdlKey(SDL_NUM_SCANCODES), 0);
}

TEST_F(WindowTest, KeyEventsCarryCodesControlCharactersAndRepeats)
{
    struct Case {
        SDL_Scancode scancode;
        int key;
        std::uint32_t character;
    };
    // Backspace, tab, return and escape carry their control characters 8, 9, 13 and 27 on the
    // key-down. Letters and shift carry 0, because typed characters come from text events.
    const Case cases[] = {
        {SDL_SCANCODE_A, KEY_A, 0},        {SDL_SCANCODE_BACKSPACE, KEY_BACK, 8},
        {SDL_SCANCODE_TAB, KEY_TAB, 9},    {SDL_SCANCODE_RETURN, KEY_RETURN, 13},
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE, 27}, {SDL_SCANCODE_RSHIFT, KEY_RSHIFT, 0},
    };
    for (const Case& c : cases) {
        g_keys.clear();
        // The key-down is injected as a repeat, which the engine event carries as repeat 1. The
        // key-up carries repeat 0.
        WindowEnv::Inject(WindowEnv::Key(true, c.scancode, KMOD_NONE, true));
        WindowEnv::Inject(WindowEnv::Key(false, c.scancode));
        ASSERT_EQ(g_keys.size(), 2u) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(g_keys[0].type, KET_DOWN);
        EXPECT_EQ(g_keys[0].key, c.key);
        EXPECT_EQ(g_keys[0].character, c.character) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(g_keys[0].repeat, 1u);
        EXPECT_EQ(g_keys[1].type, KET_UP);
        EXPECT_EQ(g_keys[1].key, c.key);
        EXPECT_EQ(g_keys[1].repeat, 0u);
    }

    g_keys.clear();
    // POWER translates to 0, so no key event is delivered at all.
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_POWER));
    EXPECT_TRUE(g_keys.empty()) << "a key the engine does not know sends nothing";
}

TEST_F(WindowTest, TypedTextArrivesAsCharactersWithoutAKey)
{
    // The string holds one-, two-, three- and four-byte UTF-8 sequences. Each code point must
    // become its own KET_DOWN with key 0, decoded to 0x61, 0xE9, 0x20AC and 0x1F600.
    WindowEnv::Inject(WindowEnv::Text(u8"a\u00e9\u20ac\U0001F600"));
    ASSERT_EQ(g_keys.size(), 4u);
    const std::uint32_t expected[] = {0x61, 0xE9, 0x20AC, 0x1F600};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_keys[i].type, KET_DOWN);
        EXPECT_EQ(g_keys[i].key, 0);
        EXPECT_EQ(g_keys[i].character, expected[i]) << "character " << i;
    }
}

TEST_F(WindowTest, AltReturnTogglesTheModeAndBack)
{
    kernel_window_internal->SetCallback(WCB_MODE_SWITCHED, &CallA);

    // Return pressed with left Alt switches to full screen. The current sizes then equal the
    // full-screen sizes, and the key-down never reaches the key callbacks.
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_RETURN, KMOD_LALT));
    EXPECT_FALSE(kernel_window->IsWindowed());
    EXPECT_EQ(kernel_window->GetWidth(WS_CURRENT), kernel_window->GetWidth(WS_FULLSCREEN));
    EXPECT_EQ(kernel_window->GetHeight(WS_CURRENT), kernel_window->GetHeight(WS_FULLSCREEN));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A"})) << "the mode-switched list runs after the switch";
    EXPECT_TRUE(g_keys.empty()) << "the return key-down is swallowed";

    // A held combination switches once.
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_RETURN, KMOD_LALT, true));
    EXPECT_FALSE(kernel_window->IsWindowed());

    // Only the key-down is swallowed, so this key-up reaches the recorder as a plain KEY_RETURN
    // up.
    WindowEnv::Inject(WindowEnv::Key(false, SDL_SCANCODE_RETURN, KMOD_LALT));
    ASSERT_EQ(g_keys.size(), 1u) << "its key-up is delivered";
    EXPECT_EQ(g_keys[0].type, KET_UP);
    EXPECT_EQ(g_keys[0].key, KEY_RETURN);

    // Right Alt toggles as well, returning to the windowed 1024 x 768 size and running the
    // mode-switched list a second time.
    WindowEnv::Inject(WindowEnv::Key(true, SDL_SCANCODE_RETURN, KMOD_RALT));
    EXPECT_TRUE(kernel_window->IsWindowed());
    EXPECT_EQ(kernel_window->GetWidth(WS_CURRENT), 1024);
    EXPECT_EQ(kernel_window->GetHeight(WS_CURRENT), 768);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "A"}));
    EXPECT_TRUE(log_->Contains("Application toggling to full screen mode...")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("Application toggling to windowed mode...")) << log_->Dump();

    // Switching to the mode already in force does nothing.
    kernel_window->SetWindowed(true);
    // The count stays at 2, so no mode-switched callback ran for this call.
    EXPECT_EQ(g_calls.size(), 2u);

    kernel_window_internal->OffCallback(WCB_MODE_SWITCHED, &CallA);
}

// This test uses no fixture, so its local CaptureLog sees both the opening and the closing of its
// own window.
TEST(WindowLifecycle, DestructionLogsAndCloses)
{
    // The suite above has closed its window; open and close one of our own.
    test::CaptureLog log;
    WindowEnv::OpenWindow();
    EXPECT_TRUE(kernel_window.is_available());
    // Whatever the X server says in the first moments, the window stays active.
    for (int i = 0; i < 10; ++i) {
        os_impl::PumpEvents();
        SDL_Delay(10);
    }
    EXPECT_TRUE(kernel_window->IsActive());
    // A copy of the interface taken before CloseWindow must report unavailable afterwards, so
    // holders of such copies can tell that the window is gone.
    const core::static_interface<IWindow> kept = kernel_window;
    WindowEnv::CloseWindow();
    EXPECT_FALSE(kept.is_available()) << "a handle taken before destruction reads unavailable";
    EXPECT_TRUE(log.Contains("Window system (SDL) destroying...")) << log.Dump();
}

} // namespace
} // namespace velmo
