/*
 * Builds and caches the textured quads that draw a text label. The text comes from the locale
 * cache by alias, or is set directly as free or plain text. Setters only record what changed, as
 * bits in dirty_ and in bounds_dirty_. BringUpToDate, called by GetText, GetQuads, DoRender,
 * UpdateBoundRect and Disassemble, then reruns only the stages needed: Format fills in up to two
 * parameters, Layout places glyphs into letters_ and sizes the vertex array, and UpdateVertices
 * applies scale, rotation and origin and writes UVs, depth and colours. With a shadow, quads
 * alternate shadow then text, so per-letter work starts at index 1 and steps by two.
 */
#include "objects/label.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "core/ustring.h"
#include "kernel/log.h"
#include "objects/letter.h"
#include "objects/text/label_layout.h"
#include "resources/locale_cache.h"
#include "utils/parsers.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velmo {

using label_impl::LetterData;

namespace {

constexpr float degrees_to_radians = 0.017453292f;

bool is_ascii(const std::string& text)
{
    // Only bytes below 128 pass; the empty string passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

std::uint32_t with_alpha(std::uint32_t color, unsigned alpha)
{
    // Keeps the low three bytes and puts the low byte of alpha on top: color 0x80123456 with alpha
    // 0xFF gives 0xFF123456.
    return (color & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha & 0xFFu) << 24);
}

// 0xRRGGBB into the vertex order with the alpha of `color`.
std::uint32_t rgb_into(std::uint32_t color, unsigned long rgb)
{
    const auto r = static_cast<std::uint32_t>((rgb >> 16) & 0xFFu);
    const auto g = static_cast<std::uint32_t>((rgb >> 8) & 0xFFu);
    const auto b = static_cast<std::uint32_t>(rgb & 0xFFu);
    // rgb 0x112233 into a color with alpha 0x80 gives 0x80332211: red in the low byte, blue in
    // bits 16 to 23.
    return (color & 0xFF000000u) | (b << 16) | (g << 8) | r;
}

} // namespace

CLabel::CLabel(const std::string& alias, const LabelStyle& style, float x, float y, float w, float h, float angle)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle)
{
    desc_.alias = alias;
    desc_.style = style;
    // Without the locale cache the text stays empty and the offset unchanged.
    if (rm_locale_cache.is_available()) {
        desc_.text = rm_locale_cache->GetStringDesc(alias).text;
        desc_.offset = rm_locale_cache->GetStringOffset(alias).offset;
    }
    Init(w, h);
}

CLabel::CLabel(const LabelDesc& desc, float x, float y, float w, float h, float angle)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle), desc_(desc)
{
    Init(w, h);
}

CLabel::CLabel() : AGfxObject(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
    // No text or font is loaded; only the render state is copied from the default style.
    quads_.state = desc_.style.render_state;
}

void CLabel::Init(float w, float h)
{
    // TakeText sets the parameter count, TakeFont sets the texture sizes that UVs are divided by,
    // and SetBox decides whether the box is fixed.
    TakeText(desc_.text);
    TakeFont();
    SetBox(w, h);
}

CLabel::CLabel(const CLabel& other)
    : AGfxObject(other),
      core::object_chain<CLabel>(other),
      desc_(other.desc_),
      param_count_(other.param_count_),
      param1_(other.param1_),
      param2_(other.param2_),
      text_(other.text_),
      plain_(other.plain_),
      quads_(other.quads_),
      tex_width_(other.tex_width_),
      tex_height_(other.tex_height_),
      visible_part_(other.visible_part_),
      smooth_(other.smooth_),
      fixed_box_(other.fixed_box_),
      dirty_(other.dirty_),
      letters_(other.letters_),
      bound_rect_(other.bound_rect_),
      bounds_dirty_(other.bounds_dirty_)
{
}

