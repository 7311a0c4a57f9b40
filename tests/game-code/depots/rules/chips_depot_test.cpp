// Chip kinds: loading, credits and bonus limits, availability through
// constructions, the adventure snapshot, and the choice of a level's kinds.
#include "../depots_fixture.h"

#include "core/random.h"

#include <algorithm>
#include <set>

namespace velmo::test {
namespace {

const char* const game_balls = R"(<Balls>
    <Ball type="1" available="1" score="10"><ResCredit type="1" amount="10"/></Ball>
    <Ball type="2" available="1" score="11"><ResCredit type="1" amount="5"/></Ball>
    <Ball type="3" available="1" score="12"><ResCredit type="2" amount="0"/></Ball>
    <Ball type="4" available="1"/>
    <Ball type="5" score="15"><ResCredit type="2" amount="10"/></Ball>
    <Ball type="6" available="true"><ResCredit type="3" amount="8"/></Ball>
    <Ball type="7" available="1"/>
    <Ball type="8" available="1"/>
    <BonusBall type="21" available="1" score="20"><ResCredit type="10" amount="2"/><ResRange min_amount="1" max_amount="30"/></BonusBall>
    <BonusBall type="22" available="1"><ResCredit type="11" amount="2"/><ResRange max_amount="40"/></BonusBall>
    <BonusBall type="23"><ResCredit type="12" amount="3"/></BonusBall>
    <BonusBall type="24"><ResCredit type="77" amount="1"/></BonusBall>
    <PuzzleBall type="30" score="50"/>
    <BombBall type="32"/>
    <PuzzleBall type="31"/>
</Balls>)";

class ChipsDepotTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        chips_depot.Create(Root(game_balls));
        core::seed_random(7);
    }

    ChipDescEx& Chip(std::int64_t type) { return *chips_depot->FindChip(type); }

    // The mode at a level, with the jars of the bonus balls that play from
    // the start on show (the player record's answer decides whether a bonus
    // ball is dealt).
    void Play(int mode, std::uint64_t level)
    {
        SetMode(mode, level);
        for (const ChipDescEx& bonus : chips_depot->GetBonusBalls())
            if (bonus.available)
                user_record->SetValueAvailable(static_cast<int>(bonus.credit.type));
    }

    std::vector<std::int64_t> Select(std::uint64_t n, std::uint64_t m)
    {
        std::vector<ChipDesc> out{ChipDesc{}};
        chips_depot->SelectLevelChipTypes(out, n, m);
        std::vector<std::int64_t> types;
        for (const ChipDesc& chip : out)
            types.push_back(chip.type);
        return types;
    }

    static bool Has(const std::vector<std::int64_t>& types, std::int64_t type)
    {
        return std::find(types.begin(), types.end(), type) != types.end();
    }

    static bool Distinct(const std::vector<std::int64_t>& types)
    {
        return std::set<std::int64_t>(types.begin(), types.end()).size() == types.size();
    }
};

