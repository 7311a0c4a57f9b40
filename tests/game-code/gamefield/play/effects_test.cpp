// The move hint (its delays, the moves it picks, its emitters), the
// explosion list and the flying chips with their trails.
#include "play_fixture.h"

#include "fake_sprites.h"

#include "controls/transparency_effect.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "systems/particles.h"

#include <map>
#include <set>

namespace velmo::test {
namespace {

// An emitter instance that lives `life` seconds from each Play.
class TimedMagicEmitter final : public IMagicEmitter {
public:
    // The life is kept as a double and compared with the age that Update adds up; a new emitter is
    // not alive until its first Play.
    explicit TimedMagicEmitter(std::string name, float life) : name_(std::move(name)), life_(life) {}
    // Finish and Stop both end the emitter at once, so IsAlive turns false without waiting out the
    // life.
    void Finish() override { alive_ = false; }
    void Stop() override { alive_ = false; }
    // Each Play starts the age again at zero, so a replayed emitter gets a whole new life; plays
    // counts the replays.
    void Play(bool) override
    {
        alive_ = true;
        age_ = 0.0;
        ++plays;
    }
    bool IsAlive() override { return alive_; }
    void SetLoop(bool) override {}
    bool IsLooped() override { return false; }
    void SetPosition(const core::point2<float>& position, int) override { at = position; }
    void SetDirection(int, float) override {}
    void SetScale(float) override {}
    void SetAlpha(float) override {}
    void SetRandomMode(bool) override {}
    // The emitter dies on the update that brings its age to or past its life: with a life of 1.0,
    // updates of 0.5 and 0.6 end it on the second, at an age of 1.1.
    void Update(double seconds) override
    {
        age_ += seconds;
        if (age_ >= life_)
            alive_ = false;
    }
    void Render() override {}
    const std::string& GetName() override { return name_; }

    int plays = 0;
    // The last position given through SetPosition, kept for tests to read.
    core::point2f at;

private:
    std::string name_;
    double life_;
    double age_ = 0.0;
    bool alive_ = false;
};

// Emitters for every name but "missing", living one second.
class TimedParticles final : public IParticles {
public:
    // Registers this object as the engine's particles, so every emitter the code under test
    // creates comes from here; the destructor clears the registration, so the object is declared
    // inside each test and lives only as long as that test.
    TimedParticles() { engine_particles = core::static_interface<IParticles>(this); }
    ~TimedParticles() override { engine_particles = {}; }
    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        // A null name becomes an empty string and goes on to the string overload, so both
        // overloads share the same rules.
        return CreateEmitter(std::string(name != nullptr ? name : ""), x, y, play);
    }
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) override
    {
        // The one name that yields no emitter, so tests can see how callers cope when an emitter
        // cannot be made.
        if (name == "missing")
            return nullptr;
        // The CMagicEmitter takes ownership of impl through the unique_ptr; each emitter made here
        // lives one second from every Play.
        auto* impl = new TimedMagicEmitter(name, 1.0f);
        auto emitter = std::make_shared<CMagicEmitter>(std::unique_ptr<IMagicEmitter>(impl), name, x, y, play);
        // Maps each emitter's address to its name, so a test can tell which name an emitter came
        // from; entries stay until a test clears the map.
        made[emitter.get()] = name;
        return emitter;
    }
    std::map<const AEmitter*, std::string> made;
};

class FieldEffectsTest : public PlayFixture {
protected:
    // Move i joins cells 2i and 2i+1 at the i-th distance, so the first cell alone names the move:
    // {1, 3, 4} gives (1, 0, 1), (3, 2, 3) and (4, 4, 5).
    static std::shared_ptr<AvailMoveSet> Moves(const std::vector<std::uint64_t>& distances)
    {
        auto set = std::make_shared<AvailMoveSet>();
        std::uint64_t cell = 0;
        for (std::uint64_t d : distances) {
            set->insert({d, cell, cell + 1});
            cell += 2;
        }
        return set;
    }

