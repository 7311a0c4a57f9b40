/*
 * Draws a textured quad of four vertices and rebuilds it lazily. Setters only mark dirty bits, and
 * GetQuad calls RebuildQuad to recompute just the colors, corners, positions or texture
 * coordinates that changed. Per-corner alphas are kept packed in corner_alphas_, one byte per
 * corner, apart from the vertex colors, so transparency can be blended in at rebuild time without
 * losing them. A bound animation is owned by the sprite, which deletes it when replaced or
 * destroyed. A cached bound rectangle and an optional polygon serve intersection tests and
 * HitTest, which can also check the texel's alpha.
 */
#include "objects/sprite.h"

#include "core/handles.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velmo {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

std::uint32_t SwapRedBlue(std::uint32_t rgb)
{
    // Exchanges the low and high bytes and keeps the middle one. Example: 0x112233 becomes
    // 0x332211.
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

unsigned AlphaOf(std::uint32_t color) { return color >> 24; }

core::size2f TextureSize(const core::dynamic_interface<ITexture>& texture)
{
    // Sizes are at least 1, so later divisions by the texture size never divide by zero.
    if (!texture)
        return {1.0f, 1.0f};
    return {std::max(1.0f, static_cast<float>(texture->GetWidth())),
            std::max(1.0f, static_cast<float>(texture->GetHeight()))};
}

} // namespace

CSprite::CSprite(const SpriteDesc& desc, float x, float y, float w, float h, float angle)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle)
{
    InitFromDesc(desc);
    const float rect_w = tex_rect_.width();
    const float rect_h = tex_rect_.height();
    // The hot spot is given in texture-rectangle pixels and is rescaled to the requested size.
    // Example: rect width 64, hot spot 32 and w 128 give a hot spot of 64.
    if (w > 0.0f && hot_spot_.x != 0.0f && rect_w > 0.0f)
        hot_spot_.x *= w / rect_w;
    if (h > 0.0f && hot_spot_.y != 0.0f && rect_h > 0.0f)
        hot_spot_.y *= h / rect_h;
    SetBaseSize(w > 0.0f ? w : rect_w, h > 0.0f ? h : rect_h, true);
    if (!desc.bound.empty())
        SetBoundPolygon(&desc.bound);
}

CSprite::CSprite(const core::dynamic_interface<ITexture>& texture, AAnimation<CSprite>* animation, float x, float y,
                 float w, float h, float angle)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle)
{
    InitFromTexture(texture);
    BindAnimation(animation);
    SetBaseSize(w > 0.0f ? w : tex_rect_.width(), h > 0.0f ? h : tex_rect_.height(), true);
}

CSprite::CSprite(const core::dynamic_interface<ITexture>& texture, const core::rect2f& texture_rect, float x, float y,
                 float w, float h, float angle)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle)
{
    InitFromTexture(texture);
    tex_rect_ = texture_rect;
    SetBaseSize(w > 0.0f ? w : tex_rect_.width(), h > 0.0f ? h : tex_rect_.height(), true);
}

CSprite::CSprite(const CSprite& other)
    : AGfxObject(other),
      IAnimationBinder<CSprite>(other),
      quad_(other.quad_),
      flags_(other.flags_),
      tex_size_(other.tex_size_),
      tex_rect_(other.tex_rect_),
      hot_spot_(other.hot_spot_),
      corner_alphas_(other.corner_alphas_),
      dirty_(dirty_all),
      bound_rect_(other.bound_rect_),
      bound_dirty_(1)
{
    // The const overload always clones, so the copy owns its own animation.
    BindAnimation(static_cast<const AAnimation<CSprite>*>(other.animation_));
    if (other.bound_polygon_)
        bound_polygon_.reset(new (std::nothrow) core::polygon(*other.bound_polygon_));
}

CSprite::~CSprite()
{
    // A video animation gives the sprite its earlier texture back on the way out.
    delete animation_;
    animation_ = nullptr;
}

