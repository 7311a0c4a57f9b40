// The list of live singletons and its exit-time hook.
#include "core/singleton.h"

#include <cstdlib>

namespace velmo::core {

namespace {

detail::live_singleton* g_newest = nullptr;
bool g_exit_hook_installed = false;

void destroy_at_exit()
{
    destroy_live_singletons();
}

} // namespace

namespace detail {

void link_singleton(live_singleton& entry, void (*destroy)())
{
    // Registered when the first service is made, the hook runs before the
    // destructors of every static object made before that, so the services'
    // destructors still find them.
    if (!g_exit_hook_installed)
        g_exit_hook_installed = std::atexit(destroy_at_exit) == 0;
    entry.destroy = destroy;
    entry.older = g_newest;
    entry.linked = true;
    g_newest = &entry;
}

void unlink_singleton(live_singleton& entry)
{
    if (!entry.linked)
        return;
    for (live_singleton** link = &g_newest; *link != nullptr; link = &(*link)->older) {
        if (*link == &entry) {
            *link = entry.older;
            break;
        }
    }
    entry.older = nullptr;
    entry.linked = false;
}

} // namespace detail

void destroy_live_singletons()
{
    // A destructor may destroy other services itself; each round takes
    // whatever is newest now.
    while (detail::live_singleton* newest = g_newest) {
        detail::unlink_singleton(*newest);
        newest->destroy();
    }
}

} // namespace velmo::core