    // A 5 x 5 board with a single plate in its top-left cell.
    LevelDesc PlainLevel() const
    {
        return LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {"1....", ".....", ".....", ".....", "....."});
    }

    // Seconds from now until the next move hint event.
    float TimeToHint(float limit)
    {
        // Counts the owner's events equal to 2 before stepping, so only an event raised from now
        // on ends the wait.
        const std::size_t before = std::count(owner.events.begin(), owner.events.end(), 2);
        // Steps one frame at a time up to limit and returns the time including the frame that
        // raised the count, or -1 when none did: a hint on the third frame returns three frames'
        // time.
        for (float t = 0.0f; t < limit; t += frame) {
            Step();
            if (std::size_t(std::count(owner.events.begin(), owner.events.end(), 2)) > before)
                return t + frame;
        }
        return -1.0f;
    }
};

// The expected sets are exact, so across the 200 seeds each allowed move must be drawn at least
// once and no other move ever.
TEST_F(FieldEffectsTest, HintPicksOnlyMovesWithinItsArea)
{
    struct Case {
        std::vector<std::uint64_t> distances;
        std::set<std::uint64_t> allowed; // first cells that may be chosen
    };
    const Case cases[] = {
        {{1, 1, 2, 4, 4, 5, 6, 6, 7, 8}, {0, 2, 4}},
        {{4, 5, 9}, {0, 2, 4}},
        // A move at exactly the area's distance is within it.
        {{1, 3, 4}, {0, 2}},
    };
    for (const Case& c : cases) {
        std::set<std::uint64_t> seen;
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            // Seeding before each fresh hint makes every pick repeatable for its seed.
            core::seed_random(seed);
            CAvailMoveHint hint;
            hint.SetMoves(Moves(c.distances));
            hint.Update(5.0f);
            seen.insert(std::uint64_t(hint.GetCellA()));
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

// Each update that shows a hint takes its move out of the set, so three updates show three
// different moves and leave the set empty; the fourth can only show one already seen.
TEST_F(FieldEffectsTest, HintsFromOneSetShowDifferentMovesUntilItIsEmpty)
{
    CAvailMoveHint hint;
    hint.SetMoves(Moves({1, 1, 1}));
    std::set<std::int64_t> shown;
    for (int i = 0; i < 3; ++i) {
        hint.Update(5.0f);
        shown.insert(hint.GetCellA());
        // No particles object is registered in this test, so no emitter runs.
        EXPECT_FLOAT_EQ(hint.GetCountdown(), 5.0f) << "no emitter: the countdown starts again at once";
    }
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(hint.GetMoves()->empty());
    hint.Update(5.0f);
    EXPECT_EQ(shown.count(hint.GetCellA()), 1u) << "nothing new is shown";
}

TEST_F(FieldEffectsTest, HintEmitterFollowsTheMoveDirectionAndKeepAlive)
{
    TimedParticles particles;
    CAvailMoveHint::GetSettings().horizontal_emitter = "across";
    CAvailMoveHint::GetSettings().vertical_emitter = "down";
    CellGrid grid = GridOf(9, 9);
    CAvailMoveHint hint;
    // In a 9-wide grid, cells 12 and 13 sit side by side in one row and 12 and 21 sit in one
    // column, nine cells apart, which picks the horizontal emitter first and the vertical one
    // later.
    hint.SetGrid(&grid);
    auto set = std::make_shared<AvailMoveSet>();
    set->insert({0, 12, 13});
    hint.SetMoves(set);
    // The update that shows the hint also runs its emitter.
    hint.Update(4.9f);
    hint.Update(0.2f);
    ASSERT_TRUE(hint.IsShowing());
    EXPECT_EQ(particles.made[hint.GetCurrentEmitter().get()], "across");
    // Half a cell right of cell 12's centre is the edge it shares with cell 13.
    EXPECT_FLOAT_EQ(hint.GetCurrentEmitter()->GetPosition().x, grid.Center(12).x + grid.cell_width / 2.0f);

    // The horizontal move left the set when it was shown, so only this vertical move remains to be
    // picked.
    set->insert({0, 12, 21});
    hint.Hide();
    hint.Update(4.9f);
    hint.Update(0.2f);
    EXPECT_EQ(particles.made[hint.GetCurrentEmitter().get()], "down");
    // Keep alive: the dying emitter plays again instead of handing over.
    hint.SetKeepAlive(true);
    // Five updates of 0.6 seconds, 3 seconds in all, outlast the emitter's one-second life; with
    // keep alive it plays again and the hint stays up.
    for (int i = 0; i < 5; ++i)
        hint.Update(0.6f);
    EXPECT_TRUE(hint.IsShowing());
    EXPECT_LE(hint.GetCountdown(), 0.0f);
    hint.SetKeepAlive(false);
    // Without keep alive, one more second lets the emitter die; the hint hides and its countdown
    // starts again at 5.
    hint.Update(1.0f);
    EXPECT_FALSE(hint.IsShowing());
    EXPECT_FLOAT_EQ(hint.GetCountdown(), 5.0f);
}

TEST_F(FieldEffectsTest, FirstAdventureLevelHintsAfterTheShortDelay)
{
    SetMode(GAME_MODE_ADVENTURE, 1);
    Start(PlainLevel());
    const float first = TimeToHint(10.0f);
    EXPECT_GT(first, 0.45f);
    EXPECT_LT(first, 0.7f);
    const float second = TimeToHint(10.0f);
    EXPECT_GT(second, 4.9f);
    EXPECT_LT(second, 5.2f);
}

TEST_F(FieldEffectsTest, HintWaitsItsModeDelayAndRestartsAfterAMove)
{
    // Level 2, so the first-level short delay of the previous test does not apply here.
    SetMode(GAME_MODE_ADVENTURE, 2);
    CAvailMoveHint::GetSettings().delays[GAME_MODE_ADVENTURE] = 3.0f;
    Start(PlainLevel());
    StepFor(2.0f);
    // Swapping the blue at (2, 1) with the red at (2, 2) turns row 1 into "RRRRY", a line of four.
    ClickSwap(Index(2, 1), Index(2, 2));
    ASSERT_TRUE(RunUntilIdle());
    // Measured from the moment the board went idle after the move: about 3 seconds rather than the
    // 1 second left before the move.
    const float after_move = TimeToHint(10.0f);
    EXPECT_GT(after_move, 2.9f) << "the countdown restarted with the move";
    EXPECT_LT(after_move, 3.2f);
}

TEST_F(FieldEffectsTest, HintNearTheCursor)
{
    Start(LevelOf({"GBRYGRB", "RRBRYYB", "BYRGBGR", "GBYGYRY", "YGBYGBG", "GBRYRGB", "BRGBYBR"},
                  {"1......", ".......", ".......", ".......", ".......", ".......", "......."}));
    field->SetCursor(Centre(Index(5, 5)));
    const CellGrid& grid = field->GetModel().GetGrid();
    CChipsField& chips = field->GetModel().Chips();
    // Fills the move bits read below; the loop finds the cell with a move nearest the cursor, to
    // make sure the board can offer a hint within its area.
    chips.FindAvailMoves();
    std::int64_t nearest = 100;
    for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
        if (chips.GetMoveBits(cell) != 0)
            nearest = std::min(nearest, grid.Distance(std::int64_t(cell), Index(5, 5)));
    ASSERT_LE(nearest, 2) << "the board has moves within the hint's area";
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(TimeToHint(10.0f), 0.0f);
        const std::int64_t a = field->GetMoveHint().GetCellA();
        const std::int64_t b = field->GetMoveHint().GetCellB();
        // Each shown hint must be a real swap of two neighbours with one of its cells within
        // distance 4 of the cursor.
        EXPECT_TRUE(grid.AreNeighbours(a, b));
        EXPECT_LE(std::min(grid.Distance(a, Index(5, 5)), grid.Distance(b, Index(5, 5))), 4) << a << " " << b;
    }
}

TEST_F(FieldEffectsTest, ExplosionListTakesSpritesOrEmitters)
{
    FakeSprites sprites;
    sprites.Add("flash", 8, 8);
    TimedParticles particles;
    CExplosionList list;
    // An empty name and the "missing" emitter both leave nothing in the list.
    list.Add("", 1.0f, 2.0f, 2.0f);
    list.Add("missing", 1.0f, 2.0f, 2.0f);
    EXPECT_TRUE(list.IsEmpty());
    // "flash" is a known sprite and goes to the sprites; the other two are not sprites and become
    // emitters, and the last argument sets an emitter's scale.
    list.Add("flash", 1.0f, 2.0f, 2.0f);
    list.Add("burst", 1.0f, 2.0f, 2.0f);
    list.Add("spark", 1.0f, 2.0f, 0.0f);
    ASSERT_EQ(list.GetSprites().size(), 1u);
    ASSERT_EQ(list.GetEmitters().size(), 2u);
    EXPECT_FLOAT_EQ(list.GetSprites()[0]->GetScale().width, 0.0f) << "sprites keep their size";
    EXPECT_FLOAT_EQ(list.GetEmitters()[0]->GetScale().width, 2.0f);
    EXPECT_FLOAT_EQ(list.GetEmitters()[1]->GetScale().width, 0.0f);
    list.Update(0.5f);
    EXPECT_TRUE(list.GetSprites().empty()) << "a sprite without frames lives one update";
    EXPECT_EQ(list.GetEmitters().size(), 2u);
    // By now the emitters have reached 1.1 seconds, past their one-second life, so the list is
    // empty.
    list.Update(0.6f);
    EXPECT_TRUE(list.IsEmpty()) << "finite emitters end, so the board can be idle";
}

// A sprite that moves `distance` to the right over one second.
std::shared_ptr<CSprite> Mover(float distance)
{
    auto sprite = std::make_shared<CSprite>(SpriteDesc{}, 0.0f, 0.0f);
    auto path = std::make_shared<CTransformEffect>();
    path->SetDuration(1.0f);
    // An absolute path from the origin to (distance, 0), spread over the one-second duration set
    // above.
    path->SetPath(CTransformEffect::mode_absolute, std::vector<core::point2f>{{0.0f, 0.0f}, {distance, 0.0f}}, true);
    sprite->AttachEffect(path);
    return sprite;
}

TEST_F(FieldEffectsTest, TrailCopiesFollowTheStepLength)
{
    struct Case {
        float step_length;
        float distance;
        std::size_t copies;
        float left;
    };
    // A step length of 0 or less leaves no trail (and must not loop).
    const Case cases[] = {{30.0f, 100.0f, 1, 10.0f}, {30.0f, 25.0f, 0, 25.0f}, {0.0f, 100.0f, 0, 100.0f},
                          {-5.0f, 100.0f, 0, 100.0f}};
    // A fresh chip for each case; the single one-second update runs the mover's whole path, and
    // the distance left is the part not yet turned into copies: 25 is shorter than a step of 30,
    // so all 25 stay and no copy is made.
    for (const Case& c : cases) {
        FlightTailDesc tail;
        tail.step_length = c.step_length;
        tail.duration = 2.0f;
        CFlyingChip chip;
        chip.Init(Mover(c.distance), 0, 0, tail);
        chip.Update(1.0f);
        EXPECT_EQ(chip.GetTail().size(), c.copies) << c.step_length << " " << c.distance;
        EXPECT_NEAR(chip.GetDistance(), c.left, 0.01f);
    }
}

TEST_F(FieldEffectsTest, FlyingChipsCreditWhenTheyLand)
{
    CFlyingChipsWidget widget(0);
    // Two chips of resource 1 (5 + 3 = 8) and one of resource 2; every path lasts one second
    // whatever its length.
    const std::pair<int, std::uint64_t> chips[] = {{5, GV_RESOURCE_1}, {3, GV_RESOURCE_1}, {7, GV_RESOURCE_2}};
    for (const auto& [amount, index] : chips) {
        auto chip = std::make_shared<CFlyingChip>();
        chip->Init(Mover(amount * 10.0f), amount, index, {});
        widget.AddChip(chip);
    }
    EXPECT_EQ(widget.GetFlyingAmount(GV_RESOURCE_1), 8);
    EXPECT_TRUE(widget.IsFlying(GV_RESOURCE_2));
    const int before = user_record->GetValue(GV_RESOURCE_1);
    widget.Update(0.5f);
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_1), before);
    // At 1.1 seconds every flight has ended and the widget credits each amount as its chip lands.
    widget.Update(0.6f);
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_1), before + 8);
    EXPECT_TRUE(widget.IsEmpty());

    auto chip = std::make_shared<CFlyingChip>();
    chip->Init(Mover(10.0f), 4, GV_RESOURCE_2, {});
    widget.AddChip(chip);
    const int second = user_record->GetValue(GV_RESOURCE_2);
    // LandAll credits at once without waiting; the later update adds nothing, so each chip credits
    // only once.
    widget.LandAll();
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_2), second + 4);
    EXPECT_TRUE(widget.IsEmpty());
    widget.Update(2.0f);
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_2), second + 4) << "nothing is added again";
}

