// Field objects: which sprites and emitter a type and state show, what an
// unknown type, state or sprite alias shows (nothing, never a fault), where
// the pictures stand and how they follow the object and its effects.
#include "../../depots/depots_fixture.h"
#include "fake_sprites.h"

#include "objects/emitter.h"
#include "objects/sprite.h"
#include "scenes/game/gamefield/chip_effects.h"
#include "scenes/game/gamefield/field_object.h"
#include "systems/particles.h"

#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Emitters for every name but "missing", remembered in order.
class RecordingParticles final : public IParticles {
public:
    // A null name becomes the empty string and is passed on; only "missing" yields no emitter.
    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        return CreateEmitter(std::string(name != nullptr ? name : ""), x, y, play);
    }
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) override
    {
        // Returning null lets tests model an emitter name the particles service cannot make.
        if (name == "missing")
            return nullptr;
        // Each request is recorded in call order with its position and play flag, so a test can
        // check what the object asked for.
        made.push_back({name, x, y, play});
        // A real emitter over an empty inner one, so the object has something it can move and
        // query.
        return std::make_shared<CMagicEmitter>(std::unique_ptr<IMagicEmitter>(), name, x, y, false);
    }

    struct Made {
        std::string name;
        float x, y;
        bool play;
    };
    std::vector<Made> made;
};

// Type 1 has a default sprite, so a state with no Sprite children still shows one picture; DEAD
// names an alias no sprite cache holds, and the tests expect only the first two of GLOW's three
// sprites to be shown.
const char* const balls = R"(<Balls>
    <Ball type="1" default_sprite="gem" size="48, 48">
        <State name="DEFAULT"/>
        <State name="SELECT"><Sprite alias="gem"/><Sprite alias="ring"/></State>
        <State name="GLOW"><Sprite alias="gem"/><Sprite alias="ring"/><Sprite alias="halo"/></State>
        <State name="EXPLOSION" emitter="burst"/>
        <State name="CREATE"><Sprite alias="sparkling"/></State>
        <State name="DEAD"><Sprite alias="no_such_sprite"/></State>
    </Ball>
    <!-- No default sprite: a state without Sprite children shows none. -->
    <Ball type="2">
        <State name="DEFAULT"><Sprite alias="centred"/></State>
        <State name="EXPLOSION" emitter="burst"/>
    </Ball>
</Balls>)";

class FieldObjectTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        // Each "Ball" element becomes a ball description for the tests' chips.
        field_balls_depot.Create(Root(balls), "Ball");
        sprites_.Add("gem", 48, 48);
        sprites_.Add("ring", 48, 48);
        sprites_.Add("halo", 48, 48);
        // The only sprite with its own hot spot; the hot spot test expects it to keep it.
        SpriteDesc& centred = sprites_.Add("centred", 48, 48);
        centred.hot_spot = core::vector2f(24.0f, 24.0f);
        // Four frames of 12 x 48 across a strip.
        SpriteDesc& sparkling = sprites_.Add("sparkling", 48, 48);
        // Four frames taken left to right, 12 pixels wide each: 0-12, 12-24, 24-36 and 36-48.
        for (int i = 0; i < 4; ++i)
            sparkling.frames.push_back({core::rect2f(12.0f * i, 0.0f, 12.0f * (i + 1), 48.0f), {}, 0.1f});
        sparkling.loops = 1;
        // Points the particles service at the fixture's recorder; TearDown clears it again before
        // the recorder goes away.
        engine_particles = core::static_interface<IParticles>(&particles_);
    }

    void TearDown() override
    {
        engine_particles = {};
        // Every depot is removed, including those only some tests create, so none carries over
        // into the next test.
        DestroyFieldBallsDepot();
        DestroyFieldTilesDepot();
        DestroyFieldLocksDepot();
        DestroyFieldFreezesDepot();
        DepotsFixture::TearDown();
    }

    static int SpriteCount(const AFieldObject& object)
    {
        std::vector<std::shared_ptr<CSprite>> shown;
        object.CollectSprites(shown);
        return static_cast<int>(shown.size());
    }

    FakeSprites sprites_;
    RecordingParticles particles_;
};

