// The player's progress: levels booked and advanced, the runs of the modes,
// the epoch snapshot, the city, trophies and the media history.
#include "../user_fixture.h"

#include "controls/gui_time_winder.h"
#include "scenes/game/depots/level_play_statistics.h"

#include <map>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

class ProgressTest : public UserFixture {};

// The rule's event "done" serves only as a counter of booked completions; the test reads its
// counter and never reaches the amount of 5.
TEST_F(ProgressTest, ALevelIsBookedOnceWithItsBonusResource)
{
    LoadRules(R"(<UserEvent id="done" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="5"/></UserEvent>)");
    CUser& user = *user_record;
    user.StartAdventure();
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user._adv_level = 10;
    user._adv_resource_avails[GV_RESOURCE_3] = true;
    user._adv_resources[GV_RESOURCE_1] = 50;
    user._adv_resources[GV_RESOURCE_3] = 20;
    user._adv_prize_resources[GV_RESOURCE_2] = 7;
    LevelPlayStatistics statistics;
    statistics.time_left = 10.0f;
    // No SetLevelPlaying has been called yet, so this completion books nothing (checked just
    // below).
    user.CompleteLevel(statistics, 0, 0);
    EXPECT_EQ(user_event_depot->FindEvent("done")->counter, 0) << "a level not in play is not booked";
    user.SetLevelPlaying(0, 0);
    // The same playing level is completed twice, but the counter ends at 1: a level in play is
    // booked once.
    user.CompleteLevel(statistics, 0, 0);
    user.CompleteLevel(statistics, 0, 0);
    EXPECT_EQ(user_event_depot->FindEvent("done")->counter, 1);
    // Resource 3 is picked while resource 1 holds more (50 against 20), so the pick is not the
    // largest store; the tie case at the end shows that the lower index settles equal amounts.
    EXPECT_EQ(statistics.bonus_res_type, GV_RESOURCE_3);
    // 10 s x 2 x (1 x 10 / 100 + 1)
    EXPECT_EQ(statistics.bonus_res_amount, 22);
    // The yield after every level is shown apart from what the board
    // gathered (nothing here).
    EXPECT_EQ(statistics.prize_resources[GV_RESOURCE_2], 7);
    // Nothing was gathered on the board here, so resource 2 shows its 7 only on the yield line and
    // stays 0 on the gathered line.
    EXPECT_EQ(statistics.resources[GV_RESOURCE_2], 0);
    // Completing level 10 sets the completed count to 10 and raises the tourney's highest
    // available level to 10 as well.
    EXPECT_EQ(user._adv_n_completed_levels, 10u);
    EXPECT_EQ(user._trn_max_avail_level, 10u);
    // The stores change only once the level is cleared: resource 3 goes from 20 to 20 + 22 = 42,
    // the yield of 7 lands in resource 2, and the level's bonus store goes back to 0.
    user.ClearLevelPlaying(0, 0);
    EXPECT_EQ(user._adv_resources[GV_RESOURCE_3], 42);
    EXPECT_EQ(user._adv_resources[GV_RESOURCE_2], 7);
    EXPECT_EQ(user._adv_level_bonus_resources[GV_RESOURCE_3], 0);
    // Equal amounts: the lower index wins.
    user._adv_resources[GV_RESOURCE_1] = 42;
    // Resource 1 now holds 42, the same as resource 3, so the tie rule picks resource 1.
    user.SetLevelPlaying(0, 0);
    user.CompleteLevel(statistics, 0, 0);
    EXPECT_EQ(statistics.bonus_res_type, GV_RESOURCE_1);
}