// A chip whose picture animates for ever (a looping frame animation) lands
// when its flight's effects end all the same.
TEST_F(FieldEffectsTest, AnAnimatedFlyingChipLandsWhenItsFlightEnds)
{
    class Animated final : public CSprite {
    public:
        Animated() : CSprite(SpriteDesc{}, 0.0f, 0.0f) {}

    protected:
        // Reports playing for ever, as a looping animation does, so the landing has to come from
        // the path effect ending at one second.
        bool DoIsAnyPlaying() override { return true; }
    };
    auto sprite = std::make_shared<Animated>();
    auto path = std::make_shared<CTransformEffect>();
    path->SetDuration(1.0f);
    path->SetPath(CTransformEffect::mode_absolute, std::vector<core::point2f>{{0.0f, 0.0f}, {20.0f, 0.0f}}, true);
    sprite->AttachEffect(path);
    CFlyingChipsWidget widget(0);
    auto chip = std::make_shared<CFlyingChip>();
    chip->Init(sprite, 6, GV_RESOURCE_3, {});
    widget.AddChip(chip);
    const int before = user_record->GetValue(GV_RESOURCE_3);
    widget.Update(0.5f);
    EXPECT_FALSE(chip->HasLanded());
    widget.Update(0.6f);
    EXPECT_TRUE(chip->HasLanded());
    EXPECT_EQ(user_record->GetValue(GV_RESOURCE_3), before + 6);
    EXPECT_TRUE(widget.IsEmpty());
}

