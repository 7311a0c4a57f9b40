// The decoration of the bars that full screen leaves around the game's world
// on a display of another shape: two pictures beside a world on a wide
// display, two opaque black bars above and below one on a tall display.
// Rectangles are in world units, so they line up with the graphics service's
// own fit of the world into the display.
#pragma once

#include "core/geometry.h"

#include <memory>

namespace velmo {
class CSprite;
}

// The two bars of a display: left and right (side bars) or top and bottom.
struct WideScreenBars {
    bool active = false;
    bool side_bars = true;
    velmo::core::rect2f first;   // the left or the top bar
    velmo::core::rect2f second;  // the right or the bottom bar
};

// The bars around a world_width x world_height world shown as large as it
// fits on a display_width x display_height display; not active when the
// shapes agree (or a size is not positive).
WideScreenBars ComputeWideScreenBars(float display_width, float display_height, float world_width,
                                     float world_height);

// The part of a decoration picture (texture rectangle in texels) shown on a
// bar `bar_width` world units wide: one texel per unit from the picture's
// left edge when the picture is wider than the bar, else the whole picture
// stretched over it.
velmo::core::rect2f FitDecorationTexture(const velmo::core::rect2f& texture_rect, float bar_width);

class CWideScreenDecorator {
public:
    CWideScreenDecorator();
    virtual ~CWideScreenDecorator();

    // Computes the bars for the current display; in windowed mode nothing
    // changes.  Called at the start and after the graphics were restored.
    void Init();
    // Draws the bars; nothing in windowed mode or when there are none.
    void Render();

    const WideScreenBars& GetBars() const { return bars_; }

private:
    void RenderPlainBars();
    void MakePictures();
    void PlacePictures();

    WideScreenBars bars_;
    bool pictures_needed_ = true;
    // The left and right side pictures with their texture rectangles as made.
    std::shared_ptr<velmo::CSprite> pictures_[2];
    velmo::core::rect2f picture_rects_[2];
};
