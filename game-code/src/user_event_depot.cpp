/*
 * Loads condition-and-action rules from the UserEvent nodes of an XML file and runs them as game
 * events arrive. Load keeps two copies of each loaded rule (a pristine default and a live one at
 * the same index), an id-to-index map, and, for each event kind, the list of rule indices that
 * kind can trigger. FireEvents walks one kind's list and filters each rule by mode, level range
 * and bought construction. Test then updates the rule's counters and decides, and Execute runs its
 * actions, which may queue hint slots or make other rules available. Hint slots, per-mode resets
 * and saved-state restores all act on the same live rules and then rebuild the live-kind flags.
 */
#include "user_event_depot.h"

#include "core/handles.h"
#include "core/param.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "systems/observers.h"
#include "user/progress_links.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Each row becomes {enum value, the enum's name as text, list of event kinds}; zero kinds are
// skipped by Load and FlagKinds. For example, IF_PLAYER_MAKE_MATCH_SERIES lists kinds 1 and 3, so
// its rule index goes into both of those _kinds lists.
#define IF_ROW(name, ...) {name, #name, {__VA_ARGS__}}
// GetUserEventIfDesc indexes this table directly by condition type, so the rows must stay in enum
// order, one per value up to IF_COUNT.
const UserEventIfDesc if_table[IF_COUNT] = {
    IF_ROW(IF_UNKNOWN, 0),
    IF_ROW(IF_TEST, 0),
    IF_ROW(IF_PLAYER_MAKE_MATCH, 3),
    IF_ROW(IF_PLAYER_MAKE_COMBO, 3),
    IF_ROW(IF_PLAYER_MAKE_MATCH_SERIES, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_COMBO_SERIES, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_EFFECTIVE_MOVES_SERIES, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_MATCH_IN_TIME, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_COMBO_IN_TIME, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_EFFECTIVE_MOVES_IN_TIME, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_AUTOMATCH_CHAIN, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_MATCH_IN_LEVEL, 1, 3),
    IF_ROW(IF_PLAYER_MAKE_COMBO_IN_LEVEL, 1, 3),
    IF_ROW(IF_PLAYER_GET_RESOURCE_IN_LEVEL, 1, 3),
    IF_ROW(IF_PLAYER_GET_RESOURCE, 4),
    IF_ROW(IF_PLAYER_GET_SCORE_IN_LEVEL, 1, 3),
    IF_ROW(IF_PLAYER_GET_SCORE, 4),
    IF_ROW(IF_PLAYER_COMPLETE_LEVELS, 8),
    IF_ROW(IF_PLAYER_COMPLETE_LEVELS_IN_TIME, 8),
    IF_ROW(IF_PLAYER_COMPLETE_EPISODES, 14),
    IF_ROW(IF_PLAYER_COMPLETE_LEVELS_WITHOUT_LIFE_LOSS, 8),
    IF_ROW(IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE, 8),
    IF_ROW(IF_PLAYER_COMPLETE_LEVELS_WITHOUT_TIME_ALERT, 8),
    IF_ROW(IF_PLAYER_GET_READY_BONUSES, 7),
    IF_ROW(IF_PLAYER_SOLVE_PLAN, 11),
    IF_ROW(IF_PLAYER_BUILT_CONSTRUCTION, 12),
    IF_ROW(IF_PLAYER_MAKE_BUILT_SERIE, 1, 12),
    IF_ROW(IF_PLAYER_UPGRADE_CONSTRUCTION, 13),
    IF_ROW(IF_PLAYER_SESSION_TIME, 15),
    IF_ROW(IF_GAME_SHOW_MOVE_HINT, 2),
    IF_ROW(IF_GAME_PUZZLE_TILE_APPEAR, 1, 5),
    IF_ROW(IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR, 1, 5),
    IF_ROW(IF_GAME_BALL_APPEAR, 1, 5),
    IF_ROW(IF_GAME_PUZZLE_BALL_APPEAR, 5),
    IF_ROW(IF_GAME_MULTI_BALL_APPEAR, 5),
    IF_ROW(IF_GAME_BOMB_BALL_APPEAR, 5),
    IF_ROW(IF_GAME_LOCK_APPEAR, 1),
    IF_ROW(IF_GAME_DOUBLE_LOCK_APPEAR, 1),
    IF_ROW(IF_GAME_FREEZE_APPEAR, 1),
    IF_ROW(IF_GAME_TIME_FALL_BELOW, 6),
    IF_ROW(IF_GAME_BONUS_READY, 7),
    IF_ROW(IF_GAME_SHOP_ENTER, 9),
    IF_ROW(IF_GAME_CONSTRUCTION_PUZZLE_ENTER, 10),
};
#undef IF_ROW

// IndexOf returns the position in this array as the THEN_ value, so the order must match the enum.
const char* const then_names[THEN_COUNT] = {
    "THEN_UNKNOWN", "THEN_SHOW_HINT", "THEN_SHOW_TUTORIAL", "THEN_PLAYER_ADD_TROPHY",
    "THEN_PLAYER_ADD_RESOURCE", "THEN_PLAYER_ADD_RESOURCE_PER_LEVEL", "THEN_GAME_CHANGE_CHIP_WEIGHT",
    "THEN_CITY_UPGRADE_BUILDING", "THEN_GAME_MODE_AVAILABLE", "THEN_USER_EVENT_AVAILABLE",
};

