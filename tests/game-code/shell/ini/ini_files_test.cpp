// The ini reader: which blocks apply by edition, locale and build (with the
// main locale standing in for the player's), what each key sets, the
// locale folder and language it leaves, and the game's own shipped files.
#include "../../../engine/kernel/file_system/file_system_fixture.h"

#include "app_description.h"
#include "ini_files.h"
#include "os/services.h"

#include <map>

namespace {

namespace fs = std::filesystem;
using velmo::test::to_bytes;
using velmo::test::write_bytes;

// The user's language as the OS services would report it.
class FixedLanguage : public velmo::IOsSys {
public:
    // Only GetUserLanguage returns anything of use here; the time and alert overrides are empty
    // stubs, and ShowAlert always answers 0.
    explicit FixedLanguage(std::string language) : language_(std::move(language)) {}
    void GetLocalTime(velmo::LocalTime&) override {}
    int ShowAlert(int, const char*, const char*) override { return 0; }
    std::string GetUserLanguage() override { return language_; }

private:
    // Held as given at construction and returned unchanged, including an empty string.
    std::string language_;
};

// Each test gets a file system from FileSystemFixture, a fresh global GameIni, an emptied ini file
// list and a cleared log. After each test, the process-wide os_sys is put back to what it was.
class IniFiles : public velmo::test::FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        Create(nullptr);
        // GameIni is global, so keys such as use_cheats set by an earlier test would otherwise
        // still be set here.
        GetGameIni() = GameIni();
        // Filling a throwaway ini consumes and empties the queued file list, the same emptying
        // ASecondFillReadsNothing checks, so every test starts with nothing queued.
        velmo::engine::ini drain;
        FillAppIni(drain);  // a list left by an earlier test
        // Cleared after the drain, so any error logged while draining leftover files cannot
        // satisfy or fail this test's log checks.
        log_.Clear();
    }
    void TearDown() override
    {
        // os_sys is global and may point at a FixedLanguage on a test's stack. If an ASSERT
        // returns before a test restores os_sys itself, this restore still runs.
        velmo::os_sys = previous_sys_;
        FileSystemFixture::TearDown();
    }

    // Reads `files` (name and text) as the engine start does, for a user of
    // `language` ("" when the OS services are missing).
    velmo::engine::ini Fill(const std::vector<std::pair<std::string, std::string>>& files, const char* language)
    {
        // Files are written and queued in vector order. That order is the reading order in which
        // the filter cases count their blocks.
        for (const auto& [name, text] : files) {
            write_bytes(name, to_bytes(text));
            AddIniFile(name.c_str());
        }
        // sys lives only for this call, so os_sys is restored before returning and never points at
        // it afterwards.
        FixedLanguage sys(language);
        // An empty language stands for missing OS services: os_sys gets an empty interface rather
        // than one that reports an empty string.
        velmo::os_sys = *language != '\0' ? velmo::core::static_interface<velmo::IOsSys>(&sys)
                                          : velmo::core::static_interface<velmo::IOsSys>();
        velmo::engine::ini description;
        // FillAppIni reads every queued file into description, in queue order, and must report
        // success.
        EXPECT_TRUE(FillAppIni(description));
        velmo::os_sys = previous_sys_;
        return description;
    }

    // Taken when the fixture is built, before SetUp or any test changes os_sys.
    velmo::core::static_interface<velmo::IOsSys> previous_sys_ = velmo::os_sys;
};

// ---- which blocks apply ----

// A file of blocks for the filter tables: block n (a, b, c ... counted in
// reading order over all files) sets its own resource script to its letter
// and the window title to its letter, so the scripts tell which blocks
// applied and the title which one applied last.
struct FileSpec {
    // Pasted verbatim into the root tag, e.g. main_locale="en" use_locale="fr"; an empty string
    // gives a bare Ini tag.
    const char* root;                  // attributes of "Ini"
    // One Settings block per entry, each taking the next letter. An empty string makes a block
    // with no filter at all.
    std::vector<const char*> filters;  // attributes of each "Settings"
};

