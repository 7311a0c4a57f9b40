// The wide-screen bars: their rectangles for common displays, their
// agreement with the graphics service's own fit of the world into the
// display, the part of a decoration picture a bar shows, and what the
// decorator draws on recording graphics for wide, tall and 4:3 displays.
#include "../../../engine/gui/look_fakes.h"
#include "recording_graphics.h"

#include "core/handles.h"
#include "kernel/graphics/impl/screen_transform.h"
#include "kernel/window.h"
#include "wide_screen_decorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmo::core::rect2f;

std::string describe(const rect2f& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

void expect_near(const rect2f& actual, const rect2f& expected, const std::string& context)
{
    const float tolerance = 0.01f;
    EXPECT_NEAR(actual.left, expected.left, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.top, expected.top, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.right, expected.right, tolerance) << context << ": " << describe(actual);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance) << context << ": " << describe(actual);
}

TEST(WideScreenBars, RectanglesForCommonDisplays)
{
    struct Case {
        float width, height;
        bool active;
        bool side_bars;
        rect2f first, second;
    };
    const Case cases[] = {
        // 800 / 768 display pixels per unit: 1280 - 1066.67 leaves 106.67 px, 102.4 units, a side.
        {1280, 800, true, true, {-102.4f, 0, 0, 768}, {1024, 0, 1126.4f, 768}},
        {1920, 1080, true, true, {-170.667f, 0, 0, 768}, {1024, 0, 1194.667f, 768}},
        // 1.25 px per unit: the world is 960 px tall, 32 px (25.6 units) above and below.
        {1280, 1024, true, false, {0, -25.6f, 1024, 0}, {0, 768, 1024, 793.6f}},
        // A display smaller than the world: 0.78125 px per unit, 50 px (64 units) bars.
        {800, 700, true, false, {0, -64, 1024, 0}, {0, 768, 1024, 832}},
        {1024, 768, false, true, {}, {}},
        {800, 600, false, true, {}, {}},
        {0, 0, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        const std::string context = std::to_string(static_cast<int>(c.width)) + "x" +
                                    std::to_string(static_cast<int>(c.height));
        const WideScreenBars bars = ComputeWideScreenBars(c.width, c.height, 1024, 768);
        EXPECT_EQ(bars.active, c.active) << context;
        EXPECT_EQ(bars.side_bars, c.side_bars) << context;
        expect_near(bars.first, c.first, context + " first bar");
        expect_near(bars.second, c.second, context + " second bar");
    }
}

// The bars must cover exactly what the graphics service leaves around the
// world: from the display's edge to the world's, in world units on both axes.
TEST(WideScreenBars, CoverWhatTheGraphicsFitLeaves)
{
    const int displays[][2] = {{1280, 800}, {1280, 1024}, {1920, 1080}, {1440, 900}, {2560, 1080},
                               {1024, 1280}, {800, 700},  {640, 480},   {1366, 768}, {3840, 2160}};
    const int worlds[][2] = {{1024, 768}, {800, 600}, {1280, 720}};
    for (const auto& world : worlds) {
        for (const auto& display : displays) {
            const std::string context = std::to_string(display[0]) + "x" + std::to_string(display[1]) +
                                        " showing " + std::to_string(world[0]) + "x" + std::to_string(world[1]);
            const velmo::kernel_impl::ScreenTransform fit =
                velmo::kernel_impl::ComputeFitTransform(display[0], display[1], world[0], world[1]);
            const WideScreenBars bars = ComputeWideScreenBars(static_cast<float>(display[0]),
                                                              static_cast<float>(display[1]),
                                                              static_cast<float>(world[0]),
                                                              static_cast<float>(world[1]));
            const float w = static_cast<float>(world[0]);
            const float h = static_cast<float>(world[1]);
            // The world point shown at the display's top-left corner.
            const velmo::core::point2<float> corner = velmo::kernel_impl::ScreenToWorld(
                fit, display[0], display[1], world[0], world[1], velmo::core::point2<float>(0, 0));
            if (!bars.active) {
                EXPECT_NEAR(corner.x, 0.0f, 0.01f) << context;
                EXPECT_NEAR(corner.y, 0.0f, 0.01f) << context;
            } else if (bars.side_bars) {
                expect_near(bars.first, rect2f(corner.x, 0, 0, h), context);
                expect_near(bars.second, rect2f(w, 0, w - corner.x, h), context);
            } else {
                expect_near(bars.first, rect2f(0, corner.y, w, 0), context);
                expect_near(bars.second, rect2f(0, h, w, h - corner.y), context);
            }
        }
    }
}

TEST(WideScreenBars, DecorationPicturesAreCutOrStretched)
{
    struct Case {
        rect2f texture;
        float bar_width;
        rect2f expected;
    };
    const Case cases[] = {
        {{0, 0, 300, 768}, 102.4f, {0, 0, 102.4f, 768}},     // wider than the bar: its left 102.4 texels
        {{0, 0, 64, 768}, 102.4f, {0, 0, 64, 768}},          // narrower: all of it, stretched
        {{10, 5, 310, 69}, 102.4f, {10, 5, 112.4f, 69}},     // cut from its own left edge
        {{0, 0, 170.5f, 768}, 170.5f, {0, 0, 170.5f, 768}},  // exactly as wide
    };
    for (const Case& c : cases)
        expect_near(FitDecorationTexture(c.texture, c.bar_width), c.expected, describe(c.texture));
}

// A window of a chosen size, full screen unless told otherwise.
class SizedWindow final : public velmo::IWindow {
public:
    void* GetParentHandle() override { return nullptr; }
    void* GetHandle() override { return nullptr; }
    const velmo::core::ustring& GetTitle() override { return title_; }
    bool IsActive() const override { return true; }
    bool IsWindowed() const override { return windowed; }
    void SetWindowed(bool value) override { windowed = value; }
    int GetWidth(velmo::WindowState) override { return width; }
    int GetHeight(velmo::WindowState) override { return height; }

    bool windowed = false;
    int width = 1024;
    int height = 768;

private:
    velmo::core::ustring title_;
};

// The decorator on recording graphics (a 1024 x 768 world) with the two side
// pictures as the game ships them: 256 x 768 pictures in 256 x 1024 textures.
class WideScreenDecoratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::kernel_window = velmo::core::static_interface<velmo::IWindow>(&window_);
        for (const char* kind : {"left_ext_screen_decor_sprite", "right_ext_screen_decor_sprite"}) {
            velmo::SpriteDesc& desc = sprites_.Add(kind, 256, 1024);
            desc.rect = rect2f(0, 0, 256, 768);
            textures_.push_back(desc.quad.tex.get());
        }
    }
    void TearDown() override
    {
        velmo::kernel_window = {};
        velmo::kernel_graphics = {};
    }

    // Init on a display of that size, then one frame drawn.
    void ShowOn(CWideScreenDecorator& decorator, int width, int height)
    {
        window_.width = width;
        window_.height = height;
        decorator.Init();
        graphics_.ClearRecords();
        decorator.Render();
    }

    // The drawn quad's corners as a rectangle in world units.
    static rect2f Corners(const velmo::Quad& quad) { return rect2f(quad.v[0].x, quad.v[0].y, quad.v[2].x, quad.v[2].y); }
    // Its texture coordinates as texels of a 256 x 1024 texture.
    static rect2f Texels(const velmo::Quad& quad)
    {
        return rect2f(quad.v[0].u * 256, quad.v[0].v * 1024, quad.v[2].u * 256, quad.v[2].v * 1024);
    }

    velmo::test::CRecordingGraphics graphics_;
    SizedWindow window_;
    velmo::test::FakeSprites sprites_;
    std::vector<velmo::ITexture*> textures_; // the left and the right picture's
};

