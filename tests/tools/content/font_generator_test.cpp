// The font generator run on its own: the same inputs give the same bytes and
// the package the build made is the one fresh runs give; letters come from
// the locale strings through their includes; a content fault stops the run
// with a line that names it and leaves no stamp, so the build tries again.
#include "generator_run.h"
#include "pak_writer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace velmo::test {
namespace {

RunResult run_fonts(const std::string& content, const std::string& out)
{
    return run_generator("make_fonts.py", content, out, " --recipe Recipes/fonts.xml");
}

std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
        out.push_back(part);
    return out;
}

TEST(FontGenerator, SameContentGivesTheSameBytesAndTheBuiltPackage)
{
    TempFolder first, second;
    for (const TempFolder* folder : {&first, &second}) {
        const RunResult run = run_fonts(VELMO_CONTENT_DIR, *folder / "fonts");
        ASSERT_EQ(run.status, 0) << run.errors;
    }
    const auto tree = file_tree(first / "fonts");
    ASSERT_TRUE(tree.count("Settings/fonts.xml"));
    ASSERT_GT(tree.size(), 1u);
    EXPECT_TRUE(tree == file_tree(second / "fonts")) << "two runs made different files";
    EXPECT_TRUE(tree == file_tree(VELMO_CONTENT_GEN_DIR "/fonts")) << "the build's fonts differ from a fresh run's";

    // Packed as the build packs: content/ without its recipes, then each
    // generator's folder in the build's order.
    pak_tool::package_writer writer;
    std::string error;
    ASSERT_TRUE(pak_tool::add_folder(writer, VELMO_CONTENT_DIR, error, {"Recipes"})) << error;
    for (const std::string& name : split_list(VELMO_CONTENT_GENERATORS))
        ASSERT_TRUE(pak_tool::add_folder(writer, std::string(VELMO_CONTENT_GEN_DIR "/") + name, error, {"Recipes"}))
            << error;
    const std::vector<std::uint8_t> package = writer.build("resources.pak");
    EXPECT_TRUE(std::string(package.begin(), package.end()) == ReadWholeFile(VELMO_RESOURCES_PAK))
        << "resources.pak is not what its inputs give";
}

// A small content folder: one font, a locale script with one include and one
// string.
struct ContentCase {
    const char* name;
    const char* face;    // the face the Font element names
    const char* include; // the locale script's Include
    const char* text;    // the string's text (UTF-8)
    bool succeeds;
    const char* expected; // in the font script on success, in the error line on failure
};

void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FontGenerator, LettersComeFromTheStringsAndFaultsStopTheRun)
{
    const ContentCase cases[] = {
        {"plain ASCII", "sans", "Locale/strings.xml", "Hello", true, "<Letter ascii=\"72\" pos_x="},
        {"letters beyond Latin-1 join the font", "sans", "Locale/strings.xml", "Zaż\xc3\xb3\xc5\x82\xc4\x87 5 \xe2\x82\xac",
         true, "<Letter ascii=\"8364\" pos_x="},
        {"strings of the included file count", "sans", "Locale/strings.xml", "x", true, "<Letter ascii=\"8230\" pos_x="},
        {"includes are found in any case, as in the package", "sans", "LOCALE\\Strings.XML", "x", true,
         "<Letter ascii=\"8230\" pos_x="},
        {"a letter no face has", "sans", "Locale/strings.xml", "\xe4\xb8\xad", false, "\"hello\" uses U+4E2D"},
        {"an undeclared face", "serif", "Locale/strings.xml", "x", false, "face \"serif\" is not declared"},
        {"a missing include", "sans", "Locale/none.xml", "x", false, "\"Locale/none.xml\" not found"},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder content;
        write_file(content / "Recipes/fonts.xml",
                   std::string(R"(<FontRecipe letters="32-126" unknown_letter="63">)"
                               R"(<Face name="sans" file="DejaVuSans.ttf"/>)"
                               R"(<Font alias="f" face=")") +
                       c.face + R"(" height="14"/></FontRecipe>)");
        write_file(content / "Settings/locale.xml",
                   std::string(R"(<ResourceScript><Include file=")") + c.include +
                       R"("/><Locale language="en"><Strings><String alias="hello">)" + c.text +
                       "</String></Strings></Locale></ResourceScript>");
        write_file(content / "Locale/strings.xml",
                   R"(<ResourceScript><Locale language="en"><Strings><String alias="more">)"
                   "\xe2\x80\xa6</String></Strings></Locale></ResourceScript>");

        TempFolder out;
        const RunResult run = run_fonts(content.Path(), out / "fonts");
        if (c.succeeds) {
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_NE(ReadWholeFile(out / "fonts/Settings/fonts.xml").find(c.expected), std::string::npos);
            EXPECT_TRUE(fs::exists(out / "fonts/Fonts/f.png"));
            EXPECT_TRUE(fs::exists(out / "fonts.stamp"));
            EXPECT_NE(ReadWholeFile(out / "fonts.d").find("Settings/locale.xml"), std::string::npos);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
            EXPECT_FALSE(fs::exists(out / "fonts.stamp"));
        }
    }
}

} // namespace
} // namespace velmo::test
