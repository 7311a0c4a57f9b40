// The epochs catalogue: reading the file (defaults, colours, puzzles read
// below their own construction), the refusal of an epoch without four
// constructions, look-ups, prices of the current epoch and after the last,
// affordability and the resource shown on a construction's info page.
#include "../../depots/depots_fixture.h"

#include "capture_log.h"
#include "resources/bitmap_font.h"
#include "resources/locale_cache.h"
#include "scenes/shop/epochs_depot.h"

namespace velmo::test {
namespace {

// The catalogue most tests load: two epochs of four constructions each and two final
// constructions, ten records in all. The first epoch lists "pier" twice (the second record with
// background 9 and no price), the second epoch has a construction without id, and "hall" stands
// both in the second epoch and among the final constructions. The look-up and affordability tests
// depend on these repeats.
const char* const epochs_xml = R"(<Epochs def_puzzle_parts="3, 3">
    <ResourceStrings>
        <ResourceString alias="res_wood" color="FF102030"/>
        <ResourceString alias="res_stone" color="FF00FF80"/>
        <ResourceString alias="res_gold"/>
    </ResourceStrings>
    <Epoch title="Fishing village" background="2" music="village">
        <Construction id="pier" background="5" music="pier_song">
            <Icon no_plan="pier_np" has_plan="pier_hp" bought="pier_b"/>
            <Ball type="3"/>
            <PlanAccess>
                <Resource type="1" amount="10"/>
                <Puzzle type="move" sprite="pier_puzzle"/>
            </PlanAccess>
            <Price><Resource type="1" amount="30"/><Resource type="2" amount="5"/></Price>
        </Construction>
        <Construction id="well">
            <Icon no_plan="well_np"/>
            <Ball type="1"/>
            <PlanAccess>
                <Puzzle type="cards" sprite="well_puzzle" parts="4, 2"><Cards><Card sprite="face"/></Cards></Puzzle>
            </PlanAccess>
            <Price><Resource type="2" amount="7"/></Price>
        </Construction>
        <Construction id="market"><Ball type="2"/></Construction>
        <Construction id="pier" background="9"/>
    </Epoch>
    <Epoch>
        <Construction id="hall"><Price><Resource type="1" amount="50"/></Price></Construction>
        <Construction/>
        <Construction id="tower"><Ball type="2"/><Brings string="tower_brings"/></Construction>
        <Construction id="gate"/>
    </Epoch>
    <GameComplete>
        <Construction id="statue" background="11"/>
        <Construction id="hall" background="77"/>
    </GameComplete>
</Epochs>)";

// Balls 1 to 3 credit resources 1, 5 (beyond the three names) and none.
const char* const game_balls = R"(<Balls>
    <Ball type="1" available="1"><ResCredit type="1" amount="10"/></Ball>
    <Ball type="2" available="1"/>
    <Ball type="3" available="1"><ResCredit type="5" amount="3"/></Ball>
</Balls>)";

// Field sprites per ball type: the first sprite of type 1's DEFAULT state is "ball_red", which the
// well's info takes; type 3 has only a MOVE state and type 2 has no record, so the pier and the
// tower get no sprite.
const char* const field_balls = R"(<Balls>
    <Ball type="1"><State name="DEFAULT"><Sprite alias="ball_red"/><Sprite alias="ball_red_2"/></State></Ball>
    <Ball type="3"><State name="MOVE"><Sprite alias="ball_blue_move"/></State></Ball>
</Balls>)";

// Every string reads as "text of <alias>".
class NamedStrings : public ILocaleCache {
public:
    // Every member but GetStringDesc answers with a fixed value or an empty member; only the text
    // of a string matters to these tests.
    unsigned long LoadScript(const char*) override { return 0; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    bool PurgeUnused() override { return true; }
    const std::string& GetLanguage() override { return language_; }
    const CBitmapFont& GetFont(unsigned long) override { return font_; }
    const LabelStyle& GetStyle(const std::string&) override { return style_; }
    // Writes into the one shared string_ and returns a reference to it, so each call overwrites
    // the text a previous caller got; a caller has to copy the text before asking for another
    // alias.
    const StringDesc& GetStringDesc(const std::string& alias) override
    {
        string_.text = "text of " + alias;
        return string_;
    }
    const StringLayout& GetStringOffset(const std::string&) override { return string_; }
    const LabelStyle& GetDefaultStyle() override { return style_; }

private:
    std::string language_ = "en";
    CBitmapFont font_;
    LabelStyle style_;
    StringDesc string_;
};

// Fixture in adventure mode, where the player's epoch index _i_epoch selects the current
// constructions; the tests change it and the held resources directly on user_record.
class EpochsDepotTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    }

    void TearDown() override
    {
        // The catalogue is destroyed before the base teardown; this also runs after a test that
        // has destroyed it itself, as the last test does.
        DestroyEpochsDepot();
        DepotsFixture::TearDown();
    }

    // Runs Create on epochs_depot with the given text (the shared catalogue by default) and
    // returns the result; each call runs Create again.
    const CEpochsDepot& Load(const char* text = epochs_xml)
    {
        epochs_depot.Create(Root(text));
        return *epochs_depot;
    }

    // Hold sets the amount held of one resource type and Built marks a construction id as bought
    // in the player's city; the affordability checks read both.
    static void Hold(int type, int amount) { user_record->_adv_resources[type] = amount; }
    static void Built(const char* id) { user_record->_city.constructions[id].bought = true; }
};

