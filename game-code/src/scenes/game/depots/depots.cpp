/*
 * Wrappers that fill or empty each global depot holder. The file-based ones open the XML file,
 * select a root and hand it to the holder's Create while the file object is still alive.
 * DestroyGameSettingsDepots empties the settings holders in one fixed sequence.
 */
#include "scenes/game/depots/depots.h"

#include "core/handles.h"
#include "kernel/file_system.h"
#include "objects/xml.h"

namespace {

void CreateFieldObjectsDepot(velmo::depot_provider<CFieldObjectsDepot>& holder, const std::string& file_name,
                             const char* root, const char* item_tag)
{
    const velmo::CXmlFile file(file_name, false);
    // root names the file's top element and item_tag the repeated child the depot reads, so the
    // four field depots share one type.
    holder.Create(file.SelectNode(root), item_tag);
}

} // namespace

void CreateCommonDepot(const velmo::CXmlNode& element)
{
    common_depot.Create(element);
}

void CreateAdventureDepot(const velmo::CXmlNode& element)
{
    adventure_depot.Create(element);
}

void CreateBlitzDepot(const velmo::CXmlNode& element)
{
    blitz_depot.Create(element);
}

void CreateTourneyDepot(const velmo::CXmlNode& element)
{
    tourney_depot.Create(element);
}

void CreateFieldBallsDepot(const std::string& file_name)
{
    CreateFieldObjectsDepot(field_balls_depot, file_name, "Balls", "Ball");
}

void CreateFieldTilesDepot(const std::string& file_name)
{
    CreateFieldObjectsDepot(field_tiles_depot, file_name, "Tiles", "Tile");
}

void CreateFieldLocksDepot(const std::string& file_name)
{
    CreateFieldObjectsDepot(field_locks_depot, file_name, "Locks", "Lock");
}

void CreateFieldFreezesDepot(const std::string& file_name)
{
    CreateFieldObjectsDepot(field_freezes_depot, file_name, "Freezes", "Freeze");
}

void CreateChipsDepot(const std::string& file_name)
{
    const velmo::CXmlFile file(file_name, false);
    chips_depot.Create(file.SelectNode("Balls"));
}

void CreateBonusDepot(const std::string& file_name)
{
    // The bonus depot opens and reads the file itself in its constructor, unlike the chips depot,
    // which gets an already selected node.
    bonus_depot.Create(file_name);
}

void CreateLevelDepot(const velmo::CXmlNode& root, const std::string& file_name)
{
    level_depot.Create(root, file_name);
}

bool CreateLevelDepotFromText(const std::string& text, const std::string& file_name)
{
    // An empty text or an absent file system returns before anything is parsed, leaving the level
    // depot untouched.
    if (text.empty() || !velmo::kernel_file_system.is_available())
        return false;
    velmo::CXmlFile file;
    // The text's bytes are read from memory rather than from disk; a parse failure returns false
    // with the depot unchanged.
    if (!file.TryRead(velmo::kernel_file_system->ReadMemory(text.data(), static_cast<unsigned long>(text.size()),
                                                             nullptr)))
        return false;
    const velmo::CXmlNode root = file.SelectNode("/*");
    if (!root.IsValid())
        return false;
    // The depot is replaced only once a valid root exists, so every false return keeps the
    // previous level.
    CreateLevelDepot(root, file_name);
    return true;
}

void DestroyCommonDepot()
{
    common_depot.Destroy();
}

void DestroyAdventureDepot()
{
    adventure_depot.Destroy();
}

void DestroyBlitzDepot()
{
    blitz_depot.Destroy();
}

void DestroyTourneyDepot()
{
    tourney_depot.Destroy();
}

void DestroyFieldBallsDepot()
{
    field_balls_depot.Destroy();
}

void DestroyFieldTilesDepot()
{
    field_tiles_depot.Destroy();
}

void DestroyFieldLocksDepot()
{
    field_locks_depot.Destroy();
}

void DestroyFieldFreezesDepot()
{
    field_freezes_depot.Destroy();
}

void DestroyChipsDepot()
{
    chips_depot.Destroy();
}

void DestroyLevelDepot()
{
    level_depot.Destroy();
}

void DestroyBonusDepot()
{
    bonus_depot.Destroy();
}

void DestroyGameSettingsDepots()
{
    DestroyBonusDepot();
    DestroyChipsDepot();
    DestroyFieldLocksDepot();
    DestroyFieldFreezesDepot();
    DestroyFieldTilesDepot();
    DestroyFieldBallsDepot();
    DestroyCommonDepot();
    DestroyAdventureDepot();
    DestroyBlitzDepot();
    DestroyTourneyDepot();
}
