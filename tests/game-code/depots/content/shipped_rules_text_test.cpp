// The shipped rules against what the player is shown: the user-event rules
// address their hints to scenes the game has and to pages the hint dialogs
// hold; the help and the hints say what the score tables do; and no bonus
// coin falls in an adventure level before the jar it fills is on show.
#include "shipped_content_fixture.h"

#include "../../gamefield/bomb_triggers.h"

#include "objects/xml.h"
#include "scene_table.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/shop/epochs_depot.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace velmo::test {
namespace {

const char* const user_events_file = "Settings/user_events.xml";

// The English strings by alias, each with its line breaks as spaces.
std::map<std::string, std::string> EnglishStrings()
{
    std::map<std::string, std::string> strings;
    const CXmlFile locale("Locale/en/strings.xml", false);
    const CXmlNodeList list = locale.SelectNodes("//String");
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        std::string text = list.GetNode(i).GetText();
        for (char& c : text)
            c = c == '|' ? ' ' : c;
        std::string single;
        for (const char c : text)
            if (!(c == ' ' && !single.empty() && single.back() == ' '))
                single += c;
        strings[list.GetNode(i).GetString("alias", "")] = single;
    }
    return strings;
}

std::string Word(std::uint64_t n)
{
    static const char* const words[] = {"zero", "one", "two",   "three", "four", "five",
                                        "six",  "seven", "eight", "nine", "ten"};
    return n < std::size(words) ? words[n] : std::to_string(n);
}

// "four", "four or five", "four, five or six".
std::string Words(const std::vector<std::uint64_t>& sizes)
{
    std::string out;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        out += (i == 0 ? "" : i + 1 == sizes.size() ? " or " : ", ") + Word(sizes[i]);
    return out;
}

// The sentences and clauses of a text: a cut at every stop, colon and
// semicolon.
std::vector<std::string> Clauses(const std::string& text)
{
    std::vector<std::string> clauses(1);
    for (const char c : text) {
        if (std::string(".!?:;").find(c) != std::string::npos)
            clauses.emplace_back();
        else
            clauses.back() += c;
    }
    return clauses;
}

// What a text says of bombs against the board's rules (bomb_triggers.h): a
// line never takes a bomb, so no clause about a bomb or a blast tells the
// player to match; a text that tells how to blast names every way the
// player has.  The failures, one a line; empty when none.
std::string BombWordsAgainstTheRules(const std::string& name, const std::string& text, bool& tells_how)
{
    std::string failures;
    const std::string lower = Lower(text);
    for (const std::string& clause : Clauses(lower)) {
        const bool of_bombs = clause.find("bomb") != std::string::npos || clause.find("blast") != std::string::npos;
        if (of_bombs && clause.find("match") != std::string::npos)
            failures += name + ": \"" + clause + "\" tells the player to match a bomb\n";
    }
    tells_how = lower.find("blast") != std::string::npos;
    for (const BombTriggerWords& way : bomb_triggers)
        if (tells_how && way.words != nullptr && lower.find(way.words) == std::string::npos)
            failures += name + " tells how to blast without \"" + way.words + "\"\n";
    return failures;
}

using ShippedRulesText = ShippedSettingsTest;

// Every hint a rule shows goes to a scene the game has (the scenes compare
// names exactly: a rule for "game" never showed), and its page is in the
// dialog of its type, with a text in the locale.
TEST_F(ShippedRulesText, EveryHintGoesToASceneTheGameHasAndToAPageItsDialogHolds)
{
    std::set<std::string> scenes;
    for (int id = SCENE_SPLASH; id <= SCENE_GAME; ++id)
        scenes.insert(SceneName(id));
    ASSERT_EQ(scenes.size(), 5u);

    const CXmlFile dialogs("Settings/Scenes/Common/common_dialogs.xml", false);
    const std::map<int, std::pair<std::string, std::string>> dialog_of_type = {
        {HINT_INFO, {"InfoHintDialog", "hint_"}},
        {HINT_ARROW, {"ArrowHintDialog", "hint_"}},
        {HINT_CITY, {"CityHintDialog", "city_hint_"}},
        {HINT_GAMEMODE, {"GameModeHintDialog", "mode_hint_"}}};
    const std::map<std::string, std::string> strings = EnglishStrings();

    const CUserEventDepot depot(user_events_file);
    ASSERT_FALSE(depot.GetEvents().empty());
    int hints = 0;
    for (const UserEventData& rule : depot.GetEvents()) {
        for (const UserEventAction& action : rule.actions) {
            if (action.type != THEN_SHOW_HINT && action.type != THEN_SHOW_TUTORIAL)
                continue;
            ++hints;
            SCOPED_TRACE("rule " + rule.id);
            EXPECT_TRUE(action.scene.empty() || scenes.count(action.scene)) << "no scene is called " << action.scene;
            const auto dialog = dialog_of_type.find(static_cast<int>(action.id));
            ASSERT_NE(dialog, dialog_of_type.end()) << "hint type " << action.id;
            const CXmlNodeList pages = dialogs.SelectNodes(
                ("//" + dialog->second.first + "/Control[@id='ID_HINTS']/Page").c_str());
            const std::string page = dialog->second.second + std::to_string(action.page);
            ASSERT_LT(static_cast<unsigned>(action.page), pages.GetCount()) << dialog->second.first << " " << page;
            const CXmlNode shown = pages.GetNode(static_cast<unsigned>(action.page));
            EXPECT_EQ(shown.GetString("id", ""), page) << "the page control turns to the page's position";
            const std::string text = shown.SelectNode("Control").GetString("string", "");
            EXPECT_EQ(text, page);
            EXPECT_TRUE(strings.count(text)) << text << " has no English text";
        }
    }
    EXPECT_GT(hints, 10);
}