TEST_F(FieldObjectTest, StatesShowTheirSprites)
{
    struct Case {
        const char* what;
        int state;
        bool result;
        int shown_state;
        bool showing;
        int sprites;
    };
    // GLOW shows two of its three sprites; MOVE is not listed, so it fails and shows nothing; the
    // unknown alias still yields one picture; state -1 is taken but shows nothing.
    const Case cases[] = {
        {"the default sprite", FIELD_OBJECT_STATE_DEFAULT, true, FIELD_OBJECT_STATE_DEFAULT, true, 1},
        {"two sprites", FIELD_OBJECT_STATE_SELECT, true, FIELD_OBJECT_STATE_SELECT, true, 2},
        {"the first two of three", FIELD_OBJECT_STATE_GLOW, true, FIELD_OBJECT_STATE_GLOW, true, 2},
        {"the default sprite with an emitter", FIELD_OBJECT_STATE_EXPLOSION, true, FIELD_OBJECT_STATE_EXPLOSION, true, 1},
        {"a state the file does not list", FIELD_OBJECT_STATE_MOVE, false, -1, false, 0},
        {"an unknown sprite alias: an empty picture", FIELD_OBJECT_STATE_DEAD, true, FIELD_OBJECT_STATE_DEAD, true, 1},
        {"none", -1, true, -1, false, 0},
    };
    for (const Case& c : cases) {
        CChipFieldObject chip(1, 100.0f, 200.0f, 0.0f);
        // Shown from another state, so each case also drops the old pictures.
        ASSERT_FALSE(chip.SetState(FIELD_OBJECT_STATE_STOP)) << "not described";
        // Every case then replaces SELECT's two pictures.
        ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_SELECT)) << c.what;
        const bool same = c.state == FIELD_OBJECT_STATE_SELECT;
        // Asking for the state already shown returns false, so the SELECT case expects false
        // whatever the table says.
        EXPECT_EQ(chip.SetState(c.state), same ? false : c.result) << c.what;
        EXPECT_EQ(chip.GetState(), c.shown_state) << c.what;
        EXPECT_EQ(chip.IsShowing(), c.showing) << c.what;
        EXPECT_EQ(SpriteCount(chip), c.sprites) << c.what;
    }
}

TEST_F(FieldObjectTest, SameStateTypeNoneAndUnknownType)
{
    CChipFieldObject chip(1, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // A repeated state returns false but leaves the object showing.
    EXPECT_FALSE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT)) << "the state already shown";
    EXPECT_TRUE(chip.IsShowing());

    // A default-built object has type -1 and cannot show any state.
    CChipFieldObject none;
    EXPECT_EQ(none.GetType(), -1);
    EXPECT_FALSE(none.SetState(FIELD_OBJECT_STATE_DEFAULT));
    EXPECT_FALSE(none.IsShowing());

    // The unknown type is still stored, but with state -1 and no pictures; the next call with type
    // 1 shows sprites again.
    EXPECT_FALSE(chip.SetTypeAndState(7, FIELD_OBJECT_STATE_DEFAULT)) << "a type the file lacks";
    EXPECT_EQ(chip.GetType(), 7);
    EXPECT_EQ(chip.GetState(), -1);
    EXPECT_EQ(SpriteCount(chip), 0);
    EXPECT_TRUE(chip.SetTypeAndState(1, FIELD_OBJECT_STATE_SELECT));
    EXPECT_EQ(SpriteCount(chip), 2);
}

