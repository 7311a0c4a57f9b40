// One glyph of a label as a drawable object of its own, so that each letter
// can be moved, scaled, faded and coloured apart from the others.  Labels
// cut themselves into letters (`CLabel::Disassemble`).  The glyph is drawn by
// a sprite; an optional shadow sprite stands at the same position with its
// hot spot moved by the shadow offset, so it shows moved by that offset and
// is drawn first, under the glyph.
#pragma once

#include "objects/sprite.h"

#include <cstdint>
#include <memory>

namespace velmo {

class CLetter : public AGfxObject {
public:
    // `which` of the colour operations: the glyph sprite; any other value
    // names the shadow sprite.
    static constexpr int glyph = 1;
    static constexpr int shadow = 2;

    // tex_rect: the glyph in the font texture, texels; rect: where the
    // glyph was laid out (its width and height are the letter's size).  A
    // shadow offset of (0, 0) gives a letter without shadow.
    CLetter(const core::dynamic_interface<ITexture>& texture, const core::rect2f& tex_rect, const core::rect2f& rect,
            const core::point2f& hot_spot, const core::point2f& position, float rotation, float transparency,
            const core::size2f& scale, std::uint32_t color, const core::point2f& shadow_offset,
            std::uint32_t shadow_color);
    CLetter(const CLetter& other);
    CLetter& operator=(const CLetter&) = delete;
    ~CLetter() override;

    std::shared_ptr<AGfxObject> Clone() override;

    // A letter without shadow gets one (opaque black) for any offset but
    // (0, 0); one with a shadow keeps it, at (0, 0) too.
    void SetShadowOffset(const core::point2f& offset);
    // (0, 0) without a shadow.
    core::point2f GetShadowOffset() const;
    void SetHotSpot(const core::point2f& hot_spot);
    bool HasShadow() const { return shadow_ != nullptr; }

    // Colours in vertex byte order 0xAABBGGRR, RGB as 0xRRGGBB; corners
    // 0..3 (top-left, top-right, bottom-right, bottom-left).  Operations on
    // a missing shadow or another corner do nothing or answer 0.
    void SetColor(std::uint32_t color, int which);
    void SetCornerColor(std::uint32_t color, unsigned long corner, int which);
    void SetRGB(std::uint32_t rgb, int which);
    void SetCornerRGB(std::uint32_t rgb, unsigned long corner, int which);
    void SetAlpha(unsigned char alpha, int which);
    void SetCornerAlpha(unsigned char alpha, unsigned long corner, int which);
    std::uint32_t GetCornerColor(unsigned long corner, int which);
    std::uint32_t GetCornerAlpha(unsigned long corner, int which);
    std::uint32_t GetCornerRGB(unsigned long corner, int which);

    // The sprites as they are drawn: the glyph, and the shadow or null.
    CSprite& GetGlyphSprite() { return glyph_; }
    CSprite* GetShadowSprite() { return shadow_.get(); }

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoTransparent() override;
    void DoScale() override;
    void DoRotate() override;
    bool DoIsAnyPlaying() override { return false; }
    void DoUpdate(float dt) override;
    void DoRender() override;

private:
    // The sprite `which` names, or null when it is the missing shadow.
    CSprite* Pick(int which);
    // The same for one of the corners 0..3; null for any other corner.
    CSprite* Pick(int which, unsigned long corner);
    // Calls `call` on the shadow sprite, when there is one, then the glyph's.
    template <class Call>
    void ForBoth(Call&& call);
    // A sprite of the glyph's texture and rectangle at the glyph's place in
    // the layout, or null (logged with `where`) when it cannot be made.
    std::unique_ptr<CSprite> NewShadow(const core::point2f& offset, std::uint32_t color, const char* where) const;

    CSprite glyph_;
    std::unique_ptr<CSprite> shadow_; // declared after the glyph: deleted first
};

} // namespace velmo
