// The game's own settings files, read the way the game reads them: packed
// from content/ and the generated levels into a resource package and opened
// through the file system.  They must be complete (every mode, every kind of
// chip, every state name known, every level file there) and make a sensible
// game.
#include "shipped_content_fixture.h"

#include "core/random.h"
#include "kernel/file_system.h"
#include "pak_writer.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/depots/record_readers.h"
#include "scenes/game/gamefield/level_file.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/shop_scene.h"
#include "user/hiscores.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace velmo::test {
namespace {

TEST_F(ShippedSettingsTest, EveryFileIsPackedAndReadsWithoutAReport)
{
    // The path is a plain string join, so settings_folder carries its own trailing separator;
    // streaming the bare name makes a failure say which file the package lacks.
    for (const char* name : {"game_settings.xml", "game_balls.xml", "field_balls.xml", "field_tiles.xml",
                             "field_locks.xml", "field_freezes.xml"})
        EXPECT_TRUE(kernel_file_system->IsFilePacked((settings_folder + name).c_str())) << name;
    // SelectNode hands back a node object even when nothing matches, and IsValid tells the cases
    // apart, so this one check covers a missing GameSettings section as well as a missing mode
    // child under it.
    for (const char* mode : {"Common", "Adventure", "Blitz", "Tourney"})
        EXPECT_TRUE(settings_->SelectNode("GameSettings").SelectNode(mode).IsValid()) << mode;
    // log_ and reports_ collect what was said while the content was read, the fixture's own
    // loading included; on a failure the dumps are attached to the message so the complaint itself
    // shows in the test output.
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(ShippedSettingsTest, EveryBonusIsSetUp)
{
    EXPECT_TRUE(kernel_file_system->IsFilePacked((settings_folder + "bonuses.xml").c_str()));
    // CreateBonusDepot fills bonus_depot from the packed file, and the next line dereferences it,
    // so it has to run first.
    CreateBonusDepot(settings_folder + "bonuses.xml");
    const CBonusDepot& bonuses = *bonus_depot;
    EXPECT_GT(bonuses.cursor_speed, 0.0f);
    EXPECT_TRUE(bonuses.chip_flight.movement.IsValid());
    EXPECT_TRUE(bonuses.unselect_flight.movement.IsValid());
    // Indices run from 0 to bonus_count - 1. Each one must yield a bonus even with a null second
    // argument, so a gap in the table shows up as the failing index.
    for (std::uint64_t index = 0; index < CBonusDepot::bonus_count; ++index)
        EXPECT_NE(bonuses.CreateBonus(index, nullptr), nullptr) << index;
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(ShippedSettingsTest, LevelRangesAndBoard)
{
    const std::int64_t total = common_depot->GetTotalLevels();
    ASSERT_GT(total, 0);
    // The mode constants are walked as consecutive integers from adventure to extras. Each mode's
    // first level must be at least 1 and its last must not pass the total, which makes level
    // numbers 1-based.
    for (int mode = GAME_MODE_ADVENTURE; mode <= GAME_MODE_EXTRAS; ++mode) {
        EXPECT_GE(common_depot->GetFirstLevel(mode), 1) << mode;
        EXPECT_LE(common_depot->GetLastLevel(mode), total) << mode;
    }
    // Every extras level books into a row of the adventure's table.
    const std::uint64_t extras = common_depot->GetLevelRange(GAME_MODE_EXTRAS);
    // Only the value GetLevelRange returns for extras is mapped into adventure numbering, which
    // checks the top end of the extras range against the total level count.
    EXPECT_LE(common_depot->MapLevel(extras, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE), total);
    EXPECT_GT(common_depot->GetCellWidth(), 0.0f);
    EXPECT_GT(common_depot->GetCellHeight(), 0.0f);
    // A line needs at least three chips; the score-table test below starts its sizes from this
    // same value.
    EXPECT_GE(common_depot->GetMinLine(), 3);
    EXPECT_GT(common_depot->GetStartLives(), 0);
    // Every level a mode plays has its file, and so has the board without a level.
    for (std::int64_t level = 1; level <= total; ++level) {
        // The tourney's naming is asked for every level from 1 to the total, not only for the
        // tourney's own range, so every level number must resolve to a packed file.
        const std::string name = common_depot->GetLevelFileName(static_cast<std::uint64_t>(level), GAME_MODE_TOURNEY);
        EXPECT_TRUE(kernel_file_system->IsFilePacked(name.c_str())) << name;
    }
    EXPECT_TRUE(kernel_file_system->IsFilePacked((settings_folder + "Levels/level_empty.xml").c_str()));
}

TEST_F(ShippedSettingsTest, ScoreTablesRewardLongerLinesAndCombos)
{
    const std::int64_t min_line = common_depot->GetMinLine();
    // The three mode depots are cast to their common base so that one loop checks each of them; &*
    // turns each provider into a plain pointer.
    for (const CGameModeDepot* mode :
         {static_cast<const CGameModeDepot*>(&*adventure_depot), static_cast<const CGameModeDepot*>(&*blitz_depot),
          static_cast<const CGameModeDepot*>(&*tourney_depot)}) {
        ASSERT_FALSE(mode->GetLineTable().empty());
        ASSERT_FALSE(mode->GetComboTable().empty());
        // Each size from min_line to 9 is compared with the next, so both tables must be
        // non-decreasing up to 10. With min_line 3, for example, sizes 3 to 9 are checked against
        // 4 to 10, and every multiplier must be at least 1.
        for (std::uint64_t size = min_line; size < 10; ++size) {
            EXPECT_GE(mode->GetLineMultiplier(size), 1);
            EXPECT_GE(mode->GetLineMultiplier(size + 1), mode->GetLineMultiplier(size)) << size;
            EXPECT_GE(mode->GetBombBallCount(size + 1), mode->GetBombBallCount(size)) << size;
        }
        // The rise must be strict over two extra chips: a line of min_line + 2 must score more
        // than the shortest line and must give at least one bomb ball, so a table that stays flat
        // over that span fails.
        EXPECT_GT(mode->GetLineMultiplier(min_line + 2), mode->GetLineMultiplier(min_line));
        EXPECT_GT(mode->GetBombBallCount(min_line + 2), 0);
        // Combo counts 1 to 7 are each compared with the next, so the combo table is
        // non-decreasing up to 8. A combo of 3 must also beat a single match outright.
        for (std::uint64_t count = 1; count < 8; ++count)
            EXPECT_GE(mode->GetComboMultiplier(count + 1), mode->GetComboMultiplier(count)) << count;
        EXPECT_GT(mode->GetComboMultiplier(3), mode->GetComboMultiplier(1));
    }
}

TEST_F(ShippedSettingsTest, BlitzDifficultiesGrowHarder)
{
    const CGameBlitzDepot& blitz = *blitz_depot;
    // Difficulties are walked as consecutive integers from easy to hard. Each one needs a positive
    // start time, a cap no lower than the start, and a positive time per match.
    for (int d = BLITZ_DIFFICULTY_EASY; d <= BLITZ_DIFFICULTY_HARD; ++d) {
        EXPECT_GT(blitz.GetStartTime(d), 0.0f) << d;
        EXPECT_GE(blitz.GetMaxTime(d), blitz.GetStartTime(d)) << d;
        EXPECT_GT(blitz.GetMatchTime(d), 0.0f) << d;
        // The rate is sampled at 1 to 399 wins and must stay within (0, 1] at every sample.
        for (std::uint64_t wins = 1; wins < 400; ++wins) {
            EXPECT_LE(blitz.GetTimeRate(wins, d), 1.0f) << d << ", " << wins;
            EXPECT_GT(blitz.GetTimeRate(wins, d), 0.0f) << d << ", " << wins;
        }
        // Easy has no easier neighbour to compare with. Each harder level must give strictly less
        // start, cap and match time than the one before it, and a lower rate at 300 wins.
        if (d == BLITZ_DIFFICULTY_EASY)
            continue;
        EXPECT_LT(blitz.GetStartTime(d), blitz.GetStartTime(d - 1)) << d;
        EXPECT_LT(blitz.GetMaxTime(d), blitz.GetMaxTime(d - 1)) << d;
        EXPECT_LT(blitz.GetMatchTime(d), blitz.GetMatchTime(d - 1)) << d;
        EXPECT_LT(blitz.GetTimeRate(300, d), blitz.GetTimeRate(300, d - 1)) << d;
    }
    const std::vector<BlitzCupDesc>& cups = blitz.GetCups();
    ASSERT_FALSE(cups.empty());
    std::set<std::string> ids;
    // Each cup starts on the level after its win count, so a cup for 10 wins starts at level 11.
    // Win counts must rise strictly down the list, and the ids are gathered so the next check can
    // catch repeats.
    for (std::size_t i = 0; i < cups.size(); ++i) {
        ids.insert(cups[i].id);
        EXPECT_EQ(cups[i].start_level, cups[i].n_wins + 1) << cups[i].id;
        if (i > 0) {
            EXPECT_GT(cups[i].n_wins, cups[i - 1].n_wins) << cups[i].id;
        }
    }
    // A set drops duplicates, so equal sizes mean that no cup id appears twice.
    EXPECT_EQ(ids.size(), cups.size());
    // Every digit of the full-time effect must name an emitter.
    for (const std::string& digit : blitz.GetFullTimeAchieve().digit_emitters)
        EXPECT_FALSE(digit.empty());
}

TEST_F(ShippedSettingsTest, TourneyMedalsAndOpponents)
{
    const CGameTourneyDepot& tourney = *tourney_depot;
    ASSERT_GT(tourney.GetLevelCount(), 0u);
    std::set<std::int64_t> levels;
    // Each listed level must lie inside the tourney's range from the common settings. FindLevel on
    // the key must give back the same level number, so looking a level up and listing it agree.
    for (const auto& entry : tourney.GetLevels()) {
        const TourneyLevelDesc& level = entry.second;
        levels.insert(level.level);
        EXPECT_GE(level.level, common_depot->GetFirstLevel(GAME_MODE_TOURNEY)) << entry.first;
        EXPECT_LE(level.level, common_depot->GetLastLevel(GAME_MODE_TOURNEY)) << entry.first;
        EXPECT_GE(level.gold_time, 30.0f) << entry.first; // within a good player's reach, not a sprint
        // A lower time is a better medal: gold must be the fastest, then silver, then bronze.
        EXPECT_LT(level.gold_time, level.silver_time) << entry.first;
        EXPECT_LT(level.silver_time, level.bronze_time) << entry.first;
        EXPECT_EQ(tourney.FindLevel(entry.first), level.level);
        // A finish one second under the gold time must rate gold on every level.
        EXPECT_EQ(tourney.GetMedal(level.level, level.gold_time - 1.0f), TOURNEY_MEDAL_GOLD);
    }
    // The set holds each level number once, so a smaller set means two keys point at the same
    // level.
    EXPECT_EQ(levels.size(), tourney.GetLevelCount()) << "a level offered twice";

    // The opponents' medals fit the levels; every table gets a named head.
    std::int64_t medals = 0;
    // The medals held by all the automatic players together must not exceed the number of tourney
    // levels.
    for (const AutoHiscoreItem& player : tourney.GetAutoPlayers())
        medals += player.gold + player.silver + player.bronze;
    EXPECT_LE(medals, static_cast<std::int64_t>(tourney.GetLevelCount()));
    // The random generator is seeded with a fixed value just before the tables are made, so a run
    // that draws from it repeats the same draws every time.
    core::seed_random(5);
    CHiscores::TourneyTables tables;
    tourney_depot->MakeAutoHiscores(tables);
    // There must be one generated table for each distinct tourney level, and each table must be
    // non-empty with a named first place.
    ASSERT_EQ(tables.size(), levels.size());
    for (const auto& entry : tables) {
        ASSERT_FALSE(entry.second.empty());
        EXPECT_FALSE(entry.second[0].name.empty()) << entry.first;
        // The lower places run from the bronze time up to the level's play
        // time, which the shipped level file gives.
        for (std::size_t place = 1; place < entry.second.size(); ++place)
            EXPECT_GT(entry.second[place].time, entry.second[place - 1].time)
                << "level " << entry.first << ", place " << place;
    }
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

TEST_F(ShippedSettingsTest, ChipKindsAndTheirLooks)
{
    const CChipsDepot& chips = *chips_depot;
    const auto& balls = chips.GetBalls();
    // At least five kinds must play from the start, and at least one must be held back for the
    // city to open later.
    EXPECT_TRUE(std::any_of(balls.begin(), balls.end(), [](const ChipDescEx& b) { return b.available; }));
    EXPECT_GE(std::count_if(balls.begin(), balls.end(), [](const ChipDescEx& b) { return b.available; }), 5);
    EXPECT_TRUE(std::any_of(balls.begin(), balls.end(), [](const ChipDescEx& b) { return !b.available; }))
        << "the city should have kinds to open";
    // The vector holds pointers into the depot's own lists, not copies, so it is only good while
    // chips_depot lives.
    std::vector<const ChipDescEx*> all;
    for (const ChipDescEx& b : balls)
        all.push_back(&b);
    for (const ChipDescEx& b : chips.GetBonusBalls()) {
        all.push_back(&b);
        // A bonus ball's credit must be one of the bonus values, from the hammer to last chance
        // inclusive.
        EXPECT_GE(b.credit.type, GV_BONUS_HAMMER) << b.type;
        EXPECT_LE(b.credit.type, GV_BONUS_LASTCHANCE) << b.type;
        int minimum = 0;
        int maximum = 0;
        // GetValueLimits fills the bounds the user record keeps for that credited value. One
        // ball's credit must stay strictly below the maximum, so a single catch can never fill the
        // store.
        user_record->GetValueLimits(static_cast<int>(b.credit.type), minimum, maximum);
        EXPECT_GT(maximum, b.credit.amount) << b.type;
    }
    // A bonus ball comes with the construction that shows its bonus's jar.
    EXPECT_TRUE(std::none_of(chips.GetBonusBalls().begin(), chips.GetBonusBalls().end(),
                             [](const ChipDescEx& b) { return b.available; }));
    // The three special balls join the plain and bonus kinds, so the type and look checks below
    // cover every kind.
    for (const ChipDescEx* special : {&chips.GetPuzzleBall(), &chips.GetMultiBall(), &chips.GetBombBall()})
        all.push_back(special);

    std::set<std::int64_t> types;
    // Every kind, whether plain, bonus or special, needs a type other than -1 and a defined
    // default look with sprites in the field balls depot.
    for (const ChipDescEx* chip : all) {
        EXPECT_NE(chip->type, -1);
        types.insert(chip->type);
        // Every kind has its look on the board.
        const FieldObjectStateDesc& look = field_balls_depot->GetStateDesc(static_cast<std::uint64_t>(chip->type),
                                                                           FIELD_OBJECT_STATE_DEFAULT);
        EXPECT_TRUE(look.defined) << chip->type;
        EXPECT_FALSE(look.sprites.empty()) << chip->type;
    }
    // The set drops equal types, so a size below the count of kinds means two kinds share one
    // number.
    EXPECT_EQ(types.size(), all.size()) << "two kinds share a type";
}

// The board is the game: at every board size it stands clear of the left
// panels and the top panel, inside the world, and its shorter side spans at
// least 60 % of the shorter side of the space right of the panels.
TEST_F(ShippedSettingsTest, EveryBoardFillsTheSpaceRightOfThePanels)
{
    // The panels' positions come from the game scene's own dialog layout, so moving a panel in
    // game.xml moves the bound every board is checked against.
    const CXmlFile scene(settings_folder + "game.xml", false);
    const CXmlNode dialogs = scene.SelectNode("Game").SelectNode("Dialogs");
    float left = 0.0f;
    for (const char* panel : {"TimePanel", "BonusPanel"}) {
        const CXmlNode node = dialogs.SelectNode(panel);
        ASSERT_TRUE(node.IsValid()) << panel;
        // left ends up as the furthest right edge, left plus width, of the two panels; a missing
        // attribute counts as zero. For example, a panel at 10 with width 180 gives 190.
        left = std::max(left, node.GetFloat("left", 0.0f) + node.GetFloat("width", 0.0f));
    }
    // The adventure's top panel, shared with the shop, is 72 pixels high.
    const float top = 72.0f, right = 1024.0f, bottom = 768.0f;
    // This is the shorter side of the free space. With left at 190 it is min(1024 - 190, 768 - 72)
    // = min(834, 696) = 696, so each board's shorter side must reach 0.6 * 696 = 417.6 pixels.
    const float shorter = std::min(right - left, bottom - top);
    const float cell_w = common_depot->GetCellWidth(), cell_h = common_depot->GetCellHeight();
    for (std::int64_t level = 1; level <= common_depot->GetTotalLevels(); ++level) {
        const LevelDesc desc = ReadLevel(level);
        // A board's size in pixels is its cell count times the common cell size, and it is placed
        // at the level file's pos_x and pos_y.
        const float w = static_cast<float>(desc.width) * cell_w, h = static_cast<float>(desc.height) * cell_h;
        EXPECT_GE(desc.pos_x, left) << "level " << level;
        EXPECT_GE(desc.pos_y, top) << "level " << level;
        EXPECT_LE(desc.pos_x + w, right) << "level " << level;
        EXPECT_LE(desc.pos_y + h, bottom) << "level " << level;
        // Comparing only the shorter sides lets a wide or a tall board pass, as long as its narrow
        // side is large enough.
        EXPECT_GE(std::min(w, h), 0.6f * shorter) << "level " << level << ": " << desc.width << " x " << desc.height;
    }
}

// Whatever the shipped levels put on the board has a picture in every state
// the board shows it in: the chips in their play states, a lock of each
// level (the board keeps at most two) and its break, every freeze level and
// the closed cell with their breaks, the base tiles and the puzzle layers
// with their break, glow and light wave.
TEST_F(ShippedSettingsTest, EverythingTheLevelsUseHasTheStatesTheBoardShows)
{
    // freezes starts with 0 and locks with 1 and 2, so these values are checked even when no level
    // uses them. The loop below adds only freeze values above zero.
    std::set<std::int64_t> base_tiles, puzzle_tiles, freezes{0}, locks{1, 2};
    for (std::int64_t level = 1; level <= common_depot->GetTotalLevels(); ++level) {
        const LevelDesc desc = ReadLevel(level);
        for (const LevelPuzzleDesc& puzzle : desc.puzzles)
            puzzle_tiles.insert(puzzle.tile);
        for (const CellDesc& cell : desc.cells) {
            base_tiles.insert(cell.tile.type);
            if (cell.ball.freeze > 0)
                freezes.insert(cell.ball.freeze);
        }
    }
    using States = std::vector<int>;
    // These are the states a chip takes in play. Locks and freezes only need their default state
    // and their break.
    const States chip_states = {FIELD_OBJECT_STATE_DEFAULT, FIELD_OBJECT_STATE_CREATE, FIELD_OBJECT_STATE_MOVE,
                                FIELD_OBJECT_STATE_DEAD,    FIELD_OBJECT_STATE_FLIGHT, FIELD_OBJECT_STATE_EXPLOSION,
                                FIELD_OBJECT_STATE_STOP,    FIELD_OBJECT_STATE_SELECT, FIELD_OBJECT_STATE_MOUSE_OVER,
                                FIELD_OBJECT_STATE_CHANGING};
    const States breaking = {FIELD_OBJECT_STATE_DEFAULT, FIELD_OBJECT_STATE_EXPLOSION};
    const States puzzle_states = {FIELD_OBJECT_STATE_DEFAULT, FIELD_OBJECT_STATE_DEAD, FIELD_OBJECT_STATE_GLOW,
                                  FIELD_OBJECT_STATE_LIGHTWAVE};
    // Chip types come from the balls depot itself rather than from the levels, so every defined
    // ball is checked in all of its play states.
    std::set<std::int64_t> chips;
    for (const auto& object : field_balls_depot->GetObjects())
        chips.insert(static_cast<std::int64_t>(object.first));
    // Each entry pairs a group with its depot and its states. types refers to the sets built
    // above, which outlive the array, while the base tiles' state list is built inline.
    const struct {
        const char* what;
        const velmo::depot_provider<CFieldObjectsDepot>* depot;
        const std::set<std::int64_t>& types;
        States states;
    } kinds[] = {
        {"chip", &field_balls_depot, chips, chip_states},
        {"lock", &field_locks_depot, locks, breaking},
        {"freeze", &field_freezes_depot, freezes, breaking},
        {"base tile", &field_tiles_depot, base_tiles, {FIELD_OBJECT_STATE_DEFAULT, FIELD_OBJECT_STATE_LIGHTWAVE}},
        {"puzzle layer", &field_tiles_depot, puzzle_tiles, puzzle_states},
    };
    for (const auto& kind : kinds) {
        // An empty group would pass the loop below without checking anything, so each group must
        // hold at least one type.
        ASSERT_FALSE(kind.types.empty()) << kind.what;
        for (std::int64_t type : kind.types) {
            for (int state : kind.states) {
                // The depot is reached through its provider, and each type is asked for each state
                // its group needs; a look counts only if it is both defined and has sprites.
                const FieldObjectStateDesc& look = (*kind.depot)->GetStateDesc(static_cast<std::uint64_t>(type), state);
                EXPECT_TRUE(look.defined && !look.sprites.empty()) << kind.what << " " << type << ", state " << state;
            }
        }
    }
    // Base tiles and puzzle layers are looked up by type in the same tiles depot, so one type used
    // as both would make a single entry stand for two roles.
    EXPECT_TRUE(std::none_of(puzzle_tiles.begin(), puzzle_tiles.end(),
                             [&](std::int64_t tile) { return base_tiles.count(tile) != 0; }))
        << "a puzzle layer of a base tile's type";
}

TEST_F(ShippedSettingsTest, EveryStateNameIsKnown)
{
    // Each entry names a settings file, its root and item elements, and the depot built from it,
    // so the raw XML can be compared with what the depot holds.
    struct File {
        const char* name;
        const char* root;
        const char* item;
        const velmo::depot_provider<CFieldObjectsDepot>* depot;
    };
    const File files[] = {
        {"field_balls.xml", "Balls", "Ball", &field_balls_depot},
        {"field_tiles.xml", "Tiles", "Tile", &field_tiles_depot},
        {"field_locks.xml", "Locks", "Lock", &field_locks_depot},
        {"field_freezes.xml", "Freezes", "Freeze", &field_freezes_depot},
    };
    for (const File& f : files) {
        const CXmlFile file(settings_folder + f.name, false);
        const CXmlNodeList items = file.SelectNode(f.root).SelectNodes(f.item);
        ASSERT_GT(items.GetCount(), 0u) << f.name;
        // The depot, keyed by type, must hold exactly as many objects as the file has items. A
        // smaller depot means two items share a type number or one item has none.
        EXPECT_EQ((*f.depot)->GetObjects().size(), items.GetCount()) << f.name << ": a type without a number or twice";
        for (unsigned i = 0; i < items.GetCount(); ++i) {
            const CXmlNodeList states = items.GetNode(i).SelectNodes("State");
            for (unsigned s = 0; s < states.GetCount(); ++s) {
                // A missing name attribute reads as empty and must still map to a state;
                // FieldObjectStateFromName gives a negative value for any name it does not know.
                const std::string state = states.GetNode(s).GetString("name", "");
                EXPECT_GE(FieldObjectStateFromName(state), 0) << f.name << ": " << state;
            }
        }
        // Every object, whatever other states it defines, must define its default state.
        for (const auto& object : (*f.depot)->GetObjects())
            EXPECT_TRUE(object.second[FIELD_OBJECT_STATE_DEFAULT].defined) << f.name << ", type " << object.first;
    }
}

TEST_F(ShippedSettingsTest, EveryModeChoosesChipKinds)
{
    // The blitz difficulty and the tourney's bonus are set once, before the loop, so every mode is
    // entered with the same user state.
    user_record->_blz_difficulty = BLITZ_DIFFICULTY_NORMAL;
    user_record->SetTourneyBonus(GV_BONUS_HAMMER);
    for (int mode = GAME_MODE_ADVENTURE; mode <= GAME_MODE_EXTRAS; ++mode) {
        // The mode's own sets: the tourney shows the jar of its bonus.
        user_record->SetGameMode(mode, BLITZ_DIFFICULTY_NORMAL);
        // Only the tourney is reset before it is set up, with -1 as its argument.
        if (mode == GAME_MODE_TOURNEY)
            user_record->ResetTourney(-1);
        // SetMode puts the fixture into this mode at level 1 before the chip kinds are chosen.
        SetMode(mode, 1);
        // For 4, 5 and 6 kinds, the choice may give one kind fewer than asked but never a repeat.
        // Asking for 6, for example, must give at least 5 distinct types.
        for (std::uint64_t kinds = 4; kinds <= 6; ++kinds) {
            std::vector<ChipDesc> chosen;
            chips_depot->SelectLevelChipTypes(chosen, kinds, 1);
            EXPECT_GE(chosen.size(), kinds - 1) << "mode " << mode << ", " << kinds << " kinds";
            std::set<std::int64_t> distinct;
            for (const ChipDesc& chip : chosen)
                distinct.insert(chip.type);
            EXPECT_EQ(distinct.size(), chosen.size());
        }
    }
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}


TEST_F(ShippedSettingsTest, DefaultHighScoresNameTheirPlayersThroughTheLocale)
{
    // Each alias maps to its text. A later duplicate alias overwrites an earlier one, and a string
    // with no alias goes under the empty key.
    std::map<std::string, std::string> strings;
    const CXmlFile locale("Locale/en/strings.xml", false);
    const CXmlNodeList list = locale.SelectNodes("//String");
    for (unsigned i = 0; i < list.GetCount(); ++i)
        strings[list.GetNode(i).GetString("alias", "")] = list.GetNode(i).GetText();
    // The lookup returns an empty string for an alias it does not find.
    auto names = [&strings](const std::string& alias) {
        const auto found = strings.find(alias);
        return found != strings.end() ? found->second : std::string();
    };
    // CHiscores gets the lookup for its players' names and a file name; the sizes below are what a
    // default load must produce.
    CHiscores hiscores(DataHook(), DataHook(), names, "hiscores.xml");
    // A default load must give one adventure row per level and one automatic tourney table per
    // tourney level.
    EXPECT_EQ(hiscores.GetAdventureTable().size(), static_cast<std::size_t>(common_depot->GetTotalLevels()));
    EXPECT_EQ(hiscores.GetTourneyTables().size(), tourney_depot->GetLevelCount()) << "the automatic tables";
    std::size_t named = 0;
    // Empty names are skipped and not counted. Any other name must have been resolved by the
    // locale: one still starting with hs_ means its alias had no string.
    auto check = [&named](const std::string& name) {
        if (name.empty())
            return;
        ++named;
        // rfind with position 0 only matches at the start, so this tests for an hs_ prefix.
        EXPECT_EQ(name.rfind("hs_", 0), std::string::npos) << name << " has no locale string";
    };
    for (const auto& row : hiscores.GetAdventureTable())
        check(row.name);
    // Blitz tables are asked for difficulties 1 to 3. Each row needs a non-nil uuid, and wins must
    // not rise down the table, so the best entry comes first.
    for (unsigned difficulty = 1; difficulty <= 3; ++difficulty) {
        const CHiscores::BlitzTable& table = hiscores.GetBlitzTable(difficulty);
        ASSERT_FALSE(table.empty()) << difficulty;
        for (std::size_t i = 0; i < table.size(); ++i) {
            check(table[i].name);
            EXPECT_FALSE(table[i].uuid.is_nil());
            if (i > 0) {
                EXPECT_GE(table[i - 1].wins, table[i].wins);
            }
        }
    }
    // More than ten default entries must carry a name.
    EXPECT_GT(named, 10u);
    // A table filled by default must be marked changed so that it gets written out.
    EXPECT_TRUE(hiscores.IsChanged()) << "a default load is written at exit";
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

// The city's catalogue: seven epochs of four constructions, every mini-puzzle
// kind used and playable, prices that rise and only ask for resources the
// chips already credit, and every chip kind a construction brings known.
TEST_F(ShippedSettingsTest, EpochsCatalogue)
{
    // The epochs depot is created here and destroyed at the end of the test.
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    const CEpochsDepot& depot = *epochs_depot;
    // The log dump goes along with the count, so a short catalogue shows the complaint that cut it
    // short.
    ASSERT_EQ(depot.GetEpochCount(), 7u) << log_.Dump();
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
    ASSERT_EQ(depot.GetResourceStrings().size(), 3u);
    EXPECT_FALSE(depot.GetGameCompleteConstructions().empty());
    // Seven epochs of four constructions make 28 buyable ones; the game-complete constructions
    // come on top of those.
    EXPECT_EQ(depot.GetTotalConstructionCount(), 28u + depot.GetGameCompleteConstructions().size());

    std::set<std::string> ids;
    std::map<std::string, int> puzzle_kinds;
    // A resource counts as credited only once an earlier construction's chip credits it, with
    // resource 1 credited from the start. So a construction may not ask for a resource that only
    // its own chip brings in.
    std::set<std::int64_t> credited{1};
    // Gold prices must rise strictly along the whole catalogue, across epochs, in the order the
    // depot lists them.
    int previous_gold = 0;
    for (const EpochDesc& epoch : depot.GetEpochs()) {
        EXPECT_FALSE(epoch.title.empty());
        EXPECT_FALSE(epoch.music.empty());
        EXPECT_GE(epoch.background, 0);
        ASSERT_EQ(epoch.constructions.size(), CEpochsDepot::constructions_per_epoch) << epoch.title;
        for (const ConstructionDesc& c : epoch.constructions) {
            EXPECT_TRUE(ids.insert(c.id).second) << c.id << " twice";
            EXPECT_FALSE(c.icon_no_plan.empty()) << c.id;
            // FindPuzzleFault describes a problem with the puzzle as text, and only an empty
            // result passes.
            EXPECT_EQ(FindPuzzleFault(c.puzzle), "") << c.id;
            ++puzzle_kinds[c.puzzle.type];
            // FindChip gives null for a type it does not know.
            const ChipDescEx* chip = chips_depot->FindChip(c.ball_type);
            ASSERT_NE(chip, nullptr) << c.id << " brings an unknown chip kind " << c.ball_type;
            ASSERT_FALSE(c.price.empty()) << c.id;
            for (const ResourceAmount& entry : c.plan_price) {
                EXPECT_TRUE(credited.count(entry.type)) << c.id << " asks for resource " << entry.type
                                                        << " before any chip credits it";
                int price = 0;
                // The loop keeps the last building price entry of the plan entry's type, or 0 if
                // there is none. A plan entry for a resource the building does not cost therefore
                // fails, unless its amount is negative.
                for (const ResourceAmount& paid : c.price)
                    price = paid.type == entry.type ? paid.amount : price;
                EXPECT_LT(entry.amount, price) << c.id << ": the plan asks less than the building";
            }
            for (const ResourceAmount& entry : c.price)
                EXPECT_TRUE(credited.count(entry.type)) << c.id << " costs resource " << entry.type;
            // The first price entry is read as gold and compared with the previous construction's,
            // so order in the file matters. The assert above keeps front() from reading an empty
            // price.
            EXPECT_GT(c.price.front().amount, previous_gold) << c.id << ": gold prices rise";
            previous_gold = c.price.front().amount;
            // Only a credit within the three resource values enters the credited set; a bonus
            // credit adds nothing to it.
            const std::int64_t credit = chips_depot->GetResCredit(c.ball_type).type;
            if (credit >= GV_RESOURCE_1 && credit <= GV_RESOURCE_3)
                credited.insert(credit);
        }
    }
    // Each puzzle kind must appear at least five times across the catalogue.
    for (const char* kind : {"jigsaw", "cards", "circles", "move", "search"})
        EXPECT_GE(puzzle_kinds[kind], 5) << kind;
    // By the last construction, every one of the three resources must have come into play.
    EXPECT_EQ(credited, (std::set<std::int64_t>{1, 2, 3})) << "every resource comes into play";
    DestroyEpochsDepot();
}

} // namespace
} // namespace velmo::test

namespace velmo::test {
namespace {

// The sprite aliases a graphics script cuts.
std::set<std::string> SpriteAliases(const std::string& script)
{
    // The script is walked from ResourceScript through Texture to Sprite. A sprite with no alias
    // adds the empty string to the set.
    std::set<std::string> out;
    const CXmlFile file(script, false);
    for (const CXmlNode& texture : SelectPath(file.SelectNode("ResourceScript"), "Texture"))
        for (const CXmlNode& sprite : SelectPath(texture, "Sprite"))
            out.insert(sprite.GetString("alias", ""));
    return out;
}

// The city the shop sells is the city the view shows: every construction of
// the catalogue (the final ones too) stands in the view in upgrades 0, 1 and
// 2 with a highlight, has an info page, its pictures, icons, puzzle pictures,
// jigsaw pieces and rings are cut, and each epoch's music is known.
TEST_F(ShippedSettingsTest, TheCityShowsEveryConstructionOfTheCatalogue)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    std::set<std::string> catalogue;
    std::set<std::string> icons;
    std::set<std::string> musics;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs()) {
        musics.insert(epoch.music);
        for (const ConstructionDesc& c : epoch.constructions) {
            catalogue.insert(c.id);
            // The three icons a construction shows, before its plan, with it and once bought, must
            // all be cut.
            icons.insert({c.icon_no_plan, c.icon_has_plan, c.icon_bought});
            // The puzzle's pictures come with the city's drawing.
            icons.insert({c.puzzle.sprite, c.puzzle.solved_sprite});
            for (const PuzzleJigsawItemDesc& piece : c.puzzle.jigsaw_items)
                icons.insert(piece.sprite);
            for (const PuzzleCircleDesc& ring : c.puzzle.circles)
                icons.insert(ring.sprite);
        }
    }
    // The game-complete constructions add their ids and icons but bring no puzzle pictures.
    for (const ConstructionDesc& c : epochs_depot->GetGameCompleteConstructions()) {
        catalogue.insert(c.id);
        icons.insert({c.icon_no_plan, c.icon_has_plan, c.icon_bought});
    }
    // The set drops repeated ids, so 28 buyable constructions plus the final ones must come to 29
    // distinct ids.
    ASSERT_EQ(catalogue.size(), 29u);

    const std::set<std::string> sprites = SpriteAliases("Settings/Scenes/City/city_graphics.xml");
    const CXmlFile view("Settings/Scenes/City/city_view.xml", false);
    const CXmlNode city = view.SelectNode("City");
    // Every item in the background and foreground layers must name a cut sprite.
    for (const char* part : {"Background", "Foreground"})
        for (const CXmlNode& item : SelectPath(city.SelectNode(part), "Layer/Item"))
            EXPECT_TRUE(sprites.count(item.GetString("alias", ""))) << part;
    std::set<std::string> shown;
    // Each construction in the view must appear once, with upgrades 0, 1 and 2 exactly and one
    // highlight layer.
    for (const CXmlNode& node : SelectPath(city.SelectNode("Constructions"), "Construction")) {
        const std::string id = node.GetString("id", "");
        EXPECT_TRUE(shown.insert(id).second) << id << " twice";
        std::set<int> levels;
        for (const CXmlNode& upgrade : SelectPath(node, "Upgrades/Upgrade"))
            levels.insert(upgrade.GetInt("id", -1));
        EXPECT_EQ(levels, (std::set<int>{0, 1, 2})) << id;
        int highlights = 0;
        for (const CXmlNode& layer : SelectPath(node, "Layer")) {
            highlights += layer.GetString("type", "") == std::string("highlight") ? 1 : 0;
            for (const CXmlNode& item : SelectPath(layer, "Item")) {
                const std::string alias = item.GetString("alias", "");
                // Only items typed sprite are looked up among the cut sprites; items of other
                // types are skipped.
                if (item.GetString("type", "") == std::string("sprite")) {
                    EXPECT_TRUE(sprites.count(alias)) << id << ": " << alias;
                }
            }
        }
        EXPECT_EQ(highlights, 1) << id;
    }
    // Set equality checks both ways: nothing in the catalogue is missing from the view, and the
    // view shows nothing the catalogue lacks.
    EXPECT_EQ(shown, catalogue);
    for (const std::string& icon : icons)
        EXPECT_TRUE(sprites.count(icon)) << icon;

    const CXmlFile info("Settings/Scenes/City/city_info_dialog.xml", false);
    std::set<std::string> pages;
    // Every page id under the construction info dialog is gathered, and the pages must match the
    // catalogue exactly, with no page missing and none extra.
    for (const CXmlNode& page :
         SelectPath(info.SelectNode("//ConstructionsInfo/ConstructionInfoDialog"), "Control/Page"))
        pages.insert(page.GetString("id", ""));
    EXPECT_EQ(pages, catalogue);

    const CXmlFile music_script("Settings/musics.xml", false);
    std::set<std::string> known;
    // Every music alias in the music script is gathered, and each epoch's music must be among
    // them.
    for (const CXmlNode& music : SelectPath(music_script.SelectNode("ResourceScript"), "Music"))
        known.insert(music.GetString("alias", ""));
    for (const std::string& music : musics)
        EXPECT_TRUE(known.count(music)) << music;
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
}

} // namespace
} // namespace velmo::test

namespace velmo::test {
namespace {

// The constructions a player can buy: those of the epochs.
std::vector<std::string> BuyableConstructions()
{
    // Ids are collected in epoch order, so the last four belong to the last epoch; the tests below
    // index by that order. The game-complete constructions are left out.
    std::vector<std::string> out;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& c : epoch.constructions)
            out.push_back(c.id);
    return out;
}

// Every id a rule names is something the game has: the constructions the
// city rules raise and watch are in the catalogue, the trophies they give
// stand in the trophy room, the rules they open exist.
TEST_F(ShippedSettingsTest, EveryRuleNamesRealConstructionsTrophiesAndRules)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    const std::vector<std::string> buyable = BuyableConstructions();
    const std::set<std::string> catalogue(buyable.begin(), buyable.end());
    const CXmlFile room("Settings/Scenes/Common/trophy_room.xml", false);
    std::set<std::string> trophies;
    // The XPath picks every control typed TROPHY anywhere in the room, and its id is the trophy's
    // name.
    const CXmlNodeList controls = room.SelectNodes("//Control[@type='TROPHY']");
    // IsValid guards the loop, so a room with no trophy controls leaves the set empty and the
    // assert below fails.
    for (unsigned i = 0; controls.IsValid() && i < controls.GetCount(); ++i)
        trophies.insert(controls.GetNode(i).GetString("id", ""));
    ASSERT_FALSE(trophies.empty());

