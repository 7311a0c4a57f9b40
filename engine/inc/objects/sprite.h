// The engine's textured quad: a drawable object drawn as one Quad, made from a
// sprite kind of the sprite cache or from a bare texture, with a hot spot
// (the point that sits at the object's position), flips, per-corner colours
// and alphas, bounds with an optional polygon for hit tests, a per-texel
// alpha hit test and an optional animation that changes its texture or
// texture rectangle.  The quad is rebuilt lazily from dirty bits.
#pragma once

#include "core/polygon.h"
#include "kernel/graphics.h"
#include "objects/gfx_object.h"
#include "objects/sprite_animation.h"
#include "resources/sprite_cache.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class CSprite : public AGfxObject, public IAnimationBinder<CSprite> {
public:
    enum : unsigned {
        flag_h_flip = 1,
        flag_v_flip = 2,
        flag_single_color = 4,
        flag_fixed_quad = 8, // the vertices are written by their owner and never rebuilt
    };
    enum : unsigned {
        dirty_scale = 1,
        dirty_rotation = 2,
        dirty_position = 4,
        dirty_tex_coords = 8,
        dirty_colors = 16,
        dirty_all = 31,
    };

    // A kind with frames gets a frame animation.  w or h <= 0 takes the
    // kind's texture rectangle's width or height.
    CSprite(const SpriteDesc& desc, float x, float y, float w = 0.0f, float h = 0.0f, float angle = 0.0f);
    // A white quad on `texture` with render state 1; binds `animation` (owned
    // from here on), which may set the texture rectangle.
    CSprite(const core::dynamic_interface<ITexture>& texture, AAnimation<CSprite>* animation, float x, float y,
            float w = 0.0f, float h = 0.0f, float angle = 0.0f);
    CSprite(const core::dynamic_interface<ITexture>& texture, const core::rect2f& texture_rect, float x, float y,
            float w = 0.0f, float h = 0.0f, float angle = 0.0f);
    CSprite(const CSprite& other);
    CSprite& operator=(const CSprite&) = delete;
    ~CSprite() override;

    std::shared_ptr<AGfxObject> Clone() override;
    AAnimation<CSprite>** GetOwnerAniPtr() override { return &animation_; }

    void SetDesc(const SpriteDesc& desc);
    void SetFramesFromDesc(const SpriteDesc& desc);
    void SetTexture(const core::dynamic_interface<ITexture>& texture);
    void SetTextureRect(const core::rect2f& rect);
    void SetHotSpot(const core::point2f& hot_spot);
    void SetRect(const core::rect2f& rect, float angle);
    void SetFlip(unsigned flips);
    // Vertex colour 0xAABBGGRR for all four corners.
    void SetColor(std::uint32_t color);
    void SetAlpha(unsigned alpha);
    void SetCornerAlpha(unsigned alpha, unsigned corner);
    void SetCornerColor(std::uint32_t color, unsigned corner);
    // 0xRRGGBB; the alphas stay.
    void SetRGB(std::uint32_t rgb);
    void SetCornerRGB(std::uint32_t rgb, unsigned corner);
    // Null: no polygon; an empty list: an empty polygon.
    void SetBoundPolygon(const std::vector<core::point2f>* points);
    void SetRenderState(unsigned long state) { quad_.state = state; }
    // The sprite owns its animation; one bound elsewhere is cloned.
    void BindAnimation(AAnimation<CSprite>* animation);
    void BindAnimation(const AAnimation<CSprite>* animation);

    bool HitTest(unsigned alpha_threshold, float x, float y);
    const core::rect2f& UpdateBoundRect();
    bool Intersects(CSprite& other);
    bool Intersects(const core::rect2f& rect);
    // The world position of vertex 0..3 (top-left, top-right, bottom-right, bottom-left).
    core::point2f GetVertexPos(unsigned index);

    // The quad as it will be drawn (rebuilt first when needed).
    const Quad& GetQuad();
    // The quad's vertices for an owner that sets flag_fixed_quad.
    Quad& GetQuadForWriting() { return quad_; }
    void SetFlags(unsigned flags) { flags_ = flags; dirty_ = dirty_all; bound_dirty_ = 1; }

    unsigned GetFlags() const { return flags_; }
    unsigned GetFlip() const { return flags_ & (flag_h_flip | flag_v_flip); }
    const core::dynamic_interface<ITexture>& GetTexture() const { return quad_.tex; }
    const core::rect2f& GetTextureRect() const { return tex_rect_; }
    const core::size2f& GetTextureSize() const { return tex_size_; }
    const core::point2f& GetHotSpot() const { return hot_spot_; }
    std::uint32_t GetCornerAlphas() const { return corner_alphas_; }
    AAnimation<CSprite>* GetAnimation() const { return animation_; }
    const core::polygon* GetBoundPolygon() const { return bound_polygon_.get(); }

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoTransparent() override;
    void DoScale() override;
    void DoRotate() override;
    void DoResetAll() override;
    bool DoIsAnyPlaying() override;
    void DoUpdate(float dt) override;
    void DoRender() override;

private:
    void InitFromDesc(const SpriteDesc& desc);
    void InitFromTexture(const core::dynamic_interface<ITexture>& texture);
    void UpdateLocalRect();
    void RebuildQuad();
    void PlaceBoundPolygon();
    void LeaveSingleColor();
    void MarkDirty(unsigned bits);

    Quad quad_;
    unsigned flags_ = 0;
    core::size2f tex_size_{1.0f, 1.0f};
    core::rect2f tex_rect_;
    core::point2f hot_spot_;
    std::uint32_t corner_alphas_ = 0xFFFFFFFFu;
    unsigned dirty_ = dirty_all;
    core::rect2f local_rect_;
    core::rect2f scaled_rect_;
    core::point2f corners_[4];
    AAnimation<CSprite>* animation_ = nullptr;
    core::rect2f bound_rect_;
    std::unique_ptr<core::polygon> bound_polygon_;
    unsigned bound_dirty_ = 1;
};

} // namespace velmo
