/*
 * Keyframed transform effect: Load reads path, walk, scale, transparency, rotation and event
 * channels from XML into splines, and the setters build the same curves from code. Each DoUpdate
 * moves time_ by direction_ times dt, turns or wraps it at either end of duration_, maps it to u
 * in [0,1] and samples each enabled channel at u, with the path sampled at walk_(u) rather than at
 * u. An absolute channel writes the EffectValues base and a relative one adds to the add part.
 * Events fire in time order on the pass in the starting direction, and a pass that finishes
 * without looping stops the effect.
 */
#include "objects/transform_effect.h"

#include "core/handles.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/observers.h"
#include "utils/parsers.h"

namespace velmo {

namespace {

using Mask = EffectChangeMask;

// Linear or cubic interpolation between keys, chosen by each channel's linear attribute.
core::spline::builder Builder(bool linear) { return linear ? core::build_linear_spline : core::build_cubic_spline; }

// The "Point" children of `channel`, one list per attribute.
std::vector<std::vector<float>> ReadPoints(const CXmlNode& channel, std::initializer_list<const char*> names)
{
    // Every column gets one entry per Point, and a missing attribute reads as 0, so all columns
    // have the same length even when points lack some attributes.
    std::vector<std::vector<float>> columns(names.size());
    const CXmlNodeList points = channel.SelectNodes("Point");
    for (unsigned i = 0; i < points.GetCount(); ++i) {
        const CXmlNode point = points.GetNode(i);
        std::size_t column = 0;
        for (const char* name : names)
            columns[column++].push_back(point.GetFloat(name, 0.0f));
    }
    return columns;
}

// An absolute channel replaces the base value, a relative one adds to the add.
void Drive(int mode, float value, float& base, float& add)
{
    // Absolute values overwrite, so with several absolute effects on one field the last slot to
    // run wins, while relative ones sum.
    if (mode == CTransformEffect::mode_absolute)
        base = value;
    else
        add += value;
}

int ChannelMode(const CXmlNode& channel)
{
    return channel.GetBool("relative", false) ? CTransformEffect::mode_relative : CTransformEffect::mode_absolute;
}

} // namespace

CTransformEffect::CTransformEffect(IEffectTarget* target) : AEffect(target)
{
    // A path set from code moves along its length without a walk of its own.
    walk_.reset({0.0f, 1.0f}, {0.0f, 1.0f}, core::build_linear_spline);
}

CTransformEffect::CTransformEffect(const CXmlNode& node, IEffectTarget* target) : CTransformEffect(target)
{
    Load(node);
}

// The play position (time_, direction_, next_event_) is copied too, so a clone carries on from the
// same point of its pass.
CTransformEffect::CTransformEffect(const CTransformEffect& other)
    : AEffect(other),
      flags_(other.flags_),
      duration_(other.duration_),
      time_(other.time_),
      direction_(other.direction_),
      path_mode_(other.path_mode_),
      path_(other.path_),
      walk_(other.walk_),
      transparency_mode_(other.transparency_mode_),
      transparency_(other.transparency_),
      scale_mode_(other.scale_mode_),
      scale_x_(other.scale_x_),
      scale_y_(other.scale_y_),
      rotation_mode_(other.rotation_mode_),
      rotation_(other.rotation_),
      events_(other.events_),
      next_event_(other.next_event_)
{
}

std::shared_ptr<AEffect> CTransformEffect::Clone() { return std::shared_ptr<AEffect>(new CTransformEffect(*this)); }

void CTransformEffect::Load(const CXmlNode& node)
{
    duration_ = node.GetFloat("duration", 1.0f);
    flags_ = static_cast<int>(ParseAniMode(node.GetString("ani_mode", "")));

    path_mode_ = mode_off;
    const CXmlNode path = node.SelectNode("Path");
    if (path.IsValid()) {
        const auto xy = ReadPoints(path, {"x", "y"});
        std::vector<core::point2f> points;
        for (std::size_t i = 0; i < xy[0].size(); ++i)
            points.emplace_back(xy[0][i], xy[1][i]);
        // A Path without points only sets its mode and leaves path_ as it was.
        if (points.empty())
            path_mode_ = ChannelMode(path);
        else
            SetPath(ChannelMode(path), points, path.GetBool("linear", false));
    }

    const CXmlNode walk = node.SelectNode("Walk");
    const auto walk_points = walk.IsValid() ? ReadPoints(walk, {"t", "path"}) : std::vector<std::vector<float>>();
    // A Walk with no points, or no Walk at all, maps u straight to the path fraction.
    if (!walk_points.empty() && !walk_points[0].empty())
        SetWalk(walk_points[0], walk_points[1], walk.GetBool("linear", false));
    else
        ResetWalk();

    scale_mode_ = mode_off;
    const CXmlNode scale = node.SelectNode("Scale");
    if (scale.IsValid()) {
        // Scale keys carry width and height together, both read at the same t.
        const auto twh = ReadPoints(scale, {"t", "w", "h"});
        SetScale(ChannelMode(scale), twh[0], twh[1], twh[2], scale.GetBool("linear", false));
    }

    transparency_mode_ = mode_off;
    const CXmlNode transparency = node.SelectNode("Transparency");
    if (transparency.IsValid()) {
        const auto ta = ReadPoints(transparency, {"t", "alpha"});
        SetTransparency(ChannelMode(transparency), ta[0], ta[1], transparency.GetBool("linear", false));
    }

    rotation_mode_ = mode_off;
    const CXmlNode rotation = node.SelectNode("Rotation");
    if (rotation.IsValid()) {
        const auto ta = ReadPoints(rotation, {"t", "angle"});
        SetRotation(ChannelMode(rotation), ta[0], ta[1], rotation.GetBool("linear", false));
    }

    std::vector<Event> events;
    const CXmlNodeList points = node.SelectNode("Events").SelectNodes("Point");
    for (unsigned i = 0; i < points.GetCount(); ++i) {
        const CXmlNode point = points.GetNode(i);
        Event event;
        event.time = point.GetFloat("t", 0.0f);
        std::string command;
        // The first of event, global_event and a play_sound command decides the kind; a point with
        // none of them keeps Event's default kind.
        if (point.QueryInt("event", event.id, 0))
            event.kind = event_effect;
        else if (point.QueryInt("global_event", event.id, 0))
            event.kind = event_global;
        else if (point.QueryString("command", command, "") && command == "play_sound")
            event.kind = event_play_sound;
        event.param = core::param(point.GetString("param", ""));
        event.param2 = core::param(point.GetString("param2", ""));
        events.push_back(std::move(event));
    }
    // Events keep document order, and FireEvents stops at the first event past u, so points are
    // expected in ascending t.
    SetEvents(events);
}

void CTransformEffect::SetPath(int mode, const std::vector<core::point2f>& points, bool linear)
{
    path_mode_ = mode;
    path_.reset(points, Builder(linear), 0.05f);
    // A playing effect shows the new curve at once through the target; a stopped one only stores
    // it.
    UpdateTarget(Mask::MOVE);
}

void CTransformEffect::SetPath(int mode, const core::point2f& point)
{
    path_mode_ = mode;
    path_.reset(point);
    UpdateTarget(Mask::MOVE);
}

void CTransformEffect::SetWalk(const std::vector<float>& times, const std::vector<float>& fractions, bool linear)
{
    walk_.reset(times, fractions, Builder(linear));
    UpdateTarget(Mask::MOVE);
}

void CTransformEffect::ResetWalk()
{
    walk_.reset({0.0f, 1.0f}, {0.0f, 1.0f}, core::build_linear_spline);
    UpdateTarget(Mask::MOVE);
}

void CTransformEffect::SetCurve(int& mode_field, core::spline& curve, int mode, const std::vector<float>& times,
                                const std::vector<float>& values, bool linear, int bit)
{
    mode_field = mode;
    curve.reset(times, values, Builder(linear));
    UpdateTarget(bit);
}

void CTransformEffect::SetConstant(int& mode_field, core::spline& curve, int mode, float value, int bit)
{
    mode_field = mode;
    curve.reset(value);
    UpdateTarget(bit);
}

void CTransformEffect::SetTransparency(int mode, const std::vector<float>& times, const std::vector<float>& values,
                                       bool linear)
{
    SetCurve(transparency_mode_, transparency_, mode, times, values, linear, Mask::TRANSPARENT);
}

void CTransformEffect::SetTransparency(int mode, float value)
{
    SetConstant(transparency_mode_, transparency_, mode, value, Mask::TRANSPARENT);
}

void CTransformEffect::SetScale(int mode, const std::vector<float>& times, const std::vector<float>& widths,
                                const std::vector<float>& heights, bool linear)
{
    // The height curve is built first so the single notification SetCurve sends sees both axes
    // updated.
    scale_y_.reset(times, heights, Builder(linear));
    SetCurve(scale_mode_, scale_x_, mode, times, widths, linear, Mask::SCALE);
}

void CTransformEffect::SetScale(int mode, const std::vector<float>& times, const std::vector<float>& values,
                                bool linear)
{
    // Uniform scale: the same keys drive width and height.
    SetScale(mode, times, values, values, linear);
}

void CTransformEffect::SetScale(int mode, float sx, float sy)
{
    scale_y_.reset(sy);
    SetConstant(scale_mode_, scale_x_, mode, sx, Mask::SCALE);
}

void CTransformEffect::SetRotation(int mode, const std::vector<float>& times, const std::vector<float>& angles,
                                   bool linear)
{
    SetCurve(rotation_mode_, rotation_, mode, times, angles, linear, Mask::ROTATE);
}

void CTransformEffect::SetRotation(int mode, float angle)
{
    SetConstant(rotation_mode_, rotation_, mode, angle, Mask::ROTATE);
}

void CTransformEffect::SetEvents(const std::vector<Event>& events)
{
    events_ = events;
    // The next DoReset, run by Play, places the cursor to suit the effect's direction.
    next_event_ = 0;
}

void CTransformEffect::SetMode(int& field, int mode, int bit)
{
    // An unchanged mode triggers no re-apply.
    if (field == mode)
        return;
    field = mode;
    UpdateTarget(bit);
}

void CTransformEffect::SetPathMode(int mode) { SetMode(path_mode_, mode, Mask::MOVE); }
void CTransformEffect::SetTransparencyMode(int mode) { SetMode(transparency_mode_, mode, Mask::TRANSPARENT); }
void CTransformEffect::SetScaleMode(int mode) { SetMode(scale_mode_, mode, Mask::SCALE); }
void CTransformEffect::SetRotationMode(int mode) { SetMode(rotation_mode_, mode, Mask::ROTATE); }

void CTransformEffect::DoAttach()
{
    // Play works here because SetTarget stores the target before calling DoAttach.
    if (flags_ & ani_autostart)
        Play();
}

void CTransformEffect::DoReset(bool to_end)
{
    const bool backward = (flags_ & ani_backward) != 0;
    // With no events this wraps to the largest value, and the loop in FireEvents then never runs.
    const unsigned long last = static_cast<unsigned long>(events_.size()) - 1;
    // Forward effects start at 0; at the end they sit at the duration.
    const bool at_duration = backward != to_end;
    // at_duration is backward XOR to_end: a backward effect rewinds to duration_, and finishing it
    // puts it at 0.
    time_ = at_duration ? duration_ : 0.0f;
    next_event_ = at_duration ? last : 0;
    direction_ = backward ? -1 : 1;
    // Finishing a pingpong effect leaves it turned around, ready for the return pass from that
    // end.
    if (to_end && (flags_ & ani_pingpong))
        direction_ = direction_ == 1 ? -1 : 1;
}

void CTransformEffect::DoUpdate(int mask, EffectValues* values, float dt)
{
    const bool pingpong = (flags_ & ani_pingpong) != 0;
    const bool backward = (flags_ & ani_backward) != 0;
    const int start_direction = backward ? -1 : 1;
    // The direction before any turn below; event firing judges the pass by it.
    const int pass_direction = direction_;

    float t = time_ + static_cast<float>(direction_) * dt;
    bool reached = false;
    bool finished = false;
    // reached_u is the end the pass reached (1 forward, 0 backward); the end pose and the
    // end-of-pass events use it because t has already wrapped or turned by then.
    float reached_u = 0.0f;
    if (duration_ <= 0.0f) {
        // No time to spend: the effect shows where its pass ends.
        reached = true;
        // A dt of 0 (paused, or a re-apply outside Update) shows the end pose but never finishes.
        finished = dt > 0.0f;
        reached_u = pass_direction > 0 ? 1.0f : 0.0f;
        t = 0.0f;
    } else if (dt > 0.0f) {
        // Duration 2, forward, not looping, time_ 1.9, dt 0.3: t of 2.2 reaches the end and wraps
        // to 0, the pass finishes, and the stop below shows u 1 with time_ 2.
        if (direction_ > 0 && t >= duration_) {
            reached = true;
            reached_u = 1.0f;
            if (pingpong) {
                direction_ = -1;
                t = duration_;
            } else {
                t = 0.0f;
            }
            // A forward-start pingpong is not finished at the far end; only the return to 0
            // finishes it.
            finished = !(pingpong && !backward);
        } else if (direction_ <= 0 && t <= 0.0f) {
            reached = true;
            reached_u = 0.0f;
            if (pingpong) {
                direction_ = 1;
                t = 0.0f;
            } else {
                t = duration_;
            }
            finished = !(pingpong && backward);
        }
    }
    // Looping without a stop request simply carries on from the wrapped or turned time; no loop
    // count is kept here.
    const bool stopping = finished && (IsStopRequested() || !(flags_ & ani_loop));
    // The last frame of an effect that ends shows its end pose.
    float u = duration_ > 0.0f ? t / duration_ : reached_u;
    if (stopping) {
        u = reached_u;
        t = reached_u * duration_;
    }
    time_ = t;

    if ((mask & Mask::MOVE) && path_mode_ != mode_off) {
        // The walk curve turns time into a fraction along the path, so the pace along the path can
        // differ from the pace of time.
        const core::point2f p = path_.point_at(walk_.value_at(u));
        Drive(path_mode_, p.x, values->base_x, values->add_x);
        Drive(path_mode_, p.y, values->base_y, values->add_y);
        values->mask |= Mask::MOVE;
    }
    if ((mask & Mask::TRANSPARENT) && transparency_mode_ != mode_off) {
        Drive(transparency_mode_, transparency_.value_at(u), values->base_transparency, values->add_transparency);
        values->mask |= Mask::TRANSPARENT;
    }
    if ((mask & Mask::SCALE) && scale_mode_ != mode_off) {
        Drive(scale_mode_, scale_x_.value_at(u), values->base_scale_x, values->add_scale_x);
        Drive(scale_mode_, scale_y_.value_at(u), values->base_scale_y, values->add_scale_y);
        values->mask |= Mask::SCALE;
    }
    if ((mask & Mask::ROTATE) && rotation_mode_ != mode_off) {
        Drive(rotation_mode_, rotation_.value_at(u), values->base_rotation, values->add_rotation);
        values->mask |= Mask::ROTATE;
    }

    // Events belong to the first pass, the one in the starting direction;
    // the frame that reaches its end fires the events placed at the end.
    if (pass_direction == start_direction)
        FireEvents(reached ? reached_u : u, start_direction);

    // Stop comes after the values are written, so the last frame carries the end pose; on an
    // AGfxObject the notice it sends during a running pass is only counted.
    if (stopping)
        Stop();
}

void CTransformEffect::FireEvents(float u, int direction)
{
    // next_event_ is reset only by DoReset or SetEvents, so once it passes the last event a
    // looping effect fires none again until it is played, rewound or finished.
    while (next_event_ < events_.size()) {
        // A copy, since a handler may call SetEvents and replace events_.
        const Event event = events_[next_event_];
        // Forward fires every event with time at or below u; backward fires every event at or
        // above u, counting down.
        if (direction > 0 ? u < event.time : event.time < u)
            break;
        // Moving backward from index 0 wraps to the largest value, which ends the loop.
        next_event_ += static_cast<unsigned long>(static_cast<long>(direction));
        Fire(event);
    }
}

void CTransformEffect::Fire(const Event& event)
{
    switch (event.kind) {
    case event_effect:
        // Each destination is optional: with no target or no service the event is dropped
        // silently.
        if (IEffectTarget* target = GetTarget())
            target->OnEffectEvent(event.id, event.param, event.param2);
        break;
    case event_global:
        if (engine_observers.is_available())
            engine_observers->Notify(event.id, event.param, event.param2);
        break;
    case event_play_sound:
        if (engine_media.is_available())
            engine_media->PlaySound(event.param.as_string());
        break;
    default:
        break;
    }
}

} // namespace velmo
