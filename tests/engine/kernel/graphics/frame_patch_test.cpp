// A frame that changes little from the one on screen is drawn only where it
// changed and only that part is shown.  What the window shows must be what a
// whole frame would have shown, whatever moved, appeared, vanished, turned
// or changed colour, and through a change too big to patch and back.
#include "../window/window_test_env.h"
#include "quads.h"

#include "kernel/graphics/impl/frame_damage.h"
#include "kernel/graphics/impl/ogl_graphics.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using kernel_impl::DrawnBatch;
using kernel_impl::DrawnFrame;
using kernel_impl::FrameDamage;
using kernel_impl::PixelBox;
using test::WindowEnv;

// Batches named by a letter: the key is the letter, the box one of a few.
DrawnBatch B(char key, PixelBox box)
{
    return {static_cast<std::uint64_t>(key), box};
}

// A frame of batches without parts.
DrawnFrame Drawn(std::vector<DrawnBatch> batches)
{
    DrawnFrame frame;
    frame.batches = std::move(batches);
    return frame;
}

const PixelBox kWhole{0, 0, 1024, 768};
const PixelBox kLeft{10, 10, 30, 30};
const PixelBox kRight{500, 300, 540, 320};
const PixelBox kLow{100, 700, 160, 760};

struct DamageCase {
    const char* name;
    std::vector<DrawnBatch> shown;
    std::vector<DrawnBatch> next;
    PixelBox damage;
};

TEST(FrameDamage, IsTheBoxOfTheBatchesBetweenTheCommonHeadAndTail)
{
    const std::vector<DamageCase> cases = {
        {"the same frame", {B('g', kWhole), B('a', kLeft)}, {B('g', kWhole), B('a', kLeft)}, {}},
        {"both empty", {}, {}, {}},
        {"a batch moved: where it was and where it is",
         {B('g', kWhole), B('a', kLeft), B('c', kLow)},
         {B('g', kWhole), B('a', kRight), B('c', kLow)},
         {10, 10, 540, 320}},
        {"a batch changed in place", {B('g', kWhole), B('a', kLeft)}, {B('g', kWhole), B('b', kLeft)}, kLeft},
        {"a batch added in the middle",
         {B('g', kWhole), B('c', kLow)},
         {B('g', kWhole), B('a', kRight), B('c', kLow)},
         kRight},
        {"a batch gone at the end", {B('g', kWhole), B('a', kLeft), B('c', kLow)}, {B('g', kWhole), B('a', kLeft)},
         kLow},
        {"the ground changed: all of it", {B('g', kWhole), B('a', kLeft)}, {B('h', kWhole), B('a', kLeft)}, kWhole},
        {"a repeated batch dropped: head and tail may not overlap",
         {B('a', kLeft), B('b', kRight), B('a', kLeft)},
         {B('a', kLeft), B('a', kLeft)},
         kRight},
        {"from nothing", {}, {B('a', kLeft), B('c', kLow)}, {10, 10, 160, 760}},
    };
    for (const DamageCase& c : cases) {
        EXPECT_EQ(FrameDamage(Drawn(c.shown), Drawn(c.next)), c.damage) << c.name;
        // Either way round: what went and what came both count.
        EXPECT_EQ(FrameDamage(Drawn(c.next), Drawn(c.shown)), c.damage) << c.name << ", back";
    }
}

// One frame of the sequence: the ground picture, then what lies over it.
struct Frame {
    unsigned clear = 0xFF302010;
    std::function<void(COglGraphics&)> draw;
};

constexpr int kPatternSize = 64;

