// The circles puzzle on seeded starts: the start angles, the turns of the
// presses and the win at exactly 0, presses through transparent parts and
// onto turning or placed rings, the auto-solve, and a step the game cannot use.
#include "puzzle_fixture.h"

#include "scenes/puzzles/circles_puzzle.h"

#include "objects/sprite.h"

#include <set>

namespace {

class CirclesPuzzle : public puzzle_test::PuzzleTest {
protected:
    void SetUp() override
    {
        PuzzleTest::SetUp();
        sprites.Add("colour", 200, 200);
        // Three rings of 200 x 200 texels: opaque from the centre out to
        // their outer radius, ring 0 the largest (drawn first, beneath).
        for (int r = 0; r < 3; ++r) {
            auto* texture = new velmo::test::MemoryTexture(200, 200, 0x00000000u);
            const int outer = 100 - 30 * r;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if ((x - 100) * (x - 100) + (y - 100) * (y - 100) < outer * outer)
                        texture->At(x, y) = 0xFF808080u;
            sprites.Add("ring" + std::to_string(r), velmo::core::dynamic_interface<velmo::ITexture>(texture));
        }
    }

    PuzzleDesc Desc(float min_angle, bool fix_middle = false)
    {
        PuzzleDesc desc;
        desc.type = "circles";
        desc.solved_sprite = "colour";
        desc.min_angle = min_angle;
        desc.circles = {{"ring0", false}, {"ring1", fix_middle}, {"ring2", false}};
        return desc;
    }

    std::shared_ptr<CCirclesPuzzleWidget> Make(const PuzzleDesc& desc)
    {
        return std::dynamic_pointer_cast<CCirclesPuzzleWidget>(Start(
            "circles", "<CirclesPuzzle left='100' top='50' rotate_time='0.3'><Sounds item_select='turn'/></CirclesPuzzle>",
            desc));
    }

    // A press `radius` pixels right of the centre (200, 150).
    void PressAt(CCirclesPuzzleWidget& puzzle, float radius)
    {
        Press(puzzle, 200.0f + radius, 150.0f);
        Release(puzzle, 200.0f + radius, 150.0f);
    }

    void WaitForTurns(CCirclesPuzzleWidget& puzzle)
    {
        for (int i = 0; i < 100 && puzzle.GetState() == PUZZLE_PLAYING &&
                        (puzzle.IsRingTurning(0) || puzzle.IsRingTurning(1) || puzzle.IsRingTurning(2));
             ++i)
            Frame(puzzle, 0.05f);
    }
};

// Where each ring is hit alone: ring 2 inside 40, ring 1 from 40 to 70, ring 0 beyond.
const float ring_radius[3] = {85.0f, 55.0f, 10.0f};

TEST_F(CirclesPuzzle, RingsStartAtAWholeStepAwayFromHomeUnlessFixed)
{
    std::set<float> seen;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        velmo::core::seed_random(seed);
        auto puzzle = Make(Desc(30.0f, true));
        ASSERT_EQ(puzzle->GetRingCount(), 3u);
        EXPECT_FLOAT_EQ(puzzle->GetRingAngle(1), 0.0f);
        EXPECT_TRUE(puzzle->IsRingPlaced(1));
        for (std::size_t r : {0u, 2u}) {
            seen.insert(puzzle->GetRingAngle(r));
            EXPECT_FALSE(puzzle->IsRingPlaced(r));
            EXPECT_FLOAT_EQ(puzzle->GetRingSprite(r)->GetRotation(), puzzle->GetRingAngle(r));
        }
    }
    EXPECT_EQ(seen, (std::set<float>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}));
    EXPECT_FLOAT_EQ(Make(Desc(30.0f))->GetWidth(), 200.0f) << "the colour picture's size";
}

