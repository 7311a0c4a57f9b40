// The package file system end to end: packages made by the pak tool's writer
// read back byte for byte, lookups, shadowing, loose files, and the reports
// for packages and files that are damaged.
#include "file_system_fixture.h"

#include "core/assert.h"
#include "kernel/file_system/impl/pak_filesystem_impl.h"
#include "kernel/file_system/impl/pak_reader.h"
#include "non_regular_files.h"
#include "pak_writer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include <sys/resource.h>
#include <zlib.h>

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
namespace pak = kernel_impl::pak;
using pak_tool::package_writer;
using pak_tool::writer_options;

// A fixed seed gives the same bytes on every run; only the low 8 bits of each draw are kept, and
// such bytes barely compress.
bytes random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(generator());
    return out;
}

// Appends whole copies of `line` until at least `size` bytes exist, so the result can overshoot: a
// 10-byte line with size 25 gives 30 bytes.
bytes repeated_text(const std::string& line, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += line;
    return to_bytes(text);
}

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string backslashed(std::string text)
{
    // Backslash spellings check that lookups accept either separator.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A failed read yields a marker text instead of aborting the test, so the comparison that follows
// reports it alongside the expected bytes.
bytes read_all(IFileSystem& files, const std::string& name)
{
    core::dynamic_interface<IReadData> stream = files.ReadFile(name.c_str());
    if (!stream)
        return to_bytes("<no stream>");
    return stream_bytes(*stream);
}

// The mixed content every round trip packs: text, incompressible binary,
// already-compressed formats, an empty file, nested folders, upper case.
std::vector<std::pair<std::string, bytes>> mixed_content()
{
    // The PNG signature is followed by random bytes, and "OggS" by highly compressible text; the
    // tool test later expects both to be stored uncompressed.
    bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const bytes png_body = random_bytes(3000, 7);
    png.insert(png.end(), png_body.begin(), png_body.end());
    bytes ogg = to_bytes("OggS");
    const bytes ogg_body = repeated_text("not really vorbis ", 5000);
    ogg.insert(ogg.end(), ogg_body.begin(), ogg_body.end());
    // The names mix case and nesting; the tool stores them lower-cased, as the expected names in
    // the compression test show.
    return {
        {"Settings/Ini.XML", repeated_text("<Ini name=\"value\" other=\"1, 2\"/>\n", 50000)},
        {"data/level_01.bin", random_bytes(100000, 1)},
        {"empty.txt", {}},
        {"Textures/Deep/Nested/Icon.PNG", png},
        {"music/Theme.ogg", ogg},
        {"a.txt", to_bytes("hello")},
        {"one.byte", {0x00}},
    };
}

// Level 9; an empty result means compress2 failed. Even empty input gives a non-empty zlib stream,
// which the empty-file case of the inflate test relies on.
bytes deflated(const bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Limits the process's address space to what it uses now plus `extra` bytes
// while the object lives, as a machine with little memory would.
class AddressSpaceLimit {
public:
    // Reads VmSize (in KiB) from /proc/self/status and lowers the soft RLIMIT_AS to that plus
    // `extra`. For example, 200000 KiB used and extra 1 GiB gives 204800000 + 1073741824 bytes. If
    // VmSize is not found or setrlimit fails, active_ stays false.
    explicit AddressSpaceLimit(std::uint64_t extra)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        std::uint64_t used_kib = 0;
        while (std::getline(status, line)) {
            // rfind with position 0 is a prefix test; stoull skips the spaces after the colon and
            // stops at " kB".
            if (line.rfind("VmSize:", 0) == 0)
                used_kib = std::stoull(line.substr(7));
        }
        ::getrlimit(RLIMIT_AS, &previous_);
        // Only the soft limit changes and the hard limit is kept, so the destructor can raise the
        // soft limit back.
        rlimit limit = previous_;
        limit.rlim_cur = used_kib * 1024 + extra;
        active_ = used_kib != 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (active_)
            ::setrlimit(RLIMIT_AS, &previous_);
    }
    // A copy would restore the limit a second time.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool IsActive() const { return active_; }

private:
    rlimit previous_ {};
    bool active_ = false;
};

class PackageFixture : public FileSystemFixture {
protected:
    // Packs the content through the tool's folder packer into "game.pak".
    void PackFolder(const std::vector<std::pair<std::string, bytes>>& content, writer_options options = {})
    {
        // The files are written under "source/" and removed after packing, so no loose copy can
        // answer a lookup meant for the package.
        for (const auto& [name, data] : content)
            write_bytes("source/" + name, data);
        package_writer writer(options);
        std::string error;
        ASSERT_TRUE(pak_tool::add_folder(writer, "source", error)) << error;
        ASSERT_TRUE(writer.write("game.pak", "game.pak"));
        fs::remove_all("source");
    }

    // Packs the records of a writer the test may have edited.
    void WritePackage(const package_writer& writer) { write_bytes("game.pak", writer.build("game.pak")); }

    // Creation must end with the crash report `text` about "game.pak".
    void ExpectRejected(const std::string& text)
    {
        // Create must throw core::crush_exception; getting a file system back is a failure. Either
        // way, CPakFileSystem::Instance must be null afterwards, so a rejected package leaves no
        // instance behind.
        try {
            Create("game.pak");
            ADD_FAILURE() << "Verify the package is rejected, expected \"" << text << "\", got a file system";
        } catch (const core::crush_exception& report) {
            EXPECT_EQ(std::string(report.what()), "File system: pak file game.pak " + text);
            EXPECT_EQ(report.file(), "engine/src/kernel/file_system/impl/pak_filesystem_impl");
        }
        EXPECT_EQ(kernel_impl::CPakFileSystem::Instance(), nullptr);
    }
};

TEST_F(PackageFixture, EveryFileReadsBackByteIdenticalByAnySpelling)
{
    const struct {
        const char* label;
        std::uint32_t encipher_limit;
    } cases[] = {{"first 1024 bytes enciphered (the default)", 1024}, {"nothing enciphered", 0}, {"all enciphered", UINT32_MAX}};
    const auto content = mixed_content();
    // The same content is packed under each encipher limit; the Destroy at the end of each pass
    // lets the next Create open the rewritten package.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writer_options options;
        options.encipher_limit = c.encipher_limit;
        PackFolder(content, options);
        IFileSystem& files = Create("game.pak");
        ASSERT_TRUE(files.IsUsePack());
        for (const auto& [name, data] : content) {
            // Each name is looked up as written, in upper case and with backslashes; all three
            // must reach the same entry.
            for (const std::string& spelling : {name, upper(name), backslashed(name)}) {
                EXPECT_TRUE(files.IsFilePacked(spelling.c_str())) << spelling;
                EXPECT_TRUE(files.IsFileExist(spelling.c_str())) << spelling;
                EXPECT_TRUE(read_all(files, spelling) == data)
                    << "Verify " << spelling << " reads back, expected " << data.size() << " bytes";
            }
        }
        // Case and separators are normalised, but a doubled slash is not collapsed.
        EXPECT_FALSE(files.IsFilePacked("settings//ini.xml")) << "a doubled slash is another name";
        // A clean run logs no line with the "File system:" prefix.
        EXPECT_FALSE(log_.Contains("File system:")) << log_.Dump();
        Destroy();
    }
}

