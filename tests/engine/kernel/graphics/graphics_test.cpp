// The OpenGL graphics service on the real window: batched lines, triangles
// and quads with render states, read back from the frame buffer; the batch's
// flushing rules; the render-state table; scenes, viewports and transforms.
#include "../window/window_test_env.h"

#include "capture_log.h"
#include "quads.h"
#include "window_pixels.h"
#include "core/assert.h"
#include "kernel/graphics/impl/ogl_graphics.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using test::MakeQuad;
using test::Near;
using test::Rgb;
using test::Text;
using test::WindowEnv;

constexpr std::uint32_t kRed = 0xFF0000FF; // 0xAABBGGRR
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFFFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;


// Shared by every test here: the window, graphics service and log are opened once per suite, and
// each test then starts from alpha factor 1 and state RS_DEFAULT, so settings changed by one test
// do not leak into the next.
class GraphicsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The log is created before the graphics service opens, so the creation messages checked
        // by CreationLogsTheDriverAndTheWorld are captured.
        log_ = new test::CaptureLog();
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    static void TearDownTestSuite()
    {
        // The log is deleted only after the window and graphics are closed, so it outlives them.
        WindowEnv::CloseWindow();
        delete log_;
        log_ = nullptr;
    }
    void SetUp() override
    {
        os_impl::PumpEvents();
        graphics_ = COglGraphics::Instance();
        ASSERT_NE(graphics_, nullptr);
        // Restores what other tests change: AlphaFactorScalesBatchedAlphaRoundingHalfToEven leaves
        // the factor at 0, and several tests apply other render states.
        graphics_->SetAlphaFactor(1.0f);
        graphics_->ApplyRenderState(RS_DEFAULT);
    }
    void TearDown() override
    {
        // Many tests end with a scene still open. Without this, the next test's BeginScene would
        // be refused with the "already being rendered" warning.
        if (graphics_->IsInScene())
            graphics_->EndScene();
    }

    // Black is the default clear colour, so any pixel nothing was drawn on reads {0, 0, 0}.
    void Begin(std::uint32_t clear = kBlack)
    {
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(clear, CLEAR_COLOR | CLEAR_DEPTH);
    }

    // The pixel at window position (x, y), y from the top, after drawing what
    // the batch holds.
    Rgb Pixel(int x, int y)
    {
        // Queued primitives reach the frame buffer only when the batch is drawn, so each read
        // flushes first.
        graphics_->FlushBatch();
        return test::WindowPixel(x, y);
    }

    // A texture whose left half is `left` and right half `right` (0xAARRGGBB).
    core::dynamic_interface<ITexture> SplitTexture(int size, std::uint32_t left, std::uint32_t right)
    {
        // When the texture's width is larger than `size`, GetWidth is used as the row stride. The
        // split still falls at size / 2, so every column from there on gets `right`.
        core::dynamic_interface<ITexture> texture = graphics_->CreateTexture(size, size);
        EXPECT_TRUE(texture);
        // The helper returns after a failed EXPECT instead of asserting, so the caller's
        // ASSERT_TRUE decides whether the test stops.
        if (!texture)
            return texture;
        std::uint32_t* pixels = texture->Lock(false, 0, 0, 0, 0);
        EXPECT_NE(pixels, nullptr);
        if (pixels != nullptr) {
            const unsigned width = texture->GetWidth();
            for (unsigned y = 0; y < texture->GetHeight(); ++y)
                for (unsigned x = 0; x < width; ++x)
                    pixels[y * width + x] = x < static_cast<unsigned>(size) / 2 ? left : right;
            texture->Unlock();
        }
        return texture;
    }

    // Static and shared by the whole suite, including BlendSwitchTest, which derives from this
    // fixture.
    static test::CaptureLog* log_;
    COglGraphics* graphics_ = nullptr;
};
test::CaptureLog* GraphicsTest::log_ = nullptr;

// The world size must equal the 1024 × 768 video mode that was logged.
TEST_F(GraphicsTest, CreationLogsTheDriverAndTheWorld)
{
    EXPECT_TRUE(log_->Contains("Graphics system (Open GL) creating...")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("Openg GL info:")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("Renderer: ")) << log_->Dump();
    EXPECT_TRUE(log_->Contains("Video mode: 1024 x 768")) << log_->Dump();
    EXPECT_FALSE(log_->Contains("Frame buffer object is not supported.")) << log_->Dump();
    EXPECT_EQ(kernel_graphics->GetWorldWidth(), 1024);
    EXPECT_EQ(kernel_graphics->GetWorldHeight(), 768);
    EXPECT_GT(kernel_graphics->GetVideoMemory(), 0u);
    EXPECT_EQ(kernel_graphics3d->GetDevice(), nullptr) << "no 3D device factory is installed";
    EXPECT_FALSE(kernel_graphics3d->Update());
}

