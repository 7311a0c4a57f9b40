// The render-state cache: `RenderState` aliases of its script, each
// registered with the graphics service on first use.  Every alias holds the
// default record, so all of them share the index of the default state.
#pragma once

#include "kernel/graphics.h"
#include "resources/caches/impl/script_cache.h"
#include "resources/render_state_cache.h"

namespace velmo::resources_impl {

struct RenderStateCacheEntry {
    RenderState state;
    unsigned long index = 0; // 0 until registered
    unsigned long script_id = 0;
};

class CRenderStateCache final : public CScriptCache<IRenderStateCache, RenderStateCacheEntry> {
public:
    CRenderStateCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache);

    bool Precache(const char* path) override;
    bool PurgeUnused() override;
    unsigned long GetRenderState(const char* alias) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
};

} // namespace velmo::resources_impl