std::shared_ptr<AGfxObject> CSprite::Clone() { return std::shared_ptr<AGfxObject>(new CSprite(*this)); }

void CSprite::InitFromDesc(const SpriteDesc& desc)
{
    quad_ = desc.quad;
    // Only the flip and single-color bits are taken from the description. Other bits, such as
    // flag_fixed_quad, start cleared.
    flags_ = desc.flags & (flag_h_flip | flag_v_flip | flag_single_color);
    tex_size_ = core::size2f(std::max(1.0f, desc.tex_size.width), std::max(1.0f, desc.tex_size.height));
    tex_rect_ = desc.rect;
    hot_spot_ = core::point2f(desc.hot_spot.x, desc.hot_spot.y);
    if (flags_ & flag_single_color) {
        // Multiplying by 0x01010101 copies the alpha into all four bytes. Example: 0x80 gives
        // 0x80808080.
        corner_alphas_ = AlphaOf(quad_.v[0].color) * 0x01010101u;
    } else {
        corner_alphas_ = 0;
        // Corner i's alpha sits in bits 8i to 8i+7. Example: alphas FF, 80, 00 and 40 pack into
        // 0x400080FF.
        for (unsigned i = 0; i < 4; ++i)
            corner_alphas_ |= AlphaOf(quad_.v[i].color) << (8 * i);
    }
    MarkDirty(dirty_all);
    if (!desc.frames.empty())
        SetFramesFromDesc(desc);
}

void CSprite::InitFromTexture(const core::dynamic_interface<ITexture>& texture)
{
    quad_ = Quad(texture, RS_DEFAULT);
    flags_ = flag_single_color;
    tex_size_ = TextureSize(texture);
    // All four corners start fully opaque.
    corner_alphas_ = 0xFFFFFFFFu;
    MarkDirty(dirty_all);
}

void CSprite::SetDesc(const SpriteDesc& desc)
{
    // The old polygon and animation are dropped before the new description may install its own.
    bound_polygon_.reset();
    BindAnimation(static_cast<AAnimation<CSprite>*>(nullptr));
    InitFromDesc(desc);
    const float rect_w = tex_rect_.width();
    const float rect_h = tex_rect_.height();
    // The current base size is kept, and the new hot spot is rescaled from the description's
    // rectangle to that size.
    if (hot_spot_.x != 0.0f && rect_w > 0.0f)
        hot_spot_.x *= base_size_.width / rect_w;
    if (hot_spot_.y != 0.0f && rect_h > 0.0f)
        hot_spot_.y *= base_size_.height / rect_h;
    if (!desc.bound.empty())
        SetBoundPolygon(&desc.bound);
}

void CSprite::SetFramesFromDesc(const SpriteDesc& desc)
{
    BindAnimation(new (std::nothrow) CSpriteFrameAnimation(desc));
}

void CSprite::SetTexture(const core::dynamic_interface<ITexture>& texture)
{
    if (texture == quad_.tex)
        return;
    quad_.tex = texture;
    tex_size_ = TextureSize(texture);
    MarkDirty(dirty_tex_coords);
}

void CSprite::SetTextureRect(const core::rect2f& rect)
{
    tex_rect_ = rect;
    MarkDirty(dirty_tex_coords);
}

void CSprite::SetHotSpot(const core::point2f& hot_spot)
{
    // An unchanged hot spot returns early. A change marks everything dirty, because the local
    // rectangle and corners are measured from it.
    if (hot_spot == hot_spot_)
        return;
    hot_spot_ = hot_spot;
    if (bound_polygon_)
        bound_polygon_->set_pivot(hot_spot_);
    MarkDirty(dirty_all);
}

