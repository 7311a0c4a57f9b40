// What the program's entry tells the engine about the game before it starts
// it: the game's identity and start-up settings over the engine's defaults,
// and the ini files that may override them.
#pragma once

#include "engine/ini.h"

// Sets the game's own values in a description made with the engine defaults.
void SetGameDescription(velmo::engine::ini& description);

// Lists the four ini files, in the order they override each other:
// "Settings/main.ini", "Settings/edition.ini", "Settings/locale.ini",
// "Settings/build.ini".
void AddGameIniFiles();