TEST_F(GraphicsTest, DrawsAnUntexturedQuad)
{
    Begin();
    // The quad covers pixels 100 to 199 in both directions. Corners 100 and 199 read red, while 99
    // and 200 stay black, which pins the edges exactly.
    kernel_graphics->RenderQuad(MakeQuad(100, 100, 100, 100, kRed));
    EXPECT_TRUE(Near(Pixel(150, 150), {255, 0, 0})) << Text(Pixel(150, 150));
    EXPECT_TRUE(Near(Pixel(100, 100), {255, 0, 0})) << "top-left corner: " << Text(Pixel(100, 100));
    EXPECT_TRUE(Near(Pixel(199, 199), {255, 0, 0})) << "bottom-right corner: " << Text(Pixel(199, 199));
    EXPECT_TRUE(Near(Pixel(99, 150), {0, 0, 0})) << Text(Pixel(99, 150));
    EXPECT_TRUE(Near(Pixel(150, 200), {0, 0, 0})) << Text(Pixel(150, 200));
}

TEST_F(GraphicsTest, BlendsByVertexAlpha)
{
    Begin();
    kernel_graphics->RenderQuad(MakeQuad(0, 0, 300, 300, kWhite));
    // With alpha 128, red stays 255 (both source and white are 255). Green and blue become 255 ×
    // (1 − 128/255) ≈ 127, giving {255, 127, 127} within 1.
    kernel_graphics->RenderQuad(MakeQuad(100, 100, 100, 100, 0x800000FF)); // red, alpha 128
    const Rgb c = Pixel(150, 150);
    EXPECT_TRUE(Near(c, {255, 127, 127}, 1)) << "expected half red over white, got " << Text(c);
}

TEST_F(GraphicsTest, AlphaTestDropsFragmentsBelowTheReference)
{
    // The state passes only fragments whose alpha is greater than 200: the alpha-100 quad
    // disappears and the alpha-250 quad stays. Blending is off so the survivor reads full red, not
    // 250/255 of it.
    RenderState state;
    state.alpha_func = CMP_GREATER;
    state.alpha_ref = 200;
    state.blend_enable = false;
    const unsigned long index = kernel_graphics->AddRenderState(state);

    Begin();
    kernel_graphics->RenderQuad(MakeQuad(100, 100, 50, 50, 0x640000FF, {}, index)); // alpha 100
    kernel_graphics->RenderQuad(MakeQuad(300, 100, 50, 50, 0xFA0000FF, {}, index)); // alpha 250
    EXPECT_TRUE(Near(Pixel(120, 120), {0, 0, 0})) << Text(Pixel(120, 120));
    EXPECT_TRUE(Near(Pixel(320, 120), {255, 0, 0})) << "blending is off: full red, got " << Text(Pixel(320, 120));
}

TEST_F(GraphicsTest, AlphaFactorScalesBatchedAlphaRoundingHalfToEven)
{
    Begin();
    graphics_->SetAlphaFactor(0.5f);
    // Over black, full red with alpha a reads back as red a, so the red channel shows the scaled
    // alpha itself. For example, 255 × 0.5 = 127.5 reads as 128.
    kernel_graphics->RenderQuad(MakeQuad(100, 100, 50, 50, kRed));        // 255 -> 128
    kernel_graphics->RenderQuad(MakeQuad(300, 100, 50, 50, 0x640000FF)); // 100 -> 50 (50.5 to even)
    EXPECT_EQ(Pixel(120, 120).r, 128);
    EXPECT_EQ(Pixel(320, 120).r, 50);

    // The factor is clamped to the range 0 to 1: 1.5 reads back as 1 and −1 reads back as 0.
    graphics_->SetAlphaFactor(1.5f);
    EXPECT_EQ(graphics_->GetAlphaFactor(), 1.0f);
    graphics_->SetAlphaFactor(-1.0f);
    EXPECT_EQ(graphics_->GetAlphaFactor(), 0.0f);
}

