// Reading every file of a package with the mix of a game's resources
// through the file service, against plain stdio reads and zlib inflate of the
// same stored data from a file on disk (read straight for the files stored as
// they are) in the same run.  The mix:
// many small XML files (layouts, sprite and sound lists), a few large ones
// (texts of a language), and art-like PNG pictures, which the pak tool
// stores as they are.  The figure to watch is plain time / package time
// (goal: at least 0.8), the median of interleaved rounds, for the package as
// the tool writes it; packages with fewer enciphered bytes show what the
// cipher costs.
#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "support/median.h"
#include "pak_writer.h"
#include "support/png_encode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

namespace pak = velmo::kernel_impl::pak;
using Bytes = std::vector<std::uint8_t>;

enum Kind { kSmallXml, kLargeXml, kPicture, kKinds };
const char* const kKindNames[kKinds] = {"small XML", "large XML", "PNG pictures"};

struct File {
    std::string name;
    Kind kind;
    std::uint32_t size;
    bool packed;
    // Where the plain copy holds the stored bytes as the reader sees them
    // after deciphering, and how many.
    long offset;
    std::size_t stored_size;
};

// The plain reference reads from disk as the package is read: the stored
// bytes of every file, deciphered, one after the other in a file of their own.
struct Corpus {
    std::vector<File> files;
    std::uint64_t total = 0;
    std::FILE* plain = nullptr;
};

struct Content {
    std::string name;
    Kind kind;
    Bytes data;
};

// The folder the packages are written to, removed at exit.
struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A layout-like XML text of about `size` bytes.
Bytes MakeXml(std::mt19937& random, std::size_t size)
{
    static const char* const tags[] = {"Control", "Sprite", "Sound", "Item", "Caption"};
    static const char* const attributes[] = {"type=\"BUTTON\"", "kind=\"menu_button\"", "style=\"big\"",
                                             "modal=\"true\"", "color=\"FF808080\"", "align=\"center\""};
    std::string text = "<?xml version=\"1.0\"?>\n<Layout name=\"screen_" + std::to_string(random() % 100) + "\">\n";
    while (text.size() < size) {
        text += std::string("    <") + tags[random() % 5] + " name=\"item_" + std::to_string(random() % 500) + "\" " +
                attributes[random() % 6] + " pos=\"" + std::to_string(random() % 1024) + ", " +
                std::to_string(random() % 768) + "\" string=\"IDS_TEXT_" + std::to_string(random() % 2000) + "\"/>\n";
    }
    text += "</Layout>\n";
    return {text.begin(), text.end()};
}

