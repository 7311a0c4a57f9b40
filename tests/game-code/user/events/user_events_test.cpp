// The user-event rules: loading, the conditions under their kinds with the
// mode and level filters, the actions, the hint queue and the lifespans.
#include "../user_fixture.h"

#include "kernel/file_system.h"
#include "pak_writer.h"
#include "scenes/game/depots/level_play_statistics.h"

#include <algorithm>

namespace velmo::test {
namespace {

// Fixture for the user-event rule tests. Each test writes its rules as XML text and hands them to
// the fixture's LoadRules. It then fires event kinds at user_event_depot and checks the rule
// states, the user record, log_ and the messages returned by Heard.
class UserEventsTest : public UserFixture {
protected:
    // A rule of the given mode and level range, listed by its condition.
    static std::string Rule(const std::string& id, const std::string& condition, const std::string& extra = "",
                            const std::string& actions = "")
    {
        // Every rule built here carries mode="any" and available_by_default="1", so it is open
        // from the start and fires in any mode. `extra` goes after those attributes inside the
        // opening tag, and the condition and actions follow as the body. With no extra the tag
        // ends in `"1" >`; the ConditionTable loop depends on that exact text when it strips `
        // mode="any"`.
        return "<UserEvent id=\"" + id + "\" mode=\"any\" available_by_default=\"1\" " + extra + ">" + condition +
               actions + "</UserEvent>";
    }
    // True once the rule has fired. The id must name a loaded rule, because the result of
    // FindEvent is dereferenced directly.
    bool Acquired(const char* id) { return user_event_depot->FindEvent(id)->acquired; }
};

// Checks how loading reads the rules file: which rules it drops, the fallbacks for attributes that
// are missing or unknown, the cap on actions, and how hint names and offsets are parsed.
TEST_F(UserEventsTest, LoadingFollowsTheFile)
{
    // The bad cases sit among good ones, so a rule that is dropped does not stop the rules after
    // it from loading. They are a misspelt condition type, a rule with no If, six actions,
    // min_length alone and min_length with length, plus rules without mode, lifespan or
    // availability.
    CUserEventDepot& depot = LoadRules(
        Rule("misspelt", R"(<If type="IF_PLAYER_MAKE_MATHC"/>)") + "<UserEvent id=\"no_if\"/>" +
        Rule("six", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "",
             R"(<Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="1"/><Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="2"/>
                <Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="3"/><Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="4"/>
                <Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="5"/><Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="6"/>)") +
        Rule("min_only", R"(<If type="IF_PLAYER_MAKE_MATCH" min_length="4"/>)") +
        Rule("both", R"(<If type="IF_PLAYER_MAKE_MATCH" min_length="4" length="5"/>)") +
        R"(<UserEvent id="defaults"><If type="IF_TEST"/>
              <Then type="THEN_SHOW_HINT" id="HINT_GAMEMODE" page="2" offset="3, 4"/>
              <Then type="THEN_SHOW_HINT" id="hint_gamemode"/><Then type="THEN_BOGUS" id="5"/>
              <Then type="THEN_PLAYER_ADD_TROPHY" id="T1" points="7"/></UserEvent>
           <UserEvent id="odd" mode="arcade" lifespan="forever"><If type="IF_TEST"/></UserEvent>
           <UserEvent id="named" mode="blitz" lifespan="session" from_level="3" to_level="5"><If type="IF_TEST"/></UserEvent>)");
    // A rule whose condition type is unknown is not kept at all, so FindEvent gives null for it.
    EXPECT_EQ(depot.FindEvent("misspelt"), nullptr);
    EXPECT_EQ(depot.FindEvent("no_if"), nullptr);
    // The depot is asked to open a rule it dropped; the test only requires that this call goes
    // through before the log is checked.
    depot.SetEventAvailable("misspelt", true);
    EXPECT_TRUE(log_.Contains("'misspelt' has no known condition")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("'six' keeps only its first four actions")) << log_.Dump();

    const UserEventData& six = *depot.FindEvent("six");
    // The fourth action keeps amount 4, so the four actions kept are the first four in file order.
    EXPECT_EQ(six.actions[3].amount, 4);
    // min_length serves as the length when no length is given. When both are given, length wins: 5
    // rather than 4.
    EXPECT_EQ(depot.FindEvent("min_only")->condition.length, 4);
    EXPECT_EQ(depot.FindEvent("both")->condition.length, 5);

    const UserEventData& defaults = *depot.FindEvent("defaults");
    // With no mode, lifespan or available_by_default, a rule defaults to adventure mode and
    // profile lifespan, and it starts unavailable.
    EXPECT_EQ(defaults.mode, GAME_MODE_ADVENTURE);
    EXPECT_EQ(defaults.lifespan, UE_LIFESPAN_PROFILE);
    EXPECT_FALSE(defaults.available);
    // The hint name in upper case maps to its enum value. page="2" is read as 2, and offset="3, 4"
    // is split on the comma, so offset_y comes out as 4.
    EXPECT_EQ(defaults.actions[0].id, HINT_GAMEMODE);
    EXPECT_EQ(defaults.actions[0].page, 2);
    EXPECT_FLOAT_EQ(defaults.actions[0].offset_y, 4.0f);
    EXPECT_EQ(defaults.actions[1].id, HINT_UNKNOWN) << "names are matched exactly";
    // An unknown action type is kept as THEN_UNKNOWN and reads none of its attributes, so its id
    // stays at -1 even though the file gives id="5".
    EXPECT_EQ(defaults.actions[2].type, THEN_UNKNOWN);
    EXPECT_EQ(defaults.actions[2].id, -1) << "an unknown action reads nothing";
    // A trophy action also registers the trophy with the depot, along with its points.
    EXPECT_EQ(depot.GetTrophies().at("T1").points, 7);

    // Unknown mode and lifespan values ("arcade", "forever") fall back to the same defaults as
    // missing ones, and each fallback writes a log line.
    EXPECT_EQ(depot.FindEvent("odd")->mode, GAME_MODE_ADVENTURE);
    EXPECT_EQ(depot.FindEvent("odd")->lifespan, UE_LIFESPAN_PROFILE);
    EXPECT_TRUE(log_.Contains("User events: undefined game mode encountered."));
    EXPECT_TRUE(log_.Contains("User events: undefined lifespan encountered."));
    // Known values are taken as written, and from_level and to_level are read as integers.
    const UserEventData& named = *depot.FindEvent("named");
    EXPECT_EQ(named.mode, GAME_MODE_BLITZ);
    EXPECT_EQ(named.lifespan, UE_LIFESPAN_SESSION);
    EXPECT_EQ(named.from_level, 3);
    EXPECT_EQ(named.to_level, 5);
}

// Without LoadRules, the depot is created with no rules file. It loads nothing, and firing a kind
// with empty arguments must still return.
TEST_F(UserEventsTest, AMissingFileLeavesNoRules)
{
    user_event_depot.Create();
    EXPECT_TRUE(user_event_depot->GetEvents().empty());
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
}

// One step of the condition table: the record's mode and level, what fires,
// and whether the rule has fired afterwards.
struct ConditionCase {
    // Label printed when the case fails.
    const char* name;
    // Extra attributes for the rule's opening tag. When it contains mode=, it replaces the
    // helper's mode="any".
    const char* rule_extra;
    const char* condition;
    // Game mode given to the user record and to SetMode before firing.
    int mode;
    // Level passed to SetMode; the level-range cases compare it with from_level and to_level.
    int level;
    // Event kind fired, as a raw integer.
    int kind;
    // Fills the fresh arguments, statistics and move for each firing; it runs before the loop sets
    // the statistics and move pointers.
    std::function<void(UserEventArgs&, LevelPlayStatistics&, UserEventMove&)> fill;
    // Number of firings, each one with freshly filled data, so progress can only accumulate inside
    // the depot.
    int repeat;
    bool fired;
};

// A normal move with the given longest line, combo and effective flag. Its other fields, such as
// kind, chain, gains and time, keep their defaults.
UserEventMove Move(int line, int combo = 0, bool effective = false)
{
    UserEventMove move;
    move.longest_line = line;
    move.combo = combo;
    move.effective = effective;
    return move;
}

// Runs each condition type through one or more firings and checks whether the rule fired. The
// cases just short of a threshold (one firing too few, a line one too short, a chain of 2 against
// 3) check that each bound is met, not merely approached.
TEST_F(UserEventsTest, ConditionTable)
{
    using A = UserEventArgs;
    using S = LevelPlayStatistics;
    using M = UserEventMove;
    auto none = [](A&, S&, M&) {};
    // Some cases are expected never to fire even with data supplied: "session time", "multi ball
    // never" with both ball flags set, "puzzle enter never" and "test never". Others show that a
    // condition needs its own flag: a cascade does not count as a match, and an unflagged match
    // does not count in the level. "no bonus met" shows that completing without any bonus gained
    // does not satisfy the without-bonus condition. "resource in level" fires because 5 gained
    // twice reaches 10, while "score in level" fires once with 60, short of 100.
    const ConditionCase cases[] = {
        {"match", "", R"(<If type="IF_PLAYER_MAKE_MATCH" length="4"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(4); }, 1, true},
        {"match short", "", R"(<If type="IF_PLAYER_MAKE_MATCH" length="4"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3); }, 1, false},
        {"match on cascade", "", R"(<If type="IF_PLAYER_MAKE_MATCH" length="3"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(5); m.kind = M::cascade; }, 1, false},
        {"combo", "", R"(<If type="IF_PLAYER_MAKE_COMBO" length="2"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3, 2); }, 1, true},
        {"match series", "", R"(<If type="IF_PLAYER_MAKE_MATCH_SERIES" length="3" amount="3"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3); }, 3, true},
        {"series short", "", R"(<If type="IF_PLAYER_MAKE_MATCH_SERIES" length="3" amount="3"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3); }, 2, false},
        {"effective series", "", R"(<If type="IF_PLAYER_MAKE_EFFECTIVE_MOVES_SERIES" amount="2"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3, 0, true); }, 2, true},
        {"chain", "", R"(<If type="IF_PLAYER_MAKE_AUTOMATCH_CHAIN" amount="3"/>)", 1, 1, 3, [](A&, S&, M& m) { m.kind = M::cascade; m.chain = 3; }, 1, true},
        {"chain short", "", R"(<If type="IF_PLAYER_MAKE_AUTOMATCH_CHAIN" amount="3"/>)", 1, 1, 3, [](A&, S&, M& m) { m.kind = M::cascade; m.chain = 2; }, 1, false},
        {"match in level", "", R"(<If type="IF_PLAYER_MAKE_MATCH_IN_LEVEL" length="3" amount="2"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3); m.in_level_match = true; }, 2, true},
        {"match in level unflagged", "", R"(<If type="IF_PLAYER_MAKE_MATCH_IN_LEVEL" length="3" amount="1"/>)", 1, 1, 3, [](A&, S&, M& m) { m = Move(3); }, 1, false},
        {"resource in level", "", R"(<If type="IF_PLAYER_GET_RESOURCE_IN_LEVEL" id="2" amount="10"/>)", 1, 1, 3, [](A&, S&, M& m) { m.gains[2] = 5; }, 2, true},
        {"score in level", "", R"(<If type="IF_PLAYER_GET_SCORE_IN_LEVEL" amount="100"/>)", 1, 1, 3, [](A&, S&, M& m) { m.gains[GV_SCORE] = 60; }, 1, false},
        {"get resource", "", R"(<If type="IF_PLAYER_GET_RESOURCE" id="3" amount="10"/>)", 1, 1, 4, [](A& a, S&, M&) { a.variable = 3; a.amount = 10; }, 1, true},
        {"get resource other", "", R"(<If type="IF_PLAYER_GET_RESOURCE" id="3" amount="10"/>)", 1, 1, 4, [](A& a, S&, M&) { a.variable = 2; a.amount = 10; }, 1, false},
        {"complete levels", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS" amount="3"/>)", 1, 1, 8, none, 3, true},
        {"complete in time", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_IN_TIME" amount="2" time="60"/>)", 1, 1, 8, [](A&, S& s, M&) { s.time = 61; }, 2, false},
        {"no life loss", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_LIFE_LOSS" amount="2"/>)", 1, 1, 8, none, 2, true},
        {"life lost", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_LIFE_LOSS" amount="1"/>)", 1, 1, 8, [](A&, S& s, M&) { s.n_lives_loss = 1; }, 1, false},
        {"no time alert", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_TIME_ALERT" amount="1"/>)", 1, 1, 8, [](A&, S& s, M&) { s.was_time_alert = true; }, 1, false},
        {"no bonus met", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE" amount="1"/>)", 1, 1, 8, none, 1, false},
        {"no bonus used", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE" amount="1"/>)", 1, 1, 8, [](A&, S& s, M&) { s.bonus_gains.push_back({}); }, 1, true},
        {"bonus used", "", R"(<If type="IF_PLAYER_COMPLETE_LEVELS_WITHOUT_BONUS_USE" amount="1"/>)", 1, 1, 8, [](A&, S& s, M&) { s.bonus_gains.push_back({}); s.bonus_uses.push_back({}); }, 1, false},
        {"episodes", "", R"(<If type="IF_PLAYER_COMPLETE_EPISODES" amount="2"/>)", 1, 1, 14, none, 2, true},
        {"bonus ready", "", R"(<If type="IF_GAME_BONUS_READY" id="12"/>)", 1, 1, 7, [](A& a, S&, M&) { a.variable = 12; }, 1, true},
        {"other bonus ready", "", R"(<If type="IF_GAME_BONUS_READY" id="12"/>)", 1, 1, 7, [](A& a, S&, M&) { a.variable = 13; }, 1, false},
        {"plan", "", R"(<If type="IF_PLAYER_SOLVE_PLAN" amount="1"/>)", 1, 1, 11, none, 1, true},
        {"built", "", R"(<If type="IF_PLAYER_BUILT_CONSTRUCTION" id="mill"/>)", 1, 1, 12, [](A& a, S&, M&) { a.id = "mill"; }, 1, true},
        {"built other", "", R"(<If type="IF_PLAYER_BUILT_CONSTRUCTION" id="mill"/>)", 1, 1, 12, [](A& a, S&, M&) { a.id = "well"; }, 1, false},
        {"built serie", "", R"(<If type="IF_PLAYER_MAKE_BUILT_SERIE" amount="2"/>)", 1, 1, 12, none, 2, true},
        {"upgrade", "", R"(<If type="IF_PLAYER_UPGRADE_CONSTRUCTION" amount="1"/>)", 1, 1, 13, none, 1, true},
        {"session time", "", R"(<If type="IF_PLAYER_SESSION_TIME" amount="1"/>)", 1, 1, 15, none, 1, false},
        {"move hint", "", R"(<If type="IF_GAME_SHOW_MOVE_HINT" amount="2"/>)", 1, 1, 2, none, 2, true},
        {"puzzle tile", "", R"(<If type="IF_GAME_PUZZLE_TILE_APPEAR"/>)", 1, 1, 5, [](A&, S& s, M&) { s.n_puzzle_cells = 2; s.n_puzzles = 3; }, 1, true},
        {"double puzzle tile", "", R"(<If type="IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR"/>)", 1, 1, 1, [](A&, S& s, M&) { s.n_puzzle_cells = 2; s.n_puzzles = 3; }, 1, true},
        {"all single tiles", "", R"(<If type="IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR"/>)", 1, 1, 5, [](A&, S& s, M&) { s.n_puzzle_cells = 2; s.n_puzzles = 2; }, 1, false},
        {"puzzle ball", "", R"(<If type="IF_GAME_PUZZLE_BALL_APPEAR"/>)", 1, 1, 5, [](A&, S& s, M&) { s.was_puzzle_ball = true; }, 1, true},
        {"bomb ball", "", R"(<If type="IF_GAME_BOMB_BALL_APPEAR"/>)", 1, 1, 5, [](A&, S& s, M&) { s.was_bomb_ball = true; }, 1, true},
        {"multi ball never", "", R"(<If type="IF_GAME_MULTI_BALL_APPEAR"/>)", 1, 1, 5, [](A&, S& s, M&) { s.was_bomb_ball = s.was_puzzle_ball = true; }, 1, false},
        {"lock", "", R"(<If type="IF_GAME_LOCK_APPEAR"/>)", 1, 1, 1, [](A&, S& s, M&) { s.n_locked_chips = 2; s.n_locks = 2; }, 1, true},
        {"double lock", "", R"(<If type="IF_GAME_DOUBLE_LOCK_APPEAR"/>)", 1, 1, 1, [](A&, S& s, M&) { s.n_locked_chips = 2; s.n_locks = 3; }, 1, true},
        {"freeze", "", R"(<If type="IF_GAME_FREEZE_APPEAR"/>)", 1, 1, 1, [](A&, S& s, M&) { s.n_freezes = 2; s.n_freezes_broke = 1; }, 1, true},
        {"time below", "", R"(<If type="IF_GAME_TIME_FALL_BELOW" time="10"/>)", 1, 1, 6, [](A&, S& s, M&) { s.time_left = 9.5f; }, 1, true},
        {"shop", "", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 1, 1, 9, none, 1, true},
        {"puzzle enter never", "", R"(<If type="IF_GAME_CONSTRUCTION_PUZZLE_ENTER"/>)", 1, 1, 10, none, 1, false},
        {"test never", "", R"(<If type="IF_TEST"/>)", 1, 1, 0, none, 1, false},
        // Mode and level filters.
        {"tourney rule in adventure", "mode=\"tourney\"", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 1, 1, 9, none, 1, false},
        {"tourney rule in tourney", "mode=\"tourney\"", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 2, 1, 9, none, 1, true},
        {"below range", "from_level=\"3\" to_level=\"5\"", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 1, 2, 9, none, 1, false},
        {"in range", "from_level=\"3\" to_level=\"5\"", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 1, 5, 9, none, 1, true},
        {"above range", "from_level=\"3\" to_level=\"5\"", R"(<If type="IF_GAME_SHOP_ENTER"/>)", 1, 6, 9, none, 1, false},
    };
    // Each case loads its own single rule "r", so no counter, timestamp or acquired flag carries
    // over from the previous case.
    for (const ConditionCase& c : cases) {
        // The "any" of the helper is replaced by an explicit mode when given.
        std::string rule = Rule("r", c.condition, c.rule_extra);
        // Removing ` mode="any"` (11 characters, leading space included) leaves the case's own
        // mode attribute as the only one in the tag.
        if (std::string(c.rule_extra).find("mode=") != std::string::npos)
            rule.replace(rule.find(" mode=\"any\""), 11, "");
        LoadRules(rule);
        // Going through GAME_MODE_NONE first makes each case a switch into its mode, even when the
        // case before used the same mode.
        user_record->SetGameMode(GAME_MODE_NONE, 0);
        user_record->SetGameMode(c.mode, 0);
        SetMode(c.mode, static_cast<std::uint64_t>(c.level));
        // Arguments, statistics and move are rebuilt for each firing. The pointers are set after
        // fill runs and point to locals that live until FireEvents returns.
        for (int i = 0; i < c.repeat; ++i) {
            A args;
            S statistics;
            M move;
            c.fill(args, statistics, move);
            args.statistics = &statistics;
            args.move = &move;
            user_event_depot->FireEvents(c.kind, args);
        }
        // Only the final state is checked, so a series case passes only if the last of its firings
        // tipped it.
        EXPECT_EQ(Acquired("r"), c.fired) << c.name;
    }
}

// A match-in-time rule needs 3 matches within 10 time units. Stamps at 0 and 4 are kept. At 11,
// the stamp at 0 is more than 10 behind and is dropped, leaving {4, 11}, which is two and not
// enough. At 12 the stamps {4, 11, 12} span 8, which gives three inside the window, so the rule
// fires.
TEST_F(UserEventsTest, InTimeKeepsTheStampsOfTheWindow)
{
    LoadRules(Rule("quick", R"(<If type="IF_PLAYER_MAKE_MATCH_IN_TIME" length="3" amount="3" time="10"/>)"));
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    // The move carries only its time and a line of 3; args has no statistics, so this condition
    // must work from the move alone.
    auto move_at = [&](float time) {
        UserEventMove move = Move(3);
        move.time = time;
        UserEventArgs args;
        args.move = &move;
        user_event_depot->FireEvents(UE_KIND_MOVE, args);
    };
    move_at(0.0f);
    move_at(4.0f);
    move_at(11.0f);
    EXPECT_FALSE(Acquired("quick")) << "the first stamp fell out of the window";
    EXPECT_EQ(user_event_depot->FindEvent("quick")->timestamps, (std::vector<float>{4.0f, 11.0f}));
    move_at(12.0f);
    EXPECT_TRUE(Acquired("quick"));
}

// Two matches bring the series rule to 2 of its 3 and give the in-time rule two stamps. A level
// start then has to clear both, or the next level would finish a series begun in the last.
TEST_F(UserEventsTest, LevelStartResetsTheProgressOfALevel)
{
    LoadRules(Rule("series", R"(<If type="IF_PLAYER_MAKE_MATCH_SERIES" length="3" amount="3"/>)") +
              Rule("quick", R"(<If type="IF_PLAYER_MAKE_MATCH_IN_TIME" length="3" amount="3" time="10"/>)"));
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    UserEventMove move = Move(3);
    UserEventArgs args;
    args.move = &move;
    user_event_depot->FireEvents(UE_KIND_MOVE, args);
    user_event_depot->FireEvents(UE_KIND_MOVE, args);
    LevelPlayStatistics statistics;
    UserEventArgs start;
    start.statistics = &statistics;
    user_event_depot->FireEvents(UE_KIND_LEVEL_START, start);
    EXPECT_EQ(user_event_depot->FindEvent("series")->counter, 0);
    EXPECT_TRUE(user_event_depot->FindEvent("quick")->timestamps.empty());
}

// One firing runs all four actions of the shop rule. Its resource gain of 30 fires "rich" from
// inside that firing, and its availability action opens rules listed later in the same file.
TEST_F(UserEventsTest, ActionsAndNestedFiring)
{
    // The id list "later, other  third" mixes a comma, a double space and an id, other, that names
    // no rule. The test expects both later and third to be opened regardless.
    LoadRules(Rule("shop", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "",
                   R"(<Then type="THEN_PLAYER_ADD_RESOURCE" id="2" amount="30"/>
                      <Then type="THEN_PLAYER_ADD_TROPHY" id="SHOPPER"/>
                      <Then type="THEN_GAME_MODE_AVAILABLE" id="blitz"/>
                      <Then type="THEN_USER_EVENT_AVAILABLE" id="later, other  third"/>)") +
              // Fired from inside the shop rule's firing, by the resource gained.
              Rule("rich", R"(<If type="IF_PLAYER_GET_RESOURCE" id="2" amount="30"/>)", "",
                   R"(<Then type="THEN_PLAYER_ADD_RESOURCE_PER_LEVEL" id="1" amount="4"/>
                      <Then type="THEN_GAME_MODE_AVAILABLE" id="tourney"/>
                      <Then type="THEN_GAME_MODE_AVAILABLE" id="arcade"/>)") +
              R"(<UserEvent id="later" mode="any"><If type="IF_GAME_SHOP_ENTER"/></UserEvent>
                 <UserEvent id="third" mode="any"><If type="IF_GAME_SHOP_ENTER"/></UserEvent>)");
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
    // The 30 of resource 2 goes to the user's value. rich's per-level gain of 4 goes to
    // _adv_prize_resources instead.
    EXPECT_EQ(user.GetValue(GV_RESOURCE_2), 30);
    EXPECT_TRUE(Acquired("rich")) << "the nested kind 4 fired";
    EXPECT_EQ(user._adv_prize_resources[GV_RESOURCE_1], 4);
    EXPECT_TRUE(user.HasTrophy("SHOPPER"));
    // Heard(101) is expected to hold exactly one message, carrying the trophy's id as a string.
    ASSERT_EQ(Heard(101).size(), 1u);
    EXPECT_EQ(Heard(101)[0].as_string(), "SHOPPER");
    EXPECT_TRUE(user._blz_is_enabled);
    EXPECT_TRUE(user._trn_is_enabled);
    EXPECT_TRUE(user_event_depot->FindEvent("later")->available);
    EXPECT_TRUE(user_event_depot->FindEvent("third")->available);
    // later is listed after shop and listens for the same kind. Opened by shop's action, it still
    // fires in the same pass.
    EXPECT_TRUE(Acquired("later")) << "opened before its turn in the same firing";
    // Firing the kind again does not repeat the actions of the rule that has already fired: the
    // resource stays at 30 and is not 60.
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
    EXPECT_EQ(user.GetValue(GV_RESOURCE_2), 30) << "actions run once";
}

// A kind is live while one of its rules can still fire. Once its only rule has fired, the kind is
// no longer live, and the second firing has nothing to do.
TEST_F(UserEventsTest, AKindWithoutLiveRulesReturnsAtOnce)
{
    LoadRules(Rule("shop", R"(<If type="IF_GAME_SHOP_ENTER"/>)"));
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    EXPECT_TRUE(user_event_depot->IsKindLive(UE_KIND_SHOP_ENTER));
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
    EXPECT_FALSE(user_event_depot->IsKindLive(UE_KIND_SHOP_ENTER));
    // The test edits the rule through GetEvents directly. It then calls RefreshKinds, which the
    // check expects to recompute liveness from the rules as they now stand.
    user_event_depot->GetEvents()[0].acquired = false;
    user_event_depot->RefreshKinds();
    EXPECT_TRUE(user_event_depot->IsKindLive(UE_KIND_SHOP_ENTER));
}

// Hints and tutorials from actions are queued in slots. A removed slot becomes empty and is filled
// by the next hint before any new slot is added. A rearmed slot makes its rule fire again.
TEST_F(UserEventsTest, HintSlotsAreReusedAndRearmed)
{
    LoadRules(Rule("a", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "",
                   R"(<Then type="THEN_SHOW_HINT" id="HINT_CITY" page="3" scene="shop" delay="1.5" offset="2, 5"/>)") +
              Rule("b", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "", R"(<Then type="THEN_SHOW_TUTORIAL" id="HINT_ARROW"/>)") +
              Rule("c", R"(<If type="IF_PLAYER_SOLVE_PLAN" amount="1"/>)", "", R"(<Then type="THEN_SHOW_HINT" id="HINT_INFO"/>)"));
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    CUserEventDepot& depot = *user_event_depot;
    depot.FireEvents(UE_KIND_SHOP_ENTER, {});
    // a's hint and b's tutorial take slots 0 and 1, in the order the rules appear in the file.
    ASSERT_EQ(depot.GetHintSlotCount(), 2u);
    const UserEventHint& a = depot.GetHint(0);
    EXPECT_EQ(a.kind, UserEventHint::hint);
    EXPECT_EQ(a.hint_type, HINT_CITY);
    EXPECT_EQ(a.page, 3);
    EXPECT_FLOAT_EQ(a.delay, 1.5f);
    EXPECT_FLOAT_EQ(a.offset_y, 5.0f);
    EXPECT_EQ(a.rule_id, "a");
    EXPECT_EQ(depot.GetHint(1).kind, UserEventHint::tutorial);
    // Heard(100) is expected to hold one message per queued entry; the second carries 1, matching
    // the slot of b's tutorial.
    ASSERT_EQ(Heard(100).size(), 2u);
    EXPECT_EQ(Heard(100)[1].as_int(), 1);
    // In the log line, the scene reads "current" when the action names none and the page reads 0
    // when none is given.
    EXPECT_TRUE(log_.Contains("User event: show hint (scene shop, type 2, page 3)")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("User event: show hint (scene current, type 4, page 0)")) << log_.Dump();

    depot.RemoveHint(0);
    EXPECT_EQ(depot.GetHint(0).kind, UserEventHint::empty);
    // Asking for a slot past the count (7 where there are 2) is expected to return an empty hint.
    EXPECT_EQ(depot.GetHint(7).kind, UserEventHint::empty);
    depot.FireEvents(UE_KIND_PLAN_SOLVED, {});
    EXPECT_EQ(depot.GetHint(0).rule_id, "c") << "the emptied slot is reused";
    // c's hint went into the emptied slot 0, so the slot count stays at 2 and does not grow to 3.
    EXPECT_EQ(depot.GetHintSlotCount(), 2u);

    // Rearming makes the rule fire its hint again.
    depot.RearmHint(0);
    EXPECT_FALSE(Acquired("c"));
    depot.RemoveHint(0);
    depot.FireEvents(UE_KIND_PLAN_SOLVED, {});
    EXPECT_EQ(depot.GetHint(0).rule_id, "c");
}

// SkipTutorials empties the tutorial slot already shown. Rules still waiting to show a tutorial
// are affected too: one whose only action is a tutorial is marked as fired, and one that also
// holds a trophy stays armed and later gives the trophy without showing a tutorial.
TEST_F(UserEventsTest, SkipTutorialsDropsPendingTutorials)
{
    LoadRules(Rule("tut", R"(<If type="IF_PLAYER_SOLVE_PLAN" amount="1"/>)", "", R"(<Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO"/>)") +
              Rule("mixed", R"(<If type="IF_PLAYER_SOLVE_PLAN" amount="1"/>)", "",
                   R"(<Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO"/><Then type="THEN_PLAYER_ADD_TROPHY" id="T"/>)") +
              Rule("shown", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "", R"(<Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO"/>)"));
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    CUserEventDepot& depot = *user_event_depot;
    depot.FireEvents(UE_KIND_SHOP_ENTER, {});
    ASSERT_EQ(depot.GetHint(0).kind, UserEventHint::tutorial);
    depot.SkipTutorials();
    EXPECT_EQ(depot.GetHint(0).kind, UserEventHint::empty);
    EXPECT_TRUE(Acquired("tut"));
    EXPECT_FALSE(Acquired("mixed")) << "its trophy is still pending";
    depot.FireEvents(UE_KIND_PLAN_SOLVED, {});
    EXPECT_TRUE(user_record->HasTrophy("T"));
    EXPECT_EQ(depot.GetHint(0).kind, UserEventHint::empty) << "no tutorial is shown any more";
}

// Five of the rules have no mode attribute and so default to adventure; game_any is the only
// mode="any" rule. One level completion brings game, profile and session to 1 of their amounts.
// One shop entry fires game_any, profile_done and eternity.
TEST_F(UserEventsTest, Lifespans)
{
    LoadRules(R"(<UserEvent id="game" lifespan="game" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="2"/></UserEvent>
                 <UserEvent id="game_any" mode="any" lifespan="game" available_by_default="1"><If type="IF_GAME_SHOP_ENTER"/></UserEvent>
                 <UserEvent id="profile" lifespan="profile" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="3"/></UserEvent>
                 <UserEvent id="profile_done" lifespan="profile" available_by_default="1"><If type="IF_GAME_SHOP_ENTER"/></UserEvent>
                 <UserEvent id="session" lifespan="session" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="3"/></UserEvent>
                 <UserEvent id="eternity" lifespan="eternity" available_by_default="1"><If type="IF_GAME_SHOP_ENTER"/></UserEvent>)");
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    CUserEventDepot& depot = *user_event_depot;
    LevelPlayStatistics statistics;
    UserEventArgs args;
    args.statistics = &statistics;
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    depot.FireEvents(UE_KIND_SHOP_ENTER, {});

    std::vector<UserEventStateData> snapshot;
    // The snapshot holds only the game-lifespan rules: game, with counter 1, and game_any, which
    // has fired. game_any counts because its mode "any" covers adventure.
    depot.SaveGameStates(GAME_MODE_ADVENTURE, snapshot);
    ASSERT_EQ(snapshot.size(), 2u) << "only the game rules";
    EXPECT_EQ(snapshot[0].id, "game");
    EXPECT_EQ(snapshot[0].counter, 1);
    EXPECT_TRUE(snapshot[1].acquired);

    // A second completion fires game at 2 of 2 and brings profile to 2. Restoring the snapshot
    // then returns game to unfired with counter 1 but leaves profile at 2.
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_TRUE(Acquired("game"));
    depot.RestoreStates(GAME_MODE_ADVENTURE, snapshot);
    EXPECT_FALSE(Acquired("game"));
    EXPECT_EQ(depot.FindEvent("game")->counter, 1);
    EXPECT_EQ(depot.FindEvent("profile")->counter, 2) << "restoring touches only the snapshot's rules";

    // ResetForAdventure clears game rules, including game_any's fired state, and also profile
    // counters. Rules that have fired with profile lifespan stay fired, and session and eternity
    // rules keep their state. With game_any armed again, the shop kind is live once more.
    depot.ResetForAdventure(GAME_MODE_ADVENTURE);
    EXPECT_EQ(depot.FindEvent("game")->counter, 0);
    EXPECT_FALSE(Acquired("game_any"));
    EXPECT_EQ(depot.FindEvent("game_any")->actions[0].pending, 1);
    EXPECT_EQ(depot.FindEvent("profile")->counter, 0);
    EXPECT_TRUE(Acquired("profile_done")) << "a profile rule stays done";
    EXPECT_EQ(depot.FindEvent("session")->counter, 2);
    EXPECT_TRUE(Acquired("eternity"));
    EXPECT_TRUE(depot.IsKindLive(UE_KIND_SHOP_ENTER));
}

// A city-upgrade action only acts on a construction the user has bought. The mill is raised to 2
// and reported to the city depot. The well, never bought, is not even added to the constructions
// map, so count reads 0.
TEST_F(UserEventsTest, CityUpgradeOnlyForABoughtConstruction)
{
    // Records each upgrade the depot reports as "id:upgrade:mode". `city` is local, and
    // progress_links.city points to it for the rest of this test.
    struct City : ICityDepot {
        void SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode) override
        {
            shown.push_back(id + ":" + std::to_string(upgrade) + ":" + std::to_string(mode));
        }
        std::vector<std::string> shown;
    } city;
    progress_links.city = &city;
    LoadRules(Rule("up", R"(<If type="IF_GAME_SHOP_ENTER"/>)", "",
                   R"(<Then type="THEN_CITY_UPGRADE_BUILDING" id="mill" upgrade="2"/>
                      <Then type="THEN_CITY_UPGRADE_BUILDING" id="well" upgrade="1"/>)") +
              Rule("upgraded", R"(<If type="IF_PLAYER_UPGRADE_CONSTRUCTION" amount="1"/>)"));
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user._city.constructions["mill"].bought = true;
    user_event_depot->FireEvents(UE_KIND_SHOP_ENTER, {});
    EXPECT_EQ(user._city.constructions["mill"].upgrade, 2u);
    EXPECT_FALSE(user._city.constructions.count("well"));
    EXPECT_EQ(city.shown, (std::vector<std::string>{"mill:2:0"}));
    // Raising the mill also fires the upgrade-construction kind, which fires the "upgraded" rule.
    EXPECT_TRUE(Acquired("upgraded")) << "kind 13 fired by the record";
}

// A condition that names a construction is tested only while that
// construction stands: levels won before its purchase do not count, levels
// won after it do, whenever and however it was bought.  A raise never
// lowers a construction already higher.
TEST_F(UserEventsTest, ARuleWatchingAConstructionCountsOnlyWhileItStands)
{
    LoadRules(Rule("finished", R"(<If type="IF_PLAYER_COMPLETE_LEVELS" amount="2" construction="mill"/>)", "",
                   R"(<Then type="THEN_CITY_UPGRADE_BUILDING" id="mill" upgrade="1"/>)") +
              Rule("upgraded", R"(<If type="IF_PLAYER_UPGRADE_CONSTRUCTION" amount="1"/>)"));
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    CUserEventDepot& depot = *user_event_depot;
    EXPECT_EQ(depot.FindEvent("finished")->condition.construction, "mill");
    LevelPlayStatistics statistics;
    UserEventArgs args;
    args.statistics = &statistics;
    // Three completions before the mill exists leave the counter at 0. Each one is skipped, not
    // counted and held back for later.
    for (int i = 0; i < 3; ++i)
        depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_EQ(depot.FindEvent("finished")->counter, 0) << "no level counts before the mill stands";
    EXPECT_FALSE(Acquired("finished"));

    // Bought as an earlier build bought it: no purchase event, only the city.
    user._city.constructions["mill"].bought = true;
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_EQ(user._city.constructions["mill"].upgrade, 0u);
    // The second completion with the mill standing reaches amount 2, which fires the rule and
    // raises the mill from 0 to 1.
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_EQ(user._city.constructions["mill"].upgrade, 1u) << "two levels won with the mill standing";
    EXPECT_TRUE(Acquired("upgraded"));

    // A mill already decorated is not lowered to finished.
    user_event_depot.Destroy();
    LoadRules(Rule("finished", R"(<If type="IF_PLAYER_COMPLETE_LEVELS" amount="1" construction="mill"/>)", "",
                   R"(<Then type="THEN_CITY_UPGRADE_BUILDING" id="mill" upgrade="1"/>)") +
              Rule("upgraded", R"(<If type="IF_PLAYER_UPGRADE_CONSTRUCTION" amount="1"/>)"));
    user._city.constructions["mill"].upgrade = 2;
    // One completion is enough for amount 1, so the rule fires. The raise to 1 does not lower the
    // mill from 2, so no upgrade kind fires.
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_TRUE(Acquired("finished"));
    EXPECT_EQ(user._city.constructions["mill"].upgrade, 2u);
    EXPECT_FALSE(Acquired("upgraded")) << "nothing was upgraded";
}

// An epoch's snapshot taken before a rule existed (by an earlier build)
// does not name it: restoring the epoch puts the rule back as the rules
// file has it, not as the epoch's play left it.  Rules of another lifespan
// or mode are not the snapshot's and stay as they are.
TEST_F(UserEventsTest, ARuleNewerThanTheEpochSnapshotStartsAsTheRulesFileHasIt)
{
    // old needs 5 completions; new, profile and blitz need one each. blitz is a game rule of
    // another mode, and profile is of another lifespan.
    LoadRules(R"(<UserEvent id="old" lifespan="game" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="5"/></UserEvent>
                 <UserEvent id="new" lifespan="game" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="1"/></UserEvent>
                 <UserEvent id="profile" lifespan="profile" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="1"/></UserEvent>
                 <UserEvent id="blitz" mode="blitz" lifespan="game" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="1"/></UserEvent>)");
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    CUserEventDepot& depot = *user_event_depot;
    std::vector<UserEventStateData> snapshot;
    // Removing new's entry makes the snapshot look like one that never knew the rule.
    depot.SaveGameStates(GAME_MODE_ADVENTURE, snapshot);
    snapshot.erase(std::remove_if(snapshot.begin(), snapshot.end(),
                                  [](const UserEventStateData& state) { return state.id == "new"; }),
                   snapshot.end());
    // GetEventIndex maps a rule id to its position in GetEvents. Marking blitz as fired by hand
    // lets the test see that restoring an adventure snapshot does not touch a blitz rule.
    depot.GetEvents()[depot.GetEventIndex().at("blitz")].acquired = true;

    LevelPlayStatistics statistics;
    UserEventArgs args;
    args.statistics = &statistics;
    // One completion fires new and profile and brings old to 1.
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    ASSERT_TRUE(Acquired("new"));
    ASSERT_TRUE(Acquired("profile"));
    // Restoring puts old back to the counter of 0 it had when saved. It returns new to its state
    // in the file even though the snapshot does not name it, and it leaves profile and blitz as
    // they were.
    depot.RestoreStates(GAME_MODE_ADVENTURE, snapshot);
    EXPECT_FALSE(Acquired("new")) << "armed again for the epoch played again";
    EXPECT_EQ(depot.FindEvent("old")->counter, 0);
    EXPECT_TRUE(Acquired("profile"));
    EXPECT_TRUE(Acquired("blitz"));
    depot.FireEvents(UE_KIND_LEVEL_COMPLETE, args);
    EXPECT_TRUE(Acquired("new")) << "and live";
}

// Packs the content folder into resources.pak and rebuilds the fixture from the package. It then
// loads the shipped rules and expects no log entry at all. log_ is cleared after the rebuild, so
// only the depot's loading is judged.
TEST_F(UserEventsTest, TheShippedRulesLoadWithoutAReport)
{
    Destroy();
    pak_tool::package_writer writer;
    std::string error;
    ASSERT_TRUE(pak_tool::add_folder(writer, VELMO_CONTENT_DIR, error)) << error;
    ASSERT_TRUE(writer.write("resources.pak", "resources.pak"));
    ASSERT_TRUE(Create("resources.pak").IsUsePack());
    log_.Clear();
    user_event_depot.Create();
    const CUserEventDepot& depot = *user_event_depot;
    EXPECT_TRUE(kernel_file_system->IsFilePacked(CUserEventDepot::file_name));
    EXPECT_GE(depot.GetEvents().size(), 30u);
    EXPECT_EQ(log_.Entries().size(), 0u) << log_.Dump();
    // Every shipped rule must have a known condition, and every hint or tutorial action must name
    // a known hint.
    for (const UserEventData& rule : depot.GetEvents()) {
        EXPECT_NE(rule.condition.type, IF_UNKNOWN) << rule.id;
        for (const UserEventAction& action : rule.actions) {
            if (action.type == THEN_SHOW_HINT || action.type == THEN_SHOW_TUTORIAL) {
                EXPECT_NE(action.id, HINT_UNKNOWN) << rule.id;
            }
        }
        if (rule.available)
            continue;
        // A rule that waits must be opened by another one.
        bool opened = false;
        // A waiting rule counts as opened when its id appears anywhere in another rule's
        // availability id text, found by substring search.
        for (const UserEventData& other : depot.GetEvents())
            for (const UserEventAction& action : other.actions)
                opened |= action.type == THEN_USER_EVENT_AVAILABLE &&
                          action.id_text.find(rule.id) != std::string::npos;
        EXPECT_TRUE(opened) << rule.id;
    }
    // These trophy ids must be defined by the shipped rules' trophy actions.
    for (const char* trophy : {"FIRST_MATCH", "FIRST_SPECIAL", "FIRST_BONUS", "LEVELS_10", "FIRST_BUILDING", "BLITZ_BRONZE"})
        EXPECT_TRUE(depot.GetTrophies().count(trophy)) << trophy;
}

} // namespace
} // namespace velmo::test
