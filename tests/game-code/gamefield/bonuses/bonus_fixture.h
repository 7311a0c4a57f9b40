// A board for the bonuses: the field drawn as text, a recording data source
// over it (every hit, mix and time request in order, and every explosion),
// a level depot with the field's geometry and the loop clock driven by hand.
#pragma once

#include "../../depots/depots_fixture.h"

#include "core/random.h"
#include "core/timers.h"
#include "scenes/game/gamefield/board_interfaces.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <sstream>
#include <utility>

namespace velmo::test {

// One cell: a chip type letter ('a' is type 12, 'b' 13 ...), '.' for an
// empty active cell, '#' for an inactive one; then modifiers: F frozen,
// B bomb chip, P puzzle layer, M moving (not ready).
struct FakeCell {
    bool active = true;
    bool filled = true;
    bool frozen = false;
    bool bomb = false;
    bool puzzle = false;
    bool moving = false;
    std::uint64_t type = 0;
};

class FakeBoard : public IBonusDataSource, public IExplosionContainer {
public:
    using Hit = std::pair<std::int64_t, std::uint64_t>;
    using Hits = std::vector<Hit>;

    void Load(const std::string& rows)
    {
        cells.clear();
        std::istringstream lines(rows);
        std::string token;
        while (lines >> token) {
            FakeCell cell;
            if (token[0] == '#') {
                cell.active = cell.filled = false;
            } else if (token[0] == '.') {
                cell.filled = false;
            } else {
                cell.type = static_cast<std::uint64_t>(token[0] - 'a' + 12);
            }
            for (char flag : token.substr(1)) {
                cell.frozen = cell.frozen || flag == 'F';
                cell.bomb = cell.bomb || flag == 'B';
                cell.puzzle = cell.puzzle || flag == 'P';
                cell.moving = cell.moving || flag == 'M';
            }
            cells.push_back(cell);
        }
    }

    bool DestroyChip(std::uint64_t cell, std::uint64_t power) override
    {
        hits.emplace_back(static_cast<std::int64_t>(cell), power);
        return true;
    }
    core::point2f GetValueTargetPos(int) override { return value_target; }
    core::point2f GetTimeWaterPos() override { return time_water; }
    void StartTimeWater() override { water = true, ++water_starts; }
    void StopTimeWater() override { water = false; }
    bool IsTimeWaterPlaying() override { return water; }
    void AddLevelTime(float seconds) override { added_time.push_back(seconds); }
    bool IsCellActive(std::uint64_t cell) override { return At(cell).active; }
    bool IsPuzzleCell(std::uint64_t cell) override { return At(cell).puzzle; }
    bool IsCellFilled(std::uint64_t cell) override { return At(cell).filled; }
    bool IsChipReady(std::uint64_t cell) override { return At(cell).filled && !At(cell).moving; }
    bool IsMultiChip(std::uint64_t) override { return false; }
    bool IsBombChip(std::uint64_t cell) override { return At(cell).bomb; }
    bool IsChipLocked(std::uint64_t) override { return false; }
    bool IsCellFrozen(std::uint64_t cell) override { return At(cell).frozen; }
    bool MarkChipForKill(std::uint64_t cell, std::uint64_t type) override
    {
        mixes.emplace_back(static_cast<std::int64_t>(cell), type);
        return true;
    }
    std::uint64_t GetChipType(std::uint64_t cell) override { return At(cell).type; }
    void OnBonusUsed(int index) override { used.push_back(index); }
    void AddFlyingChip(const std::shared_ptr<CFlyingChip>& chip) override { flying.push_back(chip); }

    void AddCellExplosion(std::uint64_t cell, const std::string& alias, float) override
    {
        explosions.emplace_back(static_cast<std::int64_t>(cell), alias);
    }
    void AddExplosion(const std::string& alias, float x, float y, float) override
    {
        free_explosions.push_back({alias, core::point2f(x, y)});
    }

    std::vector<FakeCell> cells;
    std::vector<Hit> hits;
    std::vector<Hit> mixes;
    std::vector<std::pair<std::int64_t, std::string>> explosions;
    std::vector<std::pair<std::string, core::point2f>> free_explosions;
    std::vector<float> added_time;
    std::vector<int> used;
    std::vector<std::shared_ptr<CFlyingChip>> flying;
    core::point2f value_target;
    core::point2f time_water;
    bool water = false;
    int water_starts = 0;

private:
    const FakeCell& At(std::uint64_t cell) const
    {
        static const FakeCell outside{false, false};
        return cell < cells.size() ? cells[cell] : outside;
    }
};

class BonusFixture : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        core::loop_time::reset();
        core::seed_random(1234);
        CreateCommonDepot(Element(R"(<GameSettings><Common cell_w="40" cell_h="40"/></GameSettings>)", "Common"));
        chips_depot.Create(Root(R"(<Balls>
            <Ball type="12" available="1"/><Ball type="13" available="1"/><Ball type="14" available="1"/>
            <Ball type="15" available="1"/>
        </Balls>)"));
    }

    void TearDown() override
    {
        core::loop_time::reset();
        DepotsFixture::TearDown();
    }

    // The board `rows` (`width` cells a row, at least 3 x 3) as the running level, with the
    // given chip types ("12 13 14") and its top-left corner at (0, 0).
    void Board(int width, const std::string& rows, const std::string& types = "12 13 14 15")
    {
        board.Load(rows);
        const int height = static_cast<int>(board.cells.size()) / width;
        CreateLevelDepot(Root("<Level><Settings use_ball_types=\"" + types + "\"/><Field width=\"" +
                              std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"/></Level>"));
        level_depot->SetExplosionTarget(&board);
    }

    // A bound copy of a kind built from the element `xml`.
    template <class T>
    std::shared_ptr<ABonus> Make(const std::string& xml, int type)
    {
        return T(Root(xml), type).Clone(&board);
    }

    // Steps the bonus until it ends (at most `frames` frames of `ms`).
    int RunToEnd(IBonus& bonus, int ms = 100, int frames = 1000)
    {
        int count = 0;
        while (bonus.IsActive() && count < frames) {
            core::loop_time::advance(static_cast<std::uint64_t>(ms));
            bonus.Update(static_cast<float>(ms) / 1000.0f);
            ++count;
        }
        return count;
    }

    FakeBoard board;
};

} // namespace velmo::test
