// The OS services on Linux: folders, files, time, language, addresses, alerts.
#include "os/services/impl/posix_services.h"

#include "alert_capture.h"
#include "core/assert.h"
#include "core/handles.h"
#include "non_regular_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velmo::os_impl::CPosixServices;

// SetUp creates the OS services and registers them in the global handles, and TearDown destroys
// them again. The fixture's members are built before SetUp runs and torn down after TearDown.
class PosixServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must run before any io() call, because io() dereferences the os_io handle.
        velmo::os_impl::CreateOsServices();
        ASSERT_TRUE(velmo::os_io.is_available());
    }
    void TearDown() override { velmo::os_impl::DestroyOsServices(); }

    velmo::IOsIo& io() { return *velmo::os_io; }
    // Records each alert the services show, so the alert test can read them back through Shown().
    velmo::test::AlertCapture alerts_;
    velmo::test::TempFolder temp_;
};

// DestroyOsServices must clear the io, run, sys, mouse and keyboard handles, and CPosixServices
// must then report itself unavailable.
TEST_F(PosixServices, RegistrationFillsAndEmptiesTheFiveHandles)
{
    EXPECT_TRUE(velmo::os_run.is_available());
    EXPECT_TRUE(velmo::os_sys.is_available());
    EXPECT_TRUE(velmo::os_mouse.is_available());
    EXPECT_TRUE(velmo::os_keyboard.is_available());
    velmo::os_impl::DestroyOsServices();
    EXPECT_FALSE(velmo::os_io.is_available());
    EXPECT_FALSE(velmo::os_run.is_available());
    EXPECT_FALSE(velmo::os_sys.is_available());
    EXPECT_FALSE(velmo::os_mouse.is_available());
    EXPECT_FALSE(velmo::os_keyboard.is_available());
    EXPECT_FALSE(CPosixServices::IsAvailable());
    velmo::os_impl::CreateOsServices(); // for TearDown
}

TEST_F(PosixServices, ExecFolderHoldsThisProgramAndIsCurrent)
{
    char target[PATH_MAX] = {};
    // readlink writes no terminating zero. Holding back one byte of the zeroed array keeps target
    // terminated.
    ASSERT_GT(::readlink("/proc/self/exe", target, sizeof target - 1), 0);
    const std::string exec = io().GetExecFolder();
    ASSERT_FALSE(exec.empty());
    EXPECT_EQ(exec.back(), '/');
    // The executable folder ends in '/'. Appending the executable's file name to it must give the
    // full path that /proc/self/exe points to.
    EXPECT_EQ(exec + fs::path(target).filename().string(), std::string(target));
    // Creating the services made it the current folder.
    EXPECT_EQ(io().GetCurrentFolder() + "/", exec);
}

// An absolute XDG_DATA_HOME is used with its trailing '/' dropped and is created when missing. If
// it is unset, empty or relative, the work folder is HOME plus "/.local/share" instead.
TEST_F(PosixServices, WorkFolderFollowsXdgDataHomeElseHome)
{
    {
        const std::string data = temp_ / "data/home/";
        velmo::test::ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
        EXPECT_EQ(std::string(io().GetWorkFolder()), temp_ / "data/home") << "trailing '/' dropped";
        EXPECT_TRUE(fs::is_directory(temp_ / "data/home")) << "created when missing";
    }
    velmo::test::ScopedEnv home("HOME", temp_.Path().c_str());
    // The three values cover a variable that is unset, set but empty, and set to a relative path.
    for (const char* xdg_value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        velmo::test::ScopedEnv xdg("XDG_DATA_HOME", xdg_value);
        EXPECT_EQ(std::string(io().GetWorkFolder()), temp_ / ".local/share")
            << "XDG_DATA_HOME=" << (xdg_value != nullptr ? xdg_value : "(unset)");
    }
}

