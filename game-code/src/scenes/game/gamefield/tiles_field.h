// The tiles under the cells: a base tile and zero or more puzzle layers on
// top of it, of which only the top one is shown.  Explosions break puzzle
// layers one at a time; a puzzle ball can add layers.  The layer keeps the
// puzzle counters of the level's statistics, from which the board knows
// that the level is complete.  Only layers that can be seen are kept or
// counted, so a level's puzzle layers can always all be broken.
#pragma once

#include "core/timers.h"
#include "scenes/game/gamefield/board_interfaces.h"
#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/game/gamefield/field_statistics.h"
#include "scenes/game/gamefield/level_desc.h"
#include "scenes/game/level_clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velmo {
class CXmlNode;
} // namespace velmo

// A glow emitter over a cell as the tiles drive it.  The game makes them
// from particle aliases; a board without pictures has none.
class IGlowEmitter {
public:
    virtual ~IGlowEmitter() = default;
    virtual void Update(float dt) = 0;
    virtual bool IsAlive() = 0;
    // Plays again from the start.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void MoveBy(float dx, float dy) = 0;
    virtual void Render() = 0;
};

// The light wave over the tiles and the glow on the last puzzle cells, read
// once with the board's settings ("Lightwave", "LastPuzzlesGlow"); times in
// milliseconds.
struct TilesFieldSettings {
    // From one diagonal of the wave to the next, and how long a tile is lit.
    std::uint64_t cell_delay_ms = 100;
    // The random pause between two waves.
    std::uint64_t period_min_ms = 20000;
    std::uint64_t period_max_ms = 20000;
    // The pause after which the glow plays again, and before its first play.
    std::uint64_t glow_period_ms = 10000;
    std::uint64_t start_glow_delay_ms = 5000;
    // The glow is on while 1 to this many puzzle cells are left.
    std::uint64_t n_puzzles_left_for_glow = 3;
    // Alias i glows over a cell with i + 1 layers left; the last one over
    // cells with more.
    std::vector<std::string> glow_emitters;
};

// A cell that glows: its emitter was made from glow alias `emitter_index`
// (none when no alias is loaded or the particles service has none).
struct GlowEntry {
    std::uint64_t cell = 0;
    std::uint64_t emitter_index = 0;
    std::shared_ptr<IGlowEmitter> emitter;
};

struct TileLayer {
    std::int64_t type = -1;
    float angle = 0.0f;
    // A FieldObjectState; -1 none.
    int state = -1;
};

struct TilesFieldCell {
    static constexpr std::uint64_t no_index = ~std::uint64_t(0);

    std::uint64_t index = no_index;
    velmo::core::point2f centre;
    // Element 0 the base tile, element k puzzle layer k.
    std::vector<TileLayer> _tiles;
    std::uint64_t current_layer = 0;
    // The current layer shows a picture.
    bool has_tile = false;
    // Puzzle layers left; equal to the current layer.
    std::uint64_t puzzle_count = 0;
};

class CTilesField {
public:
    // Whether a tile type shows a picture in a state; by default every type
    // but -1 does.  The game hands in its tiles depot's answer.
    using ShowsPredicate = std::function<bool(std::int64_t type, int state)>;

    static TilesFieldSettings& GetSettings();
    // Reads "Lightwave" and "LastPuzzlesGlow" under the board's settings
    // node; a missing attribute keeps the current value, and an "Emitters"
    // list replaces the glow aliases.  Defined with the game's readers
    // (tiles_field_settings.cpp): this library reads no XML.
    static void LoadSettings(const velmo::CXmlNode& settings);
    // Makes the glow emitter of an alias at a cell's centre; null for none.
    using GlowEmitterMaker = std::function<std::shared_ptr<IGlowEmitter>(const std::string& alias, float x, float y)>;

    CTilesField();
    ~CTilesField();

    void SetStatistic(TilesFieldStatistic* statistic) { _statistic = statistic; }
    void SetEventListener(IFieldEvents* events) { _events = events; }
    void SetShowsPredicate(ShowsPredicate shows) { _shows = std::move(shows); }
    void SetGlowEmitterMaker(GlowEmitterMaker maker) { _make_emitter = std::move(maker); }

