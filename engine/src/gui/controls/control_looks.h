// What the skinned controls share in taking their look: sprite kinds by
// alias, and a kind named by the element's "kind" attribute, or the element
// itself read as a kind when the GUI cache gives none.
#pragma once

#include "core/handles.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/sprite_cache.h"

#include <string>

namespace velmo::gui_impl {

// The sprite kind of the alias; an empty kind without the sprite cache.
const SpriteDesc& SpriteKind(const std::string& alias);

// Calls `apply` with the cache's kind, or with a record read from the
// element that lives only for the call.
template <class Desc, class Apply>
void ApplyKind(const CXmlNode& node, const Desc* (IGuiCache::*lookup)(const char*),
               void (*parse)(const CXmlNode&, Desc&), Apply apply)
{
    const std::string name = node.GetString("kind", "");
    const Desc* kind = rm_gui_cache.is_available() ? ((*rm_gui_cache).*lookup)(name.c_str()) : nullptr;
    if (kind != nullptr) {
        apply(kind);
        return;
    }
    Desc own;
    parse(node, own);
    apply(&own);
}

} // namespace velmo::gui_impl
