// Running a content generator from a test, and reading what it wrote; the
// checks every generator of pictures passes: the same bytes on every run and
// in the build, and a graphics script that cuts elsewhere refused.
#pragma once

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Runs the generator on the shipped content into `folder`, with `extra`
// appended to its arguments, and gives its files once they are checked to
// hold the same bytes as the build's own run of it (content-gen/<folder>):
// two runs apart, the build's and this one, made the same files.  Nothing
// when the run fails.
inline std::map<std::string, std::string> SameBytesEveryRun(const std::string& script, const std::string& folder,
                                                            const std::string& extra = "")
{
    TempFolder out;
    const RunResult run = run_generator(script, VELMO_CONTENT_DIR, out / folder, extra);
    if (run.status != 0) {
        ADD_FAILURE() << script << " failed: " << run.errors;
        return {};
    }
    auto tree = file_tree(out / folder);
    EXPECT_TRUE(tree == file_tree(std::string(VELMO_CONTENT_GEN_DIR "/") + folder))
        << script << ": a run made other files than the build's";
    return tree;
}

// The generator on the shipped content with `line` of its graphics script
// replaced: it stops, names `alias` and leaves no stamp.
inline void ExpectScriptRefused(const std::string& script, const std::string& line, const std::string& replacement,
                                const std::string& alias)
{
    std::string changed = ReadWholeFile(VELMO_CONTENT_DIR "/Settings/graphics.xml");
    const std::size_t at = changed.find(line);
    ASSERT_NE(at, std::string::npos) << "the shipped script holds " << line;
    changed.replace(at, line.size(), replacement);
    TempFolder content;
    fs::create_directories(content / "Settings");
    std::ofstream(content / "Settings/graphics.xml") << changed;
    const RunResult run = run_generator(script, content.Path(), content / "out");
    EXPECT_EQ(run.status, 1) << replacement;
    EXPECT_NE(run.errors.find(alias), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(content / "out.stamp"));
}

} // namespace velmo::test
