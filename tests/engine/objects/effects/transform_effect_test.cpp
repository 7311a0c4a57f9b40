// The transform effect loaded from XML: path, walk, transparency, scale and
// rotation over normalised time, absolute and relative; the end pose of an
// effect that ends; events of the three kinds, each fired once at its time;
// backward, ping-pong and looping passes; pause, rewind, finish and a zero
// duration.
#include "../object_fakes.h"
#include "media_fakes.h"

#include "core/handles.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/observers.h"
#include "utils/parsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Stands in for the engine's global observers. Every Notify overload funnels into the
// three-argument one, which appends "global <event> <a> <b>" to the shared log. A missing argument
// is an empty param, so an event with one param logs a trailing space, as in "global 9 g ". Adding
// and removing observers do nothing.
class FakeObservers : public IObservers {
public:
    explicit FakeObservers(std::vector<std::string>& log) : log_(log) {}
    void AddObserver(IObserver*, int) override {}
    void RemoveObserver(IObserver*, int) override {}
    void Notify(int event) override { Notify(event, core::param(), core::param()); }
    void Notify(int event, const core::param& a) override { Notify(event, a, core::param()); }
    void Notify(int event, const core::param& a, const core::param& b) override
    {
        log_.push_back("global " + std::to_string(event) + " " + a.as_string() + " " + b.as_string());
    }

private:
    std::vector<std::string>& log_;
};

// Records per-effect events into the same log as the global fake, prefixed "effect ", so one
// vector shows the order across all three event kinds.
class RecordingObserver : public IEffectObserver {
public:
    explicit RecordingObserver(std::vector<std::string>& log) : log_(log) {}
    void OnEffectEvent(int event, const core::param& a, const core::param& b) override
    {
        log_.push_back("effect " + std::to_string(event) + " " + a.as_string() + " " + b.as_string());
    }

private:
    std::vector<std::string>& log_;
};

// Each test gets a fresh target object, base size 100 x 50, whose effect observer is the recorder.
// The engine-wide observer and media pointers are aimed at this fixture's fakes for the test's
// lifetime.
class TransformEffectTest : public ::testing::Test {
protected:
    TransformEffectTest()
    {
        // These globals point at members of this fixture, so the destructor must clear them before
        // the members die.
        engine_observers = core::static_interface<IObservers>(&observers_);
        engine_media = core::static_interface<IMedia>(&media_);
        // With base size 100 x 50, scale 0 gives width 100 and scale 1 (factor 2) gives width 200,
        // as the channel cases expect.
        object_.SetBaseSize(100.0f, 50.0f, true);
        object_.SetEffectObserver(&observer_);
    }
    ~TransformEffectTest() override
    {
        engine_observers = {};
        engine_media = {};
    }

    // An effect read from `xml`, attached to the object and started.
    std::shared_ptr<CTransformEffect> Start(const std::string& xml, bool play = true)
    {
        core::dynamic_interface<CXmlFile> document(new CXmlFile(xml, true));
        auto effect = std::make_shared<CTransformEffect>(document->SelectNode("Effect"));
        // The first effect on a clean object takes slot 0. A refused attach would return -1.
        EXPECT_EQ(object_.AttachEffect(effect), 0);
        // Passing false lets a test inspect the parsed effect first, or rely on AUTOSTART to start
        // it on attach.
        if (play)
            effect->Play();
        return effect;
    }

    // Declared before the three recorders because members initialise in declaration order, and
    // each recorder binds a reference to this log.
    std::vector<std::string> heard_;
    FakeObservers observers_{heard_};
    // Sound requests land in the same log as "sound <param>", e.g. "sound click" for the
    // play_sound event.
    RecordingMedia<> media_{heard_, "sound "};
    RecordingObserver observer_{heard_};
    CountingObject object_;
};

TEST_F(TransformEffectTest, AbsoluteFadeInEndsOpaqueAndStops)
{
    auto effect = Start("<Effect duration='2'><Transparency linear='1'><Point t='0' alpha='1'/>"
                        "<Point t='1' alpha='0'/></Transparency></Effect>");
    // Play applies the pose at u = 0 straight away, before any update.
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 1.0f) << "the first pose shows at once";
    // One second of a two-second effect is u = 0.5, so alpha lies halfway from 1 to 0.
    object_.Update(1.0f);
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 0.5f);
    object_.Update(1.0f);
    // At u = 1 the effect stops on its end pose rather than wrapping back to the first keyframe.
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 0.0f) << "the end pose, not the start";
    EXPECT_FALSE(effect->IsPlaying());
    object_.Update(1.0f);
    // An absolute channel leaves its last value on the object after the effect stops, unlike a
    // relative one.
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 0.0f) << "an absolute channel keeps its last value";
}

