// The file service without a package, its argument checks and the streams it
// hands out over disk files, memory blocks and buffers.
#include "file_system_fixture.h"

#include "core/buffer.h"

#include <functional>

namespace velmo::test {
namespace {

class FileSystemTest : public FileSystemFixture {};

// Each relative name resolves in the temporary folder that SetUp made current. With no package
// name, lookups never consult a package, and the info line still appears with an empty name
// between "file" and "not".
TEST_F(FileSystemTest, WithoutPackageEveryNameGoesToTheDisk)
{
    write_bytes("Data/File.txt", to_bytes("on disk"));
    IFileSystem& files = Create(nullptr);
    EXPECT_FALSE(files.IsUsePack());
    EXPECT_FALSE(files.IsFilePacked("Data/File.txt"));
    EXPECT_TRUE(files.IsFileExist("Data/File.txt"));
    EXPECT_FALSE(files.IsFileExist("Data/Other.txt"));
    core::dynamic_interface<IReadData> stream = files.ReadFile("Data/File.txt");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream_bytes(*stream), to_bytes("on disk"));
    EXPECT_TRUE(log_.Contains("File system: pak file  not found, work without it.")) << log_.Dump();
}

TEST_F(FileSystemTest, MissingPackageIsOnlyAnInfoLine)
{
    // A package name that is missing on disk is not an error: the service runs without it and
    // reports this only as an info line.
    IFileSystem& files = Create("missing.pak");
    EXPECT_FALSE(files.IsUsePack());
    EXPECT_TRUE(log_.Contains("File system: pak file missing.pak not found, work without it.")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("File system (pak) creating...")) << log_.Dump();
    // Destroy is called inside the test so the destroying line can be checked; TearDown would
    // destroy only after the checks had run.
    Destroy();
    EXPECT_TRUE(log_.Contains("File system (pak) destroying...")) << log_.Dump();
}

TEST_F(FileSystemTest, EmptyNamesAreRefusedWithTheirOwnText)
{
    IFileSystem& files = Create(nullptr);
    // Each case pairs one entry point with the exact error text it must log; the std::function
    // turns both bool and stream results into bool, so one loop covers all five.
    struct Case {
        const char* text;
        std::function<bool(const char*)> call;
    };
    const Case cases[] = {
        {"File system: fail check file existence - empty file name.", [&](const char* n) { return files.IsFileExist(n); }},
        {"File system: fail check file is packed - empty file name.", [&](const char* n) { return files.IsFilePacked(n); }},
        {"File system: fail reset file - empty file name.", [&](const char* n) { return files.ResetFile(n); }},
        {"File system : fail read file - empty file name.", [&](const char* n) { return static_cast<bool>(files.ReadFile(n)); }},
        {"File system: fail write file - empty file name.", [&](const char* n) { return static_cast<bool>(files.WriteFile(n, false)); }},
    };
    for (const Case& c : cases) {
        // A null pointer and an empty string both count as an empty name, and each must produce
        // exactly one error entry.
        for (const char* name : {static_cast<const char*>(nullptr), ""}) {
            // Clearing before every call makes the size check count only that call's entries.
            log_.Clear();
            EXPECT_FALSE(c.call(name)) << c.text;
            ASSERT_EQ(log_.Entries().size(), 1u) << log_.Dump();
            EXPECT_EQ(log_.Entries()[0].text, c.text);
            EXPECT_EQ(log_.Entries()[0].kind, ILog::kind_error);
        }
    }
}

TEST_F(FileSystemTest, NullBlocksAndBuffersAreRefused)
{
    IFileSystem& files = Create(nullptr);
    // Cleared after Create, so only the four refusals below are counted, in call order.
    log_.Clear();
    EXPECT_FALSE(files.ReadMemory(nullptr, 4, nullptr));
    // An empty dynamic_interface stands for a missing buffer.
    EXPECT_FALSE(files.ReadBuffer({}));
    EXPECT_FALSE(files.WriteMemory(nullptr, 0, 4));
    EXPECT_FALSE(files.WriteBuffer({}));
    const std::vector<std::string> expected = {
        "File system: fail read from memory - error when opening.",
        "File system: fail read from buffer - error when opening.",
        "File system: fail write to memory - error when opening.",
        "File system: fail write to buffer - error when opening.",
    };
    ASSERT_EQ(log_.Entries().size(), expected.size()) << log_.Dump();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log_.Entries()[i].text, expected[i]);
}

