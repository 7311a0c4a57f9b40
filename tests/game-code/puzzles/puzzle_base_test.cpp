// The puzzle base: its states and the listener's three calls, the deferred
// solve, the solved effect and the colour picture, the offset on restarts,
// the factory, and reading and refusing descriptions.
#include "puzzle_fixture.h"

#include "scenes/puzzles/cards_puzzle.h"
#include "scenes/puzzles/circles_puzzle.h"
#include "scenes/puzzles/jigsaw_puzzle.h"
#include "scenes/puzzles/move_puzzle.h"
#include "scenes/puzzles/search_puzzle.h"

#include "objects/sprite.h"

using puzzle_test::all_calls;

namespace {

// A kind driven by the test: it says busy or finishing when told and notes
// the operations the base calls.
class ScriptedPuzzle final : public APuzzleWidget {
public:
    // This test kind forwards the node and the listener to the base. It overrides each hook so a
    // test can set what the hook reports or see that it was called.
    ScriptedPuzzle(const velmo::CXmlNode& node, IPuzzleListener* listener) : APuzzleWidget(node, listener) {}

    using APuzzleWidget::Finish;
    using APuzzleWidget::GetColorPicture;
    using APuzzleWidget::OnSolved;

    // While busy is true, the base defers a requested solve.
    bool busy = false;
    // While finishing is true, the base stays in PUZZLE_FINISHING.
    bool finishing = false;
    // The hook calls in order: "build", "appear", "solve" and "update".
    std::vector<std::string> notes;

protected:
    void DoBuild(const PuzzleDesc&) override { notes.push_back("build"); }
    bool IsBusy() const override { return busy; }
    void DoColorPictureAppear() override { notes.push_back("appear"); }
    bool IsFinishing() const override { return finishing; }
    void DoSolve() override { notes.push_back("solve"); }
    // Each update is noted and always returns true.
    bool DoUpdate(float) override
    {
        notes.push_back("update");
        return true;
    }
    void DoRender() override {}
};

class PuzzleBase : public puzzle_test::PuzzleTest {
protected:
    std::shared_ptr<ScriptedPuzzle> Make(const std::string& attributes, const std::string& children,
                                         const PuzzleDesc& desc = PuzzleDesc())
    {
        // The document is kept in the fixture, so it outlasts this call, and each Make replaces
        // the previous one. Left 100 and top 50 are the base position that offsets act on.
        document_ = std::make_unique<velmo::CXmlFile>(
            "<MovePuzzle left='100' top='50' " + attributes + ">" + children + "</MovePuzzle>", true);
        auto puzzle = std::make_shared<ScriptedPuzzle>(document_->SelectNode("/MovePuzzle"), &listener);
        // The widget is opened at once before Init builds it from the description.
        puzzle->OpenImmediately();
        puzzle->Init(desc);
        return puzzle;
    }

    std::unique_ptr<velmo::CXmlFile> document_;
};

// The shared solved setup: puzzle_solved plays "fanfare", the colour picture waits 0.5 s and fades
// in over 0.25 s, and "stars" sits at offset (10, 20) from the widget.
const char* const effect_and_sounds =
    "<Sounds item_select='pick' item_move='slide' item_solved='fit' puzzle_solved='fanfare'/>"
    "<SolvedEffect><ColorPicture appear_delay='0.5' appear_duration='0.25'/>"
    "<Emitter over_picture='stars' over_picture_offset='10, 20'/></SolvedEffect>";

TEST_F(PuzzleBase, ThePlayerSolvesItAndTheListenerHearsEachStepOnceInOrder)
{
    sprites.Add("colour", 64, 32);
    PuzzleDesc desc;
    desc.solved_sprite = "colour";
    auto puzzle = Make("", effect_and_sounds, desc);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_PLAYING);
    EXPECT_EQ(puzzle->notes, std::vector<std::string>{"build"});

