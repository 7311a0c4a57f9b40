// The engine's file service.  Every name is looked up in the resource package
// first (lower-cased, "\" read as "/") and then on the disk, so loose files
// serve whatever the package lacks.  Packed files are read whole into memory;
// disk files are streamed.  Writing goes to the disk only.
#pragma once

#include "core/buffer.h"
#include "core/referrable.h"
#include "kernel/ini.h"
#include "kernel/data.h"

#include <string>

namespace velmo {

class IFileSystem {
public:
    virtual bool IsUsePack() const = 0;
    // In the package, or on the disk (base folder first).
    virtual bool IsFileExist(const char* name) = 0;
    virtual bool IsFilePacked(const char* name) = 0;
    // Creates or empties a disk file; refuses a packed name.
    virtual bool ResetFile(const char* name) = 0;

    // A memory stream over the unpacked file, or a file stream over the disk
    // file; empty (logged) when it cannot be read.
    virtual core::dynamic_interface<IReadData> ReadFile(const char* name) = 0;
    // A stream over the caller's block; `deleter` (may be null) receives the
    // block when the stream is destroyed.
    virtual core::dynamic_interface<IReadData> ReadMemory(const void* data, unsigned long size,
                                                          void (*deleter)(const void*)) = 0;
    // A stream over the buffer, which it keeps referenced.
    virtual core::dynamic_interface<IReadData> ReadBuffer(core::dynamic_interface<core::buffer> buffer) = 0;

    // A disk file opened "ab" (append) or "wb"; empty for a packed name.
    virtual core::dynamic_interface<IWriteData> WriteFile(const char* name, bool append) = 0;
    // Writes into the caller's block of `capacity` bytes holding `size` bytes
    // of content; never frees it.
    virtual core::dynamic_interface<IWriteData> WriteMemory(void* data, unsigned long size,
                                                            unsigned long capacity) = 0;
    // Writes into the buffer, growing it.
    virtual core::dynamic_interface<IWriteData> WriteBuffer(core::dynamic_interface<core::buffer> buffer) = 0;

    virtual ~IFileSystem() = default;
};

class IFileSystemInternal {
public:
    // Files under this folder shadow the common ones (the locale folder);
    // an empty folder clears it.
    virtual void SetBaseFolder(const std::string& folder) = 0;

    virtual ~IFileSystemInternal() = default;
};

// What a resource package holds for the file system, read without a report
// (the file system itself takes a damaged package for a crash).
enum class PackageState : int {
    missing, // no file to open
    usable,  // a package of this version whose directory reads whole
    damaged, // not a package, another version, or a broken directory
};
struct PackageCheck {
    PackageState state = PackageState::missing;
    std::string path; // where the file system looks for it
};
// Checks the package the file system of `settings` would open (its pak_name,
// from the program's folder as the file system's folder mode says).
PackageCheck CheckPackage(const kernel::ini& settings);

// Frees a block the file system allocated for a packed file; null is ignored.
// It is the deleter of the streams ReadFile returns for packed names.
void delete_memory_array(const void* block);

} // namespace velmo
