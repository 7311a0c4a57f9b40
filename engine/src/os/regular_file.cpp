/*
 * Maps a stdio mode to open flags, opens without blocking, keeps the descriptor only when fstat
 * finds a regular file, then restores blocking and wraps it in a FILE.
 */
#include "os/regular_file.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::os_impl {

std::FILE* open_regular_file(const char* path, const char* mode)
{
    if (path == nullptr || *path == '\0' || mode == nullptr)
        return nullptr;
    // A '+' anywhere in the mode means read-write.
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    // Without O_NONBLOCK the open itself waits for the other end of a pipe.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const int descriptor_flags = regular ? ::fcntl(fd, F_GETFL) : -1;
    // Anything not regular yields -1 here and is closed.
    if (descriptor_flags < 0 || ::fcntl(fd, F_SETFL, descriptor_flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    // On success the FILE owns the descriptor; only a failed fdopen closes it here.
    if (file == nullptr)
        ::close(fd);
    return file;
}

} // namespace velmo::os_impl
