// What the fuzz targets over boards share: a board model over a small chip
// catalogue, and a little play on it.
#pragma once

#include "scenes/game/gamefield/board_model.h"

#include <cstdint>
#include <vector>

namespace velmo::fuzz {

// One board model for the whole run, over a small catalogue of balls and
// the three special balls.
inline CBoardModel& BoardModel()
{
    static CBoardModel model;
    static const bool ready = [] {
        ChipCatalog catalog;
        for (std::int64_t type = 1; type <= 6; ++type)
            catalog.known.push_back({type, CHIP_KIND_BALL, 10, {type == 6 ? 3 : 0, type == 6 ? 1 : 0}});
        catalog.multi_ball = {100, CHIP_KIND_MULTI_BALL, 0, {}};
        catalog.bomb_ball = {101, CHIP_KIND_BOMB_BALL, 0, {}};
        catalog.puzzle_ball = {102, CHIP_KIND_PUZZLE_BALL, 0, {}};
        model.Chips().SetCatalog(catalog);
        MatchRules rules;
        rules.line_multiplier = [](std::uint64_t size) { return static_cast<int>(size); };
        rules.bomb_ball_count = [](std::uint64_t size) { return size > 4 ? 2 : 1; };
        rules.combo_multiplier = [](std::uint64_t lines) { return static_cast<int>(lines); };
        model.Chips().SetRules(rules);
        return true;
    }();
    (void)ready;
    return model;
}

// A little play: the start fill, the move search and top-up, a swap and
// its lines, hits, and a few fall steps.
inline void PlayBoard(CBoardModel& model)
{
    CChipsField& chips = model.Chips();
    chips.FillEmptyCells();
    chips.TopUpMoves(3);
    const auto moves = chips.GetAvailMoves(-1);
    MatchResult result;
    std::vector<std::uint64_t> bombs;
    if (!moves->empty()) {
        const AvailMoveDesc move = *moves->begin();
        chips.SwapChips(move.first_cell, move.second_cell);
        chips.FindLines(static_cast<std::int64_t>(move.first_cell), static_cast<std::int64_t>(move.second_cell), result);
        chips.SelectBombCells(static_cast<std::int64_t>(move.first_cell), static_cast<std::int64_t>(move.second_cell),
                              result, bombs);
        for (std::uint64_t cell : result.matched_cells) {
            chips.BreakFreeze(cell, true);
            chips.BreakLock(cell, true);
            model.Tiles().BreakPuzzleLayer(cell, true);
            if (chips.IsChipReady(cell))
                chips.SetChipState(cell, FIELD_OBJECT_STATE_DEAD, true);
        }
    }
    chips.FindLines(-1, -1, result);
    for (int step = 0; step < 4; ++step) {
        chips.EndFallStep();
        chips.SettleArrivedChips();
        chips.BreakFreezesByFalls();
        chips.PlaceBombChips(bombs);
        chips.FeedGenerators();
        chips.RunColumnPasses();
        for (int frame = 0; frame < 10; ++frame)
            chips.Update(0.1f);
    }
}

} // namespace velmo::fuzz
