// Fuzzes the profiles file in both archive forms (binary and XML): the list
// with its current name, then every profile's saved game loaded into the
// player record, the chips and the user events, saved again and reloaded.
// Nothing may crash or stop the program.
#include "user_files.h"

#include "objects/xml.h"
#include "scenes/game/depots/chips_depot.h"
#include "user/saved_game.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <string>
#include <vector>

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
            profiles.LoadCurProfile();
            for (const std::string& name : names) {
                profiles.SetCurUser(name);
                profiles.GetCurUser();
            }
        }
        // The file a damaged input is set aside to stays until the next input.
        std::remove((path + ".damaged").c_str());
    }
    return 0;
}
