// The looks of the board's objects of one family (chips, tiles, locks or
// freezes): for every object type, the sprites, size, emitter, sound and
// explosion of each of its twelve states.  Read from the field object files
// ("field_balls.xml", "field_tiles.xml", "field_locks.xml",
// "field_freezes.xml").
#pragma once

#include "core/geometry.h"
#include "scenes/game/gamefield/chip_kinds.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmo {
class CXmlNode;
}

// The state a name in the files ("DEFAULT", "MOUSE_OVER", ...) stands for;
// -1 for a name that is none.
int FieldObjectStateFromName(const std::string& name);

struct FieldObjectStateDesc {
    // Sprite aliases, played in turn.
    std::vector<std::string> sprites;
    velmo::core::size2f size;
    std::string emitter;
    std::string sound;
    std::string explosion;
    // False for a state the file does not list.
    bool defined = false;
};

class CFieldObjectsDepot {
public:
    // Reads every child of `root` tagged `item_tag`; its type is its "type",
    // else its "id"; a child with neither is skipped, and a later child of
    // the same type replaces an earlier one.
    CFieldObjectsDepot(const velmo::CXmlNode& root, const std::string& item_tag);

    // The state of a type; a shared empty record for an unknown type or a
    // state outside the twelve.
    const FieldObjectStateDesc& GetStateDesc(std::uint64_t type, int state) const;

    const std::map<std::uint64_t, std::vector<FieldObjectStateDesc>>& GetObjects() const { return _objects; }

private:
    std::map<std::uint64_t, std::vector<FieldObjectStateDesc>> _objects;
};

inline velmo::depot_provider<CFieldObjectsDepot> field_balls_depot("field balls depot");
inline velmo::depot_provider<CFieldObjectsDepot> field_tiles_depot("field tiles depot");
inline velmo::depot_provider<CFieldObjectsDepot> field_locks_depot("field locks depot");
inline velmo::depot_provider<CFieldObjectsDepot> field_freezes_depot("field freezes depot");
