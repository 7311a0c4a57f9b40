// The move puzzle on seeded shuffles: the derangement, the ways to select
// and exchange, locking at home, the auto-solve, the completed board's
// grating and line effects, and boards or gratings that must not hang it.
#include "puzzle_fixture.h"

#include "scenes/puzzles/move_puzzle.h"

#include "objects/sprite.h"

#include <set>

namespace {

// The board's layout: left 10 and top 20 place the board, so a cell centre is 10 or 20 plus the
// column or row offset. The 0.4 s movement is the time the auto-solve test scales by 1.3. The text
// offset='0, 12' is what the bend tests replace. The ver_offset '0, 5' lifts each vertical solved
// line, for example to y = 20 + 5 = 25.
const char* const layout =
    "<MovePuzzle left='10' top='20'>"
    "<Sprites><WrongPlace><Sprite parts='2, 1' sprite='wrong_2x1'/><Sprite sprite='wrong'/></WrongPlace>"
    "<Border><Sprite sprite='grating'/></Border><Hover><Sprite sprite='hover'/></Hover>"
    "<Selected><Sprite sprite='selected'/></Selected></Sprites>"
    "<Sounds item_select='pick' item_move='slide' item_solved='fit'/>"
    "<Movement duration='0.4' offset='0, 12'/>"
    "<SolvedEffect grating_disappear_time='0.5'><Emitter vertical='vline' ver_offset='0, 5' horizontal='hline'/>"
    "</SolvedEffect></MovePuzzle>";

// Each test builds a move puzzle through the shared fixture, using this file's layout and a
// 300×200 picture.
class MovePuzzle : public puzzle_test::PuzzleTest {
protected:
    void SetUp() override
    {
        PuzzleTest::SetUp();
        // The picture size sets the cell size: 3×2 cells are 100×100 and 2×1 cells are 150×200.
        sprites.Add("picture", 300, 200);
        // The overlays are 64×64, so a grating measured at the cell's width proves it was resized.
        for (const char* alias : {"wrong", "wrong_2x1", "grating", "hover", "selected"})
            sprites.Add(alias, 64, 64);
    }

    // The type is left empty, which the factory test shows still yields a move puzzle.
    PuzzleDesc Desc(int columns, int rows)
    {
        PuzzleDesc desc;
        desc.sprite = "picture";
        desc.parts = {columns, rows};
        return desc;
    }

    std::shared_ptr<CMovePuzzleWidget> Make(const PuzzleDesc& desc)
    {
        // The cast gives null if Start makes another kind or nothing at all, so tests that
        // dereference the result rely on the layout being valid.
        return std::dynamic_pointer_cast<CMovePuzzleWidget>(Start(desc.type, layout, desc));
    }

    void Click(CMovePuzzleWidget& puzzle, std::size_t cell) { PuzzleTest::Click(puzzle, puzzle.GetCellCentre(cell)); }

    // Frames until no piece moves.
    void Settle(CMovePuzzleWidget& puzzle)
    {
        // The loop is capped at 200 frames of 0.05 s, which is 10 s of game time. A movement that
        // never ends stops the loop instead of hanging the test.
        for (int i = 0; i < 200 && puzzle.IsMoving(); ++i)
            Frame(puzzle, 0.05f);
    }

