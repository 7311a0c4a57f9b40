// The words a player reads, from the packed strings the game reads (every
// string file the locale script includes), against what the game does: what
// opens a locked tourney level, where the ways out of a level lead, one
// spelling of every epoch and bonus name, the gifts of the rules named where
// they come, when a building starts to bring what its page says, and the
// hint at a purchase true of any building, a fourth one included.
#include "shipped_content_fixture.h"

#include "../stored_profile.h"

#include "core/param.h"
#include "core/text.h"
#include "objects/xml.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/shop/epochs_depot.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

struct ShippedString {
    std::string file;
    std::string text; // line breaks as blanks
};

// Every string of every file the locale script includes, by alias; the
// first definition wins, as it does in the game.
std::map<std::string, ShippedString> ShippedStrings()
{
    std::map<std::string, ShippedString> strings;
    const CXmlFile script("Settings/locale.xml", false);
    const CXmlNodeList includes = script.SelectNodes("/ResourceScript/Include");
    EXPECT_GT(includes.GetCount(), 0u) << "the locale script includes no string file";
    for (unsigned i = 0; i < includes.GetCount(); ++i) {
        const std::string file = includes.GetNode(i).GetString("file", "");
        const CXmlFile locale(file, false);
        EXPECT_TRUE(locale.SelectNode("/ResourceScript").IsValid()) << file;
        const CXmlNodeList list = locale.SelectNodes("//String");
        for (unsigned n = 0; n < list.GetCount(); ++n) {
            std::string text = list.GetNode(n).GetText();
            std::replace(text.begin(), text.end(), '|', ' ');
            strings.emplace(list.GetNode(n).GetString("alias", ""), ShippedString{file, text});
        }
    }
    return strings;
}

