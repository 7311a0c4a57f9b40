// Every shipped level, played by the real board (CGameField, without a
// window) over the game's own settings and a simple seeded greedy player:
// each must be finished (every puzzle layer broken) within its play time in
// nearly every run, and the tourney's medal times must be within reach.
// Each level is played with the chip kinds the campaign gives it: the
// chips depot and the jars are those of a player whose city has grown as
// the campaign's does by that level (EnterCampaignAt, with the epochs
// ending where the campaign check's three campaigns at the check's pace
// end them, the median of each), so a level that allows six or seven
// kinds gets them, as in the game.  The player takes a fixed time to think
// before each move; the board plays every rule it plays in the game, the
// destruction of chips when no move is left included.
//
// A sweep may play other seeds, levels and paces: LEVEL_CHECK_FIRST_SEED
// (the first seed, the check's own unless set), LEVEL_CHECK_SEEDS (the
// seeds each level is played with, eight unless set), LEVEL_CHECK_PACE_MS
// (the thinking time before each move, 1000 unless set),
// LEVEL_CHECK_CLOCK_PERCENT (every level's clock scaled, to measure how
// long a level takes past its own clock; the times printed are then judged
// by the sweep, not here) and LEVEL_CHECK_FIRST_LEVEL and
// LEVEL_CHECK_LAST_LEVEL (1 to the last level unless set).
// tools/levels/sweep.py runs groups of eight seeds so.
//
// The late levels are played again at a slower player's pace, a move every
// 3 s, on seeds of their own: the clocks are set for that player.
#include "campaign_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// The first of the seeds the check plays each level with.  The clocks are
// set on seeds 1-400 (tools/levels/sweep.py levels --groups 50), so the
// check plays seeds that set nothing.
constexpr std::uint32_t check_first_seed = 1001;
// Seeded runs per level (a group), and how many of a group must finish in
// time.
constexpr std::uint32_t runs_per_level = 8;
constexpr std::uint32_t runs_to_finish = 7;
// Campaigns whose median epoch ends give the city each level is played with.
constexpr std::uint32_t epoch_end_campaigns = 3;
// The slower player's pace, the levels played again at it and its seeds,
// those after the check's own: a group for levels 81-90, three for the
// run-up to the finale and the finale (91-100), whose clocks that player's
// share sets.  A run at another pace on the same seed plays the same game,
// the same moves only slower (the time it needs is 1.8 to 2 times as
// long), so the slower replay's seeds are new ones.
constexpr long slow_pace_ms = 3000;
constexpr std::int64_t slow_first_level = 81;
constexpr std::int64_t slow_groups_from_level = 91;
constexpr std::int64_t slow_last_level = 100;
constexpr std::uint32_t slow_first_seed = check_first_seed + runs_per_level;
constexpr std::uint32_t slow_groups = 3;
// The largest share of its clock a late level's runs may need on average at
// the slower pace.  The shipped late levels ask at most 49-50% there (seeds
// 1-400), and run out of time for that player in at most 5 runs of 400; a
// clock cut by a sixth (level 99's 960 s to 800 s: 59%, 12 runs of 400)
// fails here though its groups still finish 7 of 8.  Over three groups a
// level's mean share varies by about 3 points, over one by 5.
constexpr double slow_share_most = 0.56;

struct LevelOutcome {
    std::int64_t level = 0;
    float play_time = 0.0f;
    std::vector<float> times; // negative: not finished in time
    std::string leftover;     // what the first unfinished run left
    std::int64_t allowed_kinds = 0;
    std::string kinds; // the types the first run played, " 1 2 ..."
};

// The suite runs in one process (see tests/CMakeLists.txt): its first test
// replays every level and the others read what it found.
class LevelCheck : public ShippedGameFixture {
protected:
    void SetUp() override
    {
        ShippedGameFixture::SetUp();
        if (!replayed_) {
            replayed_ = true;
            ReadMedals();
            Replay();
        }
        // A replay that stopped short is every test's failure, never a
        // test over part of the levels.
        ASSERT_TRUE(replay_error_.empty()) << replay_error_;
    }

