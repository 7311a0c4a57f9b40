// The game object's staged initialisation and its exit, on settings files
// written by the test, with a particles system and a sound cache that only
// record what they are asked: each stage's log line and effect, the
// scrambling of the saved files, the saved profile coming back on the next
// start, and what the exit writes and destroys.
#include "../../user/user_files_fixture.h"
#include "cache_stub.h"
#include "core/timers.h"
#include "core/ustring.h"
#include "alert_capture.h"
#include "fixed_store.h"
#include "non_regular_files.h"
#include "without_file_override.h"

#include "game.h"
#include "player_notices.h"
#include "scenes/city/common_city.h"
#include "game_values.h"
#include "gui/scene.h"
#include "ini_files.h"
#include "resources/sound_cache.h"
#include "scenes/common/common_dialogs.h"
#include "systems/particles.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {
namespace {

class FakeMagic final : public IMagic {
public:
    void Load(const char*) override {}
    unsigned ReadScript(const char* script) override
    {
        scripts.push_back(script);
        return files;
    }
    void LoadFiles(unsigned upto) override { loaded.push_back(upto); }
    IMagicEmitter* CreateEmitter(const char*) override { return nullptr; }
    IMagicEmitter* CreateEmitter(const std::string&) override { return nullptr; }
    bool HasEmitter(const char*) override { return false; }
    bool HasEmitter(const std::string&) override { return false; }
    char GetSignature() override { return 'f'; }

    unsigned files = 13;
    std::vector<std::string> scripts;
    std::vector<unsigned> loaded;
};

class FakeSoundCache final : public NoScriptCache<ISoundCache> {
public:
    bool Precache(const char*) override { return false; }
    bool PrecacheById(long group) override
    {
        groups.push_back(group);
        return true;
    }
    unsigned long PurgeUnused() override { return 0; }
    core::dynamic_interface<ISound> GetSound(const char*, MusicFade*) override { return {}; }

    std::vector<long> groups;
};

class StillScene final : public AScene {
public:
    explicit StillScene(const std::string& name) : AScene(name) {}

protected:
    bool DoLoad() override { return true; }
    void DoUnload() override {}
};

const char* const settings_xml = R"(<GameSettings>
    <Common n_total_levels="5" start_adventure_level="1" finish_adventure_level="5" start_tourney_level="1"
            finish_tourney_level="5" start_lives="3"/>
    <Adventure/><Blitz/>
    <Tourney><Levels><Level button_id="T1" level="1" gold_time="60" silver_time="90" bronze_time="120"/></Levels>
        <AutoHiscores results_per_level="2"/></Tourney>
</GameSettings>)";

class GameStagesTest : public UserFilesFixture {
protected:
    void SetUp() override
    {
        UserFilesFixture::SetUp();
        // The stages make every holder themselves.
        DestroyGameSettingsDepots();
        user_record.Destroy();
        values_ = engine_impl::CreateValuesSystem();
        engine_values = values_->GetValuesSystem();
        store_ = std::make_unique<FixedStore>(std::filesystem::current_path().string() + "/");
        kernel_store = core::static_interface<IStore>(store_.get());
        particles_magic = core::static_interface<IMagic>(&magic_);
        rm_sound_cache = core::static_interface<ISoundCache>(&sounds_);
        WriteFile("Settings/Scenes/Game/game_settings.xml", settings_xml);
        for (const char* file : {"game_balls.xml", "field_balls.xml"})
            WriteFile(std::string("Settings/Scenes/Game/") + file, "<Balls/>");
        WriteFile("Settings/Scenes/Game/field_tiles.xml", "<Tiles/>");
        WriteFile("Settings/Scenes/Game/field_locks.xml", "<Locks/>");
        WriteFile("Settings/Scenes/Game/field_freezes.xml", "<Freezes/>");
        WriteFile("Settings/Scenes/Game/bonuses.xml", "<Bonuses/>");
        WriteFile("Settings/user_events.xml", "<UserEvents/>");
        // The shared dialogs' layouts without dialogs: the holder and the
        // intro are made, with nothing on screen to build.
        WriteFile("Settings/Scenes/Common/common_dialogs.xml", "<Dialogs/>");
        WriteFile("Settings/Scenes/Common/intro_dialog.xml", "<Dialogs><IntroDialog/></Dialogs>");
        // The city: one construction without pictures.
        WriteFile("Settings/Scenes/City/city_view.xml",
                  "<City><Background/><Constructions><Construction id=\"pier\"><Upgrades><Upgrade id=\"0\"/>"
                  "<Upgrade id=\"1\"/></Upgrades></Construction></Constructions><Foreground/></City>");
        WriteFile("Settings/Scenes/City/city_info_dialog.xml",
                  "<Dialogs><ConstructionsInfo><ConstructionInfoDialog/></ConstructionsInfo></Dialogs>");
        WriteFile("Settings/Scenes/City/city.xml", "<City/>");
    }

    void TearDown() override
    {
        game_.reset();
        user_event_depot.Destroy();
        rm_sound_cache = {};
        particles_magic = {};
        kernel_store = {};
        engine_values = {};
        values_->Destroy();
        UserFilesFixture::TearDown();
    }

    // The game values of the ini's "Game" section (published once a run).
    void Publish(bool encrypt, bool decrypt)
    {
        GameIni ini;
        ini.app_version = "1.0";
        ini.encrypt_save_data = encrypt;
        ini.decrypt_load_data = decrypt;
        PublishGameValues(*engine_values, ini);
    }

