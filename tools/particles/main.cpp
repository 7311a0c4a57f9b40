// particles --content <content dir> --out <dir> --stamp <file> --depfile <file>
// Builds <out>/Particles/<name>.vpf from every <content>/Recipes/Particles/<name>.txt,
// lists what it read in the depfile and touches the stamp when all succeeded.
#include "particle_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Arguments are read as flag and value pairs, so a trailing flag with no value is dropped and a
// repeated flag keeps its last value; the lookups below use operator[], which turns a missing flag
// into an empty string and so into the "is missing" error.
int main(int argc, char** argv)
{
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    for (const char* key : {"--content", "--out", "--stamp", "--depfile"})
        if (args[key].empty()) {
            std::fprintf(stderr, "particles: %s is missing\n", key);
            return 2;
        }
    const fs::path source = fs::path(args["--content"]) / "Recipes" / "Particles";
    const fs::path out = fs::path(args["--out"]) / "Particles";
    // The whole output folder is removed first, so a .vpf whose recipe was deleted does not linger
    // from an earlier run.
    fs::remove_all(args["--out"]);
    fs::create_directories(out);
    // The depfile uses make's "target: inputs" form, with the stamp as the target.
    std::string depends = args["--stamp"] + ":";
    std::map<std::string, fs::path> inputs; // sorted: the same order everywhere
    if (fs::is_directory(source))
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            if (entry.path().extension() == ".txt")
                inputs[entry.path().filename().string()] = entry.path();
    // The first recipe that fails ends the run with exit code 1, before the depfile and stamp are
    // written, so the step counts as not done.
    for (const auto& [name, path] : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        velmo::particles::File file;
        std::string error;
        if (!velmo::tools::BuildParticleFile(text.str(), file, error)) {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = velmo::particles::WriteFile(file);
        std::ofstream(out / (path.stem().string() + ".vpf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        depends += " " + path.string();
    }
    std::ofstream(args["--depfile"]) << depends << "\n";
    // The stamp is written last, only after every output and the depfile exist.
    std::ofstream(args["--stamp"]) << "done\n";
    return 0;
}
