// The city scene from the built package, in the real game's window under
// Xvfb.  Once the game has loaded, a watcher stands in for the menu: it opens
// the city empty, with every construction at upgrade 0, 1 and 2 (the
// developer digits' builds), the player's city in the middle of the third
// epoch with a rest on a building for its info and a first build with its
// salute, then the best city; each click goes back to the menu.  The
// screenshots city_*.png are left in screenshots/.
#include "../../shell/timed_watcher.h"
#include "sdl_input.h"
#include "stand_in_scene.h"
#include "window_pixels.h"

#include "controls/info_dialog.h"
#include "core/handles.h"
#include "scenes/city/city_scene.h"
#include "scenes/city/common_city.h"
#include "scenes/shop/epochs_depot.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::GameWindow;
using velmo::test::PushButton;
using velmo::test::Rgb;
using velmo::test::StandInScene;

// Stands in for the menu once the game has loaded: the city comes back to
// it.  The shots keep the pixels at the probes.
class CityWatcher : public TimedWatcher {
public:
    explicit CityWatcher(std::shared_ptr<CGame> game) : TimedWatcher(std::move(game)) {}

    CCommonCity& City() { return *game_->GetCommonCity(); }
    // No construction is still raising or changing its picture.
    bool Settled()
    {
        for (const std::string& id : City().GetConstructions()->GetConstructionIds())
            if (City().GetConstructions()->IsConstructionBusy(id))
                return false;
        return true;
    }

    // The centre of a construction's foot, where its picture is solid.
    static std::pair<int, int> FootOf(CConstruction& c)
    {
        const velmo::core::rect2f r = c.GetRect();
        return {int((r.left + r.right) / 2.0f), int(r.bottom - 30.0f)};
    }

    std::vector<std::pair<int, int>> probes;
    std::map<std::string, std::vector<Rgb>> probed;
    std::shared_ptr<StandInScene> menu;

private:
    void Ready() override
    {
        menu = std::make_shared<StandInScene>("Menu");
        game_->AddScene(SCENE_MENU, menu);
        game_->SwitchScene(SCENE_MENU, 1);
    }
    void Shot(const std::string& name) override
    {
        std::vector<Rgb>& pixels = probed[name];
        for (const auto& [x, y] : probes)
            pixels.push_back(velmo::test::WindowPixel(x, y));
    }
};

// A watcher whose steps the test sets before the game starts.
struct ScriptedWatcher : CityWatcher {
    explicit ScriptedWatcher(std::shared_ptr<CGame> game) : CityWatcher(std::move(game)) { setup(*this); }
    static inline std::function<void(CityWatcher&)> setup;
};

int Distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}


// The player's city at the end of epoch `epochs`: the constructions of the
// epochs up to it bought, decorated, but for the epoch's last (a scaffold)
// and those `finished` names at their upgrade; then shown at once.
void CampaignCity(CityWatcher& w, std::size_t epochs, const std::map<std::string, unsigned>& finished)
{
    user_record->_city.constructions.clear();
    for (std::size_t e = 0; e < epochs && e < epochs_depot->GetEpochCount(); ++e) {
        const auto& constructions = epochs_depot->GetEpochs()[e].constructions;
        for (std::size_t i = 0; i < constructions.size(); ++i) {
            const std::string& id = constructions[i].id;
            const auto named = finished.find(id);
            const unsigned upgrade = e + 1 == epochs && i + 1 == constructions.size() ? 0u
                                     : named != finished.end()                       ? named->second
                                                                                     : 2u;
            user_record->_city.constructions[id] = {true, true, upgrade};
        }
    }
    w.City().ApplyUserCity(false);
}