TEST_F(ChipsDepotTest, LoadsEveryKind)
{
    ASSERT_EQ(chips_depot->GetBalls().size(), 8u);
    ASSERT_EQ(chips_depot->GetBonusBalls().size(), 4u);
    struct Case {
        std::int64_t type;
        int kind;
        int score;
        std::int64_t credit_type;
        int credit_amount;
        bool available;
    };
    const Case cases[] = {
        {1, CHIP_KIND_BALL, 10, 1, 10, true},
        {3, CHIP_KIND_BALL, 12, 0, 0, true}, // an amount of 0 credits nothing
        {4, CHIP_KIND_BALL, 0, 0, 0, true},
        {5, CHIP_KIND_BALL, 15, 2, 10, false},
        {6, CHIP_KIND_BALL, 0, 3, 8, true},
        {21, CHIP_KIND_BONUS_BALL, 20, 10, 2, true},
        {23, CHIP_KIND_BONUS_BALL, 0, 12, 3, false},
        {30, CHIP_KIND_PUZZLE_BALL, 50, 0, 0, false}, // the first PuzzleBall
        {32, CHIP_KIND_BOMB_BALL, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const ChipDescEx* chip = chips_depot->FindChip(c.type);
        ASSERT_NE(chip, nullptr) << c.type;
        EXPECT_EQ(chip->kind, c.kind) << c.type;
        EXPECT_EQ(chip->score, c.score) << c.type;
        EXPECT_EQ(chip->credit.type, c.credit_type) << c.type;
        EXPECT_EQ(chip->credit.amount, c.credit_amount) << c.type;
        EXPECT_EQ(chip->available, c.available) << c.type;
        EXPECT_EQ(chip->adv_is_avail, c.available) << c.type;
        EXPECT_EQ(chip->bt_avail_at_level, c.available ? 1u : ChipDescEx::never) << c.type;
    }
    // No MultiBall element: the record keeps type -1, which finds nothing.
    EXPECT_EQ(chips_depot->GetMultiBall().type, -1);
    EXPECT_EQ(chips_depot->GetMultiBall().kind, CHIP_KIND_MULTI_BALL);
    for (std::int64_t missing : {-1, 0, 31, 99})
        EXPECT_EQ(chips_depot->FindChip(missing), nullptr) << missing;
}

TEST_F(ChipsDepotTest, CreditsAndBonusLimits)
{
    EXPECT_EQ(chips_depot->GetResCredit(1).amount, 10);
    EXPECT_EQ(chips_depot->GetResCredit(22).type, 11);
    EXPECT_EQ(chips_depot->GetResCredit(30).type, 0); // special balls credit nothing
    EXPECT_EQ(chips_depot->GetResCredit(99).amount, 0);

    EXPECT_TRUE(chips_depot->SetCreditAmount(2, 25));
    EXPECT_EQ(chips_depot->GetResCredit(2).amount, 25);
    EXPECT_TRUE(chips_depot->SetCreditAmount(21, 4));
    EXPECT_EQ(chips_depot->GetResCredit(21).amount, 4);
    EXPECT_FALSE(chips_depot->SetCreditAmount(30, 4));
    EXPECT_FALSE(chips_depot->SetCreditAmount(99, 4));

    struct Limits {
        int variable;
        int minimum;
        int maximum;
    };
    const Limits limits[] = {{10, 1, 30}, {11, 0, 40}, {12, 0, 200}, {13, 0, 200}};
    for (const Limits& l : limits) {
        int minimum = -1;
        int maximum = -1;
        user_record->GetValueLimits(l.variable, minimum, maximum);
        EXPECT_EQ(minimum, l.minimum) << l.variable;
        EXPECT_EQ(maximum, l.maximum) << l.variable;
    }
    // The bonus ball crediting variable 77 names no variable: logged, and
    // no limits are written anywhere.
    EXPECT_TRUE(log_.Contains("game variable")) << log_.Dump();
}

TEST_F(ChipsDepotTest, MakeChipAvailableOpensAKindFromTheNextLevel)
{
    user_record->_adv_n_completed_levels = 7;
    chips_depot->MakeChipAvailable(5);
    EXPECT_TRUE(Chip(5).adv_is_avail);
    EXPECT_TRUE(Chip(5).adv_urgency);
    EXPECT_EQ(Chip(5).bt_avail_at_level, 8u);
    chips_depot->MakeChipAvailable(1); // available from the start: stays at level 1
    EXPECT_EQ(Chip(1).bt_avail_at_level, 1u);

    // A bonus ball starts with the average of the non-zero adventure counts.
    Chip(21).adv_use_count = 3;
    Chip(22).adv_use_count = 6;
    chips_depot->MakeChipAvailable(23);
    EXPECT_TRUE(Chip(23).adv_urgency);
    EXPECT_EQ(Chip(23).adv_use_count, 4);
    EXPECT_EQ(Chip(23).bt_use_count, 4);
    Chip(21).adv_use_count = 0;
    Chip(22).adv_use_count = 0;
    Chip(23).adv_use_count = 0;
    chips_depot->MakeChipAvailable(24);
    EXPECT_EQ(Chip(24).adv_use_count, 0);

    chips_depot->MakeChipAvailable(99); // no such kind: nothing happens
    chips_depot->MakeChipAvailable(30);
    EXPECT_FALSE(Chip(30).adv_is_avail);
}

TEST_F(ChipsDepotTest, AdventureSnapshotRoundTrip)
{
    user_record->_adv_n_completed_levels = 2;
    chips_depot->MakeChipAvailable(5);
    chips_depot->SetCreditAmount(1, 40);
    Chip(21).adv_use_count = 2;
    chips_depot->SetLastUsedBonus(21);

    std::vector<ChipStateData> states;
    chips_depot->GetChipStates(states);
    std::vector<std::int64_t> types;
    for (const ChipStateData& s : states)
        types.push_back(s.type);
    EXPECT_EQ(types, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 21, 22}));

    chips_depot->ResetChipStates();
    EXPECT_FALSE(Chip(5).adv_is_avail);
    EXPECT_FALSE(Chip(5).adv_urgency);
    EXPECT_EQ(Chip(5).bt_avail_at_level, 3u); // not part of the adventure state
    EXPECT_EQ(Chip(1).credit.amount, 10);
    EXPECT_EQ(Chip(21).adv_use_count, 0);
    EXPECT_EQ(chips_depot->GetLastUsedBonus(), -1);

    states.push_back({99, 1, true, true, 1}); // a kind that no longer exists
    chips_depot->RestoreChipStates(states);
    EXPECT_TRUE(Chip(5).adv_is_avail);
    EXPECT_TRUE(Chip(5).adv_urgency);
    EXPECT_EQ(Chip(1).credit.amount, 40);
    EXPECT_EQ(Chip(21).adv_use_count, 2);
    EXPECT_FALSE(Chip(23).adv_is_avail);
}

