// What the fuzz targets over the player's files share: a quiet log, the file
// service over a private folder, and the input written there as a file.
#pragma once

#include "core/handles.h"
#include "core/random.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/log.h"
#include "../silent_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmo::fuzz {

// The folder the files go to ("/tmp/velmo-fuzz-XXXXXX/"), made once, with the
// log and the file service installed.
inline const std::string& PrepareFolder()
{
    static SilentLog log;
    static std::string folder;
    if (folder.empty()) {
        kernel_log = core::static_interface<ILog>(&log);
        char pattern[] = "/tmp/velmo-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        folder = std::string(pattern) + "/";
        kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        static auto manager = kernel_impl::CreateFileSystemManager(nullptr, ini);
        kernel_file_system = manager->GetFileSystem();
        kernel_file_system_internal = manager->GetFileSystemInternal();
    }
    core::seed_random(1);
    return folder;
}

// Writes the input as `name` in the folder; returns the path.
inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = PrepareFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size != 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

} // namespace velmo::fuzz