    // OnSolved moves play to PUZZLE_SOLVED and tells the listener "solved" once.
    puzzle->OnSolved();
    EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVED);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"solved"});
    puzzle->Finish();
    EXPECT_EQ(puzzle->GetState(), PUZZLE_FINISHING);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"solved", "finishing"}));
    // The puzzle_solved sound is played, not queued like the item sounds.
    EXPECT_EQ(media.Count("play fanfare"), 1);
    // The stars appear at the widget's position plus the emitter offset: 100 + 10 and 50 + 20.
    ASSERT_EQ(particles.created, std::vector<std::string>{"stars 110,70"}) << "the widget's effect at its offset";

    Frame(*puzzle, 0.25f);
    // After 0.25 s the 0.5 s delay is not over, so there is no picture yet.
    EXPECT_FALSE(puzzle->GetColorPicture()) << "the picture waits for its delay";
    // The total now reaches 0.5 s. The picture is made fully transparent and DoColorPictureAppear
    // is called.
    Frame(*puzzle, 0.25f);
    ASSERT_TRUE(puzzle->GetColorPicture());
    EXPECT_FLOAT_EQ(puzzle->GetColorPicture()->GetTransparency(), 1.0f) << "it starts invisible";
    EXPECT_EQ(puzzle->notes.back(), "appear");
    EXPECT_FLOAT_EQ(puzzle->GetColorPicture()->GetPosition().x, 100.0f);
    // The stars are still alive, so done has not been reported.
    EXPECT_EQ(listener.calls.size(), 2u) << "the emitter still lives";

    // After one more second the 0.25 s fade is over, but the kind's finishing flag alone holds the
    // state.
    puzzle->finishing = true;
    for (int i = 0; i < 10; ++i)
        Frame(*puzzle, 0.1f);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_FINISHING) << "the kind's closing animation still runs";
    EXPECT_FLOAT_EQ(puzzle->GetColorPicture()->GetTransparency(), 0.0f);
    puzzle->finishing = false;
    // Once the kind stops finishing, a single update reaches PUZZLE_DONE and the listener's third
    // call.
    Frame(*puzzle);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_DONE);
    EXPECT_EQ(listener.calls, all_calls);
    // Finishing an already done puzzle reports nothing new.
    puzzle->Finish();
    Frame(*puzzle);
    EXPECT_EQ(listener.calls, all_calls) << "nothing is told twice";
}

TEST_F(PuzzleBase, DoneWaitsForEveryEmitterEvenOnesAddedWhileFinishing)
{
    auto puzzle = Make("", "");
    // Finish straight from play still reports "solved" before "finishing".
    puzzle->Finish();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"solved", "finishing"})) << "finishing reports the solve";
    // Emitters made from here on are set to live one second. The second alias names no known
    // effect.
    particles.life = 1.0f;
    puzzle->AddEmitter("score", 0.0f, 0.0f, 2.0f);
    puzzle->AddEmitter("missing", 0.0f, 0.0f, 0.0f);
    // Without a ColorPicture element, the delay and duration are 0, so the picture comes at once
    // and fully opaque.
    Frame(*puzzle, 0.0f);
    ASSERT_TRUE(puzzle->GetColorPicture()) << "delay 0: the picture comes in the first update";
    EXPECT_FLOAT_EQ(puzzle->GetColorPicture()->GetTransparency(), 0.0f) << "duration 0: opaque at once";
    // At 0.5 s the emitters are still alive. At 1 s, their set life, the puzzle is done.
    Frame(*puzzle, 0.5f);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_FINISHING);
    Frame(*puzzle, 0.5f);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_DONE);
    EXPECT_EQ(listener.calls, all_calls);
}

