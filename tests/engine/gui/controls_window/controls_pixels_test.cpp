// A dialog of a panel, a glyph and a check box drawn on the real window and
// driven by the real input service: the cursor over the glyph lights it, a
// click injected as SDL events ticks the box.  Screenshots of the window
// before and after are left in the build tree.
#include "../../kernel/window/window_test_env.h"
#include "../controls/controls_fakes.h"

#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input/input_manager.h"
#include "fake_os_mouse.h"
#include "window_pixels.h"
#include "window_screenshot.h"

namespace velmo::test {
namespace {

// Colours are 0xAARRGGBB words, so blue reads back from the window as (0, 0, 255) and red as (255,
// 0, 0).
constexpr std::uint32_t blue = 0xFF0000FFu, green = 0xFF00FF00u, yellow = 0xFFFFFF00u, white = 0xFFFFFFFFu,
                        red = 0xFFFF0000u;


class ControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and graphics must exist before the texture is created. The fake OS mouse is
        // installed before the input manager is made, and the control services come last.
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
        os_impl::PumpEvents();
        os_mouse = core::static_interface<IOsMouse>(&cursor_);
        input_manager_ = kernel_impl::CreateInputManager(kernel_impl::IInputManager::Ini());
        input_ = input_manager_->GetInputInternal();
        kernel_mouse = input_manager_->GetMouse();
        kernel_keyboard = input_manager_->GetKeyboard();
        services_ = std::make_unique<ControlServices>();

        // One atlas of 16 x 16 cells: blue, green, yellow, white, then red.
        atlas_ = kernel_graphics->CreateTexture(128, 16);
        ASSERT_TRUE(atlas_);
        // The first 80 columns are filled, and x / 16 picks the colour, so each 16-pixel cell is
        // one solid colour. Columns 80 to 127 are left as they are. The pitch is taken as the
        // width in pixels.
        std::uint32_t* pixels = atlas_->Lock(false, 0, 0, 0, 0);
        ASSERT_NE(pixels, nullptr);
        const std::uint32_t cells[] = {blue, green, yellow, white, red};
        const unsigned pitch = atlas_->GetWidth();
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 80; ++x)
                pixels[y * pitch + x] = cells[x / 16];
        atlas_->Unlock();
        services_->textures.texture = atlas_;
        // Cells 1 to 4 become sprite kinds cut 12 x 12 from 2 pixels inside each cell, so "green"
        // spans x 18 to 30. Cell 0, blue, is reached only through the panel's tex_rect on the
        // atlas texture.
        const char* names[] = {"", "green", "yellow", "white", "red"};
        for (int i = 1; i < 5; ++i)
            services_->sprites.kinds[names[i]] =
                MakeDesc(atlas_.get(), core::rect2f::from_xywh(16.0f * static_cast<float>(i) + 2.0f, 2.0f, 12.0f, 12.0f));
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the dialog and atlas go before the services, and the
        // input globals are cleared before the manager is destroyed and the window closed.
        dialog_.reset();
        atlas_ = {};
        services_.reset();
        kernel_mouse = {};
        kernel_keyboard = {};
        input_manager_->Destroy();
        os_mouse = {};
        WindowEnv::CloseWindow();
    }

    // One frame as the run loop runs it: input, update, drawing.
    void Frame()
    {
        // Events are pumped before the input update so injected SDL events are seen in this frame.
        // The batch is flushed after Render, and the input frame ends last.
        os_impl::PumpEvents();
        input_->Update();
        dialog_->ProcessInput(0.02f);
        dialog_->Update(0.02f);
        kernel_graphics->BeginScene();
        kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR | CLEAR_DEPTH);
        dialog_->Render();
        kernel_impl::COglGraphics::Instance()->FlushBatch();
        input_->EndFrame();
    }
    Rgb At(int x, int y) { return WindowPixel(x, y); }
    CaptureLog log_;
    FakeOsMouse cursor_;
    core::static_interface<kernel_impl::IInputManager> input_manager_;
    core::static_interface<IInputInternal> input_;
    std::unique_ptr<ControlServices> services_;
    ReportJournal journal_;
    core::dynamic_interface<ITexture> atlas_;
    std::shared_ptr<CGuiDialog> dialog_;
};

TEST_F(ControlsOnScreen, HoverLightsTheGlyphAndAClickTicksTheBox)
{
    CXmlFile document("<Dialog>"
                      "<Control type='PANEL' id='back' texture='atlas' left='40' top='40' width='300' height='200'>"
                      "<Glass tex_rect='2, 2, 12, 12'/></Control>"
                      "<Control type='GLYPH' id='go' left='80' top='80' width='64' height='32' order='1'>"
                      "<Sprite normal='green' hover='yellow'/></Control>"
                      "<Control type='CHECKBOX' id='tick' left='200' top='80' order='1'>"
                      "<Box sprite='white' width='32' height='32'/>"
                      "<Check sprite='red' width='16' height='16' offset='8, 8'/></Control>"
                      "</Dialog>",
                      true);
    dialog_ = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), &journal_, AWidget::OPENED);
    // The cursor starts at (5, 5), outside every control.
    cursor_.x = cursor_.y = 5;
    Frame();
    // The panel spans 40 to 340 by 40 to 240, and the glyph 80 to 144 by 80 to 112. The box spans
    // 200 to 232 by 80 to 112, and its check sits at 208 to 224 by 88 to 104. So (216, 96) shows
    // the tick's place, white while unchecked.
    EXPECT_TRUE(Near(At(60, 200), {0, 0, 255}, 2)) << Text(At(60, 200)) << " the panel's glass";
    EXPECT_TRUE(Near(At(100, 100), {0, 255, 0}, 2)) << Text(At(100, 100));
    EXPECT_TRUE(Near(At(216, 96), {255, 255, 255}, 2)) << Text(At(216, 96)) << " an empty box";
    EXPECT_TRUE(Near(At(20, 20), {0, 0, 0})) << "outside the dialog";
    SaveWindowPng(std::string(VELMO_SCREENSHOT_DIR) + "/gui_controls_before.png");

    cursor_.x = 100;
    cursor_.y = 100;
    Frame();
    EXPECT_TRUE(Near(At(100, 100), {255, 255, 0}, 2)) << Text(At(100, 100)) << " the glyph's hover sprite";

    // The cursor is brought over the box one frame before the press, and each injected event gets
    // its own frame. A last frame draws the ticked state.
    cursor_.x = 210;
    cursor_.y = 90;
    Frame();
    WindowEnv::Inject(WindowEnv::Button(true, SDL_BUTTON_LEFT, 1, 210, 90));
    Frame();
    WindowEnv::Inject(WindowEnv::Button(false, SDL_BUTTON_LEFT, 1, 210, 90));
    Frame();
    Frame();
    EXPECT_TRUE(dialog_->GetWidget<CGuiCheckBox>("tick")->IsChecked());
    EXPECT_TRUE(Near(At(216, 96), {255, 0, 0}, 2)) << Text(At(216, 96)) << " the tick";
    // The cursor has left the glyph, so it shows its normal green sprite again.
    EXPECT_TRUE(Near(At(100, 100), {0, 255, 0}, 2)) << "the glyph is back to normal";
    SaveWindowPng(std::string(VELMO_SCREENSHOT_DIR) + "/gui_controls_after.png");
    // The press and release together must report the change exactly once.
    EXPECT_EQ(std::count(journal_.events.begin(), journal_.events.end(), "change tick"), 1);
}

} // namespace
} // namespace velmo::test
