// The board model's per-move searches on full 9 x 9 and 12 x 12 boards:
// the lines of a swap and of the whole board, and the available-moves
// search, each beside a plain reference in the same run that trial-swaps
// and rescans the whole board.  A 60 Hz frame is 16.7 ms; one call of each
// search should stay under 1% of it.
#include "scenes/game/gamefield/chips_field.h"

#include "core/random.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A full board from the seeded start fill with five chip types: few lines,
// a typical number of moves.
CChipsField MakeBoard(int side)
{
    velmo::core::seed_random(42);
    ChipCatalog catalog;
    std::vector<ChipDesc> types;
    for (std::int64_t type = 1; type <= 5; ++type) {
        catalog.known.push_back({type, CHIP_KIND_BALL, 10, {}});
        types.push_back({type, CHIP_KIND_BALL, 10, {}});
    }
    LevelDesc level;
    level.width = side;
    level.height = side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            CellDesc cell;
            cell.x = x;
            cell.y = y;
            cell.ball.active = true;
            cell.ball.generator = y == 0;
            level.cells.push_back(cell);
        }
    }
    CChipsField field;
    field.SetCatalog(catalog);
    field.SetLevelChipTypes(types);
    MatchRules rules;
    rules.line_multiplier = [](std::uint64_t size) { return static_cast<int>(size); };
    field.SetRules(rules);
    CellGrid grid;
    grid.width = side;
    grid.height = side;
    field.LoadFromLevel(grid, level, nullptr);
    field.FillEmptyCells();
    return field;
}

// The plain reference: chip types in a flat array, every line found by
// walking every row and column from its start.
struct PlainBoard {
    int width = 0;
    int height = 0;
    std::vector<std::int64_t> types;
    std::vector<char> marked;

    explicit PlainBoard(const CChipsField& field)
        : width(field.GetGrid().width), height(field.GetGrid().height), types(field.GetCellCount()),
          marked(field.GetCellCount())
    {
        for (std::uint64_t i = 0; i < field.GetCellCount(); ++i)
            types[i] = static_cast<std::int64_t>(field.GetChipType(i));
    }

    void MarkRun(int x, int y, int dx, int dy, int length)
    {
        for (int k = 0; k < length; ++k)
            marked[static_cast<std::size_t>((x + k * dx) + width * (y + k * dy))] = 1;
    }

    // Marks every cell of every line of three or more.
    void Rescan()
    {
        std::fill(marked.begin(), marked.end(), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width;) {
                int end = x + 1;
                while (end < width && types[std::size_t(end + width * y)] == types[std::size_t(x + width * y)])
                    ++end;
                if (end - x >= 3)
                    MarkRun(x, y, 1, 0, end - x);
                x = end;
            }
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height;) {
                int end = y + 1;
                while (end < height && types[std::size_t(x + width * end)] == types[std::size_t(x + width * y)])
                    ++end;
                if (end - y >= 3)
                    MarkRun(x, y, 0, 1, end - y);
                y = end;
            }
        }
    }

    // Trial-swaps every pair of neighbours and rescans the whole board.
    std::uint64_t CountMoves()
    {
        std::uint64_t moves = 0;
        for (int i = 0; i < width * height; ++i) {
            const int partners[2] = {(i % width) + 1 < width ? i + 1 : -1, i + width < width * height ? i + width : -1};
            for (int p : partners) {
                if (p < 0 || types[std::size_t(i)] == types[std::size_t(p)])
                    continue;
                std::swap(types[std::size_t(i)], types[std::size_t(p)]);
                Rescan();
                moves += (marked[std::size_t(i)] | marked[std::size_t(p)]) != 0;
                std::swap(types[std::size_t(i)], types[std::size_t(p)]);
            }
        }
        return moves;
    }
};

// The first available move of the board, swapped: the board as the search
// after a player's swap sees it.
std::pair<std::int64_t, std::int64_t> SwapFirstMove(CChipsField& field)
{
    const auto moves = field.GetAvailMoves(0);
    const AvailMoveDesc move = *moves->begin();
    field.SwapChips(move.first_cell, move.second_cell);
    return {static_cast<std::int64_t>(move.first_cell), static_cast<std::int64_t>(move.second_cell)};
}

void BM_FindLinesOfSwap(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    const auto swap = SwapFirstMove(field);
    MatchResult result;
    for (auto _ : state) {
        field.FindLines(swap.first, swap.second, result);
        benchmark::DoNotOptimize(result.matched_cells.data());
    }
    state.counters["matched"] = static_cast<double>(result.matched_cells.size());
}

void BM_FindLinesOfSwapReference(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    SwapFirstMove(field);
    PlainBoard plain(field);
    for (auto _ : state) {
        plain.Rescan();
        benchmark::DoNotOptimize(plain.marked.data());
    }
}

void BM_FindLinesWholeBoard(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    SwapFirstMove(field);
    MatchResult result;
    for (auto _ : state) {
        field.FindLines(-1, -1, result);
        benchmark::DoNotOptimize(result.matched_cells.data());
    }
}

void BM_FindAvailMoves(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    PlainBoard plain(field);
    if (field.GetAvailMovesCount() != plain.CountMoves())
        state.SkipWithError("the search and the reference disagree");
    for (auto _ : state) {
        field.SetMovesDirty();
        field.FindAvailMoves();
    }
    state.counters["moves"] = static_cast<double>(field.GetAvailMovesCount());
}

void BM_FindAvailMovesReference(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    PlainBoard plain(field);
    std::uint64_t moves = 0;
    for (auto _ : state) {
        moves = plain.CountMoves();
        benchmark::DoNotOptimize(moves);
    }
    state.counters["moves"] = static_cast<double>(moves);
}

void BM_AvailMovesHintSet(benchmark::State& state)
{
    CChipsField field = MakeBoard(static_cast<int>(state.range(0)));
    const std::int64_t centre = field.GetGrid().Index(field.GetGrid().width / 2, field.GetGrid().height / 2);
    for (auto _ : state) {
        field.SetMovesDirty();
        benchmark::DoNotOptimize(field.GetAvailMoves(centre));
    }
}

BENCHMARK(BM_FindLinesOfSwap)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLinesOfSwapReference)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLinesWholeBoard)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAvailMoves)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAvailMovesReference)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvailMovesHintSet)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace
