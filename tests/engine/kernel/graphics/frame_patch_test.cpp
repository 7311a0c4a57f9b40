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

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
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

// Boxes in a fixed order, to compare lists whatever order they were found in.
std::vector<PixelBox> Sorted(std::vector<PixelBox> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return boxes;
}

std::string Text(const std::vector<PixelBox>& boxes)
{
    std::string text;
    for (const PixelBox& b : boxes)
        text += "{" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.right) + ", " +
                std::to_string(b.bottom) + "} ";
    return text.empty() ? "none" : text;
}

// A quad changed in one channel of its tint (a label fading, a glint
// changing colour) draws other pixels, so its key must differ from the
// quad's before: every value of every channel gives a key of its own.
TEST(FrameDamage, AQuadsKeyTellsEveryTintOfItApart)
{
    const auto key = [](std::uint32_t color) {
        const Quad quad = test::MakeQuad(640, 600, 140, 30, color);
        return kernel_impl::MixBytes(kernel_impl::kHashStart, quad.v, sizeof quad.v);
    };
    for (const int shift : {0, 8, 16, 24}) {
        std::set<std::uint64_t> keys;
        for (std::uint32_t value = 0; value < 256; ++value)
            keys.insert(key((0xFFFFFFFFu & ~(0xFFu << shift)) | value << shift));
        EXPECT_EQ(keys.size(), 256u) << "the channel at bit " << shift << ": tints of one key";
    }
}

struct RegionCase {
    const char* name;
    std::size_t limit;
    std::vector<PixelBox> added;
    std::vector<PixelBox> boxes;
};

TEST(DamageRegion, KeepsChangesFarApartApartAndMergesWhereOneBoxCostsLess)
{
    const std::vector<RegionCase> cases = {
        {"nothing", 4, {}, {}},
        {"an empty box adds nothing", 4, {{5, 5, 5, 40}, kLeft}, {kLeft}},
        {"two small boxes far apart stay apart", 4, {kLeft, kRight}, {kLeft, kRight}},
        {"overlapping boxes are one", 4, {{0, 0, 100, 100}, {50, 50, 150, 150}}, {{0, 0, 150, 150}}},
        {"a box inside another adds nothing", 4, {{0, 0, 100, 100}, {20, 20, 40, 40}}, {{0, 0, 100, 100}}},
        {"boxes a few pixels apart are one", 4, {{0, 0, 40, 40}, {50, 0, 90, 40}}, {{0, 0, 90, 40}}},
        {"long boxes crossing far out: the second adds its pixels outside the first", 4,
         {{0, 300, 1000, 310}, {500, 0, 510, 700}},
         {{0, 300, 1000, 310}, {500, 0, 510, 300}, {500, 310, 510, 700}}},
        {"a long box over the end of another: the part beyond it", 4, {{0, 300, 1000, 310}, {990, 0, 1000, 700}},
         {{0, 300, 1000, 310}, {990, 0, 1000, 300}, {990, 310, 1000, 700}}},
        {"an L of three long boxes: each pixel in one box", 4,
         {{0, 0, 10, 700}, {0, 690, 1000, 700}, {0, 0, 1000, 10}},
         {{0, 0, 10, 700}, {10, 690, 1000, 700}, {10, 0, 1000, 10}}},
        {"a long box crossing two held ones: the pieces between and beyond", 5,
         {{0, 100, 1000, 110}, {0, 500, 1000, 510}, {300, 0, 310, 700}},
         {{0, 100, 1000, 110}, {0, 500, 1000, 510}, {300, 0, 310, 100}, {300, 110, 310, 500}, {300, 510, 310, 700}}},
        {"pieces past the limit: their bounding box", 3, {{0, 300, 1000, 310}, {500, 0, 510, 700}, kLow},
         {{0, 0, 1000, 760}}},
        {"a box reaching two held ones joins them all", 4,
         {{0, 0, 40, 40}, {400, 0, 440, 40}, {30, 0, 410, 40}}, {{0, 0, 440, 40}}},
        {"as many as the limit stay apart", 4, {kLeft, kRight, kLow, {900, 20, 920, 40}},
         {kLeft, {900, 20, 920, 40}, kRight, kLow}},
        {"past the limit, their bounding box", 4, {kLeft, kRight, kLow, {900, 20, 920, 40}, {900, 700, 920, 720}},
         {{10, 10, 920, 760}}},
        {"a limit of one: the bounding box", 1, {kLeft, kRight}, {{10, 10, 540, 320}}},
        // Boxes too big to merge whose overlap holds a corner of the box held
        // strictly inside the box added: the rows above or below the overlap
        // across the box added, and beside it in its rows alone.
        {"a held box's top left corner inside the box added", 4, {{300, 300, 500, 500}, {200, 200, 400, 400}},
         {{300, 300, 500, 500}, {200, 200, 400, 300}, {200, 300, 300, 400}}},
        {"a held box's top right corner inside the box added", 4, {{300, 300, 500, 500}, {400, 200, 600, 400}},
         {{300, 300, 500, 500}, {400, 200, 600, 300}, {500, 300, 600, 400}}},
        {"a held box's bottom left corner inside the box added", 4, {{300, 300, 500, 500}, {200, 400, 400, 600}},
         {{300, 300, 500, 500}, {200, 500, 400, 600}, {200, 400, 300, 500}}},
        {"a held box's bottom right corner inside the box added", 4, {{300, 300, 500, 500}, {400, 400, 600, 600}},
         {{300, 300, 500, 500}, {400, 500, 600, 600}, {500, 400, 600, 500}}},
    };
    for (const RegionCase& c : cases) {
        kernel_impl::DamageRegion region(c.limit);
        for (const PixelBox& box : c.added) {
            region.Add(box);
            EXPECT_TRUE(kernel_impl::PairwiseDisjoint(region.Boxes())) << c.name << ": " << Text(region.Boxes());
        }
        EXPECT_EQ(Text(Sorted(region.Boxes())), Text(Sorted(c.boxes))) << c.name;
        long area = 0;
        for (const PixelBox& box : c.boxes)
            area += box.Area();
        EXPECT_EQ(region.Area(), area) << c.name;
    }
}