CLabel& CLabel::operator=(const CLabel& other)
{
    if (this == &other)
        return *this;
    AGfxObject::operator=(other);
    desc_ = other.desc_;
    param_count_ = other.param_count_;
    param1_ = other.param1_;
    param2_ = other.param2_;
    text_ = other.text_;
    plain_ = other.plain_;
    quads_ = other.quads_;
    tex_width_ = other.tex_width_;
    tex_height_ = other.tex_height_;
    visible_part_ = other.visible_part_;
    smooth_ = other.smooth_;
    fixed_box_ = other.fixed_box_;
    dirty_ = other.dirty_;
    letters_ = other.letters_;
    bound_rect_ = other.bound_rect_;
    bounds_dirty_ = other.bounds_dirty_;
    return *this;
}

CLabel::~CLabel() = default;

std::shared_ptr<AGfxObject> CLabel::Clone()
{
    return std::shared_ptr<AGfxObject>(new CLabel(*this));
}

void CLabel::Flag(int bits)
{
    // Flag also invalidates the bounding rect. Setters that only touch colour or depth set dirty_
    // directly, because those leave the rect unchanged.
    dirty_ |= bits;
    bounds_dirty_ = true;
}

void CLabel::SetBox(float w, float h)
{
    // The box is fixed only when both sides are positive. Otherwise the base size is a 0.01
    // placeholder, and Layout later replaces it with the size of the text.
    fixed_box_ = w > 0.0f && h > 0.0f;
    SetBaseSize(w > 0.0f ? w : 0.01f, h > 0.0f ? h : 0.01f, true);
}

// The game's own strings: more parameters than two is a fault of the
// content, reported as a crash.
void CLabel::TakeText(const std::string& text)
{
    desc_.text = text;
    plain_ = false;
    const int count = label_impl::count_params(text);
    if (count < 0 || count > 2) {
        VELMO_REPORT(crash, core::format_string("CLabel: label '%s' has %d params in text! Can be 0, 1 or 2 only.",
                                                desc_.alias.c_str(), count)
                                .c_str());
        // The text is kept but shown with no parameters filled in.
        param_count_ = 0;
        return;
    }
    param_count_ = static_cast<unsigned long>(count);
}

void CLabel::TakeFont()
{
    const CBitmapFont* font =
        rm_locale_cache.is_available() ? &rm_locale_cache->GetFont(static_cast<unsigned long>(desc_.style.font)) : nullptr;
    quads_.tex = font != nullptr ? font->texture : core::dynamic_interface<ITexture>();
    quads_.state = desc_.style.render_state;
    const ITexture* texture = quads_.tex.get();
    tex_width_ = texture != nullptr ? std::max(1.0f, static_cast<float>(texture->GetSize().width)) : 1.0f;
    tex_height_ = texture != nullptr ? std::max(1.0f, static_cast<float>(texture->GetSize().height)) : 1.0f;
}

void CLabel::SetText(const std::string& alias)
{
    // Reassigning the same non-empty alias does nothing; an empty alias always reloads.
    if (!desc_.alias.empty() && desc_.alias == alias)
        return;
    desc_.alias = alias;
    std::string text;
    if (rm_locale_cache.is_available()) {
        text = rm_locale_cache->GetStringDesc(alias).text;
        desc_.offset = rm_locale_cache->GetStringOffset(alias).offset;
    }
    TakeText(text);
    Flag(TEXT);
}

void CLabel::SetFreeText(const std::string& text)
{
    // Non-ASCII text is rejected with a log entry, and the label keeps its current text.
    if (!is_ascii(text)) {
        if (kernel_log.is_available())
            kernel_log->Error("CLabel: can't set free format text because it's not ascii.");
        return;
    }
    desc_.alias.clear();
    desc_.text = text;
    desc_.offset = core::vector2f();
    const int count = label_impl::count_params(text);
    // Unlike TakeText, a bad parameter count is not reported: the text becomes plain and is
    // formatted with zero parameters.
    plain_ = count < 0 || count > 2;
    param_count_ = plain_ ? 0 : static_cast<unsigned long>(count);
    Flag(TEXT);
}

