/*
 * Holds the player-profile dialogs: a paged list of players, the entry of a new player's name, and
 * confirmation and notice messages. Each dialog is built closed, sets a result from its clicked
 * control, and leaves that result for the caller to read. Most of them find their controls through
 * ProfileDialogContent, so layouts with or without an "ID_BOX" page control both work. The list
 * pages its button group by rows and columns and enables its buttons from the selection and the
 * player count. The name entry runs each edit through ApplyUserNameRules and checks the result
 * against the stored profiles.
 */
#include "scenes/menu/user_dialogs.h"

#include "core/handles.h"
#include "core/ustring.h"
#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_text_edit.h"
#include "kernel/input.h"
#include "player_notices.h"
#include "resources/locale_cache.h"
#include "systems/media.h"
#include "user/user_profiles.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

// The code opens at most one of the warning and the name-taken message at a time.
const char* const name_id = "ID_USER_NAME";
const char* const warning_id = "ID_PRESS_INVALID_SYMBOL";
const char* const name_exists_id = "ID_NAME_ALREADY_EXIST";

const velmo::CDialogResults select_results{{"ID_OK", CUserSelectDialog::RESULT_OK},
                                           {"ID_CANCEL", CUserSelectDialog::RESULT_CANCEL},
                                           {"ID_DELETE", CUserSelectDialog::RESULT_DELETE},
                                           {"ID_NEW", CUserSelectDialog::RESULT_NEW}};
const velmo::CDialogResults add_results{{"ID_CANCEL", CAddUserDialog::RESULT_CANCEL}};
const velmo::CDialogResults exists_results{{"ID_OK", CUserExistsDialog::RESULT_OK}};
const velmo::CDialogResults notice_results{{"ID_OK", CNoticeDialog::RESULT_OK}};
const char* const notice_text_id = "ID_NOTICE_TEXT";
// The title label's alias, plus a topic suffix, picks a notice's title.
const char* const notice_title_id = "title";
// The room a player's name leaves on each side of its button.
constexpr float caption_margin = 6.0f;
const velmo::CDialogResults delete_results{{"ID_OK", CDeleteUserDialog::RESULT_OK},
                                           {"ID_CANCEL", CDeleteUserDialog::RESULT_CANCEL}};

// True only for a non-empty text whose last byte is a space.
bool EndsWithSpace(const std::string& text)
{
    return !text.empty() && text.back() == ' ';
}

// With no profile store present, every name counts as new.
bool IsStoredName(const std::string& name)
{
    if (!user_profiles.exists())
        return false;
    std::vector<std::string> names;
    user_profiles->GetUsers(names);
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// While the default name is still shown, the first edit replaces it rather than extending it. Then
// spaces are limited, so the edit keeps at most one trailing space and the returned name keeps
// none.
UserNameEdit ApplyUserNameRules(const std::string& text, const std::string& default_name, bool default_shown)
{
    velmo::core::ustring kept(text);
    if (default_shown) {
        // Fewer characters than the default name: Backspace went through it.
        const std::size_t length = kept.length();
        // Typing 'a' after the default 'Player' gives 'Playera' (7 characters, not fewer than 6),
        // so only 'a' is kept; a Backspace leaves 5 characters and the text is emptied.
        if (length < velmo::core::ustring(default_name).length() || length == 0)
            kept.clear();
        else
            kept.assign_char(kept.char_at(length - 1));
    }
    const std::size_t length = kept.length();
    // A lone space is dropped, and of two trailing spaces one goes: 'Tom  ' becomes text 'Tom '
    // and name 'Tom'.
    if (length == 1 && kept == " ")
        kept.clear();
    else if (length > 1 && kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "  ") == 0)
        kept.pop_back();
    UserNameEdit result{kept, kept};
    if (EndsWithSpace(result.name))
        result.name.pop_back();
    return result;
}

// Returns the container of a profile dialog's controls. Without an "ID_BOX" widget it is the
// dialog itself; when the box is a page control with an active page it is that page; otherwise it
// is the dialog again. With require_pages set, a box of another type is also reported. Callers
// keep the reference, so the page active when the dialog is built stays the one used.
velmo::AWidgetContainer& ProfileDialogContent(velmo::CGuiDialog& dialog, bool require_pages)
{
    const auto box = dialog.FindWidget("ID_BOX");
    if (!box)
        return dialog;
    const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(box);
    if (!pages) {
        if (require_pages)
            velmo::ReportWidgetCast(dialog, "ID_BOX", typeid(velmo::CGuiPageControl).name());
        return dialog;
    }
    const auto& page = pages->GetActivePage();
    return page ? static_cast<velmo::AWidgetContainer&>(*page) : dialog;
}

