// The shop scene from the built package, in the real game's window under
// Xvfb.  Once the game has loaded, stand-ins for the game scene and the menu
// take their places: a level is won and the game scene leaves for the shop;
// the player rests on a slot for its help, gets the plan (the puzzle solves
// itself, then the player takes the plan), builds the pier and sees it in
// the city full screen after a click on the city; then the rest of the epoch is built (as the developer key F9
// does) and celebrated up to the epoch selector, and the next-level button
// leads back to the game scene.  Every click is a real mouse click.  A player
// in the third epoch rests on each construction of the catalogue for its info
// window.  The screenshots shop_*.png are left in screenshots/.
#include "../../shell/timed_watcher.h"
#include "../../text_legibility.h"
#include "sdl_input.h"
#include "stand_in_scene.h"
#include "window_pixels.h"

#include "controls/screen_fader.h"
#include "gui/gui_emitter.h"
#include "core/handles.h"
#include "objects/xml.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/trophy_room_dialog.h"
#include "controls/info_dialog.h"
#include "scenes/city/city_scene.h"
#include "scenes/city/common_city.h"
#include "scenes/city/construction.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/puzzles/puzzle_widget.h"
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_dialogs.h"
#include "scenes/shop/shop_scene.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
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
using velmo::test::StandInScene;

// Stands in for the game scene and the menu once the game has loaded.
class ShopWatcher : public TimedWatcher {
public:
    explicit ShopWatcher(std::shared_ptr<CGame> game) : TimedWatcher(std::move(game)) { setup(*this); }

    CShopScene& Shop() { return dynamic_cast<CShopScene&>(*game_->GetCurrentScene()); }

    // A press and a release in the middle of a widget, a few frames apart,
    // with the pointer there first; when `taken` does not hold half a
    // second later (a busy machine may drop a click), once more, up to four
    // times.
    void ClickOn(const AWidget& widget, std::function<bool()> taken, int tries = 4)
    {
        const velmo::core::rect2f r = widget.GetRect();
        const int x = static_cast<int>((r.left + r.right) / 2.0f);
        const int y = static_cast<int>((r.top + r.bottom) / 2.0f);
        SDL_WarpMouseInWindow(GameWindow(), x, y);
        const AWidget* target = &widget;
        PlayNext({{0.1f, [x, y] { PushButton(true, x, y); }},
                  {0.1f, [x, y] { PushButton(false, x, y); }},
                  {0.5f, [this, target, taken, tries] {
                       if (!taken() && tries > 1)
                           ClickOn(*target, taken, tries - 1);
                   }}});
    }
    void ClickOn(velmo::AWidgetContainer& dialog, const std::string& id, std::function<bool()> taken)
    {
        ClickOn(*dialog.GetWidget(id), std::move(taken));
    }

    std::shared_ptr<StandInScene> level;
    std::shared_ptr<StandInScene> menu;
    static inline std::function<void(ShopWatcher&)> setup;
    // Of each shot: how many of 32 points along the window's bottom row are
    // lit (not black).
    std::map<std::string, int> lit_bottom;
    // Looks further at each shot while the frame buffer holds it.
    std::function<void(const std::string&)> on_shot;

private:
    void Shot(const std::string& name) override
    {
        if (on_shot)
            on_shot(name);
        const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
        const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
        int lit = 0;
        for (int i = 0; i < 32; ++i)
            if (velmo::test::Brightness(velmo::test::WindowPixel(width * (2 * i + 1) / 64, height - 2)) > 30)
                ++lit;
        lit_bottom[name] = lit;
    }

    void Ready() override
    {
        level = std::make_shared<StandInScene>("Game");
        menu = std::make_shared<StandInScene>("Menu");
        game_->AddScene(SCENE_GAME, level);
        game_->AddScene(SCENE_MENU, menu);
    }
};

// The city stands where the scene wants it: no slide under way.
bool ViewAtRest(ShopWatcher& w)
{
    const CCommonCity& city = *w.Game().GetCommonCity();
    return city.GetViewOffset() == city.GetViewTarget();
}

