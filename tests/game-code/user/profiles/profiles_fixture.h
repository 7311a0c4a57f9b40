// The profiles fixture: the depots with three balls and a bonus ball, the
// profiles opened over "profiles.xml" with the saved game installed, and a
// snapshot of the saved game as it is now.
#pragma once

#include "../user_files_fixture.h"

#include "user/saved_game.h"
#include "user/user.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace velmo::test {

inline const char* const game_balls = R"(<Balls>
    <Ball type="1" available="1" score="10"><ResCredit type="1" amount="10"/></Ball>
    <Ball type="2" available="1" score="11"><ResCredit type="1" amount="5"/></Ball>
    <Ball type="3" available="1"/>
    <BonusBall type="21" available="1" score="20"><ResCredit type="10" amount="2"/></BonusBall>
</Balls>)";

class Profiles : public UserFilesFixture {
protected:
    void SetUp() override
    {
        UserFilesFixture::SetUp();
        chips_depot.Create(Root(game_balls));
    }

    CUserProfiles& Open(DataHook save = {}, DataHook load = {}, unsigned type = CUserProfiles::archive_binary)
    {
        user_profiles.Create(type, "profiles.xml", save, load);
        InstallSavedGame(*user_profiles);
        return *user_profiles;
    }

    // The saved game of the record and the chips as they are now.
    static std::string Snapshot(unsigned type = CUserProfiles::archive_binary)
    {
        std::filesystem::remove("probe.xml");
        CUserProfiles probe(type, "probe.xml", {}, {});
        InstallSavedGame(probe);
        probe.AddUser("p", false);
        probe.SetCurUser("p");
        probe.SaveCurProfile();
        const std::vector<char>& data = probe.GetProfileData("p");
        return std::string(data.begin(), data.end());
    }

    static void Put(std::string& bytes, std::size_t at, std::uint32_t value)
    {
        std::memcpy(&bytes[at], &value, sizeof value);
    }

    // Stores the profiles `names`, the first one current at level 9, then
    // breaks its stored record (its class version becomes newer than the
    // program knows) and gives the record's bytes as they now stand in the
    // file.
    void StoreBrokenProfile(const std::vector<std::string>& names, bytes& broken)
    {
        {
            CUserProfiles& p = Open();
            for (const std::string& name : names)
                p.AddUser(name, false);
            p.SetCurUser(names.front());
            user_record->_adv_level = 9;
            p.SaveCurProfile();
            user_profiles.Destroy();
        }
        bytes file = read_file("profiles.xml");
        const std::string text(file.begin(), file.end());
        const std::vector<char> data = CUserProfiles(0u, "profiles.xml", {}, {}).GetProfileData(names.front());
        const std::size_t at = text.find(std::string(data.begin(), data.end()));
        ASSERT_NE(at, std::string::npos);
        file[at + 6] = 120;  // the player record's class version
        write_bytes("profiles.xml", file);
        broken.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + data.size()));
    }
};

} // namespace velmo::test
