// Particles drawn through the real graphics service (under Xvfb): the alpha
// an instance is given, and the render states that leave other drawables
// alone.
#include "particles_fixture.h"

#include "../../kernel/window/window_test_env.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "window_pixels.h"

namespace velmo::test {
namespace {

class ParticleDrawing : public ParticlesFixture {
protected:
    static void SetUpTestSuite()
    {
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }

    // One white particle of 40 units at (100, 100), alive for 200 ms.
    std::unique_ptr<IMagicEmitter> Particle(bool intense)
    {
        particles::File file = OneEmitter("dot", 1);
        if (intense)
            file.emitters[0].layers[0].flags = particles::LAYER_INTENSE;
        Write("dot.vpf", Bytes(file));
        WriteScript({"dot.vpf"});
        MakeSystem().Load("particles.xml");
        std::unique_ptr<IMagicEmitter> e(system_->CreateEmitter("dot"));
        e->SetPosition({100.0f, 100.0f}, 0);
        e->Play(false);
        e->Update(0.02);
        return e;
    }

    static void Begin(std::uint32_t clear)
    {
        kernel_graphics->BeginScene(core::dynamic_interface<ITarget>());
        kernel_graphics->Clear(clear, CLEAR_COLOR);
    }

    static Rgb Pixel(int x, int y)
    {
        kernel_impl::COglGraphics::Instance()->FlushBatch();
        return WindowPixel(x, y);
    }
};

TEST_F(ParticleDrawing, SetAlphaHalvesTheDrawnAlpha)
{
    auto e = Particle(false);
    ASSERT_EQ(system_->AtlasCount(), 1u);
    for (float transparency : {0.0f, 0.5f}) {
        Begin(0xFF000000);
        e->SetAlpha(transparency);
        e->Render();
        const Rgb drawn = Pixel(100, 100);
        kernel_graphics->EndScene();
        const int expected = transparency == 0.0f ? 255 : 128;
        EXPECT_NEAR(drawn.r, expected, 2) << "transparency " << transparency;
        EXPECT_NEAR(drawn.b, expected, 2) << "transparency " << transparency;
    }
}

// Over grey 64 a half-alpha source of full red gives red 160 and blue 32
// when blended over the background, red 192 and blue 64 when added to it: a
// white source would saturate either way and tell the two apart nowhere.
TEST_F(ParticleDrawing, IntenseParticlesLeaveTheOtherDrawablesBlending)
{
    auto e = Particle(true);
    e->SetAlpha(0.5f);
    const RenderState before = kernel_graphics->GetRenderStateAt(RS_DEFAULT);
    Begin(0xFF404040);
    e->Render();
    const Rgb particle = Pixel(100, 100);
    // A sprite-like quad after the particles: red at half alpha.
    core::dynamic_interface<ITexture> white = kernel_graphics->CreateTexture(4, 4);
    std::uint32_t* pixels = white->Lock(false, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    std::fill(pixels, pixels + white->GetWidth() * white->GetHeight(), 0xFFFFFFFFu);
    white->Unlock();
    Quad quad(white, RS_DEFAULT);
    const float corners[4][2] = {{300, 300}, {340, 300}, {340, 340}, {300, 340}};
    for (int k = 0; k < 4; ++k) {
        quad.v[k].x = corners[k][0];
        quad.v[k].y = corners[k][1];
        quad.v[k].color = 0x800000FF; // 0xAABBGGRR
    }
    quad.v[1].u = quad.v[2].u = quad.v[2].v = quad.v[3].v = 1.0f;
    kernel_graphics->RenderQuad(quad);
    const Rgb sprite = Pixel(320, 320);
    kernel_graphics->EndScene();

    EXPECT_NEAR(particle.r, 192, 2) << "intense: the half-alpha white added to the grey";
    EXPECT_NEAR(particle.b, 192, 2);
    EXPECT_NEAR(sprite.r, 160, 2) << "the sprite still blends over, not onto, the grey";
    EXPECT_NEAR(sprite.g, 32, 2);
    EXPECT_NEAR(sprite.b, 32, 2);
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(RS_DEFAULT) == before);
}

TEST_F(ParticleDrawing, ParticlesNeverWriteIntoTheDefaultEntry)
{
    auto e = Particle(true);
    const RenderState before = kernel_graphics->GetRenderStateAt(RS_DEFAULT);
    Begin(0xFF000000);
    e->Render();
    kernel_graphics->EndScene();
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(RS_DEFAULT) == before);
    ASSERT_NE(system_->ParticleState(), RS_DEFAULT);
    // One premultiplied state for ordinary and intense layers alike.
    EXPECT_EQ(kernel_graphics->GetRenderStateAt(system_->ParticleState()).src_blend, BLEND_ONE);
    EXPECT_EQ(kernel_graphics->GetRenderStateAt(system_->ParticleState()).dest_blend, BLEND_INVSRCALPHA);
}

// Ordinary and intense layers of many emitters draw in one state: the
// driver gets one draw for all of them, where switching the blend between
// layers cost a draw per layer.  What each adds up to stays as it was: a
// half-alpha ordinary red over grey 64 blends to red 160, an intense one
// adds to red 192; under a half fade (a closing dialog) each gives half.
TEST_F(ParticleDrawing, OrdinaryAndIntenseLayersDrawTogetherAndBlendAsBefore)
{
    particles::File file = OneEmitter("dot", 1);
    file.emitters[0].layers[0].color[0] = file.emitters[0].layers[0].color[1] =
        file.emitters[0].layers[0].color[2] = 0xFF0000;
    particles::File intense_file = file;
    intense_file.emitters[0].name = "hot";
    intense_file.emitters[0].layers[0].flags = particles::LAYER_INTENSE;
    file.emitters.push_back(intense_file.emitters[0]);
    Write("dots.vpf", Bytes(file));
    WriteScript({"dots.vpf"});
    MakeSystem().Load("particles.xml");
    std::vector<std::unique_ptr<IMagicEmitter>> emitters;
    for (int i = 0; i < 8; ++i) {
        emitters.emplace_back(system_->CreateEmitter(i % 2 == 0 ? "dot" : "hot"));
        emitters.back()->SetPosition({100.0f + 60.0f * i, 100.0f}, 0);
        emitters.back()->Play(false);
        emitters.back()->Update(0.02);
        emitters.back()->SetAlpha(0.5f);
    }
    auto* graphics = kernel_impl::COglGraphics::Instance();
    for (const float fade : {1.0f, 0.5f}) {
        SCOPED_TRACE(fade);
        Begin(0xFF404040);
        kernel_graphics->SetAlphaFactor(fade);
        graphics->FlushBatch();
        const unsigned long draws = graphics->GetDrawCalls();
        for (auto& e : emitters)
            e->Render();
        graphics->FlushBatch();
        EXPECT_EQ(graphics->GetDrawCalls() - draws, 1u) << "every layer in one draw";
        const Rgb ordinary = Pixel(100, 100);
        const Rgb intense = Pixel(160, 100);
        kernel_graphics->SetAlphaFactor(1.0f);
        kernel_graphics->EndScene();
        EXPECT_NEAR(ordinary.r, 64 + (255 - 64) * 0.5f * fade, 2);
        EXPECT_NEAR(ordinary.g, 64 - 64 * 0.5f * fade, 2);
        EXPECT_NEAR(intense.r, 64 + 255 * 0.5f * fade, 2);
        EXPECT_NEAR(intense.g, 64, 2) << "added: what is below stays whole";
    }
}

TEST_F(ParticleDrawing, ItemsLargerThanTheAtlasAreSkippedWithOneLine)
{
    particles::File file = OneEmitter("dot", 1);
    particles::Image big = file.images[0];
    big.name = "big";
    big.width = 128;
    big.data.assign(128 * 4 * 4, 255);
    file.images.push_back(big);
    Write("big.vpf", Bytes(file));
    WriteScript({"big.vpf"}, " atlas_size='64,64'");
    MakeSystem().Load("particles.xml");
    EXPECT_EQ(Errors("Particles (velmo): image big (128x4) is larger than the atlas, skipped."), 1);
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(system_->PlacementOf(1)->atlas, -1);
    EXPECT_EQ(system_->PlacementOf(0)->atlas, 0) << "the others still land";
}

} // namespace
} // namespace velmo::test
