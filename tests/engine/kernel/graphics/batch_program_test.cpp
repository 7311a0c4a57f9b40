// Textured batches may be drawn by the batch's own shader programs instead of
// the fixed-function pipeline; that must never show.  Each case draws the
// same textured quads twice, once batched and once as a vertex array (always
// fixed function), and compares every pixel of the window: on a picture's 2D
// texture and on a rectangle texture made at run time (as the particle
// atlases are), whose texel coordinates the batch writes itself.
#include "../window/window_test_env.h"

#include "kernel/graphics/impl/ogl_graphics.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using test::WindowEnv;

constexpr int kQuads = 300;
constexpr unsigned kVertexSize = 28; // vertex-array layout: 4 floats, colour, u, v

// A fixed pseudo-random sequence, the same on every run.
struct Sequence {
    std::uint32_t state = 12345;
    std::uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // A value in [low, high).
    float In(float low, float high) { return low + (high - low) * static_cast<float>(Next() % 10000) / 10000.0f; }
};

struct Case {
    const char* name;
    bool tinted;     // some vertex colours other than opaque white
    bool alpha_test; // fragments below an alpha reference dropped
    bool turned;     // a rotated, scaled world transform
    bool rectangle;  // a rectangle texture made at run time instead of a picture's
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class BatchProgramTest : public test::GraphicsSuite<::testing::TestWithParam<Case>> {
protected:
    void SetUp() override
    {
        os_impl::PumpEvents();
        graphics_ = COglGraphics::Instance();
        ASSERT_NE(graphics_, nullptr);
        graphics_->SetAlphaFactor(1.0f);
        graphics_->ApplyRenderState(RS_DEFAULT);
        texture_ = GetParam().rectangle ? NoisyRectangleTexture() : NoisyTexture();
        ASSERT_TRUE(texture_);
    }
    void TearDown() override
    {
        if (graphics_->IsInScene())
            graphics_->EndScene();
    }

    // A 2D texture (repeating) of 32 x 16 pixels of random colour and alpha,
    // loaded from a 32-bit TGA as pictures are.
    static core::dynamic_interface<ITexture> NoisyTexture()
    {
        std::vector<unsigned char> tga(18, 0);
        tga[2] = 2;
        tga[12] = 32;
        tga[14] = 16;
        tga[16] = 32;
        tga[17] = 8;
        Sequence random;
        for (int i = 0; i < 32 * 16 * 4; ++i)
            tga.push_back(static_cast<unsigned char>(random.Next()));
        return kernel_graphics->LoadTexture(reinterpret_cast<const char*>(tga.data()),
                                            static_cast<unsigned>(tga.size()), 0, "noise");
    }

    // A rectangle texture of 32 x 16 pixels of random colour and alpha,
    // written through its lock.
    static core::dynamic_interface<ITexture> NoisyRectangleTexture()
    {
        core::dynamic_interface<ITexture> texture = kernel_graphics->CreateTexture(32, 16);
        if (!texture)
            return texture;
        std::uint32_t* pixels = texture->Lock(false, 0, 0, 32, 16);
        if (pixels == nullptr)
            return {};
        Sequence random;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[y * texture->GetWidth() + x] = random.Next() | random.Next() << 24;
        texture->Unlock();
        return texture;
    }

    // Quads of every size and place, partly off the window, with texture
    // coordinates beyond 0..1 so that the texture repeats.
    static std::vector<Vertex> Quads(bool tinted)
    {
        Sequence random;
        std::vector<Vertex> vertices;
        for (int q = 0; q < kQuads; ++q) {
            const float x = random.In(-40, 1000), y = random.In(-40, 740);
            const float w = random.In(1, 170), h = random.In(1, 130);
            const float u = random.In(-1, 1), v = random.In(-1, 1);
            const float du = random.In(0, 3), dv = random.In(0, 3);
            const float xs[4] = {x, x + w, x + w, x};
            const float ys[4] = {y, y, y + h, y + h};
            const float us[4] = {u, u + du, u + du, u};
            const float vs[4] = {v, v, v + dv, v + dv};
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t color = tinted && q % 3 != 0 ? random.Next() | random.Next() << 24 : 0xFFFFFFFFu;
                vertices.push_back(Vertex{xs[i], ys[i], 0.5f, color, us[i], vs[i]});
            }
        }
        return vertices;
    }

    void Begin(const Case& c)
    {
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(0x80402010, CLEAR_COLOR);
        if (c.turned)
            graphics_->SetWorldTransform(512, 384, 13.5f, -7.25f, 0.3f, 1.17f, 0.83f);
    }

