/*
 * Keeps the tiles under each cell of the board: a base tile plus a stack of puzzle layers, of
 * which the layer at `current_layer` is the one shown. LoadFromLevel builds the stacks from a
 * level description and the level's shared puzzle list, then BreakPuzzleLayer and SetPuzzleCount
 * move each cell's current layer down or up while keeping the statistic's puzzle counters in step.
 * Each frame, Update runs a light wave that lights tiles diagonal by diagonal after a random
 * pause, then a glow that marks the last few puzzle cells. Both effects work only through tile
 * states, and each leaves alone tiles that are in a state other than its own or the default.
 */
#include "scenes/game/gamefield/tiles_field.h"

#include "scenes/game/gamefield/chip_kinds.h"

#include "core/assert.h"
#include "core/text.h"

#include <algorithm>
#include <random>

TilesFieldSettings& CTilesField::GetSettings()
{
    // One settings object shared by every field, so all boards use the same wave and glow timings.
    static TilesFieldSettings settings;
    return settings;
}

CTilesField::CTilesField() = default;

CTilesField::~CTilesField() = default;

TilesFieldCell* CTilesField::Cell(std::uint64_t cell)
{
    return cell < _cells.size() ? &_cells[cell] : nullptr;
}

const TilesFieldCell* CTilesField::GetCell(std::uint64_t cell) const
{
    return cell < _cells.size() ? &_cells[cell] : nullptr;
}

bool CTilesField::Shows(std::int64_t type, int state) const
{
    // A type of -1 or a negative state never shows a picture; with no predicate set, every other
    // type shows in every state.
    if (type == -1 || state < 0)
        return false;
    return _shows ? _shows(type, state) : true;
}

void CTilesField::AddLayer(TilesFieldCell& cell, std::int64_t type, float angle)
{
    // A new layer with the same type as the base tile is reported as a crash-kind assert, giving
    // the index the layer would take and the cell's column and row; the layer is then appended
    // anyway, with no state yet.
    if (!cell._tiles.empty() && type == cell._tiles.front().type) {
        const velmo::core::point2i at(_grid.Column(static_cast<std::int64_t>(cell.index)),
                                      _grid.Row(static_cast<std::int64_t>(cell.index)));
        velmo::core::report_assert(velmo::core::assert_kind::crash, true, "game-code/src/scenes/game/gamefield/tiles_field",
                                   137,
                                   velmo::core::format_string("Game field: invalid puzzle layer %d in cell (%d, %d)",
                                                              static_cast<int>(cell._tiles.size()), at.x, at.y));
    }
    cell._tiles.push_back({type, angle, -1});
}

void CTilesField::SetLayer(TilesFieldCell& cell, std::uint64_t layer, int state)
{
    if (cell._tiles.empty())
        return;
    // An index past the stack is reported and clamped to the top layer, e.g. layer 5 on a stack of
    // 3 becomes layer 2.
    if (layer >= cell._tiles.size()) {
        velmo::core::report_assert(velmo::core::assert_kind::warning, true,
                                   "game-code/src/scenes/game/gamefield/tiles_field", 150, "tile_index < _tiles.size()");
        layer = cell._tiles.size() - 1;
    }
    TileLayer& shown = cell._tiles[layer];
    cell.current_layer = layer;
    cell.has_tile = Shows(shown.type, state);
    shown.state = cell.has_tile ? state : -1;
    // Keeps the invariant that the puzzle count equals the current layer, since layer k has k
    // puzzle layers left below and including it.
    cell.puzzle_count = layer;
}

bool CTilesField::SetState(TilesFieldCell& cell, int state, bool with_effect)
{
    if (!cell.has_tile)
        return false;
    TileLayer& layer = cell._tiles[cell.current_layer];
    // A layer with no picture for the requested state is marked as having no state and the call
    // fails, but `has_tile` is left as it was; listeners hear only about states that took.
    if (!Shows(layer.type, state)) {
        layer.state = -1;
        return false;
    }
    layer.state = state;
    if (_events != nullptr)
        _events->OnTileState(cell.index, state, with_effect);
    return true;
}