    // The depot is built locally, and only its list of default rules is read.
    const CUserEventDepot depot;
    std::set<std::string> rules;
    // All rule ids are gathered before any rule is checked, so a rule may open one listed after
    // it.
    for (const UserEventData& rule : depot.GetDefaultEvents())
        rules.insert(rule.id);
    for (const UserEventData& rule : depot.GetDefaultEvents()) {
        // A built-construction condition names its construction in id_text, and a condition may
        // also watch one through construction. Both must be buyable ids.
        if (rule.condition.type == IF_PLAYER_BUILT_CONSTRUCTION) {
            EXPECT_TRUE(catalogue.count(rule.condition.id_text)) << rule.id << ": " << rule.condition.id_text;
        }
        if (!rule.condition.construction.empty()) {
            EXPECT_TRUE(catalogue.count(rule.condition.construction)) << rule.id << " watches "
                                                                      << rule.condition.construction;
        }
        for (const UserEventAction& action : rule.actions) {
            if (action.type == THEN_CITY_UPGRADE_BUILDING) {
                EXPECT_TRUE(catalogue.count(action.id_text)) << rule.id << ": " << action.id_text;
                // A rule may only raise a construction to upgrade 1 or 2, never back to the
                // scaffold.
                EXPECT_TRUE(action.upgrade == 1 || action.upgrade == 2) << rule.id;
            } else if (action.type == THEN_PLAYER_ADD_TROPHY) {
                EXPECT_TRUE(trophies.count(action.id_text)) << rule.id << ": " << action.id_text;
            } else if (action.type == THEN_USER_EVENT_AVAILABLE) {
                // SplitRuleIds breaks id_text into several ids, and each one must be a default
                // rule.
                for (const std::string& id : SplitRuleIds(action.id_text))
                    EXPECT_TRUE(rules.count(id)) << rule.id << " opens " << id;
            }
        }
    }
    EXPECT_TRUE(reports_.All().empty()) << reports_.Dump();
    DestroyEpochsDepot();
}

// The city grows with play: every construction, once bought, is finished
// (upgrade 1) after the next completed level and decorated (upgrade 2) a
// few levels later, by the shipped rules alone; the first upgrade earns its
// trophy.
TEST_F(ShippedSettingsTest, EveryBoughtConstructionIsRaisedToItsDecoratedUpgradeByPlay)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    // The rules must exist before any event is fired.
    user_event_depot.Create();
    // SetMode puts the player in the adventure at level 5.
    SetMode(GAME_MODE_ADVENTURE, 5);
    const std::vector<std::string> buyable = BuyableConstructions();
    ASSERT_EQ(buyable.size(), 28u);
    LevelPlayStatistics statistics;
    UserEventArgs completed;
    completed.statistics = &statistics;
    for (const std::string& id : buyable) {
        // Every buyable construction is bought first, and each must start at upgrade 0.
        user_record->BuyConstruction(id);
        EXPECT_EQ(user_record->_city.constructions[id].upgrade, 0u) << id << " starts as a scaffold";
    }
    EXPECT_FALSE(user_record->HasTrophy("FIRST_UPGRADE"));
    // One completed level must finish every construction and earn the first-upgrade trophy.
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    for (const std::string& id : buyable)
        EXPECT_EQ(user_record->_city.constructions[id].upgrade, 1u) << id << " is finished after one level";
    EXPECT_TRUE(user_record->HasTrophy("FIRST_UPGRADE"));
    // levels counts completions, the first one included. The loop stops once the last construction
    // is decorated or ten levels are reached; if decoration comes on the fourth completion, levels
    // ends at 4.
    int levels = 1;
    for (; levels < 10 && user_record->_city.constructions[buyable.back()].upgrade < 2; ++levels)
        user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    EXPECT_GE(levels, 3) << "a finished construction stands a while before it is decorated";
    for (const std::string& id : buyable)
        EXPECT_EQ(user_record->_city.constructions[id].upgrade, 2u) << id << " is decorated";

