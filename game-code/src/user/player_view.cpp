// The player record's answers to the settings depots.
#include "scenes/game/depots/player_view.h"

#include "user/user.h"

namespace player_view {

int GameMode()
{
    // Each answer reads the player record directly, so the record must exist whenever these are
    // called.
    return user_record->_game_mode;
}

int BlitzDifficulty()
{
    return user_record->_blz_difficulty;
}

std::uint64_t CompletedAdventureLevels()
{
    return user_record->_adv_n_completed_levels;
}

std::uint64_t CurrentLevel()
{
    return static_cast<std::uint64_t>(user_record->GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE));
}

bool IsBonusOnShow(std::int64_t variable)
{
    // Variables outside the bonus range answer false without asking the record, so the cast to int
    // only sees values from that range.
    return variable >= GV_BONUS_HAMMER && variable <= GV_BONUS_LASTCHANCE &&
           user_record->IsBonusOnShow(static_cast<int>(variable));
}

void SetValueLimits(int variable, int minimum, int maximum)
{
    user_record->SetValueLimits(variable, minimum, maximum);
}

} // namespace player_view
