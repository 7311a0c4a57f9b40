// The player's options in config.xml: the round trip, defaults for what the
// file lacks, damaged files set aside, and the order in which loading applies
// the options and publishes the ini's game values.
#include "../../../engine/kernel/file_system/file_system_fixture.h"

#include "core/handles.h"
#include "game_options.h"
#include "game_values.h"
#include "os/services/os_services.h"
#include "systems/cursor.h"
#include "cursor/cursor_provider.h"
#include "systems/values.h"

#include <map>
#include <memory>
#include <new>

// Found by argument lookup: GameOptions lives in the global namespace.
inline bool operator==(const GameOptions& a, const GameOptions& b)
{
    // Compares only the four options the tests set, so EXPECT_EQ can compare a read-back
    // GameOptions with the one written or with start_.
    return a.music_volume == b.music_volume && a.sound_volume == b.sound_volume &&
           a.custom_cursor == b.custom_cursor && a.windowed == b.windowed;
}

inline std::ostream& operator<<(std::ostream& out, const GameOptions& o)
{
    // Printing lets gtest show both sides of a failed comparison and the `<< written` context
    // messages in the round-trip test.
    return out << "{music " << o.music_volume << ", sound " << o.sound_volume << ", custom cursor "
               << o.custom_cursor << ", windowed " << o.windowed << "}";
}

namespace {

namespace fs = std::filesystem;
using velmo::test::ReadWholeFile;
using velmo::test::to_bytes;
using velmo::test::write_bytes;

// Named values in a map, remembering the order of creation; can be told to
// throw on one creation.
class FakeValues : public velmo::IValues {
public:
    // Refuses empty or already-used names by returning false, so the first value for a name is
    // never replaced; a successful creation stores the value and appends its name to order_.
    bool Create(const std::string& name, velmo::CGameValue::Callback callback, const velmo::core::param& value,
                const velmo::core::param& range_start, const velmo::core::param& range_end) override
    {
        // The throw fires once: the name is cleared first, so a later Create with the same name
        // goes through normally.
        if (name == throw_on_) {
            throw_on_.clear();
            throw std::bad_alloc();
        }
        if (name.empty() || values_.count(name) != 0)
            return false;
        values_[name] = std::make_unique<velmo::CGameValue>(name, callback, value, range_start, range_end);
        // Only successful creations are recorded, so order_ is exactly the publication order that
        // LoadingPublishesTheGameValuesInOrder compares.
        order_.push_back(name);
        return true;
    }
    bool Create(const std::string& name, const velmo::core::param& value) override
    {
        // The short form delegates with no callback and a 0 to 0 range, so both overloads share
        // the throw and duplicate rules.
        return Create(name, nullptr, value, 0, 0);
    }
    // Get behaves like Find here and returns nullptr for an unknown name; the tests call GetValue
    // on it directly, so they rely on the name having been created.
    velmo::CGameValue* Get(const std::string& name) override { return Find(name); }
    velmo::CGameValue* Find(const std::string& name) override
    {
        const auto at = values_.find(name);
        return at != values_.end() ? at->second.get() : nullptr;
    }

    std::map<std::string, std::unique_ptr<velmo::CGameValue>> values_;
    std::vector<std::string> order_;
    // The one name whose creation should throw; empty means none, since the empty name is refused
    // anyway.
    std::string throw_on_;
};

// Records what loading does to the services; SetWindowed can be told to throw.
class FakeHost : public IOptionsHost {
public:
    // Starts from the given options; each setter then updates options_, so GetOptions reports what
    // loading last applied.
    explicit FakeHost(const GameOptions& options) : options_(options) {}