// The level's result adds up: what the stores gain is what the board
// gathered, the yield after every level and the bonus for the time left,
// each shown on its own line.
TEST_F(ProgressTest, WhatALevelAddsToTheStoresIsWhatItsResultShowsLineByLine)
{
    CUser& user = *user_record;
    user.StartAdventure();
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    // Level 4 gives the factor 4 / 100 + 1 = 1.04, so with 20 s left the formula of the next test
    // gives 20 x 2 x 1.04 = 41.6, rounded to 42; only a positive amount is checked.
    user._adv_level = 4;
    user._adv_resource_avails[GV_RESOURCE_1] = true;
    user._adv_prize_resources[GV_RESOURCE_1] = 5;
    user._adv_prize_resources[GV_RESOURCE_3] = 10;
    user.SetLevelPlaying(0, 0);
    // The baselines are taken after SetLevelPlaying, so the differences below count this level
    // alone.
    const int gold = user.GetValue(GV_RESOURCE_1);
    const int timber = user.GetValue(GV_RESOURCE_3);
    // The board credits what it gathers as it goes.
    LevelPlayStatistics statistics;
    statistics.time_left = 20.0f;
    statistics.resources[GV_RESOURCE_1] = 30;
    // The test credits the board's 30 gold itself; if CompleteLevel added statistics.resources
    // again, the gold gain below would count the 30 twice.
    user.AddValue(GV_RESOURCE_1, 30);
    user.CompleteLevel(statistics, 0, 0);
    user.ClearLevelPlaying(0, 0);

    EXPECT_EQ(statistics.resources[GV_RESOURCE_1], 30) << "gathered: the board's gold alone";
    EXPECT_EQ(statistics.prize_resources[GV_RESOURCE_1], 5);
    EXPECT_EQ(statistics.prize_resources[GV_RESOURCE_3], 10);
    ASSERT_EQ(statistics.bonus_res_type, GV_RESOURCE_1);
    EXPECT_GT(statistics.bonus_res_amount, 0);
    // Gold gains 30 gathered + 5 yield + the time bonus; timber gains only its yield of 10 because
    // the bonus went to gold.
    EXPECT_EQ(user.GetValue(GV_RESOURCE_1) - gold, 30 + 5 + statistics.bonus_res_amount);
    EXPECT_EQ(user.GetValue(GV_RESOURCE_3) - timber, 10);
}

// The result shows the time left on a clock of whole seconds and pays the
// time bonus for those seconds: 35.4 s left read "0:35" and must pay for 35,
// not for 35.4 (which rounded up to one more).
TEST_F(ProgressTest, TheTimeBonusPaysForTheSecondsTheClockShows)
{
    struct Case {
        float time_left;
        const char* clock;
        int level;
        int bonus; // seconds shown x 2 x (level / 100 + 1), rounded
    };
    // Traced: 35.6 s shows 0:36, so 36 x 2 x 1.01 = 72.72, rounded to 73; at level 50, 35 x 2 x
    // 1.5 = 105; 59.7 s shows 1:00, so 60 x 2 x 1.1 = 132; 0.4 s shows 0:00 and pays 0.
    for (const Case& c : {Case{35.4f, "0:35", 1, 71}, Case{35.6f, "0:36", 1, 73}, Case{34.5f, "0:34", 1, 69},
                          Case{35.4f, "0:35", 50, 105}, Case{0.4f, "0:00", 10, 0}, Case{59.7f, "1:00", 10, 132}}) {
        SCOPED_TRACE(c.time_left);
        CUser& user = *user_record;
        user.StartAdventure();
        user.SetGameMode(GAME_MODE_ADVENTURE, 0);
        user._adv_level = static_cast<std::uint64_t>(c.level);
        user.SetLevelPlaying(0, 0);
        LevelPlayStatistics statistics;
        statistics.time_left = c.time_left;
        user.CompleteLevel(statistics, 0, 0);
        EXPECT_EQ(CGuiTimeWinder::ClockText(statistics.time_left), c.clock);
        EXPECT_EQ(statistics.bonus_res_amount, c.bonus);
        user.ClearLevelPlaying(0, 0);
        // The started flag is cleared so that each case begins with StartAdventure on an adventure
        // that is not running.
        user._adv_is_started = false;
    }
}

