// Setting damaged files aside: the first free name is taken, nothing is ever
// replaced, and a file that cannot be moved stays where it was.
#include "core/handles.h"
#include "kernel/store.h"
#include "objects/xml.h"
#include "os/services/os_services.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SetAside : public ::testing::Test {
protected:
    void SetUp() override { velmo::os_impl::CreateOsServices(); }
    void TearDown() override { velmo::os_impl::DestroyOsServices(); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return velmo::test::ReadWholeFile(folder_ / name); }
    bool Exists(const std::string& name) const { return fs::exists(folder_ / name); }

    velmo::test::TempFolder folder_;
};

TEST_F(SetAside, TakesTheFirstFreeNameAndKeepsEveryEarlierCopy)
{
    const std::string path = folder_ / "config.xml";
    const char* const expected[] = {"config.xml.damaged", "config.xml.damaged-2", "config.xml.damaged-3"};
    for (int copy = 0; copy < 3; ++copy) {
        const std::string text = "copy " + std::to_string(copy);
        Write("config.xml", text);
        EXPECT_EQ(velmo::SetFileAside(path), folder_ / expected[copy]) << "copy " << copy;
        EXPECT_FALSE(Exists("config.xml")) << "copy " << copy;
        for (int earlier = 0; earlier <= copy; ++earlier)
            EXPECT_EQ(Read(expected[earlier]), "copy " + std::to_string(earlier))
                << "copy " << earlier << " after setting aside copy " << copy;
    }
}

// Whatever stands at a name takes it, a link that leads nowhere too (the
// no-replace rename refuses it as surely as a file): the file goes to the
// next free name, and the link stays.
TEST_F(SetAside, ALinkAtANameTakesItEvenOneThatLeadsNowhere)
{
    const std::string path = folder_ / "hiscores.xml";
    for (const char* target : {"no-such-file", "hiscores.xml"}) {
        SCOPED_TRACE(target);
        fs::remove(folder_ / "hiscores.xml.damaged");
        fs::remove(folder_ / "hiscores.xml.damaged-2");
        ASSERT_EQ(::symlink(target, (folder_ / "hiscores.xml.damaged").c_str()), 0);
        Write("hiscores.xml", "damaged");
        EXPECT_EQ(velmo::SetFileAside(path), folder_ / "hiscores.xml.damaged-2");
        EXPECT_EQ(Read("hiscores.xml.damaged-2"), "damaged");
        EXPECT_EQ(fs::read_symlink(folder_ / "hiscores.xml.damaged"), target) << "the link is left as it was";
        EXPECT_FALSE(velmo::IsFileKept(path));
    }
}

TEST_F(SetAside, LeavesTheFileWhenItCannotBeMoved)
{
    EXPECT_EQ(velmo::SetFileAside(folder_ / "missing.xml"), "");
    EXPECT_EQ(velmo::SetFileAside(""), "");
    EXPECT_FALSE(Exists("missing.xml.damaged"));

    // A name with no room for the suffix: the rename fails for another
    // reason than a taken name, and the file stays where it is.
    const std::string long_name(250, 'x');
    Write(long_name, "kept");
    EXPECT_EQ(velmo::SetFileAside(folder_ / long_name), "");
    EXPECT_EQ(Read(long_name), "kept");
}

TEST_F(SetAside, NeedsTheOsServices)
{
    Write("config.xml", "text");
    velmo::os_impl::DestroyOsServices();
    EXPECT_EQ(velmo::SetFileAside(folder_ / "config.xml"), "");
    EXPECT_EQ(Read("config.xml"), "text");
}

