// Every shipped level, played by the real board model and a simple seeded
// greedy player: each must be finished (every puzzle layer broken) within
// its play time in most runs, and the tourney's medal times must be within
// reach.  The player takes a fixed time to think before each move; the board
// runs at the timings of the shipped game settings, with the board's play
// loop reduced to what decides the time: swaps, matches and their hits,
// falls, cascades, bombs, and chips destroyed when no move is left.
#include "scenes/game/gamefield/board_model.h"
#include "scenes/game/gamefield/level_file.h"

#include "core/random.h"
#include "objects/xml.h"

#include "report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace velmo::test {
namespace {

const std::string settings_folder = std::string(VELMO_CONTENT_DIR) + "/Settings/Scenes/Game/";
const std::string levels_folder = std::string(VELMO_CONTENT_GEN_DIR) + "/levels/Settings/Scenes/Game/Levels/";

// Seconds the player looks at the board before each move.
constexpr float think_time = 1.0f;
// Seeded runs per level, and how many of them must finish in time.
constexpr std::uint32_t runs_per_level = 8;
constexpr std::uint32_t runs_to_finish = 5;
constexpr float frame_time = 0.02f;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Blast {
    int dx = 0;
    int dy = 0;
};

// The game's settings the board plays by.
struct GameRules {
    ChipsFieldSettings timings;
    MatchRules match;
    ChipCatalog catalog;
    std::vector<Blast> bomb_blast;
    std::vector<Blast> multi_blast;
    float no_moves_delay = 0.0f;
    int kill_chips = 2;
    std::uint64_t min_moves = 3;
    // Tourney level -> its gold, silver and bronze times.
    std::map<std::int64_t, std::vector<float>> medals;
};

// A score table "Line" list as a function of the size or count.
std::function<int(std::uint64_t)> Table(const CXmlNode& node, const char* key, const char* value)
{
    std::vector<std::pair<std::uint64_t, int>> rows;
    const CXmlNodeList lines = node.SelectNodes("Line");
    for (unsigned i = 0; lines.IsValid() && i < lines.GetCount(); ++i)
        rows.emplace_back(static_cast<std::uint64_t>(lines.GetNode(i).GetInt(key, 0)), lines.GetNode(i).GetInt(value, 0));
    return [rows](std::uint64_t n) {
        int out = 0;
        for (const auto& row : rows)
            if (row.first <= n)
                out = row.second;
        return out;
    };
}

std::vector<Blast> Blasts(const CXmlNode& node)
{
    std::vector<Blast> out;
    const CXmlNodeList cells = node.SelectNodes("Cell");
    for (unsigned i = 0; cells.IsValid() && i < cells.GetCount(); ++i)
        out.push_back({cells.GetNode(i).GetInt("dx", 0), cells.GetNode(i).GetInt("dy", 0)});
    return out;
}

GameRules ReadRules()
{
    GameRules rules;
    const CXmlFile settings(ReadText(settings_folder + "game_settings.xml"), true);
    const CXmlNode common = settings.SelectNode("/GameSettings/Common");
    ChipsFieldSettings& t = rules.timings;
    t.n_falls_for_kill_freeze = static_cast<std::uint64_t>(common.GetInt("n_falls_for_kill_freeze", 3));
    t.ball_fall_time_per_cell = common.GetFloat("ball_fall_time_per_cell", t.ball_fall_time_per_cell);
    t.ball_grow_time = common.GetFloat("ball_grow_time", t.ball_grow_time);
    t.ball_mix_time = common.GetFloat("ball_mix_time", t.ball_mix_time);
    t.delay_before_fall = common.GetFloat("delay_before_fall", t.delay_before_fall);
    t.delay_after_break_freeze = common.GetFloat("delay_after_break_freeze", t.delay_after_break_freeze);
    t.delay_after_break_lock = common.GetFloat("delay_after_break_lock", t.delay_after_break_lock);
    t.swap_time = common.SelectNode("SwapBalls").GetFloat("time", t.swap_time);
    t.swap_back_time = common.SelectNode("SwapBalls").GetFloat("back_time", t.swap_back_time);
    const CXmlNode bounce = common.SelectNode("BounceEffect");
    t.bounce_time = bounce.GetFloat("time", t.bounce_time);
    t.bounce_row_delay = bounce.GetFloat("row_delay", t.bounce_row_delay);
    t.bounce_flattening_time = bounce.GetFloat("flattening_time", t.bounce_flattening_time);
    rules.no_moves_delay = common.SelectNode("NoMoves").GetFloat("delay", 0.002f);
    rules.kill_chips = common.SelectNode("NoMoves").GetInt("kill_chips", 2);
    rules.min_moves = static_cast<std::uint64_t>(common.SelectNode("NoMovesAtStart").GetInt("min_moves_count", 3));
    rules.bomb_blast = Blasts(common.SelectNode("BombchipExplosion"));
    rules.multi_blast = Blasts(common.SelectNode("MultichipExplosion"));

    const CXmlNode score = settings.SelectNode("/GameSettings/Adventure/Score");
    rules.match.min_line_for_match = static_cast<std::uint64_t>(common.GetInt("min_line_for_match", 3));
    rules.match.line_multiplier = Table(score.SelectNode("Match"), "size", "multiplier");
    rules.match.bomb_ball_count = Table(score.SelectNode("Match"), "size", "bomb_ball_count");
    rules.match.combo_multiplier = Table(score.SelectNode("Combo"), "count", "multiplier");

    const CXmlNodeList levels = settings.SelectNodes("/GameSettings/Tourney/Levels/Level");
    for (unsigned i = 0; levels.IsValid() && i < levels.GetCount(); ++i) {
        const CXmlNode level = levels.GetNode(i);
        rules.medals[level.GetInt("level", 0)] = {level.GetFloat("gold_time", 0.0f), level.GetFloat("silver_time", 0.0f),
                                                  level.GetFloat("bronze_time", 0.0f)};
    }

    const CXmlFile balls(ReadText(settings_folder + "game_balls.xml"), true);
    const std::pair<const char*, int> kinds[] = {{"Ball", CHIP_KIND_BALL},           {"BonusBall", CHIP_KIND_BONUS_BALL},
                                                 {"PuzzleBall", CHIP_KIND_PUZZLE_BALL}, {"MultiBall", CHIP_KIND_MULTI_BALL},
                                                 {"BombBall", CHIP_KIND_BOMB_BALL}};
    for (const auto& [tag, kind] : kinds) {
        const CXmlNodeList nodes = balls.SelectNode("/Balls").SelectNodes(tag);
        for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i) {
            const ChipDesc chip{nodes.GetNode(i).GetInt("type", -1), kind, nodes.GetNode(i).GetInt("score", 0), {}};
            if (kind == CHIP_KIND_PUZZLE_BALL)
                rules.catalog.puzzle_ball = chip;
            else if (kind == CHIP_KIND_MULTI_BALL)
                rules.catalog.multi_ball = chip;
            else if (kind == CHIP_KIND_BOMB_BALL)
                rules.catalog.bomb_ball = chip;
            else
                rules.catalog.known.push_back(chip);
        }
    }
    return rules;
}