// CreateFolder joins the base and the relative path and makes each missing level along the way.
// The zero-terminated result goes into the vector. Doubled and leading slashes collapse to one, a
// backslash becomes '/', a trailing '/' is kept, and an empty relative path yields the base plus
// '/'. For example, "/One//Two" yields the temporary folder plus "/One/Two".
TEST_F(PosixServices, CreateFolderMakesEachLevel)
{
    struct Case {
        const char* relative;
        const char* expected; // relative to the temporary folder
    };
    const Case cases[] = {
        {"Tarv/Marvanta2", "/Tarv/Marvanta2"},
        {"/One//Two", "/One/Two"},
        {"Back\\Slash", "/Back/Slash"},
        {"Trailing/", "/Trailing/"},
        {"", "/"},
    };
    for (const Case& c : cases) {
        std::vector<char> result;
        ASSERT_TRUE(io().CreateFolder(temp_.Path().c_str(), c.relative, &result)) << c.relative;
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(result.back(), '\0') << "zero-terminated";
        EXPECT_EQ(std::string(result.data()), temp_.Path() + c.expected) << "relative " << c.relative;
        EXPECT_TRUE(fs::is_directory(temp_.Path() + c.expected)) << c.expected;
    }
    // A base given with its trailing slash gets no second one.
    std::vector<char> result;
    // A base that already ends in '/' is joined without doubling it, giving ".../Tarv" rather than
    // "...//Tarv".
    ASSERT_TRUE(io().CreateFolder((temp_.Path() + "/").c_str(), "Tarv", &result));
    EXPECT_EQ(std::string(result.data()), temp_ / "Tarv");
}

TEST_F(PosixServices, CreateFolderRefusesAMissingBaseAndStopsAtAFile)
{
    const std::string missing = temp_ / "missing";
    // The base itself is never created: a missing base makes CreateFolder fail, and nothing
    // appears on disk. A null result pointer is accepted.
    EXPECT_FALSE(io().CreateFolder(missing.c_str(), "A/B", nullptr));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(io().CreateFolder(nullptr, "A", nullptr));
    EXPECT_FALSE(io().CreateFolder("", "A", nullptr));

    std::FILE* file = io().OpenFile((temp_ / "plain").c_str(), "w");
    ASSERT_NE(file, nullptr);
    io().CloseFile(file);
    // "plain" exists (as a file), so the walk goes on and fails below it.
    EXPECT_FALSE(io().CreateFolder(temp_.Path().c_str(), "plain/inner/deeper", nullptr));
    // The walk fails at "inner", so no level is made under the plain file.
    EXPECT_FALSE(fs::exists(temp_ / "plain/inner"));
}

TEST_F(PosixServices, ExistenceTestsCountFilesAndFolders)
{
    const std::string file_path = temp_ / "file.txt";
    std::FILE* file = io().OpenFile(file_path.c_str(), "wt");
    ASSERT_NE(file, nullptr);
    io().CloseFile(file);
    EXPECT_TRUE(io().IsFileExist(file_path.c_str()));
    // IsFolderExist answers true for a regular file as well. IsFileExist answers false for a null
    // or empty path.
    EXPECT_TRUE(io().IsFolderExist(file_path.c_str())) << "a file of that name counts as a folder too";
    EXPECT_TRUE(io().IsFolderExist(temp_.Path().c_str()));
    EXPECT_FALSE(io().IsFileExist((temp_ / "none").c_str()));
    EXPECT_FALSE(io().IsFileExist(nullptr));
    EXPECT_FALSE(io().IsFileExist(""));
    EXPECT_TRUE(io().IsFolderWritable(temp_.Path().c_str()));
    EXPECT_FALSE(io().IsFolderWritable(""));
    // The temporary folder counts as writable but not as removable, while an empty path is not
    // writable.
    EXPECT_FALSE(io().IsRemovableFolder(temp_.Path().c_str()));
}

