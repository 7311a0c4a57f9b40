// The six stream classes: reads and seeks at and past the end, preloading,
// capacity limits, gap-free writes and the reports for a bad seek origin.
#include "file_system_fixture.h"

#include "core/assert.h"
#include "core/buffer.h"
#include "kernel/file_system/impl/streams.h"
#include "non_regular_files.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace velmo::test {
namespace {

using namespace kernel_impl;

// The ten digits each read stream serves, without the trailing NUL, so the byte at position n is
// the digit n and expected reads follow from positions: reading two bytes from position 8 gives
// "89".
const char content[] = "0123456789";

// Every read stream over "0123456789", by kind.
struct ReadKind {
    // Printed by SCOPED_TRACE; the seek test also matches on it to pick out the file-backed kinds.
    const char* label;
    // Builds a fresh stream on each call, so no case inherits another case's position or preload
    // state.
    std::function<core::dynamic_interface<IReadData>()> make;
};

class StreamTest : public FileSystemFixture {
protected:
    // Writes ten.txt before returning the makers, so both file kinds find it when make runs later.
    // Call this before any make.
    std::vector<ReadKind> ReadKinds()
    {
        write_bytes("ten.txt", to_bytes(content));
        return {
            {"file", [] { return core::dynamic_interface<IReadData>(new CReadFile("ten.txt")); }},
            {"preloaded file",
             [] {
                 core::dynamic_interface<IReadData> s(new CReadFile("ten.txt"));
                 s->Preload(true);
                 return s;
             }},
            {"memory", [] { return core::dynamic_interface<IReadData>(new CReadMemory(content, 10, nullptr)); }},
            {"buffer",
             [] {
                 // Sized exactly 10 so the literal's terminating NUL is not part of the buffer
                 // stream.
                 core::dynamic_interface<core::buffer> b(new core::buffer(10));
                 std::memcpy(b->data(), content, 10);
                 return core::dynamic_interface<IReadData>(new CReadBuffer(b));
             }},
        };
    }
};

TEST_F(StreamTest, ReadsStopAtTheEnd)
{
    for (const ReadKind& kind : ReadKinds()) {
        SCOPED_TRACE(kind.label);
        core::dynamic_interface<IReadData> s = kind.make();
        char out[16] = {};
        EXPECT_EQ(s->GetSize(), 10u);
        EXPECT_EQ(s->Read(out, 4), 4u);
        EXPECT_EQ(std::string(out, 4), "0123");
        EXPECT_EQ(s->GetPos(), 4u);
        // From position 4 only 10 - 4 = 6 bytes remain, so the count is clipped rather than
        // failing.
        EXPECT_EQ(s->Read(out, 100), 6u) << "a read across the end returns the bytes up to it";
        EXPECT_EQ(std::string(out, 6), "456789");
        // At the end a read yields zero bytes and the position stays at 10.
        EXPECT_EQ(s->Read(out, 1), 0u);
        EXPECT_EQ(s->GetPos(), 10u);
    }
}

TEST_F(StreamTest, SeeksFollowTheOriginRules)
{
    struct Case {
        std::int32_t offset;
        int origin;
        bool result;
        unsigned long position;
        const char* next; // what a 2-byte read gives then
    };
    // Each case starts at position 3.
    const Case cases[] = {
        {0, sys::seek_end, true, 10, ""},
        {-2, sys::seek_end, true, 8, "89"},
        {2, sys::seek_current, true, 5, "56"},
        {1, sys::seek_begin, true, 1, "12"},
        {-4, sys::seek_current, false, 0, "01"},
        {20, sys::seek_begin, true, 20, ""},
    };
    // Traced from 3: seek_end 0 gives 10, seek_end -2 gives 8, seek_current 2 gives 5.
    // seek_current -4 would land at -1, so Seek returns false and the position reads 0. Seeking to
    // 20 past the end succeeds but reads nothing.
    for (const ReadKind& kind : ReadKinds()) {
        // Matches both "file" and "preloaded file", leaving the memory and buffer kinds.
        if (std::string(kind.label).find("file") != std::string::npos)
            continue; // file streams hand seeks to the C library
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.label) + " offset " + std::to_string(c.offset) + " origin " +
                         std::to_string(c.origin));
            core::dynamic_interface<IReadData> s = kind.make();
            // Every case's offset is relative to this common start.
            ASSERT_TRUE(s->Seek(3, sys::seek_begin));
            EXPECT_EQ(s->Seek(c.offset, c.origin), c.result);
            EXPECT_EQ(s->GetPos(), c.position);
            char out[2] = {};
            // Uses the returned count, since at or past the end fewer than two bytes come back.
            const unsigned long n = s->Read(out, 2);
            EXPECT_EQ(std::string(out, n), c.next);
        }
    }
}