TEST_F(PackageFixture, ToolCompressesTextAndStoresCompressedFormats)
{
    for (const auto& [name, data] : mixed_content())
        write_bytes("source/" + name, data);
    package_writer writer;
    std::string error;
    ASSERT_TRUE(pak_tool::add_folder(writer, "source", error)) << error;
    // Keyed by the stored, lower-cased names.
    const std::map<std::string, bool> expected = {
        {"settings/ini.xml", true},
        {"data/level_01.bin", false},             // random bytes do not shrink
        {"empty.txt", false},
        {"textures/deep/nested/icon.png", false}, // already compressed
        {"music/theme.ogg", false},               // stored although it would shrink
        {"a.txt", false},                         // too small to shrink
        {"one.byte", false},
    };
    ASSERT_EQ(writer.records().size(), expected.size());
    for (const auto& record : writer.records()) {
        ASSERT_EQ(expected.count(record.name), 1u) << record.name;
        EXPECT_EQ(record.info.packed != 0, expected.at(record.name)) << record.name;
    }
}

TEST_F(PackageFixture, ToolPacksSeveralFoldersAndSkipsTheNamedSubFolders)
{
    write_bytes("content/Settings/locale.xml", to_bytes("hand-written"));
    write_bytes("content/Recipes/fonts.xml", to_bytes("recipe"));
    write_bytes("content/recipes.txt", to_bytes("a file, not the folder"));
    write_bytes("content/Deep/Recipes/kept.txt", to_bytes("only top-level sub-folders are skipped"));
    write_bytes("generated/Settings/fonts.xml", to_bytes("generated"));
    write_bytes("generated/RECIPES/any.xml", to_bytes("skipped in any case"));
    write_bytes("clash/settings/LOCALE.xml", to_bytes("the same name as a hand-written file"));

    package_writer writer;
    std::string error;
    // The fourth argument lists top-level sub-folders to skip, matched in any case, so "RECIPES"
    // is skipped too. The file recipes.txt and the deeper Recipes folder are kept.
    ASSERT_TRUE(pak_tool::add_folder(writer, "content", error, {"Recipes"})) << error;
    ASSERT_TRUE(pak_tool::add_folder(writer, "generated", error, {"Recipes"})) << error;
    std::vector<std::string> names;
    for (const auto& record : writer.records())
        names.push_back(record.name);
    // Folder by folder, each in byte order of the names on the disk.
    EXPECT_EQ(names, (std::vector<std::string>{"deep/recipes/kept.txt", "settings/locale.xml", "recipes.txt",
                                               "settings/fonts.xml"}));

    // clash/settings/LOCALE.xml lower-cases to the same stored name as
    // content/Settings/locale.xml, so adding it fails, and the error names the file as spelled on
    // disk.
    EXPECT_FALSE(pak_tool::add_folder(writer, "clash", error, {"Recipes"}));
    EXPECT_NE(error.find("LOCALE.xml"), std::string::npos) << error;
}

