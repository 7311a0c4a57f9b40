// The XML form of the profiles file and of the saved game: the round trip,
// elements the reader does not expect (skipped, nested ones included), the
// first element taken by any name, profile data kept as it was written, and
// damaged documents that keep the profiles before the damage.
#include "profiles_fixture.h"

namespace velmo::test {
namespace {

class XmlProfiles : public Profiles {
protected:
    CUserProfiles& OpenXml() { return Open({}, {}, CUserProfiles::archive_xml); }

    // Two profiles, "A" (current, adventure level 7) and "B" (level 3).
    std::string WriteTwo()
    {
        CUserProfiles& p = OpenXml();
        p.AddUser("A", false);
        p.AddUser("B", false);
        p.SetCurUser("B");
        user_record->_adv_level = 3;
        p.SetCurUser("A");
        user_record->_adv_level = 7;
        user_record->_trophies_send_login = "a<b&c";
        EXPECT_TRUE(p.SaveCurProfile());
        user_profiles.Destroy();
        return ReadText("profiles.xml");
    }

    // Reopens the file and loads each profile: its adventure level, or 0
    // when it does not load.
    std::map<std::string, std::uint64_t> Levels()
    {
        user_profiles.Destroy();
        CUserProfiles& p = OpenXml();
        std::map<std::string, std::uint64_t> levels;
        std::vector<std::string> names;
        p.GetUsers(names);
        for (const std::string& name : names) {
            p.SetCurUser(name);
            levels[name] = p.IsCurProfileLoadFailed() ? 0 : user_record->_adv_level;
        }
        return levels;
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
};

TEST_F(XmlProfiles, RoundTripInTheDocumentForm)
{
    const std::string text = WriteTwo();
    EXPECT_EQ(text.compare(0, 5, "<?xml"), 0);
    EXPECT_NE(text.find("\n<CurUserName>A</CurUserName>"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("<UserName>B</UserName>\n<ProfileData"), std::string::npos);
    EXPECT_NE(text.find("<_adv_level>7</_adv_level>"), std::string::npos);
    EXPECT_NE(text.find("a&lt;b&amp;c"), std::string::npos);

    user_profiles.Destroy();
    CUserProfiles& p = OpenXml();
    EXPECT_EQ(p.GetCurUser(), "A");
    ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
    EXPECT_FALSE(p.IsCurProfileLoadFailed());
    EXPECT_EQ(user_record->_adv_level, 7u);
    EXPECT_EQ(user_record->_trophies_send_login, "a<b&c");
    ASSERT_TRUE(p.Save());
    const std::string again = ReadText("profiles.xml");
    EXPECT_EQ(again.find("</UserName>\n\n"), std::string::npos) << "data that begins with a line break gets none added";
    user_profiles.Destroy();
    ASSERT_TRUE(OpenXml().Save());
    EXPECT_EQ(ReadText("profiles.xml"), again) << "the data is kept as it was written";
    EXPECT_EQ(Levels(), (std::map<std::string, std::uint64_t>{{"A", 7}, {"B", 3}}));
}

TEST_F(XmlProfiles, ElementsNotExpectedAreSkipped)
{
    const std::string text = WriteTwo();
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"an element between two profiles", "\n<UserProfile>",
         "\n<Extra a=\"x\"><Inner b='1>2'><Deep>1</Deep></Inner><Empty/></Extra>\n<UserProfile>"},
        {"an extra child before an item", "<_adv_level>7", "<_new_item><x>5</x></_new_item><_adv_level>7"},
        {"an extra child after an item's value", "<_adv_level>7</_adv_level>",
         "<_adv_level>7<note>later</note></_adv_level>"},
        {"the first element by another name", "<CurUserName>A</CurUserName>", "<Current>A</Current>"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("profiles.xml.damaged");
        std::string changed = text;
        Replace(changed, c.from, c.to);
        WriteFile("profiles.xml", changed);
        EXPECT_EQ(Levels(), (std::map<std::string, std::uint64_t>{{"A", 7}, {"B", 3}})) << c.what;
        EXPECT_EQ(user_profiles->GetCurUser(), "B") << c.what;  // the last one selected
        EXPECT_FALSE(Exists("profiles.xml.damaged")) << c.what;
    }
    // A profile's data whose first element has another name still loads.
    WriteFile("profiles.xml", text);
    user_profiles.Destroy();
    CUserProfiles& p = OpenXml();
    const std::vector<char>& stored = p.GetProfileData("A");
    std::string data(stored.begin(), stored.end());
    Replace(data, "<ProfileData", "<Game");
    Replace(data, "</ProfileData>", "</Game>");
    const_cast<std::vector<char>&>(stored).assign(data.begin(), data.end());
    user_record->_adv_level = 1;
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_FALSE(p.IsCurProfileLoadFailed()) << log_.Dump();
    EXPECT_EQ(user_record->_adv_level, 7u);
}

TEST_F(XmlProfiles, DamagedDocumentsKeepTheProfilesBeforeTheDamage)
{
    const std::string text = WriteTwo();
    const std::size_t second = text.find("<UserProfile>");
    ASSERT_NE(second, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
        std::map<std::string, std::uint64_t> levels;
    };
    std::string missing_item = text;
    Replace(missing_item, "<_adv_level>7</_adv_level>", "");
    std::string bad_close = text;
    Replace(bad_close, "</UserName>\n<ProfileData", "</UserNome>\n<ProfileData");
    std::string huge_count = text;
    Replace(huge_count, "<count>19</count>", "<count>99999999999999</count>");
    const Case cases[] = {
        {"truncated in the second profile", text.substr(0, second + 40), {{"A", 7}}},
        {"a closing tag of another name", bad_close, {}},
        {"no document", "garbage", {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("profiles.xml.damaged");
        WriteFile("profiles.xml", c.bytes);
        EXPECT_EQ(Levels(), c.levels) << c.what;
        EXPECT_EQ(ReadText("profiles.xml.damaged"), c.bytes) << c.what << ": the damaged copy is kept";
    }
    // Damage inside a profile's data fails that profile's load only.
    for (const std::string& bytes : {missing_item, huge_count}) {
        std::filesystem::remove("profiles.xml.damaged");
        WriteFile("profiles.xml", bytes);
        EXPECT_EQ(Levels(), (std::map<std::string, std::uint64_t>{{"A", 0}, {"B", 3}}));
        EXPECT_FALSE(Exists("profiles.xml.damaged"));
    }
    EXPECT_TRUE(log_.Contains("stored length exceeds the data left")) << log_.Dump();
}

// A damaged document whose profiles before the damage include a damaged
// name: that profile is kept with its progress under the mended name, and
// the player is told of the name as well as of the file set aside.
TEST_F(XmlProfiles, ANameMendedBeforeTheDamageIsToldToo)
{
    std::string text = WriteTwo();
    Replace(text, "<UserName>A</UserName>", "<UserName>A|</UserName>");
    const std::size_t second = text.find("<UserProfile>");
    ASSERT_NE(second, std::string::npos);
    WriteFile("profiles.xml", text.substr(0, second + 40));
    CUserProfiles& p = OpenXml();
    std::vector<std::string> names;
    p.GetUsers(names);
    EXPECT_EQ(names, std::vector<std::string>{"A?"});
    const std::vector<std::string> notices = p.TakeNotices();
    // The stored last name, "A", names nobody now: the only player is taken.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_NE(notices[0].find("\nprofiles.xml.damaged\n"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("kept, with its progress, as \"A?\""), std::string::npos) << notices[1];
    EXPECT_NE(notices[2].find("goes on with \"A?\""), std::string::npos) << notices[2];
    EXPECT_EQ(p.GetCurUser(), "A?");
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_EQ(user_record->_adv_level, 7u) << "the progress is the mended name's";
}

// No record of a profile is tracked.  A class tag that says it is would make
// Boost read an object id the document never gave (uninitialised memory):
// such a profile is refused, in any spelling of the attribute, and the
// others still load.
TEST_F(XmlProfiles, ATrackedClassIsRefused)
{
    const std::string text = WriteTwo();
    for (const std::string tracked :
         {"tracking_level=\"1\"", "tracking_level = \"1\"", "tracking_level=\"01\"", "tracking_level=\"\""}) {
        SCOPED_TRACE(tracked);
        std::string damaged = text;
        const std::string user_data = "<UserData class_id=\"1\" tracking_level=\"0\"";
        const std::size_t at = damaged.find(user_data);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, user_data.size(), "<UserData class_id=\"1\" " + tracked);
        WriteFile("profiles.xml", damaged);
        log_.Clear();
        EXPECT_EQ(Levels(), (std::map<std::string, std::uint64_t>{{"A", 0}, {"B", 3}})) << log_.Dump();
        EXPECT_TRUE(log_.Contains("tracked object in a profile")) << log_.Dump();
    }
}

} // namespace
} // namespace velmo::test
