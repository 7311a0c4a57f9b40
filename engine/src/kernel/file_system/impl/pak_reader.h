// Reading a resource package: its header and directory once, at open, and one
// packed file per call.  Nothing here reads or writes outside its buffers,
// whatever the bytes of the package: every size and offset is checked against
// the package's length and the block it lands in before it is used.
#pragma once

#include "kernel/file_system/impl/pak_format.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmo::kernel_impl::pak {

enum class open_status { ok, not_valid, bad_version, corrupted };

// Reads the header and the directory of the package open as `file` (of
// `file_size` bytes).  `password_name` is the package path as passed to the
// file system.  `scratch` is reused storage.  On any status but ok `out` is
// left empty.
open_status read_package(std::FILE* file, std::uint64_t file_size, const std::string& password_name,
                         directory& out, std::vector<std::uint8_t>& scratch);

// Decodes the unpacked directory bytes; false when an entry runs past the end,
// a name is unterminated or longer than max_password_source.
bool parse_directory(const std::uint8_t* bytes, std::size_t size, directory& out);

enum class read_status { ok, seek_error, read_error, no_memory, unpack_error };

// Reads one packed file whose password comes from `key` into a new block of
// info.size bytes (`out`, allocated with new[]).  A zero-size file gives ok
// with no block and touches nothing.
read_status read_file(std::FILE* file, std::uint64_t file_size, const FileInfo& info, const std::string& key,
                      std::vector<std::uint8_t>& scratch, std::unique_ptr<std::uint8_t[]>& out);

} // namespace velmo::kernel_impl::pak
