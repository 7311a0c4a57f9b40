// The tiles' light wave and the glow on the last puzzle cells, frame by
// frame on clocks the test drives: the wave's diagonals and timing, its
// period and its stops; the glow on exactly the last few puzzle cells, its
// emitters' aliases and plays on the level clock, and its end.
#include "board_fixture.h"

#include "core/random.h"
#include "core/timers.h"
#include "objects/xml.h"
#include "scenes/game/gamefield/tiles_field.h"
#include "scenes/game/level_clock.h"

#include <map>
#include <memory>

namespace gamefield_test {
namespace {

// A glow emitter that lives one second after each play.
struct FakeGlow final : IGlowEmitter {
    std::string alias;
    velmo::core::point2f at;
    bool playing = true;
    float age = 0.0f;
    int plays = 0;

    void Update(float dt) override
    {
        if (playing)
            age += dt;
    }
    bool IsAlive() override { return playing && age < 1.0f; }
    void Play() override
    {
        playing = true;
        age = 0.0f;
        ++plays;
    }
    void Stop() override { playing = false; }
    void MoveBy(float dx, float dy) override { at += velmo::core::point2f(dx, dy); }
    void Render() override {}
};

class TilesLightTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t frame_ms = 10;

    void SetUp() override
    {
        velmo::core::seed_random(7);
        velmo::core::loop_time::reset();
        level_time::reset();
        TilesFieldSettings& s = CTilesField::GetSettings();
        s = TilesFieldSettings{};
        s.cell_delay_ms = 100;
        s.period_min_ms = 2000;
        s.period_max_ms = 2000;
        tiles.SetStatistic(&counts);
        tiles.SetGlowEmitterMaker([this](const std::string& alias, float x, float y) {
            auto glow = std::make_shared<FakeGlow>();
            glow->alias = alias;
            glow->at = {x, y};
            made.push_back(glow);
            return glow;
        });
    }
    void TearDown() override
    {
        CTilesField::GetSettings() = TilesFieldSettings{};
        velmo::core::loop_time::reset();
        level_time::reset();
    }

    // A field of base tiles of type 1 with the puzzle layers given per cell
    // as digits; the puzzle list has three entries (types 7, 8, 9).
    void Load(const std::vector<std::string>& puzzles)
    {
        std::vector<std::string> rows(puzzles.size(), std::string(puzzles.front().size(), '.'));
        LevelDesc level = MakeLevel(rows);
        level.puzzles = {{7, 0.0f}, {8, 0.0f}, {9, 0.0f}};
        for (CellDesc& cell : level.cells)
            cell.tile.puzzle_count = puzzles[std::size_t(cell.y)][std::size_t(cell.x)] - '0';
        grid = GridOf(level);
        tiles.LoadFromLevel(grid, level, true);
    }
    // One frame; the level clock goes on unless it stands still.
    void Frame(bool level_clock = true)
    {
        velmo::core::loop_time::advance(frame_ms);
        if (level_clock)
            level_time::advance(frame_ms);
        tiles.Update(static_cast<float>(frame_ms) / 1000.0f);
    }
    std::uint64_t Now() const { return velmo::core::loop_time::now(); }
    int State(int x, int y) const { return tiles.GetTileState(std::uint64_t(grid.Index(x, y))); }
    std::uint64_t Cell(int x, int y) const { return std::uint64_t(grid.Index(x, y)); }

