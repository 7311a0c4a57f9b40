// The campaign check: the campaigns of the campaign player
// (campaign_player.h), levels 1-100 in order as a player lives them, judged.
//
// Per seed and pace it prints the level that ends each epoch, what is left
// unspent when the last epoch ends, the levels lost and the extra time
// bought; the economy must last the campaign (the last epoch ends between
// levels 88 and 98) at a steady pace (no epoch shorter than half the average
// or longer than twice it).  Every campaign is played and printed before any
// is judged, so one that fails hides none of the others.
//
// CI plays three seeds from campaign_check_first_seed (seeds that set no
// price) at two paces; a sweep sets CAMPAIGN_CHECK_PACES_MS
// (thinking times before each move, "1000,2000,3000"), CAMPAIGN_CHECK_FIRST_SEED
// and CAMPAIGN_CHECK_SEEDS, and CAMPAIGN_CHECK_PRICE_PERCENT to play with
// every construction's price scaled (tools/levels/sweep.py runs it so);
// CAMPAIGN_CHECK_VERBOSE=1 prints every level played, its kinds and the
// resources held after it.
#include "campaign_player.h"

#include "../../depots/stored_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// The level after which the last epoch must end, at the soonest and latest.
constexpr std::int64_t last_epoch_from = 88;
constexpr std::int64_t last_epoch_to = 98;
// What levels 1-100 bring, at least, in percent of the whole city's price:
// the poorest campaign of the wide sweep (seeds 1-40 at a move every 1, 2
// and 3 s), which CI's few seeds cannot all play.
constexpr long margin_percent = 111;


// The thinking times of the campaigns to play, in milliseconds.
std::vector<int> Paces()
{
    const char* text = std::getenv("CAMPAIGN_CHECK_PACES_MS");
    std::vector<int> paces;
    std::stringstream list(text != nullptr && *text != '\0' ? text : "1000,3000");
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty())
            paces.push_back(std::stoi(item));
    return paces;
}

// The epochs file with every construction's price in resource r times
// percents[r - 1] / 100.
std::string ScaledEpochs(const std::string& text, const std::array<long, 3>& percents)
{
    static const std::regex price(R"(<Price>.*?</Price>)");
    static const std::regex amount(R"re(type="([123])" amount="(\d+)")re");
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), price), end; it != end; ++it) {
        out.append(from, text.cbegin() + it->position());
        const std::string element = it->str();
        std::string scaled;
        auto at = element.cbegin();
        for (std::sregex_iterator a(element.begin(), element.end(), amount); a != std::sregex_iterator(); ++a) {
            scaled.append(at, element.cbegin() + a->position());
            const long percent = percents[std::size_t(std::stol((*a)[1].str()) - 1)];
            scaled += "type=\"" + (*a)[1].str() + "\" amount=\"" + std::to_string(std::stol((*a)[2].str()) * percent / 100) + "\"";
            at = element.cbegin() + a->position() + a->length();
        }
        scaled.append(at, element.cend());
        out += scaled;
        from = text.cbegin() + it->position() + it->length();
    }
    out.append(from, text.cend());
    return out;
}

// CAMPAIGN_CHECK_PRICE_PERCENT: one percent for every resource, or three
// (gold, marble, timber) apart by commas; 100 each unless set.
std::array<long, 3> PricePercents()
{
    std::array<long, 3> percents{100, 100, 100};
    const char* text = std::getenv("CAMPAIGN_CHECK_PRICE_PERCENT");
    if (text == nullptr || *text == '\0')
        return percents;
    std::stringstream list(text);
    std::string item;
    for (std::size_t r = 0; r < 3 && std::getline(list, item, ','); ++r)
        percents[r] = std::stol(item);
    if (std::string(text).find(',') == std::string::npos)
        percents.fill(percents[0]);
    return percents;
}

// What the first minute of extra time costs, at the least and the most, in
// shares of what a level brings where it is offered: about half, so a
// player short of time pays for it with some of the level's earnings.
constexpr double extra_time_share_least = 0.25;
constexpr double extra_time_share_most = 1.0;

