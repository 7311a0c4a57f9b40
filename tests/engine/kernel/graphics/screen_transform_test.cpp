// The 2D mapping: the full-screen fit for a table of screens, the window <->
// world conversions, and the matrices that must put the world where the
// conversions say.
#include "kernel/graphics/impl/screen_transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmo::kernel_impl {
namespace {

struct Screen {
    int width, height;
    float scale_x, scale_y, offset_x, offset_y; // expected fit for a 1024 x 768 world
};

const Screen kScreens[] = {
    {1024, 768, 1.0f, 1.0f, 0.0f, 0.0f},
    {800, 600, 1.0f, 1.0f, 0.0f, 0.0f},
    {1440, 900, 0.833333f, 1.0f, 85.3333f, 0.0f},  // 120-pixel bars left and right
    {1920, 1080, 0.75f, 1.0f, 128.0f, 0.0f},       // 240-pixel bars
    {1280, 1024, 1.0f, 0.9375f, 0.0f, 24.0f},      // 32-pixel bars above and below
    {1280, 800, 0.833333f, 1.0f, 85.3333f, 0.0f},
    {640, 1136, 1.0f, 0.422535f, 0.0f, 221.746f},  // a tall screen
};

TEST(FitTransform, LetterboxesTheWorldForEachScreen)
{
    for (const Screen& s : kScreens) {
        const ScreenTransform t = ComputeFitTransform(s.width, s.height, 1024, 768);
        EXPECT_NEAR(t.scale_x, s.scale_x, 1e-4) << s.width << "x" << s.height;
        EXPECT_NEAR(t.scale_y, s.scale_y, 1e-4) << s.width << "x" << s.height;
        EXPECT_NEAR(t.offset_x, s.offset_x, 1e-2) << s.width << "x" << s.height;
        EXPECT_NEAR(t.offset_y, s.offset_y, 1e-2) << s.width << "x" << s.height;
    }
}

TEST(FitTransform, ScreenCentreIsTheWorldCentreAndBarsAreEqual)
{
    for (const Screen& s : kScreens) {
        const ScreenTransform t = ComputeFitTransform(s.width, s.height, 1024, 768);
        const core::point2<float> centre = ScreenToWorld(
            t, s.width, s.height, 1024, 768, core::point2<float>(s.width / 2.0f, s.height / 2.0f));
        EXPECT_NEAR(centre.x, 512.0f, 1e-2) << s.width << "x" << s.height;
        EXPECT_NEAR(centre.y, 384.0f, 1e-2) << s.width << "x" << s.height;

        // The world's corners land inside the screen with equal bars.
        const core::point2<float> top_left = WorldToScreen(t, s.width, s.height, 1024, 768, {0, 0});
        const core::point2<float> bottom_right = WorldToScreen(t, s.width, s.height, 1024, 768, {1024, 768});
        EXPECT_NEAR(top_left.x, s.width - bottom_right.x, 1e-2) << s.width << "x" << s.height;
        EXPECT_NEAR(top_left.y, s.height - bottom_right.y, 1e-2) << s.width << "x" << s.height;

        // Round trip.
        const core::point2<float> world(100.0f, 700.0f);
        const core::point2<float> back =
            ScreenToWorld(t, s.width, s.height, 1024, 768, WorldToScreen(t, s.width, s.height, 1024, 768, world));
        EXPECT_NEAR(back.x, world.x, 1e-2);
        EXPECT_NEAR(back.y, world.y, 1e-2);
    }
    const ScreenTransform wide = ComputeFitTransform(1440, 900, 1024, 768);
    const core::point2<float> bar_edge = WorldToScreen(wide, 1440, 900, 1024, 768, {0, 0});
    EXPECT_NEAR(bar_edge.x, 120.0f, 1e-2);
}

TEST(FitTransform, WindowedMappingIsAPlainScaling)
{
    const ScreenTransform identity;
    const core::point2<float> world = ScreenToWorld(identity, 800, 600, 1024, 768, {400, 300});
    EXPECT_FLOAT_EQ(world.x, 512.0f);
    EXPECT_FLOAT_EQ(world.y, 384.0f);
    const core::point2<float> screen = WorldToScreen(identity, 800, 600, 1024, 768, {1024, 768});
    EXPECT_FLOAT_EQ(screen.x, 800.0f);
    EXPECT_FLOAT_EQ(screen.y, 600.0f);
}

// Where OpenGL puts a world point: window pixels, y from the top.
core::point2<float> Project(const Matrix4& projection, const Matrix4& model_view, int width, int height, float x,
                            float y)
{
    const Matrix4 m = Multiply(projection, model_view);
    const float cx = m.m[0] * x + m.m[4] * y + m.m[12];
    const float cy = m.m[1] * x + m.m[5] * y + m.m[13];
    const float cw = m.m[3] * x + m.m[7] * y + m.m[15];
    const float ndc_x = cx / cw;
    const float ndc_y = cy / cw;
    return {(ndc_x + 1.0f) * 0.5f * width, (1.0f - (ndc_y + 1.0f) * 0.5f) * height};
}

TEST(Projection, DrawsTheWorldWhereWorldToScreenSays)
{
    const Matrix4 identity_view = ModelView2d(WorldTransform());
    for (const Screen& s : kScreens) {
        const ScreenTransform t = ComputeFitTransform(s.width, s.height, 1024, 768);
        const Matrix4 projection = Projection2d(&t, 0, 0, 1024, 768);
        for (const core::point2<float>& p :
             {core::point2<float>(0, 0), core::point2<float>(1024, 768), core::point2<float>(300, 100)}) {
            const core::point2<float> drawn = Project(projection, identity_view, s.width, s.height, p.x, p.y);
            const core::point2<float> expected = WorldToScreen(t, s.width, s.height, 1024, 768, p);
            EXPECT_NEAR(drawn.x, expected.x, 0.05f) << s.width << "x" << s.height << " world " << p.x << "," << p.y;
            EXPECT_NEAR(drawn.y, expected.y, 0.05f) << s.width << "x" << s.height << " world " << p.x << "," << p.y;
        }
    }
}

TEST(Projection, RenderTargetsAreNotFlipped)
{
    const Matrix4 projection = Projection2d(nullptr, 0, 0, 256, 128);
    const Matrix4 view = ModelView2d(WorldTransform());
    // y = 0 is the bottom of the surface in OpenGL's terms: the first texture row.
    const core::point2<float> origin = Project(projection, view, 256, 128, 0, 0);
    EXPECT_NEAR(origin.y, 128.0f, 1e-3);
}

TEST(ModelView, RotatesByTheAngleInRadians)
{
    WorldTransform t;
    t.center_x = 512;
    t.center_y = 384;
    t.angle = 3.14159265f;
    const Matrix4 m = ModelView2d(t);
    // (612, 384), 100 right of the centre, turns half round to (412, 384):
    // with 3.14 for pi it would miss by 0.16 in y.
    const float x = m.m[0] * 612 + m.m[4] * 384 + m.m[12];
    const float y = m.m[1] * 612 + m.m[5] * 384 + m.m[13];
    EXPECT_NEAR(x, 412.0f, 1e-3);
    EXPECT_NEAR(y, 384.0f, 1e-3);

    t.angle = 3.14159265f / 2;
    t.scale_x = 2;
    t.offset_x = 10;
    const Matrix4 q = ModelView2d(t);
    const float qx = q.m[0] * 562 + q.m[4] * 384 + q.m[12];
    const float qy = q.m[1] * 562 + q.m[5] * 384 + q.m[13];
    EXPECT_NEAR(qx, 522.0f, 1e-3) << "scaled to 100 right, turned a quarter, moved 10 right";
    EXPECT_NEAR(qy, 284.0f, 1e-3);
}

// The one map the frame keeping uses to find where a quad lands must agree
// with the matrices the quad is drawn with, for every fit of the screen and
// every world transform (moved, scaled, mirrored, turned).
TEST(VertexMap, LandsWhereTheMatricesDraw)
{
    WorldTransform turned;
    turned.center_x = 512;
    turned.center_y = 384;
    turned.angle = 0.7f;
    turned.scale_x = 1.5f;
    turned.scale_y = 0.5f;
    turned.offset_x = -30;
    turned.offset_y = 12;
    WorldTransform mirrored;
    mirrored.center_x = 100;
    mirrored.center_y = 50;
    mirrored.scale_x = -1.0f;
    mirrored.angle = -2.0f;
    WorldTransform moved;
    moved.offset_x = 40;
    moved.offset_y = -25;
    for (const Screen& s : kScreens)
        for (const WorldTransform& world : {WorldTransform(), moved, turned, mirrored}) {
            const ScreenTransform screen = ComputeFitTransform(s.width, s.height, 1024, 768);
            const Matrix4 projection = Projection2d(&screen, 0, 0, 1024, 768);
            const Matrix4 view = ModelView2d(world);
            const VertexMap map = VertexToWindow(screen, world, s.width, s.height, 1024, 768);
            for (const core::point2<float>& p : {core::point2<float>(0, 0), core::point2<float>(1024, 768),
                                                 core::point2<float>(300, 100), core::point2<float>(-50, 900)}) {
                const core::point2<float> drawn = Project(projection, view, s.width, s.height, p.x, p.y);
                const core::point2<float> mapped = map(p.x, p.y);
                EXPECT_NEAR(mapped.x, drawn.x, 0.05f) << s.width << "x" << s.height << " angle " << world.angle;
                EXPECT_NEAR(mapped.y, drawn.y, 0.05f) << s.width << "x" << s.height << " angle " << world.angle;
            }
        }
}

} // namespace
} // namespace velmo::kernel_impl
