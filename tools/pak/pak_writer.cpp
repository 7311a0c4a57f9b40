// Package writer: enciphers and (where it pays) compresses each file, then
// writes header, file data and the directory block.
#include "pak_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace velmo::pak_tool {

namespace pak = kernel_impl::pak;

namespace {

// Returns an empty vector when zlib fails, and callers read empty as "no compressed form".
std::vector<std::uint8_t> deflate_bytes(const std::vector<std::uint8_t>& data, int level)
{
    // compressBound is the worst-case output size, so compress2 has room for any input; size then
    // holds the real length and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    pak::write_u32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

// Lays out a header of crypt_header_size bytes (the key's header_fill, with the enciphered byte
// count written at byte 12) followed by the payload. The header and the first `enciphered` payload
// bytes are then enciphered under a cipher started from `name`, so the count itself lies inside
// the enciphered part.
std::vector<std::uint8_t> seal(const std::string& name, const std::vector<std::uint8_t>& payload,
                               std::uint32_t enciphered)
{
    std::vector<std::uint8_t> out(pak::crypt_header_size + payload.size());
    std::copy(std::begin(pak::built_in_key.header_fill), std::end(pak::built_in_key.header_fill), out.begin());
    pak::write_u32(out.data() + 12, enciphered);
    std::copy(payload.begin(), payload.end(), out.begin() + pak::crypt_header_size);
    pak::cipher keys;
    keys.start(name);
    // With `enciphered` 0 only the header is enciphered; with the "all" limit (UINT32_MAX) the
    // whole payload is.
    keys.encrypt(out.data(), pak::crypt_header_size + std::min<std::size_t>(enciphered, payload.size()));
    return out;
}

package_writer::package_writer(writer_options options) : options_(options) {}

// Fails on an empty key, a key longer than max_password_source (the key is also what seal starts
// the cipher from), or a key another record already has after normalizing.
bool package_writer::add(const std::string& name, const std::vector<std::uint8_t>& data, bool compress)
{
    const std::string key = pak::normalize_name(name.c_str());
    if (key.empty() || key.size() > pak::max_password_source)
        return false;
    if (std::any_of(records_.begin(), records_.end(), [&](const record& r) { return r.name == key; }))
        return false;

    record entry{key, {}, {}};
    entry.info.size = static_cast<std::uint32_t>(data.size());
    // An empty file is still recorded, with size 0, no stored bytes and packed 0.
    if (!data.empty()) {
        std::vector<std::uint8_t> packed = compress ? deflate_bytes(data, options_.level) : std::vector<std::uint8_t>{};
        // The compressed form is kept only when strictly smaller: 1000 bytes that deflate to 1000
        // stay raw.
        const bool use_packed = !packed.empty() && packed.size() < data.size();
        entry.info.packed = use_packed ? 1 : 0;
        const std::vector<std::uint8_t>& payload = use_packed ? packed : data;
        // The limit is clamped to the payload: a limit of 64 on a 40-byte payload enciphers all
        // 40.
        entry.stored = seal(key, payload,
                            static_cast<std::uint32_t>(std::min<std::size_t>(options_.encipher_limit, payload.size())));
        entry.info.stored_size = static_cast<std::uint32_t>(entry.stored.size());
    }
    records_.push_back(std::move(entry));
    return true;
}

// Layout: magic, version, directory position, then each record's stored bytes in insertion order,
// then the directory: skip count, that many zero bytes, the listing's raw size, its compressed
// size, and the sealed compressed listing.
std::vector<std::uint8_t> package_writer::build(const std::string& open_name) const
{
    std::vector<std::uint8_t> out;
    append_u32(out, pak::magic);
    append_u32(out, pak::version);
    append_u32(out, 0); // directory position, patched below

    std::vector<std::uint8_t> listing;
    append_u32(listing, static_cast<std::uint32_t>(records_.size()));
    for (const record& entry : records_) {
        pak::FileInfo info = entry.info;
        // Offsets count from the package's start; the first record begins at 12, so a 60-byte
        // first record puts the second at 72.
        info.offset = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), entry.stored.begin(), entry.stored.end());
        append_u32(listing, info.packed);
        append_u32(listing, info.offset);
        append_u32(listing, info.size);
        append_u32(listing, info.stored_size);
        listing.insert(listing.end(), entry.name.begin(), entry.name.end());
        listing.push_back(0);
    }

    // The directory position is the end of the file data, where the skip count begins.
    pak::write_u32(out.data() + 8, static_cast<std::uint32_t>(out.size()));
    append_u32(out, options_.directory_skip);
    out.insert(out.end(), options_.directory_skip, 0);
    append_u32(out, static_cast<std::uint32_t>(listing.size()));
    const std::vector<std::uint8_t> packed = deflate_bytes(listing, Z_BEST_COMPRESSION);
    append_u32(out, static_cast<std::uint32_t>(packed.size()));
    // The directory is sealed under open_name rather than a file name, and enciphered in full.
    const std::vector<std::uint8_t> block = seal(open_name, packed, static_cast<std::uint32_t>(packed.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

bool package_writer::write(const std::filesystem::path& path, const std::string& open_name) const
{
    const std::vector<std::uint8_t> bytes = build(open_name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The stream's state after close reports a failure to open, write or flush.
    return static_cast<bool>(file);
}

// Files that begin with these signatures are added without a compression attempt.
bool is_compressed_format(const std::vector<std::uint8_t>& data)
{
    static const std::vector<std::vector<std::uint8_t>> signatures = {
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, // PNG
        {'O', 'g', 'g', 'S'},                           // Ogg (Vorbis, Theora)
        {0xFF, 0xD8, 0xFF},                             // JPEG
    };
    return std::any_of(signatures.begin(), signatures.end(), [&](const std::vector<std::uint8_t>& magic) {
        return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
    });
}

bool add_folder(package_writer& writer, const std::filesystem::path& folder, std::string& error,
                const std::vector<std::string>& skip)
{
    namespace fs = std::filesystem;
    std::error_code code;
    std::vector<fs::path> files;
    // The loop ends on the first error, including one from is_regular_file, and the check below
    // reports it.
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        if (it->is_regular_file(code))
            files.push_back(it->path());
    }
    if (code) {
        error = "cannot list " + folder.string() + ": " + code.message();
        return false;
    }
    // A stable order makes the package reproducible.
    std::sort(files.begin(), files.end());
    std::vector<std::string> skipped;
    for (const std::string& sub : skip)
        skipped.push_back(pak::normalize_name(sub.c_str()) + "/");
    for (const fs::path& path : files) {
        // Names are relative to their own folder, so folders given with --add share one namespace,
        // and add rejects a name two of them hold.
        const std::string name = fs::relative(path, folder, code).generic_string();
        const std::string key = pak::normalize_name(name.c_str());
        if (std::any_of(skipped.begin(), skipped.end(),
                        [&](const std::string& prefix) { return key.compare(0, prefix.size(), prefix) == 0; }))
            continue;
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading to the end sets eof along with fail, so only a failure without eof is reported.
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return false;
        }
        // An error left in `code` by fs::relative also ends the walk here.
        if (code || !writer.add(name, data, !is_compressed_format(data))) {
            error = "cannot add " + path.string() + " (name too long, or already added: equal to another one but for case)";
            return false;
        }
    }
    return true;
}

} // namespace velmo::pak_tool