// Block n writes its letter into the key at index n, so one case may hold at most eight blocks in
// total across all its files.
const char* const block_keys[] = {"textures", "sprites", "fonts", "locale", "musics", "sounds", "gui", "cursors"};

std::string applied_blocks(const velmo::engine::ini& d)
{
    // The order matches block_keys, so concatenating gives applied letters in block order. If
    // blocks a and c applied, the result is "ac", since scripts no block set stay empty.
    const std::string* scripts[] = {&d.texture_script, &d.sprite_script, &d.font_script, &d.locale_script,
                                    &d.music_script,   &d.sound_script,  &d.gui_script,  &d.cursor_script};
    std::string letters;
    for (const std::string* script : scripts)
        letters += *script;
    return letters;
}

TEST_F(IniFiles, BlocksApplyByEditionLocaleAndBuild)
{
    struct Case {
        const char* what;
        const char* user_language;
        std::vector<FileSpec> files;
        const char* applied;          // letters of the blocks that applied
        const char* last;             // the one applied last
        // The build and edition cases name no main_locale, use_locale or locale block and expect
        // this to stay empty.
        const char* locale_language;  // what the locale cache is told
    };
    // Trace of the fifth case: the user is de and no block names de. The fallback to main locale
    // en keeps a and c, skips fr block b, and c, applied last, sets the title. The locale cache is
    // told en.
    const Case cases[] = {
        {"a debug block never applies, a block without build always does", "en",
         {{"", {R"(build="debug")", "", R"(build="release")"}}}, "bc", "c", ""},
        {"the player's block after the main locale's: both apply", "de",
         {{R"(main_locale="en")", {R"(locale="en")", R"(locale="de")"}}}, "ab", "b", "de"},
        {"the player's block first: the main locale's is skipped", "de",
         {{R"(main_locale="en")", {R"(locale="de")", R"(locale="en")"}}}, "a", "a", "de"},
        {"the fallback counts blocks across files", "de",
         {{R"(main_locale="en")", {R"(locale="en")"}}, {"", {R"(locale="de")"}}, {"", {R"(locale="en")"}}},
         "ab", "b", "de"},
        {"without a block for the player's language the main locale's apply", "de",
         {{R"(main_locale="en")", {R"(locale="en")", R"(locale="fr")", R"(locale="en")"}}}, "ac", "c", "en"},
        {"use_locale overrides the player's language", "de",
         {{R"(main_locale="en" use_locale="fr")", {R"(locale="de")", R"(locale="fr")", R"(locale="en")"}}}, "b",
         "b", "fr"},
        {"only the first file naming a use_locale counts", "de",
         {{R"(use_locale="fr")", {}}, {R"(use_locale="it")", {R"(locale="it")", R"(locale="fr")"}}}, "b", "b",
         "fr"},
        {"use_locale rules the blocks after it only", "de",
         {{"", {R"(locale="de")"}}, {R"(use_locale="fr")", {R"(locale="de")", R"(locale="fr")"}}}, "ac", "c",
         "fr"},
        {"locales compare exactly", "De",
         {{R"(main_locale="en")", {R"(locale="de")", R"(locale="en")"}}}, "b", "b", "en"},
        {"a skipped block for the player's language does not end the fallback", "de",
         {{R"(main_locale="en")", {R"(locale="de" build="debug")", R"(locale="en")"}}}, "b", "b", "en"},
        {"no language from the system: the main locale's blocks only", "",
         {{R"(main_locale="en")", {R"(locale="en")", R"(locale="de")"}}}, "a", "a", "en"},
        {"no main locale: only the player's blocks", "en",
         {{"", {R"(locale="de")", R"(locale="en")"}}}, "b", "b", "en"},
        {"the first file naming an edition fixes it", "en",
         {{R"(edition="site")", {R"(edition="site")", R"(edition="standard")", ""}},
          {R"(edition="standard")", {R"(edition="standard")", R"(edition="site")"}}},
         "ace", "e", ""},
        {"no edition named: edition blocks never apply", "en",
         {{"", {R"(edition="standard")", ""}}}, "b", "b", ""},
        {"all three filters at once", "de",
         {{R"(edition="site" main_locale="en")",
           {R"(edition="site" locale="de" build="release")", R"(edition="site" locale="de" build="debug")",
            R"(edition="box" locale="de")", R"(edition="site" locale="en")"}}},
         "a", "a", "de"},
    };
    // Each case builds its files from scratch, fills them, and checks the applied letters, the
    // last title and the locale language.
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> files;
        // The letter keeps counting across files instead of restarting. In the edition case, file
        // 0 holds a, b, c and file 1 holds d, e. Edition site, fixed by file 0, keeps a and e plus
        // unfiltered c, giving "ace".
        char letter = 'a';
        for (const FileSpec& spec : c.files) {
            // spec.root follows "<Ini " directly, so an empty root yields "<Ini >".
            std::string text = std::string("<Ini ") + spec.root + ">\n";
            for (const char* filter : spec.filters) {
                const std::string l(1, letter);
                // Every block sets a different resource key, so blocks never overwrite each
                // other's scripts. All share window_title, so the block applied last decides it.
                text += std::string("<Settings ") + filter + "><Resources " + block_keys[letter - 'a'] + "=\"" + l +
                        "\"/><Window window_title=\"" + l + "\"/></Settings>\n";
                ++letter;
            }
            // Named Settings/0.ini, Settings/1.ini and so on from the count so far, keeping file
            // order equal to spec order.
            files.emplace_back("Settings/" + std::to_string(files.size()) + ".ini", text + "</Ini>\n");
        }
        const velmo::engine::ini d = Fill(files, c.user_language);
        EXPECT_EQ(applied_blocks(d), c.applied) << c.what;
        EXPECT_EQ(d.window_title, c.last) << c.what;
        EXPECT_EQ(d.locale_language, c.locale_language) << c.what;
    }
}

