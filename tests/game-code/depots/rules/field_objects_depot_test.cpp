// Field objects: types by "type" or "id", states by name, sprite lists and
// their default, replaced types and the shared empty record.
#include "../depots_fixture.h"

namespace velmo::test {
namespace {

using FieldObjectsDepotTest = DepotsFixture;

const char* const field_tiles = R"(<Tiles>
    <Tile id="1" default_sprite="tile_plain" size="56, 56">
        <State name="DEFAULT"/>
        <State name="DEAD" expl_alias="tile_crack" emitter="tile_dust">
            <Sprite alias="tile_break_1"/><Sprite/><Sprite alias="tile_break_2"/>
            <Sound alias="tile_break"/>
        </State>
        <State name="WOBBLE"><Sprite alias="never"/></State>
    </Tile>
    <Tile type="2" id="9"><State name="GLOW"/></Tile>
    <Tile default_sprite="orphan"><State name="DEFAULT"/></Tile>
    <Tile type="3"><State name="DEFAULT"><Sprite alias="first"/></State></Tile>
    <Tile type="3"><State name="MOVE"><Sprite alias="second"/></State></Tile>
    <Lock type="4"/>
</Tiles>)";

TEST_F(FieldObjectsDepotTest, StateNames)
{
    const char* const names[] = {"DEFAULT", "CREATE", "MOVE", "DEAD", "FLIGHT", "EXPLOSION",
                                 "STOP", "SELECT", "MOUSE_OVER", "LIGHTWAVE", "GLOW", "CHANGING"};
    for (int state = 0; state < FIELD_OBJECT_STATE_COUNT; ++state)
        EXPECT_EQ(FieldObjectStateFromName(names[state]), state) << names[state];
    for (const char* other : {"", "default", "MOUSEOVER", "WOBBLE"})
        EXPECT_EQ(FieldObjectStateFromName(other), -1) << other;
}

TEST_F(FieldObjectsDepotTest, ReadsTypesAndStates)
{
    const CFieldObjectsDepot depot(Root(field_tiles), "Tile");
    // Types 1 (by id), 2 (type before id) and 3; the element with neither and
    // the Lock are not tiles of this depot.
    ASSERT_EQ(depot.GetObjects().size(), 3u);
    EXPECT_EQ(depot.GetObjects().count(9), 0u);

    const FieldObjectStateDesc& plain = depot.GetStateDesc(1, FIELD_OBJECT_STATE_DEFAULT);
    EXPECT_TRUE(plain.defined);
    EXPECT_EQ(plain.sprites, std::vector<std::string>{"tile_plain"}); // no Sprite: the default sprite
    EXPECT_EQ(plain.size, core::size2f(56, 56));

    const FieldObjectStateDesc& dead = depot.GetStateDesc(1, FIELD_OBJECT_STATE_DEAD);
    EXPECT_EQ(dead.sprites, (std::vector<std::string>{"tile_break_1", "", "tile_break_2"}));
    EXPECT_EQ(dead.explosion, "tile_crack");
    EXPECT_EQ(dead.emitter, "tile_dust");
    EXPECT_EQ(dead.sound, "tile_break");

    // States the file does not list stay undefined.
    EXPECT_FALSE(depot.GetStateDesc(1, FIELD_OBJECT_STATE_MOVE).defined);
    const FieldObjectStateDesc& glow = depot.GetStateDesc(2, FIELD_OBJECT_STATE_GLOW);
    EXPECT_TRUE(glow.defined);
    EXPECT_TRUE(glow.sprites.empty()); // no Sprite and no default sprite

    // A later element of the same type replaces the earlier one whole.
    EXPECT_FALSE(depot.GetStateDesc(3, FIELD_OBJECT_STATE_DEFAULT).defined);
    EXPECT_EQ(depot.GetStateDesc(3, FIELD_OBJECT_STATE_MOVE).sprites, std::vector<std::string>{"second"});
}

TEST_F(FieldObjectsDepotTest, OutsideTheTableIsTheSharedEmptyRecord)
{
    const CFieldObjectsDepot depot(Root(field_tiles), "Tile");
    const FieldObjectStateDesc& empty = depot.GetStateDesc(7, FIELD_OBJECT_STATE_DEFAULT);
    EXPECT_FALSE(empty.defined);
    EXPECT_TRUE(empty.sprites.empty());
    for (int state : {int(FIELD_OBJECT_STATE_COUNT), -1, 1000})
        EXPECT_EQ(&depot.GetStateDesc(1, state), &empty) << state;
}

} // namespace
} // namespace velmo::test