TEST_F(GraphicsTest, ViewportClipsDrawing)
{
    Begin();
    // The viewport spans pixels 100 to 299 in each direction. The full-world white quad therefore
    // shows only inside it, so 299 reads white while 310 and 350 read black.
    kernel_graphics->SetViewport(100, 100, 200, 200);
    kernel_graphics->RenderQuad(MakeQuad(0, 0, 1024, 768, kWhite));
    EXPECT_TRUE(Near(Pixel(150, 150), {255, 255, 255})) << Text(Pixel(150, 150));
    EXPECT_TRUE(Near(Pixel(299, 299), {255, 255, 255})) << Text(Pixel(299, 299));
    EXPECT_TRUE(Near(Pixel(50, 50), {0, 0, 0})) << Text(Pixel(50, 50));
    EXPECT_TRUE(Near(Pixel(350, 150), {0, 0, 0})) << Text(Pixel(350, 150));
    EXPECT_TRUE(Near(Pixel(150, 310), {0, 0, 0})) << Text(Pixel(150, 310));

    struct Case {
        int x, y, w, h;
        int expected[4];
    };
    // Viewports are clipped to the 1024 × 768 world. Starting at −10 cuts 10 from each size,
    // giving 90 × 90 at the origin. Starting at 1000, 700 leaves 1024 − 1000 = 24 by 768 − 700 =
    // 68.
    const Case cases[] = {
        {-10, -10, 100, 100, {0, 0, 90, 90}},
        {1000, 700, 100, 100, {1000, 700, 24, 68}},
        {5, 6, 0, 50, {0, 0, 1024, 768}}, // a zero size is the whole world
    };
    for (const Case& c : cases) {
        kernel_graphics->SetViewport(c.x, c.y, c.w, c.h);
        const int* v = graphics_->GetViewportRecord();
        EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}),
                  (std::vector<int>{c.expected[0], c.expected[1], c.expected[2], c.expected[3]}))
            << "viewport " << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
    }
}

TEST_F(GraphicsTest, DrawsLinesAndTriangles)
{
    Begin();
    Line line;
    line.x1 = 10;
    // The .5 puts the line through the middle of row 300. So row 300 reads green and row 310, ten
    // rows below, stays black.
    line.y1 = 300.5f;
    line.x2 = 500;
    line.y2 = 300.5f;
    line.color = kGreen;
    kernel_graphics->RenderLine(line);

    Triple triangle;
    // The right angle sits at 600, 100 and the long side lies on x + y = 900. So 620, 120 is
    // inside, while 790, 290 (sum 1080) is outside.
    const float xs[3] = {600, 800, 600};
    const float ys[3] = {100, 100, 300};
    for (int i = 0; i < 3; ++i)
        triangle.v[i] = Vertex{xs[i], ys[i], 0.5f, kBlue, 0, 0};
    triangle.state = RS_DEFAULT;
    kernel_graphics->RenderTriple(triangle);

    EXPECT_TRUE(Near(Pixel(250, 300), {0, 255, 0})) << Text(Pixel(250, 300));
    EXPECT_TRUE(Near(Pixel(250, 310), {0, 0, 0})) << Text(Pixel(250, 310));
    EXPECT_TRUE(Near(Pixel(620, 120), {0, 0, 255})) << Text(Pixel(620, 120));
    EXPECT_TRUE(Near(Pixel(790, 290), {0, 0, 0})) << "outside the triangle: " << Text(Pixel(790, 290));
}

TEST_F(GraphicsTest, DrawsATexturedQuadFromARectangleTexture)
{
    // Texture texels use the alpha-red-green-blue order, so this 0xFFFF0000 is red. The same value
    // as a quad colour is kBlue. The left half of the 64-pixel quad ends at x 332.
    const core::dynamic_interface<ITexture> texture = SplitTexture(64, 0xFFFF0000, 0xFF00FF00);
    ASSERT_TRUE(texture);
    Begin();
    kernel_graphics->RenderQuad(MakeQuad(300, 300, 64, 64, kWhite, texture));
    EXPECT_TRUE(Near(Pixel(310, 330), {255, 0, 0}, 1)) << Text(Pixel(310, 330));
    EXPECT_TRUE(Near(Pixel(355, 330), {0, 255, 0}, 1)) << Text(Pixel(355, 330));

    // A line afterwards flushes, returns to state 1 and leaves texturing off.
    kernel_graphics->ApplyRenderState(kernel_graphics->AddRenderState(RenderState()));
    Line line;
    line.x1 = 0;
    line.y1 = 10.5f;
    line.x2 = 100;
    line.y2 = 10.5f;
    line.color = kWhite;
    kernel_graphics->RenderLine(line);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), RS_DEFAULT);
    graphics_->FlushBatch();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GraphicsTest, BatchHoldsWhatTheVertexBufferHolds)
{
    struct Case {
        const char* kind;
        int count;
        unsigned long expected_draws;
    };
    // Each limit is 8000 vertices: 2000 quads × 4, 4000 lines × 2, and 2666 triangles × 3 = 7998.
    // One more triangle makes 8001, which needs a second draw.
    const Case cases[] = {
        {"quads", 2000, 1}, {"quads", 2001, 2},       {"lines", 4000, 1},
        {"lines", 4001, 2}, {"triangles", 2666, 1},   {"triangles", 2667, 2},
    };
    for (const Case& c : cases) {
        Begin();
        // The draw counter is cumulative across tests, so only the difference is compared.
        const unsigned long before = graphics_->GetDrawCalls();
        const std::string kind = c.kind;
        for (int i = 0; i < c.count; ++i) {
            if (kind == "quads") {
                kernel_graphics->RenderQuad(MakeQuad(0, 0, 1, 1, kRed));
            } else if (kind == "lines") {
                Line line;
                line.x2 = 1;
                kernel_graphics->RenderLine(line);
            } else {
                Triple triangle;
                triangle.v[1].x = 1;
                triangle.v[2].y = 1;
                kernel_graphics->RenderTriple(triangle);
            }
        }
        // EndScene draws whatever the batch still holds, so that final draw is part of each
        // expected count.
        kernel_graphics->EndScene();
        EXPECT_EQ(graphics_->GetDrawCalls() - before, c.expected_draws) << c.count << " " << c.kind;
    }
}