TEST_F(EpochsDepotTest, ReadsEpochsConstructionsAndDefaults)
{
    const CEpochsDepot& depot = Load();
    EXPECT_EQ(depot.GetDefPuzzleParts(), "3, 3");
    ASSERT_EQ(depot.GetEpochCount(), 2u);
    ASSERT_EQ(depot.GetGameCompleteConstructions().size(), 2u);
    // Four and four in the epochs plus two final ones: the repeated pier and hall records each
    // count.
    EXPECT_EQ(depot.GetTotalConstructionCount(), 10u) << "the final constructions count too";

    const EpochDesc& village = depot.GetEpochs()[0];
    EXPECT_EQ(village.title, "Fishing village");
    EXPECT_EQ(village.background, 2);
    EXPECT_EQ(village.music, "village");
    const EpochDesc& second = depot.GetEpochs()[1];
    EXPECT_EQ(second.title, "");
    // An epoch without background reads -1, while a construction without one reads 0, as the
    // market shows below.
    EXPECT_EQ(second.background, -1);
    EXPECT_EQ(second.music, "");

    const ConstructionDesc& pier = village.constructions[0];
    EXPECT_EQ(pier.id, "pier");
    EXPECT_EQ(pier.background, 5);
    EXPECT_EQ(pier.music, "pier_song");
    EXPECT_EQ(pier.icon_no_plan, "pier_np");
    EXPECT_EQ(pier.icon_has_plan, "pier_hp");
    EXPECT_EQ(pier.icon_bought, "pier_b");
    EXPECT_EQ(pier.ball_type, 3);
    ASSERT_EQ(pier.plan_price.size(), 1u);
    EXPECT_EQ(pier.plan_price[0].type, 1);
    EXPECT_EQ(pier.plan_price[0].amount, 10);
    ASSERT_EQ(pier.price.size(), 2u);
    EXPECT_EQ(pier.price[1].type, 2);
    EXPECT_EQ(pier.price[1].amount, 5);

    // The icons with plan and when built fall back to the one without plan.
    const ConstructionDesc& well = village.constructions[1];
    EXPECT_EQ(well.icon_has_plan, "well_np");
    EXPECT_EQ(well.icon_bought, "well_np");
    EXPECT_TRUE(well.plan_price.empty());

    const ConstructionDesc& market = village.constructions[2];
    EXPECT_EQ(market.background, 0);
    EXPECT_EQ(market.icon_no_plan, "");
    EXPECT_EQ(market.icon_bought, "");
    EXPECT_TRUE(market.plan_price.empty());
    EXPECT_TRUE(market.price.empty());
    EXPECT_EQ(market.puzzle.type, "") << "no Puzzle keeps every default";
    EXPECT_EQ(market.puzzle.parts.width, 0);
}

TEST_F(EpochsDepotTest, EachConstructionReadsItsOwnPuzzleAndPrices)
{
    const EpochDesc& village = Load().GetEpochs()[0];
    const PuzzleDesc& pier = village.constructions[0].puzzle;
    const PuzzleDesc& well = village.constructions[1].puzzle;
    EXPECT_EQ(pier.type, "move");
    EXPECT_EQ(pier.sprite, "pier_puzzle");
    EXPECT_EQ(pier.parts.width, 3) << "parts default to def_puzzle_parts";
    EXPECT_EQ(pier.parts.height, 3);
    EXPECT_EQ(well.type, "cards") << "the second construction read the first one's puzzle";
    EXPECT_EQ(well.sprite, "well_puzzle");
    EXPECT_EQ(well.parts.width, 4);
    EXPECT_EQ(well.parts.height, 2);
    ASSERT_EQ(village.constructions[1].price.size(), 1u);
    EXPECT_EQ(village.constructions[1].price[0].amount, 7);
    // The second epoch's hall, read through a second Load, has its own single price of 50 in
    // resource 1.
    ASSERT_EQ(Load().GetEpochs()[1].constructions[0].price.size(), 1u);
    EXPECT_EQ(Load().GetEpochs()[1].constructions[0].price[0].amount, 50);
}