    // The cell that holds the piece belonging to `cell`.
    std::size_t Holder(const CMovePuzzleWidget& puzzle, std::size_t cell)
    {
        // This is a linear search over the cells. If no cell holds the piece, it falls back to
        // returning `cell` itself.
        for (std::size_t i = 0; i < puzzle.GetCells().size(); ++i)
            if (puzzle.GetCells()[i].piece_number == cell)
                return i;
        return cell;
    }
};

TEST_F(MovePuzzle, EveryShuffleLeavesNoPieceInItsCell)
{
    // The 2×1 board has exactly one shuffle that moves every piece, the swap. The larger boards
    // check the derangement across many seeds.
    for (const velmo::core::size2i parts : {velmo::core::size2i(2, 1), velmo::core::size2i(3, 2), velmo::core::size2i(5, 4)}) {
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            // Each seed gives a reproducible shuffle, and the seed is printed with any failure.
            velmo::core::seed_random(seed);
            auto puzzle = Make(Desc(parts.width, parts.height));
            std::set<std::size_t> pieces;
            for (std::size_t i = 0; i < puzzle->GetCells().size(); ++i) {
                EXPECT_NE(puzzle->GetCells()[i].piece_number, i) << "seed " << seed;
                EXPECT_TRUE(puzzle->GetCells()[i].wrong_place);
                pieces.insert(puzzle->GetCells()[i].piece_number);
            }
            // The set drops duplicates, so equal sizes mean no piece number appears twice.
            EXPECT_EQ(pieces.size(), puzzle->GetCells().size()) << "a permutation";
        }
    }
}

TEST_F(MovePuzzle, PiecesAreCutFromThePictureAtTheirCellCentres)
{
    auto puzzle = Make(Desc(3, 2));
    EXPECT_FLOAT_EQ(puzzle->GetWidth(), 300.0f);
    // Cell 4 on a 3×2 board is row 1, column 1. Its centre is x = 10 + 100 + 50 and y = 20 + 100 +
    // 50.
    const MovePuzzleCell& cell = puzzle->GetCells()[4];
    // The texture rectangle follows the piece number, not the cell that holds it: the piece's
    // column times the 100-pixel cell width.
    const float pc = static_cast<float>(cell.piece_number % 3);
    EXPECT_FLOAT_EQ(cell.piece->GetTextureRect().left, pc * 100.0f);
    EXPECT_FLOAT_EQ(cell.piece->GetPosition().x, 10.0f + 150.0f);
    EXPECT_FLOAT_EQ(cell.piece->GetPosition().y, 20.0f + 150.0f);
    EXPECT_FLOAT_EQ(cell.grating->GetSize().width, 100.0f) << "resized to the cell";
}

TEST_F(MovePuzzle, ATwoCellBoardIsSolvedAsItsOnlyExchangeStarts)
{
    auto puzzle = Make(Desc(2, 1));
    Click(*puzzle, 0);
    EXPECT_EQ(puzzle->GetSelectedCell(), 0);
    EXPECT_EQ(media.Count("queue pick"), 1);
    // The second click starts the only exchange. "solved" is reported at that moment, before the
    // pieces arrive.
    Click(*puzzle, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"solved"});
    EXPECT_EQ(media.Count("queue slide"), 1);
    EXPECT_TRUE(puzzle->IsMoving());
    Settle(*puzzle);
    // The fit sound is queued once per piece that lands in its own cell, so both pieces of the
    // swap count.
    EXPECT_EQ(media.Count("queue fit"), 2) << "queued for each piece that reached its cell";
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"solved", "finishing"}));
    // The single inner boundary lies at x = 10 + 300/2 = 160 and y = 20 + 5 = 25. A one-row board
    // has no horizontal line.
    EXPECT_EQ(particles.created, (std::vector<std::string>{"vline 160,25"})) << "one inner vertical line, none across";
    // A quarter second into the 0.5 s grating_disappear_time, the transparency is 0.5.
    Frame(*puzzle, 0.25f);
    EXPECT_FLOAT_EQ(puzzle->GetCells()[0].grating->GetTransparency(), 0.5f) << "the grating fades";
    EXPECT_TRUE(RunToDone(*puzzle));
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);
}