// A file that is there but cannot be set aside (no free name is left) is
// kept: neither a whole write nor a document's save replaces it.  Other
// files are written as ever.
TEST_F(SetAside, AFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    Write("config.xml.damaged", "older");
    for (int copy = 2; copy <= 100; ++copy)
        Write("config.xml.damaged-" + std::to_string(copy), "older");
    Write("config.xml", "the player's");
    const std::string path = folder_ / "config.xml";
    EXPECT_FALSE(velmo::IsFileKept(path));
    EXPECT_EQ(velmo::SetFileAside(path), "");
    EXPECT_TRUE(velmo::IsFileKept(path));
    EXPECT_FALSE(velmo::WriteFileWhole(path, "new", 3));
    velmo::CXmlFile document;
    document.CreateRoot("Config");
    EXPECT_FALSE(document.Save(path.c_str()));
    EXPECT_EQ(Read("config.xml"), "the player's");

    EXPECT_FALSE(velmo::IsFileKept(folder_ / "other.xml"));
    EXPECT_TRUE(velmo::WriteFileWhole(folder_ / "other.xml", "new", 3));
    EXPECT_EQ(Read("other.xml"), "new");
}

} // namespace

namespace {

// A copy aside leaves the file in place, so that a mended file can replace
// it in one rename: an earlier copy of the same bytes serves, one of other
// bytes is never replaced, and only a regular file is copied.
TEST_F(SetAside, ACopyLeavesTheFileInPlaceAndReplacesNothing)
{
    const std::string path = folder_ / "profiles.xml";
    Write("profiles.xml", "first");
    EXPECT_EQ(velmo::CopyFileAside(path), folder_ / "profiles.xml.damaged");
    EXPECT_EQ(Read("profiles.xml"), "first") << "the file stays";
    EXPECT_EQ(Read("profiles.xml.damaged"), "first");
    EXPECT_EQ(velmo::CopyFileAside(path), folder_ / "profiles.xml.damaged") << "the same bytes are copied once";
    EXPECT_FALSE(Exists("profiles.xml.damaged-2"));

    // The file replaced as the game writes it: the copy keeps what it held.
    Write("profiles.xml.tmp", "second");
    fs::rename(folder_ / "profiles.xml.tmp", path);
    EXPECT_EQ(Read("profiles.xml.damaged"), "first");
    EXPECT_EQ(velmo::CopyFileAside(path), folder_ / "profiles.xml.damaged-2");
    EXPECT_EQ(Read("profiles.xml.damaged"), "first") << "an earlier copy of other bytes is never replaced";
    EXPECT_EQ(Read("profiles.xml.damaged-2"), "second");

    fs::create_directory(folder_ / "folder.xml");
    EXPECT_EQ(velmo::CopyFileAside(folder_ / "folder.xml"), "");
    ASSERT_EQ(::symlink("no-such-file", (folder_ / "nowhere.xml").c_str()), 0);
    EXPECT_EQ(velmo::CopyFileAside(folder_ / "nowhere.xml"), "");
    EXPECT_FALSE(Exists("nowhere.xml.damaged"));
    EXPECT_EQ(velmo::CopyFileAside(folder_ / "missing.xml"), "");
    EXPECT_FALSE(Exists("missing.xml.damaged"));
}

// A file the player keeps elsewhere behind a link: the copy is of that file
// (a second name of it, or its bytes), never a second link to the link,
// which would lead nowhere once the file is gone; and a link that takes a
// name is passed over, never asked whether it holds the same bytes.
TEST_F(SetAside, ACopyOfALinkedFileIsOfTheFileItLeadsTo)
{
    velmo::test::TempFolder elsewhere;
    std::ofstream(elsewhere / "profiles.xml", std::ios::binary) << "the player's";
    const std::string path = folder_ / "profiles.xml";
    ASSERT_EQ(::symlink((elsewhere / "profiles.xml").c_str(), path.c_str()), 0);
    ASSERT_EQ(::symlink(path.c_str(), (folder_ / "profiles.xml.damaged").c_str()), 0);
    EXPECT_EQ(velmo::CopyFileAside(path), folder_ / "profiles.xml.damaged-2");
    struct stat copy {};
    ASSERT_EQ(::lstat((folder_ / "profiles.xml.damaged-2").c_str(), &copy), 0);
    EXPECT_TRUE(S_ISREG(copy.st_mode)) << "Verify the copy is a file, expected no link";
    fs::remove(elsewhere / "profiles.xml");
    EXPECT_EQ(Read("profiles.xml.damaged-2"), "the player's") << "the copy outlives the file it was made of";
}

} // namespace