void CTilesField::LoadFromLevel(const CellGrid& grid, const LevelDesc& level, bool count)
{
    _grid = grid;
    _puzzles = level.puzzles;
    // Every cell is reset, so cells the level does not name end up with no layers and no tile.
    _cells.assign(static_cast<std::size_t>(grid.CellCount()), TilesFieldCell{});
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        _cells[i].index = i;
        _cells[i].centre = grid.Center(static_cast<std::int64_t>(i));
    }
    std::vector<bool> named(_cells.size(), false);
    for (const CellDesc& desc : level.cells) {
        const std::int64_t index = grid.Index(desc.x, desc.y);
        // Cells outside the grid are skipped without a report.
        if (index == CellGrid::no_cell)
            continue;
        TilesFieldCell& cell = _cells[static_cast<std::uint64_t>(index)];
        if (named[static_cast<std::uint64_t>(index)])
            VELMO_REPORT(warning, velmo::core::format_string("Game field: cell (%d, %d) is named twice; the last one counts.",
                                                             desc.x, desc.y));
        named[static_cast<std::uint64_t>(index)] = true;
        std::int64_t puzzle_count = desc.tile.puzzle_count;
        // Out-of-range counts are clamped, e.g. -2 becomes 0, and 7 with a four-entry puzzle list
        // becomes 4.
        if (puzzle_count < 0 || static_cast<std::uint64_t>(puzzle_count) > _puzzles.size()) {
            const std::int64_t capped = puzzle_count < 0 ? 0 : static_cast<std::int64_t>(_puzzles.size());
            VELMO_REPORT(warning, velmo::core::format_string(
                                      "Game field: puzzle_count %lld in cell (%d, %d) taken as %lld, the layers there are.",
                                      static_cast<long long>(puzzle_count), desc.x, desc.y, static_cast<long long>(capped)));
            puzzle_count = capped;
        }
        // Clearing first means a cell named twice keeps only the last description.
        cell._tiles.clear();
        AddLayer(cell, desc.tile.type, desc.tile.angle);
        for (std::int64_t k = 0; k < puzzle_count; ++k)
            AddLayer(cell, _puzzles[static_cast<std::size_t>(k)].tile, _puzzles[static_cast<std::size_t>(k)].angle);
        // A puzzle layer without a picture could never be seen or broken.
        const auto hidden = std::find_if(cell._tiles.begin() + 1, cell._tiles.end(), [this](const TileLayer& layer) {
            return !Shows(layer.type, FIELD_OBJECT_STATE_DEFAULT);
        });
        if (hidden != cell._tiles.end()) {
            VELMO_REPORT(warning, velmo::core::format_string(
                                      "Game field: puzzle layers in cell (%d, %d) have no picture; dropped.", desc.x, desc.y));
            cell._tiles.resize(1);
        }
        // Shows the top layer, which sets the puzzle count to the number of layers kept above the
        // base tile.
        SetLayer(cell, cell._tiles.size() - 1, FIELD_OBJECT_STATE_DEFAULT);
    }
    // Only cells whose top layer shows are counted, the same rule CountPuzzleLayers uses.
    if (count && _statistic != nullptr) {
        for (const TilesFieldCell& cell : _cells) {
            if (cell.has_tile && cell.puzzle_count != 0) {
                _statistic->n_puzzles += static_cast<std::int64_t>(cell.puzzle_count);
                ++_statistic->n_puzzle_cells;
            }
        }
    }
    _wave_cells.assign(_cells.size(), WaveCellTimer{});
    _wave_running = false;
    RestartWavePeriod();
    // Value 2 makes the next UpdateGlow rebuild its entries from the new cells.
    _change_flags = 2;
    _glow.clear();
    _glow_timer.stop();
}

bool CTilesField::WriteTile(std::uint64_t cell, TileDesc& out) const
{
    const TilesFieldCell* c = GetCell(cell);
    if (c == nullptr || c->_tiles.empty())
        return false;
    // Writes the base tile and the count left, not the layers themselves: reading it back rebuilds
    // that many layers from the level's puzzle list.
    out.type = c->_tiles.front().type;
    out.angle = c->_tiles.front().angle;
    out.puzzle_count = static_cast<std::int64_t>(c->puzzle_count);
    return true;
}

bool CTilesField::HasTile(std::uint64_t cell) const
{
    const TilesFieldCell* c = GetCell(cell);
    return c != nullptr && c->has_tile;
}

bool CTilesField::HasPuzzle(std::uint64_t cell) const
{
    // HasTile has already checked the index, so the direct indexing below it stays in range.
    return HasTile(cell) && _cells[cell].puzzle_count != 0;
}

