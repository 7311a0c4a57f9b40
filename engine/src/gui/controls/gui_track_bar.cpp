/*
 * Builds a slider from a track bar description: back sprites, two optional end glyphs that step
 * the value down and up, and an optional thumb. SetDesc lays out the parts and derives
 * track_start_ and track_length_, the line along which the thumb's centre moves. SetValue, SetMin,
 * SetMax and SetStep clamp their input, and only a real change reaches Changed, which notifies the
 * receiver and moves the thumb. A press picks the first part found under the pointer, and a drag
 * on the thumb maps the pointer back to a value with ValueAt. Hover, enable, update, render, move
 * and bounds are passed to every part that exists.
 */
#include "gui/gui_track_bar.h"

#include "core/handles.h"
#include "gui/controls/control_looks.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/sprite_cache.h"

#include <algorithm>

namespace velmo {

CGuiTrackBar::CGuiTrackBar(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    // The looked-up or parsed description is handed to SetDesc, which also receives a null kind
    // and then leaves the bar without parts.
    gui_impl::ApplyKind(node, &IGuiCache::GetTrackBarDesc, &ParseGuiTrackBarDesc,
                        [this, &node](const GuiTrackBarDesc* kind) { SetDesc(kind, node); });
}

CGuiTrackBar::~CGuiTrackBar() = default;

void CGuiTrackBar::SetDesc(const GuiTrackBarDesc* kind, const CXmlNode& node)
{
    if (kind == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Track bar '%s': kind not set. Control ignored.", GetId().c_str());
        return;
    }
    // The description's size is used only when the node set neither width nor height.
    if (GetWidth() == 0.0f && GetHeight() == 0.0f)
        SetSize(kind->width, kind->height);
    horizontal_ = !kind->vertical;
    tiled_ = kind->back_tiled;
    if (kind->has_back)
        BuildBack(*kind);
    const float left = GetLeft();
    const float top = GetTop();
    if (kind->has_end_glyphs) {
        const GuiPlacedGlyph& a = kind->end_glyphs[0];
        const GuiPlacedGlyph& b = kind->end_glyphs[1];
        first_ = MakeGlyph(a.glyph, left + a.offset.x, top + a.offset.y);
        // The second end glyph is aligned to the far end, for example width 200, glyph width 20
        // and offset 0 put it at left + 180.
        second_ = MakeGlyph(b.glyph, left, top);
        if (horizontal_)
            second_->Move(left + GetWidth() - second_->GetWidth() + b.offset.x, top + b.offset.y);
        else
            second_->Move(left + b.offset.x, top + GetHeight() - second_->GetHeight() + b.offset.y);
    }
    core::vector2f insets;
    if (kind->has_thumb) {
        const core::vector2f& margin = kind->thumb_margin;
        const core::vector2f& offset = kind->thumb_offset;
        thumb_ = horizontal_ ? MakeGlyph(kind->thumb, left + margin.x + offset.x, top + offset.y)
                             : MakeGlyph(kind->thumb, left + offset.x, top + margin.x + offset.y);
        insets = margin;
    } else if (kind->has_back) {
        insets = kind->back_margin;
    }
    const float thumb = !thumb_ ? 0.0f : (horizontal_ ? thumb_->GetWidth() : thumb_->GetHeight());
    // The thumb's centre runs from track_start_ over track_length_, for example width 200, margins
    // 10 and 10 and a thumb 20 wide give length 160 starting at left + 20.
    track_length_ = (horizontal_ ? GetWidth() : GetHeight()) - insets.x - insets.y - thumb;
    track_start_ = (horizontal_ ? left : top) + insets.x + thumb / 2.0f;
    // Attributes missing from a present Value node read as 0, and value_ is not clamped to the
    // range here.
    const CXmlNode value = node.IsValid() ? node.SelectNode("Value") : CXmlNode();
    if (value.IsValid()) {
        min_ = value.GetInt("min", 0);
        max_ = value.GetInt("max", 0);
        step_ = value.GetInt("step", 0);
    }
}

std::shared_ptr<CGuiGlyph> CGuiTrackBar::MakeGlyph(const GuiGlyphDesc& kind, float x, float y)
{
    auto glyph = std::make_shared<CGuiGlyph>(kind, nullptr, x, y, 0.0f, 0.0f);
    // A glyph the description gives no size takes the size of its current sprite.
    if (glyph->GetWidth() == 0.0f && glyph->GetHeight() == 0.0f && glyph->GetCurrentSprite()) {
        const auto size = glyph->GetCurrentSprite()->GetSize();
        glyph->SetSize(size.width, size.height);
    }
    return glyph;
}

void CGuiTrackBar::BuildBack(const GuiTrackBarDesc& kind)
{
    const SpriteDesc& desc = gui_impl::SpriteKind(kind.back_sprite);
    const float origin = horizontal_ ? GetLeft() : GetTop();
    float from = origin + kind.back_margin.x;
    const float to = origin + (horizontal_ ? GetWidth() : GetHeight()) - kind.back_margin.y;
    // Each back piece is stretched along the bar only, and the sprite is given 0 for the length
    // across the bar.
    const auto place = [&](float at, float length) {
        const float x = (horizontal_ ? at : GetLeft()) + kind.back_offset.x;
        const float y = (horizontal_ ? GetTop() : at) + kind.back_offset.y;
        back_.push_back(std::make_shared<CSprite>(desc, x, y, horizontal_ ? length : 0.0f,
                                                  horizontal_ ? 0.0f : length, 0.0f));
    };
    // An untiled back is a single sprite spanning the margins, and none is made when the margins
    // leave no room.
    if (!tiled_) {
        if (to > from)
            place(from, to - from);
        return;
    }
    const float tile = horizontal_ ? desc.rect.width() : desc.rect.height();
    if (tile <= 0.0f)
        return; // a tile without length would never reach the end
    while (from < to) {
        place(from, 0.0f);
        from += tile;
    }
    // The last tile is cut back to end at the margin, for example tiles of 40 from 10 to 100 sit
    // at 10, 50 and 90, overshoot by 30, and the last one is trimmed by 30 in both texture
    // rectangle and size.
    if (from > to && !back_.empty()) {
        const float excess = from - to;
        CSprite& last = *back_.back();
        core::rect2f rect = last.GetTextureRect();
        if (horizontal_) {
            rect.right -= excess;
            last.SetTextureRect(rect);
            last.SetSize(-excess, 0.0f, true);
        } else {
            rect.bottom -= excess;
            last.SetTextureRect(rect);
            last.SetSize(0.0f, -excess, true);
        }
    }
}

CGuiGlyph* CGuiTrackBar::GetGlyph(int index) const
{
    const std::shared_ptr<CGuiGlyph>* parts[3] = {&first_, &second_, &thumb_};
    // Index 0 is the first end glyph, 1 the second and 2 the thumb; any other index, or a part
    // that is absent, gives null.
    return index >= 0 && index < 3 ? parts[index]->get() : nullptr;
}

void CGuiTrackBar::Changed()
{
    if (GetReceiver() != nullptr)
        GetReceiver()->OnTrackBarChange(this);
    // The receiver is told before the thumb is moved.
    PlaceThumb();
}

void CGuiTrackBar::SetValue(int value)
{
    // Clamps into [min_, max_], for example min 0, max 10 and 15 gives 10; an unchanged value
    // sends no event.
    const int v = std::max(std::min(value, max_), min_);
    if (v == value_)
        return;
    value_ = v;
    Changed();
}

void CGuiTrackBar::SetMin(int value)
{
    // The new minimum cannot pass max_, and the value is raised to meet it, for example max 10 and
    // value 3 with SetMin(5) gives min 5 and value 5.
    const int m = std::min(value, max_);
    const int v = std::max(value_, m);
    if (m == min_ && v == value_)
        return;
    min_ = m;
    value_ = v;
    Changed();
}

void CGuiTrackBar::SetMax(int value)
{
    // The mirror of SetMin: the maximum cannot drop below min_, and the value is lowered to it.
    const int m = std::max(value, min_);
    const int v = std::min(value_, m);
    if (m == max_ && v == value_)
        return;
    max_ = m;
    value_ = v;
    Changed();
}

void CGuiTrackBar::SetStep(int value)
{
    // The step is capped at the width of the range; it is the amount the end glyphs add or take
    // away.
    const int s = std::min(value, max_ - min_);
    if (s == step_)
        return;
    step_ = s;
    Changed();
}

void CGuiTrackBar::PlaceThumb()
{
    if (!thumb_)
        return;
    // An empty range keeps the thumb at the start.
    const float fraction =
        max_ == min_ ? 0.0f : static_cast<float>(value_ - min_) / static_cast<float>(max_ - min_);
    // For example range 0 to 10 and value 5 on a track starting at 20 with length 160 puts the
    // centre at 100, so a thumb 20 wide sits at 90.
    const float p = track_start_ + track_length_ * fraction;
    if (horizontal_)
        thumb_->Move(p - thumb_->GetWidth() / 2.0f, GetTop());
    else
        thumb_->Move(GetLeft(), p - thumb_->GetHeight() / 2.0f);
}

int CGuiTrackBar::ValueAt(const core::point2f& position) const
{
    // Callers check that track_length_ is non-zero. The cast truncates toward zero, and SetValue
    // clamps a point beyond the track.
    const float fraction = (Along(position) - track_start_) / track_length_;
    return min_ + static_cast<int>(static_cast<float>(max_ - min_) * fraction);
}

void CGuiTrackBar::DoPressMainButton()
{
    dragging_ = true;
    const core::point2f p = PointerPosition();
    // The end glyphs are tested before the thumb, and a click on the bare back jumps the value
    // there and then acts as a thumb press, so the drag that follows keeps sliding.
    if (first_ && first_->Contains(p.x, p.y)) {
        pressed_ = first_.get();
        SetValue(value_ - step_);
    } else if (second_ && second_->Contains(p.x, p.y)) {
        pressed_ = second_.get();
        SetValue(value_ + step_);
    } else if (thumb_ && thumb_->Contains(p.x, p.y)) {
        pressed_ = thumb_.get();
    } else if (!back_.empty() && track_length_ != 0.0f) {
        SetValue(ValueAt(p));
        pressed_ = thumb_.get();
    }
    if (pressed_ != nullptr)
        pressed_->SetPressed(true, false);
}

void CGuiTrackBar::DoMoveMouse(const core::point2f& position, const core::vector2f&)
{
    // Only a press that began on the thumb or the back drags the value.
    if (thumb_ && pressed_ == thumb_.get() && track_length_ != 0.0f)
        SetValue(ValueAt(position));
    UpdateHover(position);
}

void CGuiTrackBar::Release()
{
    dragging_ = false;
    if (pressed_ != nullptr)
        pressed_->SetPressed(false, false);
    pressed_ = nullptr;
}

void CGuiTrackBar::DoReleaseMainButton() { Release(); }

void CGuiTrackBar::DoLoseLock() { Release(); }

void CGuiTrackBar::UpdateHover(const core::point2f& p)
{
    CGuiGlyph* candidate = nullptr;
    // While dragging, only the pressed part can show hover; otherwise the thumb wins over the end
    // glyphs where they overlap.
    if (dragging_) {
        if (pressed_ != nullptr && pressed_->Contains(p.x, p.y))
            candidate = pressed_;
    } else {
        for (CGuiGlyph* part : {thumb_.get(), second_.get(), first_.get()})
            if (part != nullptr && part->Contains(p.x, p.y)) {
                candidate = part;
                break;
            }
    }
    // Enter and leave are sent only when the hovered part changes.
    if (candidate == hovered_)
        return;
    if (hovered_ != nullptr)
        hovered_->LeaveMouse();
    hovered_ = candidate;
    if (hovered_ != nullptr)
        hovered_->EnterMouse();
}

void CGuiTrackBar::DoEnterMouse()
{
    UpdateHover(PointerPosition());
    CGuiControl::DoEnterMouse();
}

void CGuiTrackBar::DoLeaveMouse()
{
    if (hovered_ != nullptr)
        hovered_->LeaveMouse();
    hovered_ = nullptr;
    CGuiControl::DoLeaveMouse();
}

bool CGuiTrackBar::DoContains(float x, float y)
{
    // The back sprites use their hit test with a transparency argument of 0, and the glyphs their
    // own Contains.
    for (const auto& sprite : back_)
        if (sprite->HitTest(0, x, y))
            return true;
    for (CGuiGlyph* part : {second_.get(), first_.get(), thumb_.get()})
        if (part != nullptr && part->Contains(x, y))
            return true;
    return false;
}

void CGuiTrackBar::DoEnable()
{
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            part->SetEnabled(true);
    // The glyph under a mouse that stayed over the bar takes its hover look again.
    if (IsMouseOver())
        UpdateHover(PointerPosition());
}

void CGuiTrackBar::DoDisable()
{
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            part->SetEnabled(false);
    // A disabled glyph has left the mouse; the bar hovers none until enabled.
    hovered_ = nullptr;
}

bool CGuiTrackBar::DoUpdate(float dt)
{
    for (const auto& sprite : back_)
        sprite->Update(dt);
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            part->Update(dt);
    return true;
}

void CGuiTrackBar::DoRender()
{
    for (const auto& sprite : back_)
        sprite->Render();
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            part->Render();
}

bool CGuiTrackBar::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    for (const auto& sprite : back_)
        sprite->MoveBy(dx, dy);
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            part->Move(part->GetLeft() + dx, part->GetTop() + dy);
    // Only the start moves, since moving leaves the track's length unchanged.
    track_start_ += horizontal_ ? dx : dy;
    return true;
}

core::rect2f CGuiTrackBar::GetRect() const
{
    // The bounds are the union of the parts only, starting from a default rectangle.
    core::rect2f rect;
    for (const auto& sprite : back_)
        rect.join(sprite->UpdateBoundRect());
    for (CGuiGlyph* part : {first_.get(), second_.get(), thumb_.get()})
        if (part != nullptr)
            rect.join(part->GetRect());
    return rect;
}

} // namespace velmo
