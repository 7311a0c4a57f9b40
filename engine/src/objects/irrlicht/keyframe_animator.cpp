/*
 * Plays key-framed position, rotation and scale on an Irrlicht scene node, and provides a factory
 * that makes such animators by name. Time comes in as milliseconds through animateNode or as
 * seconds through advance. Consume turns whole frame periods into Step calls, which move frame_
 * and stop, turn or wrap at the ends as the loop mode says. animateNode then blends the keys
 * around frame_ for each track and writes them to the node.
 */
#include "objects/keyframe_animator.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <irrMath.h>

#include <cmath>
#include <cstring>

namespace irr::scene {
namespace {

// Rounding of the seconds that time steps add up to must not cost a frame:
// 100 ms at 30 frames per second is three frames.
constexpr double kTimeTolerance = 1e-9;

// Remainder in [0, count): Wrap(-1, 5) is 4. count must not be zero.
s32 Wrap(s32 value, s32 count)
{
    const s32 rest = value % count;
    return rest < 0 ? rest + count : rest;
}

// The keys around `frame`: key k at or after it (the last key at the most)
// and the weight t of key k - 1, from 0 at key k's time to 1 at key k - 1's,
// held to that range.  A single key is k = 0 with t = 0.
template <class Key>
bool Bracket(const core::array<Key>& keys, f32 frame, u32& k, f32& t)
{
    if (keys.empty())
        return false;
    k = 0;
    t = 0.0f;
    if (keys.size() == 1)
        return true;
    // Keys at 0, 10, 20 and frame 15: k stops at 2, and t = (20 - 15) / 10 = 0.5. At or before the
    // first key t clamps to 1, giving key 0's value; past the last key t clamps to 0.
    k = 1;
    if (keys[0].time < frame)
        while (k < keys.size() - 1 && frame > keys[k].time)
            ++k;
    const f32 span = keys[k].time - keys[k - 1].time;
    // Two keys at one time would divide by zero, so key k is taken whole.
    t = span != 0.0f ? core::clamp((keys[k].time - frame) / span, 0.0f, 1.0f) : 0.0f;
    return true;
}

// value points at the key member to blend, so one routine serves both position and scale.
template <class Key, class Value>
bool Interpolate(const core::array<Key>& keys, f32 frame, Value Key::*value, Value& out)
{
    u32 k = 0;
    f32 t = 0.0f;
    if (!Bracket(keys, frame, k, t))
        return false;
    const Value& at = keys[k].*value;
    const Value& before = keys[k > 0 ? k - 1 : 0].*value;
    out = at + (before - at) * t;
    return true;
}

// Degrees, as setRotation takes; asin's argument is clamped because rounding can push it past ±1,
// where it gives NaN.
core::vector3df EulerDegrees(const core::quaternion& q)
{
    const f64 x = q.X, y = q.Y, z = q.Z, w = q.W;
    const f64 about_x = std::atan2(2.0 * (y * z + x * w), -x * x - y * y + z * z + w * w);
    const f64 about_y = std::asin(core::clamp(-2.0 * (x * z - y * w), -1.0, 1.0));
    const f64 about_z = std::atan2(2.0 * (x * y + z * w), x * x - y * y - z * z + w * w);
    return core::vector3df(static_cast<f32>(about_x * core::RADTODEG64), static_cast<f32>(about_y * core::RADTODEG64),
                           static_cast<f32>(about_z * core::RADTODEG64));
}

const c8* const kTypeNames[CVelmoAnimatorFactory::TYPE_COUNT] = {
    "flyCircle", "flyStraight", "followSpline", "rotation", "keyFrame",
    "texture", "deletion", "collisionResponse", "cameraFPS", "cameraMaya",
};

} // namespace

// fps below 1 plays as 1 and a frame count below 1 becomes 1, so Wrap never divides by zero;
// frame_ starts at 10 with 100 frames and at 0 with 10.
CSceneNodeAnimatorKeyFrame::CSceneNodeAnimatorKeyFrame(const core::array<keyFrame::SPositionKey>& position_keys,
                                                       const core::array<keyFrame::SRotationKey>& rotation_keys,
                                                       const core::array<keyFrame::SScaleKey>& scale_keys, s32 fps,
                                                       s32 frame_count)
    : position_keys_(position_keys), rotation_keys_(rotation_keys), scale_keys_(scale_keys),
      frame_period_(1.0 / (fps > 0 ? fps : 1)), frame_count_(frame_count > 0 ? frame_count : 1),
      frame_(Wrap(10, frame_count_))
{
}

s32 CSceneNodeAnimatorKeyFrame::getFramesPerSecond() const
{
    return static_cast<s32>(std::lround(1.0 / frame_period_));
}

// Modes 0 to 3 choose per end: 0 stops past the last frame and wraps before the first, 1 the
// reverse; 2 turns at the last and stops at the first, 3 the reverse. Modes 6 and 7 turn at both
// ends; any other mode wraps.
CSceneNodeAnimatorKeyFrame::EndAction CSceneNodeAnimatorKeyFrame::ActionAt(s32 loop_mode, bool at_last_frame)
{
    switch (loop_mode) {
    case 0:
        return at_last_frame ? END_STOP : END_WRAP;
    case 1:
        return at_last_frame ? END_WRAP : END_STOP;
    case 2:
        return at_last_frame ? END_TURN : END_STOP;
    case 3:
        return at_last_frame ? END_STOP : END_TURN;
    case 6:
    case 7:
        return END_TURN;
    default:
        return END_WRAP;
    }
}

void CSceneNodeAnimatorKeyFrame::Step()
{
    // With 5 frames, at frame 4 going +1: turning gives frame 3, wrapping gives 0, and stopping
    // keeps 4.
    const s32 next = frame_ + direction_;
    if (next >= frame_count_ || next < 0) {
        switch (ActionAt(loop_mode_, next >= frame_count_)) {
        case END_STOP:
            playing_ = false;
            return;
        case END_TURN:
            direction_ = -direction_;
            break;
        case END_WRAP:
            break;
        }
    }
    frame_ = Wrap(frame_ + direction_, frame_count_);
}

void CSceneNodeAnimatorKeyFrame::Consume()
{
    // Stepping ends as soon as a Step clears playing_; the leftover below one period carries over
    // to the next call.
    while (playing_ && elapsed_ + kTimeTolerance >= frame_period_) {
        elapsed_ -= frame_period_;
        Step();
    }
    // After a stop the rest of the time goes without moving the frame.
    if (elapsed_ + kTimeTolerance >= frame_period_)
        elapsed_ -= std::floor((elapsed_ + kTimeTolerance) / frame_period_) * frame_period_;
    // Subtracting periods against the tolerance can leave a tiny negative remainder.
    if (elapsed_ < 0.0)
        elapsed_ = 0.0;
}

void CSceneNodeAnimatorKeyFrame::advance(f32 seconds)
{
    if (!playing_ || !std::isfinite(seconds) || seconds <= 0.0f)
        return;
    if (elapsed_ < 0.0)
        elapsed_ = 0.0;
    elapsed_ += seconds;
    Consume();
}

void CSceneNodeAnimatorKeyFrame::animateNode(ISceneNode* node, u32 time_ms)
{
    if (node == nullptr)
        return;
    // The step is the gap between successive timestamps. A timestamp that does not move forward
    // adds nothing, and a negative elapsed_ is cleared without counting this gap.
    const u32 previous = last_time_;
    last_time_ = time_ms;
    if (playing_) {
        if (elapsed_ < 0.0)
            elapsed_ = 0.0;
        else if (time_ms > previous)
            elapsed_ += static_cast<double>(time_ms - previous) / 1000.0;
        Consume();
    }

    // A track with no keys leaves that property of the node alone.
    core::vector3df value;
    if (rotationAt(value))
        node->setRotation(value);
    if (scaleAt(value))
        node->setScale(value);
    if (positionAt(value))
        node->setPosition(value);
}

bool CSceneNodeAnimatorKeyFrame::rotationAt(core::vector3df& out) const
{
    u32 k = 0;
    f32 t = 0.0f;
    if (!Bracket(rotation_keys_, static_cast<f32>(frame_), k, t))
        return false;
    // From key k towards key k - 1, so key k's rotation is met at its time.
    core::quaternion rotation;
    rotation.slerp(rotation_keys_[k].rotation, rotation_keys_[k > 0 ? k - 1 : 0].rotation, t);
    out = EulerDegrees(rotation);
    return true;
}

bool CSceneNodeAnimatorKeyFrame::scaleAt(core::vector3df& out) const
{
    return Interpolate(scale_keys_, static_cast<f32>(frame_), &keyFrame::SScaleKey::scale, out);
}

bool CSceneNodeAnimatorKeyFrame::positionAt(core::vector3df& out) const
{
    return Interpolate(position_keys_, static_cast<f32>(frame_), &keyFrame::SPositionKey::position, out);
}

ISceneNodeAnimator* CSceneNodeAnimatorKeyFrame::createClone(ISceneNode* node, ISceneManager* new_manager)
{
    (void)node;
    (void)new_manager;
    // Frame, direction and playing state are not copied; the fps is rebuilt from the period, so 30
    // round-trips as 30.
    return new CSceneNodeAnimatorKeyFrame(position_keys_, rotation_keys_, scale_keys_, getFramesPerSecond(),
                                          frame_count_);
}

s32 CSceneNodeAnimatorKeyFrame::setFrame(s32 frame)
{
    // Returns the whole loops passed: 250 with 100 frames gives frame 50 and returns 2; -1 gives
    // frame 99 and returns 0, because the division truncates.
    frame_ = Wrap(frame, frame_count_);
    return frame / frame_count_;
}

ISceneNodeAnimator* createKeyFrameAnimator(const core::array<keyFrame::SPositionKey>& position_keys,
                                           const core::array<keyFrame::SRotationKey>& rotation_keys,
                                           const core::array<keyFrame::SScaleKey>& scale_keys, s32 fps,
                                           s32 frame_count)
{
    return new CSceneNodeAnimatorKeyFrame(position_keys, rotation_keys, scale_keys, fps, frame_count);
}

// ---- the factory ----

ISceneNodeAnimator* CVelmoAnimatorFactory::createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target)
{
    const auto number = static_cast<u32>(type);
    if (number >= TYPE_COUNT)
        return nullptr;
    if (number == TYPE_KEY_FRAME) {
        // With no keys, this animator moves no node. addAnimator takes its own reference, and the
        // returned one stays with the caller.
        ISceneNodeAnimator* animator = createKeyFrameAnimator({}, {}, {}, 30, 100);
        if (target != nullptr)
            target->addAnimator(animator);
        return animator;
    }
    if (manager_ == nullptr)
        return nullptr;
    // Irrlicht's own factories know their animators by the same names.
    for (s32 i = static_cast<s32>(manager_->getRegisteredSceneNodeAnimatorFactoryCount()) - 1; i >= 0; --i) {
        ISceneNodeAnimatorFactory* factory = manager_->getSceneNodeAnimatorFactory(static_cast<u32>(i));
        if (factory == nullptr || factory == this)
            continue;
        if (ISceneNodeAnimator* animator = factory->createSceneNodeAnimator(kTypeNames[number], target))
            return animator;
    }
    return nullptr;
}