void CLabel::SetPlainText(const std::string& text)
{
    desc_.alias.clear();
    desc_.text = text;
    desc_.offset = core::vector2f();
    // Plain text never has parameters filled in, whatever markers it holds.
    plain_ = true;
    param_count_ = 0;
    Flag(TEXT);
}

void CLabel::SetDesc(const LabelDesc& desc)
{
    // As in SetText, a matching non-empty alias skips both the text and the style.
    if (!desc_.alias.empty() && desc_.alias == desc.alias)
        return;
    desc_.alias = desc.alias;
    // TEXT is flagged only when the text differs, but the style is always applied.
    if (desc.text != desc_.text) {
        TakeText(desc.text);
        Flag(TEXT);
    }
    SetStyle(desc.style);
}

void CLabel::SetStyle(const LabelStyle& style)
{
    // The font is also reloaded when no texture is held yet, as on the first SetStyle of a
    // default-constructed label.
    const bool new_font = style.font != desc_.style.font || !quads_.tex;
    desc_.style = style;
    if (new_font) {
        TakeFont();
        dirty_ |= FONT;
    }
    // Every style change reruns Layout, even one that keeps the font.
    Flag(LAYOUT);
}

void CLabel::SetParam(const core::param& value)
{
    // Only the first parameter changes; param2_ is left as it was.
    if (param1_ == value)
        return;
    param1_ = value;
    Flag(TEXT);
}

namespace {

// A parameter read as the type of the value compared with it: one of
// another type reads as 0, 0.0 or the empty text.
int read_as(const core::param& p, int)
{
    return p.type() == core::param::int_type ? p.int_value() : 0;
}

float read_as(const core::param& p, float)
{
    return p.type() == core::param::float_type ? p.float_value() : 0.0f;
}

std::string read_as(const core::param& p, const std::string&)
{
    return p.type() == core::param::string_type ? p.text() : std::string();
}

} // namespace

template <class T>
void CLabel::SetFirstParam(const T& value)
{
    // An empty param1_ is always replaced. Otherwise an equal value of the same type skips the
    // work: with param1_ int 5, SetParam(5) returns early, but with param1_ float 5.0, SetParam(5)
    // reads 0, which differs from 5, and stores an int 5.
    if (param1_.type() != core::param::empty_type && read_as(param1_, value) == value)
        return;
    param1_ = core::param(value);
    Flag(TEXT);
}

void CLabel::SetParam(int value)
{
    SetFirstParam(value);
}

void CLabel::SetParam(float value)
{
    SetFirstParam(value);
}

void CLabel::SetParam(const std::string& value)
{
    SetFirstParam(value);
}

void CLabel::SetParams(const core::param& p1, const core::param& p2)
{
    if (param1_ == p1 && param2_ == p2)
        return;
    param1_ = p1;
    param2_ = p2;
    Flag(TEXT);
}

void CLabel::SetColor(unsigned long color)
{
    // Replaces the whole value, alpha included. Only COLOUR is marked, so the text is not
    // formatted or laid out again.
    desc_.style.color = static_cast<std::uint32_t>(color);
    dirty_ |= COLOUR;
}

void CLabel::SetRGB(unsigned long rgb)
{
    desc_.style.color = rgb_into(desc_.style.color, rgb);
    dirty_ |= COLOUR;
}

void CLabel::SetAlpha(unsigned char alpha)
{
    desc_.style.color = with_alpha(desc_.style.color, alpha);
    dirty_ |= COLOUR;
}

void CLabel::SetShadowAlpha(unsigned char alpha)
{
    desc_.style.shadow_color = with_alpha(desc_.style.shadow_color, alpha);
    dirty_ |= COLOUR;
}

void CLabel::SetZOrder(float z)
{
    desc_.style.z_order = z;
    dirty_ |= DEPTH;
}

void CLabel::SetRenderState(unsigned long index)
{
    // No dirty bit is needed, since quads_.state is passed to the renderer as is.
    if (quads_.state == index)
        return;
    quads_.state = index;
    desc_.style.render_state = index;
}

