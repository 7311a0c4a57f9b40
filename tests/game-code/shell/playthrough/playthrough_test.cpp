// The whole game played by a player (player.h) in the real game's window
// under Xvfb, from an empty save folder, with real mouse and key events:
// splash and loading, a new player, the intro skipped with a click, the
// epoch, adventure level 1 won by swaps, the result, the shop, the first
// construction's plan won by its jigsaw, the construction built, the city,
// level 2; then the menu: a blitz run until its time is over (one level won
// first, so that it makes a record), a tourney level won for a medal (the
// developer keys unlock both modes, end their levels and empty the blitz
// clock), the options changed, a second profile added and removed, exit.  A
// second start resumes the adventure where it was left and finds the blitz
// record and the tourney time.
// After each moment the files on disk are read and a screenshot is left in
// screenshots/ as playthrough_NN_<moment>.png.  With PLAYTHROUGH_MEMORY_LOG
// set to a file name, the process's memory at each moment is written there
// too (bench_playthrough reads it).
#include "../real_game_run.h"
#include "player.h"
#include "temp_folder.h"

#include "game_options.h"
#include "gui/gui_button.h"
#include "kernel/store.h"
#include "objects/xml.h"
#include "os/platform.h"
#include "scenes/city/common_city.h"
#include "scenes/city/construction.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "user/hiscores.h"
#include "user/user_profiles.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::test::ReadWholeFile;
using State = CMenuScene::MenuState;

// What the save folder holds at a moment.
struct Disk {
    std::string profiles;
    std::string hiscores;
    std::string config;
    std::vector<std::string> names; // every file, relative to the save folder
};

Disk ReadDisk(const std::string& home)
{
    Disk disk;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file())
            continue;
        disk.names.push_back(fs::relative(entry.path(), home).string());
        const std::string name = entry.path().filename().string();
        if (name == "profiles.xml")
            disk.profiles = ReadWholeFile(entry.path().string());
        else if (name == "hiscores.xml")
            disk.hiscores = ReadWholeFile(entry.path().string());
        else if (name == "config.xml")
            disk.config = ReadWholeFile(entry.path().string());
    }
    return disk;
}

std::string FindFile(const std::string& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path().string();
    return {};
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The value of `attribute` in the first element that has it, or "".
std::string Attribute(const std::string& xml, const std::string& attribute)
{
    const std::string key = " " + attribute + "=\"";
    const auto at = xml.find(key);
    if (at == std::string::npos)
        return {};
    const auto begin = at + key.size();
    return xml.substr(begin, xml.find('"', begin) - begin);
}

// The text of the first element `tag` ("" when there is none).
std::string Section(const std::string& xml, const std::string& tag)
{
    const auto begin = xml.find("<" + tag);
    if (begin == std::string::npos)
        return {};
    const auto end = xml.find("</" + tag + ">", begin);
    return xml.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The player's rows in the high scores the game holds: the normal blitz
// table's wins and the first tourney level's time (0 and -1 when none).
struct Records {
    std::uint64_t blitz_wins = 0;
    float tourney_time = -1.0f;

    static Records Now()
    {
        Records r;
        for (const CHiscores::BlitzRecord& row : hiscores_depot->GetBlitzTable(BLITZ_DIFFICULTY_NORMAL))
            if (hiscores_depot->IsCurUser(row))
                r.blitz_wins = row.wins;
        for (const CHiscores::TimeRecord& row : hiscores_depot->GetTourneyTable(1))
            if (row.name == user_profiles->GetCurUser())
                r.tourney_time = row.time;
        return r;
    }
};

// What the player has, as the game holds it.
struct Progress {
    std::string player;
    std::uint64_t won = 0;
    int place = -1; // the adventure's scene: 0 the level, 1 the shop
    int gold = 0;
    int score = 0;
    bool plan = false;
    bool built = false;
    int music = -1;
    bool custom_cursor = false;

    static Progress Now(const std::string& first_construction, IOptionsHost* options)
    {
        Progress p;
        p.player = user_profiles->GetCurUser();
        p.won = user_record->_adv_n_completed_levels;
        p.place = user_record->_adv_cur_scene;
        p.gold = user_record->GetValue(GV_RESOURCE_1);
        p.score = user_record->GetValue(GV_SCORE);
        p.plan = user_record->HasConstructionPlan(first_construction);
        p.built = user_record->IsConstructionBought(first_construction);
        if (options != nullptr) {
            p.music = options->GetOptions().music_volume;
            p.custom_cursor = options->GetOptions().custom_cursor;
        }
        return p;
    }

    // The player's progress in one line (without the options).
    std::string Line() const
    {
        return (player.empty() ? std::string("-") : player) + " won=" + std::to_string(won) +
               " place=" + std::to_string(place) + " gold=" + std::to_string(gold) + " plan=" + std::to_string(plan) +
               " built=" + std::to_string(built);
    }
};

// What is wrong in the save folder, as one line ("ok" when nothing): a file
// set aside as damaged, a written XML file that does not parse.  Needs the
// engine's file system.
std::string SaveFolderProblems(const std::string& home)
{
    std::string problems;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged") != std::string::npos)
            problems += " set-aside:" + name;
        if ((name == "config.xml" || name == "hiscores.xml") && !velmo::CXmlFile().TryOpen(entry.path().c_str()))
            problems += " unparsed:" + name;
    }
    return problems.empty() ? "ok" : problems.substr(1);
}

// The process's memory in kilobytes: now (VmRSS) and its peak so far (VmHWM).
struct Memory {
    long rss_kb = 0;
    long peak_kb = 0;

    static Memory Now()
    {
        Memory m;
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                m.rss_kb = std::atol(line.c_str() + 6);
            else if (line.rfind("VmHWM:", 0) == 0)
                m.peak_kb = std::atol(line.c_str() + 6);
        }
        return m;
    }
};