// Per stretch of levels that share the first minute's price, that price
// against what those levels brought in the campaigns played (credits, time
// bonus and yield, the extra time paid in the level given back): a price
// far below the share gives a slower player time for next to nothing, one
// far above it is no offer at all.
void ExpectExtraTimePricedByWhatALevelBrings(const std::vector<CampaignOutcome>& outcomes)
{
    // Level -> what it brought, summed over the campaigns, and how often.
    std::map<std::int64_t, std::pair<double, int>> brought;
    for (const CampaignOutcome& outcome : outcomes)
        for (std::size_t i = 0; i < outcome.sources.size() && i < outcome.income.size(); ++i) {
            std::pair<double, int>& level = brought[outcome.sources[i].level];
            level.first += double(outcome.income[i] + outcome.sources[i].extra_time);
            ++level.second;
        }
    const auto price = [](std::int64_t level) {
        return adventure_depot->GetExtraTimePrice(std::uint64_t(level), 1);
    };
    std::int64_t first = 1;
    for (std::int64_t last = 1; last <= campaign_levels; ++last) {
        if (last < campaign_levels && price(last + 1) == price(last))
            continue;
        double per_level = 0.0;
        int levels = 0;
        for (std::int64_t level = first; level <= last; ++level) {
            const auto found = brought.find(level);
            if (found == brought.end())
                continue;
            per_level += found->second.first / double(found->second.second);
            ++levels;
        }
        const std::string stretch = "levels " + std::to_string(first) + "-" + std::to_string(last);
        EXPECT_GT(levels, 0) << stretch << ": no campaign won them";
        if (levels > 0) {
            per_level /= double(levels);
            const double share = double(price(last)) / per_level;
            std::printf("extra time in %s: the first minute %d, %.0f%% of the %.0f a level brought\n", stretch.c_str(),
                        price(last), 100.0 * share, per_level);
            EXPECT_GE(share, extra_time_share_least)
                << stretch << ": the first minute of extra time costs " << price(last) << ", too little of the "
                << per_level << " a level brings";
            EXPECT_LE(share, extra_time_share_most)
                << stretch << ": the first minute of extra time costs " << price(last) << ", more than the " << per_level
                << " a level brings";
        }
        first = last + 1;
    }
}

class CampaignCheck : public ShippedGameFixture {
protected:
    void SetUp() override
    {
        ShippedGameFixture::SetUp();
        const std::array<long, 3> percents = PricePercents();
        if (percents != std::array<long, 3>{100, 100, 100}) {
            DestroyEpochsDepot();
            core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile("Settings/Scenes/Shop/epochs.xml");
            ASSERT_TRUE(stream);
            std::string text(stream->GetSize(), '\0');
            text.resize(stream->Read(text.data(), static_cast<unsigned long>(text.size())));
            const CXmlFile file(ScaledEpochs(text, percents), true);
            epochs_depot.Create(file.SelectNode("Epochs"));
            std::printf("every construction's price at %ld%% in gold, %ld%% in marble, %ld%% in timber\n", percents[0],
                        percents[1], percents[2]);
        }
    }

    void TearDown() override
    {
        user_event_depot.Destroy();
        ShippedGameFixture::TearDown();
    }
};

// The price of a resource within an epoch: construction by construction it
// never falls and rises by at most half, so one construction priced out of
// step with its epoch (twice its price in one resource, say) stands out.
// The campaign's first construction (the pier, priced for the first
// level's earnings) opens the city below the rest: the campaign check
// requires it to be bought after the first level instead.
TEST_F(CampaignCheck, EachEpochsPricesClimbStepByStep)
{
    const std::vector<EpochDesc>& epochs = epochs_depot->GetEpochs();
    ASSERT_EQ(epochs.size(), 7u);
    const auto amount = [](const ConstructionDesc& c, std::int64_t type) {
        for (const ResourceAmount& entry : c.price)
            if (entry.type == type)
                return entry.amount;
        return 0;
    };
    for (std::size_t e = 0; e < epochs.size(); ++e) {
        const std::vector<ConstructionDesc>& constructions = epochs[e].constructions;
        for (std::size_t i = e == 0 ? 2 : 1; i < constructions.size(); ++i) {
            for (std::int64_t type = GV_RESOURCE_1; type <= GV_RESOURCE_3; ++type) {
                const int before = amount(constructions[i - 1], type);
                const int now = amount(constructions[i], type);
                EXPECT_EQ(before == 0, now == 0) << constructions[i].id << ": resource " << type
                                                 << " is priced in only part of its epoch";
                EXPECT_GE(now, before) << constructions[i].id << " costs less of resource " << type << " than "
                                       << constructions[i - 1].id;
                EXPECT_LE(2 * now, 3 * before) << constructions[i].id << " costs more than half as much again of resource "
                                               << type << " as " << constructions[i - 1].id;
            }
        }
    }
}

