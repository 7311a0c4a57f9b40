// The rules the game scene hands its board for the mode in play: in blitz
// the seconds a match, a destroyed chip, a bomb ball and a used bonus add to
// the clock, from the run's difficulty and at the run's time rate.
#include "../../depots/depots_fixture.h"

#include "game_types.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/game_scene/field_rules.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

class FieldRulesTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        CreateBlitzDepot(Root(R"(<Blitz><Difficulty>
            <Easy match_time="0.5" kill_time="0.25" bomb_ball_time="3" use_bonus_time="4"/>
            <Normal match_time="0.4" kill_time="0.125" bomb_ball_time="2" use_bonus_time="5"/>
            <Hard match_time="0.3" kill_time="0.0625" bomb_ball_time="1" use_bonus_time="6"/>
        </Difficulty></Blitz>)"));
    }
};

TEST_F(FieldRulesTest, BlitzTimesAreTheDifficultysAtTheRunsTimeRate)
{
    struct Case {
        int difficulty;
        float rate;
        float match, kill, bomb_ball, use_bonus;
    };
    const Case cases[] = {
        {BLITZ_DIFFICULTY_EASY, 1.0f, 0.5f, 0.25f, 3.0f, 4.0f},
        {BLITZ_DIFFICULTY_EASY, 0.5f, 0.25f, 0.125f, 1.5f, 2.0f},
        {BLITZ_DIFFICULTY_NORMAL, 2.0f, 0.8f, 0.25f, 4.0f, 10.0f},
        {BLITZ_DIFFICULTY_HARD, 0.75f, 0.225f, 0.046875f, 0.75f, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + ", rate " + std::to_string(c.rate));
        user_record->_blz_difficulty = c.difficulty;
        for (CUser::BlitzData& record : user_record->_blz_records)
            record.time_rate = 1.0f;
        user_record->_blz_records[c.difficulty].time_rate = c.rate;
        const FieldModeRules rules = MakeFieldModeRules(GAME_MODE_BLITZ);
        EXPECT_FLOAT_EQ(rules.blitz_match_time, c.match);
        EXPECT_FLOAT_EQ(rules.blitz_kill_time, c.kill);
        EXPECT_FLOAT_EQ(rules.blitz_bomb_ball_time, c.bomb_ball);
        EXPECT_FLOAT_EQ(rules.blitz_use_bonus_time, c.use_bonus);
    }
}

// The other modes add no time to the clock, whatever the blitz run holds.
TEST_F(FieldRulesTest, OtherModesHaveNoBlitzTimes)
{
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_NORMAL;
    user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].time_rate = 2.0f;
    for (const int mode : {GAME_MODE_ADVENTURE, GAME_MODE_TOURNEY}) {
        const FieldModeRules rules = MakeFieldModeRules(mode);
        EXPECT_EQ(rules.blitz_match_time, 0.0f) << "mode " << mode;
        EXPECT_EQ(rules.blitz_kill_time, 0.0f) << "mode " << mode;
        EXPECT_EQ(rules.blitz_bomb_ball_time, 0.0f) << "mode " << mode;
        EXPECT_EQ(rules.blitz_use_bonus_time, 0.0f) << "mode " << mode;
    }
}

} // namespace
} // namespace velmo::test
