// The search puzzle on seeded layouts: the pair and its decoys, the place
// constraints and the fallback, right and wrong pairs, the stages, the
// auto-solve, and descriptions or layouts that must not hang it.
#include "puzzle_fixture.h"

#include "scenes/puzzles/search_puzzle.h"

#include "objects/emitter.h"
#include "objects/sprite.h"
#include "report_capture.h"

#include <cmath>
#include <set>

namespace {

// Builds a complete SearchPuzzle configuration around the given Layout elements. The picture sits
// at left 50, top 40. The sounds and emitters named here are what the tests look for in the media
// journal and the particles log. The 0.4 s item_matching_duration is the limit the wrong-pair test
// steps across with frames of 0.3 s and 0.15 s.
std::string Layout(const std::string& layouts)
{
    return "<SearchPuzzle left='50' top='40'>"
           "<Sounds item_select='pick' item_solved='found' layout_disappearing='whoosh' item_mismatch='wrong'/>"
           "<Emitters item_select='ring' item_select_offset='0, 0' item_appear='puff'/>"
           "<Settings item_appear_delay='0.5' item_appear_duration='0.2' item_matching_duration='0.4'"
           " item_disappear_duration='0.3'/>"
           "<Layouts>" + layouts + "</Layouts></SearchPuzzle>";
}

// Twelve places on a 4 x 3 grid, 100 apart, inside a 400 x 300 picture.
std::string GridLayout(float min_distance)
{
    // A min_pair_x_diff of 100 keeps the pair in different columns. min_distance is a parameter so
    // that one test can ask for 10000, which no two places meet.
    std::string text = "<Layout pos_deviation='5, 5' min_pair_x_diff='100' min_pair_y_diff='0' min_pair_distance='" +
                       std::to_string(min_distance) + "'>";
    // Row r, column c gives pos (30 + 100c, 30 + 100r); for example, r 2, c 3 gives (330, 230).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            text += "<Place pos='" + std::to_string(30 + 100 * c) + ", " + std::to_string(30 + 100 * r) + "'/>";
    return text + "</Layout>";
}

class SearchPuzzle : public puzzle_test::PuzzleTest {
protected:
    void SetUp() override
    {
        PuzzleTest::SetUp();
        // The 400 x 300 picture matches the bounds checked in the first test. The eight 40 x 40
        // sprites are the item0 to item7 that Desc names.
        sprites.Add("picture", 400, 300);
        for (int i = 0; i < 8; ++i)
            sprites.Add("item" + std::to_string(i), 40, 40);
    }

    // stages is how many pairs must be found. items limits the search list, and fewer items than
    // stages is one of the hang cases. With disappear false no disappear effect is given, which is
    // another hang case.
    PuzzleDesc Desc(std::int64_t stages, int items = 8, bool disappear = true)
    {
        PuzzleDesc desc;
        desc.type = "search";
        desc.sprite = "picture";
        desc.stages = stages;
        for (int i = 0; i < items; ++i)
            desc.search_items.push_back({"item" + std::to_string(i), {0.0f, 0.0f}});
        if (disappear)
            desc.disappears = {{"poof", {0.0f, 0.0f}}, {"sparkle", {0.0f, -4.0f}}};
        return desc;
    }

    // The zero-length frame advances the loop clock by 0 ms (0 * 1000 + 0.5 truncates to 0) but
    // runs one update, so the first layout is in place before a test reads the items.
    std::shared_ptr<CSearchPuzzleWidget> Make(const PuzzleDesc& desc, const std::string& layouts = GridLayout(150.0f))
    {
        auto puzzle = std::dynamic_pointer_cast<CSearchPuzzleWidget>(Start("search", Layout(layouts), desc));
        Frame(*puzzle, 0.0f);
        return puzzle;
    }

