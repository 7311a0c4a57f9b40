// The shipped game played without a window: the real board (CGameField)
// over the game's own settings, depots and level files, packed as the game
// packs them, and a seeded greedy player who clicks its swaps.  The level
// check and the campaign check both play through it, so what they prove is
// proven on the rules the player plays.
#pragma once

#include "../../depots/depots_fixture.h"

#include "pak_writer.h"
#include "scenes/game/game_scene/field_rules.h"
#include "scenes/game/gamefield/avail_move_hint.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"
#include "scenes/shop/epochs_depot.h"
#include "user/user.h"

#include "core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace velmo::test {

// Seconds the player looks at the board before each move: the level
// check's pace; the campaign check plays at this pace and slower ones.
constexpr float headless_think_time = 1.0f;
constexpr float headless_frame_time = 0.02f;
// A board that has not ended its level this long after the level's play time
// never will: the run is given up as a failure rather than played for ever.
constexpr float headless_grace_time = 120.0f;

// The game's package of settings and levels in the current folder, opened
// through the file service; the settings depots, the board's settings and
// the chips and bonus depots created as the game's start creates them.
inline bool OpenShippedGame(std::string& error)
{
    pak_tool::package_writer writer;
    if (!pak_tool::add_folder(writer, VELMO_CONTENT_DIR, error) ||
        !pak_tool::add_folder(writer, VELMO_CONTENT_GEN_DIR "/levels", error) ||
        !pak_tool::add_folder(writer, VELMO_CONTENT_GEN_DIR "/city", error))
        return false;
    if (!writer.write("resources.pak", "resources.pak")) {
        error = "resources.pak not written";
        return false;
    }
    return true;
}

inline void CreateShippedDepots()
{
    CGameField::GetSettings() = GameFieldSettings{};
    CAvailMoveHint::GetSettings() = CAvailMoveHint::Settings{};
    CreateGameSettingsDepots();
    CreateChipsDepot("Settings/Scenes/Game/game_balls.xml");
    CreateBonusDepot("Settings/Scenes/Game/bonuses.xml");
}

// The level file's text of an adventure level, empty when there is none.
inline std::string ShippedLevelText(std::int64_t level)
{
    const std::string name = "Settings/Scenes/Game/Levels/level_" + std::to_string(level) + ".xml";
    if (!kernel_file_system->IsFileExist(name.c_str()))
        return std::string();
    core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(name.c_str());
    if (!stream)
        return std::string();
    std::string text(stream->GetSize(), '\0');
    text.resize(stream->Read(text.data(), static_cast<unsigned long>(text.size())));
    return text;
}

// The game scene's part for the board: the mode's rules and chip kinds as
// the scene builds them, the level clock, and flying chips that land.
class HeadlessOwner final : public IGameFieldOwner {
public:
    HeadlessOwner() : flying(std::make_shared<CFlyingChipsWidget>(0)), rules(MakeFieldModeRules(GAME_MODE_ADVENTURE)) {}

    std::uint64_t GetLevelTimeMs() override { return time_ms; }
    const FieldModeRules& GetFieldRules() override { return rules; }
    std::vector<ChipDesc> ChooseChipTypes(const LevelDesc& level) override
    {
        chosen = ChooseLevelChipTypes(level);
        return chosen;
    }
    void AddLevelTime(float) override {}
    CFlyingChipsWidget* GetFlyingChips() override { return flying.get(); }
    core::point2f GetValueTargetPos(int) override { return {}; }
    core::point2f GetBonusTarget(int) override { return {}; }
    core::point2f GetTimeWaterPos() override { return {}; }
    void StartTimeWater() override {}
    void StopTimeWater() override {}
    bool IsTimeWaterPlaying() override { return false; }
    void OnBonusUsed(int) override {}
    void FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics) override
    {
        FireBoardUserEvents(kind, move, statistics);
    }

    std::shared_ptr<CFlyingChipsWidget> flying;
    FieldModeRules rules;
    // The kinds the level was given last.
    std::vector<ChipDesc> chosen;
    std::uint64_t time_ms = 0;
};

// One seeded play of one level on the real board.
class HeadlessRun {
public:
    // `key` is mode x 1000 + level, as the scene loads it.
    HeadlessRun(std::int64_t key, const std::string& text, float think_time = headless_think_time)
        : field_(std::make_shared<CGameField>(&owner_)), think_time_(think_time)
    {
        // As the scene starts a level: the level depot, then the board.
        const CXmlFile file(text, true);
        if (file.SelectNode("/*").IsValid())
            CreateLevelDepot(file.SelectNode("/*"));
        loaded_ = field_->LoadLevel(key, text);
        if (!loaded_)
            return;
        LevelDesc desc;
        std::string error;
        ReadLevelText(text, desc, error);
        limit_ = desc.settings.play_time;
        field_->GetStatistics().time_left = limit_;
        field_->Show();
        for (int guard = 0; guard < 5000 && field_->GetOpenState() == AWidget::OPENING; ++guard)
            Step();
    }

