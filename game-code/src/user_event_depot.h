// The user-event rules: tutorials, hints, rewards, trophies, city upgrades
// and the opening of game modes, as rules read from
// "Settings/user_events.xml".  Each rule has a condition on what the player
// does and up to four actions.  The game fires trigger kinds into the depot
// as things happen; the depot tests the live rules listed under the kind
// and runs the actions of those that hold.  Hints and tutorials reach the
// scenes through a queue of slots announced with observer event 100.
#pragma once

#include "game_types.h"
#include "user/user.h"
#include "utils/depot_provider.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct LevelPlayStatistics;

enum UserEventKind : int {
    UE_KIND_NONE = 0,
    UE_KIND_LEVEL_START = 1,
    UE_KIND_MOVE_HINT = 2,
    UE_KIND_MOVE = 3,
    UE_KIND_VALUE_GAINED = 4,
    UE_KIND_FIELD_CHANGED = 5,
    UE_KIND_LEVEL_TIME = 6,
    UE_KIND_BONUS_READY = 7,
    UE_KIND_LEVEL_COMPLETE = 8,
    UE_KIND_SHOP_ENTER = 9,
    UE_KIND_CONSTRUCTION_PUZZLE_ENTER = 10,
    UE_KIND_PLAN_SOLVED = 11,
    UE_KIND_CONSTRUCTION_BUILT = 12,
    UE_KIND_CONSTRUCTION_UPGRADED = 13,
    UE_KIND_EPOCH_COMPLETE = 14,
    UE_KIND_PLAY_TIME = 15,
    UE_KIND_COUNT = 17,
};

// Condition types, numbered as the names' positions in the name table.
enum UserEventIf : int {
    IF_UNKNOWN,
    IF_TEST,
    IF_PLAYER_MAKE_MATCH,
    IF_PLAYER_MAKE_COMBO,
    IF_PLAYER_MAKE_MATCH_SERIES,
    IF_PLAYER_MAKE_COMBO_SERIES,
    IF_PLAYER_MAKE_EFFECTIVE_MOVES_SERIES,
    IF_PLAYER_MAKE_MATCH_IN_TIME,
    IF_PLAYER_MAKE_COMBO_IN_TIME,
    IF_PLAYER_MAKE_EFFECTIVE_MOVES_IN_TIME,
    IF_PLAYER_MAKE_AUTOMATCH_CHAIN,
    IF_PLAYER_MAKE_MATCH_IN_LEVEL,
    IF_PLAYER_MAKE_COMBO_IN_LEVEL,
    IF_PLAYER_GET_RESOURCE_IN_LEVEL,
    IF_PLAYER_GET_RESOURCE,
    IF_PLAYER_GET_SCORE_IN_LEVEL,
    IF_PLAYER_GET_SCORE,
    IF_PLAYER_COMPLETE_LEVELS,
    IF_PLAYER_COMPLETE_LEVELS_IN_TIME,
    IF_PLAYER_COMPLETE_EPISODES,
    IF_PLAYER_COMPLETE_LEVELS_WITHOUT_LIFE_LOSS,
    IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE,
    IF_PLAYER_COMPLETE_LEVELS_WITHOUT_TIME_ALERT,
    IF_PLAYER_GET_READY_BONUSES,
    IF_PLAYER_SOLVE_PLAN,
    IF_PLAYER_BUILT_CONSTRUCTION,
    IF_PLAYER_MAKE_BUILT_SERIE,
    IF_PLAYER_UPGRADE_CONSTRUCTION,
    IF_PLAYER_SESSION_TIME,
    IF_GAME_SHOW_MOVE_HINT,
    IF_GAME_PUZZLE_TILE_APPEAR,
    IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR,
    IF_GAME_BALL_APPEAR,
    IF_GAME_PUZZLE_BALL_APPEAR,
    IF_GAME_MULTI_BALL_APPEAR,
    IF_GAME_BOMB_BALL_APPEAR,
    IF_GAME_LOCK_APPEAR,
    IF_GAME_DOUBLE_LOCK_APPEAR,
    IF_GAME_FREEZE_APPEAR,
    IF_GAME_TIME_FALL_BELOW,
    IF_GAME_BONUS_READY,
    IF_GAME_SHOP_ENTER,
    IF_GAME_CONSTRUCTION_PUZZLE_ENTER,
    IF_COUNT,
};

