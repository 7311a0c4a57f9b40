// The cursor cache: `Cursor` elements of resource scripts (includes are not
// followed) read into cursor descriptions.  Nothing is loaded: the cursor
// system builds the sprite and the emitter when a cursor is set.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/cursor_cache.h"

#include <string>

namespace velmo::resources_impl {

struct CursorCacheEntry {
    unsigned long script_id = 0;
    CursorDesc desc;
};

class CCursorCache final : public CScriptCache<ICursorCache, CursorCacheEntry> {
public:
    CCursorCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache);

    bool Precache(const char* path) override;
    unsigned long PurgeUnused() override;
    const CursorDesc& GetDesc(const char* alias) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
};

} // namespace velmo::resources_impl
