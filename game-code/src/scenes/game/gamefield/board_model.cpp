/*
 * Holds the board's model: the grid geometry, the tiles field and the chips field. It loads them
 * from a level description, either fresh or from a saved board text. A saved text is accepted only
 * if it parses and no puzzle layer repeats a cell's base tile; a damaged save falls back to a
 * fresh start. SaveLevel rebuilds a level description from the live tiles and chips and writes it
 * as text, the same form ResumeLevel reads back. Moving the board shifts the grid and both fields
 * together.
 */
#include "scenes/game/gamefield/board_model.h"

#include "scenes/game/gamefield/level_file.h"

#include "core/assert.h"
#include "core/text.h"

namespace {

// A saved board whose puzzle layers would repeat a cell's base tile cannot
// be played (the tiles refuse it as a content fault); it is damaged.
bool HasPlayableTiles(const LevelDesc& level, std::string& error)
{
    // Each cell is checked against each puzzle layer; the first match stops with an error naming
    // that cell's column and row.
    for (const CellDesc& cell : level.cells) {
        for (const LevelPuzzleDesc& puzzle : level.puzzles) {
            if (puzzle.tile == cell.tile.type) {
                error = "a puzzle layer repeats the base tile of cell (" + std::to_string(cell.x) + ", " +
                        std::to_string(cell.y) + ")";
                return false;
            }
        }
    }
    return true;
}

bool ReadSavedBoard(const std::string& saved_text, LevelDesc& saved, std::string& error)
{
    // The tile check runs only when the text parsed.
    return ReadLevelText(saved_text, saved, error) && HasPlayableTiles(saved, error);
}

} // namespace

std::string CheckSavedBoard(const std::string& saved_text, std::string& error)
{
    LevelDesc saved;
    // A valid board is rewritten from its parsed description. An empty result means the board is
    // damaged, and error says why.
    return ReadSavedBoard(saved_text, saved, error) ? WriteLevelText(saved) : std::string();
}

CBoardModel::CBoardModel()
{
    // The tiles field counts into _tile_counts. StartLevel zeroes it, and a resume keeps it.
    _tiles.SetStatistic(&_tile_counts);
}

void CBoardModel::SetCellSize(float width, float height)
{
    _grid.cell_width = width;
    _grid.cell_height = height;
}

void CBoardModel::Load(const LevelDesc& level, const std::vector<ChipDesc>& chip_types, bool fresh)
{
    // Kept for its settings and puzzle layers, which DescribeLevel copies back into a save.
    _level = level;
    _grid.width = level.width;
    _grid.height = level.height;
    _grid.pos_x = level.pos_x;
    _grid.pos_y = level.pos_y;
    _chips.SetLevelChipTypes(chip_types);
    _chips.SetPuzzleBallProbabilities(level.settings.puzzle_ball_probability,
                                      level.settings.puzzle_ball_probability_at_start);
    _tiles.LoadFromLevel(_grid, level, fresh);
    // Zeroed on every load, but only a fresh load lets the chips field count into it; a resumed
    // level keeps zero chip counts.
    _chip_counts = ChipsFieldCounts{};
    _chips.LoadFromLevel(_grid, level, fresh ? &_chip_counts : nullptr);
    _loaded = true;
}

void CBoardModel::StartLevel(const LevelDesc& level, const std::vector<ChipDesc>& chip_types)
{
    // A fresh start zeroes the tile statistics before the tiles load and count again.
    _tile_counts = TilesFieldStatistic{};
    Load(level, chip_types, true);
}

bool CBoardModel::ResumeLevel(const std::string& saved_text, const LevelDesc& fresh,
                              const std::vector<ChipDesc>& fresh_types)
{
    LevelDesc saved;
    std::string error;
    // A damaged save is reported and replaced by a fresh start. The false return tells the caller
    // the save was dropped.
    if (!ReadSavedBoard(saved_text, saved, error)) {
        VELMO_REPORT(warning, velmo::core::format_string(
                                  "GameField: the saved board is damaged (%s); it is dropped and the level starts fresh.",
                                  error.c_str()));
        StartLevel(fresh, fresh_types);
        return false;
    }
    std::vector<ChipDesc> types;
    // On resume the chip kinds come from the catalog by saved id, not from fresh_types. Unknown
    // ids are skipped, so the level may resume with fewer kinds.
    for (std::int64_t id : saved.settings.use_ball_types) {
        const ChipDesc* known = _chips.GetCatalog().Find(id);
        if (known == nullptr) {
            VELMO_REPORT(error, velmo::core::format_string("GameField: no chip kind %lld in the saved board; left out.",
                                                           static_cast<long long>(id)));
            continue;
        }
        types.push_back(*known);
    }
    Load(saved, types, false);
    return true;
}

void CBoardModel::MoveBy(float dx, float dy)
{
    _grid.pos_x += dx;
    _grid.pos_y += dy;
    _chips.MoveBy(dx, dy);
    _tiles.MoveBy(dx, dy);
}

LevelDesc CBoardModel::DescribeLevel() const
{
    LevelDesc level;
    level.settings = _level.settings;
    // The kinds are re-listed from the chips field's current types rather than from the loaded
    // level.
    level.settings.use_ball_types.clear();
    for (const ChipDesc& type : _chips.GetLevelChipTypes())
        level.settings.use_ball_types.push_back(type.type);
    level.puzzles = _level.puzzles;
    level.width = _grid.width;
    level.height = _grid.height;
    level.pos_x = _grid.pos_x;
    level.pos_y = _grid.pos_y;
    for (std::int64_t i = 0; i < _grid.CellCount(); ++i) {
        CellDesc cell;
        // A cell whose tile does not write is left out of the description, ball included.
        if (!_tiles.WriteTile(static_cast<std::uint64_t>(i), cell.tile))
            continue;
        cell.x = _grid.Column(i);
        cell.y = _grid.Row(i);
        cell.ball = _chips.WriteBall(static_cast<std::uint64_t>(i));
        level.cells.push_back(cell);
    }
    return level;
}

std::string CBoardModel::SaveLevel() const
{
    // Before any load there is nothing to save, and the text is empty.
    return _loaded ? WriteLevelText(DescribeLevel()) : std::string();
}