    // A new game object whose stages all run, as the loading dialog runs them.
    CGame& Start()
    {
        game_ = std::make_unique<CGame>("Marvanta");
        for (int stage = 0; stage < game_->GetStagesCount(); ++stage)
            game_->InitStage(stage);
        return *game_;
    }

    std::vector<std::string> DebugLines() const { return log_.Texts(ILog::kind_debug); }

    static std::string Unscrambled(const std::string& path)
    {
        bytes data = read_file(path);
        MakeScrambleHook(ScrambleKey())(data.data(), data.size());
        return std::string(data.begin(), data.end());
    }

    FakeMagic magic_;
    FakeSoundCache sounds_;
    std::unique_ptr<CGame> game_;

private:
    core::static_interface<engine_impl::IValuesProvider> values_;
    std::unique_ptr<FixedStore> store_;
};

struct StageCase {
    int stage;
    const char* line; // null: the stage logs only its number
    std::function<void()> check;
};

void NoHolders()
{
    EXPECT_FALSE(common_depot.exists());
    EXPECT_FALSE(chips_depot.exists());
    EXPECT_FALSE(bonus_depot.exists());
    EXPECT_FALSE(user_profiles.exists());
    EXPECT_FALSE(user_record.exists());
    EXPECT_FALSE(user_event_depot.exists());
    EXPECT_FALSE(hiscores_depot.exists());
}

TEST_F(GameStagesTest, EachStageLogsItsLinesAndDoesItsWork)
{
    Publish(false, false);
    auto loaded = [this](std::vector<unsigned> upto) {
        return [this, upto] { EXPECT_EQ(magic_.loaded, upto); };
    };
    const std::vector<StageCase> cases = {
        {0, "Emitters loading...",
         [this] {
             EXPECT_EQ(magic_.scripts, std::vector<std::string>{"Settings/particles.xml"});
             EXPECT_EQ(magic_.loaded, std::vector<unsigned>{1});
         }},
        {1, "Emitters loading 2...", loaded({1, 3})},
        {2, "Emitters loading 3...", loaded({1, 3, 4})},
        {3, "Emitters loading 4...", loaded({1, 3, 4, 6})},
        {4, "Emitters loading 5...", loaded({1, 3, 4, 6, 8})},
        {5, "Emitters loading 6...", loaded({1, 3, 4, 6, 8, 9})},
        {6, "Emitters loading 7...", loaded({1, 3, 4, 6, 8, 9, 11})},
        {7, "Emitters loading 8...",
         [this] {
             EXPECT_EQ(magic_.loaded, (std::vector<unsigned>{1, 3, 4, 6, 8, 9, 11, 13}));
             EXPECT_EQ(magic_.scripts.size(), 1u) << "the script is read once";
         }},
        {8, "Depots creating...",
         [] {
             EXPECT_EQ(common_depot->GetTotalLevels(), 5);
             EXPECT_TRUE(adventure_depot.exists() && blitz_depot.exists() && tourney_depot.exists());
             EXPECT_TRUE(field_balls_depot.exists() && field_tiles_depot.exists() && field_locks_depot.exists() &&
                         field_freezes_depot.exists());
             EXPECT_FALSE(user_profiles.exists());
         }},
        {9, "Profiles loading...",
         [this] {
             ASSERT_TRUE(user_profiles.exists());
             EXPECT_EQ(user_profiles->GetFilePath(), std::filesystem::current_path().string() + "/profiles.xml");
             EXPECT_FALSE(Exists("profiles.xml"))
                 << "a first start leaves no empty file (one found is damage) before the first player";
             EXPECT_TRUE(user_record.exists());
             EXPECT_FALSE(chips_depot.exists());
         }},
        {10, nullptr, [] { EXPECT_TRUE(chips_depot.exists() && bonus_depot.exists()); }},
        {11, "Common gui creating...",
         [this] {
             ASSERT_TRUE(game_->GetCommonDialogs());
             EXPECT_TRUE(log_.Contains("has no element \"GameTopPanel\"")) << "pass 1 only";
             EXPECT_FALSE(log_.Contains("has no element \"InfoHintDialog\""));
         }},
        {12, "Common gui creating 2...", [this] { EXPECT_TRUE(log_.Contains("has no element \"ArrowHintDialog\"")); }},
        {13, "Common city creating...",
         [this] {
             ASSERT_TRUE(game_->GetCommonCity());
             EXPECT_TRUE(game_->GetCommonCity()->GetConstructions());
             EXPECT_NE(progress_links.city, nullptr) << "the user-event rules build through it";
         }},
        {14, "Menu scene creating...", nullptr},
        {15, "City scene creating...", nullptr},
        {16, "Shop scene creating...", nullptr},
        {17, "Game scene creating...", [] { EXPECT_FALSE(user_event_depot.exists()); }},
        {18, "User data loading...", [] { EXPECT_TRUE(user_event_depot.exists()); }},
        {19, "Precache sounds...",
         [this] {
             EXPECT_EQ(sounds_.groups, std::vector<long>{0});
             EXPECT_FALSE(hiscores_depot.exists());
         }},
        {20, nullptr,
         [this] {
             EXPECT_TRUE(hiscores_depot.exists());
             EXPECT_FALSE(game_->GetCommonDialogs()->GetIntroDialog())
                 << "a first start shows the intro, loaded when the menu opens it";
             EXPECT_TRUE(log_.Contains("Game initialized in"));
             EXPECT_TRUE(log_.Contains("Running Marvanta 1.0..."));
             // The game is what a profile stores now.
             ASSERT_TRUE(user_profiles->AddUser("Ann", false));
             EXPECT_TRUE(user_profiles->SetCurUser("Ann"));
             EXPECT_TRUE(user_profiles->SaveCurProfile());
         }},
    };
    game_ = std::make_unique<CGame>("Marvanta");
    for (const StageCase& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        log_.Clear();
        game_->InitStage(c.stage);
        const std::vector<std::string> lines = DebugLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "InitStage - " + std::to_string(c.stage) + "!\n");
        if (c.line != nullptr) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], c.line);
        } else {
            EXPECT_EQ(lines.size(), 1u);
        }
        if (c.check)
            c.check();
        EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
    }
}