class FramePatchTest : public test::GraphicsSuite<> {
protected:
    void SetUp() override
    {
        os_impl::PumpEvents();
        graphics_ = COglGraphics::Instance();
        ASSERT_NE(graphics_, nullptr);
        graphics_->ApplyRenderState(RS_DEFAULT);
        pattern_ = kernel_graphics->CreateTexture(kPatternSize, kPatternSize);
        ASSERT_TRUE(pattern_);
        std::uint32_t* pixels = pattern_->Lock(false, 0, 0, kPatternSize, kPatternSize);
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < kPatternSize; ++y)
            for (int x = 0; x < kPatternSize; ++x)
                pixels[y * pattern_->GetWidth() + x] =
                    0xFF000000u | static_cast<std::uint32_t>((x * 4) | (y * 4) << 8 | ((x ^ y) * 4) << 16);
        pattern_->Unlock();
    }
    void TearDown() override
    {
        graphics_->AllowPatching(true);
        if (graphics_->IsInScene())
            graphics_->EndScene();
    }

    // A textured quad, optionally tinted.
    void Quad(float x, float y, float w, float h, std::uint32_t color = 0xFFFFFFFFu)
    {
        // State 0: the current render state.
        kernel_graphics->RenderQuad(test::MakeQuad(x, y, w, h, color, pattern_, 0));
    }

    void Draw(const Frame& frame)
    {
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(frame.clear, CLEAR_COLOR);
        // The ground: a picture over the whole window and a few still ones.
        Quad(0, 0, 1024, 768, 0xFF808080u);
        for (int i = 0; i < 6; ++i)
            Quad(40.0f + 150.0f * i, 520, 90, 90);
        frame.draw(*graphics_);
        graphics_->SetWorldTransform(0, 0, 0, 0, 0, 1, 1);
    }

    // The frame as the run loop shows it: probed first when the service
    // asks, then drawn unless it repeats the screen.
    void Show(const Frame& frame)
    {
        if (graphics_->BeginProbe()) {
            Draw(frame);
            graphics_->EndScene();
            if (graphics_->EndProbe())
                return;
        }
        Draw(frame);
        graphics_->EndScene();
    }

    // The whole frame as drawn, read before it is shown.
    std::vector<unsigned char> Whole(const Frame& frame)
    {
        Draw(frame);
        graphics_->FlushBatch();
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> pixels = Read();
        graphics_->EndScene();
        return pixels;
    }

    // What the X server shows in the window, as RGBA rows from the bottom
    // up like the back buffer's; empty when it cannot be read.
    static std::vector<unsigned char> OnScreen()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        auto* window = static_cast<SDL_Window*>(kernel_window->GetHandle());
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return {};
        const int width = kernel_window->GetWidth(WS_CURRENT);
        const int height = kernel_window->GetHeight(WS_CURRENT);
        XSync(info.info.x11.display, False);
        XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                unsigned char* out = &pixels[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
                out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
                out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
                out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
                out[3] = 255;
            }
        XDestroyImage(image);
        return pixels;
    }

    static std::vector<unsigned char> Read()
    {
        const int width = kernel_window->GetWidth(WS_CURRENT);
        const int height = kernel_window->GetHeight(WS_CURRENT);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // How each frame of the sequence differs from the one before.
    std::vector<std::pair<std::string, Frame>> Sequence()
    {
        auto q = [this](float x, float y, float w, float h, std::uint32_t color = 0xFFFFFFFFu) {
            Quad(x, y, w, h, color);
        };
        std::vector<std::pair<std::string, Frame>> frames;
        auto add = [&frames](std::string name, std::function<void(COglGraphics&)> draw, unsigned clear = 0xFF302010) {
            frames.push_back({std::move(name), Frame{clear, std::move(draw)}});
        };
        for (int still = 0; still < 4; ++still)
            add("still " + std::to_string(still), [q](COglGraphics&) { q(200, 100, 40, 40); });
        for (int step = 0; step < 5; ++step)
            add("a sprite moves, step " + std::to_string(step),
                [q, step](COglGraphics&) { q(200.0f + 7.5f * step, 100.0f + 3.0f * step, 40, 40); });
        add("its colour changes", [q](COglGraphics&) { q(230, 112, 40, 40, 0xFF20A0FFu); });
        add("a second one appears far off", [q](COglGraphics&) {
            q(230, 112, 40, 40, 0xFF20A0FFu);
            q(900, 650, 24, 24, 0x80FFFFFFu);
        });
        add("the first one turns", [q](COglGraphics& g) {
            g.SetWorldTransform(250, 132, 6.0f, -4.0f, 0.5f, 1.3f, 0.8f);
            q(230, 112, 40, 40, 0xFF20A0FFu);
            g.SetWorldTransform(0, 0, 0, 0, 0, 1, 1);
            q(900, 650, 24, 24, 0x80FFFFFFu);
        });
        add("the second one goes", [q](COglGraphics&) { q(230, 112, 40, 40, 0xFF20A0FFu); });
        add("everything changes", [q](COglGraphics&) { q(600, 200, 300, 300, 0xFF40FF40u); }, 0xFF103050);
        for (int step = 0; step < 4; ++step)
            add("small again, step " + std::to_string(step),
                [q, step](COglGraphics&) { q(600.0f + step, 200, 300, 300, 0xFF40FF40u); }, 0xFF103050);
        for (int still = 0; still < 4; ++still)
            add("still again " + std::to_string(still),
                [q](COglGraphics&) { q(603, 200, 300, 300, 0xFF40FF40u); }, 0xFF103050);
        return frames;
    }

    COglGraphics* graphics_ = nullptr;
    core::dynamic_interface<ITexture> pattern_;
};

