// The keyframe scene-node animator: its frame clock with the loop modes, the
// key interpolation, and the animator factory that makes it by name.
#include "capture_log.h"
#include "objects/irrlicht.h"
#include "objects/keyframe_animator.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace velmo::test {
namespace {

using irr::core::array;
using irr::core::quaternion;
using irr::core::vector3df;
using irr::scene::CSceneNodeAnimatorKeyFrame;
using irr::scene::keyFrame::SPositionKey;
using irr::scene::keyFrame::SRotationKey;
using irr::scene::keyFrame::SScaleKey;

constexpr irr::f32 kFrame30 = 1.0f / 30.0f;

// A node outside any scene manager, only for receiving values.
class PlainNode : public irr::scene::ISceneNode {
public:
    // Both parent and scene manager are null, so the node belongs to no scene and only holds the
    // position, rotation and scale that animateNode writes into it.
    PlainNode() : ISceneNode(nullptr, nullptr) {}
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box_; }

private:
    irr::core::aabbox3d<irr::f32> box_;
};

// Holds the single reference that new gives the animator and drops it in the destructor, so each
// test case frees its animator on leaving scope; operator-> lets the tests call the animator's
// members directly.
struct Animator {
    // The wrapper takes the frame count first, but the animator's constructor takes the keys, then
    // the rate, then the frame count.
    explicit Animator(irr::s32 frames, irr::s32 fps = 30, const array<SPositionKey>& positions = {},
                      const array<SRotationKey>& rotations = {}, const array<SScaleKey>& scales = {})
        : animator(new CSceneNodeAnimatorKeyFrame(positions, rotations, scales, fps, frames))
    {
    }
    ~Animator() { animator->drop(); }
    CSceneNodeAnimatorKeyFrame* operator->() const { return animator; }
    CSceneNodeAnimatorKeyFrame* animator;
};

// Builds position keys in the order given, without sorting, so a test can also pass keys with
// equal times.
array<SPositionKey> Positions(std::initializer_list<std::pair<irr::f32, vector3df>> keys)
{
    array<SPositionKey> out;
    for (const auto& key : keys)
        out.push_back({key.first, key.second});
    return out;
}

// Compares each axis on its own against an absolute tolerance, so a close length with one axis far
// off still fails.
bool Near(const vector3df& a, const vector3df& b, irr::f32 tolerance = 1e-4f)
{
    return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance;
}

std::string Text(const vector3df& v)
{
    return "(" + std::to_string(v.X) + ", " + std::to_string(v.Y) + ", " + std::to_string(v.Z) + ")";
}

