// Kernel start and shutdown: order, stages, the ini callback, the application
// name, and a failure at each step undoing exactly the steps before it.
#include "start_fixture.h"

#include "core/assert.h"
#include "core/handles.h"
#include "engine/engine.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/services.h"
#include "os/services/os_services.h"

#include <algorithm>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, declared here for posix_spawn so the child inherits the parent's
// variables.
extern char** environ;

namespace {

using velmo::kernel_impl::CreateKernel;
using velmo::kernel_impl::DestroyKernel;
using velmo::kernel_impl::GetKernelStage;

class KernelStart : public velmo::test::StartFixture {
protected:
    // Builds a fresh settings object on every call. A callback's edits to one start therefore
    // never carry into the next.
    velmo::kernel::ini Settings()
    {
        velmo::kernel::ini settings;
        UseGameSaveFolder(settings);
        return settings;
    }

    // Every service made destroyed once, in its order.
    void ExpectReverseTeardown(const std::string& context)
    {
        EXPECT_EQ(destroyed_, ExpectedTeardown()) << context << "\ncreated:\n"
                                        << Joined(created_) << "destroyed:\n"
                                        << Joined(destroyed_);
    }
    // Checks all nine kernel and OS handles, plus the assert handler slot. Shutdown must leave no
    // kernel handler installed, not only empty handles.
    void ExpectAllHandlesEmpty(const std::string& context)
    {
        EXPECT_FALSE(velmo::os_io.is_available()) << context;
        EXPECT_FALSE(velmo::os_sys.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_store.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_log.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_file_system.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_window.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_graphics.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_audio.is_available()) << context;
        EXPECT_FALSE(velmo::kernel_input.is_available()) << context;
        EXPECT_EQ(velmo::core::assert_handler_slot(true, nullptr), nullptr) << context << ": handler left behind";
    }
};

TEST_F(KernelStart, StartsInOrderAndLeavesTheLogComplete)
{
    CreateKernel(Settings(), nullptr);
    // 8 is the stage of a complete kernel start.
    EXPECT_EQ(GetKernelStage(), 8);
    EXPECT_TRUE(velmo::os_io.is_available());
    EXPECT_TRUE(velmo::kernel_store.is_available());
    EXPECT_TRUE(velmo::kernel_log.is_available());
    // A running kernel installs ReportCrash as the assert handler. ExpectAllHandlesEmpty then
    // requires it to be gone after shutdown.
    EXPECT_EQ(velmo::core::assert_handler_slot(true, nullptr), &velmo::kernel_impl::ReportCrash);
    EXPECT_EQ(std::string(velmo::kernel_store->GetFolder()), SaveFolder());
    DestroyKernel();
    // The stage counter records how far the start got. Shutdown does not reset it.
    EXPECT_EQ(GetKernelStage(), 8) << "shutdown leaves the counter";
    ExpectAllHandlesEmpty("after shutdown");
    ExpectReverseTeardown("normal run");

    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 7u) << Joined(texts);
    // The first four rows must match exactly. This fixes the order of the start's opening rows.
    const std::vector<std::string> head(texts.begin(), texts.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string> {"Log on.", "Creating engine kernel...", "use open resources",
                                               "Save folder: " + SaveFolder()}))
        << Joined(texts);
    const std::vector<std::string> tail(texts.end() - 2, texts.end());
    EXPECT_EQ(tail, (std::vector<std::string> {"All seems ok. Bye.", "Log off."})) << Joined(texts);
    // The kernel's destruction row must come after the opening four rows, and is searched for from
    // index 4 onward.
    EXPECT_NE(std::find(texts.begin() + 4, texts.end(), "Destroying engine kernel..."), texts.end()) << Joined(texts);
    const std::string page = LogPage();
    EXPECT_EQ(page.substr(page.size() - 16), "</Body>\n</Html>\n");
    // The save-folder row is written through Write, and such rows carry the blue colour in the
    // page.
    EXPECT_NE(page.find("Color = BLUE Face = Verdana>Save folder: "), std::string::npos) << "Write rows are blue";
}

TEST_F(KernelStart, ApplicationNameIsIdAndVersion)
{
    struct Case {
        const char* id;
        const char* version;
        const char* expected;
    };
    // An empty version gives the id alone. A version adds " v." and the version. Empty id and
    // version give an empty name.
    const Case cases[] = {{"Marvanta2", "", "Marvanta2"}, {"Marvanta2", "1.0", "Marvanta2 v.1.0"}, {"", "", ""}};
    for (const Case& c : cases) {
        velmo::kernel::ini settings = Settings();
        settings.id = c.id;
        settings.version = c.version;
        CreateKernel(settings, nullptr);
        EXPECT_EQ(velmo::kernel_impl::GetApplicationName(), c.expected) << "id " << c.id << ", version " << c.version;
        DestroyKernel();
    }
}

