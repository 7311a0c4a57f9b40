// The bonus manager's cycle (select, apply, update, return) and the two
// straight-line effects it and the bonuses use.
#include "bonus_fixture.h"

#include "objects/sprite.h"
#include "resources/sprite_cache.h"
#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/gamefield/bonuses/bonus_manager.h"
#include "controls/offset_effect.h"

namespace velmo::test {
namespace {

class BonusManagerTest : public BonusFixture {
protected:
    void SetUp() override
    {
        BonusFixture::SetUp();
        // The settings give the Star a 0.2 s delay, the Time a zero flight, the Mixer a 0.1 s
        // stage, and LastChance and Lightning no start spread. On the board below, the a chips sit
        // at cells 0, 3, 7 and 8.
        WriteFile("bonuses.xml", R"(<Bonuses><Common/>
            <Star expl_delay="0.2"/><Time bonus_time="5"><Flight duration="0"/></Time>
            <Mixer stage_delay="0.1"/><LastChance start_disperse="0"/><Lightning start_disperse="0"/>
        </Bonuses>)");
        CreateBonusDepot("bonuses.xml");
        Board(3, "a b c  a b c  b a a");
        manager.SetDataSource(&board);
    }

    void TearDown() override
    {
        DestroyBonusDepot();
        BonusFixture::TearDown();
    }

