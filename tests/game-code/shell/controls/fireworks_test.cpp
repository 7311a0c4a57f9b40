// The fireworks widget on a seeded random source and the loop clock: what
// it reads, where rockets start and aim, how many fly and when it tops up,
// the start delays, the burst run ahead, the sounds of flight and burst,
// and the operations that stop, restart and tidy it.
#include "controls/fireworks.h"

#include "capture_log.h"
#include "core/handles.h"
#include "core/random.h"
#include "core/timers.h"
#include "media_fakes.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "recording_graphics.h"
#include "timed_particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;

// One kind of rocket: a half-second flight with its sound, then a burst
// with its own.
const char* const kinds =
    "<Firework alias='gold' emitter='rocket' expl_alias='burst' flight_sound='whoosh' explosion_sound='bang'"
    " flight_time='0.5'/>";

// Each test starts with recording graphics and media fakes installed, the loop clock at zero and
// the random source seeded to the same value, so launch positions and delays repeat from run to
// run.
class Fireworks : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::engine_media = velmo::core::static_interface<velmo::IMedia>(&media_);
        velmo::core::loop_time::reset();
        velmo::core::seed_random(20261213u);
        // Rocket emitters live 10 s, far past any flight here, so only the widget ends a flight.
        // Bursts live 0.5 s, so five 0.1 s steps after a burst starts are enough for it to end.
        particles_.lives["rocket"] = 10.0f;
        particles_.lives["burst"] = 0.5f;
    }
    void TearDown() override
    {
        // The widget goes first, while the clock and the services it was built against are still
        // in place.
        widget_.reset();
        velmo::core::loop_time::reset();
        velmo::engine_media = {};
        velmo::kernel_graphics = {};
    }

    // Every call replaces the document and the widget. The document is kept in `document_` because
    // the widget is built from one of its nodes, and the order 7 is what the first test reads back
    // from GetOrder.
    CFireworksWidget& Build(const std::string& attributes, const std::string& children = kinds)
    {
        document_ = std::make_unique<velmo::CXmlFile>("<Fireworks " + attributes + ">" + children + "</Fireworks>",
                                                      true);
        widget_ = std::make_shared<CFireworksWidget>(document_->SelectNode("/Fireworks"), 7);
        return *widget_;
    }

    // Steps of `dt` on the loop clock.
    void Run(int steps, float dt = 0.1f)
    {
        for (int i = 0; i < steps; ++i) {
            // The clock moves in whole milliseconds, rounded, before the widget updates: 0.1 gives
            // 100 ms, 0.05 gives 50 and 0.25 gives 250.
            velmo::core::loop_time::advance(static_cast<std::uint64_t>(dt * 1000.0f + 0.5f));
            widget_->Update(dt);
        }
    }

    // The result keeps the order in which the emitters were made, so the tests pair the i-th
    // rocket with the i-th burst.
    std::vector<std::shared_ptr<velmo::test::TimedRecord>> Made(const std::string& name) const
    {
        std::vector<std::shared_ptr<velmo::test::TimedRecord>> found;
        for (const auto& record : particles_.made)
            if (record->name == name)
                found.push_back(record);
        return found;
    }

    velmo::test::CaptureLog log_;
    velmo::test::CRecordingGraphics graphics_;
    velmo::test::MediaCallJournal media_;
    // Records every emitter made while it exists, with a life taken from `lives` by emitter name.
    velmo::test::TimedParticles particles_;
    std::unique_ptr<velmo::CXmlFile> document_;
    std::shared_ptr<CFireworksWidget> widget_;
};