std::uint64_t CTilesField::GetPuzzleCount(std::uint64_t cell) const
{
    return HasTile(cell) ? _cells[cell].puzzle_count : 0;
}

int CTilesField::GetTileState(std::uint64_t cell) const
{
    return HasTile(cell) ? _cells[cell]._tiles[_cells[cell].current_layer].state : -1;
}

std::int64_t CTilesField::FindPuzzleCell(std::uint64_t count) const
{
    // Cells without a tile are not excluded, so a count of 0 also matches an empty cell.
    for (const TilesFieldCell& cell : _cells)
        if (cell.puzzle_count == count)
            return static_cast<std::int64_t>(cell.index);
    return -1;
}

std::uint64_t CTilesField::CountPuzzleLayers() const
{
    std::uint64_t layers = 0;
    for (const TilesFieldCell& cell : _cells)
        if (cell.has_tile)
            layers += cell.puzzle_count;
    return layers;
}

bool CTilesField::BreakPuzzleLayer(std::uint64_t cell, bool with_effect)
{
    TilesFieldCell* c = Cell(cell);
    if (c == nullptr || !c->has_tile || c->puzzle_count == 0)
        return false;
    // A wave passing over the cell goes on over the layer below.
    const int below = _wave_running && CurrentState(*c) == FIELD_OBJECT_STATE_LIGHTWAVE ? FIELD_OBJECT_STATE_LIGHTWAVE
                                                                                          : FIELD_OBJECT_STATE_DEFAULT;
    SetState(*c, FIELD_OBJECT_STATE_DEAD, with_effect);
    // Broken layers stay in `_tiles`; only the current layer moves down, and SetPuzzleCount can
    // later show them again.
    SetLayer(*c, c->puzzle_count - 1, below);
    if (_events != nullptr)
        _events->OnTileState(cell, below, false);
    if (_statistic != nullptr) {
        // The cell counts as cleared only when its last puzzle layer has gone.
        if (c->puzzle_count == 0)
            ++_statistic->n_puzzle_cells_broke;
        ++_statistic->n_puzzles_broke;
    }
    _change_flags |= 1;
    return true;
}

std::int64_t CTilesField::SetPuzzleCount(std::uint64_t cell, std::uint64_t count)
{
    TilesFieldCell* c = Cell(cell);
    // Returns 0 without any change for a missing cell, a cell without a tile, or a count it
    // already has.
    if (c == nullptr || !c->has_tile || c->puzzle_count == count)
        return 0;
    const std::uint64_t old = c->puzzle_count;
    const std::uint64_t target = std::min<std::uint64_t>(count, _puzzles.size());
    // Computed from the capped target, so the statistic moves by the layers actually shown; the
    // change is negative when the count is lowered.
    const std::int64_t change = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(old);
    const std::uint64_t top = c->_tiles.empty() ? 0 : c->_tiles.size() - 1;
    // Starts at the current top of the stack, so layers kept from earlier breaks are reused and
    // only the missing ones are appended.
    for (std::uint64_t k = top; k < target; ++k)
        if (_puzzles[k].tile != -1)
            AddLayer(*c, _puzzles[k].tile, _puzzles[k].angle);
    SetLayer(*c, target, FIELD_OBJECT_STATE_DEFAULT);
    if (_statistic != nullptr) {
        // A cell that had no puzzle layers becomes one more puzzle cell.
        if (old == 0 && change != 0)
            ++_statistic->n_puzzle_cells;
        _statistic->n_puzzles += change;
    }
    if (change != 0)
        _change_flags |= 2;
    return change;
}

void CTilesField::MoveBy(float dx, float dy)
{
    _grid.pos_x += dx;
    _grid.pos_y += dy;
    for (TilesFieldCell& cell : _cells)
        cell.centre += velmo::core::point2f(dx, dy);
    for (GlowEntry& entry : _glow) {
        if (entry.emitter) {
            entry.emitter->MoveBy(dx, dy);
            // An update with zero time lets the emitter take its new position without advancing
            // its effect.
            entry.emitter->Update(0.0f);
        }
    }
}

int CTilesField::CurrentState(const TilesFieldCell& cell) const
{
    return cell.has_tile ? cell._tiles[cell.current_layer].state : -1;
}

void CTilesField::Update(float dt)
{
    UpdateWave();
    UpdateGlow(dt);
}

void CTilesField::RenderGlow()
{
    for (const GlowEntry& entry : _glow)
        if (entry.emitter)
            entry.emitter->Render();
}

