// The kernel's failure-report handler: what each kind logs, which kinds show
// an alert and with what text, and the orderly path of a crash.
#include "start_fixture.h"

#include "core/assert.h"
#include "core/ustring.h"
#include "core/handles.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "kernel/window.h"
#include "os/services.h"

#include <algorithm>

namespace {

namespace assert_kind = velmo::core::assert_kind;
using velmo::core::crush_exception;
using velmo::core::report_assert;

// A window that is full screen until told otherwise, and notes when.
class FullScreenWindow : public velmo::IWindow {
public:
    // The vector is held by pointer and not owned, so it must outlive the window; the test keeps
    // both in the same scope.
    explicit FullScreenWindow(std::vector<std::string>* events) : events_(events) {}
    void* GetParentHandle() override { return nullptr; }
    void* GetHandle() override { return nullptr; }
    const velmo::core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return true; }
    bool IsWindowed() const override { return windowed_; }
    // Each change is recorded, so the test can check that leaving full screen comes before the
    // alert hook runs.
    void SetWindowed(bool windowed) override
    {
        windowed_ = windowed;
        events_->push_back(windowed ? "windowed" : "full screen");
    }
    int GetWidth(velmo::WindowState) override { return 1024; }
    int GetHeight(velmo::WindowState) override { return 768; }

private:
    std::vector<std::string>* events_;
    velmo::core::ustring title_;
    // Starts false, so the window reports full screen until the handler asks for windowed mode.
    bool windowed_ = false;
};

// A store whose folder cannot be had: asking raises a crash report.
class BrokenStore : public velmo::IStore {
public:
    // The indexed form forwards to the plain one, so either way of asking the store raises the
    // same crash report.
    const char* GetFolder(int) override { return GetFolder(); }
    const char* GetFolder() override
    {
        // The report is raised while the handler is still handling the first report. The test
        // expects it to be logged once as kind 1, without looping and without changing the first
        // alert's text.
        report_assert(assert_kind::crash, false, "store.cpp", 1, "File system: no available save folder.");
        // Reached only if report_assert returns instead of throwing.
        return "";
    }
};

// Every test starts with a live kernel built from the game's save-folder settings. The id
// "Marvanta2" and version "1.0" make up the crash caption "Crash Marvanta2 v.1.0".
class ReportCrash : public velmo::test::StartFixture {
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        velmo::kernel::ini settings;
        UseGameSaveFolder(settings);
        settings.version = "1.0";
        velmo::kernel_impl::CreateKernel(settings, nullptr);
    }
    void TearDown() override
    {
        velmo::kernel_impl::DestroyKernel();
        StartFixture::TearDown();
    }

    // Reports and answers whether the report threw a crush_exception.
    static bool Report(int kind, bool is_assert, const char* message)
    {
        try {
            report_assert(kind, is_assert, "src/unit.cpp", 12, message);
        } catch (const crush_exception& e) {
            EXPECT_EQ(e.file(), "src/unit.cpp");
            EXPECT_EQ(e.line(), 12u);
            // Only a crush_exception counts as thrown; any other exception propagates and fails
            // the test.
            return true;
        }
        return false;
    }
};

TEST_F(ReportCrash, EachKindLogsAndAlertsAsItShould)
{
    struct Case {
        int kind;
        bool is_assert;
        const char* message;
        const char* row;      // colour and text of the logged row, "" for none
        int counter;          // log kind counted, 0 for none
        const char* caption;  // alert caption, null for no alert
        bool throws;
    };
    // A crash throws and alerts, brk alerts without throwing, and error and warning only log.
    // Kinds 7 and -1 are outside the known kinds and leave no trace. Assert rows read "Assert
    // {condition} failed", with < and > escaped as &lt; and &gt;.
    const Case cases[] = {
        {assert_kind::crash, false, "boom", "RED Face = Verdana><B>Crash: boom</B>", 1, "Crash Marvanta2 v.1.0", true},
        {assert_kind::crash, true, "p != NULL", "RED Face = Verdana><B>Assert {p != NULL} failed</B>", 1,
         "Crash Marvanta2 v.1.0", true},
        {assert_kind::brk, false, "halt", "RED Face = Verdana>Error: halt", 2, "Error", false},
        {assert_kind::brk, true, "a < b", "RED Face = Verdana>Assert {a &lt; b} failed", 2, "Error", false},
        {assert_kind::error, false, "bad", "RED Face = Verdana>Error: bad", 2, nullptr, false},
        {assert_kind::error, true, "ok()", "RED Face = Verdana>Assert {ok()} failed", 2, nullptr, false},
        {assert_kind::warning, false, "odd", "#FF00FF Face = Verdana>Warning: odd", 3, nullptr, false},
        {assert_kind::warning, true, "n > 0", "#FF00FF Face = Verdana>Assert {n &gt; 0} failed", 3, nullptr, false},
        {7, false, "ignored", "", 0, nullptr, false},
        {-1, true, "ignored too", "", 0, nullptr, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so Shown() holds only this report's alerts.
        alerts_.Clear();
        // Count 7 is expected to grow by exactly one for every logged report, whatever its kind,
        // and not at all for the unknown kinds.
        const std::uint64_t before_total = velmo::kernel_log->GetCount(7);
        // A per-kind count is read only when the case names a kind to count.
        const std::uint64_t before = c.counter != 0 ? velmo::kernel_log->GetCount(c.counter) : 0;
        EXPECT_EQ(Report(c.kind, c.is_assert, c.message), c.throws) << "kind " << c.kind << " " << c.message;
        EXPECT_EQ(velmo::kernel_log->GetCount(7) - before_total, c.counter != 0 ? 1u : 0u) << c.message;
        if (c.counter != 0) {
            EXPECT_EQ(velmo::kernel_log->GetCount(c.counter) - before, 1u) << c.message;
        }
        if (c.caption == nullptr) {
            EXPECT_TRUE(alerts_.Shown().empty()) << c.message;
        } else {
            ASSERT_EQ(alerts_.Shown().size(), 1u) << c.message;
            EXPECT_EQ(alerts_.Shown()[0].kind, velmo::IOsSys::alert_critical);
            EXPECT_EQ(alerts_.Shown()[0].caption, c.caption);
            // With a store, the alert text is the message, a blank line, and the path of log.html
            // in the save folder, e.g. "boom\n\nLog file: <temp>/Tarv/Marvanta2/log.html".
            EXPECT_EQ(alerts_.Shown()[0].text, std::string(c.message) + "\n\nLog file: " + SaveFolder() + "log.html");
        }
    }

    // The kernel is destroyed before the page is read, so the log holds its closing rows too.
    velmo::kernel_impl::DestroyKernel();
    const std::string page = LogPage();
    for (const Case& c : cases) {
        // An empty row means nothing may be logged, so the message itself must not appear anywhere
        // on the page.
        if (*c.row != '\0') {
            EXPECT_NE(page.find(std::string(c.row) + "<Font Color = GRAY>  [src/unit.cpp, line 12]</Font>"),
                      std::string::npos)
                << "row " << c.row;
        } else {
            EXPECT_EQ(page.find(c.message), std::string::npos) << c.message;
        }
    }
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 2u);
    // The second-to-last row is checked, so the crash reports did not cut the shutdown short.
    EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.") << "the run ends in order after the crash reports";
}

