// The game opens "resources.pak" from its program's folder, so the tests that
// start the engine on the built package put a copy beside the test program.
// Test programs share that folder and run side by side: the copy is written
// under a name of this process's own and renamed over the old one, so a
// program that is reading the package never sees it half written.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmo::test {

inline void PlacePackageBesideProgram(const std::filesystem::path& package)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path staged = folder / ("resources.pak." + std::to_string(::getpid()));
    std::filesystem::copy_file(package, staged, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(staged, folder / "resources.pak");
}

} // namespace velmo::test
