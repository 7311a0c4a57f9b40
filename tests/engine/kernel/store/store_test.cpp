// The save folder: location rules, creation level by level, the first answer
// being final, and the crash reports.
#include "kernel/store/impl/store_impl.h"

#include "core/assert.h"
#include "core/handles.h"
#include "os/services/os_services.h"
#include "temp_folder.h"
#include "without_file_override.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velmo::kernel_impl::CStore;
using velmo::kernel_impl::IStoreManager;

// One report as the recording handler saw it; the file and line are dropped.
struct Report {
    int kind;
    bool is_assert;
    std::string message;
};
// record_report keeps no state of its own, so reports collect in this global. SetUp and CrashOf
// clear it.
std::vector<Report> g_reports;

void record_report(int kind, bool is_assert, const char*, unsigned, const char* message)
{
    g_reports.push_back({kind, is_assert, message});
}

class Store : public ::testing::Test {
protected:
    // OS services come first, since the store resolves its folders through them. The recorder is
    // installed last, on an empty list.
    void SetUp() override
    {
        velmo::os_impl::CreateOsServices();
        g_reports.clear();
        velmo::core::set_assert_handler(record_report);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the handler is removed, then the store, then the OS
        // services.
        velmo::core::set_assert_handler(nullptr);
        CStore::Reset(nullptr);
        velmo::os_impl::DestroyOsServices();
    }

    velmo::IStore& Make(int folder_in, const char* in_exec, const char* in_work)
    {
        IStoreManager::Ini ini;
        ini.folder_in = folder_in;
        ini.folder_in_exec = in_exec;
        ini.folder_in_work = in_work;
        // Dropping the earlier store first means each Make starts with no folder resolved, so no
        // earlier first answer carries over.
        CStore::Reset(nullptr);
        return *velmo::kernel_impl::CreateStoreManager(ini)->GetStore();
    }

    // The crash report a call raised: its message, or "(none)".
    template <class Call>
    std::string CrashOf(Call call)
    {
        // Exactly one report is expected, with the same message the exception carries. A call that
        // does not throw gives "(none)".
        g_reports.clear();
        try {
            call();
        } catch (const velmo::core::crush_exception& e) {
            EXPECT_EQ(g_reports.size(), 1u);
            EXPECT_EQ(g_reports.at(0).message, e.what());
            return e.what();
        }
        return "(none)";
    }

    velmo::test::TempFolder temp_;
    // The work location resolves under XDG_DATA_HOME, so pointing it at temp_ keeps every created
    // folder inside the temporary folder.
    velmo::test::ScopedEnv xdg_ {"XDG_DATA_HOME", temp_.Path().c_str()};
};

TEST_F(Store, LocationRulesPickTheBase)
{
    const std::string exec = velmo::os_io->GetExecFolder();
    struct Case {
        int location;
        const char* in_exec;
        const char* in_work;
        std::string expected;
    };
    // The backslash in "A\\B" is taken as a separator, giving temp_/A/B/. A trailing slash is not
    // doubled, and an empty name gives the base folder with one "/".
    const Case cases[] = {
        {velmo::IStore::location_work, "Save", "A\\B", temp_ / "A/B/"},
        {velmo::IStore::location_work, "Save", "Ends/With/", temp_ / "Ends/With/"},
        {velmo::IStore::location_work, "Save", "", temp_.Path() + "/"},
        // The executable's folder is never removable here.
        {velmo::IStore::location_portable, "Save", "Tarv/Marvanta2", temp_ / "Tarv/Marvanta2/"},
        // The test program's folder is writable; an empty name is the folder itself.
        {velmo::IStore::location_auto, "", "Unused", exec},
        {velmo::IStore::location_exec, "", "Unused", exec},
    };
    for (const Case& c : cases) {
        velmo::IStore& store = Make(c.location, c.in_exec, c.in_work);
        EXPECT_EQ(std::string(store.GetFolder()), c.expected) << "location " << c.location << ", work " << c.in_work;
        // Resolving also creates the folder on disk.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
    }
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(Store, TheFirstAnswerIsFinal)
{
    velmo::IStore& store = Make(velmo::IStore::location_work, "Save", "First");
    // The first answer is given for location_work; asking again for location_exec, or with no
    // location, returns that same folder.
    const std::string first = store.GetFolder(velmo::IStore::location_work);
    EXPECT_EQ(first, temp_ / "First/");
    EXPECT_EQ(std::string(store.GetFolder(velmo::IStore::location_exec)), first);
    EXPECT_EQ(std::string(store.GetFolder()), first);
}

TEST_F(Store, UnknownLocationIsACrashReport)
{
    // 5 is not a known location; the crash must be a plain report rather than an assert, and
    // nothing may be created.
    velmo::IStore& store = Make(5, "Save", "Tarv/Marvanta2");
    EXPECT_EQ(CrashOf([&] { store.GetFolder(); }), "File system: unknown save folder location.");
    EXPECT_FALSE(g_reports.empty() || g_reports[0].is_assert);
    EXPECT_FALSE(fs::exists(temp_ / "Tarv"));
    // Even once resolved, the location is checked.
    velmo::IStore& resolved = Make(velmo::IStore::location_work, "", "Ok");
    resolved.GetFolder();
    // A bad location is still rejected after a folder is resolved.
    EXPECT_EQ(CrashOf([&] { resolved.GetFolder(-1); }), "File system: unknown save folder location.");
}

TEST_F(Store, AFolderThatCannotBeCreatedIsAnAssertionStyleCrash)
{
    // A plain file named Tarv blocks the first level, so creating Tarv/Marvanta2 fails. The report
    // is an assert whose message is the failed expression's text.
    std::FILE* blocker = std::fopen((temp_ / "Tarv").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    velmo::IStore& store = Make(velmo::IStore::location_work, "Save", "Tarv/Marvanta2");
    EXPECT_EQ(CrashOf([&] { store.GetFolder(); }),
              "os::io->CreateFolder(os::io->GetWorkFolder(), _store_folder_in_work.c_str(), save_folder_name)");
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_TRUE(g_reports[0].is_assert);
    EXPECT_EQ(g_reports[0].kind, velmo::core::assert_kind::crash);
}

// Root would write anywhere: the folder is looked at by a thread without
// that power, as the game run by a player sees it.
TEST_F(Store, NoWritableFolderIsACrashReport)
{
    const std::string locked = temp_ / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    velmo::test::ScopedEnv xdg("XDG_DATA_HOME", locked.c_str());
    velmo::test::RunWithoutFileOverride([&] {
        ASSERT_NE(::access(locked.c_str(), W_OK), 0) << "the folder is not writable here";
        velmo::IStore& store = Make(velmo::IStore::location_portable, "Save", "Tarv/Marvanta2");
        EXPECT_EQ(CrashOf([&] { store.GetFolder(); }), "File system: no available save folder.");
    });
    // Checked after leaving the no-override thread: the failed resolution left the locked folder
    // empty.
    EXPECT_FALSE(fs::exists(locked + "/Tarv")) << "nothing was made in it";
    ::chmod(locked.c_str(), 0755);
}

} // namespace