// Writes, at each moment, a line "<moment> <rss> <largest rss since the last
// moment> <peak so far>" (kilobytes) to the file PLAYTHROUGH_MEMORY_LOG names;
// the peak rising within a frame (a load) counts for the moment it rose in.
class MemoryLog {
public:
    MemoryLog()
    {
        if (const char* path = std::getenv("PLAYTHROUGH_MEMORY_LOG"))
            out_.open(path, std::ios::app);
    }
    bool On() const { return out_.is_open(); }
    void Frame()
    {
        const Memory now = Memory::Now();
        largest_kb_ = std::max({largest_kb_, now.rss_kb, now.peak_kb > last_peak_kb_ ? now.peak_kb : 0L});
        last_peak_kb_ = now.peak_kb;
    }
    void Moment(const std::string& name)
    {
        Frame();
        const Memory now = Memory::Now();
        out_ << name << ' ' << now.rss_kb << ' ' << largest_kb_ << ' ' << now.peak_kb << std::endl;
        largest_kb_ = now.rss_kb;
    }

private:
    std::ofstream out_;
    long largest_kb_ = 0;
    long last_peak_kb_ = 0;
};

// EXIT and OK from the main menu; the game then ends by itself.
void ExitSteps(Player& p)
{
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); }, "ID_EXIT");
    p.WaitFor([&p] { return p.Menu().GetExitDialog()->GetOpenState() == velmo::AWidget::OPENED; }, "the exit question");
    p.Moment("exit");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetExitDialog().get(); }, "ID_OK");
    p.WaitFor([] { return false; }, "the game ends", 20000);
}

// A level of the game scene in play, its board at rest.
bool InPlay(Player& p)
{
    const auto* scene = p.SceneAs<CGameScene>();
    return scene != nullptr && scene->GetState() == GAME_STATE_PLAYING && scene->GetField() &&
           scene->GetField()->IsIdle();
}

// The game scene's dialog `name` of its mode, while it is open.
std::function<velmo::CGuiDialog*()> OpenModeDialog(Player& p, const std::string& name)
{
    return [&p, name]() -> velmo::CGuiDialog* {
        const auto* scene = p.SceneAs<CGameScene>();
        const auto dialog = scene ? scene->GetModeDialog(name) : nullptr;
        return dialog && dialog->GetOpenState() == velmo::AWidget::OPENED ? dialog.get() : nullptr;
    };
}

// F8 each second in play until the blitz's game over shows, within `limit`
// (loop time and frames both).  A hint the level shows meanwhile (the
// board's reminder after a while without a move, which long steps reach
// sooner) is closed by its button first.
void RunOutTheBlitzClock(Player& p, std::shared_ptr<velmo::test::WaitLimit> limit)
{
    auto clock = std::make_shared<velmo::core::loop_timer>();
    const auto game_over = OpenModeDialog(p, "BlitzGameOverDialog");
    p.Then([&p, clock, game_over, limit] {
        velmo::test::PushKey(SDL_SCANCODE_F8, false);
        if (game_over() != nullptr)
            return true;
        if (limit->Passed()) {
            ADD_FAILURE() << "the blitz time never ran out (" << limit->Spent() << ")";
            p.Finish();
            return true;
        }
        const auto* scene = p.SceneAs<CGameScene>();
        if (const auto hint = scene != nullptr ? ShownLevelHint(*scene) : nullptr) {
            p.Before([&p, hint, limit] {
                p.ClickOn([hint]() -> velmo::CGuiDialog* { return hint.get(); }, HintContinueId(*hint));
                RunOutTheBlitzClock(p, limit);
            });
            return true;
        }
        clock->start();
        if (clock->time() > 1000 && InPlay(p)) {
            velmo::test::PushKey(SDL_SCANCODE_F8, true);
            clock->restart();
        }
        return false;
    });
}

// The blitz at the normal difficulty from its menu: its rules, a level won
// by F9, the next one lost on time (F8 empties the clock, again each second
// in play: a last chance may come first), back in the blitz menu.
void BlitzSteps(Player& p)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto blitz = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBlitzDialog().get(); };
    p.ClickOn(bottom, "ID_BLITZ");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_BLITZ); }, "the blitz menu opens");
    p.WaitMs(500);
    p.Moment("blitz");
    p.ClickOn(blitz, "ID_PLAY_MEDIUM");
    p.WaitFor([&p] { return p.Menu().GetBlitzHelpDialog()->GetOpenState() == velmo::AWidget::OPENED; },
              "the blitz rules");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetBlitzHelpDialog().get(); }, "ID_PLAY");
    p.WaitFor([&p] { return InPlay(p); }, "the blitz level", 30000);
    p.WaitMs(500);
    p.Moment("blitz_level");
    p.Key(SDL_SCANCODE_F9);
    p.WaitFor([&p] { return InPlay(p) && user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].n_wins == 1; },
              "the next blitz level", 30000);
    RunOutTheBlitzClock(p, std::make_shared<velmo::test::WaitLimit>(60000));
    const auto game_over = OpenModeDialog(p, "BlitzGameOverDialog");
    p.WaitMs(800);
    p.Moment("blitz_time_over");
    p.ClickOn(game_over, "ID_MENU");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_BLITZ); }, "back in the blitz menu", 30000);
    p.WaitMs(1500);
    p.Moment("blitz_records");
    p.ClickOn(blitz, "ID_BACK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the blitz menu closes");
}

