// The cards puzzle on seeded deals: the deal's pairs and neighbours, the
// limit of open pairs, taking a card back, matches and mismatches, the solve
// at the last pair, the auto-solve, and a grid the game cannot deal.
#include "puzzle_fixture.h"

#include "scenes/puzzles/cards_puzzle.h"

#include <map>

namespace {

using Card = CCardsPuzzleWidget;

// `show_time` empty leaves the mismatch show time at its default.
std::string Layout(int max_pairs, const std::string& show_time = "")
{
    // The mismatch_show_time attribute is left out of the markup entirely rather than written
    // empty. The sound aliases flip, match and done are what the tests count as "queue flip",
    // "queue match" and "play done".
    return "<CardsPuzzle left='20' top='10' max_simultaneous_pairs='" + std::to_string(max_pairs) +
           "'><Sprites><UnderCard sprite='slot'/><BackCard sprite='back'/><HoverCard sprite='hover'/></Sprites>"
           "<Sounds item_select='flip' item_solved='match' puzzle_solved='done'/>"
           "<CardsMatchEffect card_disappear_time='0.2'" +
           (show_time.empty() ? std::string() : " mismatch_show_time='" + show_time + "'") + "/></CardsPuzzle>";
}

class CardsPuzzle : public puzzle_test::PuzzleTest {
protected:
    void SetUp() override
    {
        PuzzleTest::SetUp();
        // The 400 x 300 picture at left 20, top 10 spans x 20 to 420 and y 10 to 310. The presses
        // tested outside the cells fall just past these edges.
        sprites.Add("picture", 400, 300);
        for (const char* alias : {"slot", "back", "hover", "f0", "f1", "f2", "f3", "f4", "f5"})
            sprites.Add(alias, 90, 90);
    }

    // Face k of the description names sprite alias "f" + k. The grid has columns x rows cards, so
    // two cards share each face pair.
    PuzzleDesc Desc(int columns, int rows, int faces)
    {
        PuzzleDesc desc;
        desc.type = "cards";
        desc.sprite = "picture";
        desc.parts = {columns, rows};
        for (int f = 0; f < faces; ++f)
            desc.cards.cards.push_back({"f" + std::to_string(f)});
        desc.cards.match_emitter = "pop";
        return desc;
    }

    // The cast yields null if Start built a widget of another type.
    std::shared_ptr<CCardsPuzzleWidget> Make(const PuzzleDesc& desc, int max_pairs = 2,
                                             const std::string& show_time = "")
    {
        return std::dynamic_pointer_cast<CCardsPuzzleWidget>(Start("cards", Layout(max_pairs, show_time), desc));
    }

    // Presses land on the centre the widget itself reports for the card, so the tests need no cell
    // arithmetic.
    void Click(CCardsPuzzleWidget& puzzle, std::size_t card) { PuzzleTest::Click(puzzle, puzzle.GetCardCentre(card)); }

    // Two cards with the same face, or with different faces.
    std::pair<std::size_t, std::size_t> FindPair(const CCardsPuzzleWidget& puzzle, bool same)
    {
        // Pairs are scanned in index order with a < b, and only pairs with both cards face down
        // qualify. The first hit wins. On no hit, a non-fatal failure is recorded and {0, 0} lets
        // the test go on.
        for (std::size_t a = 0; a < puzzle.GetCardCount(); ++a)
            for (std::size_t b = a + 1; b < puzzle.GetCardCount(); ++b)
                if (puzzle.GetCardState(a) == Card::CARD_FACE_DOWN && puzzle.GetCardState(b) == Card::CARD_FACE_DOWN &&
                    (puzzle.GetCardFace(a) == puzzle.GetCardFace(b)) == same)
                    return {a, b};
        ADD_FAILURE() << "no such pair";
        return {0, 0};
    }
};

TEST_F(CardsPuzzle, EveryDealGivesPairKTheFaceKModuloTheFaceCount)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        velmo::core::seed_random(seed);
        // A 4 x 3 grid deals 12 cards in 6 pairs over 4 faces. Pair k gets face k % 4, so pairs 0
        // to 5 get faces 0, 1, 2, 3, 0, 1.
        auto puzzle = Make(Desc(4, 3, 4));
        std::map<std::size_t, int> counts;
        for (std::size_t i = 0; i < puzzle->GetCardCount(); ++i)
            ++counts[puzzle->GetCardFace(i)];
        // Six pairs over four faces: faces 0 and 1 on two pairs each.
        EXPECT_EQ(counts, (std::map<std::size_t, int>{{0, 4}, {1, 4}, {2, 2}, {3, 2}})) << "seed " << seed;
    }
}