TEST_F(TransformEffectTest, ChannelsOverNormalisedTime)
{
    struct Case {
        const char* name;
        const char* body;
        float x, transparency, width, rotation; // at u = 0.25; the base is x 10, 0.1, scale 0, 30 degrees
    };
    // Worked values at u = 0.25. The absolute path gives 100 x 0.25 = 25, and the relative path
    // gives base 10 + 25 = 35. For the walk, t 0.25 lies halfway between path positions 0 and 1,
    // so x is 50. Relative transparency gives 0.1 + 0.8 x 0.25 = 0.3. Absolute scale gives w 1,
    // factor 2, so width 200. Relative rotation gives 30 + 360 x 0.25 = 120.
    const Case cases[] = {
        {"absolute path", "<Path linear='1'><Point x='0' y='0'/><Point x='100' y='0'/></Path>", 25, 0.1f, 100, 30},
        {"relative path", "<Path relative='1' linear='1'><Point x='0' y='0'/><Point x='100' y='0'/></Path>", 35, 0.1f,
         100, 30},
        {"walk", "<Path linear='1'><Point x='0' y='0'/><Point x='100' y='0'/></Path><Walk linear='1'>"
                 "<Point t='0' path='0'/><Point t='0.5' path='1'/><Point t='1' path='1'/></Walk>",
         50, 0.1f, 100, 30},
        {"relative transparency", "<Transparency relative='1' linear='1'><Point t='0' alpha='0'/>"
                                  "<Point t='1' alpha='0.8'/></Transparency>",
         10, 0.3f, 100, 30},
        {"absolute scale", "<Scale linear='1'><Point t='0' w='0' h='0'/><Point t='1' w='4' h='-4'/></Scale>", 10, 0.1f,
         200, 30},
        {"relative rotation", "<Rotation relative='1' linear='1'><Point t='0' angle='0'/>"
                              "<Point t='1' angle='360'/></Rotation>",
         10, 0.1f, 100, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's effect is removed first, so each case starts from plain base values.
        object_.DetachAllEffects(true);
        object_.Move(10.0f, 0.0f);
        object_.SetTransparency(0.1f);
        // Scale 0 is factor 1, so the width stays at the base 100 unless the case's scale channel
        // changes it.
        object_.SetScale(0.0f, 0.0f);
        object_.SetRotation(30.0f);
        Start(std::string("<Effect duration='4'>") + c.body + "</Effect>");
        // One second of a four-second effect, so every channel is read at u = 0.25.
        object_.Update(1.0f);
        EXPECT_NEAR(object_.GetPosition().x, c.x, 1e-3f);
        EXPECT_NEAR(object_.GetTransparency(), c.transparency, 1e-4f);
        EXPECT_NEAR(object_.GetSize().width, c.width, 1e-3f);
        EXPECT_NEAR(object_.GetRotation(), c.rotation, 1e-3f);
    }
}

TEST_F(TransformEffectTest, RelativeContributionsVanishWhenTheEffectEnds)
{
    object_.Move(40.0f, 5.0f);
    auto effect = Start("<Effect duration='1'><Path relative='1' linear='1'><Point x='0' y='0'/>"
                        "<Point x='100' y='0'/></Path></Effect>");
    // At u = 0.5 the relative path adds 50 to base x 40, giving 90.
    object_.Update(0.5f);
    EXPECT_NEAR(object_.GetPosition().x, 90.0f, 1e-3f);
    // Moving sets the base only. The effect's +50 still rides on top, giving 0 + 50.
    object_.Move(0.0f, 5.0f);
    EXPECT_NEAR(object_.GetPosition().x, 50.0f, 1e-3f) << "placed anywhere, it moves from there";
    object_.Update(0.5f);
    // The last frame shows u = 1, adding the full 100 to base 0.
    EXPECT_NEAR(object_.GetPosition().x, 100.0f, 1e-3f) << "the end pose on the last frame";
    EXPECT_FALSE(effect->IsPlaying());
    object_.Update(0.1f);
    // Once stopped, the relative contribution is gone and only the base 0 remains.
    EXPECT_NEAR(object_.GetPosition().x, 0.0f, 1e-3f);
}

// In time order, as effects expect them; "other" is no command.
const char* const events_xml = "<Events><Point t='0' event='5' param='a' param2='b'/>"
                               "<Point t='0.5' global_event='9' param='g'/>"
                               "<Point t='0.75' command='other'/>"
                               "<Point t='1' command='play_sound' param='click'/></Events>";

TEST_F(TransformEffectTest, EventsFireOnceEachAtTheirTimes)
{
    // Not played yet, so the parsed events can be checked before the t = 0 one fires.
    Start(std::string("<Effect duration='1'>") + events_xml + "</Effect>", false);
    auto effect = std::static_pointer_cast<CTransformEffect>(object_.GetEffect(0));
    ASSERT_EQ(effect->GetEvents().size(), 4u);
    // An unknown command still yields an event, of kind event_none, which the later checks show
    // logs nothing.
    EXPECT_EQ(effect->GetEvents()[2].kind, CTransformEffect::event_none);
    EXPECT_EQ(effect->GetEvents()[3].kind, CTransformEffect::event_play_sound);
    effect->Play();
    EXPECT_EQ(heard_, (std::vector<std::string>{"effect 5 a b"})) << "t 0 fires with the start";
    // Cumulative times are 0.4, then 0.6 (crosses 0.5), then 0.99 (crosses the none-kind 0.75, so
    // nothing logs), then 1.09 (the end, firing t = 1).
    object_.Update(0.4f);
    EXPECT_EQ(heard_.size(), 1u);
    object_.Update(0.2f);
    EXPECT_EQ(heard_.back(), "global 9 g ");
    object_.Update(0.39f);
    EXPECT_EQ(heard_.size(), 2u);
    object_.Update(0.1f);
    EXPECT_EQ(heard_, (std::vector<std::string>{"effect 5 a b", "global 9 g ", "sound click"}))
        << "an event at the end fires on the last frame";
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(TransformEffectTest, LoopingPassesDoNotRefireEvents)
{
    auto effect = Start(std::string("<Effect duration='1' ani_mode='LOOP'>") + events_xml + "</Effect>");
    // 8 x 0.3 = 2.4 s covers more than two passes of a one-second loop, yet only the first pass's
    // three events are logged.
    for (int i = 0; i < 8; ++i)
        object_.Update(0.3f);
    EXPECT_EQ(heard_.size(), 3u);
    EXPECT_TRUE(effect->IsPlaying()) << "a loop never stops by itself";
    // Rewind fires the t = 0 event again, which is why the count grows to four.
    effect->Rewind();
    EXPECT_EQ(heard_.size(), 4u) << "a rewind re-arms them";
    effect->RequestStop();
    // 4 x 0.3 = 1.2 s is enough to reach the end of the pass that began at the rewind.
    for (int i = 0; i < 4; ++i)
        object_.Update(0.3f);
    EXPECT_FALSE(effect->IsPlaying()) << "a stop request ends the current pass";
}

TEST_F(TransformEffectTest, BackwardRunsDownAndFiresInReverse)
{
    auto effect = Start(std::string("<Effect duration='1' ani_mode='BACKWARD'><Path linear='1'><Point x='0' y='0'/>"
                                    "<Point x='100' y='0'/></Path>") +
                        events_xml + "</Effect>");
    // A backward effect starts at u = 1. It shows x 100 and fires the t = 1 event at once.
    EXPECT_NEAR(object_.GetPosition().x, 100.0f, 1e-3f);
    EXPECT_EQ(heard_, (std::vector<std::string>{"sound click"}));
    // Half a second down gives u = 0.5: x 50, and the 0.5 event fires.
    object_.Update(0.5f);
    EXPECT_NEAR(object_.GetPosition().x, 50.0f, 1e-3f);
    EXPECT_EQ(heard_.back(), "global 9 g ");
    // At u = 0 it fires the t = 0 event and stops. Each event has fired exactly once, in reverse
    // time order.
    object_.Update(0.5f);
    EXPECT_NEAR(object_.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_EQ(heard_.back(), "effect 5 a b");
    EXPECT_EQ(heard_.size(), 3u);
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(TransformEffectTest, PingPongSwingsAndStopsWhereItBegan)
{
    struct Case {
        const char* mode;
        std::vector<float> xs; // after each quarter second
        bool playing_at_end;
    };
    // Each step is 0.25 s, half of a 0.5 s pass. Plain PINGPONG climbs to 100, returns to 0 and
    // stops there. The BACKWARD variant mirrors it from 100. Adding LOOP keeps swinging. Plain
    // LOOP shows 0 at the moment a pass ends, not 100, because it has already wrapped. Modes may
    // be separated by a space or by |.
    const Case cases[] = {
        {"PINGPONG", {50, 100, 50, 0, 0}, false},
        {"BACKWARD PINGPONG", {50, 0, 50, 100, 100}, false},
        {"PINGPONG|LOOP", {50, 100, 50, 0, 50}, true},
        {"LOOP", {50, 0, 50, 0, 50}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Clears the previous case's effect so only this case's one drives x.
        object_.DetachAllEffects(true);
        // Base x 0, so the path's absolute x is read directly.
        object_.Move(0.0f, 0.0f);
        auto effect = Start(std::string("<Effect duration='0.5' ani_mode='") + c.mode +
                            "'><Path linear='1'><Point x='0' y='0'/><Point x='100' y='0'/></Path></Effect>");
        std::vector<float> xs;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            object_.Update(0.25f);
            xs.push_back(object_.GetPosition().x);
        }
        ASSERT_EQ(xs.size(), c.xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-3f) << i;
        EXPECT_EQ(effect->IsPlaying(), c.playing_at_end);
    }
}

TEST_F(TransformEffectTest, PingPongFiresEventsOnTheFirstPassOnly)
{
    Start(std::string("<Effect duration='1' ani_mode='PINGPONG'>") + events_xml + "</Effect>");
    // 5 x 0.5 s runs the forward pass and the whole return pass. Only the forward pass fires
    // events.
    for (int i = 0; i < 5; ++i)
        object_.Update(0.5f);
    EXPECT_EQ(heard_, (std::vector<std::string>{"effect 5 a b", "global 9 g ", "sound click"}));
}

TEST_F(TransformEffectTest, PauseRewindFinish)
{
    auto effect = Start("<Effect duration='1' ani_mode='LOOP'><Path linear='1'><Point x='0' y='0'/>"
                        "<Point x='100' y='0'/></Path></Effect>");
    object_.Update(0.25f);
    effect->SetPaused(true);
    // While paused the update advances nothing, so x stays at the 25 reached before the pause.
    object_.Update(0.25f);
    EXPECT_NEAR(object_.GetPosition().x, 25.0f, 1e-3f) << "paused: no progress";
    effect->SetPaused(false);
    // Rewind shows the start pose at once, without an update.
    effect->Rewind();
    EXPECT_NEAR(object_.GetPosition().x, 0.0f, 1e-3f);
    // Finish jumps to the end pose, x 100, and leaves the loop running.
    effect->Finish();
    EXPECT_NEAR(object_.GetPosition().x, 100.0f, 1e-3f);
    EXPECT_TRUE(effect->IsPlaying()) << "finish keeps it playing from its end";
    // The first update after Finish lands on 0, not 25. The next lands on 25.
    object_.Update(0.25f);
    EXPECT_NEAR(object_.GetPosition().x, 0.0f, 1e-3f) << "a loop wraps past the end";
    object_.Update(0.25f);
    EXPECT_NEAR(object_.GetPosition().x, 25.0f, 1e-3f);
}

TEST_F(TransformEffectTest, FinishTurnsAPingPongBack)
{
    // Finished, a ping-pong sits at its end and goes back from there.
    struct Case {
        const char* mode;
        float finished_at;
        std::vector<float> xs; // after each quarter second
        bool playing_at_end;
    };
    // Each case first plays a quarter second, then finishes. A forward ping-pong finishes at 100,
    // and a backward one at 0, its end. From there each heads back in quarter steps. Without LOOP
    // it stops at its start. Plain LOOP shows the same wrap as in PauseRewindFinish.
    const Case cases[] = {
        {"PINGPONG", 100, {75, 50, 25, 0, 0}, false},
        {"PINGPONG|LOOP", 100, {75, 50, 25, 0, 25}, true},
        {"BACKWARD PINGPONG|LOOP", 0, {25, 50, 75, 100, 75}, true},
        {"LOOP", 100, {0, 25, 50, 75, 0}, true}, // wraps at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        object_.DetachAllEffects(true);
        object_.Move(0.0f, 0.0f);
        auto effect = Start(std::string("<Effect duration='1' ani_mode='") + c.mode +
                            "'><Path linear='1'><Point x='0' y='0'/><Point x='100' y='0'/></Path></Effect>");
        // A quarter of the way in, so Finish visibly jumps rather than already sitting at the end.
        object_.Update(0.25f);
        effect->Finish();
        EXPECT_NEAR(object_.GetPosition().x, c.finished_at, 1e-3f);
        std::vector<float> xs;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            object_.Update(0.25f);
            xs.push_back(object_.GetPosition().x);
        }
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-3f) << i;
        EXPECT_EQ(effect->IsPlaying(), c.playing_at_end);
    }
}

TEST_F(TransformEffectTest, ZeroDurationJumpsToTheEndPose)
{
    auto effect = Start("<Effect duration='0'><Transparency linear='1'><Point t='0' alpha='1'/>"
                        "<Point t='1' alpha='0'/></Transparency>" +
                        std::string(events_xml) + "</Effect>");
    // With zero duration, Play shows the end pose, alpha 0, at once.
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 0.0f);
    object_.Update(0.1f);
    EXPECT_FLOAT_EQ(object_.GetTransparency(), 0.0f);
    EXPECT_FALSE(effect->IsPlaying());
    // The three logged events are t 0, 0.5 and 1. The none-kind command at 0.75 adds nothing.
    EXPECT_EQ(heard_.size(), 3u);
}

TEST_F(TransformEffectTest, AutostartSettersAndClones)
{
    // A single Rotation keyframe with no linear attribute.
    auto effect = Start("<Effect duration='1' ani_mode='AUTOSTART'><Rotation><Point t='0' angle='10'/>"
                        "</Rotation></Effect>",
                        false);
    // AUTOSTART starts the effect on attach, with no Play call.
    EXPECT_TRUE(effect->IsPlaying()) << "attaching starts it";
    EXPECT_FLOAT_EQ(object_.GetRotation(), 10.0f) << "one keyframe: a constant";
    effect->SetRotation(CTransformEffect::mode_absolute, 45.0f);
    EXPECT_FLOAT_EQ(object_.GetRotation(), 45.0f) << "a setter shows at once";
    effect->SetRotationMode(CTransformEffect::mode_relative);
    // The absolute pass left 45 in the object's base, so relative mode adds 45 on top.
    EXPECT_FLOAT_EQ(object_.GetRotation(), 90.0f) << "the absolute pass left 45 in the base";
    effect->SetScale(CTransformEffect::mode_absolute, 1.0f);
    // Absolute scale 1 is factor 2 on the base width 100.
    EXPECT_FLOAT_EQ(object_.GetSize().width, 200.0f);

    // A clone has no target and is not playing, but keeps the channel and animation modes.
    auto clone = std::static_pointer_cast<CTransformEffect>(effect->Clone());
    EXPECT_EQ(clone->GetTarget(), nullptr);
    EXPECT_FALSE(clone->IsPlaying());
    EXPECT_EQ(clone->GetRotationMode(), CTransformEffect::mode_relative);
    EXPECT_EQ(clone->GetAniMode(), static_cast<int>(ani_autostart));
}

TEST_F(TransformEffectTest, MissingElementsLeaveChannelsOff)
{
    // The root has no duration attribute. Its animation mode list holds an unknown token before
    // LOOP. The Path element has no points.
    core::dynamic_interface<CXmlFile> document(new CXmlFile("<Effect ani_mode='FOO, LOOP'><Path relative='1'/></Effect>", true));
    CTransformEffect effect(document->SelectNode("Effect"));
    // The duration defaults to 1.
    EXPECT_FLOAT_EQ(effect.GetDuration(), 1.0f);
    // The unknown token is dropped and LOOP remains.
    EXPECT_EQ(effect.GetAniMode(), static_cast<int>(ani_loop));
    // An empty Path element still sets its channel's mode.
    EXPECT_EQ(effect.GetPathMode(), CTransformEffect::mode_relative);
    // A channel with no element in the XML is off.
    EXPECT_EQ(effect.GetTransparencyMode(), CTransformEffect::mode_off);
    EXPECT_EQ(effect.GetScaleMode(), CTransformEffect::mode_off);
    EXPECT_EQ(effect.GetRotationMode(), CTransformEffect::mode_off);
    EXPECT_TRUE(effect.GetEvents().empty());
}

} // namespace
} // namespace velmo::test