enum UserEventThen : int {
    THEN_UNKNOWN,
    THEN_SHOW_HINT,
    THEN_SHOW_TUTORIAL,
    THEN_PLAYER_ADD_TROPHY,
    THEN_PLAYER_ADD_RESOURCE,
    THEN_PLAYER_ADD_RESOURCE_PER_LEVEL,
    THEN_GAME_CHANGE_CHIP_WEIGHT,
    THEN_CITY_UPGRADE_BUILDING,
    THEN_GAME_MODE_AVAILABLE,
    THEN_USER_EVENT_AVAILABLE,
    THEN_COUNT,
};

enum HintType : int {
    HINT_UNKNOWN,
    HINT_INFO,
    HINT_CITY,
    HINT_GAMEMODE,
    HINT_ARROW,
    HINT_COUNT,
};

enum UserEventMode : int { UE_MODE_ANY = 0 };
enum UserEventLifespan : int {
    UE_LIFESPAN_SESSION = 1,
    UE_LIFESPAN_GAME = 2,
    UE_LIFESPAN_PROFILE = 3,
    UE_LIFESPAN_ETERNITY = 4,
};

// Kinds a condition type is listed under (0 ends the list).
struct UserEventIfDesc {
    int type;
    const char* name;
    int kinds[4];
};
const UserEventIfDesc& GetUserEventIfDesc(int type);
// 0 for a name not in the tables (exact comparison).
int UserEventIfFromName(const std::string& name);
int UserEventThenFromName(const std::string& name);
int HintTypeFromName(const std::string& name);

// A move or cascade of the board, as the board reports it with kind 3.
struct UserEventMove {
    enum : int { player_move = 1, cascade = 3 };
    float time = 0.0f;
    int kind = player_move;
    int chain = 0;
    // Gains by game variable (4: the score).
    std::array<int, 20> gains{};
    int longest_line = 0;
    // Required by IF_PLAYER_MAKE_MATCH_IN_LEVEL.
    bool in_level_match = false;
    int combo = 0;
    bool effective = false;
};

// What a firing place hands to the conditions of its kind.
struct UserEventArgs {
    const LevelPlayStatistics* statistics = nullptr;
    const UserEventMove* move = nullptr;
    // Kind 4: the variable and the gain; kind 7: the bonus type in `variable`;
    // kind 13: the upgrade in `amount`.
    int variable = 0;
    int amount = 0;
    // Kinds 12 and 13: the construction id.
    std::string id;
};

struct UserEventCondition {
    int type = IF_UNKNOWN;
    std::int64_t id = -1;
    std::string id_text;
    // A construction the condition watches (empty: none): the rule is tested,
    // and its counts go on, only while that construction stands bought.
    std::string construction;
    int amount = 0;
    int length = 0;
    int time = 0;
};

struct UserEventAction {
    int type = THEN_UNKNOWN;
    int pending = 1;
    std::int64_t id = -1;
    std::string id_text;
    int percent = 0;
    int amount = 0;
    std::int64_t upgrade = 0;
    bool available = true;
    std::string scene;
    std::int64_t page = -1;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float delay = 0.0f;
};

struct UserEventData {
    std::string id;
    int mode = GAME_MODE_ADVENTURE;
    int lifespan = UE_LIFESPAN_PROFILE;
    std::int64_t from_level = 0;
    std::int64_t to_level = 0;
    bool available = false;
    bool acquired = false;
    UserEventCondition condition;
    std::array<UserEventAction, 4> actions{};
    int counter = 0;
    bool flag = false;
    std::vector<float> timestamps;
};

// The progress of one rule, as the epoch snapshot keeps it.
struct UserEventStateData {
    std::string id;
    bool available = false;
    bool acquired = false;
    int counter = 0;
    bool flag = false;
    std::vector<float> timestamps;
    std::array<int, 4> pending{};
};

struct UserEventHint {
    enum : int { empty = 0, tutorial = 1, hint = 3 };
    int kind = empty;
    int hint_type = HINT_UNKNOWN;
    std::int64_t page = -1;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float delay = 0.0f;
    UserEventCondition condition;
    std::string rule_id;
    int action = -1;
};