TEST_F(CardsPuzzle, EveryOtherPairAvoidsNeighboursWithFewRedraws)
{
    int avoided_sets_with_neighbours = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        velmo::core::seed_random(seed);
        // 16 cards make 8 pairs, and with 8 faces each face marks exactly one pair.
        auto puzzle = Make(Desc(4, 4, 6 + 2)); // a face per pair identifies the pair
        std::map<std::size_t, std::vector<std::size_t>> pairs;
        for (std::size_t i = 0; i < puzzle->GetCardCount(); ++i)
            pairs[puzzle->GetCardFace(i)].push_back(i);
        int neighbours[2] = {0, 0};
        // The first six pairs draw from pools of at least five cards.
        for (const auto& [face, cards] : pairs) {
            ASSERT_EQ(cards.size(), 2u);
            if (face >= 6)
                continue;
            // Indices are pushed in ascending order, so d is never negative. On a 4-wide grid, d
            // == 1 is a card beside it and d == 4 the card below. A pair across a row end, such as
            // 3 and 4, also counts.
            const std::size_t d = cards[1] - cards[0];
            // Face parity splits the first six pairs into two halves.
            neighbours[face % 2] += (d == 1 || d == 4) ? 1 : 0;
        }
        // A deal counts only when both halves hold a neighbouring pair, and at most 2 of 300 deals
        // may do so.
        avoided_sets_with_neighbours += (neighbours[0] > 0 && neighbours[1] > 0) ? 1 : 0;
    }
    EXPECT_LE(avoided_sets_with_neighbours, 2) << "one half of the pairs re-draws neighbours away";

    velmo::core::seed_random(7);
    // A 2 x 1 grid has only two cards, which are neighbours, so the one pair must take both
    // whatever the redraws do.
    auto two = Make(Desc(2, 1, 1));
    EXPECT_EQ(two->GetCardFace(0), two->GetCardFace(1)) << "two neighbours only: the fifth re-draw stands";
}

TEST_F(CardsPuzzle, AMismatchTurnsBackAndAMatchVanishes)
{
    auto puzzle = Make(Desc(4, 3, 6));
    const auto wrong = FindPair(*puzzle, false);
    Click(*puzzle, wrong.first);
    Click(*puzzle, wrong.second);
    EXPECT_EQ(puzzle->GetCardState(wrong.first), Card::CARD_TURNING_UP);
    EXPECT_EQ(media.Count("queue flip"), 2);
    // Two default frames finish a turn.
    Frame(*puzzle);
    Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(wrong.first), Card::CARD_FACE_UP) << "face up, different: shown a while";
    // At 60 frames a second, 61 frames pass the default show time of one second.
    for (int i = 0; i < 61; ++i)
        Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(wrong.first), Card::CARD_TURNING_DOWN) << "after a second: back down";
    // The third flip sound is the pair turning down together.
    EXPECT_EQ(media.Count("queue flip"), 3);
    Frame(*puzzle);
    Frame(*puzzle);
    Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(wrong.second), Card::CARD_FACE_DOWN);
    EXPECT_TRUE(puzzle->GetSelection().empty());

    const auto right = FindPair(*puzzle, true);
    Click(*puzzle, right.first);
    Click(*puzzle, right.second);
    Frame(*puzzle);
    Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(right.first), Card::CARD_VANISHING);
    EXPECT_EQ(media.Count("queue match"), 1);
    // The description's "pop" emitter is created once per card of the match.
    EXPECT_EQ(particles.created.size(), 2u) << "a match emitter on each card";
    // 13 frames outlast the 0.2 s disappear time, which is 12 frames.
    for (int i = 0; i < 13; ++i)
        Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(right.second), Card::CARD_GONE);
    // Pairs remain, so nothing is reported to the listener.
    EXPECT_TRUE(listener.calls.empty());
}