TEST_F(FileSystemTest, FailureTextsAreNotFormats)
{
    IFileSystem& files = Create(nullptr);
    log_.Clear();
    // The name holds printf conversions; the expected text shows them copied literally, so the
    // name never acts as a format.
    EXPECT_FALSE(files.ReadFile("100%s%n.txt"));
    EXPECT_TRUE(log_.Contains("File system: fail read file 100%s%n.txt from disk - file does not exist.")) << log_.Dump();
}

TEST_F(FileSystemTest, ResetAndWriteFiles)
{
    IFileSystem& files = Create(nullptr);
    write_bytes("save.txt", to_bytes("old content"));
    // Reset truncates an existing file to zero length and creates a missing one, but it does not
    // create missing parent folders, so the third call fails.
    EXPECT_TRUE(files.ResetFile("save.txt"));
    EXPECT_EQ(ReadWholeFile("save.txt"), "");
    EXPECT_TRUE(files.ResetFile("new.txt"));
    EXPECT_TRUE(std::filesystem::exists("new.txt"));
    EXPECT_FALSE(files.ResetFile("no/such/folder/x.txt"));
    EXPECT_TRUE(log_.Contains("File system: fail reset file no/such/folder/x.txt in disk.")) << log_.Dump();

    // The first pass (append false) truncates and writes "abc"; the second appends, which gives
    // "abcabc".
    for (bool append : {false, true}) {
        core::dynamic_interface<IWriteData> out = files.WriteFile("save.txt", append);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Write("abc", 3), 3u);
        EXPECT_TRUE(out->Flush());
    }
    EXPECT_EQ(ReadWholeFile("save.txt"), "abcabc");
    // Opening without append truncates at once, so dropping the stream without writing still
    // leaves an empty file.
    core::dynamic_interface<IWriteData> replaced = files.WriteFile("save.txt", false);
    replaced.reset();
    EXPECT_EQ(ReadWholeFile("save.txt"), "");
    EXPECT_FALSE(files.WriteFile("no/such/folder/x.txt", false));
    EXPECT_TRUE(log_.Contains("File system: fail write file no/such/folder/x.txt to disk - error when opening."))
        << log_.Dump();
}

TEST_F(FileSystemTest, MemoryStreamCallsItsDeleterOnce)
{
    IFileSystem& files = Create(nullptr);
    // Static so the captureless deleter can reach them; set to zero because statics keep their
    // value if the test runs again.
    static int deleted = 0;
    static const void* deleted_block = nullptr;
    deleted = 0;
    const char block[] = "memory";
    {
        core::dynamic_interface<IReadData> stream =
            files.ReadMemory(block, 6, [](const void* p) { ++deleted; deleted_block = p; });
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetData(), block) << "memory streams copy nothing";
        // The copy shares the stream, so the deleter must wait for the last handle, which goes at
        // the end of the block.
        core::dynamic_interface<IReadData> copy = stream;
        EXPECT_EQ(deleted, 0);
    }
    // Exactly one call, with the block's own address, after both handles are gone.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(deleted_block, block);
}

TEST_F(FileSystemTest, BufferStreamsKeepTheirBufferAlive)
{
    IFileSystem& files = Create(nullptr);
    core::dynamic_interface<IWriteData> out;
    core::dynamic_interface<IReadData> in;
    {
        // This is the only local handle to the buffer, and it dies with the block; the later write
        // and read work only if the streams hold their own references.
        core::dynamic_interface<core::buffer> block(new core::buffer());
        out = files.WriteBuffer(block);
        in = files.ReadBuffer(block);
    }
    ASSERT_TRUE(out);
    ASSERT_TRUE(in);
    // Writing grows the shared buffer, and the read stream sees the new size of 7 at once. Asking
    // Read for 100 bytes returns only the 7 that exist.
    EXPECT_EQ(out->Write("grow me", 7), 7u);
    EXPECT_EQ(in->GetSize(), 7u);
    // Eight bytes keep a terminating zero after the seven read, for EXPECT_STREQ.
    char text[8] = {};
    EXPECT_EQ(in->Read(text, 100), 7u);
    EXPECT_STREQ(text, "grow me");
}

TEST_F(FileSystemTest, StreamsOutliveTheService)
{
    write_bytes("kept.txt", to_bytes("kept"));
    IFileSystem& files = Create(nullptr);
    core::dynamic_interface<IReadData> stream = files.ReadFile("kept.txt");
    // The service goes before the stream is used; the stream must still hold its bytes.
    Destroy();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream_bytes(*stream), to_bytes("kept"));
}

} // namespace
} // namespace velmo::test