void CLabel::SetVisiblePart(float part, bool smooth)
{
    // Clamped first, so 1.5 and 1.0 compare as equal.
    part = std::clamp(part, 0.0f, 1.0f);
    if (part == visible_part_ && smooth == smooth_)
        return;
    visible_part_ = part;
    smooth_ = smooth;
    dirty_ |= VISIBLE_PART;
}

void CLabel::SetRect(const core::rect2f& rect, float angle)
{
    // An inverted rect is ignored. A rect with zero width or height leaves the box unfixed,
    // through SetBox.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;
    SetBox(rect.right - rect.left, rect.bottom - rect.top);
    SetRotation(angle);
    Move(rect.left, rect.top);
    Flag(LAYOUT);
}

void CLabel::DoMove()
{
    Flag(MOVE);
}

void CLabel::DoOffset()
{
    Flag(MOVE);
}

void CLabel::DoTransparent()
{
    Flag(COLOUR);
}

void CLabel::DoScale()
{
    Flag(SCALE);
}

void CLabel::DoRotate()
{
    Flag(ROTATE);
}

const std::string& CLabel::GetText()
{
    BringUpToDate();
    return text_;
}

const QuadArray& CLabel::GetQuads()
{
    BringUpToDate();
    return quads_;
}

void CLabel::BringUpToDate()
{
    if (dirty_ == 0)
        return;
    // Format overwrites dirty_ with LAYOUT, which makes Layout run next. Layout then overwrites
    // dirty_ with its own value before UpdateVertices reads it.
    if (dirty_ & TEXT)
        Format();
    if (dirty_ & LAYOUT)
        Layout();
    UpdateVertices();
}

void CLabel::Format()
{
    // Plain text is formatted with zero parameters whatever param_count_ holds.
    const int count = plain_ ? 0 : static_cast<int>(param_count_);
    text_ = label_impl::format_text(desc_.text, count, param1_, param2_);
    dirty_ = LAYOUT;
    bounds_dirty_ = true;
}

void CLabel::Layout()
{
    // Used when the locale cache is unavailable, so the layout still gets a font object.
    static const CBitmapFont no_font;
    const CBitmapFont& font = rm_locale_cache.is_available()
                                  ? rm_locale_cache->GetFont(static_cast<unsigned long>(desc_.style.font))
                                  : no_font;
    const label_impl::Layout layout =
        label_impl::layout_text(text_, font, desc_.style, fixed_box_, base_size_, desc_.alias, letters_);
    // An unfixed box takes the size of the laid-out text.
    if (!fixed_box_)
        SetBaseSize(layout.width, layout.height, false);
    const std::size_t vertices = layout.count * 4;
    // The vertex array only grows. New vertices are opaque white at depth 0.5, and vertices past
    // count * 4 stay in the array but are not drawn, since quads_.count limits what is used.
    if (quads_.vertices.size() < vertices) {
        Vertex fresh;
        fresh.z = 0.5f;
        fresh.color = 0xFFFFFFFF;
        quads_.vertices.resize(vertices, fresh);
    }
    quads_.count = layout.count;
    dirty_ = visible_part_ == 1.0f ? 127 : 255;
    bounds_dirty_ = true;
}

core::point2f CLabel::Origin() const
{
    return core::point2f(position_.x + desc_.offset.x, position_.y + desc_.offset.y);
}