TEST_F(PosixServices, FileOperationsRoundTripAndTolerateNull)
{
    const std::string path = temp_ / "data.bin";
    std::FILE* file = io().OpenFile(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const char bytes[] = "abcdef";
    // The array holds seven chars including its terminator, and only the first six are written.
    // With "gh" appended, the file offset reaches 8.
    EXPECT_EQ(io().WriteFile(bytes, 1, 6, file), 6u);
    EXPECT_TRUE(io().PutString("gh", file));
    EXPECT_TRUE(io().FlushFile(file));
    EXPECT_EQ(io().TellFile(file), 8);
    EXPECT_TRUE(io().CloseFile(file));

    file = io().OpenFile(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(io().SeekFile(file, 2, SEEK_SET));
    // The zeroed buffer has room for 8 chars. Reading 6 bytes from offset 2 leaves zeros behind
    // them, so std::string(read) stops at "cdefgh".
    char read[8] = {};
    EXPECT_EQ(io().ReadFile(read, 1, 6, file), 6u);
    EXPECT_EQ(std::string(read), "cdefgh");
    EXPECT_TRUE(io().CloseFile(file));
    EXPECT_TRUE(io().RemoveFile(path.c_str()));
    EXPECT_FALSE(io().IsFileExist(path.c_str()));

    EXPECT_EQ(io().OpenFile(nullptr, "r"), nullptr);
    EXPECT_EQ(io().OpenFile(path.c_str(), ""), nullptr);
    // Closing a null file counts as success. Every other call given a null file reports failure or
    // returns 0.
    EXPECT_TRUE(io().CloseFile(nullptr));
    EXPECT_EQ(io().ReadFile(read, 1, 1, nullptr), 0u);
    EXPECT_EQ(io().WriteFile(nullptr, 1, 1, nullptr), 0u);
    EXPECT_FALSE(io().PutString("x", nullptr));
    EXPECT_FALSE(io().SeekFile(nullptr, 0, SEEK_SET));
    EXPECT_EQ(io().TellFile(nullptr), 0);
    EXPECT_FALSE(io().FlushFile(nullptr));
    EXPECT_FALSE(io().RemoveFile(nullptr));
}

// Files open only as regular files, in every mode: a folder, a pipe or a
// link to nothing in a file's place is refused at once (a pipe opened the
// ordinary way waits for its other end for ever), and the thing stays.
TEST_F(PosixServices, OnlyRegularFilesOpen)
{
    // The same path holds each non-regular thing in turn, and it is removed before the next one is
    // made.
    const std::string path = temp_ / "log.html";
    for (const velmo::test::NonRegularFile& thing : velmo::test::NonRegularFiles()) {
        SCOPED_TRACE(thing.label);
        ASSERT_TRUE(thing.make(path));
        // The list includes the write and append modes, which would otherwise create or truncate
        // whatever stands at the path.
        for (const char* mode : {"rb", "r", "wt", "wb", "at", "ab", "r+b"}) {
            velmo::test::ExpectNoWaitOnPipe(path, [&] {
                std::FILE* file = io().OpenFile(path.c_str(), mode);
                EXPECT_EQ(file, nullptr) << mode;
                // Whatever came back is closed, so a handle opened against expectation does not
                // stay open into the next mode.
                io().CloseFile(file);
            });
        }
        // symlink_status is used so that a link to nothing still counts as present.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << "left as it was";
        fs::remove_all(path);
    }
    // A regular file opens in every mode, and "w" and "a" create one.
    for (const char* mode : {"wt", "at", "rb"}) {
        std::FILE* file = io().OpenFile(path.c_str(), mode);
        EXPECT_NE(file, nullptr) << mode;
        EXPECT_TRUE(io().CloseFile(file));
    }
}

// RenameFile fails when the target exists and leaves both contents untouched. Once the target is
// removed, the move succeeds and the source is gone. A missing source, a null source or an empty
// target all fail.
TEST_F(PosixServices, RenameNeverReplacesAFile)
{
    const std::string from = temp_ / "from.txt";
    const std::string to = temp_ / "to.txt";
    // The temporary ofstream is flushed and closed at the end of the full expression, so the text
    // is on disk before RenameFile runs.
    const auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
    write(from, "moved");
    write(to, "kept");
    EXPECT_FALSE(io().RenameFile(from.c_str(), to.c_str()));
    EXPECT_EQ(velmo::test::ReadWholeFile(to), "kept");
    EXPECT_EQ(velmo::test::ReadWholeFile(from), "moved");

    fs::remove(to);
    EXPECT_TRUE(io().RenameFile(from.c_str(), to.c_str()));
    EXPECT_EQ(velmo::test::ReadWholeFile(to), "moved");
    EXPECT_FALSE(io().IsFileExist(from.c_str()));

    EXPECT_FALSE(io().RenameFile(from.c_str(), (temp_ / "other.txt").c_str())) << "no such file";
    EXPECT_FALSE(io().RenameFile(nullptr, to.c_str()));
    EXPECT_FALSE(io().RenameFile(to.c_str(), ""));
}

TEST_F(PosixServices, LocalTimeIsTodayWithRealMilliseconds)
{
    const std::time_t now = std::time(nullptr);
    std::tm expected {};
    ::localtime_r(&now, &expected);
    velmo::LocalTime time;
    velmo::os_sys->GetLocalTime(time);
    // The struct filled by localtime_r counts years from 1900 and months from 0. The engine's
    // LocalTime holds the calendar year and a month from 1 to 12.
    EXPECT_EQ(time.year, expected.tm_year + 1900);
    EXPECT_EQ(time.month, expected.tm_mon + 1);
    EXPECT_LE(time.millisecond, 999);
    EXPECT_LE(time.day_of_week, 6);

    // Milliseconds are read, not left at 0: readings a few ms apart differ.
    std::set<int> seen;
    // Twenty readings taken about 2 ms apart span roughly 40 ms. At least 5 distinct millisecond
    // values show the field is really read.
    for (int i = 0; i < 20; ++i) {
        velmo::LocalTime later;
        velmo::os_sys->GetLocalTime(later);
        seen.insert(later.millisecond);
        ::usleep(2000);
    }
    EXPECT_GE(seen.size(), 5u) << "expected distinct millisecond values over 40 ms";
}

TEST(UserLanguage, TakesTheLanguageOfTheFirstLocaleVariableSet)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr_FR", "fr"}, {"en", "en"}, {"sr@latin", "sr"},
        {"C", "en"}, {"POSIX", "en"}, {"C.UTF-8", "en"}, {"", ""},
        {"averyveryveryveryveryverylonglanguagecode_XX", "averyveryveryveryveryverylongla"},
    };
    // LanguageOfLocale keeps the text before '_', '.' or '@'. "C", "POSIX" and "C.UTF-8" become
    // "en", and an empty value stays empty. The long code is cut to its first 31 characters,
    // "averyveryveryveryveryverylongla".
    for (const Case& c : cases)
        EXPECT_EQ(velmo::os_impl::LanguageOfLocale(c.value), c.expected) << "locale " << c.value;

    // GetUserLanguage takes the first non-empty variable among LC_ALL, LC_MESSAGES and LANG. With
    // LC_ALL unset, LC_MESSAGES "pt_BR.UTF-8" beats LANG "fr_FR.UTF-8" and gives "pt".
    CPosixServices services;
    velmo::test::ScopedEnv all("LC_ALL", nullptr);
    velmo::test::ScopedEnv messages("LC_MESSAGES", "pt_BR.UTF-8");
    velmo::test::ScopedEnv lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(services.GetUserLanguage(), "pt");
    {
        velmo::test::ScopedEnv all_set("LC_ALL", "it_IT");
        EXPECT_EQ(services.GetUserLanguage(), "it") << "LC_ALL comes first";
    }
    velmo::test::ScopedEnv no_messages("LC_MESSAGES", "");
    // Once LC_MESSAGES is empty it is skipped, and LANG's "fr_FR.UTF-8" decides.
    EXPECT_EQ(services.GetUserLanguage(), "fr") << "an empty variable is skipped";
}