    void Replay()
    {
        const long pace_ms = EnvNumber("LEVEL_CHECK_PACE_MS", 1000);
        epoch_ends_ = MeasuredEpochEnds(int(pace_ms), epoch_end_campaigns);
        std::string ends;
        for (std::int64_t level : epoch_ends_)
            ends += " " + std::to_string(level);
        std::printf("the campaign's epochs end after levels%s\n", ends.c_str());
        // What the campaigns reported is shown, and not the levels' to
        // answer for.
        if (!reports_.Dump().empty())
            std::printf("the campaigns reported:\n%s\n", reports_.Dump().c_str());
        reports_.Clear();
        outcomes_ = Play(EnvNumber("LEVEL_CHECK_FIRST_LEVEL", 1), EnvNumber("LEVEL_CHECK_LAST_LEVEL", 0), pace_ms,
                         std::uint32_t(EnvNumber("LEVEL_CHECK_FIRST_SEED", check_first_seed)),
                         std::uint32_t(EnvNumber("LEVEL_CHECK_SEEDS", runs_per_level)), replay_error_);
        // A shipped level plays without a single report of the board.
        reports_dump_ = reports_.Dump();
    }

    // Levels first..last (0: to the last level file) played with the
    // city of the campaign by then, `seeds` seeds each from `first_seed`
    // at a pace.
    static std::vector<LevelOutcome> Play(std::int64_t first, std::int64_t last, long pace_ms, std::uint32_t first_seed,
                                          std::uint32_t seeds, std::string& failure)
    {
        std::vector<LevelOutcome> outcomes;
        std::string error;
        const float think = float(pace_ms) / 1000.0f;
        const long clock_percent = EnvNumber("LEVEL_CHECK_CLOCK_PERCENT", 100);
        std::printf("seeds %u-%u, a move every %.2f s\n", first_seed, first_seed + seeds - 1, double(think));
        for (std::int64_t level = first; last == 0 || level <= last; ++level) {
            const std::string text = ShippedLevelText(level);
            if (text.empty())
                break;
            LevelDesc desc;
            if (!ReadLevelText(text, desc, error)) {
                failure = "level " + std::to_string(level) + ": " + error;
                return {};
            }
            LevelOutcome outcome{level, desc.settings.play_time, {}, {}, desc.settings.allow_ball_types, {}};
            for (std::uint32_t seed = first_seed; seed < first_seed + seeds; ++seed) {
                // Every run enters the level afresh: the kinds a level
                // chooses follow what the runs before it chose (the chips
                // depot counts their use), so a run carried over would play
                // other kinds for the same seed in another sweep.
                EnterCampaignAt(level, epoch_ends_);
                core::seed_random(seed * 7919u + std::uint32_t(level));
                HeadlessRun run(GAME_MODE_ADVENTURE * 1000 + level, text, think);
                if (!run.IsLoaded()) {
                    failure = "level " + std::to_string(level) + " does not load";
                    return {};
                }
                if (clock_percent != 100)
                    run.SetClock(desc.settings.play_time * float(clock_percent) / 100.0f);
                run.NoteLeftoverAt(desc.settings.play_time);
                if (seed == first_seed)
                    for (const ChipDesc& kind : run.Kinds())
                        outcome.kinds += " " + std::to_string(kind.type);
                outcome.times.push_back(run.Play());
                const float time = outcome.times.back();
                if (time >= 0.0f && time <= desc.settings.play_time)
                    continue;
                // What each run out of the level's own time had left, for a
                // sweep to gather.
                const std::string leftover = run.NotedLeftover().empty() ? run.Leftover() : run.NotedLeftover();
                std::printf("level %lld, seed %u, out of time with puzzle layers left:%s\n",
                            static_cast<long long>(level), seed, leftover.c_str());
                if (time < 0.0f && outcome.leftover.empty())
                    outcome.leftover = leftover;
            }
            outcomes.push_back(outcome);
        }
        return outcomes;
    }

