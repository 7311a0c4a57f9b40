// The tiles in the board's play: layers only where the tiles depot gives a
// picture, the light wave started, stopped and restarted with play and the
// opening and closing, and the glow on the last puzzle cells as they break.
#include "play_fixture.h"

#include "core/timers.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/gamefield/tiles_field.h"
#include "scenes/game/level_clock.h"
#include "timed_particles.h"

namespace velmo::test {
namespace {

class FieldTilesTest : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        core::loop_time::reset();
        level_time::reset();
        TilesFieldSettings& s = CTilesField::GetSettings();
        s = TilesFieldSettings{};
        s.period_min_ms = s.period_max_ms = 500;
        s.cell_delay_ms = 50;
    }
    void TearDown() override
    {
        field_tiles_depot.Destroy();
        CTilesField::GetSettings() = TilesFieldSettings{};
        core::loop_time::reset();
        level_time::reset();
        PlayFixture::TearDown();
    }
    // A frame of the loop and the level clocks, then the board's.
    void Tick()
    {
        core::loop_time::advance(10);
        level_time::advance(10);
        Step();
    }
    const CTilesField& Tiles() const { return field->GetModel().Tiles(); }
    bool AnyLit() const
    {
        for (std::uint64_t cell = 0; cell < Tiles().GetCellCount(); ++cell)
            if (Tiles().GetTileState(cell) == FIELD_OBJECT_STATE_LIGHTWAVE)
                return true;
        return false;
    }
};

// The board hands the tiles its depot's pictures: a puzzle layer of a type
// without one is dropped with its cell's other layers and never counted, so
// the level can still be completed.
TEST_F(FieldTilesTest, OnlyLayersTheTilesDepotPicturesCount)
{
    field_tiles_depot.Create(Root(R"(<Tiles>
        <Tile type="1" default_sprite="plain"><State name="DEFAULT"/></Tile>
        <Tile type="2" default_sprite="gold"><State name="DEFAULT"/></Tile>
    </Tiles>)"),
                             "Tile");
    // Puzzle list: types 2, 3, 4; two layers need type 3, which has none.
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", "....2", ".....", "....."}));
    EXPECT_EQ(Tiles().GetPuzzleCount(std::uint64_t(Index(0, 0))), 1u);
    EXPECT_EQ(Tiles().GetPuzzleCount(std::uint64_t(Index(4, 2))), 0u) << "the layer without a picture is dropped";
    EXPECT_EQ(field->GetStatistics().n_puzzles, 1);
}

// The wave waits while the board opens and starts its period when the
// opening ends; stopping play stops it, resuming restarts it, and closing
// the board stops it again.  In play it lights the tiles.
TEST_F(FieldTilesTest, TheWaveGoesWithPlay)
{
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."}));
    ASSERT_TRUE(Tiles().GetWaveTimer().is_running()) << "the period starts when the opening ends";
    bool lit = false;
    for (int i = 0; i < 100 && !lit; ++i) {
        Tick();
        lit = AnyLit();
    }
    EXPECT_TRUE(lit) << "the board's update runs the wave";

    field->StopPlay(FIELD_STOP_DEVELOPER);
    EXPECT_FALSE(AnyLit()) << "stopping play puts the wave out";
    EXPECT_TRUE(Tiles().GetWaveTimer().is_stopped());
    field->ResumePlay();
    EXPECT_TRUE(Tiles().GetWaveTimer().is_running());
    EXPECT_FALSE(Tiles().IsWaveRunning());

    field->Hide();
    EXPECT_TRUE(Tiles().GetWaveTimer().is_stopped()) << "closing stops the wave";
    EXPECT_FALSE(AnyLit());
}