// Runs of blanks as one blank.
std::string OneBlank(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The string a hint action shows: its page of the dialog of its type.
std::string HintAlias(const UserEventAction& action)
{
    const char* prefix = action.id == HINT_CITY ? "city_hint_" : action.id == HINT_GAMEMODE ? "mode_hint_" : "hint_";
    return prefix + std::to_string(action.page);
}

class ShippedTexts : public ShippedSettingsTest {
protected:
    void SetUp() override
    {
        ShippedSettingsTest::SetUp();
        strings_ = ShippedStrings();
    }
    // The text of an alias; a failure when no file has it.
    std::string Text(const std::string& alias)
    {
        const auto found = strings_.find(alias);
        EXPECT_NE(found, strings_.end()) << "no string " << alias;
        return found == strings_.end() ? std::string() : found->second.text;
    }
    std::map<std::string, ShippedString> strings_;
};

// A locked tourney level says which level of the adventure opens it, and
// winning that adventure level (and no earlier one) opens it.
TEST_F(ShippedTexts, ALockedTourneyLevelSaysWhichAdventureLevelOpensIt)
{
    const CXmlFile layout("Settings/Scenes/Menu/menu_tourney_gui.xml", false);
    const CXmlNodeList labels =
        layout.SelectNodes("//TourneyDialog//Control[@id='ID_LEVEL_NOT_AVAILABLE']//Control[@type='LABEL']");
    ASSERT_GT(labels.GetCount(), 0u) << "no words over a locked level";
    ASSERT_TRUE(tourney_depot.exists());
    ASSERT_FALSE(tourney_depot->GetLevels().empty());

    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    for (const auto& [button, level] : tourney_depot->GetLevels()) {
        SCOPED_TRACE(button);
        // What the player reads over it: the labels take the level's number.
        std::string said;
        for (unsigned i = 0; i < labels.GetCount(); ++i) {
            char buffer[512];
            const std::string format = Text(labels.GetNode(i).GetString("string", ""));
            const int written = core::parametric_snprintf(buffer, sizeof buffer, format.c_str(),
                                                          core::param(static_cast<int>(level.level)));
            ASSERT_GT(written, 0) << format;
            said += std::string(buffer) + " ";
        }
        const std::string opener = "win level " + std::to_string(level.level) + " of the adventure";
        ASSERT_NE(Lower(OneBlank(said)).find(opener), std::string::npos) << "\"" << said << "\" lacks \"" << opener << "\"";

        // What the game does: the adventure level before it leaves it locked,
        // that level opens it.
        user._trn_max_avail_level = 0;
        for (const std::int64_t won : {level.level - 1, level.level}) {
            if (won < 1)
                continue;
            user._adv_level = static_cast<std::uint64_t>(won);
            user.SetLevelPlaying(GAME_MODE_ADVENTURE, 0);
            LevelPlayStatistics statistics;
            user.CompleteLevel(statistics, GAME_MODE_ADVENTURE, 0);
            user.ClearLevelPlaying(GAME_MODE_ADVENTURE, 0);
            EXPECT_EQ(static_cast<std::int64_t>(user._trn_max_avail_level) >= level.level, won == level.level)
                << "adventure level " << won << " won";
        }
    }
}

// The pause's way out of each mode, and the tourney's question before a
// level is given up, name the menu they lead to (the menu takes a player
// from a tourney or blitz level back to that mode's menu, from the extras
// to the extras menu): the pause's button and the question agree.
TEST_F(ShippedTexts, TheWaysOutOfALevelNameTheMenuTheyLeadTo)
{
    const CXmlFile common("Settings/Scenes/Common/common_dialogs.xml", false);
    const CXmlFile game("Settings/Scenes/Game/game_dialogs.xml", false);
    struct Case {
        const CXmlFile* layout;
        const char* element;
        const char* attribute; // names the string the player reads
        const char* says;
    };
    const Case cases[] = {
        {&common, "//PauseDialog/Control[@id='ID_MENU']/Caption", "string", "main menu"},
        {&common, "//PauseDialog/Settings", "extras_menu", "extras menu"},
        {&common, "//PauseDialog/Control[@id='ID_TOURNEY']/Caption", "string", "tourney menu"},
        {&common, "//PauseDialog/Control[@id='ID_BLITZ']/Caption", "string", "blitz menu"},
        {&game, "//TourneyCancelDialog/Control[@id='text']", "string", "tourney menu"},
    };
    for (const Case& c : cases) {
        const CXmlNode node = c.layout->SelectNode(c.element);
        ASSERT_TRUE(node.IsValid()) << c.element;
        const std::string text = Text(node.GetString(c.attribute, ""));
        EXPECT_NE(Lower(text).find(c.says), std::string::npos)
            << c.element << ": \"" << text << "\" does not say \"" << c.says << "\"";
    }
}

// Each epoch has one spelling, the epoch page's, and each bonus one, the
// tourney list's, in every string of every string file: no "Fishing village"
// beside "Fishing Village", no "fire ball" beside "Fireball".  A bonus name
// may begin a sentence or not; its letters and its gaps stay.
TEST_F(ShippedTexts, EveryEpochAndBonusIsSpelledOneWayInEveryStringFile)
{
    const CXmlFile catalogue("Settings/Scenes/Shop/epochs.xml", false);
    const unsigned epochs = catalogue.SelectNodes("/Epochs/Epoch").GetCount();
    ASSERT_EQ(epochs, 7u);
    struct Name {
        std::string spelling;
        bool exact_case;
        std::regex any_spelling;
    };
    std::vector<Name> names;
    for (unsigned k = 0; k < epochs; ++k) {
        const std::string name = Text("epoch_name_" + std::to_string(k));
        ASSERT_FALSE(name.empty());
        // Its words, with any blanks between them, in any case.
        const std::string words = std::regex_replace(name, std::regex(" "), R"(\s+)");
        names.push_back({name, true, std::regex(R"(\b)" + words + R"(\b)", std::regex::icase)});
    }
    int bonuses = 0;
    for (const auto& [alias, text] : strings_) {
        if (alias.rfind("bonus_name_", 0) != 0)
            continue;
        ++bonuses;
        // Its letters, with or without blanks or hyphens between them.
        std::string letters;
        for (const char c : text.text)
            if (std::isalpha(static_cast<unsigned char>(c)))
                letters += (letters.empty() ? "" : R"([\s-]*)") + std::string(1, c);
        names.push_back({text.text, false, std::regex(R"(\b)" + letters + R"(\b)", std::regex::icase)});
    }
    ASSERT_EQ(bonuses, 7) << "the tourney's list names seven bonuses";

    std::map<std::string, int> uses;
    for (const auto& [alias, string] : strings_) {
        for (const Name& name : names) {
            const std::string& text = string.text;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), name.any_spelling);
                 it != std::sregex_iterator(); ++it) {
                const std::string found = OneBlank(it->str());
                ++uses[name.spelling];
                EXPECT_EQ(name.exact_case ? found : Lower(found), name.exact_case ? name.spelling : Lower(name.spelling))
                    << alias << " (" << string.file << ") spells \"" << name.spelling << "\" as \"" << found << "\"";
            }
        }
    }
    for (const Name& name : names)
        EXPECT_GE(uses[name.spelling], 2) << name.spelling << " is named where it is listed only";
}