TEST_F(ProgressTest, NextLevelWithSkips)
{
    CUser& user = *user_record;
    user._adv_level = 95;
    user._n_levels_to_skip = 25;
    // 95 plus 25 skips would pass 100, yet the level lands on 100 and the pending skips are
    // zeroed.
    user.NextLevel(GAME_MODE_ADVENTURE, 0);
    EXPECT_EQ(user._adv_level, 100u);
    EXPECT_EQ(user._n_levels_to_skip, 0);
    user._ext_level = 3;
    // With no skips pending, extras move on by exactly one level.
    user.NextLevel(GAME_MODE_EXTRAS, 0);
    EXPECT_EQ(user._ext_level, 4u);
    user._n_levels_to_skip = 10;
    user._trn_level = 5;
    // In tourney mode the level stays at 5, but the 10 pending skips are still cleared.
    user.NextLevel(GAME_MODE_TOURNEY, 0);
    EXPECT_EQ(user._trn_level, 5u);
    EXPECT_EQ(user._n_levels_to_skip, 0);
}

TEST_F(ProgressTest, BlitzRunWithCupsAndSavePoints)
{
    CUser& user = *user_record;
    // Only bonuses with a level recorded here become available in the run; bomb has none, so it
    // stays unavailable.
    user._was_resource_avail_levels[GV_BONUS_HAMMER] = 1;
    user._was_resource_avail_levels[GV_BONUS_FIREBALL] = 1;
    user._was_resource_avail_levels[GV_BONUS_STAR] = 1;
    user.SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL);
    user.StartBlitz(false, BLITZ_DIFFICULTY_NORMAL);
    CUser::BlitzData& record = user._blz_records[BLITZ_DIFFICULTY_NORMAL];
    EXPECT_EQ(record.level, 1u);
    EXPECT_EQ(record.resources[GV_BONUS_LASTCHANCE], 200);
    EXPECT_TRUE(user.IsValueAvailable(GV_BONUS_HAMMER));
    EXPECT_FALSE(user.IsValueAvailable(GV_BONUS_BOMB));

    // One full level cycle: play, complete with the given time left, clear, and move on.
    auto win = [&](float time_left) {
        LevelPlayStatistics statistics;
        statistics.time_left = time_left;
        user.SetLevelPlaying(0, 0);
        user.CompleteLevel(statistics, 0, 0);
        user.ClearLevelPlaying(0, 0);
        user.NextLevel(0, 0);
    };
    win(5.0f);
    user.AddValue(GV_SCORE, 300);
    win(5.0f);
    // Two wins reach save point 0 (bronze): the record keeps the score of 300 and sets 3 as the
    // level a resumed run starts from.
    EXPECT_EQ(record.save_point, 0u) << "bronze after two wins";
    EXPECT_EQ(record.save_score, 300);
    EXPECT_EQ(record.start_level, 3u);
    // With no time left the level counts as lost, so the win count stays at 2.
    win(0.0f);
    EXPECT_EQ(record.n_wins, 2u) << "a level lost on time wins nothing";

    // From the save point: bronze grants two ready bonuses.
    user.StartBlitz(true, 0);
    // Resuming from the save point restores its level, win count and score instead of starting at
    // level 1.
    EXPECT_EQ(record.level, 3u);
    EXPECT_EQ(record.n_wins, 2u);
    EXPECT_EQ(user.GetValue(GV_SCORE), 300);
    EXPECT_EQ(user.GetValue(GV_BONUS_HAMMER), 200);
    EXPECT_EQ(user.GetValue(GV_BONUS_FIREBALL), 200);
    EXPECT_EQ(user.GetValue(GV_BONUS_STAR), 0);
    EXPECT_EQ(user.GetValue(GV_BONUS_LASTCHANCE), 200);

    // The book records only blitz results; the other entries are empty overrides needed by the
    // interface.
    struct Book : IHiscoresBook {
        void SetAdventureTime(std::uint64_t, float) override {}
        void SetTourneyTime(std::int64_t, float) override {}
        void AddBlitzResult(unsigned d, std::uint64_t wins, int score) override { results.push_back({d, wins, score}); }
        bool FollowMendedNames(const std::vector<MendedName>&) override { return true; }
        std::vector<std::tuple<unsigned, std::uint64_t, int>> results;
    } book;
    progress_links.hiscores = &book;
    user.FinishBlitz(0);
    ASSERT_EQ(book.results.size(), 1u);
    EXPECT_EQ(book.results[0], std::make_tuple(2u, std::uint64_t(2), 300));
    // Finishing clears the start level, so the second FinishBlitz finds no run and books nothing.
    EXPECT_EQ(record.start_level, CUser::no_level);
    user.FinishBlitz(0);
    EXPECT_EQ(book.results.size(), 1u) << "no run, nothing booked";
}