TEST_F(GraphicsTest, QuadArraysFlushFirstAndLargeOnesAreSplit)
{
    // 1000 quads, then an array of 1000: the sum reaches the batch's 2000.
    Begin();
    unsigned long before = graphics_->GetDrawCalls();
    for (int i = 0; i < 1000; ++i)
        kernel_graphics->RenderQuad(MakeQuad(0, 0, 1, 1, kRed));
    QuadArray array;
    array.count = 1000;
    array.state = RS_DEFAULT;
    for (int i = 0; i < 1000; ++i) {
        const Quad q = MakeQuad(0, 0, 1, 1, kRed);
        array.vertices.insert(array.vertices.end(), q.v, q.v + 4);
    }
    kernel_graphics->RenderQuads(array);
    // Only the 1000 single quads were drawn at this point. The array's draw is expected only at
    // EndScene, which makes the total 2.
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 1u) << "the first 1000 were flushed before the array";
    kernel_graphics->EndScene();
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 2u);

    // 5000 quads in one array: a grid of 8 x 8 cells, every one drawn.
    Begin();
    before = graphics_->GetDrawCalls();
    QuadArray big;
    big.state = RS_DEFAULT;
    big.count = 5000;
    for (int i = 0; i < 5000; ++i) {
        // The grid has 128 cells per row, so 5000 quads fill 40 rows. The checked indices sit on
        // both sides of each 2000-quad chunk boundary. For example, quad 2000 is at cell 80, row
        // 15, read at pixel 644, 124.
        const Quad q = MakeQuad(static_cast<float>(i % 128) * 8.0f, static_cast<float>(i / 128) * 8.0f, 8, 8,
                                i % 2 == 0 ? kRed : kGreen);
        big.vertices.insert(big.vertices.end(), q.v, q.v + 4);
    }
    kernel_graphics->RenderQuads(big);
    for (int i : {0, 1999, 2000, 3999, 4000, 4999}) {
        const Rgb expected = i % 2 == 0 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
        const Rgb got = Pixel((i % 128) * 8 + 4, (i / 128) * 8 + 4);
        EXPECT_TRUE(Near(got, expected)) << "quad " << i << ": expected " << Text(expected) << ", got " << Text(got);
    }
    kernel_graphics->EndScene();
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 3u) << "2000 + 2000 + 1000";

    // An array that claims more quads than it holds draws only what it holds.
    Begin();
    QuadArray short_array;
    // The count claims 10 quads, but the four vertices make only one, so the batch holds one quad.
    // The scene is left open for TearDown to end.
    short_array.count = 10;
    const Quad q = MakeQuad(500, 500, 20, 20, kBlue);
    short_array.vertices.assign(q.v, q.v + 4);
    kernel_graphics->RenderQuads(short_array);
    EXPECT_EQ(graphics_->GetBatchCount(), 1u);
}

TEST_F(GraphicsTest, EveryTextureChangeFlushes)
{
    // The two textures have the same content but are separate objects. Alternating them changes
    // the texture on every quad, so 10 quads cost 10 draws.
    const core::dynamic_interface<ITexture> a = SplitTexture(8, 0xFFFFFFFF, 0xFFFFFFFF);
    const core::dynamic_interface<ITexture> b = SplitTexture(8, 0xFFFFFFFF, 0xFFFFFFFF);
    Begin();
    const unsigned long before = graphics_->GetDrawCalls();
    for (int i = 0; i < 10; ++i)
        kernel_graphics->RenderQuad(MakeQuad(0, 0, 8, 8, kWhite, i % 2 == 0 ? a : b));
    kernel_graphics->EndScene();
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 10u);
}

