// A dialog that opens with a transformation, drawn on the real window: its
// control's quad lands moved and faded by the transformation's pose, and the
// graphics service is back to the identity and full alpha afterwards.
#include "../../kernel/window/window_test_env.h"

#include "capture_log.h"
#include "../dialog/dialog_fakes.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_dialog.h"
#include "gui/gui_dialog_ex.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "systems/controls.h"
#include "window_pixels.h"

#include <gtest/gtest.h>

namespace velmo::test {

Journal* ProbeControl::journal = nullptr;

namespace {

// A control of the test's own that draws its rectangle in red.
class RedBox final : public CGuiControl, public GuiControlCreator<RedBox> {
public:
    RedBox(const CXmlNode& node, IGuiEventReceiver* receiver) : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_NONE)
    {
    }

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override
    {
        Quad q(core::dynamic_interface<ITexture>(), RS_DEFAULT);
        const float xs[4] = {GetLeft(), GetLeft() + GetWidth(), GetLeft() + GetWidth(), GetLeft()};
        const float ys[4] = {GetTop(), GetTop(), GetTop() + GetHeight(), GetTop() + GetHeight()};
        for (int i = 0; i < 4; ++i)
            q.v[i] = Vertex{xs[i], ys[i], 0.5f, 0xFF0000FFu, 0, 0};
        kernel_graphics->RenderQuad(q);
    }
};

int Red(int x, int y)
{
    kernel_impl::COglGraphics::Instance()->FlushBatch();
    return WindowPixel(x, y).r;
}

TEST(TransformPixels, TheDialogIsDrawnMovedAndFadedWhileItOpens)
{
    CaptureLog log;
    WindowEnv::OpenWindow();
    WindowEnv::OpenGraphics();
    auto provider = engine_impl::CreateControlsSystem();
    engine_controls = provider->GetControlsSystem();
    engine_controls->RegisterControl("REDBOX", &RedBox::CreateControl);
    StepLoop loop;
    loop.step = 0.125f;
    engine_loop = core::static_interface<ILoop>(&loop);

    {
        CXmlFile document("<Dialog><Control type='REDBOX' left='100' top='100' width='40' height='40'/>"
                          "<Transformation><TransformNode offset='200, 0' alpha_factor='0.5' frames_to_next='30'/>"
                          "<TransformNode/></Transformation></Dialog>",
                          true);
        auto dialog = std::make_shared<CGuiDialogEx>(document.SelectNode("/Dialog"), nullptr, AWidget::CLOSED);
        dialog->Open();

        // First frame: a quarter of the way, offset 150 and alpha 0.625.
        ++loop.frame;
        kernel_graphics->BeginScene();
        kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR | CLEAR_DEPTH);
        dialog->Render();
        EXPECT_NEAR(Red(270, 120), 159, 2) << "moved by 150 and faded";
        EXPECT_EQ(Red(120, 120), 0) << "not at the untransformed place";
        EXPECT_EQ(kernel_graphics->GetAlphaFactor(), 1.0f) << "alpha restored after the dialog";
        kernel_graphics->EndScene();

        // Run the opening out: the last frame draws in place, opaque.
        for (int frame = 0; frame < 4; ++frame) {
            ++loop.frame;
            kernel_graphics->BeginScene();
            kernel_graphics->Clear(0xFF000000u, CLEAR_COLOR | CLEAR_DEPTH);
            dialog->Render();
            if (frame < 3)
                kernel_graphics->EndScene();
        }
        EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENED);
        EXPECT_EQ(Red(120, 120), 255);
        EXPECT_EQ(Red(270, 120), 0);
        kernel_graphics->EndScene();
    }

    engine_loop = {};
    engine_controls = {};
    provider->Destroy();
    WindowEnv::CloseWindow();
}

} // namespace
} // namespace velmo::test