// The tourney's first level from its menu (with the first bonus offered, if
// any), won by F9, and its medal in the tourney menu.
void TourneySteps(Player& p)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto tourney = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetTourneyDialog().get(); };
    p.ClickOn(bottom, "ID_TOURNEY");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_TOURNEY); }, "the tourney menu opens");
    p.WaitMs(500);
    p.Moment("tourney");
    p.ClickOn(tourney, "TOURNEY_LEVEL_0_00");
    const auto chooser = [&p]() -> velmo::CGuiDialog* {
        const auto* menu = p.SceneAs<CMenuScene>();
        const auto dialog = menu ? menu->GetTourneyStartDialog() : nullptr;
        return dialog && dialog->GetOpenState() == velmo::AWidget::OPENED ? dialog.get() : nullptr;
    };
    p.WaitFor([&p, chooser] { return chooser() != nullptr || p.Game().GetCurrentSceneId() == SCENE_GAME; },
              "the bonus chooser or the level", 30000);
    p.ClickOn(chooser, "ID_OK");
    p.WaitFor([&p] { return InPlay(p); }, "the tourney level", 30000);
    p.WaitMs(500);
    p.Moment("tourney_level");
    p.Key(SDL_SCANCODE_F9);
    const auto complete = OpenModeDialog(p, "TourneyLevelCompleteDialog");
    p.WaitFor([complete] { return complete() != nullptr; }, "the tourney level's result", 30000);
    p.WaitMs(800);
    p.ClickOn(complete, "ID_MENU");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_TOURNEY); }, "back in the tourney menu", 30000);
    p.WaitFor(
        [&p] {
            auto& dialog = *p.Menu().GetTourneyDialog();
            for (const char* medal : {"ID_GOLD_00", "ID_SILVER_00", "ID_BRONZE_00"})
                if (dialog.GetWidget(medal)->GetOpenState() == velmo::AWidget::OPENED)
                    return true;
            return false;
        },
        "the level's medal");
    p.WaitMs(800);
    p.Moment("tourney_medal");
    p.ClickOn(tourney, "ID_BACK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the tourney menu closes");
}

// The menu's part of the playthrough, after the adventure.
void MenuSteps(Player& p, Progress& before_exit, Records& records)
{
    const auto bottom = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetBottomPanel().get(); };
    const auto top = [&p]() -> velmo::CGuiDialog* { return p.Menu().GetTopPanel().get(); };
    // The modes unlocked by the developer keys (the adventure earns them
    // only after many levels); their buttons take clicks once the locks have gone.
    p.Key(SDL_SCANCODE_F3);
    p.Key(SDL_SCANCODE_F4);
    p.WaitFor(
        [&p] {
            auto& panel = *p.Menu().GetBottomPanel();
            for (const char* lock : {"ID_TOURNEY_LOCK_IMG", "ID_BLITZ_LOCK_IMG"})
                if (panel.GetWidget(lock)->GetOpenState() != velmo::AWidget::CLOSED)
                    return false;
            return panel.GetWidget("ID_TOURNEY")->IsEnabled() && panel.GetWidget("ID_BLITZ")->IsEnabled();
        },
        "the modes unlocked");
    BlitzSteps(p);
    TourneySteps(p);
    p.Do([&records] { records = Records::Now(); });
    // The options: the music lower, the game's own cursor switched.
    p.ClickOn(bottom, "ID_OPTIONS");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_OPTIONS); }, "the options open");
    p.Moment("options");
    p.Click([&p]() -> std::optional<Player::Point> {
        const auto bar = velmo::test::FindDeep(*p.Menu().GetOptionsDialog(), "ID_MUSIC");
        const velmo::core::rect2f r = bar->GetRect();
        return Player::Point{int(r.left + (r.right - r.left) * 0.25f), int((r.top + r.bottom) / 2)};
    });
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetOptionsDialog().get(); }, "ID_CUSTOM_CURSOR");
    p.WaitMs(500);
    p.Moment("options_changed");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetOptionsDialog().get(); }, "ID_BACK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the options close");
    // A second profile, named and then removed again.
    p.ClickOn(top, "ID_CHANGE_USER");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_USER_SELECT); }, "the profiles open");
    p.Moment("profiles");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetUserSelectDialog().get(); }, "ID_NEW");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_ADD_USER); }, "the new profile's name is asked");
    p.Type("Max");
    p.Moment("second_player_named");
    p.Key(SDL_SCANCODE_RETURN);
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the second profile is made");
    p.Moment("second_player");
    p.ClickOn(top, "ID_CHANGE_USER");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_USER_SELECT); }, "the profiles open again");
    const auto select_item = [&p](const std::string& name) {
        p.Click([&p, name]() -> std::optional<Player::Point> {
            auto& list = *p.Menu().GetUserSelectDialog()->GetContent().GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
            for (const auto& item : list.GetItems())
                if (item.caption == name)
                    return velmo::test::CentreOf(item.control->GetRect());
            ADD_FAILURE() << "no profile " << name << " in the list";
            return std::nullopt;
        });
    };
    select_item("Max");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetUserSelectDialog().get(); }, "ID_DELETE");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_DELETE_USER); }, "the removal is asked");
    p.Moment("remove_question");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetDeleteUserDialog().get(); }, "ID_OK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_USER_SELECT); }, "back in the profiles");
    p.Moment("second_player_removed");
    select_item("Zoe");
    p.ClickOn([&p]() -> velmo::CGuiDialog* { return p.Menu().GetUserSelectDialog().get(); }, "ID_OK");
    p.WaitFor([&p] { return p.InMenuState(State::STATE_MAIN); }, "the first player is back");
    p.Do([&p, &before_exit] {
        before_exit = Progress::Now(epochs_depot->GetCurrentConstructionId(0), &p.Game().GetOptionsHost());
    });
    ExitSteps(p);
}