TEST_F(EpochsDepotTest, DefaultPartsNeedTwoNumbers)
{
    // A default of one number gives no default at all: the puzzle without parts gets 0 x 0, not 5
    // x 5 or 5 x 0. The epoch holds four constructions so that the catalogue is not refused.
    const CEpochsDepot& depot = Load(R"(<Epochs def_puzzle_parts="5">
        <Epoch><Construction><PlanAccess><Puzzle type="jigsaw"/></PlanAccess></Construction>
               <Construction/><Construction/><Construction/></Epoch></Epochs>)");
    const PuzzleDesc& puzzle = depot.GetEpochs()[0].constructions[0].puzzle;
    EXPECT_EQ(puzzle.type, "jigsaw");
    EXPECT_EQ(puzzle.parts.width, 0);
    EXPECT_EQ(puzzle.parts.height, 0);
}

TEST_F(EpochsDepotTest, ColoursKeepRedAndBlueExchanged)
{
    // FF102030 reads as 0xFF302010 and FF00FF80 as 0xFF80FF00: alpha stays and the first and third
    // colour bytes change places; a string without colour keeps 0.
    const std::vector<ResourceStringDesc>& strings = Load().GetResourceStrings();
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].alias, "res_wood");
    EXPECT_EQ(strings[0].color, 0xFF302010u);
    EXPECT_EQ(strings[1].color, 0xFF80FF00u);
    EXPECT_EQ(strings[2].color, 0u);
}

TEST_F(EpochsDepotTest, AnEpochWithoutFourConstructionsEmptiesTheCatalogue)
{
    CaptureLog log;
    // The first epoch is valid, yet the second one's three constructions discard everything read,
    // with the first epoch, the resource strings and the final constructions included, and one
    // error line is logged.
    const CEpochsDepot& depot = Load(R"(<Epochs>
        <ResourceStrings><ResourceString alias="res_wood"/></ResourceStrings>
        <Epoch title="Harbour"><Construction/><Construction/><Construction/><Construction/></Epoch>
        <Epoch title="Old town"><Construction/><Construction/><Construction/></Epoch>
        <GameComplete><Construction id="statue"/></GameComplete></Epochs>)");
    EXPECT_EQ(depot.GetEpochCount(), 0u);
    EXPECT_TRUE(depot.GetGameCompleteConstructions().empty());
    EXPECT_TRUE(depot.GetResourceStrings().empty());
    EXPECT_EQ(depot.GetTotalConstructionCount(), 0u);
    EXPECT_EQ(log.GetCount(ILog::kind_error), 1u);
    EXPECT_TRUE(log.Contains("\"Old town\" has 3 constructions")) << "the line names the epoch";
}

TEST_F(EpochsDepotTest, AMissingFileGivesAnEmptyCatalogue)
{
    CaptureLog log;
    CreateEpochsDepot("Settings/Scenes/Shop/none.xml");
    EXPECT_EQ(epochs_depot->GetEpochCount(), 0u);
    EXPECT_EQ(epochs_depot->GetTotalConstructionCount(), 0u);
    // With no epochs at all, the player's epoch already counts as past the last one.
    EXPECT_TRUE(user_record->AreEpochsComplete());
}

TEST_F(EpochsDepotTest, FindConstructionTakesTheFirstMatchEpochsFirst)
{
    const CEpochsDepot& depot = Load();
    struct Case {
        const char* id;
        int background;
    };
    const Case cases[] = {
        {"pier", 5},    // the first of two
        {"hall", 0},    // an epoch wins over the final constructions
        {"statue", 11}, // the final constructions are searched too
        {"", 0},        // even though a construction has an empty id
        {"nowhere", 0},
    };
    for (const Case& c : cases) {
        const ConstructionDesc& found = depot.FindConstruction(c.id);
        EXPECT_EQ(found.background, c.background) << c.id;
        // The empty id is a miss although the second epoch has a construction without id; the
        // shared address checked below shows that the miss record is returned, not that
        // construction.
        const bool known = std::string(c.id) != "" && std::string(c.id) != "nowhere";
        EXPECT_EQ(found.id, known ? c.id : "") << c.id;
    }
    // Misses return a reference to one empty record held by the depot; the progress test shows its
    // ball type is -1.
    EXPECT_EQ(&depot.FindConstruction(""), &depot.FindConstruction("nowhere")) << "one shared empty record";
}