    GameOptions GetOptions() override { return options_; }
    void SetMusicVolume(int volume) override
    {
        options_.music_volume = volume;
        calls_.push_back("music " + std::to_string(volume));
    }
    void SetSoundVolume(int volume) override
    {
        options_.sound_volume = volume;
        calls_.push_back("sound " + std::to_string(volume));
    }
    void UseCustomCursor(bool use) override
    {
        options_.custom_cursor = use;
        calls_.push_back(use ? "custom cursor" : "system cursor");
    }
    void SetWindowed(bool windowed) override
    {
        // Throws on the first call only; options_ is left as it was and no call is recorded, so
        // calls_ shows only what was applied before and after the failure.
        if (throw_on_windowed_) {
            throw_on_windowed_ = false;
            throw std::runtime_error("no display");
        }
        options_.windowed = windowed;
        calls_.push_back(windowed ? "windowed" : "full screen");
    }
    // The rate is truncated to an int for the record, so 360.0f is logged as "fps 360".
    void SetTargetFps(float fps) override { calls_.push_back("fps " + std::to_string(static_cast<int>(fps))); }
    void ShowStatus(bool show) override { calls_.push_back(show ? "status on" : "status off"); }

    GameOptions options_;
    // Every service call in the order made, as the strings the loading tests compare.
    std::vector<std::string> calls_;
    bool throw_on_windowed_ = false;
};

class Options : public velmo::test::FileSystemFixture {
protected:
    void SetUp() override
    {
        // The file-system fixture is set up before the OS services are created, and TearDown
        // undoes them in reverse order.
        FileSystemFixture::SetUp();
        Create(nullptr);
        velmo::os_impl::CreateOsServices();
    }
    void TearDown() override
    {
        velmo::os_impl::DestroyOsServices();
        FileSystemFixture::TearDown();
    }

    // Joins the fixture's folder with a file name; other names such as "config.xml.damaged" give
    // the paths of the set-aside copies beside it.
    std::string Path(const char* name = "config.xml") const { return folder_ / name; }
    // Writes raw bytes, so damaged or non-text contents reach the file exactly as given.
    void WriteConfig(const std::string& text) { write_bytes(Path(), to_bytes(text)); }

