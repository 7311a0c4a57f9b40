// Creation and destruction of the game-data depots, one pair per holder.
// The game creates the settings depots during its initialisation, the level
// depot each time the board loads a level, and empties the holders at exit;
// everything else reads the depots through their holders.
#pragma once

#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "scenes/game/depots/level_depot.h"

#include <string>

namespace velmo {
class CXmlNode;
}

// From the elements "Common", "Adventure", "Blitz" and "Tourney" of the root
// "GameSettings" of "Settings/Scenes/Game/game_settings.xml".
void CreateCommonDepot(const velmo::CXmlNode& element);
void CreateAdventureDepot(const velmo::CXmlNode& element);
void CreateBlitzDepot(const velmo::CXmlNode& element);
void CreateTourneyDepot(const velmo::CXmlNode& element);

// From "field_balls.xml" (root "Balls", items "Ball"), "field_tiles.xml"
// ("Tiles", "Tile"), "field_locks.xml" ("Locks", "Lock") and
// "field_freezes.xml" ("Freezes", "Freeze").
void CreateFieldBallsDepot(const std::string& file_name);
void CreateFieldTilesDepot(const std::string& file_name);
void CreateFieldLocksDepot(const std::string& file_name);
void CreateFieldFreezesDepot(const std::string& file_name);

// From "game_balls.xml" (root "Balls"); the player record must exist.
void CreateChipsDepot(const std::string& file_name);

// From "bonuses.xml" (root "Bonuses").
void CreateBonusDepot(const std::string& file_name);

// From the root of a level file; `file_name` as CLevelDepot takes it.
void CreateLevelDepot(const velmo::CXmlNode& root, const std::string& file_name = std::string());
// From a level's text (a level file's or a saved board's); a missing or
// malformed text leaves the depot as it was and answers false.
bool CreateLevelDepotFromText(const std::string& text, const std::string& file_name = std::string());

void DestroyCommonDepot();
void DestroyAdventureDepot();
void DestroyBlitzDepot();
void DestroyTourneyDepot();
void DestroyFieldBallsDepot();
void DestroyFieldTilesDepot();
void DestroyFieldLocksDepot();
void DestroyFieldFreezesDepot();
void DestroyBonusDepot();
void DestroyChipsDepot();
void DestroyLevelDepot();

// The game's exit step for the settings depots, in its order: bonuses (whose
// bonuses read the chips depot), chips, field
// locks, freezes, tiles and balls, common, adventure, blitz, tourney.  The
// level depot stays until its holder goes at process exit.
void DestroyGameSettingsDepots();