// Looked up by position in the same way as then_names, so the order must match the HINT_ values.
const char* const hint_names[HINT_COUNT] = {"HINT_UNKNOWN", "HINT_INFO", "HINT_CITY", "HINT_GAMEMODE",
                                            "HINT_ARROW"};

// Linear search by exact text; an unmatched name gives 0, the first (unknown) entry. For example,
// "HINT_CITY" gives 2.
template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<int>(i);
    return 0;
}

// Messages are dropped when the kernel log is not available.
void LogDebug(const char* text)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Debug("%s", text);
}

void LogWarning(const std::string& text)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning("%s", text.c_str());
}

// An empty or unrecognised mode falls back to adventure. "any" gives UE_MODE_ANY, which FireEvents
// accepts under any current game mode.
int ReadMode(const std::string& text)
{
    if (text.empty() || text == "adventure")
        return GAME_MODE_ADVENTURE;
    if (text == "tourney")
        return GAME_MODE_TOURNEY;
    if (text == "blitz")
        return GAME_MODE_BLITZ;
    if (text == "any")
        return UE_MODE_ANY;
    LogDebug("User events: undefined game mode encountered.");
    return GAME_MODE_ADVENTURE;
}

// Returns the list position plus one, so "game" gives 2. The order has to line up with the
// UE_LIFESPAN_ constants that the rest of this code compares against. An empty or unknown value
// gives the profile lifespan.
int ReadLifespan(const std::string& text)
{
    static const char* const names[] = {"session", "game", "profile", "eternity"};
    if (text.empty())
        return UE_LIFESPAN_PROFILE;
    for (int i = 0; i < 4; ++i)
        if (text == names[i])
            return i + 1;
    LogDebug("User events: undefined lifespan encountered.");
    return UE_LIFESPAN_PROFILE;
}

// Builds one action from a Then node. An unknown type returns at once with default fields. Known
// types always read amount, percent and the id text. The numeric id is parsed per type: as a hint
// name for hints, as an integer for resource and chip actions. Trophy, mode and rule-availability
// actions use only the id text.
UserEventAction ReadAction(const velmo::CXmlNode& node)
{
    UserEventAction action;
    action.type = UserEventThenFromName(node.GetString("type", ""));
    if (action.type == THEN_UNKNOWN)
        return action;
    action.amount = node.GetInt("amount", 0);
    action.percent = node.GetInt("percent", 0);
    action.id_text = node.GetString("id", "");
    switch (action.type) {
    case THEN_SHOW_HINT:
    case THEN_SHOW_TUTORIAL: {
        action.id = HintTypeFromName(action.id_text);
        action.page = node.GetInt("page", 0);
        action.scene = node.GetString("scene", "");
        action.delay = node.GetFloat("delay", 0.0f);
        // A missing offset gives (0, 0).
        const velmo::core::vector2f offset = node.GetVector2f("offset", velmo::core::vector2f(0.0f, 0.0f));
        action.offset_x = offset.x;
        action.offset_y = offset.y;
        break;
    }
    case THEN_PLAYER_ADD_RESOURCE:
    case THEN_PLAYER_ADD_RESOURCE_PER_LEVEL:
    case THEN_GAME_CHANGE_CHIP_WEIGHT:
        action.id = node.GetInt("id", 0);
        break;
    case THEN_CITY_UPGRADE_BUILDING:
        action.upgrade = node.GetInt("upgrade", 0);
        break;
    case THEN_USER_EVENT_AVAILABLE:
        // Defaults to true, so an action without the attribute enables the rules it lists.
        action.available = node.GetBool("available", true);
        break;
    default:
        break;
    }
    return action;
}


// Count-and-test.
bool Count(UserEventData& rule)
{
    // Pre-increments, then compares. With amount 3 it first holds on the third call, and the
    // counter keeps rising on later calls.
    return ++rule.counter >= rule.condition.amount;
}

// A series step: a qualifying player's move counts, another one breaks the
// series; a cascade only tests.
bool Series(UserEventData& rule, const UserEventMove& move, bool qualifies)
{
    // A cascade neither counts nor breaks the series; it only reports the current state.
    if (move.kind != UserEventMove::player_move)
        return rule.counter >= rule.condition.amount;
    if (qualifies)
        return Count(rule);
    // A non-qualifying player move restarts the series. The result holds then only when amount is
    // zero or less.
    rule.counter = 0;
    return rule.condition.amount <= 0;
}

