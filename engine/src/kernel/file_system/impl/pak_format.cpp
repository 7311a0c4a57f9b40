// The cipher, name form and inflate step of the package format.
#include "kernel/file_system/impl/pak_format.h"

#include <limits>

#include <zlib.h>

namespace velmo::kernel_impl::pak {

namespace {

static_assert(sizeof(z_crc_t) == sizeof(std::uint32_t), "zlib's CRC table holds 32-bit values");

// The keys live in locals while a block is processed: this loop is the whole
// cost of reading the enciphered part of a file.
struct keys_state {
    const std::uint32_t* crc;
    std::uint32_t key0;
    std::uint32_t key1;
    std::uint32_t key2;

    std::uint8_t stream_byte() const
    {
        const std::uint32_t temp = (key2 & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
    }

    void update(std::uint8_t plain)
    {
        key0 = crc[(key0 ^ plain) & 0xFF] ^ (key0 >> 8);
        key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
        key2 = crc[(key2 ^ (key1 >> 24)) & 0xFF] ^ (key2 >> 8);
    }
};

} // namespace

std::string normalize_name(const char* name)
{
    std::string result = name != nullptr ? name : "";
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool cipher::start(const char* name, std::size_t length)
{
    if (length > max_password_source)
        return false;
    crc_ = reinterpret_cast<const std::uint32_t*>(get_crc_table());
    keys_state keys{crc_, 0x12345678, 0x23456789, 0x34567890};
    for (std::size_t i = 0; i < length; ++i) {
        const auto offset = static_cast<std::uint8_t>(i % 2 != 0 ? i : i / 2 + built_in_key.even_base);
        auto byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(name[i]) + offset);
        if (byte == 0)
            byte = built_in_key.zero_replacement;
        keys.update(byte);
    }
    key0_ = keys.key0;
    key1_ = keys.key1;
    key2_ = keys.key2;
    return true;
}

void cipher::decrypt(std::uint8_t* data, std::size_t size)
{
    keys_state keys{crc_, key0_, key1_, key2_};
    for (std::size_t i = 0; i < size; ++i) {
        const auto plain = static_cast<std::uint8_t>(data[i] ^ keys.stream_byte());
        data[i] = plain;
        keys.update(plain);
    }
    key0_ = keys.key0;
    key1_ = keys.key1;
    key2_ = keys.key2;
}

void cipher::encrypt(std::uint8_t* data, std::size_t size)
{
    keys_state keys{crc_, key0_, key1_, key2_};
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t key = keys.stream_byte();
        keys.update(data[i]);
        data[i] ^= key;
    }
    key0_ = keys.key0;
    key1_ = keys.key1;
    key2_ = keys.key2;
}

bool inflate_exact(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size)
{
    if (in_size > std::numeric_limits<uInt>::max() || out_size > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(in_size);
    // One spare byte catches a stream that would unpack to more than out_size.
    std::uint8_t spare = 0;
    stream.next_out = out_size != 0 ? out : &spare;
    stream.avail_out = static_cast<uInt>(out_size != 0 ? out_size : 1);
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_BUF_ERROR && out_size != 0 && stream.avail_out == 0) {
        stream.next_out = &spare;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
    }
    const bool exact = status == Z_STREAM_END && stream.total_out == out_size;
    inflateEnd(&stream);
    return exact;
}

} // namespace velmo::kernel_impl::pak
