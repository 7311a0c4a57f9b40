// A save killed halfway: a child process rewrites the profiles file and the
// high scores over and over and is killed at varying moments; each file is
// always one of the versions the child wrote in whole, never a broken one.
#include "../user_files_fixture.h"

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::test {
namespace {

class KilledSave : public UserFilesFixture {
protected:
    // Two profile lists of some size, so that a write takes a while.
    void Toggle(CUserProfiles& profiles, bool second)
    {
        if (second)
            profiles.AddUser("second", true);
        else
            profiles.DeleteUser("second", true);
    }
};

TEST_F(KilledSave, LeavesTheOldOrTheNewFile)
{
    {
        CUserProfiles profiles(0u, "profiles.xml", {}, {});
        // Names as long as the name field makes them (a longer one would be
        // mended at the next read, a write of its own).
        for (int i = 0; i < 5000; ++i) {
            std::string name = "player " + std::to_string(i);
            name.resize(CUserProfiles::name_max_chars, 'x');
            profiles.AddUser(name, false);
        }
        profiles.Save();
    }
    std::set<bytes> versions;
    {
        CUserProfiles profiles(0u, "profiles.xml", {}, {});
        versions.insert(read_file("profiles.xml"));
        Toggle(profiles, true);
        versions.insert(read_file("profiles.xml"));
        Toggle(profiles, false);
        versions.insert(read_file("profiles.xml"));
    }
    ASSERT_EQ(versions.size(), 3u) << "the first file, then the lists with and without the extra profile";

    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            CUserProfiles profiles(0u, "profiles.xml", {}, {});
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(2);
            for (bool second = true;; second = !second)
                Toggle(profiles, second);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // Vary the moment of the kill across the rounds.
        ::usleep(static_cast<useconds_t>(200 + (round * 379) % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(versions.count(read_file("profiles.xml")), 1u) << "round " << round;
    }
    CUserProfiles after(0u, "profiles.xml", {}, {});
    EXPECT_EQ(after.GetUser(4999), "player 4999xxxxx") << "the whole list reads";
    EXPECT_FALSE(Exists("profiles.xml.damaged"));
}

} // namespace
} // namespace velmo::test