TEST_F(GraphicsTest, NothingIsBatchedOutsideAScene)
{
    // Outside a scene nothing is queued, and an EndScene without a scene adds no draw.
    const unsigned long before = graphics_->GetDrawCalls();
    kernel_graphics->RenderQuad(MakeQuad(0, 0, 10, 10, kRed));
    Line line;
    kernel_graphics->RenderLine(line);
    EXPECT_EQ(graphics_->GetBatchCount(), 0u);
    kernel_graphics->EndScene();
    EXPECT_EQ(graphics_->GetDrawCalls(), before);
}

TEST_F(GraphicsTest, SecondBeginSceneIsRefused)
{
    Begin();
    // The log is cleared after the first BeginScene, so only the second call's message is searched
    // for.
    log_->Clear();
    kernel_graphics->BeginScene(core::dynamic_interface<ITarget>());
    EXPECT_TRUE(log_->Contains("Warning: scene is already being rendered.")) << log_->Dump();
    EXPECT_TRUE(graphics_->IsInScene());
}

TEST_F(GraphicsTest, ClearOfDepthAloneWithoutADepthBufferClearsNothing)
{
    // A depth-only clear leaves the red colour buffer untouched, so only the colour clear turns it
    // green.
    Begin(kRed);
    kernel_graphics->Clear(kGreen, CLEAR_DEPTH);
    EXPECT_TRUE(Near(Pixel(10, 10), {255, 0, 0})) << Text(Pixel(10, 10));
    kernel_graphics->Clear(kGreen, CLEAR_COLOR);
    EXPECT_TRUE(Near(Pixel(10, 10), {0, 255, 0})) << Text(Pixel(10, 10));
}

TEST_F(GraphicsTest, WorldTransformRotatesByPiAboutTheCentre)
{
    Begin();
    // The centre is 512, 384 and the angle is π, so x maps to 1024 − x. The quad at 600 to 700
    // lands at 324 to 424, while its rows 370 to 398 stay put around row 384.
    kernel_graphics->SetWorldTransform(512, 384, 0, 0, 3.14159265f, 1, 1);
    kernel_graphics->RenderQuad(MakeQuad(600, 370, 100, 28, kRed)); // right of the centre
    // The transform is reset before the pixels are read, yet the quad still shows mirrored. So the
    // transform in force when a quad is queued decides where it lands.
    kernel_graphics->SetWorldTransform(0, 0, 0, 0, 0, 0, 1);         // zero scale: identity
    const kernel_impl::WorldTransform& t = graphics_->GetWorldTransform();
    EXPECT_EQ(t.scale_x, 1.0f);
    EXPECT_EQ(t.angle, 0.0f);
    EXPECT_TRUE(Near(Pixel(374, 384), {255, 0, 0})) << "mirrored to the left: " << Text(Pixel(374, 384));
    EXPECT_TRUE(Near(Pixel(650, 384), {0, 0, 0})) << Text(Pixel(650, 384));
}

TEST_F(GraphicsTest, DrawsAVertexArrayAndRefusesForeignBuffers)
{
    // Indexed triangles: 4 floats of position, colour at 16, texture
    // coordinates at 20; the batch's quad index list serves without indices.
    core::dynamic_interface<IVertexBuffer> buffer = kernel_graphics->CreateVertexBuffer(4, 28);
    ASSERT_TRUE(buffer);
    auto* bytes = static_cast<unsigned char*>(buffer->Lock(0));
    ASSERT_NE(bytes, nullptr);
    const float xs[4] = {700, 800, 800, 700};
    const float ys[4] = {500, 500, 600, 600};
    for (int i = 0; i < 4; ++i) {
        const float position[4] = {xs[i], ys[i], 0.5f, 1.0f};
        std::memcpy(bytes + i * 28, position, sizeof position);
        // The colour uses the same packing as quad colours, so kBlue reads back as blue.
        std::memcpy(bytes + i * 28 + 16, &kBlue, 4);
        const float uv[2] = {0, 0};
        std::memcpy(bytes + i * 28 + 20, uv, sizeof uv);
    }
    buffer->Unlock();

    Begin();
    VertexArray array;
    array.vertex_buffer = buffer;
    array.kind = VA_INDEXED_TRIANGLES;
    // One quad made of four vertices covers 700 to 800 by 500 to 600. It is drawn at the call
    // itself, not batched.
    array.count = 1;
    const unsigned long before = graphics_->GetDrawCalls();
    kernel_graphics->RenderVertexArray(array);
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 1u) << "drawn at once";
    EXPECT_TRUE(Near(Pixel(750, 550), {0, 0, 255})) << Text(Pixel(750, 550));

    // An empty buffer is skipped without a draw, so the counter still shows only the first call.
    array.vertex_buffer = core::dynamic_interface<IVertexBuffer>();
    kernel_graphics->RenderVertexArray(array);
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 1u) << "an empty vertex buffer draws nothing";

    // The next batched quad leaves vertex-array mode and draws normally.
    kernel_graphics->RenderQuad(MakeQuad(10, 10, 10, 10, kRed));
    EXPECT_TRUE(Near(Pixel(15, 15), {255, 0, 0})) << Text(Pixel(15, 15));
}

