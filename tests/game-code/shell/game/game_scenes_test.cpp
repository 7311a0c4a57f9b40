// The game object's scene switching: the scene table, SwitchScene's order of
// calls and entry codes, the splash hand-over and the ends of a run.
#include "fake_input.h"
#include "fake_resources.h"

#include "core/handles.h"
#include "game.h"
#include "gui/scene.h"
#include "ini_files.h"
#include "kernel/window.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "scene_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the scene table: the scene that stopped, its result and the scene before it, with the
// expected next scene and entry code.
struct RouteCase {
    int scene;
    int result;
    int previous;
    int next;
    int entry_code;
};

// Lets gtest name a failing row by its inputs alone.
std::ostream& operator<<(std::ostream& out, const RouteCase& c)
{
    return out << "scene " << c.scene << " result " << c.result << " previous " << c.previous;
}

class Routes : public ::testing::TestWithParam<RouteCase> {};

// The entry code is checked only when the row leads to a scene; for SCENE_NONE it is not part of
// what is expected.
TEST_P(Routes, NextSceneAndEntryCode)
{
    const RouteCase& c = GetParam();
    const SceneRoute route = FindSceneRoute(c.scene, c.result, c.previous);
    EXPECT_EQ(route.next, c.next);
    if (c.next != SCENE_NONE) {
        EXPECT_EQ(route.entry_code, c.entry_code);
    }
}

// City result 1 goes back to the scene before it, game with 0, shop with 3 or menu with 3, but
// ends the run after splash or none; 7 is not a scene and also ends the run.
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    ::testing::Values(
        RouteCase{SCENE_SPLASH, 0, SCENE_NONE, SCENE_MENU, 1}, RouteCase{SCENE_SPLASH, 1, SCENE_NONE, SCENE_NONE, 0},
        RouteCase{SCENE_SPLASH, -1, SCENE_NONE, SCENE_NONE, 0}, RouteCase{SCENE_MENU, 1, SCENE_CITY, SCENE_GAME, 0},
        RouteCase{SCENE_MENU, 2, SCENE_SPLASH, SCENE_SHOP, 0}, RouteCase{SCENE_MENU, 3, SCENE_GAME, SCENE_CITY, 1},
        RouteCase{SCENE_MENU, 4, SCENE_SHOP, SCENE_CITY, 3}, RouteCase{SCENE_MENU, 0, SCENE_GAME, SCENE_NONE, 0},
        RouteCase{SCENE_MENU, 5, SCENE_GAME, SCENE_NONE, 0}, RouteCase{SCENE_CITY, 1, SCENE_GAME, SCENE_GAME, 0},
        RouteCase{SCENE_CITY, 1, SCENE_SHOP, SCENE_SHOP, 3}, RouteCase{SCENE_CITY, 1, SCENE_MENU, SCENE_MENU, 3},
        RouteCase{SCENE_CITY, 2, SCENE_GAME, SCENE_GAME, 0}, RouteCase{SCENE_CITY, 2, SCENE_SHOP, SCENE_SHOP, 3},
        RouteCase{SCENE_CITY, 2, SCENE_MENU, SCENE_MENU, 4}, RouteCase{SCENE_CITY, 1, SCENE_SPLASH, SCENE_NONE, 0},
        RouteCase{SCENE_CITY, 1, SCENE_NONE, SCENE_NONE, 0}, RouteCase{SCENE_CITY, 3, SCENE_MENU, SCENE_NONE, 0},
        RouteCase{SCENE_SHOP, 1, SCENE_MENU, SCENE_CITY, 1}, RouteCase{SCENE_SHOP, 2, SCENE_CITY, SCENE_MENU, 1},
        RouteCase{SCENE_SHOP, 3, SCENE_MENU, SCENE_GAME, 0}, RouteCase{SCENE_SHOP, 4, SCENE_MENU, SCENE_NONE, 0},
        RouteCase{SCENE_GAME, 1, SCENE_MENU, SCENE_CITY, 2}, RouteCase{SCENE_GAME, 2, SCENE_MENU, SCENE_MENU, 1},
        RouteCase{SCENE_GAME, 3, SCENE_CITY, SCENE_MENU, 2}, RouteCase{SCENE_GAME, 4, SCENE_MENU, SCENE_SHOP, 0},
        RouteCase{SCENE_GAME, 0, SCENE_MENU, SCENE_NONE, 0}, RouteCase{SCENE_NONE, 0, SCENE_NONE, SCENE_NONE, 0},
        RouteCase{7, 1, SCENE_MENU, SCENE_NONE, 0}));

