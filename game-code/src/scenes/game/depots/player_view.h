// What the settings depots read of the current player, and the limits they
// give the game variables that their bonus balls credit.  The player record
// answers (user/player_view.cpp), so the depots never include it; reading
// without a record is the record holder's crash report, as before.
#pragma once

#include <cstdint>

namespace player_view {

// The game mode being played (GAME_MODE_*).
int GameMode();
// The blitz difficulty chosen (BLITZ_DIFFICULTY_*).
int BlitzDifficulty();
std::uint64_t CompletedAdventureLevels();
// The level the player is at in the current mode.
std::uint64_t CurrentLevel();
// Whether the jar of the bonus that a bonus ball credits (its game
// variable) is on show in the current mode: only then do its coins fall.
bool IsBonusOnShow(std::int64_t variable);
void SetValueLimits(int variable, int minimum, int maximum);

} // namespace player_view
