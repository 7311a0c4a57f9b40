// The player-profile dialogs: the name rules as a table and as typed into
// the new-player dialog (the first key replaces the default name, no
// leading or double spaces, one trailing space left out of the name, the
// exact check against the stored names, refused characters and their
// warning), a name confirmed the same way by Enter and by OK, Escape, the
// list's buttons (OK and delete need a chosen name, new needs room, cancel
// only when the scene allows it), controls inside a framed page, and the
// delete question naming the player.
#include "menu_dialogs_fixture.h"

#include "gui/gui_button_group.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_text_edit.h"
#include "kernel/input.h"
#include "scenes/menu/user_dialogs.h"

namespace velmo::test {
namespace {

// The name dialog's controls; `extra` goes in before the closing tag.
std::string AddUserLayout(bool with_cancel, const std::string& extra = "")
{
    // The two messages share one place at top 80. The warning's sound is "beep" and it lasts 0.5.
    // Without cancel, the layout is the one used for the first player.
    return std::string("<AddUserDialog default_player_name_id='default_name' press_invalid_symbol_sound='beep'"
                       " press_invalid_symbol_warning_duration='0.5'>"
                       "<Control type='EDIT' id='ID_USER_NAME' width='300' height='20' max_length='16'/>"
                       "<Control type='AREA' id='ID_OK' top='40' width='80' height='30'/>") +
           (with_cancel ? "<Control type='AREA' id='ID_CANCEL' left='100' top='40' width='80' height='30'/>" : "") +
           "<Control type='AREA' id='ID_PRESS_INVALID_SYMBOL' top='80' width='200' height='20'/>"
           "<Control type='AREA' id='ID_NAME_ALREADY_EXIST' top='80' width='200' height='20'/>" +
           extra + "</AddUserDialog>";
}

// `max_items` is spliced into the button group tag as an attribute string: "max_items='3'" limits
// the list to three, and "" leaves it without a limit.
std::string SelectLayout(const std::string& max_items)
{
    return "<UserSelectDialog><Control type='BUTTONGROUP' id='ID_USERS' button_kind='0' step='0, 40' " + max_items +
           "/>"
           "<Control type='AREA' id='ID_OK' left='200' width='80' height='30'/>"
           "<Control type='AREA' id='ID_CANCEL' left='200' top='40' width='80' height='30'/>"
           "<Control type='AREA' id='ID_DELETE' left='200' top='80' width='80' height='30'/>"
           "<Control type='AREA' id='ID_NEW' left='200' top='120' width='80' height='30'/>"
           "<Control type='AREA' id='ID_OTHER' left='200' top='160' width='80' height='30'/></UserSelectDialog>";
}

class NameDialog : public MenuDialogsFixture {
protected:
    // Bob and "Ann Lee" are stored before the dialog is made, so the taken-name check has stored
    // names to match against.
    void SetUp() override
    {
        for (const char* name : {"Bob", "Ann Lee"})
            user_profiles->AddUser(name, false);
        dialog_ = Make<CAddUserDialog>(AddUserLayout(true));
        Open();
    }
    // Closing first, then opening and stepping one frame, starts every case on the default name
    // with no result left over from the previous one.
    void Open()
    {
        dialog_->ClearResult();
        dialog_->CloseImmediately();
        dialog_->OpenImmediately();
        Step(*dialog_);
    }
    // Typed one character a frame, as a player types.
    void Type(const std::string& text)
    {
        for (const char c : text) {
            input_.Type(static_cast<unsigned char>(c));
            Step(*dialog_);
        }
    }
    std::string Text() { return dialog_->GetUserName(); }
    bool OkEnabled() { return dialog_->GetWidget("ID_OK")->IsEnabled(); }
    // Only OPENED counts, so a message still opening or closing is reported as not shown.
    bool Shown(const char* id) { return dialog_->GetWidget(id)->GetOpenState() == AWidget::OPENED; }

