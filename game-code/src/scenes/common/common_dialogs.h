// The dialogs every scene of the game shares: the adventure top panel,
// pause, help, the epoch selector, the four gameplay-hint dialogs, the
// trophy room, the intro and the other-games pages.  One holder keeps them
// for the whole game, builds them from their layouts during the game's
// staged start, and moves them into whichever scene runs (SetScene); the
// scenes open, poll and close them.  The intro and the other-games pages
// come and go on demand; the trophy room and the help hold their controls
// and pictures only while they show.
#pragma once

#include "core/geometry.h"
#include "user_event_depot.h"
#include "gui/gui_dialog_ex.h"

#include <memory>
#include <vector>

namespace velmo {
class AWidget;
class AWidgetContainer;
class CGuiDialogEx;
} // namespace velmo

class CAdventureTopPanel;
class CArrowHintDialog;
class CEpochSelectorDialog;
class CHelpDialog;
class CInfoHintDialog;
class CIntroDialog;
class CMoreGamesDialog;
class CPauseDialog;

class CCommonDialogs {
public:
    static constexpr const char* layout_file = "Settings/Scenes/Common/common_dialogs.xml";
    enum : int { PASS_FIRST = 1, PASS_SECOND = 2, PASS_BOTH = -1 };

    CCommonDialogs();
    virtual ~CCommonDialogs();
    CCommonDialogs(const CCommonDialogs&) = delete;
    CCommonDialogs& operator=(const CCommonDialogs&) = delete;

    // Pass 1 builds the top panel, pause, help and the epoch selector; pass 2
    // the hint dialogs and the trophy room (from its own layout,
    // CTrophyRoomDialog::layout_file); -1 both.
    // Any other pass builds nothing; a dialog whose element the layout lacks
    // is not built (logged as a warning).
    void Load(int pass);
    // Moves every dialog but the intro into `scene` (null: out of any scene).
    void SetScene(velmo::AWidgetContainer* scene);
    void CloseAll();
    void CloseAllImmediately();
    // The dialog for the hint, turned to its page (an arrow hint placed by
    // `target`, see CArrowHintDialog::PlacePanel), not opened; empty for an
    // unknown type.
    std::shared_ptr<velmo::CGuiDialogEx> GetHintDialog(HintType type, int page, const velmo::core::rect2f& target,
                                                       const velmo::core::rect2f& keep_clear = {});

    // Always a new intro, attached to the current scene when there is one.
    void LoadIntroDialog();
    void ReleaseIntroDialog();
    // Built only when absent.
    void LoadMoreGamesDialog();
    void ReleaseMoreGamesDialog();
    void ResetArrowHintSkip();
    void Clear();

    const std::shared_ptr<CAdventureTopPanel>& GetTopPanel() const { return top_panel_; }
    const std::shared_ptr<CPauseDialog>& GetPauseDialog() const { return pause_; }
    // A CTrophyRoomDialog; empty when its layout has no room.
    const std::shared_ptr<velmo::CGuiDialogEx>& GetTrophyRoom() const { return trophy_room_; }
    const std::shared_ptr<CHelpDialog>& GetHelpDialog() const { return help_; }
    const std::shared_ptr<CIntroDialog>& GetIntroDialog() const { return intro_; }
    const std::shared_ptr<CEpochSelectorDialog>& GetEpochSelector() const { return epoch_selector_; }
    const std::shared_ptr<CMoreGamesDialog>& GetMoreGamesDialog() const { return more_games_; }
    const std::shared_ptr<CInfoHintDialog>& GetInfoHint() const { return info_hint_; }
    const std::shared_ptr<CInfoHintDialog>& GetCityHint() const { return city_hint_; }
    const std::shared_ptr<CInfoHintDialog>& GetGameModeHint() const { return game_mode_hint_; }
    const std::shared_ptr<CArrowHintDialog>& GetArrowHint() const { return arrow_hint_; }
    velmo::AWidgetContainer* GetScene() const { return scene_; }

private:
    // Every shared dialog that exists but the intro, in the order they are
    // attached to a scene.
    std::vector<velmo::AWidget*> InAttachOrder() const;

    std::shared_ptr<CAdventureTopPanel> top_panel_;
    std::shared_ptr<CPauseDialog> pause_;
    std::shared_ptr<velmo::CGuiDialogEx> trophy_room_;
    std::shared_ptr<CHelpDialog> help_;
    std::shared_ptr<CIntroDialog> intro_;
    std::shared_ptr<CEpochSelectorDialog> epoch_selector_;
    std::shared_ptr<CMoreGamesDialog> more_games_;
    std::shared_ptr<CInfoHintDialog> info_hint_;
    std::shared_ptr<CInfoHintDialog> city_hint_;
    std::shared_ptr<CInfoHintDialog> game_mode_hint_;
    std::shared_ptr<CArrowHintDialog> arrow_hint_;
    velmo::AWidgetContainer* scene_ = nullptr;
};

// The developer resource key: when "0" went down in this frame, adds 5000 to
// each of the three resources and the score and answers true.  The game
// calls it only while the start-up option "use_cheats" is set, which the
// shipped ini leaves off.
bool CheatAddResources();
