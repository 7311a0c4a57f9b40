// pak: packs a folder into a resource package for the engine.
//
//     pak <folder> <package> [--add <folder>]... [--skip <sub-folder>]...
//         [--open-as <name>] [--encipher <bytes>|all] [--level <0-9>]
//
// --add packs a further folder's files beside the first one's (the build adds
// the generated content this way); a name two folders share is an error.
// --skip leaves out what lies below a sub-folder of any packed folder (the
// generators' recipes).
// The directory's password comes from the path the engine passes when it
// opens the package; by default that is the package's file name ("resources.pak"
// opened from the program's folder).
#include "pak_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: pak <folder> <package> [--add <folder>]... [--skip <sub-folder>]...\n"
                         "           [--open-as <name>] [--encipher <bytes>|all] [--level <0-9>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 3)
        return usage();
    std::vector<fs::path> folders = {argv[1]};
    std::vector<std::string> skip;
    const fs::path package = argv[2];
    std::string open_as = package.filename().string();
    velmo::pak_tool::writer_options options;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage();
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--add")
            folders.push_back(value);
        else if (option == "--skip")
            skip.push_back(value);
        else if (option == "--open-as")
            open_as = value;
        else if (option == "--encipher")
            options.encipher_limit = value == "all" ? UINT32_MAX : static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--level")
            options.level = std::atoi(value.c_str());
        else
            return usage();
    }

    velmo::pak_tool::package_writer writer(options);
    std::string error;
    for (const fs::path& folder : folders) {
        if (!velmo::pak_tool::add_folder(writer, folder, error, skip)) {
            std::fprintf(stderr, "pak: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writer.write(package, open_as)) {
        std::fprintf(stderr, "pak: cannot write %s\n", package.string().c_str());
        return 1;
    }
    std::size_t packed = 0;
    for (const auto& entry : writer.records())
        packed += entry.info.packed != 0 ? 1 : 0;
    std::printf("pak: %zu files (%zu compressed) into %s, opened as \"%s\"\n", writer.records().size(), packed,
                package.string().c_str(), open_as.c_str());
    return 0;
}