// The help's page on lines and the hint of the first bomb gem tell what
// the score tables do: which lines leave how many bomb gems, and what a
// bomb gem blasts; none promises a gem the board never makes.
TEST_F(ShippedRulesText, TheHelpAndTheHintsSayWhatTheScoreTablesDo)
{
    const std::map<std::string, std::string> strings = EnglishStrings();
    const std::string help = strings.at("help_text_2");
    const std::uint64_t min_line = static_cast<std::uint64_t>(common_depot->GetMinLine());

    // One help for every mode: the modes leave the same bombs.
    const CGameModeDepot& adventure = *adventure_depot;
    const std::uint64_t last = adventure.GetLineTable().empty() ? min_line : adventure.GetLineTable().rbegin()->first;
    for (const CGameModeDepot* mode : {static_cast<const CGameModeDepot*>(&*blitz_depot),
                                       static_cast<const CGameModeDepot*>(&*tourney_depot)})
        for (std::uint64_t size = min_line; size <= last + 2; ++size)
            EXPECT_EQ(mode->GetBombBallCount(size), adventure.GetBombBallCount(size)) << "line of " << size;

    // The lines by the bombs they leave: "A line of four, five or six gems
    // leaves a bomb gem", "a line of seven or more leaves two".
    std::map<int, std::vector<std::uint64_t>> by_count;
    for (std::uint64_t size = min_line; size <= last; ++size)
        if (adventure.GetBombBallCount(size) > 0)
            by_count[adventure.GetBombBallCount(size)].push_back(size);
    ASSERT_FALSE(by_count.empty()) << "no line leaves a bomb";
    ASSERT_EQ(by_count.begin()->first, 1);
    for (const auto& [count, sizes] : by_count) {
        const std::string more = sizes.back() == last ? " or more" : "";
        const std::string phrase = count == 1 ? "A line of " + Words(sizes) + more + " gems leaves a bomb gem"
                                              : "a line of " + Words(sizes) + more + " leaves " + Word(count);
        EXPECT_NE(help.find(phrase), std::string::npos) << "help_text_2 \"" << help << "\" lacks \"" << phrase << "\"";
    }
    for (std::uint64_t size = min_line; size < by_count.begin()->second.front(); ++size)
        EXPECT_EQ(help.find("line of " + Word(size)), std::string::npos) << "a line of " << size << " leaves nothing";

    // What a bomb blasts.
    const CXmlNode blast = settings_->SelectNode("GameSettings/Common/BombchipExplosion");
    const unsigned cells = blast.SelectNodes("Cell").GetCount();
    ASSERT_GT(cells, 0u);
    EXPECT_NE(help.find("blast the " + Word(cells) + " gems around it"), std::string::npos) << help;

    // The bomb is explained once: the arrow at the first bomb gem names the
    // shortest line that leaves one, and the first long line (its trophy)
    // shows no second hint about it.
    const CUserEventDepot depot(user_events_file);
    const UserEventData* special = depot.FindEvent("first_special");
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->condition.type, IF_PLAYER_MAKE_MATCH);
    EXPECT_EQ(static_cast<std::uint64_t>(special->condition.length), by_count.begin()->second.front());
    for (const UserEventAction& action : special->actions)
        EXPECT_TRUE(action.type != THEN_SHOW_HINT && action.type != THEN_SHOW_TUTORIAL)
            << "the first long line explains the bomb again, page " << action.page;
    const UserEventData* bomb = depot.FindEvent("tut_bomb_ball");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->condition.type, IF_GAME_BOMB_BALL_APPEAR);
    const UserEventAction* shown = nullptr;
    for (const UserEventAction& action : bomb->actions)
        shown = action.type == THEN_SHOW_HINT || action.type == THEN_SHOW_TUTORIAL ? &action : shown;
    ASSERT_NE(shown, nullptr);
    const std::string hint = strings.at("hint_" + std::to_string(shown->page));
    EXPECT_NE(hint.find("line of " + Word(by_count.begin()->second.front()) + " or more leaves a bomb gem"),
              std::string::npos)
        << hint;

    // No page of help or hint promises a gem the rules never make.
    for (const auto& [alias, text] : strings) {
        if (alias.rfind("help_text_", 0) != 0 && alias.rfind("hint_", 0) != 0)
            continue;
        for (const char* made_up : {"star gem", "special gem", "colour gem", "multi gem"})
            EXPECT_EQ(text.find(made_up), std::string::npos) << alias << ": " << text;
    }
}

