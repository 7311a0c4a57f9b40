// The program's entry: the one-copy lock, the crash reports, and the built
// program run from start to end on the display of the test run.
#include "game_entry.h"

#include "core/assert.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
    using Answer = CInstanceLock::Answer;
    EXPECT_EQ(CInstanceLock::LockPath("/a/b/"), "/a/b/marvanta.lock");
    EXPECT_EQ(CInstanceLock::LockPath("/a/b"), "/a/b/marvanta.lock");
    {
        CInstanceLock first;
        ASSERT_EQ(first.Acquire(folder_.string()), Answer::held);
        EXPECT_EQ(first.Acquire(folder_.string()), Answer::held) << "the holder keeps its lock";
        CInstanceLock second;
        EXPECT_EQ(second.Acquire(folder_.string()), Answer::taken);
    }
    CInstanceLock third;
    EXPECT_EQ(third.Acquire(folder_.string()), Answer::held);
}

// Faults a process running as any user meets: nothing there to hold the
// lock in, a folder or a file in the way.  Never told as "taken".
TEST_F(InstanceLock, ALockFileThatCannotBeOpenedIsNoAccessWithItsCause)
{
    struct Case {
        const char* what;
        std::function<std::string(const fs::path&)> arrange; // gives the folder
        int error;
    };
    const Case cases[] = {
        {"a missing folder", [](const fs::path& f) { return (f / "missing").string(); }, ENOENT},
        {"a folder in place of the lock",
         [](const fs::path& f) {
             fs::create_directory(f / "marvanta.lock");
             return f.string();
         },
         EISDIR},
        {"a file in place of the folder",
         [](const fs::path& f) {
             std::ofstream(f / "save");
             return (f / "save").string();
         },
         ENOTDIR},
    };
    for (const Case& c : cases) {
        const fs::path folder = folder_ / c.what;
        fs::create_directory(folder);
        CInstanceLock lock;
        int error = 0;
        EXPECT_EQ(lock.Acquire(c.arrange(folder), &error), CInstanceLock::Answer::no_access) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << std::strerror(error);
    }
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
// The save folder the game picks under a home.
fs::path SaveFolder(const fs::path& home)
{
    return home / "Tarv" / "Marvanta2";
}

// Runs `program` with its data and save folders under `home`, its alerts
// recorded in `home`/alerts.txt; stderr goes to `home`/<name>.err.  A game
// that reaches its menu (its log says so once more) is closed there as a
// player closes the window (the terminate signal SDL turns into a quit
// request).  Returns the exit status.
int RunProgram(const fs::path& program, const fs::path& home, const std::string& name)
{
    const std::string log = (SaveFolder(home) / "log.html").string();
    const std::string command = "XDG_DATA_HOME='" + home.string() + "' HOME='" + home.string() +
                                "' SDL_AUDIODRIVER=dummy LD_PRELOAD='" VELMO_ALERT_RECORDER
                                "' ASAN_OPTIONS=verify_asan_link_order=0 VELMO_ALERT_RECORD='" +
                                (home / "alerts.txt").string() + "' '" + program.string() + "' 2>'" +
                                (home / (name + ".err")).string() + "' >/dev/null & pid=$!; i=0; " +
                                "menus() { cat '" + log + "' 2>/dev/null | grep -c 'Switch to scene Menu'; }; before=$(menus); " +
                                "while kill -0 $pid 2>/dev/null && [ \"$(menus)\" = \"$before\" ] && " +
                                "[ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; " +
                                "kill -TERM $pid 2>/dev/null; wait $pid";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const fs::path& home, const std::string& name)
{
    return RunProgram(MARVANTA_PROGRAM, home, name);
}

// The alerts recorded under `home`, each as one line again: the box gets
// its text in lines that fit the screen, broken at spaces, or after a '/'
// inside a path longer than a line.
std::string AlertsText(const fs::path& home)
{
    std::string text = ReadText(home / "alerts.txt");
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' || i + 1 == text.size())
            joined += text[i];
        else if (text[i - 1] != '/')
            joined += ' ';
    }
    return joined;
}