// ---- the list ----------------------------------------------------------------

CUserSelectDialog::CUserSelectDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
    , content_(ProfileDialogContent(*this, false))
    , rows_(static_cast<std::size_t>(std::max(node.GetInt("rows", 0), 0)))
    , row_step_(node.GetFloat("row_step", 0.0f))
    , column_step_(node.GetFloat("column_step", 0.0f))
    , columns_(static_cast<std::size_t>(std::max(node.GetInt("columns", 0), 0)))
    , name_left_(std::max(node.GetFloat("name_left", 0.0f), 0.0f))
    , max_players_(static_cast<std::size_t>(std::max(node.GetInt("max_players", 0), 0)))
{
}

std::size_t CUserSelectDialog::PageSize() const
{
    // A value of 0 means either rows or columns is unset, which turns paging off.
    return rows_ != 0 && columns_ != 0 ? rows_ * columns_ : 0;
}

std::size_t CUserSelectDialog::GetPageCount()
{
    const std::size_t items = List().GetItems().size();
    const std::size_t size = PageSize();
    // This is a ceiling division with a minimum of 1: 7 names at 3 rows by 2 columns give (7+5)/6
    // = 2 pages, and with paging off or no names there is one page.
    return size == 0 || items == 0 ? 1 : (items + size - 1) / size;
}

void CUserSelectDialog::Arrange()
{
    velmo::CGuiButtonGroup& list = List();
    const auto& items = list.GetItems();
    const std::size_t pages = GetPageCount();
    // A page past the end, as after a deletion or a NEXT click, falls back to the last page; pages
    // is at least 1, so pages - 1 cannot wrap.
    page_ = std::min(page_, pages - 1);
    // Without paging, every item lies on page 0.
    const std::size_t size = PageSize() != 0 ? PageSize() : items.size();
    const std::size_t first = page_ * size;
    // The items left from first, capped at one page: 7 names on page 1 at 6 per page leave 1
    // shown.
    const std::size_t shown = std::min(size, items.size() - std::min(first, items.size()));
    const std::size_t rows = rows_ != 0 ? rows_ : std::max<std::size_t>(shown, 1);
    const std::size_t columns = std::max<std::size_t>(1, (shown + rows - 1) / rows);
    for (std::size_t i = 0; i < items.size(); ++i) {
        velmo::CGuiControl& control = *items[i].control;
        if (i < first || i >= first + shown) {
            control.CloseImmediately();
            continue;
        }
        control.OpenImmediately();
        if (rows_ == 0)
            continue;
        const std::size_t at = i - first;
        // Columns are centred on the list's left edge: with 5 shown and 3 rows there are 2
        // columns, and item 4 sits at column 1 - 0.5 = 0.5, row 1.
        const float column = static_cast<float>(at / rows_) - static_cast<float>(columns - 1) / 2.0f;
        control.Move(list.GetLeft() + column * column_step_,
                     list.GetTop() + static_cast<float>(at % rows_) * row_step_);
    }
    // The page arrows show only when there is more than one page, and each is enabled only when a
    // further page lies in its direction.
    if (const auto previous = content_.FindWidget("ID_PREV_PAGE")) {
        previous->SetOpened(pages > 1);
        previous->SetEnabled(page_ > 0);
    }
    if (const auto next = content_.FindWidget("ID_NEXT_PAGE")) {
        next->SetOpened(pages > 1);
        next->SetEnabled(page_ + 1 < pages);
    }
}

velmo::CGuiButtonGroup& CUserSelectDialog::List()
{
    return *content_.GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
}