// The help, the hints and the README's rules of play say of bombs what the
// board does: the texts that tell how to blast (the help's page on special
// gems, the hint of a bomb on the board and the hint of the first long
// line) name every way the player has to set a bomb off, and none tells
// the player to match one.
TEST_F(ShippedRulesText, TheBombWordsSayWhatSetsABombOff)
{
    std::set<std::string> telling;
    for (const auto& [alias, text] : EnglishStrings()) {
        if (alias.rfind("help_text_", 0) != 0 && alias.rfind("hint_", 0) != 0)
            continue;
        bool tells_how = false;
        EXPECT_EQ(BombWordsAgainstTheRules(alias, text, tells_how), "") << text;
        if (tells_how)
            telling.insert(alias);
    }
    const std::set<std::string> expected = {"help_text_2", "hint_9"};
    EXPECT_EQ(telling, expected);

    // The README's paragraph on a level.
    std::ifstream file(VELMO_README);
    ASSERT_TRUE(file) << VELMO_README;
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t start = readme.find("**A level.**");
    ASSERT_NE(start, std::string::npos);
    std::string level = readme.substr(start, readme.find("\n\n", start) - start);
    std::replace(level.begin(), level.end(), '\n', ' ');
    bool tells_how = false;
    EXPECT_EQ(BombWordsAgainstTheRules("README", level, tells_how), "") << level;
    EXPECT_TRUE(tells_how) << level;

    // How far a blast reaches, from the board's settings.
    const CXmlNode blast = settings_->SelectNode("GameSettings/Common/BombchipExplosion");
    const std::string reach = "blasts the " + Word(blast.SelectNodes("Cell").GetCount()) + " cells around it";
    EXPECT_NE(level.find(reach), std::string::npos) << level;
}

// The help, the hints and the README say of ice what the board does: a
// frozen gem is never part of a line, so no clause about ice or a frozen gem
// tells the player to match it (or next to it) to thaw it; the texts on ice
// say what does break a layer: as many gems cleared straight above it as
// the board's settings ask, or a bomb going off.
TEST_F(ShippedRulesText, TheIceWordsSayWhatBreaksIt)
{
    const CXmlNode common = settings_->SelectNode("GameSettings/Common");
    ASSERT_TRUE(common.IsValid());
    const std::string falls = Word(static_cast<std::uint64_t>(common.GetInt("n_falls_for_kill_freeze", 0)));
    const auto of_ice = [](const std::string& clause) {
        return std::regex_search(clause, std::regex(R"(\b(frozen|freez\w*|ice|thaw\w*)\b)"));
    };
    std::map<std::string, std::string> texts;
    for (const auto& [alias, text] : EnglishStrings())
        if (alias.rfind("help_text_", 0) == 0 || alias.rfind("hint_", 0) == 0)
            texts[alias] = text;
    std::ifstream file(VELMO_README);
    ASSERT_TRUE(file) << VELMO_README;
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t start = readme.find("**A level.**");
    ASSERT_NE(start, std::string::npos);
    std::string level = readme.substr(start, readme.find("\n\n", start) - start);
    std::replace(level.begin(), level.end(), '\n', ' ');
    texts["README"] = level;

    std::set<std::string> telling;
    for (const auto& [name, text] : texts) {
        const std::string lower = Lower(text);
        bool frozen = false;
        for (const std::string& clause : Clauses(lower)) {
            if (!of_ice(clause))
                continue;
            frozen = frozen || clause.find("frozen") != std::string::npos;
            const bool match = std::regex_search(clause, std::regex(R"(\bmatch(ed|es|ing)? (them|it)\b)"));
            EXPECT_FALSE(match && clause.find("chain") == std::string::npos)
                << name << ": \"" << clause << "\" tells the player to match a frozen gem";
        }
        if (!frozen)
            continue;
        telling.insert(name);
        EXPECT_NE(lower.find("neither move nor match"), std::string::npos) << name << ": " << text;
        EXPECT_NE(lower.find(falls + " gems"), std::string::npos) << name << " lacks \"" << falls << " gems\": " << text;
        EXPECT_NE(lower.find("straight above the ice"), std::string::npos) << name << ": " << text;
        EXPECT_TRUE(lower.find("bomb") != std::string::npos || lower.find("blast") != std::string::npos)
            << name << ": " << text;
    }
    const std::set<std::string> expected = {"README", "help_text_3", "hint_7"};
    EXPECT_EQ(telling, expected);
}

