// Render states of different blending used one after another inside one
// scene: each quad keeps the blending of its own state, whatever the quads
// before it used, and the pixels are read only when the scene's batch is
// drawn, so a state switched without drawing the batch first shows too.
#include "../window/window_test_env.h"

#include "kernel/graphics/impl/ogl_graphics.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using test::WindowEnv;

// The three blendings the cases switch between; StateOf turns each into a RenderState and Expected
// gives the colour each leaves at a quad's centre.
enum Blending { kOver, kAdded, kTakenAway };

// How a quad chooses its state: by index, or by a record set just before it
// (the quad then keeps the current state).
enum Choice { kByIndex, kByRecord };

struct Step {
    Blending blending;
    Choice choice;
};

struct Case {
    const char* name;
    bool textured;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

struct Rgb {
    int r, g, b;
};

// Half-alpha full red over grey 64.
Rgb Expected(Blending blending)
{
    // Source red 255 at alpha 0x80 (about one half) over grey 64. Over: red 128 + 64/2 = 160,
    // green and blue 64/2 = 32. Added: red 64 + 128 = 192, green and blue stay 64. Taken away: red
    // 64 - 128 is clamped to 0, green and blue stay 64.
    switch (blending) {
    case kOver:
        return {160, 32, 32};
    case kAdded:
        return {192, 64, 64};
    default:
        return {0, 64, 64}; // the background less the source, clamped at 0
    }
}

// kOver keeps a default-built RenderState. kAdded makes the destination count in full. kTakenAway
// also reverses the subtraction, so the source is taken from the background.
RenderState StateOf(Blending blending)
{
    RenderState state;
    if (blending != kOver)
        state.dest_blend = BLEND_ONE;
    if (blending == kTakenAway)
        state.blend_op = BLENDOP_REVSUBTRACT;
    return state;
}

// The window and graphics are opened once for the whole suite. Each test resets the alpha factor
// and applies RS_DEFAULT so that no state left by an earlier case reaches the first quad.
class BlendSwitchTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }

    void SetUp() override
    {
        os_impl::PumpEvents();
        graphics_ = COglGraphics::Instance();
        ASSERT_NE(graphics_, nullptr);
        graphics_->SetAlphaFactor(1.0f);
        graphics_->ApplyRenderState(RS_DEFAULT);
    }
    // An ASSERT that returns early can leave a scene open. Ending it here lets the next case's
    // BeginScene start afresh.
    void TearDown() override
    {
        if (graphics_->IsInScene())
            graphics_->EndScene();
    }

    // A white texture makes a textured quad's colour its vertex colour alone, so textured and
    // untextured cases expect the same pixels. When creation or the lock fails, the texture comes
    // back unfilled or empty, and the test's ASSERT_TRUE catches the empty one.
    static core::dynamic_interface<ITexture> White()
    {
        core::dynamic_interface<ITexture> texture = kernel_graphics->CreateTexture(4, 4);
        if (std::uint32_t* pixels = texture ? texture->Lock(false, 0, 0, 0, 0) : nullptr) {
            std::fill(pixels, pixels + 16, 0xFFFFFFFFu);
            texture->Unlock();
        }
        return texture;
    }

    // The quad of step `k`: 30 units square, in a row.
    static Quad QuadAt(int k, const core::dynamic_interface<ITexture>& texture, unsigned long state)
    {
        Quad quad(texture, state);
        // Quad k spans x from 20 + 40k to 50 + 40k, leaving 10 pixels between quads. For example,
        // k = 2 gives 100..130.
        const float left = 20.0f + 40.0f * static_cast<float>(k);
        const float corners[4][2] = {{left, 20}, {left + 30, 20}, {left + 30, 50}, {left, 50}};
        for (int i = 0; i < 4; ++i) {
            quad.v[i].x = corners[i][0];
            quad.v[i].y = corners[i][1];
            quad.v[i].color = 0x800000FF; // 0xAABBGGRR
        }
        // u is 1 on the right corners (1, 2) and v is 1 on the bottom ones (2, 3); the left and
        // top corners keep the values Quad starts them with.
        quad.v[1].u = quad.v[2].u = quad.v[2].v = quad.v[3].v = 1.0f;
        return quad;
    }

    static Rgb Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        // glReadPixels counts rows from the bottom, so y is flipped. At height 768, y = 35 reads
        // row 732.
        glReadPixels(x, kernel_window->GetHeight(WS_CURRENT) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    COglGraphics* graphics_ = nullptr;
};