// A real LANG locale wins outright. "C" or "C.UTF-8" defers to the first entry of the
// colon-separated LANGUAGE list, so "C.UTF-8" with "de:en" gives "de". With neither variable
// giving a language, the answer is "en".
TEST(UserLanguage, ComesFromThePreferredLanguagesBeforeLang)
{
    struct Case {
        const char* lang;
        const char* language;
        const char* expected;
    };
    // The preferred languages are LANG's, then LANGUAGE's list; the C locale
    // names none, so LANGUAGE speaks for it.
    const Case cases[] = {
        {"fr_FR.UTF-8", "de:en", "fr"},
        {"C.UTF-8", "de:en", "de"},
        {"C", "pt_BR", "pt"},
        {"C", nullptr, "en"},
        {nullptr, nullptr, "en"},
        {"", "", "en"},
    };
    CPosixServices services;
    velmo::test::ScopedEnv all("LC_ALL", nullptr);
    // LC_ALL and LC_MESSAGES are unset, so that only LANG and LANGUAGE take part.
    velmo::test::ScopedEnv messages("LC_MESSAGES", nullptr);
    for (const Case& c : cases) {
        velmo::test::ScopedEnv lang("LANG", c.lang);
        velmo::test::ScopedEnv language("LANGUAGE", c.language);
        EXPECT_EQ(services.GetUserLanguage(), c.expected)
            << "LANG " << (c.lang ? c.lang : "(unset)") << ", LANGUAGE " << (c.language ? c.language : "(unset)");
    }
}