// Whether every line of the recorded alerts fits a box that fits the screen
// (at most 80 characters; the recorder puts the caption before the first).
bool AlertLinesFit(const fs::path& home, const std::string& caption)
{
    std::istringstream in(ReadText(home / "alerts.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, caption.size() + 2, caption + ": ") == 0)
            line.erase(0, caption.size() + 2);
        if (line.size() > 80)
            return false;
    }
    return true;
}

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

using Program = TempFolder;

TEST_F(Program, RunsThroughKeepsTheOptionsAndASecondCopyStepsBack)
{
    // The player chose the system cursor in an earlier run.
    fs::create_directories(SaveFolder(folder_));
    std::ofstream(SaveFolder(folder_) / "config.xml")
        << R"(<?xml version="1.0"?><Config mus_vol="10" snd_vol="50" custom_cursor="0" windowed="1"/>)";
    ASSERT_EQ(RunProgram(folder_, "first"), 0) << ReadText(folder_ / "first.err");
    const fs::path config = SaveFolder(folder_) / "config.xml";
    EXPECT_NE(ReadText(config).find(R"(custom_cursor="0")"), std::string::npos) << ReadText(config);
    const fs::path log = SaveFolder(folder_) / "log.html";
    ASSERT_TRUE(fs::exists(log));
    const std::string log_text = ReadText(log);
    const auto bye = log_text.rfind("All seems ok. Bye.");
    ASSERT_NE(bye, std::string::npos);
    EXPECT_EQ(log_text.find("Program crashed"), std::string::npos);
    EXPECT_NE(log_text.find("Initializing Marvanta"), std::string::npos);
    EXPECT_NE(log_text.find("Exiting Marvanta"), std::string::npos);
    EXPECT_NE(log_text.find("Window system (SDL) creating..."), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "alerts.txt")) << ReadText(folder_ / "alerts.txt");

    // The first copy still running: this process holds its lock.  The second
    // copy steps back before its log, window and sound exist, so the first
    // copy's log stays as it was.
    CInstanceLock running;
    ASSERT_EQ(running.Acquire(config.parent_path().string()), CInstanceLock::Answer::held);
    EXPECT_EQ(RunProgram(folder_, "second"), 0);
    EXPECT_NE(ReadText(folder_ / "second.err").find("is already running"), std::string::npos);
    EXPECT_EQ(ReadText(log), log_text) << "the second copy wrote no log (and opened no window)";
}

// A save folder the game cannot have stops it at once, told on standard
// error and in an alert, with a failure; never as "already running".  The
// tests run as root, so the faults are things in the way, not permissions.
TEST_F(Program, ASaveFolderOrLockThatCannotBeHadIsToldAndFails)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& home)> arrange;
        std::string told; // in the text, after "Marvanta cannot start: " (the ini's title)
    };
    const Case cases[] = {
        {"file_in_place_of_the_folder",
         [](const fs::path& home) { std::ofstream(home / "Tarv") << "not a folder"; },
         "its save folder " + (folder_ / "file_in_place_of_the_folder" / "Tarv" / "Marvanta2").string() +
             " cannot be created."},
        {"folder_in_place_of_the_lock",
         [](const fs::path& home) { fs::create_directories(SaveFolder(home) / "marvanta.lock"); },
         "its lock file " + (folder_ / "folder_in_place_of_the_lock" / "Tarv" / "Marvanta2" / "marvanta.lock").string() +
             " cannot be opened (Is a directory)."},
    };
    for (const Case& c : cases) {
        const fs::path home = folder_ / c.name;
        fs::create_directories(home);
        c.arrange(home);
        EXPECT_EQ(RunProgram(home, "run"), 1) << c.name;
        const std::string err = ReadText(home / "run.err");
        EXPECT_EQ(CountOf(err, "Marvanta cannot start: " + c.told), 1u) << c.name << ":\n" << err;
        EXPECT_EQ(err.find("already running"), std::string::npos) << c.name;
        const std::string alerts = AlertsText(home);
        EXPECT_EQ(CountOf(alerts, "Marvanta: Marvanta cannot start: " + c.told), 1u) << c.name << ":\n" << alerts;
        EXPECT_TRUE(AlertLinesFit(home, "Marvanta")) << ReadText(home / "alerts.txt");
    }
}

