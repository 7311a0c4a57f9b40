// The kernel's side of the OS services: the provider interface that hands out
// the five public handles, its factory, and the registration unit that fills
// and empties the `velmo::os_*` handles.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "os/services.h"

namespace velmo::os_impl {

class IOsServicesProvider : public core::ISingleton {
public:
    virtual core::static_interface<IOsIo> GetIo() = 0;
    virtual core::static_interface<IOsRun> GetRun() = 0;
    virtual core::static_interface<IOsSys> GetSys() = 0;
    virtual core::static_interface<IOsMouse> GetMouse() = 0;
    virtual core::static_interface<IOsKeyboard> GetKb() = 0;
};

// Creates the OS services and installs them as the singleton.  Creation makes
// the executable's folder the process's current folder.
core::static_interface<IOsServicesProvider> CreateOsServicesProvider();

// Creates the services and fills the five os handles.
void CreateOsServices();
// Destroys them (when they exist) and empties the five handles.
void DestroyOsServices();

} // namespace velmo::os_impl
