// The mode dialogs of the game scene: for each mode, in the order they are
// made and attached, the element of "Game/Dialogs" and the class.  Only the
// current mode's dialogs exist while a level is played.
#include "scenes/game/game_scene/game_scene.h"

#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/blitz_dialogs.h"
#include "scenes/game/game_scene/extras_dialogs.h"
#include "scenes/game/game_scene/mode_top_panels.h"
#include "scenes/game/game_scene/tourney_dialogs.h"

#include "game_types.h"

namespace {

// ModeDialogTable gives every mode a list of named descriptions and an empty dialog list. Make<T>
// supplies each description's factory, building class T from the element's XML node and returning
// it as a CGuiDialogEx. This gives dialogs and top panels the same factory signature.
template <class T>
std::shared_ptr<velmo::CGuiDialogEx> Make(const velmo::CXmlNode& node)
{
    return std::make_shared<T>(node);
}

} // namespace

// A fresh table is built on each call, with every dialogs vector empty. The adventure has five
// dialogs and no top panel entry; tourney, blitz and extras each list their top panel first, then
// three dialogs.
std::vector<CGameScene::ModeDialogs> CGameScene::ModeDialogTable()
{
    return {
        {GAME_MODE_ADVENTURE,
         {{"AdventureLevelCompleteDialog", &Make<CAdventureLevelCompleteDialog>},
          {"AdventureLivesLeftDialog", &Make<CAdventureLivesLeftDialog>},
          {"AdventureBuyExtraTimeDialog", &Make<CAdventureBuyExtraTimeDialog>},
          {"AdventureMisericordeDialog", &Make<CAdventureMisericordeDialog>},
          {"AdventureGameOverDialog", &Make<CAdventureGameOverDialog>}},
         {}},
        {GAME_MODE_TOURNEY,
         {{"TourneyTopPanel", &Make<CTourneyTopPanel>},
          {"TourneyLevelFailDialog", &Make<CTourneyLevelFailDialog>},
          {"TourneyLevelCompleteDialog", &Make<CTourneyLevelCompleteDialog>},
          {"TourneyCancelDialog", &Make<CTourneyCancelDialog>}},
         {}},
        {GAME_MODE_BLITZ,
         {{"BlitzTopPanel", &Make<CBlitzTopPanel>},
          {"BlitzCupGainDialog", &Make<CBlitzCupGainDialog>},
          {"BlitzGameOverDialog", &Make<CBlitzGameOverDialog>},
          {"BlitzRestartDialog", &Make<CBlitzRestartDialog>}},
         {}},
        {GAME_MODE_EXTRAS,
         {{"ExtrasTopPanel", &Make<CExtrasTopPanel>},
          {"ExtrasTryAgainDialog", &Make<CExtrasTryAgainDialog>},
          {"ExtrasLevelCompleteDialog", &Make<CExtrasLevelCompleteDialog>},
          {"ExtrasGameCompleteDialog", &Make<CExtrasGameCompleteDialog>}},
         {}},
    };
}
