// What the build reruns a generator on: its depfile (content-gen/<name>.d)
// names the generator's script and every script of tools/content that it
// imports, at any depth, so a change to a palette or a brush of one generator
// remakes every picture drawn with it.  The imports are read from the
// scripts' own text, so a new import is checked without a list to keep up.
#include "generator_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

const fs::path tools_folder = VELMO_CONTENT_TOOLS;

// The scripts of tools/content that `script` names in an import line.
std::set<std::string> DirectImports(const std::string& script)
{
    static const std::regex plain(R"(^\s*import\s+([\w\s.,]+?)\s*(#.*)?$)");
    static const std::regex from(R"(^\s*from\s+([\w.]+)\s+import\b)");
    std::set<std::string> out;
    std::istringstream lines(ReadWholeFile((tools_folder / script).string()));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        std::vector<std::string> modules;
        if (std::regex_search(line, m, from)) {
            modules.push_back(m[1]);
        } else if (std::regex_search(line, m, plain)) {
            std::istringstream names(m[1].str());
            // "a, b as c": each name up to a comma, its alias dropped.
            for (std::string name; std::getline(names, name, ',');) {
                std::istringstream words(name);
                std::string first;
                words >> first;
                modules.push_back(first);
            }
        }
        for (const std::string& module : modules)
            if (!module.empty() && fs::exists(tools_folder / (module + ".py")))
                out.insert(module + ".py");
    }
    return out;
}

// `script` and everything it imports from tools/content, at any depth.
std::set<std::string> ImportClosure(const std::string& script)
{
    std::set<std::string> seen{script};
    std::vector<std::string> queue{script};
    while (!queue.empty()) {
        const std::string next = queue.back();
        queue.pop_back();
        for (const std::string& module : DirectImports(next))
            if (seen.insert(module).second)
                queue.push_back(module);
    }
    return seen;
}

// The prerequisites of a Makefile-style depfile ("target: a b \" lines,
// spaces escaped with a backslash).
std::set<std::string> DepfileInputs(const std::string& text)
{
    std::set<std::string> out;
    std::string path;
    bool target = true;
    const auto finish = [&] {
        if (!path.empty() && !target)
            out.insert(path);
        if (!path.empty() && path.back() == ':')
            target = false;
        path.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\\')) {
            path += text[++i];
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            finish();
            ++i;
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            path += text[++i];
        } else if (c == ' ' || c == '\n' || c == '\t') {
            finish();
        } else {
            path += c;
        }
    }
    finish();
    return out;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
        out.push_back(part);
    return out;
}

TEST(GeneratorDepfiles, ImportsAreReadFromTheScripts)
{
    // The menu's generator takes the fonts' folder from the fonts' one and the
    // dusk palette from the splash's, which takes the fonts' too; the city's
    // imports its drawing module on a line of its own, with a comment.
    struct Case {
        const char* script;
        std::set<std::string> imports;
    };
    for (const Case& c : {Case{"make_menu.py", {"content_files.py", "make_fonts.py", "make_splash.py"}},
                          Case{"make_city.py", {"city_art.py", "content_files.py"}},
                          Case{"make_extras.py", {"content_files.py", "make_sounds.py", "make_splash.py"}}})
        EXPECT_EQ(DirectImports(c.script), c.imports) << c.script;
    EXPECT_TRUE(ImportClosure("make_city.py").count("make_controls.py")) << "city_art draws with its palette";
    EXPECT_EQ(DepfileInputs("out/a.stamp: \\\n  /x/a\\ b.py \\\n  /x/c$$.py\n"),
              (std::set<std::string>{"/x/a b.py", "/x/c$.py"}));
}

TEST(GeneratorDepfiles, NameEveryScriptTheGeneratorImports)
{
    struct Generator {
        std::string depfile, script;
    };
    std::vector<Generator> generators;
    for (const std::string& name : Split(VELMO_CONTENT_GENERATORS))
        if (fs::exists(tools_folder / ("make_" + name + ".py")))
            generators.push_back({name + ".d", "make_" + name + ".py"});
    for (const char* folder : {"wallpapers", "soundtracks"})
        generators.push_back({std::string("extras_") + folder + ".d", "make_extras.py"});
    ASSERT_GT(generators.size(), 20u);
    for (const Generator& g : generators) {
        const fs::path depfile = fs::path(VELMO_CONTENT_GEN_DIR) / g.depfile;
        ASSERT_TRUE(fs::exists(depfile)) << depfile;
        const std::set<std::string> inputs = DepfileInputs(ReadWholeFile(depfile.string()));
        for (const std::string& module : ImportClosure(g.script))
            EXPECT_TRUE(inputs.count((tools_folder / module).string()))
                << g.depfile << " does not name " << module << ", which " << g.script << " draws with";
    }
}

} // namespace
} // namespace velmo::test