    CTilesField tiles;
    TilesFieldStatistic counts;
    CellGrid grid;
    std::vector<std::shared_ptr<FakeGlow>> made;
};

// ---- the light wave ----

// A 9 x 9 field has 17 diagonals: the bottom-right tile lights 1.6 s after
// the top-left one, each tile is lit for one step of the wave, the wave
// ends once the last tile is out, and the next one comes a full period
// after that end.
TEST_F(TilesLightTest, TheWaveSweepsTheDiagonalsOnePerStep)
{
    Load(std::vector<std::string>(9, "000000000"));
    ASSERT_TRUE(tiles.GetWaveTimer().is_running());
    EXPECT_EQ(tiles.GetWavePeriodMs(), 2000u) << "equal bounds give exactly that pause";
    std::map<std::uint64_t, std::uint64_t> lit;
    std::map<std::uint64_t, std::uint64_t> out;
    std::uint64_t end = 0;
    for (int i = 0; i < 600 && end == 0; ++i) {
        Frame();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::uint64_t cell = Cell(x, y);
                if (State(x, y) == FIELD_OBJECT_STATE_LIGHTWAVE && lit.count(cell) == 0)
                    lit[cell] = Now();
                if (State(x, y) == FIELD_OBJECT_STATE_DEFAULT && lit.count(cell) != 0 && out.count(cell) == 0)
                    out[cell] = Now();
            }
        if (!lit.empty() && !tiles.IsWaveRunning())
            end = Now();
    }
    ASSERT_EQ(lit.size(), 81u) << "every tile was lit";
    const std::uint64_t start = lit[Cell(0, 0)];
    EXPECT_EQ(start, 2000u) << "the first wave waits its period";
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            SCOPED_TRACE(::testing::Message() << "cell " << x << ", " << y);
            EXPECT_EQ(lit[Cell(x, y)] - start, std::uint64_t(x + y) * 100u) << "one diagonal per step";
            const std::uint64_t shown = out[Cell(x, y)] - lit[Cell(x, y)];
            EXPECT_GE(shown, 100u);
            EXPECT_LE(shown, 100u + 2 * frame_ms) << "lit for one step";
        }
    EXPECT_EQ(lit[Cell(8, 8)] - start, 1600u);
    ASSERT_NE(end, 0u);
    EXPECT_GE(end - start, 1700u) << "the wave lasts until its last tile is out";
    EXPECT_LE(end - out[Cell(8, 8)], frame_ms) << "and ends the frame after";

    // The next wave a full period after this one's end.
    while (State(0, 0) != FIELD_OBJECT_STATE_LIGHTWAVE && Now() < end + 5000)
        Frame();
    EXPECT_EQ(Now() - end, 2000u);
}

// Tiles the wave passes over: a type without a lit picture keeps its own,
// and a glowing tile is left alone; a break under the wave keeps the layer
// below lit until its step ends.
TEST_F(TilesLightTest, TheWavePassesOverTilesItCannotLight)
{
    tiles.SetShowsPredicate([](std::int64_t type, int state) {
        return !(type == 8 && state == FIELD_OBJECT_STATE_LIGHTWAVE);
    });
    CTilesField::GetSettings().n_puzzles_left_for_glow = 1;
    // Two puzzle cells, the middle one showing its layer of type 8: no glow.
    Load({"100", "020", "000"});
    bool corner_lit = false;
    bool middle_lit = false;
    for (int i = 0; i < 300 && !(corner_lit && !tiles.IsWaveRunning()); ++i) {
        Frame();
        corner_lit = corner_lit || State(2, 2) == FIELD_OBJECT_STATE_LIGHTWAVE;
        middle_lit = middle_lit || State(1, 1) == FIELD_OBJECT_STATE_LIGHTWAVE;
    }
    ASSERT_TRUE(corner_lit) << "the wave reached the last diagonal";
    EXPECT_FALSE(middle_lit) << "type 8 has no lit picture";
    EXPECT_EQ(State(1, 1), FIELD_OBJECT_STATE_DEFAULT) << "and keeps its own";

    // A break while the next wave lights the cell: the layer below is lit.
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(1, 1), false));
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(1, 1), false));
    ASSERT_EQ(tiles.GetPuzzleCount(Cell(0, 0)), 1u);
    Frame();
    ASSERT_EQ(State(0, 0), FIELD_OBJECT_STATE_GLOW) << "the last puzzle cell glows";
    for (int i = 0; i < 300 && State(1, 1) != FIELD_OBJECT_STATE_LIGHTWAVE; ++i)
        Frame();
    ASSERT_EQ(State(1, 1), FIELD_OBJECT_STATE_LIGHTWAVE);
    EXPECT_EQ(State(0, 0), FIELD_OBJECT_STATE_GLOW) << "the glowing tile is passed over";
    tiles.SetPuzzleCount(Cell(2, 2), 1);
    Frame();
    ASSERT_EQ(State(2, 2), FIELD_OBJECT_STATE_DEFAULT);
    for (int i = 0; i < 40 && State(2, 2) != FIELD_OBJECT_STATE_LIGHTWAVE; ++i)
        Frame();
    ASSERT_EQ(State(2, 2), FIELD_OBJECT_STATE_LIGHTWAVE);
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(2, 2), false));
    EXPECT_EQ(State(2, 2), FIELD_OBJECT_STATE_LIGHTWAVE) << "the base tile goes on lit";
    for (int i = 0; i < 20 && State(2, 2) == FIELD_OBJECT_STATE_LIGHTWAVE; ++i)
        Frame();
    EXPECT_EQ(State(2, 2), FIELD_OBJECT_STATE_DEFAULT) << "and goes out after its step";
}

