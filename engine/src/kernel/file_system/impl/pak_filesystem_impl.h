// The engine's file service: names are answered from the resource package
// when it holds them, else from the disk.  Single-threaded: lookups reuse the
// scratch strings and all packed reads share the one package file position.
#pragma once

#include "core/singleton.h"
#include "core/ustring.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/file_system/impl/pak_format.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmo::kernel_impl {

class CPakFileSystem final : public IFileSystem,
                             public IFileSystemInternal,
                             public IFileSystemManager,
                             public core::singleton<CPakFileSystem> {
public:
    using FileInfo = pak::FileInfo;

    // Opens the package when `package` is given and exists; a package that
    // is not valid, of another version or corrupted is a crash report.
    CPakFileSystem(const char* package, const Ini& ini);
    ~CPakFileSystem() override;

    VELMO_SINGLETON_LIFE(CPakFileSystem)

    core::static_interface<IFileSystem> GetFileSystem() override;
    core::static_interface<IFileSystemInternal> GetFileSystemInternal() override;

    bool IsUsePack() const override { return package_file_ != nullptr; }
    bool IsFileExist(const char* name) override;
    bool IsFilePacked(const char* name) override;
    bool ResetFile(const char* name) override;
    core::dynamic_interface<IReadData> ReadFile(const char* name) override;
    core::dynamic_interface<IReadData> ReadMemory(const void* data, unsigned long size,
                                                  void (*deleter)(const void*)) override;
    core::dynamic_interface<IReadData> ReadBuffer(core::dynamic_interface<core::buffer> buffer) override;
    core::dynamic_interface<IWriteData> WriteFile(const char* name, bool append) override;
    core::dynamic_interface<IWriteData> WriteMemory(void* data, unsigned long size, unsigned long capacity) override;
    core::dynamic_interface<IWriteData> WriteBuffer(core::dynamic_interface<core::buffer> buffer) override;

    void SetBaseFolder(const std::string& folder) override;

private:
    // The package entry of a name, with the key its password comes from
    // (left in scratch_path_ or scratch_name_); null when not packed.
    const FileInfo* FindPacked(const char* name, const std::string*& key);
    core::dynamic_interface<IReadData> ReadPacked(const FileInfo& info, const std::string& key);
    core::dynamic_interface<IReadData> ReadDisk(const char* name);
    bool DiskFileExists(const char* name);
    // The loose file a name stands for (base folder first), its case as on
    // disk; empty when there is none.
    std::string FindOnDisk(const char* name) const;
    void ClosePackage();
    // Crash report naming the package; does not return.
    [[noreturn]] void RejectPackage(const char* format, unsigned line);

    core::ustring package_path_;
    std::FILE* package_file_ = nullptr;
    std::uint64_t package_size_ = 0;
    pak::directory directory_;
    std::string base_folder_;
    std::string scratch_name_;
    std::string scratch_path_;
    std::vector<std::uint8_t> scratch_bytes_;
};

} // namespace velmo::kernel_impl