// The kinds a level plays with: allow_ball_types kinds, one of them a bonus
// ball, as the chips depot chooses them.
std::vector<ChipDesc> LevelKinds(const ChipCatalog& catalog, std::int64_t count)
{
    std::vector<ChipDesc> balls;
    std::vector<ChipDesc> bonuses;
    for (const ChipDesc& chip : catalog.known)
        (chip.kind == CHIP_KIND_BONUS_BALL ? bonuses : balls).push_back(chip);
    std::vector<ChipDesc> out(balls.begin(), balls.begin() + std::min<std::ptrdiff_t>(count - 1, std::ptrdiff_t(balls.size())));
    if (!bonuses.empty())
        out.push_back(bonuses.front());
    return out;
}

// One seeded play of one level.
class GreedyRun final : public IChipEffectFinish {
public:
    GreedyRun(const GameRules& rules, const LevelDesc& level) : rules_(rules), level_(level)
    {
        model_.SetCellSize(56.0f, 56.0f);
        CChipsField& chips = model_.Chips();
        chips.SetCatalog(rules.catalog);
        chips.SetRules(rules.match);
        chips.SetSettings(rules.timings);
        chips.SetEffectFinishListener(this);
        model_.StartLevel(level, LevelKinds(rules.catalog, level.settings.allow_ball_types));
        chips.FillEmptyCells();
        if (chips.GetAvailMovesCount() < rules.min_moves)
            chips.TopUpMoves(rules.min_moves - chips.GetAvailMovesCount());
        falls_ended_ = true;
    }