TEST_F(Fireworks, ReadsItsSettingsAndKeepsTheChosenKinds)
{
    const std::string two = std::string(kinds) + "<Firework alias='plain' emitter='rocket' flight_time='2'"
                                                 " expl_forward_time='0.25'/>";
    // dest_rect reads as left, top, width and height: 100, 50, 200, 100 gives right 300 and bottom
    // 150.
    CFireworksWidget& widget = Build("dest_rect='100, 50, 200, 100' fireworks_count='6' max_delay='2'", two);
    EXPECT_EQ(widget.GetOrder(), 7);
    // Before Start the widget is closed and refill is off.
    EXPECT_EQ(widget.GetOpenState(), AWidget::CLOSED);
    EXPECT_TRUE(widget.IsRefillOff());
    EXPECT_EQ(widget.GetFireworksCount(), 6u);
    EXPECT_EQ(widget.GetDestRect().left, 100);
    EXPECT_EQ(widget.GetDestRect().right, 300);
    EXPECT_EQ(widget.GetDestRect().bottom, 150);
    ASSERT_EQ(widget.GetDescs().size(), 2u);
    const FireworkDesc& gold = widget.GetDescs()[0];
    EXPECT_EQ(gold.emitter, "rocket");
    EXPECT_EQ(gold.expl_alias, "burst");
    EXPECT_EQ(gold.flight_sound, "whoosh");
    EXPECT_EQ(gold.explosion_sound, "bang");
    EXPECT_FLOAT_EQ(gold.flight_time, 0.5f);
    EXPECT_FLOAT_EQ(widget.GetDescs()[1].expl_forward_time, 0.25f);

    struct Case {
        const char* firework;
        std::vector<std::string> kept;
    };
    // An empty `firework` keeps every kind, an alias keeps only the kinds with that alias, and an
    // alias no kind has keeps none.
    for (const Case& c : {Case{"", {"gold", "plain"}}, Case{"plain", {"plain"}}, Case{"none", {}}}) {
        std::vector<std::string> kept;
        for (const FireworkDesc& desc : Build(std::string("firework='") + c.firework + "'", two).GetDescs())
            kept.push_back(desc.alias);
        EXPECT_EQ(kept, c.kept) << "firework '" << c.firework << "'";
    }

    // Descriptions handed in serve only an element without its own.
    std::vector<FireworkDesc> given(1);
    given[0].alias = "given";
    document_ = std::make_unique<velmo::CXmlFile>("<Fireworks/>", true);
    // The element has no Firework children, so the descriptions passed in are used.
    EXPECT_EQ(CFireworksWidget(document_->SelectNode("/Fireworks"), given).GetDescs()[0].alias, "given");
    document_ = std::make_unique<velmo::CXmlFile>(std::string("<Fireworks>") + kinds + "</Fireworks>", true);
    // The element has a child of its own, so `given` is ignored.
    EXPECT_EQ(CFireworksWidget(document_->SelectNode("/Fireworks"), given).GetDescs()[0].alias, "gold");
}

TEST_F(Fireworks, RocketsStartBelowTheWorldAndAimIntoTheRectangle)
{
    CFireworksWidget& widget = Build("dest_rect='100, 50, 200, 100' start_offset='10, 10'");
    // Each launch makes one rocket emitter and one burst emitter.
    widget.Launch(2000);
    const auto rockets = Made("rocket"), bursts = Made("burst");
    ASSERT_EQ(rockets.size(), 2000u);
    ASSERT_EQ(bursts.size(), 2000u);
    float start_min = 1e9f, start_max = -1e9f, x_min = 1e9f, x_max = -1e9f, y_min = 1e9f, y_max = -1e9f;
    for (std::size_t i = 0; i < rockets.size(); ++i) {
        // Every start shares one height. Only x is random.
        EXPECT_EQ(rockets[i]->position.y, 778.0f) << "the world's bottom plus the offset";
        start_min = std::min(start_min, rockets[i]->position.x);
        start_max = std::max(start_max, rockets[i]->position.x);
        x_min = std::min(x_min, bursts[i]->position.x);
        x_max = std::max(x_max, bursts[i]->position.x);
        y_min = std::min(y_min, bursts[i]->position.y);
        y_max = std::max(y_max, bursts[i]->position.y);
    }
    // The limits of -10 and 1034 allow the 10 offset past each end of the span the starts are
    // spread over.
    EXPECT_GE(start_min, -10.0f);
    EXPECT_LE(start_max, 1034.0f);
    EXPECT_LT(start_min, 100.0f) << "spread over the width";
    EXPECT_GT(start_max, 930.0f);
    // Exact equality with the corners shows that both ends of the rectangle can be drawn.
    EXPECT_EQ(x_min, 100.0f) << "both ends reached in 2000 draws";
    EXPECT_EQ(x_max, 300.0f);
    EXPECT_EQ(y_min, 50.0f);
    EXPECT_EQ(y_max, 150.0f);

    // Unlike the attribute's width and height, the last two arguments here act as the right and
    // bottom edges, since every burst stays within 10..12 and 20..22.
    widget.SetDestRect(10, 20, 12, 22);
    // Cleared so that Made sees only the 20 new launches.
    particles_.made.clear();
    widget.Launch(20);
    for (const auto& burst : Made("burst")) {
        EXPECT_TRUE(burst->position.x >= 10.0f && burst->position.x <= 12.0f) << burst->position.x;
        EXPECT_TRUE(burst->position.y >= 20.0f && burst->position.y <= 22.0f) << burst->position.y;
    }
}