    // A construction not bought is never raised.
    user_record->SetConstructionUpgrade("pier", 0);
    user_event_depot.Destroy();
    user_event_depot.Create();
    user_record->_city.constructions.clear();
    for (int i = 0; i < 6; ++i)
        user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    EXPECT_FALSE(user_record->IsConstructionBought("pier"));
    EXPECT_EQ(user_record->_city.constructions["pier"].upgrade, 0u);
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}


// A city bought by a build of the game that had no growth rules (its
// profile holds none of their states) grows by the rules once loaded: after
// a level won every bought construction is finished, three levels later
// decorated.  One bought after the load grows from its own purchase on:
// the levels won before it do not count.
TEST_F(ShippedSettingsTest, ACityBoughtBeforeTheGrowthRulesGrowsAfterALevelWon)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    // profile saves and loads the user record. The save happens here, before any rule exists, and
    // the load happens after the rules are created.
    StoredProfile profile;
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    // No rule depot may exist yet, so the saved profile holds no rule state.
    ASSERT_FALSE(user_event_depot.exists()) << "the earlier build stores no rule";
    const std::vector<std::string> bought = {"pier", "net_sheds", "fish_market"};
    for (const std::string& id : bought)
        user.BuyConstruction(id);
    // Adventure progress is set by hand to eight levels completed and level 9 reached.
    user._adv_level = 9;
    user._adv_n_completed_levels = 8;
    ASSERT_TRUE(profile.Save());

    // This build loads it, with its rules.
    user_event_depot.Create();
    // The city is cleared before the load, so the bought constructions can only come back from the
    // saved profile.
    user._city.constructions.clear();
    ASSERT_TRUE(profile.Load());
    LevelPlayStatistics statistics;
    UserEventArgs completed;
    completed.statistics = &statistics;
    const auto upgrade = [&user](const std::string& id) { return user._city.constructions[id].upgrade; };
    for (const std::string& id : bought) {
        ASSERT_TRUE(user.IsConstructionBought(id)) << id;
        EXPECT_EQ(upgrade(id), 0u) << id;
    }
    // The first win after the load raises the three old purchases to upgrade 1.
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    for (const std::string& id : bought)
        EXPECT_EQ(upgrade(id), 1u) << id << " is finished after a level won";

    // Wins count from each construction's own purchase. chapel is bought after the first win,
    // reaches 1 on the next, and is decorated on its third, the fourth fire overall; the first
    // three are decorated on the third fire.
    user.BuyConstruction("chapel");
    EXPECT_EQ(upgrade("chapel"), 0u) << "the levels before its purchase do not count";
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    EXPECT_EQ(upgrade("chapel"), 1u);
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    for (const std::string& id : bought)
        EXPECT_EQ(upgrade(id), CUser::decorated_upgrade) << id << " is decorated in the third level won";
    EXPECT_EQ(upgrade("chapel"), 1u);
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    EXPECT_EQ(upgrade("chapel"), CUser::decorated_upgrade);
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}