// An in-time step: a qualifying player's move is stamped; the stamps older
// than the window before it go.
bool InTime(UserEventData& rule, const UserEventMove& move, bool qualifies)
{
    // Non-player or non-qualifying moves leave the stamps alone and never satisfy the rule.
    if (move.kind != UserEventMove::player_move || !qualifies)
        return false;
    rule.timestamps.push_back(move.time);
    // Stamps are pushed in move order, so they stay ascending and the stale ones form a prefix.
    // With time 5 and stamps 1, 3, 7 at move time 7, oldest is 2: stamp 1 is erased and two stamps
    // remain to compare with amount.
    const float oldest = move.time - static_cast<float>(rule.condition.time);
    const auto keep = std::find_if(rule.timestamps.begin(), rule.timestamps.end(), [&](float t) { return t >= oldest; });
    rule.timestamps.erase(rule.timestamps.begin(), keep);
    return static_cast<int>(rule.timestamps.size()) >= rule.condition.amount;
}

// After a broken streak: the counter restarts and the test is made.
bool Streak(UserEventData& rule, bool qualifies)
{
    // Unlike Series, every call either counts or restarts. There is no test-only path.
    if (qualifies)
        return Count(rule);
    rule.counter = 0;
    return rule.counter >= rule.condition.amount;
}

// Counts how many of the bonus slots 0 to 8 the user reports as full.
int ReadyBonuses(const CUser& user)
{
    int ready = 0;
    for (int n = 0; n < 9; ++n)
        ready += user.IsBonusFull(n) ? 1 : 0;
    return ready;
}

} // namespace

// Splits on spaces, commas, tabs and line breaks, and drops empty pieces. For example, "a, b"
// gives {"a", "b"}.
std::vector<std::string> SplitRuleIds(const std::string& text)
{
    std::vector<std::string> ids;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty())
                ids.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        ids.push_back(std::move(current));
    return ids;
}

const UserEventIfDesc& GetUserEventIfDesc(int type)
{
    // An out-of-range type maps to row 0, whose kinds are all zero, so such a type joins no kind
    // list.
    return if_table[type >= 0 && type < IF_COUNT ? type : 0];
}

int UserEventIfFromName(const std::string& name)
{
    // Linear search by the row's text name; no match gives IF_UNKNOWN.
    for (const UserEventIfDesc& row : if_table)
        if (name == row.name)
            return row.type;
    return IF_UNKNOWN;
}

int UserEventThenFromName(const std::string& name)
{
    return IndexOf(then_names, name);
}

int HintTypeFromName(const std::string& name)
{
    return IndexOf(hint_names, name);
}

// A single default-constructed hint, returned by GetHint for missing or cleared slots, so callers
// always get a reference.
const UserEventHint& CUserEventDepot::EmptyHint()
{
    static const UserEventHint empty;
    return empty;
}

CUserEventDepot::CUserEventDepot(const std::string& file)
{
    Load(file);
}

// Empties both rule copies, the id index, the trophies, every kind list, the live flags and the
// hint slots.
void CUserEventDepot::Clear()
{
    _default_events.clear();
    _events.clear();
    _trophies.clear();
    _index.clear();
    for (auto& list : _kinds)
        list.clear();
    std::fill(std::begin(_live_kinds), std::end(_live_kinds), false);
    _hints.clear();
}

// Replaces all loaded state; hint slots from an earlier load are dropped by Clear.
void CUserEventDepot::Load(const std::string& file)
{
    Clear();
    const velmo::CXmlFile document(file, false);
    const velmo::CXmlNodeList nodes = document.SelectNodes("//UserEvents/UserEvent");
    // Trophies registered below are stamped with this load time.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (unsigned i = 0; i < nodes.GetCount(); ++i) {
        const velmo::CXmlNode node = nodes.GetNode(i);
        UserEventData rule;
        rule.id = node.GetString("id", "");
        const velmo::CXmlNode condition = node.SelectNode("If");
        rule.condition.type = condition.IsValid() ? UserEventIfFromName(condition.GetString("type", "")) : IF_UNKNOWN;
        // Rules without a known condition never enter _events or the index, so Find does not see
        // them.
        if (rule.condition.type == IF_UNKNOWN) {
            LogWarning("User events: event '" + rule.id + "' has no known condition and is left out.");
            continue;
        }
        rule.mode = ReadMode(node.GetString("mode", ""));
        rule.lifespan = ReadLifespan(node.GetString("lifespan", ""));
        rule.from_level = node.GetInt("from_level", 0);
        rule.to_level = node.GetInt("to_level", 0);
        // A rule stays inert until this attribute or a THEN_USER_EVENT_AVAILABLE action turns it
        // on.
        rule.available = node.GetBool("available_by_default", false);
        rule.condition.id = condition.GetInt("id", 0);
        rule.condition.id_text = condition.GetString("id", "");
        rule.condition.construction = condition.GetString("construction", "");
        rule.condition.amount = condition.GetInt("amount", 0);
        // "length" falls back to "min_length" and then to 0.
        rule.condition.length = condition.GetInt("length", condition.GetInt("min_length", 0));
        rule.condition.time = condition.GetInt("time", 0);

        const velmo::CXmlNodeList actions = node.SelectNodes("Then");
        // rule.actions has a fixed size; Then nodes beyond it are ignored.
        if (actions.GetCount() > rule.actions.size())
            LogWarning("User events: event '" + rule.id + "' keeps only its first four actions.");
        for (unsigned k = 0; k < actions.GetCount() && k < rule.actions.size(); ++k) {
            UserEventAction& action = rule.actions[k];
            action = ReadAction(actions.GetNode(k));
            if (action.type == THEN_UNKNOWN)
                LogWarning("User events: event '" + rule.id + "' has an action of no known type.");
            // Each trophy action registers its id with its points and the load time. emplace keeps
            // the first entry when an id repeats.
            if (action.type == THEN_PLAYER_ADD_TROPHY)
                _trophies.emplace(action.id_text, TrophyData{actions.GetNode(k).GetInt("points", 0), now});
        }

        // The same index addresses _events and _default_events. ResetForAdventure and
        // RestoreStates copy defaults over live rules by this index.
        const std::size_t index = _events.size();
        _default_events.push_back(rule);
        _events.push_back(rule);
        // With duplicate rule ids, emplace keeps the first index, so Find reaches only that rule,
        // though later duplicates still fire through _kinds.
        _index.emplace(rule.id, index);
        for (int kind : GetUserEventIfDesc(rule.condition.type).kinds) {
            if (kind != 0) {
                // Kinds are marked live here even for rules that are not yet available;
                // RefreshKinds and FireEvents narrow this later.
                _kinds[kind].push_back(index);
                _live_kinds[kind] = true;
            }
        }
    }
}