// A mismatched pair lies face up for the show time counted from the later
// card's turn, so the player can read both faces; then both turn back.
TEST_F(CardsPuzzle, AMismatchedPairStaysFaceUpForTheShowTime)
{
    struct Case {
        const char* show_time;
        int frames_face_up; // 60 frames a second
    };
    // An empty value and "1" both give 60 frames, "0.5" gives 30, and zero or negative times give
    // none.
    for (const Case& c : {Case{"", 60}, Case{"1", 60}, Case{"0.5", 30}, Case{"0", 0}, Case{"-2", 0}}) {
        SCOPED_TRACE(std::string("show time '") + c.show_time + "'");
        velmo::core::seed_random(3);
        auto puzzle = Make(Desc(4, 3, 6), 2, c.show_time);
        const auto wrong = FindPair(*puzzle, false);
        Click(*puzzle, wrong.first);
        Frame(*puzzle); // the first card is half turned when the second is pressed
        Click(*puzzle, wrong.second);
        int face_up = 0;
        // The loop is capped at 200 frames in case the pair never turns down.
        for (int i = 0; i < 200 && puzzle->GetCardState(wrong.second) != Card::CARD_TURNING_DOWN; ++i) {
            Frame(*puzzle);
            if (puzzle->GetCardState(wrong.second) == Card::CARD_FACE_UP) {
                ++face_up;
                EXPECT_EQ(puzzle->GetCardState(wrong.first), Card::CARD_FACE_UP) << "both shown together";
            }
        }
        EXPECT_EQ(puzzle->GetCardState(wrong.first), Card::CARD_TURNING_DOWN);
        EXPECT_GE(face_up, c.frames_face_up);
        // Up to two extra frames are allowed for where the count starts and stops.
        EXPECT_LE(face_up, c.frames_face_up + 2);
    }
}

TEST_F(CardsPuzzle, OpenPairsAreLimitedAndBelowOneCountsAsOne)
{
    for (int max_pairs : {0, 1, 2}) {
        auto puzzle = Make(Desc(4, 3, 6), max_pairs);
        for (std::size_t card = 0; card < 6; ++card)
            Click(*puzzle, card);
        // Each open pair holds two cards. Max 0 gives 2 × 1 = 2, and max 2 gives 4.
        const std::size_t limit = 2u * static_cast<std::size_t>(max_pairs < 1 ? 1 : max_pairs);
        EXPECT_EQ(puzzle->GetSelection().size(), limit) << "max " << max_pairs;
        // Cards are pressed in index order, so the card at index limit is the first one refused.
        EXPECT_EQ(puzzle->GetCardState(limit), Card::CARD_FACE_DOWN);
        input.MoveTo(static_cast<int>(puzzle->GetCardCentre(5).x), static_cast<int>(puzzle->GetCardCentre(5).y));
        // A frame of zero time updates the hover without advancing any turn.
        Frame(*puzzle, 0.0f);
        EXPECT_FALSE(puzzle->IsHoverShown()) << "no hover while the selection is full";
    }
}

TEST_F(CardsPuzzle, PressingTheSingleOpenCardAgainTakesItBack)
{
    auto puzzle = Make(Desc(4, 3, 6));
    Click(*puzzle, 3);
    Click(*puzzle, 3);
    // The second press comes while the card is still turning up.
    EXPECT_EQ(puzzle->GetSelection().size(), 1u) << "ignored while it turns";
    Frame(*puzzle);
    Frame(*puzzle);
    ASSERT_EQ(puzzle->GetCardState(3), Card::CARD_FACE_UP);
    input.MoveTo(static_cast<int>(puzzle->GetCardCentre(3).x), static_cast<int>(puzzle->GetCardCentre(3).y));
    Frame(*puzzle, 0.0f);
    EXPECT_TRUE(puzzle->IsHoverShown());
    // A press on the only face-up selected card turns it back down and drops the hover.
    Click(*puzzle, 3);
    EXPECT_FALSE(puzzle->IsHoverShown());
    EXPECT_EQ(puzzle->GetCardState(3), Card::CARD_TURNING_DOWN);
    for (int i = 0; i < 3; ++i)
        Frame(*puzzle);
    EXPECT_EQ(puzzle->GetCardState(3), Card::CARD_FACE_DOWN);
    EXPECT_TRUE(puzzle->GetSelection().empty());

    // Presses outside the cells do nothing.
    for (const velmo::core::point2f at : {velmo::core::point2f(15.0f, 50.0f), velmo::core::point2f(50.0f, 5.0f),
                                          velmo::core::point2f(421.0f, 50.0f), velmo::core::point2f(50.0f, 311.0f)})
        PuzzleTest::Click(*puzzle, at);
    EXPECT_TRUE(puzzle->GetSelection().empty());
}

