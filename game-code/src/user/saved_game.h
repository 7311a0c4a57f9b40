// What a profile stores of the game, in its order: the player record
// ("UserData") and the player's part of the chip kinds ("ChipsData").  The
// user events, the trophy room and the game scene's levels in play follow
// them as those parts of the game join the saved state.
#pragma once

class CUserProfiles;

class CSavedGame {
public:
    // The archive form of the game's saved state (binary, without header).
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

// The one saved game of the process.
CSavedGame& GetSavedGame();

// Installs the saved game as the object the profiles store.
void InstallSavedGame(CUserProfiles& profiles);