// Returns a pointer into _events. Its size changes only in Load and Clear, so the pointer lasts
// until the next reload.
UserEventData* CUserEventDepot::Find(const std::string& id)
{
    const auto it = _index.find(id);
    return it != _index.end() ? &_events[it->second] : nullptr;
}

// Uses the first adventure rule that counts completed levels and has an action making this mode
// available. For example, amount 10 and counter 12 give won 10. An acquired rule reports all
// levels won. If no rule matches, a default ModeUnlock is returned.
ModeUnlock CUserEventDepot::GetModeUnlock(const std::string& mode) const
{
    for (const UserEventData& rule : _events) {
        if (rule.condition.type != IF_PLAYER_COMPLETE_LEVELS || rule.mode != GAME_MODE_ADVENTURE)
            continue;
        const bool opens = std::any_of(rule.actions.begin(), rule.actions.end(), [&mode](const UserEventAction& action) {
            return action.type == THEN_GAME_MODE_AVAILABLE && action.id_text == mode;
        });
        if (!opens)
            continue;
        ModeUnlock unlock;
        unlock.levels = rule.condition.amount;
        unlock.won = rule.acquired ? unlock.levels : std::clamp(static_cast<int>(rule.counter), 0, unlock.levels);
        return unlock;
    }
    return ModeUnlock{};
}

// Const wrapper over Find; the rule is only read through the returned pointer.
const UserEventData* CUserEventDepot::FindEvent(const std::string& id) const
{
    return const_cast<CUserEventDepot*>(this)->Find(id);
}

// Only sets flags. Clearing happens in RefreshKinds and inside FireEvents.
void CUserEventDepot::FlagKinds(const UserEventData& rule)
{
    if (!rule.available || rule.acquired)
        return;
    for (int kind : GetUserEventIfDesc(rule.condition.type).kinds)
        if (kind != 0)
            _live_kinds[kind] = true;
}

// Recomputes the flags from scratch: a kind stays live only if some available, unacquired rule can
// trigger it.
void CUserEventDepot::RefreshKinds()
{
    std::fill(std::begin(_live_kinds), std::end(_live_kinds), false);
    for (const UserEventData& rule : _events)
        FlagKinds(rule);
}

// Making a rule unavailable does not clear flags. FireEvents turns the kind off on its next pass
// if no live rule remains.
void CUserEventDepot::SetEventAvailable(const std::string& id, bool available)
{
    if (UserEventData* rule = Find(id)) {
        rule->available = available;
        FlagKinds(*rule);
    }
}

// Entry point for every game event. kind selects both the rule list and the branch of Test; args
// carry the event's data.
void CUserEventDepot::FireEvents(int kind, const UserEventArgs& args)
{
    if (!IsKindLive(kind))
        return;
    const CUser* user = user_record.get();
    // Without a user record, mode is GAME_MODE_NONE and level is -1, so any rule with a from_level
    // set fails.
    const int mode = user != nullptr ? user->_game_mode : GAME_MODE_NONE;
    const std::int64_t level = user != nullptr ? user->GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE) : -1;
    // The flag is cleared and set again only when some rule is still available and unacquired.
    // Once all of a kind's rules are done, later firings return at the cheap check above.
    _live_kinds[kind] = false;
    // By index: a nested firing may change the rules, never their number.
    const std::vector<std::size_t> indices = _kinds[kind];
    // Iterates a copy, so a nested FireEvents or SetEventAvailable from Execute cannot disturb
    // this loop.
    for (std::size_t index : indices) {
        UserEventData& rule = _events[index];
        if (!rule.available || rule.acquired)
            continue;
        _live_kinds[kind] = true;
        const bool mode_fits = rule.mode == UE_MODE_ANY || rule.mode == mode;
        // Zero means unbounded. With from_level 5 and to_level 10, levels 5 to 10 pass.
        const bool from_fits = rule.from_level == 0 || rule.from_level <= level;
        const bool to_fits = rule.to_level == 0 || rule.to_level >= level;
        // A rule naming a construction needs a user who has bought it.
        const bool stands = rule.condition.construction.empty() ||
                            (user != nullptr && user->IsConstructionBought(rule.condition.construction));
        // Test runs only after the cheaper filters, so counters move only for rules whose mode,
        // level and construction fit.
        if (mode_fits && from_fits && to_fits && stands && Test(rule, kind, args))
            Execute(rule);
    }
}

