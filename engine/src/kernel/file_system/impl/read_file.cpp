// Read stream over a disk file.  The size is measured once at open; the whole
// content is loaded into memory only when asked (Preload or GetData), and
// reads then come from the copy while the file position moves alike.
#include "kernel/file_system/impl/streams.h"

#include "os/regular_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace velmo::kernel_impl {

std::FILE* open_regular_file(const char* path, std::uint64_t& size)
{
    size = 0;
    std::FILE* file = os_impl::open_regular_file(path, "rb");
    struct stat status {};
    if (file == nullptr || ::fstat(::fileno(file), &status) != 0 || status.st_size < 0) {
        if (file != nullptr)
            std::fclose(file);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

CReadFile::CReadFile(const char* path)
{
    std::uint64_t size = 0;
    file_ = open_regular_file(path, size);
    if (file_ == nullptr)
        return;
    // The streams count in 32 bits: a larger file is no file the game reads.
    if (size > UINT32_MAX) {
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    size_ = static_cast<std::uint32_t>(size);
}

CReadFile::~CReadFile()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

const void* CReadFile::GetData()
{
    Preload(true);
    return copy_.get();
}

unsigned long CReadFile::GetPos()
{
    if (file_ == nullptr)
        return 0;
    const long position = std::ftell(file_);
    return position > 0 ? static_cast<unsigned long>(position) : 0;
}

void CReadFile::Preload(bool on)
{
    if (!on) {
        copy_.reset();
        return;
    }
    if (file_ == nullptr || copy_)
        return;
    // A zero-size file still gets a (one-byte) block, so GetData is not null.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(size_, 1)]);
    if (!copy)
        return;
    const long position = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    const bool read = std::fread(copy.get(), 1, size_, file_) == size_;
    std::fseek(file_, position < 0 ? 0 : position, SEEK_SET);
    if (read)
        copy_ = std::move(copy);
}

bool CReadFile::Seek(std::int32_t offset, int origin)
{
    return file_ != nullptr && std::fseek(file_, offset, origin) == 0;
}

unsigned long CReadFile::Read(void* destination, unsigned long count)
{
    if (file_ == nullptr || destination == nullptr)
        return 0;
    if (!copy_)
        return static_cast<unsigned long>(std::fread(destination, 1, count, file_));
    const unsigned long position = GetPos();
    if (position >= size_)
        return 0;
    const unsigned long available = std::min<unsigned long>(count, size_ - position);
    std::memcpy(destination, copy_.get() + position, available);
    std::fseek(file_, static_cast<long>(available), SEEK_CUR);
    return available;
}

} // namespace velmo::kernel_impl