TEST_F(EpochsDepotTest, PricesOfTheCurrentEpochAndAfterTheLast)
{
    const CEpochsDepot& depot = Load();
    // GetConstructionPrice and GetPlanPrice take a construction index in the current epoch and a
    // resource type: the pier costs 30 of type 1 and 5 of type 2, and its plan costs 10 of type 1.
    EXPECT_EQ(depot.GetCurrentConstructionCount(), 4u);
    EXPECT_EQ(depot.GetCurrentConstructionId(1), "well");
    EXPECT_EQ(depot.GetConstructionPrice(0, 1), 30);
    EXPECT_EQ(depot.GetConstructionPrice(0, 2), 5);
    EXPECT_EQ(depot.GetConstructionPrice(0, 3), 0) << "a type the price does not list";
    EXPECT_EQ(depot.GetPlanPrice(0, 1), 10);
    EXPECT_EQ(depot.GetPlanPrice(1, 1), 0);

    // Epoch 1 makes the second epoch current, so index 0 is now the hall at 50 and index 2 is the
    // tower.
    user_record->_i_epoch = 1;
    EXPECT_EQ(depot.GetConstructionPrice(0, 1), 50);
    EXPECT_EQ(depot.GetCurrentConstructionId(2), "tower");

    // Index 2 is past both epochs, so the current constructions become the two final ones, which
    // have no prices.
    user_record->_i_epoch = 2;
    ASSERT_TRUE(user_record->AreEpochsComplete());
    EXPECT_EQ(depot.GetCurrentConstructionCount(), 2u);
    EXPECT_EQ(depot.GetCurrentConstructionId(0), "statue");
    EXPECT_EQ(depot.GetConstructionPrice(1, 1), 0);
    EXPECT_EQ(depot.GetPlanPrice(0, 1), 0);
    Hold(1, 0);
    EXPECT_TRUE(depot.CanAffordPlan(0));
    // Yet past the last epoch no construction counts as affordable, even though the final ones are
    // free.
    EXPECT_FALSE(depot.HasAffordableConstruction());
}

TEST_F(EpochsDepotTest, AffordabilityComparesEveryEntry)
{
    const CEpochsDepot& depot = Load();
    struct Case {
        int wood;
        int stone;
        bool plan;
        bool construction;
    };
    // The pier's plan needs 10 of resource 1, and its construction needs 30 of resource 1 and 5 of
    // resource 2. Equal amounts suffice and every entry must be met, so 10 and 4 buy the plan
    // only, and 30 and 4 still miss the construction by one stone.
    const Case cases[] = {
        {0, 0, false, false}, {9, 5, false, false}, {10, 4, true, false},
        {30, 4, true, false}, {30, 5, true, true},  {99, 99, true, true},
    };
    for (const Case& c : cases) {
        Hold(1, c.wood);
        Hold(2, c.stone);
        EXPECT_EQ(depot.CanAffordPlan(0), c.plan) << c.wood << ", " << c.stone;
        EXPECT_EQ(depot.CanAffordConstruction(0), c.construction) << c.wood << ", " << c.stone;
    }
    EXPECT_TRUE(depot.CanAffordPlan(1)) << "no thresholds";
    EXPECT_TRUE(depot.CanAffordConstruction(2)) << "an empty price";
}

TEST_F(EpochsDepotTest, HasAffordableConstructionSkipsBuiltOnes)
{
    const CEpochsDepot& depot = Load();
    EXPECT_TRUE(depot.HasAffordableConstruction()) << "the market costs nothing";
    Built("market");
    EXPECT_TRUE(depot.HasAffordableConstruction()) << "the second pier record costs nothing";
    // Built is keyed by id, so "pier" marks both pier records; the first one still needs 30 wood
    // and 5 stone, which the player does not hold.
    Built("pier");
    EXPECT_FALSE(depot.HasAffordableConstruction()) << "both pier records are built";
    Hold(2, 7);
    EXPECT_TRUE(depot.HasAffordableConstruction()) << "the well";
    // Every id of the current epoch is now built: pier, well and market.
    Built("well");
    EXPECT_FALSE(depot.HasAffordableConstruction());
}

