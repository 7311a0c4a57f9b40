/*
 * Reads the game's global depots into what the board needs. MakeFieldModeRules gathers the chip
 * catalogue, the match score tables, the bonus chips' flight and the scaled blitz times into one
 * FieldModeRules value. ChooseLevelChipTypes asks the chips depot for a level's chip kinds.
 * CreateGameSettingsDepots builds the depots from the settings files. FireBoardUserEvents turns a
 * board move's statistics into a user-event record. Each function skips any depot that does not
 * exist and leaves the defaults in place.
 */
#include "scenes/game/game_scene/field_rules.h"

#include "game_types.h"
#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/gamefield/game_field.h"
#include "user/user.h"
#include "user_event_depot.h"

#include <algorithm>
#include <string>
#include <utility>

FieldModeRules MakeFieldModeRules(int mode)
{
    FieldModeRules rules;
    if (chips_depot.exists()) {
        // Ordinary balls come first, then bonus balls, all in one known list.
        for (const auto* list : {&chips_depot->GetBalls(), &chips_depot->GetBonusBalls()})
            for (const ChipDescEx& chip : *list)
                rules.catalog.known.push_back(chip);
        rules.catalog.puzzle_ball = chips_depot->GetPuzzleBall();
        rules.catalog.multi_ball = chips_depot->GetMultiBall();
        rules.catalog.bomb_ball = chips_depot->GetBombBall();
    }
    if (common_depot.exists()) {
        rules.match.min_line_for_match = static_cast<std::uint64_t>(common_depot->GetMinLine());
        // The score tables are lambdas that check the depot on every call instead of holding it.
        // Once the depot is gone they answer 0.
        rules.match.line_multiplier = [](std::uint64_t size) {
            return common_depot.exists() ? common_depot->GetLineMultiplier(size) : 0;
        };
        rules.match.bomb_ball_count = [](std::uint64_t size) {
            return common_depot.exists() ? common_depot->GetBombBallCount(size) : 0;
        };
        rules.match.combo_multiplier = [](std::uint64_t count) {
            return common_depot.exists() ? common_depot->GetComboMultiplier(count) : 0;
        };
    }
    if (bonus_depot.exists()) {
        const FlightDesc& flight = bonus_depot->chip_flight;
        // A flight without a valid movement node lasts 1 second. GetFloat also falls back to 1
        // second when the node has no duration.
        rules.chip_flight.duration = flight.movement.IsValid() ? flight.movement.GetFloat("duration", 1.0f) : 1.0f;
        rules.chip_flight.mid_point_k = {flight.mid_point_k.x, flight.mid_point_k.y};
        rules.chip_flight.cell_delay = flight.cell_delay;
        rules.chip_flight.tail = {flight.tail_transparency_start, flight.tail_transparency_end,
                                  flight.tail_scale_start,        flight.tail_scale_end,
                                  flight.tail_duration,           flight.tail_step_length};
    }
    if (mode == GAME_MODE_BLITZ && blitz_depot.exists()) {
        // The player's blitz difficulty selects a time factor, and any difficulty outside easy to
        // hard uses 1. For example, a 3-second match time at factor 0.8 gives 2.4 seconds.
        const int difficulty = user_record->_blz_difficulty;
        const float rate = difficulty >= BLITZ_DIFFICULTY_EASY && difficulty <= BLITZ_DIFFICULTY_HARD
                               ? user_record->_blz_records[difficulty].time_rate
                               : 1.0f;
        // All four blitz times are read at index 0 and scaled by the same factor.
        rules.blitz_match_time = blitz_depot->GetMatchTime(0) * rate;
        rules.blitz_kill_time = blitz_depot->GetKillTime(0) * rate;
        rules.blitz_bomb_ball_time = blitz_depot->GetBombBallTime(0) * rate;
        rules.blitz_use_bonus_time = blitz_depot->GetUseBonusTime(0) * rate;
    }
    return rules;
}

std::vector<ChipDesc> ChooseLevelChipTypes(const LevelDesc& level)
{
    std::vector<ChipDesc> types;
    if (!chips_depot.exists())
        return types;
    // Without a level depot, one bonus kind is allowed. Negative counts are clamped to 0 before
    // the unsigned cast, so -2 becomes 0 and not a huge number.
    const std::int64_t bonus_types = level_depot.exists() ? level_depot->GetAllowedBonusTypes() : 1;
    chips_depot->SelectLevelChipTypes(types, static_cast<std::uint64_t>(std::max<std::int64_t>(level.settings.allow_ball_types, 0)),
                                      static_cast<std::uint64_t>(std::max<std::int64_t>(bonus_types, 0)));
    return types;
}

void CreateGameSettingsDepots()
{
    const std::string path("Settings/Scenes/Game/");
    // The Common, Adventure, Blitz and Tourney sections all come from this one settings file, and
    // the board's static settings read the Common section too. The four field-look depots read
    // their own files in the same folder.
    const velmo::CXmlFile settings(path + "game_settings.xml", false);
    const velmo::CXmlNode root = settings.SelectNode("GameSettings");
    CreateCommonDepot(root.SelectNode("Common"));
    CGameField::LoadSettings(root.SelectNode("Common"));
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CreateBlitzDepot(root.SelectNode("Blitz"));
    CreateTourneyDepot(root.SelectNode("Tourney"));
    CreateFieldBallsDepot(path + "field_balls.xml");
    CreateFieldTilesDepot(path + "field_tiles.xml");
    CreateFieldLocksDepot(path + "field_locks.xml");
    CreateFieldFreezesDepot(path + "field_freezes.xml");
}

void FireBoardUserEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics)
{
    if (!user_event_depot.exists())
        return;
    UserEventArgs args;
    args.statistics = statistics;
    UserEventMove record;
    // Without a move, args.move is left as it is, and only the statistics are passed on.
    if (move != nullptr) {
        record.time = move->time;
        record.kind = move->kind;
        record.chain = static_cast<int>(move->cascade);
        // Gains are copied up to the shorter of the two arrays, so neither array is overrun if
        // their sizes differ.
        for (std::size_t i = 0; i < std::size(move->gains) && i < record.gains.size(); ++i)
            record.gains[i] = move->gains[i];
        record.longest_line = static_cast<int>(move->largest_group);
        record.combo = static_cast<int>(move->parallel_lines);
        // A move counts as an in-level match when it formed any group. It counts as effective when
        // it formed a group or broke at least one puzzle.
        record.in_level_match = move->groups > 0;
        record.effective = move->groups > 0 || move->puzzles_broken > 0;
        // The record lives in this stack frame, so args.move is valid only during FireEvents.
        args.move = &record;
    }
    user_event_depot->FireEvents(kind, args);
}
