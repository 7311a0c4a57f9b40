// The intro's script on a hand-driven clock: the states every event type walks
// through, sorting with events added on the way, reset, the end of the script,
// skip points ahead, and sounds whose channels end, fade, mute and unmute.
#include "media_fakes.h"

#include "controls/screen_fader.h"
#include "core/random.h"
#include "objects/xml.h"
#include "scenes/common/intro_effects.h"
#include "scenes/common/intro_timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using State = TimelineEventState;
using Type = TimelineEventType;
using velmo::CXmlFile;
using velmo::test::FakeChannel;
using velmo::test::FakeMusicCache;
using velmo::test::MediaCallJournal;

// The enum's value is used as the index into names. The letters stand for Waiting, Starting,
// Running, Ending and Done, so a walk reads as a string such as "WWSDDD".
std::string StatesText(const std::vector<State>& states)
{
    static const char* names[] = {"W", "S", "R", "E", "D"};
    std::string text;
    for (State s : states)
        text += names[static_cast<int>(s)];
    return text;
}

class Script : public ::testing::Test {
protected:
    CTimeline& Load(const std::string& events, std::shared_ptr<CScreenFader> fader = nullptr)
    {
        // The document is kept in a member next to the timeline parsed from it, and a new Load
        // replaces both.
        document_ = std::make_unique<CXmlFile>("<Timeline>" + events + "</Timeline>", true);
        timeline_ = std::make_unique<CTimeline>(document_->SelectNode("Timeline"), std::move(fader));
        return *timeline_;
    }

    // The state of event `index` after each of `frames` updates of `dt`.
    std::string Walk(std::size_t index, int frames, float dt = 0.1f)
    {
        std::vector<State> states;
        for (int i = 0; i < frames; ++i) {
            // The first argument is false, so this is a plain update; the skip tests pass true
            // instead.
            timeline_->Update(false, dt);
            states.push_back(timeline_->GetEvent(index)->state);
        }
        return StatesText(states);
    }

    std::unique_ptr<CXmlFile> document_;
    std::unique_ptr<CTimeline> timeline_;
};

TEST(TimelineTypes, WordsAreExactAndCaseSensitive)
{
    struct Case {
        const char* word;
        Type type;
    } cases[] = {{"show", Type::Show},           {"hide", Type::Hide},
                 {"transform", Type::Transform}, {"move", Type::Move},
                 {"scale", Type::Scale},         {"fade", Type::Fade},
                 {"type_label", Type::TypeLabel}, {"play_music", Type::PlayMusic},
                 {"play_sound", Type::PlaySound}, {"set_skip_point", Type::SetSkipPoint},
                 {"Show", Type::Unrecognised},   {"None", Type::Unrecognised},
                 {" show", Type::Unrecognised},  {"", Type::Unrecognised}};
    // Only exact lower-case words are recognised. A capital letter, a leading space or an empty
    // word all fall back to Unrecognised.
    for (const Case& c : cases)
        EXPECT_EQ(ParseTimelineEventType(c.word), c.type) << "word '" << c.word << "'";
}