TEST_F(PackageFixture, BaseFolderShadowsCommonFiles)
{
    PackFolder({{"en/settings/a.xml", to_bytes("english")},
                {"settings/a.xml", to_bytes("common")},
                {"settings/b.xml", to_bytes("only common")}});
    write_bytes("en/loose.txt", to_bytes("english loose"));
    write_bytes("loose.txt", to_bytes("common loose"));
    IFileSystem& files = Create("game.pak");

    EXPECT_EQ(read_all(files, "Settings/A.xml"), to_bytes("common"));
    // "EN" in upper case still matches "en/". Names are tried under the base folder first and then
    // fall back to the common name, as b.xml shows; loose files follow the same order.
    kernel_file_system_internal->SetBaseFolder("EN");
    EXPECT_EQ(read_all(files, "Settings\\A.xml"), to_bytes("english"));
    EXPECT_EQ(read_all(files, "settings/b.xml"), to_bytes("only common"));
    EXPECT_EQ(read_all(files, "loose.txt"), to_bytes("english loose"));
    // An empty base folder goes back to the common names.
    kernel_file_system_internal->SetBaseFolder("");
    EXPECT_EQ(read_all(files, "settings/a.xml"), to_bytes("common"));
    EXPECT_EQ(read_all(files, "loose.txt"), to_bytes("common loose"));
}

TEST_F(PackageFixture, InitialBaseFolderComesFromTheSettings)
{
    PackFolder({{"de/x.txt", to_bytes("german")}, {"x.txt", to_bytes("common")}});
    // The base folder can also come from the Ini at creation, with a trailing slash.
    IFileSystem& files = Create("game.pak", "de/");
    EXPECT_EQ(read_all(files, "X.TXT"), to_bytes("german"));
}

