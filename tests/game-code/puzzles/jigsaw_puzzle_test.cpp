// The jigsaw puzzle: the faded picture under the pieces, snapping within the
// offset when upright, pieces that start placed, the short click that turns,
// the drag area, the auto-solve, and auto-solves that would never end or
// divide by zero.
#include "puzzle_fixture.h"

#include "scenes/puzzles/jigsaw_puzzle.h"

#include "kernel/input.h"
#include "objects/sprite.h"

#include <cmath>

namespace {

std::string Layout(float speed)
{
    return "<JigsawPuzzle left='0' top='0' width='1024' height='768' dest_pos='100, 100' match_offset='10'"
           " move_to_place_speed='" +
           std::to_string(speed) +
           "' rotation_time='0.1' selected_color='FF00FF00' info_page='ID_DRAG' info_page_rotate='ID_TURN'>"
           "<Sounds item_select='lift' item_solved='snap'/></JigsawPuzzle>";
}

class JigsawPuzzle : public puzzle_test::PuzzleTest {
protected:
    void SetUp() override
    {
        PuzzleTest::SetUp();
        sprites.Add("colour", 200, 100);
        // Pieces turn about their centres.
        for (int i = 0; i < 4; ++i)
            sprites.Add("p" + std::to_string(i), 100, 50).hot_spot = {50.0f, 25.0f};
    }

    // Four pieces of 100 x 50 making a 200 x 100 picture at (100, 100); they
    // start in a row below it, piece 3 within the snap offset of its place.
    PuzzleDesc Desc(bool rotation)
    {
        PuzzleDesc desc;
        desc.type = "jigsaw";
        desc.solved_sprite = "colour";
        desc.active_area_offset = {50.0f, 50.0f};
        desc.rotation = rotation;
        const float dest[4][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
        const float start[4][2] = {{-50, 130}, {60, 130}, {170, 130}, {106, 45}};
        for (int i = 0; i < 4; ++i)
            desc.jigsaw_items.push_back({"p" + std::to_string(i), {start[i][0], start[i][1]}, {dest[i][0], dest[i][1]},
                                         "glow", {0.0f, 0.0f}});
        return desc;
    }

    std::shared_ptr<CJigsawPuzzleWidget> Make(const PuzzleDesc& desc, float speed = 400.0f)
    {
        return std::dynamic_pointer_cast<CJigsawPuzzleWidget>(Start("jigsaw", Layout(speed), desc));
    }

    // Presses on the middle of a piece, drags it by (dx, dy) over a few
    // frames and releases it.
    void DragBy(CJigsawPuzzleWidget& puzzle, std::size_t item, float dx, float dy)
    {
        const velmo::core::point2f at = puzzle.GetPieceSprite(item)->GetPosition();
        DragTo(puzzle, item, at.x + dx, at.y + dy);
    }
    // The same to a pointer position.
    void DragTo(CJigsawPuzzleWidget& puzzle, std::size_t item, float px, float py)
    {
        const velmo::core::point2f at = puzzle.GetPieceSprite(item)->GetPosition();
        const float x = at.x;
        const float y = at.y;
        const float dx = px - x;
        const float dy = py - y;
        Press(puzzle, x, y);
        for (int step = 1; step <= 4; ++step) {
            input.MoveTo(static_cast<int>(x + dx * static_cast<float>(step) / 4.0f),
                         static_cast<int>(y + dy * static_cast<float>(step) / 4.0f));
            puzzle.ProcessInput(0.1f);
            Frame(puzzle, 0.1f);
        }
        Release(puzzle, x + dx, y + dy);
    }

    void ShortClick(CJigsawPuzzleWidget& puzzle, std::size_t item)
    {
        const velmo::core::point2f at = puzzle.GetPieceSprite(item)->GetPosition();
        Press(puzzle, at.x, at.y);
        Frame(puzzle, 0.1f);
        Release(puzzle, at.x, at.y);
    }
};

TEST_F(JigsawPuzzle, APieceNearItsPlaceStartsPlacedWithoutEffect)
{
    auto puzzle = Make(Desc(false));
    EXPECT_TRUE(puzzle->IsPiecePlaced(3));
    EXPECT_FALSE(puzzle->IsPiecePlaced(0));
    EXPECT_EQ(puzzle->GetOrder().front(), 3u) << "placed pieces lie beneath";
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(3)->GetPosition().x, 250.0f);
    Frame(*puzzle);
    EXPECT_TRUE(particles.created.empty());
    EXPECT_EQ(puzzle->GetInfoPage(), "ID_DRAG");
}

TEST_F(JigsawPuzzle, ADroppedPieceSnapsWithinTheOffsetAndSlidesHome)
{
    auto puzzle = Make(Desc(false));
    // Piece 1 starts at (210, 255); its place is (250, 125).
    DragBy(*puzzle, 1, 51.0f, -130.0f);
    EXPECT_FALSE(puzzle->IsPiecePlaced(1)) << "11 pixels off: no snap";
    DragBy(*puzzle, 1, -2.0f, 0.0f);
    EXPECT_TRUE(puzzle->IsPiecePlaced(1));
    EXPECT_EQ(media.Count("queue snap"), 1);
    EXPECT_EQ(puzzle->GetOrder()[1], 1u) << "among the placed ones";
    Frame(*puzzle, 0.05f);
    EXPECT_EQ(particles.created, std::vector<std::string>{"glow 250,125"}) << "the slide of 9 pixels ended";
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(1)->GetPosition().x, 250.0f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(1)->GetPosition().y, 125.0f);