// A copy of the built program in a folder of its own, beside whatever a test
// puts there in place of the package.
class ProgramCopy : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        fs::create_directories(folder_ / "bin");
        fs::copy_file(MARVANTA_PROGRAM, Copy());
    }

    fs::path Copy() const { return folder_ / "bin" / "marvanta"; }
    fs::path Package() const { return folder_ / "bin" / "resources.pak"; }

    // A run with a home of its own; the home's path.
    fs::path Run(const std::string& name, int& status)
    {
        const fs::path home = folder_ / name;
        fs::create_directories(home);
        status = RunProgram(Copy(), home, "run");
        return home;
    }
};

// Without its data the game says so once, plainly, naming the file, where
// the player looks, and fails; nothing of the start goes further.
TEST_F(ProgramCopy, WithoutItsDataTheGameSaysSoAndFails)
{
    const std::string good = ReadText(VELMO_RESOURCES_PAK);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        const char* state;
    };
    auto write = [](const std::string& bytes) {
        return [bytes](const fs::path& package) { std::ofstream(package, std::ios::binary) << bytes; };
    };
    std::string not_a_package = good;
    not_a_package[0] ^= 0x55;
    std::string broken_directory = good;
    broken_directory[8] = '\xff'; // the directory's offset runs past the end
    broken_directory[9] = '\xff';
    broken_directory[10] = '\xff';
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, "is missing"},
        {"empty", write(""), "is damaged"},
        {"cut_short", write(good.substr(0, good.size() / 2)), "is damaged"},
        {"not_a_package", write(not_a_package), "is damaged"},
        {"broken_directory", write(broken_directory), "is damaged"},
    };
    for (const Case& c : cases) {
        fs::remove(Package());
        c.arrange(Package());
        int status = 0;
        const fs::path home = Run(c.name, status);
        EXPECT_EQ(status, 1) << c.name;
        const std::string told =
            "Marvanta 2 cannot start: its data file " + Package().string() + " " + c.state + ".";
        const std::string err = ReadText(home / "run.err");
        EXPECT_EQ(CountOf(err, told), 1u) << c.name << ":\n" << err;
        EXPECT_EQ(err.find("Error"), std::string::npos) << c.name << ": said once\n" << err;
        const std::string alerts = AlertsText(home);
        EXPECT_EQ(alerts, "Marvanta 2: " + told + " Please install the game again.\n") << c.name;
        EXPECT_TRUE(AlertLinesFit(home, "Marvanta 2")) << ReadText(home / "alerts.txt");
        const std::string log = ReadText(SaveFolder(home) / "log.html");
        EXPECT_EQ(CountOf(log, told), 1u) << c.name << ":\n" << log;
        EXPECT_EQ(log.find("Window system"), std::string::npos) << c.name << ": no window";
    }
}

// The content standing loose beside the program, with its rules cut short:
// a crash report stops the loading, inside a widget walk; the program fails.
TEST_F(ProgramCopy, ACrashReportWhileLoadingEndsWithAFailure)
{
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const auto& entry : fs::directory_iterator(VELMO_CONTENT_DIR))
        if (entry.path().filename() != "Recipes")
            fs::copy(entry.path(), folder_ / "bin" / entry.path().filename(), options);
    for (const auto& entry : fs::directory_iterator(VELMO_CONTENT_GEN_DIR))
        if (entry.is_directory())
            fs::copy(entry.path(), folder_ / "bin", options);
    const fs::path rules = folder_ / "bin" / "Settings" / "user_events.xml";
    const std::string text = ReadText(rules);
    std::ofstream(rules, std::ios::trunc) << text.substr(0, text.size() / 2);

    int status = 0;
    const fs::path home = Run("crash", status);
    EXPECT_EQ(status, 1) << ReadText(home / "run.err");
    const std::string log = ReadText(SaveFolder(home) / "log.html");
    EXPECT_NE(log.find("Settings/user_events.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("Crash"), std::string::npos) << log;
    EXPECT_NE(log.find("Profiles loading..."), std::string::npos) << "the loading ran on the loose content";
    EXPECT_EQ(log.find("Exiting Marvanta"), std::string::npos) << "no exit after a crash report";
    EXPECT_NE(AlertsText(home).find("user_events.xml"), std::string::npos);
}
#endif

} // namespace
