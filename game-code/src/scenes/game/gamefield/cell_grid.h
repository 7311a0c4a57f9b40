// The board's cell numbering and geometry: index = column + width x row.
// Every walk over the board steps through Step(), which never leaves the
// field and never wraps from one row's end to the next row's start: a step
// that would leave the field or its row gives no_cell.
#pragma once

#include "core/geometry.h"

#include <cstdint>

struct CellGrid {
    static constexpr std::int64_t no_cell = -1;

    int width = 0;
    int height = 0;
    // World position of the top-left corner of cell 0, and the cell size.
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    float cell_width = 36.0f;
    float cell_height = 36.0f;

    std::int64_t CellCount() const { return static_cast<std::int64_t>(width) * height; }
    bool Contains(std::int64_t cell) const { return cell >= 0 && cell < CellCount(); }
    // 32-bit division where the index allows it: walks ask for these often.
    int Row(std::int64_t cell) const
    {
        return cell <= UINT32_MAX ? static_cast<int>(static_cast<std::uint32_t>(cell) / static_cast<std::uint32_t>(width))
                                  : static_cast<int>(cell / width);
    }
    int Column(std::int64_t cell) const { return static_cast<int>(cell - std::int64_t(Row(cell)) * width); }
    // no_cell outside the field.
    std::int64_t Index(int column, int row) const
    {
        return column < 0 || row < 0 || column >= width || row >= height ? no_cell
                                                                         : std::int64_t(column) + std::int64_t(width) * row;
    }
    // The cell dx columns and dy rows away; no_cell when that leaves the field.
    std::int64_t Step(std::int64_t cell, int dx, int dy) const
    {
        return Contains(cell) ? Index(Column(cell) + dx, Row(cell) + dy) : no_cell;
    }
    // How many steps of (dx, dy), each -1, 0 or 1, a walk from the cell can
    // take before it would leave the field or its row; with Offset() this
    // walks by plain index arithmetic, the same cells Step() gives.
    std::int64_t StepsLeft(std::int64_t cell, int dx, int dy) const
    {
        if (!Contains(cell))
            return 0;
        const int column = Column(cell);
        const int row = Row(cell);
        std::int64_t steps = CellCount();
        if (dx != 0)
            steps = dx > 0 ? width - 1 - column : column;
        if (dy != 0) {
            const std::int64_t rows = dy > 0 ? height - 1 - row : row;
            steps = steps < rows ? steps : rows;
        }
        return steps;
    }
    std::int64_t Offset(int dx, int dy) const { return dx + std::int64_t(width) * dy; }
    // Two cells side by side in a row or a column.
    bool AreNeighbours(std::int64_t a, std::int64_t b) const
    {
        if (!Contains(a) || !Contains(b))
            return false;
        const int dx = Column(a) - Column(b);
        const int dy = Row(a) - Row(b);
        return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
    }
    // Cells apart in columns plus rows.
    std::int64_t Distance(std::int64_t a, std::int64_t b) const
    {
        const std::int64_t dx = Column(a) - Column(b);
        const std::int64_t dy = Row(a) - Row(b);
        return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    }
    velmo::core::point2f Center(std::int64_t cell) const
    {
        return Contains(cell) ? velmo::core::point2f(pos_x + (Column(cell) + 0.5f) * cell_width,
                                                     pos_y + (Row(cell) + 0.5f) * cell_height)
                              : velmo::core::point2f();
    }
    // Where the tutorial's hints point at a cell: a rectangle of no width on
    // the cell's centre line, from its top edge to its bottom edge; all zero
    // outside the field.
    velmo::core::rect2f AnchorRect(std::int64_t cell) const
    {
        if (!Contains(cell))
            return {};
        const velmo::core::point2f c = Center(cell);
        return {c.x, c.y - cell_height / 2.0f, c.x, c.y + cell_height / 2.0f};
    }
};
