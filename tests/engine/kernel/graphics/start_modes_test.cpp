// The window and graphics services started in each mode a player can pick:
// windowed at 800 x 600, full screen at the display's size with the world of
// either video mode.  Under Xvfb the display is 1024 x 768.
#include "../window/window_test_env.h"

#include "capture_log.h"
#include "kernel/graphics/impl/ogl_graphics.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using test::WindowEnv;

struct Mode {
    const char* name;
    std::uint32_t video_mode;
    bool windowed;
    int width, height;             // the window's current size
    int windowed_width, windowed_height;
    int world_width, world_height;
};

const Mode kModes[] = {
    {"800 x 600 windowed", 1, true, 800, 600, 800, 600, 800, 600},
    {"1024 x 768 full screen", 4, false, 1024, 768, 1024, 768, 1024, 768},
    {"800 x 600 world in full screen", 2, false, 1024, 768, 800, 600, 800, 600},
};

class StartModes : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        const Mode& mode = GetParam();
        kernel_impl::IWindowManager::Ini window = WindowEnv::DefaultWindowIni();
        window.video_mode = mode.video_mode;
        window.windowed = mode.windowed;
        WindowEnv::OpenWindow(window);
        kernel_impl::IGraphicsManager::Ini graphics;
        graphics.video_mode = mode.video_mode;
        WindowEnv::OpenGraphics(graphics);
        os_impl::PumpEvents();
    }
    void TearDown() override { WindowEnv::CloseWindow(); }

    test::CaptureLog log_;
};

TEST_P(StartModes, WindowAndWorldHaveTheModesSizes)
{
    const Mode& mode = GetParam();
    EXPECT_EQ(kernel_window->IsWindowed(), mode.windowed);
    EXPECT_EQ(kernel_window->GetWidth(WS_CURRENT), mode.width);
    EXPECT_EQ(kernel_window->GetHeight(WS_CURRENT), mode.height);
    EXPECT_EQ(kernel_window->GetWidth(WS_WINDOWED), mode.windowed_width);
    EXPECT_EQ(kernel_window->GetHeight(WS_WINDOWED), mode.windowed_height);
    EXPECT_EQ(kernel_window->GetWidth(WS_FULLSCREEN), 1024) << "full screen keeps the display's size";
    EXPECT_EQ(kernel_window->GetHeight(WS_FULLSCREEN), 768);

    auto* window = static_cast<SDL_Window*>(kernel_window->GetHandle());
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(w, mode.width);
    EXPECT_EQ(h, mode.height);
    EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
              !mode.windowed);

    EXPECT_EQ(kernel_graphics->GetWorldWidth(), mode.world_width);
    EXPECT_EQ(kernel_graphics->GetWorldHeight(), mode.world_height);
    const std::string video_mode =
        "Video mode: " + std::to_string(mode.world_width) + " x " + std::to_string(mode.world_height);
    EXPECT_TRUE(log_.Contains(video_mode)) << log_.Dump();
}

TEST_P(StartModes, FullScreenUsesTheFitTransform)
{
    const Mode& mode = GetParam();
    COglGraphics* graphics = COglGraphics::Instance();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(&graphics->GetScreenTransform() == &graphics->GetFitTransform(), !mode.windowed);
    // The display and both worlds are 4:3: the fit is a plain scaling.
    const kernel_impl::ScreenTransform& fit = graphics->GetFitTransform();
    EXPECT_EQ(fit.scale_x, 1.0f);
    EXPECT_EQ(fit.scale_y, 1.0f);
    EXPECT_EQ(fit.offset_x, 0.0f);
    EXPECT_EQ(fit.offset_y, 0.0f);

    const struct {
        float screen_x, screen_y, world_x, world_y;
    } points[] = {
        {0, 0, 0, 0},
        {static_cast<float>(mode.width), static_cast<float>(mode.height), static_cast<float>(mode.world_width),
         static_cast<float>(mode.world_height)},
        {static_cast<float>(mode.width) / 2, static_cast<float>(mode.height) / 4,
         static_cast<float>(mode.world_width) / 2, static_cast<float>(mode.world_height) / 4},
    };
    for (const auto& p : points) {
        const core::point2<float> world = kernel_graphics->ScreenToWorld({p.screen_x, p.screen_y});
        EXPECT_FLOAT_EQ(world.x, p.world_x) << p.screen_x;
        EXPECT_FLOAT_EQ(world.y, p.world_y) << p.screen_y;
        const core::point2<float> screen = kernel_graphics->WorldToScreen({p.world_x, p.world_y});
        EXPECT_FLOAT_EQ(screen.x, p.screen_x);
        EXPECT_FLOAT_EQ(screen.y, p.screen_y);
    }
}

// A square of 40 world units about the world's centre is drawn about the
// window's centre, scaled by the window's size over the world's.  (Only the
// middle is looked at: without a window manager, as under Xvfb, a window
// made smaller than the display keeps its size in full screen.)
TEST_P(StartModes, TheWorldIsDrawnScaledToTheWindow)
{
    const Mode& mode = GetParam();
    const float cx = static_cast<float>(mode.world_width) / 2;
    const float cy = static_cast<float>(mode.world_height) / 2;
    Quad quad({}, RS_DEFAULT);
    const float corners[4][2] = {{cx - 20, cy - 20}, {cx + 20, cy - 20}, {cx + 20, cy + 20}, {cx - 20, cy + 20}};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = corners[i][0];
        quad.v[i].y = corners[i][1];
        quad.v[i].color = 0xFF0000FF; // red
    }
    kernel_graphics->BeginScene({});
    kernel_graphics->Clear(0xFF000000, CLEAR_COLOR);
    kernel_graphics->RenderQuad(quad);
    COglGraphics::Instance()->FlushBatch();
    // (x, y) from the window's centre, y down; glReadPixels counts rows from the bottom.
    const auto red_at = [&](int x, int y) {
        unsigned char rgba[4] = {};
        glReadPixels(mode.width / 2 + x, mode.height - 1 - (mode.height / 2 + y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        return rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 0;
    };
    const int half = 20 * mode.width / mode.world_width; // 20 or 25.6 pixels
    for (const auto& [x, y] : {std::pair{0, 0}, {half - 2, 0}, {-half + 1, 0}, {0, half - 2}, {0, -half + 1}})
        EXPECT_TRUE(red_at(x, y)) << "inside the square at " << x << ", " << y;
    for (const auto& [x, y] : {std::pair{half + 2, 0}, {-half - 3, 0}, {0, half + 2}, {0, -half - 3}})
        EXPECT_FALSE(red_at(x, y)) << "outside the square at " << x << ", " << y;
    kernel_graphics->EndScene();
}

// The graphics service's context has a depth buffer only when one is asked
// for: a software driver fills a window without one through a much faster
// path, and 2D drawing has no use for it.
TEST(WindowDepth, TheContextHasADepthBufferOnlyWhenAskedFor)
{
    for (const bool depth : {false, true}) {
        SCOPED_TRACE(depth ? "asked for" : "not asked for");
        WindowEnv::OpenWindow();
        kernel_impl::IGraphicsManager::Ini graphics;
        graphics.use_depth_buffer = depth;
        WindowEnv::OpenGraphics(graphics);
        GLint bits = -1;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        if (depth) {
            EXPECT_GE(bits, 16);
        } else {
            EXPECT_EQ(bits, 0);
        }
        WindowEnv::CloseWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
} // namespace velmo
