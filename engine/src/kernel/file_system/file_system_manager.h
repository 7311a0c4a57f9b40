// The kernel's side of the file service: the settings record, the manager
// interface that hands out the public handles, and the factory the kernel
// start calls right after the OS services.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/file_system.h"

#include <string>

namespace velmo::kernel_impl {

class IFileSystemManager : public core::ISingleton {
public:
    struct Ini {
        // 0 or 1: make the executable's folder the current folder before the
        // package is opened; any other value leaves the current folder alone.
        unsigned working_folder = 1;
        // Initial base folder ("" for none), normalised like SetBaseFolder.
        std::string base_folder;
    };

    virtual core::static_interface<IFileSystem> GetFileSystem() = 0;
    virtual core::static_interface<IFileSystemInternal> GetFileSystemInternal() = 0;
};

// Creates the file service and installs it as the singleton.  `package` is the
// package path, or null to work with loose files only.  A package that is
// missing is only an info line; one that is not valid, of another version or
// corrupted is a crash report (the call does not return).
core::static_interface<IFileSystemManager> CreateFileSystemManager(const char* package,
                                                                   const IFileSystemManager::Ini& ini);

} // namespace velmo::kernel_impl
