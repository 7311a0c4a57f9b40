/*
 * Draws a framed panel from one texture: a glass fill, tiled edge borders and four corner
 * pictures, rebuilt as sprites for a given rectangle. The kind comes from the GUI cache or is
 * parsed from the element. SetDesc copies the kind, fetches its texture and precomputes a list of
 * frames; with expand set, these grow from a narrow middle strip to the full rectangle. DoOpen
 * rewinds to the first frame, and each DoUpdate builds the next one, so the panel unfolds one
 * frame per update after opening.
 */
#include "gui/gui_panel.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/texture_cache.h"
#include "systems/media.h"

#include <memory>

namespace velmo {

CGuiPanel::CGuiPanel(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_NONE)
{
    const std::string kind = node.GetString("kind", "");
    const bool expand = node.GetBool("expand", false);
    const GuiPanelDesc* desc = rm_gui_cache.is_available() ? rm_gui_cache->GetPanelDesc(kind.c_str()) : nullptr;
    // A kind named in the GUI cache wins; otherwise the element's own attributes describe the
    // panel.
    if (desc != nullptr) {
        SetDesc(desc, expand);
        return;
    }
    GuiPanelDesc own;
    ParseGuiPanelDesc(node, own);
    // SetDesc copies the description into kind_, so the local is not needed once it returns.
    SetDesc(&own, expand);
}

// This constructor builds a panel with no element: position and size come first because SetDesc
// builds its frames from them.
CGuiPanel::CGuiPanel(const GuiPanelDesc* kind, float x, float y, float width, float height)
{
    SetPosition(x, y);
    SetSize(width, height);
    SetDesc(kind, false);
}

void CGuiPanel::SetDesc(const GuiPanelDesc* kind, bool expand)
{
    if (kind == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Panel '%s': kind not set. Control ignored.", GetId().c_str());
        return;
    }
    kind_ = *kind;
    // A kind read from an element or from a button kind comes without its
    // texture: the texture cache gives it, as the GUI cache does for its own.
    if (!kind_.texture_object && !kind_.texture.empty() && rm_texture_cache.is_available())
        kind_.texture_object = rm_texture_cache->GetTexture(kind_.texture.c_str(), 0);
    const core::rect2f full(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight());
    frames_.clear();
    if (expand) {
        // Example: height 100 with top-left and bottom-left corners of 20 each leaves 60 free; the
        // first frame is then a strip 40 high, centred in the panel.
        const float free_height = GetHeight() - kind_.corners[GuiPanelDesc::top_left].height -
                                  kind_.corners[GuiPanelDesc::bottom_left].height;
        core::rect2f frame = full;
        frame.top += free_height / 2.0f;
        frame.bottom -= free_height / 2.0f;
        if (free_height > 0.0f) {
            // With 60 free and a step of 10, the frames are 40, 50, 60, 70, 80 and 90 high; the
            // full 100 is pushed after the loop, giving 7 frames in all.
            const float step = free_height / 6.0f;
            for (float total = 0.0f; total < free_height; total += step) {
                frames_.push_back(frame);
                frame.top -= step / 2.0f;
                frame.bottom += step / 2.0f;
            }
        }
    }
    frames_.push_back(full);
    // Every kind starts at frame 0; without expand that is the full rectangle.
    current_ = 0;
    BuildPictures(frames_[0]);
}

void CGuiPanel::AddPicture(const core::rect2f& tex_rect, unsigned flip, float x, float y, float w, float h)
{
    auto sprite = std::make_shared<CSprite>(kind_.texture_object, tex_rect, x, y, w, h, 0.0f);
    if (flip != 0)
        sprite->SetFlip(flip);
    pictures_.push_back(sprite);
}

void CGuiPanel::BuildPictures(const core::rect2f& rect)
{
    pictures_.clear();
    const float l = rect.left;
    const float t = rect.top;
    const float r = rect.right;
    const float b = rect.bottom;
    const core::rect2f& margins = kind_.glass_margins;
    const core::rect2f& glass = kind_.glass_rect;
    // Glass is drawn only when its texture rect has a positive width and height.
    if (glass.right > glass.left && glass.bottom > glass.top) {
        if (!kind_.glass_tiled) {
            AddPicture(glass, 0, l + margins.left, t + margins.top,
                       (r + margins.right) - (l + margins.left), (b + margins.bottom) - (t + margins.top));
        } else {
            const float tw = glass.width();
            const float th = glass.height();
            // Whole tiles only: an inner width of 95 with 20-wide tiles gives 4 columns and leaves
            // 15 uncovered.
            const int columns = static_cast<int>((r - l - margins.left - margins.right) / tw);
            const int rows = static_cast<int>((b - t - margins.top - margins.bottom) / th);
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i)
                    AddPicture(glass, 0, l + margins.left + static_cast<float>(i) * tw,
                               t + margins.top + static_cast<float>(j) * th, tw, th);
        }
    }