// The credits an earlier build stored give way to the file's: every ball's
// and every bonus ball's, and nothing else of the player's progress moves.
TEST_F(ChipsDepotTest, ResetCreditsReturnsEveryCreditingKindToItsFilesAmount)
{
    struct Case {
        std::int64_t type;
        int stored;
        int file;
    };
    const Case cases[] = {
        {1, 40, 10}, {2, 1, 5}, {3, 7, 0}, {6, 30, 8}, // balls
        {21, 9, 2},  {22, 0, 2}, {23, 12, 3},          // bonus balls
    };
    user_record->_adv_n_completed_levels = 2;
    chips_depot->MakeChipAvailable(5);
    chips_depot->MakeChipAvailable(23);
    Chip(21).adv_use_count = 3;
    for (const Case& c : cases)
        ASSERT_TRUE(chips_depot->SetCreditAmount(c.type, c.stored)) << c.type;

    chips_depot->ResetCredits();
    for (const Case& c : cases)
        EXPECT_EQ(chips_depot->GetResCredit(c.type).amount, c.file)
            << "Verify the credit of type " << c.type << ", expected the file's " << c.file << ", got "
            << chips_depot->GetResCredit(c.type).amount;
    EXPECT_TRUE(Chip(5).adv_is_avail && Chip(5).adv_urgency) << "a kind made available stays so";
    EXPECT_TRUE(Chip(23).adv_is_avail && Chip(23).adv_urgency) << "a bonus ball made available stays so";
    EXPECT_EQ(Chip(21).adv_use_count, 3) << "a bonus ball's use count stays";
}

TEST_F(ChipsDepotTest, NoKindsAllowedChoosesNone)
{
    SetMode(GAME_MODE_TOURNEY, 5);
    user_record->_trn_bonus = 10;
    EXPECT_TRUE(Select(0, 1).empty());
    EXPECT_TRUE(reports_.Contains("allow_chip_types > 0")) << reports_.Dump();
    for (const ChipDescEx& ball : chips_depot->GetBalls())
        EXPECT_EQ(ball.bt_use_count, 0) << ball.type;
    EXPECT_EQ(Chip(21).bt_use_count, 0);
    EXPECT_EQ(chips_depot->GetLastUsedBonus(), -1);
}