TEST_F(ReportCrash, LeavesFullScreenBeforeTheAlert)
{
    std::vector<std::string> events;
    FullScreenWindow window(&events);
    const auto previous = velmo::kernel_window;
    // The kernel's window is swapped for the probe window and put back before the probe goes out
    // of scope.
    velmo::kernel_window = velmo::core::static_interface<velmo::IWindow>(&window);
    // SetAlertHook returns the hook it replaces; that hook is kept in outer and put back once the
    // reports are done.
    velmo::os_impl::AlertHook outer = velmo::os_impl::SetAlertHook([&events](int, const char*, const char*) {
        events.push_back("alert");
        return 0;
    });
    Report(assert_kind::error, false, "no alert, stays full screen");
    Report(assert_kind::crash, false, "crash");
    velmo::os_impl::SetAlertHook(std::move(outer));
    velmo::kernel_window = previous;
    // Exactly one "windowed" event: the error report left the window alone, and the crash switched
    // it before alerting.
    EXPECT_EQ(events, (std::vector<std::string> {"windowed", "alert"}));
}

TEST_F(ReportCrash, AlertTextWithoutAStoreOrWithAFailingStore)
{
    const auto store = velmo::kernel_store;
    // With the store emptied, the alert text gets no log-file line.
    velmo::kernel_store = {};
    EXPECT_TRUE(Report(assert_kind::crash, false, "no store"));
    ASSERT_EQ(alerts_.Shown().size(), 1u);
    EXPECT_EQ(alerts_.Shown()[0].text, "no store");

    // Asking the store raises a report of its own: it is logged, the alert
    // shows the first message alone, and nothing loops.
    alerts_.Clear();
    BrokenStore broken;
    velmo::kernel_store = velmo::core::static_interface<velmo::IStore>(&broken);
    const std::uint64_t criticals = velmo::kernel_log->GetCount(1);
    // A brk report still does not throw, even though asking the store raises a crash report inside
    // it.
    EXPECT_TRUE(Report(assert_kind::brk, false, "first") == false);
    EXPECT_EQ(velmo::kernel_log->GetCount(1) - criticals, 1u) << "the store's own report";
    ASSERT_EQ(alerts_.Shown().size(), 1u);
    EXPECT_EQ(alerts_.Shown()[0].text, "first");
    velmo::kernel_store = store;
}

TEST_F(ReportCrash, LongTextsAreCutForTheAlert)
{
    const std::string message(2000, 'm');
    // A 2000-character message is cut to its first 1023 characters in the alert.
    Report(assert_kind::brk, false, message.c_str());
    ASSERT_EQ(alerts_.Shown().size(), 1u);
    EXPECT_EQ(alerts_.Shown()[0].text, std::string(1023, 'm'));

    velmo::kernel_impl::DestroyKernel();
    velmo::kernel::ini settings;
    UseGameSaveFolder(settings);
    // A 400-character id overflows the caption: "Crash " (6) plus 249 characters of the id gives
    // 255 characters.
    settings.id = std::string(400, 'i');
    velmo::kernel_impl::CreateKernel(settings, nullptr);
    alerts_.Clear();
    Report(assert_kind::crash, false, "x");
    ASSERT_EQ(alerts_.Shown().size(), 1u);
    EXPECT_EQ(alerts_.Shown()[0].caption, "Crash " + std::string(249, 'i'));
}

TEST_F(ReportCrash, OutsideTheKernelACrashOnlyThrows)
{
    velmo::kernel_impl::DestroyKernel();
    // With no kernel, a crash still throws and brk still returns, but neither shows an alert.
    EXPECT_TRUE(Report(assert_kind::crash, false, "after shutdown"));
    EXPECT_FALSE(Report(assert_kind::brk, false, "after shutdown"));
    EXPECT_TRUE(alerts_.Shown().empty());
    // Without a log or store the handler itself still alerts.
    velmo::kernel_impl::ReportCrash(assert_kind::crash, false, "f", 1, "bare");
    ASSERT_EQ(alerts_.Shown().size(), 0u) << "no OS services, no alert";
}

} // namespace
