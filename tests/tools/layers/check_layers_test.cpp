// The engine's layer check: it passes on the engine as it is, and fails,
// naming the file, on an include that goes up a layer (from a source or a
// header, by a path from the include roots or by a relative one), on an
// include that closes a cycle between the parts of a layer and on a file
// that no layer owns.  Small engines written here show each case.  The
// core's target shows its users the core's headers only.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace velmo::test {
namespace {

struct CheckRun {
    int status = -1;
    std::string output;
};

CheckRun RunCommand(const std::string& command)
{
    CheckRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CheckRun RunCheck(const std::string& engine)
{
    return RunCommand(std::string("'") + VELMO_PYTHON + "' '" + VELMO_LAYER_CHECK + "' '" + engine + "' 2>&1");
}

// Writes an engine of the given files (path under the engine folder, text).
void WriteEngine(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, text] : files) {
        const std::filesystem::path full = folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
}

// An engine of a few files and what the check says of it.
struct EngineCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool passes;
    const char* named; // a text the report must hold when it fails
};

// Checks each case's engine, written with the layer table `table`.
void ExpectVerdicts(const std::string& table, const std::vector<EngineCase>& cases)
{
    for (const EngineCase& c : cases) {
        TempFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        auto files = c.files;
        files.emplace_back("layers.txt", table);
        WriteEngine(folder, files);
        const CheckRun run = RunCheck(folder.Path());
        EXPECT_EQ(run.status, c.passes ? 0 : 1) << "Verify " << c.what << ", got:\n" << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos)
            << "Verify the report on " << c.what << " names \"" << c.named << "\", got:\n" << run.output;
    }
}

TEST(LayerCheck, PassesOnTheEngine)
{
    const CheckRun run = RunCheck(VELMO_ENGINE_DIR);
    EXPECT_EQ(run.status, 0) << "Verify the engine keeps its layers, got:\n" << run.output;
}

TEST(LayerCheck, JudgesEachInclude)
{
    // Two layers, low below high; high/sub is a layer of its own above both,
    // and high/top.h belongs to it as well.
    const std::string table = "# lowest first\nlow: low\nhigh: high\nsub: high/sub high/top.h\n";
    const std::vector<EngineCase> cases = {
        {"a downward include",
         {{"inc/low/a.h", "#pragma once\n"}, {"src/high/b.cpp", "#include \"low/a.h\"\n"}},
         true, ""},
        {"an include within a layer and an outside header",
         {{"inc/low/a.h", "#pragma once\n#include <vector>\n#include \"pugixml.hpp\"\n"},
          {"src/low/a.cpp", "#include \"low/a.h\"\n"}},
         true, ""},
        {"an upward include from a source",
         {{"inc/high/b.h", "#pragma once\n"}, {"src/low/a.cpp", "// x\n#include \"high/b.h\"\n"}},
         false, "src/low/a.cpp:2: layer low includes \"high/b.h\" of layer high"},
        {"an upward include from a public header",
         {{"inc/high/b.h", "#pragma once\n"}, {"inc/low/a.h", "#pragma once\n#include \"high/b.h\"\n"}},
         false, "inc/low/a.h:2: layer low"},
        {"an upward include by a relative path",
         {{"src/high/b.h", "#pragma once\n"}, {"src/low/a.cpp", "#include \"../high/b.h\"\n"}},
         false, "src/low/a.cpp:1"},
        {"a sub-folder above its folder",
         {{"src/high/sub/c.h", "#pragma once\n"}, {"src/high/b.cpp", "#include \"high/sub/c.h\"\n"}},
         false, "layer high includes \"high/sub/c.h\" of layer sub"},
        {"a header owned by name",
         {{"inc/high/top.h", "#pragma once\n"}, {"src/high/b.cpp", "#include \"high/top.h\"\n"}},
         false, "of layer sub"},
        {"the sub-folder using its folder",
         {{"inc/high/b.h", "#pragma once\n"}, {"src/high/sub/c.cpp", "#include \"high/b.h\"\n"}},
         true, ""},
        {"a file no layer owns",
         {{"src/stray/d.cpp", "\n"}},
         false, "src/stray/d.cpp: no layer owns this file"},
    };
    ExpectVerdicts(table, cases);
}

TEST(LayerCheck, RefusesCyclesBetweenParts)
{
    // One layer in three parts, each a folder with its public header; the
    // layer's root holds files of no part.
    const std::string table = "low: low\npart a: low/a low/a.h\npart b: low/b low/b.h\npart c: low/c low/c.h\n";
    const std::vector<EngineCase> cases = {
        {"parts that use each other one way",
         {{"inc/low/a.h", "#pragma once\n"}, {"inc/low/b.h", "#pragma once\n#include \"low/a.h\"\n"},
          {"src/low/b/b.cpp", "#include \"low/b.h\"\n#include \"low/a.h\"\n"}},
         true, ""},
        {"a header and a source closing a cycle",
         {{"inc/low/a.h", "#pragma once\n#include \"low/b.h\"\n"}, {"inc/low/b.h", "#pragma once\n"},
          {"src/low/b/b.cpp", "#include \"low/b.h\"\n#include \"low/a.h\"\n"}},
         false, "src/low/b/b.cpp:2: part b includes \"low/a.h\" of part a"},
        {"a cycle through three parts",
         {{"inc/low/a.h", "#pragma once\n#include \"low/b.h\"\n"},
          {"inc/low/b.h", "#pragma once\n#include \"low/c.h\"\n"},
          {"inc/low/c.h", "#pragma once\n#include \"low/a.h\"\n"}},
         false, "inc/low/c.h:2: part c includes \"low/a.h\" of part a"},
        {"a file of no part using every part",
         {{"inc/low/a.h", "#pragma once\n"}, {"inc/low/b.h", "#pragma once\n"},
          {"inc/low/root.h", "#pragma once\n#include \"low/a.h\"\n#include \"low/b.h\"\n"},
          {"src/low/a/a.cpp", "#include \"low/root.h\"\n"}},
         true, ""},
    };
    ExpectVerdicts(table, cases);
}

TEST(LayerCheck, TheCoreTargetShowsOnlyTheCoreHeaders)
{
    struct Case {
        const char* include;
        bool compiles;
    };
    const Case cases[] = {
        {"core/text.h", true},
        {"core/handles.h", true},
        {"kernel/log.h", false},
        {"utils/parsers.h", false},
        {"gui/widget.h", false},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const Case& c : cases) {
        const std::string source = folder / "unit.cpp";
        std::ofstream(source) << "#include \"" << c.include << "\"\n";
        const CheckRun run = RunCommand(std::string("'") + VELMO_CXX + "' -std=c++17 -fsyntax-only -I'" + VELMO_CORE_INCLUDE +
                                 "' '" + source + "' 2>&1");
        EXPECT_EQ(run.status == 0, c.compiles) << "Verify \"" << c.include << "\" with the core's include root, got:\n"
                                               << run.output;
    }
}

} // namespace
} // namespace velmo::test