    // Builds the cells from the level's cells.  With `count` (a fresh start)
    // the puzzle layers are counted into the statistic.  A puzzle count
    // beyond the level's puzzle list or below 0, and a cell named twice, are
    // reported in one line each; only layers that can be broken are kept.
    void LoadFromLevel(const CellGrid& grid, const LevelDesc& level, bool count);
    // The cell's "Tile"; false for a cell without layers (not written).
    bool WriteTile(std::uint64_t cell, TileDesc& out) const;

    bool HasTile(std::uint64_t cell) const;
    bool HasPuzzle(std::uint64_t cell) const;
    std::uint64_t GetPuzzleCount(std::uint64_t cell) const;
    // -1 for a cell without a tile.
    int GetTileState(std::uint64_t cell) const;
    // The first cell whose puzzle count is `count`; -1 when none.
    std::int64_t FindPuzzleCell(std::uint64_t count) const;
    const TilesFieldCell* GetCell(std::uint64_t cell) const;
    std::uint64_t GetCellCount() const { return _cells.size(); }
    // Puzzle layers left on the whole field.
    std::uint64_t CountPuzzleLayers() const;

    bool BreakPuzzleLayer(std::uint64_t cell, bool with_effect);
    // Sets a cell's puzzle count, capped by the level's puzzle list; returns
    // the change.
    std::int64_t SetPuzzleCount(std::uint64_t cell, std::uint64_t count);
    // Flags or-ed since the last clear: 1 a layer broke, 2 counts were set.
    int GetChangeFlags() const { return _change_flags; }
    void ClearChangeFlags() { _change_flags = 0; }
    void MoveBy(float dx, float dy);

    // Per frame: the light wave, then the glow.
    void Update(float dt);
    // The glow's emitters, in the order the cells began to glow.
    void RenderGlow();

    // The light wave sweeps the tiles diagonal by diagonal from the top-left
    // corner, on the loop clock, a random period after the last one ended.
    // Stopping it returns the lit tiles and waits for a restart of the period.
    void StopWave();
    void RestartWavePeriod();
    bool IsWaveRunning() const { return _wave_running; }
    std::uint64_t GetWavePeriodMs() const { return _wave_period_ms; }
    const velmo::core::loop_timer& GetWaveTimer() const { return _wave_timer; }
    // The glow on the last puzzle cells, on the level clock.
    const std::vector<GlowEntry>& GetGlow() const { return _glow; }
    const level_timer& GetGlowTimer() const { return _glow_timer; }

private:
    struct WaveCellTimer {
        velmo::core::loop_timer timer;
        std::uint64_t delay_ms = 0;
    };

    void StartWave();
    void UpdateWave();
    // Lit tiles back to "DEFAULT", every cell's timer stopped.
    void EndWave();
    void UpdateGlow(float dt);
    // The glow off: the glowing tiles back to "DEFAULT", no entries.
    void EndGlow();
    GlowEntry MakeGlowEntry(std::uint64_t cell) const;
    std::uint64_t GlowEmitterIndex(std::uint64_t puzzle_count) const;
    int CurrentState(const TilesFieldCell& cell) const;

    TilesFieldCell* Cell(std::uint64_t cell);
    bool Shows(std::int64_t type, int state) const;
    void AddLayer(TilesFieldCell& cell, std::int64_t type, float angle);
    void SetLayer(TilesFieldCell& cell, std::uint64_t layer, int state);
    bool SetState(TilesFieldCell& cell, int state, bool with_effect);

    CellGrid _grid;
    std::vector<LevelPuzzleDesc> _puzzles;
    std::vector<TilesFieldCell> _cells;
    int _change_flags = 0;
    TilesFieldStatistic* _statistic = nullptr;
    IFieldEvents* _events = nullptr;
    ShowsPredicate _shows;
    GlowEmitterMaker _make_emitter;

    // The pause between waves is drawn from a source of its own: a look
    // never changes the random course of play.
    std::minstd_rand _wave_random{20231};
    velmo::core::loop_timer _wave_timer;
    std::uint64_t _wave_period_ms = 0;
    bool _wave_running = false;
    std::vector<WaveCellTimer> _wave_cells;

    std::vector<GlowEntry> _glow;
    level_timer _glow_timer;
    std::uint64_t _glow_period_ms = 0;
};
