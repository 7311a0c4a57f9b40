/*
 * Reads an intro's timed events from a layout and steps them frame by frame. CTimeline owns the
 * events in start-time order. Each Update adds the frame's time and moves every due, unfinished
 * event one state further through CTimelineEvent::Advance, which asks IsRunning whether a lasting
 * event goes on. Events given to AddEvent wait in a pending list and are merged and re-sorted at
 * the start of the next Update. Reset rewinds the clock, drops the non-persistent events and sets
 * the rest back to Waiting, so the same timeline can be played again.
 */
#include "scenes/common/intro_timeline.h"

#include "controls/screen_fader.h"
#include "objects/text_effects.h"
#include "objects/xml.h"
#include "scenes/common/intro_effects.h"
#include "utils/parsers.h"

#include <algorithm>

namespace {

// The order of these words fixes their types: ParseTimelineEventType maps index i to enum value i
// + 1, so the list must follow the enum from Show to SetSkipPoint.
constexpr const char* type_words[] = {"show", "hide",      "transform",  "move",      "scale",
                                      "fade", "type_label", "play_music", "play_sound", "set_skip_point"};

// The default skip transformation: the snapshot fades out over half a second.
std::shared_ptr<velmo::AEffect> default_skip_effect()
{
    auto effect = std::make_shared<CIntroTransformEffect>();
    effect->SetDuration(0.5f);
    effect->SetTransparency(1, {0.0f, 1.0f}, {0.0f, 1.0f}, true);
    return effect;
}

// A fade's transparency from a layout: 0 (opaque) to 1 (clear); anything
// else, a huge or non-number value included, is brought into that range so
// the fades built from it stay within the alpha's.
float Transparency(float value)
{
    // For example, 1.5 gives 1 and -0.2 gives 0, while NaN fails the comparison and also gives 0.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

bool is_sound_type(TimelineEventType type)
{
    // Both kinds keep their CSoundEffect in `sound`; FadeOutSounds uses this test, while muting
    // and unmuting look at PlaySound alone.
    return type == TimelineEventType::PlayMusic || type == TimelineEventType::PlaySound;
}

template <typename T>
std::shared_ptr<T> clone_of(const std::shared_ptr<T>& effect)
{
    // A parent without one of its effects passes a null on instead of cloning it.
    if (!effect)
        return nullptr;
    // The cast does no check, so Clone must return an object of the dynamic type T.
    return std::static_pointer_cast<T>(effect->Clone());
}

} // namespace

TimelineEventType ParseTimelineEventType(const std::string& text)
{
    // For example, "move" sits at index 3 and yields 4, which is Move; "Move" or " move" match
    // nothing, because the comparison is exact.
    for (std::size_t i = 0; i < std::size(type_words); ++i) {
        if (text == type_words[i])
            return static_cast<TimelineEventType>(i + 1);
    }
    return TimelineEventType::Unrecognised;
}

bool IsLastingEventType(TimelineEventType type)
{
    switch (type) {
    case TimelineEventType::PlayMusic:
    case TimelineEventType::PlaySound:
    case TimelineEventType::PictureEffect:
    case TimelineEventType::ControlEffect:
    case TimelineEventType::FaderFade:
        return true;
    default:
        return false;
    }
}

CTimelineEvent::CTimelineEvent(const velmo::CXmlNode& node, bool persistent_event) : persistent(persistent_event)
{
    // A missing type attribute reads as "None", which matches no word, so the event is
    // Unrecognised and Advance ends it right after its Starting step.
    type = ParseTimelineEventType(node.GetString("type", "None"));
    time = node.GetFloat("time", 0.0f);
    // -1 stands for a duration the layout leaves out; generated events inherit whatever value is
    // here from their parent.
    duration = node.GetFloat("duration", -1.0f);
    // The ids are split on spaces and then sorted, so their order in the layout is not kept.
    velmo::SplitString(ids, node.GetString("ids", ""), " ");
    std::sort(ids.begin(), ids.end());

    // Kept as text so that has_from and has_to can tell an absent attribute from one that parses
    // to zero.
    const std::string from = node.GetString("from", "");
    const std::string to = node.GetString("to", "");
    switch (type) {
    case TimelineEventType::Transform: {
        const velmo::CXmlNode transformation = node.SelectNode("Transformation");
        // Two separate effects are built from the same node, one for the picture and one for the
        // controls, so each keeps its own progress.
        picture_effect = std::make_shared<CIntroTransformEffect>(transformation);
        control_effect = std::make_shared<CIntroTransformEffect>(transformation);
        break;
    }
    case TimelineEventType::Move:
        // An empty or unparsable value leaves the point at (0, 0); has_from records only whether
        // the text was present.
        velmo::ParsePoint2f(from_point, from, velmo::core::point2f(0.0f, 0.0f));
        velmo::ParsePoint2f(to_point, to, velmo::core::point2f(0.0f, 0.0f));
        has_from = !from.empty();
        has_to = !to.empty();
        break;
    case TimelineEventType::Scale:
        velmo::ParseScale2f(from_scale, from, velmo::core::vector2f(0.0f, 0.0f));
        velmo::ParseScale2f(to_scale, to, velmo::core::vector2f(0.0f, 0.0f));
        has_from = !from.empty();
        has_to = !to.empty();
        break;
    case TimelineEventType::Fade:
        // The numbers are read as floats and clamped, but presence is judged from the attribute
        // text read above, not from the number.
        from_transparency = Transparency(node.GetFloat("from", 0.0f));
        to_transparency = Transparency(node.GetFloat("to", 0.0f));
        has_from = !from.empty();
        has_to = !to.empty();
        break;
    case TimelineEventType::TypeLabel: {
        const velmo::CXmlNode typing = node.SelectNode("Typing");
        // Without a Typing element the defaults apply: duration 0 and no smoothing.
        effect = std::make_shared<velmo::CLabelTypingEffect>(typing.GetFloat("duration", 0.0f),
                                                             typing.GetBool("smooth", false), true);
        break;
    }
    case TimelineEventType::PlayMusic:
        sound = std::make_shared<CSoundEffect>(node.SelectNode("Music"));
        break;
    case TimelineEventType::PlaySound:
        sound = std::make_shared<CSoundEffect>(node.SelectNode("Sample"));
        break;
    case TimelineEventType::SetSkipPoint: {
        const velmo::CXmlNode transformation = node.SelectNode("Transformation");
        // A skip point without its own Transformation falls back to the half-second fade-out of
        // default_skip_effect.
        if (transformation.IsValid())
            effect = std::make_shared<velmo::CTransformEffect>(transformation);
        else
            effect = default_skip_effect();
        break;
    }
    default:
        break;
    }
}

CTimelineEvent::CTimelineEvent(TimelineEventType event_type, const std::vector<std::string>& event_ids,
                               const std::shared_ptr<CTimelineEvent>& parent, bool persistent_event,
                               float start_time)
    : type(event_type), persistent(persistent_event), time(start_time), ids(event_ids)
{
    // parent is dereferenced at once, so it must not be null. Its durations, targets and start
    // values carry over, while type, ids, time and persistence come from the arguments.
    duration = parent->duration;
    to_point = parent->to_point;
    to_scale = parent->to_scale;
    to_transparency = parent->to_transparency;
    has_to = parent->has_to;
    from_point = parent->from_point;
    from_scale = parent->from_scale;
    from_transparency = parent->from_transparency;
    has_from = parent->has_from;
    // sound is not taken from the parent, so a generated event starts without one.
    picture_effect = clone_of(parent->picture_effect);
    control_effect = clone_of(parent->control_effect);
    effect = clone_of(parent->effect);
}

CTimelineEvent::~CTimelineEvent() = default;

void CTimelineEvent::Advance(CTimeline& timeline, bool skipping, float dt)
{
    // Each call moves at most one state. A non-lasting event goes from Waiting to Starting on its
    // first due update and to Done on the next. A lasting event passes through Running and Ending,
    // so callers get one update in which to see each Starting and Ending state.
    switch (state) {
    case TimelineEventState::Waiting:
        state = TimelineEventState::Starting;
        break;
    case TimelineEventState::Starting:
        state = IsLastingEventType(type) ? TimelineEventState::Running : TimelineEventState::Done;
        break;
    case TimelineEventState::Running:
        if (type == TimelineEventType::FaderFade) {
            // A fader fade lasts as long as the timeline's fader reports fading; with no fader it
            // goes to Ending on its first Running step.
            const std::shared_ptr<CScreenFader>& fader = timeline.GetFader();
            if (!fader || !fader->IsFading())
                state = TimelineEventState::Ending;
            break;
        }
        // While skipping, a playing sample also gets AdvancePosition(dt) before the play-time
        // check below.
        if (skipping && type == TimelineEventType::PlaySound && sound && sound->IsActive())
            sound->AdvancePosition(dt);
        if (!IsRunning(dt))
            state = TimelineEventState::Ending;
        break;
    case TimelineEventState::Ending:
        state = TimelineEventState::Done;
        break;
    case TimelineEventState::Done:
        break;
    }
}

bool CTimelineEvent::IsRunning(float dt) const
{
    switch (type) {
    case TimelineEventType::PlayMusic:
    case TimelineEventType::PlaySound: {
        // A stopped channel ends the event whatever its play time says, so a
        // sound that ended early never holds up the intro.
        if (!sound || !sound->IsActive())
            return false;
        if (!sound->HasPlayTime())
            return true;
        // The play time is in milliseconds. For example, 1500 gives 1.5 s; at position 1.45 with
        // dt 0.1 the test 1.5 > 1.55 fails and the event ends.
        const float limit = static_cast<float>(sound->GetPlayTime()) / 1000.0f;
        return limit > dt + sound->GetPosition();
    }
    case TimelineEventType::PictureEffect:
        // The effect counts as running only while the next step still ends before its duration.
        // For example, duration 2, time 1.9 and dt 0.1 give 2 > 2.0, which is false.
        return picture_effect && picture_effect->GetDuration() > picture_effect->GetTime() + dt;
    case TimelineEventType::ControlEffect:
        return control_effect && control_effect->GetDuration() > control_effect->GetTime() + dt;
    default:
        return false;
    }
}

CTimeline::CTimeline(const velmo::CXmlNode& node, std::shared_ptr<CScreenFader> fader) : fader_(std::move(fader))
{
    // An invalid node leaves the list empty, and IsFinished then reports true.
    if (!node.IsValid())
        return;
    const velmo::CXmlNodeList nodes = node.SelectNodes("Event");
    for (unsigned i = 0; i < nodes.GetCount(); ++i)
        events_.push_back(std::make_shared<CTimelineEvent>(nodes.GetNode(i), true));
    Sort();
}

void CTimeline::Sort()
{
    // A stable sort keeps events with the same start time in layout or insertion order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const auto& a, const auto& b) { return a->time < b->time; });
}

void CTimeline::Reset()
{
    time_ = 0.0f;
    // Events that are still pending are dropped without ever having run.
    pending_.clear();
    events_.erase(std::remove_if(events_.begin(), events_.end(), [](const auto& event) { return !event->persistent; }),
                  events_.end());
    for (const auto& event : events_)
        event->state = TimelineEventState::Waiting;
}

void CTimeline::Update(bool skipping, float dt)
{
    // The clock moves before anything is checked, so an event at time 0 becomes due on the first
    // update.
    time_ += dt;
    // New events join here, before the loop, and are sorted in. AddEvent only appends to pending_,
    // so events added while this loop runs wait for the next update.
    if (!pending_.empty()) {
        events_.insert(events_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        Sort();
    }
    for (const auto& event : events_) {
        // Every due event that is not Done takes one step per update, in start order.
        if (time_ >= event->time && event->state != TimelineEventState::Done)
            event->Advance(*this, skipping, dt);
    }
}

void CTimeline::AddEvent(std::shared_ptr<CTimelineEvent> event)
{
    pending_.push_back(std::move(event));
}

bool CTimeline::IsFinished() const
{
    return events_.empty() || events_.back()->state == TimelineEventState::Done;
}

bool CTimeline::HasSkipPointAhead() const
{
    return std::any_of(events_.begin(), events_.end(), [this](const auto& event) {
        // The test is strictly later: a skip point at exactly the current time is already behind.
        return event->type == TimelineEventType::SetSkipPoint && event->time > time_;
    });
}

void CTimeline::FadeOutSounds()
{
    for (const auto& event : events_) {
        // This covers music and samples alike, whether or not they still play.
        if (is_sound_type(event->type) && event->sound)
            event->sound->FadeOut();
    }
}

void CTimeline::MuteSounds()
{
    for (const auto& event : events_) {
        // Only samples that are still playing are muted; music is left as it is.
        if (event->type == TimelineEventType::PlaySound && event->sound && event->sound->IsActive())
            event->sound->SetMuted(true);
    }
}

void CTimeline::UnmuteSounds()
{
    for (const auto& event : events_) {
        if (event->type == TimelineEventType::PlaySound && event->sound && event->sound->IsActive())
            event->sound->SetMuted(false);
    }
}
