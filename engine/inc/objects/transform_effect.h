// The keyframed effect: over a duration it moves its target along a smooth
// path and drives transparency, scale and rotation through keyframe curves;
// each channel replaces the target's base value (absolute) or adds to it
// (relative).  Timed events notify the target's observer, broadcast a global
// event or play a sound.  Every time in the keyframes is a fraction of the
// duration (0 start, 1 end).
//
// XML (the element's name is the enclosing layout's):
//   <X duration="2" ani_mode="LOOP|PINGPONG|BACKWARD|AUTOSTART">
//     <Path relative="1" linear="1"><Point x="0" y="0"/>...</Path>
//     <Walk linear="1"><Point t="0" path="0"/>...</Walk>
//     <Scale><Point t="0" w="0" h="0"/>...</Scale>
//     <Transparency><Point t="0" alpha="1"/>...</Transparency>
//     <Rotation><Point t="0" angle="0"/>...</Rotation>
//     <Events><Point t="0.5" event="7" param="a" param2="b"/>
//             <Point t="1" global_event="9"/><Point t="0" command="play_sound" param="click"/></Events>
//   </X>
#pragma once

#include "core/param.h"
#include "core/path.h"
#include "core/spline.h"
#include "objects/effect.h"

#include <vector>

namespace velmo {

class CXmlNode;

class CTransformEffect : public AEffect {
public:
    enum Mode : int { mode_off = 0, mode_absolute = 1, mode_relative = 2 };
    enum EventKind : int { event_none = 0, event_effect = 1, event_global = 2, event_play_sound = 3 };

    struct Event {
        float time = 0.0f; // fraction of the duration
        int kind = event_none;
        int id = 0;
        core::param param;
        core::param param2;
    };

    explicit CTransformEffect(IEffectTarget* target = nullptr);
    CTransformEffect(const CXmlNode& node, IEffectTarget* target = nullptr);
    CTransformEffect(const CTransformEffect& other);

    std::shared_ptr<AEffect> Clone() override;

    void Load(const CXmlNode& node);

    void SetAniMode(int flags) { flags_ = flags; }
    int GetAniMode() const { return flags_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    float GetDuration() const { return duration_; }
    float GetTime() const { return time_; }

    void SetPath(int mode, const std::vector<core::point2f>& points, bool linear);
    void SetPath(int mode, const core::point2f& point);
    void SetWalk(const std::vector<float>& times, const std::vector<float>& fractions, bool linear);
    void ResetWalk();
    void SetTransparency(int mode, const std::vector<float>& times, const std::vector<float>& values, bool linear);
    void SetTransparency(int mode, float value);
    void SetScale(int mode, const std::vector<float>& times, const std::vector<float>& widths,
                  const std::vector<float>& heights, bool linear);
    void SetScale(int mode, const std::vector<float>& times, const std::vector<float>& values, bool linear);
    void SetScale(int mode, float sx, float sy);
    void SetScale(int mode, float s) { SetScale(mode, s, s); }
    void SetRotation(int mode, const std::vector<float>& times, const std::vector<float>& angles, bool linear);
    void SetRotation(int mode, float angle);
    void SetEvents(const std::vector<Event>& events);
    const std::vector<Event>& GetEvents() const { return events_; }

    void SetPathMode(int mode);
    void SetTransparencyMode(int mode);
    void SetScaleMode(int mode);
    void SetRotationMode(int mode);
    int GetPathMode() const { return path_mode_; }
    int GetTransparencyMode() const { return transparency_mode_; }
    int GetScaleMode() const { return scale_mode_; }
    int GetRotationMode() const { return rotation_mode_; }

protected:
    void DoAttach() override;
    void DoReset(bool to_end) override;
    void DoUpdate(int mask, EffectValues* values, float dt) override;

private:
    void SetMode(int& field, int mode, int bit);
    void SetCurve(int& mode_field, core::spline& curve, int mode, const std::vector<float>& times,
                  const std::vector<float>& values, bool linear, int bit);
    void SetConstant(int& mode_field, core::spline& curve, int mode, float value, int bit);
    void FireEvents(float u, int direction);
    void Fire(const Event& event);

    int flags_ = 0;
    float duration_ = 1.0f;
    float time_ = 0.0f;
    int direction_ = 1;
    int path_mode_ = mode_off;
    core::path path_;
    core::spline walk_;
    int transparency_mode_ = mode_off;
    core::spline transparency_;
    int scale_mode_ = mode_off;
    core::spline scale_x_;
    core::spline scale_y_;
    int rotation_mode_ = mode_off;
    core::spline rotation_;
    std::vector<Event> events_;
    unsigned long next_event_ = 0;
};

} // namespace velmo
