// The run loop in a real window on the X server: a window uncovered while
// the game is in the background shows the game's frame again, not what lay
// over it (without a compositor the server keeps no copy of a covered
// window), and the game's clock stays stopped meanwhile.
#include "../../kernel/graphics/quads.h"
#include "../../kernel/window/window_test_env.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/window.h"
#include "loop/impl/loop_host.h"
#include "loop/impl/loop_system_impl.h"
#include "systems/runnable.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {
namespace {

using engine_impl::ILoopHost;

// The test never compares a read pixel with this value; it only checks that the centre pixel
// differs from kOtherPixel before the cover and reads the same again after the uncover.
constexpr std::uint32_t kFrameColor = 0xFF30B050u; // the game's frame: green
// This is kept within 24 bits so that it can be compared directly with ShownPixel's result, which
// is masked to 0xRRGGBB.
constexpr unsigned long kOtherPixel = 0xFF00FFu;   // another window's pixels: magenta

// Holds the X connection and window id that SDL uses for the game window. Every Xlib call in this
// file goes through this pair.
struct XWindow {
    Display* display = nullptr;
    ::Window window = 0;
};

std::optional<XWindow> GameXWindow()
{
    // SDL_GetWindowWMInfo reads info.version, so SDL_VERSION has to fill it in before the call.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto* window = static_cast<SDL_Window*>(kernel_window->GetHandle());
    // Returns nothing when there is no window, when the query fails, or when the window is not on
    // X11. The test then skips.
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return XWindow{info.info.x11.display, info.info.x11.window};
}

// The pixel the X server shows at (x, y) of the window, 0xRRGGBB.
unsigned long ShownPixel(const XWindow& w, int x, int y)
{
    // The sync flushes the pending requests and waits for the server, so the read sees every
    // drawing request sent before it.
    XSync(w.display, False);
    XImage* image = XGetImage(w.display, w.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xFFFFFFFFul;
    // The mask keeps only the 0xRRGGBB bits and drops anything above them.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
}

// Another window's drawing over the game's, as the server leaves it when
// that window goes.
void Cover(const XWindow& w)
{
    // The rectangle covers 1024x768, the same area that FrameRunnable's quad paints, so the centre
    // pixel is overwritten.
    GC gc = XCreateGC(w.display, w.window, 0, nullptr);
    XSetForeground(w.display, gc, kOtherPixel);
    XFillRectangle(w.display, w.window, gc, 0, 0, 1024, 768);
    XFreeGC(w.display, gc);
    // Without the sync, the next ShownPixel could race with the fill that has not been sent yet.
    XSync(w.display, False);
}

// The server tells the game to show the uncovered part again.
void Uncover(const XWindow& w)
{
    // In X11, a width and height of 0 mean the area runs to the window's edges. True asks the
    // server to send Expose events for it, as if another window had gone.
    XClearArea(w.display, w.window, 0, 0, 0, 0, True);
    XSync(w.display, False);
}

// The whole window in one colour, updated by a counter.
class FrameRunnable : public IRunnable {
public:
    int updates = 0;
    int renders = 0;
    // Update returns this value, and the test leaves it always true. Only the host's quit request
    // ends the run.
    std::function<bool()> go_on = [] { return true; };

    void ProcessInput(float) override {}
    bool Update(float) override
    {
        ++updates;
        return go_on();
    }
    void Render() override
    {
        ++renders;
        kernel_graphics->RenderQuad(test::MakeQuad(0, 0, 1024, 768, kFrameColor));
    }
    void PreRun() override {}
    void PostRun() override {}
    bool Awake() override { return true; }
    bool Hibernate() override { return true; }
    bool Terminate() override { return true; }
    bool Restore() override { return true; }
};

// The engine's own host, with a script run after each event pump.
class ScriptedHost : public ILoopHost {
public:
    explicit ScriptedHost(std::function<void(int)> script)
        : real_(engine_impl::MakeEngineLoopHost()), script_(std::move(script))
    {
    }

    std::uint64_t ClockMs() override { return real_->ClockMs(); }
    void PumpEvents() override
    {
        real_->PumpEvents();
        // The script runs after the real pump and gets a count that starts at 1.
        script_(++pumps_);
    }
    // After 5000 pumps the run ends even if the script never calls Quit, so a stalled test still
    // finishes.
    bool IsQuitRequested() override { return quit_ || pumps_ > 5000; }
    void IdleSleep(unsigned ms) override { real_->IdleSleep(ms); }
    void SleepUntil(std::uint64_t clock_ms) override { real_->SleepUntil(clock_ms); }
    bool IsWindowActive() override { return real_->IsWindowActive(); }
    bool HasParentWindow() override { return real_->HasParentWindow(); }
    void SetWindowCallback(int kind, Callback callback) override { real_->SetWindowCallback(kind, callback); }
    void OffWindowCallback(int kind, Callback callback) override { real_->OffWindowCallback(kind, callback); }
    void SetRestoreCallback(Callback callback) override { real_->SetRestoreCallback(callback); }
    void OffRestoreCallback(Callback callback) override { real_->OffRestoreCallback(callback); }
    void InputReset() override {}
    void InputUpdate() override {}
    void Update3d() override {}
    void UpdateMedia() override {}
    void UpdateCursor(float) override {}
    void BeginScene() override { real_->BeginScene(); }
    void ClearScene() override { real_->ClearScene(); }
    void RenderCursor() override {}
    void EndScene() override { real_->EndScene(); }
    void InputEndFrame() override {}
    void GetMousePos(int& x, int& y) override { x = y = 0; }
    std::uint64_t GetLogCount(int) override { return 0; }

    void Quit() { quit_ = true; }

private:
    // Owns the host made by MakeEngineLoopHost, which does the real work behind the forwarded
    // calls.
    std::unique_ptr<ILoopHost> real_;
    std::function<void(int)> script_;
    int pumps_ = 0;
    bool quit_ = false;
};

using ExposeTest = test::GraphicsSuite<>;

TEST_F(ExposeTest, AWindowUncoveredWhileInactiveShowsItsFrameAgainWithTheClockStopped)
{
    const std::optional<XWindow> x = GameXWindow();
    if (!x)
        GTEST_SKIP() << "not an X11 window";
    FrameRunnable runnable;
    // This pointer is filled before Run so the script can call Quit. Ownership of the host moves
    // into the loop system.
    ScriptedHost* host = nullptr;
    struct Seen {
        unsigned long frame = 0, covered = 0, uncovered = 0;
        int updates_inactive = -1, updates_after = -1;
        std::uint64_t clock_inactive = 0, clock_after = 0;
    } seen;
    // Set before Run starts; the script reads it only from inside Run.
    engine_impl::CLoopSystem* loop = nullptr;
    // The first 20 pumps run normally, which gives updates_inactive a positive value (checked at
    // the end).
    const int inactive_at = 20;
    auto script = [&](int pump) {
        if (pump == inactive_at) {
            test::WindowEnv::Inject(test::WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        } else if (pump == inactive_at + 2) {
            seen.updates_inactive = runnable.updates;
            seen.clock_inactive = loop->GetTimeMs();
            seen.frame = ShownPixel(*x, 512, 384);
            Cover(*x);
            seen.covered = ShownPixel(*x, 512, 384);
            Uncover(*x);
        } else if (pump == inactive_at + 30) {
            seen.uncovered = ShownPixel(*x, 512, 384);
            seen.updates_after = runnable.updates;
            seen.clock_after = loop->GetTimeMs();
            // Focus comes back and quit is requested in the same pump, so IsQuitRequested ends the
            // run on its next check.
            test::WindowEnv::Inject(test::WindowEnv::WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
            host->Quit();
        }
    };
    auto owned_host = std::make_unique<ScriptedHost>(script);
    host = owned_host.get();
    engine_impl::ILoopProvider::Ini ini;
    ini.target_fps = -1.0f;
    engine_impl::CLoopSystem loop_system(ini, std::move(owned_host));
    loop = &loop_system;
    loop_system.Run(&runnable);

    // These two asserts make the check below meaningful. The frame differs from magenta and the
    // cover really replaced it, so equality afterwards means the game drew its frame again.
    ASSERT_NE(seen.frame, kOtherPixel);
    ASSERT_EQ(seen.covered, kOtherPixel) << "the other window's pixels were drawn over the game's";
    EXPECT_EQ(seen.uncovered, seen.frame) << std::hex << "shown: 0x" << seen.uncovered << ", the frame: 0x"
                                          << seen.frame;
    EXPECT_EQ(seen.updates_after, seen.updates_inactive) << "nothing is updated in the background";
    EXPECT_EQ(seen.clock_after, seen.clock_inactive) << "the game's clock stays stopped";
    EXPECT_GT(seen.updates_inactive, 0);
}

} // namespace
} // namespace velmo