void CLabel::UpdateVertices()
{
    // An empty label just clears its dirty bits.
    if (quads_.count == 0) {
        dirty_ = 0;
        return;
    }
    const float fx = ScaleMultiplier(scale_.width);
    const float fy = ScaleMultiplier(scale_.height);
    const float radians = rotation_ * degrees_to_radians;
    const float sine = std::sin(radians);
    const float cosine = std::cos(radians);
    const core::point2f origin = Origin();
    for (std::size_t k = 0; k < quads_.count; ++k) {
        LetterData& letter = letters_[k];
        Vertex* v = &quads_.vertices[k * 4];
        // letter.scaled is cached between calls and recomputed only when SCALE is set.
        if (dirty_ & SCALE)
            letter.scaled = core::rect2f(letter.rect.left * fx, letter.rect.top * fy, letter.rect.right * fx,
                                         letter.rect.bottom * fy);
        const core::rect2f& r = letter.scaled;
        // The corners are rotated about the origin and cached in letter.corners. At 90 degrees,
        // sine 1 and cosine 0, so (x, y) becomes (-y, x). A move alone reuses the cached corners.
        if ((dirty_ & (SCALE | ROTATE)) && rotation_ != 0.0f) {
            const core::point2f corners[4] = {{r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.right, r.top}};
            for (int i = 0; i < 4; ++i)
                letter.corners[i] = core::point2f(corners[i].x * cosine - corners[i].y * sine,
                                                  corners[i].x * sine + corners[i].y * cosine);
        }
        if (dirty_ & (SCALE | ROTATE | MOVE)) {
            // (left, top), (right, top), (right, bottom), (left, bottom)
            core::point2f at[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
            if (rotation_ != 0.0f) {
                // letter.corners holds the order left-top, right-bottom, left-bottom, right-top;
                // this remaps it to the clockwise order of at[].
                at[0] = letter.corners[0];
                at[1] = letter.corners[3];
                at[2] = letter.corners[1];
                at[3] = letter.corners[2];
            }
            for (int i = 0; i < 4; ++i) {
                v[i].x = origin.x + at[i].x;
                v[i].y = origin.y + at[i].y;
            }
        }
        if (dirty_ & UV) {
            const core::rect2f& t = letter.tex;
            // Texel rects are divided by the font texture size: a glyph whose left edge is at 64
            // on a 256-wide texture gets u0 0.25.
            const float u0 = t.left / tex_width_, u1 = t.right / tex_width_;
            const float v0 = t.top / tex_height_, v1 = t.bottom / tex_height_;
            v[0].u = u0, v[0].v = v0;
            v[1].u = u1, v[1].v = v0;
            v[2].u = u1, v[2].v = v1;
            v[3].u = u0, v[3].v = v1;
        }
        if (dirty_ & DEPTH)
            for (int i = 0; i < 4; ++i)
                v[i].z = desc_.style.z_order;
    }
    if (dirty_ & (COLOUR | VISIBLE_PART))
        WriteColors(transparency_);
    dirty_ = 0;
}

void CLabel::WriteColors(float transparency)
{
    std::uint32_t text_color = desc_.style.color;
    std::uint32_t shadow_color = desc_.style.shadow_color;
    if (transparency > 0.0f) {
        // keep is 1 minus transparency, with transparency capped at 1. With transparency 0.25 and
        // alpha 255, the alpha becomes 255 * 0.75 + 0.5 = 191.75, which rounds to 192;
        // transparency 1 or more gives 0.
        const float keep = 1.0f - std::min(transparency, 1.0f);
        const auto fade = [keep](std::uint32_t color) {
            const float alpha = static_cast<float>(color >> 24) * keep + 0.5f;
            return with_alpha(color, static_cast<unsigned>(std::nearbyint(alpha)));
        };
        text_color = fade(text_color);
        shadow_color = fade(shadow_color);
    }
    std::size_t letters = 0;
    // Counts the letters in the formatted text by decoding UTF-8, which gives visible_alpha the
    // total to spread the visible part over.
    for (const char* p = text_.data(), *end = p + text_.size(); p < end;) {
        std::size_t used = 0;
        letters += label_impl::is_letter(core::decode_utf8(p, end, &used)) ? 1 : 0;
        p += used;
    }
    const std::size_t q = Shadowed() ? 2 : 1;
    std::size_t ordinal = 0;
    for (std::size_t k = 0; k < quads_.count; ++k) {
        // Shadow quads sit at even indices. The ordinal advances only on the first quad of each
        // pair, so a glyph's shadow and text share one ordinal.
        const bool shadow_quad = q == 2 && k % 2 == 0;
        if (k % q == 0 && label_impl::is_letter(letters_[k].code))
            ++ordinal;
        const std::uint32_t base = shadow_quad ? shadow_color : text_color;
        // A space or "|" glyph counts as the letter before it: it shows with
        // that letter, never before it is typed.
        const unsigned alpha = label_impl::visible_alpha(base >> 24, ordinal, letters, visible_part_, smooth_);
        const std::uint32_t color = with_alpha(base, alpha);
        for (int i = 0; i < 4; ++i)
            quads_.vertices[k * 4 + i].color = color;
    }
}

void CLabel::DoRender()
{
    BringUpToDate();
    // Nothing is drawn without quads or without the graphics kernel.
    if (quads_.count != 0 && kernel_graphics.is_available())
        kernel_graphics->RenderQuads(quads_);
}

void CLabel::UpdateBoundRect()
{
    if (!bounds_dirty_)
        return;
    // Brought up to date first, because Layout can change the base size.
    BringUpToDate();
    const float w = size_.width;
    const float h = size_.height;
    float x = position_.x;
    float y = position_.y;
    if (!fixed_box_) {
        const int h_align = desc_.style.h_align;
        const int v_align = desc_.style.v_align;
        // For an unfixed box the position is the alignment anchor. Centre pulls back half the
        // size, and right or bottom pulls back the whole size: a 100-wide centred label at x 300
        // spans 250 to 350.
        x -= h_align == align_center ? w / 2 : (h_align == align_right || h_align == align_bottom) ? w : 0.0f;
        y -= v_align == align_center ? h / 2 : (v_align == align_right || v_align == align_bottom) ? h : 0.0f;
    }
    bound_rect_ = core::rect2f(x, y, x + w, y + h);
    // When rotated, the four corners are turned about position_, and the axis-aligned box around
    // them becomes the bound rect.
    if (rotation_ != 0.0f) {
        const float radians = rotation_ * degrees_to_radians;
        const float sine = std::sin(radians);
        const float cosine = std::cos(radians);
        const core::point2f corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        core::rect2f box(1e30f, 1e30f, -1e30f, -1e30f);
        for (const core::point2f& c : corners) {
            const float dx = c.x - position_.x;
            const float dy = c.y - position_.y;
            const float rx = position_.x + dx * cosine - dy * sine;
            const float ry = position_.y + dx * sine + dy * cosine;
            box = core::rect2f(std::min(box.left, rx), std::min(box.top, ry), std::max(box.right, rx),
                               std::max(box.bottom, ry));
        }
        bound_rect_ = box;
    }
    bounds_dirty_ = false;
}

bool CLabel::HitTest(unsigned alpha_threshold, float x, float y)
{
    // A threshold of 256 or more can never match, and 0 lets the bound rect decide alone.
    if (alpha_threshold >= 256)
        return false;
    UpdateBoundRect();
    if (x < bound_rect_.left || x > bound_rect_.right || y < bound_rect_.top || y > bound_rect_.bottom)
        return false;
    if (alpha_threshold == 0)
        return true;
    const core::point2f origin = Origin();
    float lx = x - origin.x;
    float ly = y - origin.y;
    // Undoes UpdateVertices: the point is rotated back by -rotation_ and then divided by the
    // scale, so it can be compared with the unscaled letter.rect.
    if (rotation_ != 0.0f) {
        const float radians = -rotation_ * degrees_to_radians;
        const float rx = lx * std::cos(radians) - ly * std::sin(radians);
        const float ry = lx * std::sin(radians) + ly * std::cos(radians);
        lx = rx;
        ly = ry;
    }
    lx /= ScaleMultiplier(scale_.width);
    ly /= ScaleMultiplier(scale_.height);
    const std::size_t q = Shadowed() ? 2 : 1;
    // Only text quads are tested, not shadows. The first letter rect that holds the point decides
    // the result.
    for (std::size_t k = q - 1; k < quads_.count; k += q) {
        const LetterData& letter = letters_[k];
        const core::rect2f& r = letter.rect;
        if (lx < r.left || lx > r.right || ly < r.top || ly > r.bottom)
            continue;
        const core::rect2f& t = letter.tex;
        // Maps the point linearly into the glyph's texels: rect 0..10 over texels 100..120 sends
        // lx 5 to tx 110. A zero-width rect maps to the left texel.
        const float tx = r.right != r.left ? t.left + (lx - r.left) * (t.right - t.left) / (r.right - r.left) : t.left;
        const float ty = r.bottom != r.top ? t.top + (ly - r.top) * (t.bottom - t.top) / (r.bottom - r.top) : t.top;
        // The copy keeps the texture held through the lock and read.
        const core::dynamic_interface<ITexture> texture = quads_.tex; // held while read
        // A missing texture, a texel outside it or a failed lock all count as a hit.
        if (!texture)
            return true;
        const auto width = static_cast<float>(texture->GetWidth());
        const auto height = static_cast<float>(texture->GetHeight());
        if (tx < 0.0f || ty < 0.0f || tx >= width || ty >= height)
            return true;
        const std::uint32_t* pixels = texture->Lock(true, 0, 0, 0, 0);
        if (pixels == nullptr)
            return true;
        // Rows are GetWidth() words apart, as in the lock layout of the engine texture.
        const std::uint32_t pixel =
            pixels[static_cast<std::size_t>(ty) * texture->GetWidth() + static_cast<std::size_t>(tx)];
        texture->Unlock();
        return (pixel >> 24) >= alpha_threshold;
    }
    return false;
}

namespace {

// The middle of one axis of a quad: along its diagonal, or along the other
// one when the first has no extent on that axis.
float quad_middle(float v0, float v1, float v2, float v3)
{
    return v0 != v2 ? (v0 + v2) / 2.0f : (v1 + v3) / 2.0f;
}

} // namespace

unsigned long CLabel::Disassemble(std::vector<std::shared_ptr<CLetter>>& letters, int mode)
{
    BringUpToDate();
    letters.clear();
    const std::size_t q = Shadowed() ? 2 : 1;
    const core::point2f shadow_offset = Shadowed()
                                            ? core::point2f(desc_.style.shadow_offset.x, desc_.style.shadow_offset.y)
                                            : core::point2f();
    for (std::size_t k = q - 1; k < quads_.count; k += q) {
        const LetterData& letter = letters_[k];
        const Vertex* v = &quads_.vertices[k * 4];
        // Mode 0 (and any mode other than 1 or 2) keeps each letter where it is drawn, by
        // anchoring it at the label origin with a hot spot of minus the rect's top-left. Mode 1
        // anchors at the first vertex with no hot spot, and mode 2 anchors at the quad's middle
        // with the hot spot at the rect centre.
        core::point2f hot_spot(-letter.rect.left, -letter.rect.top);
        core::point2f at = Origin();
        if (mode == 1) {
            hot_spot = core::point2f();
            at = core::point2f(v[0].x, v[0].y);
        } else if (mode == 2) {
            hot_spot = core::point2f(letter.rect.width() / 2.0f, letter.rect.height() / 2.0f);
            at = core::point2f(quad_middle(v[0].x, v[1].x, v[2].x, v[3].x), quad_middle(v[0].y, v[1].y, v[2].y, v[3].y));
        }
        // Allocation failures are logged and skipped, so letters can end up shorter than the
        // number of text quads.
        CLetter* made = new (std::nothrow) CLetter(quads_.tex, letter.tex, letter.rect, hot_spot, at, rotation_,
                                                   transparency_, scale_, desc_.style.color, shadow_offset,
                                                   desc_.style.shadow_color);
        if (made == nullptr) {
            if (kernel_log.is_available())
                kernel_log->Error("CLabel::Disassemble new failed");
            continue;
        }
        letters.emplace_back(made);
    }
    // The quad count includes shadow quads: 5 shadowed glyphs return 10 but make 5 letters.
    return quads_.count;
}

} // namespace velmo
