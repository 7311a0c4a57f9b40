/*
 * Implements GUI push buttons with three types. A shared base runs a state machine (normal, hover,
 * pressed, disabled) from mouse events and calls, and a glyph button draws one sprite per state. A
 * full button combines an optional panel, an inner glyph and up to two text captions. The base
 * turns presses and releases into down, up and click reports, sounds, and lock or unlock notices
 * to the receiver according to the kind's mode. It calls the subclass's DoChangeState only when
 * the state really changes. CGuiButton passes each state on to its inner glyph and, when the kind
 * gives color steps, fades caption and glyph colors over that many updates.
 */
#include "gui/gui_button.h"

#include "core/color.h"
#include "core/handles.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/locale_cache.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "systems/media.h"

#include <memory>

namespace velmo {

namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;
// Disabled caption color used when the caption gives none.
constexpr std::uint32_t default_disabled_color = 0xFF808080u;

// start + (target - start) * fraction per channel, clamped.
std::uint32_t blend(std::uint32_t start, std::uint32_t target, float fraction)
{
    // Fraction 0 gives start and fraction 1 gives target. The clamp keeps each channel within
    // range if the sum overshoots.
    const core::color4f from(start);
    core::color4f mixed = from + (core::color4f(target) - from) * fraction;
    return mixed.clamp().to_argb();
}

// Relies on NORMAL..DISABLED being contiguous; the same values index the per-state color arrays.
bool valid_state(int state) { return state >= AGuiBaseButton::NORMAL && state <= AGuiBaseButton::DISABLED; }

} // namespace

// ---------------------------------------------------------------------------
// AGuiBaseButton

AGuiBaseButton::AGuiBaseButton(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
}

AGuiBaseButton::AGuiBaseButton(IGuiEventReceiver* receiver, float x, float y)
    : CGuiControl(receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    SetPosition(x, y);
}

bool AGuiBaseButton::SetDesc(const GuiBaseButtonDesc* kind)
{
    // A null kind logs an error and returns false, so subclasses build no look at all.
    if (kind == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Button '%s': kind not set. Control ignored.", GetId().c_str());
        return false;
    }
    // The kind's size applies only while the control has none. An explicit size wins, as in the
    // glyph constructor that calls SetSize before SetDesc.
    if (GetWidth() == 0.0f && GetHeight() == 0.0f)
        SetSize(kind->width, kind->height);
    mode_ = kind->mode;
    hover_sound_ = kind->hover_sound;
    pressed_sound_ = kind->pressed_sound;
    return true;
}

void AGuiBaseButton::SetState(int state)
{
    // Setting the same state again calls no DoChangeState, so animations and fades are not
    // restarted.
    if (state == state_)
        return;
    state_ = state;
    DoChangeState(state);
}

void AGuiBaseButton::PlaySound(const std::string& alias) const
{
    if (!alias.empty() && engine_media.is_available())
        engine_media->PlaySound(alias);
}

void AGuiBaseButton::Lock(bool locked)
{
    locked_ = locked;
    // The receiver may be null; the lock flag is stored either way.
    if (IGuiEventReceiver* receiver = GetReceiver()) {
        if (locked)
            receiver->OnButtonLock(this);
        else
            receiver->OnButtonUnlock(this);
    }
}

void AGuiBaseButton::SetPressed(bool pressed, bool silent)
{
    if (pressed) {
        // Pressing an already pressed button gives no second down report and no sound.
        if (state_ == PRESSED)
            return;
        ReportDown(btn::MAIN);
        SetState(PRESSED);
        if (!silent)
            PlaySound(pressed_sound_);
        if (Toggles())
            Lock(true);
        return;
    }
    // Releasing counts as a click only when the mouse is over the button; otherwise it just
    // returns to normal.
    if (state_ != PRESSED)
        return;
    ReportUp(btn::MAIN);
    if (IsMouseOver()) {
        ReportClick(btn::MAIN);
        SetState(HOVER);
    } else {
        SetState(NORMAL);
    }
    if (Toggles())
        Lock(false);
}

void AGuiBaseButton::DoEnable()
{
    // Enabling lands on hover when the mouse is already over the button.
    SetState(IsMouseOver() ? HOVER : NORMAL);
}

