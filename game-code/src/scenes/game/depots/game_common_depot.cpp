/*
 * Holds the settings all modes share and maps each mode's level numbers onto level files. Each
 * mode plays the stretch of files from its first to its last, wrapping around. The constructor
 * reads each stretch and repairs it so that its range is never below one, which LevelFile relies
 * on when it takes the remainder. The score-table getters forward to the depot of the player's
 * current mode, chosen anew on each call.
 */
#include "scenes/game/depots/game_common_depot.h"

#include "core/assert.h"
#include "core/text.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "game_types.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "scenes/game/depots/player_view.h"

namespace {

bool IsMode(int mode)
{
    // GAME_MODE_NONE passes this check; the constructor fills no stretch for it, so its first and
    // last stay 0 and its range is 1.
    return mode >= GAME_MODE_NONE && mode < GAME_MODE_COUNT;
}

// The score tables the current mode plays by; null while no mode is selected.
const CGameModeDepot* CurrentModeDepot()
{
    switch (player_view::GameMode()) {
    case GAME_MODE_ADVENTURE:
    case GAME_MODE_EXTRAS:
        // Extras shares the adventure depot, and with it the adventure's score tables.
        return &*adventure_depot;
    case GAME_MODE_TOURNEY:
        return &*tourney_depot;
    case GAME_MODE_BLITZ:
        return &*blitz_depot;
    default:
        return nullptr;
    }
}

} // namespace

CGameCommonDepot::CGameCommonDepot(const velmo::CXmlNode& element)
{
    _n_total_levels = element.GetInt("n_total_levels", 100);
    struct Names {
        int mode;
        const char* start;
        const char* finish;
    };
    const Names names[] = {
        {GAME_MODE_ADVENTURE, "start_adventure_level", "finish_adventure_level"},
        {GAME_MODE_TOURNEY, "start_tourney_level", "finish_tourney_level"},
        {GAME_MODE_BLITZ, "start_blitz_level", "finish_blitz_level"},
        {GAME_MODE_EXTRAS, "start_extras_level", "finish_extras_level"},
    };
    const int total = static_cast<int>(_n_total_levels);
    for (const Names& n : names) {
        _first_level[n.mode] = element.GetInt(n.start, 1);
        // A mode without a finish attribute runs to the last of all n_total_levels files.
        _last_level[n.mode] = element.GetInt(n.finish, total);
        // A stretch that ends before it starts would leave the mode no file
        // to play (and divide by zero): it plays its first file only.
        if (_last_level[n.mode] < _first_level[n.mode]) {
            VELMO_REPORT(error, velmo::core::format_string(
                                    "CGameCommonDepot: levels %lld to %lld of mode %d hold no level; taken as "
                                    "level %lld only.",
                                    static_cast<long long>(_first_level[n.mode]),
                                    static_cast<long long>(_last_level[n.mode]), n.mode,
                                    static_cast<long long>(_first_level[n.mode])));
            // For example, start 40 and finish 20 become 40 and 40, a range of one file.
            _last_level[n.mode] = _first_level[n.mode];
        }
    }
    _cell_width = element.GetFloat("cell_w", 36.0f);
    _cell_height = element.GetFloat("cell_h", 36.0f);
    _ball_width = element.GetFloat("ball_w", 36.0f);
    _start_lives = element.GetInt("start_lives", 3);
    _min_line_for_match = element.GetInt("min_line_for_match", 3);
}

std::int64_t CGameCommonDepot::GetFirstLevel(int mode) const
{
    return IsMode(mode) ? _first_level[mode] : 0;
}

std::int64_t CGameCommonDepot::GetLastLevel(int mode) const
{
    return IsMode(mode) ? _last_level[mode] : 0;
}

std::uint64_t CGameCommonDepot::GetLevelRange(int mode) const
{
    if (!IsMode(mode)) {
        VELMO_REPORT(error, velmo::core::format_string("CGameCommonDepot: no levels for game mode %d; taken as one level.",
                                                       mode));
        return 1;
    }
    // The load keeps every range at one level or more; the subtraction
    // cannot overflow for values read as int.
    return static_cast<std::uint64_t>(_last_level[mode] - _first_level[mode] + 1);
}

std::int64_t CGameCommonDepot::LevelFile(std::uint64_t level, int mode) const
{
    // Example: first 5 and last 14 give a range of 10, so level 12 plays file (11 % 10) + 5 = 6
    // and level 15 plays file 9. Level 0 would wrap the unsigned subtraction, so callers deal with
    // it first.
    return static_cast<std::int64_t>((level - 1) % GetLevelRange(mode)) + GetFirstLevel(mode);
}

std::string CGameCommonDepot::GetLevelFileName(std::uint64_t level, int mode) const
{
    if (level == 0)
        return "level_empty.xml";
    // Only this method resolves mode 0 to the current mode; MapLevel passes its modes on
    // unchanged.
    if (mode == GAME_MODE_NONE)
        mode = player_view::GameMode();
    return velmo::core::format_string("Settings/Scenes/Game/Levels/level_%lld.xml",
                                      static_cast<long long>(LevelFile(level, mode)));
}

std::int64_t CGameCommonDepot::MapLevel(std::uint64_t level, int from_mode, int to_mode) const
{
    if (level == 0)
        return -1;
    const std::int64_t file = LevelFile(level, from_mode);
    const std::int64_t first = GetFirstLevel(to_mode);
    // Example: the source plays files from 1 and the target from 51. Level 60 plays file 60 and
    // maps to 10; level 30 plays file 30 and maps to -1.
    return file >= first ? file - first + 1 : -1;
}

int CGameCommonDepot::GetLineMultiplier(std::uint64_t size) const
{
    // The depot is chosen on each call, so a change of mode takes effect at once.
    const CGameModeDepot* depot = CurrentModeDepot();
    return depot != nullptr ? depot->GetLineMultiplier(size) : 0;
}

int CGameCommonDepot::GetBombBallCount(std::uint64_t size) const
{
    const CGameModeDepot* depot = CurrentModeDepot();
    return depot != nullptr ? depot->GetBombBallCount(size) : 0;
}

int CGameCommonDepot::GetComboMultiplier(std::uint64_t count) const
{
    const CGameModeDepot* depot = CurrentModeDepot();
    return depot != nullptr ? depot->GetComboMultiplier(count) : 0;
}