// A slot of the hint queue as a profile stores it: empty, or the rule that
// queued the hint and the index of its action.
struct SavedHintSlot {
    bool filled = false;
    std::string rule_id;
    std::uint64_t action = 0;
};

// What opens a game mode: the adventure levels to win, as the rule that
// opens it asks, and how many the player has won towards them.  No levels
// (0) when no rule opens the mode by levels won.
struct ModeUnlock {
    int levels = 0;
    int won = 0;
};

class CUserEventDepot {
public:
    static constexpr const char* file_name = "Settings/user_events.xml";

    // Reads the rules from `file`.
    explicit CUserEventDepot(const std::string& file = file_name);

    void Load(const std::string& file = file_name);

    void FireEvents(int kind, const UserEventArgs& args);
    void Execute(UserEventData& rule);
    // A name that is no rule does nothing.
    void SetEventAvailable(const std::string& id, bool available);

    // The shared empty hint for a slot out of range or empty.
    const UserEventHint& GetHint(std::int64_t slot) const;
    void RemoveHint(std::int64_t slot);
    void RearmHint(std::int64_t slot);
    void SkipTutorials();

    void ResetForAdventure(int mode);
    void SaveGameStates(int mode, std::vector<UserEventStateData>& out) const;
    // The states of a snapshot SaveGameStates took for `mode`; a rule of the
    // game's lifespan for that mode the snapshot does not name (a rule newer
    // than the snapshot) starts as the rules file has it.
    void RestoreStates(int mode, const std::vector<UserEventStateData>& states);
    void RefreshKinds();
    // The credit amounts the chip-weight actions that have run set, set
    // again in the chips depot, in the rules file's order: what the rules
    // have given the player's chips so far.
    void ApplyChipCreditsSet() const;

    // The unlock of a game mode ("tourney", "blitz"), from the rule whose
    // action makes the mode available; the same rule opens it.
    ModeUnlock GetModeUnlock(const std::string& mode) const;

    // The live rule with an id; null for none.
    const UserEventData* FindEvent(const std::string& id) const;
    const std::vector<UserEventData>& GetEvents() const { return _events; }
    std::vector<UserEventData>& GetEvents() { return _events; }
    const std::vector<UserEventData>& GetDefaultEvents() const { return _default_events; }
    const std::map<std::string, TrophyData>& GetTrophies() const { return _trophies; }
    bool IsKindLive(int kind) const { return kind >= 0 && kind < UE_KIND_COUNT && _live_kinds[kind]; }
    std::size_t GetHintSlotCount() const { return _hints.size(); }
    // The slot holds a hint (of a rule or an empty one).
    bool HasHint(std::size_t slot) const { return slot < _hints.size() && _hints[slot] != nullptr; }
    // The hint queue rebuilt from stored slots, each filled slot as the
    // rule's action builds it; an unknown rule or action gives a hint with
    // the empty hint's values.
    void RestoreHints(const std::vector<SavedHintSlot>& slots);
    // The live rules by id, in id order.
    const std::map<std::string, std::size_t>& GetEventIndex() const { return _index; }

    static const UserEventHint& EmptyHint();

private:
    void Clear();
    void FlagKinds(const UserEventData& rule);
    bool Test(UserEventData& rule, int kind, const UserEventArgs& args);
    void QueueHint(const UserEventData& rule, std::size_t action_index);
    static std::shared_ptr<UserEventHint> MakeHint(const UserEventData& rule, std::size_t action_index);
    UserEventData* Find(const std::string& id);

    std::vector<UserEventData> _default_events;
    std::vector<UserEventData> _events;
    std::map<std::string, TrophyData> _trophies;
    std::map<std::string, std::size_t> _index;
    std::vector<std::size_t> _kinds[UE_KIND_COUNT];
    bool _live_kinds[UE_KIND_COUNT] = {};
    std::vector<std::shared_ptr<UserEventHint>> _hints;
};

// The rule ids of a THEN_USER_EVENT_AVAILABLE action's text, split at
// blanks and commas (empty pieces dropped).
std::vector<std::string> SplitRuleIds(const std::string& text);

inline velmo::depot_provider<CUserEventDepot> user_event_depot("user event depot");
