// A damaged profiles file goes aside under the first free name: a link at
// "profiles.xml.damaged", one that leads nowhere too, takes that name and
// never keeps the file from being set aside, nor the progress from being
// saved; and a file the player keeps elsewhere behind a link is copied, not
// the link.
#include "profiles_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {
namespace {

TEST_F(Profiles, ALinkAtTheDamagedNameLeavesTheNextNameForTheDamagedFile)
{
    const struct {
        const char* what;
        unsigned type;
        const char* at_damaged;  // where a link at the first name leads; none when null
        bool behind_link;        // profiles.xml is a link to the file kept elsewhere
        const char* aside;
        std::size_t profiles;    // read before the damage
    } cases[] = {
        {"set aside, a link that leads nowhere", CUserProfiles::archive_binary, "no-such-file", false,
         "profiles.xml.damaged-2", 0},
        {"set aside, a link to the file", CUserProfiles::archive_binary, "profiles.xml", false,
         "profiles.xml.damaged-2", 0},
        {"copied aside, a link that leads nowhere", CUserProfiles::archive_xml, "no-such-file", false,
         "profiles.xml.damaged-2", 1},
        {"copied aside, the file behind a link", CUserProfiles::archive_xml, nullptr, true, "profiles.xml.damaged",
         1},
    };
    std::filesystem::create_directory("kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml", "profiles.xml.damaged", "profiles.xml.damaged-2", "kept/profiles.xml"})
            std::filesystem::remove(name);
        {
            CUserProfiles& p = Open({}, {}, c.type);
            p.AddUser("A", false);
            p.AddUser("B", false);
            ASSERT_TRUE(p.SetCurUser("A"));
            ASSERT_TRUE(p.SaveCurProfile());
            user_profiles.Destroy();
        }
        const std::string text = ReadText("profiles.xml");
        const std::size_t second = text.find("<UserProfile>");
        const std::string damaged = c.type == CUserProfiles::archive_xml ? text.substr(0, second + 40)
                                                                          : text.substr(0, text.size() / 2);
        std::filesystem::remove("profiles.xml");
        if (c.behind_link) {
            WriteFile("kept/profiles.xml", damaged);
            ASSERT_EQ(::symlink("kept/profiles.xml", "profiles.xml"), 0);
        } else {
            WriteFile("profiles.xml", damaged);
        }
        if (c.at_damaged != nullptr) {
            ASSERT_EQ(::symlink(c.at_damaged, "profiles.xml.damaged"), 0);
        }

        CUserProfiles& p = Open({}, {}, c.type);
        EXPECT_TRUE(p.CanSave()) << "Verify the progress is saved, expected yes, got: nothing is kept this time";
        std::vector<std::string> names;
        p.GetUsers(names);
        EXPECT_EQ(names.size(), c.profiles);
        EXPECT_EQ(ReadText(c.aside), damaged) << "the damaged file is kept";
        struct stat aside {};
        ASSERT_EQ(::lstat(c.aside, &aside), 0);
        EXPECT_TRUE(S_ISREG(aside.st_mode)) << "Verify " << c.aside << " is the file, expected no link";
        if (c.at_damaged != nullptr) {
            EXPECT_EQ(std::filesystem::read_symlink("profiles.xml.damaged"), c.at_damaged) << "the link stays";
        }
        const std::vector<std::string> notices = p.TakeNotices();
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices[0].find(std::string("\n") + c.aside + "\n"), std::string::npos) << notices[0];
        user_profiles.Destroy();
    }
}

} // namespace
} // namespace velmo::test