TEST_F(ChipsDepotTest, MoreBonusKindsThanKindsIsReportedAndTakesOne)
{
    Play(GAME_MODE_BLITZ, 5);
    const std::vector<std::int64_t> types = Select(3, 4);
    EXPECT_TRUE(reports_.Contains("allow_bonus_types <= allow_chip_types")) << reports_.Dump();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_TRUE(types[2] == 21 || types[2] == 22) << types[2];
}

TEST_F(ChipsDepotTest, TourneyLevelsLeaveOneKindOutWithoutABonus)
{
    user_record->SetGameMode(GAME_MODE_TOURNEY, 0);
    struct Case {
        int tourney_bonus;
        std::size_t kinds;
        std::int64_t bonus; // 0: none
    };
    const Case cases[] = {{0, 5, 0}, {10, 6, 21}, {12, 6, 23}, {14, 5, 0}};
    for (const Case& c : cases) {
        // The tourney shows the jar of the bonus chosen for it, and only that.
        user_record->SetTourneyBonus(c.tourney_bonus);
        user_record->ResetTourney(-1);
        SetMode(GAME_MODE_TOURNEY, 5);
        for (unsigned seed : {1u, 2u, 3u}) {
            core::seed_random(seed);
            const std::vector<std::int64_t> types = Select(6, 1);
            ASSERT_EQ(types.size(), c.kinds) << "bonus " << c.tourney_bonus << ", seed " << seed;
            EXPECT_TRUE(Distinct(types));
            EXPECT_FALSE(Has(types, 5)); // not available outside the adventure
            if (c.bonus != 0) {
                EXPECT_EQ(types.back(), c.bonus);
            }
            for (std::size_t i = 0; i + (c.bonus != 0 ? 1 : 0) < types.size(); ++i)
                EXPECT_EQ(Chip(types[i]).kind, CHIP_KIND_BALL);
        }
    }
}

TEST_F(ChipsDepotTest, SameSeedSameChoiceAndUseIsCounted)
{
    Play(GAME_MODE_EXTRAS, 3);
    core::seed_random(99);
    const std::vector<std::int64_t> first = Select(5, 1);
    // Every chosen kind counted once, the bonus ball as the last used one.
    for (std::int64_t type : first)
        EXPECT_EQ(Chip(type).bt_use_count, 1) << type;
    EXPECT_EQ(chips_depot->GetLastUsedBonus(), first.back());

    // The same seed and the same counts give the same choice.
    for (std::int64_t type : first)
        Chip(type).bt_use_count = 0;
    chips_depot->SetLastUsedBonus(-1);
    core::seed_random(99);
    EXPECT_EQ(Select(5, 1), first);
}

TEST_F(ChipsDepotTest, EveryCreditingGroupShowsUpFirst)
{
    // Blitz at level 5: crediting groups 1 (balls 1, 2) and 3 (ball 6), and
    // group 0; five kinds: one round over the groups takes the richest ball
    // of each crediting group, the other three come by key.
    SetMode(GAME_MODE_BLITZ, 5);
    for (unsigned seed : {1u, 5u, 9u, 13u}) {
        core::seed_random(seed);
        const std::vector<std::int64_t> types = Select(5, 0);
        ASSERT_EQ(types.size(), 5u) << seed;
        EXPECT_EQ(types[0], 1) << seed;
        EXPECT_EQ(types[1], 6) << seed;
        EXPECT_TRUE(Distinct(types)) << seed;
    }
}