// Boxes added in any order, crossing, nested, touching or far apart: no
// pixel is under two boxes (a patched frame would draw it twice), every
// pixel added is under one, and no more than the limit are kept.  The boxes
// held stay disjoint after every box added.  Long thin boxes cross far out,
// and wide boxes overlap at a corner, too big to merge: each corner of a box
// held comes to lie strictly inside a box added that is cut around it.
TEST(DamageRegion, BoxesNeverShareAPixelAndCoverAllThatWasAdded)
{
    constexpr int kWidth = 480, kHeight = 360;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    // Of each corner of a box held (top left, top right, bottom left, bottom
    // right): how often it lay strictly inside a box added and the box held
    // stayed as it was.
    int corners_inside[4] = {};
    for (int round = 0; round < 400; ++round) {
        const std::size_t limit = 1 + static_cast<std::size_t>(round % 6);
        kernel_impl::DamageRegion region(limit);
        std::vector<int> added(kWidth * kHeight, 0);
        const int count = 1 + next(7);
        std::string boxes;
        for (int b = 0; b < count; ++b) {
            const int shape = next(4);
            const int left = next(kWidth), top = next(kHeight);
            const int width = 80 + next(200), height = 80 + next(200);
            PixelBox box;
            if (shape == 0) { // thin, across
                box = {left, top, std::min(kWidth, left + 20 + next(kWidth)), top + 1 + next(6)};
            } else if (shape == 1) { // thin, down
                box = {left, top, left + 1 + next(6), std::min(kHeight, top + 20 + next(kHeight))};
            } else if (shape == 2 || region.Empty()) { // wide
                box = {left, top, left + width, top + height};
            } else { // wide, over a corner of a box held
                const std::vector<PixelBox>& held = region.Boxes();
                const PixelBox& target = held[static_cast<std::size_t>(next(static_cast<int>(held.size())))];
                const int corner = next(4);
                const int x = corner % 2 == 0 ? target.left : target.right;
                const int y = corner < 2 ? target.top : target.bottom;
                // Overlapping it by up to a third each way, mostly too
                // little for one box to cost less than two.
                const int across = 1 + next(width / 3), down = 1 + next(height / 3);
                const int box_left = corner % 2 == 0 ? x - width + across : x - across;
                const int box_top = corner < 2 ? y - height + down : y - down;
                box = {box_left, box_top, box_left + width, box_top + height};
            }
            const std::vector<PixelBox> held = region.Boxes();
            region.Add(box);
            boxes += Text({box});
            ASSERT_TRUE(kernel_impl::PairwiseDisjoint(region.Boxes()))
                << "round " << round << ", added " << boxes << "kept " << Text(region.Boxes());
            const auto inside = [&box](int x, int y) {
                return x > box.left && x < box.right && y > box.top && y < box.bottom;
            };
            for (const PixelBox& h : held) {
                if (std::find(region.Boxes().begin(), region.Boxes().end(), h) == region.Boxes().end())
                    continue;
                corners_inside[0] += inside(h.left, h.top) ? 1 : 0;
                corners_inside[1] += inside(h.right, h.top) ? 1 : 0;
                corners_inside[2] += inside(h.left, h.bottom) ? 1 : 0;
                corners_inside[3] += inside(h.right, h.bottom) ? 1 : 0;
            }
            for (int y = std::max(box.top, 0); y < std::min(box.bottom, kHeight); ++y)
                for (int x = std::max(box.left, 0); x < std::min(box.right, kWidth); ++x)
                    added[y * kWidth + x] = 1;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", added " + boxes + "kept " + Text(region.Boxes()));
        EXPECT_LE(region.Boxes().size(), limit);
        std::vector<int> under(kWidth * kHeight, 0);
        for (const PixelBox& box : region.Boxes())
            for (int y = std::max(box.top, 0); y < std::min(box.bottom, kHeight); ++y)
                for (int x = std::max(box.left, 0); x < std::min(box.right, kWidth); ++x)
                    ++under[y * kWidth + x];
        int twice = 0, missed = 0;
        for (int p = 0; p < kWidth * kHeight; ++p) {
            twice += under[p] > 1 ? 1 : 0;
            missed += added[p] != 0 && under[p] == 0 ? 1 : 0;
        }
        EXPECT_EQ(twice, 0) << "pixels under two boxes";
        EXPECT_EQ(missed, 0) << "pixels added under no box";
        if (HasFailure())
            break;
    }
    const char* const corner_names[] = {"top left", "top right", "bottom left", "bottom right"};
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(corners_inside[c], 20) << "a box held whose " << corner_names[c]
                                         << " corner lies inside the box added, kept apart from it";
}