    using Desc = GuiPanelDesc;
    const Desc::Corner* corners = kind_.corners;
    // A run of whole tiles of `size` along one edge from `start` to `end`.
    const auto tiles = [](float start, float end, float size) {
        // A partial tile at the end is dropped: from 10 to 45 with size 10 gives 3 tiles.
        return size > 0.0f ? static_cast<int>((end - start) / size) : 0;
    };
    // Truncation is toward zero: 12.7 gives 12 and -3.5 gives -3.
    const auto whole = [](float v) { return static_cast<float>(static_cast<long>(v)); };

    const Desc::Border& top = kind_.borders[Desc::top];
    if (top.width > 0.0f) {
        // The top border starts after the top-left corner and stops before the top-right one, with
        // each corner's x offset shifting that end.
        const float start = l + corners[Desc::top_left].offset.x + corners[Desc::top_left].width;
        const float end = r + corners[Desc::top_right].offset.x - corners[Desc::top_right].width;
        for (int i = 0, n = tiles(start, end, top.width); i < n; ++i)
            AddPicture(top.rect, top.flip, start + static_cast<float>(i) * top.width, t, top.width, top.height);
    }
    const Desc::Border& bottom = kind_.borders[Desc::bottom];
    if (bottom.width > 0.0f) {
        const float start = whole(l + corners[Desc::bottom_left].offset.x + corners[Desc::bottom_left].width);
        const float end = whole(r + corners[Desc::bottom_right].offset.x - corners[Desc::bottom_right].width);
        for (int i = 0, n = tiles(start, end, bottom.width); i < n; ++i)
            AddPicture(bottom.rect, bottom.flip, start + static_cast<float>(i) * bottom.width, b - bottom.height,
                       bottom.width, bottom.height);
    }
    // The side borders run from the corner above to the corner below.
    const auto side = [&](const Desc::Border& border, const Desc::Corner& above, const Desc::Corner& below,
                          float x) {
        if (border.width <= 0.0f)
            return;
        const float start = whole(t + above.offset.y + above.height);
        const float end = whole(b + below.offset.y - below.height);
        for (int i = 0, n = tiles(start, end, border.height); i < n; ++i)
            AddPicture(border.rect, border.flip, x, start + static_cast<float>(i) * border.height, border.width,
                       border.height);
    };
    const Desc::Border& left = kind_.borders[Desc::left];
    const Desc::Border& right = kind_.borders[Desc::right];
    side(left, corners[Desc::top_left], corners[Desc::bottom_left], l);
    side(right, corners[Desc::top_right], corners[Desc::bottom_right], r - right.width);

    // Corners are added after the glass and borders, so they render after them at each end.
    for (int c = 0; c < 4; ++c) {
        const Desc::Corner& corner = corners[c];
        if (corner.width <= 0.0f)
            continue;
        const bool at_right = c == Desc::top_right || c == Desc::bottom_right;
        const bool at_bottom = c == Desc::bottom_left || c == Desc::bottom_right;
        AddPicture(corner.rect, corner.flip, (at_right ? r - corner.width : l) + corner.offset.x,
                   (at_bottom ? b - corner.height : t) + corner.offset.y, corner.width, corner.height);
    }
}

void CGuiPanel::DoOpen()
{
    current_ = 0;
    if (!frames_.empty())
        BuildPictures(frames_[0]);
    if (engine_media.is_available() && !kind_.open_sound.empty())
        engine_media->PlaySound(kind_.open_sound);
}

bool CGuiPanel::DoUpdate(float /*dt*/)
{
    // The panel advances one frame per call whatever dt is, and stays on the last, full frame.
    if (current_ + 1 < frames_.size())
        BuildPictures(frames_[++current_]);
    return true;
}

void CGuiPanel::DoRender()
{
    for (const auto& picture : pictures_)
        picture->Render();
}

bool CGuiPanel::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    // Only the built pictures are shifted; frames_ keep the rectangles computed in SetDesc.
    for (const auto& picture : pictures_)
        picture->MoveBy(dx, dy);
    return true;
}

} // namespace velmo