TEST_F(FieldEffectsTest, ScoreLabelsAreDigitEmittersCentredOnTheCell)
{
    TimedParticles particles;
    GameFieldSettings& s = CGameField::GetSettings();
    s.score_digit_width = 10.0f;
    s.score_offset = core::point2f(0.0f, -5.0f);
    for (int d = 0; d < 10; ++d)
        s.score_digits[std::size_t(d)] = "digit_" + std::to_string(d);
    Start(PlainLevel());
    const core::point2f centre = Centre(Index(2, 2));
    field->ShowScoreLabel(std::uint64_t(Index(2, 2)), 0);
    EXPECT_TRUE(field->GetExplosions().IsEmpty()) << "no label for 0";
    field->ShowScoreLabel(std::uint64_t(Index(2, 2)), 105);
    const auto& emitters = field->GetExplosions().GetEmitters();
    ASSERT_EQ(emitters.size(), 3u);
    const char* const names[] = {"digit_1", "digit_0", "digit_5"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(particles.made[emitters[i].get()], names[i]);
        // The three digits are centred on the cell: with a width of 10 the first sits 10 left of
        // the centre, the second on it and the third 10 right, all raised by the offset of 5.
        EXPECT_FLOAT_EQ(emitters[i]->GetPosition().x, centre.x - 10.0f + 10.0f * float(i));
        EXPECT_FLOAT_EQ(emitters[i]->GetPosition().y, centre.y - 5.0f);
    }
    SetMode(GAME_MODE_TOURNEY, 1);
    field->ShowScoreLabel(std::uint64_t(Index(2, 2)), 105);
    // The count stays at the three from before: tourney mode adds no digits.
    EXPECT_EQ(field->GetExplosions().GetEmitters().size(), 3u) << "no labels in tourney";
}

