// The kernel's side of the save-folder store: settings, manager, factory.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/store.h"

#include <string>

namespace velmo::kernel_impl {

class IStoreManager : public core::ISingleton {
public:
    struct Ini {
        int folder_in = 0;                         // IStore::location_*
        std::string folder_in_exec;                // under the executable's folder
        std::string folder_in_work = "Tarv/Undefined"; // under the user's work folder
    };

    virtual core::static_interface<IStore> GetStore() = 0;
};

// Needs the OS services.  The folder is resolved on the first GetFolder.
core::static_interface<IStoreManager> CreateStoreManager(const IStoreManager::Ini& ini);

} // namespace velmo::kernel_impl
