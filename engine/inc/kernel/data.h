// The engine's byte streams.  Every file and memory input passes through
// IReadData, every output through IWriteData; the file system hands them out
// inside core::dynamic_interface handles.  Streams are limited to less than
// 2 GiB: seeks compute in signed 32-bit arithmetic.
#pragma once

#include "core/referrable.h"

#include <cstdint>

namespace velmo {

namespace sys {
// Origin of a stream seek.
enum seek_at : int { seek_begin = 0, seek_current = 1, seek_end = 2 };
} // namespace sys

class IReadData : public core::IReferrable {
public:
    ~IReadData() override = default;

    // The whole content (a file stream loads it on first use), or null.
    virtual const void* GetData() = 0;
    virtual unsigned long GetSize() = 0;
    virtual unsigned long GetPos() = 0;
    // Loads a file stream's content into memory (on) or drops the copy (off);
    // memory and buffer streams ignore it.
    virtual void Preload(bool on) = 0;
    // A negative target puts the position at 0 and fails; a target past the
    // end is accepted and the next read returns 0.
    virtual bool Seek(std::int32_t offset, int origin) = 0;
    // Returns the number of bytes copied; 0 at or past the end.
    virtual unsigned long Read(void* destination, unsigned long count) = 0;
};

class IWriteData : public core::IReferrable {
public:
    ~IWriteData() override = default;

    virtual unsigned long GetSize() = 0;
    virtual unsigned long GetPos() = 0;
    virtual bool Seek(std::int32_t offset, int origin) = 0;
    // Returns the number of bytes written.  A memory stream cuts a write short
    // at its capacity; memory and buffer streams pull a position past the end
    // back to the end first, so a write never leaves a gap.
    virtual unsigned long Write(const void* source, unsigned long count) = 0;
    virtual bool Flush() = 0;
};

} // namespace velmo
