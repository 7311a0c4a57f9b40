// The profiles fixture: the depots with three balls and a bonus ball, the
// profiles opened over "profiles.xml" with the saved game installed, and a
// snapshot of the saved game as it is now.
#pragma once

#include "../user_files_fixture.h"

#include "user/saved_game.h"
#include "user/user.h"

#include <cstring>
#include <sstream>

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
};

} // namespace velmo::test
