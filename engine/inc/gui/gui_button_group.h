// A list of items, each shown by its own button or glyph, with at most one
// selected.  Items carry a caption and a key that stays theirs for the
// group's life; they are laid out from the group's corner by a fixed step
// unless they give their own position.  The item controls are siblings of
// the group in its container and report to the group, which selects the
// item whose control locks and reports the selection to its own receiver.
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class CGuiButtonGroup : public CGuiControl, public GuiControlCreator<CGuiButtonGroup>, public IGuiEventReceiver {
public:
    using Key = std::uint64_t;
    static constexpr Key no_key = static_cast<Key>(-1);
    static constexpr std::uint64_t no_index = static_cast<std::uint64_t>(-1);
    // A coordinate that was not given.
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    struct Item {
        core::point2f position; // a coordinate that is not a number was not given
        std::string caption;
        Key key = no_key;
        std::shared_ptr<AGuiBaseButton> control;

        bool operator==(const AGuiBaseButton* other) const { return control.get() == other; }
    };

    CGuiButtonGroup(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiButtonGroup() override;

    // The key of the new item, or no_key when the group is full.  Without
    // kinds the group's are used.
    Key InsertItem(std::uint64_t index, const std::string& caption, const GuiButtonDesc* button_kind,
                   const GuiGlyphDesc* glyph_kind, float left, float top);
    Key AddItem(const std::string& caption);
    Key AddItem(const std::string& caption, float left, float top);
    // Before the item with that key (at the end when none has it).
    Key InsertItem(const std::string& caption, Key before);
    Key InsertItem(const std::string& caption, Key before, float left, float top);

    bool Select(std::uint64_t index);
    bool SelectItem(const std::string& caption);
    bool SelectItem(Key key);
    bool RemoveItemAt(std::uint64_t index);
    bool RemoveItem(const std::string& caption);
    bool RemoveItem(Key key);
    void RemoveAllItems();
    bool SetItemCaption(const std::string& caption, const std::string& new_caption);
    bool SetItemCaption(Key key, const std::string& new_caption);

    bool HasItem(const std::string& caption) const;
    bool HasItem(Key key) const;
    Key GetItemKey(const std::string& caption) const;
    std::string GetItemCaption(Key key) const;
    Key GetSelectedKey() const;
    std::string GetSelectedCaption() const;

    const std::vector<Item>& GetItems() const { return items_; }
    std::uint64_t GetSelectedIndex() const { return selected_; }
    // The layout's "max_items"; without one, the largest count.
    std::uint64_t GetMaxItems() const { return max_items_; }

    // The item controls' reports.
    void OnButtonLock(AGuiBaseButton* control) override;
    void OnButtonUnlock(AGuiBaseButton* control) override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoAttach() override;
    void DoDetach() override;
    void DoEnable() override;
    void DoDisable() override;
    void DoSetModal() override;
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}

private:
    void Load(const CXmlNode& node);
    std::uint64_t IndexOf(const std::string& caption) const;
    std::uint64_t IndexOf(Key key) const;
    // The index, or no_index after the error `format` with the group's id
    // and the caption or key.
    std::uint64_t Require(const std::string& caption, const char* format) const;
    std::uint64_t Require(Key key, const char* format) const;
    bool SetCaptionAt(std::uint64_t index, const std::string& new_caption);
    // Places the controls from `index` to the end.
    void Layout(std::uint64_t index);
    // The automatic place of the item at `index`.
    core::point2f PlaceAt(std::uint64_t index, const core::point2f& given) const;
    void Report();

    const GuiButtonDesc* button_kind_ = nullptr;
    const GuiGlyphDesc* glyph_kind_ = nullptr;
    core::vector2f step_;
    std::uint64_t max_items_ = static_cast<std::uint64_t>(-1);
    std::string caption_format_;
    std::vector<Item> items_;
    std::uint64_t selected_ = no_index;
    Key last_key_ = no_key;
    bool select_always_ = false;
};

} // namespace velmo