void AGuiBaseButton::DoDisable()
{
    SetState(DISABLED);
}

void AGuiBaseButton::DoEnterMouse()
{
    // A pressed button stays pressed when the mouse comes back, and plays no hover sound.
    if (state_ != PRESSED) {
        PlaySound(hover_sound_);
        SetState(HOVER);
    }
    CGuiControl::DoEnterMouse();
}

void AGuiBaseButton::DoLeaveMouse()
{
    // Leaving a disabled button keeps it disabled.
    if (IsEnabled() && state_ != PRESSED)
        SetState(NORMAL);
    CGuiControl::DoLeaveMouse();
}

void AGuiBaseButton::DoLoseLock()
{
    if (!IsEnabled())
        return;
    // A locked toggling button keeps its look. An unlocked one drops to normal, or to hover if the
    // mouse is over and it is not pressed.
    if (Toggles()) {
        if (locked_)
            return;
        if (!IsMouseOver())
            SetState(NORMAL);
        else if (state_ != PRESSED)
            SetState(HOVER);
        return;
    }
    SetState(IsMouseOver() ? HOVER : NORMAL);
}

void AGuiBaseButton::DoPressMainButton()
{
    // Presses are taken only in click mode or by toggling kinds, and only with the mouse over. The
    // state before the press lets the release tell a press from an unpress.
    if ((mode_ != gui_button_click && !Toggles()) || !IsMouseOver())
        return;
    state_before_press_ = state_;
    // Lock mode always sounds. Other modes sound only when the button was not already pressed, so
    // pressing a held radio button is silent.
    if (mode_ == gui_button_lock || state_before_press_ != PRESSED)
        PlaySound(pressed_sound_);
    SetState(PRESSED);
    ReportDown(btn::MAIN);
}

void AGuiBaseButton::DoReleaseMainButton()
{
    if (state_ != PRESSED)
        return;
    ReportUp(btn::MAIN);
    if (!IsMouseOver()) {
        // A release outside reports no click. Click mode returns to normal, and other modes
        // restore the pre-press state, which cancels the toggle.
        SetState(mode_ == gui_button_click ? static_cast<int>(NORMAL) : state_before_press_);
        return;
    }
    const bool was_pressed = state_before_press_ == PRESSED;
    // Inside, a lock button flips: if it was pressed, it goes to hover and unlocks; if not, it
    // stays pressed and locks. A radio button keeps PRESSED and locks only if it was not pressed
    // before.
    if (mode_ == gui_button_click)
        SetState(HOVER);
    else if (mode_ == gui_button_lock)
        SetState(was_pressed ? HOVER : PRESSED);
    ReportClick(btn::MAIN);
    if (mode_ == gui_button_lock)
        Lock(!was_pressed);
    else if (mode_ == gui_button_radio && !was_pressed)
        Lock(true);
}

void AGuiBaseButton::DoPressOtherButton()
{
    // Other mouse buttons change no state; they only report, and click when released over the
    // control.
    ReportDown(btn::OTHER);
}

void AGuiBaseButton::DoReleaseOtherButton()
{
    ReportUp(btn::OTHER);
    if (IsMouseOver())
        ReportClick(btn::OTHER);
}

// ---------------------------------------------------------------------------
// CGuiGlyph

CGuiGlyph::CGuiGlyph(const CXmlNode& node, IGuiEventReceiver* receiver) : AGuiBaseButton(node, receiver)
{
    const std::string kind = node.GetString("kind", "");
    // Takes the cached kind named by the kind attribute. Otherwise it parses the element into a
    // local record that lives only for this call, since SetDesc builds sprites and copies fields
    // without keeping the pointer.
    if (const GuiGlyphDesc* desc = rm_gui_cache.is_available() ? rm_gui_cache->GetGlyphDesc(kind.c_str()) : nullptr) {
        SetDesc(desc);
        return;
    }
    GuiGlyphDesc own;
    ParseGuiGlyphDesc(node, own);
    SetDesc(&own);
}

CGuiGlyph::CGuiGlyph(const GuiGlyphDesc* kind, IGuiEventReceiver* receiver, float x, float y, float width,
                     float height)
    : AGuiBaseButton(receiver, x, y)
{
    // The size comes first, so the kind's own size does not override it.
    SetSize(width, height);
    SetDesc(kind);
}