class Playthrough : public ::testing::Test {
protected:
    // Screenshot and files of each moment, in order.
    void Watch(Player& p, const std::string& moment)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++shots);
        p.Shoot(std::string("playthrough_") + number + "_" + prefix + moment + ".png");
        disks[moment] = ReadDisk(run.Home());
        if (memory.On())
            memory.Moment(prefix + moment);
        if (moment == "shop" || moment == "built" || moment == "level_2" || moment == "exit" ||
            moment == "menu_after_adventure")
            progress[moment] = Progress::Now(epochs_depot->GetCurrentConstructionId(0), &p.Game().GetOptionsHost());
    }

    void Play(PlayerPlan plan, std::function<void(Player&)> menu_script)
    {
        Player::next_plan = std::move(plan);
        Player::next_moment = [this](Player& p, const std::string& moment) { Watch(p, moment); };
        Player::next_menu_script = std::move(menu_script);
        if (memory.On())
            Player::next_frame = [this] { memory.Frame(); };
        std::shared_ptr<Player> player;
        run.Run(player, true);
        if (memory.On())
            memory.Moment(prefix + "end");
        Player::next_moment = nullptr;
        Player::next_menu_script = nullptr;
        Player::next_frame = nullptr;
    }

    RealGameRun run;
    MemoryLog memory;
    int shots = 0;
    std::string prefix; // of the moments' screenshots
    std::map<std::string, Disk> disks;
    std::map<std::string, Progress> progress;
};

// The city grows with play: the first construction, bought after level 1,
// stands as a scaffold until the player wins the next level, and is then
// finished (upgrade 1) by the game's own rules, in the player's record and
// in the city the scenes show, with the first upgrade's trophy.
TEST_F(Playthrough, ALevelWonAfterABuildingFinishesIt)
{
    PlayerPlan plan;
    plan.levels_to_win = 2;
    prefix = "raised_";
    std::string first;
    unsigned upgrade = CConstruction::not_built;
    unsigned shown = CConstruction::not_built;
    bool trophy = false;
    ASSERT_NO_FATAL_FAILURE(Play(plan, [&](Player& p) {
        p.Do([&] {
            first = epochs_depot->GetEpochs().front().constructions.front().id;
            upgrade = user_record->_city.constructions[first].upgrade;
            const auto& city = p.Game().GetCommonCity()->GetConstructions();
            shown = city && city->FindConstruction(first) != nullptr ? city->FindConstruction(first)->GetUpgrade()
                                                                     : CConstruction::not_built;
            trophy = user_record->HasTrophy("FIRST_UPGRADE");
        });
        p.Do([&p] { p.Finish(); });
    }));
    EXPECT_EQ(progress["level_2"].won, 1u);
    EXPECT_TRUE(progress["level_2"].built) << "bought after level 1";
    EXPECT_EQ(upgrade, 1u) << first << " is finished once level 2 is won";
    EXPECT_EQ(shown, 1u) << "the city shows " << first << " finished";
    EXPECT_TRUE(trophy) << "the first upgrade's trophy";
}

