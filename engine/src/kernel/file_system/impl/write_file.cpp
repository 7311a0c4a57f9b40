// Write stream over a regular disk file opened "ab" (append) or "wb".
#include "kernel/file_system/impl/streams.h"

#include "os/regular_file.h"

namespace velmo::kernel_impl {

// Leaves file_ null, so IsValid is false, for a null or empty path; the mode is "ab" to append or
// "wb" to write from an empty file.
CWriteFile::CWriteFile(const char* path, bool append)
{
    if (path != nullptr && *path != '\0')
        file_ = os_impl::open_regular_file(path, append ? "ab" : "wb");
}

CWriteFile::~CWriteFile()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

// Measures the size by seeking to the end and then back to the saved position, so the write
// position is unchanged. For example, at position 10 in a 40-byte file it returns 40 and stays at
// 10. A failed ftell or fseek reports 0.
unsigned long CWriteFile::GetSize()
{
    if (file_ == nullptr)
        return 0;
    const long position = std::ftell(file_);
    if (position < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    return end > 0 ? static_cast<unsigned long>(end) : 0;
}

unsigned long CWriteFile::GetPos()
{
    if (file_ == nullptr)
        return 0;
    const long position = std::ftell(file_);
    return position > 0 ? static_cast<unsigned long>(position) : 0;
}

// The origin goes unchanged to fseek, so it takes the C library's SEEK_ values and has no crash
// report for others.
bool CWriteFile::Seek(std::int32_t offset, int origin)
{
    return file_ != nullptr && std::fseek(file_, offset, origin) == 0;
}

// Returns fwrite's count, which is short on error. With "ab", every write lands at the end
// whatever Seek did.
unsigned long CWriteFile::Write(const void* source, unsigned long count)
{
    if (file_ == nullptr || source == nullptr)
        return 0;
    return static_cast<unsigned long>(std::fwrite(source, 1, count, file_));
}

bool CWriteFile::Flush()
{
    return file_ != nullptr && std::fflush(file_) == 0;
}

} // namespace velmo::kernel_impl