// Updates the rule's progress for this event and reports whether its condition now holds. Level
// start first clears per-level progress; the other kinds dispatch on the condition type.
bool CUserEventDepot::Test(UserEventData& rule, int kind, const UserEventArgs& args)
{
    const UserEventCondition& c = rule.condition;
    const CUser* user = user_record.get();
    const LevelPlayStatistics* s = args.statistics;
    const UserEventMove* move = args.move;

    // For the per-level types, level start resets progress and returns false. Other types fall
    // through, so level start then shares the field tests with UE_KIND_FIELD_CHANGED.
    if (kind == UE_KIND_LEVEL_START) {
        switch (c.type) {
        case IF_PLAYER_MAKE_MATCH_IN_TIME:
        case IF_PLAYER_MAKE_COMBO_IN_TIME:
        case IF_PLAYER_MAKE_EFFECTIVE_MOVES_IN_TIME:
            rule.timestamps.clear();
            return false;
        case IF_PLAYER_MAKE_MATCH_SERIES:
        case IF_PLAYER_MAKE_COMBO_SERIES:
        case IF_PLAYER_MAKE_EFFECTIVE_MOVES_SERIES:
        case IF_PLAYER_MAKE_AUTOMATCH_CHAIN:
        case IF_PLAYER_MAKE_MATCH_IN_LEVEL:
        case IF_PLAYER_MAKE_COMBO_IN_LEVEL:
        case IF_PLAYER_GET_RESOURCE_IN_LEVEL:
        case IF_PLAYER_GET_SCORE_IN_LEVEL:
        case IF_PLAYER_MAKE_BUILT_SERIE:
            rule.counter = 0;
            return false;
        default:
            break;
        }
    }

    switch (kind) {
    case UE_KIND_MOVE: {
        if (move == nullptr)
            return false;
        const bool player = move->kind == UserEventMove::player_move;
        switch (c.type) {
        case IF_PLAYER_MAKE_MATCH:
            // c.length is a minimum; a player match of exactly that length passes.
            return player && move->longest_line >= c.length;
        case IF_PLAYER_MAKE_COMBO:
            return player && move->combo >= c.length;
        case IF_PLAYER_MAKE_MATCH_SERIES:
            return Series(rule, *move, move->longest_line >= c.length);
        case IF_PLAYER_MAKE_COMBO_SERIES:
            return Series(rule, *move, move->combo >= c.length);
        case IF_PLAYER_MAKE_EFFECTIVE_MOVES_SERIES:
            return Series(rule, *move, move->effective);
        case IF_PLAYER_MAKE_MATCH_IN_TIME:
            return InTime(rule, *move, move->longest_line >= c.length);
        case IF_PLAYER_MAKE_COMBO_IN_TIME:
            return InTime(rule, *move, move->combo >= c.length);
        case IF_PLAYER_MAKE_EFFECTIVE_MOVES_IN_TIME:
            return InTime(rule, *move, move->effective);
        case IF_PLAYER_MAKE_AUTOMATCH_CHAIN:
            // Holds only on a cascade, and compares the chain length with amount directly without
            // counting.
            return !player && move->chain >= c.amount;
        case IF_PLAYER_MAKE_MATCH_IN_LEVEL:
            // Count comes last, so short-circuiting lets the counter rise only on qualifying
            // moves.
            return player && move->in_level_match && move->longest_line >= c.length && Count(rule);
        case IF_PLAYER_MAKE_COMBO_IN_LEVEL:
            return player && move->combo != 0 && move->combo >= c.length && Count(rule);
        case IF_PLAYER_GET_RESOURCE_IN_LEVEL:
            // An id outside the gains list adds nothing, but the test still runs.
            if (c.id >= 0 && c.id < static_cast<std::int64_t>(move->gains.size()))
                rule.counter += move->gains[static_cast<std::size_t>(c.id)];
            return rule.counter >= c.amount;
        case IF_PLAYER_GET_SCORE_IN_LEVEL:
            rule.counter += move->gains[GV_SCORE];
            return rule.counter >= c.amount;
        default:
            return false;
        }
    }
    case UE_KIND_VALUE_GAINED: {
        // The counter grows only for the matching variable, yet the test runs on every gained
        // value, so a reached total keeps holding.
        const bool fits = (c.type == IF_PLAYER_GET_RESOURCE && args.variable == c.id) ||
                          (c.type == IF_PLAYER_GET_SCORE && args.variable == GV_SCORE);
        if (fits)
            rule.counter += args.amount;
        return rule.counter >= c.amount;
    }
    case UE_KIND_LEVEL_COMPLETE: {
        if (s == nullptr)
            return false;
        switch (c.type) {
        case IF_PLAYER_COMPLETE_LEVELS:
            return Count(rule);
        case IF_PLAYER_COMPLETE_LEVELS_IN_TIME:
            // Levels finished within c.time extend the streak; a slower one restarts it.
            return Streak(rule, s->time <= static_cast<float>(c.time));
        case IF_PLAYER_COMPLETE_LEVELS_WITHOUT_LIFE_LOSS:
            return Streak(rule, s->n_lives_loss == 0);
        case IF_PLAYER_COMPLETE_LEVELS_WITHOUT_TIME_ALERT:
            return Streak(rule, !s->was_time_alert);
        case IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE:
            // A level that met no bonus at all proves nothing either way.
            if (s->bonus_gains.empty() && (user == nullptr || ReadyBonuses(*user) == 0)) {
                rule.counter = 0;
                return c.amount <= 0;
            }
            // Bonuses were present and none were used, so the level extends the streak; any use
            // restarts it.
            if (s->bonus_uses.empty())
                return Count(rule);
            rule.counter = 0;
            return c.amount <= 0;
        default:
            return false;
        }
    }
    case UE_KIND_EPOCH_COMPLETE:
    case UE_KIND_PLAN_SOLVED:
    case UE_KIND_CONSTRUCTION_UPGRADED:
    case UE_KIND_MOVE_HINT:
        // These kinds count each firing toward amount, whatever the event's data.
        return Count(rule);
    case UE_KIND_BONUS_READY:
        // Ready-bonus rules compare the user's full slots with amount; other rules on this kind
        // match the event's variable against the condition id.
        if (c.type == IF_PLAYER_GET_READY_BONUSES)
            return user != nullptr && ReadyBonuses(*user) >= c.amount;
        return args.variable == c.id;
    case UE_KIND_CONSTRUCTION_BUILT:
        // A construction rule holds on an exact id match, with no counting.
        if (c.type == IF_PLAYER_BUILT_CONSTRUCTION)
            return args.id == c.id_text;
        return Count(rule);
    case UE_KIND_PLAY_TIME:
        // amount is scaled by 60 * 1000 before the comparison, so amount 15 compares the session
        // timer against 900000.
        return user != nullptr && user->_session_timer.time() >= static_cast<std::int64_t>(c.amount) * 60 * 1000;
    case UE_KIND_SHOP_ENTER:
        return true;
    case UE_KIND_LEVEL_START:
    case UE_KIND_FIELD_CHANGED: {
        if (s == nullptr)
            return false;
        // Each count is what remains on the field: the total minus the broken ones.
        const std::int64_t puzzle_cells = s->n_puzzle_cells - s->n_puzzle_cells_broke;
        const std::int64_t puzzles = s->n_puzzles - s->n_puzzles_broke;
        const std::int64_t locked = s->n_locked_chips - s->n_locked_chips_broke;
        const std::int64_t locks = s->n_locks - s->n_locks_broke;
        switch (c.type) {
        case IF_GAME_PUZZLE_TILE_APPEAR:
            // For example, 3 remaining puzzle cells and 4 puzzles give 4 < 6 here and 3 < 4 for
            // the double-tile case, so both hold.
            return puzzle_cells != 0 && puzzles < 2 * puzzle_cells;
        case IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR:
            return puzzle_cells != 0 && puzzle_cells < puzzles;
        case IF_GAME_BALL_APPEAR: {
            // Without a level depot there is no chip list to search, so the test fails.
            if (!level_depot.exists())
                return false;
            const std::vector<ChipDesc>& chips = level_depot->GetChipTypes();
            return std::any_of(chips.begin(), chips.end(), [&](const ChipDesc& chip) { return chip.type == c.id; });
        }
        case IF_GAME_PUZZLE_BALL_APPEAR:
            return s->was_puzzle_ball;
        case IF_GAME_BOMB_BALL_APPEAR:
            return s->was_bomb_ball;
        case IF_GAME_LOCK_APPEAR:
            return locked != 0 && locks < 2 * locked;
        case IF_GAME_DOUBLE_LOCK_APPEAR:
            return locked != 0 && locked < locks;
        case IF_GAME_FREEZE_APPEAR:
            // Holds while any freeze is still unbroken.
            return s->n_freezes_broke != s->n_freezes;
        default:
            // IF_GAME_MULTI_BALL_APPEAR is listed here but has no test.
            return false;
        }
    }
    case UE_KIND_LEVEL_TIME:
        // Holds once the time left drops below c.time.
        return s != nullptr && s->time_left < static_cast<float>(c.time);
    default:
        // Kind 10 (IF_GAME_CONSTRUCTION_PUZZLE_ENTER) never holds.
        return false;
    }
}