    bool IsLoaded() const { return loaded_ && field_->GetOpenState() == AWidget::OPENED; }

    // Gives the level another clock before play (a sweep that measures how
    // long the levels take sets a long one).
    void SetClock(float seconds)
    {
        limit_ = seconds;
        field_->GetStatistics().time_left = seconds;
    }

    // Plays until the level ends: the play time it took, or a negative
    // number when the time ran out first.  A level that did not load, or a
    // board that does not end its level within its play time and a grace,
    // is a test failure and a negative number.
    float Play()
    {
        if (!loaded_) {
            ADD_FAILURE() << "the level did not load, so it cannot be played";
            return -1.0f;
        }
        const auto frames = static_cast<std::int64_t>((limit_ + headless_grace_time) / headless_frame_time);
        float think = think_time_;
        for (std::int64_t frame = 0; field_->GetResult() == FIELD_RESULT_NONE; ++frame) {
            if (frame == frames) {
                ADD_FAILURE() << "the board has not ended the level " << headless_grace_time
                              << " s after its play time of " << limit_ << " s";
                return -1.0f;
            }
            Step();
            if (note_at_ > 0.0f && played_ >= note_at_ && noted_.empty())
                noted_ = Leftover();
            if (field_->GetStopReason() != FIELD_PLAYING || !field_->IsIdle() || !field_->IsInputEnabled())
                continue;
            think -= headless_frame_time;
            if (think > 0.0f)
                continue;
            think = think_time_;
            MakeMove();
        }
        return field_->GetResult() == FIELD_RESULT_COMPLETE ? played_ : -1.0f;
    }

    // After a run out of time: the clock gets `seconds` more and play goes
    // on over the same board, as the game scene does when the player buys
    // extra time; Play() then plays on.
    void AddTime(float seconds)
    {
        field_->ClearResult();
        field_->GetStatistics().time_left += seconds;
        ++field_->GetStatistics().n_extra_time_used;
        limit_ += seconds;
        field_->ResumePlay();
    }

    // What is left when `seconds` of play have passed (a sweep with a longer
    // clock asks what the level's own clock left): NotedLeftover() gives it
    // after Play(), empty when the level was finished before.
    void NoteLeftoverAt(float seconds) { note_at_ = seconds; }
    const std::string& NotedLeftover() const { return noted_; }

    CGameField& Field() { return *field_; }
    // The chip kinds the level plays.
    const std::vector<ChipDesc>& Kinds() const { return owner_.chosen; }

    // The puzzle layers left, as " (column, row) x count" per cell.
    std::string Leftover() const
    {
        std::string out;
        const CBoardModel& model = field_->GetModel();
        for (std::uint64_t cell = 0; cell < model.Tiles().GetCellCount(); ++cell)
            if (model.Tiles().HasPuzzle(cell))
                out += " (" + std::to_string(model.GetGrid().Column(std::int64_t(cell))) + ", " +
                       std::to_string(model.GetGrid().Row(std::int64_t(cell))) + ") x " +
                       std::to_string(model.Tiles().GetPuzzleCount(cell));
        return out;
    }

private:
    // One frame as the game scene runs it: the level clock and the time left
    // go on while the board is open and playing, then the flying chips and
    // the board update.
    void Step()
    {
        const float dt = headless_frame_time;
        LevelPlayStatistics& stats = field_->GetStatistics();
        if (field_->GetOpenState() == AWidget::OPENED && field_->GetStopReason() == FIELD_PLAYING) {
            owner_.time_ms += static_cast<std::uint64_t>(dt * 1000.0f + 0.5f);
            stats.time += dt;
            stats.time_left = std::max(0.0f, stats.time_left - dt);
            played_ += dt;
        }
        owner_.flying->Update(dt);
        field_->Update(dt);
    }

    void Click(std::int64_t cell)
    {
        const core::point2f at = field_->GetModel().GetGrid().Center(cell);
        field_->SetCursor(at);
        field_->PressAt(at);
        field_->ReleaseAt(at);
    }