// Finds the button with this key and fits its caption into the room right of name_left_, a margin
// inside each end. A caption already inside the room stays put. Otherwise a caption wider than the
// room is scaled down by room/width, then centred. For example, a button from 0 to 200 with
// name_left_ 40 gives a room from 46 to 194, which is 148 wide; a 185-wide caption gets the ratio
// 0.8.
void CUserSelectDialog::FitName(velmo::CGuiButtonGroup::Key key)
{
    for (const auto& item : List().GetItems()) {
        auto* button = item.key == key ? dynamic_cast<velmo::CGuiButton*>(item.control.get()) : nullptr;
        const auto caption = button != nullptr ? button->GetCaption() : nullptr;
        if (!caption)
            continue;
        // The room right of the box, a margin inside each end.
        const velmo::core::rect2f box = button->GetRect();
        const float left = box.left + name_left_ + caption_margin;
        const float right = box.right - caption_margin;
        caption->UpdateBoundRect();
        velmo::core::rect2f text = caption->GetBoundRect();
        if (text.left >= left && text.right <= right)
            return;
        const float width = text.right - text.left;
        // Requiring right > left leaves a room of no width with a move and no scaling.
        if (width > right - left && right > left) {
            caption->SetScale(velmo::ScaleFromRatio((right - left) / width), 0.0f);
            caption->UpdateBoundRect();
            text = caption->GetBoundRect();
        }
        // Moves the caption's centre onto the room's centre.
        caption->MoveBy((left + right - text.left - text.right) / 2.0f, 0.0f);
        return;
    }
}

void CUserSelectDialog::AddUser(const std::string& name)
{
    // A name wider than its room (wide letters, a number a mend added) is
    // narrowed to stand on one line inside it, whole.
    FitName(List().AddItem(name));
    Arrange();
    UpdateButtons();
}

void CUserSelectDialog::SelectUser(const std::string& name)
{
    velmo::CGuiButtonGroup& list = List();
    list.SelectItem(name);
    // The page of the name chosen shows.
    const std::size_t size = PageSize();
    if (size != 0 && list.GetSelectedIndex() != velmo::CGuiButtonGroup::no_index) {
        page_ = static_cast<std::size_t>(list.GetSelectedIndex()) / size;
        Arrange();
    }
    UpdateButtons();
}

bool CUserSelectDialog::HasUser(const std::string& name)
{
    return List().HasItem(name);
}

std::string CUserSelectDialog::GetSelectedUser()
{
    return List().GetSelectedCaption();
}

void CUserSelectDialog::RemoveSelectedUser()
{
    velmo::CGuiButtonGroup& list = List();
    list.RemoveItem(list.GetSelectedKey());
    // Arrange clamps the page when the last name of the last page is removed.
    Arrange();
    UpdateButtons();
}

void CUserSelectDialog::RemoveUser(const std::string& name)
{
    List().RemoveItem(name);
    Arrange();
    UpdateButtons();
}

void CUserSelectDialog::ClearUsers()
{
    List().RemoveAllItems();
    page_ = 0;
    Arrange();
    UpdateButtons();
}

void CUserSelectDialog::SetCancelAllowed(bool allowed)
{
    cancel_allowed_ = allowed;
    UpdateButtons();
}

// OK and DELETE need a selection. NEW stays enabled while the list holds fewer names than
// max_players, or than the group's own limit when max_players is 0. The CANCEL button may be
// absent from the layout.
void CUserSelectDialog::UpdateButtons()
{
    velmo::CGuiButtonGroup& list = List();
    const bool selected = list.GetSelectedKey() != velmo::CGuiButtonGroup::no_key;
    content_.GetWidget("ID_OK")->SetEnabled(selected);
    content_.GetWidget("ID_DELETE")->SetEnabled(selected);
    const std::size_t most = max_players_ != 0 ? max_players_ : static_cast<std::size_t>(list.GetMaxItems());
    content_.GetWidget("ID_NEW")->SetEnabled(list.GetItems().size() < most);
    if (const auto cancel = content_.FindWidget("ID_CANCEL"))
        cancel->SetEnabled(cancel_allowed_);
}

void CUserSelectDialog::DoOpen()
{
    UpdateButtons();
}

void CUserSelectDialog::OnButtonGroupSelectItem(velmo::CGuiButtonGroup*, unsigned long, const std::string&)
{
    UpdateButtons();
}

void CUserSelectDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    // The page arrows only move the page and set no result; Arrange caps a NEXT click past the
    // last page.
    if (id == "ID_PREV_PAGE" || id == "ID_NEXT_PAGE") {
        if (id == "ID_PREV_PAGE" && page_ > 0)
            --page_;
        else if (id == "ID_NEXT_PAGE")
            ++page_;
        Arrange();
        return;
    }
    // OK and DELETE act on a selected name; without a current profile the
    // list cannot be left without a choice.
    if ((id == "ID_OK" || id == "ID_DELETE") && GetSelectedUser().empty())
        return;
    // A cancel that is not allowed sets no result.
    if (id == "ID_CANCEL" && !cancel_allowed_)
        return;
    SetResultFor(*this, select_results, id);
}

// ---- a new player's name -----------------------------------------------------

