// The six stream classes behind IReadData and IWriteData: over a disk file,
// over a caller's memory block and over a core::buffer, once per direction.
// The file system constructs them and hands out only those whose IsValid
// holds (the empty stream of a zero-size packed file excepted).
#pragma once

#include "core/buffer.h"
#include "core/referrable.h"
#include "kernel/data.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace velmo::kernel_impl {

using memory_deleter = void (*)(const void*);

// The seek rule the memory and buffer streams share: the target computed in
// signed 32-bit arithmetic; negative puts the position at 0 and fails; past
// the end is accepted.  An origin outside 0 to 2 is a crash report naming
// `source_file` with `message`.
bool seek_in_memory(std::uint64_t& position, std::uint64_t size, std::int32_t offset, int origin,
                    const char* source_file, const char* message);

// Opens `path` for binary reading only when it is a regular file, and gives
// its size; null for anything else (a folder, a named pipe, a device), so
// that a read never blocks on a pipe nor takes a folder's size as a file's.
std::FILE* open_regular_file(const char* path, std::uint64_t& size);

class CReadFile final : public core::referrable_of<IReadData> {
public:
    explicit CReadFile(const char* path);
    ~CReadFile() override;

    bool IsValid() const { return file_ != nullptr; }

    const void* GetData() override;
    unsigned long GetSize() override { return size_; }
    unsigned long GetPos() override;
    void Preload(bool on) override;
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Read(void* destination, unsigned long count) override;

private:
    std::FILE* file_ = nullptr;
    std::uint32_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> copy_;
};

class CReadMemory final : public core::referrable_of<IReadData> {
public:
    CReadMemory(const void* data, unsigned long size, memory_deleter deleter);
    ~CReadMemory() override;

    bool IsValid() const { return data_ != nullptr; }

    const void* GetData() override { return data_; }
    unsigned long GetSize() override { return size_; }
    unsigned long GetPos() override { return position_; }
    void Preload(bool) override {}
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Read(void* destination, unsigned long count) override;

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    memory_deleter deleter_;
};

class CReadBuffer final : public core::referrable_of<IReadData> {
public:
    explicit CReadBuffer(core::dynamic_interface<core::buffer> buffer);

    bool IsValid() const { return static_cast<bool>(buffer_); }

    const void* GetData() override;
    unsigned long GetSize() override;
    unsigned long GetPos() override { return position_; }
    void Preload(bool) override {}
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Read(void* destination, unsigned long count) override;

private:
    core::dynamic_interface<core::buffer> buffer_;
    std::uint64_t position_ = 0;
};

class CWriteFile final : public core::referrable_of<IWriteData> {
public:
    CWriteFile(const char* path, bool append);
    ~CWriteFile() override;

    bool IsValid() const { return file_ != nullptr; }

    unsigned long GetSize() override;
    unsigned long GetPos() override;
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Write(const void* source, unsigned long count) override;
    bool Flush() override;

private:
    std::FILE* file_ = nullptr;
};

class CWriteMemory final : public core::referrable_of<IWriteData> {
public:
    CWriteMemory(void* data, unsigned long size, unsigned long capacity);

    bool IsValid() const { return data_ != nullptr; }

    unsigned long GetSize() override { return size_; }
    unsigned long GetPos() override { return position_; }
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Write(const void* source, unsigned long count) override;
    bool Flush() override { return true; }

private:
    std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t capacity_;
    std::uint64_t position_ = 0;
};

class CWriteBuffer final : public core::referrable_of<IWriteData> {
public:
    explicit CWriteBuffer(core::dynamic_interface<core::buffer> buffer);

    bool IsValid() const { return static_cast<bool>(buffer_); }

    unsigned long GetSize() override;
    unsigned long GetPos() override { return position_; }
    bool Seek(std::int32_t offset, int origin) override;
    unsigned long Write(const void* source, unsigned long count) override;
    bool Flush() override { return true; }

private:
    core::dynamic_interface<core::buffer> buffer_;
    std::uint64_t position_ = 0;
};

} // namespace velmo::kernel_impl