// Each epoch has one name wherever the game says it: the epoch page, the
// title the catalogue gives it, the trophy room's status of the city, the
// celebration of its end and the failure to finish it.  No other text of
// the game or the README names a village, town, port or parish, or a city
// or town "of" something, that is not one of those names.
TEST_F(ShippedRulesText, EachEpochHasOneNameWhereverTheGameSaysIt)
{
    std::map<std::string, std::string> raw;
    const CXmlFile locale("Locale/en/strings.xml", false);
    const CXmlNodeList list = locale.SelectNodes("//String");
    for (unsigned i = 0; i < list.GetCount(); ++i)
        raw[list.GetNode(i).GetString("alias", "")] = list.GetNode(i).GetText();
    // The text between `before` and `after` (empty: its end), lower case;
    // "?" when it does not have that form.
    const auto between = [](const std::string& text, const std::string& before, const std::string& after) {
        const std::string lower = Lower(text);
        const std::size_t end = after.empty() ? lower.size() : lower.find(after);
        if (lower.rfind(before, 0) != 0 || end == std::string::npos || end < before.size())
            return std::string("?");
        return lower.substr(before.size(), end - before.size());
    };
    const CXmlFile catalogue("Settings/Scenes/Shop/epochs.xml", false);
    const CXmlNodeList epochs = catalogue.SelectNodes("/Epochs/Epoch");
    ASSERT_EQ(epochs.GetCount(), 7u);
    std::set<std::string> names;
    for (unsigned k = 0; k < epochs.GetCount(); ++k) {
        const std::string n = std::to_string(k);
        const std::string next = std::to_string(k + 1);
        const std::map<std::string, std::string> said = {
            {"the epoch page", between(raw["epoch_name_" + n], "", "")},
            {"the catalogue's title", between(raw[epochs.GetNode(k).GetString("title", "")], "the ", "")},
            {"the trophy room", between(raw["trophy_status_" + n], "", "|")},
            {"the celebration", between(raw["epoch_complete_" + next], "the ", " is built.")},
            {"the failure", between(raw["game_fail_" + next], "the ", " was never finished.")},
        };
        const std::string& name = said.at("the epoch page");
        for (const auto& [where, what] : said)
            EXPECT_EQ(what, name) << "epoch " << k + 1 << " in " << where;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 7u) << "seven epochs, seven names";

    std::ifstream file(VELMO_README);
    ASSERT_TRUE(file) << VELMO_README;
    std::map<std::string, std::string> texts = raw;
    texts["README"] = std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::set<std::string> determiners = {"the", "a", "an", "this", "that", "its", "their", "your",
                                               "whole", "no", "every", "each", "our"};
    const std::regex place(R"(\b([a-z]+) (village|town|port|parish)\b|\b(?:city|town) of ([a-z]+)\b|\bgreat city\b)");
    for (const auto& [where, text] : texts) {
        const std::string lower = Lower(text);
        for (auto it = std::sregex_iterator(lower.begin(), lower.end(), place); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (determiners.count(m[1].str()) != 0 || determiners.count(m[3].str()) != 0)
                continue;
            EXPECT_EQ(names.count(m[0].str()), 1u) << where << " names \"" << m[0].str() << "\"";
        }
    }
}

// Every way out of a blitz or tourney result, and the tourney's question
// before giving a level up, leads back to that mode's menu (the menu returns
// a player from a blitz or tourney game to it), and its text says so.
TEST_F(ShippedRulesText, TheModeResultsSayWhereTheirWaysOutLead)
{
    const CXmlFile layout("Settings/Scenes/Game/game_dialogs.xml", false);
    const std::map<std::string, std::string> strings = EnglishStrings();
    struct Case {
        const char* text; // the element whose "string" the player reads
        const char* says; // what it must say
    };
    const Case cases[] = {
        {"//BlitzGameOverDialog/Control[@id='ID_MENU']/Caption", "blitz"},
        {"//TourneyLevelCompleteDialog/Control[@id='ID_MENU']/Caption", "tourney"},
        {"//TourneyLevelFailDialog/Control[@id='ID_MENU']/Caption", "tourney"},
        {"//TourneyCancelDialog/Control[@id='text']", "tourney menu"},
    };
    for (const Case& c : cases) {
        const CXmlNode node = layout.SelectNode(c.text);
        ASSERT_TRUE(node.IsValid()) << c.text;
        const auto text = strings.find(node.GetString("string", ""));
        ASSERT_NE(text, strings.end()) << c.text << " names no English string";
        EXPECT_NE(Lower(text->second).find(c.says), std::string::npos)
            << c.text << ": \"" << text->second << "\" does not say \"" << c.says << "\"";
    }
}

