// The campaign as a player lives it: levels 1-100 in order on the real board
// with the greedy player of the level check, the level's rewards as the
// player's record gives them, the user-event rules, and a shop that wins
// every plan and buys every construction as soon as the player holds their
// thresholds and prices.  The adventure is entered as the menu enters it,
// so the match credits, the level's time bonus, the constructions' yields
// and the rules' rewards all land in the adventure's resources, which the
// shop spends, and the jars keep the limits the chips depot gives them.
//
// A level run out of time ends as the game scene ends it: the extra time
// offered is bought whenever the player holds its price (in the resource
// they hold most of, dearer with every purchase); else a life is lost and
// the level replayed on a new board; with the last life gone the epoch is
// restarted from its start, as the menu's restart does, and once the city
// is complete a fresh set of lives is given.  A level the player cannot get
// past (its epoch restarted `restarts_allowed` times) ends the campaign as a
// failure the check reports, never a level skipped.
//
// Per seed and pace it prints the level that ends each epoch, what is left
// unspent when the last epoch ends, the levels lost and the extra time
// bought; the economy must last the campaign (the last epoch ends between
// levels 88 and 98) at a steady pace (no epoch shorter than half the average
// or longer than twice it).  Every campaign is played and printed before any
// is judged, so one that fails hides none of the others.
//
// CI plays a few seeds at two paces; a sweep sets CAMPAIGN_CHECK_PACES_MS
// (thinking times before each move, "1000,2000,3000"), CAMPAIGN_CHECK_FIRST_SEED
// and CAMPAIGN_CHECK_SEEDS, and CAMPAIGN_CHECK_PRICE_PERCENT to play with
// every construction's price scaled (tools/levels/sweep.py runs it so);
// CAMPAIGN_CHECK_VERBOSE=1 prints every level played, its kinds and the
// resources held after it.
#include "headless_player.h"

#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/shop/epochs_depot.h"
#include "user_event_depot.h"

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

constexpr std::int64_t campaign_levels = 100;
// The level after which the last epoch must end, at the soonest and latest.
constexpr std::int64_t last_epoch_from = 88;
constexpr std::int64_t last_epoch_to = 98;
// Restarts of one epoch after which the player is taken to be stuck.
constexpr int restarts_allowed = 3;
// What levels 1-100 bring, at least, in percent of the whole city's price.
constexpr long margin_percent = 112;

