// Boards for the model's tests, drawn as ASCII, one string per row:
//   '#' outside the board, '.' an empty cell of the board, 'x' a disabled one,
//   'R' 'G' 'B' 'Y' 'P' 'O' chips of types 1 to 6,
//   '*' a multi ball, '@' a bomb ball, '$' a puzzle ball.
// Overlays of the same shape add locks and freezes (a digit per cell) and
// generators ('g').  The level uses the types R, G, B, Y unless told.
#pragma once

#include "scenes/game/gamefield/board_model.h"
#include "scenes/game/gamefield/chips_field.h"
#include "scenes/game/gamefield/level_desc.h"

#include "core/random.h"

#include "report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gamefield_test {

constexpr std::int64_t multi_type = 100;
constexpr std::int64_t bomb_type = 101;
constexpr std::int64_t puzzle_type = 102;

inline std::int64_t TypeOf(char c)
{
    switch (c) {
    case 'R': return 1;
    case 'G': return 2;
    case 'B': return 3;
    case 'Y': return 4;
    case 'P': return 5;
    case 'O': return 6;
    case '*': return multi_type;
    case '@': return bomb_type;
    case '$': return puzzle_type;
    default: return -1;
    }
}

inline char CharOf(std::int64_t type)
{
    static const std::string letters = "?RGBYPO";
    if (type >= 1 && type <= 6)
        return letters[static_cast<std::size_t>(type)];
    if (type == multi_type)
        return '*';
    if (type == bomb_type)
        return '@';
    if (type == puzzle_type)
        return '$';
    return '?';
}

inline ChipCatalog TestCatalog()
{
    ChipCatalog catalog;
    for (std::int64_t type = 1; type <= 6; ++type)
        catalog.known.push_back({type, CHIP_KIND_BALL, 10, {}});
    catalog.multi_ball = {multi_type, CHIP_KIND_MULTI_BALL, 0, {}};
    catalog.bomb_ball = {bomb_type, CHIP_KIND_BOMB_BALL, 0, {}};
    catalog.puzzle_ball = {puzzle_type, CHIP_KIND_PUZZLE_BALL, 0, {}};
    return catalog;
}

inline std::vector<ChipDesc> LevelTypes(const std::string& letters = "RGBY")
{
    std::vector<ChipDesc> types;
    for (char c : letters)
        types.push_back({TypeOf(c), CHIP_KIND_BALL, 10, {}});
    return types;
}

// Line multiplier = group size - 2, bombs: 1 for 4, 2 for 5 and more;
// combo multiplier = number of parallel lines x 10.
inline MatchRules TestRules()
{
    MatchRules rules;
    rules.min_line_for_match = 3;
    rules.line_multiplier = [](std::uint64_t size) { return static_cast<int>(size) - 2; };
    rules.bomb_ball_count = [](std::uint64_t size) { return size >= 5 ? 2 : size == 4 ? 1 : 0; };
    rules.combo_multiplier = [](std::uint64_t lines) { return static_cast<int>(lines) * 10; };
    return rules;
}

inline ChipsFieldSettings FastSettings()
{
    ChipsFieldSettings settings;
    settings.ball_fall_time_per_cell = 0.1f;
    settings.ball_grow_time = 0.1f;
    settings.ball_mix_time = 0.1f;
    settings.delay_before_fall = 0.05f;
    settings.swap_time = 0.2f;
    settings.swap_back_time = 0.2f;
    settings.mismatch_sound = "mismatch";
    settings.delay_after_break_freeze = 0.05f;
    settings.delay_after_break_lock = 0.05f;
    settings.bounce_time = 0.05f;
    settings.bounce_row_delay = 0.01f;
    settings.bounce_flattening_time = 0.05f;
    return settings;
}

struct Overlays {
    std::vector<std::string> locks;
    std::vector<std::string> freezes;
    std::vector<std::string> generators;
};

inline char At(const std::vector<std::string>& rows, std::size_t x, std::size_t y)
{
    return y < rows.size() && x < rows[y].size() ? rows[y][x] : ' ';
}

inline LevelDesc MakeLevel(const std::vector<std::string>& rows, const Overlays& overlays = {})
{
    LevelDesc level;
    level.height = static_cast<int>(rows.size());
    level.width = static_cast<int>(rows.front().size());
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            CellDesc cell;
            cell.x = x;
            cell.y = y;
            cell.tile.type = 1;
            cell.ball.active = c != '#';
            cell.ball.disable = c == 'x';
            cell.ball.type = c == '*' ? -1 : TypeOf(c);
            const char lock = At(overlays.locks, std::size_t(x), std::size_t(y));
            const char freeze = At(overlays.freezes, std::size_t(x), std::size_t(y));
            if (lock >= '1' && lock <= '9')
                cell.ball.lock = lock - '0';
            if (freeze >= '1' && freeze <= '9')
                cell.ball.freeze = freeze - '0';
            cell.ball.generator = At(overlays.generators, std::size_t(x), std::size_t(y)) == 'g';
            level.cells.push_back(cell);
        }
    }
    return level;
}