// Every English text the player reads, from each locale file, by alias.
std::map<std::string, std::string> AllEnglishTexts()
{
    std::map<std::string, std::string> texts = EnglishStrings();
    for (const char* file : {"Locale/en/menu_dialogs.xml", "Locale/en/city.xml", "Locale/en/shop_panel.xml"}) {
        const CXmlFile locale(file, false);
        const CXmlNodeList list = locale.SelectNodes("//String");
        for (unsigned i = 0; i < list.GetCount(); ++i) {
            std::string text = list.GetNode(i).GetText();
            std::replace(text.begin(), text.end(), '|', ' ');
            texts[list.GetNode(i).GetString("alias", "")] = text;
        }
    }
    return texts;
}

// A plan is won by its puzzle: the shop asks the player to hold its
// amounts (the catalogue's PlanAccess) and never takes them.  No text says
// a plan is bought, paid or spent on; the help and the shop's hint say it
// is held and won.  The first epoch asks gold only: no text says every
// building needs gold, marble and timber.
TEST_F(ShippedRulesText, ThePlanWordsSayAPlanIsHeldAndWonNeverPaid)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    ASSERT_FALSE(epochs_depot->GetEpochs().empty());
    for (const ConstructionDesc& construction : epochs_depot->GetEpochs().front().constructions)
        for (const auto* list : {&construction.price, &construction.plan_price})
            for (const ResourceAmount& amount : *list)
                EXPECT_TRUE(amount.type == GV_RESOURCE_1 || amount.amount == 0)
                    << construction.id << " asks resource " << amount.type << " in the first epoch";

    const std::regex paid[] = {
        std::regex(R"(\bspend\w*\b[^.;:]*\bplans?\b)", std::regex::icase),
        std::regex(R"(\b(buy|bought|pay|paid|purchase\w*)\b[^.;:]*\bplans?\b)", std::regex::icase),
        std::regex(R"(\bplans?\b[^.;:]*\b(is|are) (bought|paid|purchased)\b)", std::regex::icase),
        std::regex(R"(\bplans?\b[^.;:]*\bcosts?\b(?! nothing))", std::regex::icase),
        std::regex(R"(\b(need|ask|cost|take)\w*\b[^.;:]*\bgold, marble and timber\b)", std::regex::icase),
    };
    for (const auto& [alias, text] : AllEnglishTexts())
        for (const std::regex& words : paid)
            EXPECT_FALSE(std::regex_search(text, words)) << alias << ": " << text;

    const std::map<std::string, std::string> strings = EnglishStrings();
    for (const char* alias : {"help_text_4", "city_hint_1"}) {
        const std::string& text = strings.at(alias);
        for (const char* word : {"Hold", "plan", "puzzle"})
            EXPECT_NE(text.find(word), std::string::npos) << alias << " lacks \"" << word << "\": " << text;
    }
}

// The tourney's bonus chooser says under a bonus not had yet which
// construction brings it, and names the one whose coins fill that bonus.
TEST_F(ShippedRulesText, ABonusOffInTheTourneyNamesTheConstructionThatBringsIt)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    std::map<std::int64_t, std::string> brought_by;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& construction : epoch.constructions)
            if (const ChipDescEx* chip = chips_depot->FindChip(construction.ball_type))
                if (chip->kind == CHIP_KIND_BONUS_BALL)
                    brought_by[chip->credit.type] = construction.id;

    std::map<std::string, std::string> strings = EnglishStrings();
    const CXmlFile city("Locale/en/city.xml", false);
    const CXmlNodeList city_strings = city.SelectNodes("//String");
    for (unsigned i = 0; i < city_strings.GetCount(); ++i)
        strings[city_strings.GetNode(i).GetString("alias", "")] = city_strings.GetNode(i).GetText();
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };

    const CXmlFile layout("Settings/Scenes/Menu/menu_tourney_gui.xml", false);
    const CXmlNode dialog = layout.SelectNode("/TourneyDialogs/TourneyStartLevelDialog");
    const std::pair<const char*, int> bonuses[] = {
        {"ID_HAMMER", GV_BONUS_HAMMER},       {"ID_BOMB", GV_BONUS_BOMB},           {"ID_FIREBALL", GV_BONUS_FIREBALL},
        {"ID_LIGHTNING", GV_BONUS_LIGHTNING}, {"ID_SUPERBOMB", GV_BONUS_SUPERBOMB}, {"ID_MIXER", GV_BONUS_MIXER},
        {"ID_STAR", GV_BONUS_STAR}};
    for (const auto& [id, variable] : bonuses) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(dialog.SelectNode(std::string("Control[@id='") + id + "']").IsValid()) << "no button";
        const CXmlNode reason = dialog.SelectNode(std::string("Control[@id='") + id + "_OFF']");
        ASSERT_TRUE(reason.IsValid()) << "no word on what brings it";
        const std::string text = strings[reason.GetString("string", "")];
        ASSERT_FALSE(text.empty()) << reason.GetString("string", "");
        ASSERT_TRUE(brought_by.count(variable)) << "no construction brings it";
        const std::string title = strings["city_" + brought_by[variable] + "_title"];
        ASSERT_FALSE(title.empty()) << brought_by[variable];
        EXPECT_NE(lower(text).find(lower(title)), std::string::npos) << "\"" << text << "\" names not " << title;
    }
}