// ---- the light wave ----

void CTilesField::StartWave()
{
    const std::uint64_t step = GetSettings().cell_delay_ms;
    // Diagonal d holds the cells with x + y = d; e.g. a 4 x 3 grid has 6 diagonals, and cell (2,
    // 1) starts after 3 steps, 300 ms with the default step.
    const int diagonals = _grid.width + _grid.height - 1;
    for (int d = 0; d < diagonals; ++d) {
        for (int x = 0; x <= d; ++x) {
            const std::int64_t index = _grid.Index(x, d - x);
            // Coordinates past the grid on long diagonals, and cells without a tile, get no timer.
            if (index == CellGrid::no_cell || !_cells[static_cast<std::uint64_t>(index)].has_tile)
                continue;
            WaveCellTimer& cell = _wave_cells[static_cast<std::uint64_t>(index)];
            cell.timer.restart();
            cell.delay_ms = static_cast<std::uint64_t>(d) * step;
        }
    }
}

void CTilesField::UpdateWave()
{
    // When no wave is running, nothing happens until the random pause drawn by RestartWavePeriod
    // has passed on the wave timer.
    if (!_wave_running &&
        (_wave_timer.is_stopped() || static_cast<std::uint64_t>(_wave_timer.time()) < _wave_period_ms))
        return;
    if (!_wave_running) {
        StartWave();
        _wave_running = true;
    }
    bool done = true;
    for (TilesFieldCell& cell : _cells) {
        WaveCellTimer& wave = _wave_cells[cell.index];
        const int state = CurrentState(cell);
        // Tiles in any other state, such as glowing or dead, drop out of the wave.
        if (state != FIELD_OBJECT_STATE_DEFAULT && state != FIELD_OBJECT_STATE_LIGHTWAVE) {
            wave.timer.stop();
            continue;
        }
        // A tile that reaches its delay is lit with its timer stopped; on the next frame this
        // branch gives it one more step before it goes out.
        if (state == FIELD_OBJECT_STATE_LIGHTWAVE && wave.timer.is_stopped()) {
            // Lit now: it goes out after one step of the wave.
            wave.timer.restart();
            wave.delay_ms = GetSettings().cell_delay_ms;
            done = false;
            continue;
        }
        if (wave.timer.is_stopped())
            continue;
        done = false;
        if (static_cast<std::uint64_t>(wave.timer.time()) < wave.delay_ms)
            continue;
        // Unlit tiles whose type has no wave picture are passed over without being lit.
        wave.timer.stop();
        if (state == FIELD_OBJECT_STATE_LIGHTWAVE)
            SetState(cell, FIELD_OBJECT_STATE_DEFAULT, false);
        else if (Shows(cell._tiles[cell.current_layer].type, FIELD_OBJECT_STATE_LIGHTWAVE))
            SetState(cell, FIELD_OBJECT_STATE_LIGHTWAVE, false);
    }
    // The wave ends once no cell's timer is running, and a new pause is drawn.
    if (done)
        RestartWavePeriod();
}

void CTilesField::EndWave()
{
    for (TilesFieldCell& cell : _cells) {
        if (CurrentState(cell) == FIELD_OBJECT_STATE_LIGHTWAVE)
            SetState(cell, FIELD_OBJECT_STATE_DEFAULT, false);
        // The size check covers an end requested before LoadFromLevel has sized the per-cell
        // timers.
        if (cell.index < _wave_cells.size())
            _wave_cells[cell.index].timer.stop();
    }
    _wave_running = false;
}

void CTilesField::StopWave()
{
    _wave_timer.stop();
    EndWave();
}

void CTilesField::RestartWavePeriod()
{
    // A wave cut short leaves no tile lit for the whole pause.
    if (_wave_running)
        EndWave();
    const TilesFieldSettings& s = GetSettings();
    // Limits given in the wrong order are swapped; equal limits give that exact pause.
    const std::uint64_t low = std::min(s.period_min_ms, s.period_max_ms);
    const std::uint64_t high = std::max(s.period_min_ms, s.period_max_ms);
    _wave_period_ms = std::uniform_int_distribution<std::uint64_t>(low, high)(_wave_random);
    _wave_timer.restart();
    _wave_running = false;
}

// ---- the glow on the last puzzle cells ----