TEST(ShopSceneWindow, APlanWonABuildingBuiltAnEpochCelebrated)
{
    RealGameRun run;
    struct Seen {
        int scene_after_level = 0;
        bool help_shown = false;
        bool tutorial_shown = false;
        bool plan_open = false;
        bool plan_owned = false;
        int gold_before = 0;
        int pier_price = 0;
        int gold_after = 0;
        bool pier_built = false;
        bool pier_in_city = false;
        int scene_in_city = 0;
        int scene_back = 0;
        bool celebrating = false;
        bool selector_open = false;
        std::uint64_t epoch = 0;
        int scene_after_next = 0;
        // Where the bought pier and the other constructions of its epoch
        // stand while the shop shows the city, and where its panel begins.
        velmo::core::rect2f pier_rect;
        bool city_hint = false;
        float panel_top = 0.0f;
        std::vector<std::pair<std::string, velmo::core::rect2f>> constructions;
        // The pier and the city's view in the next epoch's shop.
        velmo::core::rect2f pier_rect_next_epoch;
        float view_first_epoch = 1.0f;
        float view_next_epoch = 1.0f;
    } seen;

    ShopWatcher::setup = [&seen](ShopWatcher& w) {
        w.steps = {
            // A level won: the game scene leaves for the shop.
            {0.05f,
             [&w] {
                 user_record->StartAdventure();
                 user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
                 user_record->_adv_n_completed_levels = 1;
                 for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
                     user_record->AddValue(r, 50000);
                 w.Game().SwitchScene(SCENE_GAME, 0);
                 w.level->Stop(4);
             }},
            {0.1f, [&w, &seen] { seen.scene_after_level = w.Game().GetCurrentSceneId(); }},
            // The adventure's first visit opens with the shop's tutorial; OK closes it.
            {0.05f,
             [&w, &seen] {
                 w.Shoot("shop_entered.png");
                 seen.tutorial_shown = w.Shop().GetState() == CShopScene::STATE_HINT && w.Shop().GetHintDialog();
                 if (!seen.tutorial_shown)
                     return;
                 w.ClickOn(*w.Shop().GetHintDialog(), "ID_OK",
                           [&w] { return w.Shop().GetState() != CShopScene::STATE_HINT; });
             },
             [&w] {
                 return w.Game().GetCurrentSceneId() == SCENE_SHOP && w.Shop().GetState() == CShopScene::STATE_HINT &&
                        w.Shop().GetHintDialog() && w.Shop().GetHintDialog()->GetOpenState() == AWidget::OPENED;
             }},
            // The mouse rests on the pier's slot once the tutorial has gone.
            {0.05f,
             [&w] {
                 const velmo::core::rect2f r = w.Shop().GetBottomPanel()->GetWidget("ID_ICON_0")->GetRect();
                 SDL_WarpMouseInWindow(GameWindow(), int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
             },
             [&w] { return w.Shop().GetState() == CShopScene::STATE_IDLE; }},
            {0.6f,
             [&w, &seen] {
                 seen.help_shown = w.Shop().GetBottomPanel()->GetCurrentHelp() != nullptr;
                 w.Shoot("shop_help.png");
             },
             [&w] { return w.Shop().GetBottomPanel()->GetCurrentHelp() != nullptr; }},
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetBottomPanel(), "ID_GET_PLAN_0",
                           [&w] { return w.Shop().GetState() != CShopScene::STATE_IDLE; });
             }},
            {0.05f,
             [&w, &seen] {
                 seen.plan_open = w.Shop().GetState() == CShopScene::STATE_PLAN;
                 w.Shoot("shop_plan.png");
                 w.Shop().GetPlanDialog()->GetPuzzle()->Solve();
             },
             [&w] { return w.Shop().GetState() == CShopScene::STATE_PLAN; }},
            // Solved, the puzzle offers its OK.
            {0.05f, [&w] { w.Shoot("shop_plan_solved.png"); },
             [&w] { return w.Shop().GetPlanDialog()->GetWidget("ID_OK")->GetOpenState() == AWidget::OPENED; }},
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetPlanDialog(), "ID_OK",
                           [] { return user_record->HasConstructionPlan("pier"); });
             }},
            // The plan won, the dialog gone.
            {0.05f,
             [&w, &seen] {
                 seen.plan_owned = user_record->HasConstructionPlan("pier");
                 seen.gold_before = user_record->GetValue(GV_RESOURCE_1);
                 for (const ResourceAmount& paid : epochs_depot->FindConstruction("pier").price)
                     seen.pier_price += paid.type == GV_RESOURCE_1 ? paid.amount : 0;
                 w.Shoot("shop_plan_won.png");
             },
             [&w] {
                 return user_record->HasConstructionPlan("pier") && w.Shop().GetState() == CShopScene::STATE_IDLE;
             }},
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetBottomPanel(), "ID_BUY_0",
                           [] { return user_record->IsConstructionBought("pier"); });
             }},
            {0.05f,
             [&w, &seen] {
                 seen.gold_after = user_record->GetValue(GV_RESOURCE_1);
                 seen.pier_built = user_record->IsConstructionBought("pier");
                 const auto& city = w.Game().GetCommonCity()->GetConstructions();
                 seen.pier_in_city = city->FindConstruction("pier")->GetUpgrade() == 0;
                 seen.pier_rect = city->FindConstruction("pier")->GetRect();
                 // The panel's top as its layout places it.
                 const velmo::CXmlFile layout(CShopScene::script, false);
                 seen.panel_top = layout.SelectNode("//BottomShopPanel").GetFloat("top", 0.0f);
                 for (std::size_t i = 0; i < epochs_depot->GetCurrentConstructionCount(); ++i) {
                     const std::string& id = epochs_depot->GetCurrentConstructionId(i);
                     seen.constructions.emplace_back(id, city->FindConstruction(id)->GetRect());
                 }
                 seen.view_first_epoch = w.Game().GetCommonCity()->GetViewOffset();
                 w.Shoot("shop_built.png");
             },
             [&w] { return user_record->IsConstructionBought("pier") && ViewAtRest(w); }},
            // The first building stands: the shop points to the city once.
            {0.3f,
             [&w, &seen] {
                 if (!w.Shop().GetHintDialog())
                     return; // it never came (a failure already)
                 seen.city_hint = true;
                 w.Shoot("shop_city_hint.png");
                 w.ClickOn(*w.Shop().GetHintDialog(), "ID_OK",
                           [&w] { return w.Shop().GetState() != CShopScene::STATE_HINT; });
             },
             [&w] { return w.Shop().GetState() == CShopScene::STATE_HINT && w.Shop().GetHintDialog() != nullptr; }},
            // A click on the city, once the hint has gone, shows it full
            // screen, with the pier; a click there, once it has come, goes
            // back to the shop.
            {0.05f, [] { SDL_WarpMouseInWindow(GameWindow(), 300, 160); },
             [&w] { return w.Shop().GetState() == CShopScene::STATE_IDLE; }},
            {0.05f, [] { PushButton(true, 300, 160); }},
            {0.05f, [] { PushButton(false, 300, 160); }},
            {0.05f,
             [&w, &seen] {
                 seen.scene_in_city = w.Game().GetCurrentSceneId();
                 w.Shoot("shop_city_after_build.png");
                 SDL_WarpMouseInWindow(GameWindow(), 300, 120);
             },
             [&w] {
                 const auto* city = dynamic_cast<const CCityScene*>(w.Game().GetCurrentScene().get());
                 return city != nullptr && city->GetFlowState() == CCityScene::STATE_IDLE && ViewAtRest(w);
             }},
            {0.05f, [] { PushButton(true, 300, 120); }},
            {0.05f, [] { PushButton(false, 300, 120); }},
            {0.05f, [&w, &seen] { seen.scene_back = w.Game().GetCurrentSceneId(); },
             [&w] {
                 return w.Game().GetCurrentSceneId() == SCENE_SHOP && w.Shop().GetState() == CShopScene::STATE_IDLE;
             }},
            // The rest of the epoch, as the developer key F9 builds it.
            {0.05f,
             [&w] {
                 for (std::size_t i = 1; i < 4; ++i) {
                     user_record->SetHasPlan(epochs_depot->GetCurrentConstructionId(i));
                     w.Shop().BuildConstruction(i);
                 }
             }},
            // The celebration, the panels gone and the city down to the
            // screen's bottom edge.
            {0.05f,
             [&w, &seen] {
                 seen.celebrating = w.Shop().GetState() == CShopScene::STATE_FLOW;
                 w.Shoot("shop_epoch_celebration.png");
             },
             [&w] {
                 return w.Shop().GetState() == CShopScene::STATE_FLOW && w.Shop().GetStage() == 3 && ViewAtRest(w);
             }},
            {6.0f, [&w] { w.Shoot("shop_epoch_complete.png"); },
             [&w] { return w.Shop().GetEpochCompleteDialog()->GetOpenState() == AWidget::OPENED; }},
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetEpochCompleteDialog(), "ID_OK",
                           [&w] { return w.Shop().GetStage() != 4; });
             }},
            {6.0f,
             [&w, &seen] {
                 seen.selector_open =
                     w.Game().GetCommonDialogs()->GetEpochSelector()->GetOpenState() == AWidget::OPENED;
                 seen.epoch = user_record->_i_epoch;
                 w.Shoot("shop_epoch_selector.png");
             },
             // Once the fireworks have come down and the page has come out
             // of black with the next epoch lit (over more of the game's
             // time on a loaded machine: the rockets fly their frames).
             [&w] {
                 const auto& selector = w.Game().GetCommonDialogs()->GetEpochSelector();
                 return selector->GetOpenState() == AWidget::OPENED && !selector->HasAppearEmitter();
             }},
            {1.0f,
             [&w] {
                 const auto& selector = w.Game().GetCommonDialogs()->GetEpochSelector();
                 w.ClickOn(*selector, "ID_CONTINUE", [selector] { return selector->GetOpenState() != AWidget::OPENED; });
             }},
            // The next epoch's shop, at rest.
            {0.05f,
             [&w, &seen] {
                 w.Shoot("shop_next_epoch.png");
                 seen.view_next_epoch = w.Game().GetCommonCity()->GetViewOffset();
                 seen.pier_rect_next_epoch =
                     w.Game().GetCommonCity()->GetConstructions()->FindConstruction("pier")->GetRect();
             },
             [&w] {
                 return user_record->_i_epoch == 1 && w.Shop().GetState() == CShopScene::STATE_IDLE && ViewAtRest(w);
             }},
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetBottomPanel(), "ID_NEXT_LEVEL",
                           [&w] { return w.Game().GetCurrentSceneId() != SCENE_SHOP || w.Shop().GetState() != CShopScene::STATE_IDLE; });
             }},
            {0.05f, [&w, &seen] { seen.scene_after_next = w.Game().GetCurrentSceneId(); },
             [&w] { return w.Game().GetCurrentSceneId() == SCENE_GAME; }},
        };
    };
    std::shared_ptr<ShopWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    ShopWatcher::setup = nullptr;

    EXPECT_EQ(seen.scene_after_level, SCENE_SHOP);
    EXPECT_TRUE(seen.tutorial_shown) << "the shop's tutorial greets the first visit";
    EXPECT_TRUE(seen.help_shown);
    EXPECT_TRUE(seen.plan_open);
    EXPECT_TRUE(seen.plan_owned);
    EXPECT_TRUE(seen.pier_built);
    EXPECT_TRUE(seen.pier_in_city);
    EXPECT_TRUE(seen.city_hint) << "the first building points the player to the city";
    // The pier stands on screen above the bottom panel, and so does every
    // construction of its epoch: none is built where the panel hides it.
    EXPECT_GT(seen.panel_top, 500.0f);
    EXPECT_GE(seen.pier_rect.top, 0.0f);
    EXPECT_LE(seen.pier_rect.bottom, seen.panel_top) << "the bought pier is under the panel";
    ASSERT_EQ(seen.constructions.size(), 4u);
    for (const auto& [id, rect] : seen.constructions) {
        EXPECT_LE(rect.bottom, seen.panel_top) << id << " is under the shop's panel";
        EXPECT_GT(rect.bottom, 0.0f) << id << " is above the screen";
    }
    EXPECT_GT(seen.pier_price, 0);
    EXPECT_EQ(seen.gold_before - seen.gold_after, seen.pier_price) << "the pier's price, paid once";
    EXPECT_EQ(seen.scene_in_city, SCENE_CITY);
    EXPECT_EQ(seen.scene_back, SCENE_SHOP);
    EXPECT_TRUE(seen.celebrating);
    EXPECT_TRUE(seen.selector_open);
    EXPECT_EQ(seen.epoch, 1u);
    // The next epoch's shop shows the city as the first did: the pier built
    // in the first stays above the panel.
    EXPECT_LT(seen.view_first_epoch, 0.0f) << "the shop raises the city above its panel";
    EXPECT_NEAR(seen.view_next_epoch, seen.view_first_epoch, 0.5f) << "the view moved from one epoch to the next";
    // The shop raises the city until its lowest building stands on the
    // panel's top edge, so the pier's bottom lies on that line, give or take
    // the fraction of a pixel the view may differ by (above).
    EXPECT_LE(seen.pier_rect_next_epoch.bottom, seen.panel_top + 1.0f)
        << "the pier sinks under the panel in the next epoch (view " << seen.view_next_epoch << " after "
        << seen.view_first_epoch << ")";
    // Without its panels the shop's city reaches the screen's bottom edge.
    for (const char* name : {"shop_epoch_celebration.png", "shop_epoch_complete.png", "shop_epoch_selector.png",
                             "shop_city_after_build.png"})
        EXPECT_GE(watcher->lit_bottom[name], 30) << "a black band along the bottom of " << name;
    EXPECT_EQ(seen.scene_after_next, SCENE_GAME);
    EXPECT_EQ(watcher->level->entries, (std::vector<int>{0, 0}));
    for (const char* name : {"shop_entered.png", "shop_help.png", "shop_plan.png", "shop_plan_solved.png",
                             "shop_plan_won.png", "shop_built.png", "shop_city_after_build.png", "shop_epoch_celebration.png",
                             "shop_epoch_complete.png", "shop_epoch_selector.png", "shop_next_epoch.png"})
        EXPECT_NE(std::find(watcher->shots.begin(), watcher->shots.end(), name), watcher->shots.end()) << name;
}

