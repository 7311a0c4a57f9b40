/*
 * A drawable letter made of a glyph sprite and an optional shadow sprite that share one texture
 * and texture rect. The shadow's displacement is kept only as the gap between the two hot spots:
 * the shadow's hot spot is the glyph's hot spot minus the offset, and GetShadowOffset recovers the
 * offset the same way. The Do* hooks copy the object's position, transparency, scale and rotation
 * to both sprites through ForBoth, shadow first. The colour setters and getters address the one
 * sprite that Pick chooses.
 */
#include "objects/letter.h"

#include "core/handles.h"
#include "kernel/log.h"

#include <new>

namespace velmo {

namespace {

core::point2f minus(const core::point2f& a, const core::point2f& b)
{
    return core::point2f(a.x - b.x, a.y - b.y);
}

// A sprite of `tex_rect` on `texture`, w x h at (x, y), one colour; null
// with an error line naming `where` when it cannot be allocated.
std::unique_ptr<CSprite> new_sprite(const core::dynamic_interface<ITexture>& texture, const core::rect2f& tex_rect,
                                    float x, float y, float w, float h, float angle, std::uint32_t color,
                                    const core::point2f& hot_spot, const char* where)
{
    // A failed allocation is logged instead of thrown, and the caller gets null.
    std::unique_ptr<CSprite> sprite(new (std::nothrow) CSprite(texture, tex_rect, x, y, w, h, angle));
    if (!sprite) {
        if (kernel_log.is_available())
            kernel_log->Error(where);
        return sprite;
    }
    sprite->SetColor(color);
    sprite->SetHotSpot(hot_spot);
    return sprite;
}

} // namespace

CLetter::CLetter(const core::dynamic_interface<ITexture>& texture, const core::rect2f& tex_rect,
                 const core::rect2f& rect, const core::point2f& hot_spot, const core::point2f& position,
                 float rotation, float transparency, const core::size2f& scale, std::uint32_t color,
                 const core::point2f& shadow_offset, std::uint32_t shadow_color)
    : AGfxObject(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      glyph_(texture, tex_rect, rect.left, rect.top, rect.width(), rect.height(), 0.0f)
{
    glyph_.SetColor(color);
    glyph_.SetHotSpot(hot_spot);
    // A shadow is made only for a non-zero offset; if its allocation fails, the letter draws
    // without one.
    if (shadow_offset != core::point2f())
        shadow_ = new_sprite(texture, tex_rect, rect.left, rect.top, rect.width(), rect.height(), 0.0f, shadow_color,
                             minus(hot_spot, shadow_offset), "CLetter::CLetter new failed");
    SetBaseSize(tex_rect.width(), tex_rect.height(), false);
    Move(position.x, position.y);
    SetSize(rect.width(), rect.height());
    SetRotation(rotation);
    SetScale(scale.width, scale.height);
    SetTransparency(transparency);
}

CLetter::CLetter(const CLetter& other) : AGfxObject(other), glyph_(other.glyph_)
{
    // The shadow copy is allocated with nothrow; if that fails, the copy has no shadow.
    if (other.shadow_)
        shadow_.reset(new (std::nothrow) CSprite(*other.shadow_));
}

CLetter::~CLetter() = default;

std::shared_ptr<AGfxObject> CLetter::Clone()
{
    return std::shared_ptr<AGfxObject>(new CLetter(*this));
}

void CLetter::SetShadowOffset(const core::point2f& offset)
{
    // When a shadow exists, only its hot spot changes, so a zero offset keeps the shadow directly
    // under the glyph.
    if (shadow_) {
        shadow_->SetHotSpot(minus(glyph_.GetHotSpot(), offset));
        return;
    }
    if (offset == core::point2f())
        return;
    const core::size2f& size = glyph_.GetBaseSize();
    // A new shadow is opaque black. It takes the letter's current position, rotation, scale and
    // transparency, so it matches a glyph that has already been moved or scaled.
    shadow_ = new_sprite(glyph_.GetTexture(), glyph_.GetTextureRect(), position_.x, position_.y, size.width,
                         size.height, rotation_, 0xFF000000u, minus(glyph_.GetHotSpot(), offset),
                         "CLetter::SetShadowOffse new failed");
    if (shadow_) {
        shadow_->SetScale(scale_.width, scale_.height);
        shadow_->SetTransparency(transparency_);
    }
}

core::point2f CLetter::GetShadowOffset() const
{
    return shadow_ ? minus(glyph_.GetHotSpot(), shadow_->GetHotSpot()) : core::point2f();
}

void CLetter::SetHotSpot(const core::point2f& hot_spot)
{
    // The offset must be read before glyph_ takes the new hot spot, because it is measured from
    // the glyph's old hot spot.
    if (shadow_)
        shadow_->SetHotSpot(minus(hot_spot, GetShadowOffset()));
    glyph_.SetHotSpot(hot_spot);
}

CSprite* CLetter::Pick(int which)
{
    // Any value other than glyph selects the shadow, which may be null.
    return which == glyph ? &glyph_ : shadow_.get();
}

CSprite* CLetter::Pick(int which, unsigned long corner)
{
    // Corners run from 0 to 3; any other corner selects no sprite.
    return corner < 4 ? Pick(which) : nullptr;
}

template <class Call>
void CLetter::ForBoth(Call&& call)
{
    // A missing shadow is skipped; each hook uses the same shadow-then-glyph order.
    if (shadow_)
        call(*shadow_);
    call(glyph_);
}

void CLetter::SetColor(std::uint32_t color, int which)
{
    if (CSprite* sprite = Pick(which))
        sprite->SetColor(color);
}

void CLetter::SetCornerColor(std::uint32_t color, unsigned long corner, int which)
{
    if (CSprite* sprite = Pick(which, corner))
        sprite->SetCornerColor(color, static_cast<unsigned>(corner));
}

void CLetter::SetRGB(std::uint32_t rgb, int which)
{
    if (CSprite* sprite = Pick(which))
        sprite->SetRGB(rgb);
}

void CLetter::SetCornerRGB(std::uint32_t rgb, unsigned long corner, int which)
{
    if (CSprite* sprite = Pick(which, corner))
        sprite->SetCornerRGB(rgb, static_cast<unsigned>(corner));
}

void CLetter::SetAlpha(unsigned char alpha, int which)
{
    if (CSprite* sprite = Pick(which))
        sprite->SetAlpha(alpha);
}

void CLetter::SetCornerAlpha(unsigned char alpha, unsigned long corner, int which)
{
    if (CSprite* sprite = Pick(which, corner))
        sprite->SetCornerAlpha(alpha, static_cast<unsigned>(corner));
}

std::uint32_t CLetter::GetCornerColor(unsigned long corner, int which)
{
    CSprite* sprite = Pick(which, corner);
    // Returns 0 when the sprite is missing or the corner is out of range.
    return sprite != nullptr ? sprite->GetQuad().v[corner].color : 0u;
}

std::uint32_t CLetter::GetCornerAlpha(unsigned long corner, int which)
{
    return GetCornerColor(corner, which) >> 24;
}

std::uint32_t CLetter::GetCornerRGB(unsigned long corner, int which)
{
    const std::uint32_t color = GetCornerColor(corner, which);
    // Swaps the lowest and third bytes and drops the alpha byte: 0x11223344 gives 0x443322.
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

void CLetter::DoMove()
{
    ForBoth([this](CSprite& sprite) { sprite.Move(position_.x, position_.y); });
}

void CLetter::DoOffset()
{
    ForBoth([this](CSprite& sprite) { sprite.Offset(position_.x, position_.y); });
}

void CLetter::DoTransparent()
{
    ForBoth([this](CSprite& sprite) { sprite.SetTransparency(transparency_); });
}

void CLetter::DoScale()
{
    ForBoth([this](CSprite& sprite) { sprite.SetScale(scale_.width, scale_.height); });
}

void CLetter::DoRotate()
{
    ForBoth([this](CSprite& sprite) { sprite.SetRotation(rotation_); });
}

// The shadow first, so it is drawn under the glyph.
void CLetter::DoUpdate(float dt)
{
    ForBoth([dt](CSprite& sprite) { sprite.Update(dt); });
}

void CLetter::DoRender()
{
    ForBoth([](CSprite& sprite) { sprite.Render(); });
}

} // namespace velmo
