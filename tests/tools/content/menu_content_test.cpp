// The menu's content: the generator of its pictures (the same bytes on every
// run and in the build, drawn where the graphics script cuts them), and the
// menu's layouts, which name only pictures, strings, styles and control
// kinds that the shipped scripts define.
#include "generator_run.h"

#include "objects/xml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Every value of `attribute` on the elements that `xpath` selects.
std::set<std::string> Values(const std::string& file, const std::string& xpath, const char* attribute)
{
    // Reads the shipped script straight from the content folder, not through the package.
    CXmlFile document(ReadWholeFile(std::string(VELMO_CONTENT_DIR "/") + file), true);
    std::set<std::string> out;
    const CXmlNodeList nodes = document.SelectNodes(xpath);
    // The IsValid check leaves the set empty when the query yields no valid list; a selected
    // element without the attribute adds the empty string.
    for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i)
        out.insert(nodes.GetNode(i).GetString(attribute, ""));
    return out;
}

// Merges the sets into one; a name defined in several scripts appears once.
std::set<std::string> Union(std::initializer_list<std::set<std::string>> sets)
{
    std::set<std::string> out;
    for (const auto& s : sets)
        out.insert(s.begin(), s.end());
    return out;
}

TEST(MenuDialogsGenerator, SameBytesEveryRunAndWhereTheScriptCuts)
{
    // SameBytesEveryRun gives an empty map when the run fails, so this check fails as well;
    // otherwise the menu's sheet must be among the files the run made.
    EXPECT_TRUE(SameBytesEveryRun("make_menu_dialogs.py", "menu_dialogs").count("Textures/Gui/menu_dialogs.png"));
    // The exact line of the shipped graphics.xml; ExpectScriptRefused asserts it is present before
    // replacing it.
    const std::string lock = R"(<Sprite alias="menu_mode_lock" rect="0, 0, 208, 56"/>)";
    // Two changes: the rectangle moved down by 2 (y 0 to 2), and the line removed outright. Each
    // must make the generator exit with status 1, name the alias and leave no stamp.
    for (const std::string& replacement :
         {std::string(R"(<Sprite alias="menu_mode_lock" rect="0, 2, 208, 56"/>)"), std::string()})
        ExpectScriptRefused("make_menu_dialogs.py", lock, replacement, "menu_mode_lock");
}

// The extras' folders beside the program hold what the generator makes, the
// same bytes as a run of its own.
TEST(ExtrasGenerator, TheFoldersBesideTheProgramAreTheGeneratorsOwn)
{
    // The folder that holds resources.pak; the extras' folders sit beside it.
    const fs::path program_folder = fs::path(VELMO_RESOURCES_PAK).parent_path();
    struct Case {
        const char* folder;
        const char* file;
    };
    // Each case pairs the folder given by --folder with one file the run must make in it.
    for (const Case& c : {Case{"wallpapers", "marvanta_dusk_1920x1080.png"},
                          Case{"soundtracks", "marvanta_menu_theme.wav"}}) {
        TempFolder out;
        // The extra argument is placed ahead of --out in the command run_generator builds.
        const RunResult run =
            run_generator("make_extras.py", VELMO_CONTENT_DIR, out / c.folder, std::string(" --folder ") + c.folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        const auto tree = file_tree(out / c.folder);
        EXPECT_TRUE(tree.count(c.file)) << c.folder;
        // Whole-tree equality: a missing or extra file, or any byte that differs, fails the case.
        EXPECT_TRUE(tree == file_tree(program_folder / c.folder)) << "the build's " << c.folder << " differ";
    }
}

TEST(MenuLayouts, NameOnlyWhatTheScriptsDefine)
{
    // The names the layouts may use: sprites from graphics.xml, strings and styles each from two
    // scripts merged.
    const std::set<std::string> sprites = Values("Settings/graphics.xml", "//Sprite", "alias");
    const std::set<std::string> strings =
        Union({Values("Locale/en/strings.xml", "//String", "alias"),
               Values("Locale/en/menu_dialogs.xml", "//String", "alias")});
    const std::set<std::string> styles =
        Union({Values("Settings/locale.xml", "//Style", "alias"),
               Values("Locale/en/menu_dialogs.xml", "//Style", "alias")});
    // A control without a kind, or of kind "0", takes the kind without a name.
    const auto kinds = [](const char* list) {
        // Only elements carrying a kind attribute add a name, e.g. "//Panels/Panel[@kind]" for
        // panels.
        std::set<std::string> out = Values("Settings/controls.xml", std::string("//") + list + "[@kind]", "kind");
        out.insert("0");
        return out;
    };
    const std::set<std::string> panels = kinds("Panels/Panel");
    const std::set<std::string> buttons = kinds("Buttons/Button");
    const std::set<std::string> glyphs = kinds("Glyphs/Glyph");
    const std::set<std::string> track_bars = kinds("TrackBars/TrackBar");
    const std::set<std::string> check_boxes = kinds("CheckBoxes/CheckBox");
    struct Reference {
        const char* what;
        const char* xpath;
        const char* attribute;
        const std::set<std::string>* defined;
    };
    // Each row reads `attribute` of the elements that `xpath` selects in a layout and requires
    // every value to be in `defined`; button groups name their items' kind through button_kind,
    // checked against the buttons' kinds.
    const Reference references[] = {
        {"picture", "//Control[@sprite]", "sprite", &sprites},
        {"flying picture", "//TrophyButtonAppear/Sprite", "alias", &sprites},
        {"string", "//*[@string]", "string", &strings},
        {"default name", "//*[@default_player_name_id]", "default_player_name_id", &strings},
        {"style", "//*[@style]", "style", &styles},
        {"panel kind", "//Control[@type='PANEL']", "kind", &panels},
        {"button kind", "//Control[@type='BUTTON']", "kind", &buttons},
        {"list item kind", "//Control[@type='BUTTONGROUP']", "button_kind", &buttons},
        {"glyph kind", "//Control[@type='GLYPH']", "kind", &glyphs},
        {"track bar kind", "//Control[@type='TRACKBAR']", "kind", &track_bars},
        {"check box kind", "//Control[@type='CHECKBOX']", "kind", &check_boxes},
    };
    // Both layouts are checked against the same defined names.
    for (const char* layout : {"Settings/Scenes/Menu/menu.xml", "Settings/Scenes/Menu/menu_extras_gui.xml"}) {
        for (const Reference& r : references) {
            // Every undefined name is reported on its own, with its layout and what it names.
            for (const std::string& name : Values(layout, r.xpath, r.attribute))
                EXPECT_TRUE(r.defined->count(name)) << layout << " names the " << r.what << " \"" << name
                                                    << "\", which no script defines";
        }
    }
}

} // namespace
} // namespace velmo::test
