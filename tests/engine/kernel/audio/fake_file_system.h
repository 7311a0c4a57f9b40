// A file system for the audio tests: files held in memory, each marked as
// packed or loose, installed as the engine's file system while it lives.  Its
// streams count how many are alive and whether anyone loaded them whole, so
// tests can see which files are read into memory and kept.
#pragma once

#include "core/buffer.h"
#include "core/handles.h"
#include "kernel/file_system.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace velmo::test {

// Each stream owns its own copy of the file's bytes but writes through two pointers into the file
// system that made it: the live-stream counter and that file's `loaded_whole` flag. Both must
// outlive the stream.
class CFakeReadData : public core::referrable_of<IReadData> {
public:
    // The counter goes up here and down in the destructor, so it counts exactly the streams not
    // yet destroyed, whoever holds them.
    CFakeReadData(std::vector<std::uint8_t> bytes, int* live, bool* loaded_whole)
        : bytes_(std::move(bytes)), live_(live), loaded_whole_(loaded_whole)
    {
        ++*live_;
    }
    ~CFakeReadData() override { --*live_; }

    // Asking for the whole content is what marks the file as loaded whole. Plain reads through
    // `Read` leave the flag alone, which is how tests tell streaming from in-memory loading. An
    // empty file gives nullptr.
    const void* GetData() override
    {
        *loaded_whole_ = true;
        return bytes_.empty() ? nullptr : bytes_.data();
    }
    unsigned long GetSize() override { return bytes_.size(); }
    unsigned long GetPos() override { return position_; }
    void Preload(bool) override {}
    // Any origin other than begin or current is taken as the end. A negative target clamps to 0
    // and fails: with size 10 at position 4, seeking -6 from current gives -2, so the position
    // becomes 0 and the call returns false. A target past the end is accepted, and `Read` then
    // returns 0.
    bool Seek(std::int32_t offset, int origin) override
    {
        const long base = origin == sys::seek_begin ? 0 : origin == sys::seek_current ? long(position_) : long(bytes_.size());
        const long target = base + offset;
        if (target < 0) {
            position_ = 0;
            return false;
        }
        position_ = std::size_t(target);
        return true;
    }
    // Copies at most what remains. With size 10 at position 8, a request for 5 copies 2 bytes and
    // leaves the position at 10.
    unsigned long Read(void* destination, unsigned long count) override
    {
        if (position_ >= bytes_.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
        std::memcpy(destination, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    int* live_;
    bool* loaded_whole_;
};

// While it lives it replaces `kernel_file_system` and restores the previous one when destroyed.
// Copying is deleted so no second object can restore the old value out of turn.
class CFakeFileSystem : public IFileSystem {
public:
    struct File {
        std::vector<std::uint8_t> bytes;
        bool packed = false;
        bool loaded_whole = false; // someone asked a stream of it for its whole content
    };

    CFakeFileSystem() : previous_(kernel_file_system) { kernel_file_system = core::static_interface<IFileSystem>(this); }
    ~CFakeFileSystem() override { kernel_file_system = previous_; }
    CFakeFileSystem(const CFakeFileSystem&) = delete;
    CFakeFileSystem& operator=(const CFakeFileSystem&) = delete;

    // Adding an existing name replaces its bytes and clears its `loaded_whole` flag.
    void Add(const std::string& name, std::vector<std::uint8_t> bytes, bool packed = false)
    {
        files_[name] = File{std::move(bytes), packed, false};
    }
    // Throws `std::out_of_range` for a name never added.
    File& Get(const std::string& name) { return files_.at(name); }
    // Streams handed out and not yet destroyed.
    int LiveStreams() const { return live_; }

    bool IsUsePack() const override { return true; }
    bool IsFileExist(const char* name) override { return name != nullptr && files_.count(name) != 0; }
    bool IsFilePacked(const char* name) override { return IsFileExist(name) && files_.at(name).packed; }
    bool ResetFile(const char*) override { return false; }
    // A missing or null name gives an empty interface. Otherwise each call makes a fresh stream
    // over a copy of the current bytes.
    core::dynamic_interface<IReadData> ReadFile(const char* name) override
    {
        if (!IsFileExist(name))
            return {};
        File& file = files_.at(name);
        return new CFakeReadData(file.bytes, &live_, &file.loaded_whole);
    }
    // The memory, buffer and write entry points all give an empty interface.
    core::dynamic_interface<IReadData> ReadMemory(const void*, unsigned long, void (*)(const void*)) override { return {}; }
    core::dynamic_interface<IReadData> ReadBuffer(core::dynamic_interface<core::buffer>) override { return {}; }
    core::dynamic_interface<IWriteData> WriteFile(const char*, bool) override { return {}; }
    core::dynamic_interface<IWriteData> WriteMemory(void*, unsigned long, unsigned long) override { return {}; }
    core::dynamic_interface<IWriteData> WriteBuffer(core::dynamic_interface<core::buffer>) override { return {}; }

private:
    core::static_interface<IFileSystem> previous_;
    std::map<std::string, File> files_;
    int live_ = 0;
};

} // namespace velmo::test