// The player meets a bonus coin only where its jar shows: an adventure
// starts with no bonus on show, and the construction that brings a bonus
// ball shows its jar.  Bought in the catalogue's order (the order the
// epochs open them, whatever level each is bought in), after every purchase
// each bonus ball a level can be dealt fills a bonus the player has.  The
// first bonus coins, whichever they are, are introduced by a tutorial.
TEST_F(ShippedRulesText, BonusCoinsFallOnlyWhereTheirJarShows)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    user_record->StartAdventure();

    // Every kind a level may be dealt, with room for all of them.
    const auto check_levels = [&](const std::string& after) {
        std::vector<ChipDesc> dealt;
        chips_depot->SelectLevelChipTypes(dealt, 32, 16);
        for (const ChipDesc& chip : dealt) {
            if (chip.kind != CHIP_KIND_BONUS_BALL)
                continue;
            const std::int64_t jar = chip.credit.type;
            EXPECT_TRUE(user_record->IsValueAvailable(static_cast<int>(jar)))
                << "after " << after << ": coins of bonus " << jar << " fall with its jar hidden";
        }
        for (int v = GV_BONUS_HAMMER; v <= GV_BONUS_STAR; ++v) {
            if (!user_record->IsValueAvailable(v))
                continue;
            const bool fed = std::any_of(dealt.begin(), dealt.end(), [v](const ChipDesc& chip) {
                return chip.kind == CHIP_KIND_BONUS_BALL && chip.credit.type == v;
            });
            EXPECT_TRUE(fed) << "after " << after << ": the jar of bonus " << v << " shows but nothing fills it";
        }
        return std::count_if(dealt.begin(), dealt.end(),
                             [](const ChipDesc& chip) { return chip.kind == CHIP_KIND_BONUS_BALL; });
    };
    EXPECT_EQ(check_levels("the start"), 0) << "an adventure starts with no bonus coin";

    // Every bonus ball some construction brings: any of them may come first
    // (the constructions of an epoch are bought in any order).
    std::set<std::int64_t> brought;
    for (const EpochDesc& epoch : epochs_depot->GetEpochs()) {
        for (const ConstructionDesc& construction : epoch.constructions) {
            user_record->BuyConstruction(construction.id);
            const ChipDescEx* chip = chips_depot->FindChip(construction.ball_type);
            if (chip != nullptr && chip->kind == CHIP_KIND_BONUS_BALL)
                brought.insert(construction.ball_type);
            check_levels(construction.id);
        }
    }
    ASSERT_FALSE(brought.empty()) << "no construction brings a bonus";

    // The first coins, whichever they are, come with a tutorial on the board
    // pointing at them; the rule that shows it retires the others.
    const CUserEventDepot depot(user_events_file);
    std::map<std::int64_t, const UserEventData*> introductions;
    for (const UserEventData& rule : depot.GetEvents()) {
        if (rule.condition.type != IF_GAME_BALL_APPEAR || !brought.count(rule.condition.id) || !rule.available ||
            rule.mode != GAME_MODE_ADVENTURE || rule.from_level != 0)
            continue;
        for (const UserEventAction& action : rule.actions)
            if (action.type == THEN_SHOW_TUTORIAL && action.id == HINT_ARROW &&
                (action.scene.empty() || action.scene == SceneName(SCENE_GAME)))
                introductions[rule.condition.id] = &rule;
    }
    for (const std::int64_t type : brought) {
        SCOPED_TRACE("bonus ball " + std::to_string(type));
        ASSERT_TRUE(introductions.count(type)) << "its first coins come without a tutorial";
        std::set<std::string> retired;
        for (const UserEventAction& action : introductions[type]->actions) {
            if (action.type != THEN_USER_EVENT_AVAILABLE || action.available)
                continue;
            std::stringstream ids(action.id_text);
            for (std::string id; std::getline(ids, id, ',');)
                retired.insert(id.substr(id.find_first_not_of(' ')));
        }
        for (const auto& [other, rule] : introductions)
            EXPECT_TRUE(other == type || retired.count(rule->id)) << "the tutorial of " << other << " stays armed";
    }
    DestroyEpochsDepot();
}