// A level the player cannot finish: every minute of extra time the player
// holds the price of is bought, then every life but the last is lost on it,
// then the epoch is restarted (back to level 1 with fresh lives and the
// resources of the epoch's start); after the last restart allowed the
// campaign ends there, reported, and no later level is played.
// The campaign's first construction is priced for the first level however
// it is won: the time bonus of the level won at once (its whole clock left)
// pays for its plan's threshold and its price.
TEST_F(CampaignCheck, TheFirstLevelWonAtOncePaysForThePier)
{
    LevelDesc desc;
    std::string error;
    ASSERT_TRUE(ReadLevelText(ShippedLevelText(1), desc, error)) << error;
    const double range = double(common_depot->GetLastLevel(GAME_MODE_ADVENTURE) -
                                common_depot->GetFirstLevel(GAME_MODE_ADVENTURE) + 1);
    const long bonus = std::lround(double(int(desc.settings.play_time)) * double(adventure_depot->GetTimeMultiplier()) *
                                   (double(adventure_depot->GetLevelMultiplier()) / range + 1.0));
    const ConstructionDesc& pier = epochs_depot->GetEpochs()[0].constructions[0];
    for (const std::vector<ResourceAmount>* list : {&pier.plan_price, &pier.price})
        for (const ResourceAmount& entry : *list) {
            EXPECT_EQ(entry.type, GV_RESOURCE_1) << pier.id << " asks for gold only";
            EXPECT_LE(entry.amount, bonus) << pier.id << ": more than the first level's time bonus of " << bonus;
        }
}

TEST_F(CampaignCheck, ALevelNoOneFinishesCostsLivesRestartsTheEpochAndIsReported)
{
    campaign_impossible_level = 3;
    const CampaignOutcome outcome = PlayCampaign(1, 1000);
    campaign_impossible_level = 0;
    const int lives = int(common_depot->GetStartLives());
    const int rounds = restarts_allowed + 1;
    EXPECT_EQ(outcome.stuck_at, 3);
    EXPECT_EQ(outcome.epoch_restarts, rounds);
    EXPECT_EQ(outcome.levels_lost, rounds * lives);
    EXPECT_EQ(outcome.lives_lost, rounds * (lives - 1));
    EXPECT_GT(outcome.extra_time_bought, 0) << "the first level's earnings buy a minute";
    EXPECT_TRUE(outcome.epoch_ends.empty());
    // Levels 1 and 2 are won once per round, level 3 never.
    EXPECT_EQ(outcome.income.size(), std::size_t(2 * rounds));
    EXPECT_EQ(user_record->GetLevel(GAME_MODE_ADVENTURE, 0), 3);
}

