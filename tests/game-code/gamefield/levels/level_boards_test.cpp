// The shipped boards as the level files lay them out: every puzzle layer
// lies where more than one line of three can clear it.  A cell that a
// single line reaches (between a wall and the board's edge, over ice that
// only a match through the cell itself breaks) waits for the chips of that
// one line to fall right, however the player plays around it.
#include "headless_player.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace velmo::test {
namespace {

class ShippedBoards : public ShippedGameFixture {};

// The lines of three cells through (x, y), along its row and its column,
// that a match can take at the start: board cells, none of them under ice
// or closed.
int OpenLines(const std::map<std::pair<int, int>, const CellDesc*>& cells, int x, int y)
{
    const auto open = [&](int cx, int cy) {
        const auto found = cells.find({cx, cy});
        if (found == cells.end())
            return false;
        const BallDesc& ball = found->second->ball;
        return ball.active && !ball.disable && ball.freeze == 0;
    };
    int lines = 0;
    for (const auto& [dx, dy] : {std::make_pair(1, 0), std::make_pair(0, 1)})
        for (int start = -2; start <= 0; ++start) {
            bool all_open = true;
            for (int k = 0; k < 3; ++k)
                all_open = all_open && open(x + dx * (start + k), y + dy * (start + k));
            lines += all_open ? 1 : 0;
        }
    return lines;
}

TEST_F(ShippedBoards, EveryPuzzleLayerLiesWhereTwoLinesCanClearIt)
{
    int levels = 0;
    for (std::int64_t level = 1;; ++level) {
        const std::string text = ShippedLevelText(level);
        if (text.empty())
            break;
        ++levels;
        LevelDesc desc;
        std::string error;
        ASSERT_TRUE(ReadLevelText(text, desc, error)) << "level " << level << ": " << error;
        std::map<std::pair<int, int>, const CellDesc*> cells;
        for (const CellDesc& cell : desc.cells)
            cells[{cell.x, cell.y}] = &cell;
        for (const CellDesc& cell : desc.cells) {
            if (cell.tile.puzzle_count > 0) {
                EXPECT_GE(OpenLines(cells, cell.x, cell.y), 2)
                    << "level " << level << ": the puzzle layers of cell (" << cell.x << ", " << cell.y
                    << ") lie on a single line of three";
            }
        }
    }
    EXPECT_EQ(levels, 120);
}

} // namespace
} // namespace velmo::test