// Reuses the first slot that is null or holds an empty-kind hint, and appends a slot otherwise.
// The slot number is the handle that GetHint, RemoveHint and RearmHint take, and it is passed to
// the engine observers along with the scene.
void CUserEventDepot::QueueHint(const UserEventData& rule, std::size_t action_index)
{
    const UserEventAction& action = rule.actions[action_index];
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Debug("User event: show hint (scene %s, type %d, page %d)",
                                 action.scene.empty() ? "current" : action.scene.c_str(), static_cast<int>(action.id),
                                 static_cast<int>(action.page));
    std::size_t slot = 0;
    while (slot < _hints.size() && _hints[slot] != nullptr && _hints[slot]->kind != UserEventHint::empty)
        ++slot;
    if (slot == _hints.size())
        _hints.emplace_back();
    _hints[slot] = MakeHint(rule, action_index);
    if (velmo::engine_observers.is_available())
        velmo::engine_observers->Notify(100, static_cast<int>(slot), action.scene);
}

// Stores the rule id and action index with the hint, so RestoreHints can rebuild it and RearmHint
// can find its rule again.
std::shared_ptr<UserEventHint> CUserEventDepot::MakeHint(const UserEventData& rule, std::size_t action_index)
{
    const UserEventAction& action = rule.actions[action_index];
    auto hint = std::make_shared<UserEventHint>();
    hint->kind = action.type == THEN_SHOW_TUTORIAL ? UserEventHint::tutorial : UserEventHint::hint;
    hint->hint_type = static_cast<int>(action.id);
    hint->page = action.page;
    hint->offset_x = action.offset_x;
    hint->offset_y = action.offset_y;
    hint->delay = action.delay;
    hint->condition = rule.condition;
    hint->rule_id = rule.id;
    hint->action = static_cast<int>(action_index);
    return hint;
}