TEST_F(CampaignCheck, TheEconomyLastsTheCampaignAtASteadyPace)
{
    const std::size_t epochs = epochs_depot->GetEpochCount();
    ASSERT_EQ(epochs, 7u);
    const auto first_seed = std::uint32_t(EnvNumber("CAMPAIGN_CHECK_FIRST_SEED", campaign_check_first_seed));
    const auto seed_count = std::uint32_t(EnvNumber("CAMPAIGN_CHECK_SEEDS", 3));
    std::vector<CampaignOutcome> outcomes;
    // What the whole city costs, for the margin.
    long city_price = 0;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& construction : epoch.constructions)
            for (const ResourceAmount& entry : construction.price)
                city_price += entry.amount;
    for (int pace : Paces()) {
        for (std::uint32_t seed = first_seed; seed < first_seed + seed_count; ++seed) {
            outcomes.push_back(PlayCampaign(seed, pace));
            const CampaignOutcome& outcome = outcomes.back();
            std::string ends;
            for (std::int64_t level : outcome.epoch_ends)
                ends += " " + std::to_string(level);
            std::printf("pace %d ms, seed %u: epochs end after levels%s; unspent gold %d, marble %d, timber %d; %d levels "
                        "lost, %d lives lost, %d epoch restarts, %d extra time bought for %d; stuck at level %lld\n",
                        pace, seed, ends.c_str(), outcome.unspent[0], outcome.unspent[1], outcome.unspent[2],
                        outcome.levels_lost, outcome.lives_lost, outcome.epoch_restarts, outcome.extra_time_bought,
                        outcome.extra_time_spent, static_cast<long long>(outcome.stuck_at));
            std::string bought;
            for (const auto& [id, level] : outcome.bought)
                bought += " " + id + " " + std::to_string(level);
            std::printf("pace %d ms, seed %u: bought after levels:%s\n", pace, seed, bought.c_str());
            std::printf("pace %d ms, seed %u: the first level brought %d\n", pace, seed,
                        outcome.income.empty() ? 0 : outcome.income.front());
            std::printf("pace %d ms, seed %u: constructions held back by gold %d, marble %d, timber %d\n", pace, seed,
                        outcome.held_back[0], outcome.held_back[1], outcome.held_back[2]);
            std::string income;
            for (std::size_t first = 0; first < outcome.income.size(); first += 10) {
                const std::size_t last = std::min(first + 10, outcome.income.size());
                income += " " + std::to_string(std::accumulate(outcome.income.begin() + std::ptrdiff_t(first),
                                                               outcome.income.begin() + std::ptrdiff_t(last), 0) /
                                               int(last - first));
            }
            std::printf("pace %d ms, seed %u: brought per level, by ten levels played:%s\n", pace, seed, income.c_str());
            // The same by source: chips' credits, time bonus, yield, extra
            // time paid, seconds played; what sets one campaign apart.
            std::string by_source;
            for (std::size_t first = 0; first < outcome.sources.size(); first += 10) {
                const std::size_t last = std::min(first + 10, outcome.sources.size());
                std::array<int, 5> sum{};
                for (std::size_t i = first; i < last; ++i) {
                    const CampaignOutcome::Sources& level = outcome.sources[i];
                    sum[0] += outcome.income[i] + level.extra_time - level.time_bonus - level.yield;
                    sum[1] += level.time_bonus;
                    sum[2] += level.yield;
                    sum[3] += level.extra_time;
                    sum[4] += level.seconds;
                }
                by_source += " |";
                for (int part : sum)
                    by_source += " " + std::to_string(part / int(last - first));
            }
            std::printf("pace %d ms, seed %u: per level by ten levels played (credits, time bonus, yield, extra time paid, "
                        "seconds played):%s\n",
                        pace, seed, by_source.c_str());
            std::string every;
            for (int brought : outcome.income)
                every += " " + std::to_string(brought);
            std::printf("pace %d ms, seed %u: brought by each level played:%s\n", pace, seed, every.c_str());
            const long brought = std::accumulate(outcome.income.begin(), outcome.income.end(), 0L);
            std::printf("pace %d ms, seed %u: the levels played bring %ld, %ld%% of the city's price %ld\n", pace, seed,
                        brought, city_price > 0 ? 100 * brought / city_price : 0L, city_price);
            for (std::size_t e = 0; e < outcome.cities.size(); ++e)
                std::printf("pace %d ms, seed %u, city as epoch %zu ends:%s\n", pace, seed, e + 1, outcome.cities[e].c_str());
            std::fflush(stdout);
        }
    }
    const bool shipped_prices = PricePercents() == std::array<long, 3>{100, 100, 100};
    for (const CampaignOutcome& outcome : outcomes) {
        const std::string who = "pace " + std::to_string(outcome.pace_ms) + " ms, seed " + std::to_string(outcome.seed);
        // The jars fill to the limits the chips depot gives them, not the
        // record's default.
        EXPECT_EQ(outcome.hammer_limit, 24) << who << ": the hammer jar's limit";
        EXPECT_EQ(outcome.stuck_at, 0) << who << ": the player cannot get past level " << outcome.stuck_at;
        // The pier is priced for what the first level brings: every player
        // buys it after the first level.
        ASSERT_FALSE(outcome.bought.empty()) << who;
        const ConstructionDesc& pier = epochs_depot->GetEpochs()[0].constructions[0];
        EXPECT_EQ(outcome.bought.front(), std::make_pair(pier.id, std::int64_t(1)))
            << who << ": the first construction is not bought after the first level";

        EXPECT_EQ(outcome.epoch_ends.size(), epochs) << who << ": the city is not finished by level 100";
        // The margin: levels 1-100 bring about enough for a city 10%
        // dearer (the wide sweep's poorest campaign, seed 32 at a move
        // every 3 s, brings 112% of the price; with every price 10%
        // higher every campaign of seeds 1-20 finishes the city, the last
        // after level 98; at the former prices campaigns brought 110% to
        // 114% and several of them did not).
        if (shipped_prices) {
            const long brought = std::accumulate(outcome.income.begin(), outcome.income.end(), 0L);
            EXPECT_GE(100 * brought, margin_percent * city_price)
                << who << ": levels 1-100 bring " << brought << ", less than " << margin_percent << "% of the city's price "
                << city_price;
        }
        if (outcome.epoch_ends.size() != epochs)
            continue;
        EXPECT_GE(outcome.epoch_ends.back(), last_epoch_from) << who << ": the city is finished too early";
        EXPECT_LE(outcome.epoch_ends.back(), last_epoch_to) << who << ": the city is finished too late";
        const double average = double(outcome.epoch_ends.back()) / double(epochs);
        std::int64_t previous = 0;
        for (std::size_t e = 0; e < epochs; ++e) {
            const double length = double(outcome.epoch_ends[e] - previous);
            EXPECT_GE(length, average / 2.0) << who << ": epoch " << e + 1 << " is over too soon";
            EXPECT_LE(length, average * 2.0) << who << ": epoch " << e + 1 << " lasts too long";
            previous = outcome.epoch_ends[e];
        }
    }
    ExpectExtraTimePricedByWhatALevelBrings(outcomes);
}