TEST_F(GameStagesTest, StagesOutsideTheRangeDoNothing)
{
    Publish(false, false);
    CGame game("Marvanta");
    log_.Clear();
    for (int stage : {-1, 21, 100}) {
        game.InitStage(stage);
        EXPECT_TRUE(log_.Entries().empty()) << stage;
    }
    EXPECT_TRUE(magic_.loaded.empty());
    EXPECT_TRUE(sounds_.groups.empty());
    NoHolders();
}

TEST_F(GameStagesTest, WithoutParticlesOrSoundCacheTheStagesGoOn)
{
    Publish(false, false);
    particles_magic = {};
    rm_sound_cache = {};
    Start();
    EXPECT_TRUE(hiscores_depot.exists());
}

TEST_F(GameStagesTest, AFirstStartWritesNoProfileAndTheDefaultHighScores)
{
    Publish(false, false);
    Start().PostRun();
    EXPECT_TRUE(read_file("profiles.xml").empty()) << "no profile was written";
    EXPECT_NE(ReadText("hiscores.xml").find("<Hiscores"), std::string::npos) << ReadText("hiscores.xml");
    NoHolders();
    const std::vector<std::string> lines = DebugLines();
    const auto at = [&lines](const char* text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    EXPECT_LT(at("Saving user data..."), at("Saving config..."));
    EXPECT_LT(at("Saving config..."), at("Destroying game objects..."));
    EXPECT_LT(at("Destroying game objects..."), static_cast<std::ptrdiff_t>(lines.size()));
}

TEST_F(GameStagesTest, AProfilesFileThatCannotBeOpenedIsToldOnceAndTheGameGoesOn)
{
    // A dangling link: the file can neither be read nor made.
    std::filesystem::create_symlink("missing-folder/profiles.xml", "profiles.xml");
    AlertCapture alerts;
    Publish(false, false);
    Start().PostRun();
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_NE(alerts.Shown()[0].text.find("cannot be saved"), std::string::npos) << alerts.Shown()[0].text;
    EXPECT_NE(alerts.Shown()[0].text.find("profiles.xml"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink("profiles.xml")) << "nothing was written in its place";
}

// The options and the high scores the player's machine wrote, damaged: the
// game goes on with its own values, and the player is told of each once,
// where its copy is kept, as of the profiles.
TEST_F(GameStagesTest, DamagedOptionsAndHighScoresAreToldWithWhereTheirCopiesAre)
{
    const std::string folder = std::filesystem::current_path().string() + "/";
    WriteFile("config.xml", "<Config mus_vol=");
    WriteFile("hiscores.xml", "<Hiscores><Adventure><Lev");
    Publish(false, false);
    AlertCapture alerts;
    game_ = std::make_unique<CGame>("Marvanta");
    game_->PreRun();
    for (int stage = 0; stage < game_->GetStagesCount(); ++stage)
        game_->InitStage(stage);
    EXPECT_EQ(ReadText("config.xml.damaged"), "<Config mus_vol=") << log_.Dump();
    EXPECT_EQ(ReadText("hiscores.xml.damaged"), "<Hiscores><Adventure><Lev");
    ASSERT_EQ(alerts.Shown().size(), 2u);
    for (const char* copy : {"config.xml.damaged", "hiscores.xml.damaged"}) {
        const auto told = std::find_if(alerts.Shown().begin(), alerts.Shown().end(), [&](const AlertCapture::Alert& a) {
            return a.text.find("\n" + folder + copy + "\n") != std::string::npos;
        });
        ASSERT_NE(told, alerts.Shown().end()) << copy << " on a line of its own";
        EXPECT_EQ(told->caption, "Marvanta");
    }
}

// One damaged byte in the stored name of the last player: the game starts
// with that player (the only one), says so once, and saves the session at
// exit as usual.
TEST_F(GameStagesTest, ADamagedCurrentNameStartsWithThePlayerAndSavesTheSession)
{
    Publish(false, false);
    Start();
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    ASSERT_TRUE(user_profiles->SetCurUser("Ann"));
    user_record->_was_intro_shown = true;
    game_->PostRun();
    game_.reset();
    bytes file = read_file("profiles.xml");
    const std::string text(file.begin(), file.end());
    const std::size_t cur = text.find(std::string("\x03\0\0\0\0\0\0\0Ann", 11));
    ASSERT_NE(cur, std::string::npos);
    file[cur + 9] = '\xc1'; // no UTF-8 any more
    write_bytes("profiles.xml", file);

    AlertCapture alerts;
    Start();
    EXPECT_EQ(user_profiles->GetCurUser(), "Ann");
    EXPECT_TRUE(user_record->_was_intro_shown) << "the player's session, not a new player's";
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_NE(alerts.Shown()[0].text.find("\"Ann\""), std::string::npos) << alerts.Shown()[0].text;
    user_record->_city.constructions["pier"] = {true, true, 1};
    game_->PostRun();
    game_.reset();
    EXPECT_NE(read_file("profiles.xml"), file) << "the session was saved";

    alerts.Clear();
    Start();
    EXPECT_EQ(user_profiles->GetCurUser(), "Ann");
    EXPECT_EQ(user_record->_city.constructions["pier"].upgrade, 1u);
    EXPECT_TRUE(alerts.Shown().empty()) << "told once";
}

// The files the exit writes stand as folders of that name, which no file
// can replace.
void BlockFile(const std::string& name)
{
    std::filesystem::remove(name);
    std::filesystem::create_directories(name + "/in the way");
}

void UnblockFile(const std::string& name)
{
    std::filesystem::remove_all(name);
}

void DropKeptNotices()
{
    while (HasNoticesForTheGame())
        TakeNoticeForTheGame();
}

// Saves at the exit that fail (the progress, the options, the high scores)
// are told to the player before the game ends, each once, with the file on
// a line of its own; shown, nothing waits for the next start.
TEST_F(GameStagesTest, SavesThatFailAtTheExitAreToldBeforeTheGameEnds)
{
    DropKeptNotices();
    const std::string folder = std::filesystem::current_path().string() + "/";
    Publish(false, false);
    Start();
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    ASSERT_TRUE(user_profiles->SetCurUser("Ann"));
    ASSERT_TRUE(hiscores_depot->IsChanged()) << "the defaults are written at the exit";
    for (const char* name : {"profiles.xml", "config.xml", "hiscores.xml"})
        BlockFile(name);
    AlertCapture alerts;
    game_->PostRun();
    ASSERT_EQ(alerts.Shown().size(), 3u) << log_.Dump();
    for (const char* name : {"profiles.xml", "config.xml", "hiscores.xml"}) {
        const auto told = std::find_if(alerts.Shown().begin(), alerts.Shown().end(), [&](const AlertCapture::Alert& a) {
            return a.text.find("could not be saved") != std::string::npos &&
                   a.text.find("\n" + folder + name + "\n") != std::string::npos;
        });
        EXPECT_NE(told, alerts.Shown().end()) << name;
    }
    EXPECT_FALSE(HasNoticesForTheGame());
    EXPECT_FALSE(Exists("notices.txt")) << "all were shown";
    for (const char* name : {"profiles.xml", "config.xml", "hiscores.xml"})
        UnblockFile(name);
}

// Where the system cannot show its box, a notice that arrives after the exit
// is confirmed (no menu comes to rest again) and one of a save at the exit
// that failed are kept in the save folder and told at the next start, in
// the order they came, once.
TEST_F(GameStagesTest, WhatTheSystemCannotShowAsTheGameEndsIsToldAtTheNextStart)
{
    DropKeptNotices();
    const std::string late = "A notice that came as the exit faded out.";
    Publish(false, false);
    Start();
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    ASSERT_TRUE(user_profiles->SetCurUser("Ann"));
    BlockFile("profiles.xml");
    {
        AlertCapture refused(-1);
        TellPlayer(late, "Marvanta");
        game_->PostRun();
        ASSERT_EQ(refused.Shown().size(), 2u) << "the system's box was tried for each";
        EXPECT_FALSE(HasNoticesForTheGame()) << "nothing is left for a menu that will not rest again";
    }
    game_.reset();
    ASSERT_TRUE(Exists("notices.txt")) << log_.Dump();
    UnblockFile("profiles.xml");

    const auto start_whole = [this] {
        game_ = std::make_unique<CGame>("Marvanta");
        game_->PreRun();
        for (int stage = 0; stage < game_->GetStagesCount(); ++stage)
            game_->InitStage(stage);
    };
    AlertCapture alerts;
    start_whole();
    // Both in one box: the start waits on it once for them.
    ASSERT_GE(alerts.Shown().size(), 1u) << log_.Dump();
    const std::string& told = alerts.Shown()[0].text;
    EXPECT_EQ(told.rfind(late + "\n\n", 0), 0u) << told;
    EXPECT_NE(told.find("The player profiles could not be saved"), std::string::npos) << told;
    EXPECT_EQ(alerts.Shown()[0].caption, "Marvanta");
    EXPECT_FALSE(Exists("notices.txt")) << "told once";
    game_->PostRun();
    game_.reset();

    alerts.Clear();
    start_whole();
    EXPECT_TRUE(alerts.Shown().empty()) << "told once";
}

// A damaged file of kept notices: the notices before the damage are told,
// then where the file is set aside, whole, to look at, under the first
// free name.
TEST_F(GameStagesTest, ADamagedKeptNoticesFileTellsWhatReadWholeAndIsSetAside)
{
    const std::string first = "5\nfirst\n";
    const std::string damage = "40\ncut sho";
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> told; // before the damage
        const char* kept_as; // earlier copies are never replaced
    } cases[] = {
        {"cut short", first + "10 scores\ntwo\nlines\n\n0 options\n\n2\n \n" + damage, {"first", "two\nlines\n"},
         "notices.txt.damaged"},
        {"no length", "first\n", {}, "notices.txt.damaged-2"},
        {"an unknown subject", first + "5 weather\nsunny\n", {"first"}, "notices.txt.damaged-3"},
        {"past as many notices as are told", first + first + first + first + damage, {"first", "first"},
         "notices.txt.damaged-4"},
        {"beside a link that leads nowhere", first + damage, {"first"}, "notices.txt.damaged-6"},
    };
    // The link takes its name as surely as a file.
    ASSERT_EQ(::symlink("no-such-file", "notices.txt.damaged-5"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        WriteFile("notices.txt", c.content);
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), c.told.size() + 1) << "empty notices are no notices";
        for (std::size_t i = 0; i < c.told.size(); ++i)
            EXPECT_EQ(notices[i].text, c.told[i]) << i;
        EXPECT_EQ(notices.back().about, NoticeAbout::files);
        EXPECT_NE(notices.back().text.find(std::string("could not be read; the file is kept as\n") + c.kept_as),
                  std::string::npos)
            << notices.back().text;
        EXPECT_TRUE(log_.Contains("notices.txt is damaged")) << log_.Dump();
        EXPECT_EQ(ReadText(c.kept_as), c.content) << "kept whole";
        EXPECT_FALSE(Exists("notices.txt")) << "so that the next notices can be kept";
        EXPECT_TRUE(TakeNoticesOfTheLastRun("notices.txt").empty()) << "no file, no notice";
        if (!c.told.empty()) {
            EXPECT_EQ(notices[0].about, NoticeAbout::players) << "a length alone, as earlier runs wrote it";
        }
    }
}