// A scene that writes its calls into a shared journal and runs until told
// to stop with a result.
class JournalScene : public velmo::AScene {
public:
    // The journal is a reference to the fixture's vector, which outlives the game and so every
    // scene it holds.
    JournalScene(const std::string& name, std::vector<std::string>& journal) : AScene(name), journal_(journal) {}

    // The entry code is read after the base PreRun and logged in the line.
    void PreRun() override
    {
        AScene::PreRun();
        journal_.push_back(GetId() + " prerun " + std::to_string(GetEntryCode()));
    }
    void PostRun() override
    {
        journal_.push_back(GetId() + " postrun");
        AScene::PostRun();
    }
    // dt is cut to an int, so 0.016 and 0 both log "update 0"; returning false tells the game the
    // scene has finished.
    bool Update(float dt) override
    {
        journal_.push_back(GetId() + " update " + std::to_string(static_cast<int>(dt)));
        return running;
    }
    // Sets the result the table is looked up with, then makes the next Update return false.
    void Stop(int result)
    {
        SetResult(result);
        running = false;
    }

    bool running = true;
    // Counts DoLoad calls; AddScene is expected to make exactly one.
    int loads = 0;

protected:
    bool DoLoad() override
    {
        ++loads;
        return true;
    }
    void DoUnload() override {}

private:
    std::vector<std::string>& journal_;
};

// game_ is declared after journal_, so it is destroyed first and the scenes' journal reference
// stays valid while they go.
class Switching : public ::testing::Test {
protected:
    std::shared_ptr<JournalScene> Add(SceneId id, const std::string& name)
    {
        auto scene = std::make_shared<JournalScene>(name, journal_);
        game_.AddScene(id, scene);
        return scene;
    }

    std::vector<std::string> journal_;
    CGame game_;
};

TEST_F(Switching, AddSceneLoadsIt)
{
    auto menu = Add(SCENE_MENU, "menu");
    EXPECT_EQ(menu->loads, 1);
    EXPECT_TRUE(journal_.empty()) << "adding does not start the scene";
}

// The old scene's PostRun comes before the new scene's PreRun, and the new scene gets one Update
// logged as "update 0" inside the switch.
TEST_F(Switching, SwitchEndsTheOldSceneThenStartsAndUpdatesTheNew)
{
    Add(SCENE_MENU, "menu");
    Add(SCENE_GAME, "game");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 7));
    ASSERT_TRUE(game_.SwitchScene(SCENE_GAME, 2));
    EXPECT_EQ(journal_, (std::vector<std::string>{"menu prerun 7", "menu update 0", "menu postrun", "game prerun 2",
                                                  "game update 0"}));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_GAME);
    EXPECT_EQ(game_.GetPreviousSceneId(), SCENE_MENU);
}

// Sprite and texture caches that write their purges into the journal.
class PurgeJournal final : public velmo::test::NoScriptCache<velmo::ISpriteCache> {
public:
    // Installs itself as the sprite cache and its texture stub as the texture cache; the
    // destructor clears both globals.
    explicit PurgeJournal(std::vector<std::string>& journal) : journal_(journal), textures_(journal)
    {
        velmo::rm_sprite_cache = velmo::core::static_interface<velmo::ISpriteCache>(this);
        velmo::rm_texture_cache = velmo::core::static_interface<velmo::ITextureCache>(&textures_);
    }
    ~PurgeJournal() override
    {
        velmo::rm_sprite_cache = {};
        velmo::rm_texture_cache = {};
    }
    // Not copyable, since the globals point at this very object.
    PurgeJournal(const PurgeJournal&) = delete;
    PurgeJournal& operator=(const PurgeJournal&) = delete;

    bool UnloadScriptById(unsigned long) override { return false; }
    bool PrecacheById(long) override { return true; }
    // Notes each purge in the journal; the other overrides are fixed answers.
    bool PurgeUnused() override
    {
        journal_.push_back("sprites purged");
        return true;
    }
    const velmo::SpriteDesc& GetDesc(const char*) override { return none_; }
    bool Has(const char*) override { return false; }

private:
    class Textures final : public velmo::test::TextureCacheStub {
    public:
        explicit Textures(std::vector<std::string>& journal) : journal_(journal) {}
        unsigned long PurgeUnused() override
        {
            journal_.push_back("textures purged");
            return 0;
        }

