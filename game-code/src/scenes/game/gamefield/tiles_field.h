// The tiles under the cells: a base tile and zero or more puzzle layers on
// top of it, of which only the top one is shown.  Explosions break puzzle
// layers one at a time; a puzzle ball can add layers.  The layer keeps the
// puzzle counters of the level's statistics, from which the board knows
// that the level is complete.  Only layers that can be seen are kept or
// counted, so a level's puzzle layers can always all be broken.
#pragma once

#include "scenes/game/gamefield/board_interfaces.h"
#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/game/gamefield/field_statistics.h"
#include "scenes/game/gamefield/level_desc.h"

#include <cstdint>
#include <functional>
#include <vector>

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

    void SetStatistic(TilesFieldStatistic* statistic) { _statistic = statistic; }
    void SetEventListener(IFieldEvents* events) { _events = events; }
    void SetShowsPredicate(ShowsPredicate shows) { _shows = std::move(shows); }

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

private:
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
};