TEST_F(ProgressTest, AdventureStartEpochSnapshotAndBestCity)
{
    // A game-lifespan event whose counter is included in the epoch snapshot and restored with the
    // rest.
    LoadRules(R"(<UserEvent id="g" lifespan="game" available_by_default="1"><If type="IF_PLAYER_COMPLETE_LEVELS" amount="9"/></UserEvent>)");
    CUser& user = *user_record;
    user.StartAdventure();
    EXPECT_EQ(user._adv_resources[GV_LIVES], 3);
    EXPECT_EQ(Heard(103).size(), 1u);
    user._adv_level = 5;
    user._adv_n_completed_levels = 4;
    user._adv_resources[GV_RESOURCE_1] = 77;
    user._city.constructions["mill"].bought = true;
    user.AddTrophy("T", {1, 2});
    user_event_depot->GetEvents()[0].counter = 4;
    // The snapshot holds the level, resources, city, trophies and event counters as they stand at
    // this point.
    user.SaveEpochStart();

    user._adv_level = 9;
    user._adv_resources[GV_RESOURCE_1] = 1;
    user._adv_resources[GV_LIVES] = 0;
    user._city.constructions["well"].bought = true;
    user.AddTrophy("U", {1, 2});
    user_event_depot->GetEvents()[0].counter = 8;
    // Every change made after the snapshot is undone: level 9 back to 5, resource 1 back to 77,
    // the lost lives back to 3, "well" and trophy "U" dropped, and the counter back to 4.
    user.RestoreEpochStart();
    EXPECT_EQ(user._adv_level, 5u);
    EXPECT_EQ(user._adv_resources[GV_RESOURCE_1], 77);
    EXPECT_EQ(user._adv_resources[GV_LIVES], 3);
    EXPECT_EQ(user._city.constructions.size(), 1u);
    EXPECT_TRUE(user.HasTrophy("T"));
    EXPECT_FALSE(user.HasTrophy("U"));
    EXPECT_EQ(user_event_depot->GetEvents()[0].counter, 4);
    EXPECT_EQ(Heard(103).size(), 2u);
    EXPECT_EQ(Heard(101).size(), 2u);

    user.SetConstructionUpgrade("mill", 2);
    // Completing the adventure copies the city, with the mill at upgrade 2, into the best city.
    user.SetAdventureCompleted();
    EXPECT_EQ(user._best_city.constructions.at("mill").upgrade, 2u);
    EXPECT_TRUE(user._adv_was_completed);
    // A new adventure empties the current city, while the best city still remembers the mill.
    user.StartAdventure();
    EXPECT_TRUE(user._city.constructions.empty());
    EXPECT_TRUE(user.IsBoughtInBestCity("mill"));
}

