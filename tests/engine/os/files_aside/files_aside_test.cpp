// Files put aside under numbered names: whatever stands at a name takes it,
// a link of any kind too (one that leads nowhere as well), and is never
// replaced or followed; a copy is of the file a link leads to, never of the
// link.
#include "os/files_aside.h"

#include "non_regular_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What can stand at a name, made at `path`; `target` is a folder to point
// links into.
struct Standing {
    const char* what;
    std::function<bool(const std::string& path, const std::string& target)> make;
};

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<Standing> ThingsThatTakeAName()
{
    return {
        {"a file", [](const std::string& path, const std::string&) {
             Write(path, "earlier");
             return fs::is_regular_file(path);
         }},
        {"a folder", [](const std::string& path, const std::string&) { return fs::create_directory(path); }},
        {"a named pipe", [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a link that leads nowhere",
         [](const std::string& path, const std::string&) { return ::symlink("no-such-file", path.c_str()) == 0; }},
        {"a link to a file",
         [](const std::string& path, const std::string& target) {
             Write(target + "/file", "earlier");
             return ::symlink((target + "/file").c_str(), path.c_str()) == 0;
         }},
        {"a link to a folder",
         [](const std::string& path, const std::string& target) { return ::symlink(target.c_str(), path.c_str()) == 0; }},
        {"a looping link", [](const std::string& path, const std::string&) { return ::symlink(path.c_str(), path.c_str()) == 0; }},
    };
}

// What lstat sees at `path`: its type and, for a link, where it leads.
std::string Describe(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "nothing";
    if (S_ISLNK(info.st_mode))
        return "a link to " + fs::read_symlink(path).string();
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a pipe";
    if (S_ISREG(info.st_mode))
        return "a file holding \"" + velmo::test::ReadWholeFile(path) + "\"";
    return "something else";
}

// A put that makes a new file, as the callers' puts do: it fails on a
// taken name, whatever stands there.
bool MakeNew(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

class FilesAside : public ::testing::Test {
protected:
    velmo::NumberedNames Names(int count = 100) const { return velmo::NumberedNames{folder_ / "a.xml.damaged", "", count}; }

    velmo::test::TempFolder folder_;
    velmo::test::TempFolder elsewhere_;
};

TEST(NumberedNames, TheFirstStandsAloneAndTheNumberGoesBeforeTheEnding)
{
    const struct {
        velmo::NumberedNames names;
        int n;
        const char* expected;
    } cases[] = {
        {{"profiles.xml.damaged", ""}, 1, "profiles.xml.damaged"},
        {{"profiles.xml.damaged", ""}, 2, "profiles.xml.damaged-2"},
        {{"profiles.xml.unread", ""}, 100, "profiles.xml.unread-100"},
        {{"notices-more", ".txt"}, 1, "notices-more.txt"},
        {{"notices-more", ".txt"}, 3, "notices-more-3.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names.Name(c.n), c.expected) << "Verify name " << c.n << " of " << c.names.stem << "|"
                                                 << c.names.ext;
}

// Each thing at the first name takes it: the next name is used, and the
// thing stays as it was, a link still leading where it led.
TEST_F(FilesAside, AnythingAtANameTakesItALinkOfAnyKindToo)
{
    for (const Standing& thing : ThingsThatTakeAName()) {
        SCOPED_TRACE(thing.what);
        fs::remove_all(folder_.Path());
        fs::create_directory(folder_.Path());
        const std::string first = Names().Name(1);
        ASSERT_TRUE(thing.make(first, elsewhere_.Path()));
        const std::string before = Describe(first);
        EXPECT_TRUE(velmo::IsNameTaken(first));
        std::vector<std::string> tried;
        const std::string put = velmo::PutAtFreeName(Names(), [&tried](const std::string& name) {
            tried.push_back(name);
            return MakeNew(name);
        });
        EXPECT_EQ(put, Names().Name(2)) << "Verify the next free name, expected " << Names().Name(2) << ", got " << put;
        EXPECT_EQ(tried, std::vector<std::string>{Names().Name(2)}) << "a taken name is never tried";
        EXPECT_EQ(Describe(first), before) << "what stood there is left as it was";
        EXPECT_EQ(Describe(put), "a file holding \"\"");
    }
    EXPECT_FALSE(velmo::IsNameTaken(folder_ / "free"));
    EXPECT_FALSE(velmo::IsNameTaken(""));
}

// An earlier copy serves only as a regular file holding what is put: a
// link is never asked about, whatever it leads to.
TEST_F(FilesAside, OnlyARegularFileAtATakenNameCanServe)
{
    for (const Standing& thing : ThingsThatTakeAName()) {
        SCOPED_TRACE(thing.what);
        fs::remove_all(folder_.Path());
        fs::create_directory(folder_.Path());
        ASSERT_TRUE(thing.make(Names().Name(1), elsewhere_.Path()));
        std::vector<std::string> asked;
        const std::string put = velmo::PutAtFreeName(Names(), MakeNew, [&asked](const std::string& name) {
            asked.push_back(name);
            return velmo::test::ReadWholeFile(name) == "earlier";
        });
        const bool regular = std::string(thing.what) == "a file";
        EXPECT_EQ(put, Names().Name(regular ? 1 : 2));
        EXPECT_EQ(asked.size(), regular ? 1u : 0u);
    }
}

TEST_F(FilesAside, WithEveryNameTakenNothingIsPut)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(::symlink("no-such-file", Names(3).Name(n).c_str()), 0);
    int puts = 0;
    EXPECT_EQ(velmo::PutAtFreeName(Names(3), [&puts](const std::string& name) {
                  ++puts;
                  return MakeNew(name);
              }),
              "");
    EXPECT_EQ(puts, 0);
    EXPECT_EQ(Describe(Names(3).Name(4)), "nothing") << "no name past the count";
}

// A put that fails on a free name ends the search (the disk refuses, not
// the name); one that fails because the name was taken in between goes on.
TEST_F(FilesAside, APutThatFailsEndsTheSearchUnlessTheNameWasTakenMeanwhile)
{
    std::vector<std::string> tried;
    EXPECT_EQ(velmo::PutAtFreeName(Names(), [&tried](const std::string& name) {
                  tried.push_back(name);
                  return false;
              }),
              "");
    EXPECT_EQ(tried.size(), 1u);

    tried.clear();
    const std::string put = velmo::PutAtFreeName(Names(), [&tried](const std::string& name) {
        tried.push_back(name);
        // Another copy of the game takes the first two names first.
        if (tried.size() <= 2)
            return ::symlink("no-such-file", name.c_str()) == 0 && MakeNew(name);
        return MakeNew(name);
    });
    EXPECT_EQ(put, Names().Name(3));
    EXPECT_EQ(tried.size(), 3u);
}

// The copy is a regular file holding the bytes of the file at `from`, of
// the file a link leads to; what is no regular file is never copied, and
// nothing standing at `to` is replaced.
TEST_F(FilesAside, ACopyIsOfTheFileALinkLeadsToNeverOfTheLink)
{
    const std::string file = elsewhere_ / "profiles.xml";
    Write(file, "the player's");
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> make;
        bool copied;
    } cases[] = {
        {"a file", [](const std::string& path) {
             Write(path, "the player's");
             return true;
         }, true},
        {"a link to a file", [&file](const std::string& path) { return ::symlink(file.c_str(), path.c_str()) == 0; }, true},
        {"a link that leads nowhere", [](const std::string& path) { return ::symlink("no-such-file", path.c_str()) == 0; },
         false},
        {"a link to a folder",
         [this](const std::string& path) { return ::symlink(elsewhere_.Path().c_str(), path.c_str()) == 0; }, false},
        {"a folder", [](const std::string& path) { return fs::create_directory(path); }, false},
        {"a named pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, false},
        {"nothing", [](const std::string&) { return true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_.Path());
        fs::create_directory(folder_.Path());
        const std::string from = folder_ / "profiles.xml";
        const std::string to = folder_ / "profiles.xml.damaged";
        ASSERT_TRUE(c.make(from));
        const std::string before = Describe(from);
        bool copied = false;
        velmo::test::ExpectNoWaitOnPipe(from, [&] { copied = velmo::CopyFileNew(from, to); });
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(Describe(to), c.copied ? "a file holding \"the player's\"" : "nothing");
        EXPECT_EQ(Describe(from), before) << "the file and a link to it stay as they were";
    }
    EXPECT_EQ(velmo::test::ReadWholeFile(file), "the player's");
}

TEST_F(FilesAside, ACopyReplacesNothing)
{
    const std::string from = folder_ / "profiles.xml";
    Write(from, "the player's");
    for (const Standing& thing : ThingsThatTakeAName()) {
        SCOPED_TRACE(thing.what);
        const std::string to = folder_ / "profiles.xml.damaged";
        fs::remove_all(to);
        ASSERT_TRUE(thing.make(to, elsewhere_.Path()));
        const std::string before = Describe(to);
        EXPECT_FALSE(velmo::CopyFileNew(from, to));
        EXPECT_EQ(Describe(to), before);
    }
}

// Where no second link can be made (the file a link leads to lies on
// another disk) the bytes are written: the copy is a file of its own.
TEST_F(FilesAside, AFileOnAnotherDiskIsCopiedByItsBytes)
{
    struct stat here {};
    struct stat there {};
    if (::stat(folder_.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second disk to put the file on";
    char pattern[] = "/dev/shm/velmo-test-XXXXXX";
    const int descriptor = ::mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    const std::string bytes(200000, 'b');
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(descriptor);
    const std::string from = folder_ / "profiles.xml";
    const std::string to = folder_ / "profiles.xml.damaged";
    ASSERT_EQ(::symlink(pattern, from.c_str()), 0);
    EXPECT_TRUE(velmo::CopyFileNew(from, to));
    ::unlink(pattern);
    EXPECT_EQ(velmo::test::ReadWholeFile(to), bytes);
    struct stat copy {};
    ASSERT_EQ(::lstat(to.c_str(), &copy), 0);
    EXPECT_TRUE(S_ISREG(copy.st_mode));
    EXPECT_EQ(copy.st_nlink, 1u);
}

} // namespace