// A grid of `width` x `height` cells at the origin, of the default size.
inline CellGrid GridOf(int width, int height)
{
    CellGrid grid;
    grid.width = width;
    grid.height = height;
    return grid;
}

inline CellGrid GridOf(const LevelDesc& level)
{
    return GridOf(level.width, level.height);
}

// A grid loaded from ASCII with the test catalog, rules and fast settings.
inline void Load(CChipsField& field, const std::vector<std::string>& rows, const Overlays& overlays = {},
                 const std::string& types = "RGBY")
{
    field.SetCatalog(TestCatalog());
    field.SetRules(TestRules());
    field.SetSettings(FastSettings());
    field.SetLevelChipTypes(LevelTypes(types));
    const LevelDesc level = MakeLevel(rows, overlays);
    field.LoadFromLevel(GridOf(level), level, nullptr);
    // A level maps kinds it does not use onto its own; multi balls come in
    // play (from bonuses), so they are placed after loading.
    for (const CellDesc& cell : level.cells)
        if (rows[std::size_t(cell.y)][std::size_t(cell.x)] == '*')
            field.CreateChipAt(std::uint64_t(field.GetGrid().Index(cell.x, cell.y)), multi_type,
                               std::uint64_t(cell.ball.lock), FIELD_OBJECT_STATE_DEFAULT);
}

// The board as ASCII, in the letters above; '.' for a cell of the board
// without a chip, '#' outside.
inline std::vector<std::string> Ascii(const CChipsField& field)
{
    const CellGrid& grid = field.GetGrid();
    std::vector<std::string> rows(static_cast<std::size_t>(grid.height), std::string(static_cast<std::size_t>(grid.width), '#'));
    for (std::uint64_t i = 0; i < field.GetCellCount(); ++i) {
        const ChipsFieldCell* cell = field.GetCell(i);
        char& c = rows[static_cast<std::size_t>(grid.Row(std::int64_t(i)))][static_cast<std::size_t>(grid.Column(std::int64_t(i)))];
        if (cell->state == CELL_OUTSIDE)
            c = '#';
        else
            c = cell->chip ? CharOf(cell->chip->GetType()) : '.';
    }
    return rows;
}

inline std::uint64_t CellAt(const CChipsField& field, int x, int y)
{
    return static_cast<std::uint64_t>(field.GetGrid().Index(x, y));
}

// Runs `seconds` of frames of 10 ms.
inline void RunFor(CChipsField& field, float seconds)
{
    const int frames = static_cast<int>(seconds * 100.0f + 0.5f);
    for (int frame = 0; frame < frames; ++frame)
        field.Update(0.01f);
}

// Plays fall steps the way the board does until nothing moves; returns the
// number of steps that moved something.
inline int SettleBoard(CChipsField& field, std::vector<std::uint64_t>* bombs = nullptr)
{
    std::vector<std::uint64_t> no_bombs;
    std::vector<std::uint64_t>& bomb_cells = bombs != nullptr ? *bombs : no_bombs;
    int steps = 0;
    for (int guard = 0; guard < 500; ++guard) {
        field.EndFallStep();
        field.SettleArrivedChips();
        field.BreakFreezesByFalls();
        field.PlaceBombChips(bomb_cells);
        field.FeedGenerators();
        if (!field.RunColumnPasses())
            break;
        ++steps;
        RunFor(field, field.GetSettings().ball_fall_time_per_cell);
    }
    RunFor(field, 1.0f);
    return steps;
}

// A pair of neighbours whose swap makes a line, from the model's move bits;
// (-1, -1) when the board has none.
inline std::pair<std::int64_t, std::int64_t> ValidMove(CBoardModel& model)
{
    CChipsField& chips = model.Chips();
    const CellGrid& grid = model.GetGrid();
    chips.FindAvailMoves();
    for (std::uint64_t c = 0; c < chips.GetCellCount(); ++c) {
        const std::uint64_t bits = chips.GetMoveBits(c);
        if (bits & MOVE_RIGHT)
            return {std::int64_t(c), grid.Step(std::int64_t(c), 1, 0)};
        if (bits & MOVE_DOWN)
            return {std::int64_t(c), grid.Step(std::int64_t(c), 0, 1)};
    }
    return {-1, -1};
}

} // namespace gamefield_test
