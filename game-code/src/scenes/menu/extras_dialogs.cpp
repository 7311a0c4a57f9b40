/*
 * Implements the extras menu and its two helper dialogs, mapping clicks to results through id
 * tables. The folder buttons are the exception: they resolve a folder beside the executable and
 * hand it to the desktop notice helpers. The extras dialog reads its folder names and sound theme
 * once, at construction. It restarts the music and hides any earlier notice on each opening, and
 * stops the music on closing. The paged dialog recomputes its previous and next buttons after
 * every click, whatever was clicked.
 */
#include "scenes/menu/extras_dialogs.h"

#include "core/handles.h"
#include "gui/gui_button.h"
#include "gui/gui_page_control.h"
#include "kernel/audio.h"
#include "os/services.h"
#include "scenes/menu/desktop_notice.h"
#include "scenes/menu/menu_dialog.h"

namespace {

const velmo::CDialogResults extras_results{{"ID_BACK", CExtrasDialog::RESULT_BACK},
                                           {"ID_DEV_DIARY", CExtrasDialog::RESULT_DEV_DIARY},
                                           {"ID_TIPS_AND_TRICKS", CExtrasDialog::RESULT_TIPS_AND_TRICKS},
                                           {"ID_PLAY", CExtrasDialog::RESULT_PLAY}};
// The pages dialog and the play-denied dialog both answer only ID_BACK, with result 1.
const velmo::CDialogResults back_results{{"ID_BACK", 1}};

} // namespace

CExtrasDialog::CExtrasDialog(const velmo::CXmlNode& node)
    : CGuiDialog(node, nullptr, CLOSED)
{
    sound_theme_.Load(node.SelectNode("SoundTheme"));
    const velmo::CXmlNode folders = node.SelectNode("Settings/Folders");
    soundtracks_ = folders.GetString("soundtracks", "");
    wallpapers_ = folders.GetString("wallpapers", "");
}

CExtrasDialog::~CExtrasDialog() = default;

std::string CExtrasDialog::FolderPath(const std::string& folder) const
{
    std::string path = velmo::os_io.is_available() ? velmo::os_io->GetExecFolder() : "";
    // An empty or slash-less executable folder gets a trailing slash, so with no io service the
    // result is "/" followed by the folder name.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + folder;
}

void CExtrasDialog::DoOpen()
{
    HideDesktopNotice(*this);
    sound_theme_.Restart();
}

void CExtrasDialog::DoClose()
{
    sound_theme_.Stop();
}

void CExtrasDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (SetResultFor(*this, extras_results, id))
        return;
    // Ids outside both the result table and the two folder buttons do nothing.
    const std::string* folder = id == "ID_WALLPAPERS" ? &wallpapers_ : id == "ID_SOUNDTRACKS" ? &soundtracks_ : nullptr;
    if (folder != nullptr)
        ShowFolderOrSay(*this, FolderPath(*folder));
}

CExtrasPagesDialog::CExtrasPagesDialog(const velmo::CXmlNode& node)
    : CGuiDialog(node, nullptr, CLOSED)
{
}

void CExtrasPagesDialog::UpdateButtons()
{
    const auto pages = GetWidget<velmo::CGuiPageControl>("ID_PAGES");
    const unsigned long index = pages->GetActiveIndex();
    GetWidget("ID_PREV")->SetEnabled(index != 0);
    // With three pages on index 0, previous is disabled and next enabled; on index 2, next is
    // disabled.
    GetWidget("ID_NEXT")->SetEnabled(pages->GetPageCount() != index + 1);
}

void CExtrasPagesDialog::DoOpen()
{
    GetWidget<velmo::CGuiPageControl>("ID_PAGES")->SetActivePage(0);
    UpdateButtons();
}

void CExtrasPagesDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_NEXT")
        GetWidget<velmo::CGuiPageControl>("ID_PAGES")->NextPage(true);
    else if (id == "ID_PREV")
        GetWidget<velmo::CGuiPageControl>("ID_PAGES")->PrevPage(true);
    else
        SetResultFor(*this, back_results, id);
    UpdateButtons();
}

CExtrasPlayDeniedDialog::CExtrasPlayDeniedDialog(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, CLOSED)
{
}

void CExtrasPlayDeniedDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, back_results, control->GetId());
}
