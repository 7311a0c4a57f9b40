// The one search for a free numbered name beside a file, and the copy that
// goes there.
#include "os/files_aside.h"

#include "os/atomic_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

class descriptor {
public:
    explicit descriptor(int value) : value_(value) {}
    ~descriptor()
    {
        if (value_ >= 0)
            ::close(value_);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;

    int get() const { return value_; }
    // Closes it now; false when the close reported an error (a write the
    // disk did not take).
    bool close()
    {
        const int value = value_;
        value_ = -1;
        return ::close(value) == 0;
    }

private:
    int value_;
};

// The bytes of the regular file `from` written to the new file `to`, whole
// and flushed, or no file `to` at all.
bool copy_bytes(const std::string& from, const std::string& to)
{
    // Never waits on a pipe put in the file's place since it was looked at.
    descriptor source(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat file {};
    if (source.get() < 0 || ::fstat(source.get(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (target.get() < 0)
        return false;
    bool whole = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        if (!os_impl::WriteAll(target.get(), buffer, static_cast<std::size_t>(got))) {
            whole = false;
            break;
        }
    }
    whole = whole && ::fsync(target.get()) == 0;
    whole = target.close() && whole;
    if (!whole)
        ::unlink(to.c_str());
    return whole;
}

} // namespace

std::string NumberedNames::Name(int n) const
{
    return n == 1 ? stem + ext : stem + "-" + std::to_string(n) + ext;
}

bool IsNameTaken(const std::string& path)
{
    struct stat taken {};
    return !path.empty() && ::lstat(path.c_str(), &taken) == 0;
}

std::string PutAtFreeName(const NumberedNames& names, const std::function<bool(const std::string& name)>& put,
                          const std::function<bool(const std::string& name)>& serves)
{
    for (int n = 1; n <= names.count; ++n) {
        const std::string name = names.Name(n);
        struct stat taken {};
        if (::lstat(name.c_str(), &taken) == 0) {
            if (serves && S_ISREG(taken.st_mode) && serves(name))
                return name;
            continue;
        }
        if (put(name))
            return name;
        if (!IsNameTaken(name))
            return {};
    }
    return {};
}

bool CopyFileNew(const std::string& from, const std::string& to)
{
    struct stat file {};
    if (from.empty() || to.empty() || ::stat(from.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    // Followed, a link at `from` gives a second link to the file it leads
    // to; a plain link() would link the link, a copy that is lost with it.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST)
            return false;
        // No links on this disk, or the file lies on another one.
        if (!copy_bytes(from, to))
            return false;
    }
    os_impl::SyncFolderOf(to);
    return true;
}

} // namespace velmo