TEST_F(StreamTest, BadSeekOriginIsACrashReportNamingTheStream)
{
    // Backing storage shared by the four cases below, each of which seeks with an origin outside
    // the sys values (3, -1, 7).
    core::dynamic_interface<core::buffer> block(new core::buffer(4));
    char memory[4] = {};
    struct Case {
        const char* text;
        const char* file;
        std::function<bool()> seek;
    };
    // Every report names seek_at whatever origin was passed, plus the implementation's source path
    // without an extension.
    const Case cases[] = {
        {"CReadMemory::Seek(): invalid value sys::seek_at encountered.", "engine/src/kernel/file_system/impl/read_memory",
         [&] { return CReadMemory(memory, 4, nullptr).Seek(0, 3); }},
        {"CReadBuffer::Seek(): invalid value sys::seek_at encountered.", "engine/src/kernel/file_system/impl/read_buffer",
         [&] { return CReadBuffer(block).Seek(0, -1); }},
        {"CWriteMemory::Seek(): invalid value sys::seek_at encountered.", "engine/src/kernel/file_system/impl/write_memory",
         [&] { return CWriteMemory(memory, 0, 4).Seek(0, 7); }},
        {"CWriteBuffer::Seek(): invalid value sys::seek_at encountered.", "engine/src/kernel/file_system/impl/write_buffer",
         [&] { return CWriteBuffer(block).Seek(0, 3); }},
    };
    for (const Case& c : cases) {
        try {
            c.seek();
            // Reached only if Seek returned instead of throwing the crash report.
            ADD_FAILURE() << "Verify a crash report, expected \"" << c.text << "\"";
        } catch (const core::crush_exception& report) {
            EXPECT_STREQ(report.what(), c.text);
            EXPECT_EQ(report.file(), c.file);
        }
    }
}

// Only a regular file opens: a folder has no size of a file to take (it
// once read as 4 GiB to allocate), a pipe would wait for a writer for ever.
// The file service says it cannot open them.
TEST_F(StreamTest, OnlyRegularFilesOpen)
{
    // The file service, whose ReadFile must refuse the same non-regular paths and log why.
    IFileSystem& files = Create(nullptr);
    for (const NonRegularFile& thing : NonRegularFiles()) {
        SCOPED_TRACE(thing.label);
        ASSERT_TRUE(thing.make("thing"));
        ExpectNoWaitOnPipe("thing", [&files] {
            auto* stream = new CReadFile("thing");
            EXPECT_FALSE(stream->IsValid());
            EXPECT_EQ(stream->GetSize(), 0u);
            // The stream was created with new, so Release is what frees it.
            stream->Release();
            EXPECT_FALSE(files.ReadFile("thing"));
        });
        // Clears the path so the next kind can create "thing" again.
        std::filesystem::remove_all("thing");
    }
    EXPECT_TRUE(log_.Contains("File system: fail read file thing from disk - error when opening.")) << log_.Dump();

    // A link to a regular file reads it.
    write_bytes("ten.txt", to_bytes(content));
    // The link target is relative, so it resolves beside link.txt.
    std::filesystem::create_symlink("ten.txt", "link.txt");
    core::dynamic_interface<IReadData> linked = files.ReadFile("link.txt");
    ASSERT_TRUE(linked);
    EXPECT_EQ(stream_bytes(*linked), to_bytes(content));
}