struct CampaignOutcome {
    std::uint32_t seed = 0;
    int pace_ms = 0;
    // The level after which each epoch's last construction was bought.
    std::vector<std::int64_t> epoch_ends;
    // Held when the last epoch ended (else at the campaign's end).
    std::array<int, 3> unspent{};
    int levels_lost = 0;
    int lives_lost = 0;
    int epoch_restarts = 0;
    int extra_time_bought = 0;
    int extra_time_spent = 0;
    // The level the player could not get past; 0 when none.
    std::int64_t stuck_at = 0;
    // The hammer jar's limit in the record that played.
    int hammer_limit = 0;
    // The city as each epoch ends: "id upgrade" of every bought construction.
    std::vector<std::string> cities;
    // The level after which each construction was bought, in order.
    std::vector<std::pair<std::string, std::int64_t>> bought;
    // Per resource, the constructions it held back: short of its price at
    // the last visit to the shop before the purchase.
    std::array<int, 3> held_back{};
    // What the levels brought (every resource together), per level played.
    std::vector<int> income;
    // Per level played, what it brought by source: the level's time bonus,
    // the city's and the milestones' yield after every level, the extra
    // time paid, and the seconds played (every attempt); the rest of what
    // it brought is the chips' credits (and the rules' rare rewards).
    struct Sources {
        int time_bonus = 0;
        int yield = 0;
        int extra_time = 0;
        int seconds = 0;
    };
    std::vector<Sources> sources;
    Sources playing;
    // Internal: the resources each construction was last short of.
    std::map<std::string, std::array<bool, 3>> short_of;
};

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

    // A level played with a clock no player can beat; 0 for none.
    static inline std::int64_t impossible_level = 0;

    // What the shop does for a player who buys as soon as they can: every
    // plan whose thresholds are held is won, every construction with its
    // plan and price is bought, a finished epoch is celebrated.
    static void Shop(std::int64_t level, CampaignOutcome& outcome)
    {
        CUser& user = *user_record;
        const CEpochsDepot& depot = *epochs_depot;
        for (bool changed = true; changed && !user.AreEpochsComplete();) {
            changed = false;
            bool all_bought = true;
            for (std::size_t i = 0; i < depot.GetCurrentConstructionCount(); ++i) {
                const std::string id = depot.GetCurrentConstructionId(i);
                if (!user.HasConstructionPlan(id) && depot.CanAffordPlan(i))
                    user.SetHasPlan(id);
                const bool was_bought = user.IsConstructionBought(id);
                std::array<bool, 3> short_now{};
                for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                    short_now[std::size_t(r - GV_RESOURCE_1)] = user.GetValue(r) < depot.GetConstructionPrice(i, r);
                if (depot.BuyCurrentConstruction(i)) {
                    changed = true;
                    outcome.bought.emplace_back(id, level);
                    const auto found = outcome.short_of.find(id);
                    for (std::size_t r = 0; found != outcome.short_of.end() && r < 3; ++r)
                        outcome.held_back[r] += found->second[r] ? 1 : 0;
                } else if (!was_bought) {
                    outcome.short_of[id] = short_now;
                }
                all_bought = all_bought && user.IsConstructionBought(id);
            }
            if (all_bought) {
                outcome.epoch_ends.push_back(level);
                std::string city;
                for (const auto& [id, state] : user._city.constructions)
                    if (state.bought)
                        city += " " + id + " " + std::to_string(state.upgrade);
                outcome.cities.push_back(city);
                if (user_event_depot.exists())
                    user_event_depot->FireEvents(UE_KIND_EPOCH_COMPLETE, UserEventArgs{});
                user.StartNextEpoch();
                changed = true;
                if (user.AreEpochsComplete())
                    for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                        outcome.unspent[std::size_t(r - GV_RESOURCE_1)] = user.GetValue(r);
            }
        }
    }

    // One level until it is won, as the game scene plays it; false when the
    // player runs out of lives (the epoch is to be restarted).
    static bool PlayLevel(std::int64_t level, const std::string& text, std::uint32_t seed, int pace_ms, int& attempt,
                          CampaignOutcome& outcome)
    {
        CUser& user = *user_record;
        for (;; ++attempt) {
            core::seed_random(seed * 104729u + std::uint32_t(level) * 31u + std::uint32_t(attempt) +
                              std::uint32_t(pace_ms) * 7u);
            user.SetLevelPlaying(0, 0);
            HeadlessRun run(GAME_MODE_ADVENTURE * 1000 + level, text, float(pace_ms) / 1000.0f);
            // A level no player can finish: a second on its clock and a
            // second for every minute bought.
            const bool impossible = level == impossible_level;
            if (impossible)
                run.SetClock(1.0f);
            if (user_event_depot.exists()) {
                const LevelPlayStatistics statistics = run.Field().GetStatistics();
                UserEventArgs args;
                args.statistics = &statistics;
                user_event_depot->FireEvents(UE_KIND_LEVEL_START, args);
            }
            bool finished = run.Play() >= 0.0f;
            outcome.playing.seconds += int(run.Field().GetStatistics().time);
            if (EnvNumber("CAMPAIGN_CHECK_VERBOSE", 0) != 0) {
                std::string kinds;
                for (const ChipDesc& kind : run.Kinds())
                    kinds += " " + std::to_string(kind.type);
                std::printf("level %lld, attempt %d: kinds%s, %s in %.0f s, gold %d marble %d timber %d\n",
                            static_cast<long long>(level), attempt, kinds.c_str(), finished ? "won" : "lost",
                            double(run.Field().GetStatistics().time), user.GetValue(GV_RESOURCE_1),
                            user.GetValue(GV_RESOURCE_2), user.GetValue(GV_RESOURCE_3));
            }
            // The clock ran out: the offer of extra time, bought whenever
            // the player holds its price.
            for (std::uint64_t purchase = 1; !finished; ++purchase) {
                const std::array<int, 3> held = {user.GetValue(GV_RESOURCE_1), user.GetValue(GV_RESOURCE_2),
                                                 user.GetValue(GV_RESOURCE_3)};
                const int price = adventure_depot->GetExtraTimePrice(std::uint64_t(level), purchase);
                const TimeOverDecision offer = DecideAdventureTimeOver(held, user.GetValue(GV_LIVES), price);
                if (offer.choice != TimeOverChoice::offer_extra_time)
                    break;
                user.AddValue(offer.resource, -offer.price);
                ++outcome.extra_time_bought;
                outcome.extra_time_spent += offer.price;
                run.AddTime(impossible ? 1.0f : adventure_depot->GetExtraTime());
                finished = run.Play() >= 0.0f;
            }
            if (finished) {
                user.CompleteLevel(run.Field().GetStatistics(), 0, 0);
                outcome.playing.time_bonus = run.Field().GetStatistics().bonus_res_amount;
                for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                    outcome.playing.yield += user._adv_prize_resources[std::size_t(r)];
                user.ClearLevelPlaying(0, 0);
                return true;
            }
            ++outcome.levels_lost;
            user.ClearLevelPlaying(0, 0);
            if (user.GetValue(GV_LIVES) >= 2) {
                user.AddValue(GV_LIVES, -1);
                ++outcome.lives_lost;
                continue;
            }
            if (!user.AreEpochsComplete())
                return false;
            // After the city is complete the game gives a fresh set of lives.
            user.AddValue(GV_LIVES, int(common_depot->GetStartLives()) - 1);
        }
    }

    static CampaignOutcome PlayCampaign(std::uint32_t seed, int pace_ms)
    {
        CampaignOutcome outcome;
        outcome.seed = seed;
        outcome.pace_ms = pace_ms;
        user_event_depot.Destroy();
        user_event_depot.Create();
        // A new adventure on the record the depots set up, as the menu
        // starts one: the jars keep the chips depot's limits.
        CUser& user = *user_record;
        user.SetGameMode(GAME_MODE_NONE, 0);
        user.SetAdventureFinished();
        user.StartAdventure();
        user.SetGameMode(GAME_MODE_ADVENTURE, 0);
        int minimum = 0;
        user.GetValueLimits(GV_BONUS_HAMMER, minimum, outcome.hammer_limit);
        int attempt = 0;
        std::int64_t restarted_epoch = -1;
        int restarts = 0;
        for (std::int64_t level = user.GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE); level <= campaign_levels;
             level = user.GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE)) {
            const std::string text = ShippedLevelText(level);
            if (text.empty()) {
                ADD_FAILURE() << "no level " << level;
                outcome.stuck_at = level;
                break;
            }
            int before = 0;
            for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                before += user.GetValue(r);
            const int spent_before = outcome.extra_time_spent;
            outcome.playing = CampaignOutcome::Sources{};
            if (!PlayLevel(level, text, seed, pace_ms, attempt, outcome)) {
                // Game over: the menu restarts the epoch with fresh lives.
                const auto epoch = std::int64_t(outcome.epoch_ends.size());
                restarts = epoch == restarted_epoch ? restarts + 1 : 1;
                restarted_epoch = epoch;
                ++outcome.epoch_restarts;
                if (restarts > restarts_allowed) {
                    outcome.stuck_at = level;
                    break;
                }
                user.SetAdventureFinished();
                user.RestoreEpochStart();
                continue;
            }
            int after = 0;
            for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                after += user.GetValue(r);
            // Extra time bought in the level is paid from what it brought.
            outcome.income.push_back(after - before);
            outcome.playing.extra_time = outcome.extra_time_spent - spent_before;
            outcome.sources.push_back(outcome.playing);
            user.NextLevel(0, 0);
            Shop(level, outcome);
        }
        if (!user.AreEpochsComplete())
            for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                outcome.unspent[std::size_t(r - GV_RESOURCE_1)] = user.GetValue(r);
        return outcome;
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
    impossible_level = 3;
    const CampaignOutcome outcome = PlayCampaign(1, 1000);
    impossible_level = 0;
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
    const auto first_seed = std::uint32_t(EnvNumber("CAMPAIGN_CHECK_FIRST_SEED", 1));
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
        // The margin: levels 1-100 bring enough for a city 10% dearer, and
        // some to spare for the resource the player runs short of (the
        // wide sweep's poorest campaign brings 112% of the price and, with
        // every price 10% higher, finishes the city after level 100; at
        // the former prices campaigns brought 110% to 114% and several of
        // them did not).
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
}

} // namespace
} // namespace velmo::test