TEST_F(PackageFixture, ZeroSizeFileReadsWithoutTouchingThePackage)
{
    package_writer writer;
    ASSERT_TRUE(writer.add("empty.txt", {}, true));
    ASSERT_TRUE(writer.add("broken.txt", {}, true));
    // Records no read could get past: any package access for them fails.
    for (auto& record : writer.records()) {
        record.info.packed = 1;
        record.info.stored_size = 3;
    }
    writer.records()[1].info.size = 1;
    WritePackage(writer);
    IFileSystem& files = Create("game.pak");

    // A size of zero is answered without reading the package: the stream has size 0 and null data,
    // and nothing is logged.
    core::dynamic_interface<IReadData> empty = files.ReadFile("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_FALSE(log_.Contains("File system:")) << log_.Dump();

    EXPECT_FALSE(files.ReadFile("broken.txt")) << "the same record with a size is read, and fails";
    EXPECT_TRUE(log_.Contains("File system: error read file broken.txt from pak.")) << log_.Dump();
}

TEST_F(PackageFixture, LooseFilesServeWhatThePackageLacks)
{
    PackFolder({{"packed.txt", to_bytes("from the package")}});
    // A disk file with the same name as a packed one loses: the package entry wins.
    write_bytes("packed.txt", to_bytes("from the disk"));
    write_bytes("Loose/File.TXT", to_bytes("loose"));
    IFileSystem& files = Create("game.pak");

    EXPECT_EQ(read_all(files, "packed.txt"), to_bytes("from the package"));
    EXPECT_EQ(read_all(files, "Loose/File.TXT"), to_bytes("loose"));
    // A loose file is not packed but still exists.
    EXPECT_FALSE(files.IsFilePacked("Loose/File.TXT"));
    EXPECT_TRUE(files.IsFileExist("Loose/File.TXT"));
    // The caches ask for lower-cased names: loose files are found whatever
    // the case, as on a file system that ignores it.
    EXPECT_EQ(read_all(files, "loose/file.txt"), to_bytes("loose"));
    EXPECT_TRUE(files.IsFileExist("LOOSE/file.txt"));
    EXPECT_FALSE(files.ReadFile("loose/other.txt"));
    EXPECT_TRUE(log_.Contains("File system: fail read file loose/other.txt from disk - file does not exist."))
        << log_.Dump();
}

TEST_F(PackageFixture, PackedNamesCannotBeWrittenOrReset)
{
    PackFolder({{"save.xml", to_bytes("packed")}});
    write_bytes("save.xml", to_bytes("loose"));
    IFileSystem& files = Create("game.pak");

    // Packed names are refused for writing in any case and for resetting; the loose disk copy with
    // that name stays as it was.
    EXPECT_FALSE(files.WriteFile("SAVE.xml", false));
    EXPECT_TRUE(log_.Contains("File system: fail write file SAVE.xml to pak - not supported.")) << log_.Dump();
    EXPECT_FALSE(files.ResetFile("save.xml"));
    EXPECT_TRUE(log_.Contains("File system: fail reset file save.xml - file in pak.")) << log_.Dump();
    EXPECT_EQ(ReadWholeFile("save.xml"), "loose");
}

TEST_F(PackageFixture, EmptyDirectoryIsValid)
{
    // A writer with no records builds a package with an empty directory; it is still in use, and
    // every lookup falls through to the disk.
    WritePackage(package_writer());
    write_bytes("disk.txt", to_bytes("disk"));
    IFileSystem& files = Create("game.pak");
    EXPECT_TRUE(files.IsUsePack());
    EXPECT_FALSE(files.IsFilePacked("disk.txt"));
    EXPECT_EQ(read_all(files, "disk.txt"), to_bytes("disk"));
}

TEST_F(PackageFixture, DirectorySkipIsHonoured)
{
    writer_options options;
    // The directory starts with a skip length and that many skipped bytes; the reader must step
    // over 37 of them.
    options.directory_skip = 37;
    PackFolder({{"x.txt", to_bytes("skipped past")}}, options);
    EXPECT_EQ(read_all(Create("game.pak"), "x.txt"), to_bytes("skipped past"));
}

TEST_F(PackageFixture, DamagedHeaderOrDirectoryIsRejected)
{
    PackFolder(mixed_content());
    const bytes good = to_bytes(ReadWholeFile("game.pak"));
    // The directory position is the u32 at offset 8, after the 4-byte magic and the 4-byte
    // version.
    const std::uint32_t directory = pak::read_u32(good.data() + 8);
    ASSERT_LT(directory, good.size());

    struct Case {
        const char* label;
        std::function<void(bytes&)> damage;
        const char* report;
    };
    // From the directory position: +0 is the skip length, +4 the unpacked size, +8 the packed
    // size, and the 16-byte seal header starts at +12. So a cut at directory+6 falls in the sizes,
    // and a cut at directory+20 falls in the seal header.
    const std::vector<Case> cases = {
        {"wrong magic", [](bytes& b) { b[0] ^= 0x20; }, "is not valid pak."},
        {"version 2", [](bytes& b) { pak::write_u32(b.data() + 4, 2); }, "has invalid version."},
        {"version 0", [](bytes& b) { pak::write_u32(b.data() + 4, 0); }, "has invalid version."},
        {"empty file", [](bytes& b) { b.clear(); }, "is corrupted."},
        {"cut in the magic", [](bytes& b) { b.resize(2); }, "is corrupted."},
        {"cut in the version", [](bytes& b) { b.resize(6); }, "is corrupted."},
        {"cut in the directory position", [](bytes& b) { b.resize(10); }, "is corrupted."},
        {"cut before the directory", [=](bytes& b) { b.resize(directory); }, "is corrupted."},
        {"cut in the directory sizes", [=](bytes& b) { b.resize(directory + 6); }, "is corrupted."},
        {"cut in the directory header", [=](bytes& b) { b.resize(directory + 20); }, "is corrupted."},
        {"cut in the directory stream", [](bytes& b) { b.resize(b.size() - 1); }, "is corrupted."},
        {"directory position past the end", [](bytes& b) { pak::write_u32(b.data() + 8, 0xFFFFFFF0u); }, "is corrupted."},
        {"huge skip length", [=](bytes& b) { pak::write_u32(b.data() + directory, 0x7FFFFFFFu); }, "is corrupted."},
        {"huge unpacked size", [=](bytes& b) { pak::write_u32(b.data() + directory + 4, 0xFFFFFFFFu); }, "is corrupted."},
        {"unpacked size one short", [=](bytes& b) { pak::write_u32(b.data() + directory + 4, pak::read_u32(b.data() + directory + 4) - 1); }, "is corrupted."},
        {"huge packed size", [=](bytes& b) { pak::write_u32(b.data() + directory + 8, 0xFFFFFFFFu); }, "is corrupted."},
    };
    kernel::ini settings;
    settings.pak_name = "game.pak";
    // Mode 2 resolves the package name from the current folder, the temporary one.
    settings.folder_mode = 2; // the name from the current folder
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bytes damaged = good;
        c.damage(damaged);
        write_bytes("game.pak", damaged);
        // The check classifies the package without a crash report; ExpectRejected then confirms
        // that Create does report it.
        EXPECT_EQ(CheckPackage(settings).state, PackageState::damaged) << "told before opening, without a report";
        ExpectRejected(c.report);
    }
}

