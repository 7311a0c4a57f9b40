// What sets a bomb ball off on the board, and the words the help and the
// hints use for each way the player has.  The board's play test sets a bomb
// off every way listed here (and shows that a line never takes one); the
// content test checks that every text telling the player how to blast names
// each of the player's ways and never tells them to match a bomb.  A way
// added to the board belongs here, and then in the help.
#pragma once

namespace velmo::test {

enum class BombTrigger {
    second_click,  // the bomb selected, clicked again
    swap,          // swapped with a neighbour: the swap stands without a line
    blast,         // hit by another bomb's blast (or a bonus)
};

struct BombTriggerWords {
    BombTrigger trigger;
    // How the help and the hints tell it; null for what the board does by
    // itself, which the short texts need not tell.
    const char* words;
};

inline constexpr BombTriggerWords bomb_triggers[] = {
    {BombTrigger::second_click, "click it twice"},
    {BombTrigger::swap, "swap it with a neighbour"},
    {BombTrigger::blast, nullptr},
};

} // namespace velmo::test
