// The loop's engine host forwards to the global service handles and skips a
// service that is not there.
#include "capture_log.h"
#include "core/handles.h"
#include "core/ustring.h"
#include "kernel/input.h"
#include "kernel/window.h"
#include "loop/impl/loop_host.h"
#include "systems/media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// One object backs both the public and the internal window handles. Callback set and off calls
// record their kind number in the shared journal, and the public active and parent fields let a
// test flip what the host sees.
class FakeWindow : public velmo::IWindow, public velmo::IWindowInternal {
public:
    explicit FakeWindow(Journal& journal) : journal_(journal) {}

    void* GetParentHandle() override { return parent; }
    void* GetHandle() override { return nullptr; }
    const velmo::core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return active; }
    bool IsWindowed() const override { return true; }
    void SetWindowed(bool) override {}
    int GetWidth(velmo::WindowState) override { return 1024; }
    int GetHeight(velmo::WindowState) override { return 768; }

    void ResetClientSize(velmo::WindowState, int, int) override {}
    void SetVSync(velmo::WindowState, bool) override {}
    bool IsVSync(velmo::WindowState) override { return false; }
    // The kind is written as its integer, so the journal entry reads e.g. "set 5".
    void SetCallback(int kind, velmo::WndCallback) override { journal_.push_back("set " + std::to_string(kind)); }
    void SetCallback(velmo::MouseCallback) override {}
    void SetCallback(velmo::KeyboardCallback) override {}
    void OffCallback(int kind, velmo::WndCallback) override { journal_.push_back("off " + std::to_string(kind)); }
    void OffCallback(velmo::MouseCallback) override {}
    void OffCallback(velmo::KeyboardCallback) override {}

    bool active = true;
    void* parent = nullptr;

private:
    Journal& journal_;
    velmo::core::ustring title_;
};

// Records each of its three calls, so the journal shows the order the host forwards them in.
class FakeInput : public velmo::IInputInternal {
public:
    explicit FakeInput(Journal& journal) : journal_(journal) {}
    void Reset() override { journal_.push_back("reset"); }
    void Update() override { journal_.push_back("update"); }
    void EndFrame() override { journal_.push_back("end frame"); }

private:
    Journal& journal_;
};

class FakeMedia : public velmo::IMediaInternal {
public:
    explicit FakeMedia(Journal& journal) : journal_(journal) {}
    void Update() override { journal_.push_back("media"); }

private:
    Journal& journal_;
};

bool never() { return false; }

TEST(EngineLoopHost, ForwardsToTheServices)
{
    Journal journal;
    FakeWindow window(journal);
    FakeInput input(journal);
    FakeMedia media(journal);
    // The two log.Error calls below are what GetLogCount(kind_error) is expected to count.
    velmo::test::CaptureLog log;
    // The handles wrap pointers to locals on this stack, so they are emptied at the end of the
    // test before those objects go away.
    velmo::kernel_window = velmo::core::static_interface<velmo::IWindow>(&window);
    velmo::kernel_window_internal = velmo::core::static_interface<velmo::IWindowInternal>(&window);
    velmo::kernel_input_internal = velmo::core::static_interface<velmo::IInputInternal>(&input);
    velmo::engine_media_internal = velmo::core::static_interface<velmo::IMediaInternal>(&media);

    auto host = velmo::engine_impl::MakeEngineLoopHost();
    EXPECT_TRUE(host->IsWindowActive());
    // The host was made before this change and still sees it, so it asks the window on every call
    // instead of caching the answer.
    window.active = false;
    EXPECT_FALSE(host->IsWindowActive());
    EXPECT_FALSE(host->HasParentWindow());
    int parent = 0;
    window.parent = &parent;
    // Any non-null parent handle counts as having a parent window.
    EXPECT_TRUE(host->HasParentWindow());

    host->SetWindowCallback(velmo::WCB_CLOSE, &never);
    host->OffWindowCallback(velmo::WCB_ACTIVATED, &never);
    host->InputReset();
    host->InputUpdate();
    host->UpdateMedia();
    host->InputEndFrame();
    // Entries follow the call order exactly. "set 5" and "off 0" are the integer kinds of
    // WCB_CLOSE and WCB_ACTIVATED.
    EXPECT_EQ(journal, (Journal{"set 5", "off 0", "reset", "update", "media", "end frame"}));

    log.Error("one");
    log.Error("two");
    EXPECT_EQ(host->GetLogCount(velmo::ILog::kind_error), 2u);

    // MissingServicesAreSkipped asserts these handles are empty, so they are reset here.
    velmo::kernel_window = {};
    velmo::kernel_window_internal = {};
    velmo::kernel_input_internal = {};
    velmo::engine_media_internal = {};
}

TEST(EngineLoopHost, MissingServicesAreSkipped)
{
    // These assertions depend on the earlier test having cleared its handles and on no graphics
    // being opened in this binary.
    ASSERT_FALSE(velmo::kernel_window.is_available());
    ASSERT_FALSE(velmo::kernel_graphics.is_available());
    auto host = velmo::engine_impl::MakeEngineLoopHost();
    EXPECT_TRUE(host->IsWindowActive()) << "without a window the loop runs";
    EXPECT_FALSE(host->HasParentWindow());
    host->SetWindowCallback(velmo::WCB_ACTIVATED, &never);
    host->SetRestoreCallback(&never);
    host->InputUpdate();
    host->Update3d();
    host->UpdateMedia();
    host->BeginScene();
    host->ClearScene();
    host->EndScene();
    // Starting from -1 shows that the host writes 0 into both outputs when there is no input
    // service.
    int x = -1, y = -1;
    host->GetMousePos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // None of the skipped calls may log an error.
    EXPECT_EQ(host->GetLogCount(velmo::ILog::kind_error), 0u);
}

TEST(EngineLoopHost, ClockAdvances)
{
    auto host = velmo::engine_impl::MakeEngineLoopHost();
    const std::uint64_t before = host->ClockMs();
    // This uses the real clock, so the checks use GE: a sleep may last longer than asked but not
    // shorter.
    host->IdleSleep(2);
    EXPECT_GE(host->ClockMs(), before + 2);
    // SleepUntil takes an absolute clock reading, here 5 ms after the first read, not a duration.
    host->SleepUntil(before + 5);
    EXPECT_GE(host->ClockMs(), before + 5);
}

} // namespace