    // The start-up values: the ini's volumes, custom cursor, full screen.
    const GameOptions start_ {10, 50, true, false};
};

// ---- the file ----

TEST_F(Options, WhatIsWrittenReadsBack)
{
    // The last two cases are outside 0 to 100; the test expects them written and read back
    // unchanged, with no clamping.
    const GameOptions cases[] = {{0, 100, false, true}, {100, 0, true, false}, {37, 64, true, true}, {-5, 250, false, false}};
    for (const GameOptions& written : cases) {
        ASSERT_TRUE(WriteGameOptions(Path(), written)) << written;
        EXPECT_EQ(ReadGameOptions(Path(), start_), written);
    }
    // After the loop the file holds the last case, so the attribute check expects -5, 250 and two
    // zero flags.
    const std::string text = ReadWholeFile(Path());
    EXPECT_NE(text.find("<?xml version=\"1.0\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Config mus_vol=\"-5\" snd_vol=\"250\" custom_cursor=\"0\" windowed=\"0\""), std::string::npos)
        << text;
    // A file that reads back is never set aside.
    EXPECT_FALSE(fs::exists(Path("config.xml.damaged")));
}

TEST_F(Options, MissingAttributesKeepTheStartUpValues)
{
    struct Case {
        const char* text;
        GameOptions expected;
    };
    // Each attribute the file lacks keeps its start-up value: the snd_vol-only file gives {10, 30,
    // true, false}. The last case expects "0x20" to be read as 32 and "true" as windowed.
    const Case cases[] = {
        {R"(<Config snd_vol="30"/>)", {10, 30, true, false}},
        {R"(<Config mus_vol="70" windowed="1"/>)", {70, 50, true, true}},
        {R"(<Config custom_cursor="0"/>)", {10, 50, false, false}},
        {R"(<?xml version="1.0"?><Config/>)", start_},
        {R"(<Config mus_vol="0x20" windowed="true"/>)", {32, 50, true, true}},
    };
    for (const Case& c : cases) {
        WriteConfig(c.text);
        std::string notice;
        EXPECT_EQ(ReadGameOptions(Path(), start_, &notice), c.expected) << c.text;
        EXPECT_FALSE(fs::exists(Path("config.xml.damaged"))) << c.text;
        // A file that parses leaves the notice for the player empty.
        EXPECT_EQ(notice, "") << "nothing to tell";
    }
}

// No options file is a first start, not damage: the start-up values, no
// copy set aside and nothing in the log that reads as an error.
TEST_F(Options, AMissingFileGivesTheStartUpValuesWithoutAnError)
{
    // Clearing the log first means only messages from this one read are checked.
    log_.Clear();
    EXPECT_EQ(ReadGameOptions(Path(), start_), start_);
    EXPECT_FALSE(fs::exists(Path("config.xml.damaged")));
    EXPECT_TRUE(log_.Texts(velmo::ILog::kind_error).empty()) << log_.Dump();
    EXPECT_TRUE(log_.Texts(velmo::ILog::kind_warning).empty()) << log_.Dump();
    EXPECT_FALSE(log_.Contains("Error")) << log_.Dump();
}

// The whole loading on a first start, the save folder empty: the options
// are applied from the start-up values and the log has no error in it.
TEST_F(Options, AFirstStartOnAnEmptySaveFolderLogsNoError)
{
    // Precondition: no config.xml or any other file, so this is a true first start; the check
    // after loading shows it wrote nothing.
    ASSERT_TRUE(fs::is_empty(folder_.Path()));
    log_.Clear();
    FakeHost host(start_);
    FakeValues values;
    // LoadGameConfig returns the notice for the player; empty means there was nothing to report.
    EXPECT_EQ(LoadGameConfig(host, values, GameIni(), Path()), "") << "nothing to tell";
    EXPECT_EQ(host.options_, start_);
    EXPECT_TRUE(log_.Texts(velmo::ILog::kind_error).empty()) << log_.Dump();
    EXPECT_FALSE(log_.Contains("Error")) << log_.Dump();
    EXPECT_TRUE(fs::is_empty(folder_.Path())) << "loading writes nothing";
}

TEST_F(Options, ADamagedFileIsSetAsideAndTheStartUpValuesStay)
{
    const std::string good = R"(<?xml version="1.0"?>
<Config mus_vol="80" snd_vol="90" custom_cursor="0" windowed="1"/>
)";
    // The last case is well-formed XML with the wrong root element and still counts as damage; the
    // non-text case passes its length of 12 so the leading NUL byte is kept.
    const std::string cases[] = {
        R"(<Config mus_vol="80" snd_vol=)",      // cut off
        good.substr(0, good.size() / 2),          // truncated while written
        "",                                       // empty
        std::string("\x00\xff\x12<Config/>", 12), // not text
        R"(<Config mus_vol="1"></Conf>)",        // malformed
        R"(<Options mus_vol="80"/>)",             // another document
    };
    for (const std::string& text : cases) {
        // Removing the earlier copy lets each case be set aside under the base name rather than
        // "-2".
        fs::remove(Path("config.xml.damaged"));
        WriteConfig(text);
        log_.Clear();
        std::string notice;
        EXPECT_EQ(ReadGameOptions(Path(), start_, &notice), start_) << '"' << text << '"';
        // The damaged file is moved away, not copied: no config.xml remains after the read.
        EXPECT_FALSE(fs::exists(Path())) << '"' << text << '"';
        EXPECT_EQ(ReadWholeFile(Path("config.xml.damaged")), text) << "the damaged copy is kept as it was";
        EXPECT_TRUE(log_.Contains("set aside as " + Path("config.xml.damaged"))) << log_.Dump();
        // The player is told where, the path on a line of its own.
        EXPECT_NE(notice.find("options was damaged"), std::string::npos) << notice;
        // The set-aside path sits between newlines, on a line of its own in the notice.
        EXPECT_NE(notice.find("\n" + Path("config.xml.damaged") + "\n"), std::string::npos) << notice;
    }
}