// Every bonus of the bonus panel, the eight the README names (hammer, bomb,
// fireball, more time, lightning, super bomb, mixer, star), is earned in the
// adventure: a bonus ball fills it that plays from the start or that a
// construction brings.  With the whole city bought every jar shows and
// every one gets its coins.
TEST_F(ShippedRulesText, EveryBonusOfThePanelIsEarnedInTheAdventure)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    const char* const names[] = {"hammer", "bomb", "fireball", "more time", "lightning", "super bomb", "mixer", "star"};
    static_assert(std::size(names) == GV_BONUS_STAR - GV_BONUS_HAMMER + 1);
    std::map<std::int64_t, std::string> brought_by;
    for (const ChipDescEx& bonus : chips_depot->GetBonusBalls())
        if (bonus.available)
            brought_by[bonus.credit.type] = "the start";
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& construction : epoch.constructions) {
            const ChipDescEx* chip = chips_depot->FindChip(construction.ball_type);
            if (chip != nullptr && chip->kind == CHIP_KIND_BONUS_BALL)
                brought_by.emplace(chip->credit.type, construction.id);
        }
    for (int v = GV_BONUS_HAMMER; v <= GV_BONUS_STAR; ++v)
        EXPECT_TRUE(brought_by.count(v)) << "the " << names[v - GV_BONUS_HAMMER]
                                         << " is brought by no construction and not available at the start";

    user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    user_record->StartAdventure();
    for (const EpochDesc& epoch : epochs_depot->GetEpochs())
        for (const ConstructionDesc& construction : epoch.constructions)
            user_record->BuyConstruction(construction.id);
    std::vector<ChipDesc> dealt;
    chips_depot->SelectLevelChipTypes(dealt, 32, 16);
    std::set<std::int64_t> filled;
    for (const ChipDesc& chip : dealt)
        if (chip.kind == CHIP_KIND_BONUS_BALL)
            filled.insert(chip.credit.type);
    for (int v = GV_BONUS_HAMMER; v <= GV_BONUS_STAR; ++v) {
        EXPECT_TRUE(user_record->IsBonusOnShow(v)) << "the jar of the " << names[v - GV_BONUS_HAMMER];
        EXPECT_TRUE(filled.count(v)) << "the coins of the " << names[v - GV_BONUS_HAMMER];
    }
    DestroyEpochsDepot();
}

// A player saved mid-campaign by an earlier build, with what that build
// left: the hammer's coins falling from the start with no jar (no net sheds
// bought), a tavern bought when it brought nothing, a watchtower bought when
// it brought the fire ball's coins but not its jar.  Loaded, every bonus
// ball a level can deal has its jar on show and every jar on show gets its
// coins: the hammer waits for the net sheds, the bomb and the fire ball come
// with the buildings that stand.
TEST_F(ShippedRulesText, EveryBonusCoinALevelDealsHasItsJarOnAProfileAnEarlierBuildSaved)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    StoredProfile profile;
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    for (const char* id : {"pier", "fish_market", "chapel", "stone_quay", "tavern", "watchtower"})
        user._city.constructions[id] = {true, true, 0};
    user._i_epoch = 1;
    user._adv_level = 13;
    user._adv_n_completed_levels = 12;
    chips_depot->FindChip(6)->adv_is_avail = true;
    user._adv_resource_avails[GV_RESOURCE_2] = true;
    chips_depot->FindChip(20)->adv_is_avail = true;
    chips_depot->FindChip(22)->adv_is_avail = true;
    ASSERT_TRUE(profile.Save());

    // A new run of the game loads the profile.
    user._adv_is_started = false;
    user.StartAdventure();
    ASSERT_TRUE(profile.Load());
    ASSERT_TRUE(user.IsConstructionBought("tavern"));

    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1) + " after the load");
        std::vector<ChipDesc> dealt;
        chips_depot->SelectLevelChipTypes(dealt, 32, 16);
        std::set<std::int64_t> filled;
        for (const ChipDesc& chip : dealt) {
            if (chip.kind != CHIP_KIND_BONUS_BALL)
                continue;
            filled.insert(chip.credit.type);
            EXPECT_TRUE(user.IsBonusOnShow(static_cast<int>(chip.credit.type)))
                << "coins of bonus " << chip.credit.type << " fall with its jar hidden";
        }
        for (int v = GV_BONUS_HAMMER; v <= GV_BONUS_STAR; ++v)
            if (user.IsBonusOnShow(v)) {
                EXPECT_TRUE(filled.count(v)) << "the jar of bonus " << v << " shows but nothing fills it";
            }
        EXPECT_EQ(filled, (std::set<std::int64_t>{GV_BONUS_BOMB, GV_BONUS_FIREBALL}));
    }
    EXPECT_FALSE(user.IsBonusOnShow(GV_BONUS_HAMMER)) << "the net sheds are not bought";
    DestroyEpochsDepot();
}