TEST_F(Playthrough, AFirstStartPlaysTheAdventureAndTheMenuAndASecondStartResumesIt)
{
    Progress before_exit;
    Records records;
    // The trophy room opened and closed from level 1 once its first trophy is
    // won, and again from the shop.
    PlayerPlan first;
    first.visit_trophy_room = true;
    first.trophy_shot_prefix = "playthrough_";
    ASSERT_NO_FATAL_FAILURE(Play(first, [&](Player& p) { MenuSteps(p, before_exit, records); }));
    for (const char* moment : {"level_trophy_room", "shop_trophy_room"})
        EXPECT_EQ(disks.count(moment), 1u) << "the trophy room was not visited: " << moment;

    for (const char* moment : {"splash", "new_player", "name_typed", "intro", "epochs", "level_1",
                               "level_1_swapped", "result", "shop", "plan", "plan_won", "built", "city",
                               "shop_before_next_level", "level_2", "pause", "menu_after_adventure", "blitz",
                               "blitz_level", "blitz_time_over", "blitz_records", "tourney", "tourney_level",
                               "tourney_medal", "options",
                               "options_changed", "profiles", "second_player_named", "second_player",
                               "remove_question", "second_player_removed", "exit"})
        EXPECT_EQ(disks.count(moment), 1u) << "never seen: " << moment;

    // The first level's tutorial: the goal (the plates to break), then the swap.
    EXPECT_EQ(disks.count("level_1_hint_3"), 1u) << "the first level never showed its goal";
    EXPECT_EQ(disks.count("level_1_hint_1"), 1u) << "the first level never showed how to swap";

    // What is on disk after each step.
    EXPECT_TRUE(disks["splash"].profiles.empty()) << "nothing before the first player";
    EXPECT_TRUE(disks["epochs"].profiles.empty()) << "a new player is not written yet";
    EXPECT_TRUE(Has(disks["shop"].profiles, "Zoe")) << "a level's result is saved as the shop opens";
    EXPECT_EQ(disks["built"].profiles, disks["shop"].profiles) << "the shop itself does not write";
    EXPECT_NE(disks["blitz_time_over"].profiles, disks["blitz_level"].profiles)
        << "the blitz run is saved as its level is won";
    EXPECT_GE(records.blitz_wins, 1u) << "the run's record: the level won before the time ran out (and a "
                                         "last chance's, if one came)";
    EXPECT_GE(records.tourney_time, 0.0f) << "the tourney level's time";
    EXPECT_TRUE(disks["blitz_records"].hiscores.empty()) << "the high scores wait for the exit";
    EXPECT_TRUE(Has(disks["second_player"].profiles, "Max")) << "a new profile is written as it is added";
    EXPECT_FALSE(Has(disks["second_player_removed"].profiles, "Max")) << "the removed profile is gone from disk";
    EXPECT_TRUE(disks["exit"].config.empty()) << "the options are written at the exit";
    EXPECT_TRUE(disks["exit"].hiscores.empty()) << "the high scores are written at the exit";
    for (const auto& [moment, disk] : disks)
        for (const std::string& name : disk.names)
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << moment << ": " << name;

    const Progress& level_2 = progress["level_2"];
    EXPECT_EQ(level_2.won, 1u);
    EXPECT_TRUE(level_2.plan) << "the plan was won";
    EXPECT_TRUE(level_2.built) << "the construction was built";
    EXPECT_EQ(before_exit.player, "Zoe");

    const std::string log = ReadWholeFile(FindFile(run.Home(), "log.html"));
    EXPECT_TRUE(Has(log, "All seems ok. Bye.")) << "the game ended cleanly";

    // The second start: back in the adventure where it was left.
    Progress resumed;
    Records resumed_records;
    disks.clear();
    prefix = "resumed_";
    PlayerPlan again;
    again.levels_to_win = 0; // the first open level ends the run
    ASSERT_NO_FATAL_FAILURE(Play(again, [&](Player& p) {
        p.Do([&p, &resumed, &resumed_records] {
            resumed = Progress::Now(epochs_depot->GetCurrentConstructionId(0), &p.Game().GetOptionsHost());
            resumed_records = Records::Now();
        });
        p.Do([&p] { p.Finish(); });
    }));
    EXPECT_EQ(disks.count("new_player"), 0u) << "the player is known";
    EXPECT_EQ(disks.count("intro"), 0u) << "the intro is not shown again";
    EXPECT_EQ(disks.count("level_2"), 1u) << "the adventure resumes at level 2";
    const Disk& at_start = disks["splash"];
    EXPECT_EQ(Attribute(at_start.config, "mus_vol"), std::to_string(before_exit.music));
    EXPECT_EQ(Attribute(at_start.config, "custom_cursor"), before_exit.custom_cursor ? "1" : "0");
    EXPECT_TRUE(Has(at_start.profiles, "pier")) << "the building is saved at the exit";
    EXPECT_FALSE(at_start.hiscores.empty());
    EXPECT_TRUE(Has(Section(at_start.hiscores, "Blitz"), "name=\"Zoe\"")) << "the blitz record is saved at the exit";
    EXPECT_TRUE(Has(Section(at_start.hiscores, "Tourney"), "name=\"Zoe\"")) << "the tourney time is saved at the exit";
    EXPECT_EQ(resumed_records.blitz_wins, records.blitz_wins) << "the second start reads the blitz record";
    EXPECT_EQ(resumed_records.tourney_time, records.tourney_time) << "and the tourney time";
    EXPECT_EQ(resumed.player, "Zoe");
    EXPECT_EQ(resumed.won, before_exit.won);
    EXPECT_EQ(resumed.gold, before_exit.gold);
    EXPECT_EQ(resumed.score, before_exit.score);
    EXPECT_TRUE(resumed.plan);
    EXPECT_TRUE(resumed.built);
    EXPECT_EQ(resumed.music, before_exit.music);
    EXPECT_EQ(resumed.custom_cursor, before_exit.custom_cursor);
}

// ---- Killed and started again ---------------------------------------------

