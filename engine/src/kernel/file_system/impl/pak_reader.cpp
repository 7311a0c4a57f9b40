// Package reader.  Every length taken from the package is checked before it
// moves a file position, sizes an allocation or bounds a copy.
#include "kernel/file_system/impl/pak_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sys/uio.h>
#include <unistd.h>

namespace velmo::kernel_impl::pak {

namespace {

bool read_exact(std::FILE* file, void* destination, std::size_t size)
{
    return size == 0 || std::fread(destination, 1, size, file) == size;
}

bool read_u32(std::FILE* file, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!read_exact(file, bytes, sizeof bytes))
        return false;
    value = pak::read_u32(bytes);
    return true;
}

std::uint64_t tell(std::FILE* file)
{
    const long position = std::ftell(file);
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

// Reads the encryption header at the current position and keys the cipher
// with the name.  N, the count of enciphered bytes after the header, comes
// out in `enciphered`.
bool start_cipher(std::FILE* file, const std::string& name, cipher& keys, std::uint32_t& enciphered)
{
    std::uint8_t header[crypt_header_size];
    if (!read_exact(file, header, sizeof header) || !keys.start(name))
        return false;
    keys.decrypt(header, sizeof header);
    enciphered = pak::read_u32(header + 12);
    return true;
}

// Reads `first_size` bytes at `offset` into `first`, then `second_size`
// bytes into `second`: one positioned read of the package file, which leaves
// the stream position alone.  A stream without a descriptor (a memory
// stream) is read with a seek and two reads.
bool read_at(std::FILE* file, std::uint64_t offset, std::uint8_t* first, std::size_t first_size,
             std::uint8_t* second, std::size_t second_size)
{
    const int descriptor = ::fileno(file);
    if (descriptor < 0) {
        return offset <= static_cast<std::uint64_t>(std::numeric_limits<long>::max()) &&
               std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && read_exact(file, first, first_size) &&
               read_exact(file, second, second_size);
    }
    iovec parts[2] = {{first, first_size}, {second, second_size}};
    int count = second_size != 0 ? 2 : 1;
    iovec* part = parts;
    while (count > 0) {
        const ssize_t got = ::preadv(descriptor, part, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        offset += static_cast<std::uint64_t>(got);
        // Step past what arrived; a short read goes on where it stopped.
        for (auto left = static_cast<std::size_t>(got); left > 0 && count > 0;) {
            const std::size_t taken = std::min(left, part->iov_len);
            part->iov_base = static_cast<std::uint8_t*>(part->iov_base) + taken;
            part->iov_len -= taken;
            left -= taken;
            if (part->iov_len == 0) {
                ++part;
                --count;
            }
        }
    }
    return true;
}

bool inflate_claim_possible(std::uint64_t packed_size, std::uint64_t unpacked_size)
{
    return unpacked_size <= packed_size * max_inflate_ratio + 64;
}

open_status read_directory(std::FILE* file, std::uint64_t file_size, const std::string& password_name,
                           directory& out, std::vector<std::uint8_t>& scratch)
{
    std::uint32_t position = 0;
    if (!read_u32(file, position) || position > file_size || std::fseek(file, position, SEEK_SET) != 0)
        return open_status::corrupted;

    std::uint32_t skip = 0;
    if (!read_u32(file, skip) || skip > file_size - tell(file) ||
        std::fseek(file, static_cast<long>(skip), SEEK_CUR) != 0)
        return open_status::corrupted;

    std::uint32_t unpacked_size = 0;
    std::uint32_t packed_size = 0;
    if (!read_u32(file, unpacked_size) || !read_u32(file, packed_size))
        return open_status::corrupted;

    cipher keys;
    std::uint32_t enciphered = 0;
    if (!start_cipher(file, password_name, keys, enciphered))
        return open_status::corrupted;
    if (packed_size > file_size - tell(file) || enciphered > packed_size ||
        !inflate_claim_possible(packed_size, unpacked_size))
        return open_status::corrupted;

    if (scratch.size() < packed_size)
        scratch.resize(packed_size);
    if (!read_exact(file, scratch.data(), packed_size))
        return open_status::corrupted;
    keys.decrypt(scratch.data(), enciphered);

    // The packed size may take in bytes past the end of the stream, so it
    // does not bound the unpacked size: the directory is given room only as
    // its stream really unpacks.
    std::vector<std::uint8_t> unpacked;
    if (!inflate_growing(scratch.data(), packed_size, unpacked_size, unpacked))
        return open_status::corrupted;
    return parse_directory(unpacked.data(), unpacked.size(), out) ? open_status::ok : open_status::corrupted;
}

} // namespace

bool parse_directory(const std::uint8_t* bytes, std::size_t size, directory& out)
{
    out.clear();
    if (size < 4)
        return false;
    const std::uint32_t count = pak::read_u32(bytes);
    std::size_t position = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (position + 16 >= size)
            return false;
        FileInfo info{};
        info.packed = pak::read_u32(bytes + position);
        info.offset = pak::read_u32(bytes + position + 4);
        info.size = pak::read_u32(bytes + position + 8);
        info.stored_size = pak::read_u32(bytes + position + 12);
        const auto* name = reinterpret_cast<const char*>(bytes + position + 16);
        const auto* end = static_cast<const char*>(std::memchr(name, 0, size - position - 16));
        if (end == nullptr || static_cast<std::size_t>(end - name) > max_password_source)
            return false;
        // The first of two equal names counts.
        out.emplace(std::string(name, end), info);
        position = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(end) - bytes) + 1;
    }
    return true;
}