ISceneNodeAnimator* CVelmoAnimatorFactory::createSceneNodeAnimator(const c8* type_name, ISceneNode* target)
{
    // An unknown or null name becomes TYPE_NONE.
    return createSceneNodeAnimator(static_cast<ESCENE_NODE_ANIMATOR_TYPE>(TypeOfName(type_name)), target);
}

ESCENE_NODE_ANIMATOR_TYPE CVelmoAnimatorFactory::getCreateableSceneNodeAnimatorType(u32 index) const
{
    return static_cast<ESCENE_NODE_ANIMATOR_TYPE>(index < TYPE_COUNT ? index : static_cast<u32>(TYPE_NONE));
}

const c8* CVelmoAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(u32 index) const
{
    return index < TYPE_COUNT ? kTypeNames[index] : nullptr;
}

const c8* CVelmoAnimatorFactory::getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const
{
    return getCreateableSceneNodeAnimatorTypeName(static_cast<u32>(type));
}

u32 CVelmoAnimatorFactory::TypeOfName(const c8* name) const
{
    if (name == nullptr)
        return TYPE_NONE;
    for (u32 i = 0; i < TYPE_COUNT; ++i)
        if (std::strcmp(kTypeNames[i], name) == 0)
            return i;
    return TYPE_NONE;
}

u32 CVelmoAnimatorFactory::TypeOf(const ISceneNodeAnimator* animator) const
{
    if (animator == nullptr)
        return TYPE_NONE;
    // Key-frame animators are recognised by their class, and others by the name the scene manager
    // gives their Irrlicht type.
    if (dynamic_cast<const CSceneNodeAnimatorKeyFrame*>(animator) != nullptr)
        return TYPE_KEY_FRAME;
    if (manager_ == nullptr)
        return TYPE_NONE;
    return TypeOfName(manager_->getAnimatorTypeName(animator->getType()));
}

} // namespace irr::scene
