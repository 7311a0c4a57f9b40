/*
 * Turns the GameIni switches into named entries of the values service and reads them back by name.
 * Flags go in as ints 0 or 1 through flag, and texts go in as they are. The two getters return the
 * caller's default whenever Find gives null.
 */
#include "game_values.h"

#include "systems/values.h"

namespace {

// Stores a bool as the int 1 or 0, which GetGameValueBool reads back through as_int.
velmo::core::param flag(bool value)
{
    return velmo::core::param(value ? 1 : 0);
}

} // namespace

void PublishGameValues(velmo::IValues& values, const GameIni& ini)
{
    values.Create("use_cheats", flag(ini.use_cheats));
    values.Create("for_tarv_site", flag(ini.for_tarv_site));
    values.Create("extras", flag(ini.extras));
    values.Create("send_trophies", flag(ini.send_trophies));
    values.Create("game_id", velmo::core::param(ini.app_id));
    values.Create("game_version", velmo::core::param(ini.app_version));
    values.Create("decrypt_load_data", flag(ini.decrypt_load_data));
    values.Create("encrypt_save_data", flag(ini.encrypt_save_data));
    values.Create("exit_url", velmo::core::param(ini.exit_url));
}

bool GetGameValueBool(velmo::IValues& values, const std::string& name, bool default_value)
{
    const velmo::CGameValue* value = values.Find(name);
    // Any nonzero int reads as true, not only the 1 that flag stores.
    return value != nullptr ? value->GetValue().as_int() != 0 : default_value;
}

std::string GetGameValueString(velmo::IValues& values, const std::string& name, const std::string& default_value)
{
    const velmo::CGameValue* value = values.Find(name);
    return value != nullptr ? value->GetValue().as_string() : default_value;
}