TEST_F(Fireworks, ARocketFliesSoundsAndHandsOverToItsBurst)
{
    // With a zero width and height, every burst target is exactly (500, 100).
    CFireworksWidget& widget = Build("dest_rect='500, 100, 0, 0' fireworks_count='1'");
    // Start(true) launches the count once, here a single rocket. Start(false) launches twice the
    // count.
    widget.Start(true);
    ASSERT_EQ(widget.GetInFlight().size(), 1u);
    const auto flight = widget.GetInFlight()[0].GetFlight();
    const auto rocket = Made("rocket")[0];
    const auto burst = Made("burst")[0];
    const float start_x = rocket->position.x;
    // Launching plays nothing. The flight sound begins with the first update.
    EXPECT_TRUE(media_.sounds.empty());

    Run(1, 0.25f);
    ASSERT_EQ(media_.sounds.size(), 1u);
    EXPECT_EQ(media_.sounds[0].alias, "whoosh");
    EXPECT_TRUE(media_.sounds[0].kept) << "its channel kept";
    EXPECT_EQ(media_.sounds[0].volume, -200);
    EXPECT_EQ(media_.sounds[0].pan, -201);
    // Position moves linearly from start to target by elapsed over flight time: 0.25 / 0.5 puts
    // the rocket half way.
    EXPECT_FLOAT_EQ(rocket->position.x, start_x + (500.0f - start_x) * 0.5f) << "half way";
    EXPECT_FLOAT_EQ(rocket->position.y, 778.0f + (100.0f - 778.0f) * 0.5f);
    EXPECT_EQ(burst->updates, 0) << "the burst waits";

    // Reaching 0.5 s puts the rocket on its target, plays the burst sound and slides the flight
    // channel to volume 0 over 0.5 s.
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(rocket->position.x, 500.0f);
    EXPECT_FLOAT_EQ(rocket->position.y, 100.0f);
    ASSERT_EQ(media_.sounds.size(), 2u);
    EXPECT_EQ(media_.sounds[1].alias, "bang");
    ASSERT_EQ(media_.channels[0]->slides.size(), 1u);
    EXPECT_EQ(media_.channels[0]->slides[0].volume, 0) << "the flight sound fades";
    EXPECT_FLOAT_EQ(media_.channels[0]->slides[0].seconds, 0.5f);
    EXPECT_EQ(flight->GetEffectCount(), 1u) << "stopped, still attached: the cue for the burst";
    EXPECT_FALSE(widget.GetInFlight()[0].GetFlight()) << "the burst took over in the same step";
    EXPECT_EQ(burst->updates, 1);
    // After the handover only the burst draws. The stopped flight emitter is not drawn.
    widget.Render();
    EXPECT_EQ(burst->draws, 1);
    EXPECT_EQ(rocket->draws, 0);
    // Five 0.1 s steps use up the burst's 0.5 s life, so the rocket leaves the list.
    Run(5, 0.1f);
    EXPECT_TRUE(widget.GetInFlight().empty());
    EXPECT_EQ(widget.GetOpenState(), AWidget::CLOSED) << "one rocket: no top-up, it closes itself";
}

TEST_F(Fireworks, ARocketWithoutBurstLeavesItsEffectAndLivesOn)
{
    CFireworksWidget& widget =
        Build("fireworks_count='1'", "<Firework alias='plain' emitter='rocket' flight_time='0.2'"
                                     " explosion_sound='pop'/>");
    widget.Start(true);
    const auto flight = widget.GetInFlight()[0].GetFlight();
    // Three 0.1 s steps pass the 0.2 s flight time.
    Run(3);
    EXPECT_EQ(flight->GetEffectCount(), 0u) << "detached at the target";
    ASSERT_EQ(media_.sounds.size(), 1u) << "no flight sound given: only the burst's";
    EXPECT_EQ(media_.sounds[0].alias, "pop");
    EXPECT_EQ(widget.GetInFlight().size(), 1u) << "it stays while its emitter lives";
    EXPECT_EQ(widget.GetInFlight()[0].GetFlight(), flight);
}