// The growth rules count adventure levels, and the adventure has 100: the
// constructions of the last epoch bought after level 99 have none left to
// grow with.  The adventure completed, every bought construction stands
// decorated, in the player's city and in the best city kept.
TEST_F(ShippedSettingsTest, ConstructionsBoughtInTheLastLevelsEndDecorated)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    user_event_depot.Create();
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    LevelPlayStatistics statistics;
    UserEventArgs completed;
    completed.statistics = &statistics;
    const std::vector<std::string> buyable = BuyableConstructions();
    // last_epoch is the index of the last epoch's first construction, 28 - 4 = 24 with the shipped
    // catalogue.
    const std::size_t last_epoch = buyable.size() - CEpochsDepot::constructions_per_epoch;
    for (std::size_t i = 0; i < last_epoch; ++i)
        user.BuyConstruction(buyable[i]);
    // Four completions raise the first 24 constructions past their first upgrade.
    for (int level = 0; level < 4; ++level)
        user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    // Two bought before level 100 is won, two after it.
    for (std::size_t i = last_epoch; i < last_epoch + 2; ++i)
        user.BuyConstruction(buyable[i]);
    // This completion finishes the two bought just before it; the last two, bought afterwards, see
    // no level at all.
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    for (std::size_t i = last_epoch + 2; i < buyable.size(); ++i)
        user.BuyConstruction(buyable[i]);
    EXPECT_EQ(user._city.constructions[buyable[last_epoch]].upgrade, 1u);
    EXPECT_EQ(user._city.constructions[buyable.back()].upgrade, 0u);

    // Completing the adventure must raise every bought construction to decorated, both in the
    // player's city and in the best city kept, whatever upgrade it had reached.
    user.SetAdventureCompleted();
    for (const std::string& id : buyable) {
        EXPECT_EQ(user._city.constructions[id].upgrade, CUser::decorated_upgrade) << id;
        EXPECT_EQ(user._best_city.constructions[id].upgrade, CUser::decorated_upgrade) << id << " in the best city";
    }
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}