    // Tourney level -> its gold, silver and bronze times.
    static void ReadMedals()
    {
        const CXmlFile settings("Settings/Scenes/Game/game_settings.xml", false);
        const CXmlNodeList levels = settings.SelectNodes("/GameSettings/Tourney/Levels/Level");
        for (unsigned i = 0; levels.IsValid() && i < levels.GetCount(); ++i) {
            const CXmlNode level = levels.GetNode(i);
            medals_[level.GetInt("level", 0)] = {level.GetFloat("gold_time", 0.0f), level.GetFloat("silver_time", 0.0f),
                                                 level.GetFloat("bronze_time", 0.0f)};
        }
    }

    static bool replayed_;
    static std::string replay_error_;
    static std::vector<std::int64_t> epoch_ends_;
    static std::map<std::int64_t, std::vector<float>> medals_;
    static std::vector<LevelOutcome> outcomes_;
    static std::string reports_dump_;
};

bool LevelCheck::replayed_ = false;
std::string LevelCheck::replay_error_;
std::vector<std::int64_t> LevelCheck::epoch_ends_;
std::map<std::int64_t, std::vector<float>> LevelCheck::medals_;
std::vector<LevelOutcome> LevelCheck::outcomes_;
std::string LevelCheck::reports_dump_;

// The share of a level's play time the player needs, over its runs (a run
// out of time counts as the whole time).
double NeededShare(const LevelOutcome& outcome)
{
    double sum = 0.0;
    for (float t : outcome.times)
        sum += t >= 0.0f ? double(t) / double(outcome.play_time) : 1.0;
    return outcome.times.empty() ? 0.0 : sum / double(outcome.times.size());
}

// Prints each level's runs and expects `runs_to_finish` of each group of
// `runs_per_level` seeds finished in time; the runs finished in all.
std::uint32_t ExpectMostRunsFinished(const std::vector<LevelOutcome>& outcomes)
{
    std::uint32_t finished_runs = 0;
    for (const LevelOutcome& outcome : outcomes) {
        const auto in_time = [](float t) { return t >= 0.0f; };
        const auto finished = std::uint32_t(std::count_if(outcome.times.begin(), outcome.times.end(), in_time));
        finished_runs += finished;
        std::string times;
        for (float t : outcome.times)
            times += t >= 0.0f ? " " + std::to_string(int(t + 0.5f)) + "s" : " -";
        std::printf("level %3lld: %u/%zu in time (limit %gs):%s\n", static_cast<long long>(outcome.level), finished,
                    outcome.times.size(), outcome.play_time, times.c_str());
        for (std::size_t group = 0; group < outcome.times.size(); group += runs_per_level) {
            const auto end = outcome.times.begin() + std::ptrdiff_t(std::min(group + runs_per_level, outcome.times.size()));
            const auto in_group = std::count_if(outcome.times.begin() + std::ptrdiff_t(group), end, in_time);
            EXPECT_GE(std::uint32_t(in_group), runs_to_finish)
                << "level " << outcome.level << ", runs " << group + 1 << "-" << group + runs_per_level << " of" << times
                << "; puzzle layers left in the first run out of time:" << outcome.leftover;
        }
    }
    return finished_runs;
}

TEST_F(LevelCheck, EveryLevelIsFinishedInTimeInMostRuns)
{
    const std::uint32_t finished_runs = ExpectMostRunsFinished(outcomes_);
    std::printf("all levels: %u of %zu runs finished in time\n", finished_runs,
                outcomes_.empty() ? 0 : outcomes_.size() * outcomes_.front().times.size());
    // A sweep over part of the levels plays only those.
    if (EnvNumber("LEVEL_CHECK_FIRST_LEVEL", 1) == 1 && EnvNumber("LEVEL_CHECK_LAST_LEVEL", 0) == 0) {
        EXPECT_EQ(outcomes_.size(), 120u) << "the levels game_settings.xml names";
    }
    EXPECT_TRUE(reports_dump_.empty()) << reports_dump_;
}

