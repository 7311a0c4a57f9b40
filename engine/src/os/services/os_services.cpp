// Registration of the OS services in their five global handles.
#include "os/services/os_services.h"

#include "core/handles.h"

namespace velmo::os_impl {

namespace {
core::static_interface<IOsServicesProvider> g_provider;
}

void CreateOsServices()
{
    g_provider = CreateOsServicesProvider();
    // The handles all come from the one provider, so it is created first.
    os_io = g_provider->GetIo();
    os_run = g_provider->GetRun();
    os_sys = g_provider->GetSys();
    os_mouse = g_provider->GetMouse();
    os_keyboard = g_provider->GetKb();
}

void DestroyOsServices()
{
    if (g_provider.is_available())
        g_provider->Destroy();
    // Handles are emptied even without a provider, so a repeated call ends in the same state.
    g_provider = {};
    os_keyboard = {};
    os_mouse = {};
    os_sys = {};
    os_run = {};
    os_io = {};
}

} // namespace velmo::os_impl
