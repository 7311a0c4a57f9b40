// Setting a damaged file aside under the first free "<path>.damaged[-n]"
// name.  The rename itself refuses to replace, so two copies of the game (or
// a name taken between the try and the rename) never cost a file.
#include "kernel/store.h"

#include "core/handles.h"
#include "os/atomic_file.h"
#include "os/services.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string read_whole(const std::string& path, bool& read)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read = static_cast<bool>(in) || in.eof();
    return bytes;
}

// Writes `bytes` as the new file `path`, which must not exist; false (and
// no file) when that could not be done whole.
bool write_new(const std::string& path, const std::string& bytes)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool whole = os_impl::WriteAll(descriptor, bytes.data(), bytes.size());
    whole = whole && ::fsync(descriptor) == 0;
    whole = ::close(descriptor) == 0 && whole;
    if (!whole)
        ::unlink(path.c_str());
    return whole;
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
    const std::string base = path + ".damaged";
    for (int copy = 1; copy <= max_aside_copies; ++copy) {
        const std::string aside = copy == 1 ? base : base + "-" + std::to_string(copy);
        struct stat taken {};
        if (::lstat(aside.c_str(), &taken) == 0) {
            bool same = false;
            if (S_ISREG(taken.st_mode) && read_whole(aside, same) == bytes && same)
                return aside;
            continue;
        }
        if (::link(path.c_str(), aside.c_str()) == 0) {
            os_impl::SyncFolderOf(aside);
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // No links on this disk: the bytes themselves.
        if (write_new(aside, bytes)) {
            os_impl::SyncFolderOf(aside);
            return aside;
        }
        if (::lstat(aside.c_str(), &taken) != 0)
            return {};
    }
    return {};
}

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
