// Whole-file writes for what the game keeps in the save folder.
#include "kernel/store.h"

#include "os/atomic_file.h"

namespace velmo {

bool WriteFileWhole(const std::string& path, const void* data, std::size_t size)
{
    try {
        if (path.empty() || IsFileKept(path))
            return false;
        os_impl::atomic_file file(path);
        return file.IsOpen() && file.Write(data, size) && file.Commit();
    } catch (...) {
        return false;
    }
}

} // namespace velmo