TEST_P(BlendSwitchTest, EveryQuadKeepsItsOwnBlending)
{
    const Case& c = GetParam();
    // Entries follow the Blending order, so index[step.blending] picks each step's state.
    const unsigned long index[3] = {RS_DEFAULT, kernel_graphics->AddRenderState(StateOf(kAdded)),
                                    kernel_graphics->AddRenderState(StateOf(kTakenAway))};
    // These copies are taken before anything is drawn. The loop at the end compares against them
    // to show that drawing, including SetRenderState records, leaves the table entries as they
    // were.
    const RenderState stored[3] = {kernel_graphics->GetRenderStateAt(index[0]),
                                   kernel_graphics->GetRenderStateAt(index[1]),
                                   kernel_graphics->GetRenderStateAt(index[2])};
    core::dynamic_interface<ITexture> texture;
    if (c.textured) {
        texture = White();
        ASSERT_TRUE(texture);
    }

    graphics_->BeginScene(core::dynamic_interface<ITarget>());
    graphics_->Clear(0xFF404040, CLEAR_COLOR);
    // The count must grow by the FlushBatch below, showing the batch was drawn before any pixel is
    // read.
    const unsigned long draws = graphics_->GetDrawCalls();
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const Step& step = c.steps[k];
        unsigned long state = index[step.blending];
        // The state is set as a record and RS_KEEP is passed, so the quad takes the current state.
        if (step.choice == kByRecord) {
            kernel_graphics->SetRenderState(StateOf(step.blending));
            state = RS_KEEP;
        }
        kernel_graphics->RenderQuad(QuadAt(static_cast<int>(k), texture, state));
    }
    graphics_->FlushBatch();
    EXPECT_GT(graphics_->GetDrawCalls(), draws);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        // Point (35 + 40k, 35) is the centre of quad k.
        const Rgb drawn = Pixel(35 + 40 * static_cast<int>(k), 35);
        const Rgb expected = Expected(c.steps[k].blending);
        // A tolerance of 2 covers rounding of alpha 0x80 to one half.
        EXPECT_NEAR(drawn.r, expected.r, 2) << "quad " << k;
        EXPECT_NEAR(drawn.g, expected.g, 2) << "quad " << k;
        EXPECT_NEAR(drawn.b, expected.b, 2) << "quad " << k;
    }
    graphics_->EndScene();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(kernel_graphics->GetRenderStateAt(index[i]) == stored[i]) << "table entry " << index[i];
}

// Each case switches blending back and forth, so a quad that took its predecessor's state would
// show. EquationAndBack also switches the blend operation; the last two mix records with indexes
// in both orders.
const Case kCases[] = {
    {"OverAddedOver", true, {{kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByIndex}}},
    {"AddedOverAdded", true, {{kAdded, kByIndex}, {kOver, kByIndex}, {kAdded, kByIndex}}},
    {"UntexturedOverAddedOver", false, {{kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByIndex}}},
    {"EquationAndBack", true, {{kTakenAway, kByIndex}, {kOver, kByIndex}, {kTakenAway, kByIndex}, {kAdded, kByIndex}}},
    {"RecordThenIndex", true, {{kAdded, kByRecord}, {kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByRecord}}},
    {"IndexThenRecord", true, {{kAdded, kByIndex}, {kOver, kByRecord}, {kAdded, kByRecord}, {kOver, kByIndex}}},
};

INSTANTIATE_TEST_SUITE_P(Graphics, BlendSwitchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace velmo
