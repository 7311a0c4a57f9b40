// The city scene from the built package, in the real game's window under
// Xvfb.  Once the game has loaded, a watcher stands in for the menu: it opens
// the city empty, with every construction at upgrade 0, 1 and 2 (the
// developer digits' builds), the player's city in the middle of the third
// epoch with a rest on a building for its info and a first build with its
// salute, then the best city; each click goes back to the menu.  The
// screenshots city_*.png are left in screenshots/.
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "controls/info_dialog.h"
#include "core/handles.h"
#include "gui/scene.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/city/city_scene.h"
#include "scenes/city/common_city.h"
#include "scenes/shop/epochs_depot.h"
#include "user/hiscores.h"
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

// Stands in for the menu: the city comes back to it.
class MenuStandIn : public velmo::AScene {
public:
    MenuStandIn() : AScene("Menu") {}
    void PreRun() override
    {
        AScene::PreRun();
        entries.push_back(GetEntryCode());
    }
    bool Update(float) override { return true; }
    std::vector<int> entries;

protected:
    bool DoLoad() override { return true; }
    void DoUnload() override {}
};

// One step of the visit: runs once its seconds have passed since the step
// before.
struct Step {
    float after;
    std::function<void()> action;
};

class CityWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit CityWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    bool Update(float dt) override
    {
        // The loading has run every stage once the high scores are open.
        if (!ready_ && hiscores_depot.exists() && game_->GetCommonCity()) {
            ready_ = true;
            menu = std::make_shared<MenuStandIn>();
            game_->AddScene(SCENE_MENU, menu);
            game_->SwitchScene(SCENE_MENU, 1);
            since_ = 0.0f;
        }
        since_ += dt;
        if (ready_ && next_ < steps.size() && since_ >= steps[next_].after) {
            since_ = 0.0f;
            steps[next_++].action();
        }
        if (ready_ && next_ >= steps.size())
            return false;
        return ForwardingRunnable::Update(dt);
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (!shot_.empty()) {
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot_);
            std::vector<Rgb>& pixels = shots[shot_];
            for (const auto& [x, y] : probes)
                pixels.push_back(velmo::test::WindowPixel(x, y));
            shot_.clear();
        }
    }

    void Shoot(const std::string& name) { shot_ = name; }
    CCommonCity& City() { return *game_->GetCommonCity(); }
    CGame& Game() { return *game_; }

    // The centre of a construction's foot, where its picture is solid.
    static std::pair<int, int> FootOf(CConstruction& c)
    {
        const velmo::core::rect2f r = c.GetRect();
        return {int((r.left + r.right) / 2.0f), int(r.bottom - 30.0f)};
    }

    std::vector<Step> steps;
    std::vector<std::pair<int, int>> probes;
    std::map<std::string, std::vector<Rgb>> shots;
    std::shared_ptr<MenuStandIn> menu;

private:
    std::shared_ptr<CGame> game_;
    bool ready_ = false;
    std::size_t next_ = 0;
    float since_ = 0.0f;
    std::string shot_;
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
            {1.0f, [&w] { w.Shoot("city_all_upgrade_0.png"); }},
            {0.05f, [&w] { w.City().GetConstructions()->SetAllUpgrades(1); }},
            {0.8f, [&w] { w.Shoot("city_all_upgrade_1.png"); }},
            {0.05f, [&w] { w.City().GetConstructions()->SetAllUpgrades(2); }},
            {0.8f, [&w] { w.Shoot("city_all_upgrade_2.png"); }},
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
            {6.0f, [&w, &seen] { seen.idle_after_salute = !w.City().IsConstructionBusy("guild_hall"); }},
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
    ASSERT_NO_FATAL_FAILURE(run.Run(script));
    ScriptedWatcher::setup = nullptr;
    const CityWatcher& w = *script;

    for (const char* name : {"city_empty.png", "city_all_upgrade_0.png", "city_all_upgrade_1.png",
                             "city_all_upgrade_2.png", "city_middle_epoch.png", "city_hover_info.png",
                             "city_building.png", "city_build_salute.png", "city_best.png"})
        EXPECT_TRUE(w.shots.count(name)) << name;
    const auto changed = [&w](const char* a, const char* b) {
        int count = 0;
        const auto& x = w.shots.at(a);
        const auto& y = w.shots.at(b);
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
    EXPECT_EQ(w.menu->entries, (std::vector<int>{1, 3, 3, 4})) << "each visit went back to the menu";
    ASSERT_EQ(seen.levels.size(), 29u);
    unsigned built = 0;
    for (unsigned level : seen.levels)
        built += level != CConstruction::not_built ? 1 : 0;
    EXPECT_EQ(built, 11u) << "the player's own city is back after the best city (the guild hall was never bought)";
}

} // namespace
