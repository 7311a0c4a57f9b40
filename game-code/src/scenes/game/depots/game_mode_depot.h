// The score tables every mode with rules of its own carries: the multiplier
// and the bomb balls of a matched line by its length, and the multiplier of
// a move by its number of matches.  Read from "Score" of the mode's element.
#pragma once

#include <cstdint>
#include <map>

namespace velmo {
class CXmlNode;
}

class CGameModeDepot {
public:
    struct LineScore {
        int multiplier = 1;
        int bomb_ball_count = 0;
    };
    using LineTable = std::map<std::uint64_t, LineScore>;
    using ComboTable = std::map<std::uint64_t, int>;

    explicit CGameModeDepot(const velmo::CXmlNode& mode_element);

    // Fills the tables from "Score/Match/Line" ("size", "multiplier",
    // "bomb_ball_count") and "Score/Combo/Line" ("count", "multiplier"); a
    // later element with the same key overwrites an earlier one.
    void LoadScore(const velmo::CXmlNode& mode_element);

    // Lookups: the entry of the key; for a key above every key, the entry of
    // the greatest; otherwise (below, between, empty table) multiplier 1 and
    // no bomb ball.
    int GetLineMultiplier(std::uint64_t size) const;
    int GetBombBallCount(std::uint64_t size) const;
    int GetComboMultiplier(std::uint64_t count) const;

    const LineTable& GetLineTable() const { return _line_table; }
    const ComboTable& GetComboTable() const { return _combo_table; }

private:
    LineTable _line_table;
    ComboTable _combo_table;
};