    // The play time the level took, or a negative number when it was not
    // finished within `limit` seconds.
    float Play(float limit)
    {
        while (time_ < limit) {
            RunUntilIdle(limit);
            if (model_.Tiles().CountPuzzleLayers() == 0)
                return time_;
            time_ += think_time;
            if (!MakeMove())
                NoMoveLeft();
        }
        return -1.0f;
    }

    // The puzzle layers left, as " (column, row) x count" per cell.
    std::string Leftover() const
    {
        std::string out;
        const CellGrid& grid = model_.Chips().GetGrid();
        for (std::uint64_t cell = 0; cell < model_.Tiles().GetCellCount(); ++cell)
            if (model_.Tiles().HasPuzzle(cell))
                out += " (" + std::to_string(grid.Column(std::int64_t(cell))) + ", " +
                       std::to_string(grid.Row(std::int64_t(cell))) + ") x " +
                       std::to_string(model_.Tiles().GetPuzzleCount(cell));
        return out;
    }

    void OnChipEffectFinish(std::uint64_t) override { settle_ = true; }

private:
    CChipsField& Chips() { return model_.Chips(); }

    bool Idle()
    {
        CChipsField& chips = Chips();
        return wait_ <= 0.0f && !settle_ && !falls_ended_ && !chips.IsAnyGeneratorChipAppearing() &&
               !chips.IsAnyChipDying() && !chips.IsAnyFreezeWaiting() && !chips.IsAnyChipStopping();
    }

    // One frame of the board's update: the grid, the fall wait, the settle
    // and the cascades.
    void Frame()
    {
        CChipsField& chips = Chips();
        time_ += frame_time;
        settle_ = false;
        chips.Update(frame_time);
        if (wait_ > 0.0f) {
            wait_ -= frame_time;
            if (wait_ <= 1e-6f) {
                wait_ = 0.0f;
                chips.EndFallStep();
                chips.SettleArrivedChips();
                settle_ = true;
                chips.BreakFreezesByFalls();
            }
        }
        if (settle_ && wait_ <= 0.0f) {
            chips.PlaceBombChips(bombs_);
            chips.FeedGenerators();
            if (chips.RunColumnPasses())
                wait_ = chips.GetSettings().ball_fall_time_per_cell;
            else
                falls_ended_ = true;
        }
        if (falls_ended_ && !chips.IsAnyGeneratorChipAppearing()) {
            ProcessMatches(-1, -1);
            falls_ended_ = false;
        }
    }

    void RunUntilIdle(float limit)
    {
        do
            Frame();
        while (!Idle() && time_ < limit);
    }

    void WaitForSwap(std::uint64_t a, std::uint64_t b)
    {
        for (int guard = 0; guard < 1000; ++guard) {
            const ChipsFieldCell* ca = Chips().GetCell(a);
            const ChipsFieldCell* cb = Chips().GetCell(b);
            if (!(ca->chip && ca->chip->IsMoving()) && !(cb->chip && cb->chip->IsMoving()))
                break;
            Frame();
        }
        for (std::uint64_t cell : {a, b}) {
            Chips().SetCellSettled(cell);
            if (Chips().GetCell(cell)->chip)
                Chips().SetChipState(cell, FIELD_OBJECT_STATE_DEFAULT, false);
        }
    }

    // Puzzle layers a hit of the cells would break, weighted above the
    // cells themselves; frozen and locked cells give their layers later;
    // with nothing better, a move near the puzzle cells left stirs them.
    double Worth(const std::vector<std::uint64_t>& cells)
    {
        const CellGrid& grid = Chips().GetGrid();
        double worth = 0.0;
        for (std::uint64_t cell : cells) {
            worth += 0.5;
            if (Chips().IsCellFrozen(cell) || Chips().IsChipLocked(cell))
                worth += 3.0;
            else if (model_.Tiles().HasPuzzle(cell))
                worth += 10.0;
            std::int64_t nearest = grid.width + grid.height;
            for (std::uint64_t target : puzzle_cells_)
                nearest = std::min(nearest, grid.Distance(std::int64_t(cell), std::int64_t(target)));
            worth += 2.0 / double(1 + nearest);
        }
        return worth;
    }