// The hall of trophies opened from the shop and closed with its back button:
// a player who clicks on the shop once the hall has gone, while the shop
// still fades back from black, is answered there and then, not once the
// fade has ended.  Each click is a single one with the mouse: Back, then
// the pier's plan button where the bottom panel shows it; the second gets
// the plan.  The steps wait for the states they are about: the hall closes
// and the fade lasts for a time of the game's clock, which one slow frame
// may carry past any fixed time.
TEST(ShopSceneWindow, AClickOnTheShopAsItFadesInAfterTheTrophyRoomIsActedOnAtOnce)
{
    RealGameRun run;
    struct Seen {
        bool room_open = false;
        int fader_alpha_at_click = -1;
        // When the plan's dialog began to open.
        bool fading_when_answered = false;
        int fader_alpha_when_answered = -1;
        int state_after_click = -1;
    } seen;

    ShopWatcher::setup = [&seen](ShopWatcher& w) {
        const auto room = [&w] { return w.Game().GetCommonDialogs()->GetTrophyRoom(); };
        const auto fader = [&w] { return w.Shop().GetTransitionFader(); };
        const auto plan_button = std::make_shared<velmo::core::rect2f>();
        w.steps = {
            {0.05f,
             [&w] {
                 user_record->StartAdventure();
                 user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
                 user_record->_adv_n_completed_levels = 1;
                 // Enough to ask for the pier's plan.
                 for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
                     user_record->AddValue(r, 50000);
                 w.Game().SwitchScene(SCENE_GAME, 0);
                 w.level->Stop(4);
             }},
            // The shop's tutorial, closed.
            {0.05f,
             [&w] {
                 w.ClickOn(*w.Shop().GetHintDialog(), "ID_OK",
                           [&w] { return w.Shop().GetState() != CShopScene::STATE_HINT; });
             },
             [&w] {
                 return w.Game().GetCurrentSceneId() == SCENE_SHOP && w.Shop().GetState() == CShopScene::STATE_HINT &&
                        w.Shop().GetHintDialog() && w.Shop().GetHintDialog()->GetOpenState() == AWidget::OPENED;
             }},
            // The trophy button's answer takes the shop into the hall.
            {0.5f,
             [&w, plan_button] {
                 *plan_button = w.Shop().GetBottomPanel()->GetWidget("ID_GET_PLAN_0")->GetRect();
                 w.Game().GetCommonDialogs()->GetTopPanel()->SetResult(CAdventureTopPanel::RESULT_TROPHY_ROOM);
             },
             [&w] { return w.Shop().GetState() == CShopScene::STATE_IDLE; }},
            // Back; then, once the hall has closed and the shop fades in, the
            // plan button.
            {0.5f,
             [&w, &seen, room, fader, plan_button] {
                 seen.room_open = true;
                 w.Shoot("shop_trophy_room.png");
                 const velmo::core::rect2f back = room()->GetWidget("ID_BACK")->GetRect();
                 const int bx = static_cast<int>((back.left + back.right) / 2.0f);
                 const int by = static_cast<int>((back.top + back.bottom) / 2.0f);
                 const int px = static_cast<int>((plan_button->left + plan_button->right) / 2.0f);
                 const int py = static_cast<int>((plan_button->top + plan_button->bottom) / 2.0f);
                 SDL_WarpMouseInWindow(GameWindow(), bx, by);
                 w.PlayNext(
                     {{0.1f, [bx, by] { PushButton(true, bx, by); }},
                      {0.05f, [bx, by] { PushButton(false, bx, by); }},
                      {0.0f, [px, py] { SDL_WarpMouseInWindow(GameWindow(), px, py); }},
                      {0.0f,
                       [&w, &seen, fader, px, py] {
                           seen.fader_alpha_at_click = fader()->GetAlpha();
                           w.Shoot("shop_after_trophy_room.png");
                           PushButton(true, px, py);
                       },
                       [&w, room, fader] {
                           return room()->GetOpenState() == AWidget::CLOSED &&
                                  fader()->GetState() == CScreenFader::FALLING &&
                                  w.Shop().GetState() != CShopScene::STATE_TROPHY_ROOM;
                       }},
                      {0.05f, [px, py] { PushButton(false, px, py); }},
                      // The shop has taken the click: the plan's dialog opens.
                      {0.0f,
                       [&seen, fader] {
                           seen.fading_when_answered = fader()->IsFading();
                           seen.fader_alpha_when_answered = fader()->GetAlpha();
                       },
                       [&w] { return w.Shop().GetPlanDialog()->GetOpenState() != AWidget::CLOSED; }},
                      {0.0f, [&w, &seen] { seen.state_after_click = w.Shop().GetState(); },
                       [&w] { return w.Shop().GetState() == CShopScene::STATE_PLAN; }}});
             },
             [&w, room] {
                 return w.Shop().GetState() == CShopScene::STATE_TROPHY_ROOM &&
                        room()->GetOpenState() == AWidget::OPENED;
             }},
        };
    };
    std::shared_ptr<ShopWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    ShopWatcher::setup = nullptr;

    EXPECT_TRUE(seen.room_open);
    EXPECT_GT(seen.fader_alpha_at_click, 100) << "the click came as the shop began to fade back";
    EXPECT_TRUE(seen.fading_when_answered)
        << "the shop answered the click only once its fade had ended (alpha " << seen.fader_alpha_when_answered
        << ")";
    EXPECT_EQ(seen.state_after_click, CShopScene::STATE_PLAN) << "the click on the plan button was lost";
}