// Stopping the wave puts its lit tiles out and nothing lights until the
// period is restarted; a restart in the middle of a wave puts them out too
// and waits a whole new period.  The pause is drawn between its bounds.
TEST_F(TilesLightTest, AStoppedWaveWaitsForARestartOfItsPeriod)
{
    Load({"000", "000", "000"});
    for (int i = 0; i < 300 && State(1, 1) != FIELD_OBJECT_STATE_LIGHTWAVE; ++i)
        Frame();
    ASSERT_TRUE(tiles.IsWaveRunning());
    const auto lit_count = [this] {
        int n = 0;
        for (std::uint64_t cell = 0; cell < tiles.GetCellCount(); ++cell)
            n += tiles.GetTileState(cell) == FIELD_OBJECT_STATE_LIGHTWAVE ? 1 : 0;
        return n;
    };
    ASSERT_GT(lit_count(), 0);

    struct Case {
        const char* what;
        bool stop;
    };
    for (const Case c : {Case{"stopped", true}, Case{"restarted", false}}) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 400 && lit_count() == 0; ++i)
            Frame();
        ASSERT_GT(lit_count(), 0);
        if (c.stop)
            tiles.StopWave();
        else
            tiles.RestartWavePeriod();
        EXPECT_EQ(lit_count(), 0);
        EXPECT_FALSE(tiles.IsWaveRunning());
        const std::uint64_t from = Now();
        for (int i = 0; i < 400 && lit_count() == 0; ++i)
            Frame();
        if (c.stop) {
            EXPECT_EQ(lit_count(), 0) << "no wave while stopped";
            tiles.RestartWavePeriod();
        } else {
            EXPECT_EQ(Now() - from, 2000u) << "a whole period after the restart";
        }
    }

    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = 1000;
    s.period_max_ms = 3000;
    std::uint64_t lowest = ~0ull;
    std::uint64_t highest = 0;
    for (int i = 0; i < 200; ++i) {
        tiles.RestartWavePeriod();
        lowest = std::min(lowest, tiles.GetWavePeriodMs());
        highest = std::max(highest, tiles.GetWavePeriodMs());
    }
    EXPECT_GE(lowest, 1000u);
    EXPECT_LE(highest, 3000u);
    EXPECT_LT(lowest, highest) << "the pause is drawn at random";
}

// ---- the glow ----