// The last puzzle cells glow with the emitters the settings name; the
// glow follows the cells as they break and ends with the last.
TEST_F(FieldTilesTest, TheLastPuzzleCellsGlowInPlay)
{
    TimedParticles particles;
    particles.lives = {{"glow_one", 0.5f}};
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = s.period_max_ms = 100000;
    s.n_puzzles_left_for_glow = 2;
    s.glow_emitters = {"glow_one"};
    s.start_glow_delay_ms = 100;
    // The swap of (2, 1) and (2, 2) makes the red line over (0, 1).
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....1"}));
    Tick();
    ASSERT_EQ(Tiles().GetGlow().size(), 2u);
    EXPECT_EQ(Tiles().GetTileState(std::uint64_t(Index(0, 1))), FIELD_OBJECT_STATE_GLOW);
    ASSERT_EQ(particles.made.size(), 2u) << "one emitter per glowing cell";
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_TRUE(particles.made[0]->playing) << "played after the start delay";
    EXPECT_GT(particles.made[0]->updates, 0);

    ClickSwap(Index(2, 1), Index(2, 2));
    for (int i = 0; i < 500 && field->GetStatistics().n_puzzles_broke == 0; ++i)
        Tick();
    Tick();
    ASSERT_EQ(Tiles().GetGlow().size(), 1u) << "the cleared cell leaves the glow";
    EXPECT_EQ(Tiles().GetGlow()[0].cell, std::uint64_t(Index(4, 4)));
    EXPECT_NE(Tiles().GetTileState(std::uint64_t(Index(0, 1))), FIELD_OBJECT_STATE_GLOW);
}

// The level-start burst plays once the chips have grown; the tiles run on
// under it, so the glow on the last puzzle cells sets in there and its
// emitters run.
TEST_F(FieldTilesTest, TheGlowSetsInWhileTheLevelStartBurstPlays)
{
    TimedParticles particles;
    particles.lives = {{"glow_one", 0.5f}, {"level_start", 1.0f}};
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.n_puzzles_left_for_glow = 2;
    s.glow_emitters = {"glow_one"};
    CGameField::GetSettings().level_start_emitter = "level_start";
    const LevelDesc level =
        LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....1"});
    ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    field->Show();
    for (int i = 0; i < 1000 && field->GetAppearState() != CGameField::APPEAR_LEVEL_START; ++i)
        Tick();
    ASSERT_EQ(field->GetAppearState(), CGameField::APPEAR_LEVEL_START);
    Tick();
    ASSERT_EQ(field->GetAppearState(), CGameField::APPEAR_LEVEL_START) << "the burst still plays";
    EXPECT_EQ(Tiles().GetGlow().size(), 2u) << "the glow sets in under the burst";
    EXPECT_EQ(Tiles().GetTileState(std::uint64_t(Index(0, 1))), FIELD_OBJECT_STATE_GLOW);
    std::vector<int> updates;
    for (const auto& made : particles.made)
        if (made->name == "glow_one")
            updates.push_back(made->updates);
    ASSERT_EQ(updates.size(), 2u);
    Tick();
    ASSERT_EQ(field->GetAppearState(), CGameField::APPEAR_LEVEL_START);
    std::size_t glow = 0;
    for (const auto& made : particles.made)
        if (made->name == "glow_one") {
            EXPECT_EQ(made->updates, updates[glow++] + 1) << "the glow's emitters run under the burst";
        }
}

// The glow is drawn with the tiles while the chips are on show, and not
// while they are hidden: neither while they fade out, nor hidden, nor while
// they fade in again.
TEST_F(FieldTilesTest, TheGlowIsNotDrawnWhileTheChipsAreHidden)
{
    TimedParticles particles;
    particles.lives = {{"glow_one", 100.0f}};
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = s.period_max_ms = 100000;
    s.n_puzzles_left_for_glow = 2;
    s.glow_emitters = {"glow_one"};
    s.start_glow_delay_ms = 50;
    CGameField::GetSettings().hide_time_ms = 200.0f;
    CGameField::GetSettings().show_time_ms = 200.0f;
    Start(LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....1"}));
    for (int i = 0; i < 20; ++i)
        Tick();
    ASSERT_EQ(particles.made.size(), 2u);
    ASSERT_TRUE(particles.made[0]->playing);
    struct Phase {
        const char* name;
        void (CGameField::*start)(); // what the phase begins with, if anything
        int ticks;                   // before the frame is drawn
        bool drawn;
    };
    const Phase phases[] = {
        {"on show", nullptr, 0, true},
        {"hiding", &CGameField::HideChips, 10, false},
        {"hidden", nullptr, 30, false},
        {"showing again", &CGameField::ShowChips, 10, false},
        {"shown", nullptr, 30, true},
    };
    for (const Phase& phase : phases) {
        if (phase.start != nullptr)
            ((*field).*phase.start)();
        for (int i = 0; i < phase.ticks; ++i)
            Tick();
        const int draws = particles.made[0]->draws;
        field->Render();
        EXPECT_EQ(particles.made[0]->draws > draws, phase.drawn) << phase.name;
    }
}

} // namespace
} // namespace velmo::test