TEST_F(Options, ASecondDamagedFileKeepsTheFirstOne)
{
    WriteConfig("first");
    ReadGameOptions(Path(), start_);
    WriteConfig("second");
    ReadGameOptions(Path(), start_);
    EXPECT_EQ(ReadWholeFile(Path("config.xml.damaged")), "first");
    // A second damaged file takes the next free name, with suffix "-2", and the first copy is left
    // as it was.
    EXPECT_EQ(ReadWholeFile(Path("config.xml.damaged-2")), "second");

    // The exit writes a fresh file beside them.
    FakeHost host(start_);
    SaveGameConfig(host, Path());
    // Reading with default GameOptions as the fallback shows that the values come from the freshly
    // written file, not from the fallback.
    EXPECT_EQ(ReadGameOptions(Path(), GameOptions()), start_);
    EXPECT_EQ(ReadWholeFile(Path("config.xml.damaged")), "first");
}

// With every name to set it aside taken, a damaged file is kept: the exit
// does not write over it.
TEST_F(Options, ADamagedFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // The base name and the suffixes "-2" through "-100" are all taken, so there is no free name
    // and the move is expected to fail.
    write_bytes(Path("config.xml.damaged"), to_bytes("older"));
    for (int copy = 2; copy <= 100; ++copy)
        write_bytes(Path(("config.xml.damaged-" + std::to_string(copy)).c_str()), to_bytes("older"));
    WriteConfig("<Config mus_vol=");
    std::string notice;
    EXPECT_EQ(ReadGameOptions(Path(), start_, &notice), start_);
    EXPECT_TRUE(log_.Contains("could not be set aside")) << log_.Dump();
    // Here the notice names config.xml itself, since that is where the damaged file stays.
    EXPECT_NE(notice.find("\n" + Path() + "\n"), std::string::npos) << "where it is left: " << notice;
    EXPECT_NE(notice.find("not saved this time"), std::string::npos) << notice;
    FakeHost host(start_);
    // The save returns no notice, because the player was already told at the read, and leaves the
    // damaged contents in place.
    EXPECT_EQ(SaveGameConfig(host, Path()), "") << "told as it was read";
    EXPECT_EQ(ReadWholeFile(Path()), "<Config mus_vol=");
}

TEST_F(Options, AFailedWriteLeavesTheOldFileAndIsLoggedAndTold)
{
    ASSERT_TRUE(WriteGameOptions(Path(), start_));
    const std::string before = ReadWholeFile(Path());

    // These options differ from the file's, so any write to config.xml would change `before`.
    FakeHost host({1, 2, false, true});
    // The target's folders do not exist, so the write fails.
    const std::string notice = SaveGameConfig(host, folder_ / "no/such/folder/config.xml");
    EXPECT_TRUE(log_.Contains("Config: failed to write")) << log_.Dump();
    EXPECT_NE(notice.find("\n" + std::string(folder_ / "no/such/folder/config.xml") + "\n"), std::string::npos)
        << "the player hears which file, on a line of its own: " << notice;
    EXPECT_FALSE(WriteGameOptions(folder_ / "no/such/folder/config.xml", start_));
    EXPECT_EQ(ReadWholeFile(Path()), before);
    // Only config.xml may remain in the folder, which shows the failed write left nothing behind.
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
        EXPECT_EQ(entry.path().filename(), "config.xml") << "no temporary file is left behind";
}

// ---- loading ----

TEST_F(Options, LoadingAppliesTheFileThroughWindowedMode)
{
    struct Case {
        const char* text;  // null: no file
        std::vector<std::string> calls;
    };
    // Each expected sequence has a "windowed" call before the final mode, which comes from the
    // file or else from start_; the missing and damaged cases both fall back to start_.
    const Case cases[] = {
        {R"(<Config mus_vol="20" snd_vol="30" custom_cursor="0" windowed="0"/>)",
         {"music 20", "sound 30", "system cursor", "windowed", "full screen"}},
        {R"(<Config snd_vol="30"/>)", {"music 10", "sound 30", "custom cursor", "windowed", "full screen"}},
        {R"(<Config windowed="1"/>)", {"music 10", "sound 50", "custom cursor", "windowed", "windowed"}},
        {nullptr, {"music 10", "sound 50", "custom cursor", "windowed", "full screen"}},
        {"<Config", {"music 10", "sound 50", "custom cursor", "windowed", "full screen"}},
    };
    for (const Case& c : cases) {
        // Starts each case with no config.xml, so the no-file case really has none, and each
        // damaged case is set aside under the base name.
        fs::remove(Path());
        if (c.text != nullptr)
            WriteConfig(c.text);
        FakeHost host(start_);
        FakeValues values;
        LoadGameConfig(host, values, GameIni(), Path());
        EXPECT_EQ(host.calls_, c.calls) << (c.text != nullptr ? c.text : "(no file)");
    }
}

