// How the player's files (profiles, high scores) reach the disk.  The game
// writes them whole or not at all, flushed to the disk (kernel/store.h);
// a caller that only needs the bytes somewhere (the fuzz targets over the
// readers) may pass its own writer.
#pragma once

#include "kernel/store.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

// Writes `size` bytes as the whole content of `path`; true on success.
using FileWriter = std::function<bool(const std::string& path, const void* data, std::size_t size)>;

// The writer itself, or the durable whole-file write when it is empty.
inline FileWriter WriterOrDurable(FileWriter writer)
{
    return writer ? std::move(writer) : FileWriter(velmo::WriteFileWhole);
}
