// A scene-node animator that moves, turns and scales a node along three key
// lists (position, rotation, scale) at a fixed frame rate, stepping whole
// frames with the play modes of a frame clock, and the animator factory that
// makes it by name next to Irrlicht's own animators.
//
// Keys are given in frames and sorted by time (the animator does not sort
// them).  The value at frame f comes from the pair of keys around f; frames
// before the first key or after the last take that key's value, and a list
// with one key gives that key's value at every frame.
//
// Main thread only.
#pragma once

#include <ISceneNodeAnimator.h>
#include <ISceneNodeAnimatorFactory.h>
#include <irrArray.h>
#include <quaternion.h>
#include <vector3d.h>

namespace irr::scene {

class ISceneManager;

namespace keyFrame {

struct SPositionKey {
    f32 time = 0.0f; // frames
    core::vector3df position;
};

struct SRotationKey {
    f32 time = 0.0f;
    core::quaternion rotation;
};

struct SScaleKey {
    f32 time = 0.0f;
    core::vector3df scale;
};

} // namespace keyFrame

class CSceneNodeAnimatorKeyFrame : public ISceneNodeAnimator {
public:
    // What a step does at the ends of the frame range, by loop mode.
    enum EndAction { END_STOP, END_WRAP, END_TURN };

    // `fps` below 1 counts as 1 and `frame_count` below 1 as 1.  The animator
    // starts playing forward in loop mode 4 at frame 10 modulo the count.
    CSceneNodeAnimatorKeyFrame(const core::array<keyFrame::SPositionKey>& position_keys,
                               const core::array<keyFrame::SRotationKey>& rotation_keys,
                               const core::array<keyFrame::SScaleKey>& scale_keys, s32 fps, s32 frame_count);

    // Turns the clock time (ms) into whole frames, then sets the node's
    // rotation, scale and position, each only when its key list is not empty.
    // The first call only starts the clock; a clock that goes back counts as
    // no time.  Nothing happens without a node.
    void animateNode(ISceneNode* node, u32 time_ms) override;
    // The same key lists, frame rate and frame count; the play state starts
    // afresh.  The caller owns the clone.
    ISceneNodeAnimator* createClone(ISceneNode* node, ISceneManager* new_manager = 0) override;
    // Irrlicht has no type number for this animator; the engine's animator
    // factory has (CVelmoAnimatorFactory::TypeOf).
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_UNKNOWN; }
    // A stopped animator has finished until it is played again.
    bool hasFinished() const override { return !playing_; }
    // Not saved with a scene.
    void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions* = 0) const override {}
    void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions* = 0) override {}

    // Frame = frame modulo the count, made non-negative; answers frame / count
    // (integer division of the given value).
    s32 setFrame(s32 frame);
    // The frame stepping of animateNode for a time step in seconds.
    void advance(f32 seconds);

    // Loop modes: 0 stops at the end and wraps at the start, 1 wraps at the
    // end and stops at the start, 2 turns back at the end and stops at the
    // start, 3 stops at the end and turns back at the start, 4 and 5 wrap at
    // both, 6 and 7 turn back at both; any other mode wraps.
    void setLoopMode(s32 mode) { loop_mode_ = mode; }
    s32 getLoopMode() const { return loop_mode_; }
    static EndAction ActionAt(s32 loop_mode, bool at_last_frame);
    void setDirection(s32 direction) { direction_ = direction < 0 ? -1 : 1; }
    s32 getDirection() const { return direction_; }
    void setPlaying(bool playing) { playing_ = playing; }
    bool isPlaying() const { return playing_; }
    s32 getFrame() const { return frame_; }
    s32 getFrameCount() const { return frame_count_; }
    s32 getFramesPerSecond() const;

    // The values at the current frame.  Each is the node's own when its list
    // is empty (false answered, `out` unchanged); rotations in degrees.
    bool rotationAt(core::vector3df& out) const;
    bool scaleAt(core::vector3df& out) const;
    bool positionAt(core::vector3df& out) const;

private:
    void Step();
    void Consume();

    core::array<keyFrame::SPositionKey> position_keys_;
    core::array<keyFrame::SRotationKey> rotation_keys_;
    core::array<keyFrame::SScaleKey> scale_keys_;
    bool playing_ = true;
    f64 frame_period_ = 1.0; // seconds
    f64 elapsed_ = -1.0;     // seconds not yet turned into frames; -1 before the first call
    u32 last_time_ = 0;
    s32 loop_mode_ = 4;
    s32 direction_ = 1;
    s32 frame_count_ = 1;
    s32 frame_ = 0;
};

// A new keyframe animator (the caller owns one reference).
ISceneNodeAnimator* createKeyFrameAnimator(const core::array<keyFrame::SPositionKey>& position_keys,
                                           const core::array<keyFrame::SRotationKey>& rotation_keys,
                                           const core::array<keyFrame::SScaleKey>& scale_keys, s32 fps,
                                           s32 frame_count);

// The engine's animator factory: Irrlicht's animators and the keyframe
// animator by name, numbered in this factory's own order (0 "flyCircle",
// 1 "flyStraight", 2 "followSpline", 3 "rotation", 4 "keyFrame", 5 "texture",
// 6 "deletion", 7 "collisionResponse", 8 "cameraFPS", 9 "cameraMaya"; 10
// types, 11 none).  These numbers mean something only to this factory, which
// is why it is not registered with a scene manager: the manager would name
// Irrlicht's own animator types by them.  Irrlicht's animators come with their
// default settings from the manager's own factories; "keyFrame" makes an
// animator with empty key lists, 30 frames per second and 100 frames.
class CVelmoAnimatorFactory : public ISceneNodeAnimatorFactory {
public:
    enum : u32 {
        TYPE_KEY_FRAME = 4,
        TYPE_COUNT = 10,
        TYPE_NONE = 11,
    };

    // `manager` (not owned) serves Irrlicht's animators.
    explicit CVelmoAnimatorFactory(ISceneManager* manager) : manager_(manager) {}

    // A new animator of the type, added to `target` when one is given; the
    // caller owns one reference.  Null for a type outside the table.
    ISceneNodeAnimator* createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target) override;
    // By exact, case-sensitive name; null for a name outside the table.
    ISceneNodeAnimator* createSceneNodeAnimator(const c8* type_name, ISceneNode* target) override;
    u32 getCreatableSceneNodeAnimatorTypeCount() const override { return TYPE_COUNT; }
    ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(u32 index) const override;
    const c8* getCreateableSceneNodeAnimatorTypeName(u32 index) const override;
    const c8* getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const override;

    // This factory's number for an animator: TYPE_KEY_FRAME for a keyframe
    // animator, the number of Irrlicht's type by its name, else TYPE_NONE.
    u32 TypeOf(const ISceneNodeAnimator* animator) const;

private:
    u32 TypeOfName(const c8* name) const;

    ISceneManager* manager_;
};

} // namespace irr::scene