TEST_F(FieldEffectsTest, MovingTheBoardMovesItsCells)
{
    Start(PlainLevel());
    const std::int64_t cell = Index(3, 2);
    const core::point2f before = Centre(cell);
    const core::point2f chip = field->GetModel().Chips().GetCell(std::uint64_t(cell))->chip->position;
    // Moving the board by 10 must shift the grid, the chips, the tiles and the hit test alike.
    field->Move(field->GetLeft() + 10.0f, field->GetTop());
    EXPECT_FLOAT_EQ(Centre(cell).x, before.x + 10.0f);
    EXPECT_FLOAT_EQ(field->GetModel().Chips().GetCell(std::uint64_t(cell))->chip->position.x, chip.x + 10.0f);
    EXPECT_FLOAT_EQ(field->GetModel().Tiles().GetCell(std::uint64_t(cell))->centre.x, before.x + 10.0f);
    EXPECT_EQ(field->CellAt(Centre(cell)), cell);
    EXPECT_FLOAT_EQ(field->GetRect().left, field->GetModel().GetGrid().pos_x);
}

TEST_F(FieldEffectsTest, HintRectSpansBothCellsOfTheMoveInEitherOrder)
{
    CellGrid grid = GridOf(9, 9);
    grid.pos_x = 100.0f;
    grid.pos_y = 50.0f;
    grid.cell_width = 40.0f;
    grid.cell_height = 30.0f;
    CAvailMoveHint hint;
    hint.SetGrid(&grid);
    // Before any move has been shown the rectangle is all zero.
    EXPECT_EQ(hint.GetRect().right, 0.0f) << "nothing shown, an empty rectangle";
    struct Case {
        std::uint64_t a;
        std::uint64_t b;
    };
    // Vertical both ways, then horizontal: left, top and right from the lower
    // cell index (its centre x), the bottom from the higher one.
    for (const Case& c : {Case{12, 21}, Case{21, 12}, Case{13, 12}}) {
        auto set = std::make_shared<AvailMoveSet>();
        set->insert({0, c.a, c.b});
        hint.SetMoves(set);
        // Hiding first lets each case's move show fresh on the update that follows.
        hint.Hide();
        hint.Update(5.0f);
        const std::int64_t low = std::min(c.a, c.b);
        const std::int64_t high = std::max(c.a, c.b);
        const core::rect2f rect = hint.GetRect();
        EXPECT_FLOAT_EQ(rect.left, grid.Center(low).x) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(rect.right, grid.Center(low).x) << c.a << " " << c.b;
        // 15 is half the cell height of 30.
        EXPECT_FLOAT_EQ(rect.top, grid.Center(low).y - 15.0f) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(rect.bottom, grid.Center(high).y + 15.0f) << c.a << " " << c.b;
    }
}

TEST_F(FieldEffectsTest, MatchLabelOnlyForLinesLongerThanThree)
{
    TimedParticles particles;
    CGameField::GetSettings().match_emitter.alias = "match";
    struct Case {
        std::vector<std::string> rows;
        long labels;
    };
    // Swapping (2, 1) with (2, 2) makes a red line of three, then one of four.
    const Case cases[] = {
        {{"GBRYG", "RRBGY", "BYRGB", "GBYRY", "YGBYG"}, 0},
        {{"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, 1},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so only this board's emitters are counted.
        particles.made.clear();
        field = std::make_shared<CGameField>(&owner);
        Start(LevelOf(c.rows, {"....1", ".....", ".....", ".....", "....."}));
        ClickSwap(Index(2, 1), Index(2, 2));
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(field->GetStatistics().n_matches, 1);
        long labels = 0;
        for (const auto& made : particles.made)
            labels += made.second == "match" ? 1 : 0;
        EXPECT_EQ(labels, c.labels) << c.rows[1];
    }
}

} // namespace
} // namespace velmo::test