void CSprite::SetRect(const core::rect2f& rect, float angle)
{
    // An inverted rectangle is ignored.
    if (rect.left > rect.right || rect.bottom < rect.top)
        return;
    // The hot spot keeps its relative place: it is scaled by the new size over the old base size.
    if (hot_spot_.x != 0.0f && base_size_.width > 0.0f)
        hot_spot_.x *= rect.width() / base_size_.width;
    if (hot_spot_.y != 0.0f && base_size_.height > 0.0f)
        hot_spot_.y *= rect.height() / base_size_.height;
    SetBaseSize(rect.width(), rect.height(), true);
    SetRotation(angle);
    Move(rect.left, rect.top);
    // An explicit rectangle makes the quad computed again, even if it was fixed before.
    flags_ &= ~flag_fixed_quad;
    MarkDirty(dirty_all);
}

void CSprite::SetFlip(unsigned flips)
{
    flips &= flag_h_flip | flag_v_flip;
    if ((flags_ & (flag_h_flip | flag_v_flip)) == flips)
        return;
    flags_ = (flags_ & ~(flag_h_flip | flag_v_flip)) | flips;
    MarkDirty(dirty_tex_coords);
}

void CSprite::SetColor(std::uint32_t color)
{
    for (Vertex& v : quad_.v)
        v.color = color;
    // Setting one color puts the sprite into single-color mode, and all four stored alphas take
    // that color's alpha.
    flags_ |= flag_single_color;
    corner_alphas_ = AlphaOf(color) * 0x01010101u;
    MarkDirty(dirty_colors);
}

void CSprite::SetAlpha(unsigned alpha)
{
    // Only the stored alphas change here. RebuildQuad writes them into the vertices with the
    // transparency applied.
    corner_alphas_ = (alpha & 0xFFu) * 0x01010101u;
    MarkDirty(dirty_colors);
}

void CSprite::LeaveSingleColor()
{
    if (!(flags_ & flag_single_color))
        return;
    // The stored alpha, not the vertices' (they carry the transparency).
    corner_alphas_ = (corner_alphas_ & 0xFFu) * 0x01010101u;
    // Corners 1 to 3 take corner 0's RGB and keep their own alpha byte, so per-corner edits start
    // from the shared color.
    for (unsigned i = 1; i < 4; ++i)
        quad_.v[i].color = (quad_.v[i].color & 0xFF000000u) | (quad_.v[0].color & 0x00FFFFFFu);
    flags_ &= ~flag_single_color;
}

void CSprite::SetCornerAlpha(unsigned alpha, unsigned corner)
{
    if (corner > 3)
        return;
    LeaveSingleColor();
    // Clears the corner's byte and inserts the new alpha. Example: corner 2 with alpha 0x40
    // replaces bits 16 to 23 with 0x40.
    corner_alphas_ = (corner_alphas_ & ~(0xFFu << (8 * corner))) | ((alpha & 0xFFu) << (8 * corner));
    MarkDirty(dirty_colors);
}

void CSprite::SetCornerColor(std::uint32_t color, unsigned corner)
{
    if (corner > 3)
        return;
    LeaveSingleColor();
    quad_.v[corner].color = color;
    corner_alphas_ = (corner_alphas_ & ~(0xFFu << (8 * corner))) | (AlphaOf(color) << (8 * corner));
    MarkDirty(dirty_colors);
}

void CSprite::SetRGB(std::uint32_t rgb)
{
    const std::uint32_t bgr = SwapRedBlue(rgb);
    // The alpha byte of each vertex is kept, and the single-color mode is left as it is.
    for (Vertex& v : quad_.v)
        v.color = (v.color & 0xFF000000u) | bgr;
    MarkDirty(dirty_colors);
}

void CSprite::SetCornerRGB(std::uint32_t rgb, unsigned corner)
{
    if (corner > 3)
        return;
    LeaveSingleColor();
    quad_.v[corner].color = (quad_.v[corner].color & 0xFF000000u) | SwapRedBlue(rgb);
    MarkDirty(dirty_colors);
}