TEST_F(IniFiles, TheMainLocaleNeedsNoLocaleFolder)
{
    struct Case {
        const char* user_language;
        const char* locale_folder;
    };
    // For en, the main locale, locale_folder stays empty even though the unfiltered block sets it.
    // For de it is set. fr, which has no block of its own, also gets Locale/de because the block
    // carries no locale filter.
    const Case cases[] = {{"en", ""}, {"de", "Locale/de"}, {"fr", "Locale/de"}};
    for (const Case& c : cases) {
        const velmo::engine::ini d = Fill({{"Settings/main.ini", R"(<Ini main_locale="en">
            <Settings><FileSystem locale_folder="Locale/de"/></Settings>
        </Ini>)"}},
                                          c.user_language);
        EXPECT_EQ(d.locale_folder, c.locale_folder) << "user language " << c.user_language;
    }
}

// ---- the keys ----

TEST_F(IniFiles, EveryKeyReachesItsField)
{
    const velmo::engine::ini d = Fill({{"Settings/main.ini", R"(<Ini>
        <Settings>
            <App id="Marvanta" title="Title" version="1.2" version_full="1.2.3" keep_single="true"/>
            <FileSystem locale_folder="Locale/xx"/>
            <Store folder_in="work" folder_in_exec="Exec" folder_in_work="Work/Place"/>
            <Window windowed="0" app_name="App" window_title="Window"/>
            <Gfx video_mode="800x600x32" use_vsync_wn="1" use_vsync_fs="TRUE" use_triple_buffering="0"
                 gamma_correction="0x10" keep_aspect_ratio="0" keep_native_resolution="0"/>
            <Audio use_audio="0" sample_rate="22050" sound_volume="40" music_volume="30"
                   sound_default_max_channels="8" music_always_load_in_memory="1"/>
            <Resources textures="t.xml" sprites="s.xml" fonts="f.xml" locale="l.xml" musics="m.xml"
                       sounds="a.xml" gui="g.xml" cursors="c.xml"/>
            <Cursor cursor_alias="arrow" use_custom="1"/>
            <Particles pyro_script="p.xml" magic_atlas_size="512, 256"/>
            <Loop need_clear_scene="0" target_fps="75.5" show_fps="1" show_fps_style="fps"/>
            <Game use_cheats="1" for_tarv_site="1" send_trophies="1" extras="1" decrypt_load_data="1"
                  encrypt_save_data="1" exit_url="https://example.com/bye" start_cursor_pos="512 384"/>
        </Settings>
    </Ini>)"}},
                                      "en");
    EXPECT_EQ(d.id, "Marvanta");
    EXPECT_EQ(d.title, "Title");
    EXPECT_EQ(d.version, "1.2");
    EXPECT_EQ(d.version_full, "1.2.3");
    EXPECT_TRUE(d.keep_single);
    EXPECT_EQ(d.locale_folder, "Locale/xx");
    // "work" is folder mode 1 in the ParseFolderMode table.
    EXPECT_EQ(d.folder_in, 1);
    EXPECT_EQ(d.folder_in_exec, "Exec");
    EXPECT_EQ(d.folder_in_work, "Work/Place");
    EXPECT_FALSE(d.windowed);
    EXPECT_EQ(d.app_name, "App");
    EXPECT_EQ(d.window_title, "Window");
    // "800x600x32" is video mode 2 in the ParseVideoMode table.
    EXPECT_EQ(d.video_mode, 2);
    EXPECT_TRUE(d.use_vsync_wn);
    EXPECT_TRUE(d.use_vsync_fs);
    EXPECT_FALSE(d.use_triple_buffering);
    EXPECT_EQ(d.gamma_correction, 16) << "an int holding an x is hexadecimal";
    EXPECT_FALSE(d.keep_aspect_ratio);
    EXPECT_FALSE(d.keep_native_resolution);
    EXPECT_FALSE(d.use_audio);
    EXPECT_EQ(d.sample_rate, 22050);
    EXPECT_EQ(d.sound_volume, 40);
    EXPECT_EQ(d.music_volume, 30);
    EXPECT_EQ(d.sound_default_max_channels, 8);
    EXPECT_TRUE(d.music_always_load_in_memory);
    // The eight resource scripts joined in block_keys order, each file name exactly as written.
    EXPECT_EQ(applied_blocks(d), "t.xmls.xmlf.xmll.xmlm.xmla.xmlg.xmlc.xml");
    EXPECT_EQ(d.cursor_alias, "arrow");
    EXPECT_TRUE(d.use_custom);
    EXPECT_EQ(d.pyro_script, "p.xml");
    // "512, 256" splits into width 512 and height 256; the space after the comma is accepted.
    EXPECT_EQ(d.magic_atlas_width, 512);
    EXPECT_EQ(d.magic_atlas_height, 256);
    EXPECT_FALSE(d.need_clear_scene);
    EXPECT_FLOAT_EQ(d.target_fps, 75.5f);
    EXPECT_TRUE(d.show_fps);
    EXPECT_EQ(d.show_fps_style, "fps");

    // App id and version and the whole Game section also land in the global GameIni, not only in
    // d.
    const GameIni& game = GetGameIni();
    EXPECT_EQ(game.app_id, "Marvanta");
    EXPECT_EQ(game.app_version, "1.2");
    EXPECT_TRUE(game.use_cheats);
    EXPECT_TRUE(game.for_tarv_site);
    EXPECT_TRUE(game.send_trophies);
    EXPECT_TRUE(game.extras);
    EXPECT_TRUE(game.decrypt_load_data);
    EXPECT_TRUE(game.encrypt_save_data);
    EXPECT_EQ(game.exit_url, "https://example.com/bye");
    EXPECT_EQ(game.start_cursor_pos, velmo::core::point2i(512, 384));
}

TEST_F(IniFiles, MissingAndUnreadableValuesKeepTheCurrentOnes)
{
    // A default-built ini gives the values that fields must keep when a value is missing or
    // unreadable.
    velmo::engine::ini defaults;
    const velmo::engine::ini d = Fill({{"Settings/main.ini", R"(<Ini>
        <Settings>
            <App title="First"/>
            <App title="Second" version="9"/>
            <Engine id="engine"/>
            <Store folder_in="nowhere"/>
            <Gfx video_mode="640x480x8"/>
            <Particles magic_atlas_size="2048"/>
            <Game start_cursor_pos="100"/>
        </Settings>
    </Ini>)"}},
                                      "en");
    EXPECT_EQ(d.title, "First") << "only the first section of a name counts";
    // The second App section, the only one naming version, is ignored as a whole.
    EXPECT_EQ(d.version, "");
    EXPECT_EQ(d.id, "") << "an Engine section sets nothing";
    // "nowhere" is not a folder mode name, so folder_in keeps its default.
    EXPECT_EQ(d.folder_in, defaults.folder_in);
    // "640x480x8" is not in the video mode table, so video_mode keeps its default.
    EXPECT_EQ(d.video_mode, defaults.video_mode);
    // A single number with no second part is unreadable, so both sides stay at 1024.
    EXPECT_EQ(d.magic_atlas_width, 1024);
    EXPECT_EQ(d.magic_atlas_height, 1024);
    // One coordinate is not a point, so the cursor keeps the reset GameIni's 0, 0.
    EXPECT_EQ(GetGameIni().start_cursor_pos, velmo::core::point2i(0, 0));
    // No section names target_fps or sound_volume, so both stay at their defaults.
    EXPECT_EQ(d.target_fps, defaults.target_fps);
    EXPECT_EQ(d.sound_volume, defaults.sound_volume);
}

TEST_F(IniFiles, VideoAndFolderModesByName)
{
    struct Case {
        const char* text;
        int video_mode;
        int folder_mode;
    };
    // Names match exactly: a case change, an empty string or a trailing space each give the
    // fallback passed in, here -1. No name belongs to both tables.
    const Case cases[] = {
        {"800x600x16", 1, -1},   {"800x600x32", 2, -1}, {"1024x768x16", 3, -1}, {"1024x768x32", 4, -1},
        {"exec", -1, 0},         {"work", -1, 1},       {"auto", -1, 2},        {"portable", -1, 3},
        {"1024X768X32", -1, -1}, {"Work", -1, -1},      {"", -1, -1},           {"1024x768x32 ", -1, -1},
    };
    for (const Case& c : cases) {
        // Each text goes through both parsers, so every row also checks that the other table
        // rejects it.
        EXPECT_EQ(ParseVideoMode(c.text, -1), c.video_mode) << '"' << c.text << '"';
        EXPECT_EQ(ParseFolderMode(c.text, -1), c.folder_mode) << '"' << c.text << '"';
    }
}

// ---- the list ----

TEST_F(IniFiles, AMissingFileAddsNothingAndTheNextOnesStillCount)
{
    // Only build.ini exists; missing.ini is queued first to show that a failed open does not stop
    // the rest of the list.
    write_bytes("Settings/build.ini", to_bytes(R"(<Ini><Settings><App title="Built"/></Settings></Ini>)"));
    AddIniFile("Settings/missing.ini");
    AddIniFile("Settings/build.ini");
    velmo::engine::ini d;
    EXPECT_TRUE(FillAppIni(d));
    EXPECT_EQ(d.title, "Built");
    // The open failure is only logged; FillAppIni still returned true and read the file after it.
    EXPECT_TRUE(log_.Contains("Error: failed to open xml file 'Settings/missing.ini'!")) << log_.Dump();
}

TEST_F(IniFiles, ASecondFillReadsNothing)
{
    velmo::engine::ini d = Fill({{"Settings/main.ini", R"(<Ini main_locale="en">
        <Settings locale="en"><App title="Read"/></Settings>
    </Ini>)"}},
                                "en");
    ASSERT_EQ(d.title, "Read");
    ASSERT_EQ(d.locale_language, "en");

    // Marks the title so that a second fill which read any file would overwrite it.
    d.title = "Changed";
    EXPECT_TRUE(FillAppIni(d));
    EXPECT_EQ(d.title, "Changed") << "the list was emptied";
    EXPECT_EQ(d.locale_language, "en") << "an empty list leaves the locale alone";
}

// ---- the shipped files ----

TEST_F(IniFiles, TheGameStartsWindowedWithItsScripts)
{
    // The shipped content folder sits two levels above the test data directory.
    const fs::path content = fs::path(VELMO_TEST_DATA_DIR).parent_path().parent_path() / "content";
    fs::create_directories("Settings");
    // The four shipped settings files are copied into the fixture's Settings folder, where the
    // game's ini list looks for them.
    for (const char* name : {"main.ini", "edition.ini", "locale.ini", "build.ini"})
        fs::copy_file(content / "Settings" / name, fs::path("Settings") / name);

    // Unlike Fill, the empty language here still installs a FixedLanguage reporting "", not an
    // empty interface. All three languages must give the same result, locale en included.
    for (const char* language : {"en", "de", ""}) {
        velmo::engine::ini d;
        SetGameDescription(d);
        AddGameIniFiles();
        FixedLanguage sys(language);
        velmo::os_sys = velmo::core::static_interface<velmo::IOsSys>(&sys);
        // Reset on every pass, since the global GameIni would otherwise carry the previous
        // language's values into this one.
        GetGameIni() = GameIni();
        ASSERT_TRUE(FillAppIni(d));
        // Restored before the checks; if the ASSERT above fails first, TearDown restores it
        // instead.
        velmo::os_sys = previous_sys_;

        const std::string context = std::string("user language '") + language + "'";
        EXPECT_EQ(d.id, "Marvanta") << context;
        EXPECT_EQ(d.window_title, "Marvanta") << context;
        EXPECT_TRUE(d.windowed) << context;
        EXPECT_EQ(d.video_mode, 4) << context << ": 1024x768";
        EXPECT_TRUE(d.use_pack) << context;
        EXPECT_EQ(d.pak_name, "resources.pak") << context;
        // Put into a map so that one comparison reports every differing script by its key.
        const std::map<std::string, std::string> scripts = {
            {"textures", d.texture_script}, {"sprites", d.sprite_script}, {"fonts", d.font_script},
            {"locale", d.locale_script},    {"musics", d.music_script},   {"sounds", d.sound_script},
            {"gui", d.gui_script},          {"cursors", d.cursor_script},
        };
        const std::map<std::string, std::string> expected = {
            {"textures", "Settings/graphics.xml"}, {"sprites", "Settings/graphics.xml"},
            {"fonts", "Settings/fonts.xml"},       {"locale", "Settings/locale.xml"},
            {"musics", "Settings/musics.xml"},     {"sounds", "Settings/samples.xml"},
            {"gui", "Settings/controls.xml"},      {"cursors", "Settings/cursors.xml"},
        };
        EXPECT_EQ(scripts, expected) << context;
        EXPECT_EQ(d.show_fps_style, "fps") << context;
        EXPECT_FALSE(d.show_fps) << context << ": the release build hides the status overlay";
        EXPECT_EQ(d.locale_language, "en") << context;
        EXPECT_EQ(d.locale_folder, "") << context;
        EXPECT_EQ(GetGameIni().app_id, "Marvanta") << context;
        EXPECT_FALSE(GetGameIni().use_cheats) << context << ": cheats are for debug builds";
        EXPECT_TRUE(GetGameIni().extras) << context;
        EXPECT_FALSE(GetGameIni().for_tarv_site) << context << ": the standard edition";
    }
    // Checked once after all three passes: none of them may have logged any error, such as a
    // shipped file failing to open.
    EXPECT_FALSE(log_.Contains("Error")) << log_.Dump();
}

} // namespace