// With four puzzle cells left and the glow for three, nothing glows; the
// break that leaves three starts it on exactly those cells: their emitters
// are made at once and stopped, the tiles glow in the same frame, and the
// emitters first play after the start delay of level time.
TEST_F(TilesLightTest, TheLastPuzzleCellsGlowAndTheGlowEnds)
{
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = s.period_max_ms = 1000000;
    s.n_puzzles_left_for_glow = 3;
    s.start_glow_delay_ms = 5000;
    s.glow_period_ms = 3000;
    s.glow_emitters = {"one_left", "more_left"};
    Load({"1001", "0000", "1002"});
    Frame();
    EXPECT_TRUE(tiles.GetGlow().empty()) << "four puzzle cells left";
    EXPECT_TRUE(made.empty());

    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(0, 0), true));
    Frame();
    const std::vector<GlowEntry>& glow = tiles.GetGlow();
    ASSERT_EQ(glow.size(), 3u) << "exactly the three cells left";
    EXPECT_EQ(glow[0].cell, Cell(3, 0));
    EXPECT_EQ(glow[1].cell, Cell(0, 2));
    EXPECT_EQ(glow[2].cell, Cell(3, 2));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->alias, "one_left");
    EXPECT_EQ(made[2]->alias, "more_left") << "two layers left take the second alias";
    EXPECT_FLOAT_EQ(made[1]->at.x, grid.Center(std::int64_t(Cell(0, 2))).x) << "over the cell's centre";
    for (const auto& emitter : made)
        EXPECT_FALSE(emitter->playing) << "the first glow waits for its delay";
    EXPECT_EQ(State(3, 0), FIELD_OBJECT_STATE_GLOW);
    EXPECT_EQ(State(3, 2), FIELD_OBJECT_STATE_GLOW);
    EXPECT_EQ(State(0, 0), FIELD_OBJECT_STATE_DEFAULT) << "a cleared cell does not glow";

    // The delay runs on the level clock: a standing level does not play it.
    for (int i = 0; i < 600; ++i)
        Frame(false);
    EXPECT_EQ(made[0]->plays, 0);
    const std::uint64_t start = level_time::now();
    while (made[0]->plays == 0 && level_time::now() < start + 10000)
        Frame();
    EXPECT_EQ(level_time::now() - start, 5000u) << "the first play after the start delay";
    for (const auto& emitter : made)
        EXPECT_EQ(emitter->plays, 1);
    // Later plays come the glow period after the last, once all have died.
    const std::uint64_t first = level_time::now();
    while (made[0]->plays == 1 && level_time::now() < first + 10000)
        Frame();
    EXPECT_EQ(level_time::now() - first, 3000u);

    // Two layers down to one: the cell takes the first alias, and its layer
    // below glows.
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(3, 2), true));
    EXPECT_EQ(State(3, 2), FIELD_OBJECT_STATE_DEFAULT);
    Frame();
    ASSERT_EQ(glow.size(), 3u);
    EXPECT_EQ(glow[2].emitter_index, 0u);
    EXPECT_EQ(std::static_pointer_cast<FakeGlow>(glow[2].emitter)->alias, "one_left");
    EXPECT_EQ(State(3, 2), FIELD_OBJECT_STATE_GLOW);

    // A cell cleared leaves the glow; its base tile stays as the break left it.
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(3, 0), true));
    Frame();
    ASSERT_EQ(glow.size(), 2u);
    EXPECT_EQ(glow[0].cell, Cell(0, 2));
    EXPECT_EQ(State(3, 0), FIELD_OBJECT_STATE_DEFAULT);

    // The last cells cleared: the glow is off and nothing is left glowing.
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(0, 2), true));
    ASSERT_TRUE(tiles.BreakPuzzleLayer(Cell(3, 2), true));
    Frame();
    EXPECT_TRUE(glow.empty());
    EXPECT_TRUE(tiles.GetGlowTimer().is_stopped());
    for (std::uint64_t cell = 0; cell < tiles.GetCellCount(); ++cell)
        EXPECT_NE(tiles.GetTileState(cell), FIELD_OBJECT_STATE_GLOW) << cell;
}

// A play that outlasts the glow period on the level clock (where frames are
// slow, a particle emitter's fixed steps, one a frame, take longer than the
// period): the next play starts in the frame the last one dies out, so the
// glow goes on with no frame between two plays, and never stops.
TEST_F(TilesLightTest, APlayThatOutlastsThePeriodIsFollowedAtOnce)
{
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = s.period_max_ms = 1000000;
    s.start_glow_delay_ms = 100;
    s.glow_period_ms = 500; // a play lives 1 s
    s.glow_emitters = {"glow"};
    Load({"1001"});
    const std::uint64_t start = level_time::now();
    while (made.empty() || made[0]->plays == 0)
        Frame();
    int idle_frames = 0;
    std::vector<std::uint64_t> plays_at;
    while (level_time::now() < start + 5000) {
        const int plays = made[0]->plays;
        Frame();
        if (made[0]->plays != plays)
            plays_at.push_back(level_time::now());
        idle_frames += made[0]->IsAlive() ? 0 : 1;
    }
    EXPECT_EQ(idle_frames, 0) << "no frame between two plays";
    ASSERT_GE(plays_at.size(), 3u) << "the glow goes on";
    for (std::size_t i = 1; i < plays_at.size(); ++i)
        EXPECT_NEAR(double(plays_at[i] - plays_at[i - 1]), 1000.0, double(frame_ms)) << "each as the last one ends";
}

