// Fuzzes the level file reader in both its forms and the board model over
// what it reads.  An input whose first byte is even is a shipped level
// started fresh: a crash report for a content fault (a puzzle layer of the
// base tile) is the designed end there.  An odd first byte makes it a saved
// board resumed: that must never stop the game, and a board that loads is
// played a little, saved, and must read back to the same text.
#include "scenes/game/gamefield/board_model.h"
#include "scenes/game/gamefield/level_file.h"

#include "core/assert.h"
#include "core/random.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

CBoardModel& Model()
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
void Play(CBoardModel& model)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velmo::core::seed_random(1);
    const bool saved = size != 0 && (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + (size != 0 ? 1 : 0), size != 0 ? size - 1 : 0);
    CBoardModel& model = Model();
    LevelDesc level;
    std::string error;
    if (saved) {
        LevelDesc fresh;
        fresh.width = 3;
        fresh.height = 3;
        ChipDesc red;
        red.type = 1;
        model.ResumeLevel(text, fresh, {red});
    } else {
        if (!ReadLevelText(text, level, error))
            return 0;
        std::vector<ChipDesc> types;
        for (std::int64_t type = 1; type <= 4; ++type)
            types.push_back({type, CHIP_KIND_BALL, 10, {}});
        try {
            model.StartLevel(level, types);
        } catch (const velmo::core::crush_exception&) {
            return 0;
        }
    }
    Play(model);
    const std::string written = model.SaveLevel();
    LevelDesc again;
    if (!ReadLevelText(written, again, error) || WriteLevelText(again) != written)
        std::abort();
    return 0;
}
