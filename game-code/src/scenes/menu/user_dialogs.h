// The dialogs that manage the player profiles from the main menu: the list
// (pick, delete, new), the name of a new player (a default name that the
// first key replaces, a warning after a refused character, a live check
// against the stored names), the name-taken message and the delete
// confirmation.  They present and collect; the menu scene changes the
// profiles.  Each looks its controls up in itself, or in the first page of
// its page control ID_BOX when it has one.
//
// A name is confirmed the same way by Enter and by ID_OK: one trailing
// space is dropped, and an empty name is never confirmed.  The list lets OK
// and DELETE act only on a selected name, and the scene may refuse cancel
// (while no profile is current the list must end with a choice).
//
//     <AddUserDialog press_invalid_symbol_sound="..." press_invalid_symbol_warning_duration="s"
//                    default_player_name_id="STR_...">
//         ...ID_USER_NAME, ID_OK, ID_CANCEL, ID_PRESS_INVALID_SYMBOL, ID_NAME_ALREADY_EXIST...
//     </AddUserDialog>
#pragma once

#include "gui/gui_button_group.h"
#include "gui/gui_dialog_ex.h"
#include "player_notices.h"
#include "scenes/menu/menu_dialog.h"

#include <string>

namespace velmo {
class CGuiButtonGroup;
class CGuiTextEdit;
} // namespace velmo

// What the new-player dialog makes of its edit's text after a change: the
// text the edit keeps, and the name compared with the stored ones.  While
// the untouched default name shows, the first key replaces it (Backspace
// empties it); a name never begins with a space, no two spaces follow each
// other, and one trailing space is not part of the name.
struct UserNameEdit {
    std::string text;
    std::string name;
};
UserNameEdit ApplyUserNameRules(const std::string& text, const std::string& default_name, bool default_shown);

// The container a profile dialog's controls live in: the dialog, or the
// first page of its page control ID_BOX.  With `require_pages` a child
// ID_BOX of another type is the crash report; without, it is ignored.
velmo::AWidgetContainer& ProfileDialogContent(velmo::CGuiDialog& dialog, bool require_pages);

// The list of players lays out up to the dialog's "rows" names a column
// ("row_step" apart), in columns "column_step" apart, centred where the
// group stands, so that every stored profile (a file made elsewhere may
// hold more than the game makes) can be chosen: with "columns" (not 0) a
// page shows that many columns, and the glyphs ID_PREV_PAGE and
// ID_NEXT_PAGE, shown while there is more than one page, turn the pages;
// choosing a name shows its page.  A name stands inside its button, right
// of the dialog's "name_left" (the box the button draws at its left): one
// too wide is narrowed and centred in the room there.  NEW stays off from
// the dialog's "max_players" on (without it, the group's max_items).
class CUserSelectDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_CANCEL = 3, RESULT_DELETE = 4, RESULT_NEW = 5 };

    // Built closed.
    explicit CUserSelectDialog(const velmo::CXmlNode& node);

    void AddUser(const std::string& name);
    // A name the list lacks is logged by the list and changes nothing.
    void SelectUser(const std::string& name);
    bool HasUser(const std::string& name);
    // Empty when nothing is selected.
    std::string GetSelectedUser();
    void RemoveSelectedUser();
    void RemoveUser(const std::string& name);
    void ClearUsers();
    // OK and DELETE need a selected name, NEW room below the list's limit,
    // CANCEL the scene's leave.
    void UpdateButtons();
    // Whether ID_CANCEL may close the list (on by default).
    void SetCancelAllowed(bool allowed);
    bool IsCancelAllowed() const { return cancel_allowed_; }
    // The page shown, from 0, and how many there are.
    std::size_t GetPage() const { return page_; }
    std::size_t GetPageCount();

    velmo::AWidgetContainer& GetContent() const { return content_; }

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnButtonGroupSelectItem(velmo::CGuiButtonGroup* group, unsigned long key, const std::string& caption) override;

protected:
    void DoOpen() override;

private:
    velmo::CGuiButtonGroup& List();
    // The names of the page shown in their rows and columns, the others
    // closed, and the page glyphs.
    void Arrange();
    // The names a page holds; 0: all.
    std::size_t PageSize() const;
    // Narrows and moves the caption of the item `key` into its room.
    void FitName(velmo::CGuiButtonGroup::Key key);

    velmo::AWidgetContainer& content_;
    bool cancel_allowed_ = true;
    std::size_t rows_ = 0;
    float row_step_ = 0.0f;
    float column_step_ = 0.0f;
    std::size_t columns_ = 0;
    float name_left_ = 0.0f;
    std::size_t max_players_ = 0;
    std::size_t page_ = 0;
};

class CAddUserDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_CANCEL = 3 };
    static constexpr int escape_key = 1;

    // Built closed.
    explicit CAddUserDialog(const velmo::CXmlNode& node);

    // The name typed; once confirmed, without its trailing space.
    std::string GetUserName();
    const std::string& GetDefaultName() const { return default_name_; }
    bool IsWarningShown() const { return warning_timer_.timer.is_running(); }
    bool DoesNameExist() const { return name_exists_; }

    velmo::AWidgetContainer& GetContent() const { return content_; }

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnTextEditInvalidSymbol(velmo::CGuiTextEdit* edit) override;
    void OnTextEditChange(velmo::CGuiTextEdit* edit) override;
    void OnTextEditComplete(velmo::CGuiTextEdit* edit) override;

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    velmo::CGuiTextEdit& Edit();
    // ID_NAME_ALREADY_EXIST by the last check, when the layout has it.
    void ShowNameExists(bool shown);
    // Drops one trailing space and sets result 2, for a name ID_OK accepts.
    void Confirm();

    std::string invalid_symbol_sound_;
    velmo::AWidgetContainer& content_;
    bool name_exists_ = false;
    DelayTimer warning_timer_;
    std::string default_name_;
    bool default_name_shown_ = false;
};

class CUserExistsDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    // Built closed.
    explicit CUserExistsDialog(const velmo::CXmlNode& node);

    void OnControlClick(velmo::CGuiControl* control) override;
};

// A notice about the player's files that the system's box could not show,
// in the game's own window: titled by what it is about (the label "title"
// takes the string "<its string>_<players|options|scores|files>"), the text
// in the label "ID_NOTICE_TEXT" in lines of at most the layout's "columns"
// characters and "text_width" pixels (fewer characters a line where they
// are wide), at most "lines" lines (the rest cut, "..." marking it), and OK.
class CNoticeDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    // Built closed.
    explicit CNoticeDialog(const velmo::CXmlNode& node);

    void SetNotice(const std::string& text, NoticeAbout about = NoticeAbout::players);
    // The label's text as set.
    std::string GetNoticeLabel();
    // The title's text as set.
    std::string GetTitle();
    // The columns the text was wrapped at.
    std::size_t GetColumnsUsed() const { return columns_used_; }

    void OnControlClick(velmo::CGuiControl* control) override;

private:
    std::size_t columns_;
    float text_width_;
    std::size_t lines_;
    std::string title_alias_;
    std::size_t columns_used_;
};

class CDeleteUserDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2, RESULT_CANCEL = 3 };

    // Built closed.
    explicit CDeleteUserDialog(const velmo::CXmlNode& node);

    // The name as the first parameter of ID_DELETE_USER_TEXT's text.
    void SetUserName(const std::string& name);

    void OnControlClick(velmo::CGuiControl* control) override;

private:
    velmo::AWidgetContainer& content_;
};
