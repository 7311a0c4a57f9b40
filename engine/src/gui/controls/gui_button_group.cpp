/*
 * Keeps an ordered row of buttons or glyphs that act as one selectable group. The group is built
 * from XML in Load or filled later through the InsertItem and AddItem overloads. Each item stores
 * its caption, a unique key, the coordinates it was given and a shared control. PlaceAt and Layout
 * place each control from the previous one by step_, so any insert or removal re-lays out the
 * items after it. selected_ is an index into items_, no_index when nothing is selected; Select
 * moves the pressed state and tells the receiver through Report, while moving, attaching, enabling
 * and modal changes are forwarded to every item control.
 */
#include "gui/gui_button_group.h"

#include "core/handles.h"
#include "gui/gui_button.h"
#include "gui/widget_container.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/locale_cache.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// The text of a locale string, or the alias itself without a locale.
std::string locale_text(const std::string& alias)
{
    // Falls back to the raw alias when no locale cache is running, so captions still show
    // something.
    return rm_locale_cache.is_available() ? rm_locale_cache->GetStringDesc(alias).text : alias;
}

// Widens a key for the %llu in the Require log formats, since varargs need the exact type.
unsigned long long as_ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

} // namespace

CGuiButtonGroup::CGuiButtonGroup(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_FOCUSABLE, MOUSE_TAKES)
{
    Load(node);
}

CGuiButtonGroup::~CGuiButtonGroup() = default;

void CGuiButtonGroup::Load(const CXmlNode& node)
{
    const bool cache = rm_gui_cache.is_available();
    const std::string button_kind = node.GetString("button_kind", "");
    // A group button_kind takes precedence; glyph_kind is read only when button_kind is absent.
    if (!button_kind.empty())
        button_kind_ = cache ? rm_gui_cache->GetButtonDesc(button_kind.c_str()) : nullptr;
    else
        glyph_kind_ = cache ? rm_gui_cache->GetGlyphDesc(node.GetString("glyph_kind", "").c_str()) : nullptr;
    // A named kind that the cache cannot find also ends here, and the group then loads no items.
    if (button_kind_ == nullptr && glyph_kind_ == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("ButtonGroup '%s': button kind is not set. Control ignored.", GetId().c_str());
        return;
    }
    const std::string caption = node.GetString("caption", "");
    // The group caption is a format that each button fills with its item caption; "%s" shows the
    // caption unchanged.
    caption_format_ = caption.empty() ? "%s" : locale_text(caption);
    const int max_items = node.GetInt("max_items", -1);
    if (max_items < -1 && kernel_log.is_available())
        kernel_log->Warning("ButtonGroup '%s': max_items %d is not a count; no limit used.", GetId().c_str(),
                            max_items);
    // Any negative max_items, including the default -1, becomes the largest uint64 value, so the
    // size checks never trigger. Example: max_items 3 allows three items, while -5 warns and then
    // means no limit.
    max_items_ = max_items < 0 ? static_cast<std::uint64_t>(-1) : static_cast<std::uint64_t>(max_items);
    step_ = node.GetVector2f("step", core::vector2f::zero);
    select_always_ = node.GetBool("select_always", false);

    const CXmlNodeList list = node.SelectNodes("Item");
    // An invalid node list counts as no items.
    const std::uint64_t count = list.IsValid() ? list.GetCount() : 0;
    if (count > max_items_ && kernel_log.is_available())
        kernel_log->Error("ButtonGroup '%s': number of items (%i) is greater than max_items (%i). %i items ignored",
                          GetId().c_str(), static_cast<int>(count), static_cast<int>(max_items_),
                          static_cast<int>(count - max_items_));
    // Only the first max_items Item nodes are loaded; the rest are dropped after the error above.
    const std::uint64_t taken = std::min(count, max_items_);
    for (std::uint64_t i = 0; i < taken; ++i) {
        const CXmlNode item = list.GetNode(static_cast<unsigned>(i));
        std::string text = item.GetString("caption", "");
        if (!text.empty())
            text = locale_text(text);
        // An item's own kind names a button kind, else a glyph kind.
        const std::string kind = item.GetString("button_kind", "");
        const GuiButtonDesc* item_button = nullptr;
        const GuiGlyphDesc* item_glyph = nullptr;
        // Without the cache both stay null and InsertItem falls back to the group's kinds; a kind
        // found neither as button nor glyph falls back the same way.
        if (!kind.empty() && cache) {
            item_button = rm_gui_cache->GetButtonDesc(kind.c_str());
            if (item_button == nullptr)
                item_glyph = rm_gui_cache->GetGlyphDesc(kind.c_str());
        }
        // left and top default to unset, so that axis is laid out by PlaceAt unless the XML gives
        // it.
        InsertItem(i, text, item_button, item_glyph, item.GetFloat("left", unset), item.GetFloat("top", unset));
    }
}