std::shared_ptr<CSprite> CGuiGlyph::MakeSprite(const std::string& alias) const
{
    static const SpriteDesc none;
    const SpriteDesc& desc = rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(alias.c_str()) : none;
    // Each state sprite is stretched to the control's current rectangle.
    return std::make_shared<CSprite>(desc, GetLeft(), GetTop(), GetWidth(), GetHeight(), 0.0f);
}

void CGuiGlyph::SetDesc(const GuiGlyphDesc* kind)
{
    if (!AGuiBaseButton::SetDesc(kind))
        return;
    normal_ = MakeSprite(kind->normal_sprite);
    // Missing hover and pressed sprites share the normal sprite object. A missing disabled sprite
    // is made later in DoChangeState, and the focus sprite is optional.
    disabled_ = kind->disabled_sprite.empty() ? nullptr : MakeSprite(kind->disabled_sprite);
    hover_ = kind->hover_sprite.empty() ? normal_ : MakeSprite(kind->hover_sprite);
    pressed_ = kind->pressed_sprite.empty() ? normal_ : MakeSprite(kind->pressed_sprite);
    focus_ = kind->focus_sprite.empty() ? nullptr : MakeSprite(kind->focus_sprite);
    // SetState skips DoChangeState when the state is unchanged, for example on a second SetDesc
    // while still NORMAL. Clearing current_ lets the check below force it, so current_ is never
    // left pointing at an old sprite.
    current_ = nullptr;
    SetState(IsEnabled() ? NORMAL : DISABLED);
    if (!current_)
        DoChangeState(GetState());
}

const std::shared_ptr<CSprite>& CGuiGlyph::GetStateSprite(int state) const
{
    // The static empty pointer keeps the returned reference valid for unknown states.
    static const std::shared_ptr<CSprite> none;
    switch (state) {
    case NORMAL:
        return normal_;
    case HOVER:
        return hover_;
    case PRESSED:
        return pressed_;
    case DISABLED:
        // Disabled falls back to normal until a gray copy exists.
        return disabled_ ? disabled_ : normal_;
    default:
        return none;
    }
}

std::uint32_t CGuiGlyph::GetColor() const
{
    // The first vertex's color stands for the sprite's color; white when nothing is shown.
    return current_ ? current_->GetQuad().v[0].color : white;
}

std::uint32_t CGuiGlyph::GetStateColor(int state) const
{
    const std::shared_ptr<CSprite>& sprite = GetStateSprite(state);
    return sprite ? sprite->GetQuad().v[0].color : white;
}

void CGuiGlyph::DoChangeState(int state)
{
    // Without a normal sprite no state has a look, so nothing is chosen.
    if (!normal_)
        return;
    // On the first disabled state, a copy of the normal sprite is made and given the gray version
    // of its texture. Without the texture cache it stays a plain copy.
    if (state == DISABLED && !disabled_) {
        disabled_ = std::make_shared<CSprite>(*normal_);
        if (rm_texture_cache.is_available())
            disabled_->SetTexture(rm_texture_cache->GetGrayTexture(normal_->GetTexture()));
    }
    // Unknown states show the normal sprite. Each change restarts that sprite's animation.
    current_ = valid_state(state) ? GetStateSprite(state) : normal_;
    if (AAnimation<CSprite>* animation = current_->GetAnimation())
        animation->Play();
}

bool CGuiGlyph::DoMove(float& x, float& y)
{
    // Every state sprite is moved, not just the current one, so switching states keeps the
    // position.
    for (CSprite* sprite : {normal_.get(), hover_.get(), pressed_.get(), disabled_.get(), focus_.get()})
        if (sprite != nullptr)
            sprite->Move(x, y);
    return true;
}

bool CGuiGlyph::DoContains(float x, float y)
{
    // Hit testing uses the shown sprite with the control's mouse transparency.
    return current_ && current_->HitTest(GetMouseTransparency(), x, y);
}

bool CGuiGlyph::DoUpdate(float dt)
{
    if (current_)
        current_->Update(dt);
    // The focus sprite runs and draws over the current sprite only while the control is focused.
    if (focus_ && IsFocused())
        focus_->Update(dt);
    return true;
}