// The adventure's end decorates the city the player built, in the record
// and in the city view the celebration shows: each bought construction below
// its decorated upgrade takes it; one already decorated, a plan never
// built and the final constructions (which stand as they were built) are
// left as they are, and the view hears of the raised ones only.
TEST_F(ProgressTest, TheAdventuresEndDecoratesTheBuiltCityInTheRecordAndTheViewButNotTheFinals)
{
    // Every lookup returns the same empty description; only the two finals, palace and tower,
    // matter here.
    class Catalogue final : public IEpochsCatalogue {
    public:
        std::uint64_t GetEpochCount() const override { return 2; }
        const EpochMediaDesc& GetEpoch(std::uint64_t) const override { return epoch_; }
        const ConstructionMediaDesc& FindConstruction(const std::string&) const override { return construction_; }
        const std::vector<std::string>& GetFinalConstructions() const override { return finals_; }

    private:
        EpochMediaDesc epoch_;
        ConstructionMediaDesc construction_;
        std::vector<std::string> finals_{"palace", "tower"};
    } catalogue;
    // The view records each call as "id upgrade mode" so the test can compare exactly what it was
    // told.
    struct View final : ICityDepot {
        void SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode) override
        {
            told.push_back(id + " " + std::to_string(upgrade) + " " + std::to_string(mode));
        }
        std::vector<std::string> told;
    } view;
    progress_links.epochs = &catalogue;
    progress_links.city = &view;
    CUser& user = *user_record;
    user.StartAdventure();
    // By the test's description, well's second flag being false makes it the plan never built.
    user._city.constructions["mill"] = {true, true, 1};
    user._city.constructions["pier"] = {true, true, 0};
    user._city.constructions["quay"] = {true, true, CUser::decorated_upgrade};
    user._city.constructions["well"] = {true, false, 0};
    user._city.constructions["palace"] = {true, true, 0};
    user._city.constructions["tower"] = {true, true, 1};

    user.DecorateCity();
    const std::map<std::string, unsigned> upgrades = {
        {"mill", CUser::decorated_upgrade}, {"pier", CUser::decorated_upgrade}, {"quay", CUser::decorated_upgrade},
        {"well", 0u}, {"palace", 0u}, {"tower", 1u}};
    for (const auto& [id, upgrade] : upgrades)
        EXPECT_EQ(user._city.constructions[id].upgrade, upgrade) << id;
    // Only mill and pier were raised, and the view hears of them as upgrade 2, the decorated
    // upgrade, with mode 0.
    EXPECT_EQ(view.told, (std::vector<std::string>{"mill 2 0", "pier 2 0"})) << "the celebration shows them decorated";
}

TEST_F(ProgressTest, MediaHistory)
{
    CUser& user = *user_record;
    user.AddMediaHistory(1, 0, "m0");
    user.AddMediaHistory(5, 1, "m1");
    // A second add with the same level, background and music leaves the history at two entries.
    user.AddMediaHistory(5, 1, "m1");
    EXPECT_EQ(user._media_history.size(), 2u) << "the same look at the same level adds nothing";
    user.AddMediaHistory(9, -1, "");
    EXPECT_EQ(user._media_history.size(), 2u) << "-1 and no music keep the previous look";
    EXPECT_EQ(user._media_level, 9u);
    // A new background with no music takes the previous entry's music, m1.
    user.AddMediaHistory(12, 2, "");
    ASSERT_EQ(user._media_history.size(), 3u);
    EXPECT_EQ(user._media_history[2].music, "m1");
    user._adv_level = 3;
    // Level 3 falls in the entry that starts at level 1, so the music is m0.
    EXPECT_EQ(user.GetMediaMusic(GAME_MODE_ADVENTURE), "m0");
    user._adv_level = 12;
    EXPECT_EQ(user.GetMediaBackground(GAME_MODE_ADVENTURE), 2);
    // Rewinding the media level replaces what followed.
    user._media_level = 1;
    // After this call the entry for level 3 sits between those for levels 1 and 5, and the count
    // goes from 3 to 4.
    user.AddMediaHistory(3, 4, "m4");
    ASSERT_EQ(user._media_history.size(), 4u);
    EXPECT_EQ(user._media_history[1].level, 3u);
    EXPECT_EQ(user._media_history[2].level, 5u);
    // Extras map onto the adventure's levels: extras level 11 of 20 is 51.
    user._ext_level = 11;
    // Level 51 lies past the entry at level 12, so the background is 2.
    EXPECT_EQ(user.GetMediaBackground(GAME_MODE_EXTRAS), 2);
}

} // namespace
} // namespace velmo::test
