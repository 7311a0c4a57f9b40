// Fuzzes the package reader: the header and directory checks, then reading
// (deciphering, unpacking) a few of the files the directory names.  Any input
// must be rejected or read without touching memory outside the buffers.
#include "kernel/file_system/impl/pak_reader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace pak = velmo::kernel_impl::pak;
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr)
        return 0;
    pak::directory directory;
    std::vector<std::uint8_t> scratch;
    // Seeds are packed with tools/pak --open-as fuzz.pak.
    if (pak::read_package(file, size, "fuzz.pak", directory, scratch) == pak::open_status::ok) {
        int budget = 8;
        for (const auto& [name, info] : directory) {
            if (budget-- == 0)
                break;
            std::unique_ptr<std::uint8_t[]> block;
            if (pak::read_file(file, size, info, name, scratch, block) == pak::read_status::ok && info.size != 0) {
                // Touch both ends of the block the reader claims to have filled.
                volatile std::uint8_t ends = block[0] ^ block[info.size - 1];
                (void)ends;
            }
        }
    }
    std::fclose(file);
    return 0;
}