void CSprite::SetBoundPolygon(const std::vector<core::point2f>* points)
{
    if (points == nullptr) {
        bound_polygon_.reset();
        return;
    }
    // The polygon pivots at the hot spot and is placed at once, so hit tests see the current
    // transform.
    bound_polygon_.reset(new (std::nothrow) core::polygon(*points, hot_spot_));
    PlaceBoundPolygon();
    bound_dirty_ = 1;
}

void CSprite::PlaceBoundPolygon()
{
    if (!bound_polygon_)
        return;
    const float rect_w = tex_rect_.width();
    const float rect_h = tex_rect_.height();
    // The polygon scale is the shown size over the texture-rectangle size, with 1 if the rectangle
    // has no width or height. Example: size 128 over width 64 gives 2.
    const float sx = rect_w != 0.0f ? size_.width / rect_w : 1.0f;
    const float sy = rect_h != 0.0f ? size_.height / rect_h : 1.0f;
    bound_polygon_->set_transform(position_.x, position_.y, sx, sy, rotation_);
}

void CSprite::BindAnimation(AAnimation<CSprite>* animation)
{
    // Binding the animation already held does nothing. Anything else first deletes the current
    // one, and null leaves the sprite without animation.
    if (animation != nullptr && animation == animation_)
        return;
    delete animation_;
    animation_ = nullptr;
    if (animation == nullptr)
        return;
    // An animation that already belongs to another sprite is cloned, so each sprite owns its own.
    // If the clone fails, the sprite is left without animation.
    if (animation->GetOwner() != nullptr && animation->GetOwner() != this) {
        animation = animation->Clone();
        if (animation == nullptr)
            return;
    }
    animation_ = animation;
    animation_->BindTo(this);
}

void CSprite::BindAnimation(const AAnimation<CSprite>* animation)
{
    BindAnimation(animation != nullptr ? animation->Clone() : static_cast<AAnimation<CSprite>*>(nullptr));
}

void CSprite::MarkDirty(unsigned bits)
{
    dirty_ |= bits;
    // Geometry changes also make the cached bound rectangle stale.
    if (bits & (dirty_scale | dirty_rotation | dirty_position))
        bound_dirty_ = 1;
}

void CSprite::DoMove()
{
    MarkDirty(dirty_position);
    // Only a move replaces the bound polygon here; an offset only marks the position dirty.
    PlaceBoundPolygon();
}

void CSprite::DoOffset() { MarkDirty(dirty_position); }
void CSprite::DoTransparent() { MarkDirty(dirty_colors); }
void CSprite::DoScale() { MarkDirty(dirty_scale); }
void CSprite::DoRotate() { MarkDirty(dirty_rotation); }

void CSprite::DoResetAll()
{
    if (animation_)
        animation_->Rewind();
}

bool CSprite::DoIsAnyPlaying() { return animation_ != nullptr && animation_->IsPlaying() && !animation_->IsPaused(); }

void CSprite::DoUpdate(float dt)
{
    if (animation_)
        animation_->Update(dt);
}

const Quad& CSprite::GetQuad()
{
    // The base size changes without a hook (SetBaseSize).
    if (local_rect_.right + hot_spot_.x != base_size_.width || local_rect_.bottom + hot_spot_.y != base_size_.height)
        MarkDirty(dirty_scale);
    if (dirty_ != 0)
        RebuildQuad();
    return quad_;
}

void CSprite::DoRender()
{
    if (kernel_graphics.is_available())
        kernel_graphics->RenderQuad(GetQuad());
}