// IsOpenableUrl accepts only http and https with a host, and the scheme may be in any case.
// Rejected cases include an empty host, other schemes, a missing scheme, a leading '-', spaces and
// a newline.
TEST(OpenUrl, AcceptsOnlyWebAddresses)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/path?a=1&b=2#top", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"-http://example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\n--help", false},
        {"http://example.com/;rm -rf ~", false},
        {"http://ex\xC3\xA4mple.com", false},
    };
    CPosixServices services;
    for (const Case& c : cases) {
        EXPECT_EQ(velmo::os_impl::IsOpenableUrl(c.url), c.accepted) << "address \"" << c.url << "\"";
        // OpenUrl is tried only with rejected addresses, so no browser is started and each call
        // must return false.
        if (!c.accepted) {
            EXPECT_FALSE(services.OpenUrl(c.url)) << "address \"" << c.url << "\"";
        }
    }
}

// FileViewerCommand builds an argument vector for xdg-open, with the folder as one element
// whatever it contains. A file, or a missing entry, is replaced by its folder plus '/'. A path
// with no folder opens ".", and an empty path gives no command.
TEST_F(PosixServices, TheFileViewerGetsTheFolderAsOneArgument)
{
    // The name holds spaces, quotes, a semicolon and "$(...)". Since the vectors are compared
    // element by element, it must come back unchanged as a single argument.
    const fs::path odd = fs::path(temp_.Path()) / "wall papers; rm -rf ~ $(id) 'x'";
    fs::create_directories(odd);
    std::ofstream(odd / "sea.png") << "png";
    const std::string folder = odd.string();
    struct Case {
        std::string path;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {folder, {"xdg-open", folder}},
        {folder + "/", {"xdg-open", folder + "/"}},
        {folder + "/sea.png", {"xdg-open", folder + "/"}},      // a file: the folder holding it
        {folder + "/missing", {"xdg-open", folder + "/"}},      // shown all the same, as its folder
        {"-rf", {"xdg-open", "."}},                            // no folder in it: the current one
        {"--help/x", {"xdg-open", "./--help/"}},                // never an option of the opener
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmo::os_impl::FileViewerCommand(c.path), c.command) << "path \"" << c.path << "\"";
}

// HasDesktop needs a non-empty DISPLAY or WAYLAND_DISPLAY, and no_desktop_switch must be unset or
// empty. For example, ":0" with the switch set to "" still counts as a desktop.
TEST_F(PosixServices, WithoutADesktopTheFileViewerStartsNothing)
{
    struct Case {
        const char* display;
        const char* wayland;
        const char* no_desktop;
        bool desktop;
    };
    const Case cases[] = {
        {":0", nullptr, nullptr, true}, {nullptr, "wayland-0", nullptr, true}, {nullptr, nullptr, nullptr, false},
        {"", "", nullptr, false},       {":0", nullptr, "1", false},          {":0", "wayland-0", "yes", false},
        {":0", nullptr, "", true},
    };
    for (const Case& c : cases) {
        velmo::test::ScopedEnv display("DISPLAY", c.display);
        velmo::test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        velmo::test::ScopedEnv no_desktop(velmo::os_impl::no_desktop_switch, c.no_desktop);
        EXPECT_EQ(velmo::os_impl::HasDesktop(), c.desktop)
            << "DISPLAY " << (c.display ? c.display : "(unset)") << ", switch " << (c.no_desktop ? c.no_desktop : "(unset)");
        if (!c.desktop) {
            // Without a desktop, ShowInFileViewer returns false before starting anything.
            EXPECT_FALSE(velmo::os_run->ShowInFileViewer(temp_.Path().c_str())) << "nothing started";
        }
    }
    velmo::test::ScopedEnv display("DISPLAY", ":0");
    velmo::test::ScopedEnv no_desktop(velmo::os_impl::no_desktop_switch, nullptr);
    // Even with a desktop present, an empty or null path shows nothing and returns false.
    EXPECT_FALSE(velmo::os_run->ShowInFileViewer("")) << "no path, nothing to show";
    EXPECT_FALSE(velmo::os_run->ShowInFileViewer(nullptr));
}

