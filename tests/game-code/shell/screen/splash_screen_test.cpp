// The game started as its program starts it, on the built resources.pak, in
// a window under Xvfb with SDL's dummy audio driver: the splash pages show
// (each written to screenshots/ when it is fully open, and probed), the
// loading bar fills across the 21 stages, each logging its lines in order,
// each splash picture is held only while the splash shows it, and the splash
// gives way to the menu; the run ends there with config.xml
// and the default high scores written, no profile written (a first start
// has none), and the log's last line "All seems ok. Bye.".
#include "../real_game_run.h"
#include "forwarding_runnable.h"
#include "temp_folder.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "engine/ini.h"
#include "game.h"
#include "game_entry.h"
#include "gui/gui_progress_bar.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "resources/texture_cache.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Rgb;

// Passes every call to the game and looks at what it drew at the moments
// that matter, before the loop presents the frame.
class Watcher final : public velmo::test::ForwardingRunnable {
public:
    explicit Watcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    // Which splash pictures the texture cache holds.
    struct Held {
        bool studio = false;
        bool title = false;

        static Held Now()
        {
            velmo::ITextureCache& cache = *velmo::rm_texture_cache;
            return {cache.IsLoaded("Textures/Splash/studio.png", 0), cache.IsLoaded("Textures/Splash/title.png", 0)};
        }
    };

    bool Update(float dt) override
    {
        const bool going = ForwardingRunnable::Update(dt);
        if (!held_in_menu && game_->GetCurrentSceneId() == SCENE_MENU)
            held_in_menu = Held::Now();
        return going;
    }

    void Render() override
    {
        // Frames are read here as they come: none is only probed.
        if (!velmo::test::DrawnForReading())
            return;
        ForwardingRunnable::Render();
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        if (splash == nullptr)
            return;
        const int page_state = splash->GetSplashDialog()->GetOpenState();
        if (page_state == AWidget::OPENED && last_page_state_ != AWidget::OPENED) {
            Shoot("splash_page_" + std::to_string(pages.size() + 1) + ".png", &pages);
            held_at_pages.push_back(Held::Now());
        }
        last_page_state_ = page_state;
        const auto& loading = splash->GetInitDialog();
        if (!loading || loading->GetOpenState() != AWidget::OPENED)
            return;
        if (!held_loading)
            held_loading = Held::Now();
        if (const auto& bar = loading->GetProgressBar()) {
            targets.push_back(bar->GetValue());
            shown.push_back(bar->GetShownValue());
        }
        if (loading->GetStage() != last_stage_ && (loading->GetStage() == 10 || loading->GetStage() == 20))
            Shoot("loading_stage_" + std::to_string(loading->GetStage()) + ".png", &loading_shots);
        last_stage_ = loading->GetStage();
    }
    // Per shot: the pixels probed.
    struct Shot {
        Rgb centre;
        Rgb corner;
        int bar_lit;    // gold pixels along the bar's middle row
        int name_lit;   // along the middle of the game's name on the title
        int studio_lit; // along the middle of the studio's name on its card
    };
    std::vector<Shot> pages;
    std::vector<Shot> loading_shots;
    std::vector<float> targets;
    std::vector<float> shown;
    std::vector<Held> held_at_pages;
    std::optional<Held> held_loading;
    std::optional<Held> held_in_menu;

private:
    void Shoot(const std::string& name, std::vector<Shot>* shots)
    {
        velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
        velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / name);
        Shot shot{velmo::test::WindowPixel(512, 384), velmo::test::WindowPixel(4, 4), GoldAlong(690, 362, 662),
                  GoldAlong(612, 280, 744), GoldAlong(664, 280, 744)};
        shots->push_back(shot);
    }

    static int GoldAlong(int y, int from, int to)
    {
        int lit = 0;
        for (int x = from; x < to; ++x) {
            const Rgb p = velmo::test::WindowPixel(x, y);
            lit += p.r > 150 && p.g > 100 && p.b < 120 ? 1 : 0;
        }
        return lit;
    }

    std::shared_ptr<CGame> game_;
    int last_page_state_ = AWidget::CLOSED;
    std::int64_t last_stage_ = -1;
};

