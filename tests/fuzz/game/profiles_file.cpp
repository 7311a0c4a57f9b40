// Fuzzes the profiles file in both archive forms (binary and XML): the list
// with its current name, then every profile's saved game loaded into the
// player record, the chips and the user events, saved again and reloaded.
// Nothing may crash or stop the program, and every name read is one the
// name field could make, none twice.  A binary file that reads without
// damage must have been read whole: the same bytes one shorter, or one
// longer, are damage.
#include "user_files.h"

#include "objects/xml.h"
#include "scenes/game/depots/chips_depot.h"
#include "user/saved_game.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Removes what reading an input leaves beside the file: the damaged file set
// aside, the record of the names mended and the copies of profiles that did
// not load.
void RemoveCopies(const std::string& path)
{
    std::remove((path + ".damaged").c_str());
    std::remove((path + ".mended").c_str());
    std::remove((path + ".unread").c_str());
    for (int copy = 2; std::remove((path + ".unread-" + std::to_string(copy)).c_str()) == 0; ++copy) {
    }
}

// Whether the binary file `bytes` reads without being set aside.
bool ReadsWithoutDamage(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    velmo::fuzz::WriteInput("profiles.xml", data, size);
    bool damaged = false;
    {
        CUserProfiles profiles(CUserProfiles::archive_binary, path, {}, {}, velmo::fuzz::WritePlainly);
        // Without the OS services a damaged file cannot be moved: it is kept,
        // and nothing is saved.
        damaged = !profiles.CanSave() || std::filesystem::exists(path + ".damaged");
    }
    RemoveCopies(path);
    return !damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velmo::fuzz::PrepareFolder() + "profiles.xml";
    if (!user_record.exists()) {
        user_record.Create();
        velmo::CXmlFile balls(R"(<Balls><Ball type="1" available="1"/><Ball type="2" available="1"/>
            <BonusBall type="21" available="1"/></Balls>)",
                              true);
        chips_depot.Create(balls.SelectNode("/*"));
        const std::string rules = R"(<UserEvents><UserEvent id="hint" available_by_default="1"><If type="IF_TEST"/>
            <Then type="THEN_SHOW_HINT" id="HINT_INFO"/><Then type="THEN_SHOW_TUTORIAL" id="HINT_CITY"/>
            </UserEvent><UserEvent id="count" available_by_default="1"><If type="IF_TEST"/></UserEvent>
            </UserEvents>)";
        user_event_depot.Create(velmo::fuzz::WriteInput(
            "user_events.xml", reinterpret_cast<const std::uint8_t*>(rules.data()), rules.size()));
    }
    for (const unsigned type : {CUserProfiles::archive_binary, CUserProfiles::archive_xml}) {
        velmo::fuzz::WriteInput("profiles.xml", data, size);
        {
            CUserProfiles profiles(type, path, {}, {}, velmo::fuzz::WritePlainly);
            InstallSavedGame(profiles);
            std::vector<std::string> names;
            profiles.GetUsers(names);
            // Whatever the file held, every name is one the name field
            // could make, and no two are alike.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!CUserProfiles::IsTypedName(names[i]) ||
                    std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
                        names.begin() + static_cast<std::ptrdiff_t>(i))
                    std::abort();
            profiles.LoadCurProfile();
            for (const std::string& name : names) {
                profiles.SetCurUser(name);
                profiles.GetCurUser();
            }
        }
        // The file a damaged input is set aside to stays until the next input.
        RemoveCopies(path);
    }
    if (size != 0 && ReadsWithoutDamage(path, data, size)) {
        std::vector<std::uint8_t> longer(data, data + size);
        longer.push_back(0);
        if (ReadsWithoutDamage(path, data, size - 1) || ReadsWithoutDamage(path, longer.data(), longer.size()))
            std::abort();
    }
    return 0;
}
