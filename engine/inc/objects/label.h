// A drawable text: every glyph a textured quad cut out of a bitmap font,
// drawn with one call.  The text is a localised string (by alias, from the
// locale cache) with up to two parameters, an ASCII format of the engine's
// own, or a plain text shown as written.  It breaks lines at "|" ("||" is a
// "|"), wraps words in a fixed box, aligns its lines, can draw a shadow copy
// of each glyph and reveal its letters progressively.  Setters only record
// what changed; formatting, layout and vertices are brought up to date when
// the label is drawn, measured or hit-tested.
#pragma once

#include "core/object_chain.h"
#include "core/param.h"
#include "kernel/graphics.h"
#include "objects/gfx_object.h"
#include "resources/locale_cache.h"

#include <string>
#include <vector>

namespace velmo {

class CLetter;

namespace label_impl {
struct LetterData;
}

class CLabel : public AGfxObject, public core::object_chain<CLabel> {
public:
    // The text of the locale string `alias` in `style`.  w and h both above
    // 0 give the label a box of its own; otherwise its size follows the text.
    CLabel(const std::string& alias, const LabelStyle& style, float x = 0.0f, float y = 0.0f, float w = 0.0f,
           float h = 0.0f, float angle = 0.0f);
    CLabel(const LabelDesc& desc, float x = 0.0f, float y = 0.0f, float w = 0.0f, float h = 0.0f,
           float angle = 0.0f);
    CLabel();
    CLabel(const CLabel& other);
    CLabel& operator=(const CLabel& other);
    ~CLabel() override;

    std::shared_ptr<AGfxObject> Clone() override;

    // The locale string `alias` (nothing when it is the current one).
    void SetText(const std::string& alias);
    // A format of the engine's own with up to two parameters ("%d", "[Errors
    // %u]").  Text with a byte above 127 is refused with an error line; text
    // with more parameters than two is shown as written.
    void SetFreeText(const std::string& text);
    // Text from outside (a player's name, typed text): never a format, shown
    // as written, any UTF-8.
    void SetPlainText(const std::string& text);
    void SetDesc(const LabelDesc& desc);
    void SetStyle(const LabelStyle& style);

    void SetParam(const core::param& value);
    void SetParam(int value);
    void SetParam(float value);
    void SetParam(const std::string& value);
    void SetParams(const core::param& p1, const core::param& p2);

    // Vertex byte order, 0xAABBGGRR.
    void SetColor(unsigned long color);
    // 0xRRGGBB; the alpha stays.
    void SetRGB(unsigned long rgb);
    void SetAlpha(unsigned char alpha);
    void SetShadowAlpha(unsigned char alpha);
    void SetZOrder(float z);
    void SetRenderState(unsigned long index);
    // The fraction of the letters shown (spaces and "|" are no letters);
    // smooth fades the letter at the edge in.
    void SetVisiblePart(float part, bool smooth);
    // A box of its own when the rect has a width and a height; ignored when
    // inverted.
    void SetRect(const core::rect2f& rect, float angle);

    // Brings the bound rect (world units) up to date.
    void UpdateBoundRect();
    const core::rect2f& GetBoundRect() const { return bound_rect_; }
    // The point hits the rect (threshold 0) or a glyph texel whose alpha is
    // at least the threshold; never for 256 and above.
    bool HitTest(unsigned alpha_threshold, float x, float y);

    // Fills `letters` with one letter object per glyph (shadows go with their
    // glyphs), each standing where the label draws it.  Mode 1 anchors each
    // letter at its top-left corner, mode 2 at its centre, any other mode at
    // the label's origin.  Answers the number of quads drawn.
    unsigned long Disassemble(std::vector<std::shared_ptr<CLetter>>& letters, int mode);

    const LabelDesc& GetDesc() const { return desc_; }
    // The text after formatting (brought up to date).
    const std::string& GetText();
    float GetVisiblePart() const { return visible_part_; }
    // The quads as they are drawn (brought up to date).
    const QuadArray& GetQuads();

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoTransparent() override;
    void DoScale() override;
    void DoRotate() override;
    bool DoIsAnyPlaying() override { return false; }
    void DoUpdate(float /*dt*/) override {}
    void DoRender() override;

private:
    enum Dirty : int {
        SCALE = 1,
        ROTATE = 2,
        MOVE = 4,
        UV = 8,
        DEPTH = 16,
        COLOUR = 32,
        VISIBLE_PART = 128,
        TEXT = 256,
        LAYOUT = 512,
        FONT = 1024,
        ALL = 0xFFFF,
    };

    void Init(float w, float h);
    template <class T>
    void SetFirstParam(const T& value);
    void TakeText(const std::string& text);
    void TakeFont();
    void Flag(int bits);
    void BringUpToDate();
    void Format();
    void Layout();
    void UpdateVertices();
    void WriteColors(float transparency);
    bool Shadowed() const { return desc_.style.shadow; }
    core::point2f Origin() const;
    void SetBox(float w, float h);

    LabelDesc desc_;
    unsigned long param_count_ = 0;
    core::param param1_;
    core::param param2_;
    std::string text_; // formatted
    bool plain_ = false; // shown as written whatever it holds
    QuadArray quads_;
    float tex_width_ = 1.0f;
    float tex_height_ = 1.0f;
    float visible_part_ = 1.0f;
    bool smooth_ = false;
    bool fixed_box_ = false;
    int dirty_ = ALL;
    std::vector<label_impl::LetterData> letters_;
    core::rect2f bound_rect_;
    bool bounds_dirty_ = true;
};

} // namespace velmo
