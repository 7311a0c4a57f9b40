// What the fuzz targets over the player's files share: a quiet log, the file
// service over a private folder (removed at the end), the input written
// there as a file, and a plain writer for the files the game writes back.
#pragma once

#include "core/handles.h"
#include "core/random.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/log.h"
#include "../silent_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmo::fuzz {

// A private folder in the temporary folder, removed with everything in it
// when the program ends.
class FuzzFolder {
public:
    FuzzFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern + "/";
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string path;
};

// The folder the files go to, made once, with the log and the file service
// installed.
inline const std::string& PrepareFolder()
{
    static SilentLog log;
    static bool installed = false;
    if (!installed) {
        installed = true;
        kernel_log = core::static_interface<ILog>(&log);
        kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        static auto manager = kernel_impl::CreateFileSystemManager(nullptr, ini);
        kernel_file_system = manager->GetFileSystem();
        kernel_file_system_internal = manager->GetFileSystemInternal();
    }
    static FuzzFolder folder;
    core::seed_random(1);
    return folder.path;
}

// Writes a file plainly: the targets fuzz the readers, not the durable
// write of the game's files (which flushes every file to the disk).
inline bool WritePlainly(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Writes the input as `name` in the folder; returns the path.
inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = PrepareFolder() + name;
    if (!WritePlainly(path, data, size))
        std::abort();
    return path;
}

} // namespace velmo::fuzz
