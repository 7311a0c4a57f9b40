/*
 * A bar control that shows a value within a range, either as one fill sprite clipped to the filled
 * fraction or as one of several images picked by how far the value has come. It can add a colour
 * per percent stage and a crest marker that rides the end of the fill. Setters only record the
 * range, the target and dirty bits. DoUpdate clamps after a range change, moves the current value
 * toward the target at the kind's fill speed, and then redraws the fill, colour and crest; with
 * nothing dirty it only keeps animations running. Fill sprites are created on the first fill
 * update.
 */
#include "gui/gui_progress_bar.h"

#include "core/handles.h"
#include "gui/controls/control_looks.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/sprite_cache.h"
#include "systems/particles.h"

#include <algorithm>
#include <cmath>

namespace velmo {

CGuiProgressBar::CGuiProgressBar(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_NONE)
{
    gui_impl::ApplyKind(node, &IGuiCache::GetProgressBarDesc, &ParseGuiProgressBarDesc,
                        [this](const GuiProgressBarDesc* kind) { SetDesc(kind); });
}

// This constructor builds a bar with no element: position and size are set first because SetDesc
// places the crest from the corner and keeps an explicit size.
CGuiProgressBar::CGuiProgressBar(const GuiProgressBarDesc* kind, unsigned mouse_transparency, float x, float y,
                                 float width, float height)
{
    SetPosition(x, y);
    SetSize(width, height);
    SetDesc(kind);
    SetMouseTransparency(static_cast<std::int32_t>(mouse_transparency));
}

CGuiProgressBar::~CGuiProgressBar() = default;

void CGuiProgressBar::SetDesc(const GuiProgressBarDesc* kind)
{
    if (kind == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Progress bar '%s': kind not set. Control ignored.", GetId().c_str());
        return;
    }
    kind_ = *kind;
    has_kind_ = true;
    // Only a control with no size at all takes the kind's width and height.
    if (GetWidth() == 0.0f && GetHeight() == 0.0f)
        SetSize(kind_.width, kind_.height);
    horizontal_ = !kind_.vertical;
    crest_sprite_.reset();
    crest_emitter_.reset();
    // The crest starts hidden and is shown by PlaceCrest once the value leaves both ends of the
    // range.
    if (kind_.has_crest) {
        const float x = GetLeft() + kind_.crest.offset.x;
        const float y = GetTop() + kind_.crest.offset.y;
        if (kind_.crest.is_emitter) {
            if (engine_particles.is_available())
                crest_emitter_ = engine_particles->CreateEmitter(kind_.crest.sprite, x, y, true);
            if (crest_emitter_) {
                crest_emitter_->Loop(true);
                crest_emitter_->SetVisible(false);
            }
        } else {
            crest_sprite_ = std::make_shared<CSprite>(gui_impl::SpriteKind(kind_.crest.sprite), x, y, kind_.crest.size.width,
                                                      kind_.crest.size.height, 0.0f);
            crest_sprite_->SetVisible(false);
        }
    }
    if (kind_.discretes.empty()) {
        // Every fill reads the first image; a kind without one shows no fill.
        if (kernel_log.is_available())
            kernel_log->Error("Progress bar '%s': kind has no Discrete.", GetId().c_str());
    } else {
        GuiProgressBarDesc::Discrete& first = kind_.discretes.front();
        if (first.size.width == 0.0f && first.size.height == 0.0f) {
            const core::rect2f& rect = gui_impl::SpriteKind(first.sprite).rect;
            // A first image with no size takes its sprite's texture rect size; FillLinear and
            // GetCrestPosition read this size.
            first.size = core::size2f(rect.width(), rect.height());
        }
    }
    // These iterators point into kind_'s own size map, which the copy above replaced, so they are
    // reset to its end.
    crest_stage_ = kind_.crest.sizes.end();
    previous_crest_stage_ = kind_.crest.sizes.end();
}

void CGuiProgressBar::SetRange(float minimum, float maximum)
{
    // An unchanged range is a no-op; values are not clamped here but in the next DoUpdate.
    if (minimum == minimum_ && maximum == maximum_)
        return;
    minimum_ = minimum;
    maximum_ = maximum;
    dirty_ |= dirty_value | dirty_range;
}

void CGuiProgressBar::SetMin(float minimum) { SetRange(minimum, maximum_); }

void CGuiProgressBar::SetMax(float maximum) { SetRange(minimum_, maximum); }

void CGuiProgressBar::SetValue(float value, bool smooth)
{
    // The value is clamped to the range as it stands now, so a later range change only re-clamps
    // in DoUpdate.
    const float target = std::min(std::max(value, minimum_), maximum_);
    if (target == current_)
        return;
    target_ = target;
    // Without a fill speed, or when smooth is false, the bar jumps; otherwise DoUpdate moves
    // current_ toward target_.
    if (kind_.fill_speed == 0.0f || !smooth)
        current_ = target_;
    dirty_ |= dirty_value;
}

void CGuiProgressBar::Complete()
{
    current_ = target_;
    dirty_ |= dirty_value;
}

float CGuiProgressBar::Percent() const
{
    // An empty range reads as 0; otherwise min 0, max 200 and current 50 give 0.25.
    return maximum_ == minimum_ ? 0.0f : (current_ - minimum_) / (maximum_ - minimum_);
}

bool CGuiProgressBar::DoUpdate(float dt)
{
    if (dirty_ & dirty_range) {
        // After a range change, a maximum below the minimum is raised to it, then both values are
        // clamped into the range.
        maximum_ = std::max(maximum_, minimum_);
        current_ = std::min(std::max(current_, minimum_), maximum_);
        target_ = std::min(std::max(target_, minimum_), maximum_);
    }
    // A degenerate range or a missing kind leaves the bar undrawn; DoRender skips it too.
    if (minimum_ >= maximum_ || !has_kind_)
        return true;
    if (dirty_ & dirty_value) {
        // A fill speed of 50 with dt 0.1 moves 5 units per update, snapping to the target once it
        // is less than a step away.
        const float step = kind_.fill_speed * dt;
        if (step > std::fabs(target_ - current_))
            current_ = target_;
        else
            current_ += target_ > current_ ? step : -step;
        UpdateFill(dt);
        if (kind_.has_colors)
            ApplyColor();
        if (kind_.has_crest)
            PlaceCrest(dt);
    } else {
        // With nothing dirty, only animated fill and crest sprites and a visible emitter keep
        // ticking.
        if (!fill_.empty() && fill_.front()->GetAnimation() != nullptr)
            UpdateFill(dt);
        if (crest_sprite_ && crest_sprite_->GetAnimation() != nullptr)
            crest_sprite_->Update(dt);
        if (crest_emitter_ && crest_emitter_->IsVisible())
            crest_emitter_->Update(dt);
    }
    // The value bit stays set while current_ is still moving, so the next frame keeps stepping.
    dirty_ = current_ != target_ ? dirty_value : 0;
    return true;
}

void CGuiProgressBar::UpdateFill(float dt)
{
    for (const auto& sprite : fill_)
        sprite->Update(dt);
    if (kind_.discretes.empty())
        return;
    if (kind_.type == gui_progress_linear)
        FillLinear();
    else if (kind_.type == gui_progress_multi_image)
        ChooseImage();
}

void CGuiProgressBar::FillLinear()
{
    const GuiProgressBarDesc::Discrete& first = kind_.discretes.front();
    // The sprite takes the control's size where set, else the first image's size, and full_width_
    // and full_height_ keep that full size for clipping.
    if (fill_.empty()) {
        auto sprite = std::make_shared<CSprite>(gui_impl::SpriteKind(first.sprite), GetLeft() + first.offset.x,
                                                GetTop() + first.offset.y,
                                                GetWidth() > 0.0f ? GetWidth() : first.size.width,
                                                GetHeight() > 0.0f ? GetHeight() : first.size.height, 0.0f);
        if (sprite->GetAnimation() != nullptr)
            sprite->GetAnimation()->Play();
        full_width_ = sprite->GetSize().width;
        full_height_ = sprite->GetSize().height;
        last_frame_ = -1;
        fill_.push_back(std::move(sprite));
    }
    CSprite& sprite = *fill_.front();
    const long frame = sprite.GetAnimation() != nullptr ? static_cast<long>(sprite.GetAnimation()->GetFrame()) : 0;
    // The texture rect is re-read when the animation frame changes, so the clip is cut from the
    // frame now shown.
    if (frame != last_frame_) {
        full_rect_ = sprite.GetTextureRect();
        last_frame_ = frame;
    }
    // The fill ends on a whole pixel of the bar: a sharp edge, and a bar that
    // moves by less than a pixel draws the same frame again.
    const float length = horizontal_ ? full_width_ : full_height_;
    // With a length of 200 and Percent 0.333, round(66.6) = 67 gives f = 0.335.
    const float f = length > 0.0f ? std::round(Percent() * length) / length : Percent();
    core::rect2f rect = full_rect_;
    if (horizontal_) {
        rect.right = rect.left + full_rect_.width() * f;
        sprite.SetTextureRect(rect);
        sprite.SetSize(f * full_width_, sprite.GetSize().height);
        sprite.SetVisible(rect.width() > 0.0f);
    } else {
        rect.top = rect.bottom - full_rect_.height() * f;
        sprite.SetTextureRect(rect);
        // A vertical bar fills from the bottom: with a full height of 100 and f 0.3, the sprite
        // starts 70 below the top and is 30 high.
        sprite.Move(sprite.GetPosition().x, GetTop() + first.offset.y + (1.0f - f) * full_height_);
        sprite.SetSize(sprite.GetSize().width, f * full_height_);
        sprite.SetVisible(rect.height() > 0.0f);
    }
}

void CGuiProgressBar::ChooseImage()
{
    const std::size_t n = kind_.discretes.size();
    // Example: a range of 0 to 100 with 4 images gives steps of 25; 10 gives index 0 (no image),
    // 60 gives index 2 (second image) and 100 gives index 4, which is clamped to the last image.
    const float step = (maximum_ - minimum_) / static_cast<float>(n);
    const unsigned index = step == 0.0f ? 0u : static_cast<unsigned>((current_ - minimum_) / step);
    if (fill_.empty()) {
        image_index_ = index;
        // At index 0 no sprite is made, so fill_ stays empty and the next call tries again.
        if (index == 0)
            return;
        const GuiProgressBarDesc::Discrete& d = kind_.discretes[std::min<std::size_t>(index, n) - 1];
        fill_.push_back(std::make_shared<CSprite>(gui_impl::SpriteKind(d.sprite), GetLeft() + d.offset.x,
                                                  GetTop() + d.offset.y, d.size.width, d.size.height, 0.0f));
        return;
    }
    if (index == image_index_)
        return;
    image_index_ = index;
    CSprite& sprite = *fill_.front();
    if (index == 0) {
        sprite.SetVisible(false);
        return;
    }
    const GuiProgressBarDesc::Discrete& d = kind_.discretes[std::min<std::size_t>(index, n) - 1];
    const SpriteDesc& desc = gui_impl::SpriteKind(d.sprite);
    sprite.SetDesc(desc);
    sprite.Move(GetLeft() + d.offset.x, GetTop() + d.offset.y);
    if (d.size.width == 0.0f && d.size.height == 0.0f)
        sprite.SetSize(desc.rect.width(), desc.rect.height());
    else
        sprite.SetSize(d.size.width, d.size.height);
    sprite.SetVisible(true);
}

void CGuiProgressBar::ApplyColor()
{
    // The colour map is keyed by whole percent and lower_bound picks the first stage at or above
    // it: with stages 30 and 100, 25% takes the 30 colour and 50% the 100 colour. Past the last
    // stage the colour is left unchanged.
    const int key = static_cast<int>(100.0f * Percent());
    if (key == color_key_)
        return;
    color_key_ = key;
    const auto stage = kind_.colors.lower_bound(key);
    if (stage == kind_.colors.end() || stage->second == color_)
        return;
    color_ = stage->second;
    for (const auto& sprite : fill_)
        sprite->SetColor(color_);
}

void CGuiProgressBar::PlaceCrest(float dt)
{
    // At either end of the range the crest is hidden and not moved.
    const bool at_end = current_ == minimum_ || current_ == maximum_;
    const core::point2f end = GetCrestPosition();
    const float x = end.x + kind_.crest.offset.x;
    const float y = end.y + kind_.crest.offset.y;
    if (crest_emitter_) {
        crest_emitter_->SetVisible(!at_end);
        if (!at_end)
            crest_emitter_->Offset(x, y);
        crest_emitter_->Update(dt);
    }
    if (!crest_sprite_)
        return;
    crest_sprite_->SetVisible(!at_end);
    if (at_end)
        return;
    crest_sprite_->Move(x, y);
    // The size steps from stage to stage: no attribute asks for blending.
    const int key = static_cast<int>(100.0f * Percent());
    if (key != crest_key_) {
        crest_key_ = key;
        crest_stage_ = kind_.crest.sizes.lower_bound(key);
        previous_crest_stage_ = crest_stage_ == kind_.crest.sizes.begin() || crest_stage_ == kind_.crest.sizes.end()
                                    ? kind_.crest.sizes.end()
                                    : std::prev(crest_stage_);
    }
    if (crest_stage_ != kind_.crest.sizes.end())
        crest_sprite_->SetSize(crest_stage_->second.width, crest_stage_->second.height);
    crest_sprite_->Update(dt);
}

core::point2f CGuiProgressBar::GetCrestPosition() const
{
    // With no fill sprite yet, the crest sits where the fill would start: middle left for a
    // horizontal bar, bottom middle for a vertical one.
    if (fill_.empty()) {
        if (kind_.discretes.empty())
            return {GetLeft(), GetTop()};
        const GuiProgressBarDesc::Discrete& d = kind_.discretes.front();
        if (horizontal_)
            return {GetLeft() + d.offset.x, GetTop() + d.offset.y + d.size.height / 2.0f};
        return {GetLeft() + d.offset.x + d.size.width / 2.0f, GetTop() + d.offset.y + d.size.height};
    }
    const CSprite& last = *fill_.back();
    const core::point2f& p = last.GetPosition();
    const core::size2f& s = last.GetSize();
    if (horizontal_)
        return {p.x + s.width, p.y + s.height / 2.0f};
    // A vertical fill grows upward, so its end is the top middle of the sprite.
    return {p.x + s.width / 2.0f, p.y};
}

bool CGuiProgressBar::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    for (const auto& sprite : fill_)
        sprite->MoveBy(dx, dy);
    if (crest_sprite_)
        crest_sprite_->MoveBy(dx, dy);
    if (crest_emitter_)
        crest_emitter_->Offset(dx, dy, true);
    return true;
}

void CGuiProgressBar::DoRender()
{
    if (minimum_ >= maximum_)
        return;
    for (const auto& sprite : fill_)
        sprite->Render();
    if (crest_sprite_)
        crest_sprite_->Render();
    if (crest_emitter_)
        crest_emitter_->Render();
}

core::rect2f CGuiProgressBar::GetRect() const
{
    // A linear bar reports its full size, not the filled part; a multi-image bar reports its
    // image's bounds.
    if (has_kind_ && kind_.type == gui_progress_linear)
        return {GetLeft(), GetTop(), GetLeft() + full_width_, GetTop() + full_height_};
    if (kind_.type == gui_progress_multi_image && !fill_.empty())
        return fill_.front()->UpdateBoundRect();
    return CGuiControl::GetRect();
}

} // namespace velmo