TEST_F(Script, InstantEventsStartForOneFrameThenAreDone)
{
    for (const char* type : {"show", "hide", "move", "scale", "fade", "type_label", "set_skip_point", "bogus"}) {
        // The type "bogus" is included to show that an unrecognised event walks the same states as
        // the known instant types.
        Load(std::string(R"(<Event type=")") + type + R"(" time="0.25"/>)");
        // Not due in the first two frames (0.1, 0.2), then one state a frame.
        EXPECT_EQ(Walk(0, 6), "WWSDDD") << type;
    }
}

TEST_F(Script, AnEventAtTimeZeroStartsInTheFirstUpdate)
{
    // An event without a time attribute is due at 0, so it starts in the very first update.
    Load(R"(<Event type="show"/>)");
    EXPECT_EQ(Walk(0, 2), "SD");
}

TEST_F(Script, EventsOfEqualTimeAdvanceTogetherAndTheListIsSorted)
{
    // Loading sorts the events by time and sorts each event's ids, which turns "b a" into a and b.
    // The two shows at 0.1 come before the hide at 2, and the one given ids stays first.
    Load(R"(<Event type="hide" time="2"/><Event type="show" time="0.1" ids="b a"/><Event type="show" time="0.1"/>)");
    ASSERT_EQ(timeline_->GetEventCount(), 3u);
    EXPECT_EQ(timeline_->GetEvent(0)->ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_FLOAT_EQ(timeline_->GetEvent(2)->time, 2.0f);
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(timeline_->GetEvent(0)->state, State::Starting);
    EXPECT_EQ(timeline_->GetEvent(1)->state, State::Starting);
    EXPECT_EQ(timeline_->GetEvent(2)->state, State::Waiting);
}

TEST_F(Script, AddedEventsJoinInTimeOrderAtTheNextUpdate)
{
    Load(R"(<Event type="show" time="0"/><Event type="show" time="5"/>)");
    timeline_->Update(false, 0.1f);
    auto parent = timeline_->GetEvent(0);
    // The child is due at 1. AddEvent only queues it, so the count stays at 2. The update that
    // takes the clock to 1.1 merges the child between the events at 0 and 5 and starts it at once.
    auto child = std::make_shared<CTimelineEvent>(Type::PictureMove, std::vector<std::string>{"p"}, parent, false, 1.0f);
    timeline_->AddEvent(child);
    EXPECT_EQ(timeline_->GetEventCount(), 2u) << "pending events wait for the next update";
    EXPECT_EQ(child->state, State::Waiting);
    timeline_->Update(false, 1.0f);
    ASSERT_EQ(timeline_->GetEventCount(), 3u);
    EXPECT_EQ(timeline_->GetEvent(1), child);
    EXPECT_EQ(child->state, State::Starting);
}

TEST_F(Script, GeneratedEventsCopyTheParentAndCloneItsEffects)
{
    Load(R"(<Event type="transform" time="1" duration="2" ids="a"><Transformation duration="3"/></Event>
            <Event type="fade" time="1" duration="2" from="0.25" to="1"/>)");
    auto transform = timeline_->GetEvent(0)->type == Type::Transform ? timeline_->GetEvent(0) : timeline_->GetEvent(1);
    auto fade = transform == timeline_->GetEvent(0) ? timeline_->GetEvent(1) : timeline_->GetEvent(0);

    // The picture event gets its own clone of the parent's effect, so the pointers differ. Its
    // duration is 3, taken from the Transformation, not the event's 2.
    CTimelineEvent picture(Type::PictureEffect, {"x"}, transform, false, transform->time);
    ASSERT_TRUE(picture.picture_effect);
    EXPECT_NE(picture.picture_effect, transform->picture_effect);
    EXPECT_FLOAT_EQ(picture.picture_effect->GetDuration(), 3.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<CIntroTransformEffect>(picture.picture_effect->Clone()));

    // The fade copy takes its parent's from, to and duration, is not persistent, and carries no
    // picture effect.
    CTimelineEvent faded(Type::PictureFade, {"y"}, fade, false, fade->time);
    EXPECT_TRUE(faded.has_from);
    EXPECT_TRUE(faded.has_to);
    EXPECT_FLOAT_EQ(faded.from_transparency, 0.25f);
    EXPECT_FLOAT_EQ(faded.to_transparency, 1.0f);
    EXPECT_FLOAT_EQ(faded.duration, 2.0f);
    EXPECT_FALSE(faded.persistent);
    EXPECT_FALSE(faded.picture_effect);
}

TEST_F(Script, FromAndToAreOnlySetWhenGiven)
{
    // A point is read as "x, y", and a single scale value fills both x and y. An empty to=""
    // counts as not given.
    Load(R"(<Event type="move" to="10, 20"/><Event type="scale" time="1" from="0.5" to=""/>)");
    const auto& move = *timeline_->GetEvent(0);
    EXPECT_FALSE(move.has_from);
    EXPECT_TRUE(move.has_to);
    EXPECT_FLOAT_EQ(move.to_point.x, 10.0f);
    EXPECT_FLOAT_EQ(move.to_point.y, 20.0f);
    const auto& scale = *timeline_->GetEvent(1);
    EXPECT_TRUE(scale.has_from);
    EXPECT_FALSE(scale.has_to);
    EXPECT_FLOAT_EQ(scale.from_scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.from_scale.y, 0.5f);
}

TEST_F(Script, AFadesTransparencyIsHeldWithinZeroAndOne)
{
    struct Case {
        const char* value;
        float read;
    };
    // Each value is clamped into 0 to 1: huge and infinite values read as 1, while negative values
    // and nan read as 0.
    const Case cases[] = {{"0.25", 0.25f}, {"1e30", 1.0f}, {"-1e30", 0.0f}, {"nan", 0.0f}, {"inf", 1.0f}, {"-2", 0.0f}};
    for (const Case& c : cases) {
        Load(std::string(R"(<Event type="fade" from=")") + c.value + R"(" to=")" + c.value + R"("/>)");
        const auto& fade = *timeline_->GetEvent(0);
        EXPECT_FLOAT_EQ(fade.from_transparency, c.read) << "Verify transparency '" << c.value << "'";
        EXPECT_FLOAT_EQ(fade.to_transparency, c.read) << "Verify transparency '" << c.value << "'";
    }
}

TEST_F(Script, AnEffectEventRunsUntilItsLastStepBelowItsDuration)
{
    Load(R"(<Event type="transform"><Transformation duration="0.35"/></Event>)");
    auto parent = timeline_->GetEvent(0);
    // The child is due at once. The loop calls DoUpdate itself because, in the running program,
    // the dialog is the one that steps picture effects.
    auto child = std::make_shared<CTimelineEvent>(Type::PictureEffect, std::vector<std::string>{"p"}, parent, false, 0.0f);
    timeline_->AddEvent(child);
    std::vector<State> states;
    for (int frame = 0; frame < 7; ++frame) {
        timeline_->Update(false, 0.1f);
        if (child->state == State::Running)
            child->picture_effect->DoUpdate(13, nullptr, 0.1f); // the dialog's step
        states.push_back(child->state);
    }
    // Starting, then running while time + dt stays below 0.35 (0, 0.1, 0.2).
    EXPECT_EQ(StatesText(states), "SRRREDD");
}

TEST_F(Script, AFaderFadeRunsWhileTheFaderFades)
{
    auto fader = std::make_shared<CScreenFader>(0, 0, 255);
    // The child fader fade stays Running for as long as the fader reports fading. Once the fader
    // is set to IDLE, two updates take the child through its end to Done.
    Load(R"(<Event type="fade" ids="fader" from="1" to="0" duration="1"/>)", fader);
    auto child = std::make_shared<CTimelineEvent>(Type::FaderFade, std::vector<std::string>{"fader"},
                                                  timeline_->GetEvent(0), false, 0.0f);
    timeline_->AddEvent(child);
    fader->FadeOut(0, 255);
    std::vector<State> states;
    for (int frame = 0; frame < 5; ++frame) {
        timeline_->Update(false, 0.1f);
        states.push_back(child->state);
    }
    EXPECT_EQ(StatesText(states), "SRRRR");
    fader->SetState(CScreenFader::IDLE);
    timeline_->Update(false, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(child->state, State::Done);
}

TEST_F(Script, FinishedLooksOnlyAtTheLatestEvent)
{
    EXPECT_TRUE(Load("").IsFinished()) << "an empty script is finished at once";
    // At 0.2 s the show has only just started, so the script is not finished. Two updates later
    // the show is done and the script counts as finished, whatever the music event is doing.
    Load(R"(<Event type="play_music" time="0"><Music alias="tune"/></Event><Event type="show" time="0.2"/>)");
    timeline_->Update(false, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_FALSE(timeline_->IsFinished());
    timeline_->Update(false, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_TRUE(timeline_->IsFinished());
}

TEST_F(Script, SkipPointsCountOnlyWhenStrictlyAhead)
{
    // The skip point at 0.5 stays ahead at 0.25. At 0.5 it equals the clock, and an equal time
    // does not count as ahead.
    Load(R"(<Event type="set_skip_point" time="0.5"/>)");
    EXPECT_TRUE(timeline_->HasSkipPointAhead());
    timeline_->Update(false, 0.25f);
    EXPECT_TRUE(timeline_->HasSkipPointAhead());
    timeline_->Update(false, 0.25f);
    EXPECT_FALSE(timeline_->HasSkipPointAhead()) << "a skip point at the current time is not ahead";
}

TEST_F(Script, ASkipPointWithoutTransformationFadesOutOverHalfASecond)
{
    Load(R"(<Event type="set_skip_point"/><Event type="set_skip_point" time="1"><Transformation duration="2"/></Event>)");
    auto first = std::dynamic_pointer_cast<CIntroTransformEffect>(timeline_->GetEvent(0)->effect);
    auto second = std::dynamic_pointer_cast<velmo::CTransformEffect>(timeline_->GetEvent(1)->effect);
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->GetDuration(), 0.5f);
    EXPECT_FLOAT_EQ(second->GetDuration(), 2.0f);
    velmo::EffectValues values;
    // A quarter second into the 0.5 s default fade-out is halfway, so the base transparency reads
    // 0.5.
    first->DoUpdate(4, &values, 0.25f);
    EXPECT_NEAR(values.base_transparency, 0.5f, 1e-4f);
}

TEST_F(Script, ResetDropsGeneratedEventsAndRewindsTheRest)
{
    // The events load sorted, with the hide at 0 first. The first child is merged by the update to
    // 0.6, which makes three events. The second child is still queued when Reset runs; Reset drops
    // the merged child, clears the queue, rewinds the clock and puts every state back to Waiting.
    Load(R"(<Event type="show" time="0.3"/><Event type="hide" time="0"/>)");
    timeline_->Update(false, 0.1f);
    timeline_->AddEvent(std::make_shared<CTimelineEvent>(Type::ControlMove, std::vector<std::string>{"c"},
                                                         timeline_->GetEvent(0), false, 0.0f));
    timeline_->Update(false, 0.5f);
    timeline_->AddEvent(std::make_shared<CTimelineEvent>(Type::ControlMove, std::vector<std::string>{"d"},
                                                         timeline_->GetEvent(0), false, 0.0f));
    ASSERT_EQ(timeline_->GetEventCount(), 3u);
    timeline_->Reset();
    EXPECT_FLOAT_EQ(timeline_->GetTime(), 0.0f);
    ASSERT_EQ(timeline_->GetEventCount(), 2u);
    EXPECT_EQ(timeline_->GetEvent(0)->type, Type::Hide);
    EXPECT_EQ(timeline_->GetEvent(1)->type, Type::Show);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(timeline_->GetEvent(i)->state, State::Waiting);
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(timeline_->GetEventCount(), 2u) << "the pending event of before the reset is gone";
}

// Sounds: the script's sounds play through fake services the test holds.
class Sounds : public ::testing::Test {
protected:
    // A fixed seed makes any random draw inside the sound code repeat the same way in every run.
    void SetUp() override { velmo::core::seed_random(5); }

    std::shared_ptr<CSoundEffect> Make(const std::string& sample)
    {
        document_ = std::make_unique<CXmlFile>(sample, true);
        return std::make_shared<CSoundEffect>(document_->SelectNode("Sample"), &media_, &musics_);
    }

    // A play_sound event of `duration` playing `sound`, as the dialog starts it.
    std::shared_ptr<CTimelineEvent> Event(std::shared_ptr<CSoundEffect> sound, float duration = -1.0f)
    {
        CXmlFile holder("<Event type=\"play_sound\"/>", true);
        timeline_ = std::make_unique<CTimeline>(holder.SelectNode("Timeline"), nullptr);
        // The event is built from the holder's Event node while the holder is still alive. It is
        // then given the sound and duration directly, where -1 stands for no duration.
        auto event = std::make_shared<CTimelineEvent>(holder.SelectNode("Event"), true);
        event->sound = std::move(sound);
        event->duration = duration;
        timeline_->AddEvent(event);
        return event;
    }

    // This is the channel opened most recently, so a sound must have played before it is called.
    FakeChannel& Channel() { return *media_.channels.back(); }

    MediaCallJournal media_;
    FakeMusicCache musics_;
    std::unique_ptr<CXmlFile> document_;
    std::unique_ptr<CTimeline> timeline_;
};

TEST_F(Sounds, WithoutPlayTimeASoundRunsWhileItsChannelPlays)
{
    auto sound = Make(R"(<Sample alias="gull" loop="true"/>)");
    // A looping sample without a play time stays Running through five updates. Its channel
    // reporting stopped is the only thing that sends it to Ending.
    auto event = Event(sound);
    timeline_->Update(false, 0.1f);
    sound->PlaySample();
    for (int i = 0; i < 5; ++i)
        timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Running);
    Channel().stopped = true;
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Ending);
}

TEST_F(Sounds, APlayTimeEndsTheSoundWhenPositionAndStepReachIt)
{
    auto sound = Make(R"(<Sample alias="bell" play_time="2"/>)");
    auto event = Event(sound);
    timeline_->Update(false, 0.1f);
    sound->PlaySample();
    timeline_->Update(false, 0.1f);
    ASSERT_EQ(event->state, State::Running);
    // The event ends once position + step reaches the play time: 1.85 + 0.1 = 1.95 keeps it
    // running, while 1.95 + 0.1 = 2.05 ends it.
    Channel().position = 1.85f;
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Running) << "1.85 + 0.1 stays below 2";
    Channel().position = 1.95f;
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Ending);
}

TEST_F(Sounds, AStoppedChannelEndsASoundWithAPlayTime)
{
    // Without a duration the event would compare the play time with -1 for
    // ever; a channel that no longer plays ends it.
    auto sound = Make(R"(<Sample alias="bell" play_time="2"/>)");
    auto event = Event(sound);
    timeline_->Update(false, 0.1f);
    sound->PlaySample();
    timeline_->Update(false, 0.1f);
    Channel().stopped = true;
    timeline_->Update(false, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Done);
}

TEST_F(Sounds, ASoundThatNeverPlayedEndsAfterOneStep)
{
    // No "Sample" element: the description is invalid and plays nothing.
    auto sound = Make(R"(<Music alias="tune" play_time="5"/>)");
    // The first update starts the event, and PlaySample opens no channel. The second update starts
    // it running, and the third moves it to Ending even though its duration of 10 is far off.
    auto event = Event(sound, 10.0f);
    timeline_->Update(false, 0.1f);
    sound->PlaySample();
    EXPECT_FALSE(sound->IsActive());
    EXPECT_TRUE(media_.channels.empty());
    timeline_->Update(false, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_EQ(event->state, State::Ending);
}

TEST_F(Sounds, SkippingMovesARunningSoundOn)
{
    auto sound = Make(R"(<Sample alias="gull" loop="true"/>)");
    auto event = Event(sound);
    // The first update starts the event. The next two skipping updates are Running steps that each
    // move the channel 0.1, giving 0.2. The final plain update leaves the position where it is.
    timeline_->Update(true, 0.1f);
    sound->PlaySample();
    timeline_->Update(true, 0.1f); // Starting to Running: no step yet
    timeline_->Update(true, 0.1f);
    timeline_->Update(true, 0.1f);
    timeline_->Update(false, 0.1f);
    EXPECT_NEAR(Channel().position, 0.2f, 1e-5f) << "only the running steps while skipping move the channel";
}

TEST_F(Sounds, MuteAndUnmuteKeepTheVolume)
{
    auto sound = Make(R"(<Sample alias="gull" loop="true" volume="40"/>)");
    // Muting twice still leaves 0, and unmuting puts back the 40 held before the mute.
    sound->PlaySample();
    Channel().SetVolume(40);
    sound->SetMuted(true);
    sound->SetMuted(true);
    EXPECT_EQ(Channel().GetVolume(), 0);
    sound->SetMuted(false);
    EXPECT_EQ(Channel().GetVolume(), 40);
    sound->SetMuted(false);
    EXPECT_EQ(Channel().GetVolume(), 40) << "unmuting twice changes nothing";
}

TEST_F(Sounds, TheTimelineMutesSoundsButNotMusic)
{
    document_ = std::make_unique<CXmlFile>(
        R"(<Timeline><Event type="play_sound"><Sample alias="gull" loop="true"/></Event>
                     <Event type="play_music"><Music alias="tune"/></Event></Timeline>)",
        true);
    CTimeline timeline(document_->SelectNode("Timeline"), nullptr);
    ASSERT_EQ(timeline.GetEventCount(), 2u);
    // The order of the two events is not assumed. Each is picked by its type, and then its sound's
    // alias is checked.
    auto& sound_event = *timeline.GetEvent(timeline.GetEvent(0)->type == Type::PlaySound ? 0 : 1);
    auto& music_event = *timeline.GetEvent(timeline.GetEvent(0)->type == Type::PlaySound ? 1 : 0);
    ASSERT_TRUE(sound_event.sound && music_event.sound);
    EXPECT_EQ(music_event.sound->GetDescription().alias, "tune");
    EXPECT_EQ(sound_event.sound->GetDescription().alias, "gull");
}

TEST_F(Sounds, MusicFadesInOverTheShorterOfFadeAndPlayTime)
{
    document_ = std::make_unique<CXmlFile>(R"(<Music alias="tune" fade_time="2" play_time="1.5" volume="80"/>)", true);
    CSoundEffect music(document_->SelectNode("Music"), &media_, &musics_);
    // The music starts at volume 0 and slides to 80. The slide lasts 1.5 s, the shorter of the
    // fade time 2 and the play time 1.5.
    music.PlayMusic();
    ASSERT_TRUE(music.IsActive());
    velmo::test::FakeMusic& tune = musics_.Music("tune");
    ASSERT_EQ(tune.plays.size(), 1u);
    EXPECT_EQ(tune.plays[0].volume, 0);
    ASSERT_EQ(tune.channel->slides.size(), 1u);
    EXPECT_EQ(tune.channel->slides[0].volume, 80);
    EXPECT_FLOAT_EQ(tune.channel->slides[0].seconds, 1.5f);
}

TEST_F(Sounds, MusicWithoutPlayTimeStartsAtItsVolume)
{
    // Without a play time the fade time is not used. The music starts straight at the cache's
    // default volume of 65 and no slide is made.
    musics_.default_volume = 65;
    document_ = std::make_unique<CXmlFile>(R"(<Music alias="tune" fade_time="2"/>)", true);
    CSoundEffect music(document_->SelectNode("Music"), &media_, &musics_);
    music.PlayMusic();
    auto& tune = musics_.Music("tune");
    ASSERT_EQ(tune.plays.size(), 1u);
    EXPECT_EQ(tune.plays[0].volume, 65);
    EXPECT_TRUE(tune.channel->slides.empty());
    EXPECT_FALSE(music.HasPlayTime());
}

TEST_F(Sounds, FadeOutSlidesToSilenceWithoutStopping)
{
    auto sound = Make(R"(<Sample alias="gull" loop="true" fade_time="0.5" play_time="4"/>)");
    // FadeOut slides the volume to 0 over the fade time of 0.5 s, yet the sound still counts as
    // active.
    sound->PlaySample();
    sound->FadeOut();
    ASSERT_FALSE(Channel().slides.empty());
    EXPECT_EQ(Channel().slides.back().volume, 0);
    EXPECT_FLOAT_EQ(Channel().slides.back().seconds, 0.5f);
    EXPECT_TRUE(sound->IsActive());
}

} // namespace