// Every gift of gold, marble or timber the rules make is named where it
// comes, with its amount: by a hint the rule shows, by a hint of a rule
// that fires as the same level is won, or, at an epoch's end, by its
// celebration.  A yield after every level says so.  (A construction's
// yield is named on its page, a life by the top panel's own effect.)
TEST_F(ShippedTexts, EveryGiftOfTheRulesIsNamedWhereItComes)
{
    const CUserEventDepot depot;
    const std::vector<UserEventData>& rules = depot.GetDefaultEvents();
    ASSERT_FALSE(rules.empty());
    const std::string resource_names[] = {"", Lower(Text("res_gold")), Lower(Text("res_marble")),
                                          Lower(Text("res_timber"))};

    // What the player reads as a rule fires.
    const auto told = [&](const UserEventData& rule) {
        std::vector<std::string> texts;
        const auto hints_of = [&](const UserEventData& shown) {
            for (const UserEventAction& action : shown.actions)
                if (action.type == THEN_SHOW_HINT || action.type == THEN_SHOW_TUTORIAL)
                    texts.push_back(Text(HintAlias(action)));
        };
        hints_of(rule);
        const UserEventCondition& won = rule.condition;
        if (won.type == IF_PLAYER_COMPLETE_LEVELS && rule.from_level == 0 && rule.to_level == 0)
            for (const UserEventData& other : rules) {
                const bool same_count = other.condition.amount == won.amount && other.from_level == 0 &&
                                        other.to_level == 0;
                const bool that_level = other.condition.amount == 1 && other.from_level == won.amount &&
                                        other.to_level == won.amount;
                if (other.id != rule.id && other.mode == rule.mode &&
                    other.condition.type == IF_PLAYER_COMPLETE_LEVELS && (same_count || that_level))
                    hints_of(other);
            }
        if (won.type == IF_PLAYER_COMPLETE_EPISODES)
            texts.push_back(Text("epoch_complete_" + std::to_string(won.amount)));
        return texts;
    };

    int gifts = 0;
    for (const UserEventData& rule : rules) {
        for (const UserEventAction& action : rule.actions) {
            const bool once = action.type == THEN_PLAYER_ADD_RESOURCE;
            const bool every_level =
                action.type == THEN_PLAYER_ADD_RESOURCE_PER_LEVEL && rule.condition.type != IF_PLAYER_BUILT_CONSTRUCTION;
            if (!(once || every_level) || action.id < GV_RESOURCE_1 || action.id > GV_RESOURCE_3)
                continue;
            ++gifts;
            const std::string gift = std::to_string(action.amount) + " " + resource_names[action.id];
            std::string read;
            bool named = false;
            for (const std::string& text : told(rule)) {
                const std::string lower = Lower(OneBlank(text));
                named = named || (lower.find(gift) != std::string::npos &&
                                  (!every_level || lower.find("every level") != std::string::npos));
                read += "\n  \"" + text + "\"";
            }
            EXPECT_TRUE(named) << rule.id << " gives " << gift << (every_level ? " after every level" : "")
                               << " unnamed; the player reads:" << (read.empty() ? " nothing" : read);
        }
    }
    EXPECT_GE(gifts, 6) << "the rules' gifts of the shipped rules";
}

