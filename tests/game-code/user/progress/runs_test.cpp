// Starting and rewinding the runs of the modes (extras, tourney, blitz), moving
// on to the next epoch, and the random change of an adventure level's look.
#include "../user_fixture.h"

#include "core/random.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/game_common_depot.h"

#include <set>

namespace velmo::test {
namespace {

// Three epochs of distinct looks; constructions are not needed here.
class ThreeEpochs : public IEpochsCatalogue {
public:
    // The epochs have backgrounds 10, 11 and 12 and music epoch0, epoch1 and epoch2, so each
    // epoch's look can be told apart.
    ThreeEpochs()
    {
        for (std::int64_t i = 0; i < 3; ++i)
            epochs_.push_back({10 + i, "epoch" + std::to_string(i)});
    }
    std::uint64_t GetEpochCount() const override { return epochs_.size(); }
    const EpochMediaDesc& GetEpoch(std::uint64_t index) const override
    {
        // An index past the last epoch gets the default description instead of going out of range.
        return index < epochs_.size() ? epochs_[index] : none_;
    }
    const ConstructionMediaDesc& FindConstruction(const std::string&) const override { return construction_; }
    const std::vector<std::string>& GetFinalConstructions() const override { return final_; }

private:
    std::vector<EpochMediaDesc> epochs_;
    EpochMediaDesc none_;
    ConstructionMediaDesc construction_;
    std::vector<std::string> final_;
};

class RunsTest : public UserFixture {
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        // The catalogue is linked before each test, so StartAdventure and StartNextEpoch can read
        // the epochs' looks.
        progress_links.epochs = &epochs_;
    }

    // Where each bonus first showed up, by adventure level.
    void BonusesMetAt(std::initializer_list<std::pair<int, std::uint64_t>> levels)
    {
        for (const auto& [variable, level] : levels)
            user_record->_was_resource_avail_levels[variable] = level;
    }