TEST_F(KernelStart, IniCallbackRunsOnceBeforeTheStore)
{
    // A file only the locale folder holds shows whether it became the base
    // folder.  Relative names start in the program's folder.
    const std::string locale = "velmo-test-locale-" + std::to_string(::getpid());
    // /proc/self/exe resolves to the running program, so its parent is the folder where relative
    // names start.
    const std::filesystem::path locale_path = std::filesystem::canonical("/proc/self/exe").parent_path() / locale;
    std::filesystem::create_directories(locale_path);
    std::fclose(std::fopen((locale_path / "only_in_locale.txt").c_str(), "w"));
    // The destructor removes the folder even when an ASSERT returns from the test early.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup {locale_path};

    int calls = 0;
    CreateKernel(Settings(), [&](velmo::kernel::ini& settings) {
        ++calls;
        // The callback runs at stage 2, after the file system is made and before the store. That
        // is why its folder_in_work can still decide the store's folder.
        EXPECT_EQ(GetKernelStage(), 2) << "after the file system, before the store";
        EXPECT_TRUE(velmo::kernel_file_system.is_available());
        EXPECT_FALSE(velmo::kernel_store.is_available());
        settings.folder_in_work = "Other/Place";
        settings.version = "2.0";
        settings.locale_folder = locale;
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::string(velmo::kernel_store->GetFolder()), temp_.Path() + "/Other/Place/");
    EXPECT_EQ(velmo::kernel_impl::GetApplicationName(), "Marvanta2 v.2.0");
    // The file exists only in the locale folder. Finding it by a relative name shows the
    // callback's locale_folder became the base folder.
    EXPECT_TRUE(velmo::kernel_file_system->IsFileExist("only_in_locale.txt")) << "the locale folder is the base folder";
    DestroyKernel();

    // A callback that read nothing leaves the name and the base folder alone.
    CreateKernel(Settings(), [&](velmo::kernel::ini& settings) {
        settings.version = "3.0";
        settings.locale_folder = locale;
        return false;
    });
    EXPECT_EQ(velmo::kernel_impl::GetApplicationName(), "Marvanta2");
    EXPECT_FALSE(velmo::kernel_file_system->IsFileExist("only_in_locale.txt"));
    DestroyKernel();
}

// A refusal from the callback waits for the log, so the caller can say why
// there; anything else the callback throws stops the start at once.
TEST_F(KernelStart, ARefusalFromTheIniCallbackEndsTheStartOnceTheLogExists)
{
    struct Stop {};
    // Any other exception leaves CreateKernel unchanged at stage 2. No store or log file exists at
    // that point.
    EXPECT_THROW(CreateKernel(Settings(), [](velmo::kernel::ini&) -> bool { throw Stop(); }), Stop);
    EXPECT_EQ(GetKernelStage(), 2);
    EXPECT_FALSE(velmo::kernel_store.is_available());
    DestroyKernel();
    EXPECT_FALSE(std::filesystem::exists(SaveFolder() + "log.html")) << "stopped before the log";

    created_.clear();
    destroyed_.clear();
    try {
        // A start_refusal is held until the log is made and then rethrown. The catch block can
        // therefore log the reason itself.
        CreateKernel(Settings(),
                     [](velmo::kernel::ini&) -> bool { throw velmo::start_refusal("no content to show"); });
        ADD_FAILURE() << "the refusal is thrown on";
    } catch (const velmo::start_refusal& refusal) {
        EXPECT_STREQ(refusal.what(), "no content to show");
        ASSERT_TRUE(velmo::kernel_log.is_available());
        velmo::kernel_log->Critical("%s", refusal.what());
    }
    // The refusal stops the start after the log. The window and later services are never created.
    EXPECT_EQ(created_, (std::vector<std::string>{"os", "file_system", "store", "log"})) << "no window";
    DestroyKernel();
    ExpectReverseTeardown("refused start");
    const std::vector<std::string> texts = LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "no content to show"), texts.end()) << Joined(texts);
}

TEST_F(KernelStart, AFailureAtEachStepUndoesExactlyTheStepsBefore)
{
    struct Case {
        const char* step;
        int stage; // the stage the start reached
    };
    // Failures at log and at window both leave stage 4. The stage alone cannot tell them apart;
    // whether "log" is in created_ can.
    const Case cases[] = {
        {"os", 0}, {"file_system", 1}, {"ini", 2}, {"store", 3}, {"log", 4},
        {"window", 4}, {"graphics", 5}, {"audio", 6}, {"input", 7},
    };
    const std::vector<std::string> order = {"os", "file_system", "ini", "store", "log",
                                            "window", "graphics", "audio", "input"};
    for (const Case& c : cases) {
        creating_.clear();
        created_.clear();
        destroyed_.clear();
        fail_at_ = c.step;
        std::filesystem::remove_all(SaveFolder());
        EXPECT_THROW(CreateKernel(Settings(), nullptr), InjectedFailure) << c.step;
        EXPECT_EQ(GetKernelStage(), c.stage) << "failure at " << c.step;
        // The fixture records a step as being created before it fails, so the last attempted step
        // is the failing one.
        EXPECT_EQ(creating_.back(), c.step);
        // Nothing at or after the failing step was made.
        const auto failing = std::find(order.begin(), order.end(), c.step);
        for (const std::string& made : created_)
            EXPECT_LT(std::find(order.begin(), order.end(), made), failing) << made << " made despite failure at " << c.step;

        DestroyKernel();
        ExpectReverseTeardown(std::string("failure at ") + c.step);
        ExpectAllHandlesEmpty(std::string("failure at ") + c.step);
        // A second shutdown must find nothing left to destroy. destroyed_ must not grow.
        const std::size_t after_first = destroyed_.size();
        DestroyKernel();
        EXPECT_EQ(destroyed_.size(), after_first) << "a second shutdown destroys nothing, failure at " << c.step;

        const bool log_made = std::find(created_.begin(), created_.end(), "log") != created_.end();
        // The log exists only when the start passed stage 4 without failing at the log step
        // itself.
        EXPECT_EQ(log_made, c.stage >= 4 && std::string(c.step) != "log") << c.step;
        if (log_made) {
            const std::vector<std::string> texts = LogTexts();
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[texts.size() - 2], "All seems ok. Bye.") << "failure at " << c.step;
        } else {
            EXPECT_FALSE(std::filesystem::exists(SaveFolder() + "log.html")) << "failure at " << c.step;
        }
    }
}