// Beside the world: the left picture on the left bar, then the right one on
// the right bar, each showing its leftmost texels one per world unit, or the
// whole picture stretched when the bar is wider than it.
TEST_F(WideScreenDecoratorTest, WideDisplaysShowTheSidePicturesCutToTheBars)
{
    struct Case {
        int width, height;
        float bar; // world units
    };
    const Case cases[] = {{1280, 800, 102.4f}, {1920, 1080, 170.667f}, {2560, 1080, 398.222f}};
    for (const Case& c : cases) {
        const std::string context = std::to_string(c.width) + "x" + std::to_string(c.height);
        CWideScreenDecorator decorator;
        ShowOn(decorator, c.width, c.height);
        ASSERT_EQ(graphics_.quads.size(), 2u) << context;
        const float shown = std::min(c.bar, 256.0f);
        const rect2f bars[2] = {rect2f(-c.bar, 0, 0, 768), rect2f(1024, 0, 1024 + c.bar, 768)};
        for (int i = 0; i < 2; ++i) {
            const velmo::Quad& quad = graphics_.quads[i];
            const std::string which = context + (i == 0 ? " left" : " right");
            EXPECT_EQ(quad.tex.get(), textures_[i]) << which;
            expect_near(Corners(quad), bars[i], which + " place");
            expect_near(Texels(quad), rect2f(0, 0, shown, 768), which + " texels");
            EXPECT_EQ(quad.v[0].color >> 24, 0xFFu) << which << ": opaque";
        }
    }
}

