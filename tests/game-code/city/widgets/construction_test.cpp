// The city's buildings: what a construction reads, how it is built in each
// mode (only the first build animates), when it is busy, the highlight that
// fades with the mouse, the highlight's opaque texels as its shape, and the
// events it sends (a hold during the build waits for its end).
#include "scenes/city/construction.h"

#include "capture_log.h"
#include "core/handles.h"
#include "core/timers.h"
#include "fake_sprites.h"
#include "media_fakes.h"
#include "objects/emitter.h"
#include "objects/object_container.h"
#include "objects/xml.h"
#include "timed_particles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::test::MemoryTexture;

// Tests CConstruction and CConstructions read from one XML document: a harbour with three levels
// and five layers, and a tower with no upgrades. Journal records the events a construction sends,
// SampleJournal records the sample aliases it registers, and Probe makes the protected mouse
// handlers callable. Run advances the shared loop clock before each Update, so the build's timed
// sounds, emitters and salute follow that clock, and the fixture resets the clock around every
// test. Build keeps the last view alive in view_, and BuildHarbour makes a harbour on its own with
// an explicit appear description and an empty firework list.
class Journal : public IConstructionEvent {
public:
    void OnConstructionPress(CConstruction* c) override { seen.push_back("press " + c->GetId()); }
    void OnConstructionRelease(CConstruction* c) override { seen.push_back("release " + c->GetId()); }
    void OnConstructionHold(CConstruction* c) override { seen.push_back("hold " + c->GetId()); }
    void OnConstructionLeave(CConstruction* c) override { seen.push_back("leave " + c->GetId()); }
    std::vector<std::string> seen;
};

class SampleJournal : public velmo::test::MediaCallJournal {
public:
    void RegisterSample(const std::string& alias) override { samples.push_back(alias); }
    std::vector<std::string> samples;
};

// The construction's widget operations the mouse would call.
class Probe : public CConstruction {
public:
    using CConstruction::CConstruction;
    using CConstruction::DoHoldMouse;
    using CConstruction::DoPressMainButton;
    using CConstruction::DoReleaseMainButton;
    using CConstruction::SetMouseOverFlag;
};

// A 64 x 64 highlight whose left half is clear.
velmo::core::dynamic_interface<velmo::ITexture> HalfClear()
{
    // 0x00FFFFFF has a zero top byte, which is the alpha, so columns 0 to 31 are clear; the hit
    // test treats the rest of the texture's texels as opaque.
    auto* texture = new MemoryTexture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            texture->At(x, y) = 0x00FFFFFFu;
    return velmo::core::dynamic_interface<velmo::ITexture>(texture);
}

// A harbour at (200, 100) with levels 0 to 2: a body for every level, a
// scaffold shown while it is built, a highlight and a flag for level 2, and
// sparks that fly 0.5 s after the build starts; the salute 1 s after.
const char* const city = R"(<Constructions left="0" top="0" width="1024" height="768">
    <Common>
        <HighlightTime enter="0.5" leave="1.0"/>
        <HighlightLayerAppear build_sound="build" emitter_start_time="0.5" emitter_sound="sparkle"
                              salut_start_time="1"/>
    </Common>
    <Construction id="harbour" left="200" top="100" width="64" height="64">
        <HighlightLayerAppear build_sound="harbour_build"/>
        <Upgrades>
            <Upgrade id="0" enable_user_events="ev_a, ev_b"/>
            <Upgrade id="1" desc_page="p1"/>
            <Upgrade id="2"/>
        </Upgrades>
        <Layer><Item type="sprite" alias="body"/><Item type="sprite"/><Item type="unknown" alias="x"/></Layer>
        <Layer type="temp"><Item type="emitter" alias="dust"/></Layer>
        <Layer type="highlight"><Item type="sprite" alias="glow"/></Layer>
        <Layer type="acquire"><Item type="emitter" alias="sparks"/><Item type="emitter" alias="nothing"/></Layer>
        <Layer upgrade="2" show_after="tower"><Item type="sprite" alias="flag" offset="10, -20"/></Layer>
    </Construction>
    <Construction id="tower" left="400" top="100"/>
</Constructions>)";