    const velmo::core::point2f before = puzzle->GetPieceSprite(1)->GetPosition();
    DragBy(*puzzle, 1, 30.0f, 30.0f);
    EXPECT_EQ(puzzle->GetPieceSprite(1)->GetPosition(), before) << "a placed piece never moves again";
}

TEST_F(JigsawPuzzle, TheFadedPictureLiesWhereThePiecesGoOnlyWhenTheDescriptionNamesOne)
{
    sprites.Add("faded", 200, 100);
    PuzzleDesc desc = Desc(false);
    desc.sprite = "faded";
    auto puzzle = Make(desc);
    ASSERT_TRUE(puzzle->GetGuide());
    EXPECT_FLOAT_EQ(puzzle->GetGuide()->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(puzzle->GetGuide()->GetPosition().y, 100.0f);
    EXPECT_FLOAT_EQ(puzzle->GetGuide()->GetSize().width, 200.0f) << "the whole picture";
    // A press on the picture where no piece lies holds nothing.
    Press(*puzzle, 150.0f, 150.0f);
    EXPECT_EQ(puzzle->GetHeldItem(), -1);
    Release(*puzzle, 150.0f, 150.0f);

    EXPECT_FALSE(Make(Desc(false))->GetGuide()) << "no picture named, no guide";
}

TEST_F(JigsawPuzzle, TheDraggedPieceStaysInTheDragArea)
{
    auto puzzle = Make(Desc(false));
    // (The corners where no other piece lies, so the drop keeps the spot.)
    DragTo(*puzzle, 0, 10.0f, 700.0f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetPosition().y, 250.0f);
    DragTo(*puzzle, 0, 1000.0f, 10.0f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetPosition().x, 350.0f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetPosition().y, 50.0f);
}

// Every piece's middle shows: no piece drawn above another covers it.
void ExpectEveryMiddleShows(CJigsawPuzzleWidget& puzzle)
{
    const std::vector<std::size_t>& order = puzzle.GetOrder();
    for (std::size_t below = 0; below < order.size(); ++below) {
        const velmo::core::rect2f b = puzzle.GetPieceSprite(order[below])->UpdateBoundRect();
        const float mx = (b.left + b.right) / 2.0f;
        const float my = (b.top + b.bottom) / 2.0f;
        for (std::size_t above = below + 1; above < order.size(); ++above) {
            const velmo::core::rect2f a = puzzle.GetPieceSprite(order[above])->UpdateBoundRect();
            EXPECT_FALSE(mx >= a.left && mx <= a.right && my >= a.top && my <= a.bottom)
                << "piece " << order[above] << " hides piece " << order[below];
        }
    }
}

float Distance(const velmo::core::point2f& a, const velmo::core::point2f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A piece dropped over another loose piece, or lying where a piece snaps in
// under it, slides to the nearest spot where every piece shows; one dropped
// into the place of another piece goes back where it was picked up; a drop
// that hides nothing stays where it fell.
TEST_F(JigsawPuzzle, NoPieceEverHidesAnother)
{
    struct Case {
        const char* what;
        std::size_t item;
        velmo::core::point2f drop;
        bool back; // else near the drop
    };
    // Piece 0 lies loose at (100, 255), piece 3 placed at (250, 175).
    for (const Case& c : {Case{"onto a loose piece", 1, {110.0f, 250.0f}, false},
                          Case{"onto a placed piece", 0, {245.0f, 170.0f}, true},
                          Case{"onto the place of a placed piece", 2, {250.0f, 175.0f}, true}}) {
        SCOPED_TRACE(c.what);
        auto puzzle = Make(Desc(false));
        const velmo::core::point2f start = puzzle->GetPieceSprite(c.item)->GetPosition();
        DragTo(*puzzle, c.item, c.drop.x, c.drop.y);
        for (int i = 0; i < 10; ++i)
            Frame(*puzzle, 0.1f);
        EXPECT_FALSE(puzzle->IsPiecePlaced(c.item));
        const velmo::core::point2f moved = puzzle->GetPieceSprite(c.item)->GetPosition();
        EXPECT_GT(Distance(moved, c.drop), 1.0f) << "it made way";
        if (c.back) {
            EXPECT_EQ(moved, start) << "back where it was picked up";
        } else {
            EXPECT_LT(Distance(moved, c.drop), 80.0f) << "to a spot near the drop";
        }
        EXPECT_EQ(puzzle->GetPieceSprite(c.item)->GetEffectCount(), 0u) << "the slide is over";
        ExpectEveryMiddleShows(*puzzle);
    }

    auto puzzle = Make(Desc(false));
    // Piece 2 a third of a piece beside the empty place of piece 1 hides
    // nothing and sits in no place: it stays.
    DragTo(*puzzle, 2, 280.0f, 125.0f);
    for (int i = 0; i < 10; ++i)
        Frame(*puzzle, 0.1f);
    EXPECT_EQ(puzzle->GetPieceSprite(2)->GetPosition(), velmo::core::point2f(280.0f, 125.0f));
    ExpectEveryMiddleShows(*puzzle);
    // Piece 1 snaps in there, beneath the loose piece 2, which makes way.
    DragTo(*puzzle, 1, 250.0f, 125.0f);
    for (int i = 0; i < 10; ++i)
        Frame(*puzzle, 0.1f);
    EXPECT_TRUE(puzzle->IsPiecePlaced(1));
    EXPECT_NE(puzzle->GetPieceSprite(2)->GetPosition(), velmo::core::point2f(280.0f, 125.0f));
    ExpectEveryMiddleShows(*puzzle);
}

// Whether a piece at `at` sits in the place of another piece: within a
// quarter of its height (12.5 pixels here) of that place.
bool InAnotherPlace(CJigsawPuzzleWidget& puzzle, std::size_t item, const velmo::core::point2f& at)
{
    for (std::size_t other = 0; other < puzzle.GetPieceCount(); ++other) {
        const velmo::core::point2f place = puzzle.GetPieceDestination(other);
        if (other != item && std::fabs(at.x - place.x) <= 12.5f && std::fabs(at.y - place.y) <= 12.5f)
            return true;
    }
    return false;
}

// A loose piece never sits in another piece's place, where it would pass
// for a placed one: dropped there, upright or turned, on an empty place or
// a placed piece, exactly or nearly, it goes back where it was picked up.
TEST_F(JigsawPuzzle, APieceDroppedInAnotherPiecesPlaceGoesBack)
{
    struct Case {
        const char* what;
        bool rotation;
        std::size_t item;
        velmo::core::point2f drop;
    };
    // Places: 0 (150, 125), 1 (250, 125), 2 (150, 175), 3 (250, 175), piece 3 placed.
    const Case cases[] = {
        {"into the empty place of piece 1", false, 0, {250.0f, 125.0f}},
        {"eight pixels beside the place of piece 2", false, 1, {158.0f, 170.0f}},
        {"into the place of the placed piece 3", false, 2, {250.0f, 175.0f}},
        {"turned, into the place of piece 0", true, 1, {150.0f, 125.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velmo::core::seed_random(5);
        auto puzzle = Make(Desc(c.rotation));
        const velmo::core::point2f start = puzzle->GetPieceSprite(c.item)->GetPosition();
        DragTo(*puzzle, c.item, c.drop.x, c.drop.y);
        for (int i = 0; i < 10; ++i)
            Frame(*puzzle, 0.1f);
        const velmo::core::point2f now = puzzle->GetPieceSprite(c.item)->GetPosition();
        EXPECT_FALSE(puzzle->IsPiecePlaced(c.item));
        EXPECT_FALSE(InAnotherPlace(*puzzle, c.item, now)) << "it does not pass for a placed piece";
        EXPECT_EQ(now, start) << "back where it was picked up";
        EXPECT_EQ(puzzle->GetHeldItem(), -1);
        ExpectEveryMiddleShows(*puzzle);
    }
}

// A placed piece stays in its place whatever the player does over it:
// pressed anywhere on it and dragged away, under a loose piece dropped over
// it and dragged off again, or turned by a short click.
TEST_F(JigsawPuzzle, APlacedPieceNeverLeavesItsPlace)
{
    velmo::core::seed_random(5);
    auto puzzle = Make(Desc(true));
    // Piece 3 starts placed; piece 1 is turned upright and laid in its place.
    for (int turn = 0; turn < 4 && puzzle->GetPieceSprite(1)->GetRotation() != 0.0f; ++turn) {
        ShortClick(*puzzle, 1);
        Frame(*puzzle, 0.2f);
    }
    DragTo(*puzzle, 1, 250.0f, 125.0f);
    Frame(*puzzle, 0.5f);
    ASSERT_TRUE(puzzle->IsPiecePlaced(1));
    ASSERT_TRUE(puzzle->IsPiecePlaced(3));
    const auto expect_in_place = [&puzzle](const char* after) {
        for (const std::size_t item : {std::size_t(1), std::size_t(3)}) {
            EXPECT_TRUE(puzzle->IsPiecePlaced(item)) << after;
            EXPECT_EQ(puzzle->GetPieceSprite(item)->GetPosition(), puzzle->GetPieceDestination(item))
                << "piece " << item << " " << after;
        }
    };
    const float grips[][2] = {{0, 0}, {-45, -20}, {45, -20}, {-45, 20}, {45, 20}};
    for (const std::size_t item : {std::size_t(1), std::size_t(3)})
        for (const auto& grip : grips) {
            const velmo::core::point2f place = puzzle->GetPieceDestination(item);
            Press(*puzzle, place.x + grip[0], place.y + grip[1]);
            EXPECT_EQ(puzzle->GetHeldItem(), -1) << "a placed piece is not taken";
            for (int step = 1; step <= 4; ++step) {
                input.MoveTo(static_cast<int>(place.x + grip[0] + 60.0f * static_cast<float>(step)),
                             static_cast<int>(place.y + grip[1] + 70.0f * static_cast<float>(step)));
                puzzle->ProcessInput(0.1f);
                Frame(*puzzle, 0.1f);
            }
            Release(*puzzle, place.x + grip[0] + 240.0f, place.y + grip[1] + 280.0f);
            Frame(*puzzle, 0.1f);
            expect_in_place("after a drag from it");
        }
    // A loose piece dropped over piece 3's middle makes way, and taking it
    // off again leaves piece 3 where it is.
    DragTo(*puzzle, 0, 225.0f, 160.0f);
    for (int i = 0; i < 10; ++i)
        Frame(*puzzle, 0.1f);
    expect_in_place("under a dropped piece");
    DragTo(*puzzle, 0, 60.0f, 260.0f);
    Frame(*puzzle, 0.5f);
    expect_in_place("when the loose piece left");
    const velmo::core::point2f place = puzzle->GetPieceDestination(3);
    Press(*puzzle, place.x, place.y);
    Frame(*puzzle, 0.1f);
    Release(*puzzle, place.x, place.y);
    Frame(*puzzle, 0.5f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(3)->GetRotation(), 0.0f) << "a short click turns no placed piece";
    expect_in_place("after a short click");
}

TEST_F(JigsawPuzzle, AShortClickTurnsByNinetyAndOnlyUprightPiecesSnap)
{
    velmo::core::seed_random(3);
    auto puzzle = Make(Desc(true));
    EXPECT_EQ(puzzle->GetInfoPage(), "ID_TURN");
    const float start = puzzle->GetPieceSprite(0)->GetRotation();
    ShortClick(*puzzle, 0);
    Frame(*puzzle, 0.05f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetRotation(), start + 45.0f) << "half way through the turn";
    Frame(*puzzle, 0.05f);
    const float turned = start + 90.0f == 360.0f ? 0.0f : start + 90.0f;
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetRotation(), turned) << "360 becomes 0";

    // A long press does not turn; neither does a press that moves.
    const velmo::core::point2f at = puzzle->GetPieceSprite(0)->GetPosition();
    Press(*puzzle, at.x, at.y);
    Frame(*puzzle, 0.4f);
    Release(*puzzle, at.x, at.y);
    Frame(*puzzle, 0.2f);
    EXPECT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetRotation(), turned);

    // Turned pieces dropped on their place stay out until they are upright.
    for (int turn = 0; turn < 4 && puzzle->GetPieceSprite(0)->GetRotation() != 90.0f; ++turn) {
        ShortClick(*puzzle, 0);
        Frame(*puzzle, 0.2f);
    }
    ASSERT_FLOAT_EQ(puzzle->GetPieceSprite(0)->GetRotation(), 90.0f);
    const velmo::core::point2f now = puzzle->GetPieceSprite(0)->GetPosition();
    DragBy(*puzzle, 0, 150.0f - now.x, 125.0f - now.y);
    EXPECT_FALSE(puzzle->IsPiecePlaced(0)) << "turned by 90";
    for (int turn = 0; turn < 3; ++turn) {
        ShortClick(*puzzle, 0);
        Frame(*puzzle, 0.2f);
    }
    EXPECT_TRUE(puzzle->IsPiecePlaced(0)) << "upright on its place: it snaps when its turn ends";
}

TEST_F(JigsawPuzzle, ASolveWaitsForTheHeldPieceAndEndsDone)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        velmo::core::seed_random(seed);
        listener.calls.clear();
        auto puzzle = Make(Desc(true));
        const velmo::core::point2f at = puzzle->GetPieceSprite(2)->GetPosition();
        Press(*puzzle, at.x, at.y);
        puzzle->Solve();
        EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED) << "a piece is held";
        Release(*puzzle, at.x, at.y);
        Frame(*puzzle, 0.0f);
        EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLUTION_SHOWN);
        EXPECT_TRUE(RunToDone(*puzzle));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(puzzle->IsPiecePlaced(i));
            EXPECT_EQ(puzzle->GetPieceSprite(i)->GetPosition(), puzzle->GetPieceDestination(i));
            EXPECT_EQ(std::fmod(puzzle->GetPieceSprite(i)->GetRotation(), 360.0f), 0.0f);
        }
    }
}