    // The best swap (or bomb to set off) by its worth, ties drawn at random;
    // false when the board offers none.
    bool MakeMove()
    {
        CChipsField& chips = Chips();
        const CellGrid& grid = chips.GetGrid();
        chips.FindAvailMoves();
        puzzle_cells_.clear();
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
            if (model_.Tiles().HasPuzzle(cell))
                puzzle_cells_.push_back(cell);
        double best = -1.0;
        std::vector<std::pair<std::int64_t, std::int64_t>> choices;
        MatchResult trial;
        std::set<std::pair<std::int64_t, std::int64_t>> tried;
        const auto consider = [&](double worth, std::int64_t a, std::int64_t b) {
            if (worth > best) {
                best = worth;
                choices.clear();
            }
            if (worth == best)
                choices.emplace_back(a, b);
        };
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell) {
            if (chips.IsBombChip(cell) && chips.IsChipReady(cell)) {
                std::vector<std::uint64_t> hit{cell};
                for (const Blast& blast : rules_.bomb_blast) {
                    const std::int64_t target = grid.Step(std::int64_t(cell), blast.dx, blast.dy);
                    if (target != CellGrid::no_cell && chips.IsChipReady(std::uint64_t(target)))
                        hit.push_back(std::uint64_t(target));
                }
                consider(Worth(hit), std::int64_t(cell), -1);
            }
            const std::uint64_t bits = chips.GetMoveBits(cell);
            for (const auto& [bit, dx, dy] : {std::make_tuple(MOVE_RIGHT, 1, 0), std::make_tuple(MOVE_DOWN, 0, 1),
                                              std::make_tuple(MOVE_LEFT, -1, 0), std::make_tuple(MOVE_UP, 0, -1)}) {
                const std::int64_t other = grid.Step(std::int64_t(cell), dx, dy);
                // Each pair once, whichever of its cells names it.
                if (!(bits & bit) || other == CellGrid::no_cell ||
                    !tried.insert({std::min(std::int64_t(cell), other), std::max(std::int64_t(cell), other)}).second)
                    continue;
                chips.SwapChips(cell, std::uint64_t(other));
                chips.FindLines(std::int64_t(cell), other, trial);
                chips.SwapChips(cell, std::uint64_t(other));
                consider(Worth(trial.matched_cells), std::int64_t(cell), other);
            }
        }
        if (choices.empty())
            return false;
        const auto [a, b] = choices[std::size_t(core::random_int(0, int(choices.size()) - 1))];
        if (b < 0) {
            Hit(std::uint64_t(a), 1, false);
            return true;
        }
        chips.SwapCells(std::uint64_t(a), std::uint64_t(b), true);
        WaitForSwap(std::uint64_t(a), std::uint64_t(b));
        const bool bomb = chips.IsBombChip(std::uint64_t(a)) || chips.IsBombChip(std::uint64_t(b));
        if (!chips.CompletesLine(std::uint64_t(a)) && !chips.CompletesLine(std::uint64_t(b)) && !bomb) {
            chips.SwapCells(std::uint64_t(a), std::uint64_t(b), false);
            WaitForSwap(std::uint64_t(a), std::uint64_t(b));
            return true;
        }
        ProcessMatches(a, b);
        for (const std::int64_t cell : {a, b})
            if (chips.IsBombChip(std::uint64_t(cell)) && chips.IsChipReady(std::uint64_t(cell)))
                Hit(std::uint64_t(cell), 1, false);
        settle_ = true;
        return true;
    }

    // No move left: after the delay, chips go at random, puzzle cells first.
    void NoMoveLeft()
    {
        time_ += rules_.no_moves_delay;
        CChipsField& chips = Chips();
        std::vector<std::uint64_t> lists[2];
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell) {
            if (chips.IsChipReady(cell) && !chips.IsMultiChip(cell) && !chips.IsCellFrozen(cell) &&
                !chips.IsChipLocked(cell))
                lists[model_.Tiles().HasPuzzle(cell) ? 0 : 1].push_back(cell);
        }
        for (int n = 0; n < rules_.kill_chips; ++n) {
            std::vector<std::uint64_t>& list = lists[0].empty() ? lists[1] : lists[0];
            if (list.empty())
                break;
            const std::size_t pick = std::size_t(core::random_int(0, int(list.size()) - 1));
            Hit(list[pick], 1, false);
            list.erase(list.begin() + std::ptrdiff_t(pick));
        }
        settle_ = true;
    }

    void ProcessMatches(std::int64_t a, std::int64_t b)
    {
        CChipsField& chips = Chips();
        const CellGrid& grid = chips.GetGrid();
        chips.FindLines(a, b, result_);
        if (result_.matched_cells.empty())
            return;
        // Matched cells straight above a frozen cell break a layer of it.
        for (std::uint64_t frozen : chips.GetFrozenCells()) {
            std::uint64_t above = 0;
            for (std::int64_t c = grid.Step(std::int64_t(frozen), 0, -1); c != CellGrid::no_cell && !chips.IsChipLocked(std::uint64_t(c));
                 c = grid.Step(c, 0, -1)) {
                if (result_.records[std::size_t(c)].count == 0)
                    break;
                ++above;
            }
            if (above >= chips.GetSettings().n_falls_for_kill_freeze && chips.IsCellFrozen(frozen))
                chips.BreakFreeze(frozen, true);
        }
        chips.SelectBombCells(a, b, result_, bombs_);
        const bool player = a >= 0 && b >= 0;
        for (std::uint64_t cell = 0; cell < result_.records.size(); ++cell)
            if (result_.records[cell].count > 0)
                Hit(cell, result_.records[cell].count, player);
    }

    // A hit: freezes, then locks, then the chip, then puzzle layers.
    void Hit(std::uint64_t cell, std::uint64_t power, bool player)
    {
        CChipsField& chips = Chips();
        CTilesField& tiles = model_.Tiles();
        const ChipsFieldCell* c = chips.GetCell(cell);
        if (c == nullptr || c->state == CELL_OUTSIDE)
            return;
        while (power > 0 && c->freeze_level > 0) {
            chips.BreakFreeze(cell, true);
            --power;
        }
        while (power > 0 && chips.IsChipLocked(cell)) {
            chips.BreakLock(cell, true);
            --power;
            if (!chips.IsChipLocked(cell))
                settle_ = true;
        }
        const ChipDesc* desc = chips.GetChipDesc(cell);
        const bool chip_hit = power > 0 && chips.IsChipReady(cell) && desc != nullptr;
        const int kind = desc != nullptr ? desc->kind : CHIP_KIND_BALL;
        const std::uint64_t puzzle_power =
            chip_hit && player && kind == CHIP_KIND_PUZZLE_BALL ? std::uint64_t(level_.settings.puzzle_ball_power) : 0;
        if (chip_hit)
            chips.SetChipState(cell, FIELD_OBJECT_STATE_DEAD, true);
        const std::uint64_t layers = tiles.HasPuzzle(cell) ? tiles.GetPuzzleCount(cell) : 0;
        const std::int64_t d = std::int64_t(puzzle_power) - std::int64_t(std::min(power, layers));
        if (d < 0) {
            while (power > 0 && tiles.HasPuzzle(cell)) {
                tiles.BreakPuzzleLayer(cell, true);
                --power;
            }
        } else if (d > 0) {
            tiles.SetPuzzleCount(cell, layers + std::uint64_t(d));
        }
        if (!chip_hit || (kind != CHIP_KIND_BOMB_BALL && kind != CHIP_KIND_MULTI_BALL))
            return;
        const CellGrid& grid = chips.GetGrid();
        for (const Blast& blast : kind == CHIP_KIND_BOMB_BALL ? rules_.bomb_blast : rules_.multi_blast) {
            const std::int64_t target = grid.Step(std::int64_t(cell), blast.dx, blast.dy);
            if (target != CellGrid::no_cell && chips.IsChipReady(std::uint64_t(target)))
                Hit(std::uint64_t(target), 1, false);
        }
    }

    const GameRules& rules_;
    const LevelDesc& level_;
    CBoardModel model_;
    MatchResult result_;
    std::vector<std::uint64_t> bombs_;
    std::vector<std::uint64_t> puzzle_cells_;
    float time_ = 0.0f;
    float wait_ = 0.0f;
    bool settle_ = false;
    bool falls_ended_ = false;
};