TEST_F(FieldObjectTest, UnknownAliasesAndMissingServicesShowEmptyPictures)
{
    CChipFieldObject chip(1, 10.0f, 20.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEAD));
    // The unknown alias still makes a sprite object, only one with no texture.
    ASSERT_TRUE(chip.GetSprite(0));
    EXPECT_FALSE(chip.GetSprite(0)->GetTexture()) << "an alias the cache lacks draws no texture";

    // No sprite cache and no particles at all: the same, and no emitter.
    rm_sprite_cache = {};
    engine_particles = {};
    CChipFieldObject bare(1, 10.0f, 20.0f, 0.0f);
    EXPECT_TRUE(bare.SetState(FIELD_OBJECT_STATE_SELECT));
    ASSERT_TRUE(bare.GetSprite(1));
    EXPECT_FALSE(bare.GetSprite(1)->GetTexture());
    // Type 2's EXPLOSION asks for an emitter, but with no particles service none is made.
    EXPECT_TRUE(bare.SetTypeAndState(2, FIELD_OBJECT_STATE_EXPLOSION));
    EXPECT_FALSE(bare.GetEmitter());
    // An update with no emitter and no textures must run through.
    bare.Update(0.1f);
    // Restores the fixture's fake sprite cache for the tests that follow.
    rm_sprite_cache = core::static_interface<ISpriteCache>(&sprites_);
}

TEST_F(FieldObjectTest, EmitterPlaysAtTheObjectButOnlyShowsBesideASprite)
{
    // Type 2 has no default sprite, so EXPLOSION gives it an emitter and no picture.
    CChipFieldObject chip(2, 30.0f, 40.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_EXPLOSION));
    EXPECT_FALSE(chip.IsShowing());
    ASSERT_EQ(particles_.made.size(), 1u);
    EXPECT_EQ(particles_.made[0].name, "burst");
    // The emitter is made at the object's position, (30, 40), and asked to play.
    EXPECT_EQ(particles_.made[0].x, 30.0f);
    EXPECT_EQ(particles_.made[0].y, 40.0f);
    EXPECT_TRUE(particles_.made[0].play);
    ASSERT_TRUE(chip.GetEmitter());
    // Not showing: a move leaves the emitter where it was made.
    chip.Move(50.0f, 60.0f);
    EXPECT_EQ(chip.GetEmitter()->GetPosition().x, 30.0f);
    EXPECT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // DEFAULT has no emitter, so none is made, and the old one is dropped.
    EXPECT_EQ(particles_.made.size(), 1u);
    EXPECT_FALSE(chip.GetEmitter()) << "a new state drops the emitter";
}