fs::path FindFile(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

TEST(SplashScreen, PagesShowTheBarFillsAndTheRunEndsCleanly)
{
    RealGameRun run;
    std::shared_ptr<Watcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));

    // The studio card (a gold lantern with its flame), then the title (the
    // emerald in the middle of the ring of gems).
    ASSERT_EQ(watcher->pages.size(), 2u);
    const Rgb studio = watcher->pages[0].centre, title = watcher->pages[1].centre;
    EXPECT_GT(studio.r, 180) << Text(studio);
    EXPECT_GT(studio.g, 150) << Text(studio);
    EXPECT_GT(title.g, title.r + 40) << Text(title);
    EXPECT_LT(watcher->pages[0].corner.r + watcher->pages[0].corner.g, 120) << "night blue in the corner";
    // Gold letters: the studio's name under the lantern, the game's under
    // the ring; neither where the other stands.
    EXPECT_GT(watcher->pages[0].studio_lit, 60);
    EXPECT_EQ(watcher->pages[0].name_lit, 0);
    EXPECT_GT(watcher->pages[1].name_lit, 60);

    // The bar's target follows the stages up to its maximum; what it shows
    // rises with it and never falls.
    ASSERT_FALSE(watcher->targets.empty());
    EXPECT_EQ(watcher->targets.back(), 20.0f);
    for (std::size_t i = 1; i < watcher->shown.size(); ++i)
        EXPECT_GE(watcher->shown[i], watcher->shown[i - 1]);
    EXPECT_GT(watcher->shown.back(), 10.0f);
    ASSERT_EQ(watcher->loading_shots.size(), 2u);
    EXPECT_GT(watcher->loading_shots[1].bar_lit, watcher->loading_shots[0].bar_lit) << "more of the bar is gold";

    // Each picture is held while the splash shows it and no longer: the
    // title (its page's and the loading's background, one texture) waits
    // for its page, and the menu holds neither.
    ASSERT_EQ(watcher->held_at_pages.size(), 2u);
    EXPECT_TRUE(watcher->held_at_pages[0].studio);
    EXPECT_FALSE(watcher->held_at_pages[0].title) << "the title is not decoded under the studio card";
    EXPECT_TRUE(watcher->held_at_pages[1].title);
    EXPECT_FALSE(watcher->held_at_pages[1].studio) << "the studio card goes with its page";
    ASSERT_TRUE(watcher->held_loading);
    EXPECT_TRUE(watcher->held_loading->title);
    ASSERT_TRUE(watcher->held_in_menu);
    EXPECT_FALSE(watcher->held_in_menu->title) << "released once the splash is over";
    EXPECT_FALSE(watcher->held_in_menu->studio) << "released once the splash is over";

    const fs::path config = FindFile(run.Home(), "config.xml");
    ASSERT_FALSE(config.empty());
    const fs::path profiles = FindFile(run.Home(), "profiles.xml");
    EXPECT_TRUE(profiles.empty() || fs::file_size(profiles) == 0) << "a first start writes no profile";
    const fs::path hiscores = FindFile(run.Home(), "hiscores.xml");
    ASSERT_FALSE(hiscores.empty()) << "the default high scores are written at exit";
    EXPECT_GT(fs::file_size(hiscores), 0u);
    const fs::path log = FindFile(run.Home(), "log.html");
    ASSERT_FALSE(log.empty());
    const std::string text = velmo::test::ReadWholeFile(log.string());
    // Every stage's number, then its own line where it has one, in order.
    const char* const stage_lines[] = {
        "Emitters loading...",      "Emitters loading 2...",   "Emitters loading 3...",  "Emitters loading 4...",
        "Emitters loading 5...",    "Emitters loading 6...",   "Emitters loading 7...",  "Emitters loading 8...",
        "Depots creating...",       "Profiles loading...",     nullptr,                  "Common gui creating...",
        "Common gui creating 2...", "Common city creating...", "Menu scene creating...", "City scene creating...",
        "Shop scene creating...",   "Game scene creating...",  "User data loading...",   "Precache sounds...",
        nullptr};
    std::size_t at = 0;
    for (int stage = 0; stage < 21; ++stage) {
        at = text.find("InitStage - " + std::to_string(stage) + "!", at);
        ASSERT_NE(at, std::string::npos) << "stage " << stage;
        if (stage_lines[stage] != nullptr) {
            at = text.find(stage_lines[stage], at);
            ASSERT_NE(at, std::string::npos) << stage_lines[stage];
        }
    }
    EXPECT_LT(text.find("Saving user data..."), text.find("Destroying game objects..."));
    EXPECT_NE(text.find("Switch to scene Menu", at), std::string::npos) << "the loading ends in the menu";
    const auto bye = text.rfind("All seems ok. Bye.");
    ASSERT_NE(bye, std::string::npos);
    EXPECT_EQ(text.find("InitStage", bye), std::string::npos);
}

} // namespace
