// The extras of the main menu: the extras menu with its own music (bonus
// levels, tips and tricks, the developer diary, and the wallpapers and
// soundtracks folders, which it shows in the desktop's file viewer), the
// paged texts (each opening starts at page one; previous and next are
// disabled at the ends) and the message shown instead of the bonus levels
// until the adventure is completed.  They report clicks as results; the
// menu scene opens, closes and clears them.
//
//     <ExtrasDialogs>
//         <ExtrasDialog ...>
//             <Settings><Folders wallpapers="wallpapers" soundtracks="soundtracks"/></Settings>
//             <SoundTheme> ... </SoundTheme>
//             ...ID_BACK, ID_DEV_DIARY, ID_TIPS_AND_TRICKS, ID_PLAY, ID_WALLPAPERS, ID_SOUNDTRACKS...
//         </ExtrasDialog>
//         <ExtrasPlayDeniedDialog> ...ID_BACK... </ExtrasPlayDeniedDialog>
//         <ExtrasTipsTricksDialog> ...ID_PAGES, ID_PREV, ID_NEXT, ID_BACK... </ExtrasTipsTricksDialog>
//         <ExtrasDevDiaryDialog> ... </ExtrasDevDiaryDialog>
//     </ExtrasDialogs>
#pragma once

#include "gui/gui_dialog.h"
#include "gui/gui_dialog_ex.h"
#include "sound/sound_theme.h"

#include <string>

class CExtrasDialog : public velmo::CGuiDialog {
public:
    enum : int { RESULT_BACK = 1, RESULT_DEV_DIARY = 4, RESULT_TIPS_AND_TRICKS = 5, RESULT_PLAY = 6 };

    // Built closed.
    explicit CExtrasDialog(const velmo::CXmlNode& node);
    ~CExtrasDialog() override;

    // The folder name in the resource folder; an empty name is the resource
    // folder itself.
    std::string FolderPath(const std::string& folder) const;
    const std::string& GetWallpapersFolder() const { return wallpapers_; }
    const std::string& GetSoundtracksFolder() const { return soundtracks_; }
    const SoundTheme& GetSoundTheme() const { return sound_theme_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    SoundTheme sound_theme_;
    std::string soundtracks_;
    std::string wallpapers_;
};

class CExtrasPagesDialog : public velmo::CGuiDialog {
public:
    enum : int { RESULT_BACK = 1 };

    // Built closed.
    explicit CExtrasPagesDialog(const velmo::CXmlNode& node);

    // ID_PREV enabled off the first page, ID_NEXT off the last.
    void UpdateButtons();

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
};

class CExtrasPlayDeniedDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 1 };

    // Built closed.
    explicit CExtrasPlayDeniedDialog(const velmo::CXmlNode& node);

    void OnControlClick(velmo::CGuiControl* control) override;
};