// A file of notices the game may not read is left as it is, and no notice
// kept at the end of the run replaces it; the player learns where it is,
// and the log says why its notices are not told.
TEST_F(GameStagesTest, AKeptNoticesFileThatMayNotBeReadIsToldAndLeftAsItIs)
{
    DropKeptNotices();
    WriteFile("notices.txt", "5\nfirst\n");
    ASSERT_EQ(::chmod("notices.txt", 0), 0);
    RunWithoutFileOverride([this] {
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].about, NoticeAbout::files);
        EXPECT_NE(notices[0].text.find("could not be read from the file\nnotices.txt\n"), std::string::npos)
            << notices[0].text;
        EXPECT_TRUE(log_.Contains("notices.txt could not be read (Permission denied)")) << log_.Dump();
    });
    ::chmod("notices.txt", 0644);
    AlertCapture refused(-1);
    TellPlayer("A notice of this run's end.", "Marvanta");
    EXPECT_FALSE(KeepNoticesForTheNextStart("notices.txt"));
    DropKeptNotices();
    EXPECT_EQ(ReadText("notices.txt"), "5\nfirst\n") << "left as it is";
}

// What each notice is about goes with it into the file and back.
TEST_F(GameStagesTest, KeptNoticesKeepWhatTheyAreAbout)
{
    DropKeptNotices();
    AlertCapture refused(-1);
    for (const NoticeAbout about : {NoticeAbout::players, NoticeAbout::options, NoticeAbout::scores,
                                    NoticeAbout::files}) {
        const std::string text = "about " + std::to_string(static_cast<int>(about));
        TellPlayer(text, "Marvanta", about);
        ASSERT_TRUE(KeepNoticesForTheNextStart("notices.txt"));
        EXPECT_FALSE(HasNoticesForTheGame());
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), 1u) << text;
        EXPECT_EQ(notices[0].text, text);
        EXPECT_EQ(notices[0].about, about) << text;
    }
}