void CSprite::RebuildQuad()
{
    // A fixed quad keeps its vertices as they are and only clears the dirty bits.
    if (flags_ & flag_fixed_quad) {
        dirty_ = 0;
        return;
    }
    if (dirty_ & dirty_colors) {
        const bool single = (flags_ & flag_single_color) != 0;
        const float t = transparency_;
        for (unsigned i = 0; i < 4; ++i) {
            // Transparency t fades each stored alpha by 1 - min(t, 1), with +0.5 before rounding.
            // Example: alpha 255 and t 0.5 give 127.5 + 0.5, which is 128.
            unsigned alpha = single ? (corner_alphas_ & 0xFFu) : ((corner_alphas_ >> (8 * i)) & 0xFFu);
            if (t > 0.0f) {
                const float f = 1.0f - std::min(t, 1.0f);
                alpha = static_cast<unsigned>(std::min(255.0f, std::nearbyint(static_cast<float>(alpha) * f + 0.5f)));
            }
            const std::uint32_t rgb = (single ? quad_.v[0].color : quad_.v[i].color) & 0x00FFFFFFu;
            quad_.v[i].color = rgb | (static_cast<std::uint32_t>(alpha) << 24);
        }
    }
    // Taken before the bits are handled. A position change alone reuses the cached corners and
    // only adds the new position.
    const bool geometry = (dirty_ & (dirty_scale | dirty_rotation | dirty_position)) != 0;
    if (dirty_ & (dirty_scale | dirty_rotation)) {
        if (dirty_ & dirty_scale) {
            // The local rectangle has the hot spot at the origin, so scaling and rotation happen
            // around the hot spot.
            local_rect_ = core::rect2f(-hot_spot_.x, -hot_spot_.y, base_size_.width - hot_spot_.x,
                                       base_size_.height - hot_spot_.y);
            scaled_rect_ = local_rect_;
            if (scale_.width != 0.0f || scale_.height != 0.0f) {
                const float mx = ScaleMultiplier(scale_.width);
                const float my = ScaleMultiplier(scale_.height);
                scaled_rect_ = core::rect2f(local_rect_.left * mx, local_rect_.top * my, local_rect_.right * mx,
                                            local_rect_.bottom * my);
            }
        }
        const core::rect2f& r = scaled_rect_;
        // The corners go top-left, top-right, bottom-right, bottom-left; the texture coordinates
        // below follow the same order.
        corners_[0] = core::point2f(r.left, r.top);
        corners_[1] = core::point2f(r.right, r.top);
        corners_[2] = core::point2f(r.right, r.bottom);
        corners_[3] = core::point2f(r.left, r.bottom);
        if (rotation_ != 0.0f) {
            const float a = rotation_ * degrees_to_radians;
            const float c = std::cos(a);
            const float s = std::sin(a);
            for (core::point2f& p : corners_)
                p = core::point2f(p.x * c - p.y * s, p.x * s + p.y * c);
        }
    }
    if (geometry) {
        for (unsigned i = 0; i < 4; ++i) {
            quad_.v[i].x = position_.x + corners_[i].x;
            quad_.v[i].y = position_.y + corners_[i].y;
        }
    }
    if (dirty_ & dirty_tex_coords) {
        // Texture coordinates are the rectangle divided by the texture size. Example: left 32 in a
        // texture 128 wide gives u0 0.25. A flip swaps the pair.
        float u0 = tex_rect_.left / tex_size_.width;
        float u1 = tex_rect_.right / tex_size_.width;
        float v0 = tex_rect_.top / tex_size_.height;
        float v1 = tex_rect_.bottom / tex_size_.height;
        if (flags_ & flag_h_flip)
            std::swap(u0, u1);
        if (flags_ & flag_v_flip)
            std::swap(v0, v1);
        quad_.v[0].u = u0, quad_.v[0].v = v0;
        quad_.v[1].u = u1, quad_.v[1].v = v0;
        quad_.v[2].u = u1, quad_.v[2].v = v1;
        quad_.v[3].u = u0, quad_.v[3].v = v1;
    }
    dirty_ = 0;
}