// A campaign an earlier build saved, as its profile stands: at level 4 of
// the first epoch with the pier built, its chips crediting what that
// build's content gave them (a ruby 10 gold, an emerald 5, an amethyst 8
// marble, an amber 6 timber), in the chips and in the epoch's snapshot.
// Loaded by this build, the player keeps every resource, construction and
// level, the chips credit what the content gives now, and the campaign,
// played on, finishes the city.
TEST_F(CampaignCheck, ACampaignAnEarlierBuildSavedFinishesTheCity)
{
    const std::map<std::int64_t, int> earlier_credits{{1, 10}, {2, 5}, {6, 8}, {7, 6}};
    StoredProfile profile;
    CampaignOutcome outcome;
    StartCampaign(1, 1000, outcome);
    PlayCampaignOn(1, 1000, outcome, 3);
    CUser& user = *user_record;
    ASSERT_EQ(user.GetLevel(GAME_MODE_ADVENTURE, 0), 4);
    ASSERT_EQ(user._i_epoch, 0u);
    const ConstructionDesc& pier = epochs_depot->GetEpochs()[0].constructions[0];
    ASSERT_TRUE(user.IsConstructionBought(pier.id));
    std::map<std::int64_t, int> now_credits;
    for (const auto& [type, amount] : earlier_credits) {
        now_credits[type] = chips_depot->FindChip(type)->default_credit.amount;
        ASSERT_NE(now_credits[type], amount) << "chip " << type;
        ASSERT_TRUE(chips_depot->SetCreditAmount(type, amount));
    }
    for (ChipStateData& state : user._adv_start_epoch_chips)
        if (earlier_credits.count(state.type) != 0)
            state.adv_amount = earlier_credits.at(state.type);
    const CUser::ValueSet resources = user._adv_resources;
    const std::uint64_t bought = user.GetBoughtCount();
    ASSERT_TRUE(profile.Save());

    // A new run of the game: a fresh record's adventure and fresh rules,
    // then the profile.
    user.SetAdventureFinished();
    user.StartAdventure();
    user_event_depot.Destroy();
    user_event_depot.Create();
    ASSERT_TRUE(profile.Load());
    EXPECT_EQ(user.GetLevel(GAME_MODE_ADVENTURE, 0), 4);
    EXPECT_TRUE(user._adv_resources == resources) << "the resources are kept";
    EXPECT_EQ(user.GetBoughtCount(), bought);
    EXPECT_TRUE(user.IsConstructionBought(pier.id));
    for (const auto& [type, amount] : now_credits)
        EXPECT_EQ(chips_depot->GetResCredit(type).amount, amount) << "chip " << type << " credits what it credits now";

    PlayCampaignOn(1, 1000, outcome);
    std::string ends;
    for (std::int64_t level : outcome.epoch_ends)
        ends += " " + std::to_string(level);
    std::printf("the campaign saved at level 4: epochs end after levels%s\n", ends.c_str());
    EXPECT_EQ(outcome.stuck_at, 0);
    EXPECT_EQ(outcome.epoch_ends.size(), epochs_depot->GetEpochCount()) << "the city is not finished by level 100";
    EXPECT_TRUE(user.AreEpochsComplete());
}

} // namespace
} // namespace velmo::test