void CGuiGlyph::DoRender()
{
    if (current_)
        current_->Render();
    if (focus_ && IsFocused())
        focus_->Render();
}

// ---------------------------------------------------------------------------
// CGuiButton

CGuiButton::CGuiButton(const CXmlNode& node, IGuiEventReceiver* receiver) : AGuiBaseButton(node, receiver)
{
    const std::string kind = node.GetString("kind", "");
    // A cached kind gets the element, so a Caption child can adjust it. A kind parsed from the
    // element itself gets none.
    if (const GuiButtonDesc* desc = rm_gui_cache.is_available() ? rm_gui_cache->GetButtonDesc(kind.c_str()) : nullptr) {
        SetDesc(desc, &node);
        return;
    }
    GuiButtonDesc own;
    ParseGuiButtonDesc(node, own);
    SetDesc(&own, nullptr);
}

CGuiButton::CGuiButton(const GuiButtonDesc* kind, const std::string& text, IGuiEventReceiver* receiver, float x,
                       float y)
    : AGuiBaseButton(receiver, x, y)
{
    SetDesc(kind, nullptr);
    // Text given here replaces the caption's text, but only when the kind has a caption.
    if (caption_ && !text.empty())
        caption_->SetFreeText(text);
}

std::shared_ptr<CLabel> CGuiButton::MakeCaption(const GuiButtonDesc::Caption& caption,
                                                  std::uint32_t colors[4]) const
{
    const LabelStyle& style = GuiLabelStyle(caption.label.style);
    const float x = GetLeft() + caption.offset.x;
    const float y = GetTop() + caption.offset.y;
    // A kind's caption names no string when its buttons bring their own
    // text (a button group's items): nothing to look up.
    LabelDesc blank;
    blank.style = style;
    // With no text named, the label is built blank in the caption's style and waits for free text.
    auto label = caption.label.text.empty()
                     ? std::make_shared<CLabel>(blank, x, y, 0.0f, 0.0f, caption.label.angle)
                     : std::make_shared<CLabel>(caption.label.text, style, x, y, 0.0f, 0.0f, caption.label.angle);
    const std::uint32_t normal = label->GetDesc().style.color;
    colors[NORMAL] = normal;
    // A zero color means unset. Hover and pressed fall back to the label's own color, and disabled
    // to default_disabled_color.
    colors[HOVER] = caption.hover_color != 0 ? caption.hover_color : normal;
    colors[PRESSED] = caption.pressed_color != 0 ? caption.pressed_color : normal;
    colors[DISABLED] = caption.disabled_color != 0 ? caption.disabled_color : default_disabled_color;
    return label;
}

void CGuiButton::SetDesc(const GuiButtonDesc* kind, const CXmlNode* node)
{
    if (!AGuiBaseButton::SetDesc(kind))
        return;
    if (kind->has_panel)
        panel_ = std::make_shared<CGuiPanel>(&kind->panel, GetLeft() + kind->panel_offset.x,
                                             GetTop() + kind->panel_offset.y, GetWidth(), GetHeight());
    if (kind->has_glyph) {
        // The inner glyph shares the receiver. Its per-state sprite colors are captured here as
        // the targets for fades.
        glyph_ = std::make_shared<CGuiGlyph>(&kind->glyph, GetReceiver(), GetLeft() + kind->glyph_offset.x,
                                             GetTop() + kind->glyph_offset.y, GetWidth(), GetHeight());
        for (int state = NORMAL; state <= DISABLED; ++state)
            glyph_colors_[state] = glyph_->GetStateColor(state);
    }
    const CXmlNode own = node != nullptr ? node->SelectNode("Caption") : CXmlNode();
    if (node != nullptr && own.IsValid()) {
        // Starts from a copy of the kind's caption, so attributes the Caption child does not give
        // keep the kind's values.
        GuiButtonDesc::Caption caption = kind->caption;
        ParseGuiButtonCaption(own, caption);
        caption_ = MakeCaption(caption, caption_colors_);
    } else if (kind->caption.present) {
        caption_ = MakeCaption(kind->caption, caption_colors_);
    }
    // The second caption comes only from the kind, and it changes color at once, never fading.
    if (kind->caption2.present)
        caption2_ = MakeCaption(kind->caption2, caption2_colors_);
    color_ani_steps_ = kind->color_ani_steps;
    // The first look shows at once; only later changes of state fade.
    const int state = IsEnabled() ? NORMAL : DISABLED;
    SetState(state);
    // SetState may have started a fade through DoChangeState. Zeroing steps_left_ cancels it, and
    // the colors are set directly below.
    steps_left_ = 0;
    if (caption_)
        caption_->SetColor(caption_colors_[state]);
    if (glyph_ && glyph_->GetCurrentSprite())
        glyph_->GetCurrentSprite()->SetColor(glyph_colors_[state]);
}

