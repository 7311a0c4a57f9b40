// A player's progress kept as the game keeps a profile.
#pragma once

#include "user/saved_game.h"
#include "user/user_profiles.h"

namespace velmo::test {

// The player's progress kept as the game keeps a profile, and read back into
// the game: the game's own save and load of a current profile "p" (its file
// goes to the test's folder).  Made before the progress it stores.
class StoredProfile {
public:
    StoredProfile() : profiles_(CUserProfiles::archive_binary, "profiles.xml", {}, {})
    {
        GetSavedGame().ForgetKept();
        InstallSavedGame(profiles_);
        profiles_.AddUser("p", false);
        profiles_.SetCurUser("p");
    }

    // True when the profile holds the progress (whether or not its file
    // could be written beside the package).
    bool Save()
    {
        profiles_.SaveCurProfile();
        return !profiles_.GetProfileData("p").empty();
    }
    bool Load() { return profiles_.LoadCurProfile(); }

private:
    CUserProfiles profiles_;
};

} // namespace velmo::test
