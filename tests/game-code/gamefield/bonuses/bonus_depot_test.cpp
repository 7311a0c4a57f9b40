// The bonus settings: the common part with its flights, and the prototypes
// handed out as fresh copies bound to a board.
#include "bonus_fixture.h"

#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/gamefield/bonuses/strike_bonuses.h"

namespace velmo::test {
namespace {

// Each test builds its own depot, so teardown destroys it before the base fixture tears down the
// rest.
class BonusDepotTest : public BonusFixture {
protected:
    void TearDown() override
    {
        DestroyBonusDepot();
        BonusFixture::TearDown();
    }
};

TEST_F(BonusDepotTest, ReadsTheCommonPartAndItsFlights)
{
    // The chip flight sets every field a flight reads, the unselect flight sets none, and only the
    // Hammer entry carries a dest_offset, so each default can be checked beside a set value.
    WriteFile("bonuses.xml", R"(<Bonuses>
        <Common selected_bonus_to_cursor_speed="120" bonus_unselect_sound="whoosh">
            <BonusChipFlight cell_delay="0.05" mid_point_k="2 4" emitter="sparks" emitter_offset="1 2"
                             finish_emitter="pop" finish_emitter_offset="3 4">
                <Movement duration="0.7"/>
                <Tail duration="0.4" step_length="12"><Transparency start="0.2" end="0.9"/><Scale start="-1" end="-2"/></Tail>
            </BonusChipFlight>
            <BonusUnselectFlight/>
        </Common>
        <Hammer cursor="hammer" dest_offset="5 -6"/>
    </Bonuses>)");
    CreateBonusDepot("bonuses.xml");
    const CBonusDepot& depot = *bonus_depot;
    EXPECT_EQ(depot.cursor_speed, 120.0f);
    EXPECT_EQ(depot.unselect_sound, "whoosh");
    const FlightDesc& chip = depot.chip_flight;
    EXPECT_EQ(chip.cell_delay, 0.05f);
    EXPECT_TRUE(chip.movement.IsValid());
    // The movement element is read here, after CreateBonusDepot has finished with the file, so it
    // must stay readable once loading ends.
    EXPECT_EQ(chip.movement.GetFloat("duration", 0.0f), 0.7f) << "the element outlives its file";
    EXPECT_EQ(chip.mid_point_k, core::vector2f(2, 4));
    EXPECT_EQ(chip.emitter, "sparks");
    EXPECT_EQ(chip.emitter_offset, core::vector2f(1, 2));
    EXPECT_EQ(chip.finish_emitter, "pop");
    EXPECT_EQ(chip.finish_emitter_offset, core::vector2f(3, 4));
    EXPECT_EQ(chip.tail_transparency_start, 0.2f);
    EXPECT_EQ(chip.tail_transparency_end, 0.9f);
    EXPECT_EQ(chip.tail_scale_start, -1.0f);
    EXPECT_EQ(chip.tail_scale_end, -2.0f);
    EXPECT_EQ(chip.tail_duration, 0.4f);
    EXPECT_EQ(chip.tail_step_length, 12.0f);

    // Without "mid_point_k" and "Tail" the defaults stand.
    const FlightDesc& unselect = depot.unselect_flight;
    // With no Movement element the movement stays invalid; the mid point factor falls back to (3,
    // 5), transparency runs from 0 to 1 and scale stays 0.
    EXPECT_FALSE(unselect.movement.IsValid());
    EXPECT_EQ(unselect.mid_point_k, core::vector2f(3, 5));
    EXPECT_EQ(unselect.tail_transparency_start, 0.0f);
    EXPECT_EQ(unselect.tail_transparency_end, 1.0f);
    EXPECT_EQ(unselect.tail_scale_start, 0.0f);
    EXPECT_EQ(unselect.tail_scale_end, 0.0f);

    // Index 0 is the Hammer. Index 9, which has no kind, and 100, far past the table, both give
    // the zero offset rather than failing.
    EXPECT_EQ(depot.GetDestOffset(0), core::vector2f(5, -6));
    EXPECT_EQ(depot.GetDestOffset(9), core::vector2f());
    EXPECT_EQ(depot.GetDestOffset(100), core::vector2f());
}

TEST_F(BonusDepotTest, HandsOutFreshCopiesOfEveryKind)
{
    Board(3, "a b c  a b c  a b c");
    reports_.Clear();
    CreateBonusDepot("missing.xml");
    const CBonusDepot& depot = *bonus_depot;
    EXPECT_EQ(depot.cursor_speed, 90.0f) << "a missing file leaves the defaults";
    const std::shared_ptr<IBonus> first = depot.CreateBonus(0, &board);
    const std::shared_ptr<IBonus> second = depot.CreateBonus(0, &board);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(dynamic_cast<CHammerBonus*>(first.get()), nullptr);
    EXPECT_FALSE(first->IsActive());
    // Activating the first copy on cell 4, the middle of the 3 x 3 board, shows that the copy
    // reaches the board; the second copy stays inactive.
    ASSERT_TRUE(first->Activate(4)) << "bound to the board";
    EXPECT_FALSE(second->IsActive()) << "copies share no state";
    // Indices without a kind give null and are skipped; every other index maps to a type counted
    // up from BONUS_HAMMER, so index 7 gives BONUS_HAMMER + 7.
    for (std::uint64_t index = 0; index < CBonusDepot::bonus_count; ++index) {
        const std::shared_ptr<IBonus> bonus = depot.CreateBonus(index, &board);
        if (bonus) {
            EXPECT_EQ(bonus->GetType(), static_cast<int>(index) + BONUS_HAMMER);
        }
    }
    EXPECT_EQ(depot.CreateBonus(9, &board), nullptr);
    EXPECT_EQ(depot.CreateBonus(10, &board), nullptr);
}

// A flight's middle point is moved off the straight way by the vertical distance over mid_point_k,
// and a short way flies at short_distance_speed when that is quicker than the set duration.
TEST_F(BonusDepotTest, FlightsBendByTheVerticalDistanceAndHurryOnShortWays)
{
    FlightDesc flight;
    flight.Load(Root(R"(<Flight mid_point_k="2 4"><Movement duration="1" short_distance_speed="600"/></Flight>)"));
    struct Case {
        core::point2f s, e;
        core::point2f middle;
        float duration;
    };
    const Case cases[] = {
        // Along a row: a straight line.
        {{100, 300}, {400, 300}, {100, 300}, 0.5f},
        {{400, 300}, {100, 300}, {400, 300}, 0.5f},
        // Up and to the right: the bend goes the other way.
        {{100, 500}, {1300, 100}, {300, 400}, 1.0f},
        {{500, 100}, {100, 300}, {600, 150}, 400.0f / 600.0f},
    };
    // With k = (2, 4), a way along a row has no vertical distance, so the middle is the start. The
    // third case's 400 pixel climb puts the middle 200 right and 100 up, at (300, 400); the
    // fourth's 200 pixel drop gives 100 right and 50 down, at (600, 150). 300 pixels at 600 a
    // second take 0.5 s. The 1200 pixel way would take 2 s and is capped at 1. The fourth's 400
    // pixel horizontal span gives 400 / 600.
    for (const Case& c : cases) {
        EXPECT_EQ(flight.Middle(c.s, c.e), c.middle) << c.e.x;
        EXPECT_FLOAT_EQ(flight.Duration(c.s, c.e), c.duration) << c.e.x;
    }
    // Without short_distance_speed the set 0.8 s holds, and the default k = (3, 5) turns a 30
    // pixel drop into a middle 10 right and 6 down.
    FlightDesc plain;
    plain.Load(Root(R"(<Flight><Movement duration="0.8"/></Flight>)"));
    EXPECT_FLOAT_EQ(plain.Duration(core::point2f(), core::point2f(10, 10)), 0.8f);
    EXPECT_EQ(plain.Middle(core::point2f(0, 0), core::point2f(0, 30)), core::point2f(10, 6)) << "k = (3, 5)";
}

} // namespace
} // namespace velmo::test