    private:
        std::vector<std::string>& journal_;
    };

    std::vector<std::string>& journal_;
    Textures textures_;
    velmo::SpriteDesc none_;
};

// Each switch, even the first one from no scene, purges sprites and then textures after the new
// scene's first update, and before the old scene of the next switch gets its PostRun.
TEST_F(Switching, ASwitchPurgesTheCachesOnceTheNewSceneHasStarted)
{
    PurgeJournal caches(journal_);
    Add(SCENE_MENU, "menu");
    Add(SCENE_GAME, "game");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    ASSERT_TRUE(game_.SwitchScene(SCENE_GAME, 0));
    EXPECT_EQ(journal_, (std::vector<std::string>{"menu prerun 1", "menu update 0", "sprites purged",
                                                  "textures purged", "menu postrun", "game prerun 0",
                                                  "game update 0", "sprites purged", "textures purged"}));
}

// A switch to the scene already running returns true, calls nothing and leaves the previous id at
// SCENE_NONE.
TEST_F(Switching, SwitchToTheCurrentSceneChangesNothing)
{
    Add(SCENE_MENU, "menu");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    journal_.clear();
    EXPECT_TRUE(game_.SwitchScene(SCENE_MENU, 3));
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(game_.GetPreviousSceneId(), SCENE_NONE);
}

// A scene never added makes the switch fail with the current scene kept, but the previous id
// already set to it.
TEST_F(Switching, UnknownSceneKeepsTheCurrentOneButMovesThePreviousId)
{
    Add(SCENE_MENU, "menu");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    journal_.clear();
    EXPECT_FALSE(game_.SwitchScene(SCENE_SHOP, 0));
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_MENU);
    EXPECT_EQ(game_.GetPreviousSceneId(), SCENE_MENU);
}

// A null entry makes the switch fail and leaves no current scene, so the next Update ends the run.
TEST_F(Switching, EmptySceneEntryLeavesNoCurrentScene)
{
    Add(SCENE_MENU, "menu");
    game_.AddScene(SCENE_CITY, nullptr);
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    EXPECT_FALSE(game_.SwitchScene(SCENE_CITY, 1));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_NONE);
    EXPECT_FALSE(game_.Update(0.016f)) << "without a current scene the run ends";
}