// The first item sits at the group's own top-left, and each later one at the previous control's
// current position plus step_; any non-NaN given coordinate overrides that axis. Example: group at
// (100,50), step (0,30) gives (100,50), (100,80), (100,110); if item 1 is given left 200 only, it
// lands at (200,80) and item 2 follows at (200,110).
core::point2f CGuiButtonGroup::PlaceAt(std::uint64_t index, const core::point2f& given) const
{
    core::point2f place(GetLeft(), GetTop());
    if (index > 0) {
        // Reads the previous control's actual position, so item index must be placed after item
        // index - 1.
        const AGuiBaseButton& previous = *items_[static_cast<std::size_t>(index - 1)].control;
        place = core::point2f(previous.GetLeft() + step_.x, previous.GetTop() + step_.y);
    }
    return core::point2f(std::isnan(given.x) ? place.x : given.x, std::isnan(given.y) ? place.y : given.y);
}

// Repositions items from index to the end in order, since each PlaceAt depends on the item before
// it having already moved.
void CGuiButtonGroup::Layout(std::uint64_t index)
{
    for (std::uint64_t i = index; i < items_.size(); ++i) {
        Item& item = items_[static_cast<std::size_t>(i)];
        const core::point2f place = PlaceAt(i, item.position);
        item.control->Move(place.x, place.y);
    }
}

// Central insert used by Load and by every public insert and add overload; returns the new item's
// key, or no_key when the group is full.
CGuiButtonGroup::Key CGuiButtonGroup::InsertItem(std::uint64_t index, const std::string& caption,
                                                 const GuiButtonDesc* button_kind, const GuiGlyphDesc* glyph_kind,
                                                 float left, float top)
{
    if (items_.size() >= max_items_)
        return no_key;
    // Both null means the caller gave no per-item kind, so the group's kind is used.
    if (button_kind == nullptr && glyph_kind == nullptr) {
        button_kind = button_kind_;
        glyph_kind = glyph_kind_;
    }
    // An index past the end appends.
    index = std::min<std::uint64_t>(index, items_.size());
    // Skips no_key and any key still held by an item, so keys stay unique among current items even
    // after last_key_ wraps around.
    do
        ++last_key_;
    while (last_key_ == no_key || HasItem(last_key_));

    // The raw given coordinates are stored in the item so later Layout calls keep honouring them.
    const core::point2f given(left, top);
    const core::point2f place = PlaceAt(index, given);
    std::shared_ptr<AGuiBaseButton> control;
    if (button_kind != nullptr) {
        // Buttons get the group caption format with the item caption as its parameter; glyphs show
        // no caption.
        auto button = std::make_shared<CGuiButton>(button_kind, caption_format_, this, place.x, place.y);
        if (button->GetCaption())
            button->GetCaption()->SetParam(caption);
        control = button;
    } else {
        control = std::make_shared<CGuiGlyph>(glyph_kind, this, place.x, place.y, 0.0f, 0.0f);
    }
    // New controls take over the group's disabled state and container so they match the items
    // added earlier.
    if (!IsEnabled())
        control->Disable();
    if (GetParent() != nullptr)
        control->AttachToContainer(GetParent());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), Item{given, caption, last_key_, control});
    // Only the items after the new one need to move; the new control was already created at its
    // place.
    Layout(index + 1);
    // With select_always_ the first item added becomes selected, which also reports to the
    // receiver.
    if (items_.size() == 1 && select_always_)
        Select(0);
    return last_key_;
}

CGuiButtonGroup::Key CGuiButtonGroup::AddItem(const std::string& caption)
{
    return InsertItem(items_.size(), caption, nullptr, nullptr, unset, unset);
}

CGuiButtonGroup::Key CGuiButtonGroup::AddItem(const std::string& caption, float left, float top)
{
    return InsertItem(items_.size(), caption, nullptr, nullptr, left, top);
}

CGuiButtonGroup::Key CGuiButtonGroup::InsertItem(const std::string& caption, Key before)
{
    return InsertItem(caption, before, unset, unset);
}

CGuiButtonGroup::Key CGuiButtonGroup::InsertItem(const std::string& caption, Key before, float left, float top)
{
    const std::uint64_t index = IndexOf(before);
    // An unknown before key appends at the end instead of failing; nothing is logged, as Require
    // is not used.
    return InsertItem(index == no_index ? items_.size() : index, caption, nullptr, nullptr, left, top);
}