TEST_F(JigsawPuzzle, WithoutASlideSpeedOrDistanceTheAutoSolvePlacesAtOnce)
{
    auto still = Make(Desc(false), 0.0f);
    still->Solve();
    EXPECT_TRUE(RunToDone(*still)) << "speed 0";
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);

    listener.calls.clear();
    // The last piece lies turned on its place, all others are placed.
    PuzzleDesc near = Desc(true);
    for (std::size_t i = 1; i < 4; ++i)
        near.jigsaw_items[i].initial_pos = near.jigsaw_items[i].dest_pos;
    auto turned = Make(near);
    for (int turn = 0; turn < 4 && turned->GetPieceSprite(0)->GetRotation() != 90.0f; ++turn) {
        ShortClick(*turned, 0);
        Frame(*turned, 0.2f);
    }
    DragTo(*turned, 0, 150.0f, 125.0f);
    ASSERT_FALSE(turned->IsPiecePlaced(0));
    turned->Solve();
    Frame(*turned, 0.0f);
    EXPECT_TRUE(turned->IsPiecePlaced(0)) << "no distance: no time to divide by, placed at once";
    EXPECT_FLOAT_EQ(turned->GetPieceSprite(0)->GetRotation(), 0.0f);
    EXPECT_TRUE(RunToDone(*turned, 50));
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);
}

} // namespace