// IsOnPath looks in each ':'-separated entry of PATH for a non-folder that has an execute bit, and
// skips entries that do not exist. A name containing '/' is checked as given. An empty PATH or an
// empty name fails.
TEST_F(PosixServices, WithoutTheOpenerNothingIsOpenedAndTheCallerIsTold)
{
    const fs::path bin = fs::path(temp_.Path()) / "bin";
    fs::create_directories(bin / "folder-opener");
    std::ofstream(bin / "plain-opener") << "#!/bin/sh\n";
    std::ofstream(bin / "runnable-opener") << "#!/bin/sh\nexit 0\n";
    // runnable-opener gets owner read, write and execute. plain-opener keeps only read and write,
    // so it must not be found.
    fs::permissions(bin / "runnable-opener", fs::perms::owner_all);
    fs::permissions(bin / "plain-opener", fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string path;
        std::string program;
        bool found;
    };
    const std::string folder = bin.string();
    const Case cases[] = {
        {folder, "runnable-opener", true},
        {"/nowhere:" + folder, "runnable-opener", true},
        {folder, "plain-opener", false},   // no execute bit, which even root needs
        {folder, "folder-opener", false},  // a folder is no program
        {folder, "missing", false},
        {"", "runnable-opener", false},
        {"/nowhere", (bin / "runnable-opener").string(), true},  // a path is looked at as it stands
        {folder, "", false},
    };
    for (const Case& c : cases) {
        velmo::test::ScopedEnv path("PATH", c.path.c_str());
        EXPECT_EQ(velmo::os_impl::IsOnPath(c.program.c_str()), c.found)
            << "Verify \"" << c.program << "\" on PATH \"" << c.path << "\"";
    }

    // A desktop without its opener: both report that nothing was opened.
    velmo::test::ScopedEnv display("DISPLAY", ":0");
    velmo::test::ScopedEnv no_desktop(velmo::os_impl::no_desktop_switch, nullptr);
    // PATH now holds only the test's bin folder, which has no xdg-open. Both openers must
    // therefore report that nothing was opened, even though a desktop is present.
    velmo::test::ScopedEnv path("PATH", folder.c_str());
    EXPECT_FALSE(velmo::os_run->OpenUrl("https://example.com")) << "no opener, no browser";
    EXPECT_FALSE(velmo::os_run->ShowInFileViewer(temp_.Path().c_str())) << "no opener, no file viewer";
}

TEST_F(PosixServices, AlertsGoToTheHook)
{
    // ShowAlert returns 0 and hands the alert to the hook that alerts_ captures. A null text is
    // recorded as an empty string.
    EXPECT_EQ(velmo::os_sys->ShowAlert(velmo::IOsSys::alert_critical, "text", "caption"), 0);
    EXPECT_EQ(velmo::os_sys->ShowAlert(velmo::IOsSys::alert_info, nullptr, nullptr), 0);
    ASSERT_EQ(alerts_.Shown().size(), 2u);
    EXPECT_EQ(alerts_.Shown()[0].kind, 2);
    EXPECT_EQ(alerts_.Shown()[0].text, "text");
    EXPECT_EQ(alerts_.Shown()[0].caption, "caption");
    EXPECT_EQ(alerts_.Shown()[1].text, "");
}

TEST_F(PosixServices, MouseWithoutAWindowIsAtTheOriginOutside)
{
    // The 5s and true are sentinels. GetPos with no window must overwrite them with 0, 0 and
    // outside.
    int x = 5;
    int y = 5;
    bool inside = true;
    velmo::os_mouse->GetPos(nullptr, x, y, &inside);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(inside);
    velmo::os_mouse->SetPos(nullptr, 10, 10);
    // SetPos with no window is accepted, and the speed reads as 0.
    EXPECT_EQ(velmo::os_mouse->GetSpeed(), 0);
}

} // namespace
