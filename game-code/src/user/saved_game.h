// What a profile stores of the game, in its order: the player record
// ("UserData"), the player's part of the chip kinds ("ChipsData"), the
// user-event states and the hint queue ("UserEvents"), the trophy room
// ("TrophyRoom") and the game scene's levels in play ("GameScene").
//
// The trophy room and the game scene attach themselves while they exist.
// Without them the same items are written from an empty room and empty
// slots, and read and dropped, so the stored form never depends on which
// scenes exist.
#pragma once

#include "scenes/game/depots/level_play_statistics.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CUserProfiles;

// The play clock of a level in play.
struct PlayTimerState {
    float time_max = 0.0f;
    float time_left = 0.0f;
    bool is_started = false;
    float play_time = 0.0f;
};

// What a level slot keeps of a level in play.
struct SavedLevelState {
    std::string game_field; // the board's saved text
    LevelPlayStatistics level_statistics;
    PlayTimerState play_timer;
};

// A level slot of the game scene.  Asked only while the player record says
// a level of the slot's mode and difficulty is in play.
class ISavedLevelSlot {
public:
    virtual void SaveLevel(SavedLevelState& state) = 0;
    virtual void LoadLevel(SavedLevelState&& state) = 0;

protected:
    ~ISavedLevelSlot() = default;
};

// The game scene's part of the saved state.
class ISavedGameScene {
public:
    // The slot of a mode (1 adventure, 3 blitz with difficulty 1 to 3,
    // 4 extras); null when the scene has none.
    virtual ISavedLevelSlot* GetSavedSlot(int mode, int difficulty) = 0;
    virtual std::vector<int>& GetHintsToShow() = 0;
    // After a load: no slot is in play.
    virtual void OnSavedStateLoaded() = 0;

protected:
    ~ISavedGameScene() = default;
};

struct SavedTrophyRoomState {
    std::map<std::string, bool> trophies_state;
    std::uint64_t status = 0;
    std::vector<std::string> sent_logins;
    bool glare_submit_button = false;
};

// The trophy room's part of the saved state; loading refreshes its trophies.
class ISavedTrophyRoom {
public:
    virtual void SaveRoom(SavedTrophyRoomState& state) = 0;
    virtual void LoadRoom(SavedTrophyRoomState&& state) = 0;

protected:
    ~ISavedTrophyRoom() = default;
};

// What a profile stored that the running game has no place for (user/saved_game.cpp).
struct KeptRecords;

// Stored records the running game does not know (rules and chip kinds its
// content lacks, because the content did not load or no longer has them;
// the trophy room's and the level slots' items while those do not exist)
// are kept from the load and written back unchanged by the saves, so a
// player's stored progress never shrinks because the game's own content
// failed to load.
class CSavedGame {
public:
    CSavedGame();
    ~CSavedGame();
    CSavedGame(const CSavedGame&) = delete;
    CSavedGame& operator=(const CSavedGame&) = delete;

    // Null detaches.
    void SetGameScene(ISavedGameScene* scene) { _scene = scene; }
    void SetTrophyRoom(ISavedTrophyRoom* room) { _room = room; }
    ISavedGameScene* GetGameScene() const { return _scene; }
    ISavedTrophyRoom* GetTrophyRoom() const { return _room; }
    // The game object's own step of a load, run between the trophy room and
    // the game scene; empty: none.
    void SetLoadStep(std::function<void()> step) { _load_step = std::move(step); }
    // Forgets the records kept from the last load: a game that starts anew
    // in the same process (the tests) keeps nothing of the one before.
    void ForgetKept();

    // What the game makes of a state once its archive has loaded whole, out
    // of it: the player's city brings what its constructions bring now.
    void Loaded();

    // The archive form of the game's saved state (binary or XML, without
    // header).
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
    // The player record's uuid (its first item) in a stored state, read
    // without loading the state; throws as a load does.
    template <class Archive>
    static boost::uuids::uuid ReadUuid(Archive& archive);

private:
    ISavedGameScene* _scene = nullptr;
    ISavedTrophyRoom* _room = nullptr;
    std::function<void()> _load_step;
    std::unique_ptr<KeptRecords> _kept;
};

// The one saved game of the process.
CSavedGame& GetSavedGame();

// Installs the saved game as the object the profiles store.
void InstallSavedGame(CUserProfiles& profiles);
