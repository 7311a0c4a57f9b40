// The chip kinds of the board: ordinary balls (each may credit a resource),
// bonus balls (each credits a bonus) and the puzzle, multi and bomb balls,
// read from "Settings/Scenes/Game/game_balls.xml".  Beside the fixed
// descriptions the depot keeps the player's progress that decides which
// kinds a level uses (availability, urgency, use counts), and chooses the
// kinds of each level from it.
#pragma once

#include "scenes/game/gamefield/chip_kinds.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <vector>

namespace velmo {
class CXmlNode;
}

// The depot's record of a chip kind, with the player's progress.
struct ChipDescEx : ChipDesc {
    static constexpr std::uint64_t never = ~std::uint64_t(0);

    // Plays from the start; for a bonus ball, its jar shows from the start of
    // an adventure (the player record keeps the jars).
    bool available = false;
    ResCredit default_credit;
    bool adv_is_avail = false;
    bool adv_urgency = false;
    int adv_use_count = 0;
    std::uint64_t bt_avail_at_level = never;
    int bt_use_count = 0;
    int order_key = 0;
};

// A kind's adventure state as the epoch snapshot keeps it.
struct ChipStateData {
    std::int64_t type = -1;
    int adv_amount = 0;
    bool adv_is_avail = false;
    bool adv_urgency = false;
    int adv_use_count = 0;
};

class CChipsDepot {
public:
    // Reads the root "Balls" and sets the limits of every bonus ball's bonus
    // variable in the player record from its "ResRange".
    explicit CChipsDepot(const velmo::CXmlNode& root);

    // The kind of a type: balls first, then bonus balls, then the special
    // balls; null when no kind has it (-1, "no type", never matches).
    ChipDescEx* FindChip(std::int64_t type);
    const ChipDescEx* FindChip(std::int64_t type) const;
    // The credit of a ball or bonus ball; nothing for other types.
    ResCredit GetResCredit(std::int64_t type) const;
    // Sets the credit amount of the first ball, else bonus ball, of the type.
    bool SetCreditAmount(std::int64_t type, int amount);

    // A construction made the kind available: in the adventure at once, in
    // the other modes from the level after the adventure levels completed.
    void MakeChipAvailable(std::int64_t type);
    // A new adventure: credits, adventure availability, urgency and adventure
    // use counts return to their start.
    void ResetChipStates();
    // Every ball's and bonus ball's credit amount back to the file's.
    void ResetCredits();
    void GetChipStates(std::vector<ChipStateData>& out) const;
    void RestoreChipStates(const std::vector<ChipStateData>& states);

    // Chooses the kinds of a level for the player's current mode and level:
    // up to `allow_chip_types` kinds, `allow_bonus_types` of them bonus
    // balls, balls first.  Counts the use of every kind chosen.
    void SelectLevelChipTypes(std::vector<ChipDesc>& out, std::uint64_t allow_chip_types,
                              std::uint64_t allow_bonus_types);

    const std::vector<ChipDescEx>& GetBalls() const { return _balls; }
    const std::vector<ChipDescEx>& GetBonusBalls() const { return _bonus_balls; }
    // For the saved game, which restores the player's part of each record.
    std::vector<ChipDescEx>& GetBallsToRestore() { return _balls; }
    std::vector<ChipDescEx>& GetBonusBallsToRestore() { return _bonus_balls; }
    const ChipDescEx& GetPuzzleBall() const { return _puzzle_ball; }
    const ChipDescEx& GetMultiBall() const { return _multi_ball; }
    const ChipDescEx& GetBombBall() const { return _bomb_ball; }
    std::int64_t GetLastUsedBonus() const { return _last_used_bonus; }
    void SetLastUsedBonus(std::int64_t type) { _last_used_bonus = type; }

private:
    // The first ball, else bonus ball, of the type; null for none.
    ChipDescEx* FindCreditingChip(std::int64_t type);
    const ChipDescEx* FindCreditingChip(std::int64_t type) const;
    // Records that a level uses the kind.
    void CountUse(ChipDescEx& chip, int mode);

    std::vector<ChipDescEx> _balls;
    std::vector<ChipDescEx> _bonus_balls;
    ChipDescEx _puzzle_ball;
    ChipDescEx _multi_ball;
    ChipDescEx _bomb_ball;
    std::int64_t _last_used_bonus = -1;
};

inline velmo::depot_provider<CChipsDepot> chips_depot("chips depot");