// Traced through the table: menu result 1 goes to the game with 0, game result 1 from the menu
// goes to the city with 2, and city result 1 after the game goes back to the game.
TEST_F(Switching, StoppedScenesFollowTheTable)
{
    auto menu = Add(SCENE_MENU, "menu");
    auto game = Add(SCENE_GAME, "game");
    auto city = Add(SCENE_CITY, "city");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    EXPECT_TRUE(game_.Update(0.016f));

    menu->Stop(1);
    EXPECT_TRUE(game_.Update(0.016f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_GAME);
    EXPECT_EQ(game->GetEntryCode(), 0);

    game->Stop(1); // to the city with entry code 2
    EXPECT_TRUE(game_.Update(0.016f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_CITY);
    EXPECT_EQ(city->GetEntryCode(), 2);

    // The game scene's flag is still false from its Stop; it is set back so the game runs again
    // when switched back to.
    game->running = true;
    city->Stop(1); // back to the game it came from
    EXPECT_TRUE(game_.Update(0.016f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_GAME);
    EXPECT_EQ(journal_.back(), "game update 0");
}

// Shop result 4 leads to SCENE_NONE, so Update returns false and the shop stays current.
TEST_F(Switching, AResultOutsideTheTableEndsTheRun)
{
    auto shop = Add(SCENE_SHOP, "shop");
    ASSERT_TRUE(game_.SwitchScene(SCENE_SHOP, 0));
    shop->Stop(4);
    EXPECT_FALSE(game_.Update(0.016f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_SHOP);
}

// PreRun builds the splash through the factory, giving it an init with 21 stages, and starts it
// with entry code 0; splash result 0 leads to the menu with 1, after which the splash and its
// entry are both gone.
TEST_F(Switching, SplashHandsOverToTheMenuAndGoes)
{
    // A weak pointer, so the test does not keep the splash alive itself.
    std::weak_ptr<JournalScene> splash_seen;
    game_.SetSplashFactory([&](IGameInit& init) {
        EXPECT_EQ(init.GetStagesCount(), 21);
        auto splash = std::make_shared<JournalScene>("splash", journal_);
        splash_seen = splash;
        return splash;
    });
    auto menu = Add(SCENE_MENU, "menu");
    game_.PreRun();
    ASSERT_EQ(game_.GetCurrentSceneId(), SCENE_SPLASH);
    EXPECT_EQ(journal_.front(), "splash prerun 0");

    splash_seen.lock()->Stop(0);
    EXPECT_TRUE(game_.Update(0.016f));
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_MENU);
    EXPECT_EQ(menu->GetEntryCode(), 1);
    EXPECT_TRUE(splash_seen.expired()) << "the splash scene is gone after the hand-over";
    EXPECT_FALSE(game_.SwitchScene(SCENE_SPLASH, 0)) << "and so is its entry";
}

// A window that is active or not, always windowed.
class FocusWindow final : public velmo::IWindow {
public:
    void* GetParentHandle() override { return nullptr; }
    void* GetHandle() override { return nullptr; }
    const velmo::core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return active; }
    bool IsWindowed() const override { return true; }
    void SetWindowed(bool) override {}
    int GetWidth(velmo::WindowState) override { return 1024; }
    int GetHeight(velmo::WindowState) override { return 768; }

    // Set per case before the game is built.
    bool active = true;

private:
    velmo::core::ustring title_;
};

// The hand-over moves the mouse to the ini's start position only when the window is active and the
// position is not (0, 0); (0, 120) counts as set, and otherwise the mouse stays at (5, 7).
TEST_F(Switching, TheHandOverPutsTheMouseAtTheStartPositionOfAnActiveWindow)
{
    struct Case {
        bool active;
        velmo::core::point2i start;
        velmo::core::point2i expected;
    };
    const Case cases[] = {
        {true, {300, 200}, {300, 200}},
        {true, {0, 120}, {0, 120}},
        {false, {300, 200}, {5, 7}}, // the player is elsewhere: the mouse is theirs
        {true, {0, 0}, {5, 7}},      // no start position
    };
    // The ini is global, so its start position is saved here and restored at the end.
    const velmo::core::point2i kept = GetGameIni().start_cursor_pos;
    FocusWindow window;
    velmo::kernel_window = velmo::core::static_interface<velmo::IWindow>(&window);
    for (const Case& c : cases) {
        // A fresh input for each case, with the mouse at (5, 7) as the place the player left it.
        velmo::test::FakeInput input;
        input.MoveTo(5, 7);
        window.active = c.active;
        GetGameIni().start_cursor_pos = c.start;
        // A fresh game for each case, so every hand-over is the first one.
        CGame game;
        std::shared_ptr<JournalScene> splash;
        // The factory stores the splash in a local so the test can stop it.
        game.SetSplashFactory([&](IGameInit&) { return splash = std::make_shared<JournalScene>("splash", journal_); });
        game.AddScene(SCENE_MENU, std::make_shared<JournalScene>("menu", journal_));
        game.PreRun();
        splash->Stop(0);
        EXPECT_TRUE(game.Update(0.016f));
        EXPECT_EQ(game.GetCurrentSceneId(), SCENE_MENU);
        EXPECT_EQ(velmo::kernel_mouse->GetPosX(), c.expected.x) << "active " << c.active << ", start " << c.start.x;
        EXPECT_EQ(velmo::kernel_mouse->GetPosY(), c.expected.y) << "active " << c.active << ", start " << c.start.x;
    }
    velmo::kernel_window = {};
    GetGameIni().start_cursor_pos = kept;
}

// With no splash factory, PreRun starts no scene and the first Update ends the run.
TEST_F(Switching, WithoutASplashTheRunEndsAtOnce)
{
    game_.PreRun();
    EXPECT_EQ(game_.GetCurrentSceneId(), SCENE_NONE);
    EXPECT_FALSE(game_.Update(0.016f));
}

// PostRun gives the current scene its PostRun and leaves no current scene.
TEST_F(Switching, PostRunEndsTheLastScene)
{
    auto menu = Add(SCENE_MENU, "menu");
    ASSERT_TRUE(game_.SwitchScene(SCENE_MENU, 1));
    game_.PostRun();
    EXPECT_EQ(journal_.back(), "menu postrun");
    EXPECT_EQ(game_.GetCurrentScene(), nullptr);
}

} // namespace
