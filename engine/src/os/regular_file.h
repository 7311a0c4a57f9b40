// Opening the files the engine and the game read and write (save-folder
// files, the package, loose content) only when they are regular files: a
// named pipe in their place is never waited on, a folder or a device never
// taken for a file.
#pragma once

#include <cstdio>

namespace velmo::os_impl {

// Opens `path` with a stdio `mode` ("r", "w" or "a", each with an optional
// "b", "t" or "+") when it is a regular file, or becomes one when "w" or "a"
// creates it.  Null for anything else, and when the open fails.
std::FILE* open_regular_file(const char* path, const char* mode);

} // namespace velmo::os_impl
