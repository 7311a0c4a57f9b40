/*
 * Builds, for one family of board objects, a table from object type to twelve state records read
 * from XML, and answers lookups into it. The constructor walks every item element, resets that
 * type's row to twelve undefined records, and fills only the states that its State children name,
 * resolved through the name table below. A lookup by type and state returns a reference into that
 * table, or a shared empty record for anything unknown, so callers never receive null.
 */
#include "scenes/game/depots/field_objects_depot.h"

#include "objects/xml.h"

namespace {

// Indexed by state number, so this order is the numbering that FieldObjectStateFromName returns
// and that every row of the table follows.
const char* const state_names[FIELD_OBJECT_STATE_COUNT] = {
    "DEFAULT", "CREATE", "MOVE", "DEAD", "FLIGHT", "EXPLOSION",
    "STOP", "SELECT", "MOUSE_OVER", "LIGHTWAVE", "GLOW", "CHANGING",
};

// Returned by reference for every miss; it lives for the whole program, so that reference never
// dangles.
const FieldObjectStateDesc empty_state{};

} // namespace

// A linear scan where the first match wins; a name not in the table, the empty one included, gives
// -1.
int FieldObjectStateFromName(const std::string& name)
{
    for (int state = 0; state < FIELD_OBJECT_STATE_COUNT; ++state)
        if (name == state_names[state])
            return state;
    return -1;
}

CFieldObjectsDepot::CFieldObjectsDepot(const velmo::CXmlNode& root, const std::string& item_tag)
{
    const velmo::CXmlNodeList items = root.SelectNodes(item_tag);
    for (unsigned i = 0; items.IsValid() && i < items.GetCount(); ++i) {
        const velmo::CXmlNode item = items.GetNode(i);
        int type = 0;
        if (!item.QueryInt("type", type, 0) && !item.QueryInt("id", type, 0))
            continue;
        const std::string default_sprite = item.GetString("default_sprite", "");
        const velmo::core::size2f size = item.GetSize2f("size", velmo::core::size2f::zero);

        // operator[] creates the row the first time a type appears; the assign that follows wipes
        // any earlier item of the same type, which is how a later item replaces it.
        std::vector<FieldObjectStateDesc>& states = _objects[static_cast<std::uint64_t>(type)];
        states.assign(FIELD_OBJECT_STATE_COUNT, FieldObjectStateDesc{});
        const velmo::CXmlNodeList state_nodes = item.SelectNodes("State");
        for (unsigned s = 0; state_nodes.IsValid() && s < state_nodes.GetCount(); ++s) {
            const velmo::CXmlNode node = state_nodes.GetNode(s);
            const int state = FieldObjectStateFromName(node.GetString("name", ""));
            if (state < 0)
                continue;
            // A state listed twice takes its last listing.
            FieldObjectStateDesc& desc = states[static_cast<std::size_t>(state)];
            desc = FieldObjectStateDesc{};
            const velmo::CXmlNodeList sprites = node.SelectNodes("Sprite");
            for (unsigned k = 0; sprites.IsValid() && k < sprites.GetCount(); ++k)
                desc.sprites.push_back(sprites.GetNode(k).GetString("alias", ""));
            // A state with no Sprite children falls back to the item's default_sprite; with
            // neither, its sprite list stays empty.
            if (desc.sprites.empty() && !default_sprite.empty())
                desc.sprites.push_back(default_sprite);
            desc.size = size;
            desc.explosion = node.GetString("expl_alias", "");
            desc.emitter = node.GetString("emitter", "");
            desc.sound = node.SelectNode("Sound").GetString("alias", "");
            desc.defined = true;
        }
    }
}

// The returned reference points into a map node, which stays in place, so it remains valid as long
// as the depot lives.
const FieldObjectStateDesc& CFieldObjectsDepot::GetStateDesc(std::uint64_t type, int state) const
{
    const auto found = _objects.find(type);
    if (found == _objects.end() || state < 0 || state >= FIELD_OBJECT_STATE_COUNT)
        return empty_state;
    return found->second[static_cast<std::size_t>(state)];
}