// A puzzle ball that adds layers elsewhere, so that more cells are left
// than glow: the glow goes off and its tiles return to their own picture.
TEST_F(TilesLightTest, TheGlowGoesOffWhenMoreCellsAreLeftAgain)
{
    TilesFieldSettings& s = CTilesField::GetSettings();
    s.period_min_ms = s.period_max_ms = 1000000;
    s.n_puzzles_left_for_glow = 1;
    Load({"100", "000", "000"});
    Frame();
    ASSERT_EQ(tiles.GetGlow().size(), 1u);
    EXPECT_TRUE(tiles.GetGlow()[0].emitter == nullptr) << "no alias loaded: a glow without emitter";
    EXPECT_EQ(State(0, 0), FIELD_OBJECT_STATE_GLOW) << "the tile glows all the same";
    ASSERT_EQ(tiles.SetPuzzleCount(Cell(2, 2), 1), 1);
    Frame();
    EXPECT_TRUE(tiles.GetGlow().empty());
    EXPECT_EQ(State(0, 0), FIELD_OBJECT_STATE_DEFAULT);
    EXPECT_EQ(tiles.GetChangeFlags(), 0) << "the glow off clears the change flags";
}

// ---- the settings ----

// The board's settings node gives the wave's times under "Lightwave" and
// the glow's under "LastPuzzlesGlow", in seconds kept as milliseconds; each
// attribute lands in its own setting.
TEST_F(TilesLightTest, TheSettingsAreReadFromTheirOwnAttributes)
{
    struct Case {
        float cell_delay, period_min, period_max, glow_period, start_glow_delay;
        int puzzles_left;
        std::uint64_t cell_delay_ms, period_min_ms, period_max_ms, glow_period_ms, start_glow_delay_ms, left;
    };
    const Case cases[] = {
        {0.25f, 3.0f, 7.5f, 12.0f, 4.5f, 5, 250, 3000, 7500, 12000, 4500, 5},
        {0.05f, 9.0f, 11.0f, 1.5f, 0.75f, 1, 50, 9000, 11000, 1500, 750, 1},
        {1.0f, 0.0f, 2.0f, 0.0f, 6.0f, 0, 1000, 0, 2000, 0, 6000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell delay " + std::to_string(c.cell_delay));
        CTilesField::GetSettings() = TilesFieldSettings{};
        const std::string text = "<Common><Lightwave cell_delay='" + std::to_string(c.cell_delay) + "' period_min='" +
                                 std::to_string(c.period_min) + "' period_max='" + std::to_string(c.period_max) +
                                 "'/><LastPuzzlesGlow glow_period='" + std::to_string(c.glow_period) +
                                 "' start_glow_delay='" + std::to_string(c.start_glow_delay) +
                                 "' n_puzzles_left_for_glow='" + std::to_string(c.puzzles_left) +
                                 "'><Emitters><Emitter alias='one'/><Emitter alias='two'/></Emitters>"
                                 "</LastPuzzlesGlow></Common>";
        const velmo::CXmlFile document(text, true);
        CTilesField::LoadSettings(document.SelectNode("/*"));
        const TilesFieldSettings& s = CTilesField::GetSettings();
        EXPECT_EQ(s.cell_delay_ms, c.cell_delay_ms);
        EXPECT_EQ(s.period_min_ms, c.period_min_ms);
        EXPECT_EQ(s.period_max_ms, c.period_max_ms);
        EXPECT_EQ(s.glow_period_ms, c.glow_period_ms);
        EXPECT_EQ(s.start_glow_delay_ms, c.start_glow_delay_ms);
        EXPECT_EQ(s.n_puzzles_left_for_glow, c.left);
        EXPECT_EQ(s.glow_emitters, (std::vector<std::string>{"one", "two"}));
    }

    // A node without the elements keeps what was read before.
    const velmo::CXmlFile empty("<Common/>", true);
    CTilesField::LoadSettings(empty.SelectNode("/*"));
    EXPECT_EQ(CTilesField::GetSettings().cell_delay_ms, 1000u);
    EXPECT_EQ(CTilesField::GetSettings().start_glow_delay_ms, 6000u);
    EXPECT_EQ(CTilesField::GetSettings().glow_emitters, (std::vector<std::string>{"one", "two"}));
}

} // namespace
} // namespace gamefield_test