TEST_F(FieldObjectTest, HotSpotCentresLikeACell)
{
    CChipFieldObject no_settings(1, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(no_settings.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // With no common settings the hot spot is half of a built-in 36 x 36 cell.
    EXPECT_EQ(no_settings.GetSprite(0)->GetHotSpot(), core::point2f(18.0f, 18.0f)) << "the built-in 36 x 36 cell";

    CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="56" cell_h="50"/></GameSettings>)", "Common"));
    CChipFieldObject chip(1, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // From the common settings' 56 x 50 cell: half of each is (28, 25).
    EXPECT_EQ(chip.GetSprite(0)->GetHotSpot(), core::point2f(28.0f, 25.0f));
    CChipFieldObject own(2, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(own.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // Type 2's centred sprite keeps the (24, 24) set on it in SetUp.
    EXPECT_EQ(own.GetSprite(0)->GetHotSpot(), core::point2f(24.0f, 24.0f)) << "a kind's own hot spot stays";
}

TEST_F(FieldObjectTest, EachKindReadsItsOwnFile)
{
    field_tiles_depot.Create(Root(R"(<Tiles><Tile type="3" default_sprite="gem"><State name="DEFAULT"/></Tile></Tiles>)"),
                             "Tile");
    field_locks_depot.Create(Root(R"(<Locks><Lock type="4" default_sprite="gem"><State name="DEFAULT"/></Lock></Locks>)"),
                             "Lock");
    field_freezes_depot.Create(
        Root(R"(<Freezes><Freeze type="0" default_sprite="gem"><State name="DEFAULT"/></Freeze></Freezes>)"), "Freeze");
    CTileFieldObject tile;
    CLockFieldObject lock;
    CFreezeFieldObject freeze;
    CChipFieldObject chip;
    AFieldObject* const objects[] = {&tile, &lock, &freeze, &chip};
    // own_types[i] is the one type listed in object i's file, so only the diagonal succeeds: the
    // lock given type 3, for one, fails.
    const std::int64_t own_types[] = {3, 4, 0, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t type = 0; type < 4; ++type) {
            const bool own = type == i;
            EXPECT_EQ(objects[i]->SetTypeAndState(own_types[type], FIELD_OBJECT_STATE_DEFAULT), own)
                << "object " << i << ", type " << own_types[type];
        }
    }
}

TEST_F(FieldObjectTest, PicturesFollowTheObject)
{
    CChipFieldObject chip(1, 10.0f, 20.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_SELECT));
    // With true the move is an offset: (10, 20) + (5, 6) gives the (15, 26) checked below.
    chip.Move(5.0f, 6.0f, true);
    chip.SetTransparency(0.25f);
    chip.SetScale(-1.0f, -1.0f);
    chip.SetRotation(30.0f);
    for (std::size_t i = 0; i < 2; ++i) {
        const CSprite& sprite = *chip.GetSprite(i);
        EXPECT_EQ(sprite.GetPosition(), core::point2f(15.0f, 26.0f)) << i;
        EXPECT_EQ(sprite.GetTransparency(), 0.25f) << i;
        EXPECT_EQ(sprite.GetScale(), core::size2f(-1.0f, -1.0f)) << i;
        EXPECT_EQ(sprite.GetRotation(), 30.0f) << i;
    }
    // A state shown later starts where the object stands, faded and sized alike.
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    EXPECT_EQ(chip.GetSprite(0)->GetPosition(), core::point2f(15.0f, 26.0f));
    EXPECT_EQ(chip.GetSprite(0)->GetTransparency(), 0.25f);
    EXPECT_EQ(chip.GetSprite(0)->GetRotation(), 30.0f);
    // Clone gives back nothing for a field object.
    EXPECT_FALSE(chip.Clone()) << "field objects are not cloned";
}

TEST_F(FieldObjectTest, FrameAnimationsPlayAndCount)
{
    CChipFieldObject chip(1, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // DEFAULT's single sprite has no frames, so nothing animates.
    EXPECT_FALSE(chip.IsAnimating());
    EXPECT_FALSE(chip.IsAnyPlaying());
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_CREATE));
    // CREATE's sparkling sprite has four frames, so the object reports an animation.
    EXPECT_TRUE(chip.IsAnimating());
    EXPECT_TRUE(chip.IsAnyPlaying());
    // Pausing the one animation makes IsAnimating false.
    chip.GetSprite(0)->GetAnimation()->SetPaused(true);
    EXPECT_FALSE(chip.IsAnimating());
}

TEST_F(FieldObjectTest, ANewStateFinishesThePlayingEffects)
{
    CChipFieldObject chip(1, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_DEFAULT));
    // A shrink from 0 to -3 over one second; after 0.25 s it stands at a quarter of the way,
    // -0.75.
    auto shrink = std::make_shared<CScaleEffect>(0.0f, 1.0f, 0.0f, -3.0f, true, true);
    ASSERT_GE(chip.AttachEffect(shrink), 0);
    chip.Update(0.25f);
    EXPECT_FLOAT_EQ(chip.GetScale().height, -0.75f);
    // Taking a new state finishes the shrink instead of dropping it.
    ASSERT_TRUE(chip.SetState(FIELD_OBJECT_STATE_SELECT));
    // Finished: the next step ends it at its final value and it leaves.
    chip.Update(0.0f);
    EXPECT_EQ(chip.GetScale(), core::size2f(-3.0f, -3.0f));
    EXPECT_EQ(chip.GetEffectCount(), 0u);
    // The new state's second sprite also carries the final scale, so the finished effect reaches
    // pictures made after it began.
    EXPECT_EQ(chip.GetSprite(1)->GetScale(), core::size2f(-3.0f, -3.0f));
}

} // namespace
} // namespace velmo::test
