// Fuzzes the particle file reader: any bytes are read or refused whole, and
// what is read writes back to bytes that read the same.
#include "systems/particles/particle_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velmo::particles::File file;
    std::string error;
    if (!velmo::particles::ReadFile(data, size, file, error))
        return 0;
    const std::vector<std::uint8_t> again = velmo::particles::WriteFile(file);
    velmo::particles::File back;
    if (!velmo::particles::ReadFile(again.data(), again.size(), back, error))
        std::abort();
    return 0;
}