std::uint64_t CTilesField::GlowEmitterIndex(std::uint64_t puzzle_count) const
{
    const std::vector<std::string>& aliases = GetSettings().glow_emitters;
    if (aliases.empty() || puzzle_count == 0)
        return 0;
    // With three aliases, a cell with 1 layer left uses alias 0 and one with 5 left uses alias 2.
    return std::min<std::uint64_t>(puzzle_count - 1, aliases.size() - 1);
}

GlowEntry CTilesField::MakeGlowEntry(std::uint64_t cell) const
{
    GlowEntry entry;
    entry.cell = cell;
    const std::vector<std::string>& aliases = GetSettings().glow_emitters;
    // Without aliases the entry keeps emitter index 0 and has no emitter.
    if (aliases.empty())
        return entry;
    entry.emitter_index = GlowEmitterIndex(GetPuzzleCount(cell));
    const TilesFieldCell* c = GetCell(cell);
    if (c != nullptr && _make_emitter)
        entry.emitter = _make_emitter(aliases[entry.emitter_index], c->centre.x, c->centre.y);
    return entry;
}

void CTilesField::EndGlow()
{
    _glow_timer.stop();
    for (const GlowEntry& entry : _glow) {
        TilesFieldCell* c = Cell(entry.cell);
        if (c != nullptr && CurrentState(*c) == FIELD_OBJECT_STATE_GLOW)
            SetState(*c, FIELD_OBJECT_STATE_DEFAULT, false);
    }
    // Also clears the change flags that GetChangeFlags reports.
    _change_flags = 0;
    _glow.clear();
}

void CTilesField::UpdateGlow(float dt)
{
    const TilesFieldSettings& s = GetSettings();
    const std::int64_t left =
        _statistic != nullptr ? _statistic->n_puzzle_cells - _statistic->n_puzzle_cells_broke : 0;
    // With the default threshold of 3, the glow is off with 5 puzzle cells left and on with 2; it
    // is also off when the count is 0 or there is no statistic.
    if (left <= 0 || static_cast<std::uint64_t>(left) > s.n_puzzles_left_for_glow) {
        EndGlow();
        return;
    }
    // Cells cleared leave the glow; a cell that lost a layer takes the
    // emitter of its new count.
    std::uint64_t alive = 0;
    for (auto it = _glow.begin(); it != _glow.end();) {
        const std::uint64_t count = GetPuzzleCount(it->cell);
        if (count == 0) {
            it = _glow.erase(it);
            continue;
        }
        // A new emitter is made only when the layer count moves into another alias.
        if (it->emitter_index != GlowEmitterIndex(count))
            *it = MakeGlowEntry(it->cell);
        if (it->emitter) {
            it->emitter->Update(dt);
            if (it->emitter->IsAlive())
                ++alive;
        }
        ++it;
    }
    // The emitters replay only once the period has passed and none is still playing; every later
    // replay waits the full glow period.
    if (_glow_timer.is_running() && static_cast<std::uint64_t>(_glow_timer.time()) >= _glow_period_ms && alive == 0) {
        for (const GlowEntry& entry : _glow)
            if (entry.emitter)
                entry.emitter->Play();
        _glow_period_ms = s.glow_period_ms;
        _glow_timer.restart();
    }
    // Entries are rebuilt only when there are none or when the flags are exactly 2, so a broken
    // layer alone adds no cells.
    if (_glow.empty() || _change_flags == 2) {
        const bool first = _glow.empty();
        if (first) {
            _glow_period_ms = s.start_glow_delay_ms;
            _glow_timer.restart();
        }
        for (const TilesFieldCell& cell : _cells) {
            if (!cell.has_tile || cell.puzzle_count == 0)
                continue;
            if (std::any_of(_glow.begin(), _glow.end(), [&cell](const GlowEntry& e) { return e.cell == cell.index; }))
                continue;
            _glow.push_back(MakeGlowEntry(cell.index));
            // The first glow waits for the timer.
            if (first && _glow.back().emitter)
                _glow.back().emitter->Stop();
        }
    }
    for (const GlowEntry& entry : _glow) {
        TilesFieldCell* c = Cell(entry.cell);
        // Only tiles in the default state start to glow, so a tile lit by the wave is left lit;
        // once it glows, the wave passes over it.
        if (c != nullptr && CurrentState(*c) == FIELD_OBJECT_STATE_DEFAULT)
            SetState(*c, FIELD_OBJECT_STATE_GLOW, false);
    }
}