// One notice as the file keeps it; `about` empty as earlier runs wrote it.
std::string NoticeRecord(const std::string& text, const std::string& about = "")
{
    return std::to_string(text.size()) + (about.empty() ? "" : " " + about) + "\n" + text + "\n";
}

// Notices of `size` bytes in all as the file keeps them: the first of
// `first` bytes, the next of 100, the last of what is left (at least 100);
// `count` gets how many.
std::string NoticesOfSize(std::size_t size, std::size_t first, std::size_t& count)
{
    std::string text;
    count = 0;
    while (text.size() < size) {
        std::string notice = "Notice " + std::to_string(count) + " of the last run.";
        const std::size_t left = size - text.size();
        const std::size_t bytes = count == 0 ? first : left < 250 ? left : 100;
        // The record's length line and line breaks take the rest.
        std::size_t length = bytes - std::to_string(bytes).size() - 2;
        if (std::to_string(length).size() < std::to_string(bytes).size())
            ++length;
        notice.resize(length, '.');
        text += NoticeRecord(notice);
        EXPECT_EQ(NoticeRecord(notice).size(), bytes);
        ++count;
    }
    return text;
}

// The file read is bounded (max_notices_file_bytes): one of exactly that
// size is read whole, and one past it has more notices, perhaps cut off
// in the middle of one, which is no damage.  Its notices are counted, and
// the file is moved aside whole.
TEST_F(GameStagesTest, KeptNoticesAtAndPastTheBytesReadAreKeptBesideTheFile)
{
    // The notices after the first start at multiples of 100 from it.
    const std::size_t cut_in_first_line = 100 + (max_notices_file_bytes - 2) % 100;
    const struct {
        const char* what;
        std::size_t size;
        std::size_t first; // bytes of the first notice
        bool whole;        // read to its end
    } cases[] = {
        {"a byte short of the bytes read", max_notices_file_bytes - 1, 100, true},
        {"exactly the bytes read", max_notices_file_bytes, 100, true},
        {"a byte past them", max_notices_file_bytes + 1, 100, false},
        {"a notice cut off at the bytes read", max_notices_file_bytes + 50, 100, false},
        {"a notice's first line cut off at the bytes read", 3 * max_notices_file_bytes, cut_in_first_line, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"notices.txt", "notices-more.txt", "notices.txt.damaged"})
            std::filesystem::remove(name);
        std::size_t count = 0;
        const std::string content = NoticesOfSize(c.size, c.first, count);
        ASSERT_EQ(content.size(), c.size);
        WriteFile("notices.txt", content);
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), max_notices_of_the_last_run) << log_.Dump();
        EXPECT_EQ(notices[0].text.rfind("Notice 0 of", 0), 0u) << notices[0].text;
        const std::string& last = notices.back().text;
        if (c.whole) {
            EXPECT_EQ(last, std::to_string(count - 2) + " more notices about your files were kept from the last "
                                                       "time you played. All of them are kept in\nnotices-more.txt");
        } else {
            EXPECT_NE(last.find(" more notices about your files were kept from the last time you played, and more "
                                "may follow them. All of them are kept in\nnotices-more.txt"),
                      std::string::npos)
                << last;
        }
        EXPECT_FALSE(Exists("notices.txt.damaged")) << "no damage";
        EXPECT_FALSE(Exists("notices.txt"));
        EXPECT_EQ(ReadText("notices-more.txt"), content) << "kept whole";
    }
}

