// Setting a damaged file aside under the first free "<path>.damaged[-n]"
// name.  The rename itself refuses to replace, so two copies of the game (or
// a name taken between the try and the rename) never cost a file.
#include "kernel/store.h"

#include "core/handles.h"
#include "os/services.h"

namespace velmo {

namespace {
// More damaged copies than this means something keeps breaking the file;
// the last ones are enough to look at.
constexpr int max_aside_copies = 100;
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
            return {};  // not a name clash: the file cannot be moved at all
    }
    return {};
}

} // namespace velmo