class Constructions : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::engine_media = velmo::core::static_interface<velmo::IMedia>(&media_);
        sprites_.Add("body", 64, 64);
        sprites_.Add("flag", 16, 16);
        sprites_.Add("glow", HalfClear());
        // Dust lives 0.3 s and sparks live 0.4 s, which decides when the temp layer hides in the
        // timer test.
        particles_.lives["dust"] = 0.3f;
        particles_.lives["sparks"] = 0.4f;
        // The clock is reset so that every test's timers start from zero.
        velmo::core::loop_time::reset();
        document_ = std::make_unique<velmo::CXmlFile>(city, true);
    }

    void TearDown() override
    {
        velmo::core::loop_time::reset();
        velmo::engine_media = {};
    }

    std::shared_ptr<CConstructions> Build()
    {
        // Keeping the view in view_ also keeps the constructions taken from it alive after the
        // caller drops the returned pointer.
        auto view = std::make_shared<CConstructions>(document_->SelectNode("/Constructions"), &journal_);
        view_ = view;
        return view;
    }

    std::shared_ptr<Probe> BuildHarbour()
    {
        // The first Construction node is the harbour.
        const velmo::CXmlNode node = document_->SelectNode("/Constructions").SelectNode("Construction");
        // The harbour is made outside a view and uses this description: build sound "build",
        // sparks at 0.5 s with "sparkle", and the salute at 1 s.
        return std::make_shared<Probe>(node, &journal_, nullptr, ConstructionAppearDesc{"build", 0.5f, "sparkle", 1.0f},
                                       std::vector<FireworkDesc>());
    }

    // Steps of `dt` on the loop clock.
    void Run(CConstruction& c, int steps, float dt = 0.1f)
    {
        for (int i = 0; i < steps; ++i) {
            // dt is rounded to whole milliseconds, so 0.1 s becomes 100; the clock moves before
            // Update, so the timers see the new time.
            velmo::core::loop_time::advance(static_cast<std::uint64_t>(dt * 1000.0f + 0.5f));
            c.Update(dt);
        }
    }

    // at() throws on a bad index, so the test fails instead of reading past the layers.
    static const ConstructionLayer& Layer(const CConstruction& c, std::size_t i) { return c.GetLayers().at(i); }

    velmo::test::CaptureLog log_;
    velmo::test::FakeSprites sprites_;
    velmo::test::TimedParticles particles_;
    SampleJournal media_;
    Journal journal_;
    std::unique_ptr<velmo::CXmlFile> document_;
    std::shared_ptr<CConstructions> view_;
};

TEST_F(Constructions, ReadsItsLayersLevelsAndSettings)
{
    auto view = Build();
    EXPECT_EQ(view->GetConstructionIds(), (std::vector<std::string>{"harbour", "tower"}));
    // The highlight times are static and are set from Common's HighlightTime when the document is
    // read.
    EXPECT_FLOAT_EQ(CConstruction::HighlightEnterTime, 0.5f);
    EXPECT_FLOAT_EQ(CConstruction::HighlightLeaveTime, 1.0f);

    CConstruction* harbour = view->FindConstruction("harbour");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->GetUpgrade(), CConstruction::not_built);
    EXPECT_EQ(harbour->GetOpenState(), velmo::AWidget::CLOSED);
    EXPECT_EQ(harbour->GetUpgrades().size(), 3u);
    EXPECT_EQ(harbour->GetUpgrades().at(0).enable_user_events, (std::vector<std::string>{"ev_a", "ev_b"}));
    EXPECT_EQ(harbour->GetUpgrades().at(1).desc_page, "p1");
    EXPECT_EQ(harbour->GetAppear().build_sound, "harbour_build") << "its own setting wins";
    EXPECT_FLOAT_EQ(harbour->GetAppear().emitter_start_time, 0.5f) << "the common one stays";

    // The five layers come in file order: body, temp, highlight, acquire, and the level 2 flag.
    ASSERT_EQ(harbour->GetLayers().size(), 5u);
    const int types[] = {LAYER_NORMAL, LAYER_TEMP, LAYER_HIGHLIGHT, LAYER_ACQUIRE, LAYER_NORMAL};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Layer(*harbour, i).type, types[i]) << i;
        // No layer is shown before a build.
        EXPECT_FALSE(Layer(*harbour, i).container->IsVisible()) << i;
    }
    EXPECT_EQ(Layer(*harbour, 0).container->children.size(), 1u) << "items without alias or kind add nothing";
    EXPECT_EQ(Layer(*harbour, 3).container->children.size(), 1u) << "an emitter that was not made is skipped";
    EXPECT_EQ(Layer(*harbour, 4).upgrade, 2);
    EXPECT_EQ(Layer(*harbour, 4).show_after, "tower");
    EXPECT_FLOAT_EQ(Layer(*harbour, 2).container->GetTransparency(), 1.0f) << "the highlight starts invisible";

    // Without Upgrades a construction can never be built.
    CConstruction* tower = view->FindConstruction("tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->GetLayers().empty());
    // The tower has no Upgrades, so every level is refused, including not_built.
    for (unsigned level : {0u, 1u, CConstruction::not_built})
        EXPECT_FALSE(view->SetConstructionUpgrade("tower", level, 2)) << level;
    // An unknown id is refused and is never busy.
    EXPECT_FALSE(view->SetConstructionUpgrade("nowhere", 0, 0));
    EXPECT_FALSE(view->IsConstructionBusy("nowhere"));
}

