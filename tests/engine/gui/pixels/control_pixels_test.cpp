// Progress bars built from a dialog's XML, drawn on the real window: a
// horizontal bar fills from the left and a vertical one from the bottom, by
// the share of the value, and an empty range draws nothing.
#include "../../kernel/window/window_test_env.h"

#include "../look_fakes.h"
#include "gui/gui_dialog.h"
#include "gui/gui_progress_bar.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "window_pixels.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Locks the texture, fills it with one ARGB colour and unlocks it. The fill uses the texture's own
// width and height, not the requested ones.
core::dynamic_interface<ITexture> Solid(int width, int height, std::uint32_t argb)
{
    auto texture = kernel_graphics->CreateTexture(width, height);
    std::uint32_t* pixels = texture->Lock(false, 0, 0, 0, 0);
    std::fill(pixels, pixels + texture->GetWidth() * texture->GetHeight(), argb);
    texture->Unlock();
    return texture;
}

TEST(ControlPixels, ProgressBarsFillByTheShareOfTheirValue)
{
    CaptureLog log;
    // The window and graphics are opened before the block and closed after it. The dialog and the
    // services are destroyed while the window still exists.
    WindowEnv::OpenWindow();
    WindowEnv::OpenGraphics();
    {
        ControlServices services;
        FakeSprites sprites;
        // These names are what the Discrete sprite attributes in the XML refer to.
        sprites.Add("green", Solid(128, 16, 0xFF00FF00u));
        sprites.Add("blue", Solid(16, 128, 0xFF0000FFu));
        CXmlFile document("<Dialog>"
                          "<Control type='PROGRESSBAR' id='h' left='100' top='100' width='200' height='20'>"
                          "<Discretes><Discrete sprite='green'/></Discretes></Control>"
                          "<Control type='PROGRESSBAR' id='v' left='400' top='100' width='20' height='100'"
                          " vertical='1'><Discretes><Discrete sprite='blue'/></Discretes></Control>"
                          "</Dialog>",
                          true);
        auto dialog = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), nullptr, AWidget::OPENED);
        // The horizontal bar spans x 100 to 300, so a value of 25 fills it up to x 150. The
        // vertical bar spans y 100 to 200, so 30 fills it from y 170 down to 200.
        dialog->GetWidget<CGuiProgressBar>("h")->SetValue(25.0f, false);
        dialog->GetWidget<CGuiProgressBar>("v")->SetValue(30.0f, false);
        // The bars are updated once after the values are set and before they are drawn.
        dialog->Update(0.0f);

        kernel_graphics->BeginScene();
        kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR | CLEAR_DEPTH);
        dialog->Render();
        // Batched quads are flushed, so the pixels read next are already on the window.
        kernel_impl::COglGraphics::Instance()->FlushBatch();
        struct Probe {
            int x, y;
            Rgb color;
            const char* what;
        };
        const Probe probes[] = {
            {110, 110, {0, 255, 0}, "the left quarter is filled"},
            {145, 110, {0, 255, 0}, "up to x 150"},
            {160, 110, {0, 0, 0}, "the rest is empty"},
            {410, 190, {0, 0, 255}, "the vertical bar fills from the bottom"},
            {410, 175, {0, 0, 255}, "up to 30 of 100"},
            {410, 160, {0, 0, 0}, "above it, empty"},
        };
        for (const Probe& p : probes) {
            const Rgb seen = WindowPixel(p.x, p.y);
            // Each probe allows a difference of up to 2 per channel.
            EXPECT_TRUE(Near(seen, p.color, 2)) << p.what << ": " << Text(seen);
        }
        kernel_graphics->EndScene();

        // With the minimum equal to the maximum, the bar shows nothing, so its former pixels read
        // black.
        dialog->GetWidget<CGuiProgressBar>("h")->SetRange(50.0f, 50.0f);
        dialog->Update(0.0f);
        kernel_graphics->BeginScene();
        kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR | CLEAR_DEPTH);
        dialog->Render();
        kernel_impl::COglGraphics::Instance()->FlushBatch();
        EXPECT_TRUE(Near(WindowPixel(110, 110), {0, 0, 0})) << "an empty range draws nothing";
        kernel_graphics->EndScene();
    }
    WindowEnv::CloseWindow();
}

} // namespace
} // namespace velmo::test