// The start frame is 10 modulo the frame count, so 7 frames start at 3 and 11 frames at 10. A
// count below one becomes one, which starts at 0. A new animator plays forward in loop mode 4.
TEST(KeyFrameAnimator, StartsAtFrameTenModuloTheFrameCount)
{
    const struct {
        irr::s32 frames, expected_count, expected_frame;
    } cases[] = {{100, 100, 10}, {7, 7, 3}, {10, 10, 0}, {11, 11, 10}, {1, 1, 0}, {0, 1, 0}, {-5, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        Animator a(c.frames);
        EXPECT_EQ(a->getFrameCount(), c.expected_count);
        EXPECT_EQ(a->getFrame(), c.expected_frame);
        EXPECT_TRUE(a->isPlaying());
        EXPECT_EQ(a->getDirection(), 1);
        EXPECT_EQ(a->getLoopMode(), 4);
    }
    Animator no_rate(100, 0);
    EXPECT_EQ(no_rate->getFramesPerSecond(), 1) << "a rate below one frame per second is one";
}

// At 30 frames per second a frame lasts 33.3 ms. Time left over is carried to the next call: 5100
// to 5140 is 40 ms, one frame, with 6.7 ms kept, and 100 ms more at 4100 makes 106.7 ms, three
// frames, so 14 becomes 17.
TEST(KeyFrameAnimator, ClockAdvancesWholeFramesAndCarriesTheRest)
{
    Animator a(100);
    PlainNode node;
    const struct {
        irr::u32 time;
        irr::s32 frame;
        const char* why;
    } calls[] = {
        {5000, 10, "the first call only starts the clock"},
        {5100, 13, "100 ms at 30 frames per second"},
        {5120, 13, "20 ms is not a frame"},
        {5140, 14, "40 ms carried"},
        {4000, 14, "a clock going back counts as no time"},
        {4100, 17, "the rest of before is still carried"},
    };
    for (const auto& call : calls) {
        a->animateNode(&node, call.time);
        EXPECT_EQ(a->getFrame(), call.frame) << call.time << ": " << call.why;
    }
    // The null node is ignored even though 4900 ms have passed, and the frame stays where it was.
    a->animateNode(nullptr, 9000);
    EXPECT_EQ(a->getFrame(), 17) << "nothing happens without a node";

    // While stopped, the call at 4200 does not advance. After playing again, only the 100 ms from
    // 4200 to 4300 counts, which is three frames, not the six that 200 ms since 4100 would give.
    a->setPlaying(false);
    a->animateNode(&node, 4200);
    EXPECT_EQ(a->getFrame(), 17);
    a->setPlaying(true);
    a->animateNode(&node, 4300);
    EXPECT_EQ(a->getFrame(), 20) << "the time spent stopped is not made up";
}

// A step of 0.1 s is three whole frames, 10 to 13. A zero, negative, NaN or infinite step changes
// nothing.
TEST(KeyFrameAnimator, AdvanceStepsByTimeInSeconds)
{
    Animator a(100);
    a->advance(0.1f);
    EXPECT_EQ(a->getFrame(), 13);
    for (irr::f32 bad : {0.0f, -1.0f, std::numeric_limits<irr::f32>::quiet_NaN(),
                         std::numeric_limits<irr::f32>::infinity()})
        a->advance(bad);
    EXPECT_EQ(a->getFrame(), 13);
    // Ninety frames from 13 reach 103, and mode 4 wraps that to 3 in a range of 100.
    a->advance(kFrame30 * 90);
    EXPECT_EQ(a->getFrame(), 3) << "loop mode 4 wraps";
}

// Each case takes one frame step from an end of the 0 to 99 range. Mode 0 stops at the top end but
// wraps at the bottom. Mode 1 wraps at the top and stops at the bottom. Mode 2 turns back at the
// top and stops at the bottom. Mode 3 stops at the top and turns back at the bottom. Modes 4, 5,
// 8, -1 and 200 wrap at both ends, and 6 and 7 turn back at both.
TEST(KeyFrameAnimator, LoopModesAtTheEndsOfTheRange)
{
    struct Case {
        irr::s32 mode, frame, direction;
        irr::s32 expected_frame, expected_direction;
        bool expected_playing;
    };
    const Case cases[] = {
        {0, 99, 1, 99, 1, false}, {0, 0, -1, 99, -1, true}, {0, 50, 1, 51, 1, true},
        {1, 99, 1, 0, 1, true},   {1, 0, -1, 0, -1, false}, {1, 50, -1, 49, -1, true},
        {2, 99, 1, 98, -1, true}, {2, 0, -1, 0, -1, false},
        {3, 99, 1, 99, 1, false}, {3, 0, -1, 1, 1, true},
        {4, 99, 1, 0, 1, true},   {4, 0, -1, 99, -1, true},
        {5, 99, 1, 0, 1, true},   {5, 0, -1, 99, -1, true},
        {6, 99, 1, 98, -1, true}, {6, 0, -1, 1, 1, true},
        {7, 99, 1, 98, -1, true}, {7, 0, -1, 1, 1, true},
        {8, 99, 1, 0, 1, true},   {8, 0, -1, 99, -1, true},
        {-1, 99, 1, 0, 1, true},  {200, 0, -1, 99, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " frame " << c.frame << " direction " << c.direction);
        Animator a(100);
        a->setLoopMode(c.mode);
        a->setFrame(c.frame);
        a->setDirection(c.direction);
        a->advance(kFrame30);
        EXPECT_EQ(a->getFrame(), c.expected_frame);
        EXPECT_EQ(a->getDirection(), c.expected_direction);
        EXPECT_EQ(a->isPlaying(), c.expected_playing);
    }
}

// In loop mode 0, going forward from 98 with three frames' time moves one frame to 99 and then
// stops. The two unused frames are dropped, not carried.
TEST(KeyFrameAnimator, StoppingConsumesTheRestOfTheTime)
{
    Animator a(100);
    PlainNode node;
    a->setLoopMode(0);
    a->setFrame(98);
    a->animateNode(&node, 0);
    // The call at time 0 only starts the clock, so this call is the one that measures 100 ms.
    a->animateNode(&node, 100); // three frames' time: one step, then a stop
    EXPECT_EQ(a->getFrame(), 99);
    EXPECT_FALSE(a->isPlaying());
    // hasFinished holds while stopped, and setPlaying(true) clears it.
    EXPECT_TRUE(a->hasFinished());
    a->setPlaying(true);
    EXPECT_FALSE(a->hasFinished());
    a->setDirection(-1);
    // The 34 ms since the last call is one frame, 99 to 98. A carried 66.7 ms from before the stop
    // would have made it three.
    a->animateNode(&node, 134);
    EXPECT_EQ(a->getFrame(), 98) << "one frame for 34 ms, nothing left over from before the stop";
}

// setFrame wraps into 0 to 99 and returns the whole turns: 250 is 50 with 2 turns, and -100 is 0
// with -1. The table also pins -1 to frame 99 with 0 turns.
TEST(KeyFrameAnimator, SetFrameWrapsAndAnswersTheWholeTurns)
{
    const struct {
        irr::s32 frame, expected_frame, expected_turns;
    } cases[] = {{99, 99, 0}, {100, 0, 1}, {250, 50, 2}, {-1, 99, 0}, {-100, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Animator a(100);
        EXPECT_EQ(a->setFrame(c.frame), c.expected_turns);
        EXPECT_EQ(a->getFrame(), c.expected_frame);
    }
}

// Interpolation between neighbouring keys is linear by frame: frame 15 is halfway from (10,20,0)
// at 10 to (0,0,0) at 20, giving (5,10,0). Before the first key or after the last, the nearest end
// key holds. With two keys at one time, the later one wins.
TEST(KeyFrameAnimator, PositionsAndScalesInterpolateByFrame)
{
    struct Case {
        array<SPositionKey> keys;
        irr::s32 frame;
        vector3df expected;
    };
    const Case cases[] = {
        {Positions({{0, {0, 0, 0}}, {10, {10, 0, 0}}}), 4, {4, 0, 0}},
        {Positions({{0, {0, 0, 0}}, {10, {10, 0, 0}}}), 10, {10, 0, 0}},
        {Positions({{0, {0, 0, 0}}, {10, {10, 0, 0}}}), 0, {0, 0, 0}},
        {Positions({{0, {0, 0, 0}}, {10, {10, 20, 0}}, {20, {0, 0, 0}}}), 15, {5, 10, 0}},
        {Positions({{5, {1, 1, 1}}, {10, {2, 2, 2}}}), 2, {1, 1, 1}},     // before the first key
        {Positions({{0, {0, 0, 0}}, {10, {10, 0, 0}}}), 30, {10, 0, 0}},  // after the last key
        {Positions({{3, {5, 5, 5}}}), 40, {5, 5, 5}},                     // a single key
        {Positions({{3, {1, 0, 0}}, {3, {2, 0, 0}}}), 3, {2, 0, 0}},      // keys at one time
        {Positions({{3, {1, 0, 0}}, {3, {2, 0, 0}}}), 50, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // The scale keys copy the position keys, so both interpolations are checked against the
        // same expected values.
        array<SScaleKey> scales;
        for (irr::u32 i = 0; i < c.keys.size(); ++i)
            scales.push_back({c.keys[i].time, c.keys[i].position});
        Animator a(100, 30, c.keys, {}, scales);
        a->setFrame(c.frame);
        vector3df position, scale;
        ASSERT_TRUE(a->positionAt(position));
        ASSERT_TRUE(a->scaleAt(scale));
        EXPECT_TRUE(Near(position, c.expected)) << Text(position);
        EXPECT_TRUE(Near(scale, c.expected)) << Text(scale);
    }
}

// Rotation keys are quaternions built from radians. rotationAt interpolates them by frame and
// returns Euler angles in degrees, so halfway to pi/3 about y gives 30.
TEST(KeyFrameAnimator, RotationsSlerpAndComeOutInDegrees)
{
    // About y the angle comes from an arcsine, which is exact enough only
    // away from +-90 degrees.
    const irr::f32 quarter = irr::core::HALF_PI;
    const irr::f32 sixth = irr::core::PI / 3;
    struct Case {
        vector3df to; // radians, reached at frame 10
        irr::s32 frame;
        vector3df expected; // degrees
    };
    const Case cases[] = {
        {{0, sixth, 0}, 10, {0, 60, 0}},
        {{0, sixth, 0}, 5, {0, 30, 0}},
        {{quarter, 0, 0}, 10, {90, 0, 0}},
        {{0, 0, quarter}, 10, {0, 0, 90}},
        {{0, 0, quarter}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.to) + " at " + std::to_string(c.frame));
        array<SRotationKey> keys;
        // A quaternion from zero angles is the rotation reached at frame 0, so frame 0 expects all
        // zeros.
        keys.push_back({0, quaternion(0, 0, 0)});
        keys.push_back({10, quaternion(c.to.X, c.to.Y, c.to.Z)});
        Animator a(100, 30, {}, keys);
        a->setFrame(c.frame);
        vector3df degrees;
        ASSERT_TRUE(a->rotationAt(degrees));
        // 180 / 3.14 instead of 180 / pi would be 0.03 degrees off at 60.
        EXPECT_TRUE(Near(degrees, c.expected, 1e-3f)) << Text(degrees);
    }
}

// With only scale keys, only the scale is written. Frame 50 is halfway from 1 at frame 0 to 3 at
// frame 100, giving 2, while the position and rotation set beforehand stay.
TEST(KeyFrameAnimator, NodeReceivesOnlyTheValuesItHasKeysFor)
{
    array<SScaleKey> scales;
    scales.push_back({0, {1, 1, 1}});
    scales.push_back({100, {3, 3, 3}});
    Animator a(100, 30, {}, {}, scales);
    PlainNode node;
    node.setPosition({7, 7, 7});
    node.setRotation({0, 30, 0});
    a->setFrame(50);
    // This first call only starts the clock, so the values are applied at frame 50 unchanged.
    a->animateNode(&node, 0);
    EXPECT_TRUE(Near(node.getScale(), {2, 2, 2})) << Text(node.getScale());
    EXPECT_TRUE(Near(node.getPosition(), {7, 7, 7}));
    EXPECT_TRUE(Near(node.getRotation(), {0, 30, 0}));
    vector3df untouched(9, 9, 9);
    // Without position keys, positionAt returns false and leaves its output as it was.
    EXPECT_FALSE(a->positionAt(untouched));
    EXPECT_TRUE(Near(untouched, {9, 9, 9}));
}

// advance(1.0) moves thirty frames, 10 to 40, and mode 0 replaces the default. The clone keeps the
// keys, the rate and the count, but starts again at frame 10 in mode 4.
TEST(KeyFrameAnimator, CloneKeepsKeysRateAndFrameCount)
{
    Animator a(100, 30, Positions({{0, {0, 0, 0}}, {10, {10, 0, 0}}}));
    a->advance(1.0f);
    a->setLoopMode(0);
    // With a null node, createClone returns a new animator that the caller drops at the end.
    irr::scene::ISceneNodeAnimator* copy = a->createClone(nullptr);
    auto* clone = dynamic_cast<CSceneNodeAnimatorKeyFrame*>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getFrameCount(), 100);
    EXPECT_EQ(clone->getFramesPerSecond(), 30) << "1 / (1 / 30) is not truncated to 29";
    EXPECT_EQ(clone->getFrame(), 10) << "the play state starts afresh";
    EXPECT_EQ(clone->getLoopMode(), 4);
    // The clone's clock runs at the kept rate: 0.1 s is three frames, 10 to 13.
    clone->advance(0.1f);
    EXPECT_EQ(clone->getFrame(), 13);
    clone->setFrame(4);
    vector3df position;
    ASSERT_TRUE(clone->positionAt(position));
    EXPECT_TRUE(Near(position, {4, 0, 0}));
    EXPECT_EQ(clone->getType(), irr::scene::ESNAT_UNKNOWN) << "no Irrlicht type number of its own";
    copy->drop();
}

// Each test gets a fresh device on the null driver and a factory built on its scene manager.
// TearDown releases the factory before dropping the device that owns that scene manager.
class AnimatorFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = CreateIrrlichtDevice(irr::video::EDT_NULL, irr::core::dimension2d<irr::u32>(64, 64), 32, false,
                                       false, false, nullptr);
        ASSERT_NE(device_, nullptr);
        scene_ = device_->getSceneManager();
        factory_ = std::make_unique<irr::scene::CVelmoAnimatorFactory>(scene_);
    }
    void TearDown() override
    {
        factory_.reset();
        if (device_ != nullptr)
            device_->drop();
    }

    CaptureLog log_;
    irr::IrrlichtDevice* device_ = nullptr;
    irr::scene::ISceneManager* scene_ = nullptr;
    std::unique_ptr<irr::scene::CVelmoAnimatorFactory> factory_;
};

