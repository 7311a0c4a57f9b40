// What the XML fuzz targets share: a read stream over the fuzzer's bytes and
// a parse that never stops the program on malformed input.
#pragma once

#include "../support/memory_stream.h"

#include "objects/xml.h"

#include <cstdint>

namespace velmo::fuzz {

using InputStream = test::MemoryStream;

// Parses the bytes into `file` the way files written on the player's machine
// are read; false for malformed XML.
inline bool ReadDocument(CXmlFile& file, const std::uint8_t* data, std::size_t size)
{
    // A stream whose data pointer is not null, even for no input.
    static const std::uint8_t nothing = 0;
    return file.TryRead(core::dynamic_interface<IReadData>(new InputStream(size != 0 ? data : &nothing, size)));
}

} // namespace velmo::fuzz