namespace {

// The pieces lie outside the layout's rectangle (here none at all): the
// puzzle must still take the mouse over them and over its drag area.
TEST_F(JigsawPuzzle, PiecesAndTheDragAreaTakeTheMouseWhateverTheLayoutsSize)
{
    auto puzzle = std::dynamic_pointer_cast<CJigsawPuzzleWidget>(Start(
        "jigsaw", "<JigsawPuzzle left='100' top='100' dest_pos='100, 100' match_offset='10'/>", Desc(false)));
    ASSERT_TRUE(puzzle);
    ASSERT_EQ(puzzle->GetWidth(), 0.0f) << "the layout gives no size";
    const velmo::core::point2f piece = puzzle->GetPieceSprite(2)->GetPosition();
    ASSERT_GT(piece.y, 200.0f + 50.0f) << "piece 2 starts below the drag area";
    struct Case {
        const char* where;
        velmo::core::point2f at;
        bool inside;
    };
    const Case cases[] = {
        {"on a piece below the picture", piece, true},
        {"on the picture", {150.0f, 150.0f}, true},
        {"in the margin around the picture", {70.0f, 120.0f}, true},
        {"far from everything", {900.0f, 700.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(puzzle->Contains(c.at), c.inside) << c.where;
    Press(*puzzle, piece.x, piece.y);
    EXPECT_EQ(puzzle->GetHeldItem(), 2) << "a press on the piece picks it up";
    Release(*puzzle, piece.x, piece.y);
}

} // namespace
