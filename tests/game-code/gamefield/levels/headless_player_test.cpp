// The headless player itself: a run it cannot finish is a failure it
// reports at once or within a bound, never a check that hangs.
#include "headless_player.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace velmo::test {
namespace {

class HeadlessPlayer : public ShippedGameFixture {};

TEST_F(HeadlessPlayer, UnloadableLevelIsAFailureNotAHang)
{
    HeadlessRun run(GAME_MODE_ADVENTURE * 1000 + 1, "<Level/>");
    EXPECT_FALSE(run.IsLoaded());
    float result = 0.0f;
    EXPECT_NONFATAL_FAILURE(result = run.Play(), "the level did not load");
    EXPECT_LT(result, 0.0f);
}

TEST_F(HeadlessPlayer, BoardThatNeverEndsTheLevelIsAFailureNotAHang)
{
    HeadlessRun run(GAME_MODE_ADVENTURE * 1000 + 1, ShippedLevelText(1));
    ASSERT_TRUE(run.IsLoaded());
    // A board that closes stops its clock and never ends its level.
    run.Field().Hide();
    float result = 0.0f;
    EXPECT_NONFATAL_FAILURE(result = run.Play(), "the board has not ended the level");
    EXPECT_LT(result, 0.0f);
}

} // namespace
} // namespace velmo::test