struct LevelOutcome {
    std::int64_t level = 0;
    float play_time = 0.0f;
    std::vector<float> times; // negative: not finished in time
    std::string leftover;     // what the first unfinished run left
};

class LevelCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ReportCapture reports;
        rules_ = ReadRules();
        for (std::int64_t level = 1;; ++level) {
            const std::string text = ReadText(levels_folder + "level_" + std::to_string(level) + ".xml");
            if (text.empty())
                break;
            LevelDesc desc;
            std::string error;
            ASSERT_TRUE(ReadLevelText(text, desc, error)) << "level " << level << ": " << error;
            LevelOutcome outcome{level, desc.settings.play_time, {}, {}};
            for (std::uint32_t seed = 1; seed <= runs_per_level; ++seed) {
                core::seed_random(seed * 7919u + std::uint32_t(level));
                GreedyRun run(rules_, desc);
                outcome.times.push_back(run.Play(desc.settings.play_time));
                if (outcome.times.back() < 0.0f && outcome.leftover.empty())
                    outcome.leftover = run.Leftover();
            }
            outcomes_.push_back(outcome);
        }
        // A shipped level plays without a single report of the board.
        reports_dump_ = reports.Dump();
    }

    static GameRules rules_;
    static std::vector<LevelOutcome> outcomes_;
    static std::string reports_dump_;
};