TEST_F(Constructions, UpgradeModes)
{
    // Each case is a list of (level, mode) calls; as the case names show, mode 0 animates, mode 1
    // is quiet and mode 2 is immediate.
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, int>> calls;
        std::vector<std::string> samples;
        bool temp_visible;
        bool busy;
    };
    const std::vector<Case> cases = {
        {"first build animated", {{0, 0}}, {"harbour_build"}, true, true},
        {"first build quiet", {{0, 1}}, {}, true, false},
        {"first build immediate", {{0, 2}}, {}, false, false},
        {"a later animated build is immediate", {{0, 2}, {1, 0}}, {}, false, false},
        {"an unknown level changes nothing", {{0, 2}, {7, 0}}, {}, false, false},
    };
    for (const Case& c : cases) {
        media_.samples.clear();
        auto view = Build();
        CConstruction& harbour = *view->FindConstruction("harbour");
        for (const auto& [level, mode] : c.calls)
            view->SetConstructionUpgrade("harbour", level, mode);
        // Only the case whose second call asks for level 1 ends at 1; level 7 is unknown and
        // leaves the harbour at 0.
        const unsigned expected_level = c.calls.size() > 1 && c.calls[1].first == 1 ? 1u : 0u;
        EXPECT_EQ(harbour.GetUpgrade(), expected_level) << c.what;
        EXPECT_EQ(harbour.GetOpenState(), velmo::AWidget::OPENED) << c.what;
        EXPECT_EQ(media_.samples, c.samples) << c.what;
        EXPECT_TRUE(Layer(harbour, 0).container->IsVisible()) << c.what << ": the body of every level";
        // The temp scaffold stays shown after an animated or quiet first build and stays hidden in
        // immediate mode.
        EXPECT_EQ(Layer(harbour, 1).container->IsVisible(), c.temp_visible) << c.what;
        EXPECT_FALSE(Layer(harbour, 4).container->IsVisible()) << c.what << ": the flag of level 2";
        EXPECT_EQ(harbour.IsBusy(), c.busy) << c.what;
        // The acquire emitters are hidden right after the call even when the build animates.
        for (const auto& [level, emitter] : harbour.GetAcquireEmitters())
            EXPECT_FALSE(emitter->IsVisible()) << c.what;
    }

    auto view = Build();
    // Building straight to level 2 is allowed and shows the layer that belongs to level 2.
    ASSERT_TRUE(view->SetConstructionUpgrade("harbour", 2, 2));
    EXPECT_TRUE(Layer(*view->FindConstruction("harbour"), 4).container->IsVisible()) << "the flag of level 2";
    EXPECT_FALSE(view->SetConstructionUpgrade("harbour", CConstruction::not_built, 2)) << "no way back";
}