const core::rect2f& CSprite::UpdateBoundRect()
{
    // The quad is brought up to date first, so the vertices read here are current.
    GetQuad();
    if (bound_dirty_ == 0)
        return bound_rect_;
    // Rotated or fixed quads take the extent of all four vertices. An unrotated quad uses vertex 0
    // (top-left) and vertex 2 (bottom-right) as opposite corners.
    if ((flags_ & flag_fixed_quad) || rotation_ != 0.0f) {
        bound_rect_ = core::rect2f(quad_.v[0].x, quad_.v[0].y, quad_.v[0].x, quad_.v[0].y);
        for (unsigned i = 1; i < 4; ++i)
            bound_rect_.incorporate(core::point2f(quad_.v[i].x, quad_.v[i].y));
    } else {
        bound_rect_ = core::rect2f(quad_.v[0].x, quad_.v[0].y, quad_.v[2].x, quad_.v[2].y);
    }
    bound_dirty_ = 0;
    return bound_rect_;
}

bool CSprite::Intersects(CSprite& other) { return UpdateBoundRect().intersects(other.UpdateBoundRect()); }
bool CSprite::Intersects(const core::rect2f& rect) { return UpdateBoundRect().intersects(rect); }

core::point2f CSprite::GetVertexPos(unsigned index)
{
    // The index is masked to 0 to 3. Example: 5 reads vertex 1.
    const Vertex& v = GetQuad().v[index & 3u];
    return core::point2f(v.x, v.y);
}

bool CSprite::HitTest(unsigned alpha_threshold, float x, float y)
{
    // The tests run from cheap to costly: threshold range, bound rectangle, polygon, then the
    // texel's alpha. Threshold 0 accepts any point inside the shape.
    if (alpha_threshold > 255)
        return false;
    if (!UpdateBoundRect().contains(x, y))
        return false;
    if (bound_polygon_ && !bound_polygon_->contains(x, y))
        return false;
    if (alpha_threshold == 0)
        return true;

    // The point is mapped back into the sprite: the position is removed, the rotation undone by
    // rotating through 360 minus the angle, the scale undone and the hot spot added. The result is
    // then scaled into texture-rectangle pixels.
    float lx = x - position_.x;
    float ly = y - position_.y;
    if (rotation_ != 0.0f) {
        const float a = (360.0f - rotation_) * degrees_to_radians;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float rx = lx * c - ly * s;
        ly = lx * s + ly * c;
        lx = rx;
    }
    const float mx = ScaleMultiplier(scale_.width);
    const float my = ScaleMultiplier(scale_.height);
    lx = lx / mx + hot_spot_.x;
    ly = ly / my + hot_spot_.y;
    const float natural_w = size_.width / mx;
    const float natural_h = size_.height / my;
    const float tx = natural_w > 0.0f ? lx * tex_rect_.width() / natural_w : 0.0f;
    const float ty = natural_h > 0.0f ? ly * tex_rect_.height() / natural_h : 0.0f;
    ITexture* texture = quad_.tex.get();
    // No texture, a texel outside the texture, or a failed lock all count as a hit.
    if (texture == nullptr)
        return true;
    // The picture is drawn mirrored: look at the texel that shows there.
    const float fx = (flags_ & flag_h_flip) ? std::ceil(tex_rect_.right - tx) - 1.0f : std::floor(tex_rect_.left + tx);
    const float fy = (flags_ & flag_v_flip) ? std::ceil(tex_rect_.bottom - ty) - 1.0f : std::floor(tex_rect_.top + ty);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(texture->GetWidth()) &&
          fy < static_cast<float>(texture->GetHeight())))
        return true;
    const std::uint32_t* pixels = texture->Lock(true, 0, 0, 0, 0);
    if (pixels == nullptr)
        return true;
    const std::size_t index =
        static_cast<std::size_t>(fy) * texture->GetWidth() + static_cast<std::size_t>(fx);
    const bool hit = (pixels[index] >> 24) >= alpha_threshold;
    texture->Unlock();
    return hit;
}

} // namespace velmo