TEST_F(MovePuzzle, SelectionsAndExchangesByClickOrDrag)
{
    auto puzzle = Make(Desc(3, 2));
    Click(*puzzle, 2);
    Click(*puzzle, 2);
    // The first click selected cell 2, and the second click on it deselects.
    EXPECT_EQ(puzzle->GetSelectedCell(), -1) << "the selected piece again clears the selection";
    Click(*puzzle, 2);
    // The point (15, 25) lies inside cell 0. A right-button press anywhere clears the selection.
    Press(*puzzle, 15.0f, 25.0f, velmo::MB_RIGHT);
    EXPECT_EQ(puzzle->GetSelectedCell(), -1) << "the other button clears it";

    // Press on the piece that belongs in cell 0 and release on cell 0.
    const std::size_t from = Holder(*puzzle, 0);
    // A press selects the piece under it, and releasing over another cell exchanges the two, the
    // same as a second click.
    Press(*puzzle, puzzle->GetCellCentre(from).x, puzzle->GetCellCentre(from).y);
    EXPECT_EQ(puzzle->GetSelectedCell(), static_cast<std::int64_t>(from));
    Release(*puzzle, puzzle->GetCellCentre(0).x, puzzle->GetCellCentre(0).y);
    EXPECT_TRUE(puzzle->IsMoving());
    Click(*puzzle, 3);
    EXPECT_EQ(puzzle->GetSelectedCell(), -1) << "presses during a movement are ignored";
    Settle(*puzzle);
    EXPECT_EQ(puzzle->GetCells()[0].piece_number, 0u);
    EXPECT_FALSE(puzzle->GetCells()[0].wrong_place) << "home: no overlay";
    EXPECT_FLOAT_EQ(puzzle->GetCells()[0].piece->GetPosition().x, puzzle->GetCellCentre(0).x);

    // The fit count is recorded so the clicks below can be shown to start no exchange.
    const int fits = media.Count("queue fit");
    Click(*puzzle, 0);
    EXPECT_EQ(puzzle->GetSelectedCell(), -1) << "a piece at home is locked";
    // This picks a cell whose piece is not home. Cell 1 could have been brought home by the drag,
    // and then it would be locked, so cell 2 is used instead.
    const std::size_t other = puzzle->GetCells()[1].piece_number == 1 ? 2 : 1;
    // Cell `other` is selected, then the locked cell 0 is clicked. That click clears the selection
    // and nothing moves.
    Click(*puzzle, other);
    Click(*puzzle, 0);
    EXPECT_FALSE(puzzle->IsMoving());
    EXPECT_EQ(puzzle->GetSelectedCell(), -1);
    EXPECT_EQ(media.Count("queue fit"), fits);
}

TEST_F(MovePuzzle, OnlyThePieceThatReachesHomeLosesItsOverlay)
{
    // A shuffle where the piece of cell 0 does not belong where cell 0's
    // piece goes: the exchange brings one piece home, not both.
    std::shared_ptr<CMovePuzzleWidget> puzzle;
    std::size_t from = 0;
    // The search looks for a shuffle whose cell 0 holds a piece other than `from`. There the
    // exchange brings only piece 0 home and leaves the other piece out of place.
    for (std::uint32_t seed = 1; seed <= 50 && !puzzle; ++seed) {
        velmo::core::seed_random(seed);
        auto made = Make(Desc(3, 2));
        from = Holder(*made, 0);
        if (made->GetCells()[0].piece_number != from)
            puzzle = made;
    }
    ASSERT_TRUE(puzzle);
    Click(*puzzle, from);
    Click(*puzzle, 0);
    Settle(*puzzle);
    const auto& cells = puzzle->GetCells();
    EXPECT_FALSE(cells[0].wrong_place) << "home";
    ASSERT_TRUE(cells[from].wrong_place) << "the other piece is still in a wrong place";
    // The remaining mark is left centred on the cell it now marks.
    EXPECT_FLOAT_EQ(cells[from].wrong_place->GetPosition().x, puzzle->GetCellCentre(from).x);
    EXPECT_FLOAT_EQ(cells[from].wrong_place->GetPosition().y, puzzle->GetCellCentre(from).y);
    // In every other cell, the overlay exists exactly when the piece is not home.
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_EQ(static_cast<bool>(cells[i].wrong_place), i != cells[i].piece_number) << "cell " << i;
}