TEST_F(ChipsDepotTest, AvailabilityByModeAndLevel)
{
    user_record->_adv_n_completed_levels = 7; // ball 5 opens from level 8
    chips_depot->MakeChipAvailable(5);
    struct Case {
        int mode;
        std::uint64_t level;
        bool has_ball_5;
    };
    const Case cases[] = {
        {GAME_MODE_ADVENTURE, 1, true}, {GAME_MODE_TOURNEY, 7, false}, {GAME_MODE_TOURNEY, 8, true},
        {GAME_MODE_BLITZ, 7, false},    {GAME_MODE_BLITZ, 9, true},    {GAME_MODE_EXTRAS, 1, false},
        {GAME_MODE_EXTRAS, 2, true},    {GAME_MODE_NONE, 0, true},
    };
    for (const Case& c : cases) {
        SetMode(c.mode, c.level);
        // Room for every ball: whether ball 5 is a candidate decides.
        EXPECT_EQ(Has(Select(20, 0), 5), c.has_ball_5) << "mode " << c.mode << ", level " << c.level;
    }
}

TEST_F(ChipsDepotTest, AdventurePrefersNewKindsAndAlternatesBonuses)
{
    Play(GAME_MODE_ADVENTURE, 4);
    user_record->_adv_n_completed_levels = 3;
    chips_depot->MakeChipAvailable(5);
    const std::vector<std::int64_t> first = Select(4, 1);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_TRUE(Has(first, 5)) << "a new kind is urgent";
    EXPECT_FALSE(Chip(5).adv_urgency);
    EXPECT_EQ(Chip(5).bt_use_count, 0); // adventure counts no ball use

    // Two bonus candidates with equal use: the last used one is not chosen
    // again while the other is there.
    std::int64_t previous = first.back();
    EXPECT_EQ(Chip(previous).adv_use_count, 1);
    for (int level = 0; level < 4; ++level) {
        const std::int64_t bonus = Select(4, 1).back();
        EXPECT_NE(bonus, previous) << "level " << level;
        EXPECT_TRUE(bonus == 21 || bonus == 22) << bonus;
        previous = bonus;
    }
}

// A bonus ball is dealt exactly while the jar it fills is on show, in
// every mode: the kind's own flags (in play in the adventure, reached in
// the other modes), as an earlier build may have left them, deal no coin
// for a hidden jar, and a jar on show gets its coins.  Without a mode no
// bonus ball is dealt.
TEST_F(ChipsDepotTest, BonusCoinsFallExactlyWhereTheirJarsShow)
{
    struct Case {
        int mode;
        bool kind_in_play;
        bool jar_on_show;
    };
    const Case cases[] = {
        {GAME_MODE_ADVENTURE, true, false}, {GAME_MODE_ADVENTURE, false, true}, {GAME_MODE_ADVENTURE, true, true},
        {GAME_MODE_ADVENTURE, false, false}, {GAME_MODE_BLITZ, true, false},     {GAME_MODE_BLITZ, false, true},
        {GAME_MODE_EXTRAS, true, false},     {GAME_MODE_EXTRAS, false, true},    {GAME_MODE_TOURNEY, false, true},
        {GAME_MODE_NONE, true, true},
    };
    for (const Case& c : cases) {
        user_record->SetGameMode(c.mode, BLITZ_DIFFICULTY_EASY);
        SetMode(c.mode, 5);
        (*user_record->_resource_avails)[GV_BONUS_FIREBALL] = c.jar_on_show;
        Chip(23).adv_is_avail = c.kind_in_play;
        Chip(23).bt_avail_at_level = c.kind_in_play ? 1 : ChipDescEx::never;
        const bool dealt = Has(Select(20, 4), 23);
        EXPECT_EQ(dealt, c.jar_on_show && c.mode != GAME_MODE_NONE)
            << "mode " << c.mode << ", kind in play " << c.kind_in_play << ", jar on show " << c.jar_on_show;
        EXPECT_EQ(user_record->IsBonusOnShow(GV_BONUS_FIREBALL), c.jar_on_show) << "the panel's answer";
    }
}

} // namespace
} // namespace velmo::test