    // The midpoint of the bound rect lands inside the sprite wherever its origin is.
    velmo::core::point2f Centre(const CSearchPuzzleWidget& puzzle, std::size_t item)
    {
        const velmo::core::rect2f& r = puzzle.GetCurrentItems()[item].sprite->UpdateBoundRect();
        return {(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
    }

    // Frames until clicks are taken again or the puzzle is done.
    void WaitForClicks(CSearchPuzzleWidget& puzzle)
    {
        // The wait is capped at 500 frames of 0.05 s, which is 25 s of game time. A stage that
        // never returns to waiting makes the caller's assertion fail instead of looping forever.
        for (int i = 0; i < 500 && puzzle.GetSearchState() != CSearchPuzzleWidget::SEARCH_WAITING &&
                        puzzle.GetState() != PUZZLE_DONE;
             ++i)
            Frame(puzzle, 0.05f);
    }
};

TEST_F(SearchPuzzle, EveryLayoutHasOnePairAndDecoysThatFitTheRules)
{
    // The pair, the decoys and the place deviations are drawn from the seeded random source, so
    // many seeds are run. Items 0 and 1 are the pair.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        velmo::core::seed_random(seed);
        auto puzzle = Make(Desc(1), GridLayout(120.0f));
        const auto& items = puzzle->GetCurrentItems();
        const auto& kinds = puzzle->GetCurrentItemKinds();
        ASSERT_GE(items.size(), 2u) << "seed " << seed;
        EXPECT_EQ(kinds[0], kinds[1]);
        std::set<std::size_t> decoys(kinds.begin() + 2, kinds.end());
        EXPECT_EQ(decoys.size(), kinds.size() - 2) << "each decoy a different item";
        EXPECT_EQ(decoys.count(kinds[0]), 0u) << "only the pair is twice";
        // The pair takes 2 of the twelve places. The other seven of the eight items take one place
        // each, 9 in all.
        EXPECT_EQ(items.size(), 9u) << "the pair and the seven other items, on twelve places";
        const velmo::core::point2f a = items[0].sprite->GetPosition();
        const velmo::core::point2f b = items[1].sprite->GetPosition();
        // Places 100 apart with 5 pixels of deviation each.
        EXPECT_GE(std::fabs(a.x - b.x), 90.0f) << "seed " << seed;
        // A min_pair_distance of 120, less up to 5 px of deviation on each item, gives the floor
        // of 110.
        EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 110.0f) << "seed " << seed;
        // The picture's rect: left 50 and top 40 come from Layout, and adding the 400 x 300 size
        // gives right 450 and bottom 340.
        const velmo::core::rect2f picture(50.0f, 40.0f, 450.0f, 340.0f);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const velmo::core::rect2f& r = items[i].sprite->UpdateBoundRect();
            EXPECT_TRUE(r.left >= picture.left && r.right <= picture.right && r.top >= picture.top &&
                        r.bottom <= picture.bottom);
            // Comparing each item only with the earlier ones checks every pair of items once.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(items[j].sprite->UpdateBoundRect())) << "seed " << seed;
        }
    }
}

TEST_F(SearchPuzzle, APairThatNoTwoPlacesAllowTakesTheFallback)
{
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        velmo::core::seed_random(seed);
        // A distance of 10000 is beyond any two grid places; the farthest, (30,30) and (330,230),
        // are about 361 apart. The pair therefore has to come from the fallback, and the test asks
        // only that it is still placed.
        auto puzzle = Make(Desc(1), GridLayout(10000.0f));
        ASSERT_GE(puzzle->GetCurrentItems().size(), 2u);
        EXPECT_EQ(puzzle->GetCurrentItemKinds()[0], puzzle->GetCurrentItemKinds()[1]);
    }
}

TEST_F(SearchPuzzle, AWrongPairIsJudgedAfterTheMatchingTimeAndTheLayoutStays)
{
    auto puzzle = Make(Desc(2));
    ASSERT_EQ(puzzle->GetSearchState(), CSearchPuzzleWidget::SEARCH_WAITING);
    // The decoy's centre is read before the clicks so it can later show that the layout was not
    // drawn again.
    const velmo::core::point2f decoy = Centre(*puzzle, 2);
    Click(*puzzle, Centre(*puzzle, 0));
    // The same item is clicked twice. particles.created still holds one ring, at that item's
    // position.
    Click(*puzzle, Centre(*puzzle, 0));
    EXPECT_EQ(particles.created, std::vector<std::string>{"ring " + std::to_string(static_cast<int>(
                                                                     puzzle->GetCurrentItems()[0].sprite->GetPosition().x)) +
                                                          "," + std::to_string(static_cast<int>(
                                                                    puzzle->GetCurrentItems()[0].sprite->GetPosition().y))})
        << "the first layout has no appear effects; the ring is kept and played again";
    Click(*puzzle, Centre(*puzzle, 1));
    Click(*puzzle, decoy);
    EXPECT_EQ(puzzle->GetSearchState(), CSearchPuzzleWidget::SEARCH_MATCHING);
    // Three of the four clicks so far queued the select sound.
    EXPECT_EQ(media.Count("queue pick"), 3);
    Click(*puzzle, Centre(*puzzle, 0));
    EXPECT_EQ(media.Count("queue pick"), 3) << "clicks wait while the pair is shown";
    // 0.3 s is still short of the 0.4 s matching duration, so the mismatch has not been judged
    // yet.
    Frame(*puzzle, 0.3f);
    EXPECT_EQ(media.Count("queue wrong"), 0);
    // The extra 0.15 s brings the total to 0.45 s, past 0.4 s, so the wrong pair is judged here.
    Frame(*puzzle, 0.15f);
    EXPECT_EQ(media.Count("queue wrong"), 1);
    EXPECT_EQ(puzzle->GetSearchState(), CSearchPuzzleWidget::SEARCH_WAITING);
    // The sprite's x plus half its 40-pixel width equals the centre recorded before, so the decoy
    // has not moved.
    EXPECT_FLOAT_EQ(puzzle->GetCurrentItems()[2].sprite->GetPosition().x + 20.0f, decoy.x) << "the same layout";
    EXPECT_EQ(puzzle->GetStage(), 0);
}

