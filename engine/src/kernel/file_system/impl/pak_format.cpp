// The cipher, name form and inflate step of the package format.
#include "kernel/file_system/impl/pak_format.h"

#include <algorithm>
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

    // stream_byte and update for one enciphered byte, arranged for speed:
    // each byte waits for the one before it through about thirty cycles of
    // dependent steps, so everything that does not depend on the keystream
    // byte is worked out beside that chain instead of inside it.
    std::uint8_t decipher(std::uint8_t enciphered)
    {
        const std::uint32_t key0_low = (key0 ^ enciphered) & 0xFF;
        const std::uint32_t key0_high = key0 >> 8;
        const std::uint32_t key1_base = key1 * 134775813u + 1;
        const std::uint32_t key2_low = key2 & 0xFF;
        const std::uint32_t key2_high = key2 >> 8;
        // Only the low 16 bits of the product count, and they depend only
        // on the low 16 bits of key2.
        const std::uint32_t temp = key2 | 2;
        const std::uint32_t key = ((temp * (temp ^ 1)) >> 8) & 0xFF;
        key0 = crc[key0_low ^ key] ^ key0_high;
        key1 = key1_base + (key0 & 0xFF) * 134775813u;
        key2 = crc[(key1 >> 24) ^ key2_low] ^ key2_high;
        return static_cast<std::uint8_t>(enciphered ^ key);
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
    for (std::size_t i = 0; i < size; ++i)
        data[i] = keys.decipher(data[i]);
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

namespace {

// Inflates the complete zlib stream `in` and checks that it unpacks to
// exactly `expected` bytes.  The output goes to the windows that
// `window(produced, data, size)` sets for the bytes from `produced` on; a
// window holds at least one byte.  Past `expected` bytes one spare byte
// catches a stream that would unpack to more.
template <class Window>
bool inflate_checked(const std::uint8_t* in, std::size_t in_size, std::size_t expected, Window window)
{
    if (in_size > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(in_size);
    std::uint8_t spare = 0;
    std::size_t produced = 0;
    bool exact = false;
    for (;;) {
        if (stream.avail_out == 0) {
            std::uint8_t* data = &spare;
            std::size_t size = 1;
            if (produced < expected)
                window(produced, data, size);
            stream.next_out = data;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        }
        const uInt room = stream.avail_out;
        // Z_FINISH: a stream that fits its window is unpacked in one call,
        // without keeping zlib's sliding window.
        const int status = inflate(&stream, Z_FINISH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            exact = produced == expected;
            break;
        }
        // Only a full window lets it go on; anything else is a damaged or
        // cut stream, or more output than expected.
        if ((status != Z_OK && status != Z_BUF_ERROR) || stream.avail_out != 0 || produced > expected)
            break;
    }
    inflateEnd(&stream);
    return exact;
}

} // namespace

bool inflate_exact(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size)
{
    return inflate_checked(in, in_size, out_size, [&](std::size_t produced, std::uint8_t*& data, std::size_t& size) {
        data = out + produced;
        size = out_size - produced;
    });
}

bool inflate_growing(const std::uint8_t* in, std::size_t in_size, std::size_t expected,
                     std::vector<std::uint8_t>& out)
{
    constexpr std::size_t first_window = 64 * 1024;
    out.clear();
    return inflate_checked(in, in_size, expected, [&](std::size_t produced, std::uint8_t*& data, std::size_t& size) {
        // Twice what came out so far: never more than about twice what the
        // stream really holds, whatever its size claim.
        out.resize(std::min(expected, std::max(first_window, 2 * produced)));
        data = out.data() + produced;
        size = out.size() - produced;
    });
}

} // namespace velmo::kernel_impl::pak