// Art-like pixels: a vertical gradient (transparent for sprites), flat
// shapes with anti-aliased edges and a light outline, as drawn art has.
Bytes MakeArtPng(std::mt19937& random, int width, int height, bool sprite)
{
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    struct Disc {
        float x, y, radius;
        std::uint8_t r, g, b;
    };
    std::vector<Disc> discs(3 + random() % 5);
    for (Disc& d : discs) {
        d.x = static_cast<float>(random() % width);
        d.y = static_cast<float>(random() % height);
        d.radius = static_cast<float>(8 + random() % (std::min(width, height) / 2));
        d.r = static_cast<std::uint8_t>(random());
        d.g = static_cast<std::uint8_t>(random());
        d.b = static_cast<std::uint8_t>(random());
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float r = 40.0f + 120.0f * y / height, g = 80.0f + 60.0f * y / height, b = 160.0f, a = sprite ? 0.0f : 255.0f;
            for (const Disc& d : discs) {
                const float distance = std::hypot(x - d.x, y - d.y);
                const float cover = std::clamp(d.radius - distance + 0.5f, 0.0f, 1.0f);
                const float outline = std::clamp(1.5f - std::fabs(d.radius - 2.0f - distance), 0.0f, 1.0f);
                r += (d.r * (1 - outline) + 30 * outline - r) * cover;
                g += (d.g * (1 - outline) + 20 * outline - g) * cover;
                b += (d.b * (1 - outline) + 10 * outline - b) * cover;
                a += (255.0f - a) * cover;
            }
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return bench::EncodePng(pixels, width, height, sprite);
}

// The stored bytes of a record after deciphering: the count of enciphered
// bytes comes from the record's own encryption header.
Bytes Deciphered(const velmo::pak_tool::package_writer::record& record)
{
    Bytes stored = record.stored;
    pak::cipher keys;
    if (stored.size() < pak::crypt_header_size || !keys.start(record.name))
        std::abort();
    keys.decrypt(stored.data(), pak::crypt_header_size);
    const std::uint32_t enciphered = pak::read_u32(stored.data() + 12);
    if (enciphered > stored.size() - pak::crypt_header_size)
        std::abort();
    keys.decrypt(stored.data() + pak::crypt_header_size, enciphered);
    stored.erase(stored.begin(), stored.begin() + pak::crypt_header_size);
    return stored;
}

// The files of the package, made once.
const std::vector<Content>& TheContent()
{
    static const std::vector<Content> content = [] {
        std::vector<Content> c;
        std::mt19937 random(42);
        for (int i = 0; i < 600; ++i) {
            // Mostly a few kilobytes, some up to 24 KB.
            const std::size_t size = 400 + static_cast<std::size_t>(std::exp2((random() % 1000) / 1000.0 * 6.0) * 380);
            c.push_back({"gui/layout_" + std::to_string(i) + ".xml", kSmallXml, MakeXml(random, size)});
        }
        for (int i = 0; i < 6; ++i) {
            c.push_back({"locale/text_" + std::to_string(i) + ".xml", kLargeXml,
                         MakeXml(random, 150000 + random() % 250000)});
        }
        for (int i = 0; i < 60; ++i) {
            const int width = 96 + static_cast<int>(random() % 930);
            const int height = 64 + static_cast<int>(random() % 700);
            c.push_back({"textures/art_" + std::to_string(i) + ".png", kPicture,
                         MakeArtPng(random, width, height, i % 3 != 0)});
        }
        return c;
    }();
    return content;
}

// Packs the content with the pak tool's writer, each file's first
// `encipher_limit` stored bytes enciphered (the tool's default is 1024), and
// opens the package through the file service in place of the previous one.
Corpus OpenPackage(std::uint32_t encipher_limit)
{
    static Folder folder;
    static velmo::core::static_interface<velmo::kernel_impl::IFileSystemManager> manager;
    if (manager.is_available())
        manager->Destroy();
    velmo::pak_tool::writer_options options;
    options.encipher_limit = encipher_limit;
    velmo::pak_tool::package_writer writer(options);
    for (const Content& file : TheContent()) {
        if (!writer.add(file.name, file.data, !velmo::pak_tool::is_compressed_format(file.data)))
            std::abort();
    }
    const std::string path = folder.path + "/bench_" + std::to_string(encipher_limit) + ".pak";
    if (!writer.write(path, path))
        std::abort();
    static std::FILE* plain = nullptr;
    if (plain != nullptr)
        std::fclose(plain);
    const std::string plain_path = folder.path + "/plain_" + std::to_string(encipher_limit) + ".bin";
    plain = std::fopen(plain_path.c_str(), "w+b");
    if (plain == nullptr)
        std::abort();
    Corpus c;
    c.plain = plain;
    long offset = 0;
    for (std::size_t i = 0; i < writer.records().size(); ++i) {
        const auto& record = writer.records()[i];
        const Bytes stored = Deciphered(record);
        if (std::fwrite(stored.data(), 1, stored.size(), plain) != stored.size())
            std::abort();
        c.files.push_back(
            {record.name, TheContent()[i].kind, record.info.size, record.info.packed != 0, offset, stored.size()});
        offset += static_cast<long>(stored.size());
        c.total += record.info.size;
    }
    if (std::fflush(plain) != 0)
        std::abort();
    velmo::kernel_impl::IFileSystemManager::Ini ini;
    ini.working_folder = 2;
    manager = velmo::kernel_impl::CreateFileSystemManager(path.c_str(), ini);
    velmo::kernel_file_system = manager->GetFileSystem();
    return c;
}

void ReadFromPackage(const File& file)
{
    velmo::core::dynamic_interface<velmo::IReadData> stream = velmo::kernel_file_system->ReadFile(file.name.c_str());
    if (!stream || stream->GetSize() != file.size)
        std::abort();
    benchmark::DoNotOptimize(stream->GetData());
}

// Reads the file's stored bytes from the plain copy on disk and inflates
// them (a file stored as it is is read straight into its buffer).
void InflatePlain(std::FILE* plain, const File& file)
{
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[file.size]);
    if (std::fseek(plain, file.offset, SEEK_SET) != 0)
        std::abort();
    if (file.packed) {
        std::unique_ptr<std::uint8_t[]> stored(new std::uint8_t[file.stored_size]);
        if (std::fread(stored.get(), 1, file.stored_size, plain) != file.stored_size)
            std::abort();
        uLongf size = file.size;
        if (uncompress(out.get(), &size, stored.get(), static_cast<uLong>(file.stored_size)) != Z_OK ||
            size != file.size)
            std::abort();
    } else if (std::fread(out.get(), 1, file.size, plain) != file.size) {
        std::abort();
    }
    benchmark::DoNotOptimize(out.get());
}

