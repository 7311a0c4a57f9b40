// Setting a damaged file aside under the first free "<path>.damaged[-n]"
// name (os/files_aside.h).  The rename itself refuses to replace, so two
// copies of the game (or a name taken between the try and the rename) never
// cost a file.
#include "kernel/store.h"

#include "core/handles.h"
#include "os/files_aside.h"
#include "os/services.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include <sys/stat.h>

namespace velmo {

namespace {

// "<path>.damaged", then "<path>.damaged-2" ...
NumberedNames damaged_names(const std::string& path)
{
    return NumberedNames{path + ".damaged", ""};
}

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

std::string read_whole(const std::string& path, bool& read)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read = static_cast<bool>(in) || in.eof();
    return bytes;
}

} // namespace

std::string CopyFileAside(const std::string& path)
{
    struct stat file {};
    if (path.empty() || ::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return {};
    bool read = false;
    const std::string bytes = read_whole(path, read);
    if (!read)
        return {};
    return PutAtFreeName(
        damaged_names(path), [&path](const std::string& aside) { return CopyFileNew(path, aside); },
        [&bytes](const std::string& earlier) {
            bool same = false;
            return read_whole(earlier, same) == bytes && same;
        });
}

std::string SetFileAside(const std::string& path)
{
    if (path.empty() || !os_io.is_available() || !os_io->IsFileExist(path.c_str()))
        return {};
    const std::string aside = PutAtFreeName(damaged_names(path), [&path](const std::string& name) {
        return os_io->RenameFile(path.c_str(), name.c_str());
    });
    // No free name, or the file cannot be moved at all.
    if (aside.empty())
        KeepFile(path);
    return aside;
}

void KeepFile(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(kept_mutex);
    kept_files().insert(absolute_name(path));
}

bool IsFileKept(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(kept_mutex);
    return !path.empty() && kept_files().count(absolute_name(path)) != 0;
}

} // namespace velmo