// After a restore on another display the bars are computed anew and the
// pictures cut from the whole picture again, not from the last cut.
TEST_F(WideScreenDecoratorTest, ARestoreOnAnotherDisplayRecutsFromTheWholePicture)
{
    CWideScreenDecorator decorator;
    ShowOn(decorator, 1280, 800);
    ShowOn(decorator, 1920, 1080);
    ASSERT_EQ(graphics_.quads.size(), 2u);
    expect_near(Texels(graphics_.quads[1]), rect2f(0, 0, 170.667f, 768), "1920x1080 after 1280x800");
    ShowOn(decorator, 1024, 768);
    EXPECT_TRUE(graphics_.quads.empty()) << "a 4:3 display after a wide one";
    ShowOn(decorator, 1280, 800);
    ASSERT_EQ(graphics_.quads.size(), 2u);
    expect_near(Corners(graphics_.quads[0]), rect2f(-102.4f, 0, 0, 768), "1280x800 again");
}

// Above and below the world: two opaque black untextured bars, no pictures;
// on a display of the world's shape, nothing.
TEST_F(WideScreenDecoratorTest, TallAndMatchingDisplays)
{
    {
        CWideScreenDecorator decorator;
        ShowOn(decorator, 1280, 1024);
        ASSERT_EQ(graphics_.quads.size(), 2u);
        const rect2f bars[2] = {rect2f(0, -25.6f, 1024, 0), rect2f(0, 768, 1024, 793.6f)};
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(graphics_.quads[i].tex) << i;
            expect_near(Corners(graphics_.quads[i]), bars[i], "1280x1024 bar " + std::to_string(i));
            for (const velmo::Vertex& v : graphics_.quads[i].v)
                EXPECT_EQ(v.color, 0xFF000000u) << i;
        }
    }
    for (const auto& display : {std::make_pair(1024, 768), std::make_pair(800, 600)}) {
        CWideScreenDecorator decorator;
        ShowOn(decorator, display.first, display.second);
        EXPECT_TRUE(graphics_.quads.empty()) << display.first << "x" << display.second;
        EXPECT_FALSE(decorator.GetBars().active);
    }
}

// In a window nothing is computed or drawn; a later switch to full screen
// decorates as usual.
TEST_F(WideScreenDecoratorTest, NothingInAWindow)
{
    window_.windowed = true;
    CWideScreenDecorator decorator;
    ShowOn(decorator, 1280, 800);
    EXPECT_TRUE(graphics_.quads.empty());
    EXPECT_FALSE(decorator.GetBars().active);
    window_.windowed = false;
    ShowOn(decorator, 1280, 800);
    EXPECT_EQ(graphics_.quads.size(), 2u);
    // Back in a window the bars stay computed but are not drawn.
    window_.windowed = true;
    graphics_.ClearRecords();
    decorator.Render();
    EXPECT_TRUE(graphics_.quads.empty());
}

// Sprite kinds the package lacks give empty sprites: drawn, without a
// texture, and nothing fails.
TEST(WideScreenDecoratorKinds, MissingKindsDrawEmptyPictures)
{
    velmo::test::CRecordingGraphics graphics;
    SizedWindow window;
    window.width = 1280;
    window.height = 800;
    velmo::test::FakeSprites sprites;
    velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics);
    velmo::kernel_window = velmo::core::static_interface<velmo::IWindow>(&window);
    CWideScreenDecorator decorator;
    decorator.Init();
    decorator.Render();
    EXPECT_TRUE(decorator.GetBars().active);
    for (const velmo::Quad& quad : graphics.quads)
        EXPECT_FALSE(quad.tex);
    velmo::kernel_window = {};
    velmo::kernel_graphics = {};
}

} // namespace