// A notice longer than is told is told cut short, one longer than the
// bytes read too, and the last notice says so; with one place left for
// the notices not told, it says there is one more.
TEST_F(GameStagesTest, AnOverLongKeptNoticeIsToldCutShort)
{
    const std::string first = NoticeRecord("First.");
    const std::string second = NoticeRecord("Second.", "scores");
    const std::string longer = NoticeRecord(std::string(max_notice_bytes + 1, 'L'), "files");
    const std::string past_read = NoticeRecord(std::string(2 * max_notices_file_bytes, 'P'), "options");
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> told; // how the notices told begin
        const char* last;
    } cases[] = {
        {"longer than is told", first + longer + second, {"First.", "LLL"},
         "1 more notice about your files was kept from the last time you played. A notice told here is cut short. "
         "All of them are kept in\n"},
        {"longer than the bytes read", past_read, {"PPP"},
         "More notices about your files may have been kept from the last time you played. A notice told here is "
         "cut short. All of them are kept in\n"},
        {"longer than the bytes read, after one", first + past_read, {"First.", "PPP"},
         "More notices about your files may have been kept from the last time you played. A notice told here is "
         "cut short. All of them are kept in\n"},
        {"longer than the bytes read, after two", first + second + past_read, {"First.", "Second."},
         "1 more notice about your files was kept from the last time you played, and more may follow it. All of "
         "them are kept in\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("notices-more.txt");
        WriteFile("notices.txt", c.content);
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), c.told.size() + 1) << log_.Dump();
        for (std::size_t i = 0; i < c.told.size(); ++i) {
            EXPECT_EQ(notices[i].text.rfind(c.told[i], 0), 0u) << i;
            if (notices[i].text.size() > 100) {
                EXPECT_EQ(notices[i].text.size(), max_notice_bytes + 3) << i;
                EXPECT_EQ(notices[i].text.substr(max_notice_bytes), "...") << i;
            }
        }
        EXPECT_EQ(notices.back().text.rfind(c.last, 0), 0u) << notices.back().text;
        EXPECT_EQ(notices.back().about, NoticeAbout::files);
        EXPECT_EQ(ReadText("notices-more.txt"), c.content) << "kept whole";
    }
}

// A notice cut short is cut between characters, as the label reads them:
// never inside one, and never further back than the last one; bytes that
// are no UTF-8 are cut where they stand.
TEST_F(GameStagesTest, AKeptNoticeIsCutBetweenCharacters)
{
    const auto repeat = [](const std::string& part, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i)
            text += part;
        return text;
    };
    const std::string two = "\xc3\xa9";          // e acute
    const std::string three = "\xe2\x82\xac";    // the euro sign
    const std::string four = "\xf0\x9d\x84\x9e"; // the treble clef
    const struct {
        const char* what;
        std::string notice;
        std::size_t kept; // bytes before the "..."
    } cases[] = {
        {"two-byte characters from an odd byte", "a" + repeat(two, 600), max_notice_bytes - 1},
        {"two-byte characters from an even byte", repeat(two, 600), max_notice_bytes},
        {"three-byte characters, one byte in", "a" + repeat(three, 400), max_notice_bytes},
        {"three-byte characters, two bytes in", "ab" + repeat(three, 400), max_notice_bytes - 2},
        {"four-byte characters, one byte in", "a" + repeat(four, 300), max_notice_bytes - 3},
        {"four-byte characters, two bytes in", "ab" + repeat(four, 300), max_notice_bytes - 2},
        {"four-byte characters, three bytes in", "abc" + repeat(four, 300), max_notice_bytes - 1},
        {"nothing but continuation bytes", std::string(max_notice_bytes + 200, '\x80'), max_notice_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("notices-more.txt");
        WriteFile("notices.txt", NoticeRecord(c.notice));
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), 2u) << log_.Dump();
        EXPECT_EQ(notices[0].text, c.notice.substr(0, c.kept) + "...")
            << "Verify the cut, expected at byte " << c.kept << ", got at byte " << notices[0].text.size() - 3;
        const std::string kept = notices[0].text.substr(0, notices[0].text.size() - 3);
        if (core::validate_utf8(c.notice.data(), c.notice.size())) {
            EXPECT_TRUE(core::validate_utf8(kept.data(), kept.size())) << "no character is cut in two";
        }
    }
}