// What a city brings when it is caught up (a profile an earlier build
// saved, loaded; an epoch restarted from a snapshot an earlier build took):
// a watchtower bought brings the fire ball's coins and its jar, and the jar
// counts as had from the next level, which the tourney's bonus list, the
// blitz records and the extras read; the tavern's plan, held but not built,
// brings nothing.  The chips credit what the content gives them now, not
// the amounts that build stored.
TEST_F(ShippedRulesText, ACaughtUpCityBringsWhatItsBuiltConstructionsBringAndNoMore)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    CUser& user = *user_record;
    ASSERT_EQ(epochs_depot->FindConstruction("watchtower").ball_type, 22);
    ASSERT_EQ(epochs_depot->FindConstruction("tavern").ball_type, 21);
    // The shipped rules, which set no credit; the credits of that build's
    // ruby and emerald.
    user_event_depot.Create();
    const std::map<std::int64_t, int> earlier_credits{{1, 10}, {2, 5}};
    for (const auto& [type, amount] : earlier_credits)
        ASSERT_NE(chips_depot->FindChip(type)->default_credit.amount, amount);
    // The city an earlier build left: built and planned, nothing brought.
    const auto earlier_city = [&user, &earlier_credits] {
        user.SetGameMode(GAME_MODE_ADVENTURE, 0);
        user._adv_is_started = false;
        user.StartAdventure();
        user._city.constructions["watchtower"] = {true, true, 0};
        user._city.constructions["tavern"] = {true, false, 0};
        user._i_epoch = 1;
        user._adv_level = 13;
        user._adv_n_completed_levels = 12;
        for (int v = GV_BONUS_BOMB; v <= GV_BONUS_FIREBALL; ++v)
            user._was_resource_avail_levels[static_cast<std::size_t>(v)] = CUser::no_level;
        for (const auto& [type, amount] : earlier_credits)
            chips_depot->SetCreditAmount(type, amount);
    };
    struct Case {
        const char* way;
        std::function<void()> catch_up;
    };
    StoredProfile profile;
    const Case cases[] = {
        {"the profile loaded",
         [&] {
             earlier_city();
             ASSERT_TRUE(profile.Save());
             // A new run of the game loads the profile.
             user._adv_is_started = false;
             user.StartAdventure();
             ASSERT_FALSE(chips_depot->FindChip(22)->adv_is_avail);
             ASSERT_FALSE(user.IsBonusOnShow(GV_BONUS_FIREBALL));
             ASSERT_TRUE(profile.Load());
         }},
        {"the epoch restarted",
         [&] {
             earlier_city();
             ASSERT_FALSE(user.IsBonusOnShow(GV_BONUS_FIREBALL));
             user.SaveEpochStart();
             user._city.constructions.clear();
             user.RestoreEpochStart();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_NO_FATAL_FAILURE(c.catch_up());
        ASSERT_TRUE(user.IsConstructionBought("watchtower"));
        ASSERT_TRUE(user.HasConstructionPlan("tavern"));
        EXPECT_TRUE(chips_depot->FindChip(22)->adv_is_avail) << "the fire ball's coins fall";
        EXPECT_TRUE(user.IsBonusOnShow(GV_BONUS_FIREBALL)) << "with its jar";
        EXPECT_TRUE(user.WasValueAvailable(GV_BONUS_FIREBALL, 13)) << "had from the next level";
        EXPECT_FALSE(user.WasValueAvailable(GV_BONUS_FIREBALL, 12));
        EXPECT_FALSE(chips_depot->FindChip(21)->adv_is_avail) << "a plan held brings no coin";
        EXPECT_FALSE(user.IsBonusOnShow(GV_BONUS_BOMB)) << "and no jar";
        EXPECT_FALSE(user.WasValueAvailable(GV_BONUS_BOMB, -1)) << "and was never had";
        for (const auto& [type, amount] : earlier_credits)
            EXPECT_EQ(chips_depot->GetResCredit(type).amount, chips_depot->FindChip(type)->default_credit.amount)
                << "chip " << type << " credits what the content gives it, not " << amount;
    }
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}

} // namespace
} // namespace velmo::test
