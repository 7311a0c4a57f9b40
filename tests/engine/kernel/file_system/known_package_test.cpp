// Known answers for the package format.  The reader and the pak tool share
// their format code, so a mistake in it (the cipher, the password
// derivation, a field order) would pass every round trip between them.  Here
// a package is put together byte by byte with this file's own cipher,
// pinned to answers computed outside the project, and read through the file
// system.  Nothing here uses the engine's package code or the tool.
#include "file_system_fixture.h"

#include <array>
#include <random>

#include <zlib.h>

namespace velmo::test {
namespace {

// The traditional PKWARE cipher of the ZIP application note.
class ZipCipher {
public:
    explicit ZipCipher(const bytes& password)
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crc_[n] = c;
        }
        for (const std::uint8_t byte : password)
            Update(byte);
    }

    std::uint8_t Encipher(std::uint8_t plain)
    {
        const std::uint32_t temp = (keys_[2] & 0xFFFF) | 2;
        const auto cipher = static_cast<std::uint8_t>(plain ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8));
        Update(plain);
        return cipher;
    }

    void Encipher(bytes& data, std::size_t from, std::size_t count)
    {
        for (std::size_t i = from; i < from + count; ++i)
            data[i] = Encipher(data[i]);
    }

private:
    std::uint32_t Crc(std::uint32_t value, std::uint8_t byte) const { return crc_[(value ^ byte) & 0xFF] ^ (value >> 8); }

    void Update(std::uint8_t plain)
    {
        keys_[0] = Crc(keys_[0], plain);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }

    std::array<std::uint32_t, 256> crc_{};
    std::array<std::uint32_t, 3> keys_ = {0x12345678u, 0x23456789u, 0x34567890u};
};

// The password of a name: byte i plus i at odd positions, plus i / 2 + 0x5D
// at even ones, modulo 256; a zero becomes 0xA3.
bytes Password(const std::string& name)
{
    bytes password;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t offset = i % 2 != 0 ? i : i / 2 + 0x5D;
        auto byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(name[i]) + offset);
        password.push_back(byte != 0 ? byte : 0xA3);
    }
    return password;
}

void PutU32(bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void SetU32(bytes& out, std::size_t at, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out[at + static_cast<std::size_t>(shift / 8)] = static_cast<std::uint8_t>(value >> shift);
}

bytes Deflate(const bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// A 16-byte encryption header announcing N enciphered bytes, then `payload`
// with its first N bytes enciphered, all under `name`'s password; N is
// `enciphered`, or the payload's size when that is smaller.  Header bytes 0
// to 11 mean nothing to the reader: any will do.
bytes Seal(const std::string& name, const bytes& payload, std::uint32_t enciphered)
{
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(enciphered, payload.size()));
    bytes out = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8};
    PutU32(out, count);
    out.insert(out.end(), payload.begin(), payload.end());
    ZipCipher cipher(Password(name));
    cipher.Encipher(out, 0, out.size() - payload.size() + count);
    return out;
}