open_status read_package(std::FILE* file, std::uint64_t file_size, const std::string& password_name,
                         directory& out, std::vector<std::uint8_t>& scratch)
{
    out.clear();
    std::uint32_t value = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0 || !read_u32(file, value))
        return open_status::corrupted;
    if (value != magic)
        return open_status::not_valid;
    if (!read_u32(file, value))
        return open_status::corrupted;
    if (value != version)
        return open_status::bad_version;
    open_status status = open_status::corrupted;
    try {
        status = read_directory(file, file_size, password_name, out, scratch);
    } catch (const std::bad_alloc&) {
        // A directory too large for the memory there is cannot be used.
    }
    if (status != open_status::ok)
        out.clear();
    return status;
}

read_status read_file(std::FILE* file, std::uint64_t file_size, const FileInfo& info, const std::string& key,
                      std::vector<std::uint8_t>& scratch, std::unique_ptr<std::uint8_t[]>& out)
{
    out.reset();
    if (info.size == 0)
        return read_status::ok;
    if (info.offset > file_size)
        return read_status::seek_error;

    // What the record claims must lie inside the package before anything is
    // allocated for it.
    cipher keys;
    const std::uint64_t available = file_size - info.offset;
    const std::uint64_t stored = info.packed != 0 ? std::uint64_t{info.stored_size} - crypt_header_size : info.size;
    if (!keys.start(key) || available < crypt_header_size ||
        (info.packed != 0 && info.stored_size < crypt_header_size) || stored > available - crypt_header_size)
        return read_status::read_error;
    if (info.packed != 0 && !inflate_claim_possible(stored, info.size))
        return read_status::unpack_error;

    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[info.size]);
    if (!block)
        return read_status::no_memory;

    // One read: the encryption header, then the stored bytes (into the
    // scratch bytes to be unpacked, or straight into the block).
    const std::size_t in_scratch = crypt_header_size + (info.packed != 0 ? static_cast<std::size_t>(stored) : 0);
    if (scratch.size() < in_scratch)
        scratch.resize(in_scratch);
    std::uint8_t* const data = info.packed != 0 ? scratch.data() + crypt_header_size : block.get();
    if (!read_at(file, info.offset, scratch.data(), in_scratch, info.packed != 0 ? nullptr : block.get(),
                 info.packed != 0 ? 0 : info.size))
        return read_status::read_error;
    keys.decrypt(scratch.data(), crypt_header_size);
    const std::uint32_t enciphered = pak::read_u32(scratch.data() + 12);
    if (enciphered > stored)
        return read_status::read_error;
    keys.decrypt(data, enciphered);
    if (info.packed != 0 && !inflate_exact(data, static_cast<std::size_t>(stored), block.get(), info.size))
        return read_status::unpack_error;
    out = std::move(block);
    return read_status::ok;
}

} // namespace velmo::kernel_impl::pak
