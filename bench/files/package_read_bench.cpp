// Reading every file of a ~20 MB package of mixed content through the file
// service, against plain zlib inflate of the same stored data in the same
// run.  The "ratio" counter is inflate time / package time (goal >= 0.8).
#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "pak_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

namespace pak = velmo::kernel_impl::pak;

struct Corpus {
    std::vector<std::string> names;
    std::vector<std::uint32_t> sizes;
    std::vector<std::vector<std::uint8_t>> payloads; // what the package stores, deciphered
    std::vector<bool> packed;
    std::uint64_t total = 0;
    std::string folder;

    ~Corpus()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

std::vector<std::uint8_t> make_text(std::mt19937& random, std::size_t size)
{
    static const char* const words[] = {"<Control", "type=\"BUTTON\"", "pos=\"10, 20\"", "kind=\"menu_button\"",
                                        "string=\"IDS_PLAY\"", "/>", "\n    ", "<Sprite", "rect=\"0, 0, 64, 64\""};
    std::string text;
    while (text.size() < size) {
        text += words[random() % 9];
        text += ' ';
        text += std::to_string(random() % 1000);
    }
    text.resize(size);
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> make_binary(std::mt19937& random, std::size_t size, bool png)
{
    std::vector<std::uint8_t> data(size);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    if (png && size >= 8) {
        const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        std::copy(signature, signature + 8, data.begin());
    }
    return data;
}

// Builds the package once: text files (packed), pictures (stored) and
// half-compressible data, about 20 MB unpacked.
const Corpus& corpus()
{
    static const Corpus built = [] {
        Corpus c;
        // The package stays open until exit; removing its folder at exit is
        // fine on POSIX.
        std::string folder = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        c.folder = folder;
        std::mt19937 random(42);
        velmo::pak_tool::package_writer writer;
        for (int i = 0; i < 400; ++i) {
            const int kind = i % 4;
            const std::size_t size = 8000 + random() % 90000;
            std::vector<std::uint8_t> data;
            std::string name;
            if (kind < 2) {
                data = make_text(random, size);
                name = "settings/file_" + std::to_string(i) + ".xml";
            } else if (kind == 2) {
                data = make_binary(random, size, true);
                name = "textures/picture_" + std::to_string(i) + ".png";
            } else {
                data = make_text(random, size / 2);
                const auto noise = make_binary(random, size / 2, false);
                data.insert(data.end(), noise.begin(), noise.end());
                name = "levels/level_" + std::to_string(i) + ".bin";
            }
            if (!writer.add(name, data, !velmo::pak_tool::is_compressed_format(data)))
                std::abort();
            c.names.push_back(name);
            c.total += data.size();
        }
        const std::string path = folder + "/bench.pak";
        if (!writer.write(path, path))
            std::abort();
        for (const auto& record : writer.records()) {
            // The payload as the reader sees it after deciphering.
            std::vector<std::uint8_t> payload(record.stored.begin(), record.stored.end());
            pak::cipher keys;
            keys.start(record.name);
            keys.decrypt(payload.data(), payload.size() < 16 + 1024 ? payload.size() : 16 + 1024);
            payload.erase(payload.begin(), payload.begin() + 16);
            c.payloads.push_back(std::move(payload));
            c.sizes.push_back(record.info.size);
            c.packed.push_back(record.info.packed != 0);
        }
        velmo::kernel_impl::IFileSystemManager::Ini ini;
        ini.working_folder = 2;
        auto manager = velmo::kernel_impl::CreateFileSystemManager(path.c_str(), ini);
        velmo::kernel_file_system = manager->GetFileSystem();
        return c;
    }();
    return built;
}

double read_package(const Corpus& c)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& name : c.names) {
        velmo::core::dynamic_interface<velmo::IReadData> stream = velmo::kernel_file_system->ReadFile(name.c_str());
        if (!stream)
            std::abort();
        benchmark::DoNotOptimize(stream->GetData());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double inflate_plain(const Corpus& c)
{
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[c.sizes[i]]);
        if (c.packed[i]) {
            uLongf size = c.sizes[i];
            if (uncompress(out.get(), &size, c.payloads[i].data(), static_cast<uLong>(c.payloads[i].size())) != Z_OK)
                std::abort();
        } else {
            std::copy(c.payloads[i].begin(), c.payloads[i].end(), out.get());
        }
        benchmark::DoNotOptimize(out.get());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PackageReadAllFiles(benchmark::State& state)
{
    const Corpus& c = corpus();
    double package = 0;
    double plain = 0;
    for (auto _ : state) {
        package += read_package(c);
        plain += inflate_plain(c);
    }
    state.counters["package_MBps"] = c.total * state.iterations() / package / 1e6;
    state.counters["inflate_MBps"] = c.total * state.iterations() / plain / 1e6;
    state.counters["ratio"] = plain / package;
}
BENCHMARK(BM_PackageReadAllFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
