// The player record's game variables: limits, a value set per mode and
// blitz difficulty, lives won with score, the named values and the checked
// variable index.
#include "../user_fixture.h"

#include "net/hash_password.h"

namespace velmo::test {
namespace {

// Adds nothing to UserFixture; each test below works on the user record, rule depot and captured
// events, logs and reports that the fixture provides.
class GameVariablesTest : public UserFixture {};

// Worked case: resource 1 at 9999990 plus 25 stops at 9999999, so the rule counts only the 9
// actually gained. A loss that would go below zero stops at 0 and reports no gain.
TEST_F(GameVariablesTest, AddValueClampsToTheLimitsAndReportsOnlyTheGain)
{
    // A rule per variable counting what the record reports as gained.
    LoadRules(R"(<UserEvent id="r1" mode="any" available_by_default="1"><If type="IF_PLAYER_GET_RESOURCE" id="1" amount="999999999"/></UserEvent>
                 <UserEvent id="score" mode="any" available_by_default="1"><If type="IF_PLAYER_GET_SCORE" amount="999999999"/></UserEvent>
                 <UserEvent id="lives" mode="any" available_by_default="1"><If type="IF_PLAYER_GET_RESOURCE" id="5" amount="999999999"/></UserEvent>
                 <UserEvent id="hammer" mode="any" available_by_default="1"><If type="IF_PLAYER_GET_RESOURCE" id="10" amount="999999999"/></UserEvent>)");
    // start is written straight into the current set, delta goes through AddValue, value is the
    // expected result, and reported is the expected rise in the rule's counter.
    struct Case {
        int variable;
        const char* rule;
        int start;
        int delta;
        int value;
        int reported;
    };
    const Case cases[] = {
        {GV_RESOURCE_1, "r1", 9999990, 25, 9999999, 9},
        {GV_RESOURCE_1, "r1", 10, -25, 0, 0},
        {GV_SCORE, "score", 99999990, 1000, 99999999, 9},
        {GV_LIVES, "lives", 998, 5, 999, 1},
        {GV_BONUS_HAMMER, "hammer", 195, 20, 200, 5},
        {GV_BONUS_HAMMER, "hammer", 0, 7, 7, 7},
    };
    CUser& user = *user_record;
    // Tourney is used because score buys no lives there, so the score and lives cases cannot
    // affect each other.
    user.SetGameMode(GAME_MODE_TOURNEY, 0);
    for (const Case& c : cases) {
        (*user._resources)[c.variable] = c.start;
        // The counters keep growing across cases because no rule's huge amount is ever reached, so
        // only the rise during this one call is compared.
        const int before = user_event_depot->FindEvent(c.rule)->counter;
        user.AddValue(c.variable, c.delta);
        EXPECT_EQ(user.GetValue(c.variable), c.value) << c.rule << " from " << c.start;
        EXPECT_EQ(user_event_depot->FindEvent(c.rule)->counter - before, c.reported) << c.rule << " from " << c.start;
    }
}

// 9990 plus 25000 gives 34990, which crosses 10000, 20000 and 30000. That adds three lives to the
// two already held, and event 102 is heard once with 3.
TEST_F(GameVariablesTest, ScoreBuysLivesOnlyInAdventure)
{
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user._adv_resources[GV_SCORE] = 9990;
    user._adv_resources[GV_LIVES] = 2;
    user.AddValue(GV_SCORE, 25000);
    EXPECT_EQ(user.GetValue(GV_LIVES), 5) << "three steps of 10000 crossed";
    EXPECT_EQ(user._adv_n_lives_delta, 3);
    ASSERT_EQ(Heard(102).size(), 1u);
    EXPECT_EQ(Heard(102)[0].as_int(), 3);

    // A loss lowers the delta and is heard; nothing is gained.
    user.AddValue(GV_LIVES, -2);
    // The delta keeps a running sum, so the loss of 2 brings it from 3 to 1.
    EXPECT_EQ(user._adv_n_lives_delta, 1);
    EXPECT_EQ(Heard(102).back().as_int(), -2);

    // In the other modes, neither score nor a directly added life raises event 102. Lives start at
    // 0 in those sets, so only the single added life shows.
    for (int mode : {GAME_MODE_BLITZ, GAME_MODE_TOURNEY, GAME_MODE_EXTRAS}) {
        // Clearing the events stops what was heard in adventure from counting for this mode.
        events_.clear();
        user.SetGameMode(mode, BLITZ_DIFFICULTY_NORMAL);
        user.AddValue(GV_SCORE, 25000);
        user.AddValue(GV_LIVES, 1);
        EXPECT_EQ(user.GetValue(GV_LIVES), 1) << mode << ": only the life added directly";
        EXPECT_TRUE(Heard(102).empty()) << mode;
    }
    // The adventure delta is left untouched by AddValue calls made in any other mode.
    EXPECT_EQ(user._adv_n_lives_delta, 1);
}

TEST_F(GameVariablesTest, ScorePerLifeZeroGivesNoLives)
{
    // The adventure depot is rebuilt from this XML, so a step of zero applies; with it, 50000
    // score buys no lives.
    const CXmlNode root = Root(R"(<A><Adventure><Lives score_per_life="0"/></Adventure></A>)");
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.AddValue(GV_SCORE, 50000);
    EXPECT_EQ(user.GetValue(GV_LIVES), 0);
}

TEST_F(GameVariablesTest, EveryModeAndDifficultyHasItsOwnSet)
{
    CUser& user = *user_record;
    struct Selection {
        int mode;
        int difficulty;
        int* score;
    };
    // The addresses show where each difficulty's set lives: easy, normal and hard use
    // _blz_records[1], [2] and [3].
    const Selection selections[] = {
        {GAME_MODE_ADVENTURE, 0, &user._adv_resources[GV_SCORE]},
        {GAME_MODE_TOURNEY, 0, &user._trn_resources[GV_SCORE]},
        {GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY, &user._blz_records[1].resources[GV_SCORE]},
        {GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL, &user._blz_records[2].resources[GV_SCORE]},
        {GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD, &user._blz_records[3].resources[GV_SCORE]},
        {GAME_MODE_EXTRAS, 0, &user._ext_resources[GV_SCORE]},
    };
    // Each selection gets a different amount (100, 200 up to 600), so a write that lands in the
    // wrong set is caught.
    int amount = 100;
    for (const Selection& s : selections) {
        // Going through GAME_MODE_NONE first makes every selection start from no mode.
        user.SetGameMode(GAME_MODE_NONE, 0);
        user.SetGameMode(s.mode, s.difficulty);
        user.AddValue(GV_SCORE, amount);
        // SetValueAvailable is also called in every set, but only the score is checked afterwards.
        user.SetValueAvailable(GV_BONUS_BOMB);
        amount += 100;
    }
    amount = 100;
    for (const Selection& s : selections) {
        EXPECT_EQ(*s.score, amount) << s.mode << "/" << s.difficulty;
        amount += 100;
    }
    // Changing the difficulty in blitz switches the set at once.
    user.SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
    // Hard is the fifth selection, so its set holds 500. GetScore reads the normal set's 400
    // whatever set is current.
    user.SetBlitzDifficulty(BLITZ_DIFFICULTY_HARD);
    EXPECT_EQ(user.GetValue(GV_SCORE), 500);
    EXPECT_EQ(user.GetScore(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL), 400);
    // After this call the difficulty is EASY, not the HARD set just before.
    user.SetBlitzDifficulty(BLITZ_DIFFICULTY_NONE);
    EXPECT_EQ(user._blz_difficulty, BLITZ_DIFFICULTY_EASY);
}

// With no mode, AddValue changes nothing, but direct writes to the current sets are kept and read
// back. Those sets belong to no mode, so every mode afterwards sees zero and no availability.
TEST_F(GameVariablesTest, WithoutAModeTheDummySetsAbsorbWrites)
{
    CUser& user = *user_record;
    user.AddValue(GV_SCORE, 50);
    EXPECT_EQ(user.GetValue(GV_SCORE), 0) << "no mode: AddValue changes nothing";
    (*user._resources)[GV_SCORE] = 70;
    (*user._resource_avails)[GV_LIVES] = true;
    EXPECT_EQ(user.GetValue(GV_SCORE), 70);
    // The loop relies on the mode constants being consecutive from ADVENTURE to EXTRAS.
    for (int mode = GAME_MODE_ADVENTURE; mode <= GAME_MODE_EXTRAS; ++mode) {
        user.SetGameMode(mode, BLITZ_DIFFICULTY_EASY);
        EXPECT_EQ(user.GetValue(GV_SCORE), 0) << mode;
        EXPECT_FALSE(user.IsValueAvailable(GV_LIVES)) << mode;
    }
}

TEST_F(GameVariablesTest, BlitzWithoutADifficultyKeepsThePreviousSets)
{
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    // A blitz selection with no difficulty still sets the mode, yet _resources keeps pointing at
    // the adventure set.
    user.SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NONE);
    EXPECT_EQ(user._game_mode, GAME_MODE_BLITZ);
    EXPECT_EQ(user._resources, &user._adv_resources);
}

TEST_F(GameVariablesTest, NamedValuesPublishTheCurrentSet)
{
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user._adv_level = 7;
    // Score is published under "GV_RESOURCE_4"; the rest use their own names.
    const std::pair<int, const char*> named[] = {
        {GV_RESOURCE_1, "GV_RESOURCE_1"}, {GV_RESOURCE_2, "GV_RESOURCE_2"}, {GV_RESOURCE_3, "GV_RESOURCE_3"},
        {GV_SCORE, "GV_RESOURCE_4"},      {GV_LIVES, "GV_LIVES"},           {GV_BONUS_HAMMER, "GV_BNS_HAMMER"},
        {GV_BONUS_BOMB, "GV_BNS_BOMB"},   {GV_BONUS_FIREBALL, "GV_BNS_FIREBALL"}, {GV_BONUS_TIME, "GV_BNS_TIME"},
        {GV_BONUS_LIGHTNING, "GV_BNS_LIGHTNING"}, {GV_BONUS_SUPERBOMB, "GV_BNS_SUPERBOMB"},
        {GV_BONUS_MIXER, "GV_BNS_MIXER"}, {GV_BONUS_STAR, "GV_BNS_STAR"},
    };
    for (const auto& [variable, name] : named) {
        // Adding variable + 1 gives every value a distinct, non-zero amount, so a value published
        // under the wrong name shows up.
        user.AddValue(variable, variable + 1);
        const CGameValue& value = Value(name);
        EXPECT_EQ(value.GetValue().as_int(), variable + 1) << name;
        EXPECT_EQ(value.GetChanges() & CGameValue::changed_value, CGameValue::changed_value) << name;
        // GetGameValue hands back the very object that is published under the name.
        EXPECT_EQ(user.GetGameValue(variable), &value) << name;
    }
    EXPECT_EQ(Value("GV_LEVEL").GetValue().as_int(), 7);
    EXPECT_EQ(Value("GV_LEVEL").GetMax().as_int(), 120);
    // A last-chance bonus and GV_NONE have no named value.
    EXPECT_EQ(user.GetGameValue(GV_BONUS_LASTCHANCE), nullptr);
    EXPECT_EQ(user.GetGameValue(GV_NONE), nullptr);

    // Display flags travel with the resources; limits with every named value.
    user.SetValueFlags(GV_RESOURCE_2, 6);
    EXPECT_EQ(Value("GV_RESOURCE_2").GetState(), 6);
    user.SetValueLimits(GV_BONUS_STAR, 1, 30);
    EXPECT_EQ(Value("GV_BNS_STAR").GetMax().as_int(), 30);
    EXPECT_EQ(Value("GV_BNS_STAR").GetMin().as_int(), 1);
    // An unchanged value reports no change in a new frame.
    EXPECT_EQ(Value("GV_LIVES").GetChanges() & CGameValue::changed_value, 0);
}

TEST_F(GameVariablesTest, AnIndexOutsideTheVariablesIsLoggedAndIgnored)
{
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    // The whole adventure set is copied so that any stray write from an invalid index is caught at
    // the end.
    const CUser::ValueSet before = user._adv_resources;
    // The indices checked are one below the range, GV_COUNT itself, and one far above it.
    for (int variable : {-1, static_cast<int>(GV_COUNT), 1000}) {
        log_.Clear();
        user.AddValue(variable, 5);
        user.SetValueLimits(variable, 0, 5);
        user.SetValueFlags(variable, 1);
        user.SetValueAvailable(variable);
        user.AddPrizeResource(variable, 3);
        EXPECT_EQ(user.GetValue(variable), 0);
        EXPECT_FALSE(user.IsValueAvailable(variable));
        EXPECT_FALSE(user.WasValueAvailable(variable, -1));
        // Each invalid index must be logged by name, and every getter must return false or 0.
        EXPECT_TRUE(log_.Contains("CUser: game variable " + std::to_string(variable) + " does not exist."))
            << log_.Dump();
    }
    // Bonus numbers address variables 10 + n.
    EXPECT_FALSE(user.IsBonusFull(9));
    // By the 10 + n rule, bonus -11 addresses variable -1.
    user.ResetBonusValue(-11);
    EXPECT_EQ(user._adv_resources, before);
    // Invalid indices produce log lines only; no report is raised.
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(GameVariablesTest, Availability)
{
    CUser& user = *user_record;
    // Before any mode, score counts as available and the hammer does not.
    EXPECT_TRUE(user.WasValueAvailable(GV_SCORE, -1));
    EXPECT_FALSE(user.WasValueAvailable(GV_BONUS_HAMMER, -1));
    user.SetValueAvailable(GV_BONUS_HAMMER);
    EXPECT_FALSE(user.WasValueAvailable(GV_BONUS_HAMMER, -1)) << "no mode: nothing is made available";
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user._adv_n_completed_levels = 6;
    // With 6 levels completed, the hammer is stored as available from level 7. It is therefore not
    // available at 6, only at 7.
    user.SetValueAvailable(GV_BONUS_HAMMER);
    EXPECT_TRUE(user.IsValueAvailable(GV_BONUS_HAMMER));
    EXPECT_FALSE(user.WasValueAvailable(GV_BONUS_HAMMER, 6));
    EXPECT_TRUE(user.WasValueAvailable(GV_BONUS_HAMMER, 7));
    user._adv_n_completed_levels = 20;
    // Making it available again at 20 completed levels keeps the earlier, lower level of 7.
    user.SetValueAvailable(GV_BONUS_HAMMER);
    EXPECT_EQ(user._was_resource_avail_levels[GV_BONUS_HAMMER], 7u) << "only ever lowered";
}

TEST_F(GameVariablesTest, TheTrophyPasswordIsKeptOnlyAsItsDigest)
{
    CUser& user = *user_record;
    // What is stored must equal net::HashPassword of the text and must not contain the plain text.
    user.SetTrophiesSendPassword("secret pass");
    std::string digest;
    net::HashPassword("secret pass", digest);
    EXPECT_EQ(user._trophies_send_password, digest);
    EXPECT_EQ(user._trophies_send_password.find("secret"), std::string::npos);
}

TEST(PasswordDigest, FormAndBlock)
{
    auto digest = [](const std::string& text) {
        std::string out;
        net::HashPassword(text.c_str(), out);
        return out;
    };
    // The empty password's digest is the reference for the null-pointer case at the end.
    const std::string empty = digest("");
    // Four words of at most 28 bits in lower-case hexadecimal.
    for (const std::string& text : {empty, digest("a"), digest("P@ssw0rd"), digest(std::string(64, '\x7f'))}) {
        EXPECT_GE(text.size(), 4u);
        EXPECT_LE(text.size(), 28u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    }
    const std::string seventy(70, 'q');
    // Bytes beyond the first 64 are ignored, while the 64th byte still changes the result.
    EXPECT_EQ(digest(seventy), digest(seventy.substr(0, 64))) << "only 64 bytes count";
    EXPECT_NE(digest(seventy.substr(0, 63)), digest(seventy.substr(0, 64)));
    EXPECT_NE(digest("a"), empty);
    EXPECT_NE(digest("ab"), digest("ba"));
    // Bytes above 127 count as negative: distinct from their low seven bits.
    EXPECT_NE(digest("\xe1"), digest("\x61"));
    EXPECT_EQ(digest("same"), digest("same"));
    // A non-empty output string shows that HashPassword overwrites rather than appends.
    std::string out = "stale";
    net::HashPassword(nullptr, out);
    EXPECT_EQ(out, empty) << "no password digests as the empty one";
}

} // namespace
} // namespace velmo::test