// A building brings what its page says from the next level on, while it
// still stands as a scaffold: the shop's words on it and the hint at the
// first purchase say so, and the tavern bought deals the bomb's coins in
// the next level, before the level that finishes it.
TEST_F(ShippedTexts, ABuildingBringsFromTheNextLevelOnAsItsWordsSay)
{
    const CXmlFile shop("Settings/Scenes/Shop/shop.xml", false);
    const CXmlNodeList brings = shop.SelectNodes("//Control[@id='ID_BALL_RESOURCE']");
    ASSERT_GT(brings.GetCount(), 0u) << "the shop does not say what a construction brings";
    std::vector<std::string> aliases = {"city_hint_3"};
    for (unsigned i = 0; i < brings.GetCount(); ++i)
        aliases.push_back(brings.GetNode(i).GetString("string", ""));
    for (const std::string& alias : aliases)
        EXPECT_NE(Lower(Text(alias)).find("next level"), std::string::npos) << alias << ": \"" << Text(alias) << "\"";

    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    user_event_depot.Create();
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    const std::int64_t bomb_coin = epochs_depot->FindConstruction("tavern").ball_type;
    const auto dealt = [bomb_coin] {
        std::vector<ChipDesc> chips;
        chips_depot->SelectLevelChipTypes(chips, 32, 16);
        return std::any_of(chips.begin(), chips.end(), [bomb_coin](const ChipDesc& chip) { return chip.type == bomb_coin; });
    };
    ASSERT_FALSE(dealt());
    user.BuyConstruction("tavern");
    EXPECT_EQ(user._city.constructions["tavern"].upgrade, 0u) << "a scaffold";
    EXPECT_TRUE(dealt()) << "the next level deals the bomb's coins";
    EXPECT_TRUE(user.IsBonusOnShow(GV_BONUS_BOMB)) << "with their jar";
    LevelPlayStatistics statistics;
    UserEventArgs completed;
    completed.statistics = &statistics;
    user_event_depot->FireEvents(UE_KIND_LEVEL_COMPLETE, completed);
    EXPECT_EQ(user._city.constructions["tavern"].upgrade, 1u) << "finished by the level won";
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}

// The hint a purchase shows is true of any building: a player whose
// profile an earlier build saved (it knew no such hint) is shown it at the
// next building bought, its fourth, and is not told that it is the first.
TEST_F(ShippedTexts, TheHintAtAPurchaseIsTrueOfAFourthBuilding)
{
    CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    ASSERT_TRUE(epochs_depot.exists()) << log_.Dump();
    CUser& user = *user_record;
    // The texts of the hints a purchase queued, each taken off the queue.
    const auto shown = [this] {
        std::vector<std::string> texts;
        for (std::size_t slot = 0; slot < user_event_depot->GetHintSlotCount(); ++slot) {
            const UserEventHint& hint = user_event_depot->GetHint(static_cast<std::int64_t>(slot));
            if (hint.kind == UserEventHint::empty)
                continue;
            UserEventAction action;
            action.id = hint.hint_type;
            action.page = hint.page;
            texts.push_back(Text(HintAlias(action)));
            user_event_depot->RemoveHint(static_cast<std::int64_t>(slot));
        }
        return texts;
    };

    // A new player's first building.
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    user_event_depot.Create();
    user.BuyConstruction("pier");
    EXPECT_EQ(shown().size(), 1u) << "the first building points the player to the city";
    user_event_depot.Destroy();

    // Three bought by an earlier build, which stores no rule; this build
    // loads them with its rules, and the player buys a fourth.
    StoredProfile profile;
    user._adv_is_started = false;
    user.StartAdventure();
    const std::vector<std::string> bought = {"pier", "net_sheds", "fish_market"};
    for (const std::string& id : bought)
        user.BuyConstruction(id);
    ASSERT_TRUE(profile.Save());
    user_event_depot.Create();
    user._city.constructions.clear();
    ASSERT_TRUE(profile.Load());
    user.BuyConstruction("chapel");
    int standing = 0;
    for (const auto& [id, state] : user._city.constructions)
        standing += state.bought ? 1 : 0;
    ASSERT_EQ(standing, 4);
    for (const std::string& text : shown())
        EXPECT_EQ(Lower(text).find("first"), std::string::npos) << "at the fourth building: \"" << text << "\"";
    user_event_depot.Destroy();
    DestroyEpochsDepot();
}

} // namespace
} // namespace velmo::test
