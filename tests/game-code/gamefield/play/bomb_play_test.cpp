// How a bomb ball goes off on the board, each way the help and the hints
// name (bomb_triggers.h): selected and clicked again, swapped with a
// neighbour in either order (the swap stands without a line), or reached by another bomb's
// blast; and what the blast hits, the eight cells around it.  A line never
// takes a bomb: a swap that would line gems up through one moves back.
#include "play_fixture.h"

#include "../bomb_triggers.h"

#include <set>
#include <utility>

namespace velmo::test {
namespace {

class BombPlayTest : public PlayFixture {
protected:
    // The blast of the shipped settings: the eight cells around the bomb.
    void SetUp() override
    {
        PlayFixture::SetUp();
        std::vector<BlastOffset>& blast = CGameField::GetSettings().bombchip_explosion;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    blast.push_back(BlastOffset{dx, dy, 1});
    }

    // A plate under every cell, so each cell tells whether it was hit; one
    // move left on the board (the red of row 4 into row 3).
    void StartWithPlates(const std::vector<std::string>& rows)
    {
        Start(LevelOf(rows, std::vector<std::string>(rows.size(), std::string(rows[0].size(), '1'))));
    }

    // The cells whose plate is gone.
    std::set<std::pair<int, int>> HitCells() const
    {
        std::set<std::pair<int, int>> hit;
        const CTilesField& tiles = field->GetModel().Tiles();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if (!tiles.HasPuzzle(std::uint64_t(Index(x, y))))
                    hit.insert({x, y});
        return hit;
    }

    // The bomb's cell and the eight around it, for bombs at these cells.
    static std::set<std::pair<int, int>> Blasts(std::initializer_list<std::pair<int, int>> bombs)
    {
        std::set<std::pair<int, int>> cells;
        for (const auto& [bx, by] : bombs)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    cells.insert({bx + dx, by + dy});
        return cells;
    }

    bool HasBomb() const
    {
        for (const std::string& row : Board())
            if (row.find('@') != std::string::npos)
                return true;
        return false;
    }

    void RunUntilTheSwapIsDone()
    {
        for (int guard = 0; guard < 200 && !field->GetPendingSwap(0).IsEmpty(); ++guard)
            Step();
        ASSERT_TRUE(field->GetPendingSwap(0).IsEmpty());
    }
};

// Every way the help names sets the bomb off where it stands then, and the
// blast hits the eight cells around it, plates and all.
TEST_F(BombPlayTest, EveryWayTheHelpNamesSetsTheBombOff)
{
    for (const BombTriggerWords& way : bomb_triggers) {
        SCOPED_TRACE(way.words != nullptr ? way.words : "a blast");
        field = std::make_shared<CGameField>(&owner);
        switch (way.trigger) {
        case BombTrigger::second_click: {
            StartWithPlates({"GBRYG", "YRGBY", "BG@GB", "YRBRY", "GBRGB"});
            field->PressAt(Centre(Index(2, 2)));
            field->ReleaseAt(Centre(Index(2, 2)));
            EXPECT_EQ(field->GetSelectedCell(), Index(2, 2)) << "a bomb is selected like a gem";
            EXPECT_TRUE(HitCells().empty());
            field->PressAt(Centre(Index(2, 2)));
            field->ReleaseAt(Centre(Index(2, 2)));
            EXPECT_EQ(HitCells(), Blasts({{2, 2}}));
            break;
        }
        case BombTrigger::swap: {
            // The blue below it makes no line in the bomb's place: the swap
            // stands for the bomb, which goes off in the blue's cell.
            StartWithPlates({"GBRYG", "YRGBY", "BG@GB", "YRBRY", "GBRGB"});
            ClickSwap(Index(2, 2), Index(2, 3));
            RunUntilTheSwapIsDone();
            EXPECT_EQ(HitCells(), Blasts({{2, 3}}));
            EXPECT_EQ(field->GetStatistics().n_matches, 0) << "no line was made";
            break;
        }
        case BombTrigger::blast: {
            // Two bombs side by side: the one clicked sets the other off.
            StartWithPlates({"GBRYG", "YRGBY", "BG@@B", "YRBRY", "GBRGB"});
            field->PressAt(Centre(Index(2, 2)));
            field->ReleaseAt(Centre(Index(2, 2)));
            field->PressAt(Centre(Index(2, 2)));
            EXPECT_EQ(HitCells(), Blasts({{2, 2}, {3, 2}}));
            break;
        }
        }
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_FALSE(HasBomb()) << "the bomb is gone";
    }
}

// A swap with a bomb stands whichever of the two the player selects first:
// the bomb, then its neighbour, or the neighbour, then the bomb.  Either way
// the bomb goes off in the neighbour's cell and no line is made.
TEST_F(BombPlayTest, ASwapWithABombStandsWhicheverIsSelectedFirst)
{
    struct Case {
        const char* order;
        int first_y, second_y; // in column 2: the bomb at row 2, a blue below it
    };
    const Case cases[] = {{"the bomb first", 2, 3}, {"the gem first", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        field = std::make_shared<CGameField>(&owner);
        StartWithPlates({"GBRYG", "YRGBY", "BG@GB", "YRBRY", "GBRGB"});
        ClickSwap(Index(2, c.first_y), Index(2, c.second_y));
        RunUntilTheSwapIsDone();
        EXPECT_EQ(HitCells(), Blasts({{2, 3}})) << "the bomb went off where it was moved";
        EXPECT_EQ(field->GetStatistics().n_matches, 0) << "no line was made";
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_FALSE(HasBomb());
    }
}

// A bomb ends every run of gems: two reds either side of it are no line,
// and a swap that would make "RR@RR" moves back, the bomb untouched.
TEST_F(BombPlayTest, ALineNeverTakesABomb)
{
    StartWithPlates({"GBYGB", "YGBRY", "RR@YR", "BYGBG", "GBYGY"});
    ClickSwap(Index(3, 1), Index(3, 2));
    RunUntilTheSwapIsDone();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Board()[2], "RR@YR") << "the swap moved back";
    EXPECT_TRUE(HitCells().empty());
    EXPECT_EQ(field->GetStatistics().n_matches, 0);
}

} // namespace
} // namespace velmo::test