TEST_F(PackageFixture, ACheckFindsThePackageWhereTheFileSystemLooks)
{
    kernel::ini settings;
    settings.pak_name = "game.pak";
    settings.folder_mode = 2;
    // Before packing, the state is missing and the path is the name as given; the empty log shows
    // the check logs nothing.
    EXPECT_EQ(CheckPackage(settings).state, PackageState::missing);
    EXPECT_EQ(CheckPackage(settings).path, "game.pak");
    PackFolder(mixed_content());
    EXPECT_EQ(CheckPackage(settings).state, PackageState::usable);
    EXPECT_EQ(log_.Entries().size(), 0u) << log_.Dump();

    // The first two folder modes open it from the program's folder.
    for (int mode : {0, 1}) {
        settings.folder_mode = mode;
        const PackageCheck check = CheckPackage(settings);
        EXPECT_EQ(check.path, fs::read_symlink("/proc/self/exe").parent_path() / "game.pak") << mode;
        EXPECT_EQ(check.state, PackageState::missing) << mode;
    }
}

// A folder or a pipe in the package's place is no package, and the pipe is
// never opened in a way that waits for a writer.
TEST_F(PackageFixture, NonRegularPackageIsRejectedAtOnce)
{
    for (const NonRegularFile& thing : NonRegularFiles()) {
        const std::string label = thing.label;
        // Only the folder and the named pipe are used from NonRegularFiles.
        if (label != "a folder" && label != "a named pipe")
            continue;
        SCOPED_TRACE(label);
        ASSERT_TRUE(thing.make("game.pak"));
        kernel::ini settings;
        settings.pak_name = "game.pak";
        settings.folder_mode = 2;
        ExpectNoWaitOnPipe("game.pak", [&settings] {
            EXPECT_EQ(CheckPackage(settings).state, PackageState::damaged) << "the check tells it before the start";
        });
        ExpectNoWaitOnPipe("game.pak", [this] { ExpectRejected("is not valid pak."); });
        // remove_all, since one of the cases leaves a folder.
        std::filesystem::remove_all("game.pak");
    }
}

