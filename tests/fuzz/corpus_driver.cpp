// Runs every file of a corpus folder through a libFuzzer entry point, so the
// seeds (and every crash once found and added) stay regression tests in the
// ordinary build.  The target gets a temporary folder of its own and must
// leave it empty when the program ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string temp_folder;

// Runs after everything the target made for the whole run is gone.
void check_temp_folder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const bool empty = fs::is_empty(temp_folder, error) && !error;
    if (!empty)
        for (const auto& entry : fs::directory_iterator(temp_folder, error))
            std::fprintf(stderr, "left behind in the temporary folder: %s\n", entry.path().c_str());
    fs::remove_all(temp_folder, error);
    if (!empty) {
        std::fflush(stdout);
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    std::string pattern = (fs::temp_directory_path() / "velmo-corpus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::setenv("TMPDIR", pattern.c_str(), 1) != 0) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    temp_folder = pattern;
    std::atexit(check_temp_folder);
    if (!fs::is_directory(argv[1], error)) {
        std::fprintf(stderr, "no corpus folder %s\n", argv[1]);
        return 2;
    }
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    }
    std::printf("%d passed, 0 failed\n", count);
    return count > 0 ? 0 : 1;
}