TEST_F(Constructions, TheFirstBuildRunsItsTimersThenGoesIdle)
{
    auto view = Build();
    CConstruction& harbour = *view->FindConstruction("harbour");
    // An animated first build, with the harbour's own build sound and the emitter and salute times
    // from Common.
    view->SetConstructionUpgrade("harbour", 0, 0);
    EXPECT_TRUE(harbour.IsBusy());
    // Four 0.1 s steps reach 0.4 s, which is still short of the 0.5 s emitter start.
    Run(harbour, 4);
    EXPECT_EQ(media_.samples, std::vector<std::string>{"harbour_build"}) << "0.4 s: the sparks wait";
    // The fifth step reaches 0.5 s, and the sparkle sound plays.
    Run(harbour, 1);
    EXPECT_EQ(media_.samples, (std::vector<std::string>{"harbour_build", "sparkle"}));
    ASSERT_EQ(harbour.GetAcquireEmitters().size(), 1u);
    // Only the sparks emitter was made, and it is now shown; by 0.5 s the 0.3 s dust has ended.
    EXPECT_TRUE(harbour.GetAcquireEmitters()[0].second->IsVisible());
    EXPECT_FALSE(Layer(harbour, 1).container->IsVisible()) << "the scaffold dust has ended";
    // At 0.9 s the salute, due at 1 s, has not yet flown.
    Run(harbour, 4);
    EXPECT_TRUE(harbour.IsBusy()) << "the salute has not flown";
    // By 1.1 s the harbour is idle.
    Run(harbour, 2);
    EXPECT_FALSE(harbour.IsBusy());
}

TEST_F(Constructions, StopEffectsEndsTheBuildAtOnce)
{
    auto view = Build();
    CConstruction& harbour = *view->FindConstruction("harbour");
    view->SetConstructionUpgrade("harbour", 0, 0);
    // Stopping the effects hides the temp and highlight layers at once and leaves the body shown.
    view->StopConstructionEffects("harbour");
    EXPECT_FALSE(Layer(harbour, 1).container->IsVisible());
    EXPECT_FALSE(Layer(harbour, 2).container->IsVisible());
    EXPECT_TRUE(Layer(harbour, 0).container->IsVisible());
}

TEST_F(Constructions, TheHighlightFadesWithTheMouse)
{
    auto view = Build();
    CConstruction& harbour = *view->FindConstruction("harbour");
    // The build is immediate, so only the mouse drives the highlight.
    view->SetConstructionUpgrade("harbour", 0, 2);
    const velmo::CGfxObjectContainer& glow = *Layer(harbour, 2).container;
    struct Step {
        const char* action; // "enter", "leave" or ""
        int frames;
        float transparency;
    };
    // Entering lowers transparency by 0.2 per 0.1 s frame (1 over 0.5 s) and leaving raises it by
    // 0.1 per frame (1 over 1 s): 1.0 to 0.8 to 0.6, back up to 0.8 and then 1.0, and five
    // entering frames end at 0.0.
    const Step steps[] = {
        {"enter", 1, 0.8f}, {"", 1, 0.6f},
        // Leaving half-way out of 1 s: from 0.6 to 1 takes 0.4 s.
        {"leave", 2, 0.8f}, {"", 2, 1.0f},
        {"enter", 5, 0.0f},
    };
    for (const Step& step : steps) {
        if (std::string(step.action) == "enter")
            harbour.EnterMouse();
        else if (std::string(step.action) == "leave")
            harbour.LeaveMouse();
        Run(harbour, step.frames);
        EXPECT_NEAR(glow.GetTransparency(), step.transparency, 1e-4f) << step.action << " " << step.frames;
    }
    // The last enter had no leave, so the harbour is still highlighted.
    EXPECT_TRUE(harbour.IsHighlighted());
}