// The late levels at a slower player's pace: a move every 3 s, on seeds of
// their own, each group of eight held to the rule of seven runs finished in
// time, and the runs of each level needing on average no more than
// `slow_share_most` of its clock.  Their clocks are set for that player; a
// clock cut below what they need fails here though the check's own pace
// still beats it, and so does one cut so far that the player's runs still
// mostly finish, only with little to spare.
TEST_F(LevelCheck, TheLateLevelsAreFinishedInTimeAtASlowerPace)
{
    std::string failure;
    std::vector<LevelOutcome> slow =
        Play(slow_first_level, slow_groups_from_level - 1, slow_pace_ms, slow_first_seed, runs_per_level, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    const std::vector<LevelOutcome> finale = Play(slow_groups_from_level, slow_last_level, slow_pace_ms, slow_first_seed,
                                                  slow_groups * runs_per_level, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    slow.insert(slow.end(), finale.begin(), finale.end());
    ASSERT_EQ(slow.size(), std::size_t(slow_last_level - slow_first_level + 1));
    const std::uint32_t finished_runs = ExpectMostRunsFinished(slow);
    std::size_t runs = 0;
    for (const LevelOutcome& outcome : slow)
        runs += outcome.times.size();
    std::printf("levels %lld-%lld at a move every %ld ms: %u of %zu runs finished in time\n",
                static_cast<long long>(slow_first_level), static_cast<long long>(slow_last_level), slow_pace_ms,
                finished_runs, runs);
    for (const LevelOutcome& outcome : slow) {
        const double share = NeededShare(outcome);
        std::printf("level %3lld at a move every %ld ms: %.1f%% of the play time needed\n",
                    static_cast<long long>(outcome.level), slow_pace_ms, 100.0 * share);
        EXPECT_LE(share, slow_share_most) << "level " << outcome.level << ": the slower player needs " << 100.0 * share
                                          << "% of its " << outcome.play_time << " s on average, more than "
                                          << 100.0 * slow_share_most << "%";
    }
}

// Every campaign level plays as many kinds as its file allows: the
// campaign's city has brought enough by then (amethyst, amber and the
// bonus balls of the jars it shows), so levels 41-88 play six and 89-100
// seven, and no level plays fewer than the game gives it.
TEST_F(LevelCheck, EachLevelPlaysTheKindsTheCampaignGivesIt)
{
    ASSERT_GE(outcomes_.size(), 100u);
    std::map<std::size_t, std::int64_t> levels_by_count;
    for (const LevelOutcome& outcome : outcomes_) {
        const auto count = std::size_t(std::count(outcome.kinds.begin(), outcome.kinds.end(), ' '));
        EXPECT_EQ(std::int64_t(count), outcome.allowed_kinds) << "level " << outcome.level << " played kinds" << outcome.kinds;
        if (outcome.level <= 100)
            ++levels_by_count[count];
        if (outcome.level == 41 || outcome.level == 89 || outcome.level == 100)
            std::printf("level %lld plays kinds%s\n", static_cast<long long>(outcome.level), outcome.kinds.c_str());
    }
    for (const auto& [count, levels] : levels_by_count)
        std::printf("%zu kinds: %lld campaign levels\n", count, static_cast<long long>(levels));
    EXPECT_GE(levels_by_count[6], 40) << "levels with six kinds";
    EXPECT_GE(levels_by_count[7], 10) << "levels with seven kinds";
}

TEST_F(LevelCheck, TourneyMedalTimesAreWithinReach)
{
    ASSERT_FALSE(medals_.empty());
    for (const auto& [level, medals] : medals_) {
        const auto found = std::find_if(outcomes_.begin(), outcomes_.end(), [level = level](const LevelOutcome& o) { return o.level == level; });
        ASSERT_NE(found, outcomes_.end()) << "tourney level " << level << " has no file";
        float fastest = -1.0f;
        for (float t : found->times)
            if (t >= 0.0f && (fastest < 0.0f || t < fastest))
                fastest = t;
        // Every medal is within reach: the fastest run wins gold.
        EXPECT_GE(fastest, 0.0f) << "tourney level " << level;
        EXPECT_LE(fastest, medals[0]) << "tourney level " << level << ": gold in " << medals[0] << "s";
        EXPECT_LT(medals[2], found->play_time) << "tourney level " << level << ": bronze beyond the play time";
        std::printf("tourney level %3lld: fastest %ds, gold %gs, silver %gs, bronze %gs\n", static_cast<long long>(level),
                    int(fastest + 0.5f), medals[0], medals[1], medals[2]);
    }
}

// The mean share of the campaign's levels first..last (counted from 1).
double BandShare(const std::vector<LevelOutcome>& outcomes, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    for (std::size_t i = first - 1; i < last; ++i)
        sum += NeededShare(outcomes[i]);
    return sum / double(last - first + 1);
}

constexpr std::size_t campaign = 100;

// The campaign's band shares, bands of `band` levels from level 1, each
// printed as it is measured.
std::vector<double> BandShares(const std::vector<LevelOutcome>& outcomes, std::size_t band)
{
    std::vector<double> shares;
    for (std::size_t first = 1; first <= campaign; first += band) {
        shares.push_back(BandShare(outcomes, first, first + band - 1));
        std::printf("levels %3zu-%3zu: %.1f%% of the play time needed\n", first, first + band - 1, 100.0 * shares.back());
    }
    return shares;
}

// Each band is no easier than the one before by more than `tolerance`.
void ExpectBandsClimb(const std::vector<double>& shares, std::size_t band, double tolerance)
{
    for (std::size_t i = 1; i < shares.size(); ++i)
        EXPECT_GE(shares[i], shares[i - 1] - tolerance)
            << "levels " << i * band + 1 << "-" << (i + 1) * band << " are easier than the band before: " << shares[i]
            << " after " << shares[i - 1];
}

// The difficulty of a band of five campaign levels: the mean share of the
// play time the player needs.  From one band to the next it climbs, or
// falls by no more than a small step: the campaign has no easy stretch
// after a hard one.
TEST_F(LevelCheck, DifficultyClimbsSteadilyOverTheCampaign)
{
    constexpr std::size_t band = 5;
    constexpr double step = 0.08;
    ASSERT_GE(outcomes_.size(), campaign);
    ExpectBandsClimb(BandShares(outcomes_, band), band, step);
}

// Over bands of ten levels the climb has no dip beyond the noise of eight
// runs a level, and the finale (the campaign's last five levels) is its
// hardest stretch: no level before it needs a larger share of its time.
TEST_F(LevelCheck, EveryTenLevelsAreHarderAndTheFinaleIsHardest)
{
    constexpr std::size_t band = 10;
    constexpr double tolerance = 0.02;
    constexpr std::size_t finale_first = campaign - 4;
    ASSERT_GE(outcomes_.size(), campaign);
    ExpectBandsClimb(BandShares(outcomes_, band), band, tolerance);
    const double finale = BandShare(outcomes_, finale_first, campaign);
    std::size_t hardest = 1;
    for (std::size_t level = 1; level < finale_first; ++level) {
        const double share = NeededShare(outcomes_[level - 1]);
        if (share > NeededShare(outcomes_[hardest - 1]))
            hardest = level;
        EXPECT_LE(share, finale) << "level " << level << " is harder than the finale: " << share << " of its time, the finale "
                                 << finale;
    }
    std::printf("the finale (levels %zu-%zu): %.1f%%; the hardest level before it: %zu, %.1f%%\n", finale_first, campaign,
                100.0 * finale, hardest, 100.0 * NeededShare(outcomes_[hardest - 1]));
}

} // namespace
} // namespace velmo::test