    std::shared_ptr<CAddUserDialog> dialog_;
};

// ApplyUserNameRules gets the field's text after one change, the default name, and whether the
// default is still showing. It returns the text to keep in the field and the name to use. For
// example, "Builderx" with the default showing means x was typed onto "Builder", so only "x" is
// kept.
TEST(UserNameRules, EachChangeOfTheTextFollowsTheRules)
{
    struct Case {
        const char* text;
        bool default_shown;
        const char* kept;
        const char* name;
    };
    const Case cases[] = {
        {"Builderx", true, "x", "x"},      // the first key replaces the default name
        {"Builde", true, "", ""},          // Backspace through the default name empties it
        {"Builder ", true, "", ""},        // a space typed first is no name
        {" ", false, "", ""},              // a name never begins with a space
        {"Bo  ", false, "Bo ", "Bo"},      // no two spaces in a row
        {"Bob ", false, "Bob ", "Bob"},    // one trailing space stays typed but is not part of the name
        {"Ann Lee", false, "Ann Lee", "Ann Lee"},
        {"\xC3\x89lise", false, "\xC3\x89lise", "\xC3\x89lise"},
        {"Builder\xC3\xA9", true, "\xC3\xA9", "\xC3\xA9"}, // the last character, not its last byte
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        // The rules are called directly, without a dialog, so each change is checked on its own.
        const UserNameEdit edit = ApplyUserNameRules(c.text, "Builder", c.default_shown);
        EXPECT_EQ(edit.text, c.kept) << "Verify \"" << c.text << "\" (default shown " << c.default_shown << ")";
        EXPECT_EQ(edit.name, c.name) << "Verify \"" << c.text << "\" (default shown " << c.default_shown << ")";
    }
}

TEST_F(NameDialog, OpensOnTheDefaultNameWhichTheFirstKeyReplaces)
{
    // The dialog opens on the same default name the rules table uses, with the field focused.
    EXPECT_EQ(Text(), "Builder");
    EXPECT_TRUE(OkEnabled()) << "the default name is offered as it is";
    EXPECT_TRUE(dialog_->GetWidget("ID_USER_NAME")->IsFocused());
    Type("T");
    EXPECT_EQ(Text(), "T");
    Open();
    // A Backspace on the default name empties the field entirely, and OK turns off with it.
    Type("\b");
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(OkEnabled());
    Open();
    ClickOn(*dialog_, "ID_USER_NAME");
    EXPECT_EQ(Text(), "") << "a click into the field clears the default name";
    EXPECT_FALSE(OkEnabled());
}

TEST_F(NameDialog, TypedNamesAreCheckedExactlyAgainstTheStoredOnes)
{
    struct Case {
        const char* typed; // after the first key replaced the default name
        const char* text;
        bool taken;
        bool ok;
    };
    // The check is exact. "bob" is free because case counts, and "Ann Le" is free because a prefix
    // does not match. "Bob " is taken because its trailing space is not part of the name. "Ann
    // Lee" collapses to "Ann Lee" as typed and so matches.
    const Case cases[] = {
        {" ", "", false, false},      {"Bob", "Bob", true, false},     {"Bob ", "Bob ", true, false},
        {"bob", "bob", false, true},  {"Bobby", "Bobby", false, true}, {"Ann  Lee", "Ann Lee", true, false},
        {"Ann Le", "Ann Le", false, true},
    };
    for (const Case& c : cases) {
        Open();
        Type(c.typed);
        EXPECT_EQ(Text(), c.text) << "Verify typing \"" << c.typed << "\"";
        EXPECT_EQ(dialog_->DoesNameExist(), c.taken) << "Verify typing \"" << c.typed << "\"";
        EXPECT_EQ(Shown("ID_NAME_ALREADY_EXIST"), c.taken) << "Verify typing \"" << c.typed << "\"";
        EXPECT_EQ(OkEnabled(), c.ok) << "Verify typing \"" << c.typed << "\"";
    }
}

TEST_F(NameDialog, EnterAndOkBothConfirmTheNameWithoutItsTrailingSpace)
{
    // The first key E replaces the default name. The trailing space stays in the field until Enter
    // confirms.
    Type("Eve ");
    Type("\r");
    EXPECT_EQ(dialog_->GetResult(), CAddUserDialog::RESULT_OK);
    EXPECT_EQ(Text(), "Eve") << "Enter";

    Open();
    Type("Eve ");
    ClickOn(*dialog_, "ID_OK");
    EXPECT_EQ(dialog_->GetResult(), CAddUserDialog::RESULT_OK);
    EXPECT_EQ(Text(), "Eve") << "a click on OK leaves no trailing space either";
}

TEST_F(NameDialog, AnEmptyOrTakenNameIsNeverConfirmed)
{
    // "\b" empties the default name and "Bob" is taken. Each is tried with Enter and then OK, and
    // neither may give a result.
    for (const char* typed : {"\b", "Bob"}) {
        Open();
        Type(typed);
        Type("\r");
        ClickOn(*dialog_, "ID_OK");
        EXPECT_EQ(dialog_->GetResult(), 0) << "Verify \"" << typed << "\"";
    }
    // Even a layout that leaves OK enabled cannot give an empty name.
    Open();
    Type("\b");
    // OK is enabled by hand after emptying the field, so only the dialog's own check on confirming
    // can refuse the click.
    dialog_->GetWidget("ID_OK")->Enable();
    ClickOn(*dialog_, "ID_OK");
    EXPECT_EQ(dialog_->GetResult(), 0);
}

TEST_F(NameDialog, EscapeCancelsOnlyWhenTheDialogHasCancel)
{
    input_.PressKey(KEY_ESCAPE);
    Step(*dialog_);
    EXPECT_EQ(dialog_->GetResult(), CAddUserDialog::RESULT_CANCEL);

    // Built without ID_CANCEL, which is the form shown to the first player.
    auto first_player = Make<CAddUserDialog>(AddUserLayout(false));
    first_player->OpenImmediately();
    Step(*first_player);
    input_.PressKey(KEY_ESCAPE);
    Step(*first_player);
    EXPECT_EQ(first_player->GetResult(), 0) << "the first player cannot leave without a name";
}

TEST_F(NameDialog, ARefusedCharacterWarnsUntilTheDurationAfterTheLast)
{
    Type("Bob");
    ASSERT_TRUE(Shown("ID_NAME_ALREADY_EXIST"));
    // The name is taken at this point, so the refusal must replace the "already exists" message.
    Type("!");
    EXPECT_TRUE(Shown("ID_PRESS_INVALID_SYMBOL"));
    EXPECT_FALSE(Shown("ID_NAME_ALREADY_EXIST")) << "the warning takes the message's place";
    // The refusal queues the layout's sound once.
    EXPECT_EQ(queue_.queued, std::vector<std::string>{"beep"});
    // After 300 steps the first warning is still running; the second refusal then comes before it
    // ends.
    Step(*dialog_, 300);
    Type("|");
    EXPECT_EQ(queue_.queued.size(), 2u);
    Step(*dialog_, 300);
    EXPECT_TRUE(Shown("ID_PRESS_INVALID_SYMBOL")) << "the second refusal started the duration again";
    Step(*dialog_, 200);
    EXPECT_FALSE(Shown("ID_PRESS_INVALID_SYMBOL"));
    EXPECT_TRUE(Shown("ID_NAME_ALREADY_EXIST")) << "the name is still taken";
    // Refused characters never enter the field, so it still holds "Bob".
    EXPECT_EQ(Text(), "Bob");
}

TEST_F(NameDialog, TheFieldKeepsTheKeyboard)
{
    // Focus is moved to OK on purpose. One step later the field must have it back.
    dialog_->GetWidget("ID_OK")->GainFocus();
    Step(*dialog_);
    EXPECT_TRUE(dialog_->GetWidget("ID_USER_NAME")->IsFocused());
}

class ProfileList : public MenuDialogsFixture {
protected:
    std::shared_ptr<CUserSelectDialog> List(const std::string& max_items = "max_items='3'")
    {
        auto list = Make<CUserSelectDialog>(SelectLayout(max_items));
        list->OpenImmediately();
        return list;
    }
    // One letter per button in the order OK, cancel, delete, new: 'e' for enabled, '-' for
    // disabled. For example, "-e-e" means only cancel and new can be used.
    static std::string Enabled(CUserSelectDialog& list)
    {
        std::string out;
        for (const char* id : {"ID_OK", "ID_CANCEL", "ID_DELETE", "ID_NEW"})
            out += list.GetWidget(id)->IsEnabled() ? 'e' : '-';
        return out;
    }
};

TEST_F(ProfileList, ButtonsFollowTheListAndTheChoice)
{
    auto list = List();
    EXPECT_EQ(Enabled(*list), "-e-e") << "empty";
    // Adding a name selects nothing, so OK and delete stay off until SelectUser.
    list->AddUser("Ann");
    EXPECT_EQ(Enabled(*list), "-e-e") << "a name, none chosen";
    list->SelectUser("Ann");
    EXPECT_EQ(Enabled(*list), "eeee");
    list->AddUser("Bob");
    list->AddUser("Cid");
    EXPECT_EQ(Enabled(*list), "eee-") << "full at three";
    list->AddUser("Dan");
    EXPECT_FALSE(list->HasUser("Dan")) << "a full list takes no more";
    list->RemoveSelectedUser();
    EXPECT_EQ(list->GetSelectedUser(), "");
    EXPECT_EQ(Enabled(*list), "-e-e") << "after deleting the chosen name a new choice is needed";
    // Choosing through the button group itself, by caption, must update the buttons the same way
    // as SelectUser.
    list->GetContent().GetWidget<CGuiButtonGroup>("ID_USERS")->SelectItem(std::string("Cid"));
    EXPECT_EQ(Enabled(*list), "eeee") << "a choice in the list itself";
    list->ClearUsers();
    EXPECT_EQ(Enabled(*list), "-e-e");

    // An empty string leaves max_items out of the layout, and new stays enabled after 20 names.
    auto unlimited = List("");
    for (int i = 0; i < 20; ++i)
        unlimited->AddUser("p" + std::to_string(i));
    EXPECT_TRUE(unlimited->GetWidget("ID_NEW")->IsEnabled()) << "no limit in the layout";
}

// With "columns" the list shows a page of rows x columns names at a time;
// the arrows, there only while there is more than one page, turn the pages
// as far as there are any, choosing a name shows its page, and a page
// emptied by a removal gives way to the last one left.  Without "columns"
// every name shows.
TEST_F(ProfileList, PagesShowEachNameOnceAndTheArrowsTurnThem)
{
    // Both arrows start hidden, so the list must open them itself once a second page exists.
    const std::string arrows = "<Control type='AREA' id='ID_PREV_PAGE' top='200' width='20' height='20' visible='0'/>"
                               "<Control type='AREA' id='ID_NEXT_PAGE' left='40' top='200' width='20' height='20' "
                               "visible='0'/>";
    std::string layout = SelectLayout("");
    // The first '>' closes the dialog's opening tag, so the paging attributes go on the dialog
    // element. With rows 2 and columns 1, each page holds two names, and five names give the pages
    // ab, cd and e.
    layout.insert(layout.find('>'), " rows='2' row_step='40' columns='1'");
    layout.insert(layout.rfind("</UserSelectDialog>"), arrows);
    auto list = Make<CUserSelectDialog>(layout);
    list->OpenImmediately();
    const auto group = list->GetContent().GetWidget<CGuiButtonGroup>("ID_USERS");
    // Joins the captions of opened items only, so "ab" means exactly a and b are visible.
    const auto shown = [&group] {
        std::string names;
        for (const auto& item : group->GetItems())
            if (item.control->GetOpenState() == AWidget::OPENED)
                names += item.caption;
        return names;
    };
    // '_' means the arrow is hidden, 'e' enabled and '-' disabled, for previous and then next.
    const auto arrows_state = [&list] {
        std::string out;
        for (const char* id : {"ID_PREV_PAGE", "ID_NEXT_PAGE"}) {
            const auto arrow = list->GetWidget(id);
            out += arrow->GetOpenState() != AWidget::OPENED ? '_' : arrow->IsEnabled() ? 'e' : '-';
        }
        return out;
    };
    list->AddUser("a");
    list->AddUser("b");
    EXPECT_EQ(shown(), "ab");
    EXPECT_EQ(arrows_state(), "__") << "one page, no arrows";
    for (const char* name : {"c", "d", "e"})
        list->AddUser(name);
    struct Page {
        const char* names;
        const char* arrows;
    };
    const Page pages[] = {{"ab", "-e"}, {"cd", "ee"}, {"e", "e-"}};
    // Next is clicked after every page, the last one included. Its third click tests that no page
    // comes after the last.
    for (std::size_t page = 0; page < std::size(pages); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(list->GetPage(), page);
        EXPECT_EQ(shown(), pages[page].names);
        EXPECT_EQ(arrows_state(), pages[page].arrows);
        ClickOn(*list, "ID_NEXT_PAGE");
    }
    EXPECT_EQ(list->GetPage(), 2u) << "no page after the last";
    EXPECT_EQ(list->GetResult(), 0) << "an arrow closes nothing";
    // From page 2, two clicks reach page 0 and the third tests that no page comes before the
    // first.
    for (int i = 0; i < 3; ++i)
        ClickOn(*list, "ID_PREV_PAGE");
    EXPECT_EQ(list->GetPage(), 0u) << "none before the first";
    list->SelectUser("d");
    EXPECT_EQ(shown(), "cd") << "the chosen name's page";
    // Removing e empties page 2, so the list falls back to page 1. Removing d and c then leaves
    // one page, and both arrows hide.
    list->SelectUser("e");
    list->RemoveSelectedUser();
    EXPECT_EQ(shown(), "cd") << "the last page left";
    list->RemoveUser("d");
    list->RemoveUser("c");
    EXPECT_EQ(shown(), "ab");
    EXPECT_EQ(arrows_state(), "__");

    // Without columns or max_items in the layout, all five names must be open at once.
    auto all = List("");
    for (const char* name : {"a", "b", "c", "d", "e"})
        all->AddUser(name);
    const auto every = all->GetContent().GetWidget<CGuiButtonGroup>("ID_USERS");
    EXPECT_TRUE(std::all_of(every->GetItems().begin(), every->GetItems().end(), [](const auto& item) {
        return item.control->GetOpenState() == AWidget::OPENED;
    })) << "no pages without columns";
}

TEST_F(ProfileList, ClicksGiveResultsOnlyWhenTheyCanBeAnswered)
{
    auto list = List();
    struct Case {
        bool chosen;
        bool cancel_allowed;
        const char* id;
        int result;
    };
    // The results are OK 2, cancel 3, delete 4 and new 5. Without a chosen name, OK and delete
    // give 0 but new still gives 5. A disallowed cancel gives 0 whether or not a name is chosen.
    const Case cases[] = {
        {true, true, "ID_OK", 2},      {true, true, "ID_CANCEL", 3},   {true, true, "ID_DELETE", 4},
        {true, true, "ID_NEW", 5},     {true, true, "ID_OTHER", 0},    {false, true, "ID_OK", 0},
        {false, true, "ID_DELETE", 0}, {false, true, "ID_NEW", 5},     {true, false, "ID_CANCEL", 0},
        {false, false, "ID_CANCEL", 0}, {true, false, "ID_OK", 2},
    };
    for (const Case& c : cases) {
        // Every case starts from a list holding only Ann, so an earlier delete or choice cannot
        // carry over.
        list->ClearUsers();
        list->AddUser("Ann");
        if (c.chosen)
            list->SelectUser("Ann");
        list->SetCancelAllowed(c.cancel_allowed);
        list->ClearResult();
        ClickOn(*list, c.id);
        EXPECT_EQ(list->GetResult(), c.result)
            << "Verify " << c.id << " (chosen " << c.chosen << ", cancel allowed " << c.cancel_allowed << ")";
        // Cancel's enabled state follows SetCancelAllowed alone, whatever the choice.
        EXPECT_EQ(list->GetWidget("ID_CANCEL")->IsEnabled(), c.cancel_allowed);
    }
}

TEST_F(ProfileList, ControlsMayLieInAFramedPage)
{
    // The rest of each layout sits inside this page, and the closing tags come at the end.
    // GetContent then returns the page instead of the dialog.
    const std::string page = "<Control type='PAGECONTROL' id='ID_BOX'><Page id='frame'>";
    auto list = Make<CUserSelectDialog>("<UserSelectDialog>" + page +
                                        "<Control type='BUTTONGROUP' id='ID_USERS' button_kind='0' step='0, 40'/>"
                                        "<Control type='AREA' id='ID_OK' left='200' width='80' height='30'/>"
                                        "<Control type='AREA' id='ID_DELETE' left='200' width='80' height='30'/>"
                                        "<Control type='AREA' id='ID_NEW' left='200' width='80' height='30'/>"
                                        "</Page></Control></UserSelectDialog>");
    ASSERT_NE(&list->GetContent(), list.get());
    list->AddUser("Ann");
    list->SelectUser("Ann");
    // The click is made on the content, where the controls live, while the result is still read
    // from the dialog.
    ClickOn(*list, list->GetContent(), "ID_OK");
    EXPECT_EQ(list->GetResult(), CUserSelectDialog::RESULT_OK);

    auto remove = Make<CDeleteUserDialog>("<DeleteUserDialog>" + page +
                                          "<Control type='LABEL' id='ID_DELETE_USER_TEXT' string='param'/>"
                                          "<Control type='AREA' id='ID_OK' width='80' height='30'/>"
                                          "<Control type='AREA' id='ID_CANCEL' width='80' height='30'/>"
                                          "</Page></Control></DeleteUserDialog>");
    // The name goes into the label on the active page of ID_BOX, so the test must look inside that
    // page to find it.
    remove->SetUserName("Ann Lee");
    auto box = remove->GetWidget<CGuiPageControl>("ID_BOX")->GetActivePage();
    EXPECT_EQ(box->GetWidget<CGuiLabel>("ID_DELETE_USER_TEXT")->GetLabel().GetText(), "Ann Lee");
    ClickOn(*remove, *box, "ID_CANCEL");
    EXPECT_EQ(remove->GetResult(), CDeleteUserDialog::RESULT_CANCEL);
    auto plain = Make<CUserSelectDialog>(SelectLayout(""));
    // Without ID_BOX, GetContent returns the dialog itself.
    EXPECT_EQ(&plain->GetContent(), plain.get()) << "without ID_BOX the dialog holds its controls";
}

TEST_F(ProfileList, TheMessagesGiveTheirResults)
{
    auto exists = Make<CUserExistsDialog>("<UserExistsDialog><Control type='AREA' id='ID_OK' width='8' height='8'/>"
                                          "</UserExistsDialog>");
    ClickOn(*exists, "ID_OK");
    EXPECT_EQ(exists->GetResult(), CUserExistsDialog::RESULT_OK);
    auto remove = Make<CDeleteUserDialog>("<DeleteUserDialog>"
                                          "<Control type='LABEL' id='ID_DELETE_USER_TEXT' string='param'/>"
                                          "<Control type='AREA' id='ID_OK' width='8' height='8'/>"
                                          "<Control type='AREA' id='ID_CANCEL' width='8' height='8'/>"
                                          "</DeleteUserDialog>");
    ClickOn(*remove, "ID_OK");
    EXPECT_EQ(remove->GetResult(), CDeleteUserDialog::RESULT_OK);
    // Cleared so the cancel click's result cannot be mistaken for the OK result left from the
    // click before.
    remove->ClearResult();
    ClickOn(*remove, "ID_CANCEL");
    EXPECT_EQ(remove->GetResult(), CDeleteUserDialog::RESULT_CANCEL);
}

} // namespace
} // namespace velmo::test