// Every construction brings something real and new: a chip kind or bonus
// that does not play before it (not available from the start, brought by no
// earlier construction), or a resource after every level by its bought
// rule, or both; and its info page says exactly that, the amount and the
// resource named, the bonus called a bonus.
TEST_F(ShippedSettingsTest, EveryConstructionBringsSomethingNewAndSaysWhat)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    const CUserEventDepot depot;
    std::map<std::string, std::pair<std::int64_t, int>> prizes;
    // prizes maps a construction id to the resource and amount its built rule adds after every
    // level. A later action for the same id overwrites an earlier one.
    for (const UserEventData& rule : depot.GetDefaultEvents())
        if (rule.condition.type == IF_PLAYER_BUILT_CONSTRUCTION)
            for (const UserEventAction& action : rule.actions)
                if (action.type == THEN_PLAYER_ADD_RESOURCE_PER_LEVEL)
                    prizes[rule.condition.id_text] = {action.id, action.amount};
    const CXmlFile locale("Locale/en/city.xml", false);
    std::map<std::string, std::string> words;
    const CXmlNodeList strings = locale.SelectNodes("//String");
    for (unsigned i = 0; strings.IsValid() && i < strings.GetCount(); ++i)
        words[strings.GetNode(i).GetString("alias", "")] = strings.GetNode(i).GetText();
    // Names are indexed directly by resource value, with 0 unused. A prize of resource 2 and
    // amount 5, for example, must appear in the text as "5 marble".
    const char* const resource_names[] = {"", "gold", "marble", "timber"};

    std::set<int> playing;
    // playing starts with every kind available from the start, bonus balls included.
    for (const auto* list : {&chips_depot->GetBalls(), &chips_depot->GetBonusBalls()})
        for (const ChipDescEx& chip : *list)
            if (chip.available)
                playing.insert(static_cast<int>(chip.type));
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& c : epoch.constructions) {
            // insert reports true only for a type not yet playing, so a construction whose chip an
            // earlier one already brought counts as bringing no new chip.
            const bool new_chip = playing.insert(c.ball_type).second;
            const auto prize = prizes.find(c.id);
            EXPECT_TRUE(new_chip || prize != prizes.end()) << c.id << " brings nothing new";
            ASSERT_FALSE(c.brings.empty()) << c.id << " does not say what it brings";
            ASSERT_TRUE(words.count(c.brings)) << c.id << ": no string " << c.brings;
            // The count check above makes this lookup find an existing string rather than add an
            // empty one.
            const std::string& said = words[c.brings];
            if (prize != prizes.end()) {
                const auto [resource, amount] = prize->second;
                ASSERT_TRUE(resource >= GV_RESOURCE_1 && resource <= GV_RESOURCE_3) << c.id;
                EXPECT_GT(amount, 0) << c.id;
                EXPECT_NE(said.find(std::to_string(amount) + " " + resource_names[resource]), std::string::npos)
                    << c.id << " says \"" << said << "\"";
            }
            if (new_chip) {
                // A new chip that credits a resource must name that resource; any other new chip
                // must be called a bonus.
                const std::int64_t credit = chips_depot->GetResCredit(c.ball_type).type;
                if (credit >= GV_RESOURCE_1 && credit <= GV_RESOURCE_3) {
                    EXPECT_NE(said.find(resource_names[credit]), std::string::npos) << c.id << " says \"" << said << "\"";
                } else {
                    EXPECT_NE(said.find("bonus"), std::string::npos) << c.id << " says \"" << said << "\"";
                }
            }
        }
    DestroyEpochsDepot();
}