TEST_F(EpochsDepotTest, BallResourceInfo)
{
    chips_depot.Create(Root(game_balls));
    field_balls_depot.Create(Root(field_balls), "Ball");
    NamedStrings strings;
    // The locale cache points at the local strings and is cleared at the end of the test, before
    // strings goes out of scope.
    rm_locale_cache = core::static_interface<ILocaleCache>(&strings);
    const CEpochsDepot& depot = Load();

    struct Case {
        const char* id;
        const char* sprite;
        const char* text;
        unsigned color;
    };
    // The well's ball 1 credits resource 1, which maps to the first resource string: its alias
    // gives the text, its colour gives the swapped value, and the first sprite of ball 1's DEFAULT
    // state gives the sprite. Where the credit has no string, or there is no credit, sprite, text
    // and colour are emptied. A ball type without a chip record, or no construction at all, leaves
    // all three untouched.
    const Case cases[] = {
        {"well", "ball_red", "text of res_wood", 0xFF302010u},  // credit 1: the first entry
        {"pier", "", "", 0u},                                   // credit 5 of three names none; no state 0 sprite
        {"market", "", "", 0u},                                 // no credit names no resource
        {"tower", "", "text of tower_brings", 0u},              // its own words
        {"hall", "kept", "kept", 0x1234u},                      // ball type 0 has no chip record
        {"nowhere", "kept", "kept", 0x1234u},
    };
    for (const Case& c : cases) {
        // Each case starts from marker values so that untouched outputs can be told from cleared
        // ones.
        std::string sprite = "kept";
        std::string text = "kept";
        unsigned color = 0x1234u;
        depot.GetBallResourceInfo(c.id, sprite, text, color);
        EXPECT_EQ(sprite, c.sprite) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
        EXPECT_EQ(color, c.color) << c.id;
    }
    rm_locale_cache = {};
    // TearDown destroys only the catalogue, so each test that builds the chips and field balls
    // depots destroys them itself.
    DestroyChipsDepot();
    DestroyFieldBallsDepot();
}

TEST_F(EpochsDepotTest, BallResourceInfoWithoutResourceStringsIsEmpty)
{
    chips_depot.Create(Root(game_balls));
    field_balls_depot.Create(Root(field_balls), "Ball");
    const CEpochsDepot& depot = Load(R"(<Epochs><Epoch>
        <Construction id="well"><Ball type="1"/></Construction><Construction/><Construction/><Construction/>
        </Epoch></Epochs>)");
    std::string sprite = "kept";
    std::string text = "kept";
    unsigned color = 0x1234u;
    // Resource 1 has no string to name it, so only the sprite comes through; text and colour are
    // cleared rather than kept.
    depot.GetBallResourceInfo("well", sprite, text, color);
    EXPECT_EQ(sprite, "ball_red");
    EXPECT_EQ(text, "");
    EXPECT_EQ(color, 0u);
    DestroyChipsDepot();
    DestroyFieldBallsDepot();
}

TEST_F(EpochsDepotTest, ThePlayersProgressSeesTheCatalogueWhileItLives)
{
    Load();
    // Loading the catalogue sets progress_links.epochs. The player's progress reads epochs,
    // look-ups and final ids through it, and destroying the catalogue sets it back to null.
    ASSERT_NE(progress_links.epochs, nullptr);
    EXPECT_EQ(progress_links.epochs->GetEpochCount(), 2u);
    EXPECT_EQ(progress_links.epochs->GetEpoch(0).background, 2);
    EXPECT_EQ(progress_links.epochs->GetEpoch(0).music, "village");
    EXPECT_EQ(progress_links.epochs->FindConstruction("pier").background, 5);
    EXPECT_EQ(progress_links.epochs->FindConstruction("pier").ball_type, 3);
    // The hall found here is the second epoch's, which has no background, not the final one with
    // 77.
    EXPECT_EQ(progress_links.epochs->FindConstruction("hall").background, 0);
    EXPECT_EQ(progress_links.epochs->FindConstruction("nowhere").ball_type, -1);
    EXPECT_EQ(progress_links.epochs->GetFinalConstructions(), (std::vector<std::string>{"statue", "hall"}));
    // With two epochs, index 1 is the last epoch and index 2 is past it.
    user_record->_i_epoch = 1;
    EXPECT_FALSE(user_record->AreEpochsComplete());
    user_record->_i_epoch = 2;
    EXPECT_TRUE(user_record->AreEpochsComplete());
    DestroyEpochsDepot();
    EXPECT_EQ(progress_links.epochs, nullptr);
}

} // namespace
} // namespace velmo::test