TEST(CityWindow, TheCityGrowsOnItsCoast)
{
    RealGameRun run;
    std::shared_ptr<CityWatcher> watcher;
    struct Seen {
        int current = 0;
        bool info_open = false;
        bool hovered = false;
        bool highlighted = false;
        bool busy_after_build = false;
        bool idle_after_salute = false;
        std::vector<unsigned> levels;
        int menu_entries = 0;
    } seen;
    // The constructions of the first three epochs (the catalogue's order).
    const std::vector<std::string> early = {"pier",      "net_sheds",  "fish_market", "chapel",
                                            "stone_quay", "tavern",    "watchtower",  "warehouse",
                                            "town_wall", "gatehouse", "guild_hall",  "windmill"};

    CUser::CityState kept;
    ScriptedWatcher::setup = [&](CityWatcher& w) {
        auto enter = [&w](int code) {
            w.Game().SwitchScene(SCENE_CITY, code);
        };
        // A click on the sky: the pointer goes there first, the button
        // goes down and up on the frames after.
        const int sky_x = 300, sky_y = 120;
        auto point = [=] { SDL_WarpMouseInWindow(GameWindow(), sky_x, sky_y); };
        auto press = [=] { PushButton(true, sky_x, sky_y); };
        auto release = [=] { PushButton(false, sky_x, sky_y); };
        w.steps = {
            {0.05f,
             [&w, enter] {
                 // The catalogue names the chip each construction brings;
                 // the shop loads it in the game, the test here.
                 if (!epochs_depot.exists())
                     CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
                 user_record->_city.constructions.clear();
                 w.City().ApplyUserCity(false);
                 for (const std::string& id : w.City().GetConstructions()->GetConstructionIds())
                     w.probes.push_back(CityWatcher::FootOf(*w.City().GetConstructions()->FindConstruction(id)));
                 enter(CCityScene::ENTRY_AT_ONCE);
             }},
            {0.3f, [&w] { w.Shoot("city_empty.png"); }},
            // The developer digits build every construction at a level.
            {0.05f, [&w] { w.City().GetConstructions()->SetAllUpgrades(0); }},
            {1.0f, [&w] { w.Shoot("city_all_upgrade_0.png"); }, [&w] { return w.Settled(); }},
            {0.05f, [&w] { w.City().GetConstructions()->SetAllUpgrades(1); }},
            {0.8f, [&w] { w.Shoot("city_all_upgrade_1.png"); }, [&w] { return w.Settled(); }},
            {0.05f, [&w] { w.City().GetConstructions()->SetAllUpgrades(2); }},
            {0.8f, [&w] { w.Shoot("city_all_upgrade_2.png"); }, [&w] { return w.Settled(); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            // The player's city in the third epoch, then a rest on the tavern.
            {0.1f,
             [&w, &early, enter] {
                 for (std::size_t i = 0; i < early.size(); ++i) {
                     auto& state = user_record->_city.constructions[early[i]];
                     state.has_plan = state.bought = i != 10;
                     state.upgrade = i < 4 ? 2 : i < 8 ? 1 : 0;
                 }
                 w.City().ApplyUserCity(false);
                 enter(CCityScene::ENTRY_AT_ONCE);
             }},
            {0.3f, [&w] { w.Shoot("city_middle_epoch.png"); }},
            {0.05f,
             [&w] {
                 const auto [x, y] = CityWatcher::FootOf(*w.City().GetConstructions()->FindConstruction("tavern"));
                 SDL_WarpMouseInWindow(GameWindow(), x, y);
             }},
            {1.0f, [&w] { w.Shoot("city_hover_info.png"); }},
            {0.05f,
             [&w, &seen, sky_x, sky_y] {
                 CConstruction* tavern = w.City().GetConstructions()->FindConstruction("tavern");
                 seen.info_open = w.City().GetInfoDialog()->GetOpenState() != AWidget::CLOSED;
                 seen.hovered = w.City().GetConstructions()->GetHoveredConstruction() == tavern;
                 seen.highlighted = tavern->IsHighlighted();
                 SDL_WarpMouseInWindow(GameWindow(), sky_x, sky_y);
             }},
            // The guild hall is built: it rises, sparkles and the salute flies.
            {0.3f, [&w] { w.City().SetConstructionUpgrade("guild_hall", 0, CConstruction::UPGRADE_ANIMATED); }},
            {0.25f, [&w, &seen] {
                 seen.busy_after_build = w.City().IsConstructionBusy("guild_hall");
                 w.Shoot("city_building.png");
             }},
            {1.2f, [&w] { w.Shoot("city_build_salute.png"); }},
            // Idle again once its salute has flown (the sparkles and the
            // rockets play out over frames: on a loaded machine, over more
            // of the game's time).
            {6.0f, [&w, &seen] { seen.idle_after_salute = !w.City().IsConstructionBusy("guild_hall"); },
             [&w] { return !w.City().IsConstructionBusy("guild_hall"); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            // The city as the campaign check (seed 1) leaves it at the end of
            // epochs 1, 3 and 7: every construction bought, the earlier ones
            // decorated by play, the epoch's last one a scaffold.
            {0.1f,
             [&w, enter, &kept] {
                 kept = user_record->_city;
                 CampaignCity(w, 1, {{"fish_market", 1}});
                 enter(CCityScene::ENTRY_AT_ONCE);
             }},
            {1.0f, [&w] { w.Shoot("city_campaign_epoch_1.png"); }, [&w] { return w.Settled(); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            {0.1f, [&w, enter] { CampaignCity(w, 3, {}); enter(CCityScene::ENTRY_AT_ONCE); }},
            {1.0f, [&w] { w.Shoot("city_campaign_epoch_3.png"); }, [&w] { return w.Settled(); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            {0.1f, [&w, enter] { CampaignCity(w, 7, {}); enter(CCityScene::ENTRY_AT_ONCE); }},
            {1.0f,
             [&w, &kept] {
                 w.Shoot("city_campaign_epoch_7.png");
                 // The player's own city of the third epoch again.
                 user_record->_city = kept;
             },
             [&w] { return w.Settled(); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            // The best city: every construction decorated.
            {0.1f,
             [&w, enter] {
                 for (const std::string& id : w.City().GetConstructions()->GetConstructionIds())
                     user_record->_best_city.constructions[id] = {true, true, 2};
                 enter(CCityScene::ENTRY_BEST_CITY);
             }},
            {1.0f, [&w] { w.Shoot("city_best.png"); }},
            {0.05f, point}, {0.05f, press}, {0.05f, release},
            {1.0f,
             [&w, &seen] {
                 seen.current = w.Game().GetCurrentSceneId();
                 for (const std::string& id : w.City().GetConstructions()->GetConstructionIds())
                     seen.levels.push_back(w.City().GetConstructions()->FindConstruction(id)->GetUpgrade());
                 seen.menu_entries = static_cast<int>(w.menu->entries.size());
                 w.Shoot("city_after_best.png");
             }},
        };
    };
    std::shared_ptr<ScriptedWatcher> script;
    ASSERT_NO_FATAL_FAILURE(run.Run(script, true));
    ScriptedWatcher::setup = nullptr;
    const CityWatcher& w = *script;

    for (const char* name : {"city_empty.png", "city_all_upgrade_0.png", "city_all_upgrade_1.png",
                             "city_all_upgrade_2.png", "city_middle_epoch.png", "city_hover_info.png",
                             "city_building.png", "city_build_salute.png", "city_best.png"})
        EXPECT_TRUE(w.probed.count(name)) << name;
    const auto changed = [&w](const char* a, const char* b) {
        int count = 0;
        const auto& x = w.probed.at(a);
        const auto& y = w.probed.at(b);
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            count += Distance(x[i], y[i]) > 40 ? 1 : 0;
        return count;
    };
    const int constructions = static_cast<int>(w.probes.size());
    EXPECT_EQ(constructions, 29) << "seven epochs of four and the monument";
    EXPECT_GE(changed("city_empty.png", "city_all_upgrade_1.png"), constructions - 3)
        << "every construction stands on the coast";
    EXPECT_GE(changed("city_all_upgrade_0.png", "city_all_upgrade_1.png"), constructions / 2)
        << "the scaffolds differ from the buildings";
    EXPECT_GE(changed("city_empty.png", "city_middle_epoch.png"), 8);
    EXPECT_LE(changed("city_empty.png", "city_middle_epoch.png"), 16) << "only the first epochs are built";
    EXPECT_GE(changed("city_empty.png", "city_best.png"), constructions - 3);
    EXPECT_TRUE(seen.info_open) << "a rest on the tavern shows its info";
    EXPECT_TRUE(seen.hovered);
    EXPECT_TRUE(seen.highlighted);
    EXPECT_TRUE(seen.busy_after_build);
    EXPECT_TRUE(seen.idle_after_salute);
    EXPECT_EQ(seen.current, SCENE_MENU);
    EXPECT_EQ(w.menu->entries, (std::vector<int>{1, 3, 3, 3, 3, 3, 4})) << "each visit went back to the menu";
    EXPECT_GE(changed("city_empty.png", "city_campaign_epoch_7.png"), constructions - 4)
        << "the campaign's city stands whole at its end";
    ASSERT_EQ(seen.levels.size(), 29u);
    unsigned built = 0;
    for (unsigned level : seen.levels)
        built += level != CConstruction::not_built ? 1 : 0;
    EXPECT_EQ(built, 11u) << "the player's own city is back after the best city (the guild hall was never bought)";
}

} // namespace