TEST_F(GraphicsTest, RenderStateTable)
{
    // Index 1 holds the service default (normalize on), so a plain default
    // record is a new state; identical records share one index.
    const unsigned long plain = kernel_graphics->AddRenderState(RenderState());
    EXPECT_GE(plain, 2u);
    EXPECT_EQ(kernel_graphics->AddRenderState(RenderState()), plain);
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(RS_DEFAULT).normalize);
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(0) == RenderState()) << "index 0 is the plain default record";
    // An index past the end of the table reads as state 1's record.
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(100000) == kernel_graphics->GetRenderStateAt(RS_DEFAULT));

    kernel_graphics->ApplyRenderState(plain);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), plain);
    kernel_graphics->ApplyRenderState(0);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), plain) << "0 keeps the current state";
    kernel_graphics->ApplyRenderState(100000);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), RS_DEFAULT) << "past the end applies state 1";

    // Setting a record directly makes it current without giving it a table index, so the index
    // reads 0.
    kernel_graphics->SetRenderState(RenderState());
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), 0u);
    EXPECT_TRUE(kernel_graphics->GetRenderState() == RenderState());
    kernel_graphics->ApplyRenderState(RS_DEFAULT);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), RS_DEFAULT);
}

TEST_F(GraphicsTest, SettersChangeTheCurrentStateOrOnlyTheirTableEntry)
{
    // The two records differ only in alpha_ref. That difference is enough to make them separate
    // table entries, since identical records share an index.
    RenderState a;
    a.alpha_ref = 11;
    RenderState b;
    b.alpha_ref = 12;
    const unsigned long ia = kernel_graphics->AddRenderState(a);
    const unsigned long ib = kernel_graphics->AddRenderState(b);

    // Addressed to the current state: flushes a non-empty batch, changes only
    // the given factor, keeps the index.
    kernel_graphics->ApplyRenderState(ia);
    Begin();
    // State 0 keeps the current state, so the batch holds a quad under ia when the setter runs.
    kernel_graphics->RenderQuad(MakeQuad(0, 0, 10, 10, kRed, {}, 0));
    const unsigned long before = graphics_->GetDrawCalls();
    kernel_graphics->SetBlendMode(0, 0, BLEND_ONE, ia);
    EXPECT_EQ(graphics_->GetDrawCalls() - before, 1u);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), ia);
    EXPECT_EQ(kernel_graphics->GetRenderState().dest_blend, BLEND_ONE);
    // Only the destination factor changed. The source factor keeps the BLEND_SRCALPHA the record
    // already had, and the GL query shows the new factor took effect at once.
    EXPECT_EQ(kernel_graphics->GetRenderState().src_blend, BLEND_SRCALPHA);
    EXPECT_EQ(kernel_graphics->GetRenderStateAt(ia).dest_blend, BLEND_ONE);
    GLint dest = 0;
    glGetIntegerv(GL_BLEND_DST, &dest);
    EXPECT_EQ(dest, GL_ONE);
    kernel_graphics->EndScene();

    // Addressed to another stored state: only its entry changes.
    kernel_graphics->SetZEnable(true, ib);
    EXPECT_FALSE(kernel_graphics->GetRenderState().z_enable);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(kernel_graphics->GetRenderStateAt(ib).z_enable);
    kernel_graphics->ApplyRenderState(ib);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "takes effect when the state is applied";
    // ib is now current, so the setter reaches GL at once.
    kernel_graphics->SetZEnable(false, ib);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // No change, no effect: the current index stays.
    kernel_graphics->SetZEnable(false, 0);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), ib);
    // Stage 2 does not exist.
    const RenderState kept = kernel_graphics->GetRenderState();
    kernel_graphics->SetTextureColorOp(2, TOP_ADD, 1, 1, 0);
    EXPECT_TRUE(kernel_graphics->GetRenderState() == kept);
    // A change addressed to no stored state leaves the table.
    kernel_graphics->SetAlphaFunc(CMP_LESS, 30, 0);
    EXPECT_EQ(graphics_->GetCurrentStateIndex(), 0u);
    EXPECT_EQ(kernel_graphics->GetRenderStateAt(ib).alpha_func, CMP_GREATEREQUAL);
    EXPECT_EQ(kernel_graphics->GetRenderState().alpha_ref, 30);
}