// The shop of a player in the third epoch: the first two epochs built and
// decorated, the epochs moved on as the shop moves them.
void IntoThirdEpoch()
{
    if (!epochs_depot.exists())
        CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    CUser& user = *user_record;
    user.StartAdventure();
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    const std::uint64_t epoch_ends[] = {15, 30};
    for (std::size_t e = 0; e < 2; ++e) {
        for (const auto& construction : epochs_depot->GetEpochs()[e].constructions) {
            user.SetHasPlan(construction.id);
            user.BuyConstruction(construction.id);
            user.SetConstructionUpgrade(construction.id, 2);
        }
        user._adv_level = epoch_ends[e];
        user._adv_n_completed_levels = epoch_ends[e] - 1;
        user.StartNextEpoch();
    }
    user._adv_level = 32;
    user._adv_n_completed_levels = 31;
    for (int r = GV_RESOURCE_1; r <= GV_SCORE; ++r)
        user.AddValue(r, 900);
}

// What is wrong with the texts the info window shows now, each a line:
// letters out of their box, the window's frame or the window; empty when
// every text lies whole.  `texts` counts them.
std::string CutInfoTexts(CInfoDialog& info, int& texts)
{
    std::string out;
    const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
    const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
    const velmo::core::rect2f window(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    const velmo::core::rect2f frame = info.GetWidget("frame")->GetRect();
    const std::vector<velmo::test::TextBox> boxes = velmo::test::TextBoxes(info);
    texts = static_cast<int>(boxes.size());
    for (const velmo::test::TextBox& text : boxes) {
        std::string cut;
        // A line's glyph cells may reach a pixel past a box that fits them.
        if (!velmo::test::Inside(text.letters, text.box, 2.0f))
            cut += " its box " + velmo::test::Text(text.box);
        if (!velmo::test::Inside(text.letters, frame))
            cut += " the frame " + velmo::test::Text(frame);
        if (!velmo::test::Inside(text.letters, window))
            cut += " the window";
        if (!cut.empty())
            out += text.id + " \"" + text.text + "\": letters " + velmo::test::Text(text.letters) + " cut by" + cut +
                   "\n";
    }
    return out;
}

// A rest on each construction of the catalogue (every epoch's and the
// monument's) shows its info window with its name, its line and the words of
// what it brings, each whole inside the window's frame and the window.  A
// rest of the real mouse on the tavern shows the window over the shop: no
// text of the shop lies under its frame, and every text reads against its
// ground.
TEST(ShopSceneWindow, EveryConstructionsInfoLiesWholeInItsFrame)
{
    RealGameRun run;
    struct Rested {
        std::string id;
        bool open = false;
        int texts = 0;
        std::string brings;
        std::string cut;
    };
    struct Seen {
        std::vector<Rested> rested;
        bool tavern_info = false;
        std::vector<std::string> covered;
        std::vector<std::string> faint;
        int shop_texts = 0;
    } seen;

    ShopWatcher::setup = [&seen](ShopWatcher& w) {
        const auto info = [&w] { return w.Game().GetCommonCity()->GetInfoDialog(); };
        // The glare that sweeps the next-level button now and then: the
        // texts are read against their ground, not against a passing shine.
        const auto glare = [&w] {
            return w.Shop().GetBottomPanel()->GetWidget<velmo::CGuiEmitter>("ID_NEXL_LEVEL_GLARE")->IsAlive();
        };
        const TimedStep tavern_shot{0.05f, [&w] { w.Shoot("shop_tavern_info.png"); },
                                    [info, glare] { return info()->GetOpenState() == AWidget::OPENED && !glare(); }};
        w.on_shot = [&w, &seen, info, glare, tavern_shot](const std::string& name) {
            if (name != "shop_tavern_info.png")
                return;
            // The glare began in the step of the shot itself: once more.
            if (glare()) {
                w.PlayNext({tavern_shot});
                return;
            }
            seen.tavern_info = info()->GetOpenState() == AWidget::OPENED;
            const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
            const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
            const velmo::core::rect2f frame = info()->GetWidget("frame")->GetRect();
            const auto in_info = velmo::test::TextBoxes(*info());
            for (const velmo::test::TextBox& text : velmo::test::TextBoxes(w.Shop())) {
                ++seen.shop_texts;
                const std::string what = text.id + " \"" + text.text + "\" " + velmo::test::Text(text.letters);
                const bool own = std::any_of(in_info.begin(), in_info.end(),
                                             [&text](const auto& mine) { return mine.control == text.control; });
                const velmo::core::rect2f& l = text.letters;
                const bool under = l.left < frame.right && l.right > frame.left && l.top < frame.bottom &&
                                   l.bottom > frame.top;
                if (!own && under)
                    seen.covered.push_back(what);
                const double contrast = velmo::test::WindowContrast(text.letters, width, height);
                if (contrast < velmo::test::body_text_contrast)
                    seen.faint.push_back(what + " at " + std::to_string(contrast) + " : 1");
            }
        };
        // Each construction in turn, as a rest on it shows it.
        std::vector<TimedStep> rests;
        const auto rest_on = [&w, &seen, info](const std::string& id) {
            return std::vector<TimedStep>{
                {0.05f,
                 [&w, id] {
                     CConstruction* construction = w.Game().GetCommonCity()->GetConstructions()->FindConstruction(id);
                     if (construction != nullptr)
                         w.Game().GetCommonCity()->OnConstructionHold(construction);
                 }},
                {0.05f,
                 [&seen, info, id] {
                     Rested r;
                     r.id = id;
                     r.open = info()->GetOpenState() == AWidget::OPENED;
                     r.cut = CutInfoTexts(*info(), r.texts);
                     if (const auto label = info()->GetWidget<velmo::CGuiLabel>("ID_BALL_RESOURCE"))
                         r.brings = label->GetLabel().GetText();
                     seen.rested.push_back(r);
                     info()->Hide();
                 },
                 [info] { return info()->GetOpenState() == AWidget::OPENED; }},
            };
        };
        w.steps = {
            // A level of the third epoch won: the game scene leaves for the shop.
            {0.05f,
             [&w, rest_on] {
                 IntoThirdEpoch();
                 // The city the game built as it loaded, now the player's.
                 w.Game().GetCommonCity()->ApplyUserCity(false);
                 w.Game().SwitchScene(SCENE_GAME, 0);
                 w.level->Stop(4);
                 std::vector<std::string> ids;
                 for (const EpochDesc& epoch : epochs_depot->GetEpochs())
                     for (const ConstructionDesc& construction : epoch.constructions)
                         ids.push_back(construction.id);
                 for (const ConstructionDesc& construction : epochs_depot->GetGameCompleteConstructions())
                     ids.push_back(construction.id);
                 std::vector<TimedStep> all;
                 for (const std::string& id : ids) {
                     const std::vector<TimedStep> one = rest_on(id);
                     all.insert(all.end(), one.begin(), one.end());
                 }
                 // After the shop is at rest (the step after this one).
                 w.steps.insert(w.steps.end() - 1, all.begin(), all.end());
             }},
            // The shop's hints read and closed; at rest once none has come
            // for a second.
            {0.5f, [] {},
             [&w, calm = std::make_shared<int>(0)] {
                 if (w.Game().GetCurrentSceneId() != SCENE_SHOP)
                     return false;
                 CShopScene& shop = w.Shop();
                 if (shop.GetState() == CShopScene::STATE_HINT && shop.GetHintDialog() &&
                     shop.GetHintDialog()->GetOpenState() == AWidget::OPENED) {
                     *calm = 0;
                     const std::string id = shop.GetHintDialog()->FindWidget("ID_CONTINUE") ? "ID_CONTINUE" : "ID_OK";
                     w.ClickOn(*shop.GetHintDialog(), id,
                               [&w] { return w.Shop().GetState() != CShopScene::STATE_HINT; });
                     return false;
                 }
                 const bool at_rest = shop.GetState() == CShopScene::STATE_IDLE && shop.GetHintQueue().empty();
                 *calm = at_rest ? *calm + 1 : 0;
                 return *calm > 60;
             }},
            // The real mouse rests on the tavern's foot.
            {0.05f,
             [&w] {
                 const velmo::core::rect2f r =
                     w.Game().GetCommonCity()->GetConstructions()->FindConstruction("tavern")->GetRect();
                 SDL_WarpMouseInWindow(GameWindow(), int((r.left + r.right) / 2.0f), int(r.bottom - 30.0f));
             }},
            tavern_shot,
            {0.2f, [] { SDL_WarpMouseInWindow(GameWindow(), 300, 120); }},
            {0.5f, [] {}},
        };
    };
    std::shared_ptr<ShopWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    ShopWatcher::setup = nullptr;

    EXPECT_EQ(seen.rested.size(), 29u) << "seven epochs of four and the monument";
    for (const Rested& r : seen.rested) {
        EXPECT_TRUE(r.open) << r.id << ": a rest shows its info";
        EXPECT_GE(r.texts, 3) << r.id << ": its name, its line and what it brings";
        EXPECT_EQ(r.brings.rfind("Brings ", 0), 0u) << r.id << ": \"" << r.brings << "\"";
        EXPECT_EQ(r.cut, "") << r.id;
    }
    EXPECT_TRUE(seen.tavern_info) << "a rest of the mouse on the tavern shows its info";
    EXPECT_GT(seen.shop_texts, 3);
    EXPECT_EQ(seen.covered, std::vector<std::string>{}) << "texts of the shop under the info window";
    EXPECT_EQ(seen.faint, std::vector<std::string>{}) << "texts that do not stand out from their ground";
}

} // namespace