TEST_F(Fireworks, StartLaunchesTwiceTheCountAndTopsUpBelowAThird)
{
    CFireworksWidget& widget = Build("fireworks_count='6' max_delay='2'");
    // Start(false) launches twice the count of 6, opens the widget and turns refill on.
    widget.Start(false);
    EXPECT_EQ(widget.GetOpenState(), AWidget::OPENED);
    EXPECT_FALSE(widget.IsRefillOff());
    EXPECT_EQ(widget.GetInFlight().size(), 12u);
    widget.Start(false);
    EXPECT_EQ(widget.GetInFlight().size(), 12u) << "nothing more while rockets fly";

    std::size_t lowest = 12, refills = 0, before = 12;
    // Over 6 s in 0.05 s steps, each rise in the count must land exactly on 6, and the count must
    // never drop below 2, a third of 6.
    for (int step = 0; step < 120; ++step) {
        Run(1, 0.05f);
        const std::size_t now = widget.GetInFlight().size();
        lowest = std::min(lowest, now);
        if (now > before) {
            ++refills;
            EXPECT_EQ(now, 6u) << "topped up to the count";
        }
        before = now;
    }
    EXPECT_GE(refills, 1u);
    EXPECT_GE(lowest, 2u) << "never below a third once topped up";
    EXPECT_EQ(widget.GetOpenState(), AWidget::OPENED) << "it never runs dry";

    // With refill off, 80 steps of 0.05 s (4 s) let every remaining rocket finish, and the empty
    // widget closes.
    widget.StopRefill();
    Run(80, 0.05f);
    EXPECT_TRUE(widget.GetInFlight().empty()) << "no top-up after StopRefill";
    EXPECT_EQ(widget.GetOpenState(), AWidget::CLOSED);
}

TEST_F(Fireworks, TwoSingleRocketsFlyBurstAndTheWidgetCloses)
{
    CFireworksWidget& widget = Build("fireworks_count='2'");
    widget.Start(true);
    EXPECT_EQ(widget.GetInFlight().size(), 2u);
    Run(20);
    // The integer third of 2 is 0, so no top-up follows and exactly two rockets ever burst.
    EXPECT_EQ(Made("burst").size(), 2u) << "a third of 2 is 0: no top-up";
    EXPECT_EQ(std::count_if(media_.sounds.begin(), media_.sounds.end(),
                            [](const auto& s) { return s.alias == "bang"; }),
              2);
    EXPECT_EQ(widget.GetOpenState(), AWidget::CLOSED);
}

TEST_F(Fireworks, EachRocketWaitsItsDelay)
{
    CFireworksWidget& widget = Build("fireworks_count='20' max_delay='2' start_delay='1'");
    // Launch alone sets up the rockets with their delays. Open, further down, makes the updates
    // reach them.
    widget.Launch(20);
    std::vector<std::uint64_t> delays;
    for (const FireworkInFlight& rocket : widget.GetInFlight()) {
        // Delays are in milliseconds, from start_delay (1 s) to start_delay plus max_delay (3 s).
        EXPECT_GE(rocket.GetDelay(), 1000u);
        EXPECT_LE(rocket.GetDelay(), 3000u);
        delays.push_back(rocket.GetDelay());
    }
    EXPECT_GT(*std::max_element(delays.begin(), delays.end()) - *std::min_element(delays.begin(), delays.end()),
              1000u)
        << "spread over the random part";
    widget.Open();
    // After each 100 ms step, a rocket must have been updated and drawn exactly when the clock has
    // reached its delay. `delays[i]` matches `rockets[i]` because both lists keep launch order.
    for (int ms = 100; ms <= 3100; ms += 100) {
        Run(1);
        widget.Render();
        const auto rockets = Made("rocket");
        for (std::size_t i = 0; i < rockets.size(); ++i) {
            const bool due = static_cast<std::uint64_t>(ms) >= delays[i];
            EXPECT_EQ(rockets[i]->updates > 0, due) << "rocket " << i << " at " << ms << " ms";
            EXPECT_EQ(rockets[i]->draws > 0, due) << "rocket " << i << " at " << ms << " ms";
        }
    }
}