    CBonusManager manager;
};

// Each of these applies inside SelectBonus: nothing is left held, the index is booked with the
// board once, and one bonus runs until Reset clears it for the next round.
TEST_F(BonusManagerTest, BonusesWithoutATargetApplyTheMomentTheyAreSelected)
{
    // Time, Lightning, Mixer, LastChance.
    for (std::uint64_t index : {3u, 4u, 6u, 8u}) {
        board.used.clear();
        EXPECT_TRUE(manager.SelectBonus(index, core::point2f(10, 10))) << index;
        EXPECT_FALSE(manager.GetHeld()) << index;
        EXPECT_EQ(manager.GetHeldIndex(), CBonusManager::no_index);
        EXPECT_EQ(board.used, (std::vector<int>{static_cast<int>(index)}));
        EXPECT_EQ(manager.GetActive().size(), 1u);
        manager.Reset();
        EXPECT_TRUE(manager.GetActive().empty());
    }
    // Index 9 has no bonus and 12 lies past the table; both are refused.
    EXPECT_FALSE(manager.SelectBonus(9, core::point2f())) << "no bonus 9";
    EXPECT_FALSE(manager.SelectBonus(12, core::point2f()));
}

TEST_F(BonusManagerTest, AHeldBonusWaitsForACellItAccepts)
{
    // Index 7 is the Star, which needs a target cell and so stays held after it is selected.
    ASSERT_TRUE(manager.SelectBonus(7, core::point2f(600, 400)));
    ASSERT_TRUE(manager.GetHeld());
    EXPECT_EQ(manager.GetHeldIndex(), 7u);
    EXPECT_FALSE(manager.SelectBonus(0, core::point2f())) << "one bonus at a time";
    EXPECT_EQ(manager.GetHeld()->GetType(), BONUS_STAR);
    // Cells -1 and 42 lie off the 9 cell board, so ApplyAt refuses them.
    EXPECT_FALSE(manager.ApplyAt(-1));
    EXPECT_FALSE(manager.ApplyAt(42));
    EXPECT_TRUE(manager.GetHeld()) << "a refused cell keeps it held";
    std::vector<std::int64_t> cells;
    // Cell 0 holds an a chip, so the Star highlights every a chip.
    manager.GetTargetCells(0, cells);
    EXPECT_EQ(cells, (std::vector<std::int64_t>{0, 3, 7, 8}));

    ASSERT_TRUE(manager.ApplyAt(0));
    EXPECT_FALSE(manager.GetHeld());
    EXPECT_EQ(board.used, (std::vector<int>{7}));
    EXPECT_TRUE(manager.IsAnyRunning()) << "the Star keeps the board busy";
    // With the 0.2 s delay, the first 100 ms update leaves the Star running. The second reaches
    // the delay, strikes each highlighted cell with power 1 and drops the Star from the active
    // list.
    core::loop_time::advance(100);
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetActive().size(), 1u);
    core::loop_time::advance(100);
    manager.Update(0.1f);
    EXPECT_TRUE(manager.GetActive().empty()) << "removed in the update in which it ends";
    EXPECT_FALSE(manager.IsAnyRunning());
    EXPECT_EQ(board.hits, (FakeBoard::Hits{{0, 1}, {3, 1}, {7, 1}, {8, 1}}));
}

TEST_F(BonusManagerTest, ReturningNeedsAHeldBonus)
{
    EXPECT_FALSE(manager.UnselectBonus(true)) << "nothing held: nothing happens";
    ASSERT_TRUE(manager.SelectBonus(0, core::point2f(600, 400)));
    EXPECT_TRUE(manager.UnselectBonus(true)) << "without a cursor picture it is simply dropped";
    EXPECT_FALSE(manager.GetHeld());
    EXPECT_EQ(manager.GetHeldIndex(), CBonusManager::no_index);
    EXPECT_TRUE(board.used.empty()) << "a returned bonus is not booked";
    EXPECT_TRUE(manager.SelectBonus(1, core::point2f())) << "another may be picked up";
}

// The Mixer starts as it is selected. A paused second of clock and update must not bring its next
// 0.1 s stage; after resuming it ends within ten 100 ms frames, having mixed more chips.
TEST_F(BonusManagerTest, PausingAMixerStopsItsClock)
{
    ASSERT_TRUE(manager.SelectBonus(6, core::point2f()));
    EXPECT_TRUE(manager.IsAnyRunning());
    manager.PauseAll();
    core::loop_time::advance(1000);
    manager.Update(1.0f);
    const std::size_t mixed = board.mixes.size();
    EXPECT_EQ(manager.GetActive().size(), 1u);
    manager.ResumeAll();
    for (int frame = 0; frame < 10 && !manager.GetActive().empty(); ++frame) {
        core::loop_time::advance(100);
        manager.Update(0.1f);
    }
    EXPECT_TRUE(manager.GetActive().empty());
    EXPECT_GT(board.mixes.size(), mixed);
}

// An object for the effects to move.
std::shared_ptr<CSprite> Picture(float x, float y)
{
    // A sprite with an empty description is enough to carry effects; every picture shares that one
    // description.
    static const SpriteDesc none{};
    return std::make_shared<CSprite>(none, x, y);
}

TEST(PositionEffectsTest, TheCursorPictureSlidesFromTheButtonOntoTheMouse)
{
    // The mouse 100 pixels right of the button, level with it; hot spot (16, 16).
    auto sprite = Picture(500, 300);
    // -84 is the hot spot's 16 less the 100 pixel gap. The 84 pixel horizontal part sets the
    // duration at 90 pixels a second; the 16 pixel vertical part does not lengthen it.
    auto slide = std::make_shared<COffsetEffect>(core::point2f(-84, 16), core::point2f(), true, true, 90.0f);
    EXPECT_FLOAT_EQ(slide->duration, 84.0f / 90.0f);
    ASSERT_GE(sprite->AttachEffect(slide), 0);
    EXPECT_TRUE(slide->IsPlaying());
    // Halfway through, the offset is halfway from (-84, 16) to zero: (-42, 8).
    sprite->Update(slide->duration / 2.0f);
    ASSERT_NE(sprite->GetEffectValues(), nullptr);
    EXPECT_NEAR(sprite->GetEffectValues()->add_x, -42.0f, 1e-3f);
    EXPECT_NEAR(sprite->GetEffectValues()->add_y, 8.0f, 1e-3f);
    sprite->Update(1.0f);
    EXPECT_FALSE(slide->IsPlaying());
    EXPECT_EQ(sprite->GetEffectCount(), 0u) << "detached at its end";

    // This effect is built with its first flag false. It ends on its first update because from
    // equals to, yet it stays attached.
    auto still = std::make_shared<COffsetEffect>(core::point2f(5, 5), core::point2f(5, 5), false, true, 90.0f);
    auto other = Picture(0, 0);
    ASSERT_GE(other->AttachEffect(still), 0);
    other->Update(0.001f);
    EXPECT_FALSE(still->IsPlaying()) << "from equal to to ends on the first update";
    EXPECT_EQ(other->GetEffectCount(), 1u);

    auto copy = std::static_pointer_cast<COffsetEffect>(slide->Clone());
    EXPECT_EQ(copy->duration, slide->duration);
    EXPECT_EQ(copy->step_x, slide->step_x);
    EXPECT_EQ(copy->from, core::point2f());
    EXPECT_EQ(copy->to, core::point2f());
}

TEST(PositionEffectsTest, MoveEffectsSetOrShiftThePosition)
{
    struct Case {
        bool relative;
        core::point2f expected;
    };
    // At 200 pixels a second the 100 pixel move takes 0.5 s, so at 0.25 s it is 50 along.
    // Relative, that adds to the start (100, 200) to give (150, 200); absolute, it replaces the
    // position with (50, 0).
    const Case cases[] = {{true, core::point2f(150, 200)}, {false, core::point2f(50, 0)}};
    for (const Case& c : cases) {
        auto sprite = Picture(100, 200);
        auto move = std::make_shared<CMoveEffect>(core::point2f(), core::point2f(100, 0), c.relative, false, true,
                                                  200.0f);
        EXPECT_FLOAT_EQ(move->duration, 0.5f);
        ASSERT_GE(sprite->AttachEffect(move), 0);
        sprite->Update(0.25f);
        EXPECT_NEAR(sprite->GetPosition().x, c.expected.x, 1e-3f) << c.relative;
        EXPECT_NEAR(sprite->GetPosition().y, c.expected.y, 1e-3f) << c.relative;
        sprite->Update(0.5f);
        EXPECT_FALSE(move->IsPlaying());
    }
}

} // namespace
} // namespace velmo::test