    ThreeEpochs epochs_;
};

TEST_F(RunsTest, ExtrasStartWithTheBonusesOfAWholeAdventure)
{
    CUser& user = *user_record;
    // The adventure range is 100 levels.
    BonusesMetAt({{GV_BONUS_HAMMER, 5}, {GV_BONUS_STAR, 100}, {GV_BONUS_BOMB, 101}, {GV_BONUS_FIREBALL, CUser::no_level}});
    user._ext_resources.fill(9);
    user._ext_resource_avails.fill(true);
    user._ext_playing_level_state = 2;
    user._ext_cur_scene = 5;
    user._adv_resource_avails.fill(false);
    user._adv_resources[GV_RESOURCE_2] = 40;
    user._adv_resources[GV_LIVES] = 0;

    // The extras run starts at level 1 with every value at 0, its state reset and its scene set to
    // 2.
    user.StartExtras();
    EXPECT_EQ(user._ext_level, 1u);
    EXPECT_EQ(user._ext_playing_level_state, 0);
    EXPECT_EQ(user._ext_cur_scene, 2);
    EXPECT_TRUE(user._ext_is_started);
    EXPECT_FALSE(user._ext_is_finished);
    EXPECT_FALSE(user._ext_is_completed);
    for (int i = 0; i < GV_COUNT; ++i)
        EXPECT_EQ(user._ext_resources[i], 0) << i;
    const std::set<int> met = {GV_BONUS_HAMMER, GV_BONUS_STAR};
    for (int i = 0; i < GV_COUNT; ++i)
        EXPECT_EQ(user._ext_resource_avails[i], met.count(i) == 1) << "extras availability of " << i;
    // The adventure's set: resources, score and lives available, lives
    // refilled, the rest kept.
    for (int i = 0; i < GV_COUNT; ++i)
        EXPECT_EQ(user._adv_resource_avails[i], i >= GV_RESOURCE_1 && i <= GV_LIVES) << "adventure availability of " << i;
    EXPECT_EQ(user._adv_resources[GV_LIVES], 3);
    EXPECT_EQ(user._adv_resources[GV_RESOURCE_2], 40);

    // A started run is not restarted.
    user._ext_level = 7;
    user.StartExtras();
    EXPECT_EQ(user._ext_level, 7u);

    // Completing needs the epochs done; finishing does not, and keeps the
    // completed flag.
    user.SetExtrasCompleted();
    // The epoch index is still 0 of 3, so SetExtrasCompleted changes nothing.
    EXPECT_TRUE(user._ext_is_started) << "three epochs are not done";
    user.SetExtrasFinished();
    EXPECT_FALSE(user._ext_is_started);
    EXPECT_TRUE(user._ext_is_finished);
    EXPECT_TRUE(user._ext_was_finished);
    EXPECT_FALSE(user._ext_is_completed);
    user.StartExtras();
    EXPECT_EQ(user._ext_level, 1u) << "a finished run starts again";
    EXPECT_FALSE(user._ext_is_finished);
    // An epoch index of 3 equals the catalogue's count, so the epochs count as done.
    user._i_epoch = 3;
    user._city.constructions["mill"].upgrade = 1;
    user.SetExtrasCompleted();
    EXPECT_TRUE(user._ext_is_completed);
    EXPECT_TRUE(user._ext_was_completed);
    EXPECT_TRUE(user._ext_is_finished);
    EXPECT_EQ(user._best_city.constructions.count("mill"), 1u) << "the heavier city is kept";
}

TEST_F(RunsTest, ResetTourneyClearsEverythingButTheScore)
{
    struct Case {
        std::uint64_t level_before;
        std::int64_t argument;
        std::uint64_t level_after;
    };
    const Case cases[] = {
        {CUser::no_level, -1, 1}, // no level yet: the first
        {7, -1, 7},               // -1 keeps the level
        {7, 12, 12},
        {CUser::no_level, 4, 4},
    };
    CUser& user = *user_record;
    // After every reset, the tourney bonus bomb is the only available value.
    user.SetTourneyBonus(GV_BONUS_BOMB);
    for (const Case& c : cases) {
        user._trn_level = c.level_before;
        user._trn_resources.fill(9);
        user._trn_resource_avails.fill(true);
        user._trn_resource_avails[GV_SCORE] = false;
        user.ResetTourney(c.argument);
        EXPECT_EQ(user._trn_level, c.level_after) << c.argument;
        for (int i = 0; i < GV_COUNT; ++i) {
            // The score keeps its 9 even though it was marked unavailable before the reset.
            EXPECT_EQ(user._trn_resources[i], i == GV_SCORE ? 9 : 0) << "value " << i;
            EXPECT_EQ(user._trn_resource_avails[i], i == GV_BONUS_BOMB) << "availability " << i;
        }
    }
}

TEST_F(RunsTest, RestartBlitzRewindsTheRunToItsStart)
{
    // Rates that differ from level to level.
    CreateBlitzDepot(Root(R"(<Blitz>
        <Difficulty><Normal><TimeRate at_20="20" at_50="50"/></Normal></Difficulty>
        <Cups><Cup id="BRONZE" n_wins="2" ready_bonuses="1" start_level="3"/></Cups>
    </Blitz>)"));
    // The bronze cup above gives one ready bonus and a start level of 3; hammer, met at level 1,
    // is the bonus that cup readies.
    CUser& user = *user_record;
    BonusesMetAt({{GV_BONUS_HAMMER, 1}, {GV_BONUS_BOMB, 3}, {GV_BONUS_TIME, 6}});
    user.SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL);
    CUser::BlitzData& record = user._blz_records[BLITZ_DIFFICULTY_NORMAL];

    // With no run started, the record stays at no level and no wins.
    user.RestartBlitz();
    EXPECT_EQ(record.start_level, CUser::no_level) << "without a run there is nothing to rewind";
    EXPECT_EQ(record.level, CUser::no_level);
    EXPECT_EQ(record.n_wins, 0u);

    // A bronze save with a score of 500 is set up by hand, so StartBlitz(true, 0) resumes from it
    // at level 3.
    record.save_point = 0;
    record.save_score = 500;
    user.StartBlitz(true, 0);
    ASSERT_EQ(record.start_level, 3u);
    EXPECT_EQ(record.resources[GV_BONUS_HAMMER], 200) << "the cup's one ready bonus";
    // A copy of the start values; after the rewind every value but last chance must match it.
    const CUser::ValueSet at_start = record.resources;

    // Play on: levels won, bonuses spent and met, the last chance used.
    record.level = 7;
    record.n_wins = 6;
    record.time_rate = 0.0f;
    record.resources[GV_SCORE] = 900;
    record.resources[GV_BONUS_HAMMER] = 0;
    record.resources[GV_BONUS_LASTCHANCE] = 0;
    record.resource_avails.fill(true);
    // The restart copy of last chance is zeroed too, yet after the rewind last chance is back at
    // 200.
    record.restart_resources[GV_BONUS_LASTCHANCE] = 0;

    user.RestartBlitz();
    EXPECT_EQ(record.level, 3u);
    EXPECT_EQ(record.n_wins, 2u);
    EXPECT_EQ(record.start_level, 3u);
    // The time rate is worked out again for level 3, not kept from level 7.
    EXPECT_FLOAT_EQ(record.time_rate, blitz_depot->GetTimeRate(3, BLITZ_DIFFICULTY_NORMAL));
    EXPECT_NE(record.time_rate, blitz_depot->GetTimeRate(7, BLITZ_DIFFICULTY_NORMAL));
    // At level 3, hammer (met at level 1) and bomb (met at level 3) are available along with the
    // score; time, met at level 6, is not.
    const std::set<int> available = {GV_SCORE, GV_BONUS_HAMMER, GV_BONUS_BOMB};
    for (int i = 0; i < GV_COUNT; ++i)
        EXPECT_EQ(record.resource_avails[i], available.count(i) == 1) << "availability " << i;
    for (int i = 0; i < GV_COUNT; ++i)
        EXPECT_EQ(record.resources[i], i == GV_BONUS_LASTCHANCE ? 200 : at_start[i]) << "value " << i;
}

TEST_F(RunsTest, NextEpochKeepsASnapshotAndTheEpochsLook)
{
    CUser& user = *user_record;
    user.StartAdventure();
    ASSERT_EQ(user._media_history.size(), 1u);
    // StartAdventure records epoch 0's look, background 10, as the first history entry.
    EXPECT_EQ(user._media_history[0].background, 10);

    struct Step {
        std::uint64_t level;      // the adventure level when moving on
        std::uint64_t epoch;      // the epoch afterwards
        std::size_t entries;      // media entries afterwards
        std::int64_t background;  // of the last entry
        bool complete;
    };
    // Traced: moving on at level 20 reaches epoch 1 and adds background 11; at 45 it reaches epoch
    // 2 and adds 12; at 80 it reaches epoch 3, which has no description, so no entry is added and
    // the epochs are complete.
    const Step steps[] = {
        {20, 1, 2, 11, false},
        {45, 2, 3, 12, false},
        {80, 3, 3, 12, true}, // past the last epoch: no look of its own
    };
    for (const Step& s : steps) {
        user._adv_level = s.level;
        user._adv_n_completed_levels = s.level - 1;
        user._adv_resources[GV_RESOURCE_1] = static_cast<int>(s.level);
        user.StartNextEpoch();
        EXPECT_EQ(user._i_epoch, s.epoch);
        EXPECT_EQ(user._adv_start_epoch_level, static_cast<int>(s.level)) << "snapshot at the moving on";
        EXPECT_EQ(user._adv_start_epoch_resources[GV_RESOURCE_1], static_cast<int>(s.level));
        ASSERT_EQ(user._media_history.size(), s.entries);
        EXPECT_EQ(user._media_history.back().background, s.background);
        EXPECT_EQ(user.AreEpochsComplete(), s.complete);
    }
    EXPECT_EQ(user._media_history[1].level, 21u) << "an epoch's look starts at the level after";
    EXPECT_EQ(user._media_history[2].music, "epoch2");

    // Once complete, nothing moves and no snapshot is taken.
    user._adv_n_completed_levels = 90;
    // With the epochs complete, the call leaves the epoch at 3 and the snapshot at level 80.
    user.StartNextEpoch();
    EXPECT_EQ(user._i_epoch, 3u);
    EXPECT_EQ(user._adv_start_epoch_level, 80);

    // Restarting the epoch goes back to the last snapshot.
    user._adv_level = 95;
    // The rewind uses the snapshot taken at level 80, including the 80 stored in resource 1.
    user.RestoreEpochStart();
    EXPECT_EQ(user._adv_level, 80u);
    EXPECT_EQ(user._adv_resources[GV_RESOURCE_1], 80);
}

TEST_F(RunsTest, ShuffleMediaRecordsOnlyTheDrawsThatHit)
{
    CUser& user = *user_record;
    common_depot->SetBackgroundCount(6);
    const std::vector<std::string> tunes = {"a", "b", "c"};
    std::set<std::pair<bool, bool>> outcomes;
    // Each seed rebuilds the same history, with entries at levels 1, 10 and 20, and places the
    // adventure at level 25.
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        user._media_history.clear();
        user._media_level = 0;
        user.AddMediaHistory(1, 0, tunes[0]);
        user.AddMediaHistory(10, 1, tunes[1]);
        user.AddMediaHistory(20, 2, tunes[2]);
        user._adv_level = 25;
        const std::vector<CUser::MediaHistory> before = user._media_history;

        // The draws in their order: a new background one time in four, then
        // the music of a random entry one time in four.
        core::seed_random(seed);
        const bool new_background = core::random_int(1, 4) == 1;
        // A miss keeps level 20's look: background 2 and music tunes[2].
        const std::int64_t background = new_background ? core::random_int(0, 5) : 2;
        const bool new_music = core::random_int(1, 4) == 1;
        const std::string music = new_music ? tunes[static_cast<std::size_t>(core::random_int(0, 2))] : tunes[2];
        outcomes.insert({new_background, new_music});

        // Reseeding makes ShuffleMedia make the same draws, in the same order, as the replay
        // above.
        core::seed_random(seed);
        user.ShuffleMedia();
        EXPECT_EQ(user.GetMediaBackground(GAME_MODE_ADVENTURE), background) << "seed " << seed;
        EXPECT_EQ(user.GetMediaMusic(GAME_MODE_ADVENTURE), music) << "seed " << seed;
        if (!new_background && !new_music) {
            EXPECT_EQ(user._media_history.size(), before.size()) << "seed " << seed;
            // With no hit, no entry is added, so the media level stays at 20, the last entry's
            // level.
            EXPECT_EQ(user._media_level, 20u) << "no draw hit: nothing recorded";
        } else {
            EXPECT_EQ(user._media_level, 25u) << "seed " << seed;
            user._adv_level = 15;
            // Level 15 still falls in the entry for level 10, so a new entry at 25 does not change
            // it.
            EXPECT_EQ(user.GetMediaMusic(GAME_MODE_ADVENTURE), tunes[1]) << "earlier levels keep their look";
        }
    }
    // If the 64 seeds missed any combination of hits, one of the branches above would go untested.
    EXPECT_EQ(outcomes.size(), 4u) << "the seeds cover every combination of hits";
}

TEST_F(RunsTest, ShuffleMediaWithoutBackgroundsOrHistory)
{
    CUser& user = *user_record;
    // With no backgrounds and an empty history, every seed must give background 0 and no music.
    common_depot->SetBackgroundCount(0);
    user._adv_level = 4;
    for (std::uint32_t seed = 1; seed <= 32; ++seed) {
        core::seed_random(seed);
        user.ShuffleMedia();
        EXPECT_EQ(user.GetMediaBackground(GAME_MODE_ADVENTURE), 0) << "seed " << seed;
        EXPECT_EQ(user.GetMediaMusic(GAME_MODE_ADVENTURE), "") << "seed " << seed;
    }
}

} // namespace
} // namespace velmo::test