TEST_F(Options, AFailureWhileApplyingRestoresTheStartUpValues)
{
    struct Case {
        bool custom_cursor;
        const char* fps;
    };
    // The two start-up cursor choices expect "fps 360" with the custom cursor and "fps 120" with
    // the system cursor, and show the restore uses the start-up choice, not the file's.
    for (const Case c : {Case {true, "fps 360"}, Case {false, "fps 120"}}) {
        WriteConfig(R"(<Config mus_vol="20" snd_vol="30" custom_cursor="0" windowed="1"/>)");
        GameOptions start = start_;
        start.custom_cursor = c.custom_cursor;
        FakeHost host(start);
        // The first SetWindowed call throws, right after the file's volumes and cursor are
        // applied; the expected restore then reapplies the start-up volumes, cursor and rate and
        // ends in full screen.
        host.throw_on_windowed_ = true;
        FakeValues values;
        LoadGameConfig(host, values, GameIni(), Path());
        const std::vector<std::string> expected = {
            "music 20", "sound 30", "system cursor",                                              // the file's
            "music 10", "sound 50", c.custom_cursor ? "custom cursor" : "system cursor", c.fps, "full screen"};
        EXPECT_EQ(host.calls_, expected);
        // Despite the failure, the host is left holding exactly the start-up options.
        EXPECT_EQ(host.options_, start);
    }
}

// ---- the engine's host ----

// The cursor service as the engine makes it: the options read and write its
// switch, so what the player chose is applied and kept.
TEST_F(Options, TheEngineHostAppliesAndKeepsTheCursorChoiceThroughTheCursorService)
{
    velmo::engine_impl::ICursorProvider::Ini ini;
    ini.alias = "default";
    ini.use_custom = true; // the description's choice
    // The ini asks for the custom cursor, so a non-custom cursor after loading can only come from
    // the file's custom_cursor="0".
    auto cursor = velmo::engine_impl::CreateCursorSystem(ini);
    // Installing the service globally is what lets CEngineOptionsHost reach it.
    velmo::engine_cursor = cursor->GetCursorSystem();

    WriteConfig(R"(<Config mus_vol="20" snd_vol="30" custom_cursor="0" windowed="1"/>)");
    FakeValues values;
    CEngineOptionsHost loading(true);
    LoadGameConfig(loading, values, GameIni(), Path());
    EXPECT_FALSE(velmo::engine_cursor->IsCustomUsed()) << "the file's choice is applied";

    // Another host at the exit still sees the service's state.
    CEngineOptionsHost exiting(true);
    SaveGameConfig(exiting, Path());
    EXPECT_NE(ReadWholeFile(Path()).find(R"(custom_cursor="0")"), std::string::npos) << ReadWholeFile(Path());

    // The options dialog switches the service; the exit keeps what it shows.
    velmo::engine_cursor->UseCustom(true);
    SaveGameConfig(exiting, Path());
    EXPECT_NE(ReadWholeFile(Path()).find(R"(custom_cursor="1")"), std::string::npos) << ReadWholeFile(Path());

    // The global is cleared before the system is destroyed, so nothing is left pointing at the
    // destroyed cursor system.
    velmo::engine_cursor = {};
    cursor->Destroy();
}