TEST_F(GraphicsTest, PendingGlErrorIsLoggedInHexadecimal)
{
    RenderState state;
    state.alpha_ref = 77;
    const unsigned long index = kernel_graphics->AddRenderState(state);
    // Enabling an invalid capability leaves a GL error pending. Applying a state is expected to
    // read that error and log its code in hexadecimal.
    glEnable(0x1234); // GL_INVALID_ENUM
    log_->Clear();
    kernel_graphics->ApplyRenderState(index);
    bool found = false;
    // Every matching entry must be a warning that carries a source file.
    for (const test::CaptureLog::Entry& e : log_->Entries()) {
        if (e.text == "Gl error: 0x500") {
            found = true;
            EXPECT_EQ(e.kind, ILog::kind_warning);
            EXPECT_FALSE(e.file.empty()) << "the warning carries its source location";
        }
    }
    EXPECT_TRUE(found) << log_->Dump();
}

TEST_F(GraphicsTest, ModeSwitchRecreatesResourcesAndChoosesTheTransform)
{
    // The counter is static because the lambda must convert to a plain function pointer, which it
    // can do only if it captures nothing.
    static int restored = 0;
    restored = 0;
    bool (*on_restored)() = [] {
        ++restored;
        return false;
    };
    kernel_graphics_internal->SetCallback(GCB_RESTORED, on_restored);

    // The switch to fullscreen fires the restored callback at once, and the screen transform
    // becomes the fit transform object itself.
    kernel_window->SetWindowed(false);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(&graphics_->GetScreenTransform(), &graphics_->GetFitTransform());

    // During a scene the recreation waits for its end.
    Begin();
    kernel_window->SetWindowed(true);
    EXPECT_EQ(restored, 1);
    kernel_graphics->EndScene();
    EXPECT_EQ(restored, 2);
    EXPECT_NE(&graphics_->GetScreenTransform(), &graphics_->GetFitTransform());

    // The handler is removed so it does not stay registered after this test.
    kernel_graphics_internal->OffCallback(GCB_RESTORED, on_restored);
    log_->Clear();
    // Id 1 is expected to be rejected with a log line.
    kernel_graphics_internal->SetCallback(1, on_restored);
    EXPECT_TRUE(log_->Contains("COglGraphics: try set unrecognized callback.")) << log_->Dump();
}