// Keeps slot positions: unfilled saved slots become null. A filled slot whose rule or action can
// no longer be found becomes a default hint instead of shifting later slots.
void CUserEventDepot::RestoreHints(const std::vector<SavedHintSlot>& slots)
{
    _hints.clear();
    for (const SavedHintSlot& saved : slots) {
        if (!saved.filled) {
            _hints.emplace_back();
            continue;
        }
        const UserEventData* rule = FindEvent(saved.rule_id);
        if (rule != nullptr && saved.action < rule->actions.size())
            _hints.push_back(MakeHint(*rule, static_cast<std::size_t>(saved.action)));
        else
            _hints.push_back(std::make_shared<UserEventHint>());
    }
}

// The rule is marked acquired before any action runs, so a nested FireEvents skips it.
void CUserEventDepot::Execute(UserEventData& rule)
{
    rule.acquired = true;
    // Each action runs on a copy: it may fire further kinds, which may
    // reach this rule again.
    for (std::size_t i = 0; i < rule.actions.size(); ++i) {
        UserEventAction& slot = rule.actions[i];
        // Only pending actions run. Pending is cleared before the action runs, so a re-entrant
        // call cannot run it twice.
        if (slot.type == THEN_UNKNOWN || slot.pending == 0)
            continue;
        slot.pending = 0;
        const UserEventAction action = slot;
        CUser* user = user_record.get();
        switch (action.type) {
        case THEN_SHOW_HINT:
        case THEN_SHOW_TUTORIAL:
            QueueHint(rule, i);
            break;
        case THEN_PLAYER_ADD_TROPHY:
            if (user != nullptr)
                user->AddTrophy(action.id_text, TrophyData{0, static_cast<std::int64_t>(std::time(nullptr))});
            break;
        case THEN_PLAYER_ADD_RESOURCE:
            if (user != nullptr)
                user->AddValue(static_cast<int>(action.id), action.amount);
            break;
        case THEN_PLAYER_ADD_RESOURCE_PER_LEVEL:
            if (user != nullptr)
                user->AddPrizeResource(static_cast<int>(action.id), action.amount);
            break;
        case THEN_GAME_CHANGE_CHIP_WEIGHT:
            if (chips_depot.exists())
                chips_depot->SetCreditAmount(action.id, action.amount);
            break;
        case THEN_CITY_UPGRADE_BUILDING: {
            // A rule raises a bought construction, never lowers one (a city
            // some other way already raised keeps its upgrade).
            const auto upgrade = static_cast<unsigned>(action.upgrade);
            if (user != nullptr && user->IsConstructionBought(action.id_text) &&
                user->_city.constructions[action.id_text].upgrade < upgrade) {
                user->SetConstructionUpgrade(action.id_text, upgrade);
                if (progress_links.city != nullptr)
                    progress_links.city->SetConstructionUpgrade(action.id_text, upgrade, 0);
            }
            break;
        }
        case THEN_GAME_MODE_AVAILABLE:
            // Only "blitz" and "tourney" are recognised; any other id does nothing.
            if (user != nullptr && action.id_text == "blitz")
                user->_blz_is_enabled = true;
            else if (user != nullptr && action.id_text == "tourney")
                user->_trn_is_enabled = true;
            break;
        case THEN_USER_EVENT_AVAILABLE:
            // The id text may list several rule ids; each one found is switched, and its kinds are
            // flagged if it became live.
            for (const std::string& id : SplitRuleIds(action.id_text))
                SetEventAvailable(id, action.available);
            break;
        default:
            break;
        }
    }
}

// Out-of-range and null slots give the shared empty hint rather than failing.
const UserEventHint& CUserEventDepot::GetHint(std::int64_t slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= _hints.size() || _hints[slot] == nullptr)
        return EmptyHint();
    return *_hints[slot];
}