TEST_F(CardsPuzzle, TheLastMatchingPairSolvesAtItsPressAndFinishesAfterTheFade)
{
    // A 2 x 2 grid with two faces deals exactly two pairs.
    auto puzzle = Make(Desc(2, 2, 2));
    const auto first = FindPair(*puzzle, true);
    Click(*puzzle, first.first);
    Click(*puzzle, first.second);
    // The first pair is no longer face down, so this finds the remaining one.
    const auto last = FindPair(*puzzle, true);
    Click(*puzzle, last.first);
    EXPECT_TRUE(listener.calls.empty());
    Click(*puzzle, last.second);
    // The solve is reported before any turn or vanish animation runs.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"solved"}) << "at the press that opens the last pair";
    // RunToDone keeps stepping frames until the puzzle finishes, failing if it never does.
    EXPECT_TRUE(RunToDone(*puzzle));
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    EXPECT_EQ(media.Count("play done"), 1);
}

TEST_F(CardsPuzzle, TheAutoSolveVanishesEveryPairWhateverItsFaces)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        velmo::core::seed_random(seed);
        listener.calls.clear();
        auto puzzle = Make(Desc(4, 3, 6));
        const auto wrong = FindPair(*puzzle, false);
        Click(*puzzle, wrong.first);
        // Solve is called while one card is still turning up.
        puzzle->Solve();
        EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED) << "a card still turns";
        ASSERT_TRUE(RunToDone(*puzzle)) << "seed " << seed;
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
        EXPECT_TRUE(puzzle->IsAutoSolved());
        // Mismatched and still-closed cards alike end gone.
        for (std::size_t i = 0; i < puzzle->GetCardCount(); ++i)
            EXPECT_EQ(puzzle->GetCardState(i), Card::CARD_GONE);
    }
}

TEST_F(CardsPuzzle, TurnsFollowTheFrameAnimations)
{
    // Re-adding these aliases gives each sprite two frames of 0.1 s, which the turn animation
    // follows.
    for (const char* alias : {"back", "f0", "f1"}) {
        velmo::SpriteDesc& kind = sprites.Add(alias, 90, 90);
        kind.frames = {{{0.0f, 0.0f, 90.0f, 90.0f}, {}, 0.1f}, {{0.0f, 0.0f, 90.0f, 90.0f}, {}, 0.1f}};
    }
    auto puzzle = Make(Desc(2, 2, 2));
    Click(*puzzle, 0);
    // At 0.05 s into a 0.2 s frame sequence, the card is still turning.
    Frame(*puzzle, 0.05f);
    EXPECT_EQ(puzzle->GetCardState(0), Card::CARD_TURNING_UP);
    // The loop is capped at 10 frames so a turn that never ends fails instead of hanging.
    for (int i = 0; i < 10 && puzzle->GetCardState(0) != Card::CARD_FACE_UP; ++i)
        Frame(*puzzle, 0.05f);
    EXPECT_EQ(puzzle->GetCardState(0), Card::CARD_FACE_UP);
}

TEST_F(CardsPuzzle, AGridTheGameCannotDealIsEmptyAndEndsAtOnce)
{
    // A 3 x 3 grid has an odd 9 cards, the second grid has no faces, and the last has no cells.
    // Each must deal nothing.
    for (const PuzzleDesc& desc : {Desc(3, 3, 4), Desc(2, 2, 0), Desc(0, 0, 2)}) {
        listener.calls.clear();
        auto puzzle = Make(desc);
        EXPECT_EQ(puzzle->GetCardCount(), 0u);
        // An empty puzzle must finish within 10 frames.
        EXPECT_TRUE(RunToDone(*puzzle, 10));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    }
}

} // namespace