// One start of the game in a child process, on the save folder of `run`;
// the player plays on from wherever the game resumes and reports on `out`,
// a line each: what the start loaded and what the save folder holds then
// ("start ..." and "files ..."), each moment, and the progress at each write
// of the profiles ("saved ...").  Never returns.
[[noreturn]] void ChildRun(RealGameRun& run, int out, const PlayerPlan& plan, std::function<void(Player&)> menu_script)
{
    const auto say = [out](const std::string& line) {
        const std::string whole = line + "\n";
        if (::write(out, whole.data(), whole.size()) < 0)
            ::_exit(3);
    };
    bool started = false;
    std::optional<std::pair<fs::file_time_type, std::uintmax_t>> written;
    Player::next_plan = plan;
    Player::next_menu_script = std::move(menu_script);
    Player::next_moment = [&](Player&, const std::string& moment) {
        if (!started && (moment == "new_player" || moment == "menu")) {
            started = true;
            say("start " + Progress::Now(epochs_depot->GetCurrentConstructionId(0), nullptr).Line());
            say("files " + SaveFolderProblems(run.Home()));
        }
        say("moment " + moment);
    };
    Player::next_frame = [&] {
        std::error_code error;
        const fs::path path = fs::path(velmo::kernel_store->GetFolder()) / "profiles.xml";
        const auto stamp = std::make_pair(fs::last_write_time(path, error), fs::file_size(path, error));
        if (!user_record.exists() || !epochs_depot.exists())
            return;
        // No file yet (a first start writes none before the first player):
        // the write that makes it is a write.
        if (error) {
            written = std::make_pair(fs::file_time_type(), std::uintmax_t(0));
            return;
        }
        if (written && *written != stamp && stamp.second > 0)
            say("saved " + Progress::Now(epochs_depot->GetCurrentConstructionId(0), nullptr).Line());
        written = stamp;
    };
    // What the game tells the player comes back as a line, never as a box.
    velmo::os_impl::SetAlertHook([&say](int, const char* text, const char*) {
        say(std::string("alert ") + text);
        return 0;
    });
    std::shared_ptr<Player> player;
    run.Run(player, true);
    say(::testing::Test::HasFailure() ? "failed" : "ended");
    ::_exit(0);
}

// What one child run reported.
struct ChildReport {
    std::string start;             // the progress loaded, empty when the start never got there
    std::string files;             // the save folder's problems at the start
    std::string last_saved;        // the progress at the last write of the profiles
    std::vector<std::string> moments;
    std::vector<std::string> alerts; // what the player was told
    std::string end;               // "ended", "failed", or empty when killed
    bool killed = false;
};

std::string Seen(const ChildReport& report)
{
    std::string seen;
    for (const std::string& name : report.moments)
        seen += " " + name;
    return seen;
}

// Runs a child until it reports the moment `kill_at` (SIGKILL then) or ends.
ChildReport RunChild(RealGameRun& run, const PlayerPlan& plan, const std::string& kill_at,
                     std::function<void(Player&)> menu_script = nullptr)
{
    ChildReport report;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return report;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        ChildRun(run, pipe_ends[1], plan, std::move(menu_script));
    }
    ::close(pipe_ends[1]);
    std::string pending;
    bool open = true;
    while (open) {
        pollfd wait{pipe_ends[0], POLLIN, 0};
        // A child that says nothing for two minutes hangs.
        if (::poll(&wait, 1, 120000) <= 0) {
            ADD_FAILURE() << "the child hangs after " << (report.moments.empty() ? "" : report.moments.back());
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, std::size_t(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const auto space = line.find(' ');
            const std::string kind = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            if (kind == "start")
                report.start = rest;
            else if (kind == "files")
                report.files = rest;
            else if (kind == "saved")
                report.last_saved = rest;
            else if (kind == "moment")
                report.moments.push_back(rest);
            else if (kind == "alert")
                report.alerts.push_back(rest);
            else
                report.end = kind;
            if (kind == "moment" && rest == kill_at) {
                ::kill(child, SIGKILL);
                report.killed = true;
                open = false;
                break;
            }
        }
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (report.killed) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    return report;
}

TEST(PlaythroughKilled, KilledAtTenMomentsEachStartResumesTheLastSavedProgressFromUndamagedFiles)
{
    RealGameRun run;
    PlayerPlan plan;
    plan.levels_to_win = 1000; // never in the menu again: a clean exit would write what no report saw
    plan.run_limit_ms = 2 * 60 * 1000;
    const auto without_gold = [](const std::string& progress) { return progress.substr(0, progress.find(" gold=")); };
    const char* const moments[] = {"name_typed", "epochs", "level_1_swapped", "result", "shop",
                                   "plan",       "plan_won", "built",         "city",   "shop_before_next_level"};
    std::string saved = "- won=0 place=0 gold=0 plan=0 built=0"; // a first start has no player
    for (const char* moment : moments) {
        SCOPED_TRACE(std::string("killed at ") + moment);
        // A few real swaps where the moment needs them, F9 at once elsewhere.
        plan.swap_budget_ms = std::string(moment) == "level_1_swapped" ? 8000 : 0;
        const ChildReport report = RunChild(run, plan, moment);
        if (!report.killed) {
            const std::string log = ReadWholeFile(FindFile(run.Home(), "log.html"));
            ADD_FAILURE() << "never reached; moments:" << Seen(report) << "; end " << report.end << "; the log ends "
                          << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        }
        // The resources come into the record as the adventure resumes.
        EXPECT_EQ(without_gold(report.start), without_gold(saved)) << "the start resumes the last saved progress";
        EXPECT_EQ(report.files, "ok");
        if (!report.last_saved.empty())
            saved = report.last_saved;
    }

    // A last start ends by the menu's exit; the one after it reads every file it wrote.
    PlayerPlan last = plan;
    last.levels_to_win = 0;
    const ChildReport ending = RunChild(run, last, "", ExitSteps);
    EXPECT_EQ(without_gold(ending.start), without_gold(saved));
    EXPECT_EQ(ending.end, "ended") << "moments:" << Seen(ending);
    EXPECT_TRUE(!ending.moments.empty() && ending.moments.back() == "exit") << "the last start ends by the exit";
    const std::string log = ReadWholeFile(FindFile(run.Home(), "log.html"));
    EXPECT_TRUE(Has(log, "All seems ok. Bye."));
    const ChildReport after = RunChild(run, last, "menu_after_adventure");
    EXPECT_EQ(after.files, "ok");
    // The exit left a level: the adventure resumes in it (place 2).
    const std::string won = saved.substr(0, saved.find(" place="));
    EXPECT_EQ(without_gold(after.start), won + " place=2");
    for (const char* name : {"profiles.xml", "hiscores.xml", "config.xml"})
        EXPECT_FALSE(FindFile(run.Home(), name).empty()) << name;
}

// ---- Damaged saves --------------------------------------------------------

// The save folder as the game wrote it: every file's bytes by name.
std::map<std::string, std::string> ReadFolder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

void WriteFolder(const fs::path& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files)
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Overwrites `count` bytes of `text` at `at` with `value`'s little-endian bytes.
std::string Put(std::string text, std::size_t at, std::uint64_t value, std::size_t count = 8)
{
    for (std::size_t i = 0; i < count && at + i < text.size(); ++i)
        text[at + i] = char((value >> (8 * i)) & 0xff);
    return text;
}

// Replaces the first `what` after `after` with `with` of the same length.
std::string Swap(std::string text, const std::string& what, const std::string& with, std::size_t after = 0)
{
    const auto at = text.find(what, after);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

bool AnyHas(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) { return Has(line, part); });
}

