// Running a content generator from a test, and reading what it wrote.
#pragma once

#include "temp_folder.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace velmo::test {

namespace fs = std::filesystem;

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct RunResult {
    int status;
    std::string errors;
};

// Runs tools/content/<script> with the build's interpreter; `extra` is
// appended to the arguments.
inline RunResult run_generator(const std::string& script, const std::string& content, const std::string& out,
                               const std::string& extra = "")
{
    const std::string errors = out + ".errors";
    const std::string command = quoted(VELMO_CONTENT_PYTHON) + " -B " + quoted(std::string(VELMO_CONTENT_TOOLS "/") + script) +
                                " --content " + quoted(content) + extra + " --out " + quoted(out) +
                                " --stamp " + quoted(out + ".stamp") + " --depfile " + quoted(out + ".d") + " 2>" +
                                quoted(errors);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(errors)};
}

// Relative path -> bytes of every file below folder.
inline std::map<std::string, std::string> file_tree(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), folder).generic_string()] = ReadWholeFile(entry.path().string());
    }
    return out;
}

} // namespace velmo::test