// Exchanged pieces bend off the straight line by the movement's offset: along
// a row the piece moving right goes over, the one moving left under; along a
// column the piece moving down goes left, the one moving up right.
TEST_F(MovePuzzle, ExchangedPiecesBendToOppositeSides)
{
    // This replaces exactly the 14 characters of offset='0, 12', giving the movement a nonzero
    // offset on both axes.
    std::string bent = layout;
    bent.replace(bent.find("offset='0, 12'"), 14, "offset='8, 12'");
    struct Case {
        std::size_t a;
        std::size_t b;
        velmo::core::vector2f a_side; // sign of the first piece's swerve
    };
    // Cells 0 and 1 share a row, and the piece from 0 moves right and swerves up. Cells 0 and 3
    // share a column, and the piece from 0 moves down and swerves left.
    for (const Case& c : {Case{0, 1, {0.0f, -1.0f}}, Case{0, 3, {-1.0f, 0.0f}}}) {
        SCOPED_TRACE(c.b);
        auto puzzle = std::dynamic_pointer_cast<CMovePuzzleWidget>(Start(Desc(3, 2).type, bent, Desc(3, 2)));
        Click(*puzzle, c.a);
        Click(*puzzle, c.b);
        ASSERT_TRUE(puzzle->IsMoving());
        // Four frames of 0.05 s give 0.2 s, half of the 0.4 s movement.
        for (int i = 0; i < 4; ++i)
            Frame(*puzzle, 0.05f);
        const auto& cells = puzzle->GetCells();
        const velmo::core::point2f a = cells[c.a].piece->GetPosition();
        const velmo::core::point2f b = cells[c.b].piece->GetPosition();
        const velmo::core::point2f ca = puzzle->GetCellCentre(c.a);
        const velmo::core::point2f cb = puzzle->GetCellCentre(c.b);
        // Half way both pieces are near the middle, off it to opposite sides.
        const velmo::core::point2f middle((ca.x + cb.x) / 2.0f, (ca.y + cb.y) / 2.0f);
        // How far each piece is off the middle on the first piece's side.
        const float off_a = (a.x - middle.x) * c.a_side.x + (a.y - middle.y) * c.a_side.y;
        const float off_b = (b.x - middle.x) * c.a_side.x + (b.y - middle.y) * c.a_side.y;
        // A margin of more than 4 pixels shows a real bend rather than rounding.
        EXPECT_GT(off_a, 4.0f) << c.a << " to " << c.b << " at " << a.x << ", " << a.y;
        EXPECT_LT(off_b, -4.0f) << c.b << " to " << c.a << " at " << b.x << ", " << b.y;
        Settle(*puzzle);
    }
}

// During an exchange each cell's wrong-place mark travels with the piece
// that left that cell, at its place and drawn size, frame by frame.
TEST_F(MovePuzzle, TheWrongPlaceMarksTravelWithTheirPieces)
{
    std::string bent = layout;
    bent.replace(bent.find("offset='0, 12'"), 14, "offset='8, 12'");
    struct Case {
        std::size_t a;
        std::size_t b;
    };
    // The pairs cover a row, a column, and two pairs that differ in both row and column.
    for (const Case& c : {Case{0, 1}, Case{0, 3}, Case{5, 1}, Case{2, 4}}) {
        SCOPED_TRACE(std::to_string(c.a) + " with " + std::to_string(c.b));
        // The same seed for every case gives the same shuffle, so all four pairs start with every
        // piece out of place.
        velmo::core::seed_random(3);
        auto puzzle = std::dynamic_pointer_cast<CMovePuzzleWidget>(Start(Desc(3, 2).type, bent, Desc(3, 2)));
        const auto& cells = puzzle->GetCells();
        ASSERT_TRUE(cells[c.a].wrong_place && cells[c.b].wrong_place) << "every piece starts out of place";
        Click(*puzzle, c.a);
        Click(*puzzle, c.b);
        ASSERT_TRUE(puzzle->IsMoving());
        // At most six frames, or 0.3 s, are checked, all within the 0.4 s movement.
        for (int frame = 1; frame <= 6 && puzzle->IsMoving(); ++frame) {
            Frame(*puzzle, 0.05f);
            for (const std::size_t cell : {c.a, c.b}) {
                const velmo::CSprite& piece = *cells[cell].piece;
                const velmo::CSprite& mark = *cells[cell].wrong_place;
                EXPECT_FLOAT_EQ(mark.GetPosition().x, piece.GetPosition().x) << "frame " << frame << ", cell " << cell;
                EXPECT_FLOAT_EQ(mark.GetPosition().y, piece.GetPosition().y) << "frame " << frame << ", cell " << cell;
                // The mark's drawn width must match the piece's base width scaled by the piece's
                // current scale.
                EXPECT_FLOAT_EQ(mark.GetSize().width,
                                piece.GetBaseSize().width * velmo::ScaleMultiplier(piece.GetScale().width))
                    << "frame " << frame << ", cell " << cell;
            }
        }
        Settle(*puzzle);
    }
}