TEST_F(PuzzleBase, ASolveAskedWhileBusyRunsAfterTheFirstQuietUpdate)
{
    auto puzzle = Make("", "");
    puzzle->busy = true;
    // Solve while busy only records the request. The kind's DoSolve waits.
    puzzle->Solve();
    EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED);
    EXPECT_FALSE(puzzle->IsAutoSolved());
    Frame(*puzzle);
    EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLVE_REQUESTED);
    puzzle->busy = false;
    puzzle->notes.clear();
    // The first quiet update runs DoUpdate and then DoSolve, in that order.
    Frame(*puzzle);
    EXPECT_EQ(puzzle->notes, (std::vector<std::string>{"update", "solve"}));
    EXPECT_EQ(puzzle->GetState(), PUZZLE_SOLUTION_SHOWN);
    EXPECT_TRUE(puzzle->IsAutoSolved());

    // Solve from PUZZLE_SOLUTION_SHOWN calls no hook.
    puzzle->Solve();
    EXPECT_EQ(puzzle->notes.size(), 2u) << "a solve outside play does nothing";
    // Finish after an auto-solve still reports both calls and keeps the auto-solved flag.
    puzzle->Finish();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"solved", "finishing"}));
    EXPECT_TRUE(puzzle->IsAutoSolved());
    // Init starts a new round, clearing the flag and returning to play.
    puzzle->Init(PuzzleDesc());
    EXPECT_FALSE(puzzle->IsAutoSolved());
    EXPECT_EQ(puzzle->GetState(), PUZZLE_PLAYING);
}

TEST_F(PuzzleBase, TheDescriptionsOffsetMovesTheWidgetWithoutDrift)
{
    PuzzleDesc desc;
    desc.offset = {10.0f, -5.0f};
    auto puzzle = Make("", "", desc);
    // The offset adds to the layout's position: 100 + 10 and 50 − 5.
    EXPECT_FLOAT_EQ(puzzle->GetLeft(), 110.0f);
    EXPECT_FLOAT_EQ(puzzle->GetTop(), 45.0f);
    desc.offset = {-20.0f, 4.0f};
    // Two Inits with a new offset land at 100 − 20 and 50 + 4. Each one applies its offset to the
    // layout's base, so nothing accumulates.
    puzzle->Init(desc);
    puzzle->Init(desc);
    EXPECT_FLOAT_EQ(puzzle->GetLeft(), 80.0f);
    EXPECT_FLOAT_EQ(puzzle->GetTop(), 54.0f);
}

TEST_F(PuzzleBase, TheDescriptionsSolvedEffectReplacesTheWidgetsWhole)
{
    PuzzleDesc desc;
    desc.over_picture = "confetti";
    auto puzzle = Make("", effect_and_sounds, desc);
    puzzle->Finish();
    // The description's over_picture replaces the layout's emitter along with its offset. The
    // default (0, 0) leaves the effect at the widget's corner.
    EXPECT_EQ(particles.created, std::vector<std::string>{"confetti 100,50"}) << "its own offset (0, 0), not the widget's";
}

TEST_F(PuzzleBase, ItemSoundsAreQueuedAndEmptyAliasesPlayNothing)
{
    // With no Sounds element every alias is empty, so Finish leaves the media journal empty.
    auto puzzle = Make("", "");
    puzzle->Finish();
    EXPECT_TRUE(media.journal.empty());
}

