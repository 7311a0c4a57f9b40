// The cursor in the running engine (under Xvfb): the custom cursor follows
// the real pointer, the system cursor is blank exactly while the custom one
// is used inside the window, and the sprite is drawn at the pointer.  The
// frame is also written as cursor_screenshot.png beside the test program.
#include "../../lib/bitmapio/picture_fixtures.h"
#include "../kernel/start/start_fixture.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "kernel/graphics.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"
#include "kernel/window.h"
#include "objects/sprite.h"
#include "os/platform.h"
#include "systems/cursor.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace velmo::test {
namespace {

constexpr int cell = 16;

class CursorInEngine : public StartFixture {
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        // The engine looks up relative names beside the program.
        // One folder per process: tests may run side by side.
        folder = "cursor_test_files_" + std::to_string(::getpid());
        previous_ = std::filesystem::current_path();
        work_ = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / folder).string();
        std::filesystem::create_directories(work_);
        // A red square with a green top-left quarter; its hot spot (4, 4).
        fixtures::PngSpec png;
        png.width = png.height = cell;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const bool corner = x < cell / 2 && y < cell / 2;
                png.rows.insert(png.rows.end(), {static_cast<unsigned char>(corner ? 0 : 255),
                                                 static_cast<unsigned char>(corner ? 255 : 0), 0});
            }
        Write("cursor.png", fixtures::EncodePng(png));
        Write("graphics.xml", std::string("<ResourceScript><Texture alias='t' file='" + folder + "/cursor.png'>"
                              "<Sprite alias='arrow' rect='0, 0, 16, 16' hot_spot='4, 4'/>"
                              "</Texture></ResourceScript>"));
        Write("cursors.xml", std::string("<ResourceScript><Cursor alias='default' sprite='arrow' system='ARROW'/>"
                                         "</ResourceScript>"));
        UseGameSaveFolder(description_);
        description_.folder_mode = 2;
        description_.video_mode = 1;
        description_.texture_script = description_.sprite_script = folder + std::string("/graphics.xml");
        description_.cursor_script = folder + std::string("/cursors.xml");
        description_.cursor_alias = "default";
        description_.use_custom = true;
        CreateEngine(description_, nullptr);
    }
    void TearDown() override
    {
        DestroyEngine();
        std::filesystem::remove_all(work_);
        std::filesystem::current_path(previous_);
        StartFixture::TearDown();
    }

    template <class Bytes>
    void Write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(work_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
    }

    static SDL_Window* Window() { return static_cast<SDL_Window*>(kernel_window->GetHandle()); }

    // Lets the pointer's move arrive, then runs the cursor's frame update.
    static void Frame()
    {
        for (int i = 0; i < 20; ++i) {
            SDL_Delay(5);
            os_impl::PumpEvents();
        }
        kernel_input_internal->Update();
        engine_cursor_internal->Update(0.016f);
    }

    static bool SystemCursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

    static void DrawFrame()
    {
        kernel_graphics->BeginScene();
        kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR);
        engine_cursor_internal->Render();
        kernel_impl::COglGraphics::Instance()->FlushBatch();
    }

    std::filesystem::path previous_;
    std::string folder;
    std::string work_;
    engine::ini description_;
};

TEST_F(CursorInEngine, FollowsThePointerAndHidesTheSystemCursorOnlyWhileUsed)
{
    ASSERT_TRUE(engine_cursor.is_available());
    ASSERT_TRUE(engine_cursor->GetSprite()) << Joined(LogTexts());
    const struct {
        int x, y;
    } moves[] = {{200, 150}, {420, 300}, {37, 501}};
    for (const auto& m : moves) {
        SDL_WarpMouseInWindow(Window(), m.x, m.y);
        Frame();
        const core::point2f at = engine_cursor->GetSprite()->GetPosition();
        EXPECT_FLOAT_EQ(at.x, static_cast<float>(m.x)) << m.x << ", " << m.y;
        EXPECT_FLOAT_EQ(at.y, static_cast<float>(m.y)) << m.x << ", " << m.y;
        EXPECT_FALSE(SystemCursorShown()) << "the custom cursor is in use inside the window";
    }
    engine_cursor->UseCustom(false);
    Frame();
    EXPECT_TRUE(SystemCursorShown()) << "custom cursor off";
    engine_cursor->UseCustom(true);
    Frame();
    EXPECT_FALSE(SystemCursorShown()) << "custom cursor on again";

    // Hiding and showing keep count; the blank cursor stays while the custom one is used.
    engine_cursor->Hide();
    engine_cursor->Hide();
    engine_cursor->Show();
    EXPECT_FALSE(engine_cursor->IsShown());
    engine_cursor->Show();
    EXPECT_TRUE(engine_cursor->IsShown());
    EXPECT_FALSE(SystemCursorShown());
}

TEST_F(CursorInEngine, TheSpriteIsDrawnAtThePointer)
{
    SDL_WarpMouseInWindow(Window(), 300, 200);
    Frame();
    DrawFrame();
    // Hot spot (4, 4): the green quarter covers 296..303, the red the rest
    // of 296..311.
    const struct {
        int x, y;
        Rgb want;
    } probes[] = {
        {299, 199, {0, 255, 0}}, {308, 208, {255, 0, 0}}, {302, 209, {255, 0, 0}},
        {294, 199, {0, 0, 0}},   {313, 208, {0, 0, 0}},   {100, 100, {0, 0, 0}},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Near(WindowPixel(p.x, p.y), p.want, 8)) << p.x << ", " << p.y << ": "
                                                           << Text(WindowPixel(p.x, p.y));

    // The frame as a picture for a person to look at.
    SaveWindowPng(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "cursor_screenshot.png");

    // Hidden: nothing drawn.
    kernel_graphics->EndScene();
    engine_cursor->Hide();
    DrawFrame();
    EXPECT_TRUE(Near(WindowPixel(308, 208), {0, 0, 0}, 8));
    engine_cursor->Show();
    kernel_graphics->EndScene();
}

} // namespace
} // namespace velmo::test