// When selected_ is out of range, the receiver gets no_key and an empty caption.
void CGuiButtonGroup::Report()
{
    IGuiEventReceiver* receiver = GetReceiver();
    if (receiver == nullptr)
        return;
    if (selected_ < items_.size()) {
        const Item& item = items_[static_cast<std::size_t>(selected_)];
        receiver->OnButtonGroupSelectItem(this, item.key, item.caption);
    } else {
        receiver->OnButtonGroupSelectItem(this, no_key, std::string());
    }
}

// An out-of-range index fails; reselecting the current index succeeds without unpressing or
// reporting again.
bool CGuiButtonGroup::Select(std::uint64_t index)
{
    if (index >= items_.size())
        return false;
    if (index == selected_)
        return true;
    // selected_ may be no_index, in which case there is no previous button to release.
    if (selected_ < items_.size())
        items_[static_cast<std::size_t>(selected_)].control->SetPressed(false, true);
    selected_ = index;
    // Keeps the control alive should the receiver remove the item.
    const std::shared_ptr<AGuiBaseButton> control = items_[static_cast<std::size_t>(index)].control;
    control->SetPressed(true, true);
    Report();
    return true;
}

// Linear search returning the first item with that caption, since captions may repeat.
std::uint64_t CGuiButtonGroup::IndexOf(const std::string& caption) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.caption == caption; });
    return it == items_.end() ? no_index : static_cast<std::uint64_t>(it - items_.begin());
}

// Keys are unique among items, so this finds at most one match.
std::uint64_t CGuiButtonGroup::IndexOf(Key key) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == key; });
    return it == items_.end() ? no_index : static_cast<std::uint64_t>(it - items_.begin());
}

// Logs format when the item is missing; format takes the group id and then the caption as %s,
// while the key overload expects %llu.
std::uint64_t CGuiButtonGroup::Require(const std::string& caption, const char* format) const
{
    const std::uint64_t index = IndexOf(caption);
    if (index == no_index && kernel_log.is_available())
        kernel_log->Error(format, GetId().c_str(), caption.c_str());
    return index;
}

std::uint64_t CGuiButtonGroup::Require(Key key, const char* format) const
{
    const std::uint64_t index = IndexOf(key);
    if (index == no_index && kernel_log.is_available())
        kernel_log->Error(format, GetId().c_str(), as_ull(key));
    return index;
}

bool CGuiButtonGroup::SelectItem(const std::string& caption)
{
    const std::uint64_t index =
        Require(caption, "ButtonGroup '%s': select item - caption(%s) does not exist, selection ignored.");
    // Select runs only when the caption was found.
    return index != no_index && Select(index);
}

bool CGuiButtonGroup::SelectItem(Key key)
{
    const std::uint64_t index =
        Require(key, "ButtonGroup '%s': select item - key(%llu) does not exist, selection ignored.");
    return index != no_index && Select(index);
}

bool CGuiButtonGroup::RemoveItemAt(std::uint64_t index)
{
    if (index >= items_.size())
        return false;
    // The local copy keeps the control alive until this call returns, beyond its erase from
    // items_.
    const std::shared_ptr<AGuiBaseButton> control = items_[static_cast<std::size_t>(index)].control;
    control->DetachFromContainer();
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    // Items after the removed one shift up and take over the chained places.
    Layout(index);
    if (selected_ == no_index)
        return true;
    // With select_always_, the item that moved into the removed index is selected, or the first
    // item when the last was removed. Example: three items with item 2 selected; removing it
    // leaves two items and selects index 0.
    if (selected_ == index) {
        selected_ = no_index;
        if (select_always_ && !items_.empty())
            Select(index < items_.size() ? index : 0);
    } else if (selected_ > index) {
        // A selection after the removed item moved down one index; Select with the new index also
        // reports to the receiver.
        Select(selected_ - 1);
    }
    return true;
}

bool CGuiButtonGroup::RemoveItem(const std::string& caption)
{
    const std::uint64_t index = Require(caption, "ButtonGroup '%s': remove item - caption(%s) does not exist.");
    return index != no_index && RemoveItemAt(index);
}

bool CGuiButtonGroup::RemoveItem(Key key)
{
    const std::uint64_t index = Require(key, "ButtonGroup '%s': remove item - key(%llu) does not exist.");
    return index != no_index && RemoveItemAt(index);
}

