// The write-then-rename save shared by everything that writes a file the
// player's machine keeps.
#include "os/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::os_impl {

bool WriteAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

std::string atomic_file::TemporaryName(const std::string& target)
{
    return target + ".tmp";
}

atomic_file::atomic_file(std::string target) : target_(std::move(target)), temporary_(TemporaryName(target_))
{
    if (target_.empty())
        return;
    // A stale temporary file of a save that never finished is replaced.  It
    // is removed rather than truncated, and the new one is created
    // exclusively, so a link planted under that name is never followed.
    ::unlink(temporary_.c_str());
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created_ = descriptor_ >= 0;
}

atomic_file::~atomic_file()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (created_ && !committed_)
        ::unlink(temporary_.c_str());
}

bool atomic_file::Flush()
{
    if (!failed_ && used_ > 0 && !WriteAll(descriptor_, buffer_, used_))
        failed_ = true;
    used_ = 0;
    return !failed_;
}

bool atomic_file::Write(const void* data, std::size_t size)
{
    if (descriptor_ < 0 || failed_)
        return false;
    const char* bytes = static_cast<const char*>(data);
    if (used_ + size > sizeof buffer_) {
        if (!Flush())
            return false;
        if (size >= sizeof buffer_) {
            failed_ = !WriteAll(descriptor_, bytes, size);
            return !failed_;
        }
    }
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
    return true;
}

bool atomic_file::Commit()
{
    if (descriptor_ < 0 || committed_ || !Flush())
        return false;
    // Keep the mode of the file being replaced.
    struct stat existing {};
    const mode_t mode = ::stat(target_.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
    if (::fchmod(descriptor_, mode) != 0 || ::fsync(descriptor_) != 0)
        return false;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0)
        return false;
    committed_ = true;
    SyncFolderOf(target_);
    return true;
}

} // namespace velmo::os_impl