GameRules LevelCheck::rules_;
std::vector<LevelOutcome> LevelCheck::outcomes_;
std::string LevelCheck::reports_dump_;

TEST_F(LevelCheck, EveryLevelIsFinishedInTimeInMostRuns)
{
    ASSERT_EQ(outcomes_.size(), 120u) << "the levels game_settings.xml names";
    std::uint32_t finished_runs = 0;
    for (const LevelOutcome& outcome : outcomes_) {
        const auto finished = std::uint32_t(std::count_if(outcome.times.begin(), outcome.times.end(), [](float t) { return t >= 0.0f; }));
        finished_runs += finished;
        std::string times;
        for (float t : outcome.times)
            times += t >= 0.0f ? " " + std::to_string(int(t + 0.5f)) + "s" : " -";
        std::printf("level %3lld: %u/%u in time (limit %gs):%s\n", static_cast<long long>(outcome.level), finished,
                    runs_per_level, outcome.play_time, times.c_str());
        EXPECT_GE(finished, runs_to_finish) << "level " << outcome.level << " runs:" << times
                                            << "; puzzle layers left in the first run out of time:" << outcome.leftover;
    }
    std::printf("all levels: %u of %zu runs finished in time\n", finished_runs, outcomes_.size() * runs_per_level);
    EXPECT_TRUE(reports_dump_.empty()) << reports_dump_;
}

TEST_F(LevelCheck, TourneyMedalTimesAreWithinReach)
{
    ASSERT_FALSE(rules_.medals.empty());
    for (const auto& [level, medals] : rules_.medals) {
        const auto found = std::find_if(outcomes_.begin(), outcomes_.end(), [level = level](const LevelOutcome& o) { return o.level == level; });
        ASSERT_NE(found, outcomes_.end()) << "tourney level " << level << " has no file";
        float fastest = -1.0f;
        for (float t : found->times)
            if (t >= 0.0f && (fastest < 0.0f || t < fastest))
                fastest = t;
        // Every medal is within reach: the fastest run wins gold.
        EXPECT_GE(fastest, 0.0f) << "tourney level " << level;
        EXPECT_LE(fastest, medals[0]) << "tourney level " << level << ": gold in " << medals[0] << "s";
        EXPECT_LT(medals[2], found->play_time) << "tourney level " << level << ": bronze beyond the play time";
        std::printf("tourney level %3lld: fastest %ds, gold %gs, silver %gs, bronze %gs\n", static_cast<long long>(level),
                    int(fastest + 0.5f), medals[0], medals[1], medals[2]);
    }
}

} // namespace
} // namespace velmo::test
