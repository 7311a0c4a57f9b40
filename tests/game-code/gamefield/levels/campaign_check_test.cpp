// The campaign as a player lives it: levels 1-100 in order on the real board
// with the greedy player of the level check, the level's rewards as the
// player's record gives them, the user-event rules, and a shop that wins
// every plan and buys every construction as soon as the player holds their
// thresholds and prices.  The adventure is entered as the menu enters it,
// so the match credits, the level's time bonus, the constructions' yields
// and the rules' rewards all land in the adventure's resources, which the
// shop spends.  Per seed it prints the level that ends each epoch and what
// is left unspent at the end; the economy must last the campaign (the last
// epoch ends between levels 88 and 98, the city finished before the
// campaign's last levels) at a steady pace (no epoch shorter than half the
// average or longer than twice it).  Every seed is played and printed
// before any is judged, so one that fails hides none of the others.
#include "headless_player.h"

#include "scenes/shop/epochs_depot.h"
#include "user_event_depot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

constexpr std::int64_t campaign_levels = 100;
constexpr std::uint32_t seeds = 8;
// The level after which the last epoch must end, at the soonest and latest.
constexpr std::int64_t last_epoch_from = 88;
constexpr std::int64_t last_epoch_to = 98;
// A level run out of time is played again, at most this many times.
constexpr int tries_per_level = 5;

struct CampaignOutcome {
    std::uint32_t seed = 0;
    // The level after which each epoch's last construction was bought.
    std::vector<std::int64_t> epoch_ends;
    std::array<int, 3> unspent{};
    int replays = 0;
    // The city as each epoch ends: "id upgrade" of every bought construction.
    std::vector<std::string> cities;
};

class CampaignCheck : public ShippedGameFixture {
protected:
    void SetUp() override
    {
        ShippedGameFixture::SetUp();
        CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    }

    void TearDown() override
    {
        user_event_depot.Destroy();
        DestroyEpochsDepot();
        ShippedGameFixture::TearDown();
    }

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
                changed = depot.BuyCurrentConstruction(i) || changed;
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
            }
        }
    }

    CampaignOutcome PlayCampaign(std::uint32_t seed)
    {
        CampaignOutcome outcome;
        outcome.seed = seed;
        user_record.Destroy();
        user_record.Create();
        user_event_depot.Destroy();
        user_event_depot.Create();
        CUser& user = *user_record;
        user.StartAdventure();
        user.SetGameMode(GAME_MODE_ADVENTURE, 0);
        for (std::int64_t level = 1; level <= campaign_levels; ++level) {
            EXPECT_EQ(user.GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE), level);
            const std::string text = ShippedLevelText(level);
            if (text.empty()) {
                ADD_FAILURE() << "no level " << level;
                break;
            }
            for (int attempt = 0; attempt < tries_per_level; ++attempt) {
                core::seed_random(seed * 104729u + std::uint32_t(level) * 31u + std::uint32_t(attempt));
                user.SetLevelPlaying(0, 0);
                HeadlessRun run(GAME_MODE_ADVENTURE * 1000 + level, text);
                if (user_event_depot.exists()) {
                    const LevelPlayStatistics statistics = run.Field().GetStatistics();
                    UserEventArgs args;
                    args.statistics = &statistics;
                    user_event_depot->FireEvents(UE_KIND_LEVEL_START, args);
                }
                const bool finished = run.Play() >= 0.0f;
                if (finished)
                    user.CompleteLevel(run.Field().GetStatistics(), 0, 0);
                user.ClearLevelPlaying(0, 0);
                if (finished)
                    break;
                ++outcome.replays;
            }
            user.NextLevel(0, 0);
            Shop(level, outcome);
        }
        for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
            outcome.unspent[std::size_t(r - GV_RESOURCE_1)] = user.GetValue(r);
        return outcome;
    }
};

TEST_F(CampaignCheck, TheEconomyLastsTheCampaignAtASteadyPace)
{
    const std::size_t epochs = epochs_depot->GetEpochCount();
    ASSERT_EQ(epochs, 7u);
    std::vector<CampaignOutcome> outcomes;
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        outcomes.push_back(PlayCampaign(seed));
        const CampaignOutcome& outcome = outcomes.back();
        std::string ends;
        for (std::int64_t level : outcome.epoch_ends)
            ends += " " + std::to_string(level);
        std::printf("seed %u: epochs end after levels%s; unspent gold %d, marble %d, timber %d; %d levels replayed\n", seed,
                    ends.c_str(), outcome.unspent[0], outcome.unspent[1], outcome.unspent[2], outcome.replays);
        for (std::size_t e = 0; e < outcome.cities.size(); ++e)
            std::printf("seed %u, city as epoch %zu ends:%s\n", seed, e + 1, outcome.cities[e].c_str());
        std::fflush(stdout);
    }
    for (const CampaignOutcome& outcome : outcomes) {
        const std::uint32_t seed = outcome.seed;
        EXPECT_EQ(outcome.epoch_ends.size(), epochs) << "seed " << seed << ": the city is not finished by level 100";
        if (outcome.epoch_ends.size() != epochs)
            continue;
        EXPECT_GE(outcome.epoch_ends.back(), last_epoch_from) << "seed " << seed << ": the city is finished too early";
        EXPECT_LE(outcome.epoch_ends.back(), last_epoch_to) << "seed " << seed << ": the city is finished too late";
        const double average = double(outcome.epoch_ends.back()) / double(epochs);
        std::int64_t previous = 0;
        for (std::size_t e = 0; e < epochs; ++e) {
            const double length = double(outcome.epoch_ends[e] - previous);
            EXPECT_GE(length, average / 2.0) << "seed " << seed << ": epoch " << e + 1 << " is over too soon";
            EXPECT_LE(length, average * 2.0) << "seed " << seed << ": epoch " << e + 1 << " lasts too long";
            previous = outcome.epoch_ends[e];
        }
    }
}

} // namespace
} // namespace velmo::test