// Every construction is seen in the shop while it is sold: the shop raises
// the city just enough that the shore built so far and its epoch's
// constructions end above the bottom panel, and none of the epoch's then
// rises under the top panel.
TEST_F(ShippedSettingsTest, TheShopShowsEveryEpochsConstructionsBetweenItsPanels)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    const CXmlFile shop(CShopScene::script, false);
    // The city band ends at city_view_bottom, which a missing attribute turns into zero; the next
    // check ties it to the bottom panel's top.
    const float bottom = shop.SelectNode("Shop").GetFloat("city_view_bottom", 0.0f);
    const CXmlFile common("Settings/Scenes/Common/common_dialogs.xml", false);
    const CXmlNode top_panel = common.SelectNode("//GameTopPanel");
    // The top bound is the top panel's lower edge, its top plus its height.
    const float top = top_panel.GetFloat("top", 0.0f) + top_panel.GetFloat("height", 0.0f);
    const CXmlNode panel = shop.SelectNode("//BottomShopPanel");
    EXPECT_EQ(bottom, panel.GetFloat("top", -1.0f)) << "the band ends where the bottom panel begins";
    ASSERT_GT(top, 0.0f);

    const CXmlFile view("Settings/Scenes/City/city_view.xml", false);
    std::map<std::string, core::rect2f> rects;
    // Each rect is left, top, right, bottom, built from the view's left, top, width and height;
    // missing attributes count as zero.
    for (const CXmlNode& node : SelectPath(view.SelectNode("City/Constructions"), "Construction")) {
        const float left = node.GetFloat("left", 0.0f);
        const float y = node.GetFloat("top", 0.0f);
        rects[node.GetString("id", "")] = {left, y, left + node.GetFloat("width", 0.0f), y + node.GetFloat("height", 0.0f)};
    }
    // shown keeps every construction sold so far, this epoch's included, while sold holds only
    // this epoch's constructions.
    std::vector<core::rect2f> shown;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs()) {
        std::vector<core::rect2f> sold;
        for (const ConstructionDesc& c : epoch.constructions) {
            ASSERT_TRUE(rects.count(c.id)) << c.id;
            sold.push_back(rects[c.id]);
        }
        shown.insert(shown.end(), sold.begin(), sold.end());
        // The offset may only lift the city or leave it. If a construction's bottom lies at 650
        // and the band ends at 600, the offset must be at most -50; a top at 120 then lands at 70,
        // above a top panel ending at 72, and fails.
        const float offset = CShopScene::CityViewOffset(shown, sold, bottom, top);
        EXPECT_LE(offset, 0.0f);
        for (const ConstructionDesc& c : epoch.constructions) {
            EXPECT_LE(rects[c.id].bottom + offset, bottom) << c.id << " under the bottom panel";
            EXPECT_GE(rects[c.id].top + offset, top) << c.id << " under the top panel";
        }
    }
    DestroyEpochsDepot();
}


