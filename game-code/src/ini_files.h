// The start-up options: four XML documents in the resource area (the "ini
// files"), read once while the engine starts, before the window, the log and
// the audio exist.  Blocks in them apply to one edition, locale or build;
// later blocks and later files override earlier ones.  The engine's settings
// land in the application description, the game's own in GameIni.
#pragma once

#include "core/geometry.h"
#include "engine/ini.h"

#include <string>

// The game's start-up switches (the "Game" section), with copies of the
// application's id and version for the game to publish.
struct GameIni {
    std::string app_id;
    std::string app_version;
    bool use_cheats = false;
    bool for_tarv_site = false;
    bool send_trophies = false;
    bool extras = false;
    bool decrypt_load_data = false;
    bool encrypt_save_data = false;
    // The scramble of the saved files (user/scramble.h): the 32-bit word key
    // and the four bytes for a block's last 1 to 3 bytes, in hexadecimal.
    std::string scramble_key = "6c2e7d40";
    std::string scramble_table = "a5 3c 96 e1";
    std::string exit_url;
    velmo::core::point2i start_cursor_pos;
    // A developer's start: the scene (5 the game scene) that follows the
    // splash in place of the menu; 0 the menu.  Read only while use_cheats
    // is set.
    int start_scene = 0;
};

// The process's one record, filled by FillAppIni.
GameIni& GetGameIni();

// Appends a file to the list that FillAppIni reads.
void AddIniFile(const char* name);

// The ini callback of the engine start: reads every listed file in order
// into the description and GetGameIni(), empties the list and returns true.
// A missing file is logged by the XML layer and adds nothing; malformed
// shipped content is a crash report.  With an empty list nothing changes.
bool FillAppIni(velmo::engine::ini& description);

// "800x600x16" 1, "800x600x32" 2, "1024x768x16" 3, "1024x768x32" 4; any other
// text gives `current`.
int ParseVideoMode(const std::string& text, int current);
// "exec" 0, "work" 1, "auto" 2, "portable" 3; any other text gives `current`.
int ParseFolderMode(const std::string& text, int current);
