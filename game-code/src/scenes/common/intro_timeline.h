// The intro's script: timed events read from the layout's "Timeline"
// element, kept in order of their start times, each walking the states
// Waiting, Starting, (Running,) Ending, Done.  The timeline decides what is
// due; the intro dialog performs each event's steps on its widgets.  Events
// generated while the intro plays join through AddEvent and take part from
// the next update on; a reset drops them.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEffect;
class CXmlNode;
} // namespace velmo

class CIntroTransformEffect;
class CScreenFader;
class CSoundEffect;
class CTimeline;

enum class TimelineEventType : std::int32_t {
    Unrecognised = 0,
    Show = 1,
    Hide = 2,
    Transform = 3,
    Move = 4,
    Scale = 5,
    Fade = 6,
    TypeLabel = 7,
    PlayMusic = 8,
    PlaySound = 9,
    SetSkipPoint = 10,
    // Generated while the intro plays.
    PictureEffect = 11,
    PictureMove = 12,
    PictureScale = 13,
    PictureFade = 14,
    ControlEffect = 15,
    ControlMove = 16,
    ControlScale = 17,
    ControlFade = 18,
    FaderFade = 19,
};

enum class TimelineEventState : std::int32_t {
    Waiting = 0,
    Starting = 1,
    Running = 2,
    Ending = 3,
    Done = 4,
};

// Exact, case-sensitive: "show" .. "set_skip_point"; anything else is
// Unrecognised.
TimelineEventType ParseTimelineEventType(const std::string& text);

// Whether events of this type have a per-frame step between start and end.
bool IsLastingEventType(TimelineEventType type);

class CTimelineEvent {
public:
    // Services for the sounds default to the engine's.
    CTimelineEvent(const velmo::CXmlNode& node, bool persistent);
    // A generated event: targets, persistence and start time from the
    // arguments, the rest from `parent`, whose effects it copies.
    CTimelineEvent(TimelineEventType type, const std::vector<std::string>& ids,
                   const std::shared_ptr<CTimelineEvent>& parent, bool persistent, float time);
    CTimelineEvent(const CTimelineEvent&) = delete;
    CTimelineEvent& operator=(const CTimelineEvent&) = delete;
    ~CTimelineEvent();

    void Advance(CTimeline& timeline, bool skipping, float dt);
    // Whether a lasting event still runs after a step of `dt`.
    bool IsRunning(float dt) const;

    TimelineEventType type = TimelineEventType::Unrecognised;
    TimelineEventState state = TimelineEventState::Waiting;
    bool persistent = false;
    float time = 0.0f;
    float duration = -1.0f;
    std::vector<std::string> ids; // sorted ascending
    velmo::core::point2f to_point;
    velmo::core::vector2f to_scale;
    float to_transparency = 0.0f;
    bool has_to = false;
    velmo::core::point2f from_point;
    velmo::core::vector2f from_scale;
    float from_transparency = 0.0f;
    bool has_from = false;
    std::shared_ptr<CIntroTransformEffect> picture_effect;
    std::shared_ptr<CIntroTransformEffect> control_effect;
    // The typing of a type_label event, the transformation of a skip point.
    std::shared_ptr<velmo::AEffect> effect;
    std::shared_ptr<CSoundEffect> sound;
};

class CTimeline {
public:
    CTimeline(const velmo::CXmlNode& node, std::shared_ptr<CScreenFader> fader);

    void Reset();
    void Update(bool skipping, float dt);
    void AddEvent(std::shared_ptr<CTimelineEvent> event);

    // Whether the event with the latest start time is done (or there is none).
    bool IsFinished() const;
    bool HasSkipPointAhead() const;

    void FadeOutSounds();
    void MuteSounds();
    void UnmuteSounds();

    float GetTime() const { return time_; }
    std::size_t GetEventCount() const { return events_.size(); }
    const std::shared_ptr<CTimelineEvent>& GetEvent(std::size_t index) const { return events_[index]; }
    const std::shared_ptr<CScreenFader>& GetFader() const { return fader_; }

private:
    void Sort();

    float time_ = 0.0f;
    std::vector<std::shared_ptr<CTimelineEvent>> events_;
    std::vector<std::shared_ptr<CTimelineEvent>> pending_;
    std::shared_ptr<CScreenFader> fader_;
};
