// Fuzzes the file of notices an earlier run kept for the next start: taking
// its notices, whatever it holds.  At most the notices told come back, none
// much longer than a notice is told, and the file's name is free afterwards
// (the file removed, kept beside it or set aside), so that each notice is
// told once and the next ones can be kept.
#include "user_files.h"

#include "core/handles.h"
#include "os/services.h"
#include "os/services/os_services.h"
#include "player_notices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velmo::fuzz::WriteInput("notices.txt", data, size);
    // The services move to the program's folder; every path here is whole.
    if (!velmo::os_io.is_available())
        velmo::os_impl::CreateOsServices();
    const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun(path);
    if (notices.size() > max_notices_of_the_last_run)
        std::abort();
    // A notice of the file is cut to max_notice_bytes and "..."; one about
    // the file names it and where it went.
    const std::size_t longest = std::max(max_notice_bytes + 3, 2 * path.size() + 400);
    for (const PlayerNotice& notice : notices)
        if (notice.text.size() > longest)
            std::abort();
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        std::abort();
    for (const char* beside : {"notices-more.txt", "notices.txt.damaged"})
        std::filesystem::remove(velmo::fuzz::PrepareFolder() + beside, error);
    return 0;
}