TEST_F(Fireworks, TheBurstIsRunAheadAtLaunch)
{
    struct Case {
        const char* forward;
        int steps;
    };
    // Each expl_forward_time gives the burst a number of updates at launch: 0 gives none, 0.1
    // gives one, 0.25 gives three.
    for (const Case& c : {Case{"0", 0}, Case{"0.1", 1}, Case{"0.25", 3}}) {
        // Cleared so that index 0 is this case's burst.
        particles_.made.clear();
        Build("", std::string("<Firework emitter='rocket' expl_alias='burst' flight_time='1' expl_forward_time='") +
                      c.forward + "'/>")
            .Launch(1);
        EXPECT_EQ(Made("burst")[0]->updates, c.steps) << c.forward;
    }
}

TEST_F(Fireworks, DroppingStoppingAndRestarting)
{
    CFireworksWidget& widget = Build("fireworks_count='3' max_delay='2'");
    widget.Start(false);
    // After 0.5 s with delays of up to 2 s, some rockets are flying and some are still waiting.
    Run(5);
    const std::size_t launched = static_cast<std::size_t>(std::count_if(
        widget.GetInFlight().begin(), widget.GetInFlight().end(), [](const auto& r) { return r.IsLaunched(); }));
    widget.DropUnlaunched();
    EXPECT_EQ(widget.GetInFlight().size(), launched) << "those waiting are dropped";

    // A rocket whose emitters have ended goes at the next tidy-up.
    widget.Restart();
    // Restart launches twice the count of 3 afresh, opens the widget and turns refill back on.
    EXPECT_EQ(widget.GetInFlight().size(), 6u);
    EXPECT_EQ(widget.GetOpenState(), AWidget::OPENED);
    EXPECT_FALSE(widget.IsRefillOff());
    const std::size_t made = particles_.made.size();
    // Emitters are made flight first, then burst, so the last two records belong to the last
    // rocket.
    particles_.made[made - 1]->finished = true; // the last rocket's burst
    particles_.made[made - 2]->finished = true; // and its flight
    widget.EraseFinished();
    EXPECT_EQ(widget.GetInFlight().size(), 5u);

    widget.Stop();
    EXPECT_TRUE(widget.GetInFlight().empty());
    EXPECT_EQ(widget.GetOpenState(), AWidget::CLOSED);
}

TEST_F(Fireworks, LaunchesOnlyWhatItCan)
{
    // No description: nothing, and the random source is not drawn from.
    CFireworksWidget& none = Build("fireworks_count='4' firework='none'");
    const std::uint32_t seed = velmo::core::random_seed();
    none.Start(false);
    EXPECT_TRUE(none.GetInFlight().empty());
    // An unchanged seed shows the random source was not drawn from.
    EXPECT_EQ(velmo::core::random_seed(), seed);
    Run(1);
    EXPECT_EQ(none.GetOpenState(), AWidget::CLOSED) << "nothing in the air: it closes";

    // A kind without an emitter ends the launch; an unknown emitter skips
    // its rocket; an unknown burst leaves a rocket without a burst.
    struct Case {
        const char* kind;
        std::size_t flying;
    };
    for (const Case& c : {Case{"<Firework emitter='' expl_alias='burst'/>", 0},
                          Case{"<Firework emitter='lost' expl_alias='burst' flight_time='1'/>", 0},
                          Case{"<Firework emitter='rocket' expl_alias='lost' flight_time='1'/>", 5}}) {
        CFireworksWidget& widget = Build("", c.kind);
        widget.Launch(5);
        // An empty emitter stops the whole launch, and an unknown emitter drops each rocket. An
        // unknown burst still flies all 5 rockets, each without an explosion.
        EXPECT_EQ(widget.GetInFlight().size(), c.flying) << c.kind;
        for (const FireworkInFlight& rocket : widget.GetInFlight())
            EXPECT_FALSE(rocket.GetExplosion()) << c.kind;
    }
}

} // namespace
