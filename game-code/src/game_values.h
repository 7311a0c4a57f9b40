// The ini's game switches as named values: published once at the start of a
// run through the values service, read anywhere in the game by name.
#pragma once

#include "ini_files.h"

#include <string>

namespace velmo {
class IValues;
}

// Creates, in this order, "use_cheats", "for_tarv_site", "extras",
// "send_trophies" (ints 0 or 1), "game_id", "game_version" (texts),
// "decrypt_load_data", "encrypt_save_data" (ints) and "exit_url" (text).
void PublishGameValues(velmo::IValues& values, const GameIni& ini);

// Whether the value's int reading is not 0; the default for a name never
// published.
bool GetGameValueBool(velmo::IValues& values, const std::string& name, bool default_value);
// The value's text reading; the default for a name never published.
std::string GetGameValueString(velmo::IValues& values, const std::string& name, const std::string& default_value);