// The factory lists ten animators whose type numbers are their indexes 0 to 9. A name is found by
// index or by type, and creating by name adds the animator to the target.
TEST_F(AnimatorFactoryTest, NamesAndNumbersOfItsOwnTable)
{
    const char* const names[] = {"flyCircle", "flyStraight", "followSpline", "rotation", "keyFrame",
                                 "texture", "deletion", "collisionResponse", "cameraFPS", "cameraMaya"};
    EXPECT_EQ(factory_->getCreatableSceneNodeAnimatorTypeCount(), 10u);
    for (irr::u32 i = 0; i < 10; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(static_cast<irr::u32>(factory_->getCreateableSceneNodeAnimatorType(i)), i);
        EXPECT_STREQ(factory_->getCreateableSceneNodeAnimatorTypeName(i), names[i]);
        EXPECT_STREQ(factory_->getCreateableSceneNodeAnimatorTypeName(static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(i)),
                     names[i]);

        irr::scene::ISceneNode* target = scene_->addEmptySceneNode();
        irr::scene::ISceneNodeAnimator* animator = factory_->createSceneNodeAnimator(names[i], target);
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(factory_->TypeOf(animator), i) << "the name leads back to the type";
        EXPECT_EQ(target->getAnimators().size(), 1u) << "added to the target";
        // Dropping the reference and removing the node keeps each case to its own empty node with
        // one animator.
        animator->drop();
        target->remove();
    }
    // Past the table, the type is 11 and the name is null. TypeOf also answers 11 for a null
    // animator.
    EXPECT_EQ(static_cast<irr::u32>(factory_->getCreateableSceneNodeAnimatorType(10)), 11u);
    EXPECT_EQ(factory_->getCreateableSceneNodeAnimatorTypeName(10u), nullptr);
}

