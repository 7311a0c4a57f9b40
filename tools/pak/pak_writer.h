// Writes resource packages in the format the engine's file system reads
// (engine/src/kernel/file_system/impl/pak_format.h).  Shared by the pak tool
// and the tests, so both produce packages the same way.
#pragma once

#include "kernel/file_system/impl/pak_format.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmo::pak_tool {

struct writer_options {
    // Bytes enciphered after each file's encryption header (N); the rest is
    // left plain.  The directory is always enciphered whole.
    std::uint32_t encipher_limit = 1024;
    // Bytes the reader skips before the directory sizes.
    std::uint32_t directory_skip = 0;
    // zlib level for packed files.
    int level = 9;
};

class package_writer {
public:
    // One file as it will stand in the package.
    struct record {
        std::string name;                // the lookup form: lower case, "/"
        kernel_impl::pak::FileInfo info; // offset is relative to the data area until build
        std::vector<std::uint8_t> stored; // encryption header plus stored bytes, enciphered
    };

    explicit package_writer(writer_options options = {});

    // Adds a file under `name` (turned into the lookup form).  `compress`
    // asks for zlib; a file that does not shrink is stored as it is.  False
    // (and nothing added) when the name is empty, longer than the password
    // limit, or already added.
    bool add(const std::string& name, const std::vector<std::uint8_t>& data, bool compress);

    // The records in the order they will be written.  Tests edit them to make
    // deliberately broken packages.
    std::vector<record>& records() { return records_; }

    // The whole package.  `open_name` is the path the engine will pass when it
    // opens the package: the directory's password comes from it.
    std::vector<std::uint8_t> build(const std::string& open_name) const;
    bool write(const std::filesystem::path& path, const std::string& open_name) const;

private:
    writer_options options_;
    std::vector<record> records_;
};

// One sealed piece: the encryption header claiming `enciphered` bytes (N),
// then the payload with its first min(N, size) bytes enciphered under the
// password of `name`.  The writer uses it for files and the directory; tests
// use it to claim an N the payload does not have.
std::vector<std::uint8_t> seal(const std::string& name, const std::vector<std::uint8_t>& payload,
                               std::uint32_t enciphered);

// PNG, Ogg and JPEG data, which zlib cannot shrink.
bool is_compressed_format(const std::vector<std::uint8_t>& data);

// Adds every regular file below `folder` under its relative path, in byte
// order of the paths, compressing all but the already-compressed formats.
// Files below a sub-folder named in `skip` (relative, any case) stay out.
// False with `error` set on the first file that cannot be read or added (a
// name another folder already added is one).
bool add_folder(package_writer& writer, const std::filesystem::path& folder, std::string& error,
                const std::vector<std::string>& skip = {});

} // namespace velmo::pak_tool