TEST_F(StreamTest, FileStreamPreloadKeepsPositionAndBytes)
{
    write_bytes("ten.txt", to_bytes(content));
    CReadFile plain("ten.txt");
    core::dynamic_interface<IReadData> loaded(new CReadFile("ten.txt"));
    char a[4] = {};
    char b[4] = {};
    // Reads before any preload, so the position is 3 when GetData loads the whole file.
    ASSERT_EQ(loaded->Read(b, 3), 3u);
    ASSERT_NE(loaded->GetData(), nullptr) << "GetData preloads";
    EXPECT_EQ(loaded->GetPos(), 3u) << "preloading leaves the position alone";
    EXPECT_EQ(std::memcmp(loaded->GetData(), content, 10), 0);
    ASSERT_EQ(plain.Read(a, 3), 3u);
    // Both read four bytes from position 3 ("3456"), showing that preloading changed neither the
    // bytes nor the position.
    EXPECT_EQ(plain.Read(a, 4), loaded->Read(b, 4));
    EXPECT_EQ(std::string(a, 4), std::string(b, 4));
    EXPECT_EQ(plain.GetPos(), loaded->GetPos());
    loaded->Preload(false);
    // Unloading keeps position 7, so only the three bytes "789" remain.
    EXPECT_EQ(loaded->Read(b, 4), 3u);
    EXPECT_EQ(std::string(b, 3), "789");
}

TEST_F(StreamTest, EmptyFileStillHasData)
{
    write_bytes("empty.txt", {});
    CReadFile empty("empty.txt");
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetSize(), 0u);
    // An empty file still gives a non-null data pointer. That is how it differs from the missing
    // file below, whose pointer is null.
    EXPECT_NE(empty.GetData(), nullptr);
    CReadFile missing("missing.txt");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetData(), nullptr);
    EXPECT_EQ(missing.GetSize(), 0u);
    char c;
    EXPECT_EQ(missing.Read(&c, 1), 0u);
    EXPECT_FALSE(missing.Seek(0, sys::seek_begin));
}

TEST_F(StreamTest, MemoryWritesGrowTheContentUpToTheCapacity)
{
    char block[8] = {};
    // Capacity 8 with an initial size of 0.
    CWriteMemory out(block, 0, sizeof block);
    EXPECT_EQ(out.Write("abc", 3), 3u);
    EXPECT_EQ(out.Write("abc", 3), 3u);
    EXPECT_EQ(out.GetSize(), 6u);
    EXPECT_EQ(out.GetPos(), 6u);
    // After 6 bytes only 8 - 6 = 2 fit, so "xyz" is stored as "xy".
    EXPECT_EQ(out.Write("xyz", 3), 2u) << "a write meeting the capacity is cut short";
    EXPECT_EQ(std::string(block, 8), "abcabcxy");
    EXPECT_TRUE(out.Flush());
}

TEST_F(StreamTest, WritesPastTheEndAppendWithoutAGap)
{
    char block[16] = {};
    // This memory stream starts with 2 bytes of content out of a capacity of 16, matching the
    // 2-byte buffer below, so both loop passes expect the same numbers.
    CWriteMemory memory(block, 2, sizeof block);
    core::dynamic_interface<core::buffer> grown(new core::buffer(2));
    CWriteBuffer buffer(grown);
    for (IWriteData* out : {static_cast<IWriteData*>(&memory), static_cast<IWriteData*>(&buffer)}) {
        // The seek to 10 past the 2-byte end succeeds, yet the write lands at offset 2. The size
        // and position become 4, not 12.
        EXPECT_TRUE(out->Seek(10, sys::seek_begin));
        EXPECT_EQ(out->Write("zz", 2), 2u);
        EXPECT_EQ(out->GetSize(), 4u);
        EXPECT_EQ(out->GetPos(), 4u);
        EXPECT_TRUE(out->Flush());
    }
    // The buffer stream grew its buffer to 4, with "zz" right after the original two bytes.
    EXPECT_EQ(grown->size(), 4u);
    EXPECT_EQ(std::memcmp(grown->data() + 2, "zz", 2), 0);
}

TEST_F(StreamTest, FileWriteSizeDoesNotMoveThePosition)
{
    CWriteFile out("w.txt", false);
    ASSERT_TRUE(out.IsValid());
    ASSERT_EQ(out.Write("abcdef", 6), 6u);
    // Moves back inside the written data; GetSize still reports 6 without moving the position.
    ASSERT_TRUE(out.Seek(2, sys::seek_begin));
    EXPECT_EQ(out.GetSize(), 6u);
    EXPECT_EQ(out.GetPos(), 2u);
    // Overwrites "cd" in place, leaving the tail "ef" after the flush.
    EXPECT_EQ(out.Write("XY", 2), 2u);
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(ReadWholeFile("w.txt"), "abXYef");
}

} // namespace
} // namespace velmo::test