// A save folder written by a real run (a level won, the shop, the next level
// left for the menu and the exit, so a board in play is stored), damaged in
// one way per case; the game starts on each: no crash or hang, the damaged
// file kept aside when it was set aside, and the player told so.
TEST(PlaythroughDamagedSaves, EachDamagedSaveFolderStartsTheGameAndTellsThePlayer)
{
    RealGameRun run;
    PlayerPlan plan;
    plan.swap_budget_ms = 0;
    plan.run_limit_ms = 3 * 60 * 1000;
    const ChildReport written = RunChild(run, plan, "", ExitSteps);
    ASSERT_EQ(written.end, "ended") << "moments:" << Seen(written);
    const std::string profiles_path = FindFile(run.Home(), "profiles.xml");
    ASSERT_FALSE(profiles_path.empty());
    const fs::path folder = fs::path(profiles_path).parent_path();
    const std::map<std::string, std::string> pristine = ReadFolder(folder);
    const std::string profiles = pristine.at("profiles.xml");
    ASSERT_TRUE(Has(profiles, "<Field width=\"")) << "the exit stored the board in play";

    // The current name's length stands after the archive's header.
    const std::size_t name_length = profiles.find(std::string("\x03\0\0\0\0\0\0\0Zoe", 11));
    ASSERT_NE(name_length, std::string::npos);
    // The list's count follows the name and the list's class record.
    const std::size_t count = name_length + 11 + 5;
    // The first profile's name, then the length of its data.
    const std::size_t data_length = profiles.find(std::string("\x03\0\0\0\0\0\0\0Zoe", 11), count) + 11;
    const std::size_t field = profiles.find("<Field width=\"") + 14;

    enum class Expect { SetAside, Told, Quiet };
    struct Case {
        const char* what;
        std::string file;
        std::function<void(const fs::path&)> damage;
        const char* reach;   // the moment the start must reach
        Expect expect;
        const char* told;    // a part of what the player is told
    };
    const auto write_profiles = [](std::string bytes) {
        return [bytes](const fs::path& at) {
            std::ofstream(at / "profiles.xml", std::ios::binary | std::ios::trunc)
                .write(bytes.data(), std::streamsize(bytes.size()));
        };
    };
    const auto write_file = [](const char* name, std::string bytes) {
        return [name, bytes](const fs::path& at) {
            std::ofstream(at / name, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        };
    };
    // The only player's name, "Zoe", with a byte that is no UTF-8 where it
    // is stored as the last player's and in the list.
    std::string bad_name = profiles;
    for (std::size_t at = bad_name.find(std::string("\x03\0\0\0\0\0\0\0Zoe", 11)); at != std::string::npos;
         at = bad_name.find(std::string("\x03\0\0\0\0\0\0\0Zoe", 11), at + 1))
        bad_name[at + 9] = '\xff';
    const std::string config = pristine.at("config.xml");
    const std::string hiscores = pristine.at("hiscores.xml");
    const bool root = ::geteuid() == 0;
    std::vector<Case> cases = {
        {"truncated options", "config.xml", write_file("config.xml", config.substr(0, config.size() / 2)), "menu",
         Expect::SetAside, "options was damaged"},
        {"truncated high scores", "hiscores.xml", write_file("hiscores.xml", hiscores.substr(0, hiscores.size() / 2)),
         "menu", Expect::SetAside, "high scores was damaged"},
        {"the only name with a byte that is no UTF-8", "profiles.xml", write_profiles(bad_name), "menu",
         Expect::SetAside, "kept, with its progress, as \"Z?e\""},
        {"truncated profiles", "profiles.xml", write_profiles(profiles.substr(0, profiles.size() / 2)), "new_player",
         Expect::SetAside, "was damaged"},
        {"truncated by one byte", "profiles.xml", write_profiles(profiles.substr(0, profiles.size() - 1)),
         "new_player", Expect::SetAside, "was damaged"},
        {"the current name's length flipped", "profiles.xml",
         write_profiles(Put(profiles, name_length, profiles[name_length] ^ 0x40, 1)), "new_player",
         Expect::SetAside, "was damaged"},
        {"a huge profile count", "profiles.xml", write_profiles(Put(profiles, count, std::uint64_t(1) << 40)),
         "new_player", Expect::SetAside, "was damaged"},
        {"a negative data length", "profiles.xml", write_profiles(Put(profiles, data_length, ~std::uint64_t(0))),
         "new_player", Expect::SetAside, "was damaged"},
        {"a board one cell wide", "profiles.xml",
         write_profiles(Swap(profiles, profiles.substr(field, 1), "1", field)), "level_2", Expect::Quiet, ""},
        {"a board of impossible cells", "profiles.xml",
         write_profiles(Swap(profiles, "<Tile type=\"", "<Tile tipe=\"", field)), "level_2", Expect::Quiet, ""},
        {"a folder for the profiles", "profiles.xml",
         [](const fs::path& at) {
             fs::remove(at / "profiles.xml");
             fs::create_directory(at / "profiles.xml");
         },
         "new_player", Expect::SetAside, "was damaged"},
        {"a folder for the options", "config.xml",
         [](const fs::path& at) {
             fs::remove(at / "config.xml");
             fs::create_directory(at / "config.xml");
         },
         "menu", Expect::Quiet, ""},
        {"no profiles", "profiles.xml", [](const fs::path& at) { fs::remove(at / "profiles.xml"); }, "new_player",
         Expect::Quiet, ""},
        {"no files at all", "", [](const fs::path& at) { fs::remove_all(at); }, "new_player", Expect::Quiet, ""},
    };
    if (!root) {
        cases.push_back({"profiles that may not be read", "profiles.xml",
                         [](const fs::path& at) { fs::permissions(at / "profiles.xml", fs::perms::none); }, "new_player",
                         Expect::Told, "no permission"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(folder);
        WriteFolder(folder, pristine);
        c.damage(folder);
        std::string damaged;
        if (!c.file.empty() && fs::is_regular_file(folder / c.file))
            damaged = ReadWholeFile((folder / c.file).string());
        const ChildReport report = RunChild(run, plan, c.reach);
        EXPECT_TRUE(report.killed) << "the start never reached " << c.reach << "; moments:" << Seen(report)
                                   << "; end " << report.end;
        if (c.expect == Expect::SetAside) {
            EXPECT_TRUE(Has(report.files, "set-aside:" + c.file + ".damaged")) << report.files;
            if (!damaged.empty()) {
                EXPECT_EQ(ReadWholeFile((folder / (c.file + ".damaged")).string()), damaged)
                    << "the damaged file is kept as it was";
            }
        }
        if (c.expect != Expect::Quiet) {
            EXPECT_TRUE(AnyHas(report.alerts, c.told)) << "the player is told; alerts: " << report.alerts.size();
            EXPECT_EQ(report.alerts.size(), 1u) << "once";
        }
        if (c.expect == Expect::Told) {
            fs::permissions(folder / c.file, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(ReadWholeFile((folder / c.file).string()), damaged) << "an intact file is left as it is";
        }
    }

    // Numbers no game should hold, written by the game itself at its exit:
    // the adventure's level far beyond the last, the epoch beyond the
    // seventh.  The next start reads them and plays on.
    struct Written {
        const char* what;
        std::function<void()> set;
        const char* reach;
    };
    const Written numbers[] = {
        {"a level beyond the last", [] { user_record->SetLevel(100000, GAME_MODE_ADVENTURE, 0); }, "level_2"},
        {"an epoch beyond the seventh", [] { user_record->_i_epoch = 9; }, "menu"},
    };
    for (const Written& w : numbers) {
        SCOPED_TRACE(w.what);
        fs::create_directories(folder);
        WriteFolder(folder, pristine);
        const ChildReport writer = RunChild(run, plan, "", [&w](Player& p) {
            w.set();
            ExitSteps(p);
        });
        EXPECT_EQ(writer.end, "ended") << "moments:" << Seen(writer);
        const ChildReport report = RunChild(run, plan, w.reach);
        EXPECT_TRUE(report.killed) << "the start never reached " << w.reach << "; moments:" << Seen(report)
                                   << "; end " << report.end;
        EXPECT_EQ(report.files, "ok");
    }
    if (root)
        std::fprintf(stderr, "[ NOTE ] the tests run as root, who may read any file: the case of profiles that may "
                             "not be read is left out\n");
}

} // namespace

