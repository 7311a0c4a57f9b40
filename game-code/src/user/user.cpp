#include "user/user.h"

#include "core/assert.h"
#include "core/text.h"

namespace {

bool CheckVariable(int variable)
{
    if (IsGameVariable(variable))
        return true;
    VELMO_REPORT(error, velmo::core::format_string("CUser: game variable %d does not exist.", variable));
    return false;
}

} // namespace

CUser::CUser()
{
    for (int i = 0; i < GV_COUNT; ++i)
        _resource_limits[i] = {0, 0};
    for (int i = GV_RESOURCE_1; i <= GV_RESOURCE_3; ++i)
        _resource_limits[i] = {0, 9999999};
    _resource_limits[GV_SCORE] = {0, 99999999};
    _resource_limits[GV_LIVES] = {0, 999};
    for (int i = GV_BONUS_HAMMER; i <= GV_BONUS_LASTCHANCE; ++i)
        _resource_limits[i] = {0, 200};
}

void CUser::SetGameMode(int mode, int difficulty)
{
    if (mode == _game_mode)
        return;
    _game_mode = mode;
    if (mode == GAME_MODE_BLITZ && difficulty != BLITZ_DIFFICULTY_NONE)
        _blz_difficulty = difficulty;
}

void CUser::SetBlitzDifficulty(int difficulty)
{
    _blz_difficulty = difficulty != BLITZ_DIFFICULTY_NONE ? difficulty : BLITZ_DIFFICULTY_EASY;
}

const std::uint64_t* CUser::LevelField(int mode, int difficulty) const
{
    if (mode == GAME_MODE_NONE)
        mode = _game_mode;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
        return &_adv_level;
    case GAME_MODE_TOURNEY:
        return &_trn_level;
    case GAME_MODE_BLITZ: {
        if (difficulty == BLITZ_DIFFICULTY_NONE)
            difficulty = _blz_difficulty;
        if (difficulty < 0 || difficulty >= BLITZ_DIFFICULTY_COUNT)
            return nullptr;
        return &_blz_records[difficulty].level;
    }
    case GAME_MODE_EXTRAS:
        return &_ext_level;
    default:
        return nullptr;
    }
}

std::uint64_t* CUser::LevelField(int mode, int difficulty)
{
    return const_cast<std::uint64_t*>(static_cast<const CUser*>(this)->LevelField(mode, difficulty));
}

std::int64_t CUser::GetLevel(int mode, int difficulty) const
{
    const std::uint64_t* level = LevelField(mode, difficulty);
    return level != nullptr ? static_cast<std::int64_t>(*level) : -1;
}

void CUser::SetLevel(std::int64_t level, int mode, int difficulty)
{
    if (std::uint64_t* field = LevelField(mode, difficulty))
        *field = static_cast<std::uint64_t>(level);
}

void CUser::GetValueLimits(int variable, int& minimum, int& maximum) const
{
    minimum = 0;
    maximum = 0;
    if (!CheckVariable(variable))
        return;
    minimum = _resource_limits[variable].first;
    maximum = _resource_limits[variable].second;
}

void CUser::SetValueLimits(int variable, int minimum, int maximum)
{
    if (CheckVariable(variable))
        _resource_limits[variable] = {minimum, maximum};
}
