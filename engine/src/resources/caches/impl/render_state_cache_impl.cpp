/*
 * Maps render-state aliases from `RenderState` elements to indices registered with the graphics
 * service. The constructor loads its script without following includes. ReadDocument stores one
 * entry for each non-empty alias, with index 0. GetRenderState registers an entry's state on its
 * first lookup and returns the stored index after that.
 */
#include "resources/caches/impl/render_state_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"

namespace velmo::resources_impl {

CRenderStateCache::CRenderStateCache(core::static_interface<IXmlCache> xml, const std::string& script,
                                     bool /*precache: nothing to load ahead*/)
    : CScriptCache(xml, false, "Render state cache")
{
    if (!script.empty())
        LoadScript(script.c_str());
}

void CRenderStateCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/RenderState", [&](const CXmlNode& node) {
        const std::string alias = node.GetString("alias", "");
        LogTrace("Caching render state '%s'...", alias.c_str());
        if (!alias.empty())
            cache_.put(alias, RenderStateCacheEntry{RenderState(), 0, id});
    });
}

bool CRenderStateCache::Precache(const char* /*path*/)
{
    return true;
}

bool CRenderStateCache::PurgeUnused()
{
    return true;
}

unsigned long CRenderStateCache::GetRenderState(const char* alias)
{
    RenderStateCacheEntry* entry = cache_.find(alias);
    if (entry == nullptr || !kernel_graphics.is_available())
        return RS_DEFAULT;
    // Index 0 marks an unregistered entry. While graphics is unavailable the default is returned
    // and nothing is stored, so registration is tried again on a later call.
    if (entry->index == 0)
        entry->index = kernel_graphics->AddRenderState(entry->state);
    return entry->index;
}

} // namespace velmo::resources_impl