TEST_F(SearchPuzzle, ThreeStagesUseThreeDifferentPairsAndThenTheSearchEnds)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        velmo::core::seed_random(seed);
        listener.calls.clear();
        // The media journal belongs to the fixture and is not cleared between seeds, unlike
        // listener.calls.
        auto puzzle = Make(Desc(3));
        std::set<std::size_t> pairs;
        for (int stage = 0; stage < 3; ++stage) {
            WaitForClicks(*puzzle);
            ASSERT_EQ(puzzle->GetSearchState(), CSearchPuzzleWidget::SEARCH_WAITING) << "seed " << seed;
            EXPECT_EQ(puzzle->GetStage(), stage);
            pairs.insert(puzzle->GetCurrentItemKinds()[0]);
            // The pair is clicked as item 1 then item 0, so the order of the two clicks does not
            // matter.
            Click(*puzzle, Centre(*puzzle, 1));
            Click(*puzzle, Centre(*puzzle, 0));
            // 0.45 s passes the 0.4 s matching time before the next stage is waited for.
            Frame(*puzzle, 0.45f);
        }
        EXPECT_EQ(pairs.size(), 3u);
        EXPECT_EQ(listener.calls, std::vector<std::string>{"solved"}) << "at the last pair";
        EXPECT_TRUE(RunToDone(*puzzle));
        EXPECT_EQ(listener.calls, puzzle_test::all_calls);
        // Each seed adds three layout disappearances to the uncleared journal, so after seed s it
        // holds 3 * s whooshes.
        EXPECT_EQ(media.Count("queue whoosh"), 3 * static_cast<int>(seed));
    }
}

TEST_F(SearchPuzzle, TheAutoSolveFindsThePairAndEndsWhateverStagesAreLeft)
{
    auto puzzle = Make(Desc(4));
    Click(*puzzle, Centre(*puzzle, 0));
    Click(*puzzle, Centre(*puzzle, 1));
    Frame(*puzzle, 0.45f);
    // Four stages were asked and one pair was found, so the puzzle is between layouts when Solve
    // is called.
    ASSERT_EQ(puzzle->GetSearchState(), CSearchPuzzleWidget::SEARCH_NEXT_STAGE);
    puzzle->Solve();
    EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED) << "waits for the next layout";
    EXPECT_TRUE(RunToDone(*puzzle));
    EXPECT_EQ(listener.calls, puzzle_test::all_calls);
    EXPECT_TRUE(puzzle->IsAutoSolved());
    // Only two pair entries are used, although four stages were asked.
    EXPECT_EQ(puzzle->GetUsedPairItems().size(), 2u);
}

// A layout of three places or fewer cannot always hold the pair and its
// fallback: it is refused when read, with a report, and the stages are laid
// out on the other layouts only.
TEST_F(SearchPuzzle, ALayoutOfThreePlacesIsRefusedWhenRead)
{
    const std::string three_places =
        "<Layout><Place pos='15, 215'/><Place pos='345, 215'/><Place pos='185, 255'/></Layout>";
    velmo::test::ReportCapture reports;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        velmo::core::seed_random(seed);
        reports.Clear();
        auto puzzle = Make(Desc(1), three_places + GridLayout(120.0f));
        // The three-place layout comes first in the text, and the report calls it layout 1.
        EXPECT_TRUE(reports.Contains("layout 1 has 3 places")) << reports.Dump();
        ASSERT_GE(puzzle->GetCurrentItems().size(), 2u);
        // The 9 items are the grid's count, which shows the twelve-place layout was the one used.
        EXPECT_EQ(puzzle->GetCurrentItems().size(), 9u) << "seed " << seed << ": the grid's layout was taken";
    }
}

TEST_F(SearchPuzzle, WhatCannotHoldAPairEndsThePuzzleInsteadOfHanging)
{
    const std::string one_place = "<Layout><Place pos='10, 10'/></Layout>";
    struct Case {
        const char* what;
        PuzzleDesc desc;
        std::string layouts;
    };
    const std::vector<Case> cases = {
        {"no layout", Desc(2), ""},
        {"a layout of one place", Desc(2), one_place},
        {"fewer items than stages", Desc(3, 2), GridLayout(150.0f)},
        {"no disappear effect", Desc(2, 8, false), GridLayout(150.0f)},
        {"no stages", Desc(0), GridLayout(150.0f)},
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        auto puzzle = Make(c.desc, c.layouts);
        // At most five rounds are played, stopping once the state reaches PUZZLE_SOLVED or any
        // later state.
        for (int stage = 0; stage < 5 && puzzle->GetState() < PUZZLE_SOLVED; ++stage) {
            WaitForClicks(*puzzle);
            // A case may lay out fewer than two items, and then there is nothing to click.
            if (puzzle->GetCurrentItems().size() >= 2) {
                Click(*puzzle, Centre(*puzzle, 0));
                Click(*puzzle, Centre(*puzzle, 1));
            }
            Frame(*puzzle, 0.45f);
        }
        EXPECT_TRUE(RunToDone(*puzzle)) << c.what;
        EXPECT_EQ(listener.calls, puzzle_test::all_calls) << c.what;
    }
}

} // namespace