TEST(DamageRegion, ClippedKeepsOnlyThePixelsInside)
{
    kernel_impl::DamageRegion region;
    region.Add({-20, -20, 10, 10});
    region.Add({1000, 700, 1100, 800});
    region.Add({2000, 10, 2100, 40});
    region.ClipTo(kWhole);
    EXPECT_EQ(Text(Sorted(region.Boxes())), Text({{0, 0, 10, 10}, {1000, 700, 1024, 768}}));
}

struct DamageCase {
    const char* name;
    DrawnFrame shown;
    DrawnFrame next;
    std::vector<PixelBox> damage;
};

// A batch of quads of one setting: its key mixes its parts' keys.
void AddQuadBatch(DrawnFrame& frame, std::uint64_t setting, const std::vector<DrawnBatch>& quads)
{
    DrawnBatch batch;
    batch.setting = setting;
    batch.key = setting;
    batch.first_part = static_cast<std::uint32_t>(frame.parts.size());
    batch.parts = static_cast<std::uint32_t>(quads.size());
    for (const DrawnBatch& quad : quads) {
        batch.key = batch.key * 31 + quad.key;
        batch.box = kernel_impl::Union(batch.box, quad.box);
        frame.parts.push_back(quad);
    }
    frame.batches.push_back(batch);
}