TEST_F(Constructions, TheMouseFindsOnlyTheHighlightsOpaqueTexels)
{
    auto view = Build();
    CConstruction& harbour = *view->FindConstruction("harbour");
    EXPECT_FALSE(harbour.Contains(240.0f, 120.0f)) << "not built";
    // The glow sits at the harbour's (200, 100): x 200 to 231 is clear, x 232 to 263 is opaque,
    // over the 64 rows from y 100.
    view->SetConstructionUpgrade("harbour", 0, 2);
    struct Hit {
        float x;
        float y;
        bool hit;
    };
    // 240 is column 40, which is opaque; (263, 163) is the last texel, column 63 and row 63; 210
    // and 231 lie in clear columns; 270 is past the 64-wide image.
    for (const Hit& h : {Hit{240.0f, 120.0f, true}, Hit{263.0f, 163.0f, true}, Hit{210.0f, 120.0f, false},
                         Hit{231.0f, 120.0f, false}, Hit{270.0f, 120.0f, false}})
        EXPECT_EQ(harbour.Contains(h.x, h.y), h.hit) << h.x << ", " << h.y;
    // After the move the opaque span runs from x 332 to 363, so 340 hits and 240 no longer does.
    harbour.Move(300.0f, 100.0f);
    EXPECT_TRUE(harbour.Contains(340.0f, 120.0f)) << "the layers moved with it";
    EXPECT_FALSE(harbour.Contains(240.0f, 120.0f));
}

// With a highlight for each level, the mouse finds the building only on the
// highlight of the level it is built to.
TEST_F(Constructions, TheMouseFindsTheHighlightOfTheBuiltLevel)
{
    // The document is replaced before Build, which reads it.
    document_ = std::make_unique<velmo::CXmlFile>(R"(<Constructions left="0" top="0" width="1024" height="768">
        <Construction id="mill" left="200" top="100" width="64" height="64">
            <Upgrades><Upgrade id="0"/><Upgrade id="1"/></Upgrades>
            <Layer><Item type="sprite" alias="body"/></Layer>
            <Layer type="highlight" upgrade="0"><Item type="sprite" alias="flag"/></Layer>
            <Layer type="highlight" upgrade="1"><Item type="sprite" alias="flag" offset="40, 40"/></Layer>
        </Construction>
    </Constructions>)",
                                                  true);
    auto view = Build();
    CConstruction& mill = *view->FindConstruction("mill");
    struct Case {
        unsigned level;
        bool near_corner; // the level 0 highlight, 16 x 16 at (200, 100)
        bool far_corner;  // the level 1 highlight, 16 x 16 at (240, 140)
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}}) {
        // Both builds are immediate; going from 0 to 1 is a later build.
        view->SetConstructionUpgrade("mill", c.level, 2);
        // Only the highlight whose upgrade matches the built level counts for hits.
        EXPECT_EQ(mill.Contains(205.0f, 105.0f), c.near_corner) << "level " << c.level;
        EXPECT_EQ(mill.Contains(245.0f, 145.0f), c.far_corner) << "level " << c.level;
    }
}

TEST_F(Constructions, HoldPressAndRelease)
{
    // The description puts the salute at 1 s, so twelve 0.1 s steps (1.2 s) carry the harbour past
    // the end of its build.
    auto harbour = BuildHarbour();
    harbour->SetUpgrade(0, 0);
    harbour->DoHoldMouse();
    EXPECT_TRUE(journal_.seen.empty()) << "busy: the hold waits";
    // The mouse is over the harbour when the build ends, so the waiting hold is sent.
    harbour->SetMouseOverFlag(true);
    Run(*harbour, 12);
    EXPECT_EQ(journal_.seen, std::vector<std::string>{"hold harbour"}) << "delivered once idle";
    EXPECT_TRUE(harbour->IsHighlighted()) << "the mouse rests on it";

    journal_.seen.clear();
    auto again = BuildHarbour();
    again->SetUpgrade(0, 0);
    again->DoHoldMouse();
    again->SetMouseOverFlag(true);
    // The leave arrives while the hold is still waiting for the build to end.
    again->LeaveMouse();
    Run(*again, 12);
    EXPECT_EQ(journal_.seen, std::vector<std::string>{"leave harbour"}) << "leaving drops the hold";

    journal_.seen.clear();
    // The harbour is idle now, so the hold is sent at once, and press and release follow in order.
    again->DoHoldMouse();
    again->DoPressMainButton();
    again->DoReleaseMainButton();
    EXPECT_EQ(journal_.seen, (std::vector<std::string>{"hold harbour", "press harbour", "release harbour"}));
}

} // namespace
