// Fuzzes the readers of the game's rules: one document read as the game
// settings (common, mode, chip and field-object depots) and as a level's
// settings in the form a saved board takes, then every lookup over them.
// Crash reports are the designed end for impossible shipped settings (a cell
// size of 0): they end the input, nothing else may.
#include "../fuzz_input.h"
#include "../silent_log.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/random.h"
#include "kernel/log.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "user/user.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Builds every game settings depot from the root's children; the field ball and tile depots read
// the root itself, each by its element name.
void ReadSettings(const velmo::CXmlNode& root)
{
    CreateCommonDepot(root.SelectNode("Common"));
    CreateAdventureDepot(root.SelectNode("Adventure"));
    CreateBlitzDepot(root.SelectNode("Blitz"));
    CreateTourneyDepot(root.SelectNode("Tourney"));
    const velmo::CXmlNode balls = root.SelectNode("Balls");
    // Without a Balls node the chips depot reads the whole root instead.
    chips_depot.Create(balls.IsValid() ? balls : root);
    field_balls_depot.Create(root, "Ball");
    field_tiles_depot.Create(root, "Tile");
}

// Asks every settings lookup over edge values and discards the answers, so only a crash or a stop
// counts; each mode is also set on the user record before the lookups are asked with it.
void AskSettings()
{
    // The list runs from 0 to the largest 64-bit value, so overflow at both ends is probed.
    const std::uint64_t levels[] = {0, 1, 2, 57, 120, 1000000, ~std::uint64_t(0)};
    const int modes[] = {-1, 0, 1, 2, 3, 4, 5};
    for (int mode : modes) {
        user_record->_game_mode = mode;
        for (std::uint64_t level : levels) {
            common_depot->GetLevelFileName(level, mode);
            common_depot->MapLevel(level, mode, GAME_MODE_ADVENTURE);
            common_depot->GetLineMultiplier(level);
            common_depot->GetBombBallCount(level);
            common_depot->GetComboMultiplier(level);
        }
    }
    for (int difficulty = -1; difficulty <= 4; ++difficulty) {
        user_record->_blz_difficulty = difficulty;
        blitz_depot->GetStartTime(difficulty);
        blitz_depot->GetSlowTimeCoeff(0);
        for (std::uint64_t wins : levels) {
            blitz_depot->GetTimeRate(wins, difficulty);
            blitz_depot->GetCupByWins(wins);
            // The largest value converts to -1 here, so a negative cup id is asked too.
            blitz_depot->GetCupId(static_cast<std::int64_t>(wins));
            blitz_depot->GetCupStartLevel(wins);
        }
    }
    for (std::uint64_t level : levels)
        adventure_depot->GetExtraTimePrice(level, level);
    // Keys and levels come from the document, so each entry read is fed back to its own lookups.
    for (const auto& entry : tourney_depot->GetLevels()) {
        tourney_depot->FindLevel(entry.first);
        tourney_depot->GetMedal(entry.second.level, entry.second.bronze_time);
        blitz_depot->GetCupNumber(entry.first);
    }
    CHiscores::TourneyTables tables;
    tourney_depot->MakeAutoHiscores(tables);
    for (const auto& object : field_balls_depot->GetObjects())
        field_balls_depot->GetStateDesc(object.first, FIELD_OBJECT_STATE_DEAD);
}

// Asks the level depot about points, cells and chip types around and outside its field.
void AskLevel()
{
    const CLevelDepot& level = *level_depot;
    const float inf = std::numeric_limits<float>::infinity();
    // Points go through the field's origin offset and include negative, infinite and 1e30
    // coordinates.
    const float points[][2] = {{0, 0}, {100, 50}, {387.9f, 50}, {-1, -1}, {inf, 10}, {1e30f, 1e30f}};
    for (const auto& p : points)
        level.GetCellAt(p[0] + level.GetFieldX(), p[1] + level.GetFieldY());
    const std::uint64_t count = static_cast<std::uint64_t>(level.GetCellCount());
    for (std::uint64_t i = 0; i < 64; ++i) {
        // The first 32 indices, then the 32 from count upward: for count 10 that is 10 through 41,
        // every one past the last cell, and unsigned wrap of count - 32 cancels out.
        const std::uint64_t index = i < 32 ? i : count - 32 + i;
        level.GetCellRect(index);
        level.GetCellCoords(index);
        level.GetPuzzle(index);
    }
    level.GetCellIndex(level.GetWidth() - 1, level.GetHeight() - 1);
    // Every mode from none to extras sets level 3 before chip types are selected.
    for (int mode = GAME_MODE_NONE; mode <= GAME_MODE_EXTRAS; ++mode) {
        user_record->_game_mode = mode;
        user_record->SetLevel(3, mode, 0);
        level_depot->SelectChipTypes();
    }
    LevelPlayStatistics statistics(1003);
    statistics.AddMatch(static_cast<std::uint64_t>(level.GetAllowedChipTypes()));
    statistics.Reset(-1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The log lives for the whole run, and the kernel log is pointed at it for each input.
    static velmo::fuzz::SilentLog log;
    velmo::kernel_log = velmo::core::static_interface<velmo::ILog>(&log);
    // A fixed seed makes each input replay the same way.
    velmo::core::seed_random(1);
    // The user record is made once and kept by later inputs.
    if (!user_record.exists())
        user_record.Create();

    velmo::CXmlFile file;
    if (!velmo::fuzz::ReadDocument(file, data, size))
        return 0;
    // Selects the document element, whatever its name.
    const velmo::CXmlNode root = file.SelectNode("/*");
    try {
        ReadSettings(root);
        AskSettings();
        CreateLevelDepot(root);
        AskLevel();
    } catch (const velmo::core::crush_exception&) {
        // The designed stop for impossible shipped settings.
    }
    // Both depots are torn down whether or not a crash report ended the try, so the next input
    // starts without them.
    DestroyLevelDepot();
    DestroyGameSettingsDepots();
    return 0;
}