bytes Words(std::size_t size, unsigned seed)
{
    static const char* const words[] = {"<Item", "name=\"a\"", "/>", "\n", "score", "7", "level"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += std::string(words[random() % 7]) + " " + std::to_string(random() % 100000);
    text.resize(size);
    return to_bytes(text);
}

TEST(KnownCipher, CipherAndPasswordsGiveTheKnownAnswers)
{
    // Enciphered outside the project by an independent implementation of
    // the ZIP application note's cipher.
    const bytes plain = [] {
        bytes b;
        for (std::uint8_t i = 0; i < 16; ++i)
            b.push_back(i);
        const bytes tail = to_bytes("known answer");
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }();
    const bytes expected = {0x41, 0x49, 0xe7, 0xbc, 0xe8, 0x11, 0xc6, 0x1e, 0x2e, 0xbd, 0x03, 0x64, 0x6d, 0x4a,
                            0xdc, 0xce, 0x0c, 0x64, 0x54, 0x17, 0x30, 0x04, 0xa3, 0xce, 0x2a, 0xee, 0x9d, 0x4f};
    bytes data = plain;
    ZipCipher(to_bytes("velmo")).Encipher(data, 0, data.size());
    EXPECT_EQ(data, expected);

    struct Case {
        std::string name;
        bytes password;
    };
    const std::vector<Case> cases = {
        {"abc", {0xBE, 0x63, 0xC1}},
        {"a/b", {0xBE, 0x30, 0xC0}},
        {std::string(1, '\xA3'), {0xA3}}, // 0xA3 + 0x5D is 0 modulo 256
        {std::string("x\xFF"), {0xD5, 0xA3}}, // 0xFF + 1 as well
    };
    for (const Case& c : cases)
        EXPECT_EQ(Password(c.name), c.password) << c.name;
}

using KnownPackage = FileSystemFixture;

TEST_F(KnownPackage, PackageWrittenFromTheFormatReadsBack)
{
    struct File {
        std::string name; // as stored: lower case, "/"
        bytes content;
        bool packed;
        std::uint32_t enciphered; // N, at most the stored bytes
    };
    const std::vector<File> files = {
        {"settings/options.xml", Words(20000, 1), true, 1024},
        {"en/settings/options.xml", Words(3000, 2), true, 0xFFFFFFFFu},
        {"levels/level_01.xml", Words(8000, 3), true, 0},
        {"textures/icon.png", Words(5000, 4), false, 37},
        {"sounds/click.wav", Words(700, 5), false, 700},
        {"a", to_bytes("x"), false, 1},
        {"empty.txt", {}, false, 0},
    };

    bytes package = to_bytes("TARV");
    PutU32(package, 1);
    PutU32(package, 0); // the directory position, set below
    bytes listing;
    PutU32(listing, static_cast<std::uint32_t>(files.size() + 1));
    const auto add_entry = [&listing](const File& file, std::uint32_t offset, std::uint32_t stored) {
        PutU32(listing, file.packed ? 1 : 0);
        PutU32(listing, offset);
        PutU32(listing, static_cast<std::uint32_t>(file.content.size()));
        PutU32(listing, stored);
        const bytes name = to_bytes(file.name);
        listing.insert(listing.end(), name.begin(), name.end());
        listing.push_back(0);
    };
    for (const File& file : files) {
        if (file.content.empty()) {
            add_entry(file, 0, 0); // nothing is stored for an empty file
            continue;
        }
        package.insert(package.end(), {0x11, 0x22, 0x33}); // bytes no entry points at
        const auto offset = static_cast<std::uint32_t>(package.size());
        const bytes sealed = Seal(file.name, file.packed ? Deflate(file.content) : file.content, file.enciphered);
        package.insert(package.end(), sealed.begin(), sealed.end());
        add_entry(file, offset, static_cast<std::uint32_t>(sealed.size()));
    }
    // A second entry for a name: the first one counts.
    add_entry({"a", to_bytes("y"), false, 0}, 0, 17);

    // The directory block: skip length, skipped bytes, unpacked and packed
    // sizes, the sealed stream; its password comes from the package path as
    // the file system is given it.
    const std::string package_path = "./Game.pak";
    SetU32(package, 8, static_cast<std::uint32_t>(package.size()));
    const bytes stream = Deflate(listing);
    PutU32(package, 5);
    package.insert(package.end(), {9, 9, 9, 9, 9});
    PutU32(package, static_cast<std::uint32_t>(listing.size()));
    PutU32(package, static_cast<std::uint32_t>(stream.size()));
    const bytes sealed = Seal(package_path, stream, 20);
    package.insert(package.end(), sealed.begin(), sealed.end());
    write_bytes("Game.pak", package);

    IFileSystem& system = Create(package_path.c_str());
    ASSERT_TRUE(system.IsUsePack());
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(system.IsFilePacked(file.name.c_str()));
        core::dynamic_interface<IReadData> stream_read = system.ReadFile(file.name.c_str());
        ASSERT_TRUE(stream_read);
        EXPECT_EQ(stream_bytes(*stream_read), file.content);
    }
    // Through the base folder the password comes from the key it was found under.
    kernel_file_system_internal->SetBaseFolder("en");
    core::dynamic_interface<IReadData> localised = system.ReadFile("Settings\\Options.xml");
    ASSERT_TRUE(localised);
    EXPECT_EQ(stream_bytes(*localised), files[1].content);
    EXPECT_FALSE(log_.Contains("File system:")) << log_.Dump();
}

} // namespace
} // namespace velmo::test