// A window whose SDL window cannot carry an OpenGL context.
class NonGlWindow : public IWindow {
public:
    // The window is hidden and created without the OpenGL window flag, which is why context
    // creation on it fails.
    NonGlWindow() : window_(SDL_CreateWindow("no OpenGL", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) {}
    ~NonGlWindow() override
    {
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    void* GetParentHandle() override { return nullptr; }
    void* GetHandle() override { return window_; }
    const core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return true; }
    bool IsWindowed() const override { return true; }
    void SetWindowed(bool) override {}
    // Both sizes are fixed at 64 whatever the window state.
    int GetWidth(WindowState) override { return 64; }
    int GetHeight(WindowState) override { return 64; }

private:
    SDL_Window* window_;
    core::ustring title_;
};

TEST(GraphicsCreation, AContextThatCannotBeMadeIsACrashReport)
{
    test::CaptureLog log;
    // This test does not use the suite fixture, so it brings the SDL video subsystem up and down
    // itself.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        NonGlWindow window;
        ASSERT_NE(window.GetHandle(), nullptr) << SDL_GetError();
        EXPECT_EQ(kernel_impl::CreateGlContext(static_cast<SDL_Window*>(window.GetHandle()), false), nullptr);

        // The global must be emptied before `window` goes out of scope, or it would point at a
        // destroyed object.
        kernel_window = core::static_interface<IWindow>(&window);
        try {
            WindowEnv::OpenGraphics();
            FAIL() << "expected a crash report";
        } catch (const core::crush_exception& e) {
            const std::string text = e.what();
            // rfind with a start position of 0 matches only at position 0, so this checks that the
            // message begins with the given text.
            EXPECT_EQ(text.rfind("Graphics system: can't create OpenGL context (", 0), 0u) << text;
        }
        kernel_window = {};
        // A failed creation leaves no instance behind.
        EXPECT_EQ(COglGraphics::Instance(), nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(GraphicsCreation, WithoutAWindowIsACrashReportNamingTheContext)
{
    test::CaptureLog log;
    try {
        WindowEnv::OpenGraphics();
        FAIL() << "expected a crash report";
    } catch (const core::crush_exception& e) {
        // Any message naming the OpenGL context passes, since the rest of the text can vary.
        EXPECT_NE(std::string(e.what()).find("OpenGL context"), std::string::npos) << e.what();
    }
    EXPECT_EQ(COglGraphics::Instance(), nullptr);
    EXPECT_EQ(kernel_impl::CreateGlContext(nullptr, false), nullptr);
}

// Render states of different blending used one after another inside one
// scene: each quad keeps the blending of its own state, whatever the quads
// before it used.  The pixels are read only after the last quad, so a state
// switched without drawing the batch first shows too.

enum Blending { kOver, kAdded, kTakenAway };

// How a quad chooses its state: by index, or by a record set just before it
// (the quad then keeps the current state).
enum Choice { kByIndex, kByRecord };

// One quad's blending and how its state is chosen.
struct BlendStep {
    Blending blending;
    Choice choice;
};

// `textured` gives every quad a white texture, which runs the textured path without changing the
// colours read.
struct BlendCase {
    const char* name;
    bool textured;
    std::vector<BlendStep> steps;
};

// Lets gtest print a case by its name.
void PrintTo(const BlendCase& c, std::ostream* out)
{
    *out << c.name;
}

// Half-alpha full red over grey 64.
Rgb BlendedRed(Blending blending)
{
    switch (blending) {
    case kOver:
        return {160, 32, 32};
    case kAdded:
        return {192, 64, 64};
    default:
        return {0, 64, 64}; // the background less the source, clamped at 0
    }
}

RenderState BlendingState(Blending blending)
{
    RenderState state;
    // The unchanged default record gives "over". Added keeps the source-alpha factor but adds the
    // full background, and taken away also reverses the subtraction.
    if (blending != kOver)
        state.dest_blend = BLEND_ONE;
    if (blending == kTakenAway)
        state.blend_op = BLENDOP_REVSUBTRACT;
    return state;
}

class BlendSwitchTest : public GraphicsTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendSwitchTest, EveryQuadKeepsItsOwnBlending)
{
    const BlendCase& c = GetParam();
    // The array is ordered like Blending, so index[step.blending] picks the state, with kOver
    // mapping to RS_DEFAULT. The copies are compared after the scene to show that no entry was
    // overwritten.
    const unsigned long index[3] = {RS_DEFAULT, graphics_->AddRenderState(BlendingState(kAdded)),
                                    graphics_->AddRenderState(BlendingState(kTakenAway))};
    const RenderState stored[3] = {graphics_->GetRenderStateAt(index[0]), graphics_->GetRenderStateAt(index[1]),
                                   graphics_->GetRenderStateAt(index[2])};
    const core::dynamic_interface<ITexture> texture =
        c.textured ? SplitTexture(4, 0xFFFFFFFF, 0xFFFFFFFF) : core::dynamic_interface<ITexture>();

    // All three colour channels are 0x40, so the background is grey 64 in any byte order.
    Begin(0xFF404040);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const BlendStep& step = c.steps[k];
        unsigned long state = index[step.blending];
        if (step.choice == kByRecord) {
            graphics_->SetRenderState(BlendingState(step.blending));
            // RS_KEEP makes the quad use the record just set rather than a table entry.
            state = RS_KEEP;
        }
        // The quads are 30 pixels wide and spaced 40 apart, so quad k is read at its centre, 35 +
        // 40k, 35.
        graphics_->RenderQuad(MakeQuad(20.0f + 40.0f * static_cast<float>(k), 20, 30, 30, 0x800000FF, texture, state));
    }
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const Rgb drawn = Pixel(35 + 40 * static_cast<int>(k), 35);
        EXPECT_TRUE(Near(drawn, BlendedRed(c.steps[k].blending), 2)) << "quad " << k << ": " << Text(drawn);
    }
    graphics_->EndScene();
    // Setting records by kByRecord must leave the stored entries as they were.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(graphics_->GetRenderStateAt(index[i]) == stored[i]) << "table entry " << index[i];
}

// The cases switch blending in both directions, with and without a texture, and mix index and
// record choices in both orders.
const BlendCase kBlendCases[] = {
    {"OverAddedOver", true, {{kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByIndex}}},
    {"AddedOverAdded", true, {{kAdded, kByIndex}, {kOver, kByIndex}, {kAdded, kByIndex}}},
    {"UntexturedOverAddedOver", false, {{kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByIndex}}},
    {"EquationAndBack", true, {{kTakenAway, kByIndex}, {kOver, kByIndex}, {kTakenAway, kByIndex}, {kAdded, kByIndex}}},
    {"RecordThenIndex", true, {{kAdded, kByRecord}, {kOver, kByIndex}, {kAdded, kByIndex}, {kOver, kByRecord}}},
    {"IndexThenRecord", true, {{kAdded, kByIndex}, {kOver, kByRecord}, {kAdded, kByRecord}, {kOver, kByIndex}}},
};

// Each instance is named after its case's `name` field.
INSTANTIATE_TEST_SUITE_P(Graphics, BlendSwitchTest, ::testing::ValuesIn(kBlendCases),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return info.param.name; });

} // namespace
} // namespace velmo