// A damaged file of notices that cannot be set aside (every name for it is
// taken) stays where it is, and the player is told where.
TEST_F(GameStagesTest, ADamagedNoticesFileThatCannotBeSetAsideIsToldWhereItIs)
{
    WriteFile("notices.txt.damaged", "earlier");
    for (int copy = 2; copy <= 100; ++copy)
        WriteFile("notices.txt.damaged-" + std::to_string(copy), "earlier");
    const std::string content = NoticeRecord("First.") + "40\ncut sho";
    WriteFile("notices.txt", content);
    const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "First.");
    EXPECT_EQ(notices[1].about, NoticeAbout::files);
    EXPECT_NE(notices[1].text.find("could not be read. Their file\nnotices.txt\ncould not be moved aside"),
              std::string::npos)
        << notices[1].text;
    EXPECT_EQ(ReadText("notices.txt"), content) << "left as it is";
}

// With every name beside it taken (by files, and by links that lead
// nowhere), a file of more notices than are told cannot be moved aside: it
// stays, the player is told where and that its notices come again, and no
// notice kept at the end of this run replaces it.
TEST_F(GameStagesTest, MoreNoticesThanAreToldStayWhenNoNameIsLeftForThem)
{
    DropKeptNotices();
    for (int copy = 1; copy <= 100; ++copy) {
        const std::string name = copy == 1 ? "notices-more.txt" : "notices-more-" + std::to_string(copy) + ".txt";
        if (copy % 2 == 0)
            WriteFile(name, "earlier");
        else
            ASSERT_EQ(::symlink("no-such-file", name.c_str()), 0);
    }
    std::string content;
    for (int i = 0; i < 5; ++i)
        content += NoticeRecord("Notice " + std::to_string(i) + ".");
    WriteFile("notices.txt", content);
    for (const char* start : {"the first start", "the next start"}) {
        SCOPED_TRACE(start);
        const std::vector<PlayerNotice> notices = TakeNoticesOfTheLastRun("notices.txt");
        ASSERT_EQ(notices.size(), 3u);
        EXPECT_EQ(notices[0].text, "Notice 0.");
        EXPECT_EQ(notices[1].text, "Notice 1.");
        EXPECT_EQ(notices[2].text, "3 more notices about your files were kept from the last time you played. All "
                                   "of them stay in\nnotices.txt\nwhich could not be moved aside; they are told "
                                   "again at the next start.");
        EXPECT_EQ(ReadText("notices.txt"), content) << "left as it is";
        AlertCapture refused(-1);
        TellPlayer("A notice of this run's end.", "Marvanta");
        EXPECT_FALSE(KeepNoticesForTheNextStart("notices.txt")) << "the notices not told are never replaced";
        DropKeptNotices();
    }
}

// notices.txt is read like any file the game keeps: what stands under its
// name may be a folder, a pipe that no writer will ever open, or ten
// thousand notices.  The start never waits on it; it tells at most a few
// notices, the last saying how many more there are and where they are
// kept (or where a thing that is no file is set aside), and tries the
// system's box once for them.
TEST_F(GameStagesTest, NoticesOfTheLastRunThatAreNoFileOrTooManyNeverHoldTheStart)
{
    const std::string many = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i) {
            const std::string notice = "Notice number " + std::to_string(i) + " of the last run.";
            text += std::to_string(notice.size()) + "\n" + notice + "\n";
        }
        return text;
    }();
    const std::string long_one = [] {
        const std::string notice(500 * 1000, 'W');
        return std::to_string(notice.size()) + "\n" + notice + "\n";
    }();
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::size_t told;            // notices kept for the game
        const char* last;            // in the last one
        const char* kept_as;         // where the file went
        const std::string* content;  // of the file kept
    };
    const auto file = [](const std::string& text) {
        return [&text] {
            write_bytes("notices.txt", to_bytes(text));
            return true;
        };
    };
    const Case cases[] = {
        {"a folder", [] { return std::filesystem::create_directory("notices.txt"); }, 1, "is no file",
         "notices.txt.damaged", nullptr},
        {"a named pipe", [] { return ::mkfifo("notices.txt", 0600) == 0; }, 1, "is no file", "notices.txt.damaged",
         nullptr},
        {"ten thousand notices", file(many), 3, "9998 more notices", "notices-more.txt", &many},
        {"a notice of half a megabyte", file(long_one), 2, "cut short", "notices-more.txt", &long_one},
    };
    Publish(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropKeptNotices();
        for (const char* name : {"notices.txt", "notices.txt.damaged", "notices-more.txt"})
            std::filesystem::remove_all(name);
        ASSERT_TRUE(c.make());
        log_.Clear();
        AlertCapture refused(-1);
        ExpectNoWaitOnPipe("notices.txt", [this] {
            game_ = std::make_unique<CGame>("Marvanta");
            game_->PreRun();
            for (int stage = 0; stage < game_->GetStagesCount(); ++stage)
                game_->InitStage(stage);
        });
        EXPECT_EQ(refused.Shown().size(), 1u) << "the system's box is tried once";
        std::vector<std::string> told;
        while (HasNoticesForTheGame())
            told.push_back(TakeNoticeForTheGame());
        ASSERT_EQ(told.size(), c.told) << log_.Dump();
        EXPECT_NE(told.back().find(c.last), std::string::npos) << told.back();
        EXPECT_NE(told.back().find(c.kept_as), std::string::npos) << told.back();
        for (const std::string& notice : told)
            EXPECT_LE(notice.size(), max_notice_bytes + 200) << notice.substr(0, 100);
        if (c.content != nullptr) {
            EXPECT_EQ(read_file(c.kept_as), to_bytes(*c.content)) << "every notice is kept";
        } else {
            EXPECT_NE(told.back().find("\n" + GetNoticesPath() + "\n"), std::string::npos)
                << "Verify the thing in the file's place is named, got: " << told.back();
            EXPECT_TRUE(log_.Contains("notices.txt is no file the game can read")) << log_.Dump();
            EXPECT_TRUE(Exists(c.kept_as)) << "set aside, so that the next notices can be kept";
        }
        EXPECT_FALSE(Exists("notices.txt"));
        game_->PostRun();
        game_.reset();
    }
}