    // Puzzle layers a hit of the cells would break, weighted above the
    // cells themselves; frozen and locked cells give their layers later;
    // with nothing better, a move near the puzzle cells left stirs them.
    double Worth(const std::vector<std::uint64_t>& cells) const
    {
        const CBoardModel& model = field_->GetModel();
        const CChipsField& chips = model.Chips();
        const CellGrid& grid = chips.GetGrid();
        double worth = 0.0;
        for (std::uint64_t cell : cells) {
            worth += 0.5;
            if (chips.IsCellFrozen(cell) || chips.IsChipLocked(cell))
                worth += 3.0;
            else if (model.Tiles().HasPuzzle(cell))
                worth += 10.0;
            std::int64_t nearest = grid.width + grid.height;
            for (std::uint64_t target : puzzle_cells_)
                nearest = std::min(nearest, grid.Distance(std::int64_t(cell), std::int64_t(target)));
            worth += 2.0 / double(1 + nearest);
        }
        return worth;
    }

    // The best swap (or bomb to set off) by its worth, ties drawn at random,
    // clicked as a player clicks it; nothing when the board offers none
    // (the board then destroys chips by its own rule).
    void MakeMove()
    {
        CChipsField& chips = field_->GetModel().Chips();
        const CellGrid& grid = chips.GetGrid();
        const GameFieldSettings& settings = CGameField::GetSettings();
        chips.FindAvailMoves();
        puzzle_cells_.clear();
        for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
            if (field_->GetModel().Tiles().HasPuzzle(cell))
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
                for (const BlastOffset& blast : settings.bombchip_explosion) {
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
            return;
        const auto [a, b] = choices[std::size_t(core::random_int(0, int(choices.size()) - 1))];
        // A bomb goes off when it is clicked while selected.
        Click(a);
        Click(b < 0 ? a : b);
    }

    HeadlessOwner owner_;
    std::shared_ptr<CGameField> field_;
    std::vector<std::uint64_t> puzzle_cells_;
    float think_time_ = headless_think_time;
    bool loaded_ = false;
    float limit_ = 0.0f;
    float played_ = 0.0f;
    float note_at_ = 0.0f;
    std::string noted_;
};

// Whether the campaign's player has bought the `index`-th of the `count`
// constructions of `epoch` (from 0) before `level`, the epochs ending after
// the levels `epoch_ends` gives (as a campaign measured them): an epoch's
// constructions are bought one by one, evenly over its levels.
inline bool BoughtBefore(const std::vector<std::int64_t>& epoch_ends, std::size_t epoch, std::size_t index,
                         std::size_t count, std::int64_t level)
{
    if (epoch_ends.empty())
        return false;
    if (epoch >= epoch_ends.size())
        return level > epoch_ends.back();
    const std::int64_t start = epoch == 0 ? 0 : epoch_ends[epoch - 1];
    const std::int64_t end = epoch_ends[epoch];
    const std::int64_t bought = start + (end - start) * std::int64_t(index + 1) / std::int64_t(count);
    return bought < level;
}

// A new adventure entered as the menu enters it, then the city the
// campaign's player has built by `level` (its epochs ending after the
// levels `epoch_ends` gives) bought through the player record (so the
// chips depot plays the kinds those constructions bring and the jars they
// show are on show), the player at `level`.  The chips depot, the epochs
// depot and the player record must exist.
inline void EnterCampaignAt(std::int64_t level, const std::vector<std::int64_t>& epoch_ends)
{
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_NONE, 0);
    user.SetAdventureFinished();
    user.StartAdventure();
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    const CEpochsDepot& depot = *epochs_depot;
    for (std::size_t epoch = 0; !user.AreEpochsComplete(); ++epoch) {
        const std::size_t count = depot.GetCurrentConstructionCount();
        std::size_t bought = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!BoughtBefore(epoch_ends, epoch, i, count, level))
                break;
            user.BuyConstruction(depot.GetCurrentConstructionId(i));
            ++bought;
        }
        if (bought < count || count == 0)
            break;
        user.StartNextEpoch();
    }
    user.SetLevel(level, GAME_MODE_ADVENTURE, 0);
}

// A whole number from the environment (a sweep's settings), or `fallback`.
inline long EnvNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' ? value : fallback;
}

// A test over the shipped game: the package in the test's folder, the
// file service over it, the depots created and the player in adventure.
class ShippedGameFixture : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        Destroy();
        std::string error;
        ASSERT_TRUE(OpenShippedGame(error)) << error;
        Create("resources.pak");
        CreateShippedDepots();
        CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
        SetMode(GAME_MODE_ADVENTURE, 1);
    }

    void TearDown() override
    {
        DestroyEpochsDepot();
        CGameField::GetSettings() = GameFieldSettings{};
        CAvailMoveHint::GetSettings() = CAvailMoveHint::Settings{};
        DepotsFixture::TearDown();
    }
};

} // namespace velmo::test
