// Files written on the player's machine are written whole or not at all: the
// content goes to "<target>.tmp" beside the target, is flushed to the disk
// and renamed over the target.  The temporary name is the same for every
// save of a target, so a save that was killed halfway leaves at most one
// stale temporary file, which the next save of that target replaces.
#pragma once

#include <cstddef>
#include <string>

namespace velmo::os_impl {

class atomic_file {
public:
    // Opens the temporary file; IsOpen tells whether that worked.
    explicit atomic_file(std::string target);
    // Removes the temporary file unless Commit succeeded.
    ~atomic_file();
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    // Appends to the temporary file.  False once any write has failed; the
    // later ones then do nothing, and Commit fails.
    bool Write(const void* data, std::size_t size);
    // Flushes the content to the disk and renames it over the target (which
    // keeps its mode; a new file gets rw-r--r--).  False, with the target
    // untouched, when anything failed.
    bool Commit();

    // The temporary name used for `target`.
    static std::string TemporaryName(const std::string& target);

private:
    bool Flush();

    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    bool created_ = false;
    bool failed_ = false;
    bool committed_ = false;
    std::size_t used_ = 0;
    char buffer_[16384];
};

// Writes all `size` bytes to `descriptor`, again after an interruption;
// false when the disk took fewer.
bool WriteAll(int descriptor, const char* data, std::size_t size);

// Makes a rename or a link inside the folder of `path` durable (the folder's
// own entry synced); a folder that cannot be opened is left as it is.
void SyncFolderOf(const std::string& path);

} // namespace velmo::os_impl