// Nulls the slot instead of erasing it, so later slot numbers stay valid and QueueHint can reuse
// this one.
void CUserEventDepot::RemoveHint(std::int64_t slot)
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < _hints.size())
        _hints[slot].reset();
}

// Re-pends only the action that made this hint. The whole rule's progress is reset and its kinds
// are flagged, so it can fire and show the hint again.
void CUserEventDepot::RearmHint(std::int64_t slot)
{
    const UserEventHint& hint = GetHint(slot);
    UserEventData* rule = hint.kind != UserEventHint::empty ? Find(hint.rule_id) : nullptr;
    if (rule == nullptr)
        return;
    if (hint.action >= 0 && static_cast<std::size_t>(hint.action) < rule->actions.size())
        rule->actions[hint.action].pending = 1;
    rule->acquired = false;
    rule->counter = 0;
    rule->flag = false;
    rule->timestamps.clear();
    FlagKinds(*rule);
}

// Drops pending tutorial actions from unacquired rules. A rule left with no other pending known
// action counts as acquired.
void CUserEventDepot::SkipTutorials()
{
    for (UserEventData& rule : _events) {
        if (rule.acquired)
            continue;
        bool other_pending = false;
        for (UserEventAction& action : rule.actions) {
            if (action.type == THEN_SHOW_TUTORIAL)
                action.pending = 0;
            else if (action.type != THEN_UNKNOWN && action.pending != 0)
                other_pending = true;
        }
        if (!other_pending)
            rule.acquired = true;
    }
    // Queued tutorials are swapped for default hints, so the slot count is unchanged.
    for (auto& hint : _hints)
        if (hint != nullptr && hint->kind == UserEventHint::tutorial)
            hint = std::make_shared<UserEventHint>();
}

// Unacquired profile rules of exactly this mode keep their availability but lose their progress.
// Game-lifespan rules of this mode or any mode return to their loaded state. Session and eternity
// rules, and profile rules with mode any, are left alone.
void CUserEventDepot::ResetForAdventure(int mode)
{
    for (std::size_t i = 0; i < _events.size(); ++i) {
        UserEventData& rule = _events[i];
        if (rule.lifespan == UE_LIFESPAN_PROFILE && rule.mode == mode && !rule.acquired) {
            rule.counter = 0;
            rule.flag = false;
            rule.timestamps.clear();
        } else if (rule.lifespan == UE_LIFESPAN_GAME && (rule.mode == mode || rule.mode == UE_MODE_ANY)) {
            rule = _default_events[i];
        }
    }
    RefreshKinds();
}

// Reapplies every chip-weight action whose pending is zero, which includes each one Execute has
// run. This restores the weights after the chip depot is set up again.
void CUserEventDepot::ApplyChipCreditsSet() const
{
    if (!chips_depot.exists())
        return;
    for (const UserEventData& rule : _events)
        for (const UserEventAction& action : rule.actions)
            if (action.type == THEN_GAME_CHANGE_CHIP_WEIGHT && action.pending == 0)
                chips_depot->SetCreditAmount(action.id, action.amount);
}

// Saves only game-lifespan rules that belong to this mode or to any mode, the same set
// ResetForAdventure resets.
void CUserEventDepot::SaveGameStates(int mode, std::vector<UserEventStateData>& out) const
{
    out.clear();
    for (const UserEventData& rule : _events) {
        if (rule.lifespan != UE_LIFESPAN_GAME || (rule.mode != mode && rule.mode != UE_MODE_ANY))
            continue;
        UserEventStateData state;
        state.id = rule.id;
        state.available = rule.available;
        state.acquired = rule.acquired;
        state.counter = rule.counter;
        state.flag = rule.flag;
        state.timestamps = rule.timestamps;
        // state.pending must hold at least as many entries as rule.actions.
        for (std::size_t i = 0; i < rule.actions.size(); ++i)
            state.pending[i] = rule.actions[i].pending;
        out.push_back(std::move(state));
    }
}

// Two passes: game rules of this mode that are absent from the saved list go back to defaults,
// then each saved state is applied by id. Unknown ids are skipped, and the live flags are rebuilt
// at the end.
void CUserEventDepot::RestoreStates(int mode, const std::vector<UserEventStateData>& states)
{
    for (std::size_t i = 0; i < _events.size(); ++i) {
        const UserEventData& rule = _events[i];
        const bool named = std::any_of(states.begin(), states.end(),
                                       [&rule](const UserEventStateData& state) { return state.id == rule.id; });
        if (!named && rule.lifespan == UE_LIFESPAN_GAME && (rule.mode == mode || rule.mode == UE_MODE_ANY))
            _events[i] = _default_events[i];
    }
    for (const UserEventStateData& state : states) {
        UserEventData* rule = Find(state.id);
        if (rule == nullptr)
            continue;
        rule->available = state.available;
        rule->acquired = state.acquired;
        rule->counter = state.counter;
        rule->flag = state.flag;
        rule->timestamps = state.timestamps;
        for (std::size_t i = 0; i < rule->actions.size(); ++i)
            rule->actions[i].pending = state.pending[i];
    }
    RefreshKinds();
}
