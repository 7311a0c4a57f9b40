// The game started as its program starts it, on the built resources.pak,
// in full screen on a wide X display (this program runs on a 1280 x 800
// display of its own): once the loading shows, the 4:3 world fills the
// middle and the side pictures fill the bars beside it.  The frame is
// written to screenshots/widescreen_splash.png.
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
#include "game_options.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/window.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Rgb;

// What a column of a bar shows, sampled down its height.
struct Column {
    int dark = 0;  // nearly black pixels
    int gold = 0;  // pixels of the gold lattice
    int total = 0;
};

// Chooses full screen in the player's options before the game reads them,
// and looks at the first frame of the loading.
class Watcher final : public velmo::test::ForwardingRunnable {
public:
    explicit Watcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

    void PreRun() override
    {
        std::ofstream(GetConfigPath()) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config windowed=\"0\"/>\n";
        ForwardingRunnable::PreRun();
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        if (shot || splash == nullptr)
            return;
        const auto& loading = splash->GetInitDialog();
        if (!loading || loading->GetOpenState() != AWidget::OPENED || loading->GetStage() < 2)
            return;
        if (!velmo::test::DrawnForReading())
            return;
        velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / "widescreen_splash.png");
        shot = true;
        width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
        height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
        windowed = velmo::kernel_window->IsWindowed();
        // The bars are (1280 - 800 * 4 / 3) / 2 = 106 pixels wide; the world's
        // edges stand a few pixels inside the bars' inner edges.
        for (int x = 4; x < 100; x += 8) {
            Sample(x, &left);
            Sample(width - 1 - x, &right);
        }
        centre = velmo::test::WindowPixel(width / 2, height / 2);
    }

    bool shot = false;
    bool windowed = true;
    int width = 0;
    int height = 0;
    Column left, right;
    Rgb centre{};

private:
    void Sample(int x, Column* column) const
    {
        for (int y = 2; y < height; y += 6) {
            const Rgb p = velmo::test::WindowPixel(x, y);
            column->dark += p.r + p.g + p.b < 24 ? 1 : 0;
            column->gold += p.r > 80 && p.r > p.b + 15 ? 1 : 0;
            ++column->total;
        }
    }

    std::shared_ptr<CGame> game_;
};

TEST(WideScreenWindow, SidePicturesFillTheBarsBesideTheLoading)
{
    RealGameRun run;
    std::shared_ptr<Watcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));

    ASSERT_TRUE(watcher->shot) << "the loading never showed";
    EXPECT_FALSE(watcher->windowed);
    ASSERT_EQ(watcher->width, 1280) << "this program needs a 1280 x 800 display";
    ASSERT_EQ(watcher->height, 800);
    // Both bars show a picture: hardly a black pixel, and the gold of its
    // lattice here and there.
    for (const Column* column : {&watcher->left, &watcher->right}) {
        const char* side = column == &watcher->left ? "left" : "right";
        EXPECT_LT(column->dark * 20, column->total) << side << ": " << column->dark << " of " << column->total;
        EXPECT_GT(column->gold * 50, column->total) << side << ": " << column->gold << " of " << column->total;
    }
    // The title picture in the middle: the emerald.
    EXPECT_GT(watcher->centre.g, watcher->centre.r + 40) << velmo::test::Text(watcher->centre);
}

} // namespace
