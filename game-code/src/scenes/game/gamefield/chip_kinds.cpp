/*
 * Looks a type up in the catalog: the puzzle and bomb balls first, then the known kinds in order,
 * then the multi ball. -1 and unknown types give null.
 */
#include "scenes/game/gamefield/chip_kinds.h"

const ChipDesc* ChipCatalog::Find(std::int64_t type) const
{
    if (type == -1)
        return nullptr;
    if (type == puzzle_ball.type)
        return &puzzle_ball;
    if (type == bomb_ball.type)
        return &bomb_ball;
    for (const ChipDesc& chip : known)
        if (chip.type == type)
            return &chip;
    if (type == multi_ball.type)
        return &multi_ball;
    return nullptr;
}