TEST_F(AnimatorFactoryTest, KeyFrameAndTextureAnimators)
{
    // With no target, the key frame animator gets the defaults: 100 frames at 30 frames per
    // second.
    irr::scene::ISceneNodeAnimator* key_frame = factory_->createSceneNodeAnimator("keyFrame", nullptr);
    auto* animator = dynamic_cast<CSceneNodeAnimatorKeyFrame*>(key_frame);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->getFrameCount(), 100);
    EXPECT_EQ(animator->getFramesPerSecond(), 30);
    EXPECT_EQ(factory_->TypeOf(animator), static_cast<irr::u32>(irr::scene::CVelmoAnimatorFactory::TYPE_KEY_FRAME));
    key_frame->drop();

    // Type number 5 is the texture row of the table, and it yields Irrlicht's built-in texture
    // animator.
    irr::scene::ISceneNodeAnimator* texture = factory_->createSceneNodeAnimator(
        static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(5), nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getType(), irr::scene::ESNAT_TEXTURE) << "Irrlicht's own texture animator";
    EXPECT_EQ(factory_->TypeOf(texture), 5u);
    texture->drop();
}

TEST_F(AnimatorFactoryTest, UnknownNamesAndTypesGiveNothing)
{
    // Names match only exactly, including case. An empty name, a null name and type numbers at or
    // past 10 all give null.
    for (const char* name : {"keyframe", "KeyFrame", "", "unknown"})
        EXPECT_EQ(factory_->createSceneNodeAnimator(name, nullptr), nullptr) << name;
    EXPECT_EQ(factory_->createSceneNodeAnimator(static_cast<const char*>(nullptr), nullptr), nullptr);
    for (irr::u32 type : {10u, 11u, 99u})
        EXPECT_EQ(factory_->createSceneNodeAnimator(static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(type), nullptr),
                  nullptr)
            << type;
    EXPECT_EQ(factory_->TypeOf(nullptr), 11u);
}

// A rate of 25 and 7 frames start at frame 10 modulo 7, which is 3. The caller holds the only
// reference and must drop it.
TEST(KeyFrameAnimatorFunction, MakesAnAnimatorOwnedByTheCaller)
{
    irr::scene::ISceneNodeAnimator* animator = irr::scene::createKeyFrameAnimator({}, {}, {}, 25, 7);
    auto* key_frame = dynamic_cast<CSceneNodeAnimatorKeyFrame*>(animator);
    ASSERT_NE(key_frame, nullptr);
    EXPECT_EQ(key_frame->getFramesPerSecond(), 25);
    EXPECT_EQ(key_frame->getFrame(), 3);
    EXPECT_EQ(animator->getReferenceCount(), 1);
    animator->drop();
}

} // namespace
} // namespace velmo::test