TEST_F(PuzzleBase, TheFactoryMakesAKindByNameAndNothingForAnUnknownOne)
{
    const std::string all = "<MovePuzzle/><CardsPuzzle/><JigsawPuzzle/><CirclesPuzzle/><SearchPuzzle/>";
    // Both an empty type and "move" make the move kind.
    EXPECT_TRUE(std::dynamic_pointer_cast<CMovePuzzleWidget>(Start("", all, PuzzleDesc())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CMovePuzzleWidget>(Start("move", all, PuzzleDesc())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CCardsPuzzleWidget>(Start("cards", all, PuzzleDesc())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CCirclesPuzzleWidget>(Start("circles", all, PuzzleDesc())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CJigsawPuzzleWidget>(Start("jigsaw", all, PuzzleDesc())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CSearchPuzzleWidget>(Start("search", all, PuzzleDesc())));
    EXPECT_TRUE(Start("cards", "<MovePuzzle/>", PuzzleDesc())) << "without its element a kind takes the defaults";
    // An unknown name gives null. So does "Cards", which shows the names are matched by case.
    EXPECT_FALSE(Start("tiles", "<MovePuzzle/>", PuzzleDesc()));
    EXPECT_FALSE(Start("Cards", "<CardsPuzzle/>", PuzzleDesc()));
}

// ---- reading descriptions

class Descriptions : public puzzle_test::PuzzleTest {
protected:
    // The fragment is wrapped in Construction/PlanAccess, the path named by refusal lines.
    // default_parts is the catalogue's "columns rows" string, used when the element has no parts
    // attribute.
    bool Read(const std::string& xml, PuzzleDesc& out, const std::string& default_parts = "")
    {
        velmo::CXmlFile file("<Construction><PlanAccess>" + xml + "</PlanAccess></Construction>", true);
        return APuzzleWidget::LoadDescription(out, file.SelectNode("/Construction/PlanAccess/Puzzle"), default_parts);
    }
};

TEST_F(Descriptions, CommonFieldsAndTheCatalogueDefaultParts)
{
    PuzzleDesc desc;
    ASSERT_TRUE(Read("<Puzzle sprite='pic' solved_sprite='colour' offset='3, 4' active_area_offset='5, 6' score='250'>"
                     "<SolvedEffect><Emitter over_picture='stars' over_picture_offset='7, 8'/></SolvedEffect></Puzzle>",
                     desc, "4 3"));
    // With no type attribute the type stays empty.
    EXPECT_EQ(desc.type, "");
    EXPECT_EQ(desc.sprite, "pic");
    EXPECT_EQ(desc.solved_sprite, "colour");
    EXPECT_FLOAT_EQ(desc.offset.x, 3.0f);
    EXPECT_FLOAT_EQ(desc.active_area_offset.y, 6.0f);
    // Parts come from the catalogue default "4 3" because the element has none.
    EXPECT_EQ(desc.parts, velmo::core::size2i(4, 3));
    EXPECT_EQ(desc.score, 250);
    EXPECT_EQ(desc.over_picture, "stars");
    EXPECT_FLOAT_EQ(desc.over_picture_offset.y, 8.0f);

    // The same desc is read again, and the element's own parts override the default.
    ASSERT_TRUE(Read("<Puzzle type='move' parts='2, 5'/>", desc, "4 3"));
    EXPECT_EQ(desc.parts, velmo::core::size2i(2, 5));
}

TEST_F(Descriptions, EachKindReadsItsOwnParts)
{
    PuzzleDesc desc;
    ASSERT_TRUE(Read("<Puzzle type='cards' parts='2, 2'><Cards grid_sprite='grid' grid_offset='1, 2' card_offset='3, 4'"
                     " card_size_mod='-2, -2' card_step_mod='1, 1'><CardsMatchEmitter alias='pop' offset='0, -5'"
                     " scale='0.5'/><Card sprite='a'/><Card sprite='b'/></Cards></Puzzle>",
                     desc));
    ASSERT_EQ(desc.cards.cards.size(), 2u);
    EXPECT_EQ(desc.cards.cards[1].sprite, "b");
    EXPECT_EQ(desc.cards.match_emitter, "pop");
    EXPECT_FLOAT_EQ(desc.cards.match_emitter_scale, 0.5f);
    EXPECT_FLOAT_EQ(desc.cards.card_size_mod.x, -2.0f);
    EXPECT_EQ(desc.cards.grid_sprite, "grid");

    ASSERT_TRUE(Read("<Puzzle type='circles'><Circles min_angle='45'><Item sprite='r0'/><Item sprite='r1' fixed='true'/>"
                     "</Circles></Puzzle>",
                     desc));
    EXPECT_FLOAT_EQ(desc.min_angle, 45.0f);
    ASSERT_EQ(desc.circles.size(), 2u);
    EXPECT_TRUE(desc.circles[1].fixed);
    // Each read starts from defaults, so the cards from the first read are gone after reading a
    // circles puzzle.
    EXPECT_TRUE(desc.cards.cards.empty()) << "one kind's parts only";

    ASSERT_TRUE(Read("<Puzzle type='jigsaw'><Items rotation='1'><Item sprite='p' initial_pos='1, 2' dest_pos='3, 4'"
                     " emitter='e' emitter_offset='5, 6'/></Items></Puzzle>",
                     desc));
    EXPECT_TRUE(desc.rotation);
    ASSERT_EQ(desc.jigsaw_items.size(), 1u);
    EXPECT_FLOAT_EQ(desc.jigsaw_items[0].dest_pos.y, 4.0f);
    EXPECT_EQ(desc.jigsaw_items[0].emitter, "e");

    ASSERT_TRUE(Read("<Puzzle type='search' stages='2'><Items><Item sprite='x' offset='1, 1'/><Item sprite='y'/>"
                     "<Disappears><Disappear emitter='poof' offset='0, 3'/></Disappears></Items></Puzzle>",
                     desc));
    EXPECT_EQ(desc.stages, 2);
    ASSERT_EQ(desc.search_items.size(), 2u);
    ASSERT_EQ(desc.disappears.size(), 1u);
    EXPECT_FLOAT_EQ(desc.disappears[0].offset.y, 3.0f);
}

// A refusal case: a description, and text its single log line must contain.
struct Refusal {
    const char* xml;
    const char* fault;
};

TEST_F(Descriptions, ADescriptionTheGameCannotPlayIsRefusedWithOneLine)
{
    // Several rules are checked here: an odd 3×3 cards grid, cards with no face, and a move board
    // of one cell, whether typed or by default. A search with fewer items than stages or no
    // Disappear is refused, as are an unknown type and any side above 16. The 2×17 cards grid has
    // an even count but a side of 17.
    const std::vector<Refusal> cases = {
        {"<Puzzle type='cards' parts='3, 3'><Cards><Card sprite='a'/></Cards></Puzzle>", "even number of cells"},
        {"<Puzzle type='cards' parts='2, 2'><Cards/></Puzzle>", "at least one face"},
        {"<Puzzle type='circles'><Circles min_angle='0'/></Puzzle>", "min_angle"},
        {"<Puzzle type='circles'><Circles min_angle='-30'/></Puzzle>", "min_angle"},
        {"<Puzzle type='circles'><Circles min_angle='200'/></Puzzle>", "min_angle"},
        {"<Puzzle type='circles'><Circles min_angle='50'/></Puzzle>", "min_angle"},
        {"<Puzzle type='move' parts='1, 1'/>", "two cells"},
        {"<Puzzle parts='1, 1'/>", "two cells"},
        {"<Puzzle type='search' stages='2'><Items><Item sprite='x'/><Disappears><Disappear emitter='p'/></Disappears>"
         "</Items></Puzzle>",
         "as many items as stages"},
        {"<Puzzle type='search' stages='1'><Items><Item sprite='x'/></Items></Puzzle>", "Disappear"},
        {"<Puzzle type='spin' parts='2, 2'/>", "type is unknown"},
        {"<Puzzle type='move' parts='2147483647, 3'/>", "more than 16 a side"},
        {"<Puzzle type='cards' parts='2, 17'><Cards><Card sprite='a'/></Cards></Puzzle>", "more than 16 a side"},
    };
    // The log is cleared per case. The sprite is preset to "stale" to show that a refusal resets
    // desc.
    for (const Refusal& c : cases) {
        log.Clear();
        PuzzleDesc desc;
        desc.sprite = "stale";
        EXPECT_FALSE(Read(c.xml, desc, "4 4")) << c.xml;
        EXPECT_EQ(desc.sprite, "") << "a refused description leaves the defaults";
        // Exactly one counted log line per case.
        ASSERT_EQ(log.GetCount(velmo::ILog::kind_count + 1), 1u) << c.xml;
        EXPECT_TRUE(log.Contains(c.fault)) << c.xml;
        EXPECT_TRUE(log.Contains("PlanAccess/Puzzle")) << "the line names the element";
    }
    PuzzleDesc desc;
    // The accepted edges: min_angle 22.5, a 0×0 cards grid, zero search stages, and the largest
    // 16×16 move board.
    EXPECT_TRUE(Read("<Puzzle type='circles'><Circles min_angle='22.5'/></Puzzle>", desc));
    EXPECT_TRUE(Read("<Puzzle type='cards' parts='0, 0'/>", desc)) << "an empty grid deals nothing and solves at once";
    EXPECT_TRUE(Read("<Puzzle type='search' stages='0'/>", desc));
    EXPECT_TRUE(Read("<Puzzle type='move' parts='16, 16'/>", desc)) << "the largest grid";
}

} // namespace