DrawnFrame WithQuads(std::vector<DrawnBatch> before, std::uint64_t setting, const std::vector<DrawnBatch>& quads)
{
    DrawnFrame frame = Drawn(std::move(before));
    AddQuadBatch(frame, setting, quads);
    return frame;
}

TEST(FrameDamage, IsWhereTheBatchesBetweenTheCommonHeadAndTailLie)
{
    const PixelBox near_left{36, 10, 56, 30};
    const PixelBox middle{400, 400, 440, 440};
    const std::vector<DamageCase> cases = {
        {"the same frame", Drawn({B('g', kWhole), B('a', kLeft)}), Drawn({B('g', kWhole), B('a', kLeft)}), {}},
        {"both empty", Drawn({}), Drawn({}), {}},
        {"a batch moved far: where it was and where it is, apart",
         Drawn({B('g', kWhole), B('a', kLeft), B('c', kLow)}), Drawn({B('g', kWhole), B('a', kRight), B('c', kLow)}),
         {kLeft, kRight}},
        {"a batch moved a little: one box over both places", Drawn({B('g', kWhole), B('a', kLeft)}),
         Drawn({B('g', kWhole), B('a', near_left)}), {{10, 10, 56, 30}}},
        {"a batch changed in place", Drawn({B('g', kWhole), B('a', kLeft)}), Drawn({B('g', kWhole), B('b', kLeft)}),
         {kLeft}},
        {"two batches far apart changed", Drawn({B('g', kWhole), B('a', kLeft), B('m', middle), B('c', kLow)}),
         Drawn({B('g', kWhole), B('b', kLeft), B('m', middle), B('d', kLow)}), {kLeft, kLow}},
        {"a batch added in the middle", Drawn({B('g', kWhole), B('c', kLow)}),
         Drawn({B('g', kWhole), B('a', kRight), B('c', kLow)}), {kRight}},
        {"a batch gone at the end", Drawn({B('g', kWhole), B('a', kLeft), B('c', kLow)}),
         Drawn({B('g', kWhole), B('a', kLeft)}), {kLow}},
        {"the ground changed: all of it", Drawn({B('g', kWhole), B('a', kLeft)}),
         Drawn({B('h', kWhole), B('a', kLeft)}), {kWhole}},
        {"the last batch repeated at the end: the repeat", Drawn({B('g', kWhole), B('a', kLeft)}),
         Drawn({B('g', kWhole), B('a', kLeft), B('a', kLeft)}), {kLeft}},
        {"a repeated batch dropped: head and tail may not overlap", Drawn({B('a', kLeft), B('b', kRight), B('a', kLeft)}),
         Drawn({B('a', kLeft), B('a', kLeft)}), {kRight}},
        {"a batch came in and one far from it changed: the batches between them count not",
         Drawn({B('g', kWhole), B('a', kLeft), B('m', middle), B('c', kLow)}),
         Drawn({B('g', kWhole), B('x', kRight), B('a', kLeft), B('m', middle), B('d', kLow)}), {kRight, kLow}},
        {"a batch went and the ground changed: all of it",
         Drawn({B('g', kWhole), B('a', kLeft), B('m', middle), B('c', kLow)}),
         Drawn({B('h', kWhole), B('m', middle), B('c', kLow)}), {kWhole}},
        {"from nothing: each batch where it lies", Drawn({}), Drawn({B('a', kLeft), B('c', kLow)}), {kLeft, kLow}},
        {"two quads far apart in one batch changed, the quads between them not",
         WithQuads({B('g', kWhole)}, 7, {B('a', kLeft), B('m', middle), B('c', kLow)}),
         WithQuads({B('g', kWhole)}, 7, {B('b', kLeft), B('m', middle), B('d', kLow)}), {kLeft, kLow}},
        {"a quad added in a batch: where it lies",
         WithQuads({B('g', kWhole)}, 7, {B('a', kLeft), B('c', kLow)}),
         WithQuads({B('g', kWhole)}, 7, {B('a', kLeft), B('m', middle), B('c', kLow)}), {middle}},
        {"a quad came into a batch and one far from it changed",
         WithQuads({B('g', kWhole)}, 7, {B('a', kLeft), B('m', middle), B('c', kLow)}),
         WithQuads({B('g', kWhole)}, 7, {B('x', kRight), B('a', kLeft), B('m', middle), B('d', kLow)}),
         {kRight, kLow}},
        {"a batch of quads under other settings: all of it, both times",
         WithQuads({B('g', kWhole)}, 7, {B('a', kLeft), B('c', kLow)}),
         WithQuads({B('g', kWhole)}, 8, {B('a', kLeft), B('c', kLow)}), {{10, 10, 160, 760}}},
    };
    for (const DamageCase& c : cases) {
        const kernel_impl::DamageRegion damage = FrameDamage(c.shown, c.next);
        EXPECT_EQ(Text(Sorted(damage.Boxes())), Text(Sorted(c.damage))) << c.name;
        EXPECT_TRUE(kernel_impl::PairwiseDisjoint(damage.Boxes())) << c.name << ": " << Text(damage.Boxes());
        // Either way round: what went and what came both count.
        EXPECT_EQ(Text(Sorted(FrameDamage(c.next, c.shown).Boxes())), Text(Sorted(c.damage))) << c.name << ", back";
        // One box, as far as the limit allows: their bounding box.
        PixelBox bounds;
        for (const PixelBox& box : c.damage)
            bounds = kernel_impl::Union(bounds, box);
        EXPECT_EQ(Text(FrameDamage(c.shown, c.next, 1).Boxes()), Text(bounds.Empty() ? std::vector<PixelBox>{}
                                                                                       : std::vector<PixelBox>{bounds}))
            << c.name << ", one box";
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

    // An untextured quad: a batch of its own after the textured ones.
    static void Bar(float x, float y, float w, float h, std::uint32_t color)
    {
        kernel_graphics->RenderQuad(test::MakeQuad(x, y, w, h, color, {}, 0));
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

    // What showing a sequence came to: the frames patched (and their names),
    // and for each frame the pixels copied and the boxes it was shown as.
    struct Shown {
        unsigned long patched = 0;
        std::string patched_names;
        std::vector<long> copied;
        std::vector<std::vector<PixelBox>> parts;
    };

    // Shows the frames as the run loop does and checks after each that the
    // window shows what the frame drawn whole shows.
    Shown ShowAndCompare(const std::vector<std::pair<std::string, Frame>>& frames)
    {
        // Each frame drawn whole, for reference.
        graphics_->AllowPatching(false);
        std::vector<std::vector<unsigned char>> wholes;
        for (const auto& frame : frames)
            wholes.push_back(Whole(frame.second));
        graphics_->AllowPatching(true);

        Shown result;
        const unsigned long patched_before = graphics_->GetPatchedFrames();
        graphics_->ForceRedraw();
        const int width = kernel_window->GetWidth(WS_CURRENT);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const unsigned long patched_now = graphics_->GetPatchedFrames();
            const unsigned long long pixels_now = graphics_->GetShownPixels();
            Show(frames[i].second);
            if (graphics_->GetPatchedFrames() != patched_now)
                result.patched_names += frames[i].first + "; ";
            result.copied.push_back(static_cast<long>(graphics_->GetShownPixels() - pixels_now));
            result.parts.push_back(graphics_->GetLastShownParts());
            // The window's own picture: what the player sees.
            const std::vector<unsigned char> shown = OnScreen();
            EXPECT_EQ(shown.size(), wholes[i].size()) << "the window's picture is read from the X server";
            if (shown.size() != wholes[i].size())
                continue;
            std::size_t differing = 0, first = 0;
            for (std::size_t p = 0; p < shown.size(); p += 4)
                if (std::memcmp(&shown[p], &wholes[i][p], 3) != 0 && differing++ == 0)
                    first = p / 4;
            EXPECT_EQ(differing, 0u) << frames[i].first << ": the first differing pixel at ("
                                     << first % static_cast<std::size_t>(width) << ", "
                                     << first / static_cast<std::size_t>(width) << ") from the bottom left: "
                                     << int{shown[first * 4]} << "," << int{shown[first * 4 + 1]} << ","
                                     << int{shown[first * 4 + 2]} << " for " << int{wholes[i][first * 4]} << ","
                                     << int{wholes[i][first * 4 + 1]} << "," << int{wholes[i][first * 4 + 2]};
        }
        result.patched = graphics_->GetPatchedFrames() - patched_before;
        return result;
    }

    COglGraphics* graphics_ = nullptr;
    core::dynamic_interface<ITexture> pattern_;
};

TEST_F(FramePatchTest, TheWindowShowsWhatWholeFramesWouldShow)
{
    const Shown shown = ShowAndCompare(Sequence());
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    // The moves (the first step is where the sprite stood), the colour, the
    // second sprite coming, the turn, the second sprite going and the small
    // steps after the big change (but the first, drawn whole to fill the back
    // buffer again) are patches.  The turn splits the one batch of quads in
    // three; matched in order with the batch before, only the turned sprite
    // and the second one's quads count.
    EXPECT_EQ(shown.patched, 11u) << "frames patched: " << shown.patched_names;
}

TEST_F(FramePatchTest, TwoSmallChangesFarApartAreCopiedAsTwoSmallBoxes)
{
    // A glint that changes colour in the top left and a label whose
    // light pulses in the bottom right: in one batch of quads with still
    // quads between them, then in batches of their own.
    const float glint_x = 60, glint_y = 40, glint_size = 24;
    const float label_x = 640, label_y = 600, label_width = 140, label_height = 30;
    const auto glint = [this, glint_x, glint_y, glint_size](int step) {
        Quad(glint_x, glint_y, glint_size, glint_size, 0xFF000000u | (0x30u + 0x20u * static_cast<std::uint32_t>(step)) << 8 | 0xFFu);
    };
    const auto label = [this, label_x, label_y, label_width, label_height](int step) {
        const std::uint32_t alpha = 0x60u + 0x18u * static_cast<std::uint32_t>(step % 5);
        Quad(label_x, label_y, label_width, label_height, alpha << 24 | 0xFFFFFFu);
    };
    std::vector<std::pair<std::string, Frame>> frames;
    for (int step = 0; step < 6; ++step)
        frames.push_back({"in one batch, step " + std::to_string(step), Frame{0xFF302010, [=](COglGraphics&) {
                              glint(step);
                              Quad(400, 300, 200, 120);
                              label(step);
                          }}});
    for (int step = 0; step < 6; ++step)
        frames.push_back({"in batches of their own, step " + std::to_string(step),
                          Frame{0xFF302010, [=](COglGraphics& g) {
                                    glint(step);
                                    g.SetWorldTransform(0, 0, 0, 0, 0, 1.0f, 1.0001f);
                                    Quad(400, 300, 200, 120);
                                    g.SetWorldTransform(0, 0, 0, 0, 0, 1, 1);
                                    label(step);
                                }}});
    const Shown shown = ShowAndCompare(frames);
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    // Every frame but the first (drawn whole after the redraw asked) is a
    // patch; each but the first in batches of their own (where the still
    // quad between them moved to a batch of its own, and is drawn again) is
    // one of two boxes, each the change's own pixels with the margin of two
    // each way, and no more pixels are copied.
    const long glint_pixels = static_cast<long>((glint_size + 4) * (glint_size + 4));
    const long label_pixels = static_cast<long>((label_width + 4) * (label_height + 4));
    EXPECT_EQ(shown.patched, frames.size() - 1) << "frames patched: " << shown.patched_names;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 0 || i == 6)
            continue;
        SCOPED_TRACE(frames[i].first);
        EXPECT_EQ(shown.copied[i], glint_pixels + label_pixels) << "copied as " << Text(shown.parts[i]);
        EXPECT_EQ(shown.parts[i].size(), 2u) << "copied as " << Text(shown.parts[i]);
    }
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

// Translucent quads in a batch after the picture under them, changing
// where two boxes of the patch cross or meet: every pixel of the patch is
// blended once, as a whole frame blends it.
TEST_F(FramePatchTest, TranslucentQuadsWhereTheChangesCrossAreBlendedOnce)
{
    std::vector<std::pair<std::string, Frame>> frames;
    for (int step = 0; step < 5; ++step) {
        const std::uint32_t alpha = (0x50u + 0x18u * static_cast<std::uint32_t>(step)) << 24;
        frames.push_back({"a cross of two bars, step " + std::to_string(step),
                          Frame{0xFF302010, [alpha](COglGraphics&) {
                                    Bar(100, 300, 800, 12, alpha | 0x2080FFu);
                                    Bar(500, 60, 12, 600, alpha | 0xFF8020u);
                                }}});
    }
    for (int step = 0; step < 5; ++step) {
        const std::uint32_t alpha = (0xB0u - 0x18u * static_cast<std::uint32_t>(step)) << 24;
        frames.push_back({"an L of three bars, step " + std::to_string(step),
                          Frame{0xFF302010, [alpha](COglGraphics&) {
                                    Bar(60, 60, 12, 600, alpha | 0x40FF40u);
                                    Bar(60, 648, 800, 12, alpha | 0xFFFFFFu);
                                    Bar(60, 60, 800, 12, alpha | 0x4040FFu);
                                }}});
    }
    const Shown shown = ShowAndCompare(frames);
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    EXPECT_EQ(shown.patched, frames.size() - 1) << "frames patched: " << shown.patched_names;
    // Every frame but the first is patched; but as the cross gives way to
    // the L, each step is patched in several boxes (the bars far apart but
    // where they meet).
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (i == 5)
            continue;
        EXPECT_GE(shown.parts[i].size(), 2u) << frames[i].first << ": copied as " << Text(shown.parts[i]);
    }
}

// Two quads of one batch change far apart, the second over a still quad
// that comes before the first in the batch: the second box draws the still
// quad too, as the batch holds it, whatever the first box drew.
TEST_F(FramePatchTest, EachBoxDrawsTheQuadsOfABatchAsTheBatchHoldsThem)
{
    std::vector<std::pair<std::string, Frame>> frames;
    for (int step = 0; step < 6; ++step)
        frames.push_back(
            {"step " + std::to_string(step), Frame{0xFF302010, [this, step](COglGraphics& g) {
                 const auto s = static_cast<std::uint32_t>(step);
                 // A batch of its own: the still picture, the glint, the label.
                 g.FlushBatch();
                 Quad(100, 100, 200, 150);
                 Quad(820, 80, 30, 30, 0xFF000000u | (0x30u + 0x20u * s) << 8 | 0xFFu);
                 Quad(150, 150, 90, 30, (0x60u + 0x18u * s) << 24 | 0xFFFFFFu);
             }}});
    const Shown shown = ShowAndCompare(frames);
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    EXPECT_EQ(shown.patched, frames.size() - 1) << "frames patched: " << shown.patched_names;
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(shown.parts[i].size(), 2u) << frames[i].first << ": copied as " << Text(shown.parts[i]);
}

// A translucent shade drawn in a batch of its own, then again in a second
// batch the same as the first (the shade deepens), then once more: each
// change is drawn and shown, though the frames differ only by a batch that
// repeats the one before it at the end of the scene.
TEST_F(FramePatchTest, ABatchRepeatingTheOneBeforeItAddedOrDroppedAtTheEndIsDrawn)
{
    const auto shade = [this](int times) {
        return [this, times](COglGraphics& g) {
            for (int i = 0; i < times; ++i) {
                g.FlushBatch();
                Quad(300, 200, 120, 80, 0x80FFFFFFu);
            }
            g.FlushBatch();
        };
    };
    const std::vector<std::pair<std::string, Frame>> frames = {
        {"once", Frame{0xFF302010, shade(1)}},        {"once, still", Frame{0xFF302010, shade(1)}},
        {"twice", Frame{0xFF302010, shade(2)}},       {"twice, still", Frame{0xFF302010, shade(2)}},
        {"once again", Frame{0xFF302010, shade(1)}},  {"three times", Frame{0xFF302010, shade(3)}},
        {"twice again", Frame{0xFF302010, shade(2)}},
    };
    const Shown shown = ShowAndCompare(frames);
    if (!kernel_impl::CanShowPart())
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    // Each change is a patch of the shade's pixels.
    for (const std::size_t i : {2u, 4u, 5u, 6u})
        EXPECT_EQ(shown.copied[i], 124L * 84L) << frames[i].first << ": copied as " << Text(shown.parts[i]);
}

// Checked, every patched frame is drawn whole off screen too and the two are
// compared: frames patched right pass; drawing the service does not know of
// (raw OpenGL over the whole back buffer inside a patched frame) leaves the
// back buffer other than the whole frame, and the check names the frame,
// the box and the pixel.
TEST_F(FramePatchTest, TheCheckOfPatchedFramesPassesRightOnesAndNamesAWrongOne)
{
    graphics_->CheckPatchedFrames(true);
    const unsigned long checked = graphics_->GetCheckedFrames();
    const unsigned long differing = graphics_->GetDifferingFrames();
    const Shown shown = ShowAndCompare(Sequence());
    if (!kernel_impl::CanShowPart()) {
        graphics_->CheckPatchedFrames(false);
        GTEST_SKIP() << "the window cannot show part of its back buffer: every frame was drawn whole";
    }
    EXPECT_EQ(graphics_->GetCheckedFrames() - checked, shown.patched);
    EXPECT_EQ(graphics_->GetDifferingFrames(), differing) << graphics_->GetLastDifference();

    const auto sprite = [this](float x) {
        return Frame{0xFF302010, [this, x](COglGraphics&) { Quad(x, 100, 40, 40); }};
    };
    graphics_->ForceRedraw();
    for (int i = 0; i < 3; ++i)
        Show(sprite(200));
    Show(sprite(204));
    ASSERT_EQ(graphics_->GetDifferingFrames(), differing) << graphics_->GetLastDifference();
    const unsigned long patched = graphics_->GetPatchedFrames();
    const unsigned long presented = graphics_->GetPresentedFrames();
    Show(Frame{0xFF302010, [this](COglGraphics& g) {
                   Quad(208, 100, 40, 40);
                   if (g.IsProbing())
                       return;
                   g.FlushBatch();
                   glDisable(GL_SCISSOR_TEST);
                   glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
                   glClear(GL_COLOR_BUFFER_BIT);
                   glEnable(GL_SCISSOR_TEST);
               }});
    graphics_->CheckPatchedFrames(false);
    graphics_->ForceRedraw();
    ASSERT_EQ(graphics_->GetPatchedFrames(), patched + 1) << "the frame is patched";
    EXPECT_EQ(graphics_->GetDifferingFrames(), differing + 1);
    const std::string& text = graphics_->GetLastDifference();
    EXPECT_NE(text.find("Patched frame " + std::to_string(presented + 1) + " "), std::string::npos) << text;
    // The first pixel that differs is the window's bottom left, outside the
    // patch (the sprite's step); it has the raw clear's magenta.
    EXPECT_NE(text.find("at 0,767 outside every box (255,0,255 where the whole frame has"), std::string::npos)
        << text;
    EXPECT_NE(text.find("its boxes: 202,98 - 250,142;"), std::string::npos) << text;
}

} // namespace
} // namespace velmo