TEST_F(FramePatchTest, TheWindowShowsWhatWholeFramesWouldShow)
{
    const auto frames = Sequence();

    // Each frame drawn whole, for reference.
    graphics_->AllowPatching(false);
    std::vector<std::vector<unsigned char>> wholes;
    for (const auto& frame : frames)
        wholes.push_back(Whole(frame.second));
    graphics_->AllowPatching(true);

    const unsigned long patched_before = graphics_->GetPatchedFrames();
    graphics_->ForceRedraw();
    std::string patched_frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const unsigned long patched_now = graphics_->GetPatchedFrames();
        Show(frames[i].second);
        if (graphics_->GetPatchedFrames() != patched_now)
            patched_frames += frames[i].first + "; ";
        // The window's own picture: what the player sees.
        const std::vector<unsigned char> shown = OnScreen();
        ASSERT_EQ(shown.size(), wholes[i].size()) << "the window's picture is read from the X server";
        std::size_t differing = 0, first = 0;
        for (std::size_t p = 0; p < shown.size(); p += 4)
            if (std::memcmp(&shown[p], &wholes[i][p], 3) != 0 && differing++ == 0)
                first = p / 4;
        const int width = kernel_window->GetWidth(WS_CURRENT);
        EXPECT_EQ(differing, 0u) << frames[i].first << ": the first differing pixel at ("
                                 << first % static_cast<std::size_t>(width) << ", "
                                 << first / static_cast<std::size_t>(width) << ") from the bottom left: " << int{shown[first * 4]} << "," << int{shown[first * 4 + 1]} << "," << int{shown[first * 4 + 2]} << " for " << int{wholes[i][first * 4]} << "," << int{wholes[i][first * 4 + 1]} << "," << int{wholes[i][first * 4 + 2]};
    }
    const unsigned long patched = graphics_->GetPatchedFrames() - patched_before;
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    // The moves (the first step is where the sprite stood), the colour, the
    // second sprite coming and the small steps after the big change (but the
    // first, drawn whole to fill the back buffer again) are patches.  The
    // turn splits the one batch of quads in three, so it and the frame after
    // it are drawn whole.
    EXPECT_EQ(patched, 9u) << "frames patched: " << patched_frames;
}

// A texture whose pixels are written through Lock and Unlock (a video frame,
// a label's text, particles) changes the picture though every quad stays as
// it was: the still screen must show the new pixels, whatever part of the
// texture was written.
TEST_F(FramePatchTest, ATextureRewrittenInPlaceIsShownOnAStillScreen)
{
    const Frame still{0xFF302010, [this](COglGraphics&) { Quad(200, 100, 256, 256); }};
    struct Case {
        int x, y, width, height;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {0, 0, kPatternSize, kPatternSize, 0xFF20E040u},
        {8, 40, 16, 8, 0xFFE02080u},
        {kPatternSize - 1, 0, 1, 1, 0xFF2040E0u},
    };
    const int width = kernel_window->GetWidth(WS_CURRENT);
    for (const Case& c : cases) {
        SCOPED_TRACE("the pattern rewritten at " + std::to_string(c.x) + ", " + std::to_string(c.y) + " over " +
                     std::to_string(c.width) + " x " + std::to_string(c.height));
        graphics_->ForceRedraw();
        for (int i = 0; i < 3; ++i)
            Show(still);
        const std::vector<unsigned char> before = OnScreen();
        std::uint32_t* pixels = pattern_->Lock(false, c.x, c.y, c.width, c.height);
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels[y * pattern_->GetWidth() + x] = c.colour;
        pattern_->Unlock();
        Show(still);
        const std::vector<unsigned char> shown = OnScreen();

        graphics_->AllowPatching(false);
        const std::vector<unsigned char> whole = Whole(still);
        graphics_->AllowPatching(true);
        ASSERT_EQ(shown.size(), whole.size()) << "the window's picture is read from the X server";
        ASSERT_EQ(before.size(), whole.size());
        // Pixels whose colours differ, and the first of them.
        const auto compare = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                std::size_t& first) {
            std::size_t differing = 0;
            for (std::size_t p = 0; p < a.size(); p += 4)
                if (std::memcmp(&a[p], &b[p], 3) != 0 && differing++ == 0)
                    first = p / 4;
            return differing;
        };
        std::size_t first = 0;
        ASSERT_GT(compare(before, whole, first), 0u) << "the rewrite changes the picture";
        const std::size_t differing = compare(shown, whole, first);
        EXPECT_EQ(differing, 0u) << "the window keeps the old picture; the first differing pixel at ("
                                 << first % static_cast<std::size_t>(width) << ", "
                                 << first / static_cast<std::size_t>(width) << ") from the bottom left";
    }
}

} // namespace
} // namespace velmo
