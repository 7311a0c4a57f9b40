// Level statistics: a fresh record, the reset that carries the lives over,
// matches and bonus lists.
#include "scenes/game/depots/level_play_statistics.h"

#include <gtest/gtest.h>

namespace {

// A record with every field away from its fresh value.
LevelPlayStatistics Played()
{
    // Each field moves away from its fresh value, including the lives and one entry in each bonus
    // list, so Reset has something to clear.
    LevelPlayStatistics s(3002);
    s.n_puzzles = 4;
    s.n_puzzle_cells_broke = 2;
    s.n_locks = 5;
    s.time = 81.5f;
    s.time_left = 12.0f;
    s.was_bomb_ball = true;
    s.resources[GV_RESOURCE_2] = 40;
    s.bonus_res_type = GV_RESOURCE_1;
    s.bonus_res_amount = 90;
    s.n_lives_gain = 1;
    s.AddLivesLoss(2);
    s.was_time_alert = true;
    s.max_fall_len = 6;
    s.AddMatch(4);
    s.AddBonusGain({GV_BONUS_HAMMER, 10.0f});
    s.AddBonusUse({GV_BONUS_HAMMER, 20.0f});
    return s;
}

void ExpectFresh(const LevelPlayStatistics& s)
{
    EXPECT_EQ(s.n_puzzles, 0);
    EXPECT_EQ(s.n_puzzle_cells_broke, 0);
    EXPECT_EQ(s.n_locks, 0);
    EXPECT_FLOAT_EQ(s.time, 0.0f);
    EXPECT_FLOAT_EQ(s.time_left, 0.0f);
    EXPECT_FALSE(s.was_bomb_ball);
    // Every resource slot must be back at zero, not just the one Played set.
    for (int r : s.resources)
        EXPECT_EQ(r, 0);
    EXPECT_EQ(s.bonus_res_type, 0);
    EXPECT_EQ(s.bonus_res_amount, 0);
    EXPECT_FALSE(s.was_time_alert);
    EXPECT_EQ(s.max_fall_len, 0);
    EXPECT_EQ(s.n_matches, 0);
    EXPECT_EQ(s.max_match_length, 0);
    EXPECT_TRUE(s.bonus_gains.empty());
    EXPECT_TRUE(s.bonus_uses.empty());
}

TEST(LevelPlayStatisticsTest, ResetKeepsTheLivesUnlessTheKeyIsNone)
{
    struct Case {
        int key;
        int lives_gained;
        int lives_lost;
    };
    // Keys 1005 and 0 keep the lives from Played: 1 gained, 2 lost. Key -1 clears them too. Every
    // other field is cleared in all three cases.
    const Case cases[] = {{1005, 1, 2}, {-1, 0, 0}, {0, 1, 2}};
    for (const Case& c : cases) {
        LevelPlayStatistics s = Played();
        s.Reset(c.key);
        EXPECT_EQ(s.level_key, c.key);
        EXPECT_EQ(s.n_lives_gain, c.lives_gained) << c.key;
        EXPECT_EQ(s.n_lives_loss, c.lives_lost) << c.key;
        ExpectFresh(s);
    }
    // Built with a key, the record starts fresh and has no lives lost.
    const LevelPlayStatistics fresh(1005);
    EXPECT_EQ(fresh.level_key, 1005);
    EXPECT_EQ(fresh.n_lives_loss, 0);
    ExpectFresh(fresh);
}

TEST(LevelPlayStatisticsTest, MatchesAndBonusesAccumulate)
{
    LevelPlayStatistics s;
    // Built without a key, the record holds -1, the key for which Reset clears the lives as well.
    EXPECT_EQ(s.level_key, -1);
    // Each AddMatch counts one match and raises the maximum when the length exceeds it: after 3, 5
    // and 4 the count is 3 and the maximum is 5.
    for (std::uint64_t length : {3u, 5u, 4u})
        s.AddMatch(length);
    EXPECT_EQ(s.max_match_length, 5);
    EXPECT_EQ(s.n_matches, 3);

    s.AddBonusGain({GV_BONUS_BOMB, 1.0f});
    s.AddBonusGain({GV_BONUS_STAR, 2.0f});
    s.AddBonusUse({GV_BONUS_STAR, 3.0f});
    ASSERT_EQ(s.bonus_gains.size(), 2u);
    EXPECT_EQ(s.bonus_gains[1].bonus_type, GV_BONUS_STAR);
    EXPECT_FLOAT_EQ(s.bonus_uses[0].time, 3.0f);

    // Copies take the lists along and stay apart.
    LevelPlayStatistics copy = s;
    // Adding to the copy leaves the original's list at one use: the copy has its own vectors.
    copy.AddBonusUse({GV_BONUS_BOMB, 4.0f});
    EXPECT_EQ(copy.bonus_gains.size(), 2u);
    EXPECT_EQ(copy.bonus_uses.size(), 2u);
    EXPECT_EQ(s.bonus_uses.size(), 1u);
    EXPECT_EQ(copy.max_match_length, 5);
}

} // namespace
