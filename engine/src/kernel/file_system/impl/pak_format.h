// The resource package format, shared by the engine's reader and the package
// tool (tools/pak).  Integers are unsigned 32-bit little-endian.
//
//   header        "TARV", version 1, directory position
//   file data     per file: 16-byte encryption header, then the stored bytes
//                 (a zlib stream when packed), the first N of them enciphered
//   directory     skip length S, S skipped bytes, unpacked size U, packed
//                 size P, encryption header, P bytes of zlib stream holding:
//                 entry count, then per entry packed flag, offset of the
//                 file's encryption header, size, stored size (header
//                 included), zero-terminated name (lower case, "/")
//
// Enciphering is the traditional PKWARE stream cipher.  Passwords are never
// stored: each is derived from a name (the package path as the engine opens
// it for the directory, the stored name for a file) with the built-in key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmo::kernel_impl::pak {

inline constexpr std::uint32_t magic = 0x56524154; // "TARV" read little-endian
inline constexpr std::uint32_t version = 1;
inline constexpr std::size_t header_size = 12;
inline constexpr std::size_t crypt_header_size = 16;
// Names used as password sources are at most this long.
inline constexpr std::size_t max_password_source = 1023;
// zlib never expands more than about 1032 to 1; a size claim beyond this is
// corrupt and must not drive an allocation.
inline constexpr std::uint64_t max_inflate_ratio = 1032;

// The built-in key: the two fixed bytes of the password derivation and the
// uninterpreted bytes 0 to 11 of every encryption header.  Reader and tool
// must agree on these values; change them only together with every package.
struct built_in_key_type {
    std::uint8_t even_base;        // added at even password positions (plus i / 2)
    std::uint8_t zero_replacement; // stands for a password byte that came out 0
    std::uint8_t header_fill[12];  // encryption header bytes 0 to 11
};
inline constexpr built_in_key_type built_in_key = {
    0x5D,
    0xA3,
    {0x76, 0x65, 0x6C, 0x6D, 0x6F, 0x2D, 0x70, 0x61, 0x6B, 0x2D, 0x30, 0x31},
};

// The directory record of one packed file.
struct FileInfo {
    std::uint32_t size;        // after unpacking
    std::uint32_t offset;      // of the file's encryption header
    std::uint32_t stored_size; // encryption header plus stored bytes
    std::uint32_t packed;      // non-zero: the stored bytes are a zlib stream
};

using directory = std::unordered_map<std::string, FileInfo>;

inline std::uint32_t read_u32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void write_u32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

// The package-lookup form of a name: "\" becomes "/", every other byte is
// lower-cased (C locale); nothing else changes.
std::string normalize_name(const char* name);

// The traditional PKWARE stream cipher keyed by a password derived from a name.
class cipher {
public:
    // Keys from the password of `name`; false (keys untouched) when the name
    // is longer than max_password_source.
    bool start(const char* name, std::size_t length);
    bool start(const std::string& name) { return start(name.data(), name.size()); }

    void decrypt(std::uint8_t* data, std::size_t size);
    void encrypt(std::uint8_t* data, std::size_t size);

private:
    const std::uint32_t* crc_ = nullptr; // zlib's CRC-32 table
    std::uint32_t key0_ = 0;
    std::uint32_t key1_ = 0;
    std::uint32_t key2_ = 0;
};

// Inflates a complete zlib stream (RFC 1950) into exactly `out_size` bytes;
// false when it is malformed, cut short, or unpacks to more or fewer bytes.
bool inflate_exact(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size);
// The same into `out`, which grows only as the stream produces bytes, so a
// size claim the stream does not back allocates nothing.  Throws
// std::bad_alloc when memory runs out.
bool inflate_growing(const std::uint8_t* in, std::size_t in_size, std::size_t expected,
                     std::vector<std::uint8_t>& out);

} // namespace velmo::kernel_impl::pak