TEST_F(CirclesPuzzle, PressesTurnEachRingItsOwnWayAndAllAtZeroWins)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        velmo::core::seed_random(seed);
        listener.calls.clear();
        auto puzzle = Make(Desc(30.0f));
        for (std::size_t r = 0; r < 3; ++r) {
            const float angle = puzzle->GetRingAngle(r);
            // Even rings go down to 0 (120: 4 presses), odd ones up to 360 (300: 2 presses).
            const int presses = static_cast<int>((r % 2 == 0 ? angle : 360.0f - angle) / 30.0f + 0.5f);
            for (int p = 0; p < presses; ++p) {
                const float before = puzzle->GetRingAngle(r);
                PressAt(*puzzle, ring_radius[r]);
                const float expected = before + (r % 2 == 0 ? -30.0f : 30.0f);
                EXPECT_FLOAT_EQ(puzzle->GetRingAngle(r), expected >= 360.0f ? expected - 360.0f : expected);
                PressAt(*puzzle, ring_radius[r]);
                EXPECT_FLOAT_EQ(puzzle->GetRingAngle(r), expected >= 360.0f ? expected - 360.0f : expected)
                    << "a turning ring ignores presses";
                WaitForTurns(*puzzle);
            }
            EXPECT_FLOAT_EQ(puzzle->GetRingAngle(r), 0.0f);
            if (r < 2) {
                EXPECT_TRUE(listener.calls.empty()) << "home alone is not locked";
                EXPECT_FALSE(puzzle->IsRingPlaced(r));
            }
        }
        // Solved and finished in one frame; without a solved effect or a
        // picture delay the puzzle is done in it as well.
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
        EXPECT_TRUE(puzzle->IsRingPlaced(0));
        EXPECT_TRUE(RunToDone(*puzzle));
    }
}

TEST_F(CirclesPuzzle, PressesFallThroughTransparencyButNotThroughPlacedRings)
{
    auto puzzle = Make(Desc(30.0f, true));
    const float ring0 = puzzle->GetRingAngle(0);
    const float ring2 = puzzle->GetRingAngle(2);
    PressAt(*puzzle, 60.0f);
    EXPECT_FLOAT_EQ(puzzle->GetRingAngle(0), ring0) << "the fixed middle ring takes the press";
    PressAt(*puzzle, 85.0f);
    EXPECT_NE(puzzle->GetRingAngle(0), ring0) << "outside the upper rings' opaque parts";
    EXPECT_EQ(media.Count("queue turn"), 1);
    PressAt(*puzzle, 5.0f);
    EXPECT_NE(puzzle->GetRingAngle(2), ring2);
    PressAt(*puzzle, 150.0f);
    EXPECT_EQ(media.Count("queue turn"), 2) << "outside every ring";
}

TEST_F(CirclesPuzzle, TheAutoSolveTurnsEveryRingHomeTogether)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        velmo::core::seed_random(seed);
        listener.calls.clear();
        auto puzzle = Make(Desc(45.0f, true));
        puzzle->Solve();
        ASSERT_EQ(puzzle->GetState(), PUZZLE_SOLUTION_SHOWN);
        // The fixed odd ring at 0 turns a full circle: 8 steps of 0.3 s.
        Frame(*puzzle, 2.35f);
        EXPECT_TRUE(puzzle->IsRingTurning(1)) << "seed " << seed;
        EXPECT_TRUE(listener.calls.empty());
        Frame(*puzzle, 0.1f);
        EXPECT_FALSE(puzzle->IsRingTurning(0));
        EXPECT_FALSE(puzzle->IsRingTurning(1));
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(puzzle->GetRingAngle(r), 0.0f);
        EXPECT_TRUE(RunToDone(*puzzle));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    }
}

TEST_F(CirclesPuzzle, AStepTheGameCannotUseGivesNoRingsAndEndsAtOnce)
{
    for (float min_angle : {0.0f, -30.0f, 200.0f, 50.0f}) {
        listener.calls.clear();
        auto puzzle = Make(Desc(min_angle));
        EXPECT_EQ(puzzle->GetRingCount(), 0u) << min_angle;
        EXPECT_TRUE(RunToDone(*puzzle, 10));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    }
}

} // namespace