std::uint32_t CGuiButton::CaptionColor() const
{
    return caption_ ? caption_->GetDesc().style.color : 0;
}

void CGuiButton::DoChangeState(int state)
{
    if (!valid_state(state))
        return;
    const bool animate = color_ani_steps_ > 0;
    // With steps, the caption color is not set here. Its current color is saved as the fade start,
    // and nothing fades when it already matches the target.
    if (caption_) {
        if (!animate) {
            caption_->SetColor(caption_colors_[state]);
        } else if (CaptionColor() != caption_colors_[state]) {
            caption_start_color_ = CaptionColor();
            steps_left_ = color_ani_steps_;
        }
    }
    if (caption2_)
        caption2_->SetColor(caption2_colors_[state]);
    if (glyph_) {
        // The glyph's color is read before it switches sprites. The new sprite then starts from
        // the old color, so the fade continues from what was shown. Caption and glyph share one
        // step counter.
        const std::uint32_t start = glyph_->GetColor();
        glyph_start_color_ = start;
        glyph_->SetState(state);
        if (const std::shared_ptr<CSprite>& sprite = glyph_->GetCurrentSprite()) {
            if (!animate) {
                sprite->SetColor(glyph_colors_[state]);
            } else if (start != glyph_colors_[state]) {
                sprite->SetColor(start);
                steps_left_ = color_ani_steps_;
            }
        }
    }
}

bool CGuiButton::DoUpdate(float dt)
{
    if (steps_left_ != 0) {
        --steps_left_;
        const int state = GetState();
        if (valid_state(state)) {
            // With 4 steps, updates give fractions 0.25 and 0.5 while steps_left_ is 3 and 2. At 1
            // the exact target is set, and the fade ends at 0. The divisor is nonzero because
            // steps_left_ is only ever set from a positive color_ani_steps_.
            const bool between = steps_left_ >= 2;
            const float fraction =
                static_cast<float>(color_ani_steps_ - steps_left_) / static_cast<float>(color_ani_steps_);
            if (caption_)
                caption_->SetColor(between ? blend(caption_start_color_, caption_colors_[state], fraction)
                                           : caption_colors_[state]);
            if (glyph_ && glyph_->GetCurrentSprite())
                glyph_->GetCurrentSprite()->SetColor(
                    between ? blend(glyph_start_color_, glyph_colors_[state], fraction) : glyph_colors_[state]);
        }
    }
    if (panel_)
        panel_->Update(dt);
    if (glyph_)
        glyph_->Update(dt);
    if (caption_)
        caption_->Update(dt);
    if (caption2_)
        caption2_->Update(dt);
    return true;
}

bool CGuiButton::DoMove(float& x, float& y)
{
    // The offset comes from the button's current corner, so panel, glyph and captions keep their
    // places relative to it.
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    if (panel_)
        panel_->Move(panel_->GetLeft() + dx, panel_->GetTop() + dy);
    if (glyph_)
        glyph_->Move(glyph_->GetLeft() + dx, glyph_->GetTop() + dy);
    if (caption_)
        caption_->MoveBy(dx, dy);
    if (caption2_)
        caption2_->MoveBy(dx, dy);
    return true;
}

bool CGuiButton::DoContains(float x, float y)
{
    // With a glyph, hits follow its sprite shape; otherwise the base widget test is used.
    return glyph_ ? glyph_->Contains(x, y) : AWidget::DoContains(x, y);
}

void CGuiButton::DoRender()
{
    // The panel draws first, then the glyph, with the captions on top.
    if (panel_)
        panel_->Render();
    if (glyph_)
        glyph_->Render();
    if (caption_)
        caption_->Render();
    if (caption2_)
        caption2_->Render();
}

} // namespace velmo
