// Identifiers the whole game shares: the game modes, the blitz difficulties
// and the indices of the player's game variables.
#pragma once

#include <cmath>

// An argument of mode 0 means "the player's current mode" wherever a mode is
// asked for.
enum GameMode : int {
    GAME_MODE_NONE = 0,
    GAME_MODE_ADVENTURE = 1,
    GAME_MODE_TOURNEY = 2,
    GAME_MODE_BLITZ = 3,
    GAME_MODE_EXTRAS = 4,
    GAME_MODE_COUNT = 5,
};

// An argument of difficulty 0 means "the player's current difficulty".
enum BlitzDifficulty : int {
    BLITZ_DIFFICULTY_NONE = 0,
    BLITZ_DIFFICULTY_EASY = 1,
    BLITZ_DIFFICULTY_NORMAL = 2,
    BLITZ_DIFFICULTY_HARD = 3,
    BLITZ_DIFFICULTY_COUNT = 4,
};

// The player's game variables: three resources, the score, the lives and the
// counts of the nine bonuses (bonus type id t counts in variable t).
enum GameVariable : int {
    GV_NONE = 0,
    GV_RESOURCE_1 = 1,
    GV_RESOURCE_2 = 2,
    GV_RESOURCE_3 = 3,
    GV_SCORE = 4,
    GV_LIVES = 5,
    GV_BONUS_HAMMER = 10,
    GV_BONUS_BOMB = 11,
    GV_BONUS_FIREBALL = 12,
    GV_BONUS_TIME = 13,
    GV_BONUS_LIGHTNING = 14,
    GV_BONUS_SUPERBOMB = 15,
    GV_BONUS_MIXER = 16,
    GV_BONUS_STAR = 17,
    GV_BONUS_LASTCHANCE = 18,
    GV_COUNT = 19,
};

// Whether a value read from a file names a game variable.
inline bool IsGameVariable(long long variable)
{
    return variable >= 0 && variable < GV_COUNT;
}

// The whole seconds a clock shows of a time in seconds: the nearest, halves
// to even.  The result's clocks and the time bonus paid for them agree on it.
inline int ClockSeconds(float seconds)
{
    return static_cast<int>(std::nearbyint(seconds));
}
