// The board played without a window: a small owner plays the game scene's
// part (the level clock, the play timer, the flying chips, the rules of the
// mode and the user events), levels are drawn as ASCII boards, and frames
// run with a fixed step.
#pragma once

#include "../../depots/depots_fixture.h"
#include "../board_fixture.h"

#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

using namespace gamefield_test;

class TestFieldOwner final : public IGameFieldOwner {
public:
    TestFieldOwner() : flying(std::make_shared<CFlyingChipsWidget>(0))
    {
        rules.catalog = TestCatalog();
        rules.match = TestRules();
        // Red credits resource 1, green two of resource 2, blue resource 3.
        const ResCredit credits[] = {{GV_RESOURCE_1, 1}, {GV_RESOURCE_2, 2}, {GV_RESOURCE_3, 1}, {}};
        for (std::size_t i = 0; i < types.size(); ++i) {
            types[i].credit = credits[i];
            rules.catalog.known[i].credit = credits[i];
        }
    }

    std::uint64_t GetLevelTimeMs() override { return time_ms; }
    const FieldModeRules& GetFieldRules() override { return rules; }
    std::vector<ChipDesc> ChooseChipTypes(const LevelDesc&) override { return types; }
    void AddLevelTime(float seconds) override { added_time += seconds; }
    CFlyingChipsWidget* GetFlyingChips() override { return flying.get(); }
    core::point2f GetValueTargetPos(int) override { return {}; }
    core::point2f GetBonusTarget(int) override { return {400.0f, 0.0f}; }
    core::point2f GetTimeWaterPos() override { return water; }
    void StartTimeWater() override {}
    void StopTimeWater() override {}
    bool IsTimeWaterPlaying() override { return false; }
    void OnBonusUsed(int) override {}
    void FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics*) override
    {
        events.push_back(kind);
        if (move != nullptr)
            moves.push_back(*move);
    }

    FieldModeRules rules;
    std::vector<ChipDesc> types = LevelTypes("RGBY");
    std::shared_ptr<CFlyingChipsWidget> flying;
    std::uint64_t time_ms = 0;
    float added_time = 0.0f;
    // Where the time panel's water emitter stands.
    core::point2f water;
    std::vector<int> events;
    std::vector<FieldMoveStats> moves;
};

class PlayFixture : public DepotsFixture {
protected:
    static constexpr float frame = 0.01f;

    void SetUp() override
    {
        DepotsFixture::SetUp();
        core::seed_random(1234);
        GameFieldSettings& s = CGameField::GetSettings();
        s = GameFieldSettings{};
        s.chips = FastSettings();
        s.cell_width = 36.0f;
        s.cell_height = 36.0f;
        s.min_moves_count = 0;
        CAvailMoveHint::GetSettings() = CAvailMoveHint::Settings{};
        SetMode(GAME_MODE_ADVENTURE, 2);
        field = std::make_shared<CGameField>(&owner);
    }

    void TearDown() override
    {
        field.reset();
        CGameField::GetSettings() = GameFieldSettings{};
        CAvailMoveHint::GetSettings() = CAvailMoveHint::Settings{};
        DepotsFixture::TearDown();
    }

    // A level from ASCII rows; `puzzles` (same shape) gives each cell's
    // puzzle layers as a digit.
    static LevelDesc LevelOf(const std::vector<std::string>& rows, const std::vector<std::string>& puzzles = {},
                           const Overlays& overlays = {})
    {
        LevelDesc level = MakeLevel(rows, overlays);
        level.settings.play_time = 100.0f;
        level.settings.allow_ball_types = 4;
        level.puzzles = {{2, 0.0f}, {3, 0.0f}, {4, 0.0f}};
        for (CellDesc& cell : level.cells) {
            const char c = At(puzzles, std::size_t(cell.x), std::size_t(cell.y));
            if (c >= '1' && c <= '3')
                cell.tile.puzzle_count = c - '0';
        }
        return level;
    }

    // Loads fresh (key mode x 1000 + level) and opens the board.
    void Start(const LevelDesc& level, std::int64_t key = 1002)
    {
        ASSERT_TRUE(field->LoadLevel(key, WriteLevelText(level)));
        field->GetStatistics().time_left = level.settings.play_time;
        Open();
    }

    void Open()
    {
        field->Show();
        for (int guard = 0; guard < 1000 && field->GetOpenState() == AWidget::OPENING; ++guard)
            Step();
        ASSERT_EQ(field->GetOpenState(), AWidget::OPENED);
    }

    // One frame as the scene runs it: the level clock (which stands still
    // while the board opens) and the time left go on, then the flying chips
    // and the board update.
    void Step(float dt = frame)
    {
        if (field->GetOpenState() == AWidget::OPENED)
            owner.time_ms += static_cast<std::uint64_t>(dt * 1000.0f + 0.5f);
        LevelPlayStatistics& stats = field->GetStatistics();
        stats.time += dt;
        stats.time_left = time_running ? std::max(0.0f, stats.time_left - dt) : stats.time_left;
        owner.flying->Update(dt);
        field->Update(dt);
    }

    void StepFor(float seconds)
    {
        const int frames = static_cast<int>(seconds / frame + 0.5f);
        for (int i = 0; i < frames; ++i)
            Step();
    }

    // Steps until the board is idle (at least one frame); false when it
    // never is.
    bool RunUntilIdle(int max_frames = 5000)
    {
        for (int i = 0; i < max_frames; ++i) {
            Step();
            if (field->IsIdle())
                return true;
        }
        return false;
    }

    core::point2f Centre(std::int64_t cell) const { return field->GetModel().GetGrid().Center(cell); }

    // Clicks a then b (a swap by two clicks).
    void ClickSwap(std::int64_t a, std::int64_t b)
    {
        field->PressAt(Centre(a));
        field->ReleaseAt(Centre(a));
        field->PressAt(Centre(b));
        field->ReleaseAt(Centre(b));
    }

    std::int64_t Index(int x, int y) const { return field->GetModel().GetGrid().Index(x, y); }
    std::vector<std::string> Board() const { return Ascii(field->GetModel().Chips()); }

    TestFieldOwner owner;
    std::shared_ptr<CGameField> field;
    bool time_running = false;
};

} // namespace velmo::test