CAddUserDialog::CAddUserDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
    , invalid_symbol_sound_(node.GetString("press_invalid_symbol_sound", ""))
    , content_(ProfileDialogContent(*this, true))
{
    // The warning stays up 0.5 s unless the node gives another duration.
    warning_timer_.delay_ms = DelayMs(node.GetFloat("press_invalid_symbol_warning_duration", 0.5f), false);
    const std::string default_id = node.GetString("default_player_name_id", "");
    // The default name comes from the locale cache when an id is given; otherwise it stays empty
    // and the edit starts blank.
    if (!default_id.empty() && velmo::rm_locale_cache.is_available())
        default_name_ = velmo::rm_locale_cache->GetStringDesc(default_id).text;
    Edit().GainFocus();
}

velmo::CGuiTextEdit& CAddUserDialog::Edit()
{
    return *content_.GetWidget<velmo::CGuiTextEdit>(name_id);
}

std::string CAddUserDialog::GetUserName()
{
    return Edit().GetText();
}

void CAddUserDialog::ShowNameExists(bool shown)
{
    if (const auto message = content_.FindWidget(name_exists_id))
        message->SetOpened(shown);
}

// Each opening starts fresh. The edit shows the default name, marked so the first edit replaces
// it. The messages and the warning timer are reset, and OK is enabled only when there is a default
// name to accept.
void CAddUserDialog::DoOpen()
{
    velmo::CGuiTextEdit& edit = Edit();
    edit.SetInitialText(std::string());
    edit.SetText(default_name_);
    edit.GainFocus();
    default_name_shown_ = !default_name_.empty();
    content_.GetWidget(warning_id)->Close();
    warning_timer_.timer.stop();
    ShowNameExists(false);
    name_exists_ = false;
    content_.GetWidget("ID_OK")->SetEnabled(!default_name_.empty());
}

void CAddUserDialog::OnTextEditChange(velmo::CGuiTextEdit* edit)
{
    if (edit == nullptr || edit->GetId() != name_id)
        return;
    const UserNameEdit result = ApplyUserNameRules(edit->GetText(), default_name_, default_name_shown_);
    // Cleared right after the rules run, so only the first edit replaces the default name.
    default_name_shown_ = false;
    if (result.text != edit->GetText())
        edit->SetText(result.text);
    name_exists_ = IsStoredName(result.name);
    // While the warning is up the name-taken message waits; the warning's expiry in
    // DoUpdateAfterWidgets shows it.
    if (!IsWarningShown())
        ShowNameExists(name_exists_);
    // OK needs a non-empty text and a name that no stored profile has.
    content_.GetWidget("ID_OK")->SetEnabled(!name_exists_ && !result.text.empty());
}

// Each invalid symbol plays the sound and opens the warning in place of the name-taken message.
// Restarting the timer keeps the warning up for a full duration after the last invalid symbol.
void CAddUserDialog::OnTextEditInvalidSymbol(velmo::CGuiTextEdit*)
{
    if (!invalid_symbol_sound_.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(invalid_symbol_sound_);
    if (!IsWarningShown()) {
        content_.GetWidget(warning_id)->Open();
        ShowNameExists(false);
    }
    warning_timer_.timer.restart();
}

// Acts only while OK is enabled. One trailing space is trimmed from the edit before the result is
// set, and an empty name sets no result.
void CAddUserDialog::Confirm()
{
    if (!content_.GetWidget("ID_OK")->IsEnabled())
        return;
    velmo::CGuiTextEdit& edit = Edit();
    std::string name = edit.GetText();
    if (EndsWithSpace(name)) {
        name.pop_back();
        edit.SetText(name);
    }
    if (!name.empty())
        SetResult(RESULT_OK);
}

void CAddUserDialog::OnTextEditComplete(velmo::CGuiTextEdit* edit)
{
    if (edit != nullptr && edit->GetId() == name_id)
        Confirm();
}

void CAddUserDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_OK") {
        Confirm();
    } else if (id == name_id) {
        // Clicking the edit while the default shows empties it and runs the change rules as if
        // typed; the text is then empty, which disables OK.
        if (default_name_shown_) {
            Edit().SetText(std::string());
            OnTextEditChange(&Edit());
        }
    } else {
        // Any other control goes through the table, where only CANCEL has a result.
        SetResultFor(*this, add_results, id);
    }
}