// Plain, and scrambled on both sides.
class ProfileRoundTrip : public GameStagesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProfileRoundTrip, TheCurrentProfileIsSavedAtExitAndLoadedAtTheNextStart)
{
    Publish(GetParam(), GetParam());
    Start();
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    ASSERT_TRUE(user_profiles->SetCurUser("Ann"));
    user_record->_was_intro_shown = true;
    user_record->_city.constructions["pier"] = {true, true, 1};
    game_->PostRun();
    game_.reset();

    // A later start (the values are there already).
    Start();
    EXPECT_EQ(user_profiles->GetCurUser(), "Ann");
    EXPECT_TRUE(user_record->_was_intro_shown) << "the saved profile is the game's state";
    EXPECT_EQ(game_->GetCommonCity()->GetConstructions()->FindConstruction("pier")->GetUpgrade(), 1u)
        << "the city view shows the loaded city";
    EXPECT_FALSE(game_->GetCommonDialogs()->GetIntroDialog()) << "only a first start loads the intro";
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u) << log_.Dump();
}

INSTANTIATE_TEST_SUITE_P(Scrambling, ProfileRoundTrip, ::testing::Bool());

// The shipped rules: "hint_break" asks for a break after an hour of play.
TEST_F(GameStagesTest, PlayTimeCountsInTheMenuShopAndGameEveryPeriod)
{
    std::filesystem::copy_file(VELMO_CONTENT_DIR "/Settings/user_events.xml", "Settings/user_events.xml",
                               std::filesystem::copy_options::overwrite_existing);
    Publish(false, false);
    constexpr std::uint64_t hour = 60 * 60 * 1000;
    core::loop_time::set(1000);
    CGame& game = Start();
    user_record->_session_timer.restart(); // as a loaded profile does
    const UserEventData* rule = user_event_depot->FindEvent("hint_break");
    ASSERT_NE(rule, nullptr);
    for (const SceneId id : {SCENE_CITY, SCENE_MENU, SCENE_SHOP, SCENE_GAME})
        game.AddScene(id, std::make_shared<StillScene>(std::to_string(id)));

    struct Step {
        SceneId scene;
        std::uint64_t at;
        bool acquired;
    };
    // An hour in the city counts for nothing, and the check waits a full
    // period from there; then one check in the menu hands out the break.
    const Step city_then_menu[] = {
        {SCENE_CITY, 1000 + hour + 10000, false},
        {SCENE_MENU, 1000 + hour + 19999, false},
        {SCENE_MENU, 1000 + hour + 20000, true},
    };
    for (const Step& step : city_then_menu) {
        ASSERT_TRUE(game.SwitchScene(step.scene, 0));
        core::loop_time::set(step.at);
        EXPECT_TRUE(game.Update(0.016f));
        EXPECT_EQ(rule->acquired, step.acquired) << "scene " << step.scene << " at " << step.at;
    }
    EXPECT_TRUE(user_event_depot->HasHint(0)) << "the break hint waits in the queue";

    // The shop and the game count as well.
    for (const SceneId id : {SCENE_SHOP, SCENE_GAME}) {
        user_event_depot->GetEvents()[user_event_depot->GetEventIndex().at("hint_break")].acquired = false;
        user_event_depot->RefreshKinds();
        ASSERT_TRUE(game.SwitchScene(id, 0));
        core::loop_time::set(core::loop_time::now() + 10000);
        EXPECT_TRUE(game.Update(0.016f));
        EXPECT_TRUE(rule->acquired) << "scene " << id;
    }
    core::loop_time::reset();
}

TEST_F(GameStagesTest, LoadingAProfileForgetsThePreviousScene)
{
    Publish(false, false);
    CGame& game = Start();
    game.AddScene(SCENE_MENU, std::make_shared<StillScene>("menu"));
    game.AddScene(SCENE_GAME, std::make_shared<StillScene>("game"));
    ASSERT_TRUE(game.SwitchScene(SCENE_MENU, 1));
    ASSERT_TRUE(game.SwitchScene(SCENE_GAME, 0));
    ASSERT_EQ(game.GetPreviousSceneId(), SCENE_MENU);
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    EXPECT_TRUE(user_profiles->SetCurUser("Ann"));
    EXPECT_EQ(game.GetPreviousSceneId(), SCENE_NONE);
    EXPECT_EQ(game.GetCurrentSceneId(), SCENE_GAME);
}

// Scrambled when written, read as plain files: with only the save side set,
// both files leave the game scrambled.
TEST_F(GameStagesTest, TheSaveSideScramblesProfilesAndHighScores)
{
    Publish(true, false);
    Start();
    ASSERT_TRUE(user_profiles->AddUser("Ann", false));
    ASSERT_TRUE(user_profiles->SetCurUser("Ann"));
    game_->PostRun();
    const std::string archive = "serialization::archive";
    EXPECT_EQ(ReadText("profiles.xml").find(archive), std::string::npos);
    EXPECT_NE(Unscrambled("profiles.xml").find(archive), std::string::npos);
    EXPECT_EQ(ReadText("hiscores.xml").find("<Hiscores"), std::string::npos);
    EXPECT_NE(Unscrambled("hiscores.xml").find("<Hiscores"), std::string::npos);
}

} // namespace
} // namespace velmo::test
