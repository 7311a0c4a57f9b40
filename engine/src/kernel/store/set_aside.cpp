// Setting a damaged file aside under the first free "<path>.damaged[-n]"
// name.  The rename itself refuses to replace, so two copies of the game (or
// a name taken between the try and the rename) never cost a file.
#include "kernel/store.h"

#include "core/handles.h"
#include "os/services.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace velmo {

namespace {
// More damaged copies than this means something keeps breaking the file;
// the last ones are enough to look at.
constexpr int max_aside_copies = 100;

// Kept files by absolute path: the working folder may change during a run.
std::string absolute_name(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::mutex kept_mutex;
std::set<std::string>& kept_files()
{
    static std::set<std::string> files;
    return files;
}

std::string keep(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(kept_mutex);
    kept_files().insert(absolute_name(path));
    return {};
}

} // namespace

std::string SetFileAside(const std::string& path)
{
    if (path.empty() || !os_io.is_available() || !os_io->IsFileExist(path.c_str()))
        return {};
    const std::string base = path + ".damaged";
    for (int copy = 1; copy <= max_aside_copies; ++copy) {
        const std::string aside = copy == 1 ? base : base + "-" + std::to_string(copy);
        if (os_io->RenameFile(path.c_str(), aside.c_str()))
            return aside;
        if (!os_io->IsFileExist(aside.c_str()))
            return keep(path);  // not a name clash: the file cannot be moved at all
    }
    return keep(path);
}

bool IsFileKept(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(kept_mutex);
    return !path.empty() && kept_files().count(absolute_name(path)) != 0;
}

} // namespace velmo
