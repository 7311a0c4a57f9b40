// The program's entry: the one-copy lock, the crash reports, and the built
// program run from start to end on the display of the test run.
#include "game_entry.h"

#include "core/assert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path MakeTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "marvanta-entry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTempFolder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

using InstanceLock = TempFolder;

TEST_F(InstanceLock, ASecondHolderIsRefusedUntilTheFirstGoes)
{
    EXPECT_EQ(CInstanceLock::LockPath("/a/b/"), "/a/b/marvanta.lock");
    EXPECT_EQ(CInstanceLock::LockPath("/a/b"), "/a/b/marvanta.lock");
    {
        CInstanceLock first;
        ASSERT_TRUE(first.Acquire(folder_.string()));
        EXPECT_TRUE(first.Acquire(folder_.string())) << "the holder keeps its lock";
        CInstanceLock second;
        EXPECT_FALSE(second.Acquire(folder_.string()));
    }
    CInstanceLock third;
    EXPECT_TRUE(third.Acquire(folder_.string()));
}

TEST_F(InstanceLock, AMissingFolderIsRefused)
{
    CInstanceLock lock;
    EXPECT_FALSE(lock.Acquire((folder_ / "missing").string()));
}

class RecordingSink : public ICrashSink {
public:
    RecordingSink(bool log, bool alerts) : log_(log), alerts_(alerts) {}
    bool HasLog() override { return log_; }
    void LogCritical(const std::string& text) override { logged.push_back(text); }
    bool HasAlerts() override { return alerts_; }
    void Alert(const std::string& text, const std::string& caption) override
    {
        alerts.push_back(caption + ": " + text);
    }

    std::vector<std::string> logged;
    std::vector<std::string> alerts;

private:
    bool log_;
    bool alerts_;
};

struct CrashCase {
    const char* name;
    std::exception_ptr error;
    std::vector<std::string> logged;
    std::vector<std::string> alerts;
};

std::vector<CrashCase> CrashCases()
{
    return {
        {"standard", std::make_exception_ptr(std::runtime_error("disk on fire")), {"Program crashed - disk on fire"},
         {"Crash: Program crashed - disk on fire"}},
        {"memory", std::make_exception_ptr(std::bad_alloc()), {"Program crashed - not enough memory."},
         {"Crash: Program crushed - not enough memory."}},
        {"unknown", std::make_exception_ptr(42), {"Program crashed - unknown exception."},
         {"Crash: Program crushed - unknown exception."}},
        {"crash report", std::make_exception_ptr(velmo::core::crush_exception("game.cpp", 12, "bad rules")),
         {"bad rules (game.cpp:12)"}, {}},
    };
}

TEST(CrashReports, EachKindHasItsTexts)
{
    for (const CrashCase& c : CrashCases()) {
        RecordingSink sink(true, true);
        EXPECT_EQ(ReportProgramCrash(c.error, sink), 1) << c.name;
        EXPECT_EQ(sink.logged, c.logged) << c.name;
        EXPECT_EQ(sink.alerts, c.alerts) << c.name;
    }
}

TEST(CrashReports, MissingServicesAreSkipped)
{
    RecordingSink sink(false, false);
    EXPECT_EQ(ReportProgramCrash(std::make_exception_ptr(std::runtime_error("x")), sink), 1);
    EXPECT_TRUE(sink.logged.empty());
    EXPECT_TRUE(sink.alerts.empty());
}

TEST(CrashReports, LongMessagesAreCut)
{
    RecordingSink sink(true, false);
    ReportProgramCrash(std::make_exception_ptr(std::runtime_error(std::string(5000, 'x'))), sink);
    ASSERT_EQ(sink.logged.size(), 1u);
    EXPECT_EQ(sink.logged[0].size(), 1023u);
}

#ifdef MARVANTA_PROGRAM
// Runs the built program with its data and save folders under `home`;
// stderr goes to `err`.  Returns the exit status.
int RunProgram(const fs::path& home, const fs::path& err)
{
    const std::string command = "XDG_DATA_HOME='" + home.string() + "' HOME='" + home.string() +
                                "' SDL_AUDIODRIVER=dummy '" MARVANTA_PROGRAM "' 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path FindFile(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

using Program = TempFolder;

TEST_F(Program, RunsThroughAndASecondCopyStepsBack)
{
    ASSERT_EQ(RunProgram(folder_, folder_ / "first.err"), 0) << ReadText(folder_ / "first.err");
    const fs::path config = FindFile(folder_, "config.xml");
    ASSERT_FALSE(config.empty()) << "config.xml is written at exit";
    EXPECT_NE(ReadText(config).find("<Config"), std::string::npos);
    const fs::path log = FindFile(folder_, "log.html");
    ASSERT_FALSE(log.empty());
    const std::string log_text = ReadText(log);
    const auto bye = log_text.rfind("All seems ok. Bye.");
    ASSERT_NE(bye, std::string::npos);
    EXPECT_EQ(log_text.find("Program crashed"), std::string::npos);
    EXPECT_NE(log_text.find("Initializing Marvanta"), std::string::npos);
    EXPECT_NE(log_text.find("Exiting Marvanta"), std::string::npos);
    EXPECT_NE(log_text.find("Window system (SDL) creating..."), std::string::npos);

    // The first copy still running: this process holds its lock.  The second
    // copy steps back before its log, window and sound exist, so the first
    // copy's log stays as it was.
    CInstanceLock running;
    ASSERT_TRUE(running.Acquire(config.parent_path().string()));
    EXPECT_EQ(RunProgram(folder_, folder_ / "second.err"), 0);
    EXPECT_NE(ReadText(folder_ / "second.err").find("is already running"), std::string::npos);
    EXPECT_EQ(ReadText(log), log_text) << "the second copy wrote no log (and opened no window)";
}
#endif

} // namespace