// The jigsaws play well: every piece starts inside the area it can be
// dragged in (the first drag never clamps it to the picture's edge), and
// some jigsaws of the later epochs turn their pieces, with their help page.
TEST_F(ShippedSettingsTest, JigsawPiecesStartInsideTheirDragAreaAndLaterOnesTurn)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    // The sprites' sizes, from their rectangles.
    std::map<std::string, core::size2f> sizes;
    const CXmlFile graphics("Settings/Scenes/City/city_graphics.xml", false);
    const CXmlNodeList sprites = graphics.SelectNodes("//Sprite");
    for (unsigned i = 0; sprites.IsValid() && i < sprites.GetCount(); ++i) {
        // A sprite's rect is read as x, y, width, height, and only the size is kept. A sprite
        // whose rect does not parse is left out, which makes the size asserts below fail.
        const std::string rect = sprites.GetNode(i).GetString("rect", "");
        float x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(rect.c_str(), "%f, %f, %f, %f", &x, &y, &w, &h) == 4)
            sizes[sprites.GetNode(i).GetString("alias", "")] = {w, h};
    }
    int turning_later = 0;
    int jigsaws = 0;
    for (std::size_t e = 0; e < epochs_depot->GetEpochCount(); ++e)
        for (const ConstructionDesc& c : epochs_depot->GetEpochs()[e].constructions) {
            const PuzzleDesc& puzzle = c.puzzle;
            if (puzzle.type != "jigsaw")
                continue;
            ++jigsaws;
            // Turning jigsaws are counted only from epoch index 3 on. Epochs 0 and 1 must not
            // turn, and epoch 2 is neither required nor counted.
            turning_later += puzzle.rotation && e >= 3 ? 1 : 0;
            EXPECT_FALSE(puzzle.rotation && e < 2) << c.id << ": the first epochs' jigsaws do not turn";
            ASSERT_TRUE(sizes.count(puzzle.solved_sprite)) << c.id;
            const core::size2f picture = sizes[puzzle.solved_sprite];
            // The drag area is the solved picture widened by the margin on every side.
            const core::vector2f margin = puzzle.active_area_offset;
            for (const PuzzleJigsawItemDesc& piece : puzzle.jigsaw_items) {
                ASSERT_TRUE(sizes.count(piece.sprite)) << piece.sprite;
                const core::size2f size = sizes[piece.sprite];
                // For a 300 by 200 picture with margin (40, 30), a 60 by 50 piece must start with
                // x between -40 and 280 and y between -30 and 180.
                EXPECT_GE(piece.initial_pos.x, -margin.x) << piece.sprite;
                EXPECT_GE(piece.initial_pos.y, -margin.y) << piece.sprite;
                EXPECT_LE(piece.initial_pos.x + size.width, picture.width + margin.x) << piece.sprite;
                EXPECT_LE(piece.initial_pos.y + size.height, picture.height + margin.y) << piece.sprite;
            }
        }
    EXPECT_GE(jigsaws, 5);
    EXPECT_GE(turning_later, 2) << "later jigsaws turn their pieces";
    const CXmlFile shop(CShopScene::script, false);
    // The XPath finds any element carrying info_page_rotate, and the page it names must exist as a
    // Page with that id in the shop script.
    const CXmlNode jigsaw = shop.SelectNode("//*[@info_page_rotate]");
    ASSERT_TRUE(jigsaw.IsValid()) << "the jigsaw names its help page for turning pieces";
    const std::string page = jigsaw.GetString("info_page_rotate", "");
    EXPECT_TRUE(shop.SelectNode("//Page[@id='" + page + "']").IsValid()) << page;
    DestroyEpochsDepot();
}

} // namespace
} // namespace velmo::test