TEST_F(MovePuzzle, TheAutoSolveSendsEveryPieceHomeSlowerAndEndsDone)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        velmo::core::seed_random(seed);
        // Only the listener and the media journal are reset between seeds. particles.created keeps
        // growing, which the count below relies on.
        listener.calls.clear();
        media.journal.clear();
        auto puzzle = Make(Desc(3, 2));
        // One exchange brings piece 0 home, and Solve is called while that exchange is still
        // moving.
        Click(*puzzle, Holder(*puzzle, 0));
        Click(*puzzle, 0);
        puzzle->Solve();
        EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED) << "pieces still move";
        // The solution starts in the update in which the exchange ends.
        for (int i = 0; i < 100 && puzzle->GetState() == PUZZLE_SOLVE_REQUESTED; ++i)
            Frame(*puzzle, 0.05f);
        ASSERT_EQ(puzzle->GetState(), PUZZLE_SOLUTION_SHOWN);
        const int fits = media.Count("queue fit");
        // 0.5 s is still under 0.4 × 1.3 = 0.52 s, and the next 0.05 s passes it.
        Frame(*puzzle, 0.5f);
        EXPECT_TRUE(puzzle->IsMoving()) << "0.4 s x 1.3";
        Frame(*puzzle, 0.05f);
        EXPECT_FALSE(puzzle->IsMoving());
        EXPECT_EQ(media.Count("queue fit"), fits + 1) << "once for the whole solution";
        for (std::size_t i = 0; i < puzzle->GetCells().size(); ++i) {
            EXPECT_EQ(puzzle->GetCells()[i].piece_number, i);
            EXPECT_FALSE(puzzle->GetCells()[i].wrong_place);
            EXPECT_FLOAT_EQ(puzzle->GetCells()[i].piece->GetPosition().x, puzzle->GetCellCentre(i).x);
        }
        // Each 3×2 solve adds three lines, and the list is never cleared, so after seed n it holds
        // 3n.
        EXPECT_EQ(particles.created.size(), 3u * seed) << "two vertical lines and one horizontal";
        EXPECT_TRUE(RunToDone(*puzzle));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    }
}

TEST_F(MovePuzzle, ABoardOfOneCellOrALoopingGratingStillEnds)
{
    auto single = Make(Desc(1, 1));
    // A 1×1 board has nothing to shuffle and must still run to done.
    EXPECT_TRUE(RunToDone(*single, 10)) << "nothing to shuffle: whole at once";
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);

    listener.calls.clear();
    // Re-adding "grating" makes it a two-frame animation that loops and starts itself. It never
    // ends on its own, yet the solved board must still reach done.
    velmo::SpriteDesc& grating = sprites.Add("grating", 64, 64);
    grating.frames = {{{0.0f, 0.0f, 64.0f, 64.0f}, {}, 0.1f}, {{0.0f, 0.0f, 64.0f, 64.0f}, {}, 0.1f}};
    grating.ani_mode = velmo::ani_loop | velmo::ani_autostart;
    auto looping = Make(Desc(2, 1));
    // Solve is called before any exchange, so the auto-solve faces the looping grating.
    looping->Solve();
    EXPECT_TRUE(RunToDone(*looping));
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);
}

} // namespace
