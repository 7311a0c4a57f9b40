// The rules the board plays by in a mode, and the chip kinds a level plays
// with, read from the game's depots: the game scene hands them to its board,
// and the headless players of the checks hand them to theirs.
#pragma once

#include "scenes/game/gamefield/game_field_owner.h"

#include <vector>

// The catalogue, the score tables, the bonus chips' flight and (in blitz,
// times the player's time factor) the blitz seconds, from the chips, common,
// bonus and blitz depots that exist.
FieldModeRules MakeFieldModeRules(int mode);

// The chip kinds of a fresh level, as the chips depot chooses them (none
// without the depot).
std::vector<ChipDesc> ChooseLevelChipTypes(const LevelDesc& level);

// The game settings (stage 8 of the game's start): the common, adventure,
// blitz and tourney depots and the board's settings from
// "Settings/Scenes/Game/game_settings.xml", and the field looks' depots.
void CreateGameSettingsDepots();

// The board's user events (a move hint shown, a processing pass with its
// record, the board idle with its statistics) handed to the rules of the
// user event depot, when it exists.
void FireBoardUserEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics);