TEST_F(PackageFixture, DirectoryClaimingFourGibibytesIsRejectedWithoutTakingThem)
{
    package_writer writer;
    ASSERT_TRUE(writer.add("a.txt", to_bytes("alpha"), true));
    bytes crafted = writer.build("game.pak");
    const std::uint32_t directory = pak::read_u32(crafted.data() + 8);
    const std::uint32_t packed = pak::read_u32(crafted.data() + directory + 8);
    // The directory is the last thing in the package, so growing the file lengthens its sealed
    // stream in place.
    ASSERT_EQ(crafted.size(), directory + 28 + packed) << "the directory ends the package";
    // The claim, and bytes after the directory's stream that make the packed
    // size large enough for zlib's best ratio to reach it.
    const std::uint32_t claimed = 0xFFFFFF00u;
    // 0xFFFFFF00 is 4294967040, and 4294967040 / 1032 + 1 is 4161790 bytes of packed size, about 4
    // MB of zero padding.
    const std::uint32_t padded = claimed / 1032 + 1;
    pak::write_u32(crafted.data() + directory + 4, claimed);
    pak::write_u32(crafted.data() + directory + 8, padded);
    crafted.resize(crafted.size() + (padded - packed), 0);
    write_bytes("game.pak", crafted);

    // One GiB above current use is far below the 4 GiB claimed, so a reader that reserved the
    // claimed size up front could not get it. The rejection must come from the stream itself.
    AddressSpaceLimit limit(std::uint64_t{1} << 30);
    ASSERT_TRUE(limit.IsActive());
    ExpectRejected("is corrupted.");
}

// Both inflate functions succeed only when the stream yields exactly the expected count. Bytes
// after the stream's end are ignored, and inflate_growing enlarges its output only as data
// actually comes out.
TEST(PakInflate, OutputIsExactAndGrowsOnlyWithTheStream)
{
    const bytes text = repeated_text("<Item name=\"value\"/>\n", 200000);
    const bytes stream = deflated(text);
    bytes with_trailing = stream;
    with_trailing.resize(stream.size() + 5000, 0x55);
    struct Case {
        const char* label;
        bytes in;
        std::size_t expected;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"exact", stream, text.size(), true},
        {"bytes after the stream are not read", with_trailing, text.size(), true},
        {"one byte more than expected", stream, text.size() - 1, false},
        {"one byte fewer than expected", stream, text.size() + 1, false},
        {"cut stream", bytes(stream.begin(), stream.end() - 10), text.size(), false},
        {"not a zlib stream", text, text.size(), false},
        {"empty stream of an empty file", deflated({}), 0, true},
        {"size claim far beyond the stream", with_trailing, 0xFFFFFF00u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> grown;
        EXPECT_EQ(pak::inflate_growing(c.in.data(), c.in.size(), c.expected, grown), c.exact);
        // The bound also holds for the 0xFFFFFF00 claim: room only for what the stream produces.
        EXPECT_LE(grown.capacity(), 2 * text.size() + 65536) << "room only for what the stream holds";
        if (c.exact) {
            EXPECT_TRUE(grown.size() == c.expected && std::equal(grown.begin(), grown.end(), text.begin()));
        }
        // inflate_exact needs a caller's block, so the case claiming 0xFFFFFF00 is left out. The
        // block has one spare byte, so an output longer than expected has somewhere to go.
        if (c.expected <= 2 * text.size()) {
            std::vector<std::uint8_t> block(c.expected + 1);
            EXPECT_EQ(pak::inflate_exact(c.in.data(), c.in.size(), block.data(), c.expected), c.exact);
            if (c.exact) {
                EXPECT_TRUE(std::equal(block.begin(), block.begin() + c.expected, text.begin()));
            }
        }
    }
}