// Seconds to take every file of the kind (all kinds for kKinds) one way.
template <class Way>
double Seconds(const Corpus& c, Kind kind, Way way)
{
    const auto start = std::chrono::steady_clock::now();
    for (const File& file : c.files) {
        if (kind == kKinds || file.kind == kind)
            way(file);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Interleaved rounds: each round reads the whole package both ways, in an
// order that turns from round to round; a round's ratio is plain time over
// package time.  The medians are reported, for the whole mix and per kind.
void BM_PackageReadAllFiles(benchmark::State& state)
{
    constexpr int kRounds = 25;
    const auto encipher_limit = static_cast<std::uint32_t>(state.range(0));
    const Corpus c = OpenPackage(encipher_limit);
    std::vector<double> ratios[kKinds + 1];
    std::vector<double> package_rates;
    std::vector<double> plain_rates;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int kind = 0; kind <= kKinds; ++kind) {
                double package = 0;
                double plain = 0;
                if (round % 2 == 0) {
                    package = Seconds(c, Kind(kind), ReadFromPackage);
                    plain = Seconds(c, Kind(kind), [&c](const File& file) { InflatePlain(c.plain, file); });
                } else {
                    plain = Seconds(c, Kind(kind), [&c](const File& file) { InflatePlain(c.plain, file); });
                    package = Seconds(c, Kind(kind), ReadFromPackage);
                }
                ratios[kind].push_back(plain / package);
                if (kind == kKinds) {
                    package_rates.push_back(c.total / package / 1e6);
                    plain_rates.push_back(c.total / plain / 1e6);
                }
            }
        }
    }
    const double ratio = bench::Median(ratios[kKinds]);
    state.counters["ratio"] = ratio;
    state.counters["package_MBps"] = bench::Median(package_rates);
    state.counters["inflate_MBps"] = bench::Median(plain_rates);
    std::printf("%zu files, %.1f MB unpacked, first %u stored bytes of each enciphered; median of %d interleaved "
                "rounds: package / plain inflate %.3f (goal >= 0.8), %.0f against %.0f MB/s\n",
                c.files.size(), c.total / 1e6, encipher_limit, kRounds, ratio, bench::Median(package_rates),
                bench::Median(plain_rates));
    for (int kind = 0; kind < kKinds; ++kind) {
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        for (const File& file : c.files) {
            if (file.kind == kind) {
                ++count;
                bytes += file.size;
            }
        }
        std::printf("  %-12s %4zu files, %6.1f MB: %.3f\n", kKindNames[kind], count, bytes / 1e6,
                    bench::Median(ratios[kind]));
    }
}
// 1024 is what the pak tool writes; 256 and 0 show what the cipher costs.
BENCHMARK(BM_PackageReadAllFiles)->Arg(1024)->Arg(256)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