TEST_F(KernelStart, SilentLogWritesNoFile)
{
    velmo::kernel::ini settings = Settings();
    // With use_log false the log handle still exists. Writes to it, such as Error below, leave no
    // rows and no file, yet the save folder is still created.
    settings.use_log = false;
    CreateKernel(settings, nullptr);
    ASSERT_TRUE(velmo::kernel_log.is_available());
    velmo::kernel_log->Error("nowhere");
    EXPECT_EQ(velmo::kernel_log->GetCount(7), 0u);
    DestroyKernel();
    EXPECT_TRUE(std::filesystem::is_directory(SaveFolder()));
    EXPECT_FALSE(std::filesystem::exists(SaveFolder() + "log.html"));
}

TEST_F(KernelStart, AlertsToLogKeepsAlertsOffTheScreen)
{
    velmo::kernel::ini settings = Settings();
    settings.alerts_to_log = true;
    CreateKernel(settings, nullptr);
    // An assertion of the brk kind with a false condition produces two rows. One is the error row;
    // the other is an alert row whose text ends with the log file's path.
    velmo::core::report_assert(velmo::core::assert_kind::brk, false, "unit.cpp", 5, "stop here");
    DestroyKernel();
    EXPECT_TRUE(alerts_.Shown().empty()) << "the alert went to the log instead";
    const std::vector<std::string> texts = LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Error: stop here"), texts.end()) << Joined(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Alert \"Error\": stop here\n\nLog file: " + SaveFolder() + "log.html"),
              texts.end())
        << Joined(texts);

    // The hook that was there before the kernel is back.
    velmo::os_impl::CreateOsServices();
    velmo::os_sys->ShowAlert(0, "after", "caption");
    velmo::os_impl::DestroyOsServices();
    ASSERT_EQ(alerts_.Shown().size(), 1u);
    EXPECT_EQ(alerts_.Shown()[0].text, "after");
}

// A process that starts the kernel or the engine and leaves through exit()
// without a shutdown: the services still alive go at exit, newest first, so
// the log outlives every service that logs its end and the OS services
// outlive the log.  The log ends as after a shutdown, with "Log off." and the
// page's footer; in a sanitizer build a use of a freed service fails the
// child (its exit status).
TEST_F(KernelStart, ExitWithoutShutdownTearsDownNewestFirst)
{
    for (const char* what : {"kernel", "engine"}) {
        std::filesystem::remove_all(SaveFolder());
        // The child gets the program path as argv[0] and "kernel" or "engine" as the mode to
        // start.
        char* const argv[] = {const_cast<char*>(VELMO_START_AND_EXIT), const_cast<char*>(what), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, VELMO_START_AND_EXIT, nullptr, nullptr, argv, environ), 0) << what;
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << what;
        // WTERMSIG is meaningful only when the child did not exit normally. The message uses it in
        // exactly that case.
        EXPECT_TRUE(WIFEXITED(status)) << what << ": the child died of signal " << WTERMSIG(status);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << what;
        }

        const std::vector<std::string> texts = LogTexts();
        ASSERT_FALSE(texts.empty()) << what;
        EXPECT_EQ(texts.back(), "Log off.") << what << "\n" << Joined(texts);
        const std::string page = LogPage();
        // The size guard keeps the 16-byte footer check from reading before the start of a short
        // page.
        ASSERT_GE(page.size(), 16u) << what;
        EXPECT_EQ(page.substr(page.size() - 16), "</Body>\n</Html>\n") << what;
        // Every service that logged its creation logged its end, in reverse.
        ExpectMirroredServiceLines(texts);
        // The input service's rows must be present, so the exit path reached a service created
        // late in the start.
        EXPECT_LT(Find(texts, "Input system"), texts.size()) << what << ": input logs its end\n" << Joined(texts);
    }
}

} // namespace