// Reports the empty selection before the items go, so the receiver never sees a selected_ that
// points past items_.
void CGuiButtonGroup::RemoveAllItems()
{
    if (selected_ != no_index) {
        selected_ = no_index;
        Report();
    }
    // Moving items_ into a local keeps the controls alive while they detach; clear() makes items_
    // surely empty, as a moved-from vector is only valid, not guaranteed empty.
    const std::vector<Item> items = std::move(items_);
    items_.clear();
    for (const Item& item : items)
        item.control->DetachFromContainer();
}

// Precondition: index must be valid, as no range check is made, so callers pass an index found by
// Require. The shown text changes only when the group has a button kind and the control is a
// CGuiButton with a caption; the stored caption always changes.
bool CGuiButtonGroup::SetCaptionAt(std::uint64_t index, const std::string& new_caption)
{
    Item& item = items_[static_cast<std::size_t>(index)];
    if (button_kind_ != nullptr)
        if (auto* button = dynamic_cast<CGuiButton*>(item.control.get()); button != nullptr && button->GetCaption())
            button->GetCaption()->SetParam(new_caption);
    item.caption = new_caption;
    return true;
}

bool CGuiButtonGroup::SetItemCaption(const std::string& caption, const std::string& new_caption)
{
    const std::uint64_t index =
        Require(caption, "ButtonGroup '%s': set item - caption(%s) does not exist, setting ignored.");
    return index != no_index && SetCaptionAt(index, new_caption);
}

bool CGuiButtonGroup::SetItemCaption(Key key, const std::string& new_caption)
{
    const std::uint64_t index =
        Require(key, "ButtonGroup '%s': set item - key(%llu) does not exist, setting ignored.");
    return index != no_index && SetCaptionAt(index, new_caption);
}

bool CGuiButtonGroup::HasItem(const std::string& caption) const { return IndexOf(caption) != no_index; }

bool CGuiButtonGroup::HasItem(Key key) const { return IndexOf(key) != no_index; }

// With repeated captions this returns the first matching item's key.
CGuiButtonGroup::Key CGuiButtonGroup::GetItemKey(const std::string& caption) const
{
    const std::uint64_t index = IndexOf(caption);
    return index == no_index ? no_key : items_[static_cast<std::size_t>(index)].key;
}

std::string CGuiButtonGroup::GetItemCaption(Key key) const
{
    const std::uint64_t index = IndexOf(key);
    return index == no_index ? std::string() : items_[static_cast<std::size_t>(index)].caption;
}

CGuiButtonGroup::Key CGuiButtonGroup::GetSelectedKey() const
{
    return selected_ < items_.size() ? items_[static_cast<std::size_t>(selected_)].key : no_key;
}

std::string CGuiButtonGroup::GetSelectedCaption() const
{
    return selected_ < items_.size() ? items_[static_cast<std::size_t>(selected_)].caption : std::string();
}

// A locked button selects its item, making the row act like radio buttons; a control matching no
// item is ignored.
void CGuiButtonGroup::OnButtonLock(AGuiBaseButton* control)
{
    const auto it = std::find(items_.begin(), items_.end(), control);
    if (it != items_.end())
        Select(static_cast<std::uint64_t>(it - items_.begin()));
}

// Unlocking a button leaves the selection as it is.
void CGuiButtonGroup::OnButtonUnlock(AGuiBaseButton*) {}

// Shifts every control by the group's offset instead of re-running Layout, so the relative spacing
// stays.
bool CGuiButtonGroup::DoMove(float& x, float& y)
{
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    for (Item& item : items_) {
        // Given places move with the group, so a later layout keeps them.
        item.position.x += dx;
        // A NaN axis stays NaN after adding the offset, so an unset coordinate remains unset.
        item.position.y += dy;
        item.control->Move(item.control->GetLeft() + dx, item.control->GetTop() + dy);
    }
    return true;
}

bool CGuiButtonGroup::DoContains(float x, float y)
{
    // Only the item controls take hits; the gaps between them do not.
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.control->Contains(x, y); });
}

void CGuiButtonGroup::DoAttach()
{
    for (const Item& item : items_)
        item.control->AttachToContainer(GetParent());
}

void CGuiButtonGroup::DoDetach()
{
    for (const Item& item : items_)
        item.control->DetachFromContainer();
}

void CGuiButtonGroup::DoEnable()
{
    for (const Item& item : items_)
        item.control->Enable();
}

void CGuiButtonGroup::DoDisable()
{
    for (const Item& item : items_)
        item.control->Disable();
}

void CGuiButtonGroup::DoSetModal()
{
    // Each item copies the group's current modal flag.
    for (const Item& item : items_)
        item.control->SetModal(IsModal());
}

} // namespace velmo
