/*
 * A two-state check box control whose look comes from a GuiCheckBoxDesc, either a named kind from
 * the GUI cache or one parsed from the control's own XML node. SetDesc builds the box and check
 * sprites and an optional caption label placed to the right of the box. The mouse handlers toggle
 * checked_ through SetChecked, which notifies the receiver, and updating and rendering skip the
 * check sprite while unchecked.
 */
#include "gui/gui_check_box.h"

#include "core/handles.h"
#include "gui/gui_label.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/gui_parsers.h"
#include "resources/locale_cache.h"
#include "resources/sprite_cache.h"
#include "systems/media.h"

#include <memory>

namespace velmo {

namespace {

void play(const std::string& alias)
{
    // Empty aliases and a missing media system play nothing.
    if (!alias.empty() && engine_media.is_available())
        engine_media->PlaySound(alias);
}

} // namespace

CGuiCheckBox::CGuiCheckBox(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    const std::string kind = node.GetString("kind", "");
    if (const GuiCheckBoxDesc* desc =
            rm_gui_cache.is_available() ? rm_gui_cache->GetCheckBoxDesc(kind.c_str()) : nullptr) {
        SetDesc(desc, node);
        return;
    }
    // When the cache has no such kind, the desc is parsed from this node into a local; SetDesc
    // builds sprites and copies sounds from it and keeps no pointer to it.
    GuiCheckBoxDesc own;
    ParseGuiCheckBoxDesc(node, own);
    SetDesc(&own, node);
}

void CGuiCheckBox::SetDesc(const GuiCheckBoxDesc* kind, const CXmlNode& node)
{
    if (kind == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Check box '%s': kind not set. Control ignored.", GetId().c_str());
        return;
    }
    // Used when no sprite cache runs, so the sprites are still created, with a default desc.
    static const SpriteDesc none;
    const auto make = [this](const GuiCheckBoxDesc::Part& part) {
        const SpriteDesc& desc = rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(part.sprite.c_str()) : none;
        // Each part sits at its offset from the control's top-left with the part's own size.
        return std::make_shared<CSprite>(desc, GetLeft() + part.offset.x, GetTop() + part.offset.y,
                                           part.size.width, part.size.height, 0.0f);
    };
    box_ = make(kind->box);
    check_ = make(kind->check);
    hover_sound_ = kind->hover_sound;
    pressed_sound_ = kind->pressed_sound;
    // A previous caption is dropped even when the node has no Caption child.
    caption_.reset();
    const CXmlNode own = node.IsValid() ? node.SelectNode("Caption") : CXmlNode();
    if (!node.IsValid() || !own.IsValid())
        return;
    GuiLabelDesc text;
    ParseGuiLabelDesc(own, text);
    const core::vector2f offset = own.GetVector2f("offset", core::vector2f::zero);
    const LabelStyle& style = GuiLabelStyle(text.style);
    caption_ = std::make_shared<CLabel>(text.text, style, 0.0f, 0.0f, 0.0f, 0.0f, text.angle);
    // The bound rect is refreshed first so that GetSize reports the label's real size before it is
    // placed.
    caption_->UpdateBoundRect();
    const core::size2f box = box_->GetSize();
    const core::size2f caption = caption_->GetSize();
    // The caption starts 5 units right of the box and is centred on it vertically. Example: box
    // height 20, caption height 12, offset 0 gives y = top + 4.
    caption_->Move(GetLeft() + box.width + 5.0f + offset.x,
                   GetTop() + (box.height - caption.height) / 2.0f + offset.y);
}

void CGuiCheckBox::SetChecked(bool checked)
{
    // Setting the same value neither changes state nor notifies.
    if (checked == checked_)
        return;
    checked_ = checked;
    if (IGuiEventReceiver* receiver = GetReceiver())
        receiver->OnCheckBoxChange(this);
}

void CGuiCheckBox::DoEnterMouse()
{
    play(hover_sound_);
    CGuiControl::DoEnterMouse();
}

void CGuiCheckBox::DoPressMainButton()
{
    play(pressed_sound_);
    pressed_ = 1;
}

void CGuiCheckBox::DoReleaseMainButton()
{
    // Toggles only when the press began on this control and the pointer is still over it on
    // release; pressed_ is cleared only in DoLoseLock.
    if (pressed_ == 1 && IsMouseOver())
        SetChecked(!checked_);
}

void CGuiCheckBox::DoLoseLock()
{
    pressed_ = 0;
}

bool CGuiCheckBox::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    if (box_)
        box_->MoveBy(dx, dy);
    if (caption_)
        caption_->MoveBy(dx, dy);
    if (check_)
        check_->MoveBy(dx, dy);
    return true;
}

bool CGuiCheckBox::DoContains(float x, float y)
{
    // Only the box sprite is clickable, with mouse transparency honoured; the caption is not.
    return box_ && box_->HitTest(GetMouseTransparency(), x, y);
}

bool CGuiCheckBox::DoUpdate(float dt)
{
    if (box_)
        box_->Update(dt);
    if (caption_)
        caption_->Update(dt);
    // The check is updated and drawn only while checked, and it is drawn last so it sits on top of
    // the box.
    if (check_ && checked_)
        check_->Update(dt);
    return true;
}

void CGuiCheckBox::DoRender()
{
    if (box_)
        box_->Render();
    if (caption_)
        caption_->Render();
    if (check_ && checked_)
        check_->Render();
}

// The rectangle covers the check sprite even while unchecked, so its size does not change on
// toggle.
core::rect2f CGuiCheckBox::GetRect() const
{
    core::rect2f rect;
    if (box_)
        rect.join(box_->UpdateBoundRect());
    if (check_)
        rect.join(check_->UpdateBoundRect());
    if (caption_) {
        caption_->UpdateBoundRect();
        rect.join(caption_->GetBoundRect());
    }
    return rect;
}

} // namespace velmo