bool CAddUserDialog::DoUpdateAfterWidgets(float)
{
    // The name keeps the keyboard: a button that took the focus gives it back.
    const velmo::AWidget* focused = GetFocusedWidget();
    // Focus on the content container itself is left alone.
    if (focused != nullptr && focused != &content_ && focused->GetId() != name_id)
        Edit().GainFocus();
    // Escape cancels only while the dialog is fully open and only when the layout has a CANCEL
    // button.
    if (GetOpenState() == OPENED && velmo::kernel_keyboard.is_available() &&
        velmo::kernel_keyboard->IsPressed(velmo::KEY_ESCAPE) && content_.FindWidget("ID_CANCEL"))
        SetResult(RESULT_CANCEL);
    // When the warning's time is up it closes, and the name-taken message returns to match the
    // last check.
    if (warning_timer_.Expired()) {
        content_.GetWidget(warning_id)->Close();
        ShowNameExists(name_exists_);
        warning_timer_.timer.stop();
    }
    return true;
}

// ---- messages ----------------------------------------------------------------

CUserExistsDialog::CUserExistsDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
{
    // Only to hold the layout to the profile dialogs' form.
    ProfileDialogContent(*this, true);
}

void CUserExistsDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, exists_results, control->GetId());
}

// Columns per line default to 40 and never fall below 10. The line count and the text width are
// clamped at 0, and a width of 0 turns fitting off.
CNoticeDialog::CNoticeDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
    , columns_(static_cast<std::size_t>(std::max(node.GetInt("columns", 40), 10)))
    , text_width_(std::max(node.GetFloat("text_width", 0.0f), 0.0f))
    , lines_(static_cast<std::size_t>(std::max(node.GetInt("lines", 0), 0)))
    , columns_used_(columns_)
{
    // The title's alias is kept as the base to which SetNotice adds a topic suffix.
    if (const auto title = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(notice_title_id)))
        title_alias_ = title->GetLabel().GetDesc().alias;
}

void CNoticeDialog::SetNotice(const std::string& text, NoticeAbout about)
{
    static const char* const about_suffix[] = {"_players", "_options", "_scores", "_files"};
    const auto title = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(notice_title_id));
    // A suffixed title is used only when the locale cache has a non-empty text for it; otherwise
    // the plain alias stays.
    if (title && !title_alias_.empty()) {
        const std::string alias = title_alias_ + about_suffix[static_cast<int>(about)];
        const bool known = velmo::rm_locale_cache.is_available() &&
                           !velmo::rm_locale_cache->GetStringDesc(alias).text.empty();
        title->GetLabel().SetText(known ? alias : title_alias_);
    }
    const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(notice_text_id));
    if (!label)
        return;
    // Wide characters (a long run of capitals, a script of wide letters)
    // take fewer a line, until the text stands inside the frame.
    std::size_t columns = columns_;
    // Narrows the wrap until the text fits text_width_. For example, 40 columns giving a 500-wide
    // text for a width of 400 try 40*400/500 = 32 next. Each pass drops at least one column, and
    // the loop stops at 10.
    for (;;) {
        label->GetLabel().SetPlainText(NoticeLabelText(text, columns, lines_));
        columns_used_ = columns;
        if (text_width_ <= 0.0f || columns <= 10)
            return;
        label->GetLabel().UpdateBoundRect();
        const velmo::core::rect2f& bounds = label->GetLabel().GetBoundRect();
        const float width = bounds.right - bounds.left;
        if (width <= text_width_)
            return;
        const auto fitting = static_cast<std::size_t>(static_cast<float>(columns) * text_width_ / width);
        // Capping at columns - 1 keeps the loop moving when rounding gives no smaller fit.
        columns = std::max<std::size_t>(10, std::min(columns - 1, fitting));
    }
}

std::string CNoticeDialog::GetNoticeLabel()
{
    const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(notice_text_id));
    // Returns the wrapped text as set by SetNotice, or empty without the label.
    return label ? label->GetLabel().GetText() : std::string();
}

std::string CNoticeDialog::GetTitle()
{
    const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(notice_title_id));
    return label ? label->GetLabel().GetText() : std::string();
}

void CNoticeDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, notice_results, control->GetId());
}

CDeleteUserDialog::CDeleteUserDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
    , content_(ProfileDialogContent(*this, true))
{
}

void CDeleteUserDialog::SetUserName(const std::string& name)
{
    // The player's name fills the parameter of the label's text.
    content_.GetWidget<velmo::CGuiLabel>("ID_DELETE_USER_TEXT")->GetLabel().SetParam(name);
}

void CDeleteUserDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, delete_results, control->GetId());
}