TEST_F(PackageFixture, EveryBitFlipInTheDirectoryIsRejected)
{
    PackFolder({{"a.txt", to_bytes("alpha")}, {"b/c.xml", repeated_text("<c/>", 400)}});
    const bytes good = to_bytes(ReadWholeFile("game.pak"));
    const std::uint32_t directory = pak::read_u32(good.data() + 8);
    // Each bit from the directory position to the end is flipped alone, and every one of those
    // packages must be rejected as corrupted.
    for (std::size_t at = directory; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
            bytes damaged = good;
            damaged[at] ^= static_cast<std::uint8_t>(1u << bit);
            write_bytes("game.pak", damaged);
            ExpectRejected("is corrupted.");
        }
    }
}

TEST_F(PackageFixture, DamagedFilesAreUnreadableAndReported)
{
    const bytes text = repeated_text("some text that packs well ", 2000);
    struct Case {
        const char* label;
        std::function<void(package_writer::record&)> damage;
        const char* report;
    };
    // The size changes make inflation disagree with the record. A stored size of 15 is below the
    // 16-byte seal header. "N beyond the data" reseals the payload announcing the whole old stored
    // size as N, which is more bytes than follow the header.
    const std::vector<Case> cases = {
        {"unpacks to more than its size", [](auto& r) { r.info.size -= 1; }, "File system: error unpacking file x.txt."},
        {"unpacks to less than its size", [](auto& r) { r.info.size += 1; }, "File system: error unpacking file x.txt."},
        {"size beyond any zlib ratio", [](auto& r) { r.info.size = 0xFFFFFFF0u; }, "File system: error unpacking file x.txt."},
        {"stored size below 16", [](auto& r) { r.info.stored_size = 15; }, "File system: error read file x.txt from pak."},
        {"stored size past the package", [](auto& r) { r.info.stored_size = 0x7FFFFFFFu; }, "File system: error read file x.txt from pak."},
        {"N beyond the data", [&](auto& r) { r.stored = pak_tool::seal("x.txt", bytes(r.stored.begin() + 16, r.stored.end()), static_cast<std::uint32_t>(r.stored.size())); }, "File system: error read file x.txt from pak."},
        {"stored file larger than the package", [](auto& r) { r.info.packed = 0; r.info.size = 0x7FFFFFF0u; }, "File system: error read file x.txt from pak."},
        {"wrong key bytes", [](auto& r) { r.stored[20] ^= 0xFF; }, "File system: error unpacking file x.txt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        package_writer writer;
        ASSERT_TRUE(writer.add("x.txt", text, true));
        ASSERT_TRUE(writer.add("ok.txt", to_bytes("still fine"), true));
        // x.txt must have been compressed, so the size damage reaches the unpacking path.
        ASSERT_NE(writer.records()[0].info.packed, 0u);
        c.damage(writer.records()[0]);
        WritePackage(writer);
        IFileSystem& files = Create("game.pak");
        // Cleared after Create, so the report check covers only this read.
        log_.Clear();
        EXPECT_FALSE(files.ReadFile("x.txt"));
        EXPECT_TRUE(log_.Contains(c.report)) << log_.Dump();
        EXPECT_EQ(read_all(files, "ok.txt"), to_bytes("still fine")) << "other files stay readable";
        Destroy();
    }
}

TEST_F(PackageFixture, NamesUpToThePasswordLimitRead)
{
    // "deep/" plus 1018 bytes makes 1023, the longest name usable as a password source; one more
    // byte makes 1024, which add refuses. The read goes through base folder "DEEP" with an
    // upper-case name.
    const std::string name = "deep/" + std::string(1018, 'n');
    package_writer writer;
    ASSERT_TRUE(writer.add(name, to_bytes("deep"), true));
    EXPECT_FALSE(writer.add(name + "x", to_bytes("too deep"), true)) << "1024 bytes cannot be a password source";
    WritePackage(writer);
    IFileSystem& files = Create("game.pak", "DEEP");
    EXPECT_EQ(read_all(files, std::string(1018, 'N')), to_bytes("deep"));
}

TEST(PakDirectory, EntriesAreCheckedAgainstTheUnpackedSize)
{
    auto entry = [](const std::string& name, bool terminated) {
        // A 16-byte head of four u32 fields, with 5 written at +8, then the name and an optional
        // terminating zero.
        bytes b(16 + name.size() + (terminated ? 1 : 0), 0);
        pak::write_u32(b.data() + 8, 5);
        std::copy(name.begin(), name.end(), b.begin() + 16);
        return b;
    };
    auto listing = [](std::uint32_t count, const std::vector<bytes>& entries) {
        bytes b(4);
        pak::write_u32(b.data(), count);
        for (const bytes& e : entries)
            b.insert(b.end(), e.begin(), e.end());
        return b;
    };
    struct Case {
        const char* label;
        bytes data;
        bool valid;
        std::size_t entries;
    };
    // A count above the entries present, a missing terminator, a bare 16-byte head or a 1024-byte
    // name each make the directory invalid. A duplicate name is valid but keeps one entry.
    const std::vector<Case> cases = {
        {"count 0", listing(0, {}), true, 0},
        {"no count", bytes{1, 0}, false, 0},
        {"two entries", listing(2, {entry("a", true), entry("b", true)}), true, 2},
        {"duplicate name keeps the first", listing(2, {entry("a", true), entry("a", true)}), true, 1},
        {"count larger than the entries", listing(3, {entry("a", true), entry("b", true)}), false, 0},
        {"unterminated last name", listing(1, {entry("abc", false)}), false, 0},
        {"entry of 16 bytes only", listing(1, {bytes(16, 0)}), false, 0},
        {"name of 1023 bytes", listing(1, {entry(std::string(1023, 'x'), true)}), true, 1},
        {"name of 1024 bytes", listing(1, {entry(std::string(1024, 'x'), true)}), false, 0},
    };
    for (const Case& c : cases) {
        pak::directory out;
        EXPECT_EQ(pak::parse_directory(c.data.data(), c.data.size(), out), c.valid) << c.label;
        if (c.valid) {
            EXPECT_EQ(out.size(), c.entries) << c.label;
        }
    }
}

TEST(PakCipher, DecryptUndoesEncryptAndDependsOnTheName)
{
    const bytes plain = random_bytes(300, 3);
    bytes data = plain;
    pak::cipher keys;
    // start resets the keys for a name, so the same object can decrypt after a fresh start. A
    // different name gives other bytes, and a 1024-byte name is refused.
    ASSERT_TRUE(keys.start("settings/a.xml"));
    keys.encrypt(data.data(), data.size());
    EXPECT_NE(data, plain);
    bytes wrong = data;
    ASSERT_TRUE(keys.start("settings/b.xml"));
    keys.decrypt(wrong.data(), wrong.size());
    EXPECT_NE(wrong, plain);
    ASSERT_TRUE(keys.start("settings/a.xml"));
    keys.decrypt(data.data(), data.size());
    EXPECT_EQ(data, plain);
    EXPECT_FALSE(keys.start(std::string(1024, 'x')));
}

} // namespace
} // namespace velmo::test