    // The whole window after drawing what the batch holds.
    std::vector<unsigned char> Window()
    {
        graphics_->FlushBatch();
        const int width = kernel_window->GetWidth(WS_CURRENT);
        const int height = kernel_window->GetHeight(WS_CURRENT);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    COglGraphics* graphics_ = nullptr;
    core::dynamic_interface<ITexture> texture_;
};

TEST_P(BatchProgramTest, BatchedQuadsDrawWhatFixedFunctionDraws)
{
    const Case& c = GetParam();
    unsigned long state = RS_DEFAULT;
    if (c.alpha_test) {
        RenderState alpha_test;
        alpha_test.alpha_test_enable = true;
        alpha_test.alpha_func = CMP_GREATER;
        alpha_test.alpha_ref = 128;
        state = kernel_graphics->AddRenderState(alpha_test);
    }
    const std::vector<Vertex> vertices = Quads(c.tinted);

    // Batched.
    Begin(c);
    QuadArray quads;
    quads.vertices = vertices;
    quads.count = kQuads;
    quads.tex = texture_;
    quads.state = state;
    const unsigned long programmed = graphics_->GetProgramDraws();
    kernel_graphics->RenderQuads(quads);
    const std::vector<unsigned char> batched = Window();
    if (c.rectangle ? graphics_->HasRectangleBatchProgram() : graphics_->HasBatchProgram()) {
        EXPECT_EQ(graphics_->GetProgramDraws() - programmed, 1u) << "the batch program drew the quads";
    }
    graphics_->EndScene();

    // The same vertices as a vertex array: fixed function, which takes a
    // rectangle texture's coordinates in texels as they are given.
    const float u_scale = c.rectangle ? static_cast<float>(texture_->GetWidth()) : 1.0f;
    const float v_scale = c.rectangle ? static_cast<float>(texture_->GetHeight()) : 1.0f;
    core::dynamic_interface<IVertexBuffer> buffer = kernel_graphics->CreateVertexBuffer(kQuads * 4, kVertexSize);
    ASSERT_TRUE(buffer);
    auto* bytes = static_cast<unsigned char*>(buffer->Lock(0));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        const float position[4] = {v.x, v.y, v.z, 1.0f};
        const float uv[2] = {v.u * u_scale, v.v * v_scale};
        std::memcpy(bytes + i * kVertexSize, position, sizeof position);
        std::memcpy(bytes + i * kVertexSize + 16, &v.color, 4);
        std::memcpy(bytes + i * kVertexSize + 20, uv, sizeof uv);
    }
    buffer->Unlock();
    Begin(c);
    VertexArray array;
    array.vertex_buffer = buffer;
    array.kind = VA_INDEXED_TRIANGLES;
    array.count = kQuads;
    array.tex = texture_;
    array.state = state;
    const unsigned long before = graphics_->GetProgramDraws();
    kernel_graphics->RenderVertexArray(array);
    const std::vector<unsigned char> fixed = Window();
    EXPECT_EQ(graphics_->GetProgramDraws(), before) << "vertex arrays draw with fixed function";

    ASSERT_EQ(batched.size(), fixed.size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < batched.size(); i += 4) {
        if (std::memcmp(&batched[i], &fixed[i], 4) != 0 && differing++ == 0)
            first = i;
    }
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < fixed.size(); i += 4)
        drawn += fixed[i] != 0x10 || fixed[i + 1] != 0x20 || fixed[i + 2] != 0x40 ? 1 : 0;
    EXPECT_GT(drawn, fixed.size() / 40) << "the quads cover a good part of the window";
    EXPECT_EQ(differing, 0u) << "pixels differing; the first at byte " << first << ": batched ("
                             << int{batched[first]} << ", " << int{batched[first + 1]} << ", "
                             << int{batched[first + 2]} << ", " << int{batched[first + 3]} << "), fixed function ("
                             << int{fixed[first]} << ", " << int{fixed[first + 1]} << ", " << int{fixed[first + 2]}
                             << ", " << int{fixed[first + 3]} << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchProgramTest,
                         ::testing::Values(Case{"OpaqueWhite", false, false, false, false},
                                           Case{"Tinted", true, false, false, false},
                                           Case{"OpaqueWhiteAlphaTested", false, true, false, false},
                                           Case{"TintedAlphaTestedTurned", true, true, true, false},
                                           Case{"OpaqueWhiteTurned", false, false, true, false},
                                           Case{"RectangleOpaqueWhite", false, false, false, true},
                                           Case{"RectangleTintedAlphaTestedTurned", true, true, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmo
