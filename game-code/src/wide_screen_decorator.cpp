// The bars are computed in world units on both axes: the graphics service
// maps the world into the display with one scale k (display pixels per world
// unit), so a bar of n display pixels is n / k units wide or tall.
#include "wide_screen_decorator.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/window.h"
#include "objects/sprite.h"
#include "resources/sprite_cache.h"

#include <algorithm>

namespace {

constexpr unsigned opaque_black = 0xFF000000u;
// The default render state: plain alpha blending, as for untextured lines.
constexpr unsigned long plain_state = 1;

// With no window service the display counts as windowed, so both Init and Render then do nothing.
bool is_windowed()
{
    return !velmo::kernel_window.is_available() || velmo::kernel_window->IsWindowed();
}

} // namespace

// Compares the height-to-width ratios to find which axis the world fills, then turns the display
// pixels left over on the other axis into world units; equal ratios, or any size that is not
// positive, leave the bars inactive.
WideScreenBars ComputeWideScreenBars(float display_width, float display_height, float world_width, float world_height)
{
    WideScreenBars bars;
    if (display_width <= 0.0f || display_height <= 0.0f || world_width <= 0.0f || world_height <= 0.0f)
        return bars;
    const float display_ratio = display_height / display_width;
    const float world_ratio = world_height / world_width;
    if (world_ratio > display_ratio) {
        // A wide display: the world fills the height.
        const float k = display_height / world_height;
        // The display pixels the scaled world leaves, halved for each side and divided by k to
        // give world units. Example: a 1920 x 1080 display and a 1024 x 768 world give k =
        // 1.40625, a world 1440 pixels wide and bars of 240 pixels, about 170.67 units each.
        const float bar = (display_width - world_width * k) / 2.0f / k;
        // The left bar lies at negative x, just outside the world's 0..world_width span, so
        // neither bar covers the world.
        bars.first = velmo::core::rect2f(-bar, 0.0f, 0.0f, world_height);
        bars.second = velmo::core::rect2f(world_width, 0.0f, world_width + bar, world_height);
        bars.side_bars = true;
        bars.active = true;
    } else if (display_ratio > world_ratio) {
        // A tall display: the world fills the width.
        const float k = display_width / world_width;
        // Example: a 768 x 1024 display and a 1024 x 768 world give k = 0.75, a world 576 pixels
        // tall and bars of 224 pixels, about 298.67 units each.
        const float bar = (display_height - world_height * k) / 2.0f / k;
        bars.first = velmo::core::rect2f(0.0f, -bar, world_width, 0.0f);
        bars.second = velmo::core::rect2f(0.0f, world_height, world_width, world_height + bar);
        bars.side_bars = false;
        bars.active = true;
    }
    return bars;
}

velmo::core::rect2f FitDecorationTexture(const velmo::core::rect2f& texture_rect, float bar_width)
{
    // Example: a picture 256 texels wide on a bar 170.67 units wide shows its left 170.67 texels;
    // a picture 100 texels wide keeps all of them and is stretched.
    const float width = std::min(texture_rect.width(), bar_width);
    return velmo::core::rect2f(texture_rect.left, texture_rect.top, texture_rect.left + width, texture_rect.bottom);
}

CWideScreenDecorator::CWideScreenDecorator() = default;

CWideScreenDecorator::~CWideScreenDecorator() = default;

void CWideScreenDecorator::Init()
{
    // Leaves bars_ and the pictures as they were; Render checks the same conditions and draws
    // nothing.
    if (is_windowed() || !velmo::kernel_graphics.is_available())
        return;
    bars_ = ComputeWideScreenBars(static_cast<float>(velmo::kernel_window->GetWidth(velmo::WS_CURRENT)),
                                  static_cast<float>(velmo::kernel_window->GetHeight(velmo::WS_CURRENT)),
                                  static_cast<float>(velmo::kernel_graphics->GetWorldWidth()),
                                  static_cast<float>(velmo::kernel_graphics->GetWorldHeight()));
    // Pictures are made only once, but they are placed again on each Init because the bars follow
    // the display.
    MakePictures();
    PlacePictures();
}

void CWideScreenDecorator::MakePictures()
{
    // Cleared only after both sprites are made; without the sprite cache it stays set, so a later
    // Init tries again.
    if (!pictures_needed_ || !velmo::rm_sprite_cache.is_available())
        return;
    const char* const kinds[2] = {"left_ext_screen_decor_sprite", "right_ext_screen_decor_sprite"};
    for (int i = 0; i < 2; ++i) {
        pictures_[i] = std::make_shared<velmo::CSprite>(velmo::rm_sprite_cache->GetDesc(kinds[i]), 0.0f, 0.0f);
        // The full texture rectangle is kept because PlacePictures narrows the sprite's own
        // rectangle, and each later fit must start from the whole picture.
        picture_rects_[i] = pictures_[i]->GetTextureRect();
    }
    pictures_needed_ = false;
}

void CWideScreenDecorator::PlacePictures()
{
    // Only side bars carry pictures; top and bottom bars are drawn by RenderPlainBars.
    if (!bars_.active || !bars_.side_bars)
        return;
    const velmo::core::rect2f* bars[2] = {&bars_.first, &bars_.second};
    for (int i = 0; i < 2; ++i) {
        // A picture is missing when the sprite cache was unavailable, and its bar then stays
        // undrawn.
        if (!pictures_[i])
            continue;
        pictures_[i]->SetHotSpot(velmo::core::point2f(0.0f, 0.0f));
        pictures_[i]->SetRect(*bars[i], 0.0f);
        pictures_[i]->SetTextureRect(FitDecorationTexture(picture_rects_[i], bars[i]->width()));
    }
}

void CWideScreenDecorator::Render()
{
    if (is_windowed() || !bars_.active || !velmo::kernel_graphics.is_available())
        return;
    velmo::kernel_graphics->SetWorldTransform(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Top and bottom bars become black quads, while side bars get only the pictures, with nothing
    // drawn under them.
    if (!bars_.side_bars) {
        RenderPlainBars();
        return;
    }
    for (const auto& picture : pictures_)
        if (picture)
            picture->Render();
}

void CWideScreenDecorator::RenderPlainBars()
{
    velmo::IGraphics& graphics = *velmo::kernel_graphics;
    for (const velmo::core::rect2f& r : {bars_.first, bars_.second}) {
        // An empty texture interface, so the quad takes only the vertex colour.
        velmo::Quad quad(velmo::core::dynamic_interface<velmo::ITexture>(), plain_state);
        // The corners go round the rectangle: top-left, top-right, bottom-right, bottom-left.
        const float corners[4][2] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        for (int i = 0; i < 4; ++i) {
            quad.v[i].x = corners[i][0];
            quad.v[i].y = corners[i][1];
            quad.v[i].color = opaque_black;
        }
        graphics.RenderQuad(quad);
    }
}
