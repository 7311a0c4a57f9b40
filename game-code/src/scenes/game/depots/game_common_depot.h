// The settings every game mode shares: how many level files exist and which
// stretch of them each mode plays, the board's cell size, the lives at the
// start and the shortest line that matches; and the score tables of the
// player's current mode.  Read from "GameSettings/Common" of
// "Settings/Scenes/Game/game_settings.xml".
#pragma once

#include "game_types.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <string>

namespace velmo {
class CXmlNode;
}

class CGameCommonDepot {
public:
    explicit CGameCommonDepot(const velmo::CXmlNode& element);

    // The number of the level file a mode's level plays (mode 0: the
    // player's current mode): the mode's files are played cyclically from
    // its first one.  Level 0 is "level_empty.xml", without a folder.
    std::string GetLevelFileName(std::uint64_t level, int mode) const;
    // The level of `to_mode` that plays the same file as `level` of
    // `from_mode`; -1 for level 0 and for a file before the target's first.
    // No upper bound applies.
    std::int64_t MapLevel(std::uint64_t level, int from_mode, int to_mode) const;

    // The score tables of the player's current mode (extras plays by the
    // adventure's); 0 while no mode is selected.
    int GetLineMultiplier(std::uint64_t size) const;
    int GetBombBallCount(std::uint64_t size) const;
    int GetComboMultiplier(std::uint64_t count) const;

    // The first and last level file of a mode; 0 for a value outside the modes.
    std::int64_t GetFirstLevel(int mode) const;
    std::int64_t GetLastLevel(int mode) const;
    // The number of level files a mode plays, at least 1.  A mode outside
    // the modes is reported and taken as one level.
    std::uint64_t GetLevelRange(int mode) const;

    std::int64_t GetBackgroundCount() const { return _n_backgrounds; }
    void SetBackgroundCount(std::int64_t count) { _n_backgrounds = count; }
    std::int64_t GetTotalLevels() const { return _n_total_levels; }
    float GetCellWidth() const { return _cell_width; }
    float GetCellHeight() const { return _cell_height; }
    float GetBallWidth() const { return _ball_width; }
    float GetBallHeight() const { return _ball_height; }
    std::int64_t GetStartLives() const { return _start_lives; }
    std::int64_t GetMinLine() const { return _min_line_for_match; }

private:
    // The file a mode's level plays; the level is at least 1.
    std::int64_t LevelFile(std::uint64_t level, int mode) const;

    std::int64_t _n_backgrounds = 0;
    std::int64_t _n_total_levels = 100;
    std::int64_t _first_level[GAME_MODE_COUNT] = {};
    std::int64_t _last_level[GAME_MODE_COUNT] = {};
    float _cell_width = 36.0f;
    float _cell_height = 36.0f;
    float _ball_width = 36.0f;
    float _ball_height = 36.0f;
    std::int64_t _start_lives = 3;
    std::int64_t _min_line_for_match = 3;
};

inline velmo::depot_provider<CGameCommonDepot> common_depot("common depot");
