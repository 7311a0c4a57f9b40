// The words a player reads, from the packed strings the game reads (every
// string file the locale script includes), against what the game does: what
// opens a locked tourney level, where the ways out of a level lead, and one
// spelling of every epoch and bonus name.
#include "shipped_content_fixture.h"

#include "core/param.h"
#include "core/text.h"
#include "objects/xml.h"
#include "scenes/game/depots/level_play_statistics.h"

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

} // namespace
} // namespace velmo::test