TEST_F(Options, WithoutTheCursorServiceTheEngineHostKeepsTheChoiceItRead)
{
    WriteConfig(R"(<Config custom_cursor="0"/>)");
    FakeValues values;
    CEngineOptionsHost host(true);
    LoadGameConfig(host, values, GameIni(), Path());
    // With no cursor service installed, the host keeps the value it read and writes that back at
    // the exit.
    EXPECT_FALSE(host.GetOptions().custom_cursor);
    SaveGameConfig(host, Path());
    EXPECT_NE(ReadWholeFile(Path()).find(R"(custom_cursor="0")"), std::string::npos) << ReadWholeFile(Path());
}

// ---- the game values ----

TEST_F(Options, LoadingPublishesTheGameValuesInOrder)
{
    // Every flag here is set; the values this ini leaves unset are expected to be published as 0.
    GameIni ini;
    ini.app_id = "Marvanta";
    ini.app_version = "1.2";
    ini.use_cheats = true;
    ini.extras = true;
    ini.encrypt_save_data = true;
    ini.exit_url = "https://example.com";
    FakeHost host(start_);
    FakeValues values;
    LoadGameConfig(host, values, ini, Path());

    const std::vector<std::string> order = {"use_cheats",   "for_tarv_site",     "extras",
                                            "send_trophies", "game_id",           "game_version",
                                            "decrypt_load_data", "encrypt_save_data", "exit_url"};
    EXPECT_EQ(values.order_, order);
    struct Case {
        const char* name;
        velmo::core::param expected;
    };
    // Flags are published as 1 or 0 and texts as given.
    const Case cases[] = {
        {"use_cheats", 1},          {"for_tarv_site", 0},        {"extras", 1},
        {"send_trophies", 0},       {"game_id", "Marvanta"},     {"game_version", "1.2"},
        {"decrypt_load_data", 0},   {"encrypt_save_data", 1},    {"exit_url", "https://example.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values.Get(c.name)->GetValue(), c.expected) << c.name;
}

TEST_F(Options, AFailureWhilePublishingLeavesTheSafeValues)
{
    GameIni ini;
    ini.use_cheats = true;
    ini.exit_url = "https://example.com";
    FakeHost host(start_);
    FakeValues values;
    // game_id is the fifth value created, so the first four exist before the throw.
    values.throw_on_ = "game_id";
    LoadGameConfig(host, values, ini, Path());
    // Status display is switched off before anything else is applied.
    EXPECT_EQ(host.calls_.front(), "status off");
    EXPECT_EQ(values.Get("use_cheats")->GetValue(), velmo::core::param(1)) << "created before the failure";
    // exit_url still exists after the failure, with empty text instead of the ini's address.
    EXPECT_EQ(values.Get("exit_url")->GetValue(), velmo::core::param("")) << "the address is dropped";
    EXPECT_EQ(values.Find("game_id"), nullptr);
    // Six calls: the status switch plus the five option calls that loading with no file makes.
    EXPECT_EQ(host.calls_.size(), 6u) << "the options are still loaded";
}

TEST_F(Options, GameValuesReadAsFlagsAndTexts)
{
    FakeValues values;
    values.Create("one", 1);
    values.Create("zero", 0);
    values.Create("hex", "0x10");
    values.Create("word", "yes");
    values.Create("number", "7");
    values.Create("half", 0.5f);
    struct Case {
        const char* name;
        bool flag_default;
        bool flag;
        const char* text;
    };
    // Expected readings: integer 1 and the texts "0x10" and "7" read as true, while "yes" and the
    // float 0.5 read as false; the float prints with six decimals, and an unknown name gives the
    // default for both the flag and the text.
    const Case cases[] = {
        {"one", false, true, "1"},      {"zero", true, false, "0"},   {"hex", false, true, "0x10"},
        {"word", true, false, "yes"},   {"number", false, true, "7"}, {"half", true, false, "0.500000"},
        {"never", true, true, "(none)"}, {"never", false, false, "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetGameValueBool(values, c.name, c.flag_default), c.flag) << c.name;
        EXPECT_EQ(GetGameValueString(values, c.name, "(none)"), c.text) << c.name;
    }
}

} // namespace
