// The campaign as a player lives it, on the headless board: levels in order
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
// failure the outcome reports, never a level skipped.
//
// The campaign check judges these campaigns; the level check plays every
// level with the city such a campaign has built by then.
#pragma once

#include "headless_player.h"

#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/shop/epochs_depot.h"
#include "user_event_depot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmo::test {

constexpr std::int64_t campaign_levels = 100;
// The first seed of the campaigns the checks play (CI's campaign check, and
// the epoch ends the level check plays each level with).  The prices and
// the income margin were set on seeds 1-40, so the checks play seeds that
// set nothing; a sweep plays others.
constexpr std::uint32_t campaign_check_first_seed = 1001;
// Restarts of one epoch after which the player is taken to be stuck.
constexpr int restarts_allowed = 3;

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
    // Per level played (its number first), what it brought by source: the
    // level's time bonus, the city's and the milestones' yield paid with the
    // level, the extra time paid, and the seconds played (every attempt);
    // the rest of what it brought is the chips' credits (and the rules' rare
    // rewards).
    struct Sources {
        std::int64_t level = 0;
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

// A level played with a clock no player can beat; 0 for none.
inline std::int64_t campaign_impossible_level = 0;

// What the shop does for a player who buys as soon as they can: every
// plan whose thresholds are held is won, every construction with its
// plan and price is bought, a finished epoch is celebrated.
inline void CampaignShop(std::int64_t level, CampaignOutcome& outcome)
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
inline bool PlayCampaignLevel(std::int64_t level, const std::string& text, std::uint32_t seed, int pace_ms, int& attempt,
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
        const bool impossible = level == campaign_impossible_level;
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
            LevelPlayStatistics& statistics = run.Field().GetStatistics();
            user.CompleteLevel(statistics, 0, 0);
            // What the level is paid on top of its credits, as the record
            // books it (the rules that fire as the level completes add
            // their yields for the levels after it): the time bonus and
            // the yield.
            outcome.playing.time_bonus = statistics.bonus_res_amount;
            for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
                outcome.playing.yield += user._adv_level_bonus_resources[std::size_t(r)];
            outcome.playing.yield -= statistics.bonus_res_amount;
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

// A new adventure on the record the depots set up, as the menu starts one
// (the jars keep the chips depot's limits), with the user-event rules.
inline void StartCampaign(std::uint32_t seed, int pace_ms, CampaignOutcome& outcome)
{
    outcome = CampaignOutcome{};
    outcome.seed = seed;
    outcome.pace_ms = pace_ms;
    user_event_depot.Destroy();
    user_event_depot.Create();
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_NONE, 0);
    user.SetAdventureFinished();
    user.StartAdventure();
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    int minimum = 0;
    user.GetValueLimits(GV_BONUS_HAMMER, minimum, outcome.hammer_limit);
}

// The campaign played on from the player's level to `last_level` (the
// campaign's last unless set), as the player lives it.
inline void PlayCampaignOn(std::uint32_t seed, int pace_ms, CampaignOutcome& outcome,
                           std::int64_t last_level = campaign_levels)
{
    CUser& user = *user_record;
    int attempt = 0;
    std::int64_t restarted_epoch = -1;
    int restarts = 0;
    for (std::int64_t level = user.GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE); level <= last_level;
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
        outcome.playing.level = level;
        if (!PlayCampaignLevel(level, text, seed, pace_ms, attempt, outcome)) {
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
        CampaignShop(level, outcome);
    }
    if (!user.AreEpochsComplete())
        for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
            outcome.unspent[std::size_t(r - GV_RESOURCE_1)] = user.GetValue(r);
}

inline CampaignOutcome PlayCampaign(std::uint32_t seed, int pace_ms)
{
    CampaignOutcome outcome;
    StartCampaign(seed, pace_ms, outcome);
    PlayCampaignOn(seed, pace_ms, outcome);
    return outcome;
}

// Where the epochs end for the campaign's player at a pace: per epoch the
// median, over `seeds` campaigns from the checks' first seed, of the level
// after which its last construction was bought; an epoch some campaign did
// not finish ends after the campaign's last level for it.  The rules the campaigns played
// with are gone afterwards.
inline std::vector<std::int64_t> MeasuredEpochEnds(int pace_ms, std::uint32_t seeds)
{
    const std::size_t epochs = epochs_depot->GetEpochCount();
    std::vector<std::vector<std::int64_t>> ends(epochs);
    for (std::uint32_t seed = campaign_check_first_seed; seed < campaign_check_first_seed + seeds; ++seed) {
        const CampaignOutcome outcome = PlayCampaign(seed, pace_ms);
        for (std::size_t e = 0; e < epochs; ++e)
            ends[e].push_back(e < outcome.epoch_ends.size() ? outcome.epoch_ends[e] : campaign_levels);
    }
    user_event_depot.Destroy();
    std::vector<std::int64_t> medians;
    for (std::vector<std::int64_t>& levels : ends) {
        std::sort(levels.begin(), levels.end());
        medians.push_back(levels[levels.size() / 2]);
    }
    return medians;
}

} // namespace velmo::test
